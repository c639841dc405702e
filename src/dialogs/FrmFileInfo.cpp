/*
 * Shows facts about one listed archive entry and about the open archive on three tabs, whose group
 * boxes share one place and are shown one at a time. It works from the entry's copy in the scratch
 * folder: Form_Load checks that the copy has data, draws its icon, and reads the first image of an
 * ico or cur file. FillFileInfo then fills the entry, archive and picture fields and deletes the
 * copy. The entry's figures come ready-formatted from the list row, while the archive's size and
 * dates come from a find-data record of the archive file. When the copy is missing or reading it
 * throws, loaded_ becomes false.
 */
#include "FrmFileInfo.h"

#include "archive/KvlSupport.h"
#include "archive/ListEntry.h"
#include "common/Art.h"
#include "common/MainMod.h"
#include "common/MainModPictures.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/SettingsFile.h"
#include "common/mdbMsgBox.h"
#include "platform/fs/FindData.h"
#include "platform/pathname/PathName.h"
#include "platform/ui/Accessible.h"
#include "platform/ui/Colours.h"
#include "platform/ui/FitFont.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Twips.h"
#include "platform/vb/Convert.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <cmath>
#include <exception>

using ui::twipsRect;

namespace {

// The place all three tab frames share; its top also tells ui::fitTabStrip where the frames start.
const QRect frameRect = twipsRect(360, 720, 5055, 5175);
// Row r of a frame starts at 300 + r × 345 twips: row 12 starts at 4440, and its 300-twip box ends
// at 4740, inside the frame's 5175.
constexpr int rowHeight = 345;

// A path longer than 30 characters in its short form.
// Shown readable: a byte of the path that is not UTF-8 as U+FFFD.
QString shortWhenLong(const QString &path)
{
    return pathname::readable(path.size() > 30 ? GetShortName(path) : path);
}

// FormatByteSize(n) & "  (" & n & ") bytes", for a size that must fit 32 bits.
QString sizeText(double bytes)
{
    // Takes a double so callers can pass the difference of two sizes, such as the archive's length
    // less the packed total.
    return listentry::SizeText(vb::clng(bytes));
}

// Read-only, in the button-face colours that every field on these tabs has.
QLineEdit *lockedBox(QWidget *parent, QRect place)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    colours.setColor(QPalette::Text, colours.color(QPalette::ButtonText));
    box->setPalette(colours);
    box->setGeometry(place);
    return box;
}

// The captions of the rows of these frames (their labels of a text ending in ":"), which share
// one font.
QList<QLabel *> captionsIn(std::initializer_list<QWidget *> frames)
{
    // Only direct children whose text ends in ":" count. The extraction caption ends in ":" and is
    // included; Label1 ends in "." and the date labels hold numbers, so they are left out.
    QList<QLabel *> captions;
    for (QWidget *frame : frames) {
        for (QLabel *label : frame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->text().endsWith(':'))
                captions << label;
        }
    }
    return captions;
}

// A label and its locked box on row `row` of a frame; the label starts at `left` twips.
QLineEdit *field(QWidget *frame, int row, const QString &label, int left = 120,
                 const char *name = nullptr)
{
    // The caption runs from `left` to 2010 twips. The box runs from 2040 to 2040 + 2895 = 4935,
    // inside the frame's 5055; for example, row 2 starts at 990.
    const int top = 300 + row * rowHeight;
    auto *caption = new QLabel(label, frame);
    caption->setGeometry(twipsRect(left, top + 30, 2010 - left, 255));
    QLineEdit *box = lockedBox(frame, twipsRect(2040, top, 2895, 300));
    ui::nameByLabel(box, caption);
    if (name)
        box->setObjectName(name);
    return box;
}

// A size in pixels in HiMetric units, as HiMetricSize gives it for a picture of that size
// (without making the picture).
QSize hiMetricOf(QSize pixels)
{
    // There are 2540 HiMetric units to an inch at 96 pixels to the inch, so 96 px gives 2540 and
    // 100 px gives round(2645.83) = 2646.
    return QSize(int(std::lround(pixels.width() * 2540.0 / 96)),
                 int(std::lround(pixels.height() * 2540.0 / 96)));
}

QLabel *redLabel(QLabel *label)
{
    // Returns the label, so a call can chain on it as the extraction caption's does.
    ui::setRedText(*label);
    return label;
}

}  // namespace

