#pragma once

#include <QString>

namespace fs {

// True when both paths exist and name the same file (same device and inode, links followed).
bool sameFile(const QString &a, const QString &b);

}  // namespace fs
