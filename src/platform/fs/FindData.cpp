/*
 * Turns statx results into Windows-style find data: attribute bits, times as 100 ns ticks since
 * 1601 and a size split into two 32-bit halves. findFileData resolves a wildcard last component to
 * the first matching name before looking. lookAt makes one statx call without following a link
 * and, for a link, adds the facts of the file it leads to. The time functions convert between
 * ticks, broken-down UTC and local time.
 */
#include "FindData.h"

#include "platform/pathname/PathName.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Wildcard.h"

#include <QDateTime>
#include <QTimeZone>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs {

namespace {

constexpr int64_t epochDifference = 11644473600LL;  // seconds from 1601 to 1970
constexpr int64_t ticksPerSecond = 10000000LL;

FileTime fromStatx(const struct statx_timestamp &t)
{
    return FileTime::fromUnix(t.tv_sec, t.tv_nsec);
}

bool statxOf(const QString &path, struct statx &sx)
{
    return ::statx(AT_FDCWD, pathname::toBytes(path).constData(), AT_SYMLINK_NOFOLLOW,
                   STATX_BASIC_STATS | STATX_BTIME, &sx)
           == 0;
}

FindData dataOf(const struct statx &sx, const QString &name)
{
    FindData d;
    uint32_t attributes = 0;
    // Read-only comes from a missing owner write bit on a non-folder, and hidden from a leading
    // dot; a file with none of these gets attrNormal alone.
    if (S_ISDIR(sx.stx_mode))
        attributes |= attrDirectory;
    if (!S_ISDIR(sx.stx_mode) && !(sx.stx_mode & S_IWUSR))
        attributes |= attrReadOnly;
    if (name.startsWith('.'))
        attributes |= attrHidden;
    d.dwFileAttributes = attributes ? attributes : uint32_t(attrNormal);
    d.ftLastWriteTime = fromStatx(sx.stx_mtime);
    d.ftLastAccessTime = fromStatx(sx.stx_atime);
    // Where the file system gives no birth time, the creation time is the modification time.
    d.ftCreationTime = (sx.stx_mask & STATX_BTIME) ? fromStatx(sx.stx_btime) : d.ftLastWriteTime;
    if (!S_ISDIR(sx.stx_mode)) {
        // 5 GiB (0x140000000) gives a high half of 1 and a low half of 0x40000000. Folders keep
        // the sizes FindData starts with.
        d.nFileSizeHigh = uint32_t(sx.stx_size >> 32);
        d.nFileSizeLow = uint32_t(sx.stx_size);
    }
    d.cFileName = name;
    return d;
}

FindData dataOf(const QString &path, const QString &name)
{
    struct statx sx {};
    return statxOf(path, sx) ? dataOf(sx, name) : FindData();
}

}  // namespace

FileTime FileTime::fromUnix(int64_t seconds, uint32_t nanoseconds)
{
    // Unix second 0 gives 116444736000000000 ticks; times before 1601 are clamped to 0.
    const int64_t ticks = (seconds + epochDifference) * ticksPerSecond + nanoseconds / 100;
    return fromValue(ticks < 0 ? 0 : uint64_t(ticks));
}

FindData findFileData(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    // The folder keeps its trailing slash so that folder + name joins directly; a bare name is
    // searched in "." but looked up by the name alone.
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    QString name = path.mid(slash + 1);
    if (name.isEmpty())
        return FindData();
    if (vb::hasWildcards(name)) {
        // The first name in the order matchingFiles returns is used.
        QStringList names = vb::matchingFiles(folder, name, true);
        if (names.isEmpty())
            return FindData();
        name = names.first();
        return dataOf((slash < 0 ? QString() : folder) + name, name);
    }
    return dataOf(path, name);
}

bool fileTimeToSystemTime(const FileTime &ft, SystemTime &st)
{
    const uint64_t v = ft.value();
    if (v > 0x7FFFFFFFFFFFFFFFULL)
        return false;
    // Ticks divided by 10000 are milliseconds since 1601; subtracting the gap between the epochs
    // gives Unix milliseconds.
    const int64_t ms = int64_t(v / 10000) - epochDifference * 1000;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    const QDate d = t.date();
    const QTime tm = t.time();
    st.wYear = uint16_t(d.year());
    st.wMonth = uint16_t(d.month());
    // Qt numbers Monday 1 to Sunday 7, so % 7 turns Sunday into 0.
    st.wDayOfWeek = uint16_t(d.dayOfWeek() % 7);  // Sunday is 0
    st.wDay = uint16_t(d.day());
    st.wHour = uint16_t(tm.hour());
    st.wMinute = uint16_t(tm.minute());
    st.wSecond = uint16_t(tm.second());
    st.wMilliseconds = uint16_t(tm.msec());
    return true;
}

bool systemTimeToFileTime(const SystemTime &st, FileTime &ft)
{
    const QDate d(st.wYear, st.wMonth, st.wDay);
    const QTime tm(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    // Only years 1601 to 30827 with a valid date and time are accepted.
    if (st.wYear < 1601 || st.wYear > 30827 || !d.isValid() || !tm.isValid())
        return false;
    const int64_t ms = QDateTime(d, tm, QTimeZone::utc()).toMSecsSinceEpoch();
    // 1970-01-01 00:00:00.000 gives 0 ms, then 11644473600000 ms, then 116444736000000000 ticks.
    ft = FileTime::fromValue(uint64_t(ms + epochDifference * 1000) * 10000);
    return true;
}

FileTime fileTimeToLocalFileTime(const FileTime &utc)
{
    // The offset is that of the local zone at this instant, so daylight saving at that date
    // counts; its seconds are added as ticks.
    const int64_t ms = int64_t(utc.value() / 10000) - epochDifference * 1000;
    const int offset = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
                           .toLocalTime().offsetFromUtc();
    const int64_t ticks = int64_t(utc.value()) + int64_t(offset) * ticksPerSecond;
    return FileTime::fromValue(ticks < 0 ? 0 : uint64_t(ticks));
}

FileLook lookAt(const QString &path)
{
    FileLook look;
    struct statx sx {};
    const int slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    if (!statxOf(path, sx)) {
        // Missing, or not to be looked at: findFileData finds nothing there either, unless the
        // name is a pattern.
        if (vb::hasWildcards(name))
            look.find = findFileData(path);
        return look;
    }
    // A name that is empty or a pattern goes through findFileData; otherwise the statx already
    // made is used.
    look.find = name.isEmpty() || vb::hasWildcards(name) ? findFileData(path) : dataOf(sx, name);
    // For a link, find describes the link itself while the other fields describe its target; a
    // dangling link leaves found false with find filled.
    if (S_ISLNK(sx.stx_mode)) {
        struct stat st {};
        if (::stat(pathname::toBytes(path).constData(), &st) != 0)
            return look;
        look.found = true;
        look.isDirectory = S_ISDIR(st.st_mode);
        look.size = st.st_size;
        look.device = st.st_dev;
        look.inode = st.st_ino;
        return look;
    }
    look.found = true;
    look.isDirectory = S_ISDIR(sx.stx_mode);
    look.size = qint64(sx.stx_size);
    // The device number is rebuilt from major and minor with makedev, so it has the same form as
    // st_dev in the link branch.
    look.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    look.inode = ino_t(sx.stx_ino);
    return look;
}

}  // namespace fs
