// The add, archive-file and extract commands driven through the real main window, with the
// dialogs answered as a user would.
#include "mainwindow/FileListModel.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/ToolImage.h"
#include "mainwindow/frmMain.h"

#include "FakeArchiveWindow.h"
#include "FileDialogDriver.h"
#include "MainWindowTest.h"
#include "KvlTestSupport.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ui/FrmCompression.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "common/frmMessageBox.h"
#include "dialogs/FrmErrors.h"
#include "dialogs/ReNameArch.h"
#include "platform/dialogs/DirListBox.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Faults.h"
#include "platform/vb/Process.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <unistd.h>

namespace {

const QString extractReason = " - Error extracting (Data could of been lost or extraction "
                              "folder could be missing or corrupt)";

class CommandsTest : public hoxtest::MainWindowTest {
protected:
    // An archive as any release may have written it, with these stored names.
    QString storedArchive(const QString &relative, const QList<QByteArray> &names)
    {
        return writeFile(relative, kvltest::storedArchive(names));
    }
    FolderDialogs &folders() { return w->folderDialogs(); }
};

TEST_F(CommandsTest, NewArchiveThenAddOneFileEndToEnd)
{
    path("arch/");
    answerFileDialog(path("arch") + "/new", "Save", [this](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Save archive file");
        hoxtest::answerNextModal("OK");  // the new-archive dialog, plain kind
    });
    w->NewArchive();
    const QString archive = path("arch/new.Hox");
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(state.CurrentArchiveTitle, "new.Hox");
    EXPECT_EQ(w->StatusText(), "Kordavel (new.Hox)");
    EXPECT_TRUE(w->AddPic->isToolEnabled());
    EXPECT_FALSE(w->ExtractPic->isToolEnabled());
    EXPECT_FALSE(w->FileInfoPic->isToolEnabled());
    EXPECT_EQ(w->ListFiles->count(), 0);
    const QByteArray empty = readFile(archive);

    // A cancel changes nothing; the open archive under another name and an empty file are
    // refused with their messages.
    answerFileDialog(QString(), "Cancel");
    w->AddSingleFile();
    const QString alias = path("arch") + "/alias.Hox";
    ASSERT_TRUE(QFile::link(archive, alias));
    const QString nothing = writeFile("data/nothing.txt", "");
    for (const QString &chosen : {alias, nothing}) {
        answerFileDialog(chosen, "Open", [this](QFileDialog *) { answerMessage("OK"); });
        w->AddSingleFile();
    }
    EXPECT_EQ(messages, QStringList({
        "You cannot add (" + alias + ") as it is the current archive opened.",
        "File (" + nothing + ") selected for adding to archive doesn't appear to contain any "
        "data. Files must contain at lease (1) byte. This file will not be included into the "
        "archive."}));
    EXPECT_EQ(readFile(archive), empty);

    const QString file = writeFile("data/hello.txt", "hello world");
    answerFileDialog(file, "Open", [](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "ADD files to archive");
    });
    w->AddSingleFile();
    EXPECT_EQ(rows(), QStringList{"hello.txt"});
    EXPECT_TRUE(w->Click18->isEnabled()) << "menu set with entries present";
    EXPECT_TRUE(w->ExtractPic->isToolEnabled());
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(busyClosed());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(messages.size(), 2);

    // The next dialog opens with the added file; after Close with an empty name.
    QString shown;
    auto noteName = [&](QFileDialog *d) {
        shown = d->findChild<QLineEdit *>("fileNameEdit")->text();
    };
    answerFileDialog(QString(), "Cancel", noteName);
    w->OpenArchive();
    EXPECT_EQ(shown, "hello.txt");
    w->CloseArchive();
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
    answerFileDialog(QString(), "Cancel", noteName);
    w->OpenArchive();
    EXPECT_EQ(shown, "");
}

