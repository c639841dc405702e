// The archive converter's windows driven headless over a real session: the load, the whole
// Convert sequence from every old kind to every current kind, checked entry by entry with the
// tests' own reader, and the stops that must leave the old archive byte for byte as it was.
#include "Click.h"
#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "FileDialogDriver.h"
#include "KvlTestSupport.h"
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "OldArchiveSupport.h"
#include "TestEnv.h"

#include "archive/ArchiveSession.h"
#include "archive/KvlExtract.h"
#include "archive/KvlOpen.h"
#include "archive/ui/FrmConvert.h"
#include "archive/ui/FrmConvertLoader.h"
#include "archive/ui/FrmConvertTo.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "common/ctlProgress.h"
#include "platform/vb/Faults.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Random.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

using oldkvl::Entry;

namespace {

// Texts the fake window must record; CannotExtract, NoArchiveToConvert and NotWritten each mark a
// different stop, and MaybeCorrupt follows the note that no converting is needed.
const QString CannotExtract = "This archive seems to be corrupt and cannot extract old file data.";
const QString NoArchiveToConvert = "Error, no archive to convert.";
const QString MaybeCorrupt =
    "The archive you are trying to convert might be corrupt, if the problem continues then "
    "please read the help documents, which you can find in the menu.";
const QString NotWritten =
    "The new archive could not be written, so the old archive was left as it was.";
// The key the tests' reader uses to decode converted archives.
const QByteArray Key = "QUIVERLY";

// Windows closed with deleteLater live until their deferred-delete events run; this destroys them
// so that checks on open windows see the close.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Only visible top-level windows of type W count, so one that is hidden but not yet deleted is
// left out.
template <typename W>
QList<W *> openWindows()
{
    QList<W *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<W *>(w); found && found->isVisible())
            out << found;
    }
    return out;
}

// Consecutive repeats dropped.
QStringList squeezed(const QStringList &items)
{
    // For example {"a", "a", "b", "a"} becomes {"a", "b", "a"}; steps and progress may repeat a
    // value, and the tests compare only the order of changes.
    QStringList out;
    for (const QString &s : items) {
        if (out.isEmpty() || out.last() != s)
            out << s;
    }
    return out;
}

// Each test gets fresh program state, a fake archive window bound to it and a fake main window;
// finishedCount counts calls of the callback given to ShowFrmConvert, and steps, progress and
// labelAtStart hold what watch records.
class FrmConvertTest : public hoxtest::TestEnv {
protected:
    ProgramState state;
    FakeArchiveWindow window{&state};
    FakeMainWindow main;
    std::unique_ptr<ArchiveSession> session;
    int finishedCount = 0;
    QStringList steps;
    QStringList progress;
    QString labelAtStart;