FrmFileInfo::FrmFileInfo(ProgramState &state, MainWindowServices &main, const ListEntryRow &row,
                         int rowNumber, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      state_(state), main_(main), row_(row), rowNumber_(rowNumber)
{
    // The controls exist before Form_Load fills them, and the texts are fitted after. A failed
    // load still leaves the dialog built.
    setObjectName("FrmFileInfo");
    createControls();
    Form_Load();
    ui::fitWindowTexts(*this);
}

void FrmFileInfo::createControls()
{
    setWindowTitle("File information");
    // The tabs' pages not shown are not there for a screen reader either.
    ui::exposeAs(this, QAccessible::Dialog);
    // Leaves the frame allowance out of the 5790-twip width.
    setFixedSize(ui::twipsToPixels(5790 - ui::frameAllowanceWidthTwips), ui::twipsToPixels(6540));
    TabStrip = new QTabBar(this);
    TabStrip->setObjectName("TabStrip");
    TabStrip->setDrawBase(true);
    TabStrip->setGeometry(twipsRect(120, 240, 5535, 360));
    for (const char *caption : {"General", "Archive", "Other..."})
        TabStrip->addTab(caption);
    // A framed, empty label set behind everything, so the tab frames draw on top of it as the
    // tab's page.
    auto *page = new QLabel(this);
    page->setFrameShape(QFrame::StyledPanel);
    page->setGeometry(twipsRect(120, 585, 5535, 5430));
    page->lower();
    ui::fitTabStrip(*TabStrip, *page, frameRect.top());
    // All three tabs are built; the Archive and Other tabs hide their frames at the end, so
    // General shows first.
    createGeneralTab();
    createArchiveTab();
    createOtherTab();
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    OK->setGeometry(twipsRect(4560, 6090, 1095, 375));
    // TabStrip_Click reads the current index itself, so the signals' arguments are unused, and a
    // second call for the same tab only shows the same frame again.
    connect(TabStrip, &QTabBar::currentChanged, this, &FrmFileInfo::TabStrip_Click);
    connect(TabStrip, &QTabBar::tabBarClicked, this, &FrmFileInfo::TabStrip_Click);
    connect(OK, &QPushButton::clicked, this, &FrmFileInfo::OK_Click);
    ui::centreOnScreen(*this);
}

void FrmFileInfo::createGeneralTab()
{
    Frame3 = new QGroupBox("General", this);
    Frame3->setObjectName("Frame3");
    Frame3->setGeometry(frameRect);
    PictImage = new ui::PictureBox(Frame3);
    PictImage->setObjectName("PictImage");
    PictImage->setGeometry(twipsRect(120, 300, 615, 615));
    // The first two rows start at 840 twips, to the right of the 615-twip icon that ends at 735.
    Info01 = field(Frame3, 0, "File name:", 840, "Info01");
    FileType = field(Frame3, 1, "File type:", 840, "FileType");
    Info02a = field(Frame3, 2, "Size:", 120, "Info02a");
    RatioS = field(Frame3, 3, "Ratio:", 120, "RatioS");
    Info02 = field(Frame3, 4, "Packed Size:", 120, "Info02");
    SavedSpace = field(Frame3, 5, "Saved Space:", 120, "SavedSpace");
    ImageType = field(Frame3, 6, "File extension:", 120, "ImageType");
    AddDateToArch = field(Frame3, 7, "Added to archive:", 120, "AddDateToArch");
    DateCreated = field(Frame3, 8, "Date created:", 120, "DateCreated");
    Info04 = field(Frame3, 9, "File extracted from:", 120, "Info04");
    Info05 = field(Frame3, 10, "Offset:", 120, "Info05");
    PercentFile = field(Frame3, 11, "Percent of archive:", 120, "PercentFile");
    ArchNum = field(Frame3, 12, "Sel file number:", 120, "ArchNum");
    ui::fitLabelsFont(captionsIn({Frame3}));
}

void FrmFileInfo::createArchiveTab()
{
    Frame2 = new QGroupBox("Archive properties", this);
    Frame2->setObjectName("Frame2");
    Frame2->setGeometry(frameRect);
    PicArchiveOpt = new QLabel(Frame2);
    PicArchiveOpt->setObjectName("PicArchiveOpt");
    PicArchiveOpt->setGeometry(twipsRect(120, 300, 480, 480));
    ArchiveType = field(Frame2, 0, "Archive type:", 720, "ArchiveType");
    ArchName = field(Frame2, 1, "Archive name:", 720, "ArchName");
    FileNums = field(Frame2, 2, "Files in archive:", 120, "FileNums");
    Info03 = field(Frame2, 3, "Temp path:", 120, "Info03");
    ArchiveSize = field(Frame2, 4, "Archive size (Format):", 120, "ArchiveSize");
    ArchDataSpace = field(Frame2, 5, "Archive Data space:", 120, "ArchDataSpace");
    // The data-space caption is found by its text among Frame2's labels and turned red.
    for (QLabel *label : Frame2->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == "Archive Data space:")
            redLabel(label);
    }
    // The caption spans the frame's width on row 6 and its box sits alone on row 7, below it.
    auto *extraction = new QLabel("Space requried for all file(s) to be extracted:", Frame2);
    redLabel(extraction)->setGeometry(twipsRect(120, 300 + 6 * rowHeight + 30, 4815, 255));
    ExtractionSize = lockedBox(Frame2, twipsRect(2040, 300 + 7 * rowHeight, 2895, 300));
    ExtractionSize->setObjectName("ExtractionSize");
    ui::nameByLabel(ExtractionSize, extraction);
    AppLocation = field(Frame2, 8, "Application path:", 120, "AppLocation");

    Frame4 = new QGroupBox("Dates", Frame2);
    Frame4->setObjectName("Frame4");
    // Starts at 300 + 9 × 345 + 60 = 3465 twips and ends at 4845, inside the frame.
    Frame4->setGeometry(twipsRect(120, 300 + 9 * rowHeight + 60, 4815, 1380));
    const char *captions[] = {"Archive created:", "Archive last modified:", "Archive accessed:"};
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(captions[i], Frame4);
        caption->setGeometry(twipsRect(120, 330 + i * 330, 1890, 255));
        // Placeholder text until fillArchiveFields writes the archive's dates.
        lblDate[i] = new QLabel("00/00/0000 00:00:00", Frame4);
        lblDate[i]->setObjectName(QString("lblDate%1").arg(i));
        lblDate[i]->setFrameShape(QFrame::Box);
        lblDate[i]->setGeometry(twipsRect(2040, 300 + i * 330, 2655, 285));
    }
    // Frame4's captions share a font with Frame2's, since both lists are fitted together.
    ui::fitLabelsFont(captionsIn({Frame2, Frame4}));
    // Hidden until its tab is chosen.
    Frame2->hide();
}