TEST_F(CommandsTest, OpenCloseAndDelete)
{
    const QString archive = makeArchive("arch/full.Hox", {"one.txt", "two.txt"});
    const QString empty = writeFile("arch/empty.Hox", "");
    const QString junk = writeFile("arch/junk.txt", "not an archive at all");

    answerFileDialog(archive, "Open", [](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Open archive file");
    });
    w->OpenArchive();
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(rows(), QStringList({"one.txt", "two.txt"}));
    EXPECT_TRUE(readyLights());

    // An empty file: only the title, the status line and the menu set change.
    answerFileDialog(empty, "Open");
    w->OpenArchive();
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(state.CurrentArchiveTitle, "empty.Hox");
    EXPECT_EQ(w->StatusText(), "Kordavel (empty.Hox)");
    EXPECT_EQ(w->ListFiles->count(), 2);

    // Not an archive: the engine's message, then no archive.
    answerFileDialog(junk, "Open", [this](QFileDialog *) { answerMessage("OK"); });
    w->OpenArchive();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
    EXPECT_TRUE(readyLights());

    openArchive(archive);
    answerMessage("No");
    w->DeleteArchive();
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(state.CurrentArchivePath, archive);

    // A file that cannot be removed stays open and listed.
    QFile::setPermissions(archive, QFile::ReadOwner);
    answerMessage("Yes", [this] { answerMessage("OK"); });
    w->DeleteArchive();
    EXPECT_EQ(messages.mid(1), QStringList({"Are you sure you want to delete this archive?",
                                            "Are you sure you want to delete this archive?",
                                            "Error, Could not delete archive."}));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(w->ListFiles->count(), 2);

    QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner);
    answerMessage("Yes");
    w->DeleteArchive();
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
}

TEST_F(CommandsTest, ExtractSelectedToTheFixedFolderOrThroughTheSaveDialog)
{
    openArchive(makeArchive("arch/x.Hox", {"a.txt", "b.txt"}));
    const QString out = path("out");
    writeFile("out/a.txt", "old");

    // No row selected: nothing happens.
    state.ExtractPath = out;
    w->ExtractSelected();

    w->ListFiles->selectRow(0);
    w->ExtractSelected();
    EXPECT_EQ(readFile(out + "/a.txt"), "data of a.txt");
    EXPECT_EQ(w->StatusText(), "Kordavel Extracted (a.txt) from (x.Hox)");
    EXPECT_TRUE(readyLights());

    // Asked first and answered No: nothing is written.
    state.WarnBeforeExtract = vbTrue;
    w->ListFiles->selectRow(1);
    answerMessage("No");
    w->ExtractSelected();
    EXPECT_FALSE(QFileInfo::exists(out + "/b.txt"));
    state.WarnBeforeExtract = vbFalse;

    // Without a fixed folder the Save dialog offers the entry's name.
    state.ExtractPath.clear();
    QString offered;
    answerFileDialog(out + "/renamed.txt", "Save", [&](QFileDialog *d) {
        offered = d->findChild<QLineEdit *>("fileNameEdit")->text();
        EXPECT_EQ(d->windowTitle(), "Save file");
    });
    w->ExtractSelected();
    EXPECT_EQ(offered, "b.txt");
    EXPECT_EQ(readFile(out + "/renamed.txt"), "data of b.txt");
    EXPECT_EQ(w->CommonDialog.FileTitle, "renamed.txt");

    answerFileDialog(out + "/never.txt", "Cancel");
    w->ExtractSelected();
    EXPECT_FALSE(QFileInfo::exists(out + "/never.txt"));
    EXPECT_TRUE(messages.size() == 1) << "only the question";
}

// An entry that is itself an archive: after its extraction the open archive is listed anew.
TEST_F(CommandsTest, ExtractThenReopenListsTheOpenArchiveAgain)
{
    const QString archive = makeArchive("arch/outer.Hox", {"inner.Hox", "b.txt"});
    openArchive(archive);
    path("out/");
    const QString out = path("out");
    const struct {
        const char *fixedFolder;
        const char *chosenName;
    } ways[] = {{"out", nullptr}, {nullptr, "saved.Hox"}};
    int added = 0;
    for (const auto &way : ways) {
        state.ExtractPath = way.fixedFolder ? path(way.fixedFolder) : QString();
        state.ExtractThenReopen = vbTrue;
        w->ListFiles->selectRow(0);

        // An extraction that does not run leaves the flag for the next one.
        if (way.chosenName) {
            answerFileDialog(QString(), "Cancel");
        } else {
            state.WarnBeforeExtract = vbTrue;
            answerMessage("No");
        }
        w->ExtractSelected();
        state.WarnBeforeExtract = vbFalse;
        EXPECT_EQ(state.ExtractThenReopen, vbTrue);

        // The archive changed behind the list: the listing after the extraction shows it.
        FakeArchiveWindow fake(&state);
        const QString late = QString("late%1.txt").arg(++added);
        ASSERT_TRUE(KvlAdd(state, fake, archive, writeFile("src/" + late, "late"), late));
        const QString title = way.chosenName ? QString(way.chosenName) : "inner.Hox";
        if (way.chosenName)
            answerFileDialog(out + "/" + title, "Save");
        w->ExtractSelected();
        EXPECT_EQ(readFile(out + "/" + title), "data of inner.Hox");
        EXPECT_EQ(rows().size(), 2 + added);
        EXPECT_EQ(rows().last(), late);
        EXPECT_EQ(state.ExtractThenReopen, vbFalse);
        EXPECT_EQ(w->StatusText(), "Kordavel Extracted (" + title + ")");
        EXPECT_TRUE(readyLights());
        EXPECT_TRUE(busyClosed());
        EXPECT_TRUE(w->isEnabled());
    }
    EXPECT_EQ(messages, QStringList{"Are you sure you want to extract the file selected?"});
}

