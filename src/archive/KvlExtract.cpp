#include "archive/KvlExtract.h"

#include "archive/ArchiveWindow.h"
#include "archive/KvlCopy.h"
#include "archive/KvlFormat.h"
#include "archive/KvlJournal.h"
#include "archive/KvlOpen.h"
#include "archive/modCompression.h"
#include "archive/KvlSupport.h"
#include "archive/modEncrypt.h"
#include "common/ProgramState.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"

#include <QFile>
#include <optional>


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

// The first record of the name (its case rule), if the walk finds one before an empty record.
std::optional<kvl::EntryRecord> findEntry(const QString &archivePath,
                                          const kvlsupport::EntryName &name,
                                          int32_t &directoryPosition)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        throw vb::Error(vb::errPathFileAccess, "KvlExtract", "cannot open the archive");
    kvl::ArchiveBytes bytes(file);
    kvl::DirectoryWalker walk(bytes);
    directoryPosition = walk.directoryPosition();
    if (directoryPosition == 0)
        return std::nullopt;
    kvl::EntryRecord record;
    while (walk.next(record)) {
        if (name.matches(record.name))
            return record;
    }
    return std::nullopt;
}

// The stored bytes lie inside the data blocks: after the header, before the directory.
bool insideDataBlocks(const kvl::EntryRecord &r, int32_t directoryPosition)
{
    return r.dataPosition >= kvl::HeaderSize + 1 && r.storedSize >= 1
           && qint64(r.dataPosition) - 1 + r.storedSize <= qint64(directoryPosition) - 1;
}

// Whatever a failed extraction wrote goes again: the destination and the decryption copy.
class Leftovers {
public:
    ~Leftovers()
    {
        if (done_)
            return;
        for (const QString &p : paths_)
            kvlsupport::DeleteFileQuiet(p);
    }
    void add(const QString &path) { paths_ << path; }
    void keep() { done_ = true; }

private:
    QStringList paths_;
    bool done_ = false;
};

void decryptInPlace(ProgramState &state, ArchiveWindow &window, const QString &destination,
                    Leftovers &leftovers)
{
    const QString copy = DecryptionCopyPath(state.TempFolder);
    leftovers.add(copy);
    kvlsupport::CreateFreshFile(copy);
    QByteArray bytes;
    {
        vb::BinaryFile from(destination, vb::BinaryFile::Access::Read);
        bytes = from.get(1, from.lof());
    }
    {
        vb::BinaryFile to(copy, vb::BinaryFile::Access::Write);
        to.put(1, bytes);
    }
    {
        vb::BinaryFile from(copy, vb::BinaryFile::Access::Read);
        bytes = from.get(1, from.lof());
    }
    modEncrypt::CryptBytes(bytes, archivekey::CurrentArchiveKey(state), destination,
                           state.CryptDirection, window);
    {
        vb::BinaryFile to(destination, vb::BinaryFile::Access::ReadWrite);
        to.put(1, bytes);
    }
    kvlsupport::DeleteFileQuiet(copy);
}

bool extract(ProgramState &state, ArchiveWindow &window, const QString &archivePath,
             const kvlsupport::EntryName &name, const QString &destination)
{
    state.CryptDirection = -1;
    if (!ChkFile(state, window, archivePath))
        return false;
    if (!KvlRecoverJournal(archivePath) || name.isEmpty()
        || nameFormsUnsafePath(name, destination))
        return false;
    if (!kvlsupport::FileHasData(archivePath) || kvlsupport::FileHasData(destination))
        return false;
    if (!KvlValid(state, window, archivePath))
        return false;
    int32_t directoryPosition = 0;
    const auto entry = findEntry(archivePath, name, directoryPosition);
    if (!entry || !insideDataBlocks(*entry, directoryPosition))
        return false;

    window.SetBusyStepText("Extracting " + name.text());
    Leftovers leftovers;
    leftovers.add(destination);
    vb::BinaryFile(destination, vb::BinaryFile::Access::ReadWrite).close();
    kvlcopy::CopyBlock(archivePath, entry->dataPosition, destination, 1, entry->storedSize,
                       kvlcopy::Direction::Extract, state.IsSwap == vbTrue, window);
    if (state.IsCompressed == vbTrue
        && modCompression::DecompressFile(destination, destination, window) != 0)
        return false;
    if (state.IsEncrypted == vbTrue)
        decryptInPlace(state, window, destination, leftovers);
    leftovers.keep();
    return true;
}

}  // namespace

QString DecryptionCopyPath(const QString &tempFolder)
{
    const bool separated = tempFolder.endsWith('/') || tempFolder.endsWith('\\');
    return tempFolder + (separated ? "" : "/") + "INF~KVL10.tmp";
}

bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile)
{
    try {
        return extract(state, window, KvlFile, FileToExtract, DestinationFile);
    } catch (...) {
        return false;
    }
}
