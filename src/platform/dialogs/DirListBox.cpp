#include "DirListBox.h"

#include "CommonDialog.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

QString cleanFolder(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{
    setAccessibleName("Folders");
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::open);
    path_ = cleanFolder(QDir::currentPath());
    fill();
}

void DirListBox::open(const QListWidgetItem *item)
{
    try {
        setPath(item->data(Qt::UserRole).toString());
    } catch (const vb::Error &) {
        // A folder that vanished stays unopened; the list shows what is there now.
        fill();
    }
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QListWidgetItem *item = currentItem();
    if (enter && item && item->data(Qt::UserRole).toString() != path_) {
        open(item);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::setPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw vb::Error(vb::errPathNotFound, "DirListBox", "Path not found");
    const bool changed = folder != path_;
    path_ = folder;
    fill();
    if (changed)
        emit Change();
}

void DirListBox::Refresh()
{
    fill();
}

QString DirListBox::List(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

void DirListBox::fill()
{
    clear();
    QStringList chain;
    for (QString p = path_; ; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == "/" || p == QFileInfo(p).path())
            break;
    }
    int depth = 0;
    QListWidgetItem *open = nullptr;
    for (const QString &p : chain) {
        const QString name = p == "/" ? QString("/") : QFileInfo(p).fileName();
        open = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        open->setData(Qt::UserRole, p);
        ++depth;
    }
    QStringList subs = commondialog::entryNames(path_, commondialog::EntryKind::Folders);
    commondialog::sortNames(subs);
    for (const QString &name : subs) {
        auto *it = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        it->setData(Qt::UserRole, childPath(path_, name));
    }
    setCurrentItem(open);
}
