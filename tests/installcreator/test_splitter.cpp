// The file splitter window over the real FILESPLITTER.OCX of the program folder: splitting and
// joining on disk, the refusals of the number field, a join with a part missing, the delete
// question and the one window of the File menu.
#include "installcreator/SplitterLauncher.h"
#include "installcreator/splitter.h"

#include "../platform/FileDialogDriver.h"
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

// Fixture for the splitter tests. Each test gets a new, shown splitter window. Message boxes are
// answered through hoxtest, and any failed answer is reported in TearDown.
class Splitter : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        // The answer queue is reset before the window is built.
        hoxtest::resetAnswers();
        window = std::make_unique<splitter>();
        window->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the answer failures are read, and before the base
        // TearDown runs.
        window.reset();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }

    // Gives pseudo-random bytes that are the same on every run for a given size, because the
    // generator is seeded with the size. noise(50) and noise(20) differ, which lets a second split
    // be told apart from the first.
    static QByteArray noise(int size)
    {
        QByteArray bytes(size, '\0');
        QRandomGenerator generator(size);
        for (char &b : bytes)
            b = char(generator.bounded(256));
        return bytes;
    }
    // The next message box is answered with `button`; its text goes into `text`.
    static void answerBox(const QString &button, QString *text)
    {
        // If the next modal is not a QMessageBox, `text` stays as it was, so the test's comparison
        // of the text fails.
        hoxtest::answerNextModal(button, [text](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                *text = box->windowTitle() + "|" + box->text();
        });
    }
    QStringList filesIn(const QString &folder) const
    {
        // Hidden files are listed too, so a leftover temporary file is counted. Sorting by name
        // lets the result be compared with lists written in order.
        return QDir(path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Any box this click shows must already have an answer queued through answerBox.
    void split(const QString &file, const QString &count)
    {
        window->Text1->setText(file);
        window->Text2->setText(count);
        window->Command1->click();
    }

    std::unique_ptr<splitter> window;
};

TEST_F(Splitter, SplitsIntoThreePartsAndJoinsThemBackByteForByte)
{
    // 100001 split three ways is 33333 remainder 2. So .001 and .002 hold 33333 bytes each, and
    // .003 takes the last 33335 bytes. The .000 file comes before the parts.
    const QByteArray original = noise(100001);
    const QString file = writeFile("data/game.bin", original);
    split(file, "3");
    ASSERT_EQ(filesIn("data"), QStringList({"game.bin", "game.bin.000", "game.bin.001",
                                            "game.bin.002", "game.bin.003"}));
    EXPECT_EQ(readFile(file + ".001"), original.left(33333));
    EXPECT_EQ(readFile(file + ".002"), original.mid(33333, 33333));
    EXPECT_EQ(readFile(file + ".003"), original.mid(66666));

    // The original is removed, so the join has to rebuild it from the parts alone.
    QFile::remove(file);
    EXPECT_EQ(window->Text3->text(), file);  // the file to rebuild follows the file to split
    window->Command2->click();
    EXPECT_EQ(readFile(file), original);
    // Five files are the rebuilt file and .000 to .003.
    EXPECT_EQ(filesIn("data").size(), 5);  // nothing left beside them
}

TEST_F(Splitter, NumberThatIsNoWholeNumberOrOutOfRangeSplitsNothing)
{
    const QString file = writeFile("data/small.bin", noise(10));
    // The first four counts are refused as not a whole number. "0" and "11" are read as numbers
    // but fall outside 1 to 10 for this 10-byte file.
    struct Case { QString count, message; } cases[] = {
        {"", "Please enter the number of fragments as a whole number."},
        {"abc", "Please enter the number of fragments as a whole number."},
        {"2.5", "Please enter the number of fragments as a whole number."},
        {"40000", "Please enter the number of fragments as a whole number."},
        {"0", "The file could not be split.\nThe number of fragments must be from 1 to the "
              "file's size in bytes (10); it was 0."},
        {"11", "The file could not be split.\nThe number of fragments must be from 1 to the "
               "file's size in bytes (10); it was 11."},
    };
    for (const Case &c : cases) {
        QString text;
        answerBox("OK", &text);
        split(file, c.count);
        EXPECT_EQ(text, "Hoxley File Splitter|" + c.message) << c.count.toStdString();
        // The folder still holds only the source after each refusal.
        EXPECT_EQ(filesIn("data"), QStringList{"small.bin"}) << c.count.toStdString();
    }
}

TEST_F(Splitter, JoinWithAPartMissingLeavesTheExistingFileUntouched)
{
    const QString file = writeFile("data/movie.avi", noise(3000));
    split(file, "3");
    // The rebuilt file is replaced by 77 other bytes, so it is clear whether a failed join wrote
    // to it.
    const QByteArray kept = noise(77);
    writeFile("data/movie.avi", kept);
    // Each case takes one more file away: a part, then the first, then the list of the parts.
    struct Case { QString gone, message; } cases[] = {
        {".002", "The fragment " + file + ".002 is missing"},
        {".001", "The fragment " + file + ".001 is missing"},
        {".000", "No fragment found: " + file + ".001"},
    };
    // Renamed files are not brought back, so each case is missing everything the earlier cases
    // took away.
    for (const Case &c : cases) {
        QFile::rename(file + c.gone, file + c.gone + ".away");
        QString text;
        answerBox("OK", &text);
        window->Command2->click();
        EXPECT_EQ(text, "Hoxley File Splitter|The fragments could not be joined.\n" + c.message);
        EXPECT_EQ(readFile(file), kept) << c.gone.toStdString();
    }
    // The five files are movie.avi, the three ".away" files and .003.
    EXPECT_EQ(filesIn("data").size(), 5);  // no temporary file left
}

TEST_F(Splitter, FailedSplitKeepsTheOldPartsAndASmallerSplitDropsTheSurplusOnes)
{
    const QByteArray first = noise(50);
    const QString file = writeFile("data/a.txt", first);
    // 50 bytes into 5 gives 10-byte parts, and .005 is bytes 40 to 49. The refused split into 51
    // still leaves all seven files.
    split(file, "5");
    QString text;
    answerBox("OK", &text);
    split(file, "51");
    EXPECT_EQ(filesIn("data").size(), 7);
    EXPECT_EQ(readFile(file + ".005"), first.mid(40));

    const QByteArray second = noise(20);
    writeFile("data/a.txt", second);
    // The 20-byte file split in two must remove .003 to .005, which are left from the first split.
    split(file, "2");
    EXPECT_EQ(filesIn("data"), QStringList({"a.txt", "a.txt.000", "a.txt.001", "a.txt.002"}));
    QFile::remove(file);
    window->Command2->click();
    EXPECT_EQ(readFile(file), second);
}

TEST_F(Splitter, BrowseFillsBothPathsAndTheNumberFieldEmptiesOnFocus)
{
    const QString file = writeFile("data/pick.me", "x");
    QString title;
    // The dialog is answered with the path and Open, and its title is recorded.
    answerFileDialog(file, "Open", [&title](QFileDialog *d) { title = d->windowTitle(); });
    window->Command5->click();
    EXPECT_EQ(title, "Select a file to split");
    EXPECT_EQ(window->Text1->text(), file);
    EXPECT_EQ(window->Text3->text(), file);

    // A cancelled dialog keeps the earlier path.
    answerFileDialog(QString(), "Cancel");
    window->Command5->click();
    EXPECT_EQ(window->Text1->text(), file);

    EXPECT_EQ(window->Text2->text(), "2");
    // The window is activated first so that setFocus takes effect. processEvents then delivers the
    // focus-in that clears the default "2".
    window->activateWindow();
    window->Text2->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->Text2->text(), "");
    hoxtest::screenshot(window.get(), "splitter");
}

