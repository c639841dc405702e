/*
 * Drives the main window and its file list through synthetic Qt events and direct calls, and
 * checks what a user would see: menu captions, shortcuts and enabled sets, the nine tool images'
 * pictures, the twip-based layout, the ready and busy lights, and the list's rows, sorting, views
 * and header. MainWindowTest builds one frmMain on a fresh ProgramState for each test. It also
 * swaps in an end-process hook that records exit codes instead of ending the process, and puts the
 * previous hook back after the window is destroyed. The mouse helpers deliver events straight to a
 * widget, so the handler's effect is visible on the next line without running the event loop. A
 * few tests build a FileListView alone, without the fixture.
 */
#include "mainwindow/FileListModel.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/ToolImage.h"
#include "mainwindow/frmMain.h"
#include "platform/vb/Process.h"

#include "ModalAnswer.h"
#include "PaintCounter.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowFit.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Delivers one mouse event synchronously at the widget-local point `at`. The global position is
// mapped from that same point, so handlers that read either coordinate agree.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5})
{
    // Only a press reports its button as held; a move or a release reports no button held, as Qt
    // gives the button state after the event.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                    : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void moveOver(QWidget *w) { sendMouse(w, QEvent::MouseMove, Qt::NoButton); }
void releaseOn(QWidget *w, Qt::MouseButton b) { sendMouse(w, QEvent::MouseButtonRelease, b); }
// A click is a left press followed by a left release at the same point. Tests that care only about
// the release, such as the tool image popups, call releaseOn directly.
void clickOn(QWidget *w)
{
    sendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton);
    releaseOn(w, Qt::LeftButton);
}

// Builds a minimal list row with only a name and a file type; every other column keeps the row's
// default value.
ListEntryRow row(const QString &name)
{
    ListEntryRow r;
    r.name = name;
    r.fileType = "TXT file";
    return r;
}

// Each test gets a new window over a new state, so menu sets, pictures and list rows never carry
// over from an earlier test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook is installed before the window exists, so an end request from the window is
        // recorded in endCodes instead of ending the test run.
        previousHook = vb::setEndProcessHook([this](int code) { endCodes.push_back(code); });
        w = std::make_unique<frmMain>(state);
        w->show();
        // Lets the shown window handle its pending show and layout events before a test reads
        // sizes or pictures.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed before the hook is put back, so an end request made while it
        // closes still lands in endCodes.
        w.reset();
        vb::setEndProcessHook(previousHook);
    }

    // Which list and picture each tool image shows: "N" for ImageList n, "gN" for ImageListGray.
    QStringList pictures() const
    {
        // Gives one entry per tool image 0 to 8, in toolImage order; for example, gray picture 4
        // reads "g4" and coloured picture 12 reads "12".
        QStringList out;
        for (int n = 0; n < 9; ++n) {
            const ToolImage *t = w->toolImage(n);
            out << (t->pictureList() == PictureList::ImageListGray ? "g" : "")
                       + QString::number(t->shownIndex());
        }
        return out;
    }

    QList<QAction *> setItems() const
    {
        // These are the fifteen actions whose enabled state the SetMenus calls change. setStates
        // reports them in this order, so a change to this list must be matched in every expected
        // string.
        return {w->Click09, w->Click11, w->Click12, w->Click13, w->Click14,
                w->Click16, w->Click17, w->Click18, w->Click19, w->Click20,
                w->Click21, w->Click22, w->Click23, w->Click232, w->Click233};
    }
    // "1" enabled, "0" disabled, per item of setItems().
    std::string setStates() const
    {
        // For example, "111111100000000" means the first seven items (Click09 to Click17) are on
        // and the rest are off.
        std::string s;
        for (QAction *a : setItems())
            s += a->isEnabled() ? '1' : '0';
        return s;
    }

    // Declared before w, so it is destroyed after the window that was built on it.
    ProgramState state;
    std::unique_ptr<frmMain> w;
    std::vector<int> endCodes;
    std::function<void(int)> previousHook;
};