TEST_F(CommandsTest, ExtractAllToTheFixedFolderStopsAtTheFirstFailure)
{
    openArchive(makeArchive("arch/five.Hox", {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}));
    path("out/3.txt/");  // a folder where the third file should go
    state.ExtractPath = path("out");
    answerMessage("OK");
    answerMessage("OK");
    w->ExtractAll();
    EXPECT_EQ(messages, QStringList({"Error, could not extract (3.txt) to (" + path("out")
                                         + "/3.txt): Is a directory.",
                                     "An error occured when trying to extract the file(s)!"}));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList({"1.txt", "2.txt"}));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(busyClosed());
}

TEST_F(CommandsTest, ExtractAllThroughTheFolderDialogLogsTheFailingEntry)
{
    openArchive(makeArchive("arch/three.Hox", {"1.txt", "2.txt", "3.txt"}));
    path("dest/2.txt/");
    w->ExtractAll();
    FrmDir *dialog = folders().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(state.FolderBrowseTarget, 1);
    EXPECT_EQ(dialog->windowTitle(), "Save to Directory");
    dialog->DirS->setPath(path("dest"));
    hoxtest::screenshot(dialog, "FrmDir");

    QString log;
    hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
        if (auto *e = qobject_cast<FrmErrors *>(wnd)) {
            log = e->Log();
            hoxtest::screenshot(e, "FrmErrors");
        }
    });
    hoxtest::clickButton(dialog, "OK");
    EXPECT_EQ(log, "\r\n2.txt" + extractReason);
    EXPECT_EQ(readFile(path("dest/1.txt")), "data of 1.txt");
    EXPECT_EQ(readFile(path("dest/3.txt")), "data of 3.txt");
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(readyLights());
    EXPECT_EQ(w->StatusText(), "Kordavel (three.Hox)");
}

TEST_F(CommandsTest, AddDirectoryAddsTheFolderAndRelistsTheArchive)
{
    const QString archive = makeArchive("work/a.Hox", {});
    writeFile("work/x.txt", "x");
    writeFile("work/y.txt", "yy");
    // As a new archive leaves it: open, no entries.
    state.CurrentArchivePath = archive;
    state.CurrentArchiveTitle = "a.Hox";
    w->SetMenusNewArchive();
    hoxtest::answerNextModal("OK", [this](QWidget *wnd) {
        auto *d = qobject_cast<FrmDir *>(wnd);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Add directory");
        d->DirS->setPath(path("work"));
        hoxtest::answerNextModal("Close");  // the open archive itself is logged
    });
    w->AddDirectory();
    EXPECT_EQ(rows(), QStringList({"x.txt", "y.txt"}));
    EXPECT_TRUE(w->Click18->isEnabled());
    EXPECT_TRUE(readyLights());
    EXPECT_EQ(hoxtest::answeredCount(), 2);

    // Every view shows the listed entries with their whole names.
    for (int view = 0; view < 4; ++view) {
        w->ListFiles->setView(view);
        QApplication::processEvents();
        QAbstractItemView *shown = w->ListFiles->currentView();
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = w->ListFiles->model()->index(row, 0);
            const QRect cell = shown->visualRect(index);
            EXPECT_TRUE(cell.height() > 0 && shown->viewport()->rect().intersects(cell))
                << "view " << view << " row " << row;
            EXPECT_GE(cell.width(), shown->sizeHintForIndex(index).width())
                << "view " << view << " row " << row;
        }
        hoxtest::screenshot(w.get(), QString("frmMain-view%1").arg(view));
    }
}

TEST_F(CommandsTest, AfterAnAddTheListHasTheFocusAndACurrentRowForTheArrowKeys)
{
    const QString archive = makeArchive("work/a.Hox", {"x.txt", "y.txt"});
    openArchive(archive);
    const auto current = [this] {
        return w->ListFiles->reportView()->selectionModel()->currentIndex().row();
    };
    ASSERT_EQ(current(), -1);
    // One file: the added entry is the current row, not selected; Up selects the row above.
    answerFileDialog(writeFile("data/z.txt", "zzz"), "Open");
    w->AddSingleFile();
    ASSERT_EQ(rows(), QStringList({"x.txt", "y.txt", "z.txt"}));
    QAbstractItemView *view = w->ListFiles->currentView();
    EXPECT_EQ(w->focusWidget(), view);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(w->ListFiles->selectedRow(), -1);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(w->ListFiles->selectedText(), "y.txt");

    // A folder: the list is listed anew and its first row is the current one.
    writeFile("more/m.txt", "m");
    hoxtest::answerNextModal("OK", [this](QWidget *wnd) {
        auto *d = qobject_cast<FrmDir *>(wnd);
        ASSERT_NE(d, nullptr);
        d->DirS->setPath(path("more"));
    });
    w->AddDirectory();
    ASSERT_EQ(rows().size(), 4);
    EXPECT_EQ(w->focusWidget(), w->ListFiles->currentView());
    EXPECT_EQ(current(), 0);
    QTest::keyClick(w->ListFiles->currentView(), Qt::Key_Down);
    EXPECT_EQ(w->ListFiles->selectedText(), "y.txt");
}

