#pragma once

#include <QString>
#include <cstdint>

// The file helpers the engine uses (MainMod's), in one place.
namespace kvlsupport {

// True when the file exists and is not empty; false on every error.
bool FileHasData(const QString &path);
// Deletes the file; false when it could not be deleted.
bool TryDeleteFile(const QString &path);
// Deletes the file, ignoring any failure.
void DeleteFileQuiet(const QString &path);
// The text after the last "\" or "/"; empty when there is none or the path ends with one.
QString FileNameOf(const QString &path);

// StrFormatByteSize's text of a size, taken as unsigned 32-bit.
QString FormatByteSize(int32_t bytes);

// A name that can stand as one path component: not empty, not "." or "..", without "/" or "\".
bool IsPlainEntryName(const QString &name);
// The length of a file; -1 when it cannot be read.
qint64 FileLength(const QString &path);

// Makes a scratch file afresh: a stale file (or link) of the name is deleted, any failure
// ignored, then the file is created empty, exclusively and never through a symbolic link
// (mode 0600). Raises error 75 when it cannot be created.
void CreateFreshFile(const QString &path);

}  // namespace kvlsupport