TEST_F(MainWindowTest, MenusHaveTheirCaptionsShortcutsAndStartStates)
{
    struct Item {
        QAction *action;
        const char *caption;
        const char *keys;
        bool enabled;
    };
    // Each row gives an action, its exact caption with the & mnemonic, its shortcut, and whether
    // it is enabled in a new window with no archive open.
    const Item items[] = {
        {w->Click01, "Selected file...", "", true},
        {w->Click02, "All to directory...", "", true},
        {w->Click03, "&Add file...", "", true},
        {w->Click04, "Add &Directory...", "", true},
        {w->Click07, "&New Archive...", "Ctrl+N", true},
        {w->Click08, "&Open Archive...", "Ctrl+O", true},
        {w->Click09, "&Close Archive", "Ctrl+L", false},
        {w->Click10, "Op&tions...", "", true},
        {w->Click11, "&Move Archive...", "F7", false},
        {w->Click12, "Cop&y Archive...", "F8", false},
        {w->Click13, "&Rename Archive...", "Shift+F7", false},
        {w->Click14, "&Delete Archive", "", false},
        {w->Click15, "E&xit", "Ctrl+X", true},
        {w->mnuFileInstallmaker, "Install Creator", "", true},
        {w->mnuFileFilesplitter, "File Splitter", "", true},
        {w->Click15_1, "&Archive Convertor", "", true},
        {w->Click15_2, "Coding Utility...", "", true},
        {w->Click16, "&Add file...", "Ctrl+A", false},
        {w->Click17, "Add &Directory...", "Ctrl+D", false},
        {w->Click18, "&Extract selected file...", "Ctrl+E", false},
        {w->Click19, "Extract &All to Directory...", "Ctrl+I", false},
        {w->Click20, "&Open with program Association", "Ctrl+S", false},
        {w->Click21, "&QuickView...", "Ctrl+Q", false},
        {w->Click21Opt, "Q&uickView Options...", "", true},
        {w->Click22, "Virus &Scan...", "Ctrl+V", false},
        {w->Click22Opt, "Virus Scan Options...", "", true},
        {w->Click23, "Selected file &properties...", "Ctrl+P", false},
        {w->Click232, "C&ompression options...", "Ctrl+B", false},
        {w->Click233, "Refresh archive...", "", false},
        {w->Click24, "Tip of the &Day...", "", true},
        {w->Click25, "&Look for help on...", "", true},
        {w->Click26, "&Frequently asked questions", "Ctrl+F", true},
        {w->Click28, "About...", "", true},
        {w->Click29, "&Contents...", "F1", true},
    };
    for (const Item &i : items) {
        SCOPED_TRACE(i.caption);
        // ASSERT ends the test at a null action instead of dereferencing it in the checks below.
        ASSERT_NE(i.action, nullptr);
        EXPECT_EQ(i.action->text(), i.caption);
        // QKeySequence("") is the empty sequence, so an empty keys string demands that the action
        // has no shortcut.
        EXPECT_EQ(i.action->shortcut(), QKeySequence(i.keys));
        EXPECT_EQ(i.action->isEnabled(), i.enabled);
    }
    EXPECT_EQ(w->windowTitle(), "Hoxley 1.0");

    QStringList bar;
    for (QAction *a : w->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Actions", "&Help"}));
    // Menu order with separators, as a compact picture of the File menu.
    QStringList file;
    // Separators have no object name, so they are written as "-" to keep the order check compact.
    for (QAction *a : w->Menu04->actions())
        file << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(file, (QStringList{"Click07", "Click08", "Click09", "-", "Click10", "-", "Click11",
                                 "Click12", "Click13", "Click14", "-", "Click15", "-",
                                 "mnuFileInstallmaker", "mnuFileFilesplitter", "Click15_1",
                                 "Click15_2"}));
    EXPECT_EQ(w->StatusText(),
              "Choose \"New\" to create or \"Open\" to open an archive");
    // Switches to the ready lights before the screenshot, so the picture shows the idle state.
    w->ReadyLights();
    QApplication::processEvents();
    hoxtest::screenshot(w.get(), "frmMain-start");
}

TEST_F(MainWindowTest, EveryMenuItemCanBeTriggeredWithoutAnArchive)
{
    // The commands that belong elsewhere are wired to handlers that must not fail here. Any
    // dialog they open is dismissed. The program folder holds no help program, so no program
    // is started that would outlive the test.
    QTemporaryDir programFolder;
    // The real value is saved so it can be put back after every menu item has been triggered.
    const QByteArray realProgramFolder = qgetenv("HOXLEY_PROGRAM_DIR");
    qputenv("HOXLEY_PROGRAM_DIR", programFolder.path().toUtf8());
    hoxtest::ModalsAnsweredHere dismissedHere;
    QTimer dismiss;
    // Polls every 20 ms for a modal dialog and clicks the first of these buttons it finds. Each
    // command that opens a dialog therefore returns instead of blocking the loop below.
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            for (const char *b : {"Cancel", "No", "OK", "Close", "Exit"}) {
                if (hoxtest::clickButton(m, b))
                    break;
            }
        }
    });
    dismiss.start(20);
    // Every non-separator item of all five menus is triggered once, in menu order, with no archive
    // open.
    for (QMenu *m : {w->Menu01, w->Menu02, w->Menu04, w->Menu05, w->Menu06}) {
        for (QAction *a : m->actions()) {
            if (!a->isSeparator())
                a->trigger();
        }
    }
    // Exit is triggered exactly once in the loop, so exactly one code 0 is expected; any other
    // code or count means another command asked the program to end.
    EXPECT_EQ(endCodes, std::vector<int>{0});  // only "E&xit" ends the program
    qputenv("HOXLEY_PROGRAM_DIR", realProgramFolder);
}

