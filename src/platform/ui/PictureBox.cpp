/*
 * Backs the widget with a pixmap that canvas() keeps at the widget's size, so drawing survives
 * repaints: resizeEvent adjusts it at once, paintEvent only copies it, and cls and paintPicture
 * draw on it, then request a repaint.
 */
#include "PictureBox.h"

#include "Twips.h"

#include <QPainter>

namespace ui {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

QPixmap &PictureBox::canvas()
{
    if (canvas_.size() != size()) {
        // Old content stays at the top-left: a larger box shows the new area in the Window colour,
        // a smaller one crops.
        QPixmap grown(size().expandedTo(QSize(1, 1)));
        grown.fill(palette().color(QPalette::Window));
        if (!canvas_.isNull()) {
            QPainter p(&grown);
            p.drawPixmap(0, 0, canvas_);
        }
        canvas_ = grown;
    }
    return canvas_;
}

void PictureBox::cls()
{
    canvas().fill(palette().color(QPalette::Window));
    update();
}

void PictureBox::paintPicture(const QPixmap &picture, double x, double y, double w, double h)
{
    // At 15 twips per pixel, w = 1500 gives 100 pixels; w = 7 rounds to 0 and nothing is drawn.
    const int pw = twipsToPixels(w), ph = twipsToPixels(h);
    if (picture.isNull() || pw == 0 || ph == 0)
        return;
    QPainter p(&canvas());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A negative width or height mirrors the picture, as PaintPicture does.
    p.drawPixmap(QRect(twipsToPixels(x), twipsToPixels(y), pw, ph).normalized(),
                 picture.transformed(QTransform::fromScale(pw < 0 ? -1 : 1, ph < 0 ? -1 : 1)));
    update();
}

int PictureBox::widthTwips() const { return pixelsToTwips(width()); }
int PictureBox::heightTwips() const { return pixelsToTwips(height()); }

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, canvas());
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    canvas();
}

}  // namespace ui