    void SetUp() override
    {
        TestEnv::SetUp();
        // Scripted modal answers and injected faults are reset first, so none left from another
        // test fires here.
        hoxtest::resetAnswers();
        vb::faults::reset();
        session = std::make_unique<ArchiveSession>(state, window);
        main.messageWindow = &window;
        state.CompressionLevel = 6;
    }
    void TearDown() override
    {
        vb::faults::reset();
        vb::setRandomGenerator({});
        // Leftover converter and progress windows are deleted even when hidden, and no scripted
        // answer may have reported a failure.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<FrmConvert *>(w) || qobject_cast<FrmConvertLoader *>(w))
                delete w;
        }
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }

    // Records the progress window's steps and bar once Convert shows it.
    void watch(FrmConvert *converter)
    {
        // Connecting when the progress window appears lets its label be read before any step
        // changes it; progress is kept as "value/maximum".
        QObject::connect(converter, &FrmConvert::progressWindowShown,
                         [this](FrmConvertLoader *loader) {
            labelAtStart = loader->lblPr->text();
            QObject::connect(loader, &FrmConvertLoader::stepShown,
                             [this](const QString &s) { steps << s; });
            QObject::connect(loader, &FrmConvertLoader::progressShown, [this](int v, int m) {
                progress << QString("%1/%2").arg(v).arg(m);
            });
        });
    }

    // Chooses `archive` in the Open dialog; then Convert, and type `kind` in the type dialog
    // (after a click on another type first, and a try to close it without OK); a kind of -1
    // expects no type dialog. `beforeConvert` sees the converter window as it opened.
    void convert(const QString &archive, int kind,
                 std::function<void(FrmConvert *)> beforeConvert = {})
    {
        // Each answer is registered from inside the one before, so it waits for the dialog that
        // follows; with kind -1 no answer is set for the type dialog. Everything the tests check
        // after convert has happened once ShowFrmConvert returns.
        answerFileDialog(archive, "Open", [=, this](QFileDialog *) {
            hoxtest::answerNextModal("Convert", [=, this](QWidget *w) {
                auto *converter = qobject_cast<FrmConvert *>(w);
                ASSERT_TRUE(converter);
                watch(converter);
                if (beforeConvert)
                    beforeConvert(converter);
                if (kind >= 0)
                    hoxtest::answerNextModal("OK", [=](QWidget *t) { chooseType(t, kind); });
            });
        });
        ShowFrmConvert(*session, main, nullptr, [this] { ++finishedCount; });
    }

    static void chooseType(QWidget *w, int kind)
    {
        // OK starts disabled, Escape must not close the dialog, and slots 4 to 11 stay disabled.
        // Clicking (kind + 1) % 4 first, 0 when kind is 3, makes the second click move the
        // selection: the title and the single border of style 1 must follow the last click.
        auto *to = qobject_cast<FrmConvertTo *>(w);
        ASSERT_TRUE(to);
        EXPECT_FALSE(to->OKCmd->isEnabled());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &escape);
        EXPECT_TRUE(to->isVisible()) << "the type dialog closes only through OK";
        for (int k = 4; k < 12; ++k)
            EXPECT_FALSE(to->PicImage[size_t(k)]->isEnabled());
        hoxtest::clickCentre(to->PicImage[size_t((kind + 1) % 4)]);
        hoxtest::clickCentre(to->PicImage[size_t(kind)]);
        const char *names[] = {"Non-Compression archive", "Compression archive",
                               "Algorithm encryption archive", "Swap archive"};
        EXPECT_EQ(to->windowTitle(), QString("Convert archive type into (%1)").arg(names[kind]));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(to->PicImage[size_t(k)]->BorderStyle(), k == kind ? 1 : 0);
        EXPECT_TRUE(to->OKCmd->isEnabled());
    }

    // The stop of a conversion: the message, the converter window back (Cancel then closes
    // it) and the progress window gone.
    void expectStoppedWith(const QString &message)
    {
        // Exactly one message. Once the progress window is gone, exactly one converter window must
        // be visible, modeless, with no modal widget active; Cancel then closes it and the
        // callback must have run once.
        EXPECT_EQ(window.messages, QStringList{message});
        flushDeletes();
        EXPECT_TRUE(openWindows<FrmConvertLoader>().isEmpty());
        const QList<FrmConvert *> back = openWindows<FrmConvert>();
        ASSERT_EQ(back.size(), 1);
        EXPECT_FALSE(back[0]->isModal()) << "the converter window comes back modeless";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        back[0]->CmdCancel->click();
        flushDeletes();
        EXPECT_EQ(finishedCount, 1);
    }
};