TEST_F(MainWindowTest, MenuSets)
{
    //                                   Close..Delete  Add2  Extract..Props  Compr Refresh
    const char *const none = "000000000000000";
    // A new archive turns on Close through Delete and both Add items, but none of the items that
    // need files.
    w->SetMenusNewArchive();
    EXPECT_EQ(setStates(), "111111100000000");
    w->SetMenusFilesPresent();
    // With files present, every item is on except position 13 (Click232, compression options);
    // opening an archive gives the same set.
    EXPECT_EQ(setStates(), "111111111111101");
    w->SetMenusNoArchive();
    EXPECT_EQ(setStates(), none);
    w->SetMenusOpenArchive();
    EXPECT_EQ(setStates(), "111111111111101");

    // Compression options: only the archive-kind update turns it on; only NoArchive off.
    w->SetCompressionMenuEnabled(true);
    // Once compression options is switched on, none of these three sets turns it off again; the
    // next check shows that only SetMenusNoArchive does.
    for (auto set : {&frmMain::SetMenusNewArchive, &frmMain::SetMenusOpenArchive,
                     &frmMain::SetMenusFilesPresent}) {
        (w.get()->*set)();
        EXPECT_TRUE(w->Click232->isEnabled());
    }
    w->SetMenusNoArchive();
    EXPECT_EQ(setStates(), none);
    // Commands that need no archive stay enabled even in the no-archive set.
    for (QAction *a : {w->Click21Opt, w->Click22Opt, w->Click07, w->Click08, w->Click10,
                       w->Click15, w->Click24, w->Click29})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainWindowTest, ToolImagesStartPicturesAndHover)
{
    // Indices 2 to 5 start gray because those images are disabled until an archive is open.
    const QStringList start = {"12", "2", "g4", "g3", "g6", "g9", "11", "10", "7"};
    EXPECT_EQ(pictures(), start);

    // Hovering an enabled image switches it to its gray-list picture, for example index 1 from "2"
    // to "g2". Moving onto another image, the menu border, the list viewport or the central widget
    // brings back the resting pictures.
    moveOver(w->OpenPic);
    EXPECT_EQ(pictures(), (QStringList{"12", "g2", "g4", "g3", "g6", "g9", "11", "10", "7"}));
    moveOver(w->Wayfinder);
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "g4", "g3", "g6", "g9", "11", "g10", "7"}));
    // A disabled image keeps its dimmed picture; the others get their resting ones back.
    moveOver(w->AddPic);
    EXPECT_EQ(pictures(), start);
    moveOver(w->ExitPic);
    moveOver(w->MenuBoarder);
    EXPECT_EQ(pictures(), start);
    moveOver(w->NewPic);
    moveOver(w->ListFiles->reportView()->viewport());
    EXPECT_EQ(pictures(), start);
    moveOver(w->NewPic);
    moveOver(w->centralWidget());
    EXPECT_EQ(pictures(), start);

    // Enabling the archive tools turns images 2 to 4 coloured; index 5 stays gray.
    w->EnableArchiveTools();
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "4", "3", "6", "g9", "11", "10", "7"}));
    moveOver(w->ExtractPic);
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "4", "g3", "6", "g9", "11", "10", "7"}));
    hoxtest::screenshot(w.get(), "frmMain-hover-extract");

    // ResetToolImages without restoring leaves enabled images as they are.
    w->ResetToolImages(-1, false);
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "4", "g3", "6", "g9", "11", "10", "7"}));
    w->ResetToolImages(-1, true);
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "4", "3", "6", "g9", "11", "10", "7"}));
}

