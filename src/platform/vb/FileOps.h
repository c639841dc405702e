#pragma once

#include <QString>
#include <QStringList>

// Visual Basic's file statements. Paths use "/"; the last "/" separates folder and name.
//
// A file without the owner's write permission bit counts as read-only (as the Windows
// attribute did), so refusals can be tested also as root. A file the program holds open
// through a BinaryFile counts as in use.
namespace vb {

// Kill: deletes the files (not folders) whose names match the last part of the path, which may
// hold the wildcards "?" and "*" (case-insensitive; a symbolic link is deleted, not its target).
// Error 53 when nothing matches, 76 when the folder is missing, 75 for a read-only file or one
// that cannot be deleted, 55 for a file the program holds open. Matching files are taken in
// name order; the first refusal stops the statement.
void kill(const QString &pathPattern);

// Kill of exactly one file: "?" and "*" are ordinary characters of the name here. The same
// errors as kill.
void killFile(const QString &path);
// True when killFile would delete the file, raising none of its errors; nothing is deleted.
bool mayKillFile(const QString &path);

// FileCopy: copies the bytes of source over destination (created or truncated). Error 53 when
// the source is missing, 76 when a folder is missing, 75 when the destination is read-only, a
// folder or the source itself, 55 when either file is held open, 61 / 57 on a failed write / read.
void fileCopy(const QString &source, const QString &destination);

// The whole-file copy under FileCopy and every other copy of a whole file: the bytes of the
// open file `from`, from its start to its end, written into the open file `to` from the offset
// `at` on, in pieces of `piece` bytes; returns their number. Each piece is one read and one
// write of the file layer (its fault seam included; a failing read there names `source`).
// Error 57 / 61, naming `destination`, when a read / write fails.
qint64 copyFileBytes(int from, const QString &source, int to, qint64 at,
                     const QString &destination, qint64 piece);

// MkDir: error 75 when the path exists, 76 when its parent is missing.
void mkDir(const QString &path);
// RmDir: error 76 when missing, 75 when not empty or not removable.
void rmDir(const QString &path);
// Name ... As: renames; error 53 when the source is missing, 58 when the target exists,
// 55 when the source is held open, 75 otherwise.
void name(const QString &oldPath, const QString &newPath);

// FileLen: the size of a file in bytes; error 53 when it does not exist or is a folder.
qint64 fileLen(const QString &path);

// True when the path names an existing file without the owner's write permission bit.
bool isReadOnly(const QString &path);

// The names (without folder) of the files in a folder that match a wildcard pattern, sorted;
// hidden names (starting with ".") are left out unless includeHidden. Folders are left out.
QStringList matchingFiles(const QString &folder, const QString &pattern,
                          bool includeHidden = false);

}  // namespace vb
