#pragma once

#include <QString>

// Scratch files (the copies of entries and of files being added) are made in the private temp
// folder and deleted by the command that made them. So that a run that is killed leaves none
// behind for long, each run keeps a record of those it made, and the next start deletes what
// the records of dead runs list. Every run of the user's shares the private temp folder, so
// each keeps its scratch files in a folder of its own there (runFolder): no other run makes,
// replaces or deletes a file of that name.
namespace fs {

// Starts this run's record in the folder (the private temp folder), after deleting what dead
// runs left there (cleanDeadScratch). The record goes when the process ends normally, unless
// its run folder still holds files (endScratchRecord).
void startScratchRecord(const QString &folder);

// This run's own folder inside the temp folder `tempFolder`, ending with "/": the place of every
// scratch file the run names. It is made at its first use, mode 0700, exclusively and never
// through a link, and made again should it have gone. Where this run's record lies in that
// folder, the run folder belongs to the record: "hoxley-run-" followed by the unique part of the
// record's own name, so that a killed run's folder goes, with all it holds, when the next start
// cleans up after its record (a live run's record, and so its folder, is never touched), and a
// normal end removes it when it is empty (see endScratchRecord). Elsewhere it is a fresh
// "hoxley-run-XXXXXX" (mkdtemp), removed at the end of the process when empty. Raises
// vb::Error 75 when it cannot be had.
QString runFolder(const QString &tempFolder);

// Makes a scratch file afresh: a stale file (or link) of the name is deleted, any failure
// ignored, then the file is created empty, exclusively and never through a symbolic link (mode
// 0600) and noted in this run's record when it lies in the record's folder. False when it
// cannot be created.
bool createFreshFile(const QString &path);

// A file this run makes outside the record's folder (beside an archive, under a unique name of
// the form ".<name>.XXXXXX"), open at `fd`, until it takes its final name or goes: noted in the
// record, so that a killed run's file goes at the next start. Returns the note (0 when there is
// no record or the file cannot be looked at).
quint64 noteBeside(int fd, const QString &path);
// A file this run is about to make outside the record's folder under the unique name `path`
// (".<name>.XXXXXX"), noted before it exists: so that a run killed before its noteBeside leaves
// nothing behind for long, the next start deletes an empty regular file of the user's of that
// name made after the note. Returns the note (0 when there is no record); forgotten with
// forgetBeside once the file is noted by noteBeside or could not be made.
quint64 noteComing(const QString &path);
// The noted file took its final name or was deleted: the note no longer applies.
void forgetBeside(quint64 note);

// Deletes the files that the records of dead runs in the folder list and the run folders that
// belong to those records (with everything in them, never following a link), then the records; does
// the same in the fresh folders of dead runs beside it (removing them when that empties them,
// and removing empty ones of ours that no run has used for a day). A file noted beside an
// archive goes only while its note still applies, its name has our unique form and it is the
// very regular file of the user's that was noted. A live run's record and anything that is not
// exactly what a record lists are left alone.
void cleanDeadScratch(const QString &folder);

// Removes this run's record; the files it lists stay. Done when the process ends. When the run
// folder still holds files (copies handed to the user's programs, a converter's work folder), it
// and the record stay, the record marked as ended: a start removes both, as a dead run's, once
// the folder was left alone for a day.
void endScratchRecord();

}  // namespace fs
