#pragma once

#include <QString>
#include <cstdint>
#include <sys/types.h>

// The Windows find-data record and its time arithmetic, served by statx.
namespace fs {

// File attribute bits as Windows numbers them.
enum FileAttribute : uint32_t {
    attrReadOnly = 0x01,   // no write permission bit for the owner
    attrHidden = 0x02,     // a name starting with "."
    attrDirectory = 0x10,
    attrNormal = 0x80,     // none of the others
};

// FILETIME: 100-nanosecond intervals since 1 January 1601, UTC, in two 32-bit halves.
struct FileTime {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;

    uint64_t value() const { return uint64_t(dwHighDateTime) << 32 | dwLowDateTime; }
    static FileTime fromValue(uint64_t v) { return {uint32_t(v), uint32_t(v >> 32)}; }
    // From Unix seconds and nanoseconds.
    static FileTime fromUnix(int64_t seconds, uint32_t nanoseconds = 0);
    bool operator==(const FileTime &) const = default;
};

// SYSTEMTIME: a broken-down date and time.
struct SystemTime {
    uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
    uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
    bool operator==(const SystemTime &) const = default;
};

// WIN32_FIND_DATA. cAlternateFileName (the 8.3 name) stays empty: there are no short names.
struct FindData {
    uint32_t dwFileAttributes = 0;
    FileTime ftCreationTime;    // birth time where the file system keeps one, else last write
    FileTime ftLastAccessTime;
    FileTime ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    QString cFileName;          // the name without its folder
    QString cAlternateFileName;

    uint64_t size() const { return uint64_t(nFileSizeHigh) << 32 | nFileSizeLow; }
};

// FindFirstFile for one path: the data of the file it names (links not followed); a last part
// holding "?" or "*" takes the first matching name in name order. Nothing found: all zero.
FindData findFileData(const QString &path);

// One look at a path, for code that would otherwise stat it several times in a row: the find
// data of the path itself (as findFileData gives it), and what the file it names is, links
// followed (as stat gives it). One statx for anything but a symbolic link, which is followed by
// a second look.
struct FileLook {
    FindData find;
    bool found = false;        // the file it names exists
    bool isDirectory = false;
    qint64 size = 0;           // st_size of the file it names
    dev_t device = 0;
    ino_t inode = 0;

    // Its length as the files' own stat gives it, -1 when it is missing.
    qint64 length() const { return found ? size : -1; }
    // A file with data: found, not a folder, not empty.
    bool hasData() const { return found && !isDirectory && size != 0; }
    bool isFile(dev_t otherDevice, ino_t otherInode) const
    {
        return found && device == otherDevice && inode == otherInode;
    }
};
FileLook lookAt(const QString &path);

// FileTimeToSystemTime: the time split into its fields in UTC; false (and st left alone) for
// a value beyond what Windows accepts (above 0x7FFFFFFFFFFFFFFF).
bool fileTimeToSystemTime(const FileTime &ft, SystemTime &st);
// SystemTimeToFileTime: false for fields out of range.
bool systemTimeToFileTime(const SystemTime &st, FileTime &ft);
// FileTimeToLocalFileTime: shifted by the local time zone's offset at that moment.
FileTime fileTimeToLocalFileTime(const FileTime &utc);

}  // namespace fs
