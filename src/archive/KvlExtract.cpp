#include "archive/KvlExtract.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlCopy.h"
#include "archive/KvlFormat.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "archive/modCompression.h"
#include "archive/KvlSupport.h"
#include "archive/KvlWriteAhead.h"
#include "archive/modEncrypt.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/FdIo.h"
#include "platform/fs/NewFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Swallowed.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name that cannot stand as one path component, at the end of the destination built from it.
bool nameFormsUnsafePath(const kvlsupport::EntryName &name, const QString &destination)
{
    if (name.isPlain())
        return false;
    const QString &text = name.text();
    return destination == text || destination.endsWith('/' + text)
           || destination.endsWith('\\' + text);
}

// Where an entry's stored bytes lie.
struct Slot {
    int32_t dataPosition = 0;
    int32_t storedSize = 0;
    bool operator==(const Slot &) const = default;
};

// The stored bytes lie inside the data blocks: after the header, before the directory.
bool insideDataBlocks(const Slot &s, int32_t directoryPosition)
{
    return s.dataPosition >= kvl::HeaderSize + 1 && s.storedSize >= 1
           && qint64(s.dataPosition) - 1 + s.storedSize <= qint64(directoryPosition) - 1;
}

// The kind the flags name, as ShowArchiveKind set them.
kvl::ArchiveKind kindOfFlags(const ProgramState &state)
{
    return state.IsCompressed == vbTrue  ? kvl::ArchiveKind::Compressed
           : state.IsEncrypted == vbTrue ? kvl::ArchiveKind::Encrypted
           : state.IsSwap == vbTrue      ? kvl::ArchiveKind::Swap
                                         : kvl::ArchiveKind::Plain;
}

// The system's reason for the last failed call.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder part of a destination path's bytes ("." for a bare name): the bytes before the
// last "/", which the path codec maps to itself.
QByteArray folderBytesOf(const QByteArray &destination)
{
    const qsizetype cut = destination.lastIndexOf('/') + 1;
    return cut > 0 ? destination.left(cut) : QByteArray(".");
}

// The name beside a destination under which its entry, complete, waits to take the
// destination's place: the same for the same destination, so the next extraction there finds
// what a killed one left (removeDeadPart).
QByteArray partNameFor(const QString &folder, const QString &destination)
{
    const QByteArray leaf = pathname::toBytes(destination.mid(destination.lastIndexOf('/') + 1));
    const QByteArray digest = QCryptographicHash::hash(leaf, QCryptographicHash::Sha1);
    return pathname::toBytes(folder) + ".hoxley-" + digest.left(8).toHex() + ".part";
}

// Removes a part file that an extraction cut short left behind: a regular file of this user
// whose lock no running extraction holds (each holds it while the part has its name). True
// when it went; anything else of that name stays.
bool removeDeadPart(const QByteArray &part)
{
    const int fd = ::open(part.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held {}, named {};
    const bool dead = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
                      && held.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                      && ::lstat(part.constData(), &named) == 0 && named.st_dev == held.st_dev
                      && named.st_ino == held.st_ino && ::unlink(part.constData()) == 0;
    ::close(fd);
    return dead;
}

// The part names in the folders a batch writes to. A part is only ever left where an extraction
// was killed before this batch began (a running one holds its part locked and removes it), so
// after one look at a folder's names only those found there need the check of removeDeadPart.
// A folder is read at the batch's second extraction into it: a single extraction checks its own
// part name, which costs less than reading a large folder.
class PartSurvey {
public:
    // Whether a part of the name that `part` gives may lie in the folder (the folder as NewFile
    // names it).
    bool mayLie(const QString &folder, const std::function<QByteArray()> &part)
    {
        Folder &f = folders_[folder];
        if (!f.read && ++f.uses > 1)
            f.read = readParts(folder, f.parts);
        return !f.read || (!f.parts.isEmpty() && f.parts.contains(part()));
    }

private:
    struct Folder {
        int uses = 0;
        bool read = false;
        QSet<QByteArray> parts;
    };
    QHash<QString, Folder> folders_;

    // The folder's names of the form of partNameFor's, with the same folder text before them.
    static bool readParts(const QString &folder, QSet<QByteArray> &parts)
    {
        const QByteArray prefix = pathname::toBytes(folder);
        DIR *dir = ::opendir(prefix.isEmpty() ? "." : prefix.constData());
        if (!dir)
            return false;
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name.startsWith(".hoxley-") && name.endsWith(".part"))
                parts.insert(prefix + name);
        }
        ::closedir(dir);
        return true;
    }
};

