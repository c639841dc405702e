#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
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

namespace {

// The margins of the window's frame as the window system tells them now (the widget's own copy
// is brought up to date only when the window moves or resizes); none while no frame is known,
// nor while a frame still being built reads smaller than the window it holds.
QMargins frameMarginsNow(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!window.isWindow() || !handle || !handle->handle())
        return {};
    const QMargins m = handle->frameMargins();
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

}  // namespace

QRect frameGeometryNow(const QWidget &window)
{
    return window.geometry().marginsAdded(frameMarginsNow(window));
}

void centreOnScreen(QWidget &window)
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QMargins margins = frameMarginsNow(window);
        QRect r = window.geometry().marginsAdded(margins);
        r.moveCenter(screen->availableGeometry().center());
        // QWidget::move places the frame by the widget's own copy of the margins, which may be
        // out of date: the window is moved by as far as its client area has to go.
        const QPoint client = r.topLeft() + QPoint(margins.left(), margins.top());
        window.move(QPoint(window.x(), window.y()) + (client - window.geometry().topLeft()));
    }
}

}  // namespace ui
