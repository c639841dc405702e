#include "archive/ModConvertArch.h"

#include "archive/QuietArchiveWindow.h"
#include "archive/KvlCopy.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"
#include "archive/ListEntry.h"
#include "archive/KvlLock.h"
#include "archive/KvlWrite.h"
#include "archive/modCompression.h"
#include "archive/modEncrypt.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/AtomicFile.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/FdIo.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Faults.h"
#include "platform/vb/Swallowed.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString NoConvertingNeededText =
    "This archive doesn't need converting into a newer archive as it is already a standard "
    "version. If this archive doesn't open in the main window then the archive could be "
    "corrupt.";

kvl::ArchiveKind ConverterState::kind() const
{
    using kvl::ArchiveKind;
    return ConvIsCompressed  ? ArchiveKind::Compressed
           : ConvIsEncrypted ? ArchiveKind::Encrypted
           : ConvIsSwap      ? ArchiveKind::Swap
                             : ArchiveKind::Plain;
}

void ConverterState::setKind(kvl::ArchiveKind kind)
{
    ConvIsCompressed = kind == kvl::ArchiveKind::Compressed;
    ConvIsEncrypted = kind == kvl::ArchiveKind::Encrypted;
    ConvIsSwap = kind == kvl::ArchiveKind::Swap;
}

