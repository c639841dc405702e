#include "archive/KvlOpen.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlSupport.h"
#include "archive/ListEntry.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Process.h"
#include "platform/vb/Swallowed.h"

#include <QFile>

namespace {

const char *const EmptyArchiveText = "Empty archive!";
const char *const AccessFailureText = "Error, could not access file.";
const char *const OldArchiveText =
    "This archive has been created in an older version of Kordavel and needs updating. "
    "Please run the archive convertor in the menu.";
const char *const NoArchiveText =
    "Error, Could not find default Kvl archive. Please create a new archive before adding files.";

// A program started with an archive on its command line ends when that archive cannot be
// listed (a test hook may return instead).
void endRule(const ProgramState &state)
{
    if (state.StartedFromCommandLine == vbTrue && !state.CommandLineArguments.isEmpty())
        vb::endProcess(0);
}

// The messages below are shown with the archive's lock released: another window need not wait
// for the user to close them.
bool emptyArchive(ProgramState &state, ArchiveWindow &window, kvllock::ArchiveLock &lock)
{
    lock.release();
    state.CurrentArchivePath.clear();
    window.ResetToNoArchive();
    window.ShowMessage(EmptyArchiveText, mbOk, miInformation);
    endRule(state);
    return false;
}

bool accessFailure(ProgramState &state, ArchiveWindow &window, kvllock::ArchiveLock &lock)
{
    lock.release();
    state.CurrentArchivePath.clear();
    window.ResetToNoArchiveKeepCompressPic();
    window.ShowMessage(AccessFailureText, mbOk, miError);
    endRule(state);
    return false;
}

// Another window is writing the archive: it is not read, and nothing of it is taken for
// damage. The window's own archive (a command's listing anew, or the archive a program was
// started with) stays the open one with the rows it had; any other archive is not opened. A
// program started with an archive on its command line goes on either way.
bool archiveInUse(ProgramState &state, ArchiveWindow &window, kvllock::ArchiveLock &lock,
                  const QString &path)
{
    lock.release();
    if (!path.isEmpty() && path == state.CurrentArchivePath) {
        window.ShowMessage(kvllock::busyText(path), mbOk, miInformation);
        return true;
    }
    state.TotalOriginalSize = 0;
    state.TotalPackedSize = 0;
    window.ClearList();
    window.ShowMessage(kvllock::busyText(path), mbOk, miInformation);
    state.CurrentArchivePath.clear();
    window.ResetToNoArchiveKeepCompressPic();
    window.ShowMessage(AccessFailureText, mbOk, miError);
    return false;
}

enum class Reading { Ready, Busy, Failed };

// Takes the shared lock and settles a journal found beside the archive.
Reading lockForReading(kvllock::ArchiveLock &lock, const QString &path)
{
    switch (lock.take(path, kvllock::Mode::Shared)) {
    case kvllock::Outcome::Busy:
        return Reading::Busy;
    case kvllock::Outcome::NoFile:
        return Reading::Ready;  // nothing to read: KvlValid fails
    case kvllock::Outcome::Held:
        break;
    }
    switch (kvljournal::settleUnderSharedLock(lock, path)) {
    case kvljournal::Readiness::Busy:
        return Reading::Busy;
    case kvljournal::Readiness::Failed:
        // An archive that cannot be restored would list garbage.
        return Reading::Failed;
    case kvljournal::Readiness::Ready:
        break;
    }
    return Reading::Ready;
}

// An empty record still counts in the totals when its ratio can be computed, as any record
// before the empty-record test does.
void addTotalsOfEmptyRecord(ProgramState &state, int32_t storedSize, const QString &originalText)
{
    try {
        const int32_t originalSize = vb::clng(originalText);
        listentry::RatioOf(originalSize, storedSize);
        state.TotalPackedSize += storedSize;
        state.TotalOriginalSize += originalSize;
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
    }
}

// Lists the records of the walk. Returns false when the walk met an empty record. Each row
// keeps its record; its texts are built when the list shows them.
bool listEntries(ProgramState &state, ArchiveWindow &window, kvl::DirectoryWalker &walker)
{
    // The archive does not change while it is listed: its length is read once.
    ListEntryRecord row;
    row.archiveLength = vb::fileLen(state.CurrentArchivePath);
    listentry::FileTypeCache types;
    kvl::RecordView record;
    for (;;) {
        const bool used = walker.next(record);
        if (!used && !walker.endedOnEmptyRecord())
            return true;
        if (!used) {
            // An empty record makes the archive an empty one. Its original-size text is not
            // needed for that: a record read past the end of the file (a directory position
            // beyond the end, stray zero bytes after the last record) has none, and its error
            // must not turn the empty archive into a silent success without rows.
            addTotalsOfEmptyRecord(state, record.storedSize,
                                   QString::fromLatin1(record.originalSize));
            return false;
        }
        const int32_t originalSize = listentry::OriginalSizeOf(record.originalSize);
        listentry::RatioOf(originalSize, record.storedSize);
        state.TotalPackedSize += record.storedSize;
        state.TotalOriginalSize += originalSize;
        row.fileType = types.fileTypeOfStored(record.name);
        listentry::CheckRow(originalSize, record.storedSize, row.archiveLength);
        row.bytes = record.bytes;
        window.AppendListRecord(row);
        window.SetMenusFilesPresent();
        window.ShowArchiveStatus();
    }
}

}  // namespace