TEST_F(FrmConvertTest, EveryOldKindBecomesEveryCurrentKind)
{
    // The entries mix 150000 text bytes, 1200001 noise bytes and a name stored as Latin-1, which
    // the list must show decoded.
    const QList<Entry> entries = {{"readme.txt", kvltest::textBytes(150000)},
                                  {"noise.bin", kvltest::noiseBytes(1200001, 5)},
                                  {"\xE9t\xE9.doc", "latin-1 name"}};
    int run = 0;
    // Three old magics times four kinds make twelve conversions, each on a file of its own, old0
    // to old11.
    for (const QByteArray magic : {"KVL1.0", "KVL2.0", "KVL3.0"}) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(magic.toStdString() + " to " + std::to_string(kind));
            window.messages.clear();
            steps.clear();
            progress.clear();
            finishedCount = 0;
            const QString archive =
                writeFile(QString("old%1.Kvl").arg(run++), oldkvl::oldArchive(magic, entries));
            // Each row is the name and the second column joined by "|", read as the converter
            // window opens.
            QStringList rows;
            convert(archive, kind, [&](FrmConvert *c) {
                for (int i = 0; i < c->ListFiles->topLevelItemCount(); ++i)
                    rows << c->ListFiles->topLevelItem(i)->text(0) + "|"
                                + c->ListFiles->topLevelItem(i)->text(1);
            });
            EXPECT_EQ(rows.size(), 3);
            // value gives an empty string past the end, so a short list fails the check instead of
            // crashing.
            EXPECT_TRUE(rows.value(2).startsWith(QString::fromUtf8("\xC3\xA9t\xC3\xA9.doc|")));
            EXPECT_EQ(window.messages, QStringList{});
            EXPECT_EQ(labelAtStart, "Processing files...");
            EXPECT_EQ(squeezed(steps), (QStringList{"Checking files...This may take a while.",
                                                    "Copying data to new location...",
                                                    "File conversion complete"}));
            // Two passes over the three entries, each from 0/3 to 3/3.
            EXPECT_EQ(squeezed(progress), (QStringList{"0/3", "1/3", "2/3", "3/3", "0/3", "1/3",
                                                       "2/3", "3/3"}));
            // After a conversion the converter window is closed and only the progress window
            // remains, its OK enabled and holding the focus.
            EXPECT_TRUE(openWindows<FrmConvert>().isEmpty());
            const QList<FrmConvertLoader *> loaders = openWindows<FrmConvertLoader>();
            ASSERT_EQ(loaders.size(), 1);
            EXPECT_TRUE(loaders[0]->OKCmd->isEnabled());
            // Its OK is the only way on: the keyboard is there.
            EXPECT_TRUE(QTest::qWaitForWindowActive(loaders[0]));
            EXPECT_EQ(QApplication::focusWidget(), loaders[0]->OKCmd);

            bool ok = false;
            QByteArray newMagic;
            // The converted file is read back by the tests' own reader; ok says it decoded whole,
            // and newMagic must be the chosen kind's magic.
            const QList<Entry> converted =
                oldkvl::readCurrent(readFile(archive), Key, ok, &newMagic);
            EXPECT_TRUE(ok);
            EXPECT_EQ(newMagic, kvl::MagicOf(kvl::ArchiveKind(kind)));
            QList<Entry> expected = entries;
            expected[2].first = "\xC3\xA9t\xC3\xA9.doc";  // names are written in UTF-8
            EXPECT_EQ(converted, expected);

            // OK lights the ready lights once more, makes the converted file the current archive
            // and lists its three entries in the archive window.
            const int readyBefore = main.readyLightsCount;
            loaders[0]->OKCmd->click();
            flushDeletes();
            EXPECT_EQ(main.readyLightsCount, readyBefore + 1);
            EXPECT_EQ(state.CurrentArchivePath, archive);
            EXPECT_EQ(window.rows.size(), 3u);
            EXPECT_EQ(finishedCount, 1);
        }
    }
}

