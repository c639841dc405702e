/*
 * Finds layout faults in a shown window. misfits walks every visible child widget, skipping those
 * Qt positions itself. For each one it checks that the widget lies within its parent and that its
 * text fits the room the style gives it, using one helper per kind of control. It also checks that
 * a group box stays inside any framed panel it lies on, and that what the widget draws does not
 * overlap a later sibling. misfitsAtDesktopSizes repeats this for each window at each desktop
 * point size, under an ApplicationPointSize, turning through the window's pages and capturing each
 * one.
 */
#include "WindowFit.h"

#include "ModalAnswer.h"
#include "platform/ui/FitFont.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

namespace hoxtest {

namespace {

// Names the widget in a fault line as its class name followed by its object name. An unnamed
// label, button or group box falls back to its quoted text, with a label's text cut to 40
// characters, giving for example QLabel "Open".
QString nameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty()) {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            name = '"' + label->text().left(40) + '"';
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            name = '"' + button->text() + '"';
        else if (const auto *box = qobject_cast<const QGroupBox *>(w))
            name = '"' + box->title() + '"';
    }
    return QString("%1 %2").arg(w->metaObject()->className(), name);
}

// The text as drawn: one line, the mnemonic's "&" not counted.
QSize textSize(const QWidget *w, const QString &text)
{
    return w->fontMetrics().size(Qt::TextShowMnemonic, text);
}

QString sizeFault(QSize needed, const QRect &room)
{
    // Returns empty when the text fits in both directions. Otherwise, for example, needed 120x16
    // in a room of 100x20 gives "text 120x16 in 100x20".
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QString("text %1x%2 in %3x%4")
        .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
}

// Widgets that Qt places itself inside a control of its own (a list's viewport and scroll
// bars, a combo box's line edit, a tab strip's arrows).
bool placedByQt(const QWidget *w)
{
    // Walks the ancestors up to and including the enclosing window. A scroll area, combo box or
    // tab bar anywhere on that chain excludes the widget, so everything inside a scroll area is
    // skipped as well.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QTabBar *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

QString labelFault(const QLabel *label)
{
    // A label showing a picture, or showing no text, has nothing to fit.
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return {};
    // The room is the contents rectangle less the label's margin on every side; for example, a
    // 100x20 contents rectangle with margin 2 leaves 96x16.
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    if (label->wordWrap()) {
        // A wrapping label fits when the height it needs at its current width is no more than its
        // height; its width cannot fall short because the lines wrap to it.
        if (label->heightForWidth(label->width()) > label->height())
            return QString("wrapped text needs %1 px of %2").arg(label->heightForWidth(label->width())).arg(label->height());
        return {};
    }
    QSize needed;
    // Rich text is laid out in a QTextDocument with the label's font and no document margin, so
    // the size matches the drawn HTML and not the raw tag characters. Plain text is measured as a
    // single line.
    if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        needed = document.size().toSize();
    } else {
        needed = textSize(label, label->text());
    }
    return sizeFault(needed, room);
}

QString buttonFault(QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    QSize needed = textSize(button, button->text());
    // A tool button showing only its icon has no text to check. Otherwise its text must fit the
    // button's rectangle less 3 pixels on each side.
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return sizeFault(needed, tool->rect().adjusted(3, 3, -3, -3));
    }
    // The icon shares the text's row, so its width plus a 4-pixel gap is added; for example, 40 px
    // of text with a 16 px icon needs 60 px.
    if (!button->icon().isNull())
        needed.rwidth() += button->iconSize().width() + 4;
    return sizeFault(needed, ui::textRoom(button));
}

// A text box shows a line of its font (it scrolls a text longer than itself).
QString lineEditFault(QLineEdit *edit)
{
    const QRect room = ui::textRoom(edit);
    const int height = edit->fontMetrics().height();
    if (height > room.height())
        return QString("a line of %1 px in %2").arg(height).arg(room.height());
    return {};
}

