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

// A colour that reads at 4.5:1 on `background`: `colour` itself where it does, else the same
// hue made darker on a light background, lighter on a dark one, until it does.
QColor readableOn(const QColor &colour, const QColor &background);

// Text named red on the window's background: pure red where it reads well, else a red of the
// same hue made darker (light palette) or lighter (dark palette) until it does.
void setRedText(QWidget &widget);

// The prompt a combo box or text box shows while empty, in a colour that reads well on its face.
void setReadablePlaceholder(QWidget &widget);

// Text that lies on a picture of fixed colours keeps the light palette's black.
void setTextOnPicture(QWidget &widget);

}  // namespace ui
