/*
 * Places and paints pictures in a picture box: FitPicture converts the pixmap's pixel size to
 * HiMetric, has FitPictureGeometry work out a centred rectangle in twips, and paints into it,
 * while each computed value goes through store, which rounds it and keeps the old value when the
 * result is not finite or does not fit an int.
 */
#include "common/MainModPictures.h"

#include "platform/ui/ShellIcon.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A value stored as a whole number: nearest, halves to even; nothing when it does not fit.
std::optional<int> whole(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int(r);
}

// A step whose value does not fit leaves the target as it was, so in FitPictureGeometry it stays
// at its starting 0.
void store(int &target, double value)
{
    if (const auto w = whole(value))
        target = *w;
}

}  // namespace

void DrawFileIcon(const QString &path, ui::PictureBox &box)
{
    ui::drawShellIcon(path, box.canvas());
    box.update();
}

QRect FitPictureGeometry(QSize boxTwips, QSize pictureHiMetric)
{
    int w = 0, h = 0, drawnW = 0, drawnH = 0, x = 0, y = 0;
    double ratio = 0;
    store(w, pictureHiMetric.width() / 16.763);
    store(h, pictureHiMetric.height() / 16.763);
    // With h 0 the ratio stays 0, so the else branch gives a width of 0.
    if (h != 0)
        ratio = double(w) / h;
    const double boxW = boxTwips.width(), boxH = boxTwips.height();
    // Example: a 1600 x 1200 HiMetric picture gives w 95 and h 72, a ratio of about 1.319; in a
    // 3000 x 2000 box it is drawn 2760 wide and 2274 high, at x 120 and y -137.
    if (w > h) {
        store(drawnW, boxW - 240);
        if (ratio != 0)
            store(drawnH, boxW / ratio);
    } else {
        store(drawnW, ratio * boxH);
        store(drawnH, boxH - 240);
    }
    store(x, boxW / 2 - drawnW / 2.0);
    store(y, boxH / 2 - drawnH / 2.0);
    return QRect(x, y, drawnW, drawnH);
}

QSize HiMetricSize(const QPixmap &picture)
{
    // At 96 dots per inch, 100 pixels give 2646.
    return QSize(int(std::lround(picture.width() * 2540.0 / 96)),
                 int(std::lround(picture.height() * 2540.0 / 96)));
}

QRect FitPicture(ui::PictureBox &box, const QPixmap &picture)
{
    const QRect r = FitPictureGeometry(QSize(box.widthTwips(), box.heightTwips()),
                                       HiMetricSize(picture));
    box.paintPicture(picture, r.x(), r.y(), r.width(), r.height());
    return r;
}
