#pragma once

#include <QByteArray>
#include <QString>

namespace kvllock {
class ArchiveLock;
}

// The add journal. Before KvlAdd writes over an archive's directory it saves, in a small file
// beside the archive, everything the add is about to change: the archive's length, its 10-byte
// header and its directory. The add then writes and flushes the archive and deletes the journal.
// A journal that is still there (a write failed, the process was killed, the power went) means
// the add did not finish: rolling it back makes the archive byte-identical to before the add.
//
// Journal file "<archive>.journal", beside the archive:
//   0  8   "HOXJRNL2"
//   8  8   the archive's length before the add (little-endian)
//   16 8   offset of the old directory's first byte (the old length when there was none)
//   24 8   the archive's device
//   32 8   the archive's inode
//   40 4   CRC-32 of the bytes an add never changes: the magic, and up to 64 KiB of data blocks
//          from each end of the data before the old directory
//   44 10  the old header
//   54 n   the old directory (n = length - directory offset)
//   54+n 4 CRC-32 of all bytes before it
//
// The journal is written whole under no name (or a unique one) and linked into place, so it is
// there complete or not at all. A journal cut short by an older build (shorter than the part up
// to the inode: a regular file of the user's, mode 0600, whose bytes begin what this archive's
// journal would begin with) is a torn journal of ours too.
//
// A journal is rolled back only when it is a regular file (never a link) owned by the user
// running the program, its CRC holds, it names this very file (device, inode) and the archive is
// as an interrupted add of it leaves it: at least the old length, the same magic and untouched
// data blocks, and a DirectoryPosition that is the old one or lies past the new data. A torn
// journal of ours (our owner and this file's device and inode, its CRC broken: it was being
// written, before the archive was touched) is deleted. Anything else of that name is left
// alone: never applied and never deleted.
namespace kvljournal {

QString journalPath(const QString &archivePath);

// Writes the journal exclusively (never through a symbolic link, mode 0600) and flushes it to
// the disk, together with its folder entry. Throws vb::Error when the journal cannot be
// written; nothing of ours is left behind then.
void write(const QString &archivePath, qint64 archiveLength, const QByteArray &header,
           qint64 directoryOffset, const QByteArray &oldDirectory);

// The add is complete: flushes the archive's data to the disk, then deletes the journal.
// Throws vb::Error when the archive cannot be flushed (the journal then stays).
void commit(const QString &archivePath);

// Something (ours or not) lies where the archive's journal belongs.
bool occupied(const QString &archivePath);

enum class Found {
    Nothing,     // no file of the journal's name
    Foreign,     // a file that is not an unfinished add of this archive: left alone
    Torn,        // our journal of this archive, torn while it was written
    Unfinished,  // our journal of an add of this archive that did not finish
};

// Looks at what lies beside the archive; reads only.
Found inspect(const QString &archivePath);

enum class Recovery {
    NoJournal,   // nothing to do
    LeftAlone,   // a file that is not this archive's journal: nothing was touched
    Discarded,   // a torn journal of ours was deleted; the archive was not touched
    RolledBack,  // an unfinished add was undone
    Failed,      // the archive could not be restored now; the journal stays for a later try
};

// Rolls back an unfinished add of the archive, if there is one. The caller holds the
// archive's exclusive lock. Never throws.
Recovery recover(const QString &archivePath);

// A file was just made afresh at the archive's path (under the exclusive lock): a journal of
// ours that names it is stale (its inode was reused) and goes. Anything else stays.
void discardStale(const QString &archivePath);

// What an operation that takes the archive's exclusive lock finds, once the journal restored
// the archive as an open does.
enum class Hold {
    Ready,       // locked, and no add of this archive is left unfinished
    InTheWay,    // locked, the archive as it is; a file that is not its journal lies in the
                 // journal's place (an add cannot keep its own there)
    Busy,        // another window holds the archive: nothing was locked
    NoFile,      // nothing to lock
    Unrestored,  // an unfinished add could not be undone: the lock is let go
};

// The one way into the archive's exclusive lock for whatever changes, copies, converts or
// deletes the archive: takes the lock (made afresh with `create`, see ArchiveLock::take) unless
// it is held exclusively already, then lets an unfinished add's journal restore the archive.
Hold lockExclusively(kvllock::ArchiveLock &lock, const QString &archivePath,
                     bool create = false);

// Why the archive is refused, in the words of an add's refusal ("Error, could not add (...) to
// the archive: <reason>."); empty for Ready (and NoFile, which has no words of its own).
QString refusalReason(Hold hold, const QString &archivePath);

enum class Readiness { Ready, Busy, Failed };

// For a reader under the shared lock: an unfinished add (or a torn journal) found beside the
// archive is dealt with under the exclusive lock, which then becomes the shared one again. Busy
// when another window holds the archive too; Failed when the archive cannot be restored.
Readiness settleUnderSharedLock(kvllock::ArchiveLock &lock, const QString &archivePath);

}  // namespace kvljournal
