// The setup-program writer: the layout read back by the test's own reader, the refusals that
// come before anything is written, and the payload reader over what the writer wrote.
#include "PayloadReader.h"
#include "SyscallKill.h"
#include "TestEnv.h"
#include "installcreator/payload/INIModule.h"
#include "installcreator/payload/SetupPayload.h"
#include "installcreator/payload/modMake.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Faults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

using namespace setuptest;

namespace {

// Records each caption and each message as "title: prompt", so a refusal shows up as "Error: " and
// its text.
struct RecordingWindow : SetupWriterWindow {
    QStringList captions;
    QStringList messages;
    void setCaption(const QString &caption) override { captions << caption; }
    void refresh() override {}
    void showMessage(const QString &prompt, int, const QString &title) override
    {
        messages << title + ": " + prompt;
    }
};

class SetupPayload : public hoxtest::TestEnv {
protected:
    RecordingWindow window;
    QString templatePath;
    QStringList payloadList;

    void SetUp() override
    {
        TestEnv::SetUp();
        // The template's 1032 bytes are what the writer copies to the head of every setup program.
        templatePath = writeFile("bin/Installer", QByteArray("TEMPLATE") + QByteArray(1024, 0));
        // The five payload files, in the order in which the install creator passes them to the
        // writer.
        payloadList = {writeFile("deps/dep.ocx", "7 bytes"),
                       writeFile("work/setupinfo.ini", "[data]\r\ndir=/opt/app\r\n"),
                       writeFile("bin/Unzip32.dll", "unzip library"),
                       writeFile("bin/Shortcut32.dll", "shortcut library"),
                       writeFile("work/DummyIns.ZIP", QByteArray("PK\3\4", 4) + "zip")};
    }
    bool make(const QString &output, const QString &installPath = "/opt/app/")
    {
        // Empty welcome text, so the welcome field is all padding.
        return MakeSelfExtractor(templatePath, payloadList, output, {}, installPath, window);
    }
    QStringList leftovers(const QString &folder)
    {
        // Hidden files in the folder, including any that match the ".*.XXXXXX" temporary-name
        // pattern.
        return QDir(folder).entryList({".*.XXXXXX", ".*"}, QDir::Files | QDir::Hidden);
    }
    // A payload file of more than one piece of the writer's copy.
    QString bigPayloadFile()
    {
        // The seed is fixed at 7, so the 2,500,000 bytes are the same on every run. fillRange
        // writes 625,000 words of 4 bytes.
        QByteArray bytes(2500000, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                      bytes.size() / 4);
        return writeFile("deps/big.bin", bytes);
    }
};

}  // namespace

TEST_F(SetupPayload, FiveEntriesBehindTheTemplateAndTheTrailer)
{
    const QString output = path("out/setup");
    ASSERT_TRUE(make(output)) << window.messages.join('\n').toStdString();
    EXPECT_TRUE(window.messages.isEmpty());

    const QByteArray file = readFile(output);
    const ReadSetup r = readSetup(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.head, readFile(templatePath));
    // Count "5" right-aligned in a field of five bytes padded with CR.
    EXPECT_EQ(r.countField, QByteArray("\r\r\r\r5"));
    EXPECT_EQ(r.welcomeField, QByteArray(256, '\t'));
    // The install path is left-aligned and padded with tabs to 256 bytes.
    EXPECT_EQ(r.pathField, padded("/opt/app/", 256, '\t'));
    EXPECT_EQ(r.end, QByteArray("\r\n"));
    ASSERT_EQ(r.entries.size(), 5);
    EXPECT_EQ(r.entries[0].lengthField, QByteArray("0000000007"));
    const QByteArray names[] = {"dep.ocx", "setupinfo.ini", "Unzip32.dll", "Shortcut32.dll",
                                "DummyIns.ZIP"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(r.entries[i].nameField, padded(names[i], 40, '\r'));
        EXPECT_EQ(r.entries[i].data, readFile(payloadList[i]));
        EXPECT_EQ(r.entries[i].lengthField,
                  padded(QByteArray::number(r.entries[i].data.size()), 10, '0'));
    }
    // The 40 bytes in front of the last 529 hold the archive's name right-aligned.
    EXPECT_EQ(file.mid(file.size() - 569, 40), padded("DummyIns.ZIP", 40, '\r'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &st), 0);
    // Only the permission bits are compared: the output is executable, 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(window.captions.last(), "Writing Installer...");
    EXPECT_TRUE(window.captions.contains("Reading dep.ocx..."));
    EXPECT_TRUE(leftovers(path("out")).isEmpty()) << leftovers(path("out")).join(' ').toStdString();
}

