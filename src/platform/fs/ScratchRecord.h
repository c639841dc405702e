#pragma once

#include <QString>

// Scratch files (the copies of entries and of files being added) are made in the private temp
// folder and deleted by the command that made them. So that a run that is killed leaves none
// behind for long, each run keeps a record of those it made, and the next start deletes what
// the records of dead runs list.
namespace fs {

// Starts this run's record in the folder (the private temp folder), after deleting what dead
// runs left there (cleanDeadScratch). The record goes when the process ends normally.
void startScratchRecord(const QString &folder);

// Makes a scratch file afresh: a stale file (or link) of the name is deleted, any failure
// ignored, then the file is created empty, exclusively and never through a symbolic link (mode
// 0600) and noted in this run's record when it lies in the record's folder. False when it
// cannot be created.
bool createFreshFile(const QString &path);

// Deletes the files that the records of dead runs in the folder list, then those records; does
// the same in the fresh folders of dead runs beside it (removing them when that empties them).
// A live run's record and anything that is not exactly what a record lists are left alone.
void cleanDeadScratch(const QString &folder);

// Removes this run's record; the files it lists stay. Done when the process ends.
void endScratchRecord();

}  // namespace fs
