/*
 * Tests LoadSettings, which reads Settings.ini from the folder given by HOXLEY_PROGRAM_DIR into a
 * ProgramState and a FileListView. Each load() writes a new ini, or none, and builds a fresh
 * state. It also makes a fresh list preset to large icons, unsorted and without grid lines, so the
 * tests can see which keys change the view.
 */
#include "mainwindow/FileListView.h"
#include "mainwindow/LoadSettings.h"

#include "common/ProgramState.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace {

class LoadSettingsTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        QDir().mkpath(path("program"));
        setEnv("HOXLEY_PROGRAM_DIR", path("program"));
        setEnv("HOXLEY_REGISTRY_SYSTEM", "0");
    }
    void load(const char *ini)
    {
        // The old file is removed so that a null ini leaves no file at all.
        QFile::remove(path("program/Settings.ini"));
        if (ini)
            writeFile("program/Settings.ini", ini);
        // A fresh state keeps values from one case from leaking into the next.
        state = ProgramState();
        list = std::make_unique<FileListView>();
        list->setView(FileListView::LargeIcons);  // as created, to see when no key sets it
        list->setSorted(false);
        list->setGridLines(false);
        LoadSettings(state, *list);
    }
    ProgramState state;
    std::unique_ptr<FileListView> list;
};

TEST_F(LoadSettingsTest, MissingFileGivesTheFirstStartSettings)
{
    // With no Settings.ini, the viewer program is taken from this registry file's QuickView open
    // command.
    writeFile("home/.config/hoxley/registry.reg",
              "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\QuickView\\shell\\open\\command]\n"
              "@=\"/usr/bin/viewer --quick\"\n");
    load(nullptr);
    EXPECT_EQ(list->view(), FileListView::Report);
    EXPECT_TRUE(list->sorted());
    EXPECT_TRUE(list->gridLines());
    EXPECT_EQ(state.ExtractPath, "");
    EXPECT_EQ(state.WarnBeforeExtract, vbTrue);
    EXPECT_EQ(state.QuickViewUseFolder, vbTrue);
    EXPECT_EQ(state.VirusScanUseFolder, vbTrue);
    EXPECT_EQ(state.QuickViewAlert, vbTrue);
    EXPECT_EQ(state.VirusScanAlert, vbTrue);
    EXPECT_EQ(state.QuickViewFolder, "");
    EXPECT_EQ(state.VirusScanFolder, "");
    EXPECT_EQ(state.VirusScanProgram, "");
    EXPECT_EQ(state.QuickViewProgram, "/usr/bin/viewer --quick");
    EXPECT_EQ(state.CompressionLevel, 0);
}

TEST_F(LoadSettingsTest, MissingViewerKeyGivesNoViewer)
{
    // With a Settings.ini present, an empty QuickView key gives no viewer, even if a registry
    // entry exists.
    load("[QuickView]\nQuickView=\n");
    EXPECT_EQ(state.QuickViewProgram, "");
}

TEST_F(LoadSettingsTest, ViewIsSetByTheLastKeyThatReadsTrue)
{
    // The keys are read in this order and the last that reads true wins, so SmallIcons and Lists
    // both true give List. "TRUE", "-1" and "junk" read true here, while "False" and "0" do not.
    struct Case { const char *ini; int view; } cases[] = {
        {"[Settings]\nSmallIcons=True\nLists=False\nNormalIcons=False\nReport=False\n",
         FileListView::SmallIcons},
        {"[Settings]\nSmallIcons=False\nLists=TRUE\nNormalIcons=False\nReport=False\n",
         FileListView::List},
        {"[Settings]\nSmallIcons=False\nLists=False\nNormalIcons=-1\nReport=0\n",
         FileListView::LargeIcons},
        {"[Settings]\nSmallIcons=True\nLists=True\nNormalIcons=False\nReport=False\n",
         FileListView::List},
        {"[Settings]\nSmallIcons=False\nLists=False\nNormalIcons=False\nReport=junk\n",
         FileListView::Report},
        // With all four false the list keeps the view it was created with.
        {"[Settings]\nSmallIcons=False\nLists=False\nNormalIcons=False\nReport=False\n",
         FileListView::LargeIcons},
    };
    for (const Case &c : cases) {
        load(c.ini);
        EXPECT_EQ(list->view(), c.view) << c.ini;
    }
}

