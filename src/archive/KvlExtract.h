#pragma once

#include "archive/KvlSupport.h"

#include <QString>

class ArchiveWindow;
struct ProgramState;

// KvlExtract: writes the entry FileToExtract (the first one of that name under the lookup's
// case rule, EntryName::matches) of the archive KvlFile to the new file DestinationFile,
// undoing the compression or encryption of the archive's kind. True when the entry was found
// and written. A row passes its stored name (EntryName::fromStored), so it gets its own entry;
// a name the user typed (a QString) is looked up as its UTF-8 bytes.
//
// False, writing nothing, when the archive is not valid, the entry is missing, the destination
// already holds data, the entry's record points outside the data blocks, or a name that is not
// a plain entry name (isPlainEntryName) ends the destination path that was built from it. A
// failure after the destination was opened deletes it and the decryption copy: nothing is
// left behind.
bool KvlExtract(ProgramState &state, ArchiveWindow &window, const QString &KvlFile,
                const kvlsupport::EntryName &FileToExtract, const QString &DestinationFile);

// "INF~KVL10.tmp" in the temp folder (a "/" between them unless the folder ends with one).
QString DecryptionCopyPath(const QString &tempFolder);
