/*
 * Tests the file dialog behind CommonDialogControl and its filter helpers. The helper tests call
 * commondialog::matchesPattern, parseFilter and fileMatches directly. The dialog tests queue
 * answers with answerFileDialog and hoxtest::answerNextModal before calling ShowOpen or ShowSave.
 * The queued callbacks run while each modal is up, so they can inspect it, or queue the answer for
 * the next modal such as a message box. After that, the dialog's FileName, FileTitle and raised
 * error are checked. The fixture clears the queued answers before each test and expects no answer
 * failures at the end.
 */
#include "VbErrors.h"
#include "platform/dialogs/CommonDialog.h"

#include "FileDialogDriver.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "platform/vb/Error.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>

namespace {

class CommonDialogTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        // Clears answers left over from an earlier test, so each test starts with an empty queue.
        hoxtest::resetAnswers();
    }
    void TearDown() override
    {
        // An empty string means every queued answer found its modal.
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    // Answers the message box that the next click raises, keeping its text.
    void answerMessage(QString *text, const QString &button, std::function<void()> then = {})
    {
        // The text is captured only when the modal really is a message box; the then callback can
        // queue the answer for the next modal, such as cancelling a file dialog that stays open.
        hoxtest::answerNextModal(button, [text, then](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                *text = box->text();
            if (then)
                then();
        });
    }
};

// Matching ignores case, "*.*" also takes names without a dot, and brackets are literal
// characters, not a character class.
TEST(CommonDialogFilter, PatternsMatchAsWindowsDoes)
{
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"a.Hox", "*.Hox", true},     {"A.HOX", "*.hox", true},  {"a.hoxx", "*.Hox", false},
        {"README", "*.*", true},      {"a.b.c", "*.*", true},    {"README", "*", true},
        {"x1.txt", "x?.txt", true},   {"x12.txt", "x?.txt", false},
        {"[a].txt", "[a].txt", true}, {"a.txt", "[a].txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commondialog::matchesPattern(c.name, c.pattern), c.match)
            << c.name << " ~ " << c.pattern;

    // The filter string alternates description and pattern fields, so four fields give two
    // entries, and a pattern field splits on ';'.
    const auto entries = commondialog::parseFilter("Hox File (*.Hox)|*.Hox|Pictures|*.bmp;*.jpg");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].description, "Hox File (*.Hox)");
    EXPECT_EQ(entries[1].patterns, QStringList({"*.bmp", "*.jpg"}));
}

// The programs' pattern "*.exe" also takes executable files without an extension, as programs
// are here; the list of a dialog shows them while that filter is chosen.
TEST_F(CommonDialogTest, ProgramsFilterTakesExecutablesWithoutAnExtension)
{
    // The owner gets read, write and execute, so these files count as executable for the test.
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString folder = path("bin/");
    for (const char *name : {"viewer", "run.sh"})
        QFile::setPermissions(writeFile(QString("bin/") + name, "#!/bin/sh\n"), executable);
    writeFile("bin/notes", "text");
    // Not executable, yet it matches "*.exe" because matching ignores case.
    writeFile("bin/tool.EXE", "MZ");
    const struct { const char *name; bool program; } files[] = {
        {"viewer", true}, {"run.sh", false}, {"notes", false}, {"tool.EXE", true}};
    for (const auto &f : files) {
        const QFileInfo info(folder + f.name);
        EXPECT_EQ(commondialog::fileMatches(info, {"*.exe"}), f.program) << f.name;
        EXPECT_TRUE(commondialog::fileMatches(info, {"*.*"})) << f.name;
    }
    // A folder is not taken by "*.exe", even though folders carry the execute bit.
    EXPECT_FALSE(commondialog::fileMatches(QFileInfo(path("bin")), {"*.exe"}));

    // The dialog's list, once the folder is read, under either filter.
    auto shown = [](QFileDialog *d, int count) {
        // The file system model reads the folder in the background, so this polls events until
        // count rows appear or 30 seconds pass.
        auto *view = d->findChild<QListView *>("listView");
        QStringList names;
        const QDeadlineTimer deadline(30000);
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            names.clear();
            const QModelIndex root = view->rootIndex();
            for (int i = 0; i < view->model()->rowCount(root); ++i)
                names << view->model()->index(i, 0, root).data().toString();
        } while (names.size() != count && !deadline.hasExpired());
        names.sort();
        return names;
    };
    CommonDialogControl cd;
    cd.Filter = "Programs|*.exe|All files (*.*)|*.*";
    cd.FileName = folder;
    QStringList programs, all;
    // The answer is queued before ShowOpen; the callback runs while the dialog is open, and Cancel
    // then closes it.
    answerFileDialog(QString(), "Cancel", [&](QFileDialog *d) {
        programs = shown(d, 2);
        // As the user picks it: the choice is taken when the box is activated.
        auto *types = d->findChild<QComboBox *>("fileTypeCombo");
        types->setCurrentIndex(1);
        // Changing the index alone does not emit the activation signals, so both are emitted as a
        // user's pick would.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        // With "*.*" all four files show, notes included.
        all = shown(d, 4);
    });
    cd.ShowOpen();
    EXPECT_EQ(programs, QStringList({"tool.EXE", "viewer"}));
    EXPECT_EQ(all, QStringList({"notes", "run.sh", "tool.EXE", "viewer"}));
}

