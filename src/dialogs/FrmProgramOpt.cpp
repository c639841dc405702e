/*
 * Builds and runs one options window that serves both the viewer and the virus scanner, taking
 * every text, control name, state field and Settings.ini key from config() according to kind_. The
 * constructor creates the tab strip, the two panels and the Close button, then Form_Load copies
 * the running settings into the controls. Switching tabs hides one panel and shows the other, and
 * the browse buttons fill the read-only path boxes. OKCmd_Click is the only exit: it writes the
 * four keys, copies the same values into ProgramState through Config's references, and accepts.
 */
#include "FrmProgramOpt.h"

#include "FrmDir.h"
#include "ModalQuietly.h"
#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <utility>

using ui::twipsRect;

namespace {

// TabMenu_Click compares the current tab's text with this string, so it must stay the same string
// that is added as the second tab.
const char *const optionsTab = "Options...";
// The panels' place below the tab strip.
const QRect panelRect = twipsRect(180, 480, 4335, 1935);

}  // namespace

// What tells the two configurations apart: their texts, control names, settings and keys.
struct FrmProgramOpt::Config {
    const char *name;          // the window's object name
    const char *caption;       // also the first tab
    const char *pathLabel;
    const char *pathBox;
    const char *pathButton;
    const char *about;         // Label2
    const char *opt01;
    const char *alertName;
    const char *alertCaption;
    const char *openTitle;
    // WBrowse_Click copies this into state_.FolderBrowseTarget before the shared folder dialog is
    // shown.
    int16_t folderMode;
    // These are references into ProgramState. Form_Load reads them and OKCmd_Click assigns them,
    // so the running settings change directly.
    QString &program;
    int16_t &useFolder;
    QString &folder;
    int16_t &alert;
    // This is the section that OKCmd_Click writes its four keys under.
    const char *section;
    const char *useFolderKey;
    const char *alertKey;
    const char *programKey;
    const char *folderKey;
};

// A fresh Config is built on each call. Any kind other than QuickView gets the VirusScan set.
FrmProgramOpt::Config FrmProgramOpt::config() const
{
    using namespace settings;
    if (kind_ == QuickView)
        return {"FrmQuickViewOpt", "QuickView", "QuickView path:", "Qpath", "QBrowse",
                "QuickView is were you view or test your files, depending on what program you "
                "use to do it. You can configure the settings for QuickView in the QuickView "
                "settings. Before using this feature you must specify a program that can view "
                "most type of file(s).",
                "Extract and QuickView in working folder", "QAlert",
                "Alert before QuickViewing file", "Open QuickView aplication",
                FolderTargetQuickViewFolder, state_.QuickViewProgram, state_.QuickViewUseFolder,
                state_.QuickViewFolder, state_.QuickViewAlert, kQuickView, kQViewOpt,
                kQViewAlert, kQuickViewProgram, kQViewOther};
    return {"FrmVirusScanOpt", "VirusScan", "Virus scanner:", "Vpath", "VBrowse",
            "The VirusScan can only be used when you have specified the VirusScan program "
            "location. To do this find the program by clicking on the browse button. After that "
            "you can scan you archive for errors.",
            "Extract and scan in working folder", "VAlert", "Alert before virus scanning",
            "Open VirusScan aplication", FolderTargetVirusScanFolder, state_.VirusScanProgram,
            state_.VirusScanUseFolder, state_.VirusScanFolder, state_.VirusScanAlert, kVirusScan,
            kVScanOpt, kVScanAlert, kVirusScanProgram, kVScanOther};
}

FrmProgramOpt::FrmProgramOpt(Kind kind, ArchiveSession &session, MainWindowServices &main,
                             FolderDialogs &folders, OpenProgramDialog openProgram,
                             QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                         | Qt::WindowTitleHint),
      kind_(kind), session_(session), state_(session.state()), main_(main), folders_(folders),
      openProgram_(std::move(openProgram))
{
    // Order matters here: Form_Load fills controls that createControls makes, and the texts are
    // fitted last so they include the loaded values.
    createControls();
    Form_Load();
    ui::fitWindowTexts(*this);
}

