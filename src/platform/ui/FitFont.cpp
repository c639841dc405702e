/*
 * Shrinks fonts one point at a time, down to 6 points, until controls show their text in the room
 * they were designed with. textRoom asks the style for the space inside buttons, edit boxes, combo
 * boxes and group-box titles, and the per-kind checks behind showsItsText compare font metrics
 * against it. fitWindowTexts sorts a window's placed controls by kind and shrinks each kind
 * together. fitGroupBox instead lays out a box's children again, row by row, growing rows for
 * wrapped text. fitTabStrip shrinks the tab captions and moves the page to keep its overlap with
 * the strip.
 */
#include "platform/ui/FitFont.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Measured by the label itself, so that its frame, margin and indent count.
bool fits(const QFont &font, QLabel *label)
{
    // Each trial leaves this font on the label, so a caller checking several labels must set the
    // final font afterwards.
    label->setFont(font);
    // A wrapping label never runs short of width, so only the height it needs at its present width
    // counts.
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    const QSize needed = label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
}

bool buttonShowsText(QAbstractButton *button)
{
    // An empty caption counts as shown.
    if (button->text().isEmpty())
        return true;
    // TextShowMnemonic measures the caption without its '&' markers.
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    // An icon adds its width plus a 4-pixel gap before the text.
    if (!button->icon().isNull())
        needed.rwidth() += button->iconSize().width() + 4;
    const QRect room = textRoom(button);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

bool lineEditShowsLine(QLineEdit *edit)
{
    // Only the height counts, because an edit box scrolls a line wider than itself.
    return edit->fontMetrics().height() <= textRoom(edit).height();
}

bool comboShowsText(QComboBox *combo)
{
    const QRect room = textRoom(combo);
    const QSize needed = combo->fontMetrics().size(Qt::TextSingleLine, combo->currentText());
    // An editable combo box scrolls its text like an edit box, so only its height counts.
    return needed.height() <= room.height()
           && (combo->isEditable() || needed.width() <= room.width());
}

bool groupBoxShowsTitle(QGroupBox *box)
{
    // The title shows when its label rectangle lies wholly inside the box.
    return box->rect().contains(textRoom(box));
}

bool labelShowsText(QLabel *label)
{
    // An empty label counts as shown.
    if (label->text().isEmpty())
        return true;
    if (label->wordWrap())
        return label->heightForWidth(label->width()) <= label->height();
    const QSize needed = label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
}

// The font a control's parent gives it.
QFont parentFont(const QWidget *control)
{
    // A control without a parent falls back to its own font.
    return control->parentWidget() ? control->parentWidget()->font() : control->font();
}

// The controls of a window that hold their own text where they were placed (not those Qt places
// inside a list or a combo box).
QList<QWidget *> placedControls(QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        bool inside = false;
        // A scroll area or combo box anywhere between the widget and the window marks the widget
        // as one of Qt's inner parts. The window itself is not checked.
        for (QWidget *p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            inside = inside || qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QComboBox *>(p);
        // Widgets that are windows of their own are left out.
        if (!inside && !w->isWindow())
            controls << w;
    }
    return controls;
}

struct Placed {
    QWidget *control;
    // The geometry the control had before any new layout. layOut always places controls from this,
    // so repeated layouts do not drift.
    QRect design;
};

// The direct children of a box with their design places, top to bottom.
std::vector<Placed> controlsOf(QGroupBox &box)
{
    std::vector<Placed> controls;
    for (QWidget *child : box.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        controls.push_back({child, child->geometry()});
    // A stable sort, so controls with the same top keep findChildren's order.
    std::stable_sort(controls.begin(), controls.end(), [](const Placed &a, const Placed &b) {
        return a.design.top() < b.design.top();
    });
    return controls;
}

// What a control needs to show its text whole at its width (a wrapping label takes more lines).
QSize neededSize(const QWidget *control, int width)
{
    const auto *label = qobject_cast<const QLabel *>(control);
    // A wrapping label keeps its width and takes the height its lines need.
    if (label && label->wordWrap())
        return {width, label->heightForWidth(width)};
    return control->sizeHint();
}

// Whether the place of a control is what holds its text: labels, check boxes and option buttons
// (an edit box scrolls its own text, a push button keeps its designed size).
bool showsText(const QWidget *control)
{
    return qobject_cast<const QLabel *>(control) || qobject_cast<const QCheckBox *>(control)
           || qobject_cast<const QRadioButton *>(control);
}

struct Layout {
    int bottom = 0;         // of the lowest control
    bool textsFit = true;   // no text wider than its control
};

// Lays the controls out for the box's present font.
Layout layOut(QGroupBox &box, const std::vector<Placed> &controls)
{
    // shift moves every control below the title. For example, a 13-pixel font and a first top of
    // 10 give 13 + 2 - 10 = 5.
    int shift = controls.empty()
                    ? 0
                    : std::max(0, box.fontMetrics().height() + 2 - controls.front().design.top());
    Layout layout;
    for (size_t row = 0; row < controls.size();) {
        // A row: the controls that overlap the first one's design place vertically.
        const QRect &first = controls[row].design;
        size_t end = row;
        int grown = 0;
        // A row holds the controls whose design top lies above the first one's bottom. Because the
        // list is sorted, the row ends at the first control that starts lower.
        while (end < controls.size() && controls[end].design.top() < first.bottom()) {
            const Placed &p = controls[end++];
            const QSize needed = neededSize(p.control, p.design.width());
            if (needed.width() > p.design.width() && showsText(p.control))
                layout.textsFit = false;
            // Only controls that hold text grow; the others keep their design height.
            const int height = showsText(p.control)
                                   ? std::max(p.design.height(), needed.height())
                                   : p.design.height();
            p.control->setGeometry(p.design.left(), p.design.top() + shift, p.design.width(),
                                   height);
            grown = std::max(grown, height - p.design.height());
            // QRect::bottom is inclusive, hence the + 1.
            layout.bottom = std::max(layout.bottom, p.control->geometry().bottom() + 1);
        }
        // Later rows move down by the most any control in this row grew.
        shift += grown;
        row = end;
    }
    return layout;
}

}  // namespace

void fitGroupBox(QGroupBox &box, int maxHeight)
{
    const std::vector<Placed> controls = controlsOf(box);
    int designBottom = 0;
    for (const Placed &p : controls)
        designBottom = std::max(designBottom, p.design.bottom() + 1);
    // The space designed below the lowest control is kept under it at every font size. A box 200
    // high whose controls end at 180 keeps 20.
    const int padding = std::max(0, box.height() - designBottom);
    // Starting from the parent's font means a box that was shrunk before starts over at full size.
    QFont font = box.parentWidget() ? box.parentWidget()->font() : box.font();
    for (;;) {
        box.setFont(font);
        const Layout layout = layOut(box, controls);
        const bool fits = layout.textsFit && layout.bottom + padding <= maxHeight
                          && box.fontMetrics().horizontalAdvance(box.title()) <= box.width();
        // At 6 points the box takes the height it needs, capped at maxHeight, even if its text
        // still does not fit.
        if (fits || font.pointSize() <= 6) {
            box.resize(box.width(), std::min(maxHeight, layout.bottom + padding));
            return;
        }
        font.setPointSize(font.pointSize() - 1);
    }
}

void fitTabStrip(QTabBar &bar, QWidget &page, int maxBottom)
{
    // How far the strip's bottom reaches below the page top; it is negative for a gap. For
    // example, strip bottom 25 and page top 22 give 3.
    const int overlap = bar.geometry().bottom() - page.y();
    const int room = maxBottom - bar.y();
    // Without eliding, sizeHint measures whole captions.
    bar.setElideMode(Qt::ElideNone);
    QFont font = bar.parentWidget() ? bar.parentWidget()->font() : bar.font();
    QSize needed;
    for (;;) {
        bar.setFont(font);
        needed = bar.sizeHint();  // every tab at its caption's size
        if (font.pointSize() <= 6 || (needed.width() <= bar.width() && needed.height() <= room))
            break;
        font.setPointSize(font.pointSize() - 1);
    }
    bar.resize(bar.width(), std::min(needed.height(), room));
    const QRect designed = page.geometry();
    // The page's top edge moves to keep the same overlap under the strip's new bottom, while its
    // bottom edge stays put. With the strip bottom now 20, an overlap of 3 and a page top of 22,
    // the top moves by 20 - 3 - 22 = -5, to 17.
    page.setGeometry(designed.adjusted(0, bar.geometry().bottom() - overlap - designed.y(), 0, 0));
}

void fitLabelsFont(const QList<QLabel *> &labels)
{
    if (labels.isEmpty())
        return;
    QFont font = labels.first()->parentWidget() ? labels.first()->parentWidget()->font()
                                                : labels.first()->font();
    const auto allFit = [&] {
        return std::all_of(labels.begin(), labels.end(),
                           [&](QLabel *label) { return fits(font, label); });
    };
    // Every label shares one font size, the largest at which all of them fit.
    while (font.pointSize() > 6 && !allFit())
        font.setPointSize(font.pointSize() - 1);
    // all_of stops at the first label that does not fit, and each fits call changes that label's
    // font, so every label is set again here.
    for (QLabel *label : labels)
        label->setFont(font);
}

void fitLabelInto(QLabel &label, const QRect &room)
{
    // The label is measured in the room, then adjustSize resizes it to its own size hint for the
    // font that was chosen.
    label.setGeometry(room);
    QFont font = label.font();
    while (!fits(font, &label) && font.pointSize() > 6)
        font.setPointSize(font.pointSize() - 1);
    label.adjustSize();
}

QRect textRoom(QWidget *control)
{
    QStyle *style = control->style();
    // Check boxes and option buttons use their contents sub-element, and push buttons use theirs.
    // Other buttons, such as tool buttons, count their whole rectangle.
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(button))
            element = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            element = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<QPushButton *>(button))
            return button->rect();
        return style->subElementRect(element, &option, button);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // The frame width must be on the option, or the style's contents rectangle would not leave
        // room for the frame.
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        // The text box keeps 2 pixels left and right of its line, 1 above and below.
        return style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
            .marginsRemoved(edit->textMargins())
            .adjusted(2, 1, -2, -1);
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        // The edit field is the part left after the drop-down arrow and frame.
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     combo);
    }
    if (auto *box = qobject_cast<QGroupBox *>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = box->alignment();
        option.lineWidth = 1;
        // The label rectangle is measured for the box's title and alignment.
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    }
    // Other widgets use their rectangle inside frame and margins.
    return control->contentsRect();
}