TEST_F(CommonDialogTest, OpenReturnsPathAndTitleAndKeepsThemForTheNextUse)
{
    const QString file = writeFile("data/report.txt", "x");
    CommonDialogControl cd;
    cd.Flags = 0x180C;
    cd.DialogTitle = "ADD files to archive";
    cd.Filter = "All files (*.*)|*.*";
    cd.CancelError = true;
    QStringList filters;
    bool caseSensitive = true;
    // The callback runs while the dialog is open, which lets it read the title and the model's
    // filtering before Open is pressed.
    answerFileDialog(file, "Open", [&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "ADD files to archive");
        auto *model = d->findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        filters = model->nameFilters();
        // The checks expect the model to get just "*" and no case-sensitive flag, rather than the
        // "*.*" of the filter.
        caseSensitive = model->filter() & QDir::CaseSensitive;
    });
    cd.ShowOpen();
    // FileName holds the full path, while FileTitle holds only the file's name.
    EXPECT_EQ(cd.FileName, file);
    EXPECT_EQ(cd.FileTitle, "report.txt");
    EXPECT_EQ(filters, QStringList{"*"});
    EXPECT_FALSE(caseSensitive);

    // The next use opens in the same folder with the same name, and a cancel keeps both.
    QString shownName, shownDir;
    answerFileDialog(QString(), "Cancel", [&](QFileDialog *d) {
        shownName = d->findChild<QLineEdit *>("fileNameEdit")->text();
        shownDir = d->directory().absolutePath();
    });
    // With CancelError set, a cancel raises errCancel and leaves FileName as it was.
    EXPECT_EQ(hoxtest::errorOf([&] { cd.ShowOpen(); }), vb::errCancel);
    EXPECT_EQ(shownName, "report.txt");
    EXPECT_EQ(shownDir, path("data"));
    EXPECT_EQ(cd.FileName, file);
}

TEST_F(CommonDialogTest, CancelWithoutCancelErrorRaisesNothing)
{
    CommonDialogControl cd;
    cd.FileName = "keep.txt";
    answerFileDialog(QString(), "Cancel");
    // Without CancelError, errorOf reports 0 and FileName is kept.
    EXPECT_EQ(hoxtest::errorOf([&] { cd.ShowSave(); }), 0);
    EXPECT_EQ(cd.FileName, "keep.txt");
}

TEST_F(CommonDialogTest, MissingFileOrFolderIsRefusedAndTheDialogStays)
{
    struct Case {
        int32_t flags;
        QString name;
        QString expected;
    } cases[] = {
        {0x180C, path("data") + "/missing.txt", "missing.txt\nFile not found."},
        {0xC0E, root() + "/no-such-folder/new.Hox", "new.Hox\nPath does not exist."},
    };
    path("data/");
    for (const Case &c : cases) {
        CommonDialogControl cd;
        cd.Flags = c.flags;
        cd.CancelError = true;
        QString warning;
        // The 0x1000 bit decides between the Open and Save dialogs here. The message box's answer
        // then queues Cancel for the file dialog that stays open after the refusal.
        answerFileDialog(c.name, (c.flags & 0x1000) ? "Open" : "Save", [&](QFileDialog *) {
            // After the refusal the dialog is still there: cancel it.
            answerMessage(&warning, "OK", [] { hoxtest::answerNextModal("Cancel"); });
        });
        // The dialog ends in a cancel, so errCancel is expected with CancelError set.
        EXPECT_EQ(hoxtest::errorOf([&] { (c.flags & 0x1000) ? cd.ShowOpen() : cd.ShowSave(); }),
                  vb::errCancel);
        // startsWith lets the message carry more text after the expected lines.
        EXPECT_TRUE(warning.startsWith(c.expected)) << warning.toStdString();
    }
}

