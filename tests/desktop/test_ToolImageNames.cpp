// The main window's tool images tell assistive tools what they are: each one's accessible name
// is its tool tip, and follows it when the tip changes.
#include "common/ProgramState.h"
#include "mainwindow/ToolImage.h"
#include "mainwindow/frmMain.h"
#include "platform/vb/Process.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

TEST(ToolImageNames, EveryToolImageIsNamedByItsTip)
{
    const auto previous = vb::setEndProcessHook([](int) {});
    {
        ProgramState state;
        auto w = std::make_unique<frmMain>(state);
        w->show();
        QApplication::processEvents();
        for (int n = 0; n < 9; ++n) {
            const ToolImage *t = w->toolImage(n);
            EXPECT_EQ(t->accessibleName(), t->toolTip()) << n;
        }
        EXPECT_FALSE(w->OpenPic->accessibleName().isEmpty());
    }
    vb::setEndProcessHook(previous);
}

TEST(ToolImageNames, TheNameFollowsTheTip)
{
    ToolImage image(1, 2, nullptr);
    image.setToolTip("Open archive");
    EXPECT_EQ(image.accessibleName(), "Open archive");
    image.setToolTip("Extract");
    EXPECT_EQ(image.accessibleName(), "Extract");
}
