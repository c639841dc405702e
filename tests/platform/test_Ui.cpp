/*
 * Tests the ui layer: twip-to-pixel conversion and outer window sizing, an image list counted from
 * one, drawing a shell icon onto an image, a picture box that keeps what is painted on it, and the
 * modal hook that can answer a window before it runs. Each test builds its own widgets and
 * pictures, and errors are checked by the number they raise.
 */
#include "VbErrors.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/ShellIcon.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Error.h"

#include "ModalAnswer.h"
#include "TestEnv.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace ui;

namespace {

class Ui : public hoxtest::TestEnv {};

// A solid pixmap whose every pixel is `c`, so a test can tell exactly where a painted picture
// landed.
QPixmap filled(QColor c, int w = 10, int h = 10)
{
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

}  // namespace

TEST_F(Ui, TwipsAndOuterSize)
{
    // These cases put 15 twips in a pixel, rounded to the nearest: 7/15 is 0.47 and gives 0, 8/15
    // is 0.53 and gives 1, 6495/15 is 433, and -15 gives -1.
    const struct { double twips; int px; } cases[] = {
        {0, 0}, {7, 0}, {8, 1}, {15, 1}, {240, 16}, {6495, 433}, {-15, -1},
    };
    for (auto c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.px) << c.twips;

    QWidget w;
    setOuterSizeTwips(w, 6495, 5760);
    // 6495 by 5760 twips is 433 by 384 pixels, and the test expects the widget itself to be 8
    // pixels narrower and 27 lower than that outer size.
    EXPECT_EQ(w.size(), QSize(433 - 8, 384 - 27));
    EXPECT_EQ(outerSizeTwips(w), QSize(6495, 5760));
    // Sizes between whole pixels round up: the window is never smaller than asked for.
    setOuterSizeTwips(w, 2865, 3290);
    // 2865 twips is exactly 191 pixels and reads back unchanged, but 3290 twips is 219.3 pixels,
    // which rounds up to 220 and reads back as 220 * 15 = 3300.
    EXPECT_EQ(outerSizeTwips(w), QSize(2865, 3300));
}

TEST_F(Ui, ImageListCountsFromOne)
{
    ImageList list;
    EXPECT_EQ(list.add(filled(Qt::red)), 1);
    EXPECT_EQ(list.add(filled(Qt::blue)), 2);
    EXPECT_EQ(list.picture(2).toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Zero, one past the count and a negative index all raise the same error.
    for (int bad : {0, 3, -1})
        EXPECT_EQ(hoxtest::errorOf([&] { list.picture(bad); }), ImageList::errIndexOutOfBounds)
            << bad;
    writeFile("not-a-picture.png", "text");
    // A file that is no picture raises 481, and the count afterwards shows that nothing was added.
    EXPECT_EQ(hoxtest::errorOf([&] { list.addFiles({path("not-a-picture.png")}); }), 481);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(Ui, ShellIconIsDrawnAtTheCornerWithoutClearing)
{
    const QString file = writeFile("doc.txt", "hello");
    EXPECT_FALSE(shellIcon(file).isNull());
    // A missing file with an unknown extension still gets an icon.
    EXPECT_FALSE(shellIcon(path("missing.xyz")).isNull());

    QImage canvas(64, 64, QImage::Format_ARGB32);
    canvas.fill(Qt::magenta);
    drawShellIcon(file, canvas);
    EXPECT_EQ(canvas.pixelColor(40, 40), QColor(Qt::magenta));  // outside the icon: kept
    EXPECT_EQ(canvas.pixelColor(63, 0), QColor(Qt::magenta));
    bool drawn = false, kept = false;
    // Within the icon's square, at least one pixel must change and at least one must stay magenta;
    // the conditional picks which flag gets set.
    for (int y = 0; y < shellIconSize; ++y)
        for (int x = 0; x < shellIconSize; ++x)
            (canvas.pixelColor(x, y) == QColor(Qt::magenta) ? kept : drawn) = true;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(kept);  // transparent parts of the icon show what was there
}

TEST_F(Ui, PictureBoxKeepsWhatIsPainted)
{
    PictureBox box;
    box.resize(200, 100);
    box.cls();
    const QColor background = box.canvas().toImage().pixelColor(0, 0);
    // 150 twips is 10 pixels and 300 is 20, so the picture covers pixels 10 to 29: 15 lies inside
    // it, while 5 and 31 lie outside.
    box.paintPicture(filled(Qt::green), 150, 150, 300, 300);  // 10, 10; 20 x 20 pixels
    const QImage img = box.canvas().toImage();
    EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(5, 5), background);
    EXPECT_EQ(img.pixelColor(31, 31), background);
    box.paintPicture(filled(Qt::red), 0, 0, 0, 3000);  // zero width: nothing
    EXPECT_EQ(box.canvas().toImage().pixelColor(0, 0), background);
    // 200 pixels is 3000 twips.
    EXPECT_EQ(box.widthTwips(), 3000);
    box.cls();
    EXPECT_EQ(box.canvas().toImage().pixelColor(15, 15), background);
}

TEST_F(Ui, ModalHookAnswersOrLetsTheWindowRun)
{
    QDialog dialog;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (new QVBoxLayout(&dialog))->addWidget(buttons);

    QWidget *seen = nullptr;
    setModalHook([&](QWidget &w) -> std::optional<int> { seen = &w; return 42; });
    // A hook that returns a value answers the window, so it is never shown.
    EXPECT_EQ(runModal(dialog), 42);
    EXPECT_EQ(seen, &dialog);
    EXPECT_FALSE(dialog.isVisible());

    setModalHook([&](QWidget &) -> std::optional<int> { return std::nullopt; });
    hoxtest::resetAnswers();
    hoxtest::answerNextModal("OK");
    EXPECT_EQ(runModal(dialog), int(QDialog::Accepted));
    EXPECT_TRUE(hoxtest::answerFailures().isEmpty()) << hoxtest::answerFailures().toStdString();
    setModalHook({});

    QWidget plain;
    hoxtest::ModalsAnsweredHere hiddenHere;
    // The widget is hidden after 50 ms while runModal waits; the test expects runModal to return 0
    // for it.
    QTimer::singleShot(50, &plain, [&] { EXPECT_TRUE(plain.isModal()); plain.hide(); });
    EXPECT_EQ(runModal(plain), 0);
}
