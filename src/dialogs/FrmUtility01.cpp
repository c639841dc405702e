#include "FrmUtility01.h"

#include "common/Art.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/AnsiCodePage.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>

using ui::twipsRect;

namespace {

int px(double twips) { return ui::twipsToPixels(twips); }

// The position of the character being coded is a 16-bit integer: the text stops there.
constexpr qsizetype kLongestText = 32767;

// A text document cannot hold a lone carriage return (it turns it into a line break) nor code
// 0, so the box shows them as their control pictures and reads them back as the codes.
constexpr char16_t kCarriageReturn = 0x0D;
constexpr char16_t kNul = 0x00;
constexpr char16_t kCarriageReturnShown = 0x240D;
constexpr char16_t kNulShown = 0x2400;

// A text as the document holds it: its raw text keeps the no-break spaces that the plain text
// turns into spaces, and holds paragraph separators for its line breaks.
QString fromDocument(QString text)
{
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QChar(kCarriageReturnShown), QChar(kCarriageReturn));
    return text.replace(QChar(kNulShown), QChar(kNul));
}

QString forDocument(QString text)
{
    text.replace(QChar(kCarriageReturn), QChar(kCarriageReturnShown));
    return text.replace(QChar(kNul), QChar(kNulShown));
}

// The box of the text to code. What it hands out (copy, cut, drag) is the text itself, no-break
// spaces and carriage returns included; code 0, which the clipboard's text cannot carry, goes
// out as its control picture, which the box reads as code 0 again when it is pasted back.
class CodedTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QString text() const { return fromDocument(document()->toRawText()); }
    void setText(const QString &text) { setPlainText(forDocument(text)); }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        QString selected = fromDocument(textCursor().selection().toRawText());
        data->setText(selected.replace(QChar(kNul), QChar(kNulShown)));
        return data;
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasText())
            textCursor().insertText(forDocument(source->text()));
    }
};

}  // namespace

FrmUtility01::FrmUtility01(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)
{
    createControls();
    formLoad();
}

void FrmUtility01::createControls()
{
    setObjectName("FrmUtility01");
    setWindowTitle("Encryption Utility");
    setFixedSize(px(5775), px(3255));

    Label1 = new QLabel("Enter here what you want to Encrypt / Decrypt:", this);
    // Sized to its caption, in a font that keeps it above the text box.
    ui::fitLabelInto(*Label1, twipsRect(120, 120, 5535, 345));

    CryptText = new CodedTextBox(this);
    CryptText->setObjectName("CryptText");
    CryptText->setGeometry(twipsRect(120, 480, 5535, 1815));
    CryptText->setLineWrapMode(QPlainTextEdit::NoWrap);
    CryptText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CryptText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::nameByLabel(CryptText, Label1);

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(twipsRect(120, 2400, 5535, 255));
    Picture1->setAutoFillBackground(true);

    Image1 = new QLabel(Picture1);
    Image1->setObjectName("Image1");
    Image1->setPixmap(art::ProgressBar());
    Image1->setScaledContents(true);
    Image1->setGeometry(0, 0, 0, px(240));
    // The bar is a picture only: its label says how far the coding is.
    ui::exposeAs(Picture1, QAccessible::Client);
    ui::keepFromReaders(Image1);

    PgrLabel = new QLabel("0%", Picture1);
    PgrLabel->setObjectName("PgrLabel");
    PgrLabel->setAttribute(Qt::WA_TranslucentBackground);
    ui::fitLabelInto(*PgrLabel, QRect(px(2520), 0, px(5535 - 2520), Picture1->height()));

    CmdCrypt = new QPushButton("Encrypt / Decrypt", this);
    CmdCrypt->setGeometry(twipsRect(2760, 2760, 1575, 375));
    OKCmd = new QPushButton("E&xit", this);
    OKCmd->setGeometry(twipsRect(4440, 2760, 1215, 375));

    connect(CmdCrypt, &QPushButton::clicked, this, &FrmUtility01::CmdCryptClick);
    connect(OKCmd, &QPushButton::clicked, this, &QDialog::accept);

    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

void FrmUtility01::formLoad()
{
    Image1->resize(0, Image1->height());
}

int FrmUtility01::InvertCode(int c)
{
    return c == 128 ? 128 : 255 - c;
}

QChar FrmUtility01::codedChar(QChar c)
{
    const int code = vb::ansiCode(c);
    return code < 0 ? c : vb::ansiChar(InvertCode(code));
}

void FrmUtility01::CmdCryptClick()
{
    auto *box = static_cast<CodedTextBox *>(CryptText);
    box->setText(CodeText(box->text()));
}

// The label and the bar change only when what they show changes, and they are painted then,
// so a long text shows its progress without being slowed by it.
void FrmUtility01::showProgress(double progress)
{
    const QString percent = QString::number(vb::clng(progress)) + "%";
    const int width = px(progress * ui::pixelsToTwips(Picture1->width()) / 100);
    if (percent == PgrLabel->text() && width == Image1->width())
        return;
    PgrLabel->setText(percent);
    PgrLabel->adjustSize();
    Image1->resize(width, Image1->height());
    Picture1->repaint();
}

QString FrmUtility01::CodeText(const QString &text)
{
    QString result;
    try {
        const qsizetype n = text.size();
        result.reserve(n);
        double progress = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (i == kLongestText)
                throw vb::Error(vb::errOverflow, "CodeText");
            progress += 100.0 / double(n);
            showProgress(progress);
            result += codedChar(text.at(i));
        }
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        win::MsgBox("Error, the string that was meant be be coded / decoded was too long.",
                    win::vbCritical, "Error", this);
    }
    formLoad();
    return result;
}