TEST_F(MainWindowTest, ToolImagePopups)
{
    w->EnableArchiveTools();
    struct Case {
        ToolImage *image;
        Qt::MouseButton button;
        QMenu *menu;
        bool opens;
    };
    // ExtractPic opens its menu on a left release only, while AddPic and Wayfinder open theirs on
    // either button.
    const Case cases[] = {
        {w->ExtractPic, Qt::LeftButton, w->Menu01, true},
        {w->ExtractPic, Qt::RightButton, w->Menu01, false},
        {w->AddPic, Qt::LeftButton, w->Menu02, true},
        {w->AddPic, Qt::RightButton, w->Menu02, true},
        {w->Wayfinder, Qt::RightButton, w->Menu06, true},
        {w->Wayfinder, Qt::LeftButton, w->Menu06, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image->objectName().toStdString() + " " + std::to_string(c.button));
        releaseOn(c.image, c.button);
        // Lets the popup actually appear before its visibility is read.
        QApplication::processEvents();
        EXPECT_EQ(c.menu->isVisible(), c.opens);
        // The menu is hidden after each case, so the next case starts from a closed menu.
        c.menu->hide();
    }
    // A disabled image opens nothing.
    w->ResetToNoArchive();
    releaseOn(w->ExtractPic, Qt::LeftButton);
    EXPECT_FALSE(w->Menu01->isVisible());
}

TEST_F(MainWindowTest, LayoutRule)
{
    // The design size is 6495 x 5760 twips, which is 433 x 384 pixels at 15 twips per pixel.
    EXPECT_EQ(w->outerWidthTwips(), 6495);
    EXPECT_EQ(w->outerHeightTwips(), 5760);
    EXPECT_FALSE(w->LabelExpand->isVisible());

    struct Case {
        int width;
        bool expand;
    };
    // The expand label shows only while the window is narrower than its design width: 6480 and
    // 3990 show it, while 6495 and 9000 do not.
    for (const Case c : {Case{6480, true}, Case{6495, false}, Case{3990, true},
                         Case{9000, false}}) {
        SCOPED_TRACE(c.width);
        w->setOuterSizeTwips(c.width, 5760);
        QApplication::processEvents();
        EXPECT_EQ(w->outerWidthTwips(), c.width);
        EXPECT_EQ(w->LabelExpand->isVisible(), c.expand);
        // The border and the list both span the width less 120 twips; for example, 6480 gives
        // (6480 - 120) / 15 = 424 pixels.
        EXPECT_EQ(w->MenuBoarder->width() * 15, c.width - 120);
        EXPECT_EQ(w->ListFiles->width() * 15, c.width - 120);
        // The expand label sits flush against the right end of the menu border.
        EXPECT_EQ(w->LabelExpand->x() + w->LabelExpand->width(), w->MenuBoarder->width());
        hoxtest::screenshot(w.get(), QString("frmMain-width%1").arg(c.width));
    }
    // The list takes the height left after the fixed bands: (5760 - 960 - 300 - 700) / 15 = 3800 /
    // 15, which is 253 pixels after integer division.
    EXPECT_EQ(w->ListFiles->height(), (5760 - 960 - 300 - 700) / 15);

    w->setOuterSizeTwips(6480, 5760);
    QApplication::processEvents();
    ASSERT_TRUE(w->LabelExpand->isVisible());
    // Clicking the label widens the window to 6615 twips, 120 beyond the design width, so the
    // label hides again.
    clickOn(w->LabelExpand);
    QApplication::processEvents();
    EXPECT_EQ(w->outerWidthTwips(), 6615);
    EXPECT_FALSE(w->LabelExpand->isVisible());

    // The window cannot be made smaller than 2865 x 3290.
    w->resize(20, 20);
    QApplication::processEvents();
    EXPECT_EQ(w->outerWidthTwips(), 2865);
    EXPECT_GE(w->outerHeightTwips(), 3290);
    EXPECT_LT(w->outerHeightTwips(), 3290 + 15);
    EXPECT_TRUE(w->LabelExpand->isVisible());
}

