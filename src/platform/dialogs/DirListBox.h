#pragma once

#include <QElapsedTimer>
#include <QListWidget>

// The folder list: the open folder's ancestors down to it, then its subfolders. A double click
// opens a folder; a single click only highlights it. Return opens the highlighted folder as the
// double click does; on the open folder it is left to the dialog (its default button). Path has
// no trailing separator except "/". Typing a folder's name highlights it: the type-ahead reads
// the names, not the blanks that indent them.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);

    QString Path() const { return path_; }
    // Opens a folder; raises vb::Error 76 (path not found) when it cannot be listed, leaving
    // the list as it was. Raises Change when the open folder changes.
    void setPath(const QString &path);
    void Refresh();
    // The full path of the folder shown at a row.
    QString List(int row) const;
    // The name of the folder shown at a row, as typed to find it: "/" for the root.
    QString nameAt(int row) const;

    void keyboardSearch(const QString &search) override;

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open(const QListWidgetItem *item);
    void fill();
    QString path_;
    QString typed_;
    QElapsedTimer typedAt_;
};
