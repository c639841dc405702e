#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Twips (1/1440 inch) and the outer size of a window, as the program's layout rules use them.
namespace ui {

// At 96 logical dots per inch a pixel is 15 twips.
constexpr int twipsPerPixel = 15;

// Pixels for a length in twips, to the nearest pixel.
int twipsToPixels(double twips);
constexpr int pixelsToTwips(int pixels) { return pixels * twipsPerPixel; }
// A control's place and size given in twips (left, top, width, height), in pixels.
QRect twipsRect(int left, int top, int width, int height);

// A window's outer size (what the layout rules call its width and height) is its widget size
// plus a fixed frame allowance, so the rules give the same result on every desktop and
// headless: the classic frame of a sizable window, 4 pixels of border on each side and a
// 19-pixel caption. The menu bar is part of the widget and not of the allowance.
constexpr int frameAllowanceWidthPx = 8;
constexpr int frameAllowanceHeightPx = 27;
constexpr int frameAllowanceWidthTwips = frameAllowanceWidthPx * twipsPerPixel;   // 120
constexpr int frameAllowanceHeightTwips = frameAllowanceHeightPx * twipsPerPixel; // 405

// The window's outer width and height in twips.
QSize outerSizeTwips(const QWidget &window);
// The widget size that gives an outer size of at least this many twips (whole pixels, rounded
// up, so a size set this way never reads back below the twips asked for).
QSize widgetSizeForOuterTwips(int widthTwips, int heightTwips);
// Resizes the window so that its outer size is this many twips (widgetSizeForOuterTwips).
void setOuterSizeTwips(QWidget &window, int widthTwips, int heightTwips);

// The window's frame as the window system knows it now (its client area alone while the frame
// is not known).
QRect frameGeometryNow(const QWidget &window);
// Moves the window so that its frame (frameGeometryNow) is centred on the primary screen's
// available area.
void centreOnScreen(QWidget &window);

}  // namespace ui