TEST_F(MainWindowTest, ResetToNoArchiveKeepsTheTitle)
{
    // Sets up an open, compressed archive with two rows and busy lights, so the reset has
    // something to clear in each area.
    state.CurrentArchiveTitle = "a.Kvl";
    state.CurrentArchivePath = "/data/a.Kvl";
    state.IsCompressed = vbTrue;
    w->CommonDialog.FileName = "/data/a.Kvl";
    w->EnableArchiveTools();
    w->SetCompressPic(true, PictureList::ImageList, 9);
    w->SetCompressionMenuEnabled(true);
    w->SetMenusOpenArchive();
    w->AppendListRow(row("one.txt"));
    w->AppendListRow(row("two.txt"));
    w->ShowArchiveStatus();
    EXPECT_EQ(w->StatusText(), "Kordavel (a.Kvl)");
    w->BusyLights();

    // The reset clears the path and the dialog's file name but keeps the title and the compressed
    // flag.
    w->ResetToNoArchive();
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->CommonDialog.FileName, "");
    EXPECT_EQ(state.CurrentArchiveTitle, "a.Kvl");
    EXPECT_EQ(state.IsCompressed, vbTrue);
    EXPECT_EQ(w->StatusText(), frmMain::NoArchiveHint());
    EXPECT_EQ(pictures(), (QStringList{"12", "2", "g4", "g3", "g6", "g9", "11", "10", "7"}));
    for (ToolImage *t : {w->AddPic, w->ExtractPic, w->FileInfoPic, w->CompressPic})
        EXPECT_FALSE(t->isToolEnabled()) << t->objectName().toStdString();
    EXPECT_EQ(w->ListRowCount(), 0);
    EXPECT_EQ(w->ListFiles->model()->rowCount(), 0);
    EXPECT_EQ(setStates(), "000000000000000");
    // Busy shows as 1 on light 2 and 4 on light 3, so the values read here prove the reset did not
    // switch to the ready lights.
    EXPECT_EQ(w->lightShown(2), 1);  // still busy: the reset leaves the lights alone
    EXPECT_EQ(w->lightShown(3), 4);

    // A click or a key released in the empty list shows the surviving title again.
    clickOn(w->ListFiles->reportView()->viewport());
    EXPECT_EQ(w->StatusText(), "Kordavel (a.Kvl)");
    w->ResetToNoArchive();
    // The second reset brings back the hint first, so the key release is checked on its own.
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->ListFiles->reportView(), &key);
    EXPECT_EQ(w->StatusText(), "Kordavel (a.Kvl)");
}

// Builds a list without the main window, so only the view's own mouse mapping is exercised.
TEST(FileListViewTest, ClickAndDoubleClickAreTheLeftButtons)
{
    FileListView list;
    list.show();
    QWidget *viewport = list.reportView()->viewport();
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        int clicks;
        int doubleClicks;
    };
    // Only the left button counts: its release emits clicked and its double click emits
    // doubleClicked, while the right button emits neither.
    const Case cases[] = {
        {QEvent::MouseButtonRelease, Qt::LeftButton, 1, 0},
        {QEvent::MouseButtonRelease, Qt::RightButton, 0, 0},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, 0, 1},
        {QEvent::MouseButtonDblClick, Qt::RightButton, 0, 0},
    };
    int clicks = 0, doubleClicks = 0;
    QObject::connect(&list, &FileListView::clicked, [&] { ++clicks; });
    QObject::connect(&list, &FileListView::doubleClicked, [&] { ++doubleClicks; });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.button));
        // The counters are zeroed for each case, so a stray signal from an earlier case cannot be
        // counted here.
        clicks = doubleClicks = 0;
        sendMouse(viewport, c.type, c.button);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(doubleClicks, c.doubleClicks);
    }
}

TEST_F(MainWindowTest, KeepCompressPicResetLeavesCompressPicAlone)
{
    // Index 5 is CompressPic; after this reset it is still enabled and still shows coloured
    // picture 9.
    w->SetCompressPic(true, PictureList::ImageList, 9);
    w->ResetToNoArchiveKeepCompressPic();
    EXPECT_TRUE(w->CompressPic->isToolEnabled());
    EXPECT_EQ(pictures()[5], "9");
}

