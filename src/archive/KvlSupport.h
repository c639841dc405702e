#pragma once

#include "archive/KvlFormat.h"

#include <QString>
#include <cstdint>

class ArchiveWindow;
struct ProgramState;

// What the writer and the extractor take from the rest of the program, in one place: the engine
// core's checks, the common file helpers and the file-system facts they need.
namespace kvlsupport {

// The engine core (Parts of opening and listing).
bool ChkFile(ProgramState &state, ArchiveWindow &window, const QString &path);
bool KvlValid(ProgramState &state, ArchiveWindow &window, const QString &path);
void ShowArchiveKind(ProgramState &state, ArchiveWindow &window, kvl::ArchiveKind kind);
void AddListEntry(ProgramState &state, ArchiveWindow &window, const QString &name,
                  int32_t dataPosition, int32_t storedSize, const QString &sizeText,
                  const QString &created, int32_t ratio, const QString &added,
                  int32_t originalSize);
int32_t CompressFile(ArchiveWindow &window, const QString &source, const QString &destination,
                     int16_t level);
int32_t DecompressFile(ArchiveWindow &window, const QString &source,
                       const QString &destination);

// The common file helpers.
bool FileHasData(const QString &path);
bool TryDeleteFile(const QString &path);
void DeleteFileQuiet(const QString &path);
QString FileNameOf(const QString &path);
QString FormatByteSize(int32_t bytes);

// A name that can stand as one path component: not empty, not "." or "..", without "/" or "\".
bool IsPlainEntryName(const QString &name);
// Both paths name one existing file (same device and inode).
bool SameFile(const QString &a, const QString &b);
// The length of a file; -1 when it cannot be read.
qint64 FileLength(const QString &path);

struct FileTimes {
    uint32_t attributes = 0;
    qint64 size = 0;
    qint64 birthSeconds = 0;  // the modification time where the file system keeps no birth time
    uint32_t birthNanoseconds = 0;
    qint64 accessSeconds = 0;
    uint32_t accessNanoseconds = 0;
    qint64 writeSeconds = 0;
    uint32_t writeNanoseconds = 0;
};
bool ReadFileTimes(const QString &path, FileTimes &times);

}  // namespace kvlsupport
