// The main window's tool images tell assistive tools what they are: each one's accessible name
// is its tool tip, and follows it when the tip changes; the New image, which has no tip, is "New".
#include "common/ProgramState.h"
#include "mainwindow/ToolImage.h"
#include "mainwindow/frmMain.h"
#include "platform/vb/Process.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

TEST(ToolImageNames, EveryToolImageIsNamedByItsTip)
{
    // The end-process hook is swapped for one that ignores its code while the window exists; the
    // previous hook returns only after the inner block has destroyed the window.
    const auto previous = vb::setEndProcessHook([](int) {});
    {
        ProgramState state;
        auto w = std::make_unique<frmMain>(state);
        w->show();
        // Pending events from show() are processed before any accessible name is read.
        QApplication::processEvents();
        EXPECT_EQ(w->NewPic->accessibleName(), "New");
        // Images 1 to 8 are fetched through toolImage(n), and the streamed n names the failing
        // index.
        for (int n = 1; n < 9; ++n) {
            const ToolImage *t = w->toolImage(n);
            EXPECT_EQ(t->accessibleName(), t->toolTip()) << n;
        }
        // The Open image is only required to have some name, not a particular one.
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

TEST(ToolImageNames, EachToolImageIsAButtonWhosePressIsALeftClick)
{
    const struct {
        bool enabled;
        const char *tip;
        int clicks;
    } cases[] = {{true, "Open Archive", 1}, {true, nullptr, 1}, {false, "Add", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tip ? c.tip : "no tip");
        ToolImage image(1, 2, nullptr);
        if (c.tip)
            image.setToolTip(c.tip);
        image.setToolEnabled(c.enabled);
        QSignalSpy clicked(&image, &ToolImage::clicked);
        QSignalSpy released(&image, &ToolImage::released);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&image);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        // An image whose tip was never set has an empty accessible name.
        EXPECT_EQ(a->text(QAccessible::Name), c.tip ? c.tip : "");
        EXPECT_EQ(a->state().disabled, !c.enabled);
        ASSERT_TRUE(a->actionInterface());
        const QString press = QAccessibleActionInterface::pressAction();
        // The press action is listed only while the image is enabled, yet doAction runs in every
        // case, so the disabled case shows that a press does nothing.
        EXPECT_EQ(a->actionInterface()->actionNames().contains(press), c.enabled);
        a->actionInterface()->doAction(press);
        EXPECT_EQ(clicked.count(), c.clicks);
        // This is an ASSERT because the following line reads released.first(); with zero clicks
        // the spy is empty and that read would be invalid.
        ASSERT_EQ(released.count(), c.clicks);
        if (c.clicks)
            EXPECT_EQ(released.first().first().value<Qt::MouseButton>(), Qt::LeftButton);
    }
}

TEST(ToolImageNames, TheNewImageIsTheButtonNew)
{
    const auto previous = vb::setEndProcessHook([](int) {});
    {
        ProgramState state;
        auto w = std::make_unique<frmMain>(state);
        // Here the window is never shown; the interface is queried on a freshly built window.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w->NewPic);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), "New");
    }
    vb::setEndProcessHook(previous);
}
