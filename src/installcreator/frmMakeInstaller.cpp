/*
 * Builds the Install Creator window in code, placing every control in twips, and drives its four
 * input panels through a cWizardEngine. Construction makes the header, the panels and then the
 * button row, whose method also wires every click. It then fits the texts and ends in Form_Load,
 * which fills the default paths, hands the panels and buttons to the engine, starts it and shows
 * the window. The file buttons fill the read-only fields through the shared CommonDialog1, and the
 * Add buttons fill the two lists after a name check.
 */
#include "frmMakeInstaller.h"

#include "cWizardEngine.h"
#include "installcreator/payload/SetupPayload.h"
#include "components/ShellLink.h"
#include "common/SettingsFile.h"
#include "platform/msgbox/SystemMsgBox.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"
#include "platform/vb/Process.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>

namespace {

// The longest program path, in characters, that the program path field keeps.
constexpr int kInstallPathLimit = 256;
const char kTemplateName[] = "Installer";
// Dialog filters written as a description and a pattern separated by '|'.
const char kExeFilter[] = "Executable Files|*.exe|";
const char kAllFilter[] = "All Files|*.*|";
const char kSameName[] = "A file with the same name exists!";

// Creates a child widget and sets its geometry from twips converted by ui::twipsRect, so every
// layout number in this file is in twips.
template<typename W>
W *placed(QWidget *parent, int left, int top, int width, int height)
{
    auto *w = new W(parent);
    w->setGeometry(ui::twipsRect(left, top, width, height));
    return w;
}

// Labels are aligned top-left so that wrapped text starts at the top of its box.
QLabel *label(QWidget *parent, const QString &text, const QRect &twips, bool wrap = false)
{
    auto *l = placed<QLabel>(parent, twips.x(), twips.y(), twips.width(), twips.height());
    l->setText(text);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton *button(QWidget *parent, const QString &text, const QRect &twips,
                    const QString &tip = {})
{
    auto *b = placed<QPushButton>(parent, twips.x(), twips.y(), twips.width(), twips.height());
    b->setText(text);
    b->setToolTip(tip);
    return b;
}

QLineEdit *field(QWidget *parent, const QRect &twips)
{
    return placed<QLineEdit>(parent, twips.x(), twips.y(), twips.width(), twips.height());
}

// Every panel gets the same rectangle, which is what lets the wizard stack them and show one at a
// time.
QGroupBox *panel(QWidget *parent, const QString &title)
{
    auto *frame = placed<QGroupBox>(parent, 0, 960, 5655, 3735);
    frame->setTitle(title);
    return frame;
}

// The user's desktop folder with a trailing "/": what the program path starts as.
QString desktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty answer from QStandardPaths falls back to a Desktop folder under the home folder.
    if (folder.isEmpty())
        folder = QDir::homePath() + "/Desktop";
    return folder + "/";
}

}  // namespace

