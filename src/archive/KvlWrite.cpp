#include "archive/KvlWrite.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlCopy.h"
#include "archive/KvlFormat.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "archive/ListEntry.h"
#include "archive/modCompression.h"
#include "archive/KvlSupport.h"
#include "archive/modEncrypt.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/SameFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QRegularExpression>

#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<QDateTime()> &addClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime nowLocal()
{
    return addClock() ? addClock()() : QDateTime::currentDateTime();
}

// The temporary copy of a compressed add (its CompressedBlock): the file NameADD in this run's
// scratch folder (ScratchFolder), or another name there when that file is the one being added
// (or NameADD is not a plain name). No other run writes, reads or deletes a file there. It is
// created afresh, exclusively, after any stale file of its name is deleted, and deleted again
// when the add ends. An encrypted add needs no copy: it enciphers the file while copying it in.
class TempCopy {
public:
    ~TempCopy() { remove(); }

    const QString &path() const { return path_; }

    // The copy's path: NameADD in the temp folder, another name there when that is the file
    // being added (or NameADD is not a plain name).
    static QString pathFor(const QString &tempFolder, const QString &name, const QString &fileAdd)
    {
        QString folder = tempFolder;
        if (!folder.endsWith('/'))
            folder += '/';
        const QString base = kvlsupport::EntryName(name).isPlain() ? name : QString("hoxley-add");
        QString candidate = folder + base;
        for (int n = 1; fs::sameFile(candidate, fileAdd); ++n)
            candidate = folder + base + QString(".~%1").arg(n);
        return candidate;
    }

    void create(const QString &tempFolder, const QString &name, const QString &fileAdd)
    {
        path_ = pathFor(tempFolder, name, fileAdd);
        kvlsupport::CreateFreshFile(path_);
        owned_ = true;
    }

    // The add is over: the copy goes (its result is ignored, as TryDeleteFile's).
    void remove()
    {
        if (owned_)
            TryDeleteFile(path_);
        owned_ = false;
    }

private:
    QString path_;
    bool owned_ = false;
};

// What the archive looks like before the add.
struct ArchiveLayout {
    qint64 length = 0;
    QByteArray header;
    qint64 position = 0;  // P: where the new data block goes
    QByteArray oldDirectory;
};

// Reads the header and the old directory. False when the header is short or its
// DirectoryPosition is neither 0 nor inside the file: writing from there would hit the header.
bool readLayout(vb::BinaryFile &archive, ArchiveLayout &layout)
{
    layout.length = archive.lof();
    if (layout.length < kvl::HeaderSize)
        return false;
    layout.header = archive.get(1, kvl::HeaderSize);
    const qint64 dp = kvl::ReadInt32LE(layout.header.constData() + kvl::DirectoryPositionOffset);
    if (dp == 0) {
        layout.position = layout.length + 1;
        return true;
    }
    if (dp < kvl::HeaderSize + 1 || dp > layout.length + 1)
        return false;
    layout.position = dp;
    layout.oldDirectory = archive.get(dp, layout.length - dp + 1);
    return true;
}

// The added text of the clock's present second, formatted once per second: a batch adds many
// files within one. The second is read without the local time, which would look at the time
// zone each time; a zone's offset is a whole number of seconds, so its seconds begin together
// with the local ones.
QByteArray addedTextNow()
{
    thread_local qint64 shownSecond = -1;
    thread_local QByteArray shownText;
    std::optional<QDateTime> now;
    qint64 second = 0;
    if (addClock()) {
        now = nowLocal();
        second = now->date().toJulianDay() * 86400 + now->time().msecsSinceStartOfDay() / 1000;
    } else {
        second = QDateTime::currentSecsSinceEpoch();
    }
    if (second != shownSecond || shownText.isEmpty()) {
        shownText = AddedText(now ? *now : nowLocal(), QLocale::system());
        shownSecond = second;
    }
    return shownText;
}

kvl::EntryRecord makeRecord(const fs::FindData &source, const QString &nameAdd, qint64 position,
                            qint64 stored, qint64 originalSize)
{
    kvl::EntryRecord r;
    r.dataPosition = int32_t(position);
    r.storedSize = int32_t(stored);
    r.name = kvlsupport::EntryName(nameAdd).stored();
    fs::SystemTime created;
    fs::fileTimeToSystemTime(source.ftCreationTime, created);
    r.created = CreatedText(created);
    r.originalSize = QByteArray::number(originalSize);
    r.added = addedTextNow();
    return r;
}

