#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ui {

int twipsToPixels(double twips)
{
    return int(std::lround(twips / twipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

QSize outerSizeTwips(const QWidget &window)
{
    return {pixelsToTwips(window.width() + frameAllowanceWidthPx),
            pixelsToTwips(window.height() + frameAllowanceHeightPx)};
}

namespace {

int pixelsAtLeast(int twips)
{
    return int(std::ceil(double(twips) / twipsPerPixel));
}

}  // namespace

QSize widgetSizeForOuterTwips(int widthTwips, int heightTwips)
{
    return {pixelsAtLeast(widthTwips) - frameAllowanceWidthPx,
            pixelsAtLeast(heightTwips) - frameAllowanceHeightPx};
}

void setOuterSizeTwips(QWidget &window, int widthTwips, int heightTwips)
{
    window.resize(widgetSizeForOuterTwips(widthTwips, heightTwips));
}

void centreOnScreen(QWidget &window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = window.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window.move(r.topLeft());
    }
}

}  // namespace ui