// Names an earlier release wrote in Windows-1252 read the same through every extract road: each
// row extracts its own entry, under the text it shows.
TEST_F(CommandsTest, EveryExtractRoadTakesTheRowsOwnEntry)
{
    const QList<QByteArray> stored = {"caf\xe9.txt", "caf\xe8.txt", "\x81.txt"};
    const QStringList shown = {"café.txt", "cafè.txt", QChar(0x81) + QString(".txt")};
    openArchive(storedArchive("arch/old.Hox", stored));
    EXPECT_EQ(rows(), shown);
    for (const char *folder : {"one/", "all/", "batch/"})
        path(folder);
    auto expectFiles = [&](const QString &folder, int count) {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(readFile(folder + "/" + shown[i]), "data of " + stored[i]) << i;
    };

    // One by one into the fixed folder, then through the Save dialog.
    state.ExtractPath = path("one");
    for (int row = 0; row < stored.size(); ++row) {
        w->ListFiles->selectRow(row);
        w->ExtractSelected();
    }
    expectFiles(path("one"), stored.size());
    state.ExtractPath.clear();
    w->ListFiles->selectRow(1);
    QString offered;
    answerFileDialog(path("saved/chosen.txt"), "Save", [&](QFileDialog *d) {
        offered = d->findChild<QLineEdit *>("fileNameEdit")->text();
    });
    w->ExtractSelected();
    EXPECT_EQ(offered, shown[1]);
    EXPECT_EQ(readFile(path("saved/chosen.txt")), "data of " + stored[1]);

    // All into the fixed folder, and all through the folder dialog.
    state.ExtractPath = path("all");
    w->ExtractAll();
    expectFiles(path("all"), stored.size());
    state.ExtractPath.clear();
    w->ExtractAll();
    folders().dialog()->DirS->setPath(path("batch"));
    hoxtest::clickButton(folders().dialog(), "OK");
    expectFiles(path("batch"), stored.size());
    EXPECT_TRUE(messages.isEmpty());
}

// Entry names are outside input: none of these may reach outside the chosen folder.
TEST_F(CommandsTest, HostileEntryNamesAreRefusedByEveryExtractCommand)
{
    const QStringList hostile = {"../evil", "/tmp/abs", "a/b", ".."};
    QList<QByteArray> names = {"good.txt"};
    for (const QString &h : hostile)
        names << h.toUtf8();
    openArchive(storedArchive("arch/bad.Hox", names));
    const QString out = path("out");
    const QStringList sentinels = {writeFile("evil", "S"), writeFile("out/tmp/abs", "S"),
                                   writeFile("out/a/b", "S")};
    const bool absBefore = QFileInfo::exists("/tmp/abs");
    auto untouched = [&] {
        for (const QString &s : sentinels)
            EXPECT_EQ(readFile(s), "S") << s.toStdString();
        EXPECT_EQ(QFileInfo::exists("/tmp/abs"), absBefore);
    };

    // The fixed folder, one entry at a time.
    state.ExtractPath = out;
    for (int row = 1; row <= hostile.size(); ++row) {
        w->ListFiles->selectRow(row);
        answerMessage("OK");
        w->ExtractSelected();
    }
    EXPECT_EQ(messages, QStringList(hostile.size(),
                                    "An error occured when trying to extract the file!"));
    untouched();

    // Every entry into the fixed folder: the safe one, then the stop at the first hostile one.
    messages.clear();
    answerMessage("OK");
    w->ExtractAll();
    EXPECT_EQ(messages, QStringList{"An error occured when trying to extract the file(s)!"});
    EXPECT_EQ(readFile(out + "/good.txt"), "data of good.txt");
    untouched();

    // The batch logs each one and goes on.
    QFile::remove(out + "/good.txt");
    state.ExtractPath.clear();
    w->ExtractAll();
    folders().dialog()->DirS->setPath(out);
    QString log;
    hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
        if (auto *e = qobject_cast<FrmErrors *>(wnd))
            log = e->Log();
    });
    hoxtest::clickButton(folders().dialog(), "OK");
    QString expected;
    for (const QString &h : hostile)
        expected += "\r\n" + h + extractReason;
    EXPECT_EQ(log, expected);
    EXPECT_EQ(readFile(out + "/good.txt"), "data of good.txt");
    untouched();

    // The Save dialog still offers the name; the user's choice decides where it goes.
    QString offered;
    w->ListFiles->selectRow(1);
    answerFileDialog(out + "/chosen", "Save", [&](QFileDialog *d) {
        offered = d->findChild<QLineEdit *>("fileNameEdit")->text();
    });
    w->ExtractSelected();
    EXPECT_EQ(offered, "../evil");
    EXPECT_EQ(readFile(out + "/chosen"), "data of ../evil");
    untouched();
}

