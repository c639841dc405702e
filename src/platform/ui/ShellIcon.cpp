/*
 * Asks Qt's file icon provider for an existing path's icon, falling back to its generic file icon
 * when the path is missing or gets none; drawShellIcon paints it 32 pixels square.
 */
#include "ShellIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>

namespace ui {

QIcon shellIcon(const QString &path)
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    QIcon icon = info.exists() ? provider.icon(info) : QIcon();
    if (icon.isNull())
        icon = provider.icon(QFileIconProvider::File);
    return icon;
}

void drawShellIcon(const QString &path, QPaintDevice &device)
{
    const QPixmap pm = shellIcon(path).pixmap(shellIconSize, shellIconSize);
    QPainter painter(&device);
    painter.drawPixmap(0, 0, pm);
}

}  // namespace ui