TEST_F(MainWindowTest, LightsAndTheMessageBox)
{
    // Ready shows as 2 on light 2 and 1 on light 3.
    w->ReadyLights();
    EXPECT_EQ(w->lightShown(2), 2);
    EXPECT_EQ(w->lightShown(3), 1);
    int during[2] = {};
    // The callback runs while the box is open, which is the only moment the lights during the
    // message can be read.
    hoxtest::answerNextModal("OK", [&](QWidget *box) {
        during[0] = w->lightShown(2);
        during[1] = w->lightShown(3);
        hoxtest::screenshot(box, "frmMessageBox-from-main");
    });
    w->ShowMessage("Error, could not access file.", 0, 0);
    // While the box is up the lights read busy (1 and 4); after it closes they are ready again (2
    // and 1).
    EXPECT_EQ(during[0], 1);
    EXPECT_EQ(during[1], 4);
    EXPECT_EQ(w->lightShown(2), 2);
    EXPECT_EQ(w->lightShown(3), 1);
    // An empty string means the expected modal appeared and was answered with OK.
    EXPECT_EQ(hoxtest::answerFailures(), "");

    // Screen readers hear which light is lit.
    EXPECT_EQ(w->Panel2->accessibleName() + " " + w->Panel2->accessibleDescription(),
              "Ready light on");
    EXPECT_EQ(w->Panel3->accessibleName() + " " + w->Panel3->accessibleDescription(),
              "Busy light off");
    w->BusyLights();
    EXPECT_EQ(w->Panel2->accessibleDescription() + " " + w->Panel3->accessibleDescription(),
              "off on");
}

// The lights are pictures: the red busy light is drawn in its colours also while the main
// window is disabled for the work, and it is on the screen before the work starts.
TEST_F(MainWindowTest, LightsKeepTheirColoursInADisabledWindow)
{
    // Counts strongly red pixels: red above 160 and both green and blue below 90.
    const auto redPixels = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    };
    int paints = 0;
    // Counts paint events of the busy light into `paints`.
    hoxtest::PaintCounter counter(w->Panel3, paints);
    w->setEnabled(false);
    w->BusyLights();
    // No processEvents has run, so a paint here shows BusyLights repaints the light synchronously.
    EXPECT_GT(paints, 0);  // painted at once, without the event loop
    // More than ten red pixels shows the disabled window did not gray the busy light; the ready
    // light has none.
    EXPECT_GT(redPixels(w->Panel3->grab().toImage()), 10);
    EXPECT_EQ(redPixels(w->Panel2->grab().toImage()), 0);
    w->setEnabled(true);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProcess)
{
    // Closing the window, clicking ExitPic and triggering Click15 each end with code 0, one code
    // per way.
    w->close();
    EXPECT_EQ(endCodes, std::vector<int>{0});
    w->show();
    clickOn(w->ExitPic);
    EXPECT_EQ(endCodes, (std::vector<int>{0, 0}));
    w->Click15->trigger();
    EXPECT_EQ(endCodes, (std::vector<int>{0, 0, 0}));
}

TEST_F(MainWindowTest, ListRowsCountSortAndKeepTheSelection)
{
    // With sorting off, rows stay in the order they were added.
    w->ListFiles->setSorted(false);
    for (const char *name : {"b.txt", "C.txt", "a.txt"})
        w->AppendListRow(row(name));
    EXPECT_EQ(w->ListRowCount(), 3);
    EXPECT_EQ(w->ListFiles->rowText(0), "b.txt");
    EXPECT_EQ(w->ListFiles->rowText(2), "a.txt");

    // The selection follows its row through the sort: b.txt moves from row 0 to row 1 and stays
    // selected.
    w->ListFiles->selectRow(0);  // b.txt
    w->ListFiles->setSorted(true);
    EXPECT_EQ(w->ListFiles->rowText(0), "a.txt");
    EXPECT_EQ(w->ListFiles->rowText(1), "b.txt");
    // Names compare without case, so C.txt sorts after b.txt.
    EXPECT_EQ(w->ListFiles->rowText(2), "C.txt");  // without regard to case
    EXPECT_EQ(w->ListFiles->selectedText(), "b.txt");

    // Rows added while sorted are merged in; equal names keep the order they came in.
    for (const char *name : {"B.TXT", "0.txt", "z.txt"})
        w->AppendListRow(row(name));
    QStringList names;
    for (int i = 0; i < w->ListRowCount(); ++i)
        names << w->ListFiles->rowText(i);
    // B.TXT comes after b.txt because the two are equal without case, and equal names keep the
    // order they arrived in.
    EXPECT_EQ(names, (QStringList{"0.txt", "a.txt", "b.txt", "B.TXT", "C.txt", "z.txt"}));
    EXPECT_EQ(w->ListFiles->selectedText(), "b.txt");
    EXPECT_EQ(w->ListFiles->model()->rowCount(), 6);

    // Switching sorting off keeps the order; new rows go to the end.
    w->ListFiles->setSorted(false);
    w->AppendListRow(row("1.txt"));
    EXPECT_EQ(w->ListFiles->rowText(0), "0.txt");
    EXPECT_EQ(w->ListFiles->rowText(6), "1.txt");
    // A row past the end (index 7 of 8 rows) reads as an empty string.
    EXPECT_EQ(w->ListFiles->rowText(7), "");
}

