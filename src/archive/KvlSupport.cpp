#include "archive/KvlSupport.h"

#include "archive/ArchiveWindow.h"
#include "archive/modCompression.h"
#include "common/ProgramState.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvlsupport {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

}  // namespace

// --- Stand-ins until the engine core's KvlValid / ChkFile / AddListEntry are in. ---

bool ChkFile(ProgramState &, ArchiveWindow &window, const QString &path)
{
    if (FileHasData(path))
        return true;
    window.ShowMessage("Error, Could not find default Kvl archive. Please create a new archive "
                       "before adding files.",
                       0, 0);
    window.ResetToNoArchive();
    return false;
}

void ShowArchiveKind(ProgramState &state, ArchiveWindow &window, kvl::ArchiveKind kind)
{
    state.IsCompressed = kind == kvl::ArchiveKind::Compressed ? vbTrue : vbFalse;
    state.IsEncrypted = kind == kvl::ArchiveKind::Encrypted ? vbTrue : vbFalse;
    state.IsSwap = kind == kvl::ArchiveKind::Swap ? vbTrue : vbFalse;
    const bool compressed = kind == kvl::ArchiveKind::Compressed;
    window.SetCompressPic(compressed,
                          compressed ? PictureList::ImageList : PictureList::ImageListGray, 9);
    window.SetCompressionMenuEnabled(compressed);
    const int pictures[] = {8, 9, 13, 14};
    window.SetBusyPicture(pictures[int(kind)]);
}

bool KvlValid(ProgramState &state, ArchiveWindow &window, const QString &path)
{
    if (!FileHasData(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto kind = kvl::KindFromMagic(f.read(6));
    if (!kind)
        return false;
    ShowArchiveKind(state, window, *kind);
    return true;
}

void AddListEntry(ProgramState &, ArchiveWindow &window, const QString &name, int32_t dataPosition,
                  int32_t storedSize, const QString &sizeText, const QString &created,
                  int32_t ratio, const QString &added, int32_t)
{
    ListEntryRow row;
    row.name = name;
    row.size = sizeText;
    row.ratio = QString::number(ratio) + "%";
    row.packed = FormatByteSize(storedSize);
    row.created = created;
    row.added = added;
    row.offset = QString::number(dataPosition);
    window.AppendListRow(row);
    row.fileNumber = QString::number(window.ListRowCount());
    window.SetMenusFilesPresent();
    window.ShowArchiveStatus();
}

QString FormatByteSize(int32_t bytes)
{
    return QString::number(quint32(bytes)) + " bytes";
}

// --- Bindings ---

int32_t CompressFile(ArchiveWindow &window, const QString &source, const QString &destination,
                     int16_t level)
{
    return modCompression::CompressFile(source, destination, level, window);
}

int32_t DecompressFile(ArchiveWindow &window, const QString &source, const QString &destination)
{
    return modCompression::DecompressFile(source, destination, window);
}

bool FileHasData(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && st.st_size > 0;
}

bool TryDeleteFile(const QString &path)
{
    return !path.isEmpty() && ::unlink(native(path).constData()) == 0;
}

void DeleteFileQuiet(const QString &path)
{
    TryDeleteFile(path);
}

QString FileNameOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut < 0 ? QString() : path.mid(cut + 1);
}

bool IsPlainEntryName(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
           && !name.contains('\\');
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

qint64 FileLength(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

bool ReadFileTimes(const QString &path, FileTimes &t)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, native(path).constData(), 0,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    t.size = qint64(sx.stx_size);
    t.attributes = S_ISDIR(sx.stx_mode) ? 0x10 : 0x20;
    const statx_timestamp &birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    t.birthSeconds = birth.tv_sec;
    t.birthNanoseconds = birth.tv_nsec;
    t.accessSeconds = sx.stx_atime.tv_sec;
    t.accessNanoseconds = sx.stx_atime.tv_nsec;
    t.writeSeconds = sx.stx_mtime.tv_sec;
    t.writeNanoseconds = sx.stx_mtime.tv_nsec;
    return true;
}

}  // namespace kvlsupport
