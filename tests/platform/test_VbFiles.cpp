/*
 * Tests VB-style file access: BinaryFile's positions counted from one and its reads past the end,
 * the errors it raises on open, the fault seam that fails a chosen write or read, the table of
 * open files, wildcard matching, Kill, FileCopy, MkDir, RmDir, FileLen and Name. Each test works
 * in the test environment's folder. The fixture's TearDown clears injected faults and closes every
 * file left open, so neither reaches the next test.
 */
#include "VbErrors.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Wildcard.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vb;

namespace {

// Mode 0444, so that opening the file to write, copying onto it or killing it must fail.
void makeReadOnly(const QString &path)
{
    ::chmod(path.toLocal8Bit().constData(), 0444);
}

class VbFiles : public hoxtest::TestEnv {
protected:
    void TearDown() override
    {
        // Faults and open files are dropped before the base class tears down its environment.
        faults::reset();
        closeAllFiles();
        TestEnv::TearDown();
    }
};

}  // namespace

TEST_F(VbFiles, BinaryFileCountsFromOneAndReadsZerosPastTheEnd)
{
    const QString p = writeFile("a.bin", "ABCDEF");
    BinaryFile f(p);
    EXPECT_EQ(f.lof(), 6);
    // Positions count from 1; with no position given, the one argument is a length and reading
    // continues after the last Get.
    EXPECT_EQ(f.get(1, 2), QByteArray("AB"));
    EXPECT_EQ(f.get(2), QByteArray("CD"));  // continues after the last Get
    EXPECT_FALSE(f.eof());
    // Reading 4 bytes at 5 finds only "EF", so two zero bytes fill the rest and eof turns true.
    EXPECT_EQ(f.get(5, 4), QByteArray("EF\0\0", 4));
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.get(100, 3), QByteArray(3, '\0'));
    EXPECT_EQ(hoxtest::errorOf([&] { f.get(0, 1); }), errBadRecordNumber);

    // Two bytes at position 9 make the file 10 bytes long and leave positions 7 and 8 as zeros.
    f.put(9, "XY");  // past the end: the gap reads as zeros
    EXPECT_EQ(f.lof(), 10);
    f.putLong(1, -2);
    EXPECT_EQ(f.getLong(1), -2);
    f.putInteger(5, 0x1234);
    EXPECT_EQ(f.getByte(5), 0x34);
    EXPECT_EQ(f.getInteger(5), 0x1234);
    f.close();
    // putLong(1, -2) wrote FE FF FF FF and putInteger(5, 0x1234) wrote 34 12: both are
    // little-endian, and getByte(5) sees the low byte.
    EXPECT_EQ(readFile(p), QByteArray("\xFE\xFF\xFF\xFF\x34\x12\0\0XY", 10));
    // A closed file is rejected with errBadFileNameOrNumber.
    EXPECT_EQ(hoxtest::errorOf([&] { f.get(1, 1); }), errBadFileNameOrNumber);
}

TEST_F(VbFiles, BinaryFileOpenErrors)
{
    BinaryFile created(path("new.bin"));  // read-write creates a missing file
    EXPECT_TRUE(QFileInfo::exists(path("new.bin")));
    BinaryFile f;
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(path("missing"), BinaryFile::Access::Read); }),
              errFileNotFound);
    // A missing parent is errPathNotFound and a folder is errPathFileAccess; a path below a plain
    // file ("new.bin/x") also counts as errPathNotFound.
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(root() + "/no/such/x"); }), errPathNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(root()); }), errPathFileAccess);
    // Reading gives the same errors.
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(root() + "/no/such/x", BinaryFile::Access::Read); }),
              errPathNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(path("new.bin/x"), BinaryFile::Access::Read); }),
              errPathNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(root(), BinaryFile::Access::Read); }),
              errPathFileAccess);
    EXPECT_FALSE(f.isOpen());
    const QString ro = writeFile("ro.bin", "x");
    makeReadOnly(ro);
    // A read-only file refuses the default read-write access but opens for reading.
    EXPECT_EQ(hoxtest::errorOf([&] { f.open(ro); }), errPathFileAccess);
    f.open(ro, BinaryFile::Access::Read);
    EXPECT_EQ(f.get(1, 1), QByteArray("x"));
}

TEST_F(VbFiles, FaultSeamFailsTheNthWriteAndRead)
{
    BinaryFile f(path("f.bin"));
    // Counting starts at this call: the third put fails with errDiskFull, and putting the same
    // position again then works.
    faults::failNthWrite(3);
    f.put(1, "a");
    f.put(2, "b");
    EXPECT_EQ(hoxtest::errorOf([&] { f.put(3, "c"); }), errDiskFull);
    f.put(3, "d");  // only the third one fails
    faults::failNthRead(1);
    // The next read fails with errDeviceIO; the read after it shows the "d" put at position 3.
    EXPECT_EQ(hoxtest::errorOf([&] { f.get(1, 1); }), errDeviceIO);
    EXPECT_EQ(f.get(1, 3), QByteArray("abd"));
}

TEST_F(VbFiles, CloseAllFilesClosesEveryOpenFile)
{
    BinaryFile a(path("a")), b(path("b"));
    EXPECT_EQ(openFileCount(), 2);
    EXPECT_TRUE(isHeldOpen(path("a")));
    closeAllFiles();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(openFileCount(), 0);
}

