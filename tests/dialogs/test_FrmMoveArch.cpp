/*
 * Runs the move, copy and rename archive dialogs against a temporary folder, the way a user would:
 * it fills their boxes and clicks their buttons, then checks the bytes on disk, the program state
 * and the message-box calls that the fake window recorded. Before each test the ArchiveFileTest
 * fixture writes a known archive to arch/old.Hox and points the current archive path, its title
 * and the Open and Save dialog's file name at it. After each test it restores the working folder
 * and expects hoxtest::answerFailures() to report nothing. Some tests call
 * archivefile::copyArchive directly, with its two callbacks, to look at locking and at paths that
 * are not UTF-8.
 */
#include "dialogs/FrmCopyArch.h"
#include "dialogs/FrmMoveArch.h"
#include "dialogs/ReNameArch.h"

#include "ArchiveDialogTest.h"
#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ArchiveSession.h"
#include "archive/KvlLock.h"
#include "common/ProgramState.h"
#include "common/mdbMsgBox.h"
#include "dialogs/ArchiveFileCopy.h"
#include "dialogs/FrmDir.h"
#include "platform/dialogs/DirListBox.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Faults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include <sys/stat.h>

// Lets googletest print a QString in a failed expectation as quoted text; googletest finds this
// overload by name lookup on the argument's type.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every byte value, a few times over, so a copy that drops or changes any shows.
QByteArray archiveBytes()
{
    // The six header characters come first, then the generated bytes; the archive tests compare
    // against this whole array.
    QByteArray bytes("KVL5.0");
    // The loop runs 3 * 65536 + 17 = 196625 times. Since 7 and 256 share no factor, i * 7 % 256
    // visits all 256 values once every 256 steps; for example, i = 37 gives 259 % 256 = 3. The
    // length is not a multiple of 65536, so a copier that works in 64 KiB blocks ends on a short
    // block.
    for (int i = 0; i < 3 * 65536 + 17; ++i)
        bytes += char(i * 7 % 256);
    return bytes;
}

QStringList namesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover file whose name starts with a dot
    // still fails the exact-list checks. QDir::Files keeps folders and the dot entries out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

