#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <time.h>
#include <vector>

// Files the program only reads and rewrites (the registry hive, Settings.ini): each is kept as
// its lines, byte for byte, so a change touches the one line it needs; it is parsed once per
// change of the file on disk; and it is written only when a change changed something, only to a
// file that is missing, a regular file, or a link to a regular file that reads as the document it
// should be. Anything else of that name is left alone, and the changes then live in memory for
// the rest of the run.
namespace fs {

// One line of a text file: its bytes without the line break, and the break it ends with
// ("\r\n", "\n", or none on a last line).
struct Line {
    QByteArray body;
    QByteArray end;
};

QList<Line> splitLines(const QByteArray &bytes);
QByteArray joinLines(const QList<Line> &lines);
// The line break the lines already use; `fallback` when none has one.
QByteArray lineBreakOf(const QList<Line> &lines, const QByteArray &fallback);
// Ends a line that has no break yet with `nl`; one whose bytes end in a CR takes CR LF, as a LF
// alone would turn that CR into part of its break.
void endLine(Line &line, const QByteArray &nl);
// Appends a line, first ending the last line (as endLine does) when it has no break.
void appendLine(QList<Line> &lines, const QByteArray &body, const QByteArray &nl);

// A name as the kept documents compare names, without regard to case: the UTF-8 of its case
// folding (an ASCII name simply in lower case).
QByteArray foldedName(QByteArrayView name);
// Whether two names are the same as foldedName compares them.
bool sameFoldedName(QByteArrayView a, QByteArrayView b);

// An index of the names of a document (sections, keys) by their folding: each name's number,
// the first number given for a name kept. It stores no name, only a 64-bit hash of its folding
// under a seed (the number of the section a key belongs to, say); the caller tells, from a
// number, whether the name it stands for is the one looked for. A large document is indexed
// in time linear in its names, without an allocation per name.
class FoldedIndex {
public:
    // Whether number `at` stands for `name` (sameFoldedName of its name and `name`).
    using Same = std::function<bool(int at)>;

    void clear() { slots_.clear(); }
    // The number given first for the name; `at` when the name is new, which it then stands for.
    int findOrAdd(QByteArrayView name, quint64 seed, int at, const Same &same);
    // The number of the name; -1 when it has none.
    int find(QByteArrayView name, quint64 seed, const Same &same) const;

private:
    QHash<quint64, int> slots_;  // a name whose slot is taken goes on to the next one
};

// Test seam: every FoldedIndex keeps only 256 slots while narrowed, so that names share them
// and must be told apart by their names. Process-wide; for indexes of fewer than 256 names.
void narrowFoldedIndexes(bool narrow);

// What a file looked like: a change of any field means the file must be read again.
struct FileStamp {
    bool present = false;  // the name exists (as a link too)
    bool link = false;     // the name is a symbolic link
    bool regular = false;  // it is (or the link leads to) a regular file
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};

    bool operator==(const FileStamp &o) const;
};
FileStamp stampOf(const QString &path);

// Test seam: how many times the file at this path was read from disk by a kept document.
int keptFileReads(const QString &path);

enum class KeptWrite {
    Unchanged,   // the change changed nothing: the file was not touched
    Written,     // the file now holds the change
    InMemory,    // the name is not ours to write: the change is kept in memory only
    Unreadable,  // the file is there but cannot be read: nothing changed
    Failed,      // the lock or the write failed: nothing changed
};

namespace detail {

enum class ReadOutcome { Missing, Read, NotAFile, Unreadable };
// Reads the file at path (links followed) when it is a regular file; counts the read.
ReadOutcome readKeptFile(const QString &path, QByteArray &bytes, FileStamp &stamp);

}  // namespace detail

// One kept document. Doc has `static Doc parse(const QByteArray &)`, `QByteArray bytes() const`
// and `bool wellFormed() const` (the file read as a whole document of its kind, nothing in it
// left unparsed). Not thread-safe: the owner serialises calls.
template <typename Doc>
class KeptFile {
public:
    using Change = std::function<bool(Doc &)>;  // true when it changed the document

    // The document as the file holds it now, with the changes kept in memory.
    const Doc &current(const QString &path)
    {
        refresh(path);
        return doc_;
    }

    // Applies the change; writes the file under its lock when the change changed something
    // and the file may be written. `mode`: permission bits of a new file, or kKeepMode.
    KeptWrite modify(const QString &path, const Change &change, int mode = kKeepMode)
    {
        refresh(path);
        if (outcome_ == detail::ReadOutcome::Unreadable)
            return KeptWrite::Unreadable;
        if (!change(doc_))
            return KeptWrite::Unchanged;
        if (!writable())
            return keepInMemory(change);
        const FileLock lock(path);
        if (!lock.isLocked())
            return forget(KeptWrite::Failed);
        if (!(stampOf(path) == stamp_)) {
            // Another instance wrote it meanwhile: its bytes, then this change.
            reload(path);
            if (outcome_ == detail::ReadOutcome::Unreadable)
                return forget(KeptWrite::Unreadable);
            if (!change(doc_))
                return KeptWrite::Unchanged;
            if (!writable())
                return keepInMemory(change);
        }
        if (!replaceFileAtomically(target_, doc_.bytes(), mode))
            return forget(KeptWrite::Failed);
        stamp_ = stampOf(path);
        outcome_ = detail::ReadOutcome::Read;
        pending_.clear();
        return KeptWrite::Written;
    }

private:
    void refresh(const QString &path)
    {
        if (!loaded_ || path != path_ || !(stampOf(path) == stamp_))
            reload(path);
    }

    void reload(const QString &path)
    {
        if (path != path_)
            pending_.clear();
        path_ = path;
        QByteArray bytes;
        outcome_ = detail::readKeptFile(path, bytes, stamp_);
        doc_ = Doc::parse(bytes);
        wellFormed_ = doc_.wellFormed();
        target_ = stamp_.link ? writeTarget(path) : QString(path);
        loaded_ = true;
        for (const Change &c : pending_)
            c(doc_);
    }

    // A missing name or a regular file is ours to write; a link only when it leads to a
    // regular file that reads as a whole document.
    bool writable() const
    {
        if (!stamp_.present)
            return true;
        if (!stamp_.regular || outcome_ != detail::ReadOutcome::Read)
            return false;
        return !stamp_.link || wellFormed_;
    }

    KeptWrite keepInMemory(const Change &change)
    {
        pending_.push_back(change);
        return KeptWrite::InMemory;
    }

    // The document in memory holds a change the file does not: read the file again next time.
    KeptWrite forget(KeptWrite result)
    {
        loaded_ = false;
        return result;
    }

    QString path_;
    QString target_;
    FileStamp stamp_;
    detail::ReadOutcome outcome_ = detail::ReadOutcome::Missing;
    bool loaded_ = false;
    bool wellFormed_ = false;
    Doc doc_;
    std::vector<Change> pending_;
};

}  // namespace fs
