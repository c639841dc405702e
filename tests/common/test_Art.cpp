/*
 * Checks the program's built-in pictures through the art accessors. Each indexed picture set must
 * give a non-null pixmap of the right size, with opaque drawing, for its listed indexes, and a
 * null pixmap outside them. Pictures are compared as raw ARGB32 byte arrays, so two pictures count
 * as equal only when every pixel matches, and std::set sizes reveal any duplicates. Further checks
 * cover the following: dimmed tool pictures are grey, archive kinds reuse tool pictures, and
 * loading the pictures maps no image-format plugin into the process. The last test lays every
 * picture on one widget for a screenshot.
 */
#include "common/Art.h"

#include "ModalAnswer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <set>
#include <vector>

namespace {

// Every picture index the windows use.
const std::vector<int> toolIndexes = {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// The file-icon indexes have gaps, for example 2, 8 and 40 to 64, and the file-icon test checks
// that several of those gaps give null pixmaps.
const std::vector<int> fileIndexes = {1,  5,  6,  7,  9,  14, 15, 16, 17, 19, 20, 21, 23, 24, 25,
                                      26, 27, 28, 33, 34, 35, 36, 37, 38, 39, 65, 66, 67, 68};

// True when something opaque is drawn on the picture.
bool hasDrawing(const QPixmap &pixmap)
{
    // Converting to ARGB32 first makes qAlpha read a real alpha channel whatever format the pixmap
    // was stored in. One pixel above alpha 200 is enough, so faint edges alone do not count as
    // drawing.
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) > 200)
                return true;
        }
    }
    return false;
}

QByteArray bytes(const QPixmap &pixmap)
{
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // sizeInBytes covers the whole pixel buffer, so equal arrays mean identical pixel data. The
    // EXPECT_NE checks and the std::set counts below rely on that.
    return QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
}

void expectPicture(const QPixmap &pixmap, int size, const char *what, int index)
{
    // An ASSERT inside this void helper returns only from the helper, not from the calling test. A
    // null picture therefore skips its size and drawing checks, but the caller's loop still goes
    // on to the next index.
    ASSERT_FALSE(pixmap.isNull()) << what << " " << index;
    EXPECT_EQ(pixmap.size(), QSize(size, size)) << what << " " << index;
    EXPECT_TRUE(hasDrawing(pixmap)) << what << " " << index;
}

} // namespace

// Each tool index needs a 32 x 32 normal picture and a 32 x 32 dimmed picture that differ. The set
// must end with one entry per index, so no two tools share art. Indexes 0, 1, 5, 15 and -1 are
// outside the tool list and must be null in both states.
TEST(Art, toolPicturesHaveNormalAndDimmedStates)
{
    std::set<QByteArray> seen;
    for (int i : toolIndexes) {
        expectPicture(art::ImageList(i), 32, "ImageList", i);
        expectPicture(art::ImageListGray(i), 32, "ImageListGray", i);
        EXPECT_NE(bytes(art::ImageList(i)), bytes(art::ImageListGray(i))) << i;
        seen.insert(bytes(art::ImageList(i)));
    }
    EXPECT_EQ(seen.size(), toolIndexes.size()) << "two tool pictures are the same";
    for (int i : {0, 1, 5, 15, -1}) {
        EXPECT_TRUE(art::ImageList(i).isNull()) << i;
        EXPECT_TRUE(art::ImageListGray(i).isNull()) << i;
    }
}

// Pixels with alpha below 255 are skipped. A red-to-blue gap of up to 8 still counts as grey, so
// (120, 118, 125) passes while (120, 100, 140) stops the test.
TEST(Art, dimmedPicturesAreGrey)
{
    for (int i : toolIndexes) {
        const QImage img = art::ImageListGray(i).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (qAlpha(c) == 255) {
                    ASSERT_LE(std::abs(qRed(c) - qBlue(c)), 8) << i << " at " << x << "," << y;
                }
            }
        }
    }
}

// Archive kinds 0 to 3 map, in that order, to tool pictures 8, 9, 13 and 14, compared byte for
// byte. Kinds -1 and 4 are outside that table and give null.
TEST(Art, archiveKindsAreTheImageListPictures)
{
    const int pictures[] = {8, 9, 13, 14};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(bytes(art::ArchiveKind(kind)), bytes(art::ImageList(pictures[kind]))) << kind;
    EXPECT_TRUE(art::ArchiveKind(-1).isNull());
    EXPECT_TRUE(art::ArchiveKind(4).isNull());
}

