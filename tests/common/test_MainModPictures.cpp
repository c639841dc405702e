#include "common/MainModPictures.h"

#include "TestEnv.h"

#include <QImage>
#include <cmath>

namespace {

class MainModPictures : public hoxtest::TestEnv {};

QPixmap filled(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::blue);
    return pm;
}

}  // namespace

TEST_F(MainModPictures, FitPictureTakesTheMarginOffTheLongerSide)
{
    const QSize box(3000, 2000);
    // HiMetric sizes that scale (/ 16.763) to these whole numbers.
    auto hm = [](int scaled) { return int(std::lround(scaled * 16.763)); };
    const struct { QSize picture; QRect drawn; } cases[] = {
        // landscape: 2760 wide at x = 120; the height comes from the full width
        {{hm(200), hm(100)}, {120, 250, 2760, 1500}},
        // portrait and square: 1760 high at y = 120, the width from the full height
        {{hm(100), hm(200)}, {1000, 120, 1000, 1760}},
        {{hm(150), hm(150)}, {500, 120, 2000, 1760}},
        // wider than the box allows: not clamped
        {{hm(1000), hm(100)}, {120, 850, 2760, 300}},
        // scaled 119 x 60: height 1512.6 -> 1513, y 243.5 -> 244 (halves to even)
        {{2000, 1000}, {120, 244, 2760, 1513}},
        // nothing to scale: the failed steps keep 0 and nothing is raised
        {{0, 0}, {1500, 120, 0, 1760}},
        {{hm(1000), 0}, {120, 1000, 2760, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitPictureGeometry(box, c.picture), c.drawn) << c.picture.width();
}

TEST_F(MainModPictures, FitPicturePaintsIntoTheBox)
{
    ui::PictureBox box;
    box.resize(200, 100);  // 3000 x 1500 twips
    box.cls();
    const QColor background = box.canvas().toImage().pixelColor(0, 0);
    const QRect r = FitPicture(box, filled(64, 32));
    EXPECT_EQ(r.width(), 2760);
    const QImage img = box.canvas().toImage();
    EXPECT_EQ(img.pixelColor(100, 50), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(2, 50), background);  // the 120-twip margin

    FitPicture(box, QPixmap());  // a picture without size paints nothing
}

TEST_F(MainModPictures, DrawFileIconKeepsThePictureBehindIt)
{
    ui::PictureBox box;
    box.resize(64, 64);
    box.paintPicture(filled(1, 1), 0, 0, 960, 960);
    DrawFileIcon(writeFile("note.txt", "x"), box);
    const QImage img = box.canvas().toImage();
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::blue));
    bool changed = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            changed |= img.pixelColor(x, y) != QColor(Qt::blue);
    EXPECT_TRUE(changed);
}