// An old directory ends at a record that repeats the first name: A, B, A lists A and B, and
// both are converted (A from its first record).
TEST_F(FrmConvertTest, ADirectoryClosedByItsFirstNameIsConvertedWhole)
{
    const QList<Entry> entries = {{"A.txt", kvltest::textBytes(120000)},
                                  {"B.bin", kvltest::noiseBytes(300000, 9)}};
    int run = 0;
    for (const QByteArray magic : {"KVL1.0", "KVL2.0", "KVL3.0"}) {
        SCOPED_TRACE(magic.toStdString());
        window.messages.clear();
        finishedCount = 0;
        // The closing record repeats A's name with the size of A's encoded data, so it describes A
        // a second time.
        const qint32 firstSize = qint32(oldkvl::encode(magic, entries[0].second, Key).size());
        const QByteArray bytes = oldkvl::oldArchive(magic, entries)
                                 + oldkvl::oldRecord(11, firstSize, "A.txt");
        const QString archive = writeFile(QString("aba%1.Kvl").arg(run), bytes);
        // KVL1.0 goes to kind 0, KVL2.0 to 1 and KVL3.0 to 2.
        const int kind = run++;
        QStringList rows;
        convert(archive, kind, [&](FrmConvert *c) {
            for (int i = 0; i < c->ListFiles->topLevelItemCount(); ++i)
                rows << c->ListFiles->topLevelItem(i)->text(0);
        });
        EXPECT_EQ(rows, (QStringList{"A.txt", "B.bin"}));
        EXPECT_EQ(window.messages, QStringList{});
        bool ok = false;
        QByteArray newMagic;
        // The names are plain ASCII, so the entries compare unchanged.
        EXPECT_EQ(oldkvl::readCurrent(readFile(archive), Key, ok, &newMagic), entries);
        EXPECT_TRUE(ok);
        EXPECT_EQ(newMagic, kvl::MagicOf(kvl::ArchiveKind(kind)));
        const QList<FrmConvertLoader *> loaders = openWindows<FrmConvertLoader>();
        ASSERT_EQ(loaders.size(), 1);
        EXPECT_TRUE(loaders[0]->OKCmd->isEnabled());
        loaders[0]->OKCmd->click();
        flushDeletes();
        EXPECT_EQ(window.rows.size(), 2u);
        EXPECT_EQ(finishedCount, 1);
    }
}

