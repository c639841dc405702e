// Files dropped on the file list of the real main window, as a file manager drops them.
#include "MainWindowTest.h"

#include "FileDialogDriver.h"
#include "archive/KvlExtract.h"
#include "archive/KvlLock.h"
#include "archive/KvlWrite.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Faults.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

const QString unknownError = "An unknown error occured!";
const QString noArchiveQuestion = "You haven't opened any new or saved archive, do you want "
                                  "create a new archive?";

QString emptyFileMessage(const QString &path)
{
    return "File (" + path + ") selected for adding to archive doesn't appear to contain any "
           "data. Files must contain at lease (1) byte. This file will not be included into the "
           "archive.";
}

class Drop : public hoxtest::MainWindowTest {
protected:
    // The drop of a file manager: a text/uri-list of local files in this order.
    void drop(const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        w->ListFiles_OLEDragDrop(data);
    }
    // The bytes the archive stores for the entry, read back through an extraction of its own;
    // "<not stored>" when there is no such entry.
    QByteArray stored(const QString &archive, const QString &entry)
    {
        const QString out = path("stored/" + entry);
        QFile::remove(out);
        FakeArchiveWindow fake(&state);
        if (!KvlExtract(state, fake, archive, entry, out))
            return "<not stored>";
        return readFile(out);
    }
    // The window's state that a drop of an archive must not change.
    QString untouched() const
    {
        return QString("%1|%2|%3|%4").arg(w->lightShown(2)).arg(w->lightShown(3))
            .arg(state.RowOnAdd).arg(state.StartedFromCommandLine);
    }
};

TEST_F(Drop, AnArchiveDroppedOpensInPlaceOfTheOpenOne)
{
    openArchive(makeArchive("arch/first.Hox", {"one.txt"}));
    const QString second = makeArchive("arch/second.Hox", {"a.txt", "b.txt"});
    const QString third = makeArchive("arch/third.Hox", {"c.txt"});
    state.StartedFromCommandLine = vbTrue;
    const QString before = untouched();

    // Only the first of several archives is opened.
    drop({second, third});
    EXPECT_EQ(state.CurrentArchivePath, second);
    EXPECT_EQ(state.CurrentArchiveTitle, "second.Hox");
    EXPECT_EQ(w->CommonDialog.FileName, second);
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt"}));
    EXPECT_EQ(untouched(), before);

    // A missing or empty archive changes only the title and the status line.
    for (const QString &nothing : {path("arch/gone.Hox"), writeFile("arch/empty.Hox", "")}) {
        drop({nothing});
        const QString name = QFileInfo(nothing).fileName();
        EXPECT_EQ(state.CurrentArchiveTitle, name);
        EXPECT_EQ(w->StatusText(), "Hoxley (" + name + ")");
        EXPECT_EQ(state.CurrentArchivePath, second);
        EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt"}));
    }
    EXPECT_EQ(messages, QStringList());

    // A file that is no archive: the engine's message, then no archive is open.
    answerMessage("OK");
    drop({writeFile("arch/junk.Hox", "this is not an archive at all")});
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
    EXPECT_EQ(state.RowOnAdd, vbFalse);
    EXPECT_EQ(state.StartedFromCommandLine, vbTrue);
}

// A file manager's URL of a name that is not UTF-8 carries its bytes percent-encoded.
TEST_F(Drop, AnArchiveNamedByBytesThatAreNotUtf8IsOpenedByThem)
{
    const QString made = makeArchive("arch/made.Hox", {"a.txt"});
    const QByteArray bytes = QFile::encodeName(path("arch")) + "/caf\xe9 \xff.Hox";
    ASSERT_EQ(::rename(QFile::encodeName(made).constData(), bytes.constData()), 0);
    const auto dropBytes = [&](const QByteArray &file) {
        QMimeData data;
        data.setData("text/uri-list", "file://" + file.toPercentEncoding("/") + "\r\n");
        w->ListFiles_OLEDragDrop(data);
    };
    const QString bad(QChar(0xFFFD));
    dropBytes(bytes);
    EXPECT_EQ(state.CurrentArchivePath, pathname::fromBytes(bytes));
    EXPECT_EQ(rows(), QStringList({"a.txt"}));
    EXPECT_EQ(w->StatusText(), "Kordavel (caf" + bad + " " + bad + ".Hox)");
    // A missing one shows its name, readable, and leaves the open archive.
    dropBytes(QFile::encodeName(path("arch")) + "/gone\xe9.Hox");
    EXPECT_EQ(w->StatusText(), "Hoxley (gone" + bad + ".Hox)");
    EXPECT_EQ(state.CurrentArchivePath, pathname::fromBytes(bytes));
    EXPECT_EQ(messages, QStringList());
    ASSERT_EQ(::unlink(bytes.constData()), 0);  // beyond what QDir can name
}