// What the commands replace and clear: an existing destination is replaced by the entry (also
// after the Save dialog's own question), New Archive empties the list of the archive that was
// open, Add and Open end the start-up rule and Open ends the rows added by the drop handler.
TEST_F(CommandsTest, ReplacedFilesAndClearedState)
{
    const QString archive = makeArchive("arch/r.Hox", {"a.txt", "b.txt"});
    openArchive(archive);
    const QString out = path("out");
    writeFile("out/chosen.txt", "an older, longer file");
    w->ListFiles->selectRow(0);
    answerFileDialog(out + "/chosen.txt", "Save", [](QFileDialog *) {
        hoxtest::answerNextModal("Yes");  // the dialog's replace question
    });
    w->ExtractSelected();
    EXPECT_EQ(readFile(out + "/chosen.txt"), "data of a.txt");

    writeFile("all/a.txt", "old a, longer than the new one");
    writeFile("all/b.txt", "old b, longer than the new one");
    state.ExtractPath = path("all");
    w->ExtractAll();
    EXPECT_EQ(readFile(path("all/a.txt")), "data of a.txt");
    EXPECT_EQ(readFile(path("all/b.txt")), "data of b.txt");
    state.ExtractPath.clear();

    state.StartedFromCommandLine = vbTrue;
    state.RowOnAdd = vbTrue;
    answerFileDialog(archive, "Open");
    w->OpenArchive();
    EXPECT_EQ(state.StartedFromCommandLine, vbFalse);
    EXPECT_EQ(state.RowOnAdd, vbFalse);

    state.StartedFromCommandLine = vbTrue;
    answerFileDialog(writeFile("in/c.txt", "c"), "Open");
    w->AddSingleFile();
    EXPECT_EQ(state.StartedFromCommandLine, vbFalse);
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt", "c.txt"}));

    answerFileDialog(path("arch") + "/fresh", "Save", [](QFileDialog *) {
        hoxtest::answerNextModal("OK");  // the new-archive dialog
    });
    w->NewArchive();
    EXPECT_EQ(state.CurrentArchivePath, path("arch/fresh.Hox"));
    EXPECT_EQ(w->ListFiles->count(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// A file the engine refuses for a rule of its own is named in a message; the archive stays as
// it was and the window is ready again. So is it after a batch in which every file failed.
TEST_F(CommandsTest, AnAddRefusedForARuleOfOursIsReported)
{
    const QString archive = makeArchive("arch/n.Hox", {"a.txt"});
    openArchive(archive);
    const QByteArray before = readFile(archive);
    const QString odd = writeFile("in/odd\\name.txt", "odd");
    answerFileDialog(odd, "Open", [this](QFileDialog *) { answerMessage("OK"); });
    w->AddSingleFile();
    EXPECT_EQ(messages, QStringList{"Error, could not add (" + odd
                                    + ") to the archive: its name cannot be kept in an archive."});
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(rows(), QStringList{"a.txt"});
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(busyClosed());
    EXPECT_TRUE(w->isEnabled());

    hoxtest::answerNextModal("OK", [this](QWidget *wnd) {
        auto *d = qobject_cast<FrmDir *>(wnd);
        ASSERT_NE(d, nullptr);
        d->DirS->setPath(path("in"));
        hoxtest::answerNextModal("Close");  // the error list
    });
    w->AddDirectory();
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(busyClosed());
    EXPECT_TRUE(w->isEnabled());
}

// Links in the extraction folder at the entries' names: both extract-all roads write every
// entry as a file of its own, and nothing outside the folder is made or changed.
TEST_F(CommandsTest, ExtractAllNeverWritesThroughALink)
{
    openArchive(makeArchive("arch/l.Hox", {"dangling", "empty", "full"}));
    const QString outside = path("outside");
    for (const bool throughTheDialog : {false, true}) {
        SCOPED_TRACE(throughTheDialog ? "folder dialog" : "fixed folder");
        const QString folder = path(throughTheDialog ? "dialog" : "fixed");
        ASSERT_TRUE(QDir().mkpath(folder));
        QDir(outside).removeRecursively();
        writeFile("outside/empty", "");
        writeFile("outside/full", "keep me");
        for (const char *name : {"dangling", "empty", "full"}) {
            const QString target = outside + "/" + (name == QString("dangling") ? "new" : name);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(folder + "/" + name).constData()), 0);
        }
        if (throughTheDialog) {
            state.ExtractPath.clear();
            w->ExtractAll();
            ASSERT_NE(folders().dialog(), nullptr);
            folders().dialog()->DirS->setPath(folder);
            hoxtest::clickButton(folders().dialog(), "OK");
        } else {
            state.ExtractPath = folder;
            w->ExtractAll();
        }
        for (const char *name : {"dangling", "empty", "full"}) {
            EXPECT_FALSE(QFileInfo(folder + "/" + name).isSymLink()) << name;
            EXPECT_EQ(readFile(folder + "/" + name), "data of " + QByteArray(name)) << name;
        }
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"empty", "full"}));
        EXPECT_EQ(readFile(outside + "/empty"), "");
        EXPECT_EQ(readFile(outside + "/full"), "keep me");
        EXPECT_TRUE(messages.isEmpty());
    }
}

