#pragma once

#include <QString>

// Folders the program fills for another program (the virus scanner's scan folders). A folder is
// emptied only when the name is a real folder of the user's: links are never followed and the
// path is taken as it stands, never as a pattern.
namespace launch {

enum class FolderKind {
    Missing,    // nothing of that name
    OwnFolder,  // a real folder (not a link) owned by the user
    Other,      // a link, a file, another user's folder, or a name that cannot be examined
};

// What the name is, without following a link.
FolderKind folderKind(const QString &path);

// Deletes every entry of the folder that is not a folder (links themselves, never what they
// lead to), then removes the folder. Only an OwnFolder is touched; false when it is not one or
// when anything stays behind (a sub-folder, a file that cannot be deleted).
bool emptyAndRemoveFolder(const QString &path);

}  // namespace launch
