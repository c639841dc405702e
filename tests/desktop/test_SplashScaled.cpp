// On a screen scaled by two (QT_SCALE_FACTOR=2, set for this test) the splash keeps its size on
// screen: its picture has twice the pixels, not twice the size.
#include "common/ProgramState.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/frmMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

TEST(SplashScaled, TheSplashHasThePicturesSizeOnScreen)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    ProgramState state;
    frmMain main(state);
    FrmSplash splash(state, main, false, 1000);
    EXPECT_EQ(splash.size(), QSize(420, 240));
    EXPECT_TRUE(splash.rect().contains(splash.lblProgress->geometry()));
}
