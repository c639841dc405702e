/*
 * Keeps text files as lines with their exact breaks, compares and hashes names without regard to
 * case, and indexes those names by hash slots. It also stamps files and reads kept files from
 * disk. FoldedIndex stores only numbers: it probes slots derived from foldedHash under the
 * process-wide slotMask, and the caller's Same callback resolves collisions. readKeptFile stamps
 * the path, reads it through one descriptor, and counts each successful read in a process-wide
 * table that keptFileReads reports.
 */
#include "KeptFile.h"

#include "FdIo.h"
#include "platform/pathname/PathName.h"

#include <QHash>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// A kept file larger than this is not read (nor ever replaced): it is no file of ours.
constexpr off_t kMaxKeptFileSize = off_t(1) << 30;

// Read counts per path, shared by every thread; mutex guards reads.
struct ReadCounter {
    std::mutex mutex;
    QHash<QString, int> reads;
};

ReadCounter &readCounter()
{
    // Function-local static: built on first use.
    static ReadCounter c;
    return c;
}

void countRead(const QString &path)
{
    ReadCounter &c = readCounter();
    const std::lock_guard guard(c.mutex);
    ++c.reads[path];
}

void fillFrom(FileStamp &s, const struct stat &st)
{
    // present and link are left as the caller set them.
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
}

bool readAll(int fd, QByteArray &bytes, off_t size)
{
    // Sized from fstat; a file that shrank meanwhile is truncated to the bytes actually read, and
    // bytes past that size are not read.
    bytes.resize(qsizetype(size));
    const qint64 done = readUpToAt(fd, bytes.data(), bytes.size(), 0);
    if (done < 0)
        return false;
    bytes.truncate(qsizetype(done));
    return true;
}

}  // namespace

QList<Line> splitLines(const QByteArray &bytes)
{
    // Every line's break shares one of these.
    static const QByteArray crlfBreak("\r\n"), lfBreak("\n");
    QList<Line> lines;
    // Example: "a\r\nb" gives {"a","\r\n"}, {"b",""}; "a\n" gives one line; empty input gives
    // none.
    lines.reserve(bytes.count('\n') + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0) {
            lines += Line{bytes.mid(start), {}};
            break;
        }
        // nl > start keeps a bare "\n" line from looking before its own start.
        const bool crlf = nl > start && bytes[nl - 1] == '\r';
        lines += Line{bytes.mid(start, nl - start - (crlf ? 1 : 0)), crlf ? crlfBreak : lfBreak};
        start = nl + 1;
    }
    return lines;
}

QByteArray foldedName(QByteArrayView name)
{
    QByteArray folded(name.size(), Qt::Uninitialized);
    char *out = folded.data();
    for (const char c : name) {
        // One non-ASCII byte sends the whole name through Unicode folding, discarding the ASCII
        // done so far.
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(name).toCaseFolded().toUtf8();
        *out++ = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return folded;
}

bool sameFoldedName(QByteArrayView a, QByteArrayView b)
{
    const auto ascii = [](QByteArrayView n) {
        return std::all_of(n.begin(), n.end(), [](char c) { return uchar(c) < 0x80; });
    };
    // Equal folding need not mean equal byte length outside ASCII, so the size check waits for the
    // ASCII path.
    if (!ascii(a) || !ascii(b))
        return foldedName(a) == foldedName(b);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + ('a' - 'A')) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + ('a' - 'A')) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

namespace {

// A hash of the name's folding: ASCII letters are folded as they are read, anything else
// through foldedName.
quint64 foldedHash(QByteArrayView name, quint64 seed)
{
    quint64 h = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
    for (const char c : name) {
        // A non-ASCII name is hashed from its full folding, the seed mixed in after.
        if (uchar(c) >= 0x80)
            return qHash(foldedName(name), size_t(seed)) * 0x9e3779b97f4a7c15ull + seed;
        h = (h ^ uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c)) * 0x100000001b3ull;
    }
    return h;
}

// All bits by default; narrowFoldedIndexes cuts it to 256 slots.
std::atomic<quint64> slotMask{~0ull};

// The slots after the first one: every slot in turn (the multiplier is 1 modulo 4 and the
// increment odd), also within a narrowed mask.
quint64 nextSlot(quint64 slot)
{
    return (slot * 0x9e3779b97f4a7c15ull + 1) & slotMask.load(std::memory_order_relaxed);
}