void FrmFileInfo::createOtherTab()
{
    Frame5 = new QGroupBox("Icon and picture properties", this);
    Frame5->setObjectName("Frame5");
    Frame5->setGeometry(frameRect);
    Frame30 = new QGroupBox("Preview", Frame5);
    Frame30->setGeometry(twipsRect(120, 300, 1335, 1335));
    pctIcon = new ui::PictureBox(Frame30);
    pctIcon->setObjectName("pctIcon");
    pctIcon->setGeometry(twipsRect(120, 300, 960, 960));
    Label1 = new QLabel(
        "If this file is an icon format file then this preview will view the icon. This also "
        "will happen if the file specified it an excutable. In some cases this icon may not "
        "appear, this is because the file may open with a program and this icon view does not "
        "support this option.",
        Frame5);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(twipsRect(1560, 300, 3375, 1335));
    // Fitted on its own, since its text does not end in ":".
    ui::fitLabelsFont({Label1});
    // Row 4 starts at 1680 twips, below the Preview frame, which ends at 300 + 1335 = 1635.
    PicWidth = field(Frame5, 4, "Width:", 120, "PicWidth");
    PicHeight = field(Frame5, 5, "Hight:", 120, "PicHeight");
    ui::fitLabelsFont(captionsIn({Frame5}));
    Frame1 = new QGroupBox("Picture preview / properties", Frame5);
    // Starts at row 6, 2370 twips, and is 2700 tall, ending at 5070 inside the frame.
    Frame1->setGeometry(twipsRect(120, 300 + 6 * rowHeight, 4815, 2700));
    PreviewImage = new ui::PictureBox(Frame1);
    PreviewImage->setObjectName("PreviewImage");
    // The widget fills its own white background, so the part of the box the fitted picture leaves
    // empty shows white.
    QPalette white = PreviewImage->palette();
    white.setColor(QPalette::Window, Qt::white);
    PreviewImage->setPalette(white);
    PreviewImage->setAutoFillBackground(true);
    PreviewImage->setGeometry(twipsRect(120, 300, 4575, 2280));
    // Hidden until its tab is chosen.
    Frame5->hide();
}

