// Unzip32.dll through its C interface, on archives written here: hostile names and links,
// damaged and encrypted entries, and what the options change.
#include "FullTmpfs.h"
#include "TestEnv.h"
#include "ZipDllTestSupport.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace zipdll;

namespace {

// Each test extracts into sandbox/target, with a sibling outside folder where escaping names would
// land. Only outside is created in SetUp, so a refused run can be shown never to have created the
// target.
class Unzip32 : public hoxtest::TestEnv {
protected:
    QString sandbox, target, outside, archive;

    void SetUp() override
    {
        TestEnv::SetUp();
        // The recorder is reset so that what an earlier test collected never reaches this test's
        // checks.
        recorder() = Recorder{};
        sandbox = path("sandbox");
        target = sandbox + "/target";
        outside = sandbox + "/outside";
        archive = path("in/test.zip");
        QDir().mkpath(outside);
    }
    // Writes the entries as the archive and extracts it into target, keeping folders unless honor
    // is 0, and returns the unzip result code.
    int32_t unzipInto(const std::vector<TestEntry> &entries, int honor = 1)
    {
        writeBytes(archive, makeZip(entries));
        const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
        UnzipOptions o = unzipOptions(zipFile, dir);
        o.HonorDirectories = honor;
        return unzip(o);
    }
    // Nothing was written beside the target folder.
    void expectNothingOutside()
    {
        EXPECT_EQ(tree(outside), QStringList());
        QStringList besides = QDir(sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        besides.removeAll("target");
        besides.removeAll("outside");
        EXPECT_EQ(besides, QStringList());
        EXPECT_EQ(QDir(root()).entryList({"evil*"}), QStringList());
    }
};

// Each name tries a different way out: "..", a backslash separator, a drive, a leading "./" or
// "\", a doubled slash, or no name at all. evil2 is added by the tests as an absolute path into
// outside.
const QByteArray escapeNames[] = {"../evil1", "a/../../evil3", "..\\evil4", "C:evil5",
                                  "C:/evil6", "./evil7", "a//evil8", "", "\\evil9"};

// ---- Archives whose directory does not tell the truth about their entries ---------------------

uint32_t get16(const QByteArray &b, qsizetype at)
{
    // Little-endian 16-bit read. It returns uint32_t so that the shift in get32 cannot overflow an
    // int.
    return uchar(b[at]) | uint32_t(uchar(b[at + 1])) << 8;
}

uint32_t get32(const QByteArray &b, qsizetype at)
{
    // Low half first, as ZIP stores its numbers; for example, bytes 50 4b 05 06 read as
    // 0x06054b50.
    return get16(b, at) | get16(b, at + 2) << 16;
}

void set32(QByteArray &b, qsizetype at, uint32_t v)
{
    // Overwrites four bytes in place with v in little-endian order.
    QByteArray bytes;
    put32(bytes, v);
    b.replace(at, 4, bytes);
}

// An archive written by makeZip (without a comment) taken apart: the local entries, and the
// records of its directory.
struct ZipParts {
    QByteArray local;
    QList<QByteArray> records;

