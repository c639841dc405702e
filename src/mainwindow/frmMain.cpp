/*
 * Builds the main window: a bordered strip of nine tool images, a hidden ">>>" label, the file
 * list, menus whose actions call frmMain handlers, and a status bar with one text panel and two
 * light panels placed by hand. Moving the mouse over an image gives it its gray picture and resets
 * the others; moves over the frame, the client area or the list restore every enabled image. The
 * window-state methods switch menu actions and tool images between no archive, new archive, open
 * archive and files present. ApplyLayoutRule runs on every resize: it holds the window to a
 * minimum size in twips and re-places the frame, the label, the status panels and the list.
 * Closing the window ends the process.
 */
#include "frmMain.h"

#include "FileListModel.h"
#include "FileListView.h"
#include "FilePictures.h"
#include "ToolImage.h"
#include "common/Art.h"
#include "common/mdbMsgBox.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Process.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <cmath>

namespace {

// Layout numbers below are in twips, the design's unit, and are turned into pixels only where they
// are used.
int px(int twips) { return ui::twipsToPixels(twips); }

constexpr int designWidth = 6495;
constexpr int designHeight = 5760;
constexpr int smallestWidth = 2865;
constexpr int smallestHeight = 3290;
constexpr int expandedWidth = 6615;
constexpr int listTop = 960;
constexpr int statusBarHeight = 300;
constexpr int lightPanelWidth = 420;

// Picture numbers passed to lightPicture; lights_ remembers which one each panel shows.
constexpr int lightGrey = 1, lightGreen = 2, lightRed = 4;

// A status light is a picture, not a control: it shows its colours also while the main window
// is disabled for a long operation (a plain label would draw its picture greyed).
class LightPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // QFrame's paintEvent draws only the frame, so QLabel's own pixmap drawing, which greys
        // the picture in a disabled window, is skipped.
        QFrame::paintEvent(event);
        const QPixmap picture = pixmap();
        if (picture.isNull())
            return;
        // The device-independent size draws a high-resolution picture at its logical size, centred
        // in the panel.
        const QSize size = picture.deviceIndependentSize().toSize();
        QRect place(QPoint(), size);
        place.moveCenter(contentsRect().center());
        QPainter(this).drawPixmap(place, picture);
    }
};

// left and size are in twips; picture is the index that serves both image lists.
struct ToolSpec {
    const char *name;
    int left;
    int size;
    const char *tip;
    int picture;
};
// The position in this table is the image's number, used by tools_, toolImage and ResetToolImages;
// ApplyLayoutRule reads entry 8, ExitPic, for the expand threshold.
constexpr ToolSpec toolSpecs[9] = {
    {"NewPic", 120, 495, nullptr, 12},
    {"OpenPic", 840, 495, "Open Archive", 2},
    {"AddPic", 1560, 495, "Add", 4},
    {"ExtractPic", 2280, 495, "Extract", 3},
    {"FileInfoPic", 3000, 495, "Selected file information", 6},
    {"CompressPic", 3720, 495, "Compression Options", 9},
    {"OptionsPic", 4440, 495, "Main Options", 11},
    {"Wayfinder", 5160, 495, "Wayfinder", 10},
    {"ExitPic", 5880, 480, "Exit", 7},
};
constexpr int toolTop = 240;

}  // namespace

frmMain::frmMain(ProgramState &state, QWidget *parent)
    : QMainWindow(parent), CommonDialog(this), Dlg(this), busyWindow(*this, this), state_(state)
{
    setObjectName("frmMain");
    setWindowTitle("Hoxley 1.0");
    setWindowIcon(art::WindowIcon());
    // The order matters: wireToolImages needs the images and the menus it pops up, and
    // SetMenusNoArchive needs the actions.
    makeControls();
    makeMenus();
    makeStatusBar();
    wireToolImages();
    wireList();

    // At start every archive command is off and the archive images are disabled.
    SetMenusNoArchive();
    // CompressPic starts disabled here too, unlike in ResetToNoArchiveKeepCompressPic.
    for (ToolImage *t : {AddPic, ExtractPic, FileInfoPic, CompressPic})
        t->setToolEnabled(false);
    SetStartPictures();
    SetStatusText(NoArchiveHint());

    // The minimum size in pixels follows the same twips floor that ApplyLayoutRule enforces.
    setMinimumSize(ui::widgetSizeForOuterTwips(smallestWidth, smallestHeight));
    setOuterSizeTwips(designWidth, designHeight);
}