// A full disk while an entry is extracted over an older file, for every kind of archive and each
// extract road: the older file stays byte for byte, nothing is left beside it, and the message
// names the file and the cause before the command's own text (the folder dialog logs the entry).
TEST_F(CommandsTest, AFullDiskLeavesTheOlderFileAndNamesIt)
{
    const QByteArray entryBytes = kvltest::noiseBytes(250000, 3);
    const QByteArray oldBytes = "an older a.txt";
    enum Road { All, Selected, Dialog };
    const struct {
        const char *what;
        Road road;
        QString last;  // the command's own message
    } roads[] = {
        {"Extract All", All, "An error occured when trying to extract the file(s)!"},
        {"Extract Selected", Selected, "An error occured when trying to extract the file!"},
        {"folder dialog", Dialog, QString()},
    };
    int n = 0;
    for (const kvl::ArchiveKind kind : {kvl::ArchiveKind::Plain, kvl::ArchiveKind::Compressed,
                                        kvl::ArchiveKind::Encrypted, kvl::ArchiveKind::Swap}) {
        const QString archive = path(QString("arch/k%1.Hox").arg(int(kind)));
        FakeArchiveWindow fake(&state);
        ASSERT_TRUE(KvlCreate(state, fake, [&] { state.NewArchiveType = int16_t(kind); },
                              archive));
        ASSERT_TRUE(KvlAdd(state, fake, archive, writeFile("src/a.txt", entryBytes), "a.txt"));
        openArchive(archive);
        for (const auto &r : roads) {
            SCOPED_TRACE(std::string(r.what) + ", kind " + std::to_string(int(kind)));
            const QString folder = path(QString("out%1").arg(++n));
            writeFile(QString("out%1/a.txt").arg(n), oldBytes);
            messages.clear();
            QString log;
            if (r.road == Dialog) {
                state.ExtractPath.clear();
                w->ExtractAll();
                ASSERT_NE(folders().dialog(), nullptr);
                folders().dialog()->DirS->setPath(folder);
                hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
                    if (auto *e = qobject_cast<FrmErrors *>(wnd))
                        log = e->Log();
                });
                vb::faults::failNthWrite(1);
                hoxtest::clickButton(folders().dialog(), "OK");
            } else {
                state.ExtractPath = folder;
                answerMessage("OK");
                answerMessage("OK");
                w->ListFiles->selectRow(0);
                vb::faults::failNthWrite(1);
                r.road == All ? w->ExtractAll() : w->ExtractSelected();
            }
            vb::faults::reset();
            EXPECT_EQ(readFile(folder + "/a.txt"), oldBytes);
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                             | QDir::NoDotAndDotDot),
                      QStringList{"a.txt"});
            if (r.road == Dialog) {
                EXPECT_EQ(log, "\r\na.txt" + extractReason);
                EXPECT_TRUE(messages.isEmpty());
            } else {
                EXPECT_EQ(messages, QStringList({"Error, could not extract (a.txt) to (" + folder
                                                     + "/a.txt): Disk full.",
                                                 r.last}));
            }
            EXPECT_TRUE(restored());
        }
    }
}