// Appends a record to a batch's directory. The room grows by doubling from a megabyte: a
// block that large moves by remapping when it grows, not by a copy into fresh pages.
void appendRecord(QByteArray &directory, const QByteArray &entry)
{
    constexpr qsizetype FirstRoom = 1 << 20;
    const qsizetype need = directory.size() + entry.size();
    if (directory.capacity() < need)
        directory.reserve(std::max(2 * need, FirstRoom));
    directory.append(entry);
}

void addRow(ArchiveWindow &window, ProgramState &state, const kvl::EntryRecord &r,
            qint64 originalSize, qint64 archiveLength)
{
    const int32_t size = int32_t(originalSize);
    AddListEntry(state, window, kvlsupport::EntryName::fromStored(r.name), r.dataPosition,
                 r.storedSize, listentry::SizeText(size), kvlsupport::storedText(r.created),
                 listentry::RatioOf(size, r.storedSize), kvlsupport::storedText(r.added), size,
                 nullptr, archiveLength);
}

}  // namespace

// A batch's archive between its adds: the layout the next add writes into, kept in memory.
// Once started, the journal beside the archive holds the archive as it was before the batch.
// The batch's exclusive lock is taken at its first add and held until it finishes; as nothing
// else can change the archive meanwhile, the archive is checked once (at the first add that
// gets that far) and opened for writing once (at the first add that writes).
struct KvlAddBatch::Pending {
    bool started = false;
    bool checked = false;
    ArchiveLayout layout;
    kvllock::ArchiveLock lock;
    std::optional<kvlcopy::Fd> out;
    std::optional<std::pair<dev_t, ino_t>> archiveFile;  // the locked file's device and inode
    // The disk started on the data blocks as they are written, from the first one on.
    std::optional<kvlcopy::WriteBehind> behind;
};

namespace {

// The add proper (steps from the temporary copy on). Throws on any failure after the archive
// was touched; the caller rolls the journal back. In a batch, the data block is written where
// the next add would put it and the directory stays in memory (the batch writes it).
class Adder {
public:
    Adder(ProgramState &state, ArchiveWindow &window, const QString &fileKvl,
          const QString &fileAdd, const QString &nameAdd,
          KvlAddBatch::Pending *batch = nullptr, const fs::FileLook *source = nullptr)
        : state_(state), window_(window), fileKvl_(fileKvl), fileAdd_(fileAdd), nameAdd_(nameAdd),
          batch_(batch), known_(source)
    {
    }
    ~Adder()
    {
        if (journalWritten_) {
            archive_.close();
            kvljournal::recover(fileKvl_);
        }
    }

    bool run();

private:
    ProgramState &state_;
    ArchiveWindow &window_;
    const QString fileKvl_, fileAdd_, nameAdd_;
    KvlAddBatch::Pending *const batch_;
    const fs::FileLook *const known_;  // the caller's look at the file, taken just before
    kvllock::ArchiveLock ownLock_;  // a lone add's; a batch holds its own
    std::optional<kvlcopy::Fd> ownOut_;
    TempCopy temp_;
    // An encrypted add: the cipher that codes the file while it is copied in, and the name of
    // the step text (that of the temporary copy the file once went through).
    std::optional<modEncrypt::CipherState> cipher_;
    QString storedName_;
    vb::BinaryFile archive_;
    bool journalWritten_ = false;

    bool batchStarted() const { return batch_ && batch_->started; }
    bool archiveChecked() const { return batch_ && batch_->checked; }
    // Fails the add for a reason of the program's own, which the add command tells the user.
    bool refuse(const QString &reason)
    {
        state_.AddRefusal = reason;
        return false;
    }
    QString journalInTheWay() const
    {
        return kvljournal::refusalReason(kvljournal::Hold::InTheWay, fileKvl_);
    }
    bool readArchiveLayout(ArchiveLayout &layout);
    bool lockAndSettle();
    bool isTheArchive(const fs::FileLook &source);
    bool checkArchiveKind();
    const kvlcopy::OpenFile &archiveForWriting();

