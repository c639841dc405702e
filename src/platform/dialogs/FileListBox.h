#pragma once

#include <QListWidget>
#include <QStringList>

// The file list: the normal files of one folder that match Pattern (no folders, no hidden
// files, no devices, pipes or sockets), sorted by name.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString Path() const { return path_; }
    // Lists a folder; raises vb::Error 76 when it cannot be read, leaving the list as it was.
    void setPath(const QString &path);
    void setPattern(const QString &pattern);  // "*.bmp;*.jpg"; "*.*" every file
    void Refresh();

    int ListCount() const { return count(); }
    QString List(int index) const;

private:
    void fill();
    QString path_;
    QString pattern_ = "*.*";
};
