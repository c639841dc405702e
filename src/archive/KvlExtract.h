#pragma once

#include "archive/KvlSupport.h"

#include <QString>

#include <memory>

class ArchiveWindow;
struct ProgramState;

// KvlExtract: writes the entry FileToExtract (the first one of that name under the lookup's
// case rule, EntryName::matches) of the archive KvlFile to the new file DestinationFile,
// undoing the compression or encryption of the archive's kind. True when the entry was found
// and written. A row passes its stored name (EntryName::fromStored), so it gets its own entry;
// a name the user typed (a QString) is looked up as its UTF-8 bytes. The archive is read under
// its shared lock (KvlLock.h); an add that did not finish is rolled back first.
//
// False, writing nothing, when the archive is not valid or another window is adding to it, the
// entry is missing, the destination already holds data, the entry's record points outside the
// data blocks, or a name that is not a plain entry name (isPlainEntryName) ends the destination
// path that was built from it.
//
// The entry is written to a new file made in the destination's folder (mode 0666 less the
// umask): unnamed (O_TMPFILE) where the file system allows, else exclusively under a unique name,
// never through a link. It is decoded there and, once complete, linked or renamed into the
// destination's place: a link there is replaced, never followed. A failure leaves the
// destination as it was, and neither that file nor the decryption copy behind.
bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);

// Extractions of many entries from one archive, as Extract All makes them: each extract gives
// the result, the files, the messages and step texts that KvlExtract would give in its place,
// one extraction after another; but the batch takes the archive's shared lock once (at its first
// extraction that gets that far, holding it until the batch goes), checks the archive once (once
// it was found valid, later extractions make neither ChkFile's nor KvlValid's check) and walks
// the directory once, indexing the names it passes, so finding every entry costs one walk in all. Nothing else of
// this process may add to the archive while the batch lives: its own lock would refuse it.
class KvlExtractBatch {
public:
    KvlExtractBatch(ProgramState &state, ArchiveWindow &window, const QString &KvlFile);
    ~KvlExtractBatch();
    KvlExtractBatch(const KvlExtractBatch &) = delete;
    KvlExtractBatch &operator=(const KvlExtractBatch &) = delete;

    const QString &archive() const { return fileKvl_; }
    // KvlExtract(state, window, archive(), FileToExtract, DestinationFile) within the batch.
    bool extract(const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);

    struct Reader;

private:
    ProgramState &state_;
    ArchiveWindow &window_;
    const QString fileKvl_;
    std::unique_ptr<Reader> reader_;

    bool extractEntry(const kvlsupport::EntryName &name, const QString &destination);
};

// "INF~KVL10.tmp" in the temp folder (a "/" between them unless the folder ends with one).
QString DecryptionCopyPath(const QString &tempFolder);
