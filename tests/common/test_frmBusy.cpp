/*
 * Tests the progress bar control and the busy window that hosts it. The bar checks compare its
 * drawn picture with one drawn here: the text centred in the caption font on white, then the
 * filled columns inverted by XOR, so the text stays readable on both sides of the bar end. Other
 * bar tests cover the percentage text, which setters redraw or report changes, and saved
 * properties. The busy-window tests cover loading on first use, busy lights, painting without an
 * event loop, paced painting, window flags and text fit.
 */
#include "ModalAnswer.h"
#include "WindowFit.h"
#include "PaintCounter.h"
#include "TestEnv.h"
#include "common/Art.h"
#include "common/StatusLights.h"
#include "common/ctlProgress.h"
#include "common/frmBusy.h"
#include "platform/vb/Events.h"

#include <QApplication>
#include <QPainter>
#include <QWindow>

namespace {

constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kBlack = 0;

// A bar 200 x 20 without a border, black text on white, a black fill.
struct Bar {
    ctlProgress bar;
    Bar()
    {
        // With no border, the drawn picture is the full 200 x 20 that the first bar test asserts.
        // Caption style 3 shows the caption and the percentage.
        bar.setBorderStyle(0);
        bar.resize(200, 20);
        bar.setBackColor(kWhite);
        bar.setForeColor(kBlack);
        bar.setFillColor(kBlack);
        bar.setCaptionStyle(3);
    }
    const QImage &image() const { return bar.picProgress->image(); }
};

// What the bar must show: the text centred on white, then the left `fillWidth` columns inverted.
QImage expected(const ctlProgress &bar, const QString &text, int fillWidth)
{
    // An RGB32 image filled white matches the bar's white background, so only the text pixels
    // differ before the inversion.
    QImage img(bar.picProgress->image().size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(bar.CaptionFont());
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        // XOR with 0xFFFFFF inverts each colour bit in the filled columns: white becomes black and
        // black text becomes white.
        for (int x = 0; x < fillWidth; ++x)
            img.setPixel(x, y, img.pixel(x, y) ^ 0xFFFFFF);
    }
    return img;
}

// Counts the pixels in columns x0 to x1 - 1 whose colour, ignoring alpha, differs from the
// background.
int inkCount(const QImage &img, int x0, int x1, QRgb background)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = x0; x < x1; ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
    }
    return n;
}