dev_t deviceOf(const QString &path)
{
    // If stat fails, the result is dev_t(-1), so two paths that both fail compare equal and the
    // cross-device test skips.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// Fixture shared by every test here. Each test starts with a fresh archive holding the bytes
// member, and the forms are built against the fixture's session, main window, folders and owner.
class ArchiveFileTest : public ArchiveDialogTest {
protected:
    void SetUp() override
    {
        ArchiveDialogTest::SetUp();
        // Tests compare the disk against this member. The full-disk test replaces it with a larger
        // archive.
        bytes = archiveBytes();
        archive = writeFile("arch/old.Hox", bytes);
        state.CurrentArchivePath = archive;
        state.CurrentArchiveTitle = "old.Hox";
        dialogFileName = archive;
        // Saved because one test changes the process's working folder, and later tests resolve
        // relative names against it.
        saved = QDir::currentPath();
    }
    void TearDown() override
    {
        // Restores the working folder first, so nothing after it resolves paths against a folder
        // from the test.
        QDir::setCurrent(saved);
        // Delivers pending events before checking that every queued modal answer was used.
        QApplication::processEvents();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    template<typename Form>
    std::unique_ptr<Form> folderForm()
    {
        // Both folder forms take the same arguments. The form changes dialogFileName in place, as
        // the move test's check that it now names the target shows.
        return std::make_unique<Form>(session, main, folders, dialogFileName, &owner);
    }
    std::unique_ptr<ArchiveFolderForm> moveOrCopyForm(bool move)
    {
        // Returns the shared base, so one loop body can drive either form.
        if (move)
            return folderForm<FrmMoveArch>();
        return folderForm<FrmCopyArch>();
    }
    std::unique_ptr<ReNameArch> renameForm()
    {
        return std::make_unique<ReNameArch>(session, main, dialogFileName, &owner);
    }
    // The archive is where it was, as it was, and the program still has it there.
    void expectArchiveUntouched()
    {
        EXPECT_EQ(readFile(archive), bytes);
        EXPECT_EQ(state.CurrentArchivePath, archive);
        EXPECT_EQ(dialogFileName, archive);
        EXPECT_EQ(state.CurrentArchiveTitle, "old.Hox");
    }

    QString dialogFileName;  // the file name of the main window's Open and Save dialog
    // The content the archive on disk must still have, or that a copy must have.
    QByteArray bytes;
    // archive is the archive's absolute path from SetUp; saved is the working folder at SetUp.
    QString archive, saved;
};

TEST_F(ArchiveFileTest, MoveThroughTheFolderDialogKeepsEveryByteAndTheArchiveOpenThere)
{
    const QString folder = path("moved");
    QDir().mkpath(folder);
    auto form = folderForm<FrmMoveArch>();
    // The caption carries the current archive title, and CurArchPath shows only the archive's
    // folder with a trailing separator.
    EXPECT_EQ(form->windowTitle(), "Move Archive (old.Hox)");
    EXPECT_EQ(form->CurArchPath->text(), path("arch") + "/");
    EXPECT_TRUE(form->CurArchPath->isReadOnly());
    EXPECT_TRUE(form->NewArchLoc->isReadOnly());
    hoxtest::screenshot(form.get(), "FrmMoveArch");
    // Browse opens a modal FrmDir. The queued handler picks the folder in its list and the answer
    // closes it with OK, so the click returns with NewArchLoc filled in.
    hoxtest::answerNextModal("OK", [&](QWidget *w) {
        auto *dir = qobject_cast<FrmDir *>(w);
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(dir->windowTitle(), "Move archive to folder");
        dir->DirS->setPath(folder);
    });
    form->NBrowse->click();
    // The folder dialog serves several callers, and this field tells it which one its choice is
    // for.
    EXPECT_EQ(state.FolderBrowseTarget, FolderTargetMoveArchive);
    EXPECT_EQ(form->NewArchLoc->text(), folder);
    form->OKCmd->click();

    const QString target = folder + "/old.Hox";
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // After the move, the target has every byte, the source is gone, and the program, the open
    // dialog's name and the title all follow the file.
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(state.CurrentArchivePath, target);
    EXPECT_EQ(dialogFileName, target);
    EXPECT_EQ(state.CurrentArchiveTitle, "old.Hox");
    // Exactly one name, so no temporary or partial file is left beside the target.
    EXPECT_EQ(namesIn(folder), QStringList{"old.Hox"});
}

TEST_F(ArchiveFileTest, CopyLeavesTheArchiveOpenWhereItWasBesideAnExactDuplicate)
{
    const QString folder = path("copies");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(archive).constData(), 0640);
    auto form = folderForm<FrmCopyArch>();
    EXPECT_EQ(form->windowTitle(), "Copy Archive (old.Hox)");
    form->NewArchLoc->setText(folder + "/");  // a folder ending in a separator gets no second
    form->OKCmd->click();
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_EQ(readFile(folder + "/old.Hox"), bytes);
    EXPECT_EQ(QFileInfo(folder + "/old.Hox").permissions(), QFileInfo(archive).permissions());
    expectArchiveUntouched();
    EXPECT_EQ(namesIn(folder), QStringList{"old.Hox"});
}

TEST_F(ArchiveFileTest, WithoutAFolderTheDialogSaysSoAndStaysOpen)
{
    auto move = folderForm<FrmMoveArch>();
    move->OKCmd->click();
    // Result 0 means the dialog was neither accepted nor rejected: the refusal leaves it open for
    // another try.
    EXPECT_EQ(move->result(), 0);
    auto copy = folderForm<FrmCopyArch>();
    copy->OKCmd->click();
    EXPECT_EQ(copy->result(), 0);
    // Both refusals go through ShowMessage, and the recorded call carries the text and the two
    // numbers passed with it.
    EXPECT_EQ(window.calls, QStringList({
        "ShowMessage(You must enter a path to move the archive to.|0|3)",
        "ShowMessage(You must enter a path to copy the archive to.|0|3)"}));
    expectArchiveUntouched();
}

TEST_F(ArchiveFileTest, MoveOrCopyOntoTheArchiveItselfFailsAndKeepsIt)
{
    // The archive's own folder, and the same folder through a link: the same file either way.
    QFile::link(path("arch"), root() + "/alias");
    // Each folder is tried with both forms, four runs in all. Each run expects a single failure
    // message and an untouched archive.
    for (const QString &folder : {path("arch"), root() + "/alias"}) {
        for (bool move : {true, false}) {
            window.messages.clear();
            std::unique_ptr<ArchiveFolderForm> form = moveOrCopyForm(move);
            form->NewArchLoc->setText(folder);
            form->OKCmd->click();
            ASSERT_EQ(window.messages.size(), 1) << folder.toStdString();
            EXPECT_TRUE(window.messages[0].startsWith(
                move ? "Error, could not move the archive to (" : "Error, could not copy"));
            EXPECT_TRUE(window.calls.last().endsWith("|0|0)"));
            // Unlike a refusal, a failed move or copy still closes the dialog as accepted.
            EXPECT_EQ(form->result(), QDialog::Accepted);
            expectArchiveUntouched();
            // The archive's folder still holds only the archive, so the failed attempt created no
            // second file there.
            EXPECT_EQ(namesIn(path("arch")), QStringList{"old.Hox"});
        }
    }
}

TEST_F(ArchiveFileTest, AFailedCopyLeavesNothingAndDeletesNothing)
{
    auto form = folderForm<FrmMoveArch>();
    // The target's parent folder does not exist, so the copy step fails. Because this is a move,
    // the check that follows shows the source is not deleted after a failed copy.
    form->NewArchLoc->setText(path("nowhere") + "/missing");
    form->OKCmd->click();
    ASSERT_EQ(window.messages.size(), 1);
    expectArchiveUntouched();
    EXPECT_FALSE(QFileInfo::exists(path("nowhere") + "/missing"));
}

TEST_F(ArchiveFileTest, AnotherFileOfTheNameIsReplacedOnlyWhenTheUserAgrees)
{
    const QString folder = path("other");
    const QString other = writeFile("other/old.Hox", "someone else's file");
    // No comes first, so the Yes case still finds the other file in place and actually replaces
    // it.
    const struct { int16_t answer; bool replaced; } cases[] = {
        {msgbox::AnswerNo, false}, {msgbox::AnswerYes, true},
    };
    for (const auto &c : cases) {
        window.calls.clear();
        state.MessageResult = c.answer;  // the answer the message box gives
        auto form = folderForm<FrmCopyArch>();
        form->NewArchLoc->setText(folder);
        form->OKCmd->click();
        ASSERT_EQ(window.calls.size(), 1);
        // The prompt names the existing file's full path and, unlike the error messages, is shown
        // with 2 and 1.
        EXPECT_EQ(window.calls[0], "ShowMessage(The file (" + other
                                       + ") already exists. Do you want to replace it?|2|1)");
        // After No, the other file keeps its text; after Yes, it holds the archive's bytes. Either
        // way the folder ends with the one name.
        EXPECT_EQ(readFile(other), c.replaced ? bytes : QByteArray("someone else's file"));
        expectArchiveUntouched();
        EXPECT_EQ(namesIn(folder), QStringList{"old.Hox"});
    }
}

TEST_F(ArchiveFileTest, ALinkOfTheTargetsNameIsReplacedNeverWrittenThrough)
{
    const QString elsewhere = writeFile("elsewhere/keep.txt", "keep me");
    QDir().mkpath(path("links"));
    // The target name is a symbolic link to a file elsewhere that must not change.
    QFile::link(elsewhere, path("links") + "/old.Hox");
    state.MessageResult = msgbox::AnswerYes;
    auto form = folderForm<FrmCopyArch>();
    form->NewArchLoc->setText(path("links"));
    form->OKCmd->click();
    EXPECT_EQ(readFile(elsewhere), "keep me");
    // Agreeing to replace swaps the link for a regular file, rather than writing the archive into
    // the file the link points to.
    EXPECT_FALSE(QFileInfo(path("links") + "/old.Hox").isSymLink());
    EXPECT_EQ(readFile(path("links") + "/old.Hox"), bytes);
}

TEST_F(ArchiveFileTest, AnArchiveInUseIsNotCopiedAndTheLockIsHeldThroughout)
{
    {
        // A second holder of a shared lock makes the archive busy for the move. The block ends
        // before the direct copy below, releasing this lock.
        kvllock::ArchiveLock other;
        ASSERT_EQ(other.take(archive, kvllock::Mode::Shared), kvllock::Outcome::Held);
        auto form = folderForm<FrmMoveArch>();
        form->NewArchLoc->setText(path("dest"));
        QDir().mkpath(path("dest"));
        form->OKCmd->click();
        ASSERT_EQ(window.messages.size(), 1);
        // The failure message includes the lock's busy reason, and nothing reaches the destination
        // folder.
        EXPECT_TRUE(window.messages[0].contains(kvllock::busyReason()))
            << window.messages[0].toStdString();
        expectArchiveUntouched();
        EXPECT_EQ(namesIn(path("dest")), QStringList());
    }
    // While the copy runs nobody else gets the archive, not even to read it.
    writeFile("dest/old.Hox", "in the way");
    // Starts as Held so that, if the callback is never called, the Busy check below fails.
    kvllock::Outcome during = kvllock::Outcome::Held;
    const auto result = archivefile::copyArchive(
        archive, path("dest") + "/old.Hox", true,
        [&](const QString &) {
            kvllock::ArchiveLock other;
            during = other.take(archive, kvllock::Mode::Shared);
            // Returning true agrees to replace the file in the way.
            return true;
        },
        [&] {
            // A shared lock on the finished target can be taken here, so the copy does not keep
            // the target locked when it calls this.
            kvllock::ArchiveLock other;
            EXPECT_EQ(other.take(path("dest") + "/old.Hox", kvllock::Mode::Shared),
                      kvllock::Outcome::Held);
        });
    EXPECT_EQ(result.outcome, archivefile::Outcome::Copied);
    EXPECT_EQ(during, kvllock::Outcome::Busy);
    EXPECT_FALSE(QFile::exists(archive));
}

// The disk fills at each write of the copy (two pieces): the failure names the cause, the
// archive stays where and as it was, open, and nothing is left in the target's folder.
TEST_F(ArchiveFileTest, AFullDiskDuringTheCopyLeavesTheArchiveAndNothingElse)
{
    // 8 × 196631 = 1,573,048 bytes, which the comment above says the copy writes in two pieces.
    bytes = archiveBytes().repeated(8);  // over 1 MiB
    // Overwrites the archive from SetUp, so the on-disk archive matches the larger bytes member.
    writeFile("arch/old.Hox", bytes);
    QDir().mkpath(path("full"));
    // All four combinations run: copy and move, each failing on the first and on the second write.
    for (bool move : {false, true}) {
        for (int failing : {1, 2}) {
            SCOPED_TRACE((move ? "move, write " : "copy, write ") + std::to_string(failing));
            window.messages.clear();
            std::unique_ptr<ArchiveFolderForm> form = moveOrCopyForm(move);
            form->NewArchLoc->setText(path("full"));
            // Makes the given write fail as a full disk. It is reset straight after the click so
            // the checks, and later runs, write normally.
            vb::faults::failNthWrite(failing);
            form->OKCmd->click();
            vb::faults::reset();
            EXPECT_EQ(window.messages,
                      QStringList{QString("Error, could not %1 the archive to (%2/old.Hox): "
                                          "Disk full.")
                                      .arg(move ? "move" : "copy", path("full"))});
            expectArchiveUntouched();
            // Neither the failed target nor any temporary file is left in the target folder, and
            // the archive's folder has only the archive.
            EXPECT_EQ(namesIn(path("full")), QStringList());
            EXPECT_EQ(namesIn(path("arch")), QStringList{"old.Hox"});
        }
    }
}

TEST_F(ArchiveFileTest, MoveAcrossFileSystemsKeepsEveryByte)
{
    // A folder under /dev/shm is often on a different file system from the test root. A move there
    // cannot be done with a plain rename, which fails across file systems, so the bytes must be
    // copied.
    QTemporaryDir shm("/dev/shm/hoxley-move-XXXXXX");
    // If the folder cannot be made, or turns out to share the archive's device, the case this test
    // is about does not arise, so it skips.
    if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(archive))
        GTEST_SKIP() << "no second file system here";
    auto form = folderForm<FrmMoveArch>();
    form->NewArchLoc->setText(shm.path());
    form->OKCmd->click();
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_EQ(readFile(shm.path() + "/old.Hox"), bytes);
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(state.CurrentArchivePath, shm.path() + "/old.Hox");
    EXPECT_EQ(namesIn(shm.path()), QStringList{"old.Hox"});
}

