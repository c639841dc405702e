#include "dialogs/FrmDir.h"
#include "platform/fs/FindData.h"

#include "FakeArchiveWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "FakeMainWindow.h"
#include "archive/ArchiveSession.h"
#include "dialogs/FrmErrors.h"
#include "platform/dialogs/DirListBox.h"
#include "platform/dialogs/DriveListBox.h"
#include "platform/dialogs/FileListBox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Lets closed windows be destroyed.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The archive session the folder dialog works on, over a recording window and main window.
// The engine's extract writes the entry's stored name into the destination, unless the entry's
// text is in `failing`.
class FakeHost : public ArchiveSession {
public:
    explicit FakeHost(ProgramState &state) : ArchiveSession(state, window), window(&state)
    {
        main.owner = &owner;
        main.messageWindow = &window;
    }

    FakeArchiveWindow window;
    FakeMainWindow main;
    QWidget owner;
    bool chk = true;
    std::set<QString> failing;
    QStringList engine;  // Extract(entry|destination) / Add(file|entry) / Open

    bool check(const QString &) override { return chk; }
    bool open(const QString &) override
    {
        engine << "Open";
        return true;
    }
    bool extract(const QString &, const kvlsupport::EntryName &entry,
                 const QString &dest) override
    {
        engine << "Extract(" + entry.text() + "|" + QFileInfo(dest).fileName() + ")";
        if (entry.text() == throwing)
            throw std::runtime_error("extraction failed");
        if (failing.count(entry.text()))
            return false;
        QFile f(dest);
        return f.open(QIODevice::WriteOnly) && f.write(entry.stored()) > 0;
    }
    bool add(const QString &, const QString &file, const QString &entry,
             const fs::FileLook *source) override
    {
        engine << "Add(" + QFileInfo(file).fileName() + "|" + entry + ")";
        // The dialog's own look at the file goes with it, so the add need not look again.
        EXPECT_TRUE(source && source->found && source->size == QFileInfo(file).size());
        return !failing.count(entry);
    }
    // The extract batch, as the engine's: open from its start to its end.
    bool extractBatch = false;
    QString throwing;  // an entry whose extraction raises an error
    void beginExtractBatch(const QString &archive) override
    {
        engine << "BeginExtract(" + QFileInfo(archive).fileName() + ")";
        extractBatch = true;
    }
    void endExtractBatch() override
    {
        if (extractBatch)
            engine << "EndExtract";
        extractBatch = false;
    }
    void beginAddBatch(const QString &) override {}
    void endAddBatch() override {}
};

class FrmDirTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        hoxtest::resetAnswers();
        state.CurrentArchivePath = writeFile("arch/test.Hox", "KVL5.0....");
        state.CurrentArchiveTitle = "test.Hox";
    }
    void TearDown() override
    {
        QApplication::processEvents();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    // Shows the dialog modeless in `mode` and opens `folder` in it.
    FrmDir *open(int16_t mode, const QString &folder, QLineEdit *target = nullptr)
    {
        state.FolderBrowseTarget = mode;
        EXPECT_TRUE(dialogs.Show(host, host.main, &host.owner, false, target));
        FrmDir *d = dialogs.dialog();
        d->DirS->setPath(folder);
        return d;
    }
    // Answers the error list at the end of a batch, keeping its log.
    void expectErrorList()
    {
        hoxtest::answerNextModal("Close", [this](QWidget *w) {
            if (auto *e = qobject_cast<FrmErrors *>(w)) {
                log = e->Log();
                shownText = e->ErrorMessages->toPlainText();
            }
        });
    }

    ProgramState state;
    FakeHost host{state};
    FolderDialogs dialogs;
    QString log, shownText;
};

