/*
 * Keeps one row per archive entry in compact form and serves the rows to the views as a flat Qt
 * table model. Rows arrive whole through append or as record bytes through appendRecord. A
 * record's file type is interned in types_, and its archive length goes into a run list, lengths_.
 * A single-shot timer gathers arrivals until flush appends their rows_ indexes to order_, the
 * display order, and sorts them in when sorting is on. row() builds a row's texts on first use and
 * caches them in built_. Sorting and name lookup read ASCII names straight from the bytes and
 * cache other decoded names in sortNames_.
 */
#include "FileListModel.h"

#include "FilePictures.h"

#include "archive/ListEntry.h"

#include <algorithm>

namespace {

// A column's caption and default width in twips; FileListView divides the width by 15 to get
// pixels.
struct Column {
    const char *header;
    int widthTwips;
};
constexpr Column columns[FileListModel::ColumnCount] = {
    {"Filename", 2400}, {"File type", 2100}, {"Size", 2100},         {"Ratio", 700},
    {"Packed", 2100},   {"Saved Space", 2200}, {"% Of archive", 1200}, {"Created", 1800},
    {"Added", 1800},    {"Offset", 1200},    {"File number", 1000},
};
// Must match the column whose cell is row.savedSpace in cellText, since data() gives that column
// the savedSpaceIcon picture.
constexpr int savedSpaceColumn = 5;

// True for the empty string; any byte of 0x80 or above makes it false, and only names passing this
// test are compared byte by byte.
bool isAscii(const char *text)
{
    for (; *text; ++text) {
        if (uchar(*text) >= 0x80)
            return false;
    }
    return true;
}

// Folds only A to Z, leaving every other byte as it is, which is why it is used only on names that
// isAscii accepted.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Two ASCII names compared as QString compares them without regard to case.
int compareAsciiNames(const char *a, const char *b)
{
    // Stops at the first differing folded byte or at the shared terminator, so a prefix sorts
    // first: "ab" against "abc" gives 0 minus 'c', a negative value.
    for (;; ++a, ++b) {
        const char x = asciiLower(*a);
        const char y = asciiLower(*b);
        if (x != y || !x)
            return int(uchar(x)) - int(uchar(y));
    }
}

}  // namespace

// A single-shot timer started only when idle means a burst of appends flushes once, 100 ms after
// its first pending row rather than its last.
FileListModel::FileListModel(QObject *parent) : QAbstractTableModel(parent)
{
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(flushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &FileListModel::flush);
}

QString FileListModel::columnHeader(int column)
{
    return column >= 0 && column < ColumnCount ? QString(columns[column].header) : QString();
}

int FileListModel::columnWidthTwips(int column)
{
    return column >= 0 && column < ColumnCount ? columns[column].widthTwips : 0;
}

void FileListModel::clear()
{
    // Stopping the timer first leaves no flush pending once the reset has emptied every container;
    // sorted_ and the icon cache survive the reset.
    flushTimer_.stop();
    beginResetModel();
    rows_.clear();
    records_.clear();
    types_.clear();
    typeIndexes_.clear();
    lengths_.clear();
    built_.clear();
    sortNames_.clear();
    order_.clear();
    endResetModel();
}

