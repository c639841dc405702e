#include "Twips.h"

#include <QWidget>
#include <cmath>

namespace ui {

int twipsToPixels(double twips)
{
    return int(std::lround(twips / twipsPerPixel));
}

QSize outerSizeTwips(const QWidget &window)
{
    return {pixelsToTwips(window.width() + frameAllowanceWidthPx),
            pixelsToTwips(window.height() + frameAllowanceHeightPx)};
}

void setOuterSizeTwips(QWidget &window, int widthTwips, int heightTwips)
{
    window.resize(twipsToPixels(widthTwips) - frameAllowanceWidthPx,
                  twipsToPixels(heightTwips) - frameAllowanceHeightPx);
}

}  // namespace ui
