#include "ScratchRecord.h"

#include "FdIo.h"
#include "TempFolder.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/Error.h"
#include "platform/vb/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// How the record works. Each run holds one record file, ".hoxley-scratch-XXXXXX" (mkstemp) in
// the private temp folder, under an exclusive flock for as long as the process lives: the kernel
// lets go of the lock however the run ends, so a record whose lock can be taken belongs to a
// dead run. Its first line, "hoxley scratch record <dev> <ino>", names the record file itself,
// so a scratch copy that only bears such a name is never taken for a record. Every scratch file
// the run makes adds one line "<dev> <ino> <birth time> <name in hex>" (one appended write). At
// start, each dead record is taken under its lock: a file it lists is deleted only when that
// name in the folder is still a regular file of the user's with that device, inode and birth
// time (links are never followed), then the record goes. A run that had to use a fresh temp
// folder of its own leaves it beside the usual one: such folders of dead runs are cleaned up the
// same way and removed once empty. A normal end removes the record and no scratch file.
//
// A run's own folder for its scratch files, "hoxley-run-XXXXXX", takes the unique part of its
// record's name: it is made only by the run that holds that record, after the record is in
// place, so the folder is never there without the record that names it. Cleaning up after a dead
// record removes that folder's tree first (a real folder of the user's, mode 0700; nothing inside
// is followed through a link), then the record. A normal end removes the run folder when it is
// empty, and then the record; a run folder that still holds files (copies handed to the user's
// programs) keeps its record, marked "ended", whose lock goes with the process: a start removes
// both once that folder was left alone for a day.
//
// Files made beside an archive (a copy on its way to its final name) are noted by their whole
// path: "beside <note> <dev> <ino> <birth time> <path in hex>", and "done <note>" once the file
// took its final name or went. A dead run's note that is not done deletes its file only when the
// name still has the unique form ".<name>.XXXXXX" and is the very regular file of the user's
// that was noted. A file that has no name before it is made (no O_TMPFILE) is first noted by its
// name alone, "coming <note> <seconds> <path in hex>": a dead run's coming note that is not done
// deletes an empty regular file of the user's of that name and form born since (the second
// before the note, for the coarse clock file times use).
namespace fs {

namespace {

constexpr char kRecordPrefix[] = ".hoxley-scratch-";
constexpr char kRunFolderPrefix[] = "hoxley-run-";
constexpr int kMostFolderDepth = 64;
constexpr char kMagic[] = "hoxley scratch record";
constexpr off_t kMaxRecordSize = off_t(64) << 20;

constexpr char kBeside[] = "beside ";
constexpr char kDone[] = "done ";
constexpr char kComing[] = "coming ";
constexpr char kEnded[] = "ended";
constexpr qint64 kIdleFolderSeconds = 24 * 3600;

struct Record {
    std::mutex mutex;
    int fd = -1;
    quint64 lastNote = 0;
    QByteArray path;
    dev_t dev = 0, dirDev = 0;
    ino_t ino = 0, dirIno = 0;
    QByteArray folder;     // the record's folder, cleaned
    QByteArray runFolder;  // the run folder that belongs to the record
    QMap<QByteArray, QByteArray> otherRunFolders;  // run folders in other temp folders
};

Record &record()
{
    static Record *r = new Record;  // used by an end action after static destructors
    return *r;
}

QByteArray native(const QString &path)
{
    return pathname::toBytes(path);
}

QByteArray nodeText(const struct stat &st)
{
    return QByteArray::number(qulonglong(st.st_dev)) + ' '
           + QByteArray::number(qulonglong(st.st_ino));
}

// Device, inode and birth time ("0.0" where the file system keeps none): an inode number freed
// and given to a new file of the same name does not make it the file that was recorded.
QByteArray identityText(int at, const char *name, int flags, struct statx &sx)
{
    if (::statx(at, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return {};
    const bool born = sx.stx_mask & STATX_BTIME;
    return QByteArray::number(qulonglong(::makedev(sx.stx_dev_major, sx.stx_dev_minor))) + ' '
           + QByteArray::number(qulonglong(sx.stx_ino)) + ' '
           + QByteArray::number(born ? qlonglong(sx.stx_btime.tv_sec) : 0) + '.'
           + QByteArray::number(born ? sx.stx_btime.tv_nsec : 0);
}

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\0');
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return fs::writeAll(fd, bytes.constData(), bytes.size());
}

// The file's bytes, fewer when it is shorter than `size` (none when it cannot be read).
QByteArray readAll(int fd, off_t size)
{
    QByteArray bytes(qsizetype(size), '\0');
    bytes.truncate(qsizetype(std::max<qint64>(readUpToAt(fd, bytes.data(), size, 0), 0)));
    return bytes;
}

// A folder of the user's that no one else may enter, opened without following a link.
int openPrivateFolder(int at, const char *name, struct stat &st)
{
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 07777) != 0700) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QList<QByteArray> entryNames(int dirFd, const QByteArray &prefix)
{
    QList<QByteArray> names;
    const int copy = ::dup(dirFd);
    DIR *dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (QByteArray(e->d_name).startsWith(prefix))
            names += e->d_name;
    }
    ::closedir(dir);
    return names;
}

// The run folder that belongs to the record of that name.
QByteArray runFolderName(const QByteArray &recordName)
{
    return kRunFolderPrefix + recordName.mid(qsizetype(sizeof kRecordPrefix) - 1);
}

// Removes the folder `name` in `dirFd` with everything in it: files and links are deleted
// (never what a link leads to), folders of the user's emptied in turn. True when it went.
bool removeTree(int dirFd, const QByteArray &name, int depth)
{
    const int fd =
        ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid()) {
        for (const QByteArray &entry : entryNames(fd, QByteArray())) {
            if (entry == "." || entry == "..")
                continue;
            struct stat es {};
            if (::fstatat(fd, entry.constData(), &es, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(es.st_mode))
                ::unlinkat(fd, entry.constData(), 0);
            else if (depth < kMostFolderDepth)
                removeTree(fd, entry, depth + 1);
        }
    }
    ::close(fd);
    return ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
}

// Removes a dead record's run folder when it is a private folder of the user's.
void removeRunFolder(int dirFd, const QByteArray &recordName)
{
    const QByteArray name = runFolderName(recordName);
    struct stat st {};
    const int fd = openPrivateFolder(dirFd, name.constData(), st);
    if (fd < 0)
        return;
    ::close(fd);
    removeTree(dirFd, name, 0);
}

// Deletes the name when it is still the very regular file of the user's a record line names.
void deleteListed(int dirFd, const QByteArray &line)
{
    const qsizetype cut = line.lastIndexOf(' ');
    const QByteArray name = QByteArray::fromHex(line.mid(cut + 1));
    struct statx sx {};
    if (cut < 0 || !isPlainName(name)
        || identityText(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, sx) != line.left(cut))
        return;
    if (S_ISREG(sx.stx_mode) && sx.stx_uid == ::getuid())
        ::unlinkat(dirFd, name.constData(), 0);
}

// ".<name>.XXXXXX", the unique name of a file made beside its final one.
bool isBesideName(const QByteArray &name)
{
    const qsizetype n = name.size();
    if (n < 9 || name[0] != '.' || name[n - 7] != '.')
        return false;
    for (qsizetype i = n - 6; i < n; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The folder and the name of a noted path, when the name has our unique form.
bool splitBesidePath(const QByteArray &path, QByteArray &folder, QByteArray &name)
{
    const qsizetype slash = path.lastIndexOf('/');
    name = path.mid(slash + 1);
    folder = slash == 0 ? QByteArray("/") : path.left(slash);
    return slash >= 0 && isPlainName(name) && isBesideName(name);
}

// Deletes the noted file beside an archive when it is still the very file that was noted.
void deleteBeside(const QByteArray &note)
{
    const QList<QByteArray> fields = note.split(' ');
    if (fields.size() != 5)
        return;
    QByteArray folder, name;
    if (!splitBesidePath(QByteArray::fromHex(fields[4]), folder, name))
        return;
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    struct statx sx {};
    const QByteArray noted = fields.mid(1, 3).join(' ');
    if (identityText(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, sx) == noted
        && S_ISREG(sx.stx_mode) && sx.stx_uid == ::getuid())
        ::unlinkat(dirFd, name.constData(), 0);
    ::close(dirFd);
}

// Deletes the file a coming note names when it is an empty regular file of the user's that was
// born after the note was written.
void deleteComing(const QByteArray &note)
{
    const QList<QByteArray> fields = note.split(' ');
    QByteArray folder, name;
    if (fields.size() != 3 || !splitBesidePath(QByteArray::fromHex(fields[2]), folder, name))
        return;
    bool ok = false;
    const qlonglong since = fields[1].toLongLong(&ok) - 1;
    const int dirFd = ok ? ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dirFd < 0)
        return;
    struct statx sx {};
    if (::statx(dirFd, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &sx) == 0
        && S_ISREG(sx.stx_mode) && sx.stx_uid == ::getuid() && sx.stx_size == 0
        && qlonglong((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec)
               >= since)
        ::unlinkat(dirFd, name.constData(), 0);
    ::close(dirFd);
}

// Deletes what a dead record's lines list: scratch files in the folder, and the files noted
// beside archives whose notes are not done.
void deleteRecorded(int dirFd, const QList<QByteArray> &lines)
{
    // A run that replaced many files left as many notes, each done: one look each.
    QSet<QByteArray> done;
    for (const QByteArray &line : lines) {
        if (line.startsWith(kDone))
            done.insert(line.mid(qsizetype(sizeof kDone) - 1));
    }
    for (const QByteArray &line : lines) {
        if (line.startsWith(kBeside)) {
            const QByteArray note = line.mid(qsizetype(sizeof kBeside) - 1);
            if (!done.contains(note.left(note.indexOf(' '))))
                deleteBeside(note);
        } else if (line.startsWith(kComing)) {
            const QByteArray note = line.mid(qsizetype(sizeof kComing) - 1);
            if (!done.contains(note.left(note.indexOf(' '))))
                deleteComing(note);
        } else if (!line.startsWith(kDone)) {
            deleteListed(dirFd, line);
        }
    }
}

// The lines a dead run's record lists, read under its lock; false when the file is no record,
// or a live run's, or one another start has cleaned up meanwhile (it is unlinked then).
bool readDeadRecord(int fd, struct stat &st, QList<QByteArray> &lines)
{
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
        || st.st_size > kMaxRecordSize || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::fstat(fd, &st) != 0 || st.st_nlink == 0)
        return false;
    QByteArray bytes = readAll(fd, st.st_size);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);  // a line cut short by the kill is no line
    lines = bytes.split('\n');
    return lines.size() > 1 && lines.takeFirst() == kMagic + QByteArray(" ") + nodeText(st);
}

// A run that ended normally with files left in its run folder (copies handed to the user's
// programs, which may still read them) keeps its record until that folder was left alone for a
// day.
bool handedFilesAreRecent(int dirFd, const QByteArray &recordName, const QList<QByteArray> &lines)
{
    struct stat st {};
    return lines.contains(kEnded)
           && ::fstatat(dirFd, runFolderName(recordName).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
           && ::time(nullptr) - st.st_mtime <= kIdleFolderSeconds;
}

// Cleans up after the record of that name when it is a dead run's; true when it was.
bool cleanRecord(int dirFd, const QByteArray &name)
{
    const int fd = ::openat(dirFd, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    QList<QByteArray> lines;
    const bool dead = readDeadRecord(fd, st, lines) && !handedFilesAreRecent(dirFd, name, lines);
    if (dead) {
        deleteRecorded(dirFd, lines);
        removeRunFolder(dirFd, name);
        struct stat now {};
        if (::fstatat(dirFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && sameNode(now, st))
            ::unlinkat(dirFd, name.constData(), 0);
    }
    ::close(fd);
    return dead;
}

// Cleans up after every dead record in the folder; true when there was one.
bool cleanFolder(int dirFd)
{
    bool any = false;
    for (const QByteArray &name : entryNames(dirFd, kRecordPrefix))
        any = cleanRecord(dirFd, name) || any;
    return any;
}

// The fresh folders of other runs beside the folder: a dead run's goes once it is empty.
void cleanFreshFolders(const QString &folder, const struct stat &own)
{
    const QByteArray parent = native(QFileInfo(folder).path());
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const QByteArray prefix = native(privateFolderName()) + '.';
    for (const QByteArray &name : entryNames(parentFd, prefix)) {
        struct stat st {};
        const int fd = openPrivateFolder(parentFd, name.constData(), st);
        if (fd < 0)
            continue;
        const bool other = !sameNode(st, own);
        const bool dead = other && cleanFolder(fd);
        ::close(fd);
        // A run's folder always holds its record; one that no run touched for long is a
        // killed run's (or a run's that kept no record) and goes when it is empty.
        const bool idle = other && ::time(nullptr) - st.st_mtime > kIdleFolderSeconds;
        if (dead || idle)
            ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);  // fails unless empty
    }
    ::close(parentFd);
}

void endLocked(Record &r)
{
    if (r.fd < 0)
        return;
    struct stat st {};
    const bool runFolderGone =
        ::rmdir(r.runFolder.constData()) == 0 || ::lstat(r.runFolder.constData(), &st) != 0;
    if (!runFolderGone)
        writeAll(r.fd, kEnded + QByteArray("\n"));
    else if (::lstat(r.path.constData(), &st) == 0 && st.st_dev == r.dev && st.st_ino == r.ino)
        ::unlink(r.path.constData());
    ::close(r.fd);
    r.fd = -1;
}

// A new record in the folder, locked before its first line is written.
bool openRecord(Record &r, const QString &folder)
{
    struct stat dir {};
    QByteArray path = native(folder + '/' + kRecordPrefix + "XXXXXX");
    if (::stat(native(folder).constData(), &dir) != 0)
        return false;
    const int fd = ::mkostemp(path.data(), O_CLOEXEC | O_APPEND);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0
        || !writeAll(fd, kMagic + QByteArray(" ") + nodeText(st) + '\n')) {
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    r.fd = fd;
    r.path = path;
    r.dev = st.st_dev;
    r.ino = st.st_ino;
    r.dirDev = dir.st_dev;
    r.dirIno = dir.st_ino;
    r.folder = native(folder);
    r.runFolder = r.folder + '/' + runFolderName(path.mid(path.lastIndexOf('/') + 1));
    return true;
}

// A real folder of the user's, not a link, that no one else may enter.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

// Makes the record's run folder when it is not there: exclusively, so a name that is anything
// else fails.
bool makeRecordsRunFolder(const Record &r)
{
    if (isPrivateFolder(r.runFolder))
        return true;
    if (::mkdir(r.runFolder.constData(), 0700) != 0)
        return false;
    ::chmod(r.runFolder.constData(), 0700);  // ours, just made: the umask does not decide
    return isPrivateFolder(r.runFolder);
}

// A run folder in a temp folder where this run keeps no record.
QByteArray otherRunFolder(Record &r, const QByteArray &folder)
{
    const QByteArray known = r.otherRunFolders.value(folder);
    if (!known.isEmpty() && isPrivateFolder(known))
        return known;
    QByteArray made = folder + '/' + kRunFolderPrefix + "XXXXXX";
    if (!::mkdtemp(made.data()))
        return {};
    ::chmod(made.constData(), 0700);
    if (!isPrivateFolder(made))
        return {};
    r.otherRunFolders.insert(folder, made);
    vb::atEndProcess([made] { ::rmdir(made.constData()); });  // only when it is empty
    return made;
}

void note(int fd, const QString &path)
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    struct stat dir {};
    struct statx sx {};
    const QFileInfo info(path);
    if (r.fd < 0 || ::stat(native(info.path()).constData(), &dir) != 0
        || dir.st_dev != r.dirDev || dir.st_ino != r.dirIno)
        return;
    const QByteArray identity = identityText(fd, "", AT_EMPTY_PATH, sx);
    if (!identity.isEmpty())
        writeAll(r.fd, identity + ' ' + native(info.fileName()).toHex() + '\n');
}

}  // namespace

quint64 noteBeside(int fd, const QString &path)
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    struct statx sx {};
    const QByteArray identity = identityText(fd, "", AT_EMPTY_PATH, sx);
    if (r.fd < 0 || identity.isEmpty())
        return 0;
    const quint64 note = ++r.lastNote;
    const QByteArray line = kBeside + QByteArray::number(note) + ' ' + identity + ' '
                            + native(QFileInfo(path).absoluteFilePath()).toHex() + '\n';
    return writeAll(r.fd, line) ? note : 0;
}

