// Two windows of one user at work on one archive: the other window's add runs in a process of
// its own (kvl_add_child, the engine's add), and this window's command runs beside it through
// the real main window. Whatever the order, every archive reads back whole with each entry
// whose add was reported, and a window that loses says why, loses nothing and keeps its
// archive and its rows.
#include "mainwindow/FileListView.h"
#include "mainwindow/frmMain.h"

#include "FakeArchiveWindow.h"
#include "FileDialogDriver.h"
#include "KvlTestSupport.h"
#include "MainWindowTest.h"
#include "archive/KvlExtract.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "common/frmMessageBox.h"
#include "dialogs/ReNameArch.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <map>
#include <memory>

namespace {

class TwoWindows : public hoxtest::MainWindowTest {
protected:
    std::map<QString, QByteArray> files;  // entry name -> bytes, each in in/<name>
    QString archive, renamed, out;
    QStringList boxes;  // the texts of this window's message boxes, each answered Yes or OK
    ui::ModalHook previousHook;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        files["one.txt"] = "one";
        files["two.txt"] = "two";
        // Pieces of 1,000,000 bytes: the other add can be held between two of them.
        files["big.bin"] = kvltest::noiseBytes(3 * 1000000 + 7, 5);
        files["small.txt"] = "a small file";
        for (const auto &[name, bytes] : files)
            writeFile("in/" + name, bytes);
        archive = path("arch/shared.Hox");
        renamed = path("arch/renamed.Hox");
        out = path("out");
        previousHook = ui::setModalHook([this](QWidget &window) -> std::optional<int> {
            auto *box = qobject_cast<frmMessageBox *>(&window);
            if (!box)
                return std::nullopt;
            boxes << box->lblMessage->text();
            return 1;  // Yes (OK has no answer to read)
        });
    }
    void TearDown() override
    {
        ui::setModalHook(previousHook);
        MainWindowTest::TearDown();
    }

    // The archive of the two old entries, open in this window; nothing else left around.
    void freshRound()
    {
        QFile::remove(archive);
        QFile::remove(renamed);
        QDir(out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out));
        FakeArchiveWindow fake(&state);
        ASSERT_TRUE(KvlCreate(state, fake, [this] { state.NewArchiveType = 0; }, archive));
        for (const char *name : {"one.txt", "two.txt"})
            ASSERT_TRUE(KvlAdd(state, fake, archive, path(QString("in/") + name), name));
        openArchive(archive);
        boxes.clear();
        state.ExtractPath = out;
    }

    // The other window adds big.bin: held after its first piece when `held`, else about to
    // begin.
    std::unique_ptr<QProcess> startOther(bool held)
    {
        auto child = std::make_unique<QProcess>();
        QStringList args{archive, path("in/big.bin"), "big.bin", state.TempFolder};
        args << (held ? "2" : "0") << (held ? "pause" : "marked");
        child->start(QCoreApplication::applicationDirPath() + "/kvl_add_child", args);
        EXPECT_TRUE(child->waitForStarted());
        // Held part-way, or just about to begin.
        while (!child->canReadLine())
            EXPECT_TRUE(child->waitForReadyRead(30000)) << "the other add never began";
        EXPECT_EQ(child->readLine(), QByteArray(held ? "paused\n" : "go\n"));
        return child;
    }
    // True when the other window's add reported success.
    bool finishOther(QProcess &child, bool held)
    {
        if (held)
            child.write("go\n");
        // The command's own event loops may have seen the end already.
        if (child.state() != QProcess::NotRunning) {
            EXPECT_TRUE(child.waitForFinished(60000));
        }
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    // The archive at `where` lists exactly `names`, each extracting to the bytes it was added
    // with, and no journal of it is left.
    void expectWhole(const QString &where, QStringList names)
    {
        ProgramState reader;
        reader.TempFolder = state.TempFolder;
        FakeArchiveWindow fake(&reader);
        reader.CurrentArchivePath.clear();
        ASSERT_TRUE(KvlOpen(reader, fake, where)) << fake.messages.join("|").toStdString();
        QStringList listed;
        for (const ListEntryRow &row : fake.rows)
            listed << row.name;
        listed.sort();
        names.sort();
        EXPECT_EQ(listed, names);
        for (const QString &name : names) {
            const QString copy = path("check/" + name);
            QDir().mkpath(path("check"));
            QFile::remove(copy);
            EXPECT_TRUE(KvlExtract(reader, fake, where, name, copy)) << name.toStdString();
            EXPECT_TRUE(readFile(copy) == files[name]) << name.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(kvljournal::journalPath(where)));
    }
    // Every file extracted into out is whole.
    QStringList extractedWhole()
    {
        QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            EXPECT_TRUE(readFile(out + "/" + name) == files[name]) << name.toStdString();
        return names;
    }
};

