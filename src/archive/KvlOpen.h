#pragma once

#include "archive/KvlFormat.h"

#include <QString>

class ArchiveWindow;
struct ProgramState;

// Opening, validating and checking archives: the operations that make an archive the open one
// and keep the main window in step with it.

// Lists the archive's entries in ListFiles under the archive's shared lock (KvlLock.h), after
// rolling back an add that did not finish (see KvlJournal.h). True when it was listed, also
// when an error cut the listing short (the rows so far stay); False on an empty archive
// ("Empty archive!": no entries, or an empty record, also one read past the end of the file),
// on a file that is not a current archive, a text without terminator or an unfinished add that
// cannot be rolled back ("Error, could not access file."), on another archive than the open
// one that another window is adding to (kvllock::busyText, then "Error, could not access
// file."), and on errors before the archive is opened. On those messages, except the busy one,
// a program started with this archive on its command line ends (vb::endProcess). The open
// archive (CurrentArchivePath) that another window is adding to is not listed anew: after
// kvllock::busyText it stays the open one with its rows as they were, and the result is True.
bool KvlOpen(ProgramState &state, ArchiveWindow &window, const QString &FileName);

// True for a current archive kind, which ShowArchiveKind then shows; False for a missing or
// empty file, an old archive (after its message) or any other magic. Errors opening the file
// are raised.
bool KvlValid(ProgramState &state, ArchiveWindow &window, const QString &KvlFileName);

// True when the file holds at least one byte; otherwise its message, ResetToNoArchive, False.
bool ChkFile(ProgramState &state, ArchiveWindow &window, const QString &Filen);

// The kind flags, CompressPic, the menu item Click232 and the busy window's ViewPic1.
void ShowArchiveKind(ProgramState &state, ArchiveWindow &window, kvl::ArchiveKind kind);