TEST_F(LoadSettingsTest, ExtractPathFollowsSendToAndPrompt)
{
    // ExPath is taken only when SendTo is not False and Prompt is False. An ExPath of "FALSE"
    // gives an empty path, while "falsehood" is kept.
    struct Case { const char *ini; QString path; } cases[] = {
        {"[Settings]\nSendTo=True\nExPath=/data/out\nPrompt=False\n", "/data/out"},
        {"[Settings]\nSendTo=True\nExPath=/data/out\nPrompt=True\n", ""},
        {"[Settings]\nSendTo=True\nExPath=/data/out\n", ""},  // Prompt missing
        {"[Settings]\nExPath=/data/out\nPrompt=False\n", "/data/out"},  // SendTo missing
        {"[Settings]\nSendTo=False\nExPath=/data/out\nPrompt=False\n", ""},
        {"[Settings]\nSendTo=True\nExPath=FALSE\nPrompt=False\n", ""},
        {"[Settings]\nSendTo=True\nExPath=falsehood\nPrompt=False\n", "falsehood"},
    };
    for (const Case &c : cases) {
        load(c.ini);
        EXPECT_EQ(state.ExtractPath, c.path) << c.ini;
    }
}

TEST_F(LoadSettingsTest, NumberOneKeysAndTheLevel)
{
    // A case whose [Settings] keys are missing expects the first-start values: sorted, grid lines,
    // warn true and level 0.
    struct Case {
        const char *ini;
        bool sorted, grid;
        int16_t warn, level;
    } cases[] = {
        {"[Settings]\nSort=0\nGrid=1\nWarn=0\n[Compression]\nLevel=1\n", false, true, vbFalse, 1},
        {"[Settings]\nSort=abc\nGrid=2\nWarn=1\n[Compression]\nLevel=7\n", true, false, vbTrue, 6},
        {"[Settings]\nSort=1\nGrid=0\n[Compression]\nLevel=-1\n", true, false, vbTrue, -1},
        {"[Compression]\nLevel=\n", true, true, vbTrue, 0},
        {"[Compression]\nLevel=9\n", true, true, vbTrue, 9},
        {"[Compression]\nLevel=2.5\n", true, true, vbTrue, 6},  // 2 after halves-to-even
        {"[Compression]\nLevel=99999\n", true, true, vbTrue, 0},  // overflow: unchanged
        {"[Compression]\nLevel=fast\n", true, true, vbTrue, 0},
    };
    for (const Case &c : cases) {
        load(c.ini);
        SCOPED_TRACE(c.ini);
        EXPECT_EQ(list->sorted(), c.sorted);
        EXPECT_EQ(list->gridLines(), c.grid);
        EXPECT_EQ(state.WarnBeforeExtract, c.warn);
        EXPECT_EQ(state.CompressionLevel, c.level);
    }
}

TEST_F(LoadSettingsTest, ViewerAndScannerSections)
{
    // The viewer program keeps only its first 99 characters, while the longer folder texts are
    // kept whole.
    const QByteArray longPath = "/opt/" + QByteArray(115, 'v');  // 120 characters
    const QByteArray ini = "[QuickView]\nQViewOpt=False\nQViewAlert=0\nQuickView=" + longPath
                           + "\nQViewOther=/work/a-longer-viewer-folder\n"
                             "[VirusScan]\nVScanOpt=1\nVScanAlert=1\nVirusScan=scan -r\n"
                             "VScanOther=/s\n";
    load(ini.constData());
    EXPECT_EQ(state.QuickViewUseFolder, vbFalse);
    EXPECT_EQ(state.QuickViewAlert, vbFalse);
    EXPECT_EQ(state.QuickViewProgram, QString(longPath.left(99)));
    EXPECT_EQ(state.QuickViewFolder, "/work/a-longer-viewer-folder");
    EXPECT_EQ(state.VirusScanUseFolder, vbTrue);
    EXPECT_EQ(state.VirusScanAlert, vbTrue);
    EXPECT_EQ(state.VirusScanProgram, "scan -r");
    EXPECT_EQ(state.VirusScanFolder, "/s");

    // "maybe" and "yes" both read as vbTrue for the scanner flags.
    load("[QuickView]\nQuickView=v\nQViewOther=/a/much/longer/folder/name\n"
         "[VirusScan]\nVScanOpt=maybe\nVScanAlert=yes\n");
    EXPECT_EQ(state.QuickViewFolder, "/a/much/longer/folder/name");
    EXPECT_EQ(state.VirusScanUseFolder, vbTrue);
    EXPECT_EQ(state.VirusScanAlert, vbTrue);
}

}  // namespace