frmMain::~frmMain() = default;

// ---------------------------------------------------------------- controls

void frmMain::makeControls()
{
    auto client = new QWidget(this);
    client->setObjectName("frmMainClient");
    // Mouse tracking sends moves without a pressed button, which the event filter needs for
    // restoring the images.
    client->setMouseTracking(true);
    client->installEventFilter(this);
    setCentralWidget(client);

    MenuBoarder = new QFrame(client);
    MenuBoarder->setObjectName("MenuBoarder");
    MenuBoarder->setFrameStyle(QFrame::Box | QFrame::Sunken);
    MenuBoarder->setGeometry(0, 0, px(designWidth), px(855));
    MenuBoarder->setMouseTracking(true);
    MenuBoarder->installEventFilter(this);
    // The strip of tool images is a tool bar to a screen reader; ">>>" is there once it shows.
    ui::exposeAs(MenuBoarder, QAccessible::ToolBar);

    LabelExpand = new ClickLabel(MenuBoarder);
    LabelExpand->setObjectName("LabelExpand");
    LabelExpand->setText(">>>");
    // Its right edge sits at 6450 twips, inside the 6495-twip design width.
    LabelExpand->setGeometry(px(6060), px(120), px(390), px(615));
    // Shown only by ApplyLayoutRule, once the window is too narrow for the exit image.
    LabelExpand->hide();
    connect(LabelExpand, &ClickLabel::clicked, this, &frmMain::LabelExpand_Click);

    makeToolImages();
    // Over the tool images it overlaps once the window narrows, so ">>>" stays readable.
    LabelExpand->raise();

    ListFiles = new FileListView(client);
    ListFiles->setObjectName("ListFiles");
    ListFiles->setGeometry(0, px(listTop), px(designWidth), px(4455));
}

void frmMain::makeToolImages()
{
    for (int n = 0; n < 9; ++n) {
        const ToolSpec &s = toolSpecs[n];
        auto t = new ToolImage(n, s.picture, MenuBoarder);
        t->setObjectName(s.name);
        t->setGeometry(px(s.left), px(toolTop), px(s.size), px(s.size));
        if (s.tip)
            t->setToolTip(s.tip);
        else
            t->setAccessibleName("New");  // the one image without a tip
        tools_[n] = t;
    }
    NewPic = tools_[0];
    OpenPic = tools_[1];
    AddPic = tools_[2];
    ExtractPic = tools_[3];
    FileInfoPic = tools_[4];
    CompressPic = tools_[5];
    OptionsPic = tools_[6];
    Wayfinder = tools_[7];
    ExitPic = tools_[8];
}

ToolImage *frmMain::toolImage(int number) const
{
    // Any number outside 0 to 8 gives nullptr.
    return number >= 0 && number < 9 ? tools_[number] : nullptr;
}

