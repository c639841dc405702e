#pragma once

#include <QList>

class QLabel;

namespace ui {

// The stand-in sans font runs wider than the fonts the windows were laid out for. Gives every
// label the one font, the window's own made smaller (down to 6 points) until each label's text
// fits its place, wrapped for a label that wraps; labels side by side keep one size that way.
void fitLabelsFont(const QList<QLabel *> &labels);

}  // namespace ui
