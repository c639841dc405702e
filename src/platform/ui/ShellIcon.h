#pragma once

#include <QIcon>
#include <QString>

class QPaintDevice;

namespace ui {

// The size of the shell's large icons, in pixels.
constexpr int shellIconSize = 32;

// The icon the desktop shows for this path (by its type; a folder's or a plain file's icon when
// the type is unknown or the path does not exist).
QIcon shellIcon(const QString &path);

// Draws the path's large icon onto the device at 0, 0, keeping what is already there: the
// device is neither cleared nor refreshed.
void drawShellIcon(const QString &path, QPaintDevice &device);

}  // namespace ui
