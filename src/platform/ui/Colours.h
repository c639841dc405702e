#pragma once

#include <QColor>

class QPalette;
class QWidget;

// Colours the windows were drawn with. A colour the windows name ("white", "blue") is kept in a
// light palette, where it was chosen; in a dark palette (window darker than its text) the named
// colour would be light text on white or dark blue on dark grey, so the palette's own colour
// takes its place there.
namespace ui {

bool isDarkPalette(const QPalette &palette);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrastRatio(const QColor &a, const QColor &b);

// A text box named white: white with the palette's text in a light palette, the palette's
// base and text colours in a dark one.
void setWhiteBox(QWidget &widget);

// Text named blue on the window's background: pure blue in a light palette; in a dark one the
// palette's link colour, or a blue made lighter, whichever is first read well on the window.
void setBlueText(QWidget &widget);

// Text that lies on a picture of fixed colours keeps the light palette's black.
void setTextOnPicture(QWidget &widget);

}  // namespace ui
