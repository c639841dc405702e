#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include "platform/fs/FindData.h"

#include <cstdint>
#include <functional>

class ArchiveWindow;
struct ProgramState;

// FindFileData: the find data of a path (fs::findFileData), every field zero when nothing is
// found. KvlAdd takes the created text from its ftCreationTime.
fs::FindData FindFileData(const QString &path);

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
// entry was written. A failure at any moment, the process being killed included, leaves the
// archive with its old entries (see KvlJournal.h); refused before anything is written: a file
// that is the archive itself (same device and inode), a header shorter than 10 bytes or whose
// DirectoryPosition is neither 0 nor between 11 and the length + 1, a name that the directory
// cannot hold (empty, holding a zero byte, longer than 254 bytes), a file or an archive that
// would reach 2,147,483,647 bytes, and an archive whose kind is not the one the kind flags
// named when the entry was coded. An interrupted add found beside the archive is rolled back
// first. The temporary copy goes when the add ends, also when it fails.
bool KvlAdd(ProgramState &state, ArchiveWindow &window, const QString &FileKvl,
            const QString &FileAdd, const QString &NameADD);
