#include "FileListModel.h"

#include "FilePictures.h"

#include "archive/ListEntry.h"

#include <algorithm>
#include <cstring>

namespace {

struct Column {
    const char *header;
    int widthTwips;
};
constexpr Column columns[FileListModel::ColumnCount] = {
    {"Filename", 2400}, {"File type", 2100}, {"Size", 2100},         {"Ratio", 700},
    {"Packed", 2100},   {"Saved Space", 2200}, {"% Of archive", 1200}, {"Created", 1800},
    {"Added", 1800},    {"Offset", 1200},    {"File number", 1000},
};
constexpr int savedSpaceColumn = 5;
constexpr uint32_t chunkSize = 1u << 20;

bool isAscii(const char *text)
{
    for (; *text; ++text) {
        if (uchar(*text) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Two ASCII names compared as QString compares them without regard to case.
int compareAsciiNames(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const char x = asciiLower(*a);
        const char y = asciiLower(*b);
        if (x != y || !x)
            return int(uchar(x)) - int(uchar(y));
    }
}

}  // namespace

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
    flushTimer_.stop();
    beginResetModel();
    rows_.clear();
    records_.clear();
    chunkUsed_ = 0;
    types_.clear();
    typeIndexes_.clear();
    lengths_.clear();
    built_.clear();
    order_.clear();
    endResetModel();
}

void FileListModel::append(const ListEntryRow &row)
{
    StoredRow stored;
    stored.given = true;
    built_.emplace(int(rows_.size()), row);
    rows_.push_back(stored);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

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
    const uint32_t size = uint32_t(record.bytes.size());
    if (records_.empty() || chunkUsed_ + size > chunkSize) {
        records_.push_back(std::unique_ptr<char[]>(new char[chunkSize]));
        chunkUsed_ = 0;
    }
    char *to = records_.back().get() + chunkUsed_;
    std::memcpy(to, record.bytes.data(), size);
    StoredRow stored;
    if (lengths_.empty() || lengths_.back() != record.archiveLength)
        lengths_.push_back(record.archiveLength);
    stored.length = uint32_t(lengths_.size() - 1);
    stored.at = uint32_t(records_.size() - 1) << ChunkBits | chunkUsed_;
    stored.type = typeIndex(record.fileType);
    stored.asciiName = isAscii(to + 8);
    chunkUsed_ += size;
    rows_.push_back(stored);
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

const char *FileListModel::recordBytes(const StoredRow &stored) const
{
    return records_[stored.at >> ChunkBits].get() + (stored.at & (chunkSize - 1));
}

const ListEntryRow &FileListModel::row(int index) const
{
    const auto it = built_.find(index);
    if (it != built_.end())
        return it->second;
    const StoredRow &stored = rows_[index];
    ListEntryRecord record;
    const char *bytes = recordBytes(stored);
    const char *end = bytes + 8;
    for (int text = 0; text < 4; ++text)
        end += std::strlen(end) + 1;
    record.bytes = QByteArrayView(bytes, end - bytes);
    record.archiveLength = lengths_[stored.length];
    record.fileType = types_[stored.type];
    return built_.emplace(index, listentry::BuildRow(record, index + 1)).first->second;
}

const ListEntryRow *FileListModel::rowAt(int displayRow)
{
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
    if (stored.given)
        return built_.at(index).storedName;
    return QByteArray(recordBytes(stored) + 8);
}

void FileListModel::flush()
{
    flushTimer_.stop();
    const size_t shown = order_.size();
    if (shown == rows_.size())
        return;
    beginInsertRows({}, int(shown), int(rows_.size()) - 1);
    if (order_.capacity() < rows_.size())
        order_.reserve(std::max(rows_.size(), order_.capacity() * 2));
    for (size_t i = shown; i < rows_.size(); ++i)
        order_.push_back(int(i));
    endInsertRows();
    if (sorted_)
        sortIn(shown);
}

void FileListModel::setSorted(bool on)
{
    flush();
    if (on == sorted_)
        return;
    sorted_ = on;
    if (on)
        sortIn(0);
}

bool FileListModel::nameLess(int a, int b) const
{
    const StoredRow &x = rows_[a];
    const StoredRow &y = rows_[b];
    if (x.asciiName && y.asciiName)
        return compareAsciiNames(recordBytes(x) + 8, recordBytes(y) + 8) < 0;
    return row(a).name.compare(row(b).name, Qt::CaseInsensitive) < 0;
}

void FileListModel::sortIn(size_t from)
{
    auto less = [this](int a, int b) { return nameLess(a, b); };
    const auto mid = order_.begin() + from;
    // Rows that arrive in name order after the sorted part need no move at all.
    if (std::is_sorted(mid, order_.end(), less)
        && (from == 0 || mid == order_.end() || !less(*mid, *(mid - 1))))
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> before = order_;
    std::stable_sort(order_.begin() + from, order_.end(), less);
    std::inplace_merge(order_.begin(), order_.begin() + from, order_.end(), less);

    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> placeOf(rows_.size());
        for (size_t i = 0; i < order_.size(); ++i)
            placeOf[order_[i]] = int(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &idx : persistent)
            moved << index(placeOf[before[idx.row()]], idx.column());
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
