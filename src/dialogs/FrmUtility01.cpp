#include "FrmUtility01.h"

#include "common/Art.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Swallowed.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

using ui::twipsRect;

namespace {

int px(double twips) { return ui::twipsToPixels(twips); }

// The single-byte code page ends here; characters above it are not coded.
constexpr char16_t kLastCode = 0xFF;
constexpr char16_t kCarriageReturn = 0x0D;
// How the box shows a carriage return, which a text document turns into a line break.
constexpr char16_t kCarriageReturnShown = 0x240D;

// The box's text as it stands: its raw text keeps the no-break spaces that the plain text turns
// into spaces, and holds paragraph separators for its line breaks.
QString fromBox(const QPlainTextEdit &box)
{
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    return text.replace(QChar(kCarriageReturnShown), QChar(kCarriageReturn));
}

QString forBox(QString text)
{
    return text.replace(QChar(kCarriageReturn), QChar(kCarriageReturnShown));
}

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
    Label1->move(px(120), px(120));
    Label1->adjustSize();

    CryptText = new QPlainTextEdit(this);
    CryptText->setObjectName("CryptText");
    CryptText->setGeometry(twipsRect(120, 480, 5535, 1815));
    CryptText->setLineWrapMode(QPlainTextEdit::NoWrap);
    CryptText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CryptText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    Picture1->setGeometry(twipsRect(120, 2400, 5535, 255));
    Picture1->setAutoFillBackground(true);

    Image1 = new QLabel(Picture1);
    Image1->setObjectName("Image1");
    Image1->setPixmap(art::ProgressBar());
    Image1->setScaledContents(true);
    Image1->setGeometry(0, 0, 0, px(240));

    PgrLabel = new QLabel("0%", Picture1);
    PgrLabel->setObjectName("PgrLabel");
    PgrLabel->setAttribute(Qt::WA_TranslucentBackground);
    PgrLabel->move(px(2520), 0);
    PgrLabel->adjustSize();

    CmdCrypt = new QPushButton("Encrypt / Decrypt", this);
    CmdCrypt->setGeometry(twipsRect(2760, 2760, 1575, 375));
    OKCmd = new QPushButton("E&xit", this);
    OKCmd->setGeometry(twipsRect(4440, 2760, 1215, 375));

    connect(CmdCrypt, &QPushButton::clicked, this, &FrmUtility01::CmdCryptClick);
    connect(OKCmd, &QPushButton::clicked, this, &QDialog::accept);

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

void FrmUtility01::CmdCryptClick()
{
    CryptText->setPlainText(forBox(CodeText(fromBox(*CryptText))));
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
            progress += 100.0 / double(n);
            showProgress(progress);
            const QChar c = text.at(i);
            result += c.unicode() > kLastCode ? c : QChar(char16_t(InvertCode(c.unicode())));
        }
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        win::MsgBox("Error, the string that was meant be be coded / decoded was too long.",
                    win::vbCritical, "Error", this);
    }
    formLoad();
    return result;
}
