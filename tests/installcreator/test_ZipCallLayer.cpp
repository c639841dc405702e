// CodeModule over stand-ins for zip32.dll and Unzip32.dll: the records it hands over, what its
// callbacks answer, the message texts, and how it finds the libraries.
#include "FakeZipFixture.h"
#include "platform/vb/Error.h"

#include <QTimer>
#include <cstring>
#include <unistd.h>

using namespace ziptest;

namespace {

using Calls = std::vector<std::string>;

// Helpers over FakeZipTest's module: runZip hands one slot, an empty name array and root "\\", and
// runUnzip uses fixed archive and target paths with default values.
class ZipCallLayer : public FakeZipTest {
protected:
    int32_t runZip(const ZipNameArray &names = {}, int16_t count = 1)
    {
        return module.RunZip(count, "/tmp/a.zip", names, RunZipFlags{}, "\\");
    }
    int32_t runUnzip() { return module.RunUnzip("/tmp/a.zip", "/tmp/out", RunUnzipValues{}); }
    // The vb::Error that RunUnzip raises (number 0 when it raises none).
    vb::Error unzipError()
    {
        try {
            runUnzip();
        } catch (const vb::Error &e) {
            return e;
        }
        return vb::Error(0);
    }
};

// These flags are at namespace scope because the captureless lambdas in
// ZipPrintLetsPendingEventsBeHandled write them; that test resets both first.
bool eventHandled = false;
bool eventHandledBeforePrintReturned = false;

}  // namespace