TEST_F(CommonDialogTest, SaveAsksBeforeReplacingAndAddsTheDefaultExtension)
{
    const QString existing = writeFile("out/old.Hox", "data");
    CommonDialogControl cd;
    cd.Flags = 0xC0E;
    cd.Filter = "Hox File (*.Hox)|*.Hox|All files (*.*)|*.*";
    cd.DefaultExt = ".Hox";
    cd.CancelError = true;

    QString question;
    // Answering Yes to the replace question accepts the existing file.
    answerFileDialog(existing, "Save", [&](QFileDialog *) { answerMessage(&question, "Yes"); });
    cd.ShowSave();
    EXPECT_EQ(question, "old.Hox already exists.\nDo you want to replace it?");
    EXPECT_EQ(cd.FileName, existing);

    // A name without an extension gets DefaultExt; the leading dot of ".Hox" does not double,
    // which gives "fresh.Hox".
    answerFileDialog(path("out") + "/fresh", "Save");
    cd.ShowSave();
    EXPECT_EQ(cd.FileName, path("out") + "/fresh.Hox");
    EXPECT_EQ(cd.FileTitle, "fresh.Hox");

    // Without the flag nothing is asked.
    cd.Flags = 0x80C;
    answerFileDialog(existing, "Save");
    cd.ShowSave();
    EXPECT_EQ(cd.FileName, existing);
    // Four answers were used: three file dialogs plus the one replace question, so the last save
    // asked nothing.
    EXPECT_EQ(hoxtest::answeredCount(), 4);
}

// The create prompt asks for a name that does not exist yet, in both dialogs; No keeps the dialog
// open, a name that exists is not asked for, and the name's folder must exist.
TEST_F(CommonDialogTest, CreatePromptAsksBeforeANewFileIsNamed)
{
    const QString existing = writeFile("out/old.exe", "data");
    const QString fresh = path("out") + "/fresh.exe";
    const QString question = "fresh.exe\nThis file does not exist.\nDo you want to create it?";
    const struct {
        bool save;
        int32_t flags;
        QString name;
        QString answer;  // to the message box; empty when none comes
        QString asked;   // its text
        QString chosen;  // FileName afterwards; empty when the dialog was cancelled
    } cases[] = {
        {true, 0x2002, fresh, "No", question, {}},
        {true, 0x2002, fresh, "Yes", question, fresh},
        {false, 0x2000, fresh, "Yes", question, fresh},
        {true, 0x2002, existing, "Yes", "old.exe already exists.\nDo you want to replace it?",
         existing},
        {false, 0x2000, existing, {}, {}, existing},
        {true, 0x2000, root() + "/no-such-folder/new.exe", "OK",
         "new.exe\nPath does not exist.\nCheck the path and try again.", {}},
        {true, 0x0002, fresh, {}, {}, fresh},
    };
    // Each case builds a new control, so no folder or name carries over from an earlier case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + std::to_string(c.flags));
        CommonDialogControl cd;
        cd.Flags = c.flags;
        // The filter ends with an empty field after the pattern.
        cd.Filter = "Executable Files|*.exe|";
        cd.CancelError = true;
        QString asked;
        answerFileDialog(c.name, c.save ? "Save" : "Open", [&](QFileDialog *) {
            // When no message is expected, only the file dialog's answer is queued.
            if (c.answer.isEmpty())
                return;
            answerMessage(&asked, c.answer, [&] {
                if (c.chosen.isEmpty())  // the dialog stays: cancel it
                    hoxtest::answerNextModal("Cancel");
            });
        });
        const int error = hoxtest::errorOf([&] { c.save ? cd.ShowSave() : cd.ShowOpen(); });
        EXPECT_EQ(error, c.chosen.isEmpty() ? vb::errCancel : 0);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(cd.FileName, c.chosen);
    }
    // Answering Yes to the create question only names the file; nothing creates it on disk.
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

}  // namespace