TEST_F(MainWindowTest, ListRowsReachTheViewsWithoutAnExplicitFlush)
{
    ListEntryRow r = row("file.txt");
    r.size = "1 KB  (1024) bytes";
    r.fileNumber = "1";
    w->AppendListRow(r);
    const QAbstractItemModel *m = w->ListFiles->reportView()->model();
    QEventLoop loop;
    // A local event loop runs for three flush intervals, so the model's own timer must deliver the
    // row without a flush call.
    QTimer::singleShot(FileListModel::flushIntervalMs * 3, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->columnCount(), 11);
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "file.txt");
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "1 KB  (1024) bytes");
    EXPECT_EQ(m->data(m->index(0, 10)).toString(), "1");
    QStringList headers;
    QList<int> widths;
    for (int c = 0; c < 11; ++c) {
        headers << m->headerData(c, Qt::Horizontal).toString();
        // Pixel widths are multiplied by 15 to compare them in twips with the design widths below.
        widths << w->ListFiles->reportView()->columnWidth(c) * 15;
    }
    EXPECT_EQ(headers, (QStringList{"Filename", "File type", "Size", "Ratio", "Packed",
                                    "Saved Space", "% Of archive", "Created", "Added", "Offset",
                                    "File number"}));
    EXPECT_EQ(widths, (QList<int>{2400, 2100, 2100, 690, 2100, 2190, 1200, 1800, 1800,
                                  1200, 990}));

    const struct {
        const char *name;
        int icon;
        int saved;
        const char *savedText;
    } shown[] = {{"readme.txt", 65, 66, "1 KB  (1024) bytes"},
                 {"setup.exe", 33, 68, "0 bytes  (0) bytes"},
                 {"photo.jpg", 24, 67, "Lost 12 bytes  (12) bytes"}};
    for (const auto &e : shown) {
        ListEntryRow r = row(e.name);
        r.icon = e.icon;
        r.savedSpaceIcon = e.saved;
        r.savedSpace = e.savedText;
        w->AppendListRow(r);
    }
    w->ReadyLights();
    // The rows are flushed explicitly so the screenshot shows all four of them.
    w->ListFiles->model()->flush();
    QApplication::processEvents();
    hoxtest::screenshot(w.get(), "frmMain-rows");
}