void FrmFileInfo::Form_Load()
{
    main_.BusyLights();
    try {
        // If ScratchFolder raises an error, copyPath_ is left empty.
        copyPath_ = ScratchFolder(state_) + row_.name;
    } catch (const vb::Error &) {
        vb::noteSwallowed(__func__);
        copyPath_.clear();
    }
    // A name that is no plain file name was never extracted: it would name a file elsewhere.
    if (!kvlsupport::EntryName(row_.name).isPlain() || !FileHasData(copyPath_)) {
        main_.ShowMessage("Sorry the file info could not be found.", msgbox::OK,
                                      msgbox::IconError);
        loaded_ = false;
        return;
    }
    try {
        // The icon and the drawn file icon are read before FillFileInfo, because FillFileInfo
        // deletes the copy at its end.
        const QImage icon = firstIcon(copyPath_);
        DrawFileIcon(copyPath_, *PictImage);
        FillFileInfo();
        if (!icon.isNull()) {
            // The box takes the icon's own pixel size, and the picture is painted at 0,0 with that
            // size in twips, so the icon shows unscaled.
            pctIcon->resize(icon.size());
            pctIcon->cls();
            pctIcon->paintPicture(QPixmap::fromImage(icon), 0, 0,
                                  ui::pixelsToTwips(icon.width()),
                                  ui::pixelsToTwips(icon.height()));
            pctIcon->update();
        }
    } catch (const std::exception &) {
        // Catches what the icon reading and drawing throw, since FillFileInfo catches its own.
        // Here the copy is deleted and loaded_ is set false.
        vb::noteSwallowed(__func__);
        main_.ShowMessage("Sorry the file info could not be found.", msgbox::OK,
                                      msgbox::IconError);
        deleteCopy();
        loaded_ = false;
    }
}

void FrmFileInfo::FillFileInfo()
{
    // The three steps run in order, and an exception skips the rest: a failure in
    // fillArchiveFields leaves the preview empty. The lights and the deletion of the copy follow
    // either way.
    try {
        fillEntryFields();
        fillArchiveFields();
        fillPicture();
    } catch (const std::exception &) {
        vb::noteSwallowed(__func__);
    }
    main_.ReadyLights();
    deleteCopy();
}

void FrmFileInfo::fillEntryFields()
{
    setWindowTitle("File information (" + row_.name + ")");
    Info01->setText(row_.name);
    RatioS->setText(row_.ratio);
    Info02->setText(row_.packed);
    // The size is the copy's length on disk; the other figures are the row's texts.
    Info02a->setText(sizeText(double(QFileInfo(copyPath_).size())));
    DateCreated->setText(row_.created);
    Info03->setText(shortWhenLong(state_.TempFolder));
    Info04->setText(shortWhenLong(state_.CurrentArchivePath));
    AppLocation->setText(shortWhenLong(settings::ProgramFolder()));
    Info05->setText(row_.offset);
    ArchNum->setText(QString::number(rowNumber_));
    PercentFile->setText(row_.share);
    AddDateToArch->setText(row_.added);
    SavedSpace->setText(row_.savedSpace);
}

void FrmFileInfo::fillArchiveFields()
{
    const fs::FindData record = fs::findFileData(state_.CurrentArchivePath);
    const double length = double(record.size());
    ArchiveSize->setText(FormatByteSize(vb::clng(length)));
    // The data space is the archive's length less the packed total, e.g. 10000 − 9200 = 800 bytes.
    ArchDataSpace->setText(sizeText(length - state_.TotalPackedSize));
    ExtractionSize->setText(sizeText(state_.TotalOriginalSize));
    FileNums->setText(QString::number(main_.listCount()));
    ArchName->setText(state_.CurrentArchiveTitle);

    int kind = 0;
    const char *types[] = {"Non-Compression archive", "Compression archive",
                           "Algorithm encryption archive", "Swap archive"};
    // Later checks win: encrypted outranks compressed, and swap outranks both. A compressed,
    // encrypted archive gives 2. The index picks both the picture and the text.
    if (state_.IsCompressed == vbTrue)
        kind = 1;
    if (state_.IsEncrypted == vbTrue)
        kind = 2;
    if (state_.IsSwap == vbTrue)
        kind = 3;
    PicArchiveOpt->setPixmap(art::ArchiveKind(kind));
    ArchiveType->setText(types[kind]);

    // Creation and last write show the time as well; last access shows the date only.
    lblDate[0]->setText(dateText(record.ftCreationTime.value(), true));
    lblDate[1]->setText(dateText(record.ftLastWriteTime.value(), true));
    lblDate[2]->setText(dateText(record.ftLastAccessTime.value(), false));

    const QString extension = listentry::ExtensionOf(row_.name);
    // With no extension, the file type box keeps its text and the extension box says "No
    // extension".
    if (!extension.isEmpty())
        FileType->setText(listentry::FileTypeOf(extension));
    ImageType->setText(extension.isEmpty() ? QString("No extension") : extension);
}

