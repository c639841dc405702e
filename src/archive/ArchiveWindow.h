#pragma once

#include "common/StatusLights.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>

// The archive engine's contract with the main window. The engine (KvlOpen, KvlValid, ChkFile,
// KvlCreate, KvlAdd, KvlExtract, the codecs) reaches the window only through these operations;
// frmMain implements them, the engine's tests use a recording fake.

// The two image lists of the tool images.
enum class PictureList { ImageList, ImageListGray };

// Message box codes the engine passes (the full sets belong to the message box).
enum MessageButtonsCode : int { mbOk = 0, mbOkCancel = 1, mbYesNo = 2 };
enum MessageIconCode : int { miError = 0, miQuestion = 1, miInformation = 3 };

// One row of ListFiles as AddListEntry builds it: the entry name with its icon, then the ten
// sub-items in column order after "Filename".
struct ListEntryRow {
    QString name;              // the text the stored name shows
    QByteArray storedName;     // the name's bytes as its record stores them; finds the entry
    int icon = 36;             // FilePics picture, large and small icon
    QString fileType;          // "File type"
    QString size;              // "Size"
    QString ratio;             // "Ratio", e.g. "67%"
    QString packed;            // "Packed"
    QString savedSpace;        // "Saved Space"
    int savedSpaceIcon = 68;   // FilePics picture of the "Saved Space" sub-item
    QString share;             // "% Of archive", e.g. "33.33%"
    QString created;           // "Created"
    QString added;             // "Added"
    QString offset;            // "Offset": the data position
    QString fileNumber;        // "File number": rows in the list once this one was added

    QStringList subItems() const
    {
        return {fileType, size, ratio, packed, savedSpace, share, created, added, offset,
                fileNumber};
    }
};

// One listed record as the listing read and checked it. The window may keep the record's bytes
// and build the row's texts (listentry::BuildRow) only when they are shown: nothing in that
// building can fail any more.
struct ListEntryRecord {
    QByteArrayView bytes;      // the record as stored: two numbers, four texts ending in 0x00
    qint64 archiveLength = 1;  // the archive's length when it was listed, not 0
    QString fileType;          // "File type", looked up while listing
};

// The busy window frmBusy as the engine writes it. The engine never shows or closes it; the
// commands do. Writing any of these creates the window hidden when it does not exist yet.
class BusyProgress {
public:
    virtual ~BusyProgress() = default;

    virtual void SetBusyStepText(const QString &text) = 0;  // lblFile
    virtual void SetBusyProgressMax(int max) = 0;           // prgFile.Max
    virtual void SetBusyProgressValue(int value) = 0;       // prgFile.Value (redraws the bar)
    virtual int BusyProgressValue() const = 0;               // prgFile.Value as last set
    virtual void RepaintBusy() = 0;                          // frmBusy.Refresh
    // ViewPic1 := ImageList picture n (8 plain, 9 compressed, 13 encrypted, 14 swap).
    virtual void SetBusyPicture(int imageListPicture) = 0;
    // A batch of many short steps starts: the busy window may paint its changes at a steady
    // rate instead of each at once, until it is closed.
    virtual void PaceBusyRepaints() {}
};

class ArchiveWindow : public virtual StatusLights, public BusyProgress {
public:
    // Modal message box; returns when it closes. The engine never reads the answer.
    virtual void ShowMessage(const QString &message, int buttons, int icon) = 0;

    // The no-archive state: CurrentArchivePath and the dialog's file name empty, the no-archive
    // hint, AddPic/ExtractPic/FileInfoPic/CompressPic off with their grey pictures, the list
    // emptied, SetMenusNoArchive. Title, lights and kind flags stay.
    virtual void ResetToNoArchive() = 0;
    // The same, except that CompressPic keeps its state and picture (KvlOpen's access failure).
    virtual void ResetToNoArchiveKeepCompressPic() = 0;

    // ExtractPic, FileInfoPic and AddPic enabled with their ImageList pictures.
    virtual void EnableArchiveTools() = 0;

    // ShowArchiveKind's window side: CompressPic and the menu item Click232
    // "C&ompression options...".
    virtual void SetCompressPic(bool enabled, PictureList list, int picture) = 0;
    virtual void SetCompressionMenuEnabled(bool enabled) = 0;

    // ListFiles. AppendListRow must stay cheap for 100,000 rows (no re-sort or re-layout per row).
    virtual void ClearList() = 0;
    virtual void AppendListRow(const ListEntryRow &row) = 0;
    // A listed record's row, as AppendListRow of its built row with the row count once it is
    // added as its file number; a window may build the texts later (the default builds them now).
    virtual void AppendListRecord(const ListEntryRecord &record);
    virtual int ListRowCount() const = 0;

    // Called after every appended row.
    virtual void SetMenusFilesPresent() = 0;
    virtual void ShowArchiveStatus() = 0;
};