void FrmProgramOpt::createControls()
{
    const Config s = config();
    setObjectName(s.name);
    setWindowTitle(s.caption);
    // The tabs' pages not shown are not there for a screen reader either.
    ui::exposeAs(this, QAccessible::Dialog);
    // 4815 x 3360 with the frame: the room inside it.
    setFixedSize(ui::twipsToPixels(4815 - ui::frameAllowanceWidthTwips),
                 ui::twipsToPixels(3360 - ui::frameAllowanceHeightTwips));

    TabMenu = new QTabBar(this);
    TabMenu->setObjectName("TabMenu");
    TabMenu->setGeometry(twipsRect(120, 60, 4455, 360));
    TabMenu->setDrawBase(true);
    TabMenu->addTab(s.caption);
    TabMenu->addTab(optionsTab);
    auto *page = new QFrame(this);
    page->setFrameShape(QFrame::StyledPanel);
    page->setGeometry(twipsRect(120, 405, 4455, 2070));
    // Lowered so that the panels, which are created later as siblings, are drawn over this border.
    page->lower();
    // The tabs show their captions whole, above the panels.
    ui::fitTabStrip(*TabMenu, *page, panelRect.top());

    // Both panels occupy panelRect. The options panel starts hidden, so the program panel matches
    // tab 0, the first tab shown.
    createProgramPanel();
    createOptionsPanel();

    OKCmd = new QPushButton("&Close", this);
    OKCmd->setObjectName("OKCmd");
    OKCmd->setDefault(true);
    OKCmd->setGeometry(twipsRect(3480, 2535, 1095, 375));

    // Both signals go to one handler. It reads currentIndex rather than the signal's index, so
    // whichever signal fires, the panel of the current tab is the one left shown.
    connect(TabMenu, &QTabBar::currentChanged, this, &FrmProgramOpt::TabMenu_Click);
    connect(TabMenu, &QTabBar::tabBarClicked, this, &FrmProgramOpt::TabMenu_Click);
    connect(ProgramBrowse, &QPushButton::clicked, this, &FrmProgramOpt::ProgramBrowse_Click);
    connect(WBrowse, &QPushButton::clicked, this, &FrmProgramOpt::WBrowse_Click);
    // These use clicked, not toggled, so only a user click runs selectOption; Form_Load calls
    // selectOption itself.
    connect(Opt01, &QRadioButton::clicked, this, [this] { selectOption(Opt01); });
    connect(Opt02, &QRadioButton::clicked, this, [this] { selectOption(Opt02); });
    connect(OKCmd, &QPushButton::clicked, this, &FrmProgramOpt::OKCmd_Click);
    ui::centreOnScreen(*this);
}

void FrmProgramOpt::createProgramPanel()
{
    const Config s = config();
    BackBoard01 = new QWidget(this);
    BackBoard01->setObjectName("BackBoard01");
    BackBoard01->setGeometry(panelRect);
    PathLabel = new QLabel(s.pathLabel, BackBoard01);
    PathLabel->setGeometry(twipsRect(120, 60, 3735, 255));
    ProgramPath = new QLineEdit(BackBoard01);
    ProgramPath->setObjectName(s.pathBox);
    // Read-only: the path changes only through ProgramBrowse or Form_Load.
    ProgramPath->setReadOnly(true);
    ProgramPath->setGeometry(twipsRect(120, 315, 3735, 315));
    ui::nameByLabel(ProgramPath, PathLabel);
    ProgramBrowse = new QPushButton("...", BackBoard01);
    ProgramBrowse->setObjectName(s.pathButton);
    ProgramBrowse->setAutoDefault(false);
    ProgramBrowse->setGeometry(twipsRect(3915, 300, 375, 345));
    Label2 = new QLabel(s.about, BackBoard01);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setGeometry(twipsRect(120, 705, 4170, 1215));
    // The long help text in the small type of the window's design.
    QFont small = Label2->font();
    small.setPixelSize(10);
    Label2->setFont(small);
}

void FrmProgramOpt::createOptionsPanel()
{
    const Config s = config();
    BackBoard02 = new QWidget(this);
    BackBoard02->setObjectName("BackBoard02");
    BackBoard02->setGeometry(panelRect);
    Frame1 = new QGroupBox("Options", BackBoard02);
    Frame1->setObjectName("Frame1");
    Frame1->setGeometry(twipsRect(60, 0, 4215, 1875));
    Opt01 = new QRadioButton(s.opt01, Frame1);
    Opt01->setObjectName("Opt01");
    Opt01->setGeometry(twipsRect(120, 300, 3975, 285));
    Opt02 = new QRadioButton("Other...", Frame1);
    Opt02->setObjectName("Opt02");
    Opt02->setGeometry(twipsRect(120, 630, 3975, 285));
    WorkingFolder = new QLineEdit(Frame1);
    WorkingFolder->setObjectName("WorkingFolder");
    WorkingFolder->setReadOnly(true);
    WorkingFolder->setGeometry(twipsRect(360, 960, 3255, 315));
    ui::nameByCaption(WorkingFolder, Opt02->text());
    WBrowse = new QPushButton("...", Frame1);
    WBrowse->setObjectName("WBrowse");
    WBrowse->setAutoDefault(false);
    WBrowse->setGeometry(twipsRect(3675, 945, 375, 345));
    Alert = new QCheckBox(s.alertCaption, Frame1);
    Alert->setObjectName(s.alertName);
    Alert->setGeometry(twipsRect(120, 1440, 3975, 285));
    // This sets a start state and enables or disables the folder controls. It must come after
    // WorkingFolder and WBrowse exist, and Form_Load may replace the choice.
    selectOption(Opt01);
    ui::fitGroupBox(*Frame1, BackBoard02->height() - Frame1->y());
    BackBoard02->hide();
}

