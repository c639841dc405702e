#pragma once

#include "archive/KvlFormat.h"
#include "archive/KvlSupport.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ArchiveWindow;
class KvlAddBatch;
struct ProgramState;

// ModConvertArch: the archive converter's readers of the old archives ("KVL1.0" plain, "KVL2.0"
// compressed, "KVL3.0" encrypted) and its writers of current archives. An old archive has the
// current 10-byte header; its directory records hold only the data position, the stored size
// and the name (no created, size and added texts). The readers share the engine's byte reader
// and name decoding and read under the archive's shared lock; the writers are the engine's
// KvlCreate and KvlAdd run over a state of their own, so nothing of the main window changes.

// The converter's archive type and the archive being converted. One lives per converter
// window; the readers and writers below leave the type of the archive they looked at here.
struct ConverterState {
    bool ConvIsCompressed = false;
    bool ConvIsEncrypted = false;
    bool ConvIsSwap = false;
    QString ConvArchivePath;

    kvl::ArchiveKind kind() const;
    void setKind(kvl::ArchiveKind kind);
    void clear() { setKind(kvl::ArchiveKind::Plain); }
};

// One directory record of an old archive, as ListOldArchive lists it.
struct OldEntryRow {
    QByteArray storedName;  // the name's bytes; kvlsupport::storedText gives the row's text
    int32_t storedSize = 0;
    int32_t dataPosition = 0;  // as stored: 1-based
};

// What ListOldArchive found. `complete` is true only when the walk ended where an old
// directory ends (the end of the file, or a record that repeats the first record's name) in a
// directory that lies inside the file: a walk cut short by an error or an empty first name
// left records behind, and such a listing must not be converted.
struct OldListing {
    std::vector<OldEntryRow> rows;
    bool complete = false;
};

// The message IsOldArchive shows for a current archive.
extern const QString NoConvertingNeededText;

// True for an old archive; `conv` then holds its type (never swap). A current archive first
// gets NoConvertingNeededText (buttons 0, icon 0) through the window. Missing or empty files
// and other magics: false. Errors opening the file are raised.
bool IsOldArchive(ConverterState &conv, ArchiveWindow &window, const QString &path);

// True for a current archive; `conv` then holds its type.
bool IsStandardArchive(ConverterState &conv, const QString &path);

// Lists the records of an old archive's directory into `list` (rows appended as they are
// read, so an error leaves the rows so far). The walk ends at the end of the file, or at a
// record whose name is the first record's name (an empty first name ends it with no row).
// False when it is not an old archive, its directory position is 0 or another window is
// writing it. A name without terminator within 255 bytes raises error 5.
bool ListOldArchive(ConverterState &conv, ArchiveWindow &window, const QString &path,
                    OldListing &list);

// Writes the entry `name` (the first one matching under the lookup's case rule) of the old
// archive, decoded, to destinationPath. False, leaving the destination as it was, when the
// archive is missing or not an old one, the destination holds data, the entry is not found
// before a record with an empty name or a zero position or size, its bytes do not lie between
// the header and the directory, its name is not a plain entry name, or its decompression
// fails. The entry is decoded in a new file beside the destination and renamed into place
// once complete. Encrypted entries are deciphered with the archive key in force (state).
bool ExtractOldEntry(ConverterState &conv, ProgramState &state, ArchiveWindow &window,
                     const QString &archivePath, const kvlsupport::EntryName &name,
                     const QString &destinationPath);

// ExtractOldEntry for the entries of one old archive, one after another, as the converter
// extracts them all: each extraction gives the result and the file that ExtractOldEntry would
// give in its place; but the archive is checked, opened and locked (shared) once, at the first
// extraction that gets that far, holding it until the extractor goes, and its directory is
// walked once in all: the records passed are indexed by the lookup's key, and the walk goes on
// only as far as a name not seen yet needs. Nothing else of this process may write the archive
// while the extractor lives: its own lock would refuse it.
class OldEntryExtractor {
public:
    OldEntryExtractor(ConverterState &conv, ProgramState &state, ArchiveWindow &window,
                      const QString &archivePath);
    ~OldEntryExtractor();
    OldEntryExtractor(const OldEntryExtractor &) = delete;
    OldEntryExtractor &operator=(const OldEntryExtractor &) = delete;

    bool extract(const kvlsupport::EntryName &name, const QString &destinationPath);

    struct Reader;

private:
    ConverterState &conv_;
    ProgramState &state_;
    ArchiveWindow &window_;
    const QString archivePath_;
    std::unique_ptr<Reader> reader_;
};

// Writes the 10-byte header of an empty current archive of conv's type. False when the file
// already holds data (it is left alone) or cannot be written.
bool CreateNewArchive(const ConverterState &conv, ProgramState &state, const QString &path);

// Appends the file as the entry `name` to the current archive, coded for the archive's own
// type (which conv then holds), as KvlAdd adds it; no list row, no message and no busy-window
// text. False on every failure, also when either file holds no data or the archive is not a
// current one.
bool AddToNewArchive(ConverterState &conv, ProgramState &state, const QString &archivePath,
                     const QString &filePath, const QString &name);

// AddToNewArchive for the files of one conversion, one after another, through the engine's add
// batch (KvlAddBatch): each add gives the result that AddToNewArchive would give in its place,
// and once finish() wrote the directory the archive holds the very bytes that the adds one by
// one would have left. The archive is checked (IsStandardArchive) once, at the first add, then
// locked, journalled and flushed once, and its directory is written once, by finish(). A failed
// add leaves the archive as the adds before it made it. Each add takes the program's settings
// and key as they are at that moment.
class NewArchiveWriter {
public:
    NewArchiveWriter(ConverterState &conv, ProgramState &state, const QString &archivePath);
    // Finishes the batch if finish() was not called.
    ~NewArchiveWriter();
    NewArchiveWriter(const NewArchiveWriter &) = delete;
    NewArchiveWriter &operator=(const NewArchiveWriter &) = delete;

    bool add(const QString &filePath, const QString &name);
    // Writes the directory and the header. False when that failed: the archive is then as it
    // was before the first add.
    bool finish();

private:
    ConverterState &conv_;
    ProgramState &state_;
    const QString archivePath_;
    std::unique_ptr<ArchiveWindow> quiet_;
    std::unique_ptr<ProgramState> scratch_;
    std::unique_ptr<KvlAddBatch> batch_;
};

// One entry a converted archive must hold: the name it was added under and its length.
struct ConvertedEntry {
    QString name;
    qint64 size = 0;
};

// True when the archive, opened through the engine as the main window opens it (KvlOpen, under
// its shared lock, after an unfinished add was rolled back), lists exactly these entries in this
// order, each with its name and original size. The open changes nothing of `state` and shows no
// message. With no entries to hold, a current archive that lists none is whole. False for
// anything else: an archive that does not open, or lists fewer, more or other entries.
bool NewArchiveHolds(const ProgramState &state, const QString &archivePath,
                     const std::vector<ConvertedEntry> &entries);

// Puts a complete copy of `source` in the place of `target` (a symbolic link's target): the
// bytes are written beside it under no name (or a unique one, fs::NewFile), flushed and renamed
// over it, keeping its permission bits, under the target archive's exclusive lock, once an
// unfinished add's journal restored the file there. Raises vb::Error when any step fails or the
// file there is in use or cannot be restored; `target` is then as it was and no copy is left
// beside it.
void ReplaceWithCopy(const QString &source, const QString &target);