// The hints leave out a maximize button and ask for a fixed-size dialog frame; createControls
// fixes the size itself.
frmMakeInstaller::frmMakeInstaller(CodeModule &zipModule, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      zipModule_(zipModule)
{
    createControls();
    ui::fitWindowTexts(*this);
    // Form_Load runs last because it shows the window, and by then every control must exist with
    // its text fitted.
    Form_Load();
}

frmMakeInstaller::~frmMakeInstaller() = default;

void frmMakeInstaller::createControls()
{
    setObjectName("frmMakeInstaller");
    setWindowTitle("Hoxley Install Creator");
    // Its hidden panels and lists are not there for a screen reader either.
    ui::exposeAs(this, QAccessible::Window);
    // The outer size of 6060 by 5685 twips leaves the button row below the frame allowance's
    // client area; the client area is made to hold every control instead.
    setFixedSize(ui::twipsRect(0, 0, 6015, 5775).size());
    // createButtons must follow createPanels, because it connects panel buttons such as Command1
    // and Command4, which must already exist.
    createHeader();
    createPanels();
    createButtons();
    lstzip = new QListWidget(this);
    lstzip->hide();
    txtWelcome = new QLineEdit(this);
    txtWelcome->hide();
}

void frmMakeInstaller::createHeader()
{
    Picture1 = placed<QWidget>(this, 0, 0, 6015, 975);
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Picture1->setPalette(white);
    Label13 = label(Picture1, "Hoxley Install Creator", QRect(240, 120, 4500, 255));
    QFont bold = Label13->font();
    bold.setBold(true);
    Label13->setFont(bold);
    Label14 = label(Picture1, "You can now make your setup file.", QRect(480, 480, 4500, 255));
    Image2 = label(Picture1, {}, QRect(5160, 180, 615, 615));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    ui::exposeAs(Picture1, QAccessible::Client);
    // The icon carries no text, so it is kept from screen readers.
    ui::keepFromReaders(Image2);
}

void frmMakeInstaller::createPanels()
{
    Frame1 = panel(this, "Welcome");
    Label5 = label(Frame1, "You can create your own install files to install anything.",
                   QRect(240, 480, 5175, 735), true);

    Frame2 = panel(this, "Make the Installer Info");
    Label2 = label(Frame2, "Choose the Installer Template", QRect(240, 360, 5175, 255));
    Text1 = field(Frame2, QRect(240, 660, 4575, 315));
    // Read-only: the template path comes only from Form_Load or the '...' button beside it.
    Text1->setReadOnly(true);
    Command1 = button(Frame2, "...", QRect(4920, 660, 495, 315));
    Label3 = label(Frame2, "Choose where the new file will be writen.",
                   QRect(240, 1140, 5175, 255));
    Text3 = field(Frame2, QRect(240, 1440, 4575, 315));
    // Read-only as well; only the Save dialog of the '...' button beside it fills it.
    Text3->setReadOnly(true);
    Command4 = button(Frame2, "...", QRect(4920, 1440, 495, 315));
    Image1 = label(Frame2, {}, QRect(240, 2040, 615, 615));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    Image1->setAccessibleName("Information");
    // The fields take their accessible names from the labels above them.
    ui::nameByLabel(Text1, Label2);
    ui::nameByLabel(Text3, Label3);
    Label12 = label(Frame2,
                    "The template in this program is \"Installer.exe\" (you can configure this "
                    "yourself int the folder Install).",
                    QRect(960, 2040, 4455, 855), true);

    Frame3 = panel(this, "Add your files/dependencies");
    Label1 = label(Frame3,
                   "Click to choose what files are going to be included at the Installer.",
                   QRect(240, 300, 5175, 435), true);
    Label15 = label(Frame3, "Program files:", QRect(240, 780, 2535, 255));
    lstFiles = placed<QListWidget>(Frame3, 240, 1035, 2535, 1575);
    Command2 = button(Frame3, "Add", QRect(240, 2670, 855, 345), "Add your program files");
    Command6 = button(Frame3, "Remove", QRect(1140, 2670, 855, 345), "Remove selected file");
    Command9 = button(Frame3, "Create shortcut", QRect(240, 3105, 1455, 345));
    Label18 = label(Frame3, "Mark the selected file to make a shortcut to.",
                    QRect(1800, 3105, 3615, 495), true);
    Label16 = label(Frame3, "Dependencies:", QRect(2880, 780, 2535, 255));
    lstdep = placed<QListWidget>(Frame3, 2880, 1035, 2535, 1575);
    Command8 = button(Frame3, "Add", QRect(2880, 2670, 855, 345), "Add dependecies file");
    ui::nameByLabel(lstFiles, Label15);
    ui::nameByLabel(lstdep, Label16);

    Frame4 = panel(this, "Program Information");
    lblProgramname = label(Frame4, "Program Name:", QRect(240, 360, 2535, 255));
    txtProgramName = field(Frame4, QRect(240, 615, 2535, 315));
    lblVersion = label(Frame4, "Version:", QRect(2880, 360, 2535, 255));
    txtVersion = field(Frame4, QRect(2880, 615, 2535, 315));
    lblName = label(Frame4, "Company Name:", QRect(240, 1080, 2535, 255));
    txtcompany = field(Frame4, QRect(240, 1335, 2535, 315));
    Label4 = label(Frame4, "Program path:", QRect(2880, 1080, 2535, 255));
    txtAbout = field(Frame4, QRect(2880, 1335, 2535, 315));
    label17 = label(Frame4, "The EXE name of the program (e.g. myapp.exe)",
                    QRect(240, 1800, 5175, 255));
    // Disabled together with its field: the EXE name is set by adding an .exe program file or by
    // Create shortcut, not typed.
    label17->setEnabled(false);
    txtexename = field(Frame4, QRect(240, 2055, 2535, 315));
    txtexename->setEnabled(false);
    ui::nameByLabel(txtProgramName, lblProgramname);
    ui::nameByLabel(txtVersion, lblVersion);
    ui::nameByLabel(txtcompany, lblName);
    ui::nameByLabel(txtAbout, Label4);
    ui::nameByLabel(txtexename, label17);

    Frame5 = panel(this, "Done");
    Label10 = label(Frame5, "The SETUP is now done.", QRect(240, 480, 5175, 375));
    QFont large = Label10->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.25);
    Label10->setFont(large);
    Label9 = label(Frame5,
                   "Visit the Hoxley web site at www.hoxley.example for more utilities.",
                   QRect(240, 1080, 5175, 735), true);
    // The Done panel covers the wizard's panels.
    Frame5->setAutoFillBackground(true);
    // Hidden until a build succeeds; raised now so that it lies above the four panels made before
    // it.
    Frame5->hide();
    Frame5->raise();
}