void FrmProgramOpt::Form_Load()
{
    const Config s = config();
    // A text box shows its text up to the first zero character.
    ProgramPath->setText(s.program.section(QChar(0), 0, 0));
    // An empty stored folder shows TempFolder instead. OK then writes the shown text back, so the
    // fallback becomes the stored folder.
    WorkingFolder->setText(s.folder.isEmpty() ? state_.TempFolder : s.folder);
    // Any nonzero stored value selects Opt02, not only vbTrue.
    selectOption(s.useFolder != vbFalse ? Opt02 : Opt01);
    Alert->setChecked(s.alert != vbFalse);
}

void FrmProgramOpt::selectOption(QRadioButton *option)
{
    // Both buttons sit in Frame1 as auto-exclusive radio buttons, so checking one unchecks the
    // other.
    option->setChecked(true);
    // The folder box and its button can be used only while Opt02 is the choice.
    WorkingFolder->setEnabled(option == Opt02);
    WBrowse->setEnabled(option == Opt02);
}

void FrmProgramOpt::TabMenu_Click()
{
    // The panel is chosen by the tab's text, not its index. A text that matches neither caption
    // leaves the panels as they are.
    const QString caption = TabMenu->tabText(TabMenu->currentIndex());
    if (caption == config().caption) {
        BackBoard02->hide();
        BackBoard01->show();
    } else if (caption == optionsTab) {
        BackBoard01->hide();
        BackBoard02->show();
    }
}

void FrmProgramOpt::ProgramBrowse_Click()
{
    // A cancel raises vb::Error with errCancel and ends up in the catch, where it gets no message.
    try {
        // Programs have no extension here: none is added to a typed name.
        const QString chosen = openProgram_(
            {3086, config().openTitle, "Programs|*.exe|All files (*.*)|*.*", ""});
        // An empty answer keeps the previous path.
        if (chosen.isEmpty())
            return;
        ProgramPath->setText(chosen);
    } catch (const std::exception &error) {
        // Every caught error is noted, cancel included. Only errors that are not vb::Error, or
        // that carry another number, show the message.
        vb::noteSwallowed(__func__);
        const auto *raised = dynamic_cast<const vb::Error *>(&error);
        if (!raised || raised->number != vb::errCancel)
            main_.ShowMessage("An unknown error occured!", 0, 0);
    }
}

void FrmProgramOpt::WBrowse_Click()
{
    // The target is set before Show, and WorkingFolder is handed to the folder dialog with it.
    state_.FolderBrowseTarget = config().folderMode;
    folders_.Show(session_, main_, this, true, WorkingFolder);
}

void FrmProgramOpt::OKCmd_Click()
{
    using namespace settings;
    const Config s = config();
    // The file gets the text forms from OptionState and BoxState, while the state fields below
    // take vbTrue or vbFalse for the same choices.
    WriteSetting(s.section, s.useFolderKey, OptionState(Opt02->isChecked()));
    WriteSetting(s.section, s.alertKey, BoxState(Alert->isChecked() ? 1 : 0));
    WriteSetting(s.section, s.programKey, ProgramPath->text());
    WriteSetting(s.section, s.folderKey, WorkingFolder->text());
    // Assigning through Config's references changes ProgramState itself, so the new settings apply
    // without the file being read again.
    s.useFolder = Opt02->isChecked() ? vbTrue : vbFalse;
    s.alert = Alert->isChecked() ? vbTrue : vbFalse;
    s.program = ProgramPath->text();
    s.folder = WorkingFolder->text();
    // accept sets the result to Accepted before the window closes, and that is what lets
    // closeEvent allow the close.
    accept();
}

// Every close attempted before OK has accepted is refused. Because reject is empty too, Escape
// does nothing.
void FrmProgramOpt::closeEvent(QCloseEvent *event)
{
    // No control box: the window cannot be closed but through "&Close".
    if (result() != QDialog::Accepted)
        event->ignore();
}

// The window has no owner. showModalQuietly receives this function's name along with the
// constructor's arguments, and openProgram is copied into the window's by-value parameter.
void ShowFrmQuickViewOpt(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, const OpenProgramDialog &openProgram)
{
    dialogs::showModalQuietly<FrmProgramOpt>(__func__, FrmProgramOpt::QuickView, session, main,
                                             folders, openProgram, nullptr);
}

// This is the same window as the QuickView launcher; only the Kind passed differs.
void ShowFrmVirusScanOpt(ArchiveSession &session, MainWindowServices &main,
                         FolderDialogs &folders, const OpenProgramDialog &openProgram)
{
    dialogs::showModalQuietly<FrmProgramOpt>(__func__, FrmProgramOpt::VirusScan, session, main,
                                             folders, openProgram, nullptr);
}
