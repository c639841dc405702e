#pragma once

#include <QByteArray>
#include <QString>

// The add journal. Before KvlAdd writes over an archive's directory it saves, in a small file
// beside the archive, everything the add is about to change: the archive's length, its 10-byte
// header and its directory. The add then writes and flushes the archive and deletes the journal.
// A journal that is still there (a write failed, the process was killed, the power went) means
// the add did not finish: rolling it back makes the archive byte-identical to before the add.
//
// Journal file "<archive>.journal":
//   0  8   "HOXJRNL1"
//   8  8   the archive's length before the add (little-endian)
//   16 8   offset of the old directory's first byte (the old length when there was none)
//   24 10  the old header
//   34 n   the old directory (n = length - directory offset)
//   34+n 4 CRC-32 of all bytes before it
// A journal whose CRC does not match was torn while it was written, before the archive was
// touched; it is simply deleted.
namespace kvljournal {

QString journalPath(const QString &archivePath);

// Writes the journal exclusively (never through a symbolic link) and flushes it to the disk,
// together with its folder entry. Throws vb::Error when the journal cannot be written; nothing
// is left behind then.
void write(const QString &archivePath, qint64 archiveLength, const QByteArray &header,
           qint64 directoryOffset, const QByteArray &oldDirectory);

// The add is complete: flushes the archive's data to the disk, then deletes the journal.
// Throws vb::Error when the archive cannot be flushed (the journal then stays).
void commit(const QString &archivePath);

enum class Recovery {
    NoJournal,   // nothing to do
    Discarded,   // a torn or foreign journal was deleted; the archive was not touched
    RolledBack,  // an unfinished add was undone
    Failed,      // the archive could not be restored now; the journal stays for a later try
};

// Rolls back an unfinished add of the archive, if there is one. Every reader and writer of an
// archive calls this first. Never throws.
Recovery recover(const QString &archivePath);

}  // namespace kvljournal

// The engine-facing name: rolls back an unfinished add before an archive is opened, added to or
// extracted from. True unless a journal is there that could not be rolled back.
bool KvlRecoverJournal(const QString &archivePath);
