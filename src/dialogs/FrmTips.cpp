#include "FrmTips.h"

#include "TipMod.h"

#include "common/Art.h"
#include "common/SettingsFile.h"

#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/ui/Colours.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using ui::twipsRect;

namespace {

int px(int twips) { return ui::twipsToPixels(twips); }

}  // namespace

FrmTips::FrmTips(ProgramState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      state_(state)
{
    createControls();
    formLoad();
}

void FrmTips::createControls()
{
    setWindowTitle("Tip of the Day");
    // 5040 x 3225 is the room inside the frame: the controls below fill it with even margins.
    setFixedSize(px(5040), px(3225));

    TipBack = new QLabel(this);
    TipBack->setGeometry(twipsRect(120, 120, 4800, 2505));
    TipBack->setPixmap(art::TipBackground());
    TipBack->setScaledContents(true);
    TipBack->setFrameShape(QFrame::Panel);
    TipBack->setFrameShadow(QFrame::Sunken);

    Label1 = new QLabel("Did you know...", TipBack);
    QFont heading = Label1->font();
    heading.setPointSize(18);
    // The stand-in sans font runs taller than the original's 18 points: make its line end
    // above Line1, so the rule never strikes through the heading's descenders.
    while (heading.pointSize() > 8 && QFontMetrics(heading).height() > px(360))
        heading.setPointSize(heading.pointSize() - 1);
    Label1->setFont(heading);
    ui::setTextOnPicture(*Label1);
    Label1->move(px(1200), 0);
    Label1->adjustSize();

    Line1 = new QFrame(TipBack);
    Line1->setFrameShape(QFrame::HLine);
    ui::setTextOnPicture(*Line1);
    Line1->setGeometry(px(1200), px(360), px(4800 - 1200), 1);

    lblTip = new QLabel("<Tip>", TipBack);
    lblTip->setTextFormat(Qt::PlainText);
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::setTextOnPicture(*lblTip);
    lblTip->setGeometry(twipsRect(1320, 480, 3255, 1815));

    TipChk = new QCheckBox("Show tips at startup", this);
    // As wide as the room left of "Next Tip", as high as the buttons.
    TipChk->setGeometry(twipsRect(120, 2760, 2460, 375));
    TipChk->setChecked(true);

    NextTip = new QPushButton("&Next Tip", this);
    NextTip->setAutoDefault(false);
    NextTip->setGeometry(twipsRect(2640, 2760, 1095, 375));
    CloseCmd = new QPushButton("&Close", this);
    CloseCmd->setDefault(true);
    CloseCmd->setGeometry(twipsRect(3840, 2760, 1095, 375));

    connect(NextTip, &QPushButton::clicked, this, [this] {
        ShowRandomTip(lblTip);
        ui::fitLabelsFont({lblTip});
    });
    connect(CloseCmd, &QPushButton::clicked, this, &QDialog::accept);

    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

void FrmTips::formLoad()
{
    if (FileHasData(settings::SettingsFilePath())) {
        if (settings::ReadSetting(settings::kTipSettings, settings::kReport) == "0") {
            TipChk->setChecked(false);
            if (state_.MainWindowLoaded != vbTrue) {
                unload();  // the start-up call: tips are off
                return;
            }
        }
    }
    ShowRandomTip(lblTip);
}

void FrmTips::unload()
{
    if (!loaded_)
        return;
    loaded_ = false;
    settings::WriteSetting(settings::kTipSettings, settings::kReport,
                           settings::BoxState(TipChk->isChecked() ? 1 : 0));
}

// The tip may have been replaced since the load (the start-up puts its own): it is fitted to
// its place whenever the dialog shows.
void FrmTips::showEvent(QShowEvent *event)
{
    ui::fitLabelsFont({lblTip});
    QDialog::showEvent(event);
}

void FrmTips::done(int result)
{
    unload();
    QDialog::done(result);
}
