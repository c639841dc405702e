#include "FileListView.h"

#include "FileListModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>

FileListView::FileListView(QWidget *parent)
    : QStackedWidget(parent), model_(new FileListModel(this)), report_(new QTableView(this)),
      icons_(new QListView(this))
{
    report_->setObjectName("ListFilesReport");
    report_->setAccessibleName("Files in the archive");
    report_->setModel(model_);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setSelectionMode(QAbstractItemView::SingleSelection);
    report_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report_->setSortingEnabled(false);
    report_->setWordWrap(false);
    report_->setCornerButtonEnabled(false);
    report_->verticalHeader()->hide();
    report_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    report_->horizontalHeader()->setDefaultAlignment(
        Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap));
    report_->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    report_->horizontalHeader()->setHighlightSections(false);
    report_->horizontalHeader()->setSectionsClickable(false);
    report_->setIconSize(QSize(16, 16));
    for (int c = 0; c < FileListModel::ColumnCount; ++c)
        report_->setColumnWidth(c, FileListModel::columnWidthTwips(c) / 15);
    fitHeader();

    icons_->setObjectName("ListFilesIcons");
    icons_->setAccessibleName("Files in the archive");
    icons_->setModel(model_);
    icons_->setSelectionModel(report_->selectionModel());
    icons_->setSelectionMode(QAbstractItemView::SingleSelection);
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Names differ in length, so each item keeps its own size: uniform sizes would cut every
    // name longer than the one measured. Batched layout keeps long lists responsive.
    icons_->setLayoutMode(QListView::Batched);
    icons_->setBatchSize(2000);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);

    addWidget(report_);
    addWidget(icons_);
    watch(report_);
    watch(icons_);
    setView(Report);
    setGridLines(true);
}

// The column widths are fixed and the header keeps the application's font, whatever its size:
// a caption wider than its column wraps at its blanks, and the header grows to hold the lines.
void FileListView::fitHeader()
{
    QHeaderView *header = report_->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    int textHeight = metrics.height();
    for (int c = 0; c < FileListModel::ColumnCount; ++c) {
        const QString caption = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QRect room(0, 0, header->sectionSize(c) - 2 * margin, 100000);
        const QRect lines = metrics.boundingRect(room, Qt::TextWordWrap, caption);
        textHeight = qMax(textHeight, lines.height());
    }
    header->setMinimumHeight(textHeight + 2 * margin + 2);
    report_->verticalHeader()->setDefaultSectionSize(report_->fontMetrics().height() + 4);
}

void FileListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitHeader();
    QStackedWidget::changeEvent(event);
}

void FileListView::watch(QAbstractItemView *view)
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DropOnly);
}

QAbstractItemView *FileListView::currentView() const
{
    return view_ == Report ? static_cast<QAbstractItemView *>(report_) : icons_;
}

void FileListView::setView(int view)
{
    view_ = view >= LargeIcons && view <= Report ? view : Report;
    if (view_ == Report) {
        setCurrentWidget(report_);
        return;
    }
    const bool large = view_ == LargeIcons;
    icons_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    icons_->setFlow(view_ == List ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    // Small icons sit in columns of one width; the list view needs no grid. A grid cell
    // without height would hide every row.
    const int rowHeight = qMax(16, icons_->fontMetrics().height()) + 4;
    if (large)
        icons_->setGridSize(QSize(80, 64));
    else if (view_ == SmallIcons)
        icons_->setGridSize(QSize(140, rowHeight));
    else
        icons_->setGridSize(QSize());
    icons_->setWordWrap(large);
    icons_->setMovement(QListView::Static);
    setCurrentWidget(icons_);
}

void FileListView::setSorted(bool on) { model_->setSorted(on); }
bool FileListView::sorted() const { return model_->sorted(); }
void FileListView::setGridLines(bool on) { report_->setShowGrid(on); }
bool FileListView::gridLines() const { return report_->showGrid(); }

void FileListView::clear() { model_->clear(); }
void FileListView::append(const ListEntryRow &row) { model_->append(row); }
void FileListView::appendRecord(const ListEntryRecord &record) { model_->appendRecord(record); }

int FileListView::count() const
{
    return model_->count();
}

int FileListView::selectedRow() const
{
    model_->flush();
    // The icon views select the first column only, the report the whole row.
    const QModelIndexList cells = report_->selectionModel()->selectedIndexes();
    return cells.isEmpty() ? -1 : cells.first().row();
}

void FileListView::selectRow(int row)
{
    model_->flush();
    if (row < 0 || row >= model_->rowCount()) {
        report_->selectionModel()->clearSelection();
        return;
    }
    report_->selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListView::focusRow(int row)
{
    model_->flush();
    currentView()->setFocus(Qt::OtherFocusReason);
    const int rows = model_->rowCount();
    QItemSelectionModel *selection = report_->selectionModel();
    if (row < 0 || row >= rows) {
        if (rows == 0 || selection->currentIndex().isValid())
            return;
        row = 0;
    }
    selection->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

int FileListView::rowOf(const QString &name) const
{
    return model_->rowOfName(name);
}

QString FileListView::rowText(int row) const
{
    const ListEntryRow *r = model_->rowAt(row);
    return r ? r->name : QString();
}

QString FileListView::selectedText() const
{
    return rowText(selectedRow());
}

kvlsupport::EntryName FileListView::rowName(int row) const
{
    const QByteArray stored = model_->storedNameAt(row);
    return stored.isEmpty() ? kvlsupport::EntryName() : kvlsupport::EntryName::fromStored(stored);
}

kvlsupport::EntryName FileListView::selectedName() const
{
    return rowName(selectedRow());
}

// Dropped files are copied into the archive, never taken from their place: the drag source is
// told Copy whatever it proposed (a source that honours Move would delete the user's files).
// A drag that cannot be a copy is not taken.
bool FileListView::acceptAsCopy(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool FileListView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        emit mouseMoved();
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit clicked();
        break;
    case QEvent::MouseButtonDblClick:
        // As the list's Click, its double click is the left button's; a right double click
        // opens nothing.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit doubleClicked();
        break;
    case QEvent::KeyRelease:
        if (watched == report_ || watched == icons_)
            emit keyReleased();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (acceptAsCopy(static_cast<QDropEvent *>(event)))
            return true;
        break;
    case QEvent::Drop: {
        auto drop = static_cast<QDropEvent *>(event);
        if (acceptAsCopy(drop)) {
            emit filesDropped(drop->mimeData());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QStackedWidget::eventFilter(watched, event);
}