TEST_F(FrmDirTest, BrowseModesFillTheOpenersBoxWithCaptionsByMode)
{
    const struct {
        int16_t mode;
        const char *caption;
    } cases[] = {{3, "Browse folder"}, {4, "Browse folder"}, {5, "Browse folder"},
                 {6, "Move archive to folder"}, {7, "Copy archive to folder"}};
    const QString folder = path("pick/");
    for (const auto &c : cases) {
        QLineEdit box("old");
        FrmDir *d = open(c.mode, folder, &box);
        EXPECT_EQ(d->windowTitle(), c.caption);
        hoxtest::clickButton(d, "OK");
        EXPECT_EQ(box.text(), path("pick"));
        flush();
        EXPECT_EQ(dialogs.dialog(), nullptr) << "destroyed after OK";
    }
    EXPECT_EQ(FrmDir::captionOf(1), "Save to Directory");
    EXPECT_EQ(FrmDir::captionOf(2), "Add directory");

    // Cancel, the Escape key and the close box leave the box as it was and end the dialog
    // for good: the next request loads it anew with the caption of its own mode.
    QLineEdit box("old");
    const std::function<void(FrmDir *)> cancels[] = {
        [](FrmDir *d) { hoxtest::clickButton(d, "Cancel"); },
        [](FrmDir *d) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d, &escape);
        },
        [](FrmDir *d) { d->close(); },
    };
    for (const auto &cancel : cancels) {
        cancel(open(2, folder, &box));
        flush();
        EXPECT_EQ(dialogs.dialog(), nullptr);
        EXPECT_EQ(open(6, folder, &box)->windowTitle(), "Move archive to folder");
        hoxtest::clickButton(dialogs.dialog(), "Cancel");
        flush();
    }
    host.chk = false;
    hoxtest::clickButton(open(3, folder, &box), "OK");
    EXPECT_EQ(box.text(), "old");
    flush();
    EXPECT_EQ(dialogs.dialog(), nullptr);
}

TEST_F(FrmDirTest, ReturnOpensTheHighlightedFolderAndOnTheOpenOneTakesIt)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(QDir().mkpath(path("pick/a/deeper")) && QDir().mkpath(path("pick/b")));
        QLineEdit box("old");
        FrmDir *d = open(3, path("pick"), &box);
        d->DirS->setFocus();
        // Down the list by keyboard to "a", then into it and down to "deeper".
        const auto highlight = [d](const QString &folder) {
            while (d->DirS->List(d->DirS->currentRow()) != folder
                   && d->DirS->currentRow() < d->DirS->count() - 1)
                QTest::keyClick(d->DirS, Qt::Key_Down);
            EXPECT_EQ(d->DirS->List(d->DirS->currentRow()), folder);
        };
        highlight(path("pick/a"));
        QTest::keyClick(d->DirS, key);
        EXPECT_EQ(d->DirS->Path(), path("pick/a"));
        highlight(path("pick/a/deeper"));
        QTest::keyClick(d->DirS, key);
        EXPECT_EQ(d->DirS->Path(), path("pick/a/deeper"));
        EXPECT_EQ(box.text(), "old") << "opening a folder is not OK";
        EXPECT_NE(dialogs.dialog(), nullptr);
        // On the open folder Return is OK, as it was.
        QTest::keyClick(d->DirS, key);
        EXPECT_EQ(box.text(), path("pick/a/deeper"));
        flush();
        EXPECT_EQ(dialogs.dialog(), nullptr);
    }
}

