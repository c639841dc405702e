#pragma once

#include "archive/KvlSupport.h"

#include <QString>

#include <functional>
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
// The entry is written to a new file made in the destination's folder (fs::NewFile, mode 0666
// less the umask): unnamed (O_TMPFILE) where the file system allows, else exclusively under a
// unique name ".<name>.XXXXXX" noted in the run's scratch record before it is made, never
// through a link. It is decoded there and, once complete, linked into the destination's place;
// a file or link already there (an empty one) is replaced by a rename once the entry is flushed
// to disk, never followed. A failure leaves the destination as it was, and neither that file nor
// the decryption copy behind; what a killed extraction left goes at the next start. When the
// destination's own file fails (it cannot be made, written, flushed or placed),
// state.ExtractFailure gives the system's reason; it is empty otherwise.
bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);

// Extractions of many entries from one archive, as Extract All makes them: each extract gives
// the result, the files, the messages and step texts that KvlExtract would give in its place,
// one extraction after another; but the batch takes the archive's shared lock once (at its first
// extraction that gets that far, holding it until the batch goes), checks the archive once (once
// it was found valid, later extractions make neither ChkFile's nor KvlValid's check) and walks
// the directory once, indexing the names it passes, so finding every entry costs one walk in
// all. Once the archive is known plain or swapped,
// a small entry asks whether its destination holds data only when its link finds the name taken.
// Nothing else of this process may add to the archive while the batch lives: its own lock would
// refuse it.
class KvlExtractBatch {
public:
    KvlExtractBatch(ProgramState &state, ArchiveWindow &window, const QString &KvlFile);
    ~KvlExtractBatch();
    KvlExtractBatch(const KvlExtractBatch &) = delete;
    KvlExtractBatch &operator=(const KvlExtractBatch &) = delete;

    const QString &archive() const { return fileKvl_; }
    // KvlExtract(state, window, archive(), FileToExtract, DestinationFile) within the batch.
    bool extract(const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);
    // The same, but a file at the destination that holds data is replaced rather than
    // refused, where Kill would delete it (not a read-only file, nor one this program holds
    // open): it stays whole until the entry is complete and on disk, then the entry takes its
    // place in one rename; a failure leaves it as it was.
    bool replace(const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);

    // The extractions the caller means to ask for next, in order: upcoming(k, name, destination)
    // gives the k-th from the next call on (k = 0), false past the last. Once the archive is
    // known plain or swapped, the batch writes the small entries of the next ones ahead where
    // that pays (more than one processor), each in a nameless file in its destination's folder
    // (KvlWriteAhead.h), and an extraction whose file was written only names it. A file that
    // replaces another is flushed together with every file written ahead so far (one flush of
    // their file system), so the replacements that follow rename theirs without a flush of
    // their own: one flush per window of files in place of one per file. Each extraction still
    // does and gives what it would without, and renames its own file only when it comes; one
    // the plan did not foresee finds nothing written for it and writes its own file.
    using Upcoming =
        std::function<bool(qsizetype k, kvlsupport::EntryName &name, QString &destination)>;
    void expect(Upcoming upcoming);

    struct Reader;
    struct Ahead;

private:
    ProgramState &state_;
    ArchiveWindow &window_;
    const QString fileKvl_;
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Ahead> ahead_;  // goes first: its thread reads the archive reader_ holds

    bool run(const kvlsupport::EntryName &name, const QString &destination, bool replacing);
    bool extractEntry(const kvlsupport::EntryName &name, const QString &destination,
                      bool replacing);
    // The entry's stored bytes into a new file that takes the destination's place unless
    // `refused` says, when a file is found there, that it stays. False when it stays.
    bool writeEntry(int32_t dataPosition, int32_t storedSize, const QString &destination,
                    const std::function<bool()> &refused);
    // Asks for the files of the extractions the plan says come next.
    void writeAhead();
    // The file written ahead for this destination and these stored bytes: its descriptor, or
    // -1 when none was; `flushed` says whether it is on disk already. Files written for
    // extractions before it that did not come are closed.
    int takeWritten(const QString &destination, int32_t dataPosition, int32_t storedSize,
                    bool &flushed);
    // Puts the file open as `fd` on disk before it replaces the destination's file: alone, or
    // with every file written ahead so far, in one flush of the file system, so that those of
    // the replacements to come are on disk when they come. False when the flush fails.
    bool makeDurable(int fd, const QString &destination);
};

// "INF~KVL10.tmp" in the temp folder (a "/" between them unless the folder ends with one).
QString DecryptionCopyPath(const QString &tempFolder);