// Another window is adding to the open archive (it holds the archive's exclusive lock): the
// extract and add commands are refused with their messages, and nothing is written.
TEST_F(CommandsTest, AnArchiveAnotherWindowIsAddingToIsRefused)
{
    const QString archive = makeArchive("arch/busy.Hox", {"a.txt", "b.txt"});
    openArchive(archive);
    const QByteArray before = readFile(archive);
    kvllock::ArchiveLock otherWindow;
    ASSERT_EQ(otherWindow.take(archive, kvllock::Mode::Exclusive), kvllock::Outcome::Held);
    ASSERT_TRUE(QDir().mkpath(path("fixed")) && QDir().mkpath(path("dialog")));

    state.ExtractPath = path("fixed");
    answerMessage("OK", [this] { answerMessage("OK"); });
    w->ExtractAll();
    EXPECT_EQ(messages, (QStringList{kvllock::busyText(archive),
                                     "An error occured when trying to extract the file(s)!"}));
    EXPECT_TRUE(QDir(path("fixed")).isEmpty());

    messages.clear();
    state.ExtractPath.clear();
    w->ExtractAll();
    folders().dialog()->DirS->setPath(path("dialog"));
    QString log;
    hoxtest::answerNextModal("Close", [&](QWidget *wnd) {
        if (auto *e = qobject_cast<FrmErrors *>(wnd))
            log = e->Log();
    });
    hoxtest::clickButton(folders().dialog(), "OK");
    EXPECT_EQ(log, "\r\na.txt" + extractReason + "\r\nb.txt" + extractReason);
    EXPECT_TRUE(QDir(path("dialog")).isEmpty());

    // Add, Delete and Rename are refused with the reason, and the window keeps the archive
    // and its rows: the refused add does not list it anew.
    const QString busy = "the archive is in use by another Kordavel window. Please try again "
                         "when it has finished.";
    const QString file = writeFile("in/c.txt", "c");
    messages.clear();
    answerFileDialog(file, "Open", [this](QFileDialog *) { answerMessage("OK"); });
    w->AddSingleFile();
    answerMessage("Yes", [this] { answerMessage("OK"); });
    w->DeleteArchive();
    ReNameArch rename(w->session(), *w, w->CommonDialog.FileName, w.get());
    rename.NewName->setText("renamed");
    answerMessage("OK");
    rename.OKCmd->click();
    EXPECT_EQ(messages, (QStringList{"Error, could not add (" + file + ") to the archive: " + busy,
                                     "Are you sure you want to delete this archive?",
                                     "Error, Could not delete archive: " + busy,
                                     "Error, could not Rename file: " + busy}));
    EXPECT_EQ(readFile(archive), before);
    EXPECT_FALSE(QFile::exists(path("arch/renamed.Hox")));
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt"}));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(busyClosed());

    // Refresh says why it cannot list the archive now, and keeps it.
    messages.clear();
    answerMessage("OK");
    w->RefreshArchive();
    EXPECT_EQ(messages, QStringList{"The archive (" + archive + ") is in use by another "
                                    "Kordavel window. Please try again when it has finished."});
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt"}));

    // Once the other window is done, the archive opens and takes the file.
    otherWindow.release();
    messages.clear();
    openArchive(archive);
    answerFileDialog(file, "Open");
    w->AddSingleFile();
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

// An archive just opened has no row selected: every command of the selected row then does
// nothing harmful. Only Quick View speaks (its one message); nothing is written and the
// program runs on.
TEST_F(CommandsTest, RowCommandsWithNoRowSelectedLeaveTheProgramRunning)
{
    ASSERT_TRUE(QDir().mkpath(path("fixed")));
    state.ExtractPath = path("fixed");
    openArchive(makeArchive("arch/one.Hox", {"only.txt"}));
    ASSERT_EQ(w->ListFiles->selectedRow(), -1);
    for (QAction *command : {w->Click18, w->Click20, w->Click23}) {
        SCOPED_TRACE(command->objectName().toStdString());
        EXPECT_TRUE(command->isEnabled());
        command->trigger();
    }
    emit w->FileInfoPic->clicked();
    emit w->ListFiles->doubleClicked();
    EXPECT_EQ(messages, QStringList());
    state.QuickViewProgram = "true";
    answerMessage("OK");
    w->Click21->trigger();
    EXPECT_EQ(messages, QStringList{"Error, could not open file to view. If the error persists "
                                    "check the QuickView options, the working folder or the "
                                    "quickview aplication path maybe incorrect."});
    EXPECT_TRUE(endCodes.empty());
    EXPECT_TRUE(QDir(path("fixed")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(state.TempFolder + "/only.txt"));
    EXPECT_EQ(rows(), QStringList{"only.txt"});
    EXPECT_TRUE(restored());
}

TEST_F(CommandsTest, RefreshListsTheArchiveAgainOrClosesOneThatIsGone)
{
    const QString archive = makeArchive("arch/r.Hox", {"one.txt"});
    openArchive(archive);
    // Another program added an entry: the refresh shows it.
    FakeArchiveWindow fake(&state);
    ASSERT_TRUE(KvlAdd(state, fake, archive, writeFile("src/late.bin", "late"), "late.txt"));
    w->Click233->trigger();
    EXPECT_EQ(rows(), QStringList({"one.txt", "late.txt"}));
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(messages.isEmpty());

    // Deleted outside the program: the engine's message, then the refresh's, then no archive.
    ASSERT_TRUE(QFile::remove(archive));
    answerMessage("OK", [this] { answerMessage("OK"); });
    w->Click233->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], "Their seems to be a problem with refreshing and re-opening the "
                           "current archive.");
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
    EXPECT_TRUE(readyLights());
}

