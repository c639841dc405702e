/*
 * Holds helpers used across the main window's code: quiet file deletion, the temp folder kept as a
 * fixed-length field and the scratch folder under it, file tests made with stat, path splitting on
 * both "/" and "\\", the status-bar text, and the compression level for an option index. Most
 * helpers catch their errors and record them with vb::noteSwallowed instead of passing them on.
 * GetTempFolder and LevelFromOption throw vb::Error instead.
 */
#include "common/MainMod.h"
#include "common/MainWindowServices.h"

#include "platform/fs/ScratchRecord.h"
#include "platform/fs/ShortPath.h"
#include "platform/fs/TempFolder.h"
#include "platform/pathname/PathName.h"
#include "platform/shell/ByteSize.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/FileOps.h"
#include "platform/vb/Wildcard.h"
#include "platform/vb/Swallowed.h"

#include <QDir>
#include <sys/stat.h>

namespace {

// A normal file for the directory search: a regular file (links followed) not starting with ".".
bool isNormalFile(const QString &folder, const QString &name)
{
    if (name.startsWith('.'))
        return false;
    struct stat st {};
    // stat follows links, so a link to a regular file counts and a dangling link does not.
    return ::stat(pathname::toBytes(folder + name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The index of the path's last "\\" or "/"; -1 without one.
qsizetype lastSeparator(const QString &path)
{
    // For "a/b\\c" this gives 3; with neither separator, both searches return -1.
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

}  // namespace

void DeleteFileQuiet(const QString &path)
{
    TryDeleteFile(path);
}

bool TryDeleteFile(const QString &path)
{
    // Returns true only when killFile does not throw; only vb::Error is caught, so any other
    // exception reaches the caller.
    try {
        vb::killFile(path);
        return true;
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        return false;
    }
}

bool CloseAllAndDelete(const QString &path)
{
    // Closes every open file before deleting.
    vb::closeAllFiles();
    return TryDeleteFile(path);
}

void DeleteSelectedTempCopy(const ProgramState &state, const MainWindowServices &window)
{
    vb::closeAllFiles();
    std::optional<QString> name;
    try {
        // Any exception from the window ends the call without deleting anything; an empty optional
        // also deletes nothing.
        name = window.SelectedEntryText();
    } catch (...) {
        vb::noteSwallowed(__func__);
        return;
    }
    // The name comes from an archive: it must name one file inside the temp folder.
    if (!name || !isPlainEntryName(name->toUtf8()) || state.TempFolder.isEmpty())
        return;
    try {
        TryDeleteFile(ScratchFolder(state) + *name);
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
    }
}

QString GetTempFolder()
{
    const QString folder = fs::privateTempFolder();
    // The path may take at most tempFolderFieldLength - 1 characters, so at least one NUL follows
    // it. With a field length of 10, a 6-character path gets 4 NULs.
    if (folder.size() > tempFolderFieldLength - 1) {
        throw vb::Error(vb::errPathFileAccess, folder,
                        QStringLiteral("The temp folder's path is too long: %1").arg(folder));
    }
    return folder + QString(tempFolderFieldLength - folder.size(), QChar(0));
}

QString TempFolderOf(const QString &getTempFolderResult)
{
    // Cuts after the last separator, dropping the NUL padding. A path that does not end in a
    // separator also loses its last part.
    return folderPartOf(getTempFolderResult);
}

QString ScratchFolder(const ProgramState &state)
{
    return fs::runFolder(state.TempFolder);
}

bool PathExists(const QString &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString pattern = path.mid(slash + 1);
    if (path.isEmpty())
        return false;
    const QString searched = folder.isEmpty() ? QStringLiteral(".") : folder;
    const QStringList names = vb::matchingFiles(searched, pattern.isEmpty() ? "*" : pattern);
    for (const QString &n : names)
        if (isNormalFile(folder.isEmpty() ? QStringLiteral("./") : folder, n))
            return true;
    return false;
}

QString GetShortName(const QString &path)
{
    try {
        // Any error gives an empty string.
        return fs::shortPathName(path);
    } catch (...) {
        vb::noteSwallowed(__func__);
        return QString();
    }
}

QString FormatByteSize(int32_t bytes)
{
    // The bits are reinterpreted, so -1 is formatted as 4294967295 bytes.
    return shell::formatByteSize(uint32_t(bytes));
}

bool isPlainEntryName(const QByteArray &name)
{
    // A name that passes has no separators and no NUL, and is not "." or "..", so joined onto a
    // folder it names one file directly inside it.
    return !name.isEmpty() && name.size() <= entryNameLimit && name != "." && name != ".."
           && !name.contains('/') && !name.contains('\\') && !name.contains('\0');
}

QString FileNameOf(const QString &path)
{
    const qsizetype cut = lastSeparator(path);
    // Unlike lastPartOf, a path without a separator gives an empty string: "abc" gives "" here but
    // "abc" there.
    return cut < 0 ? QString() : path.mid(cut + 1);
}

QString lastPartOf(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString folderPartOf(const QString &path)
{
    // Keeps the trailing separator; "abc" gives "".
    return path.left(lastSeparator(path) + 1);
}

QString joinPath(const QString &folder, const QString &name)
{
    // Avoids a doubled separator; an empty folder gives "/name".
    if (folder.endsWith('/') || folder.endsWith('\\'))
        return folder + name;
    return folder + "/" + name;
}

QString ArchiveStatusText(const QString &archiveTitle)
{
    if (archiveTitle.isEmpty())
        return QStringLiteral("Choose \"New\" to create or \"Open\" to open an archive");
    return QStringLiteral("Kordavel (") + archiveTitle + ')';
}

void ShowArchiveStatus(const ProgramState &state, MainWindowServices &window)
{
    // Any exception from the window is recorded and dropped.
    try {
        window.SetStatusText(ArchiveStatusText(state.CurrentArchiveTitle));
    } catch (...) {
        vb::noteSwallowed(__func__);
    }
}

int16_t LevelFromOption(ProgramState &state, int32_t optionIndex)
{
    // Maps option to level: option 0 gives 9 and option 2 gives -1. An out-of-range index throws
    // before the state changes.
    static constexpr int16_t levels[] = {9, 6, -1, 3, 1, 0};
    if (optionIndex < 0 || optionIndex > 5)
        throw vb::Error(vb::errSubscript, "LevelFromOption", "Subscript out of range");
    state.CompressionLevel = levels[optionIndex];
    return state.CompressionLevel;
}

bool FileHasData(const QString &path)
{
    // FileLen's answer without its error for a missing file or a folder: batches ask this once
    // or twice per file.
    struct stat st {};
    // Empty paths, missing files, folders and zero-length files give false; links are followed.
    return !path.isEmpty() && ::stat(pathname::toBytes(path).constData(), &st) == 0
           && !S_ISDIR(st.st_mode) && st.st_size != 0;
}