// Typing a folder's name highlights it as typing an entry's name does in the file list: the
// blanks that indent the folders are not part of their names. Return then opens the folder
// typed, and on it Return is OK.
TEST_F(FrmDirTest, TypingAFoldersNameHighlightsItAndReturnTakesIt)
{
    for (const char *name : {"alpha", "beta", "beta two", "Bravo"})
        ASSERT_TRUE(QDir().mkpath(path("pick/") + name));
    // The keys of one test are typed well within the interval, however busy the machine.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(10 * 60 * 1000);
    const struct {
        const char *typed;
        const char *highlighted;  // under pick/; "" is pick itself
    } cases[] = {
        {"bet", "beta"},       {"BR", "Bravo"},        {"a", "alpha"},
        {"bb", "beta two"},    {"bbb", "Bravo"},
        {"pi", ""},            {"zz", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit box("old");
        FrmDir *d = open(3, path("pick"), &box);
        d->DirS->setFocus();
        QTest::keyClicks(d->DirS, c.typed);
        const QString wanted = *c.highlighted ? path("pick/") + c.highlighted : path("pick");
        EXPECT_EQ(d->DirS->List(d->DirS->currentRow()), wanted);
        EXPECT_EQ(d->DirS->Path(), path("pick")) << "typing opens nothing";
        QTest::keyClick(d->DirS, Qt::Key_Return);
        EXPECT_EQ(d->DirS->Path(), wanted);
        if (wanted != path("pick"))
            QTest::keyClick(d->DirS, Qt::Key_Return);
        EXPECT_EQ(box.text(), wanted);
        flush();
        EXPECT_EQ(dialogs.dialog(), nullptr);
    }
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(FrmDirTest, TheListsAreNamedForAssistiveTools)
{
    FrmDir *d = open(3, path("pick/"));
    const struct {
        QWidget *list;
        const char *name;
    } lists[] = {{d->DirS, "Folders"}, {d->DriveDir, "Drives"}};
    // A box's name is that of its label where it has one (Qt on Linux names a combo box so).
    for (const auto &l : lists) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(l.list);
        ASSERT_TRUE(a);
        const auto labels = a->relations(QAccessible::Label);
        EXPECT_EQ(labels.isEmpty() ? a->text(QAccessible::Name)
                                   : labels.first().first->text(QAccessible::Name),
                  l.name);
    }
    hoxtest::clickButton(d, "Cancel");
    flush();
}

TEST_F(FrmDirTest, ExtractAllLogsFailuresAndNeverWritesOutsideTheFolder)
{
    const QString out = path("out/");
    writeFile("out/a", "old contents");
    writeFile("out/empty", "");
    const QString sentinel = writeFile("evil", "sentinel");
    // An entry whose name an earlier release wrote in Windows-1252 passes its own bytes and is
    // written under the text they show.
    host.main.rows = {"a", "../evil", "bad", "x/y", "..", "empty", "z", "caf\xe9"};
    host.failing = {"bad"};

    FrmDir *d = open(1, out);
    EXPECT_EQ(d->windowTitle(), "Save to Directory");
    expectErrorList();
    hoxtest::clickButton(d, "OK");

    const QString reason = " - Error extracting (Data could of been lost or extraction folder "
                           "could be missing or corrupt)";
    EXPECT_EQ(log, "\r\n../evil" + reason + "\r\nbad" + reason + "\r\nx/y" + reason + "\r\n.."
                       + reason);
    EXPECT_EQ(shownText, QString(log).replace("\r\n", "\n"));
    EXPECT_EQ(host.engine, QStringList({"BeginExtract(test.Hox)", "Extract(a|a)",
                                        "Extract(bad|bad)", "Extract(empty|empty)",
                                        "Extract(z|z)", "Extract(café|café)", "EndExtract"}));
    EXPECT_EQ(readFile(path("out/café")), "caf\xe9");
    EXPECT_EQ(readFile(sentinel), "sentinel");
    EXPECT_EQ(readFile(path("out/a")), "a");
    EXPECT_EQ(host.main.status,
              "Kordavel Extracting to (" + path("out") + ") from (test.Hox) file (café)");
    EXPECT_FALSE(host.main.busy);
    EXPECT_TRUE(host.main.enabled);
    EXPECT_EQ(host.main.readyLightsCount, 1);
    EXPECT_EQ(host.main.archiveStatusCount, 1) << "Close restores the status line";
    EXPECT_EQ(hoxtest::answeredCount(), 1);
    flush();
    EXPECT_EQ(dialogs.errors(), nullptr);
    EXPECT_EQ(dialogs.dialog(), nullptr);
}

TEST_F(FrmDirTest, ExtractAllIntoTheRootUsesTheDoubledReasonAndSuccessShowsNoList)
{
    host.main.rows = {"ok"};
    FrmDir *d = open(1, path("out/"));
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(hoxtest::answeredCount(), 0);
    EXPECT_EQ(dialogs.errors(), nullptr);
    EXPECT_EQ(host.main.status, "Kordavel Extracting to (" + path("out") + ") from (test.Hox) file (ok)");

    // "/" is the only folder that ends in a separator; the engine refuses the entry there.
    host.main.rows = {"cannot-write"};
    host.failing = {"cannot-write"};
    d = open(1, "/");
    expectErrorList();
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(log, "\r\ncannot-write -  - Error extracting (Data could of been lost or "
                   "extraction folder could be missing or corrupt)");
}

TEST_F(FrmDirTest, AddFolderAddsEachPlainFileAndLogsRefusals)
{
    writeFile("arch/b.txt", "bb");
    writeFile("arch/empty.txt", "");
    writeFile("arch/refused.txt", "r");
    // Names that could never be extracted again are not handed to the engine.
    const QString longName(255, 'n');
    writeFile("arch/a\\b.txt", "ab");
    writeFile("arch/" + longName, "long");
    writeFile("arch/.hidden", "h");
    writeFile("arch/sub/inner.txt", "i");
    // The archive reached under another name is still the open archive.
    ASSERT_TRUE(QFile::link(state.CurrentArchivePath, path("arch") + "/alias.Hox"));
    host.failing = {"refused.txt"};

    state.FolderBrowseTarget = 2;
    hoxtest::answerNextModal("OK", [this](QWidget *w) {
        auto *d = qobject_cast<FrmDir *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Add directory");
        d->DirS->setPath(path("arch"));
        expectErrorList();
    });
    EXPECT_TRUE(dialogs.Show(host, host.main, &host.owner, true));

    const QString dir = path("arch") + "/";
    const QString cannot = " - Could not add to archive ";
    EXPECT_EQ(log, "\r\n" + dir + "a\\b.txt" + cannot + "(File name not allowed)"
                       + "\r\n" + dir + "alias.Hox" + cannot + "(Current archive opened)"
                       + "\r\n" + dir + "empty.txt" + cannot + "(Containts no data)"
                       + "\r\n" + dir + longName + cannot + "(File name not allowed)"
                       + "\r\n" + dir + "refused.txt" + cannot + "(File access error)"
                       + "\r\n" + dir + "test.Hox" + cannot + "(Current archive opened)");
    EXPECT_EQ(host.engine, QStringList({"Add(b.txt|b.txt)", "Add(refused.txt|refused.txt)",
                                        "Open"}));
    EXPECT_EQ(host.window.stepText, "Updating archive...");
    EXPECT_EQ(host.main.filesPresentCount, 1);
    EXPECT_TRUE(host.main.enabled);
    EXPECT_FALSE(host.main.busy);
}

TEST_F(FrmDirTest, AddFolderWithoutFilesKeepsTheDialogOpen)
{
    path("nothing/sub/");
    writeFile("nothing/.hidden", "h");
    FrmDir *d = open(2, path("nothing"));
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(host.window.messages,
              QStringList{"Error, it seems that theirs no files to add in selected directory."});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(host.engine.isEmpty());
    hoxtest::clickButton(d, "Cancel");
}

TEST_F(FrmDirTest, TooManyRowsEndInTheErrorHandlerAndTheHiddenDialogIsReused)
{
    host.main.rowCountOverride = 40000;
    FrmDir *d = open(1, path("out/"));
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(host.window.messages, QStringList{"An unknown error occured."});
    EXPECT_TRUE(host.engine.isEmpty());
    EXPECT_TRUE(host.main.enabled);
    EXPECT_FALSE(host.main.busy);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.dialog(), d) << "hidden, not destroyed";
    EXPECT_FALSE(d->isVisible());

    // The next request shows the same dialog, caption unchanged, working in the new mode.
    QLineEdit box;
    state.FolderBrowseTarget = 3;
    EXPECT_TRUE(dialogs.Show(host, host.main, &host.owner, false, &box));
    EXPECT_EQ(dialogs.dialog(), d);
    EXPECT_EQ(d->windowTitle(), "Save to Directory");
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(box.text(), path("out"));
}