    // The end record is taken to be exactly the last 22 bytes, which holds only when there is no
    // archive comment. Its offset 16 gives where the directory starts, and everything before that
    // is local entries. Each central record is 46 fixed bytes plus its name, extra and comment
    // lengths, read at offsets 28, 30 and 32.
    explicit ZipParts(const QByteArray &zip)
    {
        const qsizetype end = zip.size() - 22;
        const qsizetype centralAt = get32(zip, end + 16);
        local = zip.left(centralAt);
        for (qsizetype at = centralAt; at < end;) {
            const qsizetype size = 46 + get16(zip, at + 28) + get16(zip, at + 30)
                + get16(zip, at + 32);
            records << zip.mid(at, size);
            at += size;
        }
    }
    // Builds a fresh end record, so records can be added or changed freely. The directory offset
    // is local.size() because the directory follows the local entries directly.
    QByteArray zip() const
    {
        QByteArray out = local, central;
        for (const QByteArray &r : records)
            central += r;
        out += central;
        put32(out, 0x06054b50);
        // Two 16-bit zeros at once: this disk's number and the disk where the directory starts.
        put32(out, 0);
        put16(out, uint32_t(records.size()));
        put16(out, uint32_t(records.size()));
        put32(out, uint32_t(central.size()));
        put32(out, uint32_t(local.size()));
        put16(out, 0);
        return out;
    }
};

// Many central records, under names of their own, for the one local entry of the archive.
QByteArray oneLocalEntryManyTimes(int times)
{
    // 200000 deflated zero bytes take little space, so 40 records pointing at this one entry would
    // unpack about 8,000,000 bytes from it.
    ZipParts parts(makeZip({TestEntry("bomb.bin", QByteArray(200000, '\0')).withMethod(8)}));
    const QByteArray record = parts.records.takeFirst();
    for (int i = 0; i < times; ++i) {
        QByteArray copy = record;
        // The 8-byte name "bomb.bin" at offset 46 is replaced by the index padded with 'b' to 8
        // characters, for example 7 gives "bbbbbbb7" and 12 gives "bbbbbb12". The name length
        // stays the same, so the record's size is unchanged.
        copy.replace(46, 8, QByteArray::number(i).rightJustified(8, 'b'));
        parts.records << copy;
    }
    return parts.zip();
}

// A stored entry whose data is a whole local entry, listed in the directory as well.
QByteArray anEntryInsideAnother()
{
    const ZipParts inner(makeZip({{"inner.txt", QByteArray(5000, 'i')}}));
    // Stored data is copied byte for byte, so the inner local entry lies intact inside outer.bin's
    // data.
    ZipParts outer(makeZip({{"outer.bin", inner.local}}));
    QByteArray record = inner.records.first();
    // Offset 42 is the record's local header offset. 30 fixed header bytes plus the 9 bytes of
    // "outer.bin" put it at byte 39, where outer.bin's data starts, provided makeZip writes no
    // extra field.
    set32(record, 42, 30 + 9);  // behind the outer entry's local header and name
    outer.records << record;
    return outer.zip();
}

// Entries whose local and central headers both claim far more than their data gives.
QByteArray entriesClaimingTooMuch()
{
    ZipParts parts(makeZip({{"a.bin", "a"}, {"b.bin", "b"}}));
    for (QByteArray &record : parts.records) {
        // Offset 24 in a central record and offset 22 in a local header hold the uncompressed
        // size; both claim 0x7fffffff bytes for entries that hold one byte each.
        set32(record, 24, 0x7fffffffu);
        set32(parts.local, get32(record, 42) + 22, 0x7fffffffu);
    }
    return parts.zip();
}

}  // namespace

// An archive whose entries share their data, or that claims more than its bytes could give, is
// refused as damaged before anything is written, read or printed, in every mode that reads data.
TEST_F(Unzip32, EntriesThatShareDataOrClaimTooMuchRefuseTheArchive)
{
    // Zeros compress at deflate's highest ratio, so this control case shows that a large but
    // honest ratio is not taken for damage.
    const QByteArray zeros(4 << 20, '\0');
    const struct {
        const char *what;
        QByteArray zip;
        int32_t result;
        QByteArray printed;
    } cases[] = {
        {"one local entry behind 40 central ones", oneLocalEntryManyTimes(40), UZ_BADERR,
         "unzip: the archive is damaged: its entries overlap\n"},
        {"an entry inside another", anEntryInsideAnother(), UZ_BADERR,
         "unzip: the archive is damaged: its entries overlap\n"},
        {"sizes no data could give", entriesClaimingTooMuch(), UZ_BADERR,
         "unzip: the archive is damaged: its entries claim more than it holds\n"},
        {"the most that deflate packs", makeZip({TestEntry("zeros", zeros).withMethod(8)}),
         UZ_OK, ""},
    };
    const struct {
        const char *mode;
        void (*set)(UnzipOptions &);
    } modes[] = {
        {"extract", [](UnzipOptions &) {}},
        {"extract without folders", [](UnzipOptions &o) { o.HonorDirectories = 0; }},
        {"test", [](UnzipOptions &o) { o.TestZip = 1; }},
    };
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    for (const auto &c : cases) {
        for (const auto &m : modes) {
            SCOPED_TRACE(std::string(c.what) + ", " + m.mode);
            // The target is removed for every mode, so the existence check below reflects this run
            // alone.
            QDir(target).removeRecursively();
            recorder() = Recorder{};
            writeBytes(archive, c.zip);
            UnzipOptions o = unzipOptions(zipFile, dir);
            m.set(o);
            EXPECT_EQ(unzip(o), c.result);
            EXPECT_EQ(recorder().printed, c.printed);
            if (c.result != UZ_OK) {
                // A refused archive must not even create the target folder.
                EXPECT_FALSE(QFileInfo::exists(target));
            } else if (!o.TestZip) {
                EXPECT_EQ(readFile(target + "/zeros"), zeros);
            }
        }
        recorder() = Recorder{};
        UnzipOptions print = unzipOptions(zipFile, dir);
        print.WriteToStdOut = 1;
        EXPECT_EQ(unzip(print), c.result) << c.what;
        // When printing, the good archive prints its whole 4 MiB of data, while a damaged one
        // prints only the message, so no data came out before the refusal.
        EXPECT_EQ(recorder().printed, c.result == UZ_OK ? zeros : c.printed) << c.what;
    }
}

// A name that the target folder cannot take, or one beginning with a drive, skips that entry
// with its message; the run goes on with the next.
TEST_F(Unzip32, NamesTooLongOrWithADriveSkipTheirEntryAlone)
{
    // 300 bytes exceed the 255-byte limit that usual Linux file systems set for one name.
    const QByteArray longPart(300, 'n');
    const std::vector<TestEntry> entries = {
        {longPart + ".txt", "long name"}, {"dir/" + longPart, "long name in a folder"},
        {longPart + "/f.txt", "long folder"}, {"C:evil4.txt", "drive"},
        {"sub/C:evil.txt", "drive after a folder"}, {"after.txt", "after"}};
    const QByteArray tooLong = ": the name is too long\n";
    const QByteArray outside = ": the name could lead outside the target folder\n";
    // With folders kept, "sub/C:evil.txt" is written because only a leading drive is refused; a
    // colon after a folder is a plain name here. Without folders, its last name "C:evil.txt"
    // begins with a drive and is refused, while the long folder drops away and f.txt is written.
    // "dir" is never created, because its only entry is skipped.
    const struct {
        int honor;
        QStringList written;
        QByteArray printed;
    } cases[] = {
        {1, {"d sub", "f after.txt", "f sub/C:evil.txt"},
         "unzip: skipping " + longPart + ".txt" + tooLong + "unzip: skipping dir/" + longPart
             + tooLong + "unzip: skipping " + longPart + "/f.txt" + tooLong
             + "unzip: skipping C:evil4.txt" + outside},
        {0, {"f after.txt", "f f.txt"},
         "unzip: skipping " + longPart + ".txt" + tooLong + "unzip: skipping dir/" + longPart
             + tooLong + "unzip: skipping C:evil4.txt" + outside
             + "unzip: skipping sub/C:evil.txt" + outside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.honor);
        QDir(target).removeRecursively();
        recorder() = Recorder{};
        // Skips are warnings; after.txt being written shows that the run went on past them.
        EXPECT_EQ(unzipInto(entries, c.honor), UZ_WARN);
        EXPECT_EQ(tree(target), c.written);
        EXPECT_EQ(readFile(target + "/after.txt"), "after");
        EXPECT_EQ(recorder().printed, c.printed);
        expectNothingOutside();
    }
}

TEST_F(Unzip32, NamesThatCouldLeadOutsideAreRefusedWithFoldersKept)
{
    std::vector<TestEntry> entries;
    for (const QByteArray &name : escapeNames)
        entries.push_back({name, "evil"});
    // An absolute name pointing into the real outside folder.
    entries.push_back({outside.toLocal8Bit() + "/evil2", "evil"});
    entries.push_back({"good/ok.txt", "fine"});

    // Every hostile name is refused, while good/ok.txt is written together with its folder.
    EXPECT_EQ(unzipInto(entries), UZ_WARN);
    EXPECT_EQ(tree(target), QStringList({"d good", "f good/ok.txt"}));
    expectNothingOutside();
    EXPECT_TRUE(recorder().printed.contains("unzip: skipping ../evil1: "));
}

// Without folders, each name keeps only its last part, and backslashes count as separators:
// "..\evil4" gives evil4, "\evil9" gives evil9 and the absolute path gives evil2. The directory
// entry "good/" writes nothing of its own.
TEST_F(Unzip32, WithoutFoldersEveryEntryLandsUnderItsLastName)
{
    std::vector<TestEntry> entries;
    for (const QByteArray &name : escapeNames)
        entries.push_back({name, "evil"});
    entries.push_back({outside.toLocal8Bit() + "/evil2", "evil"});
    entries.push_back({"good/", "", 040755});
    entries.push_back({"good/ok.txt", "fine"});

    EXPECT_EQ(unzipInto(entries, 0), UZ_WARN);  // the empty name and the drives
    EXPECT_EQ(tree(target), QStringList({"f evil1", "f evil2", "f evil3", "f evil4", "f evil7",
                                         "f evil8", "f evil9", "f ok.txt"}));
    expectNothingOutside();
}

// A name that begins with a drive is refused with its message whether the folders are kept or
// not; the entries beside it are written.
TEST_F(Unzip32, NamesBeginningWithADriveAreRefusedInBothFolderModes)
{
    // Both letter cases, both separators, a name with no separator and a bare drive with nothing
    // after it.
    const QByteArray drives[] = {"c:/x", "D:\\x", "z:x", "C:/dir/y.txt", "e:\\dir\\z.txt",
                                 "C:", "d:/"};
    for (const int honor : {1, 0}) {
        for (const QByteArray &name : drives) {
            SCOPED_TRACE(name.toStdString() + (honor ? " folders kept" : " folders off"));
            QDir(target).removeRecursively();
            recorder() = Recorder{};
            // Pairing each drive name with a plain entry makes the result a warning and shows that
            // the run went on.
            EXPECT_EQ(unzipInto({{name, "drive"}, {"kept.txt", "kept"}}, honor), UZ_WARN);
            EXPECT_EQ(tree(target), QStringList({"f kept.txt"}));
            EXPECT_TRUE(recorder().printed.contains(
                "unzip: skipping " + name + ": the name could lead outside the target folder\n"))
                << recorder().printed.toStdString();
            expectNothingOutside();
        }
    }
}

TEST_F(Unzip32, LinkEntriesAreNeverCreatedNorFollowed)
{
    // 0120777 carries the symbolic link type and 010644 the FIFO type from stat's mode bits. The
    // entries below each link try to be written through it.
    const std::vector<TestEntry> entries = {
        {"link", "../outside", 0120777},
        {"link/escaped.txt", "x"},
        {"abslink", outside.toLocal8Bit(), 0120777},
        {"abslink/f.txt", "y"},
        {"fifo", "", 010644},
    };
    for (const int honor : {1, 0}) {
        SCOPED_TRACE(honor);
        QDir(target).removeRecursively();
        recorder() = Recorder{};
        EXPECT_EQ(unzipInto(entries, honor), UZ_WARN);
        // With folders kept, "link" and "abslink" become real folders when their children are
        // written, so the children stay inside target; without folders, the children keep their
        // last names.
        EXPECT_EQ(tree(target), honor ? QStringList({"d abslink", "d link", "f abslink/f.txt",
                                                     "f link/escaped.txt"})
                                      : QStringList({"f escaped.txt", "f f.txt"}));
        expectNothingOutside();
        EXPECT_TRUE(recorder().printed.contains("links are not created"));
    }
}

TEST_F(Unzip32, LinksPlantedInTheTargetAreReplacedOrRefusedNeverFollowed)
{
    // Three links are planted in target: one to the outside folder and two to a file there.
    writeBytes(outside + "/victim.txt", "victim");
    QDir().mkpath(target);
    QFile::link(outside, target + "/planted");
    QFile::link(outside + "/victim.txt", target + "/plantedfile");
    QFile::link(outside + "/victim.txt", target + "/kept");

    // The first overwrite question is answered yes and the second no; replaced shows which paths
    // were asked, in that order.
    recorder().replaceAnswers = {UZ_REPLACE_YES, UZ_REPLACE_NO};
    writeBytes(archive, makeZip({{"planted/x.txt", "x"}, {"plantedfile", "new"}, {"kept", "no"}}));
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    UnzipOptions o = unzipOptions(zipFile, dir);
    o.PromptOverwrite = 1;
    EXPECT_EQ(unzip(o), UZ_WARN);

    // The victim and the outside folder are unchanged, so neither the folder link nor the file
    // links were written through.
    EXPECT_EQ(readFile(outside + "/victim.txt"), "victim");
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"victim.txt"}));
    // plantedfile became a regular file, kept stays a link because its question was answered no,
    // and planted stays a link because nothing was written through it.
    EXPECT_EQ(tree(target), QStringList({"f plantedfile", "l kept", "l planted"}));
    EXPECT_EQ(readFile(target + "/plantedfile"), "new");
    EXPECT_EQ(recorder().replaced, QStringList({target + "/plantedfile", target + "/kept"}));
}

