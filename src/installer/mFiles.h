#pragma once

#include <QString>

// The folder procedures of the setup program. Paths split at "/" and "\" alike.
namespace setup {

// Creates the missing folders of a path: the text before every separator, from left to right;
// the text after the last separator is not created. Raises vb::Error when a folder cannot be
// made (or a file stands in its place).
void CreatePath(const QString &path);

// Deletes everything inside the folder, read-only files and subfolders included; the folder
// itself stays. A symbolic link inside is removed itself, never followed. Raises vb::Error when
// something cannot be deleted.
void EmptyFolder(const QString &folder);

// True when the path names a folder (a link to one counts, as the file system answers).
bool FolderExists(const QString &path);

// The system folder ($HOXLEY_SYSTEM_DIR, else ~/.local/lib/hoxley-system), ending with "/" when
// withSeparator is set and without one otherwise.
QString GetSystemFolder(bool withSeparator);

// The legacy system folder the components are copied into ($HOXLEY_LEGACY_SYSTEM_DIR, else the
// system folder), without a trailing "/".
QString legacySystemFolder();

}  // namespace setup
