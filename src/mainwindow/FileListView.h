#pragma once

#include "archive/KvlSupport.h"

#include <QMimeData>
#include <QStackedWidget>

class FileListModel;
class QAbstractItemView;
class QDropEvent;
class QListView;
class QMimeData;
class QTableView;
struct ListEntryRecord;
struct ListEntryRow;

// ListFiles: the list view of the open archive's entries. One model, shown either as a report
// (a table with the eleven columns) or as large icons, small icons or a list, with one shared
// selection. Clicks, key releases, double clicks and mouse moves anywhere in the list are passed
// on as signals, as are files dropped on it.
class FileListView : public QStackedWidget {
    Q_OBJECT

public:
    // View codes, as the settings store them.
    enum View { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };

    explicit FileListView(QWidget *parent = nullptr);

    FileListModel *model() const { return model_; }
    QTableView *reportView() const { return report_; }
    QListView *iconView() const { return icons_; }
    // The view that is shown now.
    QAbstractItemView *currentView() const;

    void setView(int view);
    int view() const { return view_; }
    void setSorted(bool on);
    bool sorted() const;
    void setGridLines(bool on);
    bool gridLines() const;

    void clear();
    void append(const ListEntryRow &row);
    void appendRecord(const ListEntryRecord &record);
    int count() const;
    // The selected row in the list's present order; -1 when none is selected.
    int selectedRow() const;
    void selectRow(int row);
    // The shown view takes the focus with a current row, so the arrow keys work from there at
    // once: `row` when it is one, else the row current already, else the first. Nothing is
    // selected by it.
    void focusRow(int row = -1);
    // The first row whose entry name is `name`; -1 when none is.
    int rowOf(const QString &name) const;
    // The entry name (the first column) of a row; the empty text when out of range.
    QString rowText(int row) const;
    QString selectedText() const;
    // The entry name of a row as its record stores it, the name that finds its entry; empty
    // when out of range.
    kvlsupport::EntryName rowName(int row) const;
    kvlsupport::EntryName selectedName() const;

signals:
    void clicked();
    void keyReleased();
    void doubleClicked();
    void mouseMoved();
    void filesDropped(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static bool acceptAsCopy(QDropEvent *event);
    void watch(QAbstractItemView *view);
    void fitHeader();

    FileListModel *model_;
    QTableView *report_;
    QListView *icons_;
    int view_ = Report;
};