void frmMakeInstaller::createButtons()
{
    // The button row sits below the panels, which end at 4695 twips (960 + 3735).
    cmdPrev = button(this, "< Back", QRect(840, 5160, 855, 495));
    cmdNext = button(this, "Next >", QRect(1800, 5160, 855, 495));
    Command3 = button(this, "Finish", QRect(2760, 5160, 855, 495));
    Command5 = button(this, "Close", QRect(4920, 5160, 855, 495));
    connect(Command1, &QPushButton::clicked, this, &frmMakeInstaller::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &frmMakeInstaller::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &frmMakeInstaller::Command2_Click);
    connect(Command8, &QPushButton::clicked, this, &frmMakeInstaller::Command8_Click);
    connect(Command6, &QPushButton::clicked, this, &frmMakeInstaller::Command6_Click);
    connect(Command9, &QPushButton::clicked, this, &frmMakeInstaller::Command9_Click);
    connect(Command3, &QPushButton::clicked, this, &frmMakeInstaller::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &frmMakeInstaller::Command5_Click);
    // Command5 is the window's cancel button: Esc presses it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // animateClick gives the same visible press and clicked signal as a mouse click.
    connect(escape, &QShortcut::activated, Command5, &QPushButton::animateClick);
    // Text longer than the limit is cut back to it; setText fires this handler again, but with
    // exactly 256 characters it stops there, so pasting 300 characters keeps the first 256.
    connect(txtAbout, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.size() > kInstallPathLimit)
            txtAbout->setText(text.left(kInstallPathLimit));
    });
}

void frmMakeInstaller::Form_Load()
{
    // The default template is the file named Installer in the program folder, with no extension
    // added.
    Text1->setText(settings::ProgramFolder() + "/" + kTemplateName);
    txtAbout->setText(desktopFolder());
    // Parented to the window, so the engine is destroyed with it.
    engine_ = new cWizardEngine(this);
    // This order is panel order 1 to 4; Frame5 stays outside the engine and is shown only by
    // Finish.
    for (QWidget *frame : {Frame1, Frame2, Frame3, Frame4})
        engine_->AddPanel(frame);
    engine_->setCancelButton(Command5);
    engine_->setFinishButton(Command3);
    engine_->setNextButton(cmdNext);
    engine_->setPrevButton(cmdPrev);
    // With Finish off on all panels, it is enabled only when Next reaches panel 4, and Back
    // disables it again.
    engine_->setFinishEnabledOnAllPanels(false);
    // StartWizard runs before show, so panel 1 alone is visible when the window appears.
    engine_->StartWizard();
    ui::centreOnScreen(*this);
    show();
}

QString frmMakeInstaller::OnlyFileName(const QString &path) const
{
    return payload::bareName(path);
}

