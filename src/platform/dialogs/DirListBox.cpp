/*
 * Keeps the folder list in step with one open folder, path_. Every change goes through setPath,
 * which checks that the folder can be listed, stores its cleaned absolute path, rebuilds the rows
 * with fill and emits Change only when the path differs. Each row keeps its folder's full path
 * under Qt::UserRole, so open, List and nameAt read that path, not the indented text shown. Double
 * clicks and Return both go through open. Type-ahead keeps the typed text in typed_ and the time
 * of the last key in typedAt_.
 */
#include "DirListBox.h"

#include "CommonDialog.h"
#include "platform/vb/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// The path is made absolute from the current folder before cleanPath drops ".", ".." and any
// trailing separator: "a/../b/" from /home gives "/home/b".
QString cleanFolder(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Keeps the root from getting a double slash: "/" and "usr" give "/usr", while "/usr" and "bin"
// give "/usr/bin".
QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

}  // namespace

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{
    setAccessibleName("Folders");
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::open);
    path_ = cleanFolder(QDir::currentPath());
    fill();
}

void DirListBox::open(const QListWidgetItem *item)
{
    try {
        setPath(item->data(Qt::UserRole).toString());
    } catch (const vb::Error &) {
        // A folder that vanished stays unopened; the list shows what is there now.
        fill();
    }
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QListWidgetItem *item = currentItem();
    // Return with no row, or on the open folder's own row, goes to the base class unaccepted, so
    // it can reach the dialog's default button; any other row is opened and the key is consumed.
    if (enter && item && item->data(Qt::UserRole).toString() != path_) {
        open(item);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::setPath(const QString &path)
{
    const QString folder = cleanFolder(path);
    const QFileInfo info(folder);
    // Listing needs read and search (execute) permission as well as a folder. The throw comes
    // before path_ or the rows change.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw vb::Error(vb::errPathNotFound, "DirListBox", "Path not found");
    // Both sides are cleaned, so "/usr/" while "/usr" is open refreshes the rows without emitting
    // Change.
    const bool changed = folder != path_;
    path_ = folder;
    fill();
    if (changed)
        emit Change();
}

void DirListBox::Refresh()
{
    fill();
}

QString DirListBox::List(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

QString DirListBox::nameAt(int row) const
{
    const QString folder = List(row);
    // The root's fileName is empty, so "/" is returned as it is; "/usr/local" gives "local".
    return folder == "/" ? folder : QFileInfo(folder).fileName();
}

// The search of Qt's item views, over the folders' names: the keys typed within the keyboard's
// input interval make one name; a new name starts after the highlighted row, and one key typed
// again and again steps through the names it begins.
void DirListBox::keyboardSearch(const QString &search)
{
    if (count() == 0)
        return;
    // An empty search, which Qt sends to reset, or a key typed after the interval starts a new
    // name.
    const bool goesOn = !search.isEmpty() && typedAt_.isValid()
        && typedAt_.elapsed() <= QApplication::keyboardInputInterval();
    typedAt_.start();
    typed_ = goesOn ? typed_ + search : search;
    // Typing "aa" quickly makes wanted "a" and starts one row below the current one, so each press
    // moves on to the next name beginning with "a". Typing "ab" instead starts at the current row,
    // which stays put if it also begins with "ab".
    const bool sameKey = typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size();
    const QString wanted = sameKey ? typed_.right(1) : typed_;
    const int current = currentRow();
    const int first = current < 0 ? 0 : (goesOn && !sameKey ? current : current + 1);
    for (int i = 0; i < count(); ++i) {
        // Wraps past the last row to the top, so every row is tried once.
        const int row = (first + i) % count();
        if (nameAt(row).startsWith(wanted, Qt::CaseInsensitive) && !item(row)->isHidden()) {
            setCurrentRow(row);
            scrollToItem(item(row));
            return;
        }
    }
}

void DirListBox::fill()
{
    clear();
    QStringList chain;
    // Walks up through the parents, prepending each: "/usr/bin" gives ["/", "/usr", "/usr/bin"].
    // Stopping when a path is its own parent ends the loop even where "/" is never reached.
    for (QString p = path_; ; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (p == "/" || p == QFileInfo(p).path())
            break;
    }
    int depth = 0;
    QListWidgetItem *open = nullptr;
    for (const QString &p : chain) {
        const QString name = p == "/" ? QString("/") : QFileInfo(p).fileName();
        // Two blanks per level. After the loop, open points at the row of path_ itself, the last
        // one in the chain.
        open = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        open->setData(Qt::UserRole, p);
        ++depth;
    }
    QStringList subs = commondialog::entryNames(path_, commondialog::EntryKind::Folders);
    commondialog::sortNames(subs);
    for (const QString &name : subs) {
        // Subfolders sit one level deeper than the open folder.
        auto *it = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        it->setData(Qt::UserRole, childPath(path_, name));
    }
    setCurrentItem(open);
}