TEST_F(ZipCallLayer, RunZipFillsTheRecordsInOrder)
{
    RunZipFlags flags;
    // Every flag slot is set to 1, yet only the slots in passed may reach the library as 1; all
    // others must arrive as 0.
    flags.slot.fill(1);
    ZipNameArray names;
    // With a count of 3, only slots 0 to 2 are used; the fake reports each later slot of all
    // ZIP_NAME_SLOTS as "<null>".
    names[0] = "querty";
    names[1] = "/src/één.txt";
    names[2] = "/src/two";
    EXPECT_EQ(module.RunZip(3, "/out/Dummy é.ZIP", names, flags, "/Build/Root"), 0);

    EXPECT_EQ(zip->calls, Calls({"ZpInit", "ZpSetOptions", "ZpArchive"}));
    EXPECT_TRUE(zip->zipCallbacks.print && zip->zipCallbacks.password && zip->zipCallbacks.comment);
    EXPECT_EQ(zip->zipCallbacks.service, nullptr);
    const std::vector<int> passed = {1, 2, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (int slot = 0; slot < ZIP_FLAG_SLOTS; ++slot) {
        SCOPED_TRACE(slot);
        const bool isPassed = std::find(passed.begin(), passed.end(), slot) != passed.end();
        EXPECT_EQ(zip->zipOptions.flag[slot], isPassed ? 1 : 0);
    }
    EXPECT_EQ(zip->zipOptions.level, 0);
    EXPECT_EQ(zip->zipOptions.date, nullptr);
    // The root folder is upper-cased, "/Build/Root" to "/BUILD/ROOT", while the archive name keeps
    // its case and non-ASCII letters.
    EXPECT_EQ(zip->rootDir, "/BUILD/ROOT");
    EXPECT_EQ(zip->count, 3);
    EXPECT_EQ(zip->archive, "/out/Dummy é.ZIP");
    ASSERT_EQ(zip->names.size(), size_t(ZIP_NAME_SLOTS));
    EXPECT_EQ(zip->names[1], "/src/één.txt");
    EXPECT_EQ(zip->names[2], "/src/two");
    EXPECT_EQ(zip->names[3], "<null>");
    EXPECT_EQ(zip->names[99], "<null>");
}

TEST_F(ZipCallLayer, RunZipReturnsWhatTheLastCallReturned)
{
    struct {
        int32_t init, options, archive, expected;
    } cases[] = {{0, 0, 0, 0}, {7, 8, 0, 0}, {0, 0, 12, 12}, {5, 0, 14, 14}};
    for (const auto &c : cases) {
        zip->initResult = c.init;
        zip->setOptionsResult = c.options;
        zip->archiveResult = c.archive;
        EXPECT_EQ(runZip(), c.expected);
    }
}

TEST_F(ZipCallLayer, PrintedTextsAreJoinedWithoutSeparatorsAndCut)
{
    using std::string;
    // Each print is text plus the length handed to the callback. The text stops at that length or
    // at a NUL, so "ab\0cd" gives "ab" and "abcdef" with 3 gives "abc". Zip cuts 5000 and 40000
    // characters to 4097, while unzip keeps 5000 whole and cuts 40000 to 32801. For unzip, a print
    // that starts with a newline becomes a bare "\r\n".
    struct {
        std::vector<FakePrint> prints;
        QString zipText, unzipText;
    } cases[] = {
        {{}, "", ""},
        {{{"adding: a", 9}, {"", 0}, {"adding: b\n", 10}}, "adding: aadding: b\n",
         "adding: aadding: b\n"},
        {{{string("ab\0cd", 5), 5}, {"abcdef", 3}}, "ababc", "ababc"},
        {{{"\nrest of it", 11}, {"x\ny", 3}}, "\nrest of itx\ny", "\r\nx\ny"},
        {{{string(5000, 'z'), 5000}}, QString(4097, 'z'), QString(5000, 'z')},
        {{{string(40000, 'u'), 40000}}, QString(4097, 'u'), QString(32801, 'u')},
    };
    for (const auto &c : cases) {
        zip->prints = unzip->prints = c.prints;
        runZip();
        EXPECT_EQ(module.DllMessageText, c.zipText);
        runUnzip();
        EXPECT_EQ(module.UnzipPrintText, c.unzipText);
        EXPECT_EQ(module.DllMessageText, c.unzipText);
    }
}

TEST_F(ZipCallLayer, ZipPrintLetsPendingEventsBeHandled)
{
    eventHandled = eventHandledBeforePrintReturned = false;
    // A zero timer fires only from the event loop, so the flag can be true at afterPrint only if
    // the print callback processed pending events while zip was still running.
    QTimer::singleShot(0, [] { eventHandled = true; });
    zip->prints = {{"adding", 6}};
    zip->afterPrint = [] { eventHandledBeforePrintReturned = eventHandled; };
    runZip();
    EXPECT_TRUE(eventHandledBeforePrintReturned);
}

TEST_F(ZipCallLayer, ZipCommentAndPasswordRequestsAreAnsweredEmpty)
{
    zip->askComment = true;
    zip->askZipPassword = true;
    runZip();
    // Only the first byte of the comment buffer is written, as NUL, and the rest stays as the fake
    // filled it. The password request gets 1, and no prompt is shown.
    EXPECT_EQ(zip->commentAnswer, std::string(1, '\0') + std::string(ZIP_COMMENT_SIZE - 1, 'C'));
    EXPECT_EQ(zip->zipPasswordAnswer, 1);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(ZipCallLayer, RunUnzipPutsTheOptionsInTheirPositions)
{
    // Each value tells its place in CGUnzipFiles' order.
    RunUnzipValues v;
    // Each field gets its own value, 101 to 115 in this order.
    int16_t *fields[] = {&v.ExtractNewer, &v.SpaceToUnderScore, &v.PromptOverwrite,
                         &v.MessageLevel, &v.WriteToStdOut, &v.TestZip, &v.ExtractList,
                         &v.ExtractOnlyNewer, &v.DisplayComment, &v.HonorDirectories,
                         &v.OverWriteFiles, &v.ConvertCRtoCRLF, &v.Verbose, &v.CaseSensitive,
                         &v.Privilege};
    for (int i = 0; i < 15; ++i)
        *fields[i] = int16_t(101 + i);
    unzip->unzipResult = 11;
    EXPECT_EQ(module.RunUnzip("/in/Dummy.ZIP", "/target dir", v), 11);

    EXPECT_EQ(unzip->calls, Calls({"UzpVersion2", "Wiz_SingleEntryUnzip"}));
    const UnzipOptions &o = unzip->unzipOptions;
    // got reads ExtractOnlyNewer first and ExtractNewer eighth. The 108 and 101 expected there
    // show that each option received its same-named field and the two were not swapped.
    const int32_t got[] = {o.ExtractOnlyNewer, o.SpaceToUnderScore, o.PromptOverwrite,
                           o.MessageLevel, o.WriteToStdOut, o.TestZip, o.ExtractList,
                           o.ExtractNewer, o.DisplayComment, o.HonorDirectories, o.OverWriteFiles,
                           o.ConvertCRtoCRLF, o.Verbose, o.CaseSensitive, o.Privilege};
    const int32_t expected[] = {108, 102, 103, 104, 105, 106, 107, 101,
                                109, 110, 111, 112, 113, 114, 115};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(expected)));
    EXPECT_EQ(unzip->zipFile, "/in/Dummy.ZIP");
    EXPECT_EQ(unzip->extractDir, "/target dir");
    EXPECT_EQ(unzip->includeCount, 0);
    EXPECT_EQ(unzip->excludeCount, 0);
    EXPECT_TRUE(unzip->listsEmpty);

    const UnzipCallbacks &cb = unzip->unzipCallbacks;
    // The sum of these unsigned counters is 0 only when each of them is 0.
    EXPECT_TRUE(cb.print && cb.replace && cb.password && cb.message && cb.service);
    EXPECT_EQ(cb.sound, nullptr);
    EXPECT_EQ(cb.totalCompressed + cb.totalSize + cb.ratio + cb.entryCount + cb.commentLength,
              0u);
    EXPECT_EQ(unzip->serviceAnswer, 0);

    const std::string version = std::string("\x40\0\0\0\0\0\0\0", 8) + std::string(9, ' ')
        + '\0' + std::string(19, ' ') + '\0' + std::string(9, ' ') + '\0' + std::string(16, '\0');
    EXPECT_EQ(unzip->versionBytes, version);
}

