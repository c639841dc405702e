/*
 * Checks the file-information dialog, which fills its fields, preview and icon from the archive
 * state, the selected list row and the entry's temporary copy, then deletes that copy. The fixture
 * builds the program state, a fake main window and message window, and a row whose texts are
 * already formatted. Each test must write the copy with copyOf before load, because the dialog
 * does all its reading while it is constructed and reports through isLoaded. Helpers make striped
 * or green images in memory and rebuild a PNG header, so no picture files are needed on disk.
 */
#include "dialogs/FrmFileInfo.h"

#include "FakeArchiveWindow.h"
#include "FakeMainWindow.h"
#include "ModalAnswer.h"
#include "TestEnv.h"
#include "archive/ListEntry.h"
#include "common/MainMod.h"
#include "common/ProgramState.h"
#include "platform/fs/FindData.h"
#include "platform/ui/PictureBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>

// Lets a failing EXPECT_EQ on QString values print them as quoted text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Encodes the image in memory through a QBuffer; if the format cannot be written, the bytes stay
// empty.
QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC of a PNG chunk (its type and data).
quint32 crc32(const QByteArray &bytes)
{
    // The reflected CRC-32 that PNG uses: start with every bit set, shift each byte through bit by
    // bit, and invert the result.
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Left half red, right half blue. For 400 pixels, columns 0 to 199 are red, so a check on each
// side of the middle shows the preview is neither mirrored nor stretched.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::blue);
    p.fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// Sets a file's access and modification times to these Unix seconds.
void setTimes(const QString &path, time_t access, time_t modified)
{
    // The first time is the access time and the second the modification time, with zero
    // nanoseconds; the call's result is not checked.
    const timespec times[2] = {{access, 0}, {modified, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

class FileInfo : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        hoxtest::resetAnswers();
        // Points the program folder at a folder inside the test folder, which the next line
        // creates.
        setEnv("HOXLEY_PROGRAM_DIR", path("prog"));
        QDir().mkpath(path("prog"));
        QDir().mkpath(path("temp"));
        main.owner = &owner;
        main.messageWindow = &window;
        main.rows = {"a", "b", "c"};
        state.TempFolder = path("temp") + "/";
        // 5000 bytes are shown as "4.88 KB" (5000 / 1024), and with 4000 packed bytes the data
        // space is 5000 - 4000 = 1000 bytes.
        state.CurrentArchivePath = writeFile("arch/test.Hox", QByteArray(5000, 'k'));
        state.CurrentArchiveTitle = "test.Hox";
        // 12000 original bytes give the extraction size "11.7 KB  (12000) bytes".
        state.TotalOriginalSize = 12000;
        state.TotalPackedSize = 4000;
        // The dialog shows these row texts as given, so the tests compare them unchanged.
        row.ratio = "67%";
        row.packed = "1.95 KB";
        row.savedSpace = "3.90 KB";
        row.share = "33.33%";
        row.created = "1/2/2003 4:05:06";
        row.added = "7/8/2009 10:11:12";
        row.offset = "123";
    }
    void TearDown() override
    {
        // Destroys the dialog first, so the event processing that follows handles whatever its
        // destruction posts before the modal answers are checked.
        dialog.reset();
        QApplication::processEvents();
        EXPECT_EQ(hoxtest::answerFailures(), "");
        TestEnv::TearDown();
    }
    // This run's own folder in the temp folder, relative to the test's folder.
    QString scratch() const { return ScratchFolder(state).mid(root().size() + 1); }
    // The entry's temporary copy, as the properties command extracts it.
    QString copyOf(const QString &name, const QByteArray &bytes)
    {
        // The row and the main list's selection carry the same name, so the dialog reads the copy
        // it expects.
        row.name = name;
        main.selected = name;
        return writeFile(scratch() + name, bytes);
    }
    FrmFileInfo &load(int rowNumber = 2)
    {
        // Constructing the dialog does all the loading; the row number appears in the ArchNum
        // field.
        dialog = std::make_unique<FrmFileInfo>(state, main, row, rowNumber, &owner);
        return *dialog;
    }
    void screenshots(const QString &name)
    {
        // The dialog is shown so each tab renders, and the first tab is selected again afterwards.
        dialog->show();
        const char *tabs[] = {"General", "Archive", "Other"};
        for (int i = 0; i < 3; ++i) {
            dialog->TabStrip->setCurrentIndex(i);
            hoxtest::screenshot(dialog.get(), "FrmFileInfo-" + name + "-" + tabs[i]);
        }
        dialog->TabStrip->setCurrentIndex(0);
    }

    ProgramState state;
    FakeArchiveWindow window{&state};
    FakeMainWindow main;
    QWidget owner;
    ListEntryRow row;
    std::unique_ptr<FrmFileInfo> dialog;
};

TEST_F(FileInfo, ATextEntryFillsEveryFieldWithoutPreviewAndDeletesTheCopy)
{
    // 2048 bytes give "2.00 KB  (2048) bytes" in the size field.
    const QString copy = copyOf("notes.txt", QByteArray(2048, 'x'));
    FrmFileInfo &d = load();
    ASSERT_TRUE(d.isLoaded());
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_EQ(d.windowTitle(), "File information (notes.txt)");
    const struct { QLineEdit *box; QString text; } fields[] = {
        {d.Info01, "notes.txt"}, {d.FileType, listentry::FileTypeOf("txt")},
        {d.Info02a, "2.00 KB  (2048) bytes"},
        {d.RatioS, "67%"}, {d.Info02, "1.95 KB"}, {d.SavedSpace, "3.90 KB"},
        {d.ImageType, "txt"}, {d.AddDateToArch, "7/8/2009 10:11:12"},
        {d.DateCreated, "1/2/2003 4:05:06"}, {d.Info05, "123"}, {d.PercentFile, "33.33%"},
        {d.ArchNum, "2"}, {d.ArchiveType, "Non-Compression archive"}, {d.ArchName, "test.Hox"},
        {d.FileNums, "3"}, {d.ArchiveSize, "4.88 KB"},
        {d.ArchDataSpace, "1000 bytes  (1000) bytes"},
        {d.ExtractionSize, "11.7 KB  (12000) bytes"}, {d.PicWidth, ""}, {d.PicHeight, ""},
    };
    for (const auto &f : fields)
        EXPECT_EQ(f.box->text(), f.text) << f.box->objectName().toStdString();
    // These fields hold machine-dependent paths, so they are only checked for being filled.
    for (QLineEdit *path : {d.Info03, d.Info04, d.AppLocation})
        EXPECT_FALSE(path->text().isEmpty()) << path->objectName().toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(main.calls, QStringList({"BusyLights", "ReadyLights"}));
    // A text file has no icon, so the icon box shows nothing but its background colour.
    EXPECT_EQ(d.pctIcon->canvas().toImage().pixelColor(1, 1),
              d.pctIcon->palette().color(QPalette::Window));
    screenshots("text");
}

TEST_F(FileInfo, APictureIsPreviewedFittedWithItsSizeInHundredthsOfAMillimetre)
{
    const QString copy = copyOf("photo.png", imageBytes(stripes(400, 200), "png"));
    FrmFileInfo &d = load();
    ASSERT_TRUE(d.isLoaded());
    // 400 / 96 inches times 2540 hundredths of a millimetre per inch is 10583.3, and for 200
    // pixels 5291.7, each rounded to the nearest unit.
    EXPECT_EQ(d.PicWidth->text(), "10583");  // 400 px at 96 dots per inch
    EXPECT_EQ(d.PicHeight->text(), "5292");
    EXPECT_EQ(d.ImageType->text(), "png");
    const QImage shown = d.PreviewImage->canvas().toImage();
    const int y = shown.height() / 2;
    EXPECT_EQ(shown.pixelColor(shown.width() / 2 - 20, y), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(shown.width() / 2 + 20, y), QColor(Qt::blue));
    // The picture keeps its 2:1 shape inside the box, so the corner is white margin; stretched, it
    // would be red.
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));  // fitted, not stretched
    EXPECT_FALSE(QFile::exists(copy));
    screenshots("picture");
}