// Runs the Open or Save dialog; false when it was cancelled or failed.
bool frmMakeInstaller::chooseFile(const QString &filter, int32_t flags, bool save)
{
    CommonDialog1.Filter = filter;
    CommonDialog1.Flags = flags;
    // With CancelError set, Cancel raises vb::Error instead of returning, and the catch below
    // turns that into false.
    CommonDialog1.CancelError = true;
    try {
        save ? CommonDialog1.ShowSave() : CommonDialog1.ShowOpen();
    } catch (const vb::Error &) {
        return false;
    }
    return true;
}

void frmMakeInstaller::Command1_Click()
{
    // The chosen template must already exist; cancelling leaves the field as it was.
    if (chooseFile(kExeFilter, CommonDialogControl::cdlOFNFileMustExist, false))
        Text1->setText(CommonDialog1.FileName);
}

void frmMakeInstaller::Command4_Click()
{
    // The output may be a new file; an existing one is replaced only after the dialog's overwrite
    // prompt.
    const int32_t flags =
        CommonDialogControl::cdlOFNOverwritePrompt | CommonDialogControl::cdlOFNCreatePrompt;
    if (chooseFile(kExeFilter, flags, true))
        Text3->setText(CommonDialog1.FileName);
}

bool frmMakeInstaller::sameNameListed(const QListWidget *list, const QString &name) const
{
    for (int i = 0; i < list->count(); ++i) {
        // Callers pass a name that is already lowercased, so the compare ignores case and folder:
        // C:/a/App.EXE and D:/b/app.exe both give app.exe and count as the same.
        if (OnlyFileName(list->item(i)->text()).toLower() == name)
            return true;
    }
    return false;
}

// A dependency may not take the name of a file that every build adds behind the dependencies.
void frmMakeInstaller::addListed(QListWidget *list, bool dependency)
{
    if (!chooseFile(kAllFilter, CommonDialogControl::cdlOFNFileMustExist, false))
        return;
    const QString path = CommonDialog1.FileName;
    const QString name = OnlyFileName(path).toLower();
    // Lowercased like name, so the reserved check also ignores case.
    const QStringList reserved = {QString(payload::kSetupInfoName).toLower(),
                                  QString(payload::kZipLibraryName).toLower(),
                                  QString(HOX_SHORTCUT_LIBRARY_NAME).toLower(),
                                  QString(payload::kProgramZipName).toLower()};
    // Program files are checked against their own list only, and dependencies against theirs and
    // the reserved names; either match shows the same message.
    if (sameNameListed(list, name) || (dependency && reserved.contains(name))) {
        win::MsgBox(kSameName, win::vbExclamation, "Oops!", this);
        return;
    }
    // The full path is stored, and the bare name is derived again whenever it is needed.
    list->addItem(path);
    // The test takes the text after the first '.' of the whole path and compares it
    // case-sensitively. C:/apps/tool.exe gives exe and sets the EXE name, while C:/apps/TOOL.EXE
    // and C:/v1.2/tool.exe do not. The contains check keeps a path without a dot from being
    // compared whole.
    if (!dependency && path.mid(path.indexOf('.') + 1) == "exe" && path.contains('.'))
        txtexename->setText(OnlyFileName(path));
}

void frmMakeInstaller::Command2_Click() { addListed(lstFiles, false); }

void frmMakeInstaller::Command8_Click() { addListed(lstdep, true); }

void frmMakeInstaller::Command6_Click()
{
    const QList<QListWidgetItem *> selected = lstFiles->selectedItems();
    // Removes the first selected program file; takeItem hands the item back to the caller, so it
    // is deleted here. With nothing selected, nothing happens.
    if (!selected.isEmpty())
        delete lstFiles->takeItem(lstFiles->row(selected.first()));
}

void frmMakeInstaller::Command9_Click()
{
    // Uses the last listed program file, whatever is selected; an empty list leaves the EXE name
    // unchanged.
    if (lstFiles->count() > 0)
        txtexename->setText(OnlyFileName(lstFiles->item(lstFiles->count() - 1)->text()));
}

// Hiding keeps every field, list and panel, so the launcher can show the window again as it was.
void frmMakeInstaller::Command5_Click() { hide(); }

void frmMakeInstaller::closeEvent(QCloseEvent *event)
{
    // Unlike the Close button, the close box ends the whole process with exit code 0.
    event->accept();
    vb::endProcess(0);
}
