#pragma once

#include "archive/ArchiveWindow.h"

#include <QDialog>
#include <QImage>
#include <QSize>

class MainWindowServices;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
struct ProgramState;
namespace ui {
class PictureBox;
}

// "File information": the properties of the selected entry, read from its temporary copy in the
// temp folder and its list row, of the open archive, and a preview when the entry is an icon or
// a picture. The constructor is the load: it fills every field and deletes the copy; when the
// copy is missing or empty it says so and the dialog is not shown (isLoaded() is false).
class FrmFileInfo : public QDialog {
    Q_OBJECT
public:
    // `row` is the selected row of the file list, `rowNumber` its place there counted from 1.
    FrmFileInfo(ProgramState &state, MainWindowServices &main, const ListEntryRow &row,
                int rowNumber, QWidget *owner);

    bool isLoaded() const { return loaded_; }

    // The picture of a file as the preview reads it: no larger than `fitTwips` (its side's
    // proportions kept); its natural size in `natural`. A null image when the file is no
    // picture or cannot be read within Qt's allocation limit.
    static QImage readPicture(const QString &path, QSize fitTwips, QSize *natural);
    // The first icon an icon or cursor file holds; a null image for any other file.
    static QImage firstIcon(const QString &path);
    // D/M/YYYY H:M:S of a FILETIME in UTC, without leading zeros; only the date with !withTime.
    static QString dateText(uint64_t fileTime, bool withTime);

    QTabBar *TabStrip;
    QGroupBox *Frame3, *Frame2, *Frame4, *Frame5, *Frame30, *Frame1;
    ui::PictureBox *PictImage, *pctIcon, *PreviewImage;
    QLabel *PicArchiveOpt, *Label1;
    QLabel *lblDate[3];
    QLineEdit *Info01, *FileType, *Info02a, *RatioS, *Info02, *SavedSpace, *ImageType;
    QLineEdit *AddDateToArch, *DateCreated, *Info04, *Info05, *PercentFile, *ArchNum;
    QLineEdit *ArchiveType, *ArchName, *FileNums, *Info03, *ArchiveSize, *ArchDataSpace;
    QLineEdit *ExtractionSize, *AppLocation;
    QLineEdit *PicWidth, *PicHeight;
    QPushButton *OK;

private:
    void createControls();
    void createGeneralTab();
    void createArchiveTab();
    void createOtherTab();
    void Form_Load();
    void FillFileInfo();
    void fillEntryFields();
    void fillArchiveFields();
    void fillPicture();
    void TabStrip_Click();
    void OK_Click();
    void deleteCopy();

    ProgramState &state_;
    MainWindowServices &main_;
    ListEntryRow row_;
    int rowNumber_;
    QString copyPath_;
    bool loaded_ = true;
};