TEST_F(ArchiveFileTest, RenameKeepsTheLastExtensionAndShowsTheNewTitle)
{
    // Traced: "old.Hox" shows current "old", and "new.two" becomes "new.two.Hox". For "a.b.Hox"
    // the box shows "a", yet "x" becomes "x.Hox". A title without a dot gives the caption
    // "<Archive>", an empty current name, and "n".
    const struct { const char *title, *caption, *current, *newName, *result; } cases[] = {
        {"old.Hox", "Rename Archive (old.Hox)", "old", "new.two", "new.two.Hox"},
        {"a.b.Hox", "Rename Archive (a.b.Hox)", "a", "x", "x.Hox"},
        {"plain", "Rename Archive (<Archive>)", "", "n", "n."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case writes its own file in ren/ and points the program at it, so the cases do not
        // depend on each other.
        const QString from = writeFile(QString("ren/") + c.title, bytes);
        state.CurrentArchivePath = from;
        state.CurrentArchiveTitle = c.title;
        // A successful rename refreshes the main window's archive status exactly once.
        const int statusBefore = main.archiveStatusCount;
        auto form = renameForm();
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->CurName->text(), c.current);
        if (QString(c.title) == "old.Hox")
            hoxtest::screenshot(form.get(), "ReNameArch");
        form->NewName->setText(c.newName);
        form->OKCmd->click();
        const QString to = path("ren") + "/" + c.result;
        EXPECT_EQ(window.messages, QStringList());
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(readFile(to), bytes);
        EXPECT_FALSE(QFile::exists(from));
        EXPECT_EQ(state.CurrentArchivePath, to);
        // The Open and Save dialog's file name follows the rename, just as it follows a move.
        EXPECT_EQ(dialogFileName, to);
        EXPECT_EQ(state.CurrentArchiveTitle, c.result);
        EXPECT_EQ(main.archiveStatusCount, statusBefore + 1);
    }
}