void ShowArchiveKind(ProgramState &state, ArchiveWindow &window, kvl::ArchiveKind kind)
{
    using kvl::ArchiveKind;
    state.IsCompressed = kind == ArchiveKind::Compressed ? vbTrue : vbFalse;
    state.IsEncrypted = kind == ArchiveKind::Encrypted ? vbTrue : vbFalse;
    state.IsSwap = kind == ArchiveKind::Swap ? vbTrue : vbFalse;
    const bool compressed = kind == ArchiveKind::Compressed;
    window.SetCompressPic(compressed,
                          compressed ? PictureList::ImageList : PictureList::ImageListGray, 9);
    window.SetCompressionMenuEnabled(compressed);
    const int busyPictures[] = {8, 9, 13, 14};
    window.SetBusyPicture(busyPictures[int(kind)]);
}

bool KvlValid(ProgramState &state, ArchiveWindow &window, const QString &KvlFileName)
{
    if (!FileHasData(KvlFileName))
        return false;
    vb::BinaryFile file(KvlFileName, vb::BinaryFile::Access::Read);
    const QByteArray magic = file.get(1, kvl::MagicSize);
    file.close();
    if (magic == "KVL2.0" || magic == "KVL1.0" || magic == "KVL3.0") {
        window.ShowMessage(OldArchiveText, mbOk, miError);
        return false;
    }
    const std::optional<kvl::ArchiveKind> kind = kvl::KindFromMagic(magic);
    if (!kind)
        return false;
    ShowArchiveKind(state, window, *kind);
    return true;
}

bool ChkFile(ProgramState &, ArchiveWindow &window, const QString &Filen)
{
    if (FileHasData(Filen))
        return true;
    window.ShowMessage(NoArchiveText, mbOk, miError);
    window.ResetToNoArchive();
    return false;
}

bool KvlOpen(ProgramState &state, ArchiveWindow &window, const QString &FileName)
{
    bool result = false;
    kvllock::ArchiveLock lock;
    try {
        // The archive is read under its shared lock; an add that did not finish is undone
        // first.
        const Reading reading = lockForReading(lock, FileName);
        if (reading == Reading::Busy)
            return archiveInUse(state, window, lock, FileName);
        state.TotalOriginalSize = 0;
        state.TotalPackedSize = 0;
        window.ClearList();
        if (reading == Reading::Failed)
            return accessFailure(state, window, lock);
        if (!KvlValid(state, window, FileName))
            return accessFailure(state, window, lock);

        result = true;
        QFile file;
        if (!file.open(lock.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw vb::Error(vb::errPathFileAccess, "KvlOpen", "Path/File access error");
        kvl::ArchiveBytes bytes(file);
        kvl::DirectoryWalker walker(bytes);
        if (walker.directoryPosition() == 0)
            return emptyArchive(state, window, lock);

        state.CurrentArchivePath = FileName;
        window.EnableArchiveTools();
        if (!listEntries(state, window, walker))
            return emptyArchive(state, window, lock);
        return true;
    } catch (const vb::Error &e) {
        vb::noteSwallowed(__func__);
        if (e.number != vb::errInvalidCall)
            return result;
        window.ClearList();
        return accessFailure(state, window, lock);
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
        return result;
    }
}