namespace {

QByteArray magicOf(const QString &path)
{
    vb::BinaryFile file(path, vb::BinaryFile::Access::Read);
    const QByteArray magic = file.get(1, kvl::MagicSize);
    file.close();
    return magic;
}

struct OldRecord {
    int32_t dataPosition = 0;
    int32_t storedSize = 0;
    QByteArray name;
};

// The old directory as the readers walk it: records back to back from the directory position,
// each two numbers and one terminated name; bytes past the end of the file read as 0x00. The
// first record is always read; after each one the walk goes on while the cursor is inside the
// file.
class OldDirectoryCursor {
public:
    OldDirectoryCursor(kvl::ArchiveBytes &bytes, int32_t directoryPosition)
        : bytes_(bytes), cursor_(directoryPosition)
    {
    }
    // The next record; false once the walk is past the end of the file. A name without its
    // terminator raises error 5 and leaves the cursor where it was.
    bool next(OldRecord &r)
    {
        if (!first_ && cursor_ > bytes_.length())
            return false;
        r.dataPosition = bytes_.readInt32(cursor_);
        r.storedSize = bytes_.readInt32(cursor_ + 4);
        const QByteArray window = bytes_.read(cursor_ + 8, kvl::TextWindow);
        const int zero = window.indexOf('\0');
        if (zero < 0)
            throw vb::Error(vb::errInvalidCall, "ModConvertArch", "Name without terminator");
        r.name = window.left(zero);
        cursor_ += 8 + zero + 1;
        first_ = false;
        return true;
    }

private:
    kvl::ArchiveBytes &bytes_;
    int64_t cursor_;
    bool first_ = true;
};

// The walk of the whole directory; `visit` returns false to stop. True when the walk reached
// the end of the file.
template <typename Visit>
bool walkOldDirectory(kvl::ArchiveBytes &bytes, int32_t directoryPosition, Visit visit)
{
    OldDirectoryCursor cursor(bytes, directoryPosition);
    OldRecord r;
    while (cursor.next(r)) {
        if (!visit(r))
            return false;
    }
    return true;
}

// The old archive open for reading under its shared lock.
class OldArchiveReader {
public:
    // False when another window holds the archive for writing, or it cannot be opened.
    bool open(const QString &path)
    {
        if (lock_.take(path, kvllock::Mode::Shared) != kvllock::Outcome::Held)
            return false;
        if (!file_.open(lock_.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw vb::Error(vb::errDeviceIO, "ModConvertArch", "Cannot open the archive");
        bytes_.emplace(file_);
        return true;
    }
    kvl::ArchiveBytes &bytes() { return *bytes_; }
    int32_t directoryPosition() { return bytes_->readInt32(kvl::DirectoryPositionOffset + 1); }

private:
    kvllock::ArchiveLock lock_;
    QFile file_;
    std::optional<kvl::ArchiveBytes> bytes_;
};

// The entry's bytes lie after the header and before the directory.
bool insideDataBlocks(const OldRecord &r, int32_t directoryPosition)
{
    return r.dataPosition >= kvl::HeaderSize + 1 && r.storedSize >= 1
           && qint64(r.dataPosition) - 1 + r.storedSize <= qint64(directoryPosition) - 1;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The entry decoded into a new file beside the destination (fs::NewFile), which takes the
// destination's name once complete.
bool decodeEntry(ProgramState &state, ArchiveWindow &window, const kvlcopy::OpenFile &in,
                 const QByteArray &magic, const OldRecord &r, const QString &destinationPath,
                 mode_t mode)
{
    fs::NewFile out(destinationPath, mode);
    if (!out.ok())
        throw vb::Error(vb::errPathFileAccess, "ModConvertArch", "Cannot create a file");
    const kvlcopy::OpenFile to{out.fd(), destinationPath};
    if (magic == "KVL3.0") {
        modEncrypt::CipherState cipher =
            modEncrypt::KeyedCipher(archivekey::CurrentArchiveKey(state));
        modEncrypt::ShowCryptStep(destinationPath, state.CryptDirection, window);
        kvlcopy::CodeBlock(in, r.dataPosition, to, 1, r.storedSize,
                           kvlcopy::Direction::Extract, false, window,
                           [&](char *data, qint64 n) { cipher.crypt(data, n); });
    } else if (magic == "KVL2.0") {
        qint64 written = 0;
        modCompression::BlockInflater inflater(r.storedSize, [&](const char *data, qint64 n) {
            vb::faults::beforeWrite(destinationPath);
            if (!fs::writeAllAt(out.fd(), data, n, written))
                throw vb::Error(vb::errDiskFull, destinationPath, "Disk full");
            written += n;
        });
        kvlcopy::ReadBlock(in, r.dataPosition, r.storedSize, kvlcopy::Direction::Extract,
                           false, window,
                           [&](const char *data, qint64 n, qint64) { inflater.feed(data, n); });
        if (modCompression::DecompressBlock(inflater, FileNameOf(destinationPath), window) != 0)
            return false;
    } else {
        kvlcopy::CopyBlock(in, r.dataPosition, to, 1, r.storedSize,
                           kvlcopy::Direction::Extract, false, window);
    }
    // A missing destination takes the name at once: the work folder's files are read back by
    // this conversion only. An empty file there is replaced once the entry is on disk.
    return out.linkUnflushed() || (errno == EEXIST && out.replaceTarget());
}

// The engine's own state for one write of the converter: the program's settings and key, the
// archive kind of `kind`, no row and no open archive.
ProgramState writerState(const ProgramState &state, kvl::ArchiveKind kind)
{
    ProgramState scratch = state;
    scratch.IsCompressed = kind == kvl::ArchiveKind::Compressed ? vbTrue : vbFalse;
    scratch.IsEncrypted = kind == kvl::ArchiveKind::Encrypted ? vbTrue : vbFalse;
    scratch.IsSwap = kind == kvl::ArchiveKind::Swap ? vbTrue : vbFalse;
    scratch.RowOnAdd = vbFalse;
    scratch.CurrentArchivePath.clear();
    scratch.NewArchiveType = int16_t(kind);
    return scratch;
}

}  // namespace

bool IsOldArchive(ConverterState &conv, ArchiveWindow &window, const QString &path)
{
    if (!FileHasData(path))
        return false;
    const QByteArray magic = magicOf(path);
    if (kvl::IsOldMagic(magic)) {
        conv.ConvIsCompressed = magic == "KVL2.0";
        conv.ConvIsEncrypted = magic == "KVL3.0";
        return true;
    }
    if (kvl::KindFromMagic(magic))
        window.ShowMessage(NoConvertingNeededText, mbOk, miError);
    return false;
}

bool IsStandardArchive(ConverterState &conv, const QString &path)
{
    if (!FileHasData(path))
        return false;
    const std::optional<kvl::ArchiveKind> kind = kvl::KindFromMagic(magicOf(path));
    if (kind)
        conv.setKind(*kind);
    return kind.has_value();
}

bool ListOldArchive(ConverterState &conv, ArchiveWindow &window, const QString &path,
                    OldListing &list)
{
    list.rows.clear();
    list.complete = false;
    if (!IsOldArchive(conv, window, path))
        return false;
    OldArchiveReader reader;
    if (!reader.open(path))
        return false;
    const int32_t directoryPosition = reader.directoryPosition();
    if (directoryPosition == 0)
        return false;
    QByteArray first;
    bool isFirst = true;
    bool repeatedFirst = false;
    const bool reachedEnd = walkOldDirectory(reader.bytes(), directoryPosition,
                                             [&](const OldRecord &r) {
        if (isFirst) {
            first = r.name;
            isFirst = false;
            if (r.name.isEmpty())
                return false;
        } else if (r.name == first) {
            // The first name again closes the directory.
            repeatedFirst = true;
            return false;
        }
        list.rows.push_back({r.name, r.storedSize, r.dataPosition});
        return true;
    });
    list.complete = (reachedEnd || repeatedFirst) && directoryPosition > kvl::HeaderSize
                    && directoryPosition <= reader.bytes().length();
    return true;
}

bool ExtractOldEntry(ConverterState &conv, ProgramState &state, ArchiveWindow &window,
                     const QString &archivePath, const kvlsupport::EntryName &name,
                     const QString &destinationPath)
{
    state.CryptDirection = -1;
    if (!FileHasData(archivePath) || FileHasData(destinationPath))
        return false;
    if (!IsOldArchive(conv, window, archivePath))
        return false;
    // A name read from the archive never becomes a path of its own choosing.
    if (!name.isPlain())
        return false;
    OldArchiveReader reader;
    if (!reader.open(archivePath))
        return false;
    const int32_t directoryPosition = reader.directoryPosition();
    if (directoryPosition == 0)
        return false;
    std::optional<OldRecord> found;
    walkOldDirectory(reader.bytes(), directoryPosition, [&](const OldRecord &r) {
        if (r.name.isEmpty() || r.dataPosition == 0 || r.storedSize == 0)
            return false;
        if (name.matches(r.name))
            found = r;
        return !found;
    });
    if (!found || !insideDataBlocks(*found, directoryPosition))
        return false;
    const kvlcopy::Fd in(archivePath, O_RDONLY);
    return decodeEntry(state, window, in.file(), magicOf(archivePath), *found, destinationPath,
                       newFileMode());
}

bool CreateNewArchive(const ConverterState &conv, ProgramState &state, const QString &path)
{
    if (FileHasData(path))
        return false;
    ProgramState scratch = writerState(state, conv.kind());
    QuietArchiveWindow quiet;
    const int16_t kind = int16_t(conv.kind());
    return KvlCreate(scratch, quiet, [&] { scratch.NewArchiveType = kind; }, path);
}

bool AddToNewArchive(ConverterState &conv, ProgramState &state, const QString &archivePath,
                     const QString &filePath, const QString &name)
{
    try {
        state.CryptDirection = 1;
        if (!FileHasData(archivePath) || !FileHasData(filePath)
            || !IsStandardArchive(conv, archivePath))
            return false;
        ProgramState scratch = writerState(state, conv.kind());
        QuietArchiveWindow quiet;
        const bool added = KvlAdd(scratch, quiet, archivePath, filePath, name);
        // The key the add read stays loaded for the next one.
        state.ArchiveKey = scratch.ArchiveKey;
        state.ArchiveKeyStamp = scratch.ArchiveKeyStamp;
        return added;
    } catch (...) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

// The old archive as its extractor holds it: open under the shared lock, its magic and
// directory position read once, and the directory's records indexed as far as they were walked.
struct OldEntryExtractor::Reader {
    OldArchiveReader archive;
    std::optional<kvlcopy::Fd> data;
    QByteArray magic;
    int32_t directoryPosition = 0;
    std::optional<OldDirectoryCursor> cursor;
    bool walkOver = false;
    QHash<QString, OldRecord> seen;
    const mode_t mode = newFileMode();  // of the files written
    // Small entries are read a window of the archive at a time: no one writes the archive
    // while the extractor holds it.
    kvlcopy::ReadWindow window;

    // The first record whose name matches, in a walk that stops at a record with an empty
    // name or a zero position or size.
    const OldRecord *find(const kvlsupport::EntryName &name)
    {
        const QString &key = name.lookupKey();
        if (const auto it = seen.constFind(key); it != seen.constEnd())
            return &*it;
        OldRecord r;
        while (!walkOver && cursor->next(r)) {
            if (r.name.isEmpty() || r.dataPosition == 0 || r.storedSize == 0)
                break;
            const QString passed = kvlsupport::EntryName::lookupKeyOf(r.name);
            if (!seen.contains(passed)) {
                // The name is in the key; the record keeps where its bytes lie.
                const auto it = seen.insert(passed, OldRecord{r.dataPosition, r.storedSize, {}});
                if (passed == key)
                    return &*it;
            }
        }
        walkOver = true;
        return nullptr;
    }
};

OldEntryExtractor::OldEntryExtractor(ConverterState &conv, ProgramState &state,
                                     ArchiveWindow &window, const QString &archivePath)
    : conv_(conv), state_(state), window_(window), archivePath_(archivePath)
{
}

OldEntryExtractor::~OldEntryExtractor() = default;

bool OldEntryExtractor::extract(const kvlsupport::EntryName &name,
                                const QString &destinationPath)
{
    state_.CryptDirection = -1;
    // Once the extractor holds the archive, no one writes it.
    if ((!reader_ && !FileHasData(archivePath_)) || FileHasData(destinationPath))
        return false;
    if (!reader_ && !IsOldArchive(conv_, window_, archivePath_))
        return false;
    if (!name.isPlain())
        return false;
    if (!reader_) {
        auto reader = std::make_unique<Reader>();
        if (!reader->archive.open(archivePath_))
            return false;
        reader->directoryPosition = reader->archive.directoryPosition();
        reader->magic = reader->archive.bytes().read(1, kvl::MagicSize);
        reader->data.emplace(archivePath_, O_RDONLY);
        reader->cursor.emplace(reader->archive.bytes(), reader->directoryPosition);
        reader_ = std::move(reader);
    }
    if (reader_->directoryPosition == 0)
        return false;
    const OldRecord *found = reader_->find(name);
    if (!found || !insideDataBlocks(*found, reader_->directoryPosition))
        return false;
    const kvlcopy::OpenFile &data = reader_->data->file();
    return decodeEntry(state_, window_, {data.fd, data.path, &reader_->window}, reader_->magic,
                       *found, destinationPath, reader_->mode);
}

namespace {

// The names and original sizes of the records the engine lists.
class ListedEntries : public QuietArchiveWindow {
public:
    std::vector<ConvertedEntry> entries;

    void ClearList() override { entries.clear(); }
    void AppendListRecord(const ListEntryRecord &record) override
    {
        const char *p = record.bytes.data() + 8;
        const QByteArrayView name(p, qstrlen(p));
        p += name.size() + 1;
        p += qstrlen(p) + 1;  // the created text
        entries.push_back({kvlsupport::storedText(name.toByteArray()),
                           listentry::OriginalSizeOf(QByteArrayView(p, qstrlen(p)))});
    }
    int ListRowCount() const override { return int(entries.size()); }
};

}  // namespace

bool NewArchiveHolds(const ProgramState &state, const QString &archivePath,
                     const std::vector<ConvertedEntry> &entries)
{
    ProgramState scratch = state;
    scratch.CurrentArchivePath = archivePath;
    scratch.StartedFromCommandLine = vbFalse;  // a failed open must not end the program
    ListedEntries listed;
    try {
        // An archive of no entries does not open ("Empty archive!"); it is whole when it is a
        // current archive and was to hold none.
        if (!KvlOpen(scratch, listed, archivePath)
            && !(entries.empty() && KvlValid(scratch, listed, archivePath)))
            return false;
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        return false;
    }
    return std::equal(listed.entries.begin(), listed.entries.end(), entries.begin(),
                      entries.end(), [](const ConvertedEntry &a, const ConvertedEntry &b) {
                          return a.name == b.name && a.size == b.size;
                      });
}

NewArchiveWriter::NewArchiveWriter(ConverterState &conv, ProgramState &state,
                                   const QString &archivePath)
    : conv_(conv), state_(state), archivePath_(archivePath),
      quiet_(std::make_unique<QuietArchiveWindow>())
{
}

NewArchiveWriter::~NewArchiveWriter()
{
    finish();
}

bool NewArchiveWriter::add(const QString &filePath, const QString &name)
{
    try {
        state_.CryptDirection = 1;
        const fs::FileLook source = fs::lookAt(filePath);
        if (!source.hasData())
            return false;
        if (!batch_) {
            if (!FileHasData(archivePath_) || !IsStandardArchive(conv_, archivePath_))
                return false;
            scratch_ = std::make_unique<ProgramState>(writerState(state_, conv_.kind()));
            batch_ = std::make_unique<KvlAddBatch>(*scratch_, *quiet_, archivePath_);
        } else {
            *scratch_ = writerState(state_, conv_.kind());
        }
        const bool added = batch_->add(filePath, name, &source);
        // The key the add read stays loaded for the next one.
        state_.ArchiveKey = scratch_->ArchiveKey;
        state_.ArchiveKeyStamp = scratch_->ArchiveKeyStamp;
        return added;
    } catch (...) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

bool NewArchiveWriter::finish()
{
    return !batch_ || batch_->finish();
}

void ReplaceWithCopy(const QString &source, const QString &target)
{
    const QString place = fs::writeTarget(target);
    kvllock::ArchiveLock lock;
    // An add of the file there that did not finish is undone before the file is replaced.
    const kvljournal::Hold hold = kvljournal::lockExclusively(lock, place);
    if (hold == kvljournal::Hold::Busy || hold == kvljournal::Hold::Unrestored)
        throw vb::Error(vb::errPathFileAccess, "ReplaceWithCopy",
                        kvljournal::refusalReason(hold, place));
    struct stat old {};
    const bool hadFile = ::stat(pathname::toBytes(place).constData(), &old) == 0;
    fs::NewFile copy(place, hadFile ? old.st_mode & 07777 : newFileMode());
    const kvlcopy::Fd in(source, O_RDONLY);
    if (!copy.ok())
        throw vb::Error(vb::errPathFileAccess, "ReplaceWithCopy", "Cannot create the copy");
    copy.copyFrom(in.file().fd);
    if (!copy.replaceTarget())
        throw vb::Error(vb::errPathFileAccess, "ReplaceWithCopy", "Cannot rename the copy");
}
