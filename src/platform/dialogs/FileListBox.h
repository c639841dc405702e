#pragma once

#include <QListView>
#include <QStringList>

class QStringListModel;

// The file list: the normal files of one folder that match Pattern (no folders, no hidden
// files, no devices, pipes or sockets), sorted by name. The names are kept as one list of
// texts, not an item per file: a folder of many files is listed cheaply.
class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString Path() const { return path_; }
    // Lists a folder; raises vb::Error 76 when it cannot be read, leaving the list as it was.
    void setPath(const QString &path);
    void setPattern(const QString &pattern);  // "*.bmp;*.jpg"; "*.*" every file
    void Refresh();

    int ListCount() const { return int(names_.size()); }
    QString List(int index) const { return names_.value(index); }

private:
    void fill();
    QStringListModel *model_;
    QStringList names_;
    QString path_;
    QString pattern_ = "*.*";
};
