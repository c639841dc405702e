#pragma once

#include <QPixmap>
#include <QWidget>

namespace ui {

// The picture box control with a persistent drawing surface: what is painted onto canvas()
// stays until cleared, as with AutoRedraw. Places and sizes of paintPicture are in twips.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // The drawing surface, as large as the box; draw on it and call update() to show it.
    QPixmap &canvas();
    // Cls: fills the surface with the background colour.
    void cls();
    // PaintPicture: draws the whole picture scaled to w x h twips with its top-left at x, y.
    void paintPicture(const QPixmap &picture, double x, double y, double w, double h);

    int widthTwips() const;
    int heightTwips() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap canvas_;
};

}  // namespace ui