TEST(ctlProgressTest, ThirtySevenInvertsTheLeftThirtySevenHundredths)
{
    Bar b;
    // 37% of 200 columns is 74, so columns 0 to 73 are inverted: in the top row, pixel 73 is black
    // and pixel 74 is still white.
    b.bar.setValue(37);
    ASSERT_EQ(b.image().size(), QSize(200, 20));
    EXPECT_EQ(b.bar.textFor(37), "37%");
    EXPECT_EQ(b.image(), expected(b.bar, "37%", 74));
    EXPECT_EQ(b.image().pixel(73, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(b.image().pixel(74, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ctlProgressTest, TextStaysReadableOnBothSidesOfTheBarEnd)
{
    Bar b;
    b.bar.setCaption("Copying");
    b.bar.setValue(50);
    const QImage &img = b.image();
    // At 50 the fill ends at column 100, which inverts the left half of the caption.
    EXPECT_EQ(img, expected(b.bar, "Copying 50%", 100));
    EXPECT_GT(inkCount(img, 0, 100, 0x000000), 0);  // white letters on the black bar
    EXPECT_GT(inkCount(img, 100, 200, 0xFFFFFF), 0);
}

TEST(ctlProgressTest, ClampsOnlyTheDrawing)
{
    Bar b;
    // Value keeps 150 and -5 exactly as set, while the drawing treats them as 100% and 0%.
    b.bar.setValue(150);
    EXPECT_EQ(b.bar.Value(), 150);
    EXPECT_EQ(b.image(), expected(b.bar, "100%", 200));
    b.bar.setValue(-5);
    EXPECT_EQ(b.bar.Value(), -5);
    EXPECT_EQ(b.image(), expected(b.bar, "0%", 0));
}

TEST(ctlProgressTest, MaxEqualToMinDrawsNoText)
{
    Bar b;
    // With Max equal to Min there is no range, so no text and no fill are drawn, whatever the
    // value.
    b.bar.setMax(0);
    b.bar.setValue(0);
    EXPECT_EQ(b.image(), expected(b.bar, QString(), 0));
    b.bar.setValue(7);
    EXPECT_EQ(b.image(), expected(b.bar, QString(), 0));
}

TEST(ctlProgressTest, TextTable)
{
    // Halves round up: 1 of 8 is 12.5% and shows 13%, 3 of 8 shows 38%, and 1 of 3 shows 33%. The
    // value counts from Min, so 0 in -10..10 is 50% and -29 in -30..-10 is 5%. The span of
    // 4,000,000,000 exceeds int32, yet the result is 50%. Style 3 shows the caption and
    // percentage, 1 the caption alone and 0 nothing, while style 7 with no caption still shows the
    // percentage.
    struct Case {
        int32_t max, min, value;
        int16_t style;
        QString caption, text;
    } cases[] = {
        {8, 0, 1, 2, "", "13%"},       {8, 0, 3, 2, "", "38%"},
        {3, 0, 1, 2, "", "33%"},       {100, 0, 37, 3, "Copying", "Copying 37%"},
        {100, 0, 37, 1, "Copying", "Copying"}, {100, 0, 37, 0, "Copying", ""},
        {100, 0, 37, 7, "", "37%"},    {10, -10, 0, 2, "", "50%"},
        {-10, -30, -29, 2, "", "5%"},  {2000000000, -2000000000, 0, 2, "", "50%"},
    };
    for (const Case &c : cases) {
        ctlProgress bar;
        bar.setMax(c.max);
        bar.setMin(c.min);
        bar.setCaptionStyle(c.style);
        bar.setCaption(c.caption);
        EXPECT_EQ(bar.textFor(c.value), c.text) << c.max << " " << c.value;
    }
}

// setValue emits no PropertyChanged but redraws. setMax and setCaption emit it and leave the
// picture as it was until the next value. With Max 50, a value of 37 is 74% and fills 148 of 200
// columns.
TEST(ctlProgressTest, OnlyValueRedrawsAndOnlyTheOthersReportChanges)
{
    Bar b;
    QStringList changed;
    QObject::connect(&b.bar, &ctlProgress::PropertyChanged,
                     [&](const QString &name) { changed << name; });
    b.bar.setValue(37);
    EXPECT_TRUE(changed.isEmpty());
    const QImage before = b.image();
    b.bar.setMax(50);
    b.bar.setCaption("\tCopying ");
    EXPECT_EQ(b.bar.Caption(), "\tCopying");  // blanks only, as VB trims
    b.bar.setCaption("  Copying  ");
    EXPECT_EQ(b.bar.Caption(), "Copying");
    EXPECT_EQ(changed, QStringList({"Max", "Caption", "Caption"}));
    EXPECT_EQ(b.image(), before);
    b.bar.setValue(37);
    EXPECT_EQ(b.image(), expected(b.bar, "Copying 74%", 148));
}

// Many steps share one look of the bar: only a step that changes its text or its filled width
// paints it again, and a bar of another size is drawn anew at that size.
TEST(ctlProgressTest, AValueThatChangesNothingOnTheBarPaintsNothing)
{
    Bar b;
    int paints = 0;
    hoxtest::PaintCounter counter(b.bar.picProgress, paints);
    b.bar.show();
    // The filled width is cut to whole columns: 120 of 10000 gives 2.4 and 140 gives 2.8, both 2,
    // and both texts round to 1%. So 125 to 140 leave the bar as it is, while 150 gives exactly 3
    // columns.
    b.bar.setMax(10000);
    b.bar.setValue(120);
    QApplication::processEvents();
    const int first = paints;
    EXPECT_GT(first, 0);
    ASSERT_EQ(b.bar.textFor(140), b.bar.textFor(120));
    for (const int32_t same : {125, 130, 140}) {
        b.bar.setValue(same);  // the same text and 2 columns
        QApplication::processEvents();
    }
    EXPECT_EQ(paints, first);
    EXPECT_EQ(b.image(), expected(b.bar, b.bar.textFor(140), 2));
    b.bar.setValue(150);  // 3 columns
    QApplication::processEvents();
    EXPECT_GT(paints, first);
    EXPECT_EQ(b.image(), expected(b.bar, b.bar.textFor(150), 3));
    b.bar.setCaption("Copying");  // the next value shows the caption
    b.bar.setValue(150);
    EXPECT_EQ(b.image(), expected(b.bar, b.bar.textFor(150), 3));
    // At width 300, 150 of 10000 gives 4.5 columns, cut to 4. The new size alone makes the bar
    // draw again.
    b.bar.resize(300, 20);
    b.bar.setValue(150);
    EXPECT_EQ(b.image(), expected(b.bar, b.bar.textFor(150), 4));
}

TEST(ctlProgressTest, SavedProperties)
{
    // A new bar has caption style 2 and fill 0xFF0000. A bag without CaptionStyle, BorderStyle or
    // Max reads as 3, 1 and 100, and the caption is trimmed.
    ctlProgress fresh;
    EXPECT_EQ(fresh.CaptionStyle(), 2);
    EXPECT_EQ(fresh.FillColor(), 0xFF0000u);
    ctlProgress loaded;
    loaded.ReadProperties({{"Appearance", 1}, {"FillColor", 0u}, {"Caption", "  x "}});
    EXPECT_EQ(loaded.CaptionStyle(), 3);
    EXPECT_EQ(loaded.BorderStyle(), 1);
    EXPECT_EQ(loaded.Max(), 100);
    EXPECT_EQ(loaded.Caption(), "x");
    EXPECT_TRUE(loaded.Enabled());
    // The written bag holds exactly the six listed keys. Once Max, Enabled and CaptionStyle change
    // they appear too, and reading that bag into a new bar writes the same bag back.
    const QVariantMap bag = loaded.WriteProperties();
    EXPECT_EQ(QStringList(bag.keys()), QStringList({"Appearance", "BackColor", "Caption",
                                                    "CaptionFont", "FillColor", "ForeColor"}));
    loaded.setMax(8);
    loaded.setEnabled(false);
    loaded.setCaptionStyle(2);
    const QVariantMap changed = loaded.WriteProperties();
    EXPECT_EQ(changed.value("Max").toInt(), 8);
    EXPECT_EQ(changed.value("CaptionStyle").toInt(), 2);
    EXPECT_FALSE(changed.value("Enabled").toBool());
    ctlProgress copy;
    copy.ReadProperties(changed);
    EXPECT_EQ(copy.WriteProperties(), changed);
}

// Counts the light calls, so a test can see how often the window switches them.
struct FakeLights : StatusLights {
    int busy = 0, ready = 0;
    void BusyLights() override { ++busy; }
    void ReadyLights() override { ++ready; }
};

void flushDeletes()
{
    // Runs pending deleteLater requests now, so a closed form is gone before the next form is
    // fetched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(frmBusyTest, FirstTouchCreatesItAndSetsBusyLightsOnce)
{
    FakeLights lights;
    // Constructing the BusyWindow creates no form. The first setter loads it hidden and lights
    // busy once, and Show adds no second call. Close unloads at once, and the next Show builds a
    // fresh form with an empty step text and the program icon, lighting busy again.
    BusyWindow busy(lights);
    EXPECT_FALSE(busy.isLoaded());
    busy.setPicture(art::ArchiveKind(1));
    EXPECT_TRUE(busy.isLoaded());
    EXPECT_FALSE(busy.form().isVisible());
    EXPECT_EQ(lights.busy, 1);
    busy.Show();
    EXPECT_TRUE(busy.form().isVisible());
    EXPECT_EQ(lights.busy, 1);
    EXPECT_EQ(busy.form().windowTitle(), "Processing please wait...");
    EXPECT_EQ(busy.form().Label1->text(), "Processing Please wait...");
    EXPECT_EQ(busy.form().prgFile->CaptionStyle(), 3);
    busy.setStepText("Adding readme.txt");
    busy.setProgressMax(8);
    busy.setProgressValue(3);
    // 3 of 8 is 37.5%, shown rounded up as 38%.
    EXPECT_EQ(busy.form().prgFile->textFor(3), "38%");
    hoxtest::screenshot(&busy.form(), "frmBusy");

    busy.Close();
    EXPECT_FALSE(busy.isLoaded());  // also before the event loop ran
    busy.Show();
    EXPECT_EQ(lights.busy, 2);
    EXPECT_EQ(busy.form().lblFile->text(), "");
    EXPECT_EQ(busy.form().ViewPic1->pixmap().toImage(), art::ProgramIcon().toImage());
    busy.Close();
    flushDeletes();
    EXPECT_EQ(lights.ready, 0);  // the callers set ReadyLights themselves
}

// The work runs without the event loop: once shown, the window is painted before the work
// starts and each step text, picture and progress value is painted as it is set.
TEST(frmBusyTest, ShownWindowPaintsEveryChangeAtOnce)
{
    FakeLights lights;
    BusyWindow busy(lights);
    int window = 0, text = 0, bar = 0, picture = 0;
    frmBusy &form = busy.form();
    hoxtest::PaintCounter w(&form, window), t(form.lblFile, text),
        b(form.prgFile->picProgress, bar), p(form.ViewPic1, picture);
    busy.setStepText("Adding a.txt");  // hidden: nothing to paint
    EXPECT_EQ(text, 0);
    busy.Show();
    // Show paints the window at once, and isExposed shows that the platform window is on screen
    // before any work would start.
    EXPECT_GT(window, 0);
    EXPECT_TRUE(form.windowHandle()->isExposed());
    const int shownText = text, shownBar = bar, shownPicture = picture;
    busy.setStepText("Compressing file a.txt");
    EXPECT_GT(text, shownText);
    busy.setProgressMax(100);
    busy.setProgressValue(30);
    EXPECT_GT(bar, shownBar);
    busy.setPicture(art::ArchiveKind(2));
    EXPECT_GT(picture, shownPicture);
    busy.Close();
    flushDeletes();
}

// A batch's steps: the window paints its changes once per interval; a change in between waits
// for the next paint that is due or for the event loop. Closing ends the pacing.
TEST(frmBusyTest, PacedWindowPaintsOncePerInterval)
{
    // The clock is a variable the test moves by hand, so the pacing interval has passed exactly
    // when IntervalMs is added. An empty function at the end restores the normal clock.
    long long now = 5000;
    vb::setMillisecondsClock([&] { return now; });
    FakeLights lights;
    BusyWindow busy(lights);
    int text = 0, bar = 0;
    frmBusy &form = busy.form();
    hoxtest::PaintCounter t(form.lblFile, text), b(form.prgFile->picProgress, bar);
    busy.Show();
    busy.paceRepaints();
    busy.setStepText("Adding a");  // the first change is painted at once
    const int first = text;
    EXPECT_GT(first, 0);
    now += 10;
    busy.setStepText("Adding b");
    // A repaint 10 ms after the first paint is still inside the interval, so the waiting text is
    // not painted yet.
    busy.Repaint();
    EXPECT_EQ(text, first);
    now += vb::EventPacer::IntervalMs;
    busy.setProgressMax(10);
    busy.setProgressValue(4);  // due: the bar and the waiting step text are painted
    EXPECT_GT(text, first);
    EXPECT_EQ(form.lblFile->text(), "Adding b");
    EXPECT_GT(bar, 0);
    const int second = text;
    now += 1;
    busy.setStepText("Adding c");
    EXPECT_EQ(text, second);
    QApplication::processEvents();  // the event loop paints what waits
    EXPECT_GT(text, second);
    EXPECT_EQ(form.lblFile->text(), "Adding c");

    busy.Close();
    flushDeletes();
    // After Close and the deferred delete, form() builds a fresh form with its own counter. Close
    // ended the pacing, so this form paints each change at once.
    frmBusy &again = busy.form();
    int textAgain = 0;
    hoxtest::PaintCounter t2(again.lblFile, textAgain);
    busy.Show();
    const int shown = textAgain;
    busy.setStepText("Adding d");  // no longer paced: painted at once
    EXPECT_GT(textAgain, shown);
    busy.Close();
    flushDeletes();
    vb::setMillisecondsClock({});
}

TEST(frmBusyTest, HasNoCloseOrMinimiseBox)
{
    FakeLights lights;
    BusyWindow busy(lights);
    // The flags must lack the close, minimise and maximise hints, and the form shows the wait
    // cursor.
    const Qt::WindowFlags flags = busy.form().windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(busy.form().cursor().shape(), Qt::WaitCursor);
}

}  // namespace

namespace {

TEST(frmBusyTest, TheWindowFitsItsTextsAtTheDesktopsFont)
{
    // Each entry pairs a name with a factory for the form. An empty join means no text misfits at
    // any desktop size, with a long file name set as the step text.
    const std::vector<hoxtest::WindowToFit> windows = {
        {"busy", [] {
             auto form = std::make_unique<frmBusy>();
             form->lblFile->setText("Adding Report of the year.txt");
             return form;
         }},
    };
    EXPECT_EQ(hoxtest::misfitsAtDesktopSizes(windows).join("\n").toStdString(), "");
}

}  // namespace