TEST_F(FrmDirTest, SecondRequestWhileExtractAllIsOpenIsRefused)
{
    host.main.rows = {"one"};
    FrmDir *d = open(1, path("out/"));
    state.FolderBrowseTarget = 2;
    EXPECT_FALSE(dialogs.Show(host, host.main, &host.owner, true));
    EXPECT_EQ(state.FolderBrowseTarget, 1);
    EXPECT_EQ(dialogs.dialog(), d);
    hoxtest::clickButton(d, "OK");
    EXPECT_EQ(host.engine, QStringList({"BeginExtract(test.Hox)", "Extract(one|one)",
                                        "EndExtract"}))
        << "OK still extracts";
}

TEST_F(FrmDirTest, UnavailableDriveReturnsToTheDriveShownAtLoad)
{
    FrmDir *d = open(3, path("pick/"));
    d->DriveDir->setVolumes({"/", path("gone")});
    const QString saved = d->SavedDrive;
    d->DriveDir->setDrive(path("gone"));
    EXPECT_EQ(host.window.messages, QStringList{"Current drive not avialable."});
    EXPECT_EQ(d->DriveDir->Drive(), saved);
    EXPECT_EQ(d->DriveDir->volumeOf(d->DirS->Path()), saved);
    hoxtest::clickButton(d, "Cancel");
}

}  // namespace

// The extractions of one OK form one batch of the engine (one lock, one walk of the directory),
// ended before the dialog closes, and also when an error ends the batch.
TEST_F(FrmDirTest, ExtractAllIsOneBatchOfTheEngine)
{
    host.main.rows = {"a", "b", "c"};
    hoxtest::clickButton(open(1, path("out/")), "OK");
    EXPECT_EQ(host.engine, QStringList({"BeginExtract(test.Hox)", "Extract(a|a)",
                                        "Extract(b|b)", "Extract(c|c)", "EndExtract"}));
    flush();

    host.engine.clear();
    host.throwing = "b";
    hoxtest::clickButton(open(1, path("out/")), "OK");
    EXPECT_EQ(host.engine, QStringList({"BeginExtract(test.Hox)", "Extract(a|a)",
                                        "Extract(b|b)", "EndExtract"}));
    EXPECT_EQ(host.window.messages, QStringList{"An unknown error occured."});
    EXPECT_FALSE(host.extractBatch);
}
