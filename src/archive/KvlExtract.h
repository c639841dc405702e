#pragma once

#include <QString>

class ArchiveWindow;
struct ProgramState;

// KvlExtract: writes the entry FileToExtract (the first one of that name, compared in lower
// case) of the archive KvlFile to the new file DestinationFile, undoing the compression or
// encryption of the archive's kind. True when the entry was found and written.
//
// False, writing nothing, when the archive is not valid, the entry is missing, the destination
// already holds data, the entry's record points outside the data blocks, or the name (empty,
// ".", "..", holding "/" or "\") ends the destination path that was built from it. A failure
// after the destination was opened deletes it and the decryption copy: nothing is left behind.
bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const QString &FileToExtract, const QString &DestinationFile);

// "INF~KVL10.tmp" in the temp folder (a "/" between them unless the folder ends with one).
QString DecryptionCopyPath(const QString &tempFolder);
