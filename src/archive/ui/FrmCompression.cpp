/*
 * Builds the compression dialog: six radio buttons in a frame, one per row of kOptions in order,
 * with the button of the current CompressionLevel checked. OK turns the checked button's index
 * into a level through LevelFromOption and writes that level's text to the settings file. Closing
 * the dialog any other way writes nothing.
 */
#include "archive/ui/FrmCompression.h"

#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"

using ui::twipsRect;
using ui::twipsToPixels;

namespace {

struct LevelOption {
    const char *caption;
    int16_t level;
};

// The row index is the radio button's index, so captions and levels must stay in the order of the
// six CmOpt01 buttons.
constexpr LevelOption kOptions[] = {
    {"Highest compression (Slowest)", 9}, {"High compression (Slow)", 6},
    {"Medium compression (Normal)", -1},  {"Light compression (Fast)", 3},
    {"Low compression (Fastest)", 1},     {"No compression", 0},
};

}  // namespace

FrmCompression::FrmCompression(ProgramState &state, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      state_(state)
{
    setObjectName("FrmCompression");
    setWindowTitle("Compression");
    setFixedSize(twipsToPixels(4830), twipsToPixels(3630));

    Frame1 = new QGroupBox("Compression options", this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twipsRect(240, 240, 4335, 2655));
    for (int i = 0; i < int(CmOpt01.size()); ++i) {
        auto *option = new QRadioButton(kOptions[i].caption, Frame1);
        option->setObjectName(QString("CmOpt01_%1").arg(i));
        option->setGeometry(twipsRect(120, 360 + 360 * i, 4095, 375));
        CmOpt01[size_t(i)] = option;
    }
    // Option 2 (level -1) is the default. The buttons share one parent and exclude each other, so
    // the load below unchecks it when another level matches.
    CmOpt01[2]->setChecked(true);

    OKCmd = new QPushButton("OK", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setGeometry(twipsRect(3600, 3120, 975, 375));
    OKCmd->setDefault(true);
    connect(OKCmd, &QPushButton::clicked, this, &FrmCompression::OKCmd_Click);

    // Load: the option of the current level; any other level leaves option 2.
    for (int i = 0; i < int(CmOpt01.size()); ++i) {
        if (kOptions[i].level == state_.CompressionLevel)
            CmOpt01[size_t(i)]->setChecked(true);
    }
    ui::fitWindowTexts(*this);
    ui::centreOnScreen(*this);
}

void FrmCompression::OKCmd_Click()
{
    for (int i = 0; i < int(CmOpt01.size()); ++i) {
        if (CmOpt01[size_t(i)]->isChecked()) {
            const int16_t level = LevelFromOption(state_, i);
            settings::WriteSetting(settings::kCompression, settings::kLevel,
                                   settings::LevelText(level));
            break;
        }
    }
    // The dialog is accepted whether or not a button was checked.
    accept();
}

void ShowFrmCompression(ProgramState &state, QWidget *owner)
{
    // The dialog lives on the stack and is destroyed when the modal run returns.
    FrmCompression dialog(state, owner);
    ui::runModal(dialog);
}