TEST_F(ZipCallLayer, TheReplaceQuestionMapsItsAnswers)
{
    // The long name is 303 characters; the question quotes only its first 256.
    const std::string longName = "/t/" + std::string(300, 'n');
    unzip->replaceNames = {"/t/a.txt", "/t/b.txt", "/t/c.txt", longName};
    prompts.answers = {ZipPrompts::Answer::Yes, ZipPrompts::Answer::No,
                       ZipPrompts::Answer::Cancel, ZipPrompts::Answer::Yes};
    runUnzip();
    // Yes, No and Cancel come back as 102, 100 and 104. A Yes after Cancel is still asked and
    // gives 102, so Cancel does not end the questions.
    EXPECT_EQ(unzip->replaceAnswers, std::vector<int32_t>({102, 100, 104, 102}));
    ASSERT_EQ(prompts.asked.size(), 4);
    EXPECT_EQ(prompts.asked[0], "box|RunUnzip32 - File Already Exists!|Overwrite /t/a.txt?");
    EXPECT_EQ(prompts.asked[3], "box|RunUnzip32 - File Already Exists!|Overwrite "
                                    + QString::fromStdString(longName.substr(0, 256)) + "?");
}

TEST_F(ZipCallLayer, AnEmptyPasswordStopsTheQuestionsForTheRestOfTheRun)
{
    // Three requests come with 12-byte buffers. "secret" is copied and NUL-padded with answer 0.
    // The empty answer leaves the buffer untouched and gives 1. The third request then gets 1
    // without a prompt.
    unzip->passwordSizes = {12, 12, 12};
    prompts.passwords = {"secret", ""};
    runUnzip();
    EXPECT_EQ(unzip->passwordAnswers, std::vector<int32_t>({0, 1, 1}));
    EXPECT_EQ(unzip->passwordBuffers[0], std::string("secret") + std::string(6, '\0'));
    EXPECT_EQ(unzip->passwordBuffers[1], std::string(12, 'X'));
    EXPECT_EQ(prompts.asked, QStringList({"password|Please Enter The Password!",
                                          "password|Please Enter The Password!"}));
    EXPECT_EQ(module.PasswordRefused, 1);

    // The next run asks again; a password longer than the buffer is cut to its size less one.
    *unzip = FakeZipState{};
    unzip->passwordSizes = {5};
    prompts.passwords = {"longpassword"};
    runUnzip();
    EXPECT_EQ(unzip->passwordAnswers, std::vector<int32_t>({0}));
    // A 5-byte buffer holds "long", the first four characters, and the closing NUL.
    EXPECT_EQ(unzip->passwordBuffers[0], std::string("long") + '\0');
    EXPECT_EQ(module.PasswordRefused, 0);
}