TEST_F(ArchiveFileTest, RenameRefusalsKeepTheArchiveAsItWas)
{
    // The first four cases show a message and leave the dialog open. The fifth repeats the name
    // the box already shows, "old", and the dialog closes without a message or any change.
    const struct { const char *newName, *message; bool staysOpen; } cases[] = {
        {"", "You must enter a new name for the archive before clicking OK.", true},
        {"a:b", "Error, invalid new archive name. Found invalid characters.", true},
        {"say\"hi", "Error, invalid new archive name. Found invalid characters.", true},
        {"sub/dir", "Error, invalid new archive name. Found invalid characters.", true},
        {"old", nullptr, false},  // the current name: the dialog only closes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.newName);
        window.calls.clear();
        auto form = renameForm();
        form->NewName->setText(c.newName);
        form->OKCmd->click();
        EXPECT_EQ(window.calls, c.message ? QStringList{QString("ShowMessage(") + c.message
                                                        + "|0|0)"}
                                          : QStringList());
        EXPECT_EQ(form->result(), c.staysOpen ? 0 : int(QDialog::Accepted));
        expectArchiveUntouched();
    }
    // No case here reached a rename, so the status was never refreshed.
    EXPECT_EQ(main.archiveStatusCount, 0);
}

TEST_F(ArchiveFileTest, RenameOntoItselfFailsAndLeavesTheArchiveByteIdenticalAndOpen)
{
    const QString from = writeFile("arch/a.b.Hox", bytes);
    state.CurrentArchivePath = from;
    state.CurrentArchiveTitle = "a.b.Hox";
    auto form = renameForm();
    // CurName shows "a" here, so "a.b" passes as a different name. With the last extension added
    // it becomes "a.b.Hox", the archive's own name, and the rename fails.
    form->NewName->setText("a.b");
    form->OKCmd->click();
    EXPECT_EQ(window.messages, QStringList{"Error, could not Rename file."});
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(readFile(from), bytes);
    EXPECT_EQ(state.CurrentArchivePath, from);
    EXPECT_EQ(state.CurrentArchiveTitle, "a.b.Hox");
    // The archive from SetUp is still beside it, and no third file was made.
    EXPECT_EQ(namesIn(path("arch")), QStringList({"a.b.Hox", "old.Hox"}));
}