void FrmFileInfo::fillPicture()
{
    QSize natural;
    const QSize box(PreviewImage->widthTwips(), PreviewImage->heightTwips());
    // The picture is read at most at the box's size, while `natural` keeps its full size in
    // pixels.
    const QImage picture = readPicture(copyPath_, box, &natural);
    if (picture.isNull())
        return;  // no picture: the preview and its size stay empty
    // The picture read at its shown size stands for the whole one: same place, same size.
    const QSize hiMetric = hiMetricOf(natural);
    const QRect place = FitPictureGeometry(box, hiMetric);
    PreviewImage->paintPicture(QPixmap::fromImage(picture), place.x(), place.y(), place.width(),
                               place.height());
    PreviewImage->update();
    // The boxes show HiMetric units, not pixels: a 192 × 96 px picture shows 5080 and 2540.
    PicWidth->setText(QString::number(hiMetric.width()));
    PicHeight->setText(QString::number(hiMetric.height()));
}

QImage FrmFileInfo::readPicture(const QString &path, QSize fitTwips, QSize *natural)
{
    // The format comes from the file's content, not its extension.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // An unreadable or empty size returns a null image and leaves *natural untouched.
    if (!size.isValid() || size.isEmpty())
        return {};
    *natural = size;
    const QSize fit(std::max(1, ui::twipsToPixels(fitTwips.width())),
                    std::max(1, ui::twipsToPixels(fitTwips.height())));
    // The picture is only ever scaled down, e.g. 2000 × 1000 into a 300 × 150 fit gives 300 × 150.
    // expandedTo keeps a thin side from reaching 0: 3000 × 1 gives 300 × 1.
    if (size.width() > fit.width() || size.height() > fit.height())
        reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

QImage FrmFileInfo::firstIcon(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // Only icon and cursor files by content count; for any other file, no icon is previewed.
    if (format != "ico" && format != "cur")
        return {};
    return reader.read();
}

QString FrmFileInfo::dateText(uint64_t fileTime, bool withTime)
{
    fs::SystemTime st;
    if (!fs::fileTimeToSystemTime(fs::FileTime::fromValue(fileTime), st))
        return {};
    // Day, month, year, with no zero padding: day 5 shows as 5, and hour 9, minute 7 show as 9:7.
    // A time that does not convert gives empty text.
    QString text = QString("%1/%2/%3").arg(st.wDay).arg(st.wMonth).arg(st.wYear);
    if (withTime)
        text += QString(" %1:%2:%3").arg(st.wHour).arg(st.wMinute).arg(st.wSecond);
    return text;
}

void FrmFileInfo::TabStrip_Click()
{
    const QString caption = TabStrip->tabText(TabStrip->currentIndex());
    const struct { const char *caption; QWidget *frame; } tabs[] = {
        {"General", Frame3}, {"Archive", Frame2}, {"Other...", Frame5},
    };
    bool known = false;
    // A caption that matches none of the tabs leaves the frames as they are; otherwise exactly one
    // frame is shown.
    for (const auto &t : tabs)
        known = known || caption == t.caption;
    if (!known)
        return;
    for (const auto &t : tabs)
        t.frame->setVisible(caption == t.caption);
}

void FrmFileInfo::OK_Click()
{
    accept();
    // deleteCopy runs again here; after a full load, FillFileInfo has already called it once.
    deleteCopy();
}

void FrmFileInfo::deleteCopy()
{
    // copyPath_ is not passed: the call gets only the program state and the main window's
    // services.
    DeleteSelectedTempCopy(state_, main_);
}
