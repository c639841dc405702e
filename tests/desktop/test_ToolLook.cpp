// The main window's tool strip where our font and pictures stand in for the original ones: the
// pictures keep a margin inside their 32 x 32 place and ">>>" fits its label.
#include "common/Art.h"
#include "common/ProgramState.h"
#include "mainwindow/ToolImage.h"
#include "mainwindow/frmMain.h"
#include "platform/vb/Process.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The rightmost column that holds a visible pixel.
int rightmostInk(const QImage &image)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 32)
                return x;
    return -1;
}

}  // namespace

TEST(ToolLook, TheExitArrowStaysOffTheFramesEdge)
{
    for (const QPixmap &picture : {art::ImageList(7), art::ImageListGray(7)})
        EXPECT_LE(rightmostInk(picture.toImage()), 29);
}

TEST(ToolLook, TheExpandLabelsTextFitsItsLabel)
{
    const auto previous = vb::setEndProcessHook([](int) {});
    {
        ProgramState state;
        frmMain w(state);
        const auto *label = w.findChild<ClickLabel *>("LabelExpand");
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->fittedFont());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
        EXPECT_LE(metrics.height(), label->height());
        EXPECT_TRUE(label->fittedFont().bold());
    }
    vb::setEndProcessHook(previous);
}