QString comboFault(QComboBox *combo)
{
    const QRect room = ui::textRoom(combo);
    QSize needed = textSize(combo, combo->currentText());
    // Width is set to zero, so an editable combo box is checked only for height.
    if (combo->isEditable())
        needed.setWidth(0);
    return sizeFault(needed, room);
}

QString groupBoxFault(QGroupBox *box)
{
    const QRect title = ui::textRoom(box);
    // A group box without a title passes. Otherwise the title's rectangle must lie wholly within
    // the box's own rectangle.
    if (box->title().isEmpty() || box->rect().contains(title))
        return {};
    return QString("title %1x%2 in %3x%4")
        .arg(title.width()).arg(title.height()).arg(box->width()).arg(box->height());
}

QStringList tabFaults(QTabBar *bar)
{
    QStringList faults;
    // For each tab, the tab must lie within the bar, its text must fit the style's text rectangle
    // in width and must not be taller than the tab. Each failing tab gives its own fault line.
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        // The option is filled from the bar and from this tab's rectangle and text, so the style
        // computes the text rectangle it would use when drawing that tab.
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = tab;
        option.text = bar->tabText(i);
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        const QSize needed = textSize(bar, bar->tabText(i));
        if (!bar->rect().contains(tab) || needed.width() > room.width()
            || needed.height() > tab.height())
            faults << QString("tab \"%1\": text %2x%3 in %4x%5 of %6x%7")
                          .arg(bar->tabText(i))
                          .arg(needed.width()).arg(needed.height())
                          .arg(room.width()).arg(tab.height())
                          .arg(bar->width()).arg(bar->height());
    }
    // Any visible tool button inside the bar counts as a scroll arrow, and each shown one adds a
    // fault line.
    for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
        if (arrow->isVisible())
            faults << "scroll arrows shown";
    }
    return faults;
}

// Where a control draws its text (and a check box its box), in its parent's coordinates: a
// label by its alignment, a check box or option button from its left, anything else all over.
QRect drawnArea(QWidget *w)
{
    // For a label, the area is the size it needs (its size hint, or its full width by the wrapped
    // height), capped at its actual size and placed in its geometry by its alignment. A short
    // right-aligned text in a wide label therefore claims only the right end.
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const QSize needed = (label->wordWrap()
                                  ? QSize(label->width(), label->heightForWidth(label->width()))
                                  : label->sizeHint())
                                 .boundedTo(label->size());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed,
                                   label->geometry());
    }
    // A check box or option button claims its size hint from its top-left corner, since its box
    // and text start at the left.
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        return QRect(w->pos(), w->sizeHint().boundedTo(w->size()));
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
        || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractScrollArea *>(w))
        return w->geometry();
    // Any other widget returns an empty rectangle and takes no part in the overlap test.
    return {};
}

}  // namespace

