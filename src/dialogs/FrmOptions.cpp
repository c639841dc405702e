/*
 * Edits the main options: the list's view style, sort and grid, whether extraction prompts or uses
 * a fixed path, the extraction warning and tips on startup. The constructor builds three panels in
 * the same rectangle, and the tab bar shows one at a time. Form_Load then reads each setting,
 * skipping values that do not convert so the built-in defaults stay. OK checks the path, writes
 * every setting back, applies them to the list and program state, and closes. OptionGroup keeps
 * exactly one radio button of a group checked when selecting and tells a callback which one.
 */
#include "FrmOptions.h"

#include "FrmDir.h"
#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <optional>

using namespace settings;
using ui::twipsRect;

namespace {

// The panels' place inside the tab strip.
const QRect panelRect = twipsRect(240, 570, 4335, 2505);

// The value of a key as a truth value; nothing when it cannot be converted.
std::optional<bool> truthValue(const char *section, const char *key)
{
    try {
        // A value vb::cbool cannot convert throws vb::Error; it is noted and turned into nullopt,
        // so the caller leaves the control as it is.
        return vb::cbool(ReadSetting(section, key));
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        return std::nullopt;
    }
}

// The value of a key as a check box value (0, 1 or 2); nothing when it is no whole number a
// check box takes.
std::optional<int> boxValue(const char *key)
{
    try {
        const int16_t value = vb::cint(ReadSetting(kSettings, key));
        // Only 0, 1 and 2 are accepted: "1" gives 1, while "3" or a failed conversion gives
        // nullopt.
        if (value >= 0 && value <= 2)
            return value;
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
    }
    return std::nullopt;
}

// Check box values: 0 cleared, 1 ticked, 2 greyed.
void setBox(QCheckBox *box, const char *key)
{
    if (const std::optional<int> value = boxValue(key)) {
        // Only a box loaded as greyed (2) keeps the third state when clicked; loading 0 or 1 makes
        // it two-state.
        box->setTristate(*value == 2);
        const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
        // `value` is known to be 0 to 2 here, so it always indexes inside `states`.
        box->setCheckState(states[*value]);
    }
}

// Inverse of setBox's mapping; every state other than cleared or ticked is written as 2.
int valueOf(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    default:
        return 2;
    }
}

// A greyed box counts as not ticked when settings are applied, although it is still saved as 2.
bool ticked(const QCheckBox *box)
{
    return box->checkState() == Qt::Checked;
}

QRadioButton *optionButton(const QString &caption, QWidget *parent, int top)
{
    auto *button = new ui::OptionButton(caption, parent);
    button->setGeometry(twipsRect(240, top, 3855, 285));
    return button;
}

QCheckBox *checkBox(const QString &caption, QWidget *parent, int top)
{
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(twipsRect(240, top, 3855, 285));
    return box;
}

}  // namespace

void OptionGroup::add(QRadioButton *button)
{
    buttons_ << button;
    // `clicked` comes from the user, not from setChecked, so changes made in code go through
    // select() or setValue() instead.
    QObject::connect(button, &QRadioButton::clicked, button, [this, button] { select(button); });
}

// Checks `button` and clears every other button in the group, then calls the callback if one is
// set.
void OptionGroup::select(QRadioButton *button)
{
    for (QRadioButton *other : std::as_const(buttons_))
        other->setChecked(other == button);
    if (selected_)
        selected_(button);
}

void OptionGroup::setValue(QRadioButton *button, bool value)
{
    // false clears only this button and does not call the callback, so a group can end with no
    // button checked.
    if (value)
        select(button);
    else
        button->setChecked(false);
}