TEST_F(SetupPayload, FieldEdges)
{
    const QByteArray forty(40, 'n');
    // An empty file gives a length of ten zeros and no data. A name of exactly 40 bytes fills its
    // field with no padding.
    payloadList = {writeFile("deps/empty.dat", ""), writeFile("deps/" + forty, "x")};
    ASSERT_TRUE(make(path("out/setup"), ""));
    const ReadSetup r = readSetup(readFile(path("out/setup")));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entries.size(), 2);
    EXPECT_EQ(r.entries[0].lengthField, QByteArray("0000000000"));
    EXPECT_EQ(r.entries[0].data, QByteArray());
    EXPECT_EQ(r.entries[1].nameField, forty);
    // An empty install path leaves the field all tabs.
    EXPECT_EQ(r.pathField, QByteArray(256, '\t'));
    EXPECT_EQ(r.countField, QByteArray("\r\r\r\r2"));

    // An install path longer than its field keeps its first 256 characters.
    ASSERT_TRUE(make(path("out/setup"), QString(300, 'p')));
    EXPECT_EQ(readSetup(readFile(path("out/setup"))).pathField, QByteArray(256, 'p'));
}

// Every refusal comes before anything is written: an earlier output stays as it was and no
// temporary file is left beside it.
TEST_F(SetupPayload, RefusalsLeaveTheEarlierOutputAlone)
{
    const QString output = writeFile("out/setup", "an earlier setup program");
    const QString link = path("out/link-to-dep");
    ASSERT_EQ(::symlink(QFile::encodeName(payloadList[0]).constData(),
                        QFile::encodeName(link).constData()), 0);
    const QString huge = path("deps/huge.bin");
    {
        QFile f(huge);
        // The template alone is 1032 bytes, more than the 600 left under kMaxSetupSize, so this
        // payload goes past the limit.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(payload::kMaxSetupSize - 600));
    }
    struct Case {
        const char *what;
        QStringList payload;
        QString output;
        QString message;
    } cases[] = {
        {"missing payload file", {payloadList[0], path("deps/gone.dll")}, output,
         "Error: " + missingPayloadText(path("deps/gone.dll"))},
        {"a name of 41 bytes", {writeFile("deps/" + QString(41, 'n'), "x")}, output,
         QString("Error: ") + kSelfExtractorAborted},
        {"output is the template", payloadList, templatePath,
         "Error: " + outputInPayloadText(templatePath)},
        {"output is a payload file through a link", payloadList, link,
         "Error: " + outputInPayloadText(link)},
        {"2,147,483,647 bytes reached", {huge}, output, QString("Error: ") + kSelfExtractorAborted},
    };
    // A name of 41 bytes does not fit the 40-byte field, so the writer aborts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        window.messages.clear();
        // For the template case, c.output is the template itself, so the template must stay
        // unchanged too.
        const QByteArray before = readFile(c.output);
        EXPECT_FALSE(MakeSelfExtractor(templatePath, c.payload, c.output, {}, {}, window));
        EXPECT_EQ(window.messages, QStringList{c.message});
        EXPECT_EQ(readFile(c.output), before);
        EXPECT_EQ(readFile(output), "an earlier setup program");
        EXPECT_TRUE(leftovers(path("out")).isEmpty());
    }
    // Writing through a link must not touch the payload file it points at.
    EXPECT_EQ(readFile(payloadList[0]), "7 bytes");
}

// An output name that is a link is replaced by the setup program; what it pointed at is left.
// A full disk at any write of the build: the writer says so, the earlier output stays as it was
// and nothing is left beside it.
TEST_F(SetupPayload, AFullDiskAtAnyWriteLeavesTheEarlierOutputAlone)
{
    const QString output = writeFile("out/setup", "an earlier setup program");
    payloadList.insert(1, bigPayloadFile());
    int failures = 0;
    // The write to fail moves one later on each pass until a build gets through; the large file
    // adds writes and so adds more failure points.
    for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        window.messages.clear();
        vb::faults::reset();
        vb::faults::failNthWrite(n);
        const bool built = make(output);
        vb::faults::reset();
        EXPECT_TRUE(leftovers(path("out")).isEmpty());
        if (built)
            break;
        ++failures;
        EXPECT_EQ(window.messages, QStringList{QString("Error: ") + kSelfExtractorAborted});
        EXPECT_EQ(readFile(output), "an earlier setup program");
    }
    // At least three failing writes must have been tried, and the build that got through must be
    // whole.
    EXPECT_GT(failures, 2);
    EXPECT_TRUE(readSetup(readFile(output)).ok);
    std::printf("%d full-disk points\n", failures);
}

