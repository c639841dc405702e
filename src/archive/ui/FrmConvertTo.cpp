/*
 * Builds the converter's type dialog: the old archive's kind as a picture and a read-only text,
 * and the shared archive-type box from makeArchiveTypeBox and loadArchiveTypes, whose clicks go to
 * PicImage_Click. A click frames one picture, retitles the dialog and enables OK. OK reads the
 * framed index back with framedArchiveType and writes it to the converter state before accepting.
 * Once every text is set, fitFont shrinks the dialog's font until the captions, labels and type
 * box fit, and the dialog is then centred.
 */
#include "archive/ui/FrmConvertTo.h"

#include "archive/ModConvertArch.h"
#include "common/Art.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Twips.h"

#include <QStyle>
#include <QStyleOptionGroupBox>

using ui::twipsRect;
using ui::twipsToPixels;

namespace {

// Indexed by kind 0 to 3. It gives the current type's text, the title after a click and, with a
// prefix, each picture's tip.
const char *const typeNames[] = {
    "Non-Compression archive",
    "Compression archive",
    "Algorithm encryption archive",
    "Swap archive",
};

// The caption's place as the style draws it.
QRect captionRect(const QGroupBox &frame)
{
    // Mirrors the group box in a style option. initFrom copies the box's current font metrics, so
    // the result follows each setFont made by fitFont.
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.textAlignment = frame.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return frame.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                         QStyle::SC_GroupBoxLabel, &frame);
}

bool captionFits(const QGroupBox &frame)
{
    // A caption fits only when its whole label rectangle lies inside the box.
    return frame.rect().contains(captionRect(frame));
}

bool labelFits(const QLabel &label)
{
    // Without wrapping, the one-line advance is compared with the width. With wrapping, the text
    // is laid out at the label's width in a practically unbounded height, and the resulting height
    // is compared with the label's.
    const QFontMetrics metrics = label.fontMetrics();
    if (!label.wordWrap())
        return metrics.horizontalAdvance(label.text()) <= label.width();
    return metrics.boundingRect(QRect(0, 0, label.width(), 100000), Qt::TextWordWrap,
                                label.text()).height()
           <= label.height();
}

// The box shows its whole text without scrolling (the line edit keeps 2 pixels each side
// inside its frame, and one for the cursor).
bool boxTextFits(const QLineEdit &box)
{
    // With a 2-pixel frame and a 153-pixel box, the limit is 153 - 4 - 4 = 145, so the text may
    // take at most 144 pixels.
    const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
    return box.fontMetrics().horizontalAdvance(box.text()) + 1 <= box.width() - 2 * frame - 4;
}

}  // namespace

FrmConvertTo::FrmConvertTo(ConverterState &conv, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), conv_(conv)
{
    setObjectName("FrmConvertTo");
    setWindowTitle("Convert archive type into (Select one)");
    setFixedSize(twipsToPixels(5385), twipsToPixels(5175));

    Frame1 = new QGroupBox("Current archive type", this);
    Frame1->setGeometry(twipsRect(240, 240, 4935, 1215));
    PictImage = new QLabel(Frame1);
    PictImage->setObjectName("PictImage");
    PictImage->setGeometry(twipsRect(240, 360, 615, 615));
    PictImage->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel("Current archive type:", Frame1);
    Label3->setGeometry(twipsRect(960, 720, 1500, 285));
    ArchiveType = new QLineEdit(Frame1);
    ArchiveType->setObjectName("ArchiveType");
    ArchiveType->setGeometry(twipsRect(2520, 720, 2295, 285));
    ui::nameByLabel(ArchiveType, Label3);
    ArchiveType->setReadOnly(true);
    // The read-only box takes the button's colours, so it does not look editable.
    QPalette face = ArchiveType->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    face.setColor(QPalette::Text, face.color(QPalette::ButtonText));
    ArchiveType->setPalette(face);

    Frame2 = new QGroupBox("Please select an archive type to convert current archive into", this);
    Frame2->setGeometry(twipsRect(240, 1560, 4935, 3375));
    Label1 = new QLabel("Below please select an archive type you would like to convert the "
                        "archive into. Then click OK to continue with the conversion process.",
                        Frame2);
    Label1->setGeometry(twipsRect(240, 480, 4455, 690));
    Label1->setWordWrap(true);
    SelObJ = makeArchiveTypeBox(Frame2, 240, 1200, PicImage,
                                [this](int i) { PicImage_Click(i); });
    OKCmd = new QPushButton("OK", Frame2);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setGeometry(twipsRect(3720, 2880, 975, 375));
    OKCmd->setDefault(true);
    // Stays disabled until PicImage_Click frames an enabled picture.
    OKCmd->setEnabled(false);
    connect(OKCmd, &QPushButton::clicked, this, &FrmConvertTo::OKCmd_Click);

    // Load: the old archive's type, and the four types to choose from.
    const int current = int(conv_.kind());
    PictImage->setPixmap(art::ArchiveKind(current));
    ArchiveType->setText(typeNames[current]);
    // Shows the start of the text if it is wider than the box.
    ArchiveType->setCursorPosition(0);
    loadArchiveTypes(PicImage, [](int kind) { return QString("Kordavel ") + typeNames[kind]; });
    // Runs after every text is set, because it measures them.
    fitFont();
    ui::centreOnScreen(*this);
}

// The stand-in sans font runs wider than the one the dialog was laid out for: the dialog's
// one font is made smaller (down to 6 points) until each text fits its place.
void FrmConvertTo::fitFont()
{
    const auto allFit = [this] {
        return captionFits(*Frame1) && captionFits(*Frame2) && labelFits(*Label3)
               && labelFits(*Label1) && boxTextFits(*ArchiveType);
    };
    QFont f = font();
    // Goes down one point at a time and stops at 6 even if a text still does not fit; a font sized
    // in pixels reports -1 and is left alone.
    while (f.pointSize() > 6 && !allFit()) {
        f.setPointSize(f.pointSize() - 1);
        // Setting the font on the dialog reaches its children, so the next allFit measures with
        // the new size.
        setFont(f);
    }
}

void FrmConvertTo::PicImage_Click(int index)
{
    // Out-of-range or disabled pictures change nothing, and OK keeps its state.
    if (!frameArchiveType(PicImage, index))
        return;
    // Keeps the typeNames index in range.
    if (index < 4)
        setWindowTitle(QString("Convert archive type into (%1)").arg(typeNames[index]));
    OKCmd->setEnabled(true);
}

void FrmConvertTo::OKCmd_Click()
{
    // With nothing framed, or an index outside 0 to 3, the converter keeps its kind, yet the
    // dialog still accepts.
    if (const int framed = framedArchiveType(PicImage); framed >= 0 && framed < 4)
        conv_.setKind(kvl::ArchiveKind(framed));
    accept();
}