void frmMain::makeMenus()
{
    // An empty key sequence leaves the action without a shortcut.
    auto item = [this](QMenu *menu, const char *name, const char *caption,
                       void (frmMain::*handler)(), const QKeySequence &keys = {}) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(name);
    };

    // Menu01 and Menu02 are not in the menu bar: they open only from the Extract and Add images.
    // Their actions are in none of the SetMenus lists, and a disabled image ignores the release
    // that would open them.
    Menu01 = new QMenu("Extract", this);
    Menu01->setObjectName("Menu01");
    Click01 = item(Menu01, "Click01", "Selected file...", &frmMain::ExtractSelected);
    Click02 = item(Menu01, "Click02", "All to directory...", &frmMain::ExtractAll);

    Menu02 = new QMenu("Add", this);
    Menu02->setObjectName("Menu02");
    Click03 = item(Menu02, "Click03", "&Add file...", &frmMain::AddSingleFile);
    Click04 = item(Menu02, "Click04", "Add &Directory...", &frmMain::AddDirectory);

    Menu04 = menuBar()->addMenu("&File");
    Menu04->setObjectName("Menu04");
    Click07 = item(Menu04, "Click07", "&New Archive...", &frmMain::NewArchive,
                   QKeySequence("Ctrl+N"));
    Click08 = item(Menu04, "Click08", "&Open Archive...", &frmMain::OpenArchive,
                   QKeySequence("Ctrl+O"));
    Click09 = item(Menu04, "Click09", "&Close Archive", &frmMain::CloseArchive,
                   QKeySequence("Ctrl+L"));
    separator(Menu04, "Sub02");
    Click10 = item(Menu04, "Click10", "Op&tions...", &frmMain::ShowOptions);
    separator(Menu04, "Sub03");
    Click11 = item(Menu04, "Click11", "&Move Archive...", &frmMain::ShowMoveArchive,
                   QKeySequence("F7"));
    Click12 = item(Menu04, "Click12", "Cop&y Archive...", &frmMain::ShowCopyArchive,
                   QKeySequence("F8"));
    Click13 = item(Menu04, "Click13", "&Rename Archive...", &frmMain::ShowRenameArchive,
                   QKeySequence("Shift+F7"));
    Click14 = item(Menu04, "Click14", "&Delete Archive", &frmMain::DeleteArchive);
    separator(Menu04, "Sub04");
    Click15 = item(Menu04, "Click15", "E&xit", &frmMain::EndProgram, QKeySequence("Ctrl+X"));
    separator(Menu04, "Sub04_01");
    mnuFileInstallmaker = item(Menu04, "mnuFileInstallmaker", "Install Creator",
                               &frmMain::ShowInstallCreator);
    mnuFileFilesplitter = item(Menu04, "mnuFileFilesplitter", "File Splitter",
                               &frmMain::ShowFileSplitter);
    Click15_1 = item(Menu04, "Click15_1", "&Archive Convertor", &frmMain::ShowConverter);
    Click15_2 = item(Menu04, "Click15_2", "Coding Utility...", &frmMain::ShowCodingUtility);

    Menu05 = menuBar()->addMenu("&Actions");
    Menu05->setObjectName("Menu05");
    Click16 = item(Menu05, "Click16", "&Add file...", &frmMain::AddSingleFile,
                   QKeySequence("Ctrl+A"));
    Click17 = item(Menu05, "Click17", "Add &Directory...", &frmMain::AddDirectory,
                   QKeySequence("Ctrl+D"));
    Click18 = item(Menu05, "Click18", "&Extract selected file...", &frmMain::ExtractSelected,
                   QKeySequence("Ctrl+E"));
    Click19 = item(Menu05, "Click19", "Extract &All to Directory...", &frmMain::ExtractAll,
                   QKeySequence("Ctrl+I"));
    separator(Menu05, "Sub06");
    Click20 = item(Menu05, "Click20", "&Open with program Association",
                   &frmMain::OpenEntryWithAssociation, QKeySequence("Ctrl+S"));
    Click21 = item(Menu05, "Click21", "&QuickView...", &frmMain::QuickViewEntry,
                   QKeySequence("Ctrl+Q"));
    Click21Opt = item(Menu05, "Click21Opt", "Q&uickView Options...",
                      &frmMain::ShowQuickViewOptions);
    separator(Menu05, "Sub07");
    Click22 = item(Menu05, "Click22", "Virus &Scan...", &frmMain::VirusScanArchive,
                   QKeySequence("Ctrl+V"));
    Click22Opt = item(Menu05, "Click22Opt", "Virus Scan Options...",
                      &frmMain::ShowVirusScanOptions);
    separator(Menu05, "Sub08");
    Click23 = item(Menu05, "Click23", "Selected file &properties...",
                   &frmMain::ShowEntryProperties, QKeySequence("Ctrl+P"));
    separator(Menu05, "Sub8_2");
    Click232 = item(Menu05, "Click232", "C&ompression options...",
                    &frmMain::ShowCompressionOptions, QKeySequence("Ctrl+B"));
    separator(Menu05, "Sub8_3");
    Click233 = item(Menu05, "Click233", "Refresh archive...", &frmMain::RefreshArchive);

    // The Help menu also opens from the Wayfinder image.
    Menu06 = menuBar()->addMenu("&Help");
    Menu06->setObjectName("Menu06");
    Click24 = item(Menu06, "Click24", "Tip of the &Day...", &frmMain::ShowTipOfTheDay);
    separator(Menu06, "Sub09");
    Click25 = item(Menu06, "Click25", "&Look for help on...", &frmMain::HelpSearch);
    Click26 = item(Menu06, "Click26", "&Frequently asked questions",
                   &frmMain::ShowFrequentQuestions, QKeySequence("Ctrl+F"));
    separator(Menu06, "Sub10");
    Click28 = item(Menu06, "Click28", "About...", &frmMain::ShowAbout);
    separator(Menu06, "Sub11");
    Click29 = item(Menu06, "Click29", "&Contents...", &frmMain::HelpContents,
                   QKeySequence("F1"));
}