// The writer killed at any write-kind system call: the output is the earlier one or the new one,
// whole, and the next start (cleanDeadScratch) leaves nothing beside it or in the temp folder.
TEST_F(SetupPayload, KilledAtAnyWriteTheOutputIsTheEarlierOrTheNewWhole)
{
    if (!hoxtest::haveStrace())
        GTEST_SKIP() << "strace is not installed";
    payloadList.insert(1, bigPayloadFile());
    // The reference build uses the child's own welcome and path, so a child that runs to the end
    // writes exactly these bytes.
    ASSERT_TRUE(MakeSelfExtractor(templatePath, payloadList, path("ref/setup"), "Welcome",
                                  "/opt/app/", window));
    const QByteArray built = readFile(path("ref/setup"));
    const QByteArray earlier = "an earlier setup program";
    const QString output = path("out/setup"), temp = fs::privateTempFolder();
    const QString program = QCoreApplication::applicationDirPath() + "/setup_writer_child";
    const QStringList args = QStringList{templatePath, output} + payloadList;
    int points = 0;
    for (const auto &[kind, count] :
         hoxtest::countCalls(program, args, hoxtest::writeSyscalls())) {
        // For each kind of system call, only the calls counted after count.before are used as kill
        // points.
        for (int k = count.before + 1; k <= count.total; ++k) {
            SCOPED_TRACE(kind.toStdString() + " #" + std::to_string(k - count.before));
            // The earlier output is put back before every run, so each run is judged against it.
            writeFile("out/setup", earlier);
            const hoxtest::ChildRun run = hoxtest::runTraced(program, args, kind, k);
            EXPECT_TRUE(run.killed || run.exitCode == 0) << run.output.toStdString();
            const QByteArray now = readFile(output);
            EXPECT_TRUE(now == earlier || now == built);
            // Cleaning is done as the next start would; afterwards the temp folder must hold
            // nothing at all.
            fs::cleanDeadScratch(temp);
            EXPECT_TRUE(leftovers(path("out")).isEmpty())
                << leftovers(path("out")).join(' ').toStdString();
            EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList());
            ++points;
        }
    }
    EXPECT_GT(points, 10);
    std::printf("%d kill points\n", points);
}

TEST_F(SetupPayload, ALinkAtTheOutputIsReplacedNotWrittenThrough)
{
    const QString victim = writeFile("elsewhere/victim", "not to be touched");
    const QString output = path("out/setup");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(output).constData()), 0);
    ASSERT_TRUE(make(output));
    // The link's target keeps its bytes, and the output becomes a file of its own.
    EXPECT_EQ(readFile(victim), "not to be touched");
    EXPECT_FALSE(QFileInfo(output).isSymLink());
    EXPECT_TRUE(readSetup(readFile(output)).ok);
}

TEST_F(SetupPayload, ThePayloadReaderFindsWhatTheWriterWrote)
{
    ASSERT_TRUE(make(path("out/setup")));
    const QByteArray file = readFile(path("out/setup"));
    // The reader returns the entries from the last one written back to the first, so DummyIns.ZIP
    // comes first and dep.ocx last.
    const auto contents = payload::readPayload(file);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->installPath, "/opt/app/");
    EXPECT_EQ(contents->welcome, "");
    ASSERT_EQ(contents->entries.size(), 5);
    EXPECT_EQ(contents->entries[0].name, "DummyIns.ZIP");
    EXPECT_EQ(contents->entries[4].name, "dep.ocx");
    // An entry's offset and size pick out its data in the file.
    EXPECT_EQ(file.mid(contents->entries[4].offset, contents->entries[4].size), "7 bytes");

    // The template alone (with its kilobyte of zero bytes) holds no entries.
    const auto bare = payload::readPayload(readFile(templatePath));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->entries.isEmpty());
}

TEST_F(SetupPayload, ThePayloadReaderRefusesNamesThatNamePathsAndLengthsPastTheStart)
{
    // Each case is 4 bytes of data and one entry, followed by a trailer that counts one entry.
    const QByteArray trailer = payload::trailer(1, {}, "/opt/");
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"a slash", "data" + payload::entryTail("../x", 4) + trailer},
        {"a backslash", "data" + payload::entryTail("a\\b", 4) + trailer},
        {"dot dot", "data" + payload::entryTail("..", 4) + trailer},
        {"a NUL byte",
         "data" + payload::entryTail(QByteArray("setupinfo.ini\0x", 15), 4) + trailer},
        {"all pad", "data" + QByteArray(40, '\r') + "0000000004" + trailer},
        {"length past the start", "data" + payload::entryTail("a", 5) + trailer},
        {"length no number", "data" + QByteArray(39, '\r') + "a" + "00000000x4" + trailer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(payload::readPayload(c.file));
    }
}

TEST_F(SetupPayload, WriteINIWritesOneKeyAtATimeEmptyValuesIncluded)
{
    const QString ini = path("work/setupinfo.ini");
    // Each call writes a single key to the file; the empty company value is still written, and
    // keys keep the order of the calls.
    WriteINI(ini, "data", "dir", "/opt/my app/");
    WriteINI(ini, "data", "company", "");
    WriteINI(ini, "data", "version", "1.0");
    const QString text = QString::fromUtf8(readFile(ini));
    EXPECT_TRUE(text.contains("[data]"));
    EXPECT_LT(text.indexOf("dir=/opt/my app/"), text.indexOf("company="));
    EXPECT_LT(text.indexOf("company="), text.indexOf("version=1.0"));
}