TEST_F(FrmConvertTest, DamagedOldArchivesStayAsTheyWere)
{
    QByteArray zeroRecord = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}, {"B", "bb"}});
    zeroRecord.insert(zeroRecord.size() - 10, oldkvl::oldRecord(11, 0, "Z"));
    QByteArray pastDirectory = kvl::EncodeHeader("KVL1.0", 14) + "abc"
                               + oldkvl::oldRecord(11, 3, "A") + oldkvl::oldRecord(12, 40, "B");
    QByteArray badStream = kvl::EncodeHeader("KVL2.0", 18) + oldkvl::int32le(100) + "abc"
                           + oldkvl::oldRecord(11, 7, "A");
    QByteArray unterminated = oldkvl::oldArchive("KVL1.0", {{"A", "aaa"}})
                              + oldkvl::int32le(11) + oldkvl::int32le(3) + QByteArray(300, 'x');
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a zero record", zeroRecord},
        {"data past the directory", pastDirectory},
        {"a damaged stream", badStream},
        {"a name without terminator", unterminated},
        {"two names that differ in case", oldkvl::oldArchive("KVL3.0", {{"A", "1"}, {"a", "2"}})},
        {"a name that is no file name", oldkvl::oldArchive("KVL1.0", {{"x", "1"}, {"..", "2"}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window.messages.clear();
        finishedCount = 0;
        const QString archive = writeFile(QString(c.what) + ".Kvl", c.bytes);
        bool typeDialogShown = false;
        // If the type dialog ever opens, the hook answers it with 0 and notes that it did, so a
        // conversion that wrongly gets that far fails the check instead of waiting; any other
        // window gets nullopt and goes to the usual answers. The previous hook is put back right
        // after.
        const ui::ModalHook previous = ui::setModalHook([&](QWidget &w) -> std::optional<int> {
            if (!qobject_cast<FrmConvertTo *>(&w))
                return std::nullopt;
            typeDialogShown = true;
            return 0;
        });
        convert(archive, -1);
        ui::setModalHook(previous);
        EXPECT_FALSE(typeDialogShown);
        expectStoppedWith(CannotExtract);
        // The old archive must keep its original bytes exactly.
        EXPECT_EQ(readFile(archive), c.bytes);
    }
}

TEST_F(FrmConvertTest, AFailingFinalCopyLeavesTheOldArchive)
{
    const QByteArray old = oldkvl::oldArchive("KVL2.0", {{"a.txt", kvltest::textBytes(5000)}});
    const QString archive = writeFile("there/old.Kvl", old);
    // The fault is armed when the copy step is shown, so the first write after it fails.
    convert(archive, 1, [this](FrmConvert *c) {
        QObject::connect(c, &FrmConvert::progressWindowShown, [](FrmConvertLoader *loader) {
            QObject::connect(loader, &FrmConvertLoader::stepShown, [](const QString &s) {
                if (s == "Copying data to new location...")
                    vb::faults::failNthWrite(1);
            });
        });
    });
    // This stop closes both windows and reports NoArchiveToConvert instead of bringing the
    // converter back.
    EXPECT_EQ(window.messages, QStringList{NoArchiveToConvert});
    flushDeletes();
    EXPECT_TRUE(openWindows<FrmConvert>().isEmpty());
    EXPECT_TRUE(openWindows<FrmConvertLoader>().isEmpty());
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(readFile(archive), old);
    // Hidden files are listed too, so any file left beside old.Kvl fails the check.
    EXPECT_EQ(QDir(path("there")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.Kvl"});
}

// The disk fills while the new archive is written: the second entry's add fails. The old
// archive stays as it was, the user is told so, and the converter window comes back.
TEST_F(FrmConvertTest, AFailingAddLeavesTheOldArchiveAndSaysTheNewOneCouldNotBeWritten)
{
    const QByteArray old = oldkvl::oldArchive(
        "KVL1.0", {{"a.txt", "alpha"}, {"b.bin", kvltest::noiseBytes(40000, 2)}});
    const QString archive = writeFile("there/old.Kvl", old);
    bool extracted = false, armed = false;
    convert(archive, 0, [&](FrmConvert *c) {
        QObject::connect(c, &FrmConvert::progressWindowShown, [&](FrmConvertLoader *loader) {
            // A value equal to a nonzero maximum ends the first pass; value 1 in the next pass
            // means the first entry is in, and the fault is armed there once. armed must be true
            // afterwards, or the failing add was never reached.
            QObject::connect(loader, &FrmConvertLoader::progressShown, [&](int v, int m) {
                if (v == m && m > 0) {
                    extracted = true;
                } else if (extracted && v == 1 && !armed) {
                    armed = true;  // the first entry is in: the next write fails
                    vb::faults::failNthWrite(1);
                }
            });
        });
    });
    EXPECT_TRUE(armed);
    expectStoppedWith(NotWritten);
    EXPECT_EQ(readFile(archive), old);
    EXPECT_EQ(QDir(path("there")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"old.Kvl"});
}

TEST_F(FrmConvertTest, EachConversionHasAWorkFolderOfItsOwn)
{
    const QByteArray old = oldkvl::oldArchive("KVL1.0", {{"a.txt", "alpha"}});
    // The expected names pair the draw 0.417 with Conv417 and 0.5 with Conv500. The first
    // conversion takes Conv417; the second draws 0.417 again, finds it taken and goes on to 0.5.
    // Once the list is empty every draw is 0.417, whose folder already exists.
    QList<double> draws = {0.417, 0.417, 0.5};
    vb::setRandomGenerator([&] { return draws.isEmpty() ? 0.417 : draws.takeFirst(); });
    QStringList folders;
    for (const QString name : {"one.Kvl", "two.Kvl"}) {
        const QString archive = writeFile(name, old);
        convert(archive, 0, [&](FrmConvert *c) {
            QObject::connect(c, &FrmConvert::progressWindowShown,
                             [&folders, c](FrmConvertLoader *) { folders << c->workFolder(); });
        });
        // Closed directly, not through OK.
        for (FrmConvertLoader *l : openWindows<FrmConvertLoader>())
            l->close();
        flushDeletes();
    }
    const QString temp = ScratchFolder(state);
    EXPECT_EQ(folders, (QStringList{temp + "Conv417", temp + "Conv500"}));
    // The work folder stays after the conversion, holding a.txt and a file named after the folder.
    EXPECT_EQ(QDir(temp + "Conv500").entryList(QDir::Files), (QStringList{"a.txt",
                                                                          "Conv500.con"}));
    // Once every name is taken, the conversion stops and the old file stays.
    window.messages.clear();
    finishedCount = 0;
    const QString third = writeFile("three.Kvl", old);
    convert(third, -1);
    EXPECT_EQ(window.messages, QStringList{NoArchiveToConvert});
    EXPECT_EQ(readFile(third), old);
    flushDeletes();
    EXPECT_EQ(finishedCount, 1);
}

TEST_F(FrmConvertTest, TheLoadClosesWithoutAWindowWhenThereIsNothingToConvert)
{
    // A cancelled Open dialog shows no window: the main window goes busy and back to ready, and
    // the callback still runs.
    answerFileDialog(QString(), "Cancel");
    ShowFrmConvert(*session, main, nullptr, [this] { ++finishedCount; });
    flushDeletes();
    EXPECT_EQ(main.calls, (QStringList{"BusyLights", "ReadyLights"}));
    EXPECT_EQ(finishedCount, 1);

    main.calls.clear();
    // A file with a current header and no entries is not converted: two messages and no converter
    // window.
    const QString current =
        writeFile("current.Kvl", kvl::EncodeHeader(kvl::ArchiveKind::Plain, 0));
    answerFileDialog(current, "Open");
    ShowFrmConvert(*session, main, nullptr, [this] { ++finishedCount; });
    flushDeletes();
    EXPECT_EQ(window.messages, (QStringList{NoConvertingNeededText, MaybeCorrupt}));
    EXPECT_EQ(main.calls, (QStringList{"BusyLights", "ReadyLights"}));
    EXPECT_EQ(finishedCount, 2);
    EXPECT_TRUE(openWindows<FrmConvert>().isEmpty());
}

// The caption's place in its frame, as the style draws it.
QRect captionRect(const QGroupBox *frame)
{
    // Fills the style option with the frame's own title and alignment, then asks the frame's style
    // where it places the label.
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                          QStyle::SC_GroupBoxLabel, frame);
}

int wrappedHeight(const QLabel *label)
{
    // The 100000-pixel height never clips, so the result is the height the text needs when wrapped
    // at the label's width.
    return label->fontMetrics()
        .boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text())
        .height();
}

// The type dialog keeps the places the layout gives and shows each text whole: the label
// beside the box, the box from its first letter, both frame captions.
TEST_F(FrmConvertTest, TheTypeDialogShowsEveryTextWhole)
{
    const char *names[] = {"Non-Compression archive", "Compression archive",
                           "Algorithm encryption archive", "Swap archive"};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(names[kind]);
        ConverterState conv;
        conv.setKind(kvl::ArchiveKind(kind));
        FrmConvertTo to(conv);
        to.show();
        QApplication::setActiveWindow(&to);
        QCoreApplication::processEvents();
        // Places are given in twips through twipsRect; Label3 is pinned only by its corner, and
        // its width is checked against its text below.
        EXPECT_EQ(to.Frame1->geometry(), ui::twipsRect(240, 240, 4935, 1215));
        EXPECT_EQ(to.Frame2->geometry(), ui::twipsRect(240, 1560, 4935, 3375));
        EXPECT_EQ(to.ArchiveType->geometry(), ui::twipsRect(2520, 720, 2295, 285));
        EXPECT_EQ(to.Label3->pos(), ui::twipsRect(960, 720, 0, 0).topLeft());
        EXPECT_EQ(to.ArchiveType->text(), names[kind]);

        // The label's text ends before the box begins.
        const QRect label = to.Label3->geometry();
        EXPECT_FALSE(label.intersects(to.ArchiveType->geometry()));
        EXPECT_LE(to.Label3->fontMetrics().horizontalAdvance(to.Label3->text()), label.width());

        // The box shows its text from the start and needs no scrolling to show its end.
        EXPECT_EQ(to.ArchiveType->cursorPosition(), 0);
        // Scrolled to its start and to its end, the box gives the same image only when the whole
        // text fits without scrolling.
        to.ArchiveType->home(false);
        const QImage atStart = to.ArchiveType->grab().toImage();
        to.ArchiveType->end(false);
        EXPECT_EQ(to.ArchiveType->grab().toImage(), atStart) << "the box scrolled";

        for (const QGroupBox *frame : {to.Frame1, to.Frame2}) {
            SCOPED_TRACE(frame->title().toStdString());
            const QRect caption = captionRect(frame);
            EXPECT_TRUE(frame->rect().contains(caption))
                << caption.width() << " pixels of caption in a frame of " << frame->width();
            EXPECT_EQ(frame->font(), to.Label3->font()) << "one font for the dialog";
        }
        EXPECT_EQ(to.ArchiveType->font(), to.Label3->font());
        EXPECT_LE(wrappedHeight(to.Label1), to.Label1->height());
        // Label1's wrapped text must fit its height and end above SelObJ.
        EXPECT_LE(to.Label1->geometry().bottom(), to.SelObJ->geometry().top());
    }
}