void frmMain::makeStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(px(statusBarHeight));
    setStatusBar(StatusBar);
    // The panels are placed by hand: their widths follow the layout rule, not the bar's layout.
    auto panel = [this](const char *name, QLabel *l = nullptr) {
        if (!l)
            l = new QLabel(StatusBar);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Panel1 = panel("Panel1");
    Panel1->setIndent(2);
    Panel2 = panel("Panel2", new LightPanel(StatusBar));
    Panel3 = panel("Panel3", new LightPanel(StatusBar));
    for (QLabel *l : {Panel2, Panel3})
        l->setAlignment(Qt::AlignCenter);
    // For screen readers: which light it is, and whether it is lit (setLights).
    Panel2->setAccessibleName("Ready light");
    Panel3->setAccessibleName("Busy light");
    // At the design width: 6495 - 2 × 420 - 450 = 5205 twips for the text panel.
    positionStatusPanels(px(designWidth - 2 * lightPanelWidth - 450));
    // The status line's font shows the no-archive hint whole at the design width.
    Panel1->setText(NoArchiveHint());
    ui::fitLabelsFont({Panel1});
    Panel1->clear();
}

void frmMain::positionStatusPanels(int panel1Width)
{
    // Two pixels less than the bar's height, placed at y = 1, so each panel sits inside the bar.
    const int h = px(statusBarHeight) - 2;
    const int w = px(lightPanelWidth);
    // Fixed sizes: a new text or light then repaints its own panel only, not the whole bar
    // through a layout request (the panels lie outside the bar's layout).
    auto place = [h](QLabel *panel, int x, int width) {
        panel->setFixedSize(width, h);
        panel->move(x, 1);
    };
    // A negative width on a very narrow window becomes 0.
    place(Panel1, 1, std::max(panel1Width, 0));
    // QRect::right() is x + width - 1, so the + 3 leaves a 2-pixel gap between panels.
    place(Panel2, Panel1->geometry().right() + 3, w);
    place(Panel3, Panel2->geometry().right() + 3, w);
}

void frmMain::wireToolImages()
{
    for (ToolImage *t : tools_)
        connect(t, &ToolImage::mouseMoved, this, [this, t] { ToolImage_MouseMove(t); });
    connect(NewPic, &ToolImage::clicked, this, &frmMain::NewArchive);
    connect(OpenPic, &ToolImage::clicked, this, &frmMain::OpenArchive);
    // Add opens its menu on the release of any button, Extract only on a left release, and
    // Wayfinder on any button.
    connect(AddPic, &ToolImage::released, this,
            [this](Qt::MouseButton, const QPoint &at) { Menu02->popup(at); });
    connect(ExtractPic, &ToolImage::released, this, [this](Qt::MouseButton b, const QPoint &at) {
        if (b == Qt::LeftButton)
            Menu01->popup(at);
    });
    connect(FileInfoPic, &ToolImage::clicked, this, &frmMain::ShowEntryProperties);
    connect(CompressPic, &ToolImage::clicked, this, &frmMain::ShowCompressionOptions);
    connect(OptionsPic, &ToolImage::clicked, this, &frmMain::ShowOptions);
    connect(Wayfinder, &ToolImage::released, this,
            [this](Qt::MouseButton, const QPoint &at) { Menu06->popup(at); });
    connect(ExitPic, &ToolImage::clicked, this, &frmMain::EndProgram);
}

