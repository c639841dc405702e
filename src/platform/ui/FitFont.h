#pragma once

#include <QList>
#include <QRect>

class QGroupBox;
class QLabel;
class QTabBar;
class QWidget;

namespace ui {

// The stand-in sans font runs wider than the fonts the windows were laid out for. Gives every
// label the one font, the window's own made smaller (down to 6 points) until each label's text
// fits its place, wrapped for a label that wraps; labels side by side keep one size that way.
void fitLabelsFont(const QList<QLabel *> &labels);

// A group box whose controls were placed for the design font: each control grows to what its
// text needs, the rows below move down by what the rows above grew and the box takes the height
// of its contents. Where the box would then be taller than maxHeight, or a text wider than its
// control, the box's font is made smaller (down to 6 points) until it fits. Where every text fits
// its place nothing moves.
void fitGroupBox(QGroupBox &box, int maxHeight);

// A tab strip over its page: every tab shows its whole caption, all side by side. The strip takes
// the height of its tabs, down to `maxBottom` (the top of the page's contents), and the page's
// top moves with the strip's bottom; the strip has the window's own font, made smaller (down to
// 6 points) only where the tabs would not fit its width or that height. So the strip never needs
// its scroll arrows.
void fitTabStrip(QTabBar &bar, QWidget &page, int maxBottom);

// A label sized to its text that must stay inside `room` (in its parent): its font made smaller
// (down to 6 points) until the text fits there, then the label sized to its text at room's corner.
void fitLabelInto(QLabel &label, const QRect &room);

// Where the style draws a control's text inside it: a push button's, check box's or option
// button's caption, a text box's line (its margins off), a combo box's field, a group box's
// title (whose room is as wide as the title); the contents of anything else.
QRect textRoom(QWidget *control);

// Whether a control shows its text whole in its place: a label all of it, a button, check box or
// option button its caption as the style draws it there, a text or combo box a line of its font.
bool showsItsText(QWidget *control);

// Controls of one kind side by side (the buttons of a window, its text boxes) get one size of
// the window's font, each in its own weight, made smaller (down to 6 points) until each shows
// its text whole.
void fitControlsFont(const QList<QWidget *> &controls);

// A window whose controls keep their designed places: its buttons, its text and combo boxes and
// its check boxes and option buttons each take one font that fits them (fitControlsFont); a
// label or group box that still does not show its text whole takes a smaller font of its own.
void fitWindowTexts(QWidget &window);

}  // namespace ui