TEST_F(Unzip32, DamagedEntriesAreNotWrittenAndLeaveNoScratchFiles)
{
    // damaged() gives a CRC mismatch, and method 12 is not supported. Good entries are still
    // written, while the run ends with UZ_ERR.
    EXPECT_EQ(unzipInto({{"good.txt", "good"},
                         TestEntry("bad.txt", QByteArray(70000, 'b')).damaged().withMethod(8),
                         TestEntry("odd.bin", "data").withMethod(12)}),
              UZ_ERR);
    EXPECT_EQ(tree(target), QStringList({"f good.txt"}));
    EXPECT_TRUE(recorder().printed.contains("skipping bad.txt: bad CRC"));
    EXPECT_TRUE(recorder().printed.contains("skipping odd.bin: unsupported compression method"));
}

// A full disk stops the run at the file it cannot write: the file that was there stays whole,
// nothing half-written or scratch is left, and the message names the file and the cause.
TEST_F(Unzip32, AFullDiskStopsTheRunAndLeavesTheOldFileWhole)
{
    // If a tmpfs cannot be mounted, the test is skipped rather than failed.
    const hoxtest::FullTmpfs disk(target);
    if (!disk.isMounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    writeBytes(target + "/a.txt", "old");
    disk.fill();
    EXPECT_EQ(unzipInto({TestEntry("a.txt", QByteArray(70000, 'a')).withMethod(8),
                         {"b.txt", "b"}}),
              UZ_DISK);
    // .filler comes from disk.fill(). a.txt keeps its old bytes and b.txt is never reached, so the
    // run stopped at the first file it could not write.
    EXPECT_EQ(tree(target), QStringList({"f .filler", "f a.txt"}));
    EXPECT_EQ(readFile(target + "/a.txt"), "old");
    EXPECT_TRUE(recorder().printed.contains("unzip: cannot write " + target.toLocal8Bit()
                                            + "/a.txt (No space left on device)"));
}

TEST_F(Unzip32, AWrongPasswordIsAskedAgainThreeTimesInAll)
{
    const QByteArray data = "the hidden text, deflated";
    // This CRC is the one the password check works from; the assertion makes sure "wrong" does not
    // pass that check by chance, so each wrong answer really leads to another ask.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()),
                                        uInt(data.size())));
    ASSERT_FALSE(passesCheck("wrong", "right", crc));
    const std::vector<TestEntry> entries = {
        TestEntry("a.txt", data, 0100600).encrypted("right").withMethod(8),
        TestEntry("b.txt", data, 0100600).encrypted("right")};
    // In the second case the three wrong answers run out, and one more ask finds none; in the last
    // case no ask gets an answer. a.txt is deflated and b.txt is stored, so both methods are
    // decrypted.
    struct {
        std::deque<std::string> answers;
        int32_t result;
        int asks;
        QStringList written;
    } cases[] = {
        {{"wrong", "right"}, UZ_OK, 2, {"f a.txt", "f b.txt"}},
        {{"wrong", "wrong", "wrong"}, UZ_BADPWD, 3 + 1, {}},
        {{}, UZ_BADPWD, 2, {}},
    };
    for (const auto &c : cases) {
        QDir(target).removeRecursively();
        recorder() = Recorder{};
        recorder().passwords = c.answers;
        EXPECT_EQ(unzipInto(entries), c.result);
        EXPECT_EQ(recorder().passwordAsks, c.asks);
        EXPECT_EQ(tree(target), c.written);
        if (c.result == UZ_OK) {
            EXPECT_EQ(readFile(target + "/a.txt") + readFile(target + "/b.txt"), data + data);
        }
    }
}