TEST_F(ZipCallLayer, LibrariesAreFoundWithoutRegardToCaseInTheKnownFoldersOnly)
{
    const QString system = path("system");
    // HONEY_PROGRAM_DIR names the program folder; pointing it at an empty folder leaves only the
    // system folder and the places that must be ignored.
    setEnv("HOXLEY_PROGRAM_DIR", path("empty"));
    QDir().mkpath(path("empty"));

    // Neither folder has them; a copy in the working folder and on LD_LIBRARY_PATH is not used.
    const QString here = path("cwd");
    QFile::copy(FAKE_ZIP_DIR "/ZIP32.dll", here + "/zip32.dll");
    QFile::copy(FAKE_ZIP_DIR "/unzip32.DLL", here + "/Unzip32.dll");
    const QString before = QDir::currentPath();
    QDir::setCurrent(here);
    setEnv("LD_LIBRARY_PATH", here);
    // A missing zip32.dll comes back as 53 with the text in DllMessageText, while a missing
    // Unzip32.dll is raised as vb::Error 53 from CodeModule::RunUnzip.
    EXPECT_EQ(runZip(), 53);
    EXPECT_EQ(module.DllMessageText, "File not found: zip32.dll");
    const vb::Error missing = unzipError();
    EXPECT_EQ(missing.number, 53);
    EXPECT_EQ(missing.source, "CodeModule::RunUnzip");
    EXPECT_EQ(missing.description, "File not found: Unzip32.dll");
    QDir::setCurrent(before);

    // The system folder serves when the program folder lacks them ...
    QFile::copy(FAKE_ZIP_DIR "/ZIP32.dll", system + "/Zip32.DLL");
    // The copy in the system folder is named Zip32.DLL, so its being found shows the lookup
    // ignores case.
    EXPECT_EQ(runZip(), 0);
    FakeZipState *systemZip = fakeStateOf(system + "/Zip32.DLL");
    ASSERT_TRUE(systemZip);
    EXPECT_EQ(systemZip->calls.size(), 3u);

    // ... and the program folder comes first.
    setEnv("HOXLEY_PROGRAM_DIR", FAKE_ZIP_DIR);
    // fresh is built after the program folder changed. Its three calls land in the fixture's zip
    // fake from FAKE_ZIP_DIR and none in the system copy.
    CodeModule fresh(prompts);
    systemZip->calls.clear();
    EXPECT_EQ(fresh.RunZip(1, "/tmp/a.zip", {}, {}, "\\"), 0);
    EXPECT_EQ(zip->calls.size(), 3u);
    EXPECT_TRUE(systemZip->calls.empty());
}

TEST_F(ZipCallLayer, AMissingFunctionOrABrokenFileIsReportedNotIgnored)
{
    setEnv("HOXLEY_PROGRAM_DIR", BARE_ZIP_DIR);
    // The libraries in BARE_ZIP_DIR lack the entry points. Each side reports 453 and names the
    // first function it calls, ZpInit and UzpVersion2.
    EXPECT_EQ(runZip(), 453);
    EXPECT_EQ(module.DllMessageText, "Can't find DLL entry point ZpInit in zip32.dll");
    const vb::Error noFunction = unzipError();
    EXPECT_EQ(noFunction.number, 453);
    EXPECT_EQ(noFunction.description, "Can't find DLL entry point UzpVersion2 in Unzip32.dll");

    // A file with the right name that is not a library gives 48 instead of 53.
    writeFile("broken/zip32.dll", "not a library");
    setEnv("HOXLEY_PROGRAM_DIR", path("broken"));
    CodeModule fresh(prompts);
    EXPECT_EQ(fresh.RunZip(1, "/tmp/a.zip", {}, {}, "\\"), 48);
    EXPECT_EQ(fresh.DllMessageText, "Error in loading DLL: zip32.dll");
}
