/*
 * Builds the conversion progress window: a parentless tool window, deleted when it closes, with a
 * step label, a progress bar and an OK button. The button stays disabled until the converter
 * enables it. FrmConvert drives the window through setStep, setProgressMax and setProgressValue,
 * and each of these also emits the step text or the bar's value and maximum. OK opens the
 * converted archive in the main session.
 */
#include "archive/ui/FrmConvertLoader.h"

#include "archive/ArchiveSession.h"
#include "common/MainWindowServices.h"
#include "common/ctlProgress.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Swallowed.h"

using ui::twipsRect;
using ui::twipsToPixels;

FrmConvertLoader::FrmConvertLoader(ArchiveSession &session, MainWindowServices &main,
                                   const QString &archivePath)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(session), main_(main), archivePath_(archivePath)
{
    setObjectName("FrmConvertLoader");
    // The window outlives FrmConvert, so its own close deletes it, and ShowFrmConvert counts that
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Please wait...");
    ui::exposeAs(this, QAccessible::Dialog);
    setFixedSize(twipsToPixels(4575), twipsToPixels(2055));

    // A frame without a caption: the etched border of its own, which the style's group box
    // would leave all but invisible.
    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twipsRect(120, 120, 4335, 1815));
    Label1 = new QLabel("Please wait while Hoxley converts the old archive into a newer version "
                        "and update data which is stored inside the file.",
                        Frame1);
    Label1->setGeometry(twipsRect(120, 240, 4080, 585));
    Label1->setWordWrap(true);
    lblPr = new QLabel(Frame1);
    lblPr->setObjectName("lblPr");
    lblPr->move(twipsToPixels(120), twipsToPixels(960));
    ProgressBar = new ctlProgress(Frame1);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(twipsRect(120, 1440, 2775, 255));
    QFont captionFont = font();
    captionFont.setPointSizeF(8.25);
    ProgressBar->ReadProperties({{"Appearance", 1},
                                 {"ForeColor", 0x80000012u},
                                 {"BackColor", 0x8000000Fu},
                                 {"FillColor", 0u},
                                 {"Caption", QString()},
                                 {"CaptionFont", captionFont}});
    OKCmd = new QPushButton("&OK", Frame1);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setGeometry(twipsRect(3000, 1320, 1215, 375));
    OKCmd->setDefault(true);
    OKCmd->setEnabled(false);
    connect(OKCmd, &QPushButton::clicked, this, &FrmConvertLoader::OKCmd_Click);
    // The label fonts are fitted before the first step text, and each setStep resizes lblPr to its
    // text.
    ui::fitLabelsFont({Label1, lblPr});
    setStep("Processing files...");
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

void FrmConvertLoader::setStep(const QString &text)
{
    lblPr->setText(text);
    lblPr->adjustSize();
    emit stepShown(text);
}

void FrmConvertLoader::setProgressMax(int max)
{
    ProgressBar->setMax(max);
    // Both progress signals carry the value and maximum the bar now shows, whichever of the two
    // changed.
    emit progressShown(ProgressBar->Value(), max);
}

void FrmConvertLoader::setProgressValue(int value)
{
    ProgressBar->setValue(value);
    emit progressShown(value, ProgressBar->Max());
}

int FrmConvertLoader::progressValue() const
{
    return ProgressBar->Value();
}

int FrmConvertLoader::progressMax() const
{
    return ProgressBar->Max();
}

// The main window stays as it is; the converted archive is opened there.
void FrmConvertLoader::OKCmd_Click()
{
    main_.ReadyLights();
    // With WA_DeleteOnClose the widget is only deleted later, so session_ and archivePath_ are
    // still valid below.
    close();
    try {
        // An archive that fails to open is simply not shown, and the exception is swallowed.
        session_.open(archivePath_);
    } catch (...) {
        vb::noteSwallowed(__func__);
    }
    // The main window, where the archive is listed, is the window left: it takes the keyboard.
    main_.takeFocus();
}