TEST_F(VbFiles, WildcardsMatchAsWindowsDoes)
{
    // Case is ignored, "*.*" matches a name without a dot, "*" may match nothing ("a*b" against
    // "ab"), and the pattern must cover the whole name, so "a.txt.bak" fails "*.txt".
    const struct { const char *pattern, *name; bool match; } cases[] = {
        {"*.*", "noext", true}, {"*.kvl", "A.KVL", true}, {"a?c", "abc", true},
        {"a?c", "ac", false}, {"*", "x", true}, {"a*b*c", "aXbYc", true}, {"a*b", "ab", true},
        {"*.txt", "a.txt.bak", false}, {"file", "FILE", true}, {"a", "ab", false},
    };
    for (auto c : cases)
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(VbFiles, KillDeletesMatchingFilesAndReportsFailures)
{
    writeFile("k/one.tmp", "1");
    writeFile("k/TWO.TMP", "2");
    writeFile("k/keep.txt", "3");
    QDir().mkpath(path("k/sub.tmp"));  // a folder: never deleted
    // A name in bytes that are not UTF-8 is matched and deleted by those bytes.
    const QByteArray latin = QFile::encodeName(path("k")) + "/caf\xe9.tmp";
    ASSERT_EQ(::close(::open(latin.constData(), O_WRONLY | O_CREAT, 0600)), 0);
    // The name is listed through pathname::fromBytes, and access() on the raw bytes confirms that
    // kill removed that very file.
    EXPECT_EQ(matchingFiles(path("k"), "caf*"), QStringList{pathname::fromBytes("caf\xe9.tmp")});
    kill(path("k") + "/*.tmp");
    EXPECT_EQ(::access(latin.constData(), F_OK), -1);
    EXPECT_EQ(matchingFiles(path("k"), "*"), QStringList{"keep.txt"});
    EXPECT_TRUE(QFileInfo(path("k/sub.tmp")).isDir());

    // Once nothing matches, even a pattern that did before is errFileNotFound, and so is a
    // folder's name; only a missing folder gives errPathNotFound.
    EXPECT_EQ(hoxtest::errorOf([&] { kill(path("k") + "/*.tmp"); }), errFileNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { kill(path("k") + "/absent"); }), errFileNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { kill(path("k/sub.tmp")); }), errFileNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { kill(root() + "/nofolder/x"); }), errPathNotFound);

    const QString ro = writeFile("k/ro", "r");
    makeReadOnly(ro);
    // A read-only file is refused and stays.
    EXPECT_EQ(hoxtest::errorOf([&] { kill(ro); }), errPathFileAccess);
    EXPECT_TRUE(QFileInfo::exists(ro));

    const QString held = writeFile("k/held", "h");
    BinaryFile f(held);
    // A file held open by a BinaryFile cannot be killed until it is closed.
    EXPECT_EQ(hoxtest::errorOf([&] { kill(held); }), errFileAlreadyOpen);
    f.close();
    kill(held);
    EXPECT_FALSE(QFileInfo::exists(held));
}

TEST_F(VbFiles, FileCopyCopiesBytesAndRefusesUnsafeTargets)
{
    // 200000 bytes plus a tail checks that the whole content arrives.
    const QByteArray data = QByteArray(200000, 'z') + "end";
    const QString src = writeFile("src", data);
    fileCopy(src, path("dst"));
    EXPECT_EQ(readFile(path("dst")), data);
    fileCopy(writeFile("short", "s"), path("dst"));  // overwrites and truncates
    EXPECT_EQ(readFile(path("dst")), QByteArray("s"));

    EXPECT_EQ(hoxtest::errorOf([&] { fileCopy(path("none"), path("x")); }), errFileNotFound);
    EXPECT_EQ(hoxtest::errorOf([&] { fileCopy(src, root() + "/no/x"); }), errPathNotFound);
    // The doubled slash names the source by another spelling; the copy is refused, and the next
    // check shows the source kept its full length.
    EXPECT_EQ(hoxtest::errorOf([&] { fileCopy(src, root() + "//src"); }), errPathFileAccess);
    EXPECT_EQ(readFile(src), data);  // a copy onto itself must not truncate it
    const QString ro = writeFile("ro", "r");
    makeReadOnly(ro);
    EXPECT_EQ(hoxtest::errorOf([&] { fileCopy(src, ro); }), errPathFileAccess);

    // The second write fails, so the test expects this copy to take more than one write.
    faults::failNthWrite(2);
    EXPECT_EQ(hoxtest::errorOf([&] { fileCopy(src, path("dst2")); }), errDiskFull);
}

TEST_F(VbFiles, MkDirNameAndFileLen)
{
    QDir().mkpath(path("d"));
    mkDir(path("d") + "/e");
    EXPECT_TRUE(QFileInfo(path("d/e")).isDir());
    // An existing folder is errPathFileAccess; a missing parent is errPathNotFound, which shows
    // that no parents are made.
    EXPECT_EQ(hoxtest::errorOf([&] { mkDir(path("d/e")); }), errPathFileAccess);
    EXPECT_EQ(hoxtest::errorOf([&] { mkDir(root() + "/x/y/z"); }), errPathNotFound);
    rmDir(path("d/e"));
    EXPECT_FALSE(QFileInfo::exists(path("d/e")));

    const QString a = writeFile("a", "12345");
    EXPECT_EQ(fileLen(a), 5);
    EXPECT_EQ(hoxtest::errorOf([&] { fileLen(path("nothing")); }), errFileNotFound);
    name(a, path("b"));
    EXPECT_EQ(fileLen(path("b")), 5);
    EXPECT_EQ(hoxtest::errorOf([&] { name(path("nothing"), path("c")); }), errFileNotFound);
    writeFile("c", "");
    // Name refuses to replace a file that is already there, even an empty one.
    EXPECT_EQ(hoxtest::errorOf([&] { name(path("b"), path("c")); }), errFileExists);
}