quint64 noteComing(const QString &path)
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    if (r.fd < 0)
        return 0;
    const quint64 note = ++r.lastNote;
    const QByteArray line = kComing + QByteArray::number(note) + ' '
                            + QByteArray::number(qlonglong(::time(nullptr))) + ' '
                            + native(QFileInfo(path).absoluteFilePath()).toHex() + '\n';
    return writeAll(r.fd, line) ? note : 0;
}

void forgetBeside(quint64 note)
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    if (note != 0 && r.fd >= 0)
        writeAll(r.fd, kDone + QByteArray::number(note) + '\n');
}

void startScratchRecord(const QString &folder)
{
    cleanDeadScratch(folder);
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    endLocked(r);
    if (openRecord(r, QDir::cleanPath(folder))) {
        static const bool registered = (vb::atEndProcess(endScratchRecord), true);
        (void)registered;
    }
}

QString runFolder(const QString &tempFolder)
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    const QByteArray folder = native(QDir::cleanPath(tempFolder));
    QByteArray made;
    if (r.fd >= 0 && folder == r.folder)
        made = makeRecordsRunFolder(r) ? r.runFolder : QByteArray();
    else if (!tempFolder.isEmpty())
        made = otherRunFolder(r, folder);
    if (made.isEmpty())
        throw vb::Error(vb::errPathFileAccess, tempFolder,
                        QStringLiteral("No scratch folder of this run can be made in %1")
                            .arg(tempFolder));
    return pathname::fromBytes(made) + '/';
}

bool createFreshFile(const QString &path)
{
    const QByteArray name = native(path);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    note(fd, path);
    ::close(fd);
    return true;
}

void cleanDeadScratch(const QString &folder)
{
    const QString dir = QDir::cleanPath(folder);
    struct stat st {};
    const int fd = openPrivateFolder(AT_FDCWD, native(dir).constData(), st);
    if (fd < 0)
        return;
    cleanFolder(fd);
    ::close(fd);
    cleanFreshFolders(dir, st);
}

void endScratchRecord()
{
    Record &r = record();
    const std::lock_guard guard(r.mutex);
    endLocked(r);
}

}  // namespace fs
