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

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <optional>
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

// The file an entry is written to before it takes the destination's name: a new file in the
// destination's folder (fs::NewFile), never reached through a link. Where the file system
// allows, it has no name at all until it is complete (O_TMPFILE), so no part of it is ever seen
// and a killed run leaves nothing; elsewhere it is made under a unique name noted in the run's
// scratch record before it exists, which the next start removes. commit() gives it the
// destination's name; a file already there is replaced by a rename, once the entry is on disk,
// so it stays whole until then. Otherwise the new file goes. Each failure raises a vb::Error
// whose source is the destination and whose text is the system's reason.
class EntryFile {
public:
    // `unnamed`, where given, is a nameless file already made and filled in the destination's
    // folder, which the object then owns. A file made here gets 0666 less the umask.
    explicit EntryFile(const QString &destination, int unnamed = -1)
    {
        file_.path = destination;
        if (unnamed >= 0)
            new_.emplace(destination, fs::NewFile::Unnamed{unnamed});
        else
            new_.emplace(destination, 0666, fs::NewFile::Bits::LessUmask);
        file_.fd = new_->fd();
        if (!new_->ok())
            fail(errno == ENOSPC ? vb::errDiskFull : vb::errPathFileAccess);
    }

    const kvlcopy::OpenFile &file() const { return file_; }

    // n bytes at the offset (0-based), as one write of the file layer.
    void writeAt(const char *data, qint64 n, qint64 offset) const
    {
        vb::faults::beforeWrite(file_.path);
        if (!fs::writeAllAt(file_.fd, data, n, offset))
            fail(vb::errDiskFull);
    }

    // The entry is complete: it takes the destination's place, whatever was there, unless
    // `refused` (asked only when something is there) says it stays. False when it stays. A file
    // that replaces another is first made durable by `durable` (given the descriptor; false
    // when that fails).
    bool commit(const std::function<bool()> &refused, const std::function<bool(int)> &durable)
    {
        if (new_->linkUnflushed())
            return true;
        if (errno != EEXIST)
            fail(vb::errPathFileAccess);
        if (refused())
            return false;
        if (!durable(file_.fd))
            fail(vb::errDiskFull);
        if (!new_->replaceFlushedTarget())
            fail(vb::errPathFileAccess);
        return true;
    }

private:
    std::optional<fs::NewFile> new_;
    kvlcopy::OpenFile file_;

    [[noreturn]] void fail(int number) const
    {
        throw vb::Error(number, file_.path, systemReason());
    }
};

// A file that holds data is replaced only where the commands' Kill would have deleted it.
bool keepsItsData(const QString &destination, bool replacing)
{
    return FileHasData(destination) && !(replacing && vb::mayKillFile(destination));
}

// The entry's stored bytes, inflated into the new file while they are copied out.
int32_t inflateInto(const kvlcopy::OpenFile &archive, int32_t dataPosition, int32_t storedSize,
                    const EntryFile &out, const QString &destination, BusyProgress &busy)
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
                 int32_t dataPosition, int32_t storedSize, const EntryFile &out,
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
        bool flushed = false;  // on disk: a flush of its file system came after it was written
    };
    Upcoming upcoming;
    qsizetype calls = 0;    // extractions since the plan was given
    qsizetype planned = 0;  // the next of the plan's extractions to look at
    bool planOver = false;
    std::deque<Written> written;
    qsizetype depth = kvlwriteahead::WriteAhead::Depth;  // files written ahead, at most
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
    for (int looks = 0; looks < WriteAhead::Depth && qsizetype(a->written.size()) < a->depth;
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
                                 int32_t storedSize, bool &flushed)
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
    flushed = a->written.front().flushed;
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

bool KvlExtractBatch::makeDurable(int fd, const QString &destination)
{
    Ahead *const a = ahead_.get();
    if (!a || !a->files || a->written.empty())
        return ::fsync(fd) == 0;
    // Every file asked for is written; one flush of the file system then puts them all on disk.
    a->files->finish();
    if (::syncfs(fd) != 0)
        return false;
    a->depth = kvlwriteahead::WriteAhead::ReplacingDepth;
    const QByteArray folder = folderBytesOf(pathname::toBytes(destination));
    for (Ahead::Written &w : a->written)
        w.flushed = w.flushed || folderBytesOf(pathname::toBytes(w.destination)) == folder;
    return true;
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
    const auto durable = [&](int fd) { return makeDurable(fd, destination); };
    bool flushed = false;
    if (const int fd = copied ? takeWritten(destination, dataPosition, storedSize, flushed) : -1;
        fd >= 0) {
        // Written ahead. Its one part still meets the file layer's seam as the copy's would.
        EntryFile out(destination, fd);
        vb::faults::beforeRead(fileKvl_);
        vb::faults::beforeWrite(destination);
        return out.commit(refused, [&](int f) { return flushed || durable(f); });
    }
    EntryFile out(destination);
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
    return out.commit(refused, durable);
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
