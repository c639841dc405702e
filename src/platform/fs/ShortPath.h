#pragma once

#include <QString>

namespace fs {

// GetShortPathName: this file system has no short names, so an existing path (file, folder or
// symbolic link) comes back unchanged; a path that does not exist gives the empty text.
QString shortPathName(const QString &longPath);

}  // namespace fs