TEST_F(Unzip32, ModesAndTimesAreRestored)
{
    const std::vector<TestEntry> entries = {
        {"run", "#!/bin/sh\n", 0104755}, {"private", "p", 0100600}, {"dos.txt", "d", 0},
        {"tools/", "", 040700}};
    // With umask 022, the entry dos.txt with mode 0 is expected at 0644, that is 0666 without 022;
    // the old umask is restored at the end.
    const mode_t umaskBefore = umask(022);
    for (const int privilege : {0, 1}) {
        QDir(target).removeRecursively();
        writeBytes(archive, makeZip(entries));
        const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
        UnzipOptions o = unzipOptions(zipFile, dir);
        o.Privilege = privilege;
        ASSERT_EQ(unzip(o), UZ_OK);
        // Keeps the setuid, setgid and sticky bits as well as the permission bits; a file that
        // cannot be stat'ed gives -1, which never matches.
        const auto mode = [&](const char *name) {
            struct stat st {};
            if (::stat(QFile::encodeName(target + "/" + name).constData(), &st) != 0)
                return -1;
            return int(st.st_mode & 07777);
        };
        // 0104755 carries the setuid bit, which is kept only when Privilege is set.
        EXPECT_EQ(mode("run"), privilege ? 04755 : 0755);
        EXPECT_EQ(mode("private"), 0600);
        EXPECT_EQ(mode("tools"), 0700);
        EXPECT_EQ(mode("dos.txt"), 0644);
        // Compared in local time to the minute.
        EXPECT_EQ(QFileInfo(target + "/run").lastModified().toString("yyyy-MM-dd hh:mm"),
                  "2020-06-15 12:00");
    }
    umask(umaskBefore);
}