TEST_F(MainWindowTest, ListViews)
{
    struct Case {
        int view;
        bool report;
        QListView::ViewMode mode;
        QListView::Flow flow;
    };
    const Case cases[] = {
        {FileListView::LargeIcons, false, QListView::IconMode, QListView::LeftToRight},
        {FileListView::SmallIcons, false, QListView::ListMode, QListView::LeftToRight},
        {FileListView::List, false, QListView::ListMode, QListView::TopToBottom},
        {FileListView::Report, true, QListView::ListMode, QListView::TopToBottom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        // Large icons use icon mode, left to right; small icons use list mode, left to right; the
        // list view flows top to bottom; and report switches to the table view.
        w->ListFiles->setView(c.view);
        EXPECT_EQ(w->ListFiles->view(), c.view);
        EXPECT_EQ(w->ListFiles->currentView() == w->ListFiles->reportView(), c.report);
        if (!c.report) {
            EXPECT_EQ(w->ListFiles->iconView()->viewMode(), c.mode);
            EXPECT_EQ(w->ListFiles->iconView()->flow(), c.flow);
        }
    }
    // One selection for all views.
    w->AppendListRow(row("x.txt"));
    w->AppendListRow(row("y.txt"));
    w->ListFiles->selectRow(1);
    w->ListFiles->setView(FileListView::LargeIcons);
    // The selection model is shared, so row 1 chosen in the report view is still selected in the
    // icon view.
    EXPECT_EQ(w->ListFiles->iconView()->selectionModel()->selectedRows().value(0).row(), 1);
    // A click in an icon view selects that one cell; it is still the selected row.
    QListView *icons = w->ListFiles->iconView();
    // A cell selected directly in the icon view is read back as the list's selected row and as the
    // entry text.
    icons->selectionModel()->select(icons->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(w->ListFiles->selectedRow(), 0);
    EXPECT_EQ(w->SelectedEntryText().value_or("none"), "x.txt");
    // Row -1 clears the selection, so no entry text is returned.
    w->ListFiles->selectRow(-1);
    EXPECT_FALSE(w->SelectedEntryText().has_value());
    w->ListFiles->setGridLines(false);
    EXPECT_FALSE(w->ListFiles->gridLines());
}

}  // namespace

// The report's columns keep their fixed widths; every caption is read whole inside its column,
// on as many lines as it needs, and the header holds the lines.
TEST_F(MainWindowTest, EveryColumnCaptionFitsItsFixedWidth)
{
    QHeaderView *header = w->ListFiles->reportView()->horizontalHeader();
    const QFontMetrics metrics(header->font());
    // The last column is 1000 / 15 = 66 pixels wide, a width the header must not change.
    ASSERT_EQ(header->sectionSize(FileListModel::ColumnCount - 1), 1000 / 15);
    for (int c = 0; c < FileListModel::ColumnCount; ++c) {
        const QString caption =
            w->ListFiles->reportView()->model()->headerData(c, Qt::Horizontal).toString();
        // Every single word must fit across its section with 4 pixels to spare, because wrapping
        // cannot split a word.
        for (const QString &word : caption.split(' '))
            EXPECT_LE(metrics.horizontalAdvance(word), header->sectionSize(c) - 4)
                << caption.toStdString();
        // The whole caption, wrapped to the section's width less 4 pixels, must fit within the
        // header's height less 4 pixels.
        const QRect room(0, 0, header->sectionSize(c) - 4, 100000);
        EXPECT_LE(metrics.boundingRect(room, Qt::TextWordWrap, caption).height(),
                  header->height() - 4)
            << caption.toStdString();
    }
}

// The header takes the application's font, a large one too, and grows to hold its captions;
// the columns keep their widths and the rows grow with the font.
TEST(FileListHeader, FollowsTheApplicationFont)
{
    // Restores the application font when the test ends, even after a failed check, so later tests
    // get the usual font.
    struct KeepFont {
        QFont before = QApplication::font();
        ~KeepFont() { QApplication::setFont(before); }
    } keep;
    QFont large = keep.before;
    large.setPointSize(16);
    QApplication::setFont(large);
    FileListView list;
    list.show();
    QHeaderView *header = list.reportView()->horizontalHeader();
    // The header picks up the 16-point application font, yet the last column keeps its 66 pixels.
    EXPECT_EQ(header->font(), large);
    EXPECT_EQ(header->sectionSize(FileListModel::ColumnCount - 1), 1000 / 15);
    const QFontMetrics metrics(large);
    for (int c = 0; c < FileListModel::ColumnCount; ++c) {
        const QString caption =
            list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QRect room(0, 0, header->sectionSize(c) - 4, 100000);
        EXPECT_LE(metrics.boundingRect(room, Qt::TextWordWrap, caption).height(),
                  header->height() - 4)
            << caption.toStdString();
    }
    // Rows must be at least one line of the large font tall.
    EXPECT_GE(list.reportView()->verticalHeader()->defaultSectionSize(), metrics.height());
}

namespace {

// The main window at its design size, at 8, 12 and 16 points: the status line shows its hint
// whole, and the list with its scroll bars lies above the status bar; the splash window's
// progress text stays on its picture.
TEST(MainWindowFit, TheWindowFitsItsTextsAtTheDesktopsFont)
{
    // The main window here serves only as the splash window's owner; each fit check builds a fresh
    // frmMain of its own.
    ProgramState state;
    frmMain main(state);
    const std::vector<hoxtest::WindowToFit> windows = {
        {"main window", [&state] {
             auto window = std::make_unique<frmMain>(state);
             // The long name is there to make the list show its horizontal scroll bar, which must
             // still lie above the status bar.
             window->AppendListRow(row("A name long enough to need the horizontal scroll bar of "
                                       "the list.txt"));
             window->SetStatusText(frmMain::NoArchiveHint());
             return window;
         }},
        {"splash", [&state, &main] { return std::make_unique<FrmSplash>(state, main, false); }},
    };
    // The joined list of misfits must be empty at every desktop size checked; any text is a window
    // that did not fit.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