// The help program is started beside the program with an argument vector; without it, the
// one message.
TEST_F(CommandsTest, HelpStartsTheHelpProgramOrSaysItIsMissing)
{
    setEnv("HOXLEY_PROGRAM_DIR", path("program folder/"));
    answerMessage("OK");
    w->Click29->trigger();
    EXPECT_EQ(messages, QStringList{"Error, Help topics could not be found."});

    const QString helper = writeFile("program folder/Wayfinder",
                                     "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$0.log\"\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w->Click25->trigger();
    w->Click29->trigger();
    const QString log = helper + ".log";
    // Both runs write their switch; the order of two detached programs is not fixed.
    for (int i = 0; i < 500 && readFile(log).size() < 10; ++i)
        usleep(10000);
    const QByteArray written = readFile(log);
    EXPECT_EQ(written.size(), 10) << written.constData();
    EXPECT_TRUE(written.contains("-Srh|") && written.contains("-Cnt|")) << written.constData();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(CommandsTest, CompressionOptionsSetTheLevelFromTheMenuAndTheToolImage)
{
    setEnv("HOXLEY_PROGRAM_DIR", path("program/"));
    state.CompressionLevel = -1;
    hoxtest::answerNextModal("OK", [](QWidget *d) {
        ASSERT_NE(qobject_cast<FrmCompression *>(d), nullptr);
        ASSERT_EQ(d->parentWidget(), nullptr) << "without an owner";
        d->findChild<QRadioButton *>("CmOpt01_0")->setChecked(true);
    });
    // Both are on while a compressed archive is open.
    w->Click232->setEnabled(true);
    w->Click232->trigger();
    EXPECT_EQ(state.CompressionLevel, 9);

    hoxtest::answerNextModal("OK", [](QWidget *d) {
        d->findChild<QRadioButton *>("CmOpt01_4")->setChecked(true);
    });
    w->CompressPic->setToolEnabled(true);
    emit w->CompressPic->clicked();
    EXPECT_EQ(state.CompressionLevel, 1);
}

// Exit while a long Extract All runs (the main window's close, the way to it while the window
// is disabled) is answered between two entries, while the batch still runs, not once it is
// over: 2,000 entries of one name (each replacing the one before), into the fixed folder and
// through the folder dialog alike.
TEST_F(CommandsTest, ALongExtractAllAnswersExitBetweenEntries)
{
    openArchive(storedArchive("arch/long.Hox", QList<QByteArray>(2000, "same.txt")));
    const QString target = path("out");
    ASSERT_TRUE(QDir().mkpath(target));
    for (const bool throughDialog : {false, true}) {
        SCOPED_TRACE(throughDialog ? "through the folder dialog" : "into the fixed folder");
        // Whether the batch still ran when the end came.
        std::optional<bool> busyAtEnd;
        vb::setEndProcessHook([&](int code) {
            endCodes.push_back(code);
            if (!busyAtEnd)
                busyAtEnd = !w->isEnabled() && w->busyWindow.form().isVisible();
        });
        bool closed = false;
        QTimer exit;
        QObject::connect(&exit, &QTimer::timeout, [&] {
            if (!closed && !w->isEnabled()) {
                closed = true;
                w->close();
            }
        });
        exit.start(1);
        if (throughDialog) {
            state.ExtractPath.clear();
            w->ExtractAll();
            folders().dialog()->DirS->setPath(target);
            hoxtest::clickButton(folders().dialog(), "OK");
        } else {
            state.ExtractPath = target;
            w->ExtractAll();
        }
        EXPECT_EQ(endCodes, std::vector<int>{0});
        EXPECT_EQ(busyAtEnd, std::optional<bool>(true));
        EXPECT_EQ(readFile(target + "/same.txt"), "data of same.txt");
        endCodes.clear();
    }
}