TEST_F(ArchiveFileTest, EnterInTheNewNameActsAsOk)
{
    auto form = renameForm();
    form->NewName->setText("fresh");
    // Return pressed in the new-name box acts as the OK button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(form->NewName, &enter);
    // "fresh" gets the archive's extension and stays in the archive's folder.
    EXPECT_EQ(state.CurrentArchiveTitle, "fresh.Hox");
    EXPECT_EQ(readFile(path("arch") + "/fresh.Hox"), bytes);
}

TEST_F(ArchiveFileTest, ABareArchiveNameCountsInTheCurrentFolder)
{
    QDir::setCurrent(path("arch"));
    // A bare file name with no folder part, which resolves against the working folder set above.
    state.CurrentArchivePath = "old.Hox";
    auto move = folderForm<FrmMoveArch>();
    EXPECT_EQ(move->CurArchPath->text(), path("arch") + "/");
    auto form = renameForm();
    form->NewName->setText("here");
    form->OKCmd->click();
    EXPECT_EQ(state.CurrentArchivePath, path("arch") + "/here.Hox");
    EXPECT_EQ(readFile(path("arch") + "/here.Hox"), bytes);
    // The new path is built from the resolved folder, not from an empty folder part followed by a
    // separator, which would point at the root.
    EXPECT_FALSE(QFile::exists("/here.Hox"));
}