const QString busyReason = kvllock::busyReason();

// This window's command beside the other window's add, 20 rounds of each: in every other
// round the other add is held part-way, so this window meets it for certain; in the rest both
// start together and either may come first.
TEST_F(TwoWindows, ACommandBesideAnotherWindowsAddLosesNothing)
{
    enum Command { Add, Delete, Rename, Extract };
    const struct {
        const char *name;
        Command command;
        QString refusal;  // the message of this window when the other holds the archive
    } commands[] = {
        {"add", Add,
         "Error, could not add (" + path("in/small.txt") + ") to the archive: " + busyReason + "."},
        {"delete", Delete, "Error, Could not delete archive: " + busyReason + "."},
        {"rename", Rename, "Error, could not Rename file: " + busyReason + "."},
        {"extract", Extract, "An error occured when trying to extract the file(s)!"},
    };
    for (const auto &row : commands) {
        for (int round = 0; round < 20; ++round) {
            const bool held = round % 2 == 0;
            SCOPED_TRACE(std::string(row.name) + " round " + std::to_string(round)
                         + (held ? ", the other add held" : ", started together"));
            freshRound();
            auto other = startOther(held);
            switch (row.command) {
            case Add:
                answerFileDialog(path("in/small.txt"), "Open");
                w->AddSingleFile();
                break;
            case Delete:
                w->DeleteArchive();
                break;
            case Rename: {
                ReNameArch form(w->session(), *w, w->CommonDialog.FileName, w.get());
                form.NewName->setText("renamed");
                form.OKCmd->click();
                break;
            }
            case Extract:
                w->ExtractAll();
                break;
            }
            const bool refused = boxes.contains(row.refusal);
            const bool otherAdded = finishOther(*other, held);
            if (held) {
                EXPECT_TRUE(refused) << boxes.join("|").toStdString();
                EXPECT_TRUE(otherAdded);
            }
            // An extraction that could not read the archive says why before its own text.
            if (refused && row.command == Extract) {
                EXPECT_EQ(boxes.value(0), kvllock::busyText(archive));
            }
            // Every message says what happened in words of its own.
            for (const QString &box : boxes) {
                EXPECT_TRUE(box == row.refusal || box == kvllock::busyText(archive)
                            || box == "Are you sure you want to delete this archive?")
                    << box.toStdString();
            }

            QStringList entries{"one.txt", "two.txt"};
            if (otherAdded)
                entries << "big.bin";
            if (refused) {
                // The loser keeps its archive and its rows, and nothing of it changed.
                EXPECT_EQ(state.CurrentArchivePath, archive);
                EXPECT_EQ(rows(), QStringList({"one.txt", "two.txt"}));
                EXPECT_FALSE(QFileInfo::exists(renamed));
                expectWhole(archive, entries);
                const QStringList extracted = extractedWhole();
                if (row.command != Extract) {
                    EXPECT_TRUE(extracted.isEmpty());
                }
                continue;
            }
            switch (row.command) {
            case Add:
                expectWhole(archive, entries << "small.txt");
                EXPECT_EQ(state.CurrentArchivePath, archive);
                for (const QString &name : rows())
                    EXPECT_TRUE(entries.contains(name)) << name.toStdString();
                break;
            case Delete:
                EXPECT_FALSE(QFileInfo::exists(archive));
                EXPECT_FALSE(QFileInfo::exists(kvljournal::journalPath(archive)));
                EXPECT_EQ(state.CurrentArchivePath, "");
                break;
            case Rename:
                EXPECT_FALSE(QFileInfo::exists(archive));
                EXPECT_EQ(state.CurrentArchivePath, renamed);
                expectWhole(renamed, entries);
                break;
            case Extract:
                EXPECT_EQ(extractedWhole(), QStringList({"one.txt", "two.txt"}));
                expectWhole(archive, entries);
                break;
            }
        }
    }
}

}  // namespace