    bool prepareFileToStore(QString &fileToStore);
    bool write(const QString &fileToStore, const fs::FileLook &source, qint64 originalSize);
};

bool Adder::prepareFileToStore(QString &fileToStore)
{
    fileToStore = fileAdd_;
    if (state_.IsCompressed == vbTrue) {
        temp_.create(ScratchFolder(state_), nameAdd_, fileAdd_);
        if (modCompression::CompressFile(fileAdd_, temp_.path(), state_.CompressionLevel,
                                         window_)
            != 0)
            return false;
        fileToStore = temp_.path();
    }
    if (state_.IsEncrypted == vbTrue) {
        // An empty file fails, as does one that cannot be read.
        if (vb::BinaryFile(fileAdd_, vb::BinaryFile::Access::Read).lof() <= 0)
            throw vb::Error(vb::errSubscript, "KvlAdd", "empty file");
        cipher_ = modEncrypt::KeyedCipher(archivekey::CurrentArchiveKey(state_));
        modEncrypt::ShowCryptStep(fileAdd_, state_.CryptDirection, window_);
        // No copy is made: a stale file of the copy's name goes, as the copy would replace it.
        const QString copy = TempCopy::pathFor(ScratchFolder(state_), nameAdd_, fileAdd_);
        DeleteFileQuiet(copy);
        storedName_ = FileNameOf(copy);
    }
    return true;
}

bool Adder::run()
{
    state_.CryptDirection = 1;
    state_.AddRefusal.clear();
    // Checked by a batch already: the archive is locked by it since.
    const bool checked = archiveChecked();
    if (!checked && !ChkFile(state_, window_, fileKvl_))
        return false;
    // A name that extraction would refuse is never stored.
    if (!kvlsupport::EntryName(nameAdd_).isPlain())
        return refuse("its name cannot be kept in an archive");
    if (!lockAndSettle())
        return false;
    // One look at the file serves every question about it below.
    const fs::FileLook source = known_ ? *known_ : fs::lookAt(fileAdd_);
    if (isTheArchive(source))
        return refuse("it is the archive itself");
    const qint64 originalSize = source.length();
    if (originalSize >= kvl::PositionLimit)
        return refuse("it is larger than an archive can hold (2 GB)");
    QString fileToStore;
    if (!prepareFileToStore(fileToStore))
        return false;
    const bool storedHasData =
        fileToStore == fileAdd_ ? source.hasData() : FileHasData(fileToStore);
    if ((!checked && !FileHasData(fileKvl_)) || !storedHasData)
        return false;
    if (!checked && !checkArchiveKind())
        return false;
    return write(fileToStore, source, originalSize);
}

// The archive's file, as the lock holds it (a link's target); a batch looks at it once.
bool Adder::isTheArchive(const fs::FileLook &source)
{
    if (batch_ && batch_->archiveFile)
        return source.isFile(batch_->archiveFile->first, batch_->archiveFile->second);
    const kvllock::ArchiveLock &lock = batch_ ? batch_->lock : ownLock_;
    struct stat archive {};
    if (::fstat(lock.fd(), &archive) != 0)
        return false;
    if (batch_)
        batch_->archiveFile.emplace(archive.st_dev, archive.st_ino);
    return source.isFile(archive.st_dev, archive.st_ino);
}

// The archive is still one of the kind the flags name: the entry was coded for that kind, and
// an archive of another kind would get an entry it cannot give back.
bool Adder::checkArchiveKind()
{
    const int16_t compressed = state_.IsCompressed, encrypted = state_.IsEncrypted;
    if (!KvlValid(state_, window_, fileKvl_))
        return false;
    if (compressed != state_.IsCompressed || encrypted != state_.IsEncrypted)
        return refuse("the archive was replaced by one of another kind meanwhile");
    if (batch_)
        batch_->checked = true;
    return true;
}

// The archive open for writing the data block: a batch's once, a lone add's for itself.
const kvlcopy::OpenFile &Adder::archiveForWriting()
{
    std::optional<kvlcopy::Fd> &out = batch_ ? batch_->out : ownOut_;
    if (!out)
        out.emplace(fileKvl_, O_WRONLY);
    return out->file();
}

// Takes the exclusive lock (a batch's once) and rolls back an add that did not finish. A file
// in the journal's place that is not this archive's journal stays, and so the add cannot keep
// its own there.
bool Adder::lockAndSettle()
{
    // A started batch's journal is its own, rolled back only if the batch cannot finish.
    if (batchStarted())
        return true;
    kvllock::ArchiveLock &lock = batch_ ? batch_->lock : ownLock_;
    const kvljournal::Hold hold = kvljournal::lockExclusively(lock, fileKvl_);
    if (hold == kvljournal::Hold::Ready)
        return true;
    if (hold == kvljournal::Hold::NoFile)
        return false;
    return refuse(kvljournal::refusalReason(hold, fileKvl_));
}

bool Adder::readArchiveLayout(ArchiveLayout &layout)
{
    if (batchStarted()) {
        layout = batch_->layout;
        return true;
    }
    archive_.open(fileKvl_, vb::BinaryFile::Access::ReadWrite);
    const bool ok = readLayout(archive_, layout);
    if (batch_)
        archive_.close();
    return ok;
}

bool Adder::write(const QString &fileToStore, const fs::FileLook &source, qint64 originalSize)
{
    ArchiveLayout layout;
    if (!readArchiveLayout(layout))
        return refuse("the archive's header is damaged");
    const kvlcopy::Fd in(fileToStore, O_RDONLY);
    const qint64 stored = in.length();
    const kvl::EntryRecord record =
        makeRecord(source.find, nameAdd_, layout.position, stored, originalSize);
    const QByteArray entry = kvl::EncodeEntryRecord(record);
    const qint64 finalLength = layout.position - 1 + stored + layout.oldDirectory.size()
                               + entry.size();
    if (stored < 1 || stored >= kvl::PositionLimit || finalLength >= kvl::PositionLimit)
        return refuse("the archive would grow past what it can hold (2 GB)");

    window_.SetBusyStepText("Adding "
                            + (storedName_.isEmpty() ? FileNameOf(fileToStore) : storedName_));
    window_.RepaintBusy();
    if (!batchStarted()) {
        try {
            kvljournal::write(fileKvl_, layout.length, layout.header, layout.position - 1,
                              layout.oldDirectory);
        } catch (const vb::Error &) {
            vb::noteSwallowed(__func__);
            if (kvljournal::occupied(fileKvl_))
                return refuse(journalInTheWay());
            return refuse("the safety copy that an add keeps beside the archive cannot be "
                          "written in its folder");
        }
        if (batch_) {
            batch_->started = true;
            batch_->layout = layout;
        } else {
            journalWritten_ = true;
        }
    }
    const kvlcopy::OpenFile &out = archiveForWriting();
    if (cipher_)
        kvlcopy::CodeBlock(in.file(), 1, out, layout.position, stored, kvlcopy::Direction::Add,
                           false, window_,
                           [&](char *data, qint64 n) { cipher_->crypt(data, n); });
    else
        kvlcopy::CopyBlock(in.file(), 1, out, layout.position, stored, kvlcopy::Direction::Add,
                           state_.IsSwap == vbTrue, window_);
    const int32_t directoryPosition = int32_t(layout.position + stored);
    qint64 rowArchiveLength = -1;  // the length of CurrentArchivePath, read by the row
    if (batch_) {
        if (!batch_->behind)
            batch_->behind.emplace(out, layout.position - 1, kvlcopy::Direction::Add);
        batch_->behind->writtenTo(layout.position - 1 + stored);
        // A failure before this point leaves the layout as it was: the next add writes over
        // whatever this one wrote, and the batch cuts the file to its final length.
        QByteArray header =
            kvl::EncodeHeader(layout.header.left(kvl::MagicSize), directoryPosition);
        // The batch's directory grows in place (the copy read above lets go of its share),
        // not copied whole on every add; a failing append leaves it as it was.
        layout.oldDirectory = QByteArray();
        appendRecord(batch_->layout.oldDirectory, entry);
        batch_->layout.length = finalLength;
        batch_->layout.header = std::move(header);
        batch_->layout.position = directoryPosition;
        if (state_.CurrentArchivePath == fileKvl_)
            rowArchiveLength = finalLength;
    } else {
        archive_.put(layout.position + stored, layout.oldDirectory + entry);
        archive_.putLong(kvl::DirectoryPositionOffset + 1, directoryPosition);
        archive_.close();
        kvljournal::commit(fileKvl_);
        journalWritten_ = false;
    }

    if (state_.RowOnAdd == vbTrue) {
        try {
            addRow(window_, state_, record, originalSize, rowArchiveLength);
        } catch (...) {
            vb::noteSwallowed(__func__);
            return false;  // the entry is written; only the row failed
        }
    }
    return true;
}

}  // namespace