QStringList misfits(QWidget &window)
{
    QStringList faults;
    // An empty result from a checker adds nothing, so each check can report through a single call.
    const auto fault = [&](const QWidget *w, const QString &what) {
        if (!what.isEmpty())
            faults << nameOf(w) + ": " + what;
    };
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // The widget must be visible to the window itself, so a widget on a page that is not
        // currently shown is skipped.
        if (!w->isVisibleTo(&window) || w->isWindow() || placedByQt(w))
            continue;
        // Never null here: a descendant of the window that is not itself a window has a parent
        // widget.
        QWidget *parent = w->parentWidget();
        // A pixel over, where places in twips round to pixels, is no fault.
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            fault(w, QString("lies outside its parent %1").arg(nameOf(parent)));
        // Only the first matching kind is checked. Check boxes and option buttons are
        // QAbstractButtons, so buttonFault handles them.
        if (auto *label = qobject_cast<QLabel *>(w))
            fault(w, labelFault(label));
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            fault(w, buttonFault(button));
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            fault(w, lineEditFault(edit));
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            fault(w, comboFault(combo));
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            fault(w, groupBoxFault(box));
        else if (auto *bar = qobject_cast<QTabBar *>(w))
            for (const QString &tab : tabFaults(bar))
                fault(w, tab);
        // A frame lying on a framed panel (a tab strip's page) keeps inside the panel's border.
        if (qobject_cast<QGroupBox *>(w)) {
            // A group box must lie inside the contents margins of every visible framed QFrame
            // sibling it touches. The group box is itself a QFrame, so it is skipped in this list.
            // For example, a panel at 0,0 of 300x200 with 2 px margins holds 2,2 through 297,197.
            for (QWidget *sibling : parent->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
                // findChildren already returned QFrames, so the cast only restores the type.
                auto *panel = static_cast<QFrame *>(sibling);
                if (panel == w || !panel->isVisibleTo(&window) || panel->frameWidth() == 0
                    || !panel->geometry().intersects(w->geometry()))
                    continue;
                const QRect inside = panel->geometry().marginsRemoved(panel->contentsMargins());
                if (!inside.contains(w->geometry()))
                    fault(w, QString("over the border of %1").arg(nameOf(panel)));
            }
        }
        // What it draws lies under no sibling control, nor over one.
        const QRect area = drawnArea(w);
        // A widget with no drawn area is left out of the sibling comparison.
        if (area.isEmpty())
            continue;
        const QList<QWidget *> siblings = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Only siblings after w in child order are compared, so each pair is tested once and the
        // fault is reported on the earlier widget.
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            QWidget *sibling = siblings[i];
            // An overlap counts only when it is more than one pixel in both directions; a 1x20
            // strip passes, while 2x2 is a fault.
            const QRect both = area & drawnArea(sibling);
            if (sibling->isVisibleTo(&window) && !sibling->isWindow() && both.width() > 1
                && both.height() > 1)
                fault(w, QString("meets %1").arg(nameOf(sibling)));
        }
    }
    return faults;
}

QStringList misfitsAtDesktopSizes(const std::vector<WindowToFit> &windows)
{
    QStringList faults;
    // One ApplicationPointSize lives for each point size. Every window is therefore made after the
    // font changes, and the earlier font comes back before the next size.
    for (int points : kDesktopPointSizes) {
        ApplicationPointSize font(points);
        for (const WindowToFit &w : windows) {
            // Each window is made anew inside the font's scope, so it lays out at that size rather
            // than keeping a layout from a previous size.
            std::unique_ptr<QWidget> window = w.make();
            window->show();
            QTabBar *tabs = window->findChild<QTabBar *>();
            // A window without its own turn pages through the first QTabBar found in it. Page n
            // selects tab n, and the function returns false once n reaches the tab count, so a
            // window without tabs is looked at only once.
            const auto turn = w.turn ? w.turn : [tabs](QWidget &, int page) {
                if (!tabs || page >= tabs->count())
                    return false;
                tabs->setCurrentIndex(page);
                return true;
            };
            // Page 0 is checked without turning. Then turn is asked for pages 1, 2 and so on until
            // it returns false; with three tabs, pages 0, 1 and 2 are checked.
            for (int page = 0; page == 0 || turn(*window, page); ++page) {
                const QString where = QString("%1 pt, %2, page %3: ").arg(points).arg(w.name).arg(page);
                for (const QString &fault : misfits(*window))
                    faults << where + fault;
                // Each checked page is passed to screenshot under a name built from the size,
                // window and page, for example fit-12pt-search-0.
                screenshot(window.get(), QString("fit-%1pt-%2-%3").arg(points).arg(w.name).arg(page));
            }
        }
    }
    return faults;
}

// Keeps the application's current font and sets a copy of it with only the point size changed.
ApplicationPointSize::ApplicationPointSize(int points) : kept_(QApplication::font())
{
    QFont font = kept_;
    font.setPointSize(points);
    QApplication::setFont(font);
}

// Puts back the font that was current at construction.
ApplicationPointSize::~ApplicationPointSize() { QApplication::setFont(kept_); }

}  // namespace hoxtest
