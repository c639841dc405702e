// On a screen scaled by two (QT_SCALE_FACTOR=2, set for this test) every picture comes from its
// drawing at twice the pixels and keeps the size the windows lay out.
#include "common/Art.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(ArtScaled, PicturesAreSharpAtTheirOwnSize)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    struct Case { const char *what; QPixmap picture; QSize size; } cases[] = {
        {"open tool", art::ImageList(2), {32, 32}},
        {"exit tool dimmed", art::ImageListGray(7), {32, 32}},
        {"green light", art::Lights(2), {16, 16}},
        {"small file icon", art::FilePics(9), {16, 16}},
        {"error icon", art::MessageIcon(0), {32, 32}},
        {"splash", art::SplashBackground(), {420, 240}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.picture.devicePixelRatio(), 2.0) << c.what;
        EXPECT_EQ(c.picture.deviceIndependentSize().toSize(), c.size) << c.what;
        EXPECT_EQ(c.picture.size(), c.size * 2) << c.what;
    }
}
