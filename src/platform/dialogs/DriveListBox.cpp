/*
 * Offers "/" and the roots of mounted volumes. shown_ is the index of the shown root in roots_, so
 * Change is emitted only when it moves, whether through the user's activated choice or through
 * setDrive. setVolumes rebuilds the items and selects again the volume that holds the previous
 * drive, or the current folder on the first fill.
 */
#include "DriveListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    setAccessibleName("Drives");
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Choosing the row already shown emits nothing.
        if (index != shown_) {
            shown_ = index;
            emit Change();
        }
    });
    Refresh();
}

QStringList DriveListBox::mountedVolumes()
{
    QStringList roots{"/"};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (!v.isValid() || !v.isReady() || root == "/" || roots.contains(root))
            continue;
        // Only volumes with a device under /dev/ and a folder as their root are kept, so file
        // systems such as proc are left out.
        if (!v.device().startsWith("/dev/") || !QFileInfo(root).isDir())
            continue;
        roots << root;
    }
    return roots;
}

void DriveListBox::Refresh()
{
    setVolumes(mountedVolumes());
}

void DriveListBox::setVolumes(const QStringList &roots)
{
    const QString current = shown_ >= 0 ? Drive() : QDir::currentPath();
    roots_ = roots;
    if (!roots_.contains("/"))
        roots_.prepend("/");
    // Item-change signals are held back while the items are rebuilt.
    blockSignals(true);
    clear();
    addItems(roots_);
    blockSignals(false);
    // volumeOf returns either "/" or an entry of roots_, and "/" is always present, so shown_ is a
    // valid index here.
    shown_ = int(roots_.indexOf(volumeOf(current)));
    setCurrentIndex(shown_);
}

QString DriveListBox::Drive() const
{
    return shown_ >= 0 && shown_ < roots_.size() ? roots_[shown_] : QString("/");
}

QString DriveListBox::volumeOf(const QString &path) const
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best = "/";
    for (const QString &root : roots_) {
        const QString r = QDir::cleanPath(root);
        // The root must match whole folder names: "/mnt/usb/x" is inside "/mnt/usb" but
        // "/mnt/usb2/x" is not. The longest matching root wins over "/".
        const bool inside = clean == r || clean.startsWith(r.endsWith('/') ? r : r + '/');
        if (inside && r.size() > best.size())
            best = root;
    }
    return best;
}

void DriveListBox::setDrive(const QString &path)
{
    const int index = int(roots_.indexOf(volumeOf(path)));
    setCurrentIndex(index);
    if (index != shown_) {
        shown_ = index;
        emit Change();
    }
}