void FileListModel::append(const ListEntryRow &row)
{
    StoredRow stored;
    stored.given = true;
    // The key is the row's future rows_ index, taken before the push. Given rows keep type 0 and
    // asciiName 0, so nothing ever looks them up in records_.
    built_.emplace(int(rows_.size()), row);
    rows_.push_back(stored);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

// Interns file type texts: the first distinct type gets 0 and the next gets 1, and a repeated type
// gets its earlier index back.
uint32_t FileListModel::typeIndex(const QString &fileType)
{
    const auto it = typeIndexes_.constFind(fileType);
    if (it != typeIndexes_.constEnd())
        return *it;
    types_.push_back(fileType);
    typeIndexes_.insert(fileType, uint32_t(types_.size() - 1));
    return uint32_t(types_.size() - 1);
}

void FileListModel::appendRecord(const ListEntryRecord &record)
{
    StoredRow stored;
    stored.type = typeIndex(record.fileType);
    stored.at = records_.add(record.bytes);
    stored.asciiName = isAscii(records_.name(stored.at));
    // Adds a run entry only when the length changes. Rows 0 to 4 listed at 1000 and row 5 at 1200
    // give {{0,1000},{5,1200}}.
    if (lengths_.empty() || lengths_.back().length != record.archiveLength)
        lengths_.push_back({int(rows_.size()), record.archiveLength});
    rows_.push_back(stored);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

qint64 FileListModel::lengthOf(int index) const
{
    // upper_bound finds the first run starting after index, and the run before it covers the row.
    // With the runs above, index 3 finds {5,1200} and steps back to {0,1000}.
    const auto after = std::upper_bound(
        lengths_.begin(), lengths_.end(), index,
        [](int row, const ListedLength &listed) { return row < listed.firstRow; });
    return (after - 1)->length;
}

// Const, yet it fills the mutable built_. References it returns stay valid until clear, since
// unordered_map nodes never move. File numbers start at 1 (index + 1).
const ListEntryRow &FileListModel::row(int index) const
{
    const auto it = built_.find(index);
    if (it != built_.end())
        return it->second;
    const StoredRow &stored = rows_[index];
    const QByteArray bytes = records_.record(stored.at);
    ListEntryRecord record;
    record.bytes = bytes;
    record.archiveLength = lengthOf(index);
    record.fileType = types_[stored.type];
    return built_.emplace(index, listentry::BuildRow(record, index + 1)).first->second;
}

const ListEntryRow *FileListModel::rowAt(int displayRow)
{
    // Flushing first makes displayRow refer to the order that includes every row added so far.
    flush();
    if (displayRow < 0 || displayRow >= int(order_.size()))
        return nullptr;
    return &row(order_[displayRow]);
}

QByteArray FileListModel::storedNameAt(int displayRow)
{
    flush();
    if (displayRow < 0 || displayRow >= int(order_.size()))
        return {};
    const int index = order_[displayRow];
    const StoredRow &stored = rows_[index];
    // A given row has no record, so its stored name comes from the built row; a record row's name
    // comes from its raw bytes without building anything.
    if (stored.given)
        return built_.at(index).storedName;
    return QByteArray(records_.name(stored.at));
}

bool FileListModel::nameIs(int index, const QString &name) const
{
    const StoredRow &stored = rows_[index];
    // The cheapest test comes first. An ASCII name is matched exactly against its bytes read as
    // Latin-1. A non-ASCII record name not yet cached is decoded for this test only and not
    // stored.
    if (stored.asciiName)
        return name == QLatin1StringView(records_.name(stored.at));
    if (stored.given)
        return built_.at(index).name == name;
    const auto it = sortNames_.find(index);
    return it != sortNames_.end() ? it->second == name : decodedName(stored) == name;
}

int FileListModel::rowOfName(const QString &name)
{
    flush();
    // A linear scan in display order, so the result is the first matching display position, not a
    // rows_ index.
    const auto it = std::find_if(order_.begin(), order_.end(),
                                 [&](int index) { return nameIs(index, name); });
    return it == order_.end() ? -1 : int(it - order_.begin());
}

void FileListModel::flush()
{
    flushTimer_.stop();
    const size_t shown = order_.size();
    if (shown == rows_.size())
        return;
    // The pending rows are rows_ indexes shown to size - 1, inserted at the end. With 3 shown and
    // 5 stored, rows 3 and 4 are announced and order_ gains 3 and 4.
    beginInsertRows({}, int(shown), int(rows_.size()) - 1);
    if (order_.capacity() < rows_.size())
        order_.reserve(std::max(rows_.size(), order_.capacity() * 2));
    for (size_t i = shown; i < rows_.size(); ++i)
        order_.push_back(int(i));
    endInsertRows();
    // The insert is announced first, and sortIn then moves the new rows into place as a layout
    // change.
    if (sorted_)
        sortIn(shown);
}

void FileListModel::setSorted(bool on)
{
    // Flushing first lets the sort cover every stored row. Switching off leaves order_ exactly as
    // it stands.
    flush();
    if (on == sorted_)
        return;
    sorted_ = on;
    if (on)
        sortIn(0);
}

const QString &FileListModel::nameText(int index) const
{
    if (rows_[index].given)
        return built_.at(index).name;
    const auto it = sortNames_.find(index);
    if (it != sortNames_.end())
        return it->second;
    // The name is decoded once and cached, and the returned reference lives as long as the map
    // entry.
    return sortNames_.emplace(index, decodedName(rows_[index])).first->second;
}

QString FileListModel::decodedName(const StoredRow &stored) const
{
    return kvlsupport::storedText(QByteArray(records_.name(stored.at)));
}

bool FileListModel::nameLess(int a, int b) const
{
    const StoredRow &x = rows_[a];
    const StoredRow &y = rows_[b];
    if (x.asciiName && y.asciiName)
        return compareAsciiNames(records_.name(x.at), records_.name(y.at)) < 0;
    // An ASCII name reads the same as its bytes taken as Latin-1.
    if (x.asciiName)
        return nameText(b).compare(QLatin1StringView(records_.name(x.at)), Qt::CaseInsensitive)
               > 0;
    if (y.asciiName)
        return nameText(a).compare(QLatin1StringView(records_.name(y.at)), Qt::CaseInsensitive)
               < 0;
    return nameText(a).compare(nameText(b), Qt::CaseInsensitive) < 0;
}

// Requires order_[0, from) to be sorted already. stable_sort and inplace_merge both keep ties in
// order, so equal names stay in the order they were added.
void FileListModel::sortIn(size_t from)
{
    auto less = [this](int a, int b) { return nameLess(a, b); };
    const auto mid = order_.begin() + from;
    // Rows that arrive in name order after the sorted part need no move at all.
    if (std::is_sorted(mid, order_.end(), less)
        && (from == 0 || mid == order_.end() || !less(*mid, *(mid - 1))))
        return;

    // When the early return is taken, no layout signals go out at all.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows the persistent indexes show, taken before the order changes.
    const QModelIndexList persistent = persistentIndexList();
    // Persistent indexes are recorded by rows_ index, which stays the same when display positions
    // change.
    std::vector<int> persistentRows;
    persistentRows.reserve(persistent.size());
    for (const QModelIndex &idx : persistent)
        persistentRows.push_back(order_[idx.row()]);
    std::stable_sort(order_.begin() + from, order_.end(), less);
    std::inplace_merge(order_.begin(), order_.begin() + from, order_.end(), less);

    if (!persistent.isEmpty()) {
        // Inverts order_ into a map from rows_ index to display position: order_ {2,0,1} gives
        // placeOf[2]=0, placeOf[0]=1 and placeOf[1]=2.
        std::vector<int> placeOf(rows_.size());
        for (size_t i = 0; i < order_.size(); ++i)
            placeOf[order_[i]] = int(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i)
            moved << index(placeOf[persistentRows[i]], persistent[i].column());
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // Only flushed rows count, and the table is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : int(order_.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::cellText(const ListEntryRow &row, int column) const
{
    switch (column) {
    case 0: return row.name;
    case 1: return row.fileType;
    case 2: return row.size;
    case 3: return row.ratio;
    case 4: return row.packed;
    case 5: return row.savedSpace;
    case 6: return row.share;
    case 7: return row.created;
    case 8: return row.added;
    case 9: return row.offset;
    case 10: return row.fileNumber;
    default: return {};
    }
}

QIcon FileListModel::fileIcon(int picture) const
{
    // Pictures are limited to 0 through 255. A null entry in the cache means the picture has not
    // been made yet.
    if (picture < 0 || picture > 255)
        return {};
    if (icons_.size() <= size_t(picture))
        icons_.resize(picture + 1);
    QIcon &icon = icons_[picture];
    if (icon.isNull())
        icon = filePicturesIcon(picture);
    return icon;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Rows past order_ yield nothing. Display and tooltip give the same text, and the row is built
    // on its first display.
    if (!index.isValid() || index.row() >= int(order_.size()))
        return {};
    const int stored = order_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(row(stored), index.column());
    case Qt::DecorationRole:
        if (index.column() == 0)
            return fileIcon(row(stored).icon);
        if (index.column() == savedSpaceColumn)
            return fileIcon(row(stored).savedSpaceIcon);
        return {};
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnHeader(section);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