void frmMain::wireList()
{
    // Moving over the list restores every enabled image, as a move over the frame does.
    connect(ListFiles, &FileListView::mouseMoved, this, [this] { ResetToolImages(-1, true); });
    connect(ListFiles, &FileListView::clicked, this, &frmMain::ShowArchiveStatus);
    connect(ListFiles, &FileListView::keyReleased, this, &frmMain::ShowArchiveStatus);
    connect(ListFiles, &FileListView::doubleClicked, this, &frmMain::OpenEntryWithAssociation);
    connect(ListFiles, &FileListView::filesDropped, this,
            [this](const QMimeData *data) { ListFiles_OLEDragDrop(*data); });
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Disabled images ignore their moves, which then reach MenuBoarder and are caught here as
    // well.
    if (event->type() == QEvent::MouseMove
        && (watched == MenuBoarder || watched == centralWidget()))
        ResetToolImages(-1, true);
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tool images

void frmMain::ToolImage_MouseMove(ToolImage *image)
{
    // The image under the mouse shows its gray picture, and ResetToolImages skips it while
    // restoring the rest.
    image->setPicture(PictureList::ImageListGray, image->pictureIndex());
    ResetToolImages(int16_t(image->number()), true);
}

// `which` = -1 skips no image. With restoreEnabled false, enabled images keep whatever picture
// they show, while disabled ones always turn gray.
void frmMain::ResetToolImages(int16_t which, bool restoreEnabled)
{
    for (int n = 0; n < 9; ++n) {
        if (n == which)
            continue;
        ToolImage *t = tools_[n];
        if (t->isToolEnabled()) {
            if (restoreEnabled)
                t->setPicture(PictureList::ImageList, t->pictureIndex());
        } else {
            t->setPicture(PictureList::ImageListGray, t->pictureIndex());
        }
    }
}

void frmMain::SetStartPictures()
{
    // Sets pictures only, not the enabled flags: the archive images show gray to match their
    // disabled state.
    NewPic->setPicture(PictureList::ImageList, 12);
    OpenPic->setPicture(PictureList::ImageList, 2);
    AddPic->setPicture(PictureList::ImageListGray, 4);
    ExtractPic->setPicture(PictureList::ImageListGray, 3);
    FileInfoPic->setPicture(PictureList::ImageListGray, 6);
    Wayfinder->setPicture(PictureList::ImageList, 10);
    OptionsPic->setPicture(PictureList::ImageList, 11);
    ExitPic->setPicture(PictureList::ImageList, 7);
    CompressPic->setPicture(PictureList::ImageListGray, 9);
}

// ---------------------------------------------------------------- window states

void frmMain::ResetToNoArchive()
{
    ResetToNoArchiveKeepCompressPic();
    // The engine's access-failure path leaves CompressPic alone; the full reset does not.
    CompressPic->setToolEnabled(false);
    CompressPic->setPicture(PictureList::ImageListGray, 9);
}

void frmMain::ResetToNoArchiveKeepCompressPic()
{
    state_.CurrentArchivePath.clear();
    CommonDialog.FileName.clear();
    SetStatusText(NoArchiveHint());
    for (ToolImage *t : {AddPic, ExtractPic, FileInfoPic})
        t->setToolEnabled(false);
    AddPic->setPicture(PictureList::ImageListGray, 4);
    ExtractPic->setPicture(PictureList::ImageListGray, 3);
    FileInfoPic->setPicture(PictureList::ImageListGray, 6);
    // The path, dialog file name, status text, archive images, list and menus all return to their
    // start state together.
    ListFiles->clear();
    SetMenusNoArchive();
}

void frmMain::EnableArchiveTools()
{
    ExtractPic->setToolEnabled(true);
    ExtractPic->setPicture(PictureList::ImageList, 3);
    FileInfoPic->setToolEnabled(true);
    FileInfoPic->setPicture(PictureList::ImageList, 6);
    AddPic->setToolEnabled(true);
    AddPic->setPicture(PictureList::ImageList, 4);
}

void frmMain::SetMenusNewArchive()
{
    // New, empty archive: the archive file commands and adding are on, while extracting, viewing,
    // scanning, properties and refresh are off.
    for (QAction *a : {Click09, Click11, Click12, Click13, Click14, Click16, Click17})
        a->setEnabled(true);
    for (QAction *a : {Click18, Click19, Click20, Click21, Click22, Click23, Click233})
        a->setEnabled(false);
}

void frmMain::SetMenusOpenArchive()
{
    for (QAction *a : {Click09, Click11, Click12, Click13, Click14, Click16, Click17, Click18,
                       Click19, Click20, Click21, Click22, Click23, Click233})
        a->setEnabled(true);
}

void frmMain::SetMenusFilesPresent()
{
    // Once per listed row: QAction ignores a change to the state it already has.
    for (QAction *a : {Click16, Click17, Click18, Click19, Click20, Click21, Click22, Click23,
                       Click233})
        a->setEnabled(true);
}

void frmMain::SetMenusNoArchive()
{
    // The only SetMenus method that touches Click232 (compression options);
    // SetCompressionMenuEnabled turns it on again.
    for (QAction *a : {Click09, Click11, Click12, Click13, Click14, Click16, Click17, Click18,
                       Click19, Click20, Click21, Click22, Click23, Click232, Click233})
        a->setEnabled(false);
}

void frmMain::SetCompressPic(bool enabled, PictureList list, int picture)
{
    CompressPic->setToolEnabled(enabled);
    CompressPic->setPicture(list, picture);
}

void frmMain::SetCompressionMenuEnabled(bool enabled)
{
    Click232->setEnabled(enabled);
}

// ---------------------------------------------------------------- list

void frmMain::ClearList() { ListFiles->clear(); }
void frmMain::AppendListRow(const ListEntryRow &row) { ListFiles->append(row); }
void frmMain::AppendListRecord(const ListEntryRecord &record) { ListFiles->appendRecord(record); }
int frmMain::ListRowCount() const { return ListFiles->count(); }

// ---------------------------------------------------------------- status bar

void frmMain::setLights(int panel2, int panel3)
{
    // The lights change around work that runs without the event loop: each is painted now.
    auto show = [](QLabel *panel, int &shown, int picture) {
        // An unchanged light is skipped, saving both the pixmap load and the repaint.
        if (shown == picture)
            return;
        shown = picture;
        panel->setPixmap(lightPicture(picture));
        // Screen readers hear "off" for grey, and "on" for green or red.
        panel->setAccessibleDescription(picture == lightGrey ? "off" : "on");
        // repaint() draws at once, which update() would not do while no event loop runs.
        if (panel->isVisible())
            panel->repaint();
    };
    // lights_[0] belongs to Panel2 and lights_[1] to Panel3.
    show(Panel2, lights_[0], panel2);
    show(Panel3, lights_[1], panel3);
}

// Busy: ready light grey, busy light red. Ready: ready light green, busy light grey.
void frmMain::BusyLights() { setLights(lightGrey, lightRed); }
void frmMain::ReadyLights() { setLights(lightGreen, lightGrey); }

int frmMain::lightShown(int panel) const
{
    // Any panel number other than 2 or 3 gives 0.
    return panel == 2 ? lights_[0] : panel == 3 ? lights_[1] : 0;
}

void frmMain::SetStatusText(const QString &text)
{
    // The texts name archives and files by their paths: a byte of a name that is not UTF-8
    // shows as U+FFFD. Called once per listed row: an unchanged text costs nothing.
    const QString shown = pathname::readable(text);
    if (Panel1->text() != shown)
        Panel1->setText(shown);
}

QString frmMain::StatusText() const { return Panel1->text(); }

int frmMain::listCount() const { return ListFiles->count(); }

QByteArray frmMain::listStoredName(int row) const { return ListFiles->rowName(row).stored(); }

void frmMain::setMainEnabled(bool enabled)
{
    // Disabling the window blocks its menus and controls too; the wait cursor shows the work going
    // on.
    setEnabled(enabled);
    if (enabled)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

void frmMain::takeFocus()
{
    activateWindow();
    // The focus goes to the window's list, with a current row for the arrow keys.
    ListFiles->focusRow();
}

QString frmMain::NoArchiveHint()
{
    return ArchiveStatusText(QString());
}

void frmMain::ShowArchiveStatus()
{
    ::ShowArchiveStatus(state_, *this);
}

std::optional<QString> frmMain::SelectedEntryText() const
{
    // -1 means no row is selected, which gives nothing.
    const int row = ListFiles->selectedRow();
    if (row < 0)
        return std::nullopt;
    return ListFiles->rowText(row);
}

void frmMain::ShowMessage(const QString &message, int buttons, int icon)
{
    ::ShowMessage(state_, this, message, buttons, icon);
}

// ---------------------------------------------------------------- size and layout

int frmMain::outerWidthTwips() const { return ui::outerSizeTwips(*this).width(); }
int frmMain::outerHeightTwips() const { return ui::outerSizeTwips(*this).height(); }

void frmMain::setOuterSizeTwips(int width, int height)
{
    ui::setOuterSizeTwips(*this, width, height);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ApplyLayoutRule();
}

void frmMain::ApplyLayoutRule()
{
    // Resizing inside the rule raises resizeEvent again; inLayout_ stops that nested run.
    if (inLayout_)
        return;
    inLayout_ = true;
    // Example: a window 2000 twips wide is set back to 2865.
    if (outerWidthTwips() <= smallestWidth)
        setOuterSizeTwips(smallestWidth, outerHeightTwips());
    const int width = outerWidthTwips();
    // 5880 + 480 + 120 = 6480 twips: the label shows at 6480 or less, so it is hidden at the
    // design width of 6495 and shown at 6400.
    const float exitRight = float(toolSpecs[8].left) + float(toolSpecs[8].size) + 120.0f;
    LabelExpand->setVisible(exitRight >= float(width));
    if (outerHeightTwips() <= smallestHeight)
        setOuterSizeTwips(outerWidthTwips(), smallestHeight);
    const int height = outerHeightTwips();

    // The frame reaches to 120 twips short of the window's outer width, measured from its own left
    // edge.
    const int boarderWidth = width - ui::pixelsToTwips(MenuBoarder->x()) - 120;
    MenuBoarder->resize(std::max(px(boarderWidth), 0), MenuBoarder->height());
    // Keeps ">>>" at the frame's right end as the frame's width changes.
    LabelExpand->move(MenuBoarder->x() + MenuBoarder->width() - LabelExpand->width(),
                      LabelExpand->y());
    positionStatusPanels(px(width - 2 * lightPanelWidth - 450));
    // A menu bar taller than the design's (a large font) takes its height from the list, so
    // the list and its scroll bar stay above the status bar.
    const int listHeight = std::min(px(height - listTop - statusBarHeight - 700),
                                    ListFiles->parentWidget()->height() - ListFiles->y());
    ListFiles->resize(std::max(px(width - 120), 0), std::max(listHeight, 0));
    inLayout_ = false;
}

void frmMain::LabelExpand_Click()
{
    // 6615 twips is more than 6480, so the layout rule then hides the label again.
    setOuterSizeTwips(expandedWidth, outerHeightTwips());
}

// ---------------------------------------------------------------- showing and closing

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show centres and activates the window; later shows keep its place.
    if (centred_)
        return;
    centred_ = true;
    ui::centreOnScreen(*this);
    // The program's first window takes the keyboard, also where no window manager gives it.
    activateWindow();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The event is accepted, and EndProgram then ends the process itself, since quitting on the
    // last window's close is turned off.
    event->accept();
    EndProgram();
}

void frmMain::EndProgram()
{
    // Ends the process with code 0, without returning to the event loop.
    vb::endProcess(0);
}