// The converter's windows at 8, 12 and 16 points, the type dialog for each current kind.
TEST_F(FrmConvertTest, TheConverterWindowsFitTheirTextsAtTheDesktopsFont)
{
    ConverterState conv;
    conv.setKind(kvl::ArchiveKind(2));
    const std::vector<hoxtest::WindowToFit> windows = {
        {"convert", [this] { return std::make_unique<FrmConvert>(*session, main); }},
        {"convert to", [&conv] { return std::make_unique<FrmConvertTo>(conv); }},
        {"please wait", [this] {
             return std::make_unique<FrmConvertLoader>(*session, main, path("old.Kvl"));
         }},
    };
    // Every misfit is joined into one string, so a failure prints them all and an empty string
    // means all three windows fit.
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

// The progress window's frame is drawn, holds every control and the text fits its place.
TEST_F(FrmConvertTest, TheProgressWindowHasItsFrame)
{
    FrmConvertLoader loader(*session, main, path("old.Kvl"));
    loader.show();
    QCoreApplication::processEvents();
    const QWidget *frame = loader.Frame1;
    EXPECT_EQ(frame->geometry(), ui::twipsRect(120, 120, 4335, 1815));
    EXPECT_TRUE(loader.rect().contains(frame->geometry()));
    for (QWidget *w : QList<QWidget *>{loader.Label1, loader.lblPr, loader.ProgressBar,
                                       loader.OKCmd}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->parentWidget(), frame);
        EXPECT_TRUE(frame->contentsRect().contains(w->geometry()));
    }
    EXPECT_LE(wrappedHeight(loader.Label1), loader.Label1->height());
    // Its border stands out from the window's face on all four sides.
    const QImage shot = loader.grab().toImage();
    const int face = qGray(loader.palette().color(QPalette::Window).rgb());
    const QRect edge = frame->geometry();
    // One point at the middle of each side of the frame; each must be at least 48 gray levels
    // darker than the window face.
    const QPoint sides[] = {{edge.left(), edge.center().y()},
                            {edge.right() - 1, edge.center().y()},
                            {edge.center().x(), edge.top()},
                            {edge.center().x(), edge.bottom() - 1}};
    for (const QPoint &p : sides) {
        SCOPED_TRACE(QString("%1,%2").arg(p.x()).arg(p.y()).toStdString());
        EXPECT_GE(face - qGray(shot.pixel(p)), 48);
    }
}

}  // namespace