// The contents of a file named by its bytes, which QFile could not name.
QByteArray contentsAt(const QByteArray &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    // Returns "(none)" when the file cannot be opened, which the test uses to show that a file is
    // gone.
    return in ? QByteArray::fromStdString({std::istreambuf_iterator<char>(in), {}}) : "(none)";
}

// An archive whose folder and name are not UTF-8, as a file manager hands it over: renamed in
// its folder and copied beside it by those bytes; a folder named so is in a copy's way.
TEST_F(ArchiveFileTest, RenameAndCopyKeepPathsThatAreNotUtf8)
{
    // The folder name and the names below hold bytes that are not valid UTF-8, so only byte-based
    // calls can make, read and remove them.
    const QByteArray folder = QFile::encodeName(root()) + "/\xff dir";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/sub \xfe").constData(), 0700), 0);
    const QByteArray from = folder + "/caf\xe9.Hox";
    {
        // The inner block closes the stream, so the file is complete before the dialog reads it.
        std::ofstream(from.toStdString(), std::ios::binary) << bytes.toStdString();
    }
    // The program's state holds the path as converted by pathname::fromBytes, and the rename must
    // map it back to the same bytes.
    state.CurrentArchivePath = dialogFileName = pathname::fromBytes(from);
    state.CurrentArchiveTitle = pathname::fromBytes("caf\xe9.Hox");
    auto form = renameForm();
    form->NewName->setText("renamed");
    form->OKCmd->click();
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_EQ(contentsAt(folder + "/renamed.Hox"), bytes);
    EXPECT_EQ(contentsAt(from), "(none)");
    EXPECT_EQ(state.CurrentArchivePath, pathname::fromBytes(folder + "/renamed.Hox"));

    const auto copyTo = [&](const QByteArray &target) {
        // false makes this a copy, not a move: renamed.Hox is still checked after both calls. With
        // no callbacks, nothing is asked.
        return archivefile::copyArchive(state.CurrentArchivePath, pathname::fromBytes(target),
                                        false, nullptr, nullptr);
    };
    // The target names an existing subfolder, so the copy fails with a reason instead of writing
    // into or over it.
    const archivefile::Result inTheWay = copyTo(folder + "/sub \xfe");
    EXPECT_EQ(inTheWay.outcome, archivefile::Outcome::Failed);
    EXPECT_EQ(inTheWay.reason, "a folder of that name is in the way");
    EXPECT_EQ(copyTo(folder + "/copy \xe9.Hox").outcome, archivefile::Outcome::Copied);
    EXPECT_EQ(contentsAt(folder + "/copy \xe9.Hox"), bytes);
    EXPECT_EQ(contentsAt(folder + "/renamed.Hox"), bytes);
    std::filesystem::remove_all(folder.toStdString());  // beyond what QDir can name
}

TEST_F(ArchiveFileTest, BothLabelsOfAFormShareOneFontInWhichEachFits)
{
    auto move = folderForm<FrmMoveArch>();
    auto copy = folderForm<FrmCopyArch>();
    auto rename = renameForm();
    // All three forms share the two labels through ArchiveFileForm, so one check covers them.
    for (const ArchiveFileForm *form : {static_cast<ArchiveFileForm *>(move.get()),
                                        static_cast<ArchiveFileForm *>(copy.get()),
                                        static_cast<ArchiveFileForm *>(rename.get())}) {
        SCOPED_TRACE(form->FirstLabel->text().toStdString());
        EXPECT_EQ(form->FirstLabel->font(), form->SecondLabel->font());
        for (const QLabel *label : {form->FirstLabel, form->SecondLabel})
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    }
}

}  // namespace