// The file an entry is written to before it takes the destination's name: a new file in the
// destination's folder, never reached through a link. Where the file system allows, it has no
// name at all until it is complete (O_TMPFILE), so no part of it is ever seen and a killed run
// leaves nothing; elsewhere it is made exclusively under the destination's part name. commit()
// gives it the destination's name; a file already there is replaced by a rename, once the
// entry is on disk, so it stays whole until then. Otherwise the new file goes. Each failure
// raises a vb::Error whose source is the destination and whose text is the system's reason.
// Within a batch, the survey tells whether a part left beside the destination may need removing.
class NewFile {
public:
    // `unnamed`, where given, is a nameless file already made and filled in the destination's
    // folder, which the object then owns.
    explicit NewFile(const QString &destination, PartSurvey *survey = nullptr, int unnamed = -1)
        : destination_(destination), folder_(destination.left(destination.lastIndexOf('/') + 1)),
          destinationBytes_(pathname::toBytes(destination)), survey_(survey)
    {
        file_.path = destination;
        file_.fd = unnamed;
        if (file_.fd >= 0)
            return;
        file_.fd = ::open(folderBytesOf(destinationBytes_).constData(),
                          O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (file_.fd < 0)
            file_.fd = createPart();
        if (file_.fd < 0)
            fail(errno == ENOSPC ? vb::errDiskFull : vb::errPathFileAccess);
    }
    ~NewFile()
    {
        if (file_.fd >= 0)
            ::close(file_.fd);
        if (!named_.isEmpty())
            ::unlink(named_.constData());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    const kvlcopy::OpenFile &file() const { return file_; }

    // n bytes at the offset (0-based), as one write of the file layer.
    void writeAt(const char *data, qint64 n, qint64 offset) const
    {
        vb::faults::beforeWrite(file_.path);
        if (!fs::writeAllAt(file_.fd, data, n, offset))
            fail(vb::errDiskFull);
    }

    // The entry is complete: it takes the destination's place, whatever was there, unless
    // `refused` (asked only when something is there) says it stays. False when it stays.
    bool commit(const std::function<bool()> &refused)
    {
        const QByteArray &destination = destinationBytes_;
        if (named_.isEmpty()) {
            if (fs::linkUnnamed(file_.fd, destination.constData()) == 0) {
                closeFile();
                if (!survey_ || survey_->mayLie(folder_, [this] { return part(); }))
                    removeDeadPart(part());  // what a killed replacement left beside it
                return true;
            }
            // Something is there already: the file takes the part name and replaces it.
            if (errno != EEXIST)
                fail(vb::errPathFileAccess);
            if (refused())
                return false;
            flush();
            if (!lockFile() || !linkAsPart())
                fail(vb::errPathFileAccess);
        } else if (struct stat st {}; ::lstat(destination.constData(), &st) == 0) {
            if (refused())
                return false;
            flush();
        }
        // The lock is held until the part name is gone: nothing takes the part for a dead one.
        if (::rename(named_.constData(), destination.constData()) != 0)
            fail(vb::errPathFileAccess);
        named_.clear();
        ::close(file_.fd);  // the bytes are on disk already
        file_.fd = -1;
        return true;
    }

private:
    QString destination_;
    QString folder_;
    QByteArray destinationBytes_;
    QByteArray part_;  // made when first needed: most extractions never need it
    PartSurvey *survey_;
    kvlcopy::OpenFile file_;
    QByteArray named_;  // the name the file has while it has one (the part name, or a unique one)

    bool lockFile() const { return ::flock(file_.fd, LOCK_EX) == 0; }

    const QByteArray &part()
    {
        if (part_.isEmpty())
            part_ = partNameFor(folder_, destination_);
        return part_;
    }

    // Opens the file under the part name, locked; what a killed extraction left there goes
    // first. While another extraction of the same destination runs, a unique name serves.
    // Returns the descriptor, -1 on failure.
    int createPart()
    {
        const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::open(part().constData(), flags, 0666);
        if (fd < 0 && errno == EEXIST && removeDeadPart(part()))
            fd = ::open(part().constData(), flags, 0666);
        if (fd < 0)
            return createUnique(flags);
        named_ = part();
        if (::flock(fd, LOCK_EX) == 0)
            return fd;
        ::close(fd);
        return -1;
    }

    // Links the unnamed file to the part name, or to a unique one while another extraction of
    // the same destination holds it.
    bool linkAsPart()
    {
        const auto link = [&] { return fs::linkUnnamed(file_.fd, part().constData()) == 0; };
        if (link() || (errno == EEXIST && removeDeadPart(part()) && link())) {
            named_ = part();
            return true;
        }
        return createUnique(0) >= 0;
    }

    // Opens a new file under a unique name in the folder (flags for open), or links the
    // unnamed file to one (flags 0). Returns the descriptor (0 for a link), -1 on failure.
    int createUnique(int flags)
    {
        for (int tries = 0; tries < 100; ++tries) {
            const QByteArray name = pathname::toBytes(
                folder_ + QString(".hoxley-%1.part")
                              .arg(QRandomGenerator::global()->generate64(), 16, 16,
                                   QChar('0')));
            const int fd = flags ? ::open(name.constData(), flags, 0666)
                                 : fs::linkUnnamed(file_.fd, name.constData());
            if (fd >= 0) {
                named_ = name;
                return fd;
            }
            if (errno != EEXIST)
                return -1;
        }
        return -1;
    }

    // The bytes reach the disk before the file replaces another.
    void flush() const
    {
        if (::fsync(file_.fd) != 0)
            fail(vb::errDiskFull);
    }

    void closeFile()
    {
        const int fd = file_.fd;
        file_.fd = -1;
        if (::close(fd) != 0)
            fail(vb::errDiskFull);
    }

    [[noreturn]] void fail(int number) const
    {
        throw vb::Error(number, destination_, systemReason());
    }
};

// A file that holds data is replaced only where the commands' Kill would have deleted it.
bool keepsItsData(const QString &destination, bool replacing)
{
    return FileHasData(destination) && !(replacing && vb::mayKillFile(destination));
}

// The entry's stored bytes, inflated into the new file while they are copied out.
int32_t inflateInto(const kvlcopy::OpenFile &archive, int32_t dataPosition, int32_t storedSize,
                    const NewFile &out, const QString &destination, BusyProgress &busy)
{
    qint64 written = 0;
    modCompression::BlockInflater inflater(storedSize, [&](const char *data, qint64 n) {
        out.writeAt(data, n, written);
        written += n;
    });
    kvlcopy::ReadBlock(archive, dataPosition, storedSize, kvlcopy::Direction::Extract, false,
                       busy, [&](const char *data, qint64 n, qint64) { inflater.feed(data, n); });
    return modCompression::DecompressBlock(inflater, FileNameOf(destination), busy);
}

// The entry's stored bytes, deciphered while they are copied into the new file. No decryption
// copy is needed; a stale one from an earlier run goes, as the copy would have replaced it.
void decryptInto(ProgramState &state, ArchiveWindow &window, const kvlcopy::OpenFile &archive,
                 int32_t dataPosition, int32_t storedSize, const NewFile &out,
                 const QString &destination)
{
    modEncrypt::CipherState cipher = modEncrypt::KeyedCipher(archivekey::CurrentArchiveKey(state));
    kvlcopy::CodeBlock(archive, dataPosition, out.file(), 1, storedSize,
                       kvlcopy::Direction::Extract, false, window,
                       [&](char *data, qint64 n) { cipher.crypt(data, n); });
    DeleteFileQuiet(DecryptionCopyPath(state.TempFolder));
    modEncrypt::ShowCryptStep(destination, state.CryptDirection, window);
}

}  // namespace

// The batch's view of its archive: the lock, the descriptor the walk reads, and the names the
// walk has passed so far (the first record of each lookup key).
struct KvlExtractBatch::Reader {
    kvllock::ArchiveLock lock;
    QFile file;
    std::optional<kvl::ArchiveBytes> bytes;
    std::optional<kvl::DirectoryWalker> walk;
    bool walkOver = false;
    int32_t directoryPosition = 0;
    QHash<QString, Slot> index;
    std::optional<kvl::ArchiveKind> kind;  // once KvlValid accepted the archive
    PartSurvey parts;
    kvlcopy::ReadWindow window;  // the locked archive does not change while the batch reads it