FrmOptions::FrmOptions(ArchiveSession &session, MainWindowServices &main, FolderDialogs &folders,
                       ListLook &list, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      session_(session), state_(session.state()), main_(main), folders_(folders), list_(list)
{
    setObjectName("FrmOptions");
    createControls();
    // Form_Load needs the controls, and the text fitting runs after the loaded values are in
    // place.
    Form_Load();
    ui::fitWindowTexts(*this);
}

void FrmOptions::createControls()
{
    setWindowTitle("Main Options");
    // The tabs' pages not shown are not there for a screen reader either.
    ui::exposeAs(this, QAccessible::Dialog);
    // 4935 x 4080 with the frame: the room inside it.
    setFixedSize(ui::twipsToPixels(4935 - ui::frameAllowanceWidthTwips),
                 ui::twipsToPixels(4080 - ui::frameAllowanceHeightTwips));

    TabMenu = new QTabBar(this);
    TabMenu->setObjectName("TabMenu");
    TabMenu->setGeometry(twipsRect(120, 120, 4575, 360));
    TabMenu->setDrawBase(true);
    for (const char *caption : {"Archive Viewing", "Extracting", "Other..."})
        TabMenu->addTab(caption);
    auto *page = new QFrame(this);
    page->setFrameShape(QFrame::StyledPanel);
    page->setGeometry(twipsRect(120, 465, 4575, 2700));
    page->lower();
    // The tabs show their captions whole, above the panels.
    ui::fitTabStrip(*TabMenu, *page, panelRect.top());

    createViewingPanel();
    createExtractingPanel();
    // Each frame grows to its options' texts, within the page's border.
    const int room = page->geometry().bottom() + 1 - page->frameWidth() - panelRect.top();
    // `room` is the page's exclusive bottom (bottom() + 1) less its frame width and the panels'
    // top. For example, a bottom() of 210, a frame of 1 and a top of 38 leave 172 pixels.
    ui::fitGroupBox(*Frame1, room);
    ui::fitGroupBox(*Frame2, room);
    // The "Other..." panel is a plain frame in the same rectangle; it starts hidden, like Frame2,
    // so the first tab's panel shows.
    BackMenu01 = new QFrame(this);
    BackMenu01->setObjectName("BackMenu01");
    BackMenu01->setGeometry(panelRect);
    ChkTips = checkBox("Show Tips on startup", BackMenu01, 240);
    ChkTips->setObjectName("ChkTips");
    BackMenu01->hide();

    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    OK->setGeometry(twipsRect(3600, 3240, 1095, 375));

    connect(TabMenu, &QTabBar::currentChanged, this, &FrmOptions::TabMenu_Click);
    // tabBarClicked is emitted before the current index changes, so that call shows the old tab's
    // panel again, and the currentChanged that follows shows the new one.
    connect(TabMenu, &QTabBar::tabBarClicked, this, &FrmOptions::TabMenu_Click);
    // ExtrBrowse exists only after createExtractingPanel, so this connection must come after it.
    connect(ExtrBrowse, &QPushButton::clicked, this, &FrmOptions::ExtrBrowse_Click);
    connect(OK, &QPushButton::clicked, this, &FrmOptions::OK_Click);
    ui::centreOnScreen(*this);
}

void FrmOptions::createViewingPanel()
{
    Frame1 = new QGroupBox("Archive viewing options", this);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(panelRect);
    Arch01 = optionButton("View archive as a report", Frame1, 360);
    Arch02 = optionButton("View archive as small icons", Frame1, 720);
    Arch03 = optionButton("View archive as lists", Frame1, 1080);
    Arch04 = optionButton("View archive as normal icons", Frame1, 1440);
    for (QRadioButton *option : {Arch01, Arch02, Arch03, Arch04})
        views_.add(option);
    // Defaults before Form_Load; a setting that converts replaces them.
    Arch01->setChecked(true);
    ArchS01 = checkBox("Archive sort alphabetical", Frame1, 1800);
    ArchS02 = checkBox("Archive Grid", Frame1, 2160);
    ArchS01->setChecked(true);
    ArchS02->setChecked(true);
    Arch01->setObjectName("Arch01");
    Arch02->setObjectName("Arch02");
    Arch03->setObjectName("Arch03");
    Arch04->setObjectName("Arch04");
    ArchS01->setObjectName("ArchS01");
    ArchS02->setObjectName("ArchS02");
}

void FrmOptions::createExtractingPanel()
{
    Frame2 = new QGroupBox("Extracting options", this);
    Frame2->setObjectName("Frame2");
    Frame2->setGeometry(panelRect);
    Extr01 = optionButton("Prompt extraction location", Frame2, 360);
    Extr02 = optionButton("Extract to:", Frame2, 720);
    Extr01->setObjectName("Extr01");
    Extr02->setObjectName("Extr02");
    ExPath = new QLineEdit(Frame2);
    ExPath->setObjectName("ExPath");
    // The path can only be filled by the Browse folder dialog or from the saved settings.
    ExPath->setReadOnly(true);
    ExPath->setGeometry(twipsRect(480, 1080, 2775, 315));
    ui::nameByCaption(ExPath, Extr02->text());
    ExtrBrowse = new QPushButton("Browse", Frame2);
    ExtrBrowse->setObjectName("ExtrBrowse");
    // Enter keeps going to the default OK button rather than to Browse.
    ExtrBrowse->setAutoDefault(false);
    ExtrBrowse->setGeometry(twipsRect(3360, 1050, 855, 375));
    ExtrS01 = checkBox("Warn before extracting", Frame2, 1680);
    ExtrS01->setObjectName("ExtrS01");
    extraction_.add(Extr01);
    extraction_.add(Extr02);
    // The path field and Browse are enabled only while "Extract to:" is selected.
    extraction_.onSelected([this](QRadioButton *selected) {
        ExPath->setEnabled(selected == Extr02);
        ExtrBrowse->setEnabled(selected == Extr02);
    });
    // Runs the callback once, so the path field and Browse start disabled.
    extraction_.select(Extr01);
    Frame2->hide();
}

void FrmOptions::Form_Load()
{
    const struct { const char *key; QRadioButton *option; } views[] = {
        {kReport, Arch01}, {kSmallIcons, Arch02}, {kLists, Arch03}, {kNormalIcons, Arch04},
    };
    // Keys are applied in table order, and a later true replaces an earlier one through select().
    // If both Report and Lists read true, Arch03 ends checked; if all four read false, none is
    // checked.
    for (const auto &v : views) {
        if (const std::optional<bool> value = truthValue(kSettings, v.key))
            views_.setValue(v.option, *value);
    }
    setBox(ArchS01, kSort);
    setBox(ArchS02, kGrid);
    if (const std::optional<bool> prompt = truthValue(kSettings, kPrompt))
        extraction_.setValue(Extr01, *prompt);
    // Read after the prompt key, so when both are true the fixed path wins.
    if (const std::optional<bool> sendTo = truthValue(kSettings, kSendTo))
        extraction_.setValue(Extr02, *sendTo);
    const QString exPath = ReadSetting(kSettings, kExPath);
    // A stored path beginning with "false" in any case clears the field and forces prompt mode,
    // overriding the key read just above.
    if (exPath.left(5).toLower() == "false") {
        ExPath->clear();
        extraction_.select(Extr01);
    } else {
        ExPath->setText(exPath);
    }
    setBox(ExtrS01, kWarn);
    // Any stored text other than exactly "0" ticks the box; it is the same section and key
    // writeSettings uses for ChkTips.
    ChkTips->setChecked(ReadSetting(kTipSettings, kReport) != "0");
}

void FrmOptions::TabMenu_Click()
{
    // Panels are chosen by caption, so a caption changed in the addTab list must also change here;
    // an unknown caption leaves the panels as they are.
    const QString caption = TabMenu->tabText(TabMenu->currentIndex());
    if (caption == "Archive Viewing") {
        BackMenu01->hide();
        Frame2->hide();
        Frame1->show();
    } else if (caption == "Extracting") {
        BackMenu01->hide();
        Frame1->hide();
        Frame2->show();
    } else if (caption == "Other...") {
        Frame1->hide();
        Frame2->hide();
        BackMenu01->show();
    }
}

void FrmOptions::ExtrBrowse_Click()
{
    // The target is recorded before the folder dialog opens, and the dialog is handed ExPath as
    // its field.
    state_.FolderBrowseTarget = FolderTargetExtractPath;
    folders_.Show(session_, main_, this, true, ExPath);
}

void FrmOptions::OK_Click()
{
    // In fixed-path mode an empty path shows a message and keeps the dialog open, with nothing
    // written.
    if (Extr02->isChecked() && ExPath->text().isEmpty()) {
        main_.ShowMessage(
            "Please click on the browse button to enter an extraction path.", 0, 0);
        return;
    }
    writeSettings();
    applySettings();
    accept();
}

void FrmOptions::writeSettings()
{
    // Every setting is written on each OK, including the path while prompt mode is chosen, so a
    // path stays stored across mode changes.
    WriteSetting(kSettings, kReport, OptionState(Arch01->isChecked()));
    WriteSetting(kSettings, kSmallIcons, OptionState(Arch02->isChecked()));
    WriteSetting(kSettings, kLists, OptionState(Arch03->isChecked()));
    WriteSetting(kSettings, kNormalIcons, OptionState(Arch04->isChecked()));
    WriteSetting(kSettings, kSort, BoxState(valueOf(ArchS01)));
    WriteSetting(kSettings, kGrid, BoxState(valueOf(ArchS02)));
    WriteSetting(kSettings, kPrompt, OptionState(Extr01->isChecked()));
    WriteSetting(kSettings, kSendTo, OptionState(Extr02->isChecked()));
    WriteSetting(kSettings, kExPath, ExPath->text());
    WriteSetting(kSettings, kWarn, BoxState(valueOf(ExtrS01)));
    WriteSetting(kTipSettings, kReport, BoxState(valueOf(ChkTips)));
}

void FrmOptions::applySettings()
{
    // Maps each view button to the value passed to setView; the first checked button wins, and
    // with none checked the view is not changed.
    const struct { QRadioButton *option; int view; } views[] = {
        {Arch01, 3}, {Arch02, 1}, {Arch03, 2}, {Arch04, 0},
    };
    for (const auto &v : views) {
        if (v.option->isChecked()) {
            list_.setView(v.view);
            break;
        }
    }
    list_.setSorted(ticked(ArchS01));
    list_.setGridLines(ticked(ArchS02));
    // Prompt mode empties ExtractPath and fixed mode copies the field; if neither button is
    // checked, the path is not changed.
    if (Extr01->isChecked())
        state_.ExtractPath.clear();
    else if (Extr02->isChecked())
        state_.ExtractPath = ExPath->text();
    // Only a fully ticked box gives vbTrue; a greyed one gives vbFalse.
    state_.WarnBeforeExtract = ticked(ExtrS01) ? vbTrue : vbFalse;
}
