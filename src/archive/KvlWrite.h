#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include "platform/fs/FindData.h"

#include <cstdint>
#include <functional>
#include <memory>

class ArchiveWindow;
struct ProgramState;

// The created text of an entry: day/month/year hour:minute:second, no leading zeros.
QByteArray CreatedText(const fs::SystemTime &time);
// The added text: the date in the locale's short date format, one blank, the time in the
// locale's time format without any time-zone part (07/03/2001 18:05:12 in en_GB).
QByteArray AddedText(const QDateTime &localTime, const QLocale &locale);

// The clock of the added text (local time). Tests install a fixed one; an empty function puts
// the real clock back.
void SetKvlAddClock(std::function<QDateTime()> clock);

// Shows the new-archive dialog FrmNew modally; it leaves the chosen index in NewArchiveType.
using ShowNewArchiveDialog = std::function<void()>;

// KvlCreate: asks for the kind of a new archive and writes its 10-byte header. False when
// FileName already holds data (nothing is written then) or the header cannot be written.
bool KvlCreate(ProgramState &state, ArchiveWindow &window, const ShowNewArchiveDialog &showFrmNew,
               const QString &FileName);

// KvlAdd: appends the file FileAdd to the archive FileKvl as the entry NameADD, compressed or
// encrypted as the open archive's kind says, and writes the directory behind it. True when the
// entry was written. The add holds the archive's exclusive lock (KvlLock.h) throughout. A
// failure at any moment, the process being killed included, leaves the archive with its old
// entries (see KvlJournal.h); refused before anything is written: an archive that another
// window holds, a file that is the archive itself (same device and inode), a header shorter
// than 10 bytes or whose DirectoryPosition is neither 0 nor between 11 and the length + 1, a
// name that extraction would refuse (not isPlainEntryName of its UTF-8 bytes), a file or an
// archive that would reach 2,147,483,647 bytes, an archive whose kind is not the one the kind
// flags named when the entry was coded, and a file in the journal's place that is not this
// archive's journal. An interrupted add found beside the archive is rolled back first. The
// temporary copy goes when the add ends, also when it fails. The reason of a refusal of ours
// is left in state.AddRefusal.
bool KvlAdd(ProgramState &state, ArchiveWindow &window, const QString &FileKvl,
            const QString &FileAdd, const QString &NameADD);

// KvlDelete: deletes the archive file, after closing every file the program holds open, under
// its exclusive lock once an unfinished add's journal restored it (so no journal of it is left
// behind). False, deleting nothing, when another window holds it or an unfinished add of it
// cannot be undone (its reason then in `refusal`, in the words of an add's refusal, when
// given); false too when the file cannot be deleted.
bool KvlDelete(const QString &FileKvl, QString *refusal = nullptr);

// A batch of adds to one archive, as the folder dialog's add-every-file batch makes them. Each
// add gives the result, the window calls and in the end the archive bytes that KvlAdd would
// give in its place, one add after another; but the batch takes the archive's exclusive lock
// once (at its first add, holding it until finish()), checks the archive once (at the first
// add that reaches ChkFile's and KvlValid's checks: later adds make neither, nor their window
// calls, which would only show the same kind again), the archive is journalled once (at the
// first add that writes, holding the archive as it was before the batch), each file's data
// block is written where the next add would put it, and the directory stays in memory until
// finish() writes it with the header, flushes the archive once and deletes the journal. A file
// that fails is undone in memory only. A batch whose process is killed leaves a journal that
// gives back the archive as it was before the batch. Nothing else of this process may open the
// archive while the batch runs: its own lock would refuse it.
class KvlAddBatch {
public:
    KvlAddBatch(ProgramState &state, ArchiveWindow &window, const QString &FileKvl);
    // Finishes the batch if finish() was not called.
    ~KvlAddBatch();
    KvlAddBatch(const KvlAddBatch &) = delete;
    KvlAddBatch &operator=(const KvlAddBatch &) = delete;

    const QString &archive() const { return fileKvl_; }
    // KvlAdd(state, window, archive(), FileAdd, NameADD) within the batch. `source`, when
    // given, is the caller's look at FileAdd, taken just before: the add then looks at the file
    // no more.
    bool add(const QString &FileAdd, const QString &NameADD,
             const fs::FileLook *source = nullptr);
    // Writes the directory and the header, flushes, deletes the journal. False when that
    // failed: the archive was then rolled back to what it was before the batch. Later adds
    // stand alone.
    bool finish();

    struct Pending;

private:
    ProgramState &state_;
    ArchiveWindow &window_;
    const QString fileKvl_;
    std::unique_ptr<Pending> pending_;
    bool finished_ = false;
    bool finishedOk_ = false;
};
