#include "platform/fs/FindData.h"
#include "platform/fs/SameFile.h"
#include "platform/fs/ShortPath.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace fs;

namespace {

class Fs : public hoxtest::TestEnv {};

}  // namespace

TEST_F(Fs, ShortPathNameIsTheLongPathWhenItExists)
{
    const QString f = writeFile("a long name.txt", "x");
    EXPECT_EQ(shortPathName(f), f);
    EXPECT_EQ(shortPathName(root()), root());
    EXPECT_EQ(shortPathName(path("nope")), QString());
    EXPECT_EQ(shortPathName(QString()), QString());
}

TEST_F(Fs, SameFileComparesDeviceAndInode)
{
    const QString a = writeFile("d/a", "x");
    const QString b = writeFile("d/b", "x");
    ::link(a.toLocal8Bit().constData(), path("d/hard").toLocal8Bit().constData());
    EXPECT_TRUE(sameFile(a, root() + "/d//a"));
    EXPECT_TRUE(sameFile(a, path("d/hard")));
    EXPECT_TRUE(sameFile(a, root() + "/d/../d/a"));
    EXPECT_FALSE(sameFile(a, b));
    EXPECT_FALSE(sameFile(a, path("d/none")));
}

TEST_F(Fs, FindDataDescribesTheFile)
{
    const QString f = writeFile("f/data.bin", QByteArray(70000, 'x'));
    const FindData d = findFileData(f);
    EXPECT_EQ(d.cFileName, "data.bin");
    EXPECT_EQ(d.size(), 70000u);
    EXPECT_EQ(d.dwFileAttributes, uint32_t(attrNormal));
    EXPECT_NE(d.ftCreationTime.value(), 0u);
    EXPECT_LE(d.ftCreationTime.value(), d.ftLastWriteTime.value() + 10000000u);

    ::chmod(f.toLocal8Bit().constData(), 0444);
    EXPECT_EQ(findFileData(f).dwFileAttributes, uint32_t(attrReadOnly));
    writeFile("f/.hidden", "");
    EXPECT_EQ(findFileData(path("f/.hidden")).dwFileAttributes, uint32_t(attrHidden));
    EXPECT_EQ(findFileData(path("f")).dwFileAttributes, uint32_t(attrDirectory));
    EXPECT_EQ(findFileData(path("f") + "/*.BIN").cFileName, "data.bin");

    const FindData none = findFileData(path("f/absent"));
    EXPECT_EQ(none.dwFileAttributes, 0u);
    EXPECT_EQ(none.ftCreationTime.value(), 0u);
    EXPECT_TRUE(none.cFileName.isEmpty());
}

TEST_F(Fs, FileTimeConvertsInUtc)
{
    // 2001-02-03 04:05:06 UTC, a Saturday.
    const FileTime ft = FileTime::fromUnix(981173106, 700000000);
    EXPECT_EQ(ft.value(), (981173106ULL + 11644473600ULL) * 10000000ULL + 7000000ULL);
    SystemTime st;
    ASSERT_TRUE(fileTimeToSystemTime(ft, st));
    EXPECT_EQ(st, (SystemTime{2001, 2, 6, 3, 4, 5, 6, 700}));
    FileTime back;
    ASSERT_TRUE(systemTimeToFileTime(st, back));
    EXPECT_EQ(back, ft);

    ASSERT_TRUE(fileTimeToSystemTime(FileTime{}, st));
    EXPECT_EQ(st, (SystemTime{1601, 1, 1, 1, 0, 0, 0, 0}));  // 1 Jan 1601 was a Monday
    EXPECT_FALSE(fileTimeToSystemTime(FileTime::fromValue(0x8000000000000000ULL), st));
    EXPECT_FALSE(systemTimeToFileTime(SystemTime{2001, 13, 0, 1, 0, 0, 0, 0}, back));

    setEnv("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(fileTimeToLocalFileTime(ft), ft);
}