    // Takes the shared lock once; an unfinished add is rolled back under the exclusive one.
    bool ready(const QString &archive)
    {
        if (lock.held())
            return true;
        if (lock.take(archive, kvllock::Mode::Shared) == kvllock::Outcome::Held
            && kvljournal::settleUnderSharedLock(lock, archive) == kvljournal::Readiness::Ready
            && file.open(lock.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return true;
        lock.release();
        return false;
    }

    // KvlValid the first time. The locked archive keeps its kind, so later extractions only
    // show it again should the kind flags have changed meanwhile.
    bool valid(ProgramState &state, ArchiveWindow &window, const QString &archive)
    {
        if (kind) {
            if (kindOfFlags(state) != *kind)
                ShowArchiveKind(state, window, *kind);
            return true;
        }
        if (!KvlValid(state, window, archive))
            return false;
        kind = kindOfFlags(state);
        return true;
    }

    // The first record of the name, looked up in the names passed so far, else by walking on.
    std::optional<Slot> find(const kvlsupport::EntryName &name)
    {
        const QString &key = name.lookupKey();
        if (const auto it = index.constFind(key); it != index.constEnd())
            return *it;
        if (!walk && !walkOver) {
            bytes.emplace(file);
            walk.emplace(*bytes);
            directoryPosition = walk->directoryPosition();
        }
        kvl::RecordView record;
        while (!walkOver) {
            walkOver = true;  // until the record is read: an error ends the walk for good
            if (!walk->next(record))
                break;
            walkOver = false;
            // One look-up: a name passed before keeps its first record.
            const qsizetype passed = index.size();
            QString recordKey = kvlsupport::EntryName::lookupKeyOf(record.name);
            Slot &slot = index[recordKey];
            if (index.size() == passed)
                continue;
            slot = Slot{record.dataPosition, record.storedSize};
            if (recordKey == key)
                return slot;
        }
        return std::nullopt;
    }
};

// The caller's plan and the files written ahead for it, in the order they were asked for.
struct KvlExtractBatch::Ahead {
    struct Written {
        QString destination;
        Slot slot;
    };
    Upcoming upcoming;
    qsizetype calls = 0;    // extractions since the plan was given
    qsizetype planned = 0;  // the next of the plan's extractions to look at
    bool planOver = false;
    std::deque<Written> written;
    std::optional<kvlwriteahead::WriteAhead> files;
};

KvlExtractBatch::KvlExtractBatch(ProgramState &state, ArchiveWindow &window,
                                 const QString &KvlFile)
    : state_(state), window_(window), fileKvl_(KvlFile), reader_(std::make_unique<Reader>())
{
}

KvlExtractBatch::~KvlExtractBatch() = default;

bool KvlExtractBatch::extract(const kvlsupport::EntryName &FileToExtract,
                                 const QString &DestinationFile)
{
    return run(FileToExtract, DestinationFile, false);
}

bool KvlExtractBatch::replace(const kvlsupport::EntryName &FileToExtract,
                              const QString &DestinationFile)
{
    return run(FileToExtract, DestinationFile, true);
}

void KvlExtractBatch::expect(Upcoming upcoming)
{
    ahead_ = std::make_unique<Ahead>();
    ahead_->upcoming = std::move(upcoming);
}

bool KvlExtractBatch::run(const kvlsupport::EntryName &name, const QString &destination,
                          bool replacing)
{
    state_.ExtractFailure.clear();
    if (ahead_)
        ++ahead_->calls;
    bool extracted = false;
    try {
        extracted = extractEntry(name, destination, replacing);
    } catch (const vb::Error &error) {
        vb::noteSwallowed(__func__);
        // The destination's own file failed: the system's reason is kept for the commands,
        // unless the destination was one to leave alone (see extractEntry).
        if (error.source == destination && !keepsItsData(destination, replacing))
            state_.ExtractFailure = error.description;
    } catch (...) {
        vb::noteSwallowed(__func__);
    }
    try {
        writeAhead();
    } catch (...) {
        // Writing ahead only saves time: the extractions to come meet the fault themselves.
        vb::noteSwallowed(__func__);
        ahead_->planOver = true;
    }
    return extracted;
}

void KvlExtractBatch::writeAhead()
{
    using kvlwriteahead::WriteAhead;
    Ahead *const a = ahead_.get();
    if (!a || a->planOver || !reader_->kind || !reader_->lock.held() || !WriteAhead::pays())
        return;
    const kvl::ArchiveKind kind = *reader_->kind;
    if ((kind != kvl::ArchiveKind::Plain && kind != kvl::ArchiveKind::Swap)
        || kindOfFlags(state_) != kind)
        return;
    a->planned = std::max(a->planned, a->calls);
    // At most Depth looks per extraction, whatever the plan holds.
    for (int looks = 0; looks < WriteAhead::Depth && a->written.size() < WriteAhead::Depth;
         ++looks) {
        kvlsupport::EntryName name;
        QString destination;
        if (!a->upcoming(a->planned, name, destination)) {
            a->planOver = true;
            return;
        }
        // An extraction that fails before it writes needs no file.
        const std::optional<Slot> slot = name.isPlain() ? reader_->find(name) : std::nullopt;
        const bool writes = slot && insideDataBlocks(*slot, reader_->directoryPosition);
        // A large entry is written by its own extraction, and nothing after it before it: the
        // files take the disk's space in the order the entries come, as they would one by one.
        if (writes && slot->storedSize > WriteAhead::EntryLimit)
            return;
        ++a->planned;
        if (!writes)
            continue;
        if (!a->files)
            a->files.emplace(reader_->lock.fd());
        a->files->ask(folderBytesOf(pathname::toBytes(destination)), slot->dataPosition - 1,
                      slot->storedSize);
        a->written.push_back({destination, *slot});
    }
}

int KvlExtractBatch::takeWritten(const QString &destination, int32_t dataPosition,
                                 int32_t storedSize)
{
    Ahead *const a = ahead_.get();
    if (!a || a->written.empty())
        return -1;
    const auto match = std::find_if(a->written.begin(), a->written.end(),
                                    [&](const Ahead::Written &w) {
                                        return w.destination == destination;
                                    });
    if (match == a->written.end())
        return -1;
    for (auto before = match - a->written.begin(); before > 0; --before) {
        if (const int fd = a->files->take(); fd >= 0)
            ::close(fd);
        a->written.pop_front();
    }
    const Slot slot = a->written.front().slot;
    a->written.pop_front();
    const int fd = a->files->take();
    if (fd < 0)
        a->planOver = true;  // nothing more is written ahead (WriteAhead::take)
    if (fd >= 0 && slot != Slot{dataPosition, storedSize}) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool KvlExtractBatch::extractEntry(const kvlsupport::EntryName &name, const QString &destination,
                                   bool replacing)
{
    state_.CryptDirection = -1;
    // Once found valid, the archive is held by the batch's lock and not looked at again.
    if (!reader_->kind && !ChkFile(state_, window_, fileKvl_))
        return false;
    if (!reader_->ready(fileKvl_) || name.isEmpty() || nameFormsUnsafePath(name, destination))
        return false;
    // The archive holds data: ChkFile has seen it. A destination that holds data stays. For an
    // entry copied in one part from an archive known plain or swapped, which shows nothing
    // while it is copied, that is asked only when the new file finds its name taken: most
    // destinations are new names, and a look-up of each in a large folder costs about as much
    // as the link. Its step text is shown once the outcome is known.
    const auto refused = [&] { return keepsItsData(destination, replacing); };
    std::optional<Slot> entry;
    const bool asksLast = reader_->kind
                          && (*reader_->kind == kvl::ArchiveKind::Plain
                              || *reader_->kind == kvl::ArchiveKind::Swap)
                          && (entry = reader_->find(name))
                          && entry->storedSize <= kvlcopy::ExtractOnePartLimit;
    if (!asksLast && refused())
        return false;
    if (!reader_->valid(state_, window_, fileKvl_))
        return false;
    if (!entry)
        entry = reader_->find(name);
    if (!entry || !insideDataBlocks(*entry, reader_->directoryPosition))
        return false;

    const QString step = QStringLiteral("Extracting ") + name.text();
    if (!asksLast) {
        window_.SetBusyStepText(step);
        return writeEntry(entry->dataPosition, entry->storedSize, destination,
                          [] { return false; });
    }
    bool written = false;
    try {
        written = writeEntry(entry->dataPosition, entry->storedSize, destination, refused);
    } catch (...) {
        if (!refused())
            window_.SetBusyStepText(step);
        throw;
    }
    if (written)
        window_.SetBusyStepText(step);
    return written;
}

bool KvlExtractBatch::writeEntry(int32_t dataPosition, int32_t storedSize,
                                 const QString &destination,
                                 const std::function<bool()> &refused)
{
    const bool copied = state_.IsCompressed != vbTrue && state_.IsEncrypted != vbTrue;
    if (const int fd = copied ? takeWritten(destination, dataPosition, storedSize) : -1;
        fd >= 0) {
        // Written ahead. Its one part still meets the file layer's seam as the copy's would.
        NewFile out(destination, &reader_->parts, fd);
        vb::faults::beforeRead(fileKvl_);
        vb::faults::beforeWrite(destination);
        return out.commit(refused);
    }
    NewFile out(destination, &reader_->parts);
    const kvlcopy::OpenFile archive{reader_->lock.fd(), fileKvl_, &reader_->window};
    if (state_.IsCompressed == vbTrue) {
        if (inflateInto(archive, dataPosition, storedSize, out, destination, window_) != 0)
            return false;
    } else if (state_.IsEncrypted == vbTrue) {
        decryptInto(state_, window_, archive, dataPosition, storedSize, out, destination);
    } else {
        kvlcopy::CopyBlock(archive, dataPosition, out.file(), 1, storedSize,
                           kvlcopy::Direction::Extract, state_.IsSwap == vbTrue, window_);
    }
    return out.commit(refused);
}

QString DecryptionCopyPath(const QString &tempFolder)
{
    const bool separated = tempFolder.endsWith('/') || tempFolder.endsWith('\\');
    return tempFolder + (separated ? "" : "/") + "INF~KVL10.tmp";
}

bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile)
{
    return KvlExtractBatch(state, window, KvlFile).extract(FileToExtract, DestinationFile);
}