TEST_F(Unzip32, ListingTestingAndPrintingWriteNothing)
{
    const std::vector<TestEntry> entries = {{"docs/", "", 040755},
                                            TestEntry("docs/a.txt", "alpha ").withMethod(8),
                                            {"b.txt", "beta"}};
    writeBytes(archive, makeZip(entries));
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    struct {
        // A pointer to a member, so each case sets a different field in the same loop.
        int UnzipOptions::*option;
        int32_t value;
        QStringList listed;
        QByteArray printed;
    } cases[] = {
        {&UnzipOptions::ExtractList, 1,
         {"d docs/ Stored", "- docs/a.txt Deflated", "- b.txt Stored"}, ""},
        {&UnzipOptions::TestZip, 1, {}, ""},
        {&UnzipOptions::WriteToStdOut, 1, {}, "alpha beta"},
    };
    for (const auto &c : cases) {
        recorder() = Recorder{};
        UnzipOptions o = unzipOptions(zipFile, dir);
        o.*c.option = c.value;
        EXPECT_EQ(unzip(o), UZ_OK);
        EXPECT_EQ(recorder().listed, c.listed);
        EXPECT_EQ(recorder().printed, c.printed);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    writeBytes(archive, makeZip({TestEntry("bad.txt", "x").damaged()}));
    UnzipOptions test = unzipOptions(zipFile, dir);
    test.TestZip = 1;
    // Test mode reads the data, so the damaged CRC is caught even though nothing is written.
    EXPECT_EQ(unzip(test), UZ_ERR);
}

TEST_F(Unzip32, OptionsChooseWhichEntriesAndHowTheyAreWritten)
{
    const std::vector<TestEntry> entries = {
        TestEntry("My Docs/One.TXT", "a\nb\rc\r\n").withMethod(8).text(),
        {"My Docs/two.bin", "x\ny", 0100644},
        {"three.txt", "3"}};
    writeBytes(archive, makeZip(entries));
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    struct {
        void (*set)(UnzipOptions &);
        QStringList include, exclude;
        QStringList written;
    } cases[] = {
        {[](UnzipOptions &) {}, {"*.txt"}, {}, {"f three.txt"}},
        {[](UnzipOptions &o) { o.CaseSensitive = 0; }, {"*.txt"}, {"three*"},
         {"d My Docs", "f My Docs/One.TXT"}},
        {[](UnzipOptions &o) { o.SpaceToUnderScore = 1; }, {}, {"*.TXT", "three.txt"},
         {"d My_Docs", "f My_Docs/two.bin"}},
    };
    for (const auto &c : cases) {
        QDir(target).removeRecursively();
        UnzipOptions o = unzipOptions(zipFile, dir);
        c.set(o);
        EXPECT_EQ(unzip(o, c.include, c.exclude), UZ_OK);
        EXPECT_EQ(tree(target), c.written);
    }
    // An include pattern that matches no entry gives UZ_FIND.
    EXPECT_EQ(unzip(unzipOptions(zipFile, dir), {"nothing*"}), UZ_FIND);

    QDir(target).removeRecursively();
    UnzipOptions crlf = unzipOptions(zipFile, dir);
    crlf.ConvertCRtoCRLF = 1;
    EXPECT_EQ(unzip(crlf), UZ_OK);
    // In an entry marked as text, both a lone LF and a lone CR become CRLF, and an existing CRLF
    // stays as it is; two.bin is not marked as text and is left alone.
    EXPECT_EQ(readFile(target + "/My Docs/One.TXT"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(readFile(target + "/My Docs/two.bin"), "x\ny");
}

TEST_F(Unzip32, NewerAndOnlyNewerCompareTimes)
{
    writeBytes(archive, makeZip({{"older.txt", "archive"}, {"newer.txt", "archive"},
                                 {"missing.txt", "archive"}}));
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    const auto prepare = [&] {
        QDir(target).removeRecursively();
        writeBytes(target + "/older.txt", "disk");
        writeBytes(target + "/newer.txt", "disk");
        // Disk times of 2010 and 2030 place the archive's entries between them, so older.txt
        // counts as older and newer.txt as newer.
        const struct utimbuf old = {1262304000, 1262304000};     // 2010
        const struct utimbuf recent = {1893456000, 1893456000};  // 2030
        utime(QFile::encodeName(target + "/older.txt").constData(), &old);
        utime(QFile::encodeName(target + "/newer.txt").constData(), &recent);
    };
    const auto contents = [&] {
        return QStringList{readFile(target + "/older.txt"), readFile(target + "/newer.txt"),
                           QFileInfo::exists(target + "/missing.txt") ? "written" : "absent"};
    };
    prepare();
    UnzipOptions newer = unzipOptions(zipFile, dir);
    newer.ExtractNewer = 1;
    EXPECT_EQ(unzip(newer), UZ_OK);
    EXPECT_EQ(contents(), QStringList({"archive", "disk", "written"}));

    prepare();
    UnzipOptions onlyNewer = unzipOptions(zipFile, dir);
    onlyNewer.ExtractOnlyNewer = 1;
    EXPECT_EQ(unzip(onlyNewer), UZ_OK);
    // ExtractOnlyNewer replaces only files that are already there and older, so missing.txt is not
    // created.
    EXPECT_EQ(contents(), QStringList({"archive", "disk", "absent"}));
}

TEST_F(Unzip32, MessageLevelsAndTheComment)
{
    writeBytes(archive, makeZip({{"a.txt", "a"}, {"../bad", "b"}}, "\nThe comment"));
    const QByteArray zipFile = archive.toLocal8Bit(), dir = target.toLocal8Bit();
    struct {
        int32_t level;
        int32_t comment;
        QByteArray printed;
    } cases[] = {
        {0, 0, ""},
        {1, 0, "unzip: skipping ../bad: the name could lead outside the target folder\n"},
        {2, 1, "The comment\r\n extracting: " + dir + "/a.txt\n"
                   "unzip: skipping ../bad: the name could lead outside the target folder\n"},
    };
    for (const auto &c : cases) {
        recorder() = Recorder{};
        UnzipOptions o = unzipOptions(zipFile, dir);
        o.MessageLevel = c.level;
        o.DisplayComment = c.comment;
        EXPECT_EQ(unzip(o), UZ_WARN);
        EXPECT_EQ(recorder().printed, c.printed);
    }
}

TEST_F(Unzip32, AMissingArchiveOrBadArgumentsAreReported)
{
    const QByteArray missing = path("none.zip").toLocal8Bit(), dir = target.toLocal8Bit();
    EXPECT_EQ(unzip(unzipOptions(missing, dir)), UZ_NOZIP);
    writeBytes(path("junk.zip"), "not an archive at all");
    const QByteArray junk = path("junk.zip").toLocal8Bit();
    EXPECT_EQ(unzip(unzipOptions(junk, dir)), UZ_NOZIP);
    UnzipOptions list = unzipOptions(junk, dir);
    list.ExtractList = 2;
    // A listing value of 2 is rejected as a bad argument.
    EXPECT_EQ(unzip(list), UZ_PARAM);
    EXPECT_FALSE(QFileInfo::exists(target));
}

// An unzip into a folder removes the temporary files that an unzip cut short left there; one
// that a live run holds locked stays, and so does anything that is no such file of ours.
TEST_F(Unzip32, AnUnzipRemovesTheTemporaryFilesOfAnUnzipCutShort)
{
    // Only .hoxzip-staleFile001 is expected to go. The locked file, the folder with its part and
    // the file with the short name all stay.
    writeBytes(target + "/.hoxzip-staleFile001", "stale");
    writeBytes(target + "/.hoxzip-liveFile0001", "being written");
    writeBytes(target + "/.hoxzip-staleFolder1/001", "a split's part");
    writeBytes(target + "/.hoxzip-short", "the user's");
    const int live = open(QFile::encodeName(target + "/.hoxzip-liveFile0001"), O_RDONLY);
    // flock works on a descriptor opened for reading; the lock is held for the whole unzip and
    // released by close.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    EXPECT_EQ(unzipInto({{"a.txt", "fine"}}), UZ_OK);
    close(live);
    EXPECT_EQ(tree(target), QStringList({"d .hoxzip-staleFolder1", "f .hoxzip-liveFile0001",
                                         "f .hoxzip-short", "f .hoxzip-staleFolder1/001",
                                         "f a.txt"}));
}
