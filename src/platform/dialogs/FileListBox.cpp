/*
 * Lists the files of path_ that match pattern_. setPath, setPattern and Refresh each rebuild
 * through fill, which filters and sorts the names, keeps them in names_ for ListCount and List,
 * and hands the same list to the model.
 */
#include "FileListBox.h"

#include "CommonDialog.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QStringListModel>

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent), model_(new QStringListModel(this)), path_(QDir::currentPath())
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(model_);
    fill();
}

void FileListBox::setPath(const QString &path)
{
    // The folder is checked before path_ changes, so a throw leaves the list as it was.
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw vb::Error(vb::errPathNotFound, "FileListBox", "Path not found");
    path_ = folder;
    fill();
}

void FileListBox::setPattern(const QString &pattern)
{
    pattern_ = pattern;
    fill();
}

void FileListBox::Refresh()
{
    fill();
}

void FileListBox::fill()
{
    // Empty parts are dropped: "*.bmp;;*.jpg" gives two patterns.
    const QStringList patterns = pattern_.split(';', Qt::SkipEmptyParts);
    QStringList names;
    for (const QString &name : commondialog::entryNames(path_, commondialog::EntryKind::Files)) {
        if (commondialog::matchesAny(name, patterns))
            names << name;
    }
    commondialog::sortNames(names);
    names_ = names;
    model_->setStringList(names_);
}