quint64 firstSlot(QByteArrayView name, quint64 seed)
{
    return foldedHash(name, seed) & slotMask.load(std::memory_order_relaxed);
}

}  // namespace

void narrowFoldedIndexes(bool narrow)
{
    slotMask = narrow ? 0xffull : ~0ull;
}

int FoldedIndex::findOrAdd(QByteArrayView name, quint64 seed, int at, const Same &same)
{
    for (quint64 slot = firstSlot(name, seed);; slot = nextSlot(slot)) {
        int &entry = slots_[slot];  // the number plus one; 0: a slot that was free
        // A free slot is claimed for `at`; a slot held by another name sends the probe on; a slot
        // holding this name returns its first number.
        if (entry == 0)
            entry = at + 1;
        else if (!same(entry - 1))
            continue;
        return entry - 1;
    }
}

int FoldedIndex::find(QByteArrayView name, quint64 seed, const Same &same) const
{
    for (quint64 slot = firstSlot(name, seed);; slot = nextSlot(slot)) {
        const auto it = slots_.constFind(slot);
        // An empty slot ends the search: findOrAdd would have put the name there, and slots are
        // only emptied together by clear.
        if (it == slots_.constEnd())
            return -1;
        if (same(*it - 1))
            return *it - 1;
    }
}

QByteArray joinLines(const QList<Line> &lines)
{
    // Totals the size first so the output is allocated once.
    qsizetype size = 0;
    for (const Line &l : lines)
        size += l.body.size() + l.end.size();
    QByteArray out;
    out.reserve(size);
    for (const Line &l : lines)
        out += l.body + l.end;
    return out;
}

QByteArray lineBreakOf(const QList<Line> &lines, const QByteArray &fallback)
{
    for (const Line &l : lines) {
        if (!l.end.isEmpty())
            return l.end;
    }
    return fallback;
}

void endLine(Line &line, const QByteArray &nl)
{
    // Example: body "x\r" with nl "\n" gets "\r\n".
    if (line.end.isEmpty())
        line.end = line.body.endsWith('\r') ? QByteArray("\r\n") : nl;
}

void appendLine(QList<Line> &lines, const QByteArray &body, const QByteArray &nl)
{
    // The new line itself always ends with nl.
    if (!lines.isEmpty())
        endLine(lines.last(), nl);
    lines += Line{body, nl};
}

bool FileStamp::operator==(const FileStamp &o) const
{
    // Every field counts, nanoseconds of mtime too.
    return present == o.present && link == o.link && regular == o.regular && dev == o.dev
           && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
           && mtime.tv_nsec == o.mtime.tv_nsec;
}

FileStamp stampOf(const QString &path)
{
    FileStamp s;
    const QByteArray name = pathname::toBytes(path);
    struct stat st {};
    // A missing name yields an all-false stamp.
    if (::lstat(name.constData(), &st) != 0)
        return s;
    s.present = true;
    s.link = S_ISLNK(st.st_mode);
    // Links are followed for the rest; a dangling link stays present and a link, but not regular.
    if (s.link && ::stat(name.constData(), &st) != 0) {
        s.regular = false;  // a dangling link
        return s;
    }
    fillFrom(s, st);
    return s;
}

int keptFileReads(const QString &path)
{
    ReadCounter &c = readCounter();
    const std::lock_guard guard(c.mutex);
    return c.reads.value(path);
}

namespace detail {

ReadOutcome readKeptFile(const QString &path, QByteArray &bytes, FileStamp &stamp)
{
    bytes.clear();
    // The stamp is taken first so a missing name is reported without opening anything.
    stamp = stampOf(path);
    if (!stamp.present)
        return ReadOutcome::Missing;
    // Never blocks on a pipe or a device put in the file's place.
    const int fd = ::open(pathname::toBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP ? ReadOutcome::NotAFile : ReadOutcome::Unreadable;
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &st) != 0) {
        outcome = ReadOutcome::Unreadable;
    } else {
        // Stamp refreshed from the open descriptor, so it describes the bytes read.
        fillFrom(stamp, st);
        if (!S_ISREG(st.st_mode))
            outcome = ReadOutcome::NotAFile;
        else if (st.st_size > kMaxKeptFileSize || !readAll(fd, bytes, st.st_size))
            outcome = ReadOutcome::Unreadable;
    }
    ::close(fd);
    if (outcome == ReadOutcome::Read)
        countRead(path);
    else
        bytes.clear();
    return outcome;
}

}  // namespace detail

}  // namespace fs
