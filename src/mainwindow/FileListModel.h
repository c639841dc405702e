#pragma once

#include "archive/ArchiveWindow.h"
#include "mainwindow/ListRecordStore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <deque>
#include <unordered_map>
#include <vector>

// The rows of ListFiles: one per archive entry, eleven columns. Built to hold 100,000 rows:
// append() only stores the row, appendRecord() only the listed record's bytes, whose row texts
// are built when they are first asked for and then kept (sorting builds none: names that are
// ASCII are sorted from the bytes, others from their decoded texts alone). The rows reach the
// views in batches (flush), at most every flushIntervalMs while the event loop runs, so neither
// the views nor the sorting do work per row. Every read through this class's own accessors
// flushes first, so callers always see all rows in the list's present order.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ColumnCount = 11;
    static constexpr int flushIntervalMs = 100;

    explicit FileListModel(QObject *parent = nullptr);

    // Header texts and widths in twips of the eleven columns.
    static QString columnHeader(int column);
    static int columnWidthTwips(int column);

    void clear();
    void append(const ListEntryRow &row);
    // A listed record; its file number is the count of rows once it is added.
    void appendRecord(const ListEntryRecord &record);
    // All rows, the ones not yet shown included.
    int count() const { return int(rows_.size()); }
    // The row at a place in the list's present order (after a flush); null when out of range.
    const ListEntryRow *rowAt(int displayRow);
    // The stored name of the row at a place in the present order, without building its texts;
    // empty when out of range.
    QByteArray storedNameAt(int displayRow);
    // The first place in the present order whose entry name is `name`, found without building
    // rows; -1 when there is none.
    int rowOfName(const QString &name);
    // Shows the pending rows now, sorted in when sorting is on.
    void flush();

    // Sorting by the entry name, ascending, without regard to case; equal names keep the order
    // in which they were added. Switching it off keeps the present order.
    void setSorted(bool on);
    bool sorted() const { return sorted_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A row as stored: its record in records_, or a row given whole (in built_).
    struct StoredRow {
        ListRecordStore::Handle at = 0;
        uint32_t type : 30 = 0;     // index into types_
        uint32_t asciiName : 1 = 0;
        uint32_t given : 1 = 0;     // appended whole: no record
    };
    // The archive's length when listed, for the rows from `firstRow` on.
    struct ListedLength {
        int firstRow;
        qint64 length;
    };

    // The row at an index of rows_, built from its record on first use.
    const ListEntryRow &row(int index) const;
    qint64 lengthOf(int index) const;
    uint32_t typeIndex(const QString &fileType);
    // The entry name a row shows, for sorting, without building the row.
    const QString &nameText(int index) const;
    QString decodedName(const StoredRow &stored) const;
    bool nameIs(int index, const QString &name) const;
    bool nameLess(int a, int b) const;
    // Re-sorts order_ from `from` on (merging it into the sorted part before it) and moves the
    // persistent indexes along.
    void sortIn(size_t from);
    QIcon fileIcon(int picture) const;
    QString cellText(const ListEntryRow &row, int column) const;

    std::deque<StoredRow> rows_;  // in the order they were added (no copies on growth)
    ListRecordStore records_;
    std::vector<QString> types_;
    std::vector<ListedLength> lengths_;
    QHash<QString, uint32_t> typeIndexes_;
    // Rows built or given whole, by rows_ index; entries never move once made.
    mutable std::unordered_map<int, ListEntryRow> built_;
    // The names of records whose names are not ASCII, decoded when sorting first needs them.
    mutable std::unordered_map<int, QString> sortNames_;
    std::vector<int> order_;          // rows_ indexes in display order; only flushed rows
    bool sorted_ = false;
    QTimer flushTimer_;
    mutable std::vector<QIcon> icons_;  // FilePics pictures, made on first use
};