TEST_F(FileInfo, AnIconFileShowsItsFirstIconInThePreview)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    copyOf("app.ico", imageBytes(icon, "ico"));
    FrmFileInfo &d = load();
    ASSERT_TRUE(d.isLoaded());
    // The icon box takes the icon's own 32 by 32 size.
    EXPECT_EQ(d.pctIcon->size(), QSize(32, 32));
    EXPECT_EQ(d.pctIcon->canvas().toImage().pixelColor(16, 16), QColor(Qt::green));
}

TEST_F(FileInfo, AMissingOrEmptyCopyIsReportedAndNoDialogShown)
{
    // A missing copy and an empty copy are both refused; an empty copy is left on disk.
    for (bool empty : {false, true}) {
        window.messages.clear();
        row.name = "gone.txt";
        main.selected = row.name;
        if (empty)
            writeFile(scratch() + "gone.txt", {});
        FrmFileInfo &d = load();
        EXPECT_FALSE(d.isLoaded());
        EXPECT_EQ(window.calls.last(), "ShowMessage(Sorry the file info could not be found.|0|0)");
        EXPECT_EQ(QFile::exists(ScratchFolder(state) + "gone.txt"), empty);  // not deleted
    }
    // A name that leads out of the temp folder never reads the file it names there.
    const QString outside = writeFile("outside.txt", "not the entry");
    row.name = "../outside.txt";
    main.selected = row.name;
    EXPECT_FALSE(load().isLoaded());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(FileInfo, ExtensionAndFileTypeFollowTheFileListsRule)
{
    // The extension follows the last dot and an unknown one becomes upper case plus " file"; a
    // name with no dot, or ending in one, has no extension and no type.
    const struct { const char *name, *extension; QString type; } cases[] = {
        {"report.final.doc", "doc", listentry::FileTypeOf("doc")},
        {"odd.qqzx", "qqzx", "QQZX file"},
        {"README", "No extension", ""},
        {"ends.", "No extension", ""},
    };
    for (const auto &c : cases) {
        copyOf(c.name, "data");
        FrmFileInfo &d = load();
        EXPECT_EQ(d.ImageType->text(), c.extension) << c.name;
        EXPECT_EQ(d.FileType->text(), c.type) << c.name;
    }
}

TEST_F(FileInfo, ArchiveKindsShowTheirTexts)
{
    // In the third case the swap flag wins over compression.
    const struct { int16_t compressed, encrypted, swap; const char *text; } cases[] = {
        {vbTrue, vbFalse, vbFalse, "Compression archive"},
        {vbFalse, vbTrue, vbFalse, "Algorithm encryption archive"},
        {vbTrue, vbFalse, vbTrue, "Swap archive"},
    };
    for (const auto &c : cases) {
        state.IsCompressed = c.compressed;
        state.IsEncrypted = c.encrypted;
        state.IsSwap = c.swap;
        copyOf("a.txt", "data");
        FrmFileInfo &d = load();
        EXPECT_EQ(d.ArchiveType->text(), c.text);
        EXPECT_FALSE(d.PicArchiveOpt->pixmap().isNull());
    }
}

TEST_F(FileInfo, LongPathsAreShownInTheirShortFormWhichIsThePathWhileItExists)
{
    // 30 characters are shown as they are, 31 in the short form: the path itself when it
    // exists, empty when not.
    const QString p30 = "/nonexistent/folder/abcde.Hoxx";
    const QString p31 = p30 + "y";
    ASSERT_EQ(p30.size(), 30);
    ASSERT_GT(state.CurrentArchivePath.size(), 31);
    const struct { QString path; QString shown; } cases[] = {
        {p30, p30}, {p31, ""}, {state.CurrentArchivePath, state.CurrentArchivePath},
    };
    for (const auto &c : cases) {
        state.CurrentArchivePath = c.path;
        copyOf("a.txt", "data");
        FrmFileInfo &d = load();
        EXPECT_EQ(d.Info04->text(), c.shown) << c.path.toStdString();
    }
}

TEST_F(FileInfo, DatesAreUtcWithoutLeadingZerosAndTheAccessDateHasNoTime)
{
    // 5 March 2001 9:07:02 UTC, accessed 1 January 2001 at midnight.
    setTimes(state.CurrentArchivePath, 978307200, 983783222);
    copyOf("a.txt", "data");
    FrmFileInfo &d = load();
    // Day, month and year, then hours, minutes and seconds, all without leading zeros.
    EXPECT_EQ(d.lblDate[1]->text(), "5/3/2001 9:7:2");
    EXPECT_EQ(d.lblDate[2]->text(), "1/1/2001");
    EXPECT_FALSE(d.lblDate[0]->text().isEmpty());
    // With the time requested, midnight is still written out as "0:0:0".
    EXPECT_EQ(FrmFileInfo::dateText(fs::FileTime::fromUnix(978307200).value(), true),
              "1/1/2001 0:0:0");
}

TEST_F(FileInfo, ASizeBeyondThirtyTwoBitsEndsTheFillingThereSilently)
{
    // Three billion is beyond 2147483647, the largest signed 32-bit value, so filling stops at the
    // extraction size and the fields after it stay empty; the copy is still deleted and the ready
    // lights come on once.
    state.TotalOriginalSize = 3e9;
    const QString copy = copyOf("a.txt", "data");
    FrmFileInfo &d = load();
    ASSERT_TRUE(d.isLoaded());
    EXPECT_EQ(window.messages, QStringList());
    EXPECT_FALSE(d.ArchDataSpace->text().isEmpty());
    EXPECT_EQ(d.ExtractionSize->text(), "");
    EXPECT_EQ(d.FileNums->text(), "");
    EXPECT_EQ(d.ArchiveType->text(), "");
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(main.readyLightsCount, 1);
}

TEST_F(FileInfo, APictureIsReadOnlyAsLargeAsItIsShown)
{
    // A large photograph is decoded at the size of the box.
    QSize natural;
    const QString photo = writeFile("big.jpg", imageBytes(stripes(3000, 2000), "jpg"));
    // 305 and 152 are the box size divided by 15; 3000 by 2000 fitted into them scales by
    // 152/2000, giving about 228 by 152.
    const QImage read = FrmFileInfo::readPicture(photo, QSize(4575, 2280), &natural);
    EXPECT_EQ(natural, QSize(3000, 2000));
    EXPECT_LE(read.width(), 305);
    EXPECT_LE(read.height(), 152);
    EXPECT_FALSE(read.isNull());

    // A header that claims 40,000 x 40,000 pixels over a few bytes of data: nothing is read,
    // nothing crashes, the dialog shows no preview.
    QByteArray png = imageBytes(stripes(8, 8), "png");
    // Each dimension is 0x00009C40 (40,000), big-endian.
    const char huge[] = {0, 0, char(0x9C), 0x40, 0, 0, char(0x9C), 0x40};
    // After the 8-byte signature and the 4-byte length, the chunk type runs from byte 12 to 15,
    // and the width and height are the first 8 data bytes, starting at byte 16.
    png.replace(16, 8, QByteArray(huge, 8));
    // The CRC covers the 4 type bytes and the 13 data bytes (bytes 12 to 28) and is stored
    // big-endian at bytes 29 to 32; without it the decoder would reject the header before seeing
    // its size.
    const quint32 crc = crc32(png.mid(12, 17));
    const char crcBytes[] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.replace(29, 4, QByteArray(crcBytes, 4));
    copyOf("hostile.png", png);
    FrmFileInfo &d = load();
    ASSERT_TRUE(d.isLoaded());
    EXPECT_EQ(d.PicWidth->text(), "");
    EXPECT_EQ(window.messages, QStringList());
}

TEST_F(FileInfo, TabsShowTheirFramesAndOkDeletesTheCopyAgain)
{
    copyOf("a.txt", "data");
    FrmFileInfo &d = load();
    d.show();
    // Tab 1 shows Frame2, tab 2 Frame5 and tab 0 Frame3, and exactly one frame is visible at a
    // time.
    const struct { int tab; QWidget *shown; } cases[] = {
        {1, d.Frame2}, {2, d.Frame5}, {0, d.Frame3},
    };
    for (const auto &c : cases) {
        d.TabStrip->setCurrentIndex(c.tab);
        for (QWidget *frame : {(QWidget *)d.Frame3, (QWidget *)d.Frame2, (QWidget *)d.Frame5})
            EXPECT_EQ(frame->isVisible(), frame == c.shown) << c.tab;
    }
    // A copy written while the dialog is open is deleted again when OK is clicked.
    const QString again = writeFile(scratch() + "a.txt", "written meanwhile");
    d.OK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(again));
}

TEST_F(FileInfo, TheCaptionsOfATabShareOneFontInWhichEachFits)
{
    copyOf("a.txt", "data");
    FrmFileInfo &d = load();
    const struct { const char *tab; QList<QWidget *> frames; } tabs[] = {
        {"General", {d.Frame3}}, {"Archive", {d.Frame2, d.Frame4}}, {"Other", {d.Frame5}},
    };
    for (const auto &tab : tabs) {
        SCOPED_TRACE(tab.tab);
        QList<QLabel *> captions;
        for (QWidget *frame : tab.frames) {
            // Captions are the frame's direct-child labels ending in a colon; the Archive tab
            // gathers them from two frames.
            for (QLabel *label : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                if (label->text().endsWith(':'))
                    captions << label;
            }
        }
        // At least two captions are needed for the shared-font check to compare anything.
        ASSERT_GE(captions.size(), 2);
        for (const QLabel *label : captions) {
            EXPECT_EQ(label->font(), captions.first()->font()) << label->text().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
    }
}

}  // namespace
