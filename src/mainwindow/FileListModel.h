#pragma once

#include "archive/ArchiveWindow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <deque>
#include <vector>

// The rows of ListFiles: one per archive entry, eleven columns. Built to hold 100,000 rows:
// append() only stores the row; the rows reach the views in batches (flush), at most every
// flushIntervalMs while the event loop runs, so neither the views nor the sorting do work per
// row. Every read through this class's own accessors flushes first, so callers always see all
// rows in the list's present order.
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
    // All rows, the ones not yet shown included.
    int count() const { return int(rows_.size()); }
    // The row at a place in the list's present order (after a flush); null when out of range.
    const ListEntryRow *rowAt(int displayRow);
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
    bool nameLess(int a, int b) const;
    // Re-sorts order_ from `from` on (merging it into the sorted part before it) and moves the
    // persistent indexes along.
    void sortIn(size_t from);
    QIcon fileIcon(int picture) const;
    QString cellText(const ListEntryRow &row, int column) const;

    std::deque<ListEntryRow> rows_;  // in the order they were added (no moves on growth)
    std::vector<int> order_;          // rows_ indexes in display order; only flushed rows
    bool sorted_ = false;
    QTimer flushTimer_;
    mutable std::vector<QIcon> icons_;  // FilePics pictures, made on first use
};
