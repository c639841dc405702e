#include "FileListBox.h"

#include "CommonDialog.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QDirIterator>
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
    const QStringList patterns = pattern_.split(';', Qt::SkipEmptyParts);
    QStringList names;
    // Names only: a large folder is listed without a file information record per file.
    QDirIterator files(path_, QDir::Files);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        if (commondialog::matchesAny(name, patterns))
            names << name;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    names_ = names;
    model_->setStringList(names_);
}