TEST_F(Drop, FilesAreAddedOneAfterAnotherAndTheArchiveListedAgain)
{
    // Only "Hox" in that case names an archive: these first paths are added.
    const struct { const char *first; } cases[] = {{"first.hox"}, {"first.Kvl"}, {"first.txt"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QString folder = QString("in%1/").arg(++n);
        openArchive(makeArchive(QString("arch/x%1.Hox").arg(n), {"old.txt"}));
        state.StartedFromCommandLine = vbTrue;
        state.RowOnAdd = vbFalse;
        const QString first = writeFile(folder + c.first, "first");
        const QString empty = writeFile(folder + "empty.txt", "");
        const QString last = writeFile(folder + "last.txt", "last");
        messages.clear();
        answerMessage("OK");
        drop({first, empty, last});
        EXPECT_EQ(messages, QStringList{emptyFileMessage(empty)});
        EXPECT_EQ(rows(), QStringList({"old.txt", c.first, "last.txt"}));
        const QString archive = state.CurrentArchivePath;
        EXPECT_EQ(stored(archive, "old.txt"), "data of old.txt");
        EXPECT_EQ(stored(archive, c.first), "first");
        EXPECT_EQ(stored(archive, "last.txt"), "last");
        EXPECT_EQ(stored(archive, "empty.txt"), "<not stored>");
        EXPECT_EQ(state.RowOnAdd, vbTrue);
        EXPECT_EQ(state.StartedFromCommandLine, vbFalse);
        EXPECT_TRUE(readyLights());
        EXPECT_TRUE(restored());
        EXPECT_TRUE(w->Click18->isEnabled()) << "the open-archive menu set";
    }
}

// The open archive among the dropped files, also under another name: refused, the rest added.
TEST_F(Drop, TheOpenArchiveItselfIsSkipped)
{
    const QString archive = makeArchive("arch/x.Hox", {});
    useNewArchive(archive);
    const QString alias = path("arch") + "/alias.hox";
    ASSERT_TRUE(QFile::link(archive, alias));
    const QString a = writeFile("in/a.txt", "a");
    const QString b = writeFile("in/b.txt", "b");
    answerMessage("OK", [this] { answerMessage("OK"); });
    drop({a, archive, alias, b});
    const QString refused = ") as it is the current archive opened. This file will be skipped.";
    EXPECT_EQ(messages, QStringList({"You cannot add (" + archive + refused,
                                     "You cannot add (" + alias + refused}));
    EXPECT_EQ(rows(), QStringList({"a.txt", "b.txt"}));
}

TEST_F(Drop, WithoutAnArchiveTheUserMayCreateOne)
{
    const QString file = writeFile("in/a.txt", "a");
    // No: nothing happens.
    answerMessage("No");
    drop({file});
    EXPECT_EQ(messages, QStringList{noArchiveQuestion});
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_TRUE(restored());

    // Yes, then the Save dialog cancelled: no archive, the drop ends as after No.
    answerMessage("Yes", [] { answerFileDialog(QString(), "Cancel"); });
    drop({file});
    EXPECT_EQ(state.CurrentArchivePath, "");
    EXPECT_EQ(w->ListFiles->count(), 0);
    EXPECT_EQ(state.RowOnAdd, vbFalse);

    // Yes and a new archive: the file goes into it.
    path("arch/");
    answerMessage("Yes", [this] {
        answerFileDialog(path("arch") + "/new", "Save",
                         [](QFileDialog *) { hoxtest::answerNextModal("OK"); });
    });
    drop({file});
    EXPECT_EQ(state.CurrentArchivePath, path("arch") + "/new.Hox");
    EXPECT_EQ(rows(), QStringList{"a.txt"});
    EXPECT_EQ(messages, QStringList(3, noArchiveQuestion));
    EXPECT_TRUE(readyLights());
    EXPECT_TRUE(restored());
}

TEST_F(Drop, WhatCannotBeDroppedGivesTheUnknownError)
{
    openArchive(makeArchive("arch/x.Hox", {"old.txt"}));
    const QString kept = writeFile("in/kept.txt", "kept");
    const struct { QStringList paths; QStringList added; } cases[] = {
        // A first path without any "." anywhere: nothing else happens.
        {{writeFile("in/noDot/README", "r")}, {}},
        // A file gone before its length was read: what came before it stays added.
        {{kept, path("in") + "/gone.txt"}, {"kept.txt"}},
        // A folder.
        {{path("in/a.folder/")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paths.first().toStdString());
        const QStringList before = rows();
        messages.clear();
        answerMessage("OK");
        drop(c.paths);
        EXPECT_EQ(messages, QStringList{unknownError});
        EXPECT_TRUE(restored());
        // The list shows what the last listing showed; the archive keeps what was added.
        EXPECT_EQ(rows(), before);
        openArchive(state.CurrentArchivePath);
        EXPECT_EQ(rows(), before + c.added);
    }
    // A drop that carries no file list.
    QMimeData text;
    text.setText("just text");
    messages.clear();
    answerMessage("OK");
    w->ListFiles_OLEDragDrop(text);
    EXPECT_EQ(messages, QStringList{unknownError});
}

// A drop of many files is one batch of the engine: the archive is written as one add after
// another writes it, but its directory once. It writes what a batch of the same adds writes.
TEST_F(Drop, AThousandFilesAreAddedAsOneBatch)
{
    QStringList files;
    for (int i = 0; i < 1000; ++i)
        files << writeFile(QString("many/f%1.txt").arg(i, 4, 10, QChar('0')),
                           QByteArray::number(i));
    const QString reference = makeArchive("arch/reference.Hox", {});
    vb::faults::reset();
    {
        FakeArchiveWindow fake(&state);
        KvlAddBatch batch(state, fake, reference);
        for (const QString &f : files)
            ASSERT_TRUE(batch.add(f, QFileInfo(f).fileName()));
        ASSERT_TRUE(batch.finish());
    }
    const int batchWrites = vb::faults::writesSeen();

    useNewArchive(makeArchive("arch/x.Hox", {}));
    vb::faults::reset();
    drop(files);
    EXPECT_EQ(vb::faults::writesSeen(), batchWrites);
    EXPECT_EQ(rows().size(), 1000);
    EXPECT_EQ(rows().first(), "f0000.txt");
    EXPECT_EQ(rows().last(), "f0999.txt");
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(restored());
}

// The drop reaches the handler through the list's own events, and the drag source is told the
// files were copied, whatever it proposed: a source that honours Move deletes the originals.
TEST_F(Drop, TheListTakesFileManagerDropsAsCopies)
{
    const struct {
        const char *what;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;  // Shift makes the proposal Move
        bool taken;
    } cases[] = {
        {"copy offered", Qt::CopyAction, Qt::NoModifier, true},
        {"move proposed", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"every action offered", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
         Qt::ShiftModifier, true},
        {"move only", Qt::MoveAction, Qt::ShiftModifier, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = makeArchive(QString("arch/x%1.Hox").arg(++n), {});
        useNewArchive(archive);
        w->ListFiles->clear();
        const QString file = writeFile(QString("in%1/a b.txt").arg(n), "dropped bytes");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QWidget *target = w->ListFiles->currentView()->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, c.keys);
        QDragMoveEvent move(at, c.offered, &data, Qt::LeftButton, c.keys);
        QDropEvent dropped(at, c.offered, &data, Qt::LeftButton, c.keys);
        if (c.keys & Qt::ShiftModifier) {
            ASSERT_EQ(dropped.proposedAction(), Qt::MoveAction);
        }
        for (QDropEvent *e : std::initializer_list<QDropEvent *>{&enter, &move, &dropped}) {
            e->setAccepted(false);
            QApplication::sendEvent(target, e);
            EXPECT_EQ(e->isAccepted(), c.taken) << e->type();
            if (c.taken) {
                EXPECT_EQ(e->dropAction(), Qt::CopyAction) << e->type();
            }
        }
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(rows(), c.taken ? QStringList{"a b.txt"} : QStringList());
        EXPECT_EQ(stored(archive, "a b.txt"), c.taken ? "dropped bytes" : "<not stored>");
    }
}

// Another window holds the archive: the engine refuses each dropped file with its message and
// the archive keeps its bytes.
TEST_F(Drop, ADroppedFileTheArchiveRefusesShowsWhyAndAddsNothing)
{
    const QString archive = makeArchive("arch/x.Hox", {"old.txt"});
    openArchive(archive);
    const QByteArray before = readFile(archive);
    const QString file = writeFile("in/new.txt", "new bytes");
    {
        kvllock::ArchiveLock otherWindow;
        ASSERT_EQ(otherWindow.take(archive, kvllock::Mode::Exclusive), kvllock::Outcome::Held);
        answerMessage("OK", [this] { answerMessage("OK"); });
        drop({file});
    }
    // The add's refusal, then the listing at the end says why it cannot list the archive now;
    // the window keeps the archive and its rows.
    EXPECT_EQ(messages, QStringList({"Error, could not add (" + file + ") to the archive: "
                                         + kvllock::busyReason() + ".",
                                     kvllock::busyText(archive)}));
    EXPECT_EQ(state.CurrentArchivePath, archive);
    EXPECT_EQ(rows(), QStringList{"old.txt"});
    EXPECT_TRUE(restored());
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(stored(archive, "old.txt"), "data of old.txt");
    EXPECT_EQ(stored(archive, "new.txt"), "<not stored>");
}

}  // namespace