QByteArray CreatedText(const fs::SystemTime &t)
{
    // Made for every file added: the digits go straight into one buffer.
    char text[6 * 5 + 5];
    char *end = text;
    const auto put = [&end](unsigned value, char after) {
        char digits[5];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            *end++ = digits[--n];
        if (after)
            *end++ = after;
    };
    put(t.wDay, '/');
    put(t.wMonth, '/');
    put(t.wYear, ' ');
    put(t.wHour, ':');
    put(t.wMinute, ':');
    put(t.wSecond, 0);
    return QByteArray(text, end - text);
}

QByteArray AddedText(const QDateTime &localTime, const QLocale &locale)
{
    // The system's time format names no zone: drop the zone field and the blanks around it.
    static const QRegularExpression zoneField(QStringLiteral("\\s*t+\\s*"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zoneField);
    return (locale.toString(localTime.date(), QLocale::ShortFormat) + ' '
            + locale.toString(localTime.time(), timeFormat))
        .toUtf8();
}

void SetKvlAddClock(std::function<QDateTime()> clock)
{
    addClock() = std::move(clock);
}

bool KvlCreate(ProgramState &state, ArchiveWindow &window, const ShowNewArchiveDialog &showFrmNew,
               const QString &FileName)
{
    try {
        state.NewArchiveType = 0;
        if (showFrmNew)
            showFrmNew();
        if (state.NewArchiveType < 0 || state.NewArchiveType > 3)
            return false;
        const auto kind = kvl::ArchiveKind(state.NewArchiveType);
        ShowArchiveKind(state, window, kind);
        if (FileHasData(FileName))
            return false;
        // Another window may be making the same file: the one that locks it first writes it.
        kvllock::ArchiveLock lock;
        const kvljournal::Hold hold = kvljournal::lockExclusively(lock, FileName, true);
        if ((hold != kvljournal::Hold::Ready && hold != kvljournal::Hold::InTheWay)
            || FileHasData(FileName))
            return false;
        vb::BinaryFile f(FileName, vb::BinaryFile::Access::ReadWrite);
        f.put(1, kvl::EncodeHeader(kind, 0));
        f.close();
        // A journal of ours that names this (new) file is stale: its inode was reused.
        kvljournal::discardStale(FileName);
        state.CurrentArchivePath = FileName;
        window.ReadyLights();
        window.EnableArchiveTools();
        return true;
    } catch (...) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

bool KvlAdd(ProgramState &state, ArchiveWindow &window, const QString &FileKvl,
            const QString &FileAdd, const QString &NameADD)
{
    try {
        Adder adder(state, window, FileKvl, FileAdd, NameADD);
        return adder.run();
    } catch (...) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

bool KvlDelete(const QString &FileKvl, QString *refusal)
{
    vb::closeAllFiles();
    kvllock::ArchiveLock lock;
    switch (const kvljournal::Hold hold = kvljournal::lockExclusively(lock, FileKvl)) {
    case kvljournal::Hold::Busy:
    case kvljournal::Hold::Unrestored:
        if (refusal)
            *refusal = kvljournal::refusalReason(hold, FileKvl);
        return false;
    default:
        return TryDeleteFile(FileKvl);
    }
}

KvlAddBatch::KvlAddBatch(ProgramState &state, ArchiveWindow &window, const QString &FileKvl)
    : state_(state), window_(window), fileKvl_(FileKvl), pending_(std::make_unique<Pending>())
{
}

KvlAddBatch::~KvlAddBatch()
{
    finish();
}

bool KvlAddBatch::add(const QString &FileAdd, const QString &NameADD,
                      const fs::FileLook *source)
{
    if (finished_)
        return ::KvlAdd(state_, window_, fileKvl_, FileAdd, NameADD);
    try {
        Adder adder(state_, window_, fileKvl_, FileAdd, NameADD, pending_.get(), source);
        return adder.run();
    } catch (...) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

bool KvlAddBatch::finish()
{
    if (finished_)
        return finishedOk_;
    finished_ = true;
    pending_->behind.reset();
    pending_->out.reset();
    if (!pending_->started) {
        pending_->lock.release();
        return finishedOk_ = true;
    }
    const ArchiveLayout &layout = pending_->layout;
    try {
        vb::BinaryFile archive(fileKvl_, vb::BinaryFile::Access::ReadWrite);
        if (!layout.oldDirectory.isEmpty())
            archive.put(layout.position, layout.oldDirectory);
        archive.put(1, layout.header);
        archive.close();
        // A failed file may have written past the end of the directory.
        if (::truncate(pathname::toBytes(fileKvl_).constData(), off_t(layout.length)) != 0)
            throw vb::Error(vb::errDiskFull, "KvlAdd", "cannot set the archive's length");
        kvljournal::commit(fileKvl_);
        finishedOk_ = true;
    } catch (...) {
        vb::noteSwallowed(__func__);
        // The archive goes back to what it was before the batch.
        kvljournal::recover(fileKvl_);
        finishedOk_ = false;
    }
    pending_->lock.release();
    return finishedOk_;
}