bool showsItsText(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return labelShowsText(label);
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return buttonShowsText(button);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return lineEditShowsLine(edit);
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return comboShowsText(combo);
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return groupBoxShowsTitle(box);
    // Controls of any other kind count as showing their text.
    return true;
}

void fitControlsFont(const QList<QWidget *> &controls)
{
    if (controls.isEmpty())
        return;
    // Each keeps its own weight (a bold default button stays bold).
    int points = parentFont(controls.first()).pointSize();
    const auto allFit = [&] {
        bool all = true;
        for (QWidget *control : controls) {
            QFont font = parentFont(control);
            // Each control keeps its own boldness; the weight is not copied from its parent.
            font.setBold(control->font().bold());
            font.setPointSize(points);
            control->setFont(font);
            all = all && showsItsText(control);
        }
        return all;
    };
    // allFit sets the font on every control in each pass, so when the loop ends all of them hold
    // the last size tried.
    while (!allFit() && points > 6)
        --points;
}

void fitWindowTexts(QWidget &window)
{
    QList<QWidget *> buttons, boxes, choices, others;
    for (QWidget *control : placedControls(window)) {
        // Option buttons, including OptionButton, count as choices together with check boxes.
        if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control))
            choices << control;
        else if (qobject_cast<QPushButton *>(control))
            buttons << control;
        else if (qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control))
            boxes << control;
        else if (qobject_cast<QLabel *>(control) || qobject_cast<QGroupBox *>(control))
            others << control;
    }
    // A kind is shrunk as a whole only when one of its members does not show its text, so buttons
    // keep matching sizes. An empty kind, or one where all fit, keeps its fonts.
    for (const QList<QWidget *> &kind : {buttons, boxes, choices}) {
        if (!std::all_of(kind.begin(), kind.end(), showsItsText))
            fitControlsFont(kind);
    }
    // Labels and group boxes shrink one by one, each starting from its own present font.
    for (QWidget *control : others) {
        QFont font = control->font();
        while (!showsItsText(control) && font.pointSize() > 6) {
            font.setPointSize(font.pointSize() - 1);
            control->setFont(font);
        }
    }
}

}  // namespace ui