TEST_F(Splitter, DeleteAsksFirstAndReportsAFileThatIsNotThere)
{
    const QString file = writeFile("data/victim.bin", "bytes");
    window->Text1->setText(file);
    QString text;
    // The question's title differs from the "Hoxley File Splitter" title of the other boxes.
    answerBox("No", &text);
    window->Command4->click();
    EXPECT_EQ(text, "FileSplitter test|This will delete the file permanently.\n"
                    "Do you want to proceed ?");
    EXPECT_TRUE(QFile::exists(file));

    answerBox("Yes", &text);
    window->Command4->click();
    EXPECT_FALSE(QFile::exists(file));

    // The failure's box comes once the question is answered.
    QString failure;
    // answerBox runs inside the first answer's callback, so the OK answer is queued only after the
    // question has been seen.
    hoxtest::answerNextModal("Yes", [&failure](QWidget *) { answerBox("OK", &failure); });
    window->Command4->click();
    EXPECT_EQ(failure, "Hoxley File Splitter|The file could not be deleted:\n" + file);
}

TEST(SplitterLauncher, OneWindowAtATimeMadeAfreshAfterExit)
{
    SplitterLauncher launcher;
    launcher.showSplitter();
    splitter *first = launcher.window();
    ASSERT_TRUE(first);
    // The window has no parent, so it is a top-level window.
    EXPECT_EQ(first->parentWidget(), nullptr);
    first->Text2->setText("7");
    // A second call while the window is open returns the same window with its "7" intact.
    launcher.showSplitter();
    EXPECT_EQ(launcher.window(), first);

    first->Command3->click();  // Exit
    // Deferred deletions are flushed, so the window that Exit closed is gone before the launcher
    // is asked about it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(launcher.window(), nullptr);
    launcher.showSplitter();
    ASSERT_TRUE(launcher.window());
    // The default "2" shows this is a new window, not the old one shown again.
    EXPECT_EQ(launcher.window()->Text2->text(), "2");
}

}  // namespace

namespace {

TEST(SplitterFit, TheWindowFitsItsTextsAtTheDesktopsFont)
{
    const std::vector<hoxtest::WindowToFit> windows = {
        {"splitter", [] { return std::make_unique<splitter>(); }},
    };
    // An empty joined list means the window fitted at every desktop size tried.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