namespace {

// The entry's bytes, as the engine gives them back from the archive (empty when it cannot).
QByteArray extractedThroughTheEngine(ProgramState &state, FakeArchiveWindow &window,
                                     const QString &archive, const QString &name,
                                     const QString &out)
{
    // Gives empty unless the archive opens with exactly one row of that name; the old output is
    // removed first, so a failed extract cannot leave earlier bytes to be read.
    window.rows.clear();
    if (!KvlOpen(state, window, archive) || window.rows.size() != 1
        || window.rows[0].name != name)
        return {};
    QFile::remove(out);
    return KvlExtract(state, window, archive, name, out) ? kvltest::readAll(out) : QByteArray();
}

}  // namespace

// A conversion into a compressed archive while another window adds a file of the same name to
// a compressed archive of its own, round after round: each codes its file in a scratch copy of
// its own run, so the converted archive holds the old entry and the other archive the other
// file, both whole.
TEST_F(FrmConvertTest, AConversionBesideAnAddOfTheSameNameKeepsBothWhole)
{
    // The two contents differ in size and kind, so any mix of them fails the comparison. Both runs
    // use the temp folder from GetTempFolder, which the child receives as an argument, and twenty
    // rounds repeat the overlap.
    const QByteArray converted = kvltest::textBytes(6000000) + "converted";
    const QByteArray added = kvltest::noiseBytes(3000000, 21);
    const QString source = writeFile("in/same.bin", added);
    state.TempFolder = TempFolderOf(GetTempFolder());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        window.messages.clear();
        finishedCount = 0;
        const QString archive =
            writeFile("old.Kvl", oldkvl::oldArchive("KVL1.0", {{"same.bin", converted}}));
        const QString other = path("other.Kvl");
        writeFile("other.Kvl", kvl::EncodeHeader(kvl::ArchiveKind::Compressed, 0));
        QProcess add;
        bool started = false;
        // The other window's add starts as the type is chosen, just before the converter's.
        answerFileDialog(archive, "Open", [&](QFileDialog *) {
            hoxtest::answerNextModal("Convert", [&](QWidget *) {
                hoxtest::answerNextModal("OK", [&](QWidget *t) {
                    // The child gets the other archive, the source, the entry name and the shared
                    // temp folder; it starts before PicImage[1], the compressed kind, is clicked,
                    // so both runs overlap.
                    add.start(QCoreApplication::applicationDirPath() + "/kvl_add_child",
                              {other, source, "same.bin", state.TempFolder, "0", "record"});
                    started = add.waitForStarted();
                    hoxtest::clickCentre(qobject_cast<FrmConvertTo *>(t)->PicImage[1]);
                });
            });
        });
        ShowFrmConvert(*session, main, nullptr, [this] { ++finishedCount; });
        // The converter handles events: the add may have been seen to end already.
        ASSERT_TRUE(started);
        // The add has either ended already or gets up to 60 seconds; its output is printed if it
        // fails.
        ASSERT_TRUE(add.state() == QProcess::NotRunning || add.waitForFinished(60000));
        ASSERT_EQ(add.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(add.exitCode(), 0) << add.readAllStandardOutput().toStdString();
        EXPECT_EQ(window.messages, QStringList{});
        for (FrmConvertLoader *l : openWindows<FrmConvertLoader>())
            l->close();
        flushDeletes();
        // Each archive, read back through the engine, must hold its own file whole.
        EXPECT_TRUE(extractedThroughTheEngine(state, window, archive, "same.bin",
                                              path("out/converted.bin"))
                    == converted);
        EXPECT_TRUE(extractedThroughTheEngine(state, window, other, "same.bin",
                                              path("out/added.bin"))
                    == added);
    }
}