// The four status lights are numbered from 1, are 16 x 16 and are all distinct, so 0 and 5 give
// null.
TEST(Art, lightsAreFourDifferentPictures)
{
    std::set<QByteArray> seen;
    for (int i = 1; i <= 4; ++i) {
        expectPicture(art::Lights(i), 16, "Lights", i);
        seen.insert(bytes(art::Lights(i)));
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(art::Lights(0).isNull());
    EXPECT_TRUE(art::Lights(5).isNull());
}

// Every listed file index needs a 16 x 16 and a 32 x 32 picture with drawing. Both sets must hold
// as many entries as there are indexes.
TEST(Art, everyFileIconIndexHasSmallAndLargePictures)
{
    std::set<QByteArray> small, large;
    for (int i : fileIndexes) {
        expectPicture(art::FilePics(i), 16, "FilePics", i);
        expectPicture(art::FilePicsLarge(i), 32, "FilePicsLarge", i);
        small.insert(bytes(art::FilePics(i)));
        large.insert(bytes(art::FilePicsLarge(i)));
    }
    // No two file types look alike, also at 16 x 16.
    EXPECT_EQ(small.size(), fileIndexes.size());
    EXPECT_EQ(large.size(), fileIndexes.size());
    for (int i : {0, 2, 8, 40, 64, 69})
        EXPECT_TRUE(art::FilePics(i).isNull()) << i;
}

// Codes 1 and 2 must share one picture, while code 0 must differ from both 1 and 3. Only codes 0
// to 3 give a picture.
TEST(Art, messageBoxIcons)
{
    for (int code : {0, 1, 2, 3})
        expectPicture(art::MessageIcon(code), 32, "MessageIcon", code);
    EXPECT_EQ(bytes(art::MessageIcon(1)), bytes(art::MessageIcon(2)));
    EXPECT_NE(bytes(art::MessageIcon(0)), bytes(art::MessageIcon(1)));
    EXPECT_NE(bytes(art::MessageIcon(0)), bytes(art::MessageIcon(3)));
    EXPECT_TRUE(art::MessageIcon(4).isNull());
    EXPECT_TRUE(art::MessageIcon(-1).isNull());
}

TEST(Art, windowPictures)
{
    expectPicture(art::ProgramIcon(), 32, "ProgramIcon", 0);
    expectPicture(art::BusyFolder(), 32, "BusyFolder", 0);
    // The window icon must carry exactly four sizes. The setup picture exists only at 16, 32 and
    // 48, so 24 gives null. The three backgrounds have fixed pixel sizes.
    EXPECT_EQ(art::WindowIcon().availableSizes().size(), 4);
    for (int size : {16, 32, 48})
        expectPicture(art::SetupPicture(size), size, "SetupPicture", size);
    EXPECT_TRUE(art::SetupPicture(24).isNull());
    EXPECT_EQ(art::SplashBackground().size(), QSize(420, 240));
    EXPECT_EQ(art::TipBackground().size(), QSize(320, 167));
    EXPECT_EQ(art::ProgressBar().size(), QSize(369, 16));
}

// The pictures are PNGs read by Qt's own reader: reading them, as every start does, loads no
// image format plugin (each would cost the start its loading and that of its libraries).
TEST(Art, picturesLoadNoImageFormatPlugin)
{
    for (int i : toolIndexes)
        EXPECT_FALSE(art::ImageList(i).isNull());
    EXPECT_FALSE(art::WindowIcon().pixmap(16).isNull());
    EXPECT_FALSE(art::SplashBackground().isNull());
    // /proc/self/maps lists every file mapped into this process, so a loaded image-format plugin
    // would show up under an imageformats folder. The ASSERT ends the test where that file cannot
    // be opened.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/imageformats/"));
}

// A sheet of every picture, for a reviewer to look at (saved when HOXLEY_SCREENSHOTS is set).
TEST(Art, contactSheet)
{
    QWidget sheet;
    // The labels and row layouts get Qt parents through the layouts, so the stack-allocated sheet
    // frees them all when the test ends; nothing is deleted by hand.
    auto *layout = new QVBoxLayout(&sheet);
    auto row = [&](const std::vector<QPixmap> &pictures) {
        auto *line = new QHBoxLayout;
        for (const QPixmap &pixmap : pictures) {
            auto *label = new QLabel;
            label->setPixmap(pixmap);
            line->addWidget(label);
        }
        line->addStretch();
        layout->addLayout(line);
    };
    std::vector<QPixmap> normal, gray, small, large, other;
    for (int i : toolIndexes) {
        normal.push_back(art::ImageList(i));
        gray.push_back(art::ImageListGray(i));
    }
    for (int i : fileIndexes) {
        small.push_back(art::FilePics(i));
        large.push_back(art::FilePicsLarge(i));
    }
    for (int i = 1; i <= 4; ++i)
        other.push_back(art::Lights(i));
    for (int code = 0; code <= 3; ++code)
        other.push_back(art::MessageIcon(code));
    other.push_back(art::ProgramIcon());
    other.push_back(art::BusyFolder());
    other.push_back(art::SetupPicture(48));
    row(normal);
    row(gray);
    row(small);
    // The 29 large file icons are split into rows of 15 and 14. large.begin() + 15 needs at least
    // 15 file indexes.
    row({large.begin(), large.begin() + 15});
    row({large.begin() + 15, large.end()});
    row(other);
    row({art::SplashBackground(), art::TipBackground()});
    sheet.show();
    // The visibility check afterwards only confirms that show() took effect; what this test
    // produces is the screenshot of the sheet.
    hoxtest::screenshot(&sheet, QStringLiteral("art-contact-sheet"));
    EXPECT_TRUE(sheet.isVisible());
}
