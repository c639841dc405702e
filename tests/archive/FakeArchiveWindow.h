/*
 * Test double of the archive main window: every override updates a field that mirrors the window's
 * state and, except for the progress calls, appends a short readable entry to calls, so a test can
 * check both the order of the engine's calls and what they leave behind. Progress settings land in
 * progressMax, progressValue and progressValues whatever recordProgress says. The two reset calls
 * share reset(), which also empties the program state's current archive path when a state was
 * given.
 */
#pragma once

#include "archive/ArchiveWindow.h"
#include "common/ProgramState.h"

#include <QString>
#include <QStringList>
#include <vector>

// A main window that records every call of the engine in order, so a test reads like the
// sequence it checks:
//   EXPECT_EQ(win.calls, (QStringList{"ClearList", "ResetToNoArchive",
//                                     "ShowMessage(Empty archive!|0|3)"}));
// Busy-window progress values are recorded apart (progressValues) to keep `calls` readable;
// set recordProgress to see them in `calls` too.
class FakeArchiveWindow : public ArchiveWindow {
public:
    // Without a state, the resets leave program state alone; with one, they clear its current
    // archive path.
    explicit FakeArchiveWindow(ProgramState *state = nullptr) : state_(state) {}

    QStringList calls;
    std::vector<ListEntryRow> rows;
    std::vector<int> progressValues;
    bool recordProgress = false;

    // Window state the calls leave behind.
    bool compressPicEnabled = false;
    // These defaults are the values ResetToNoArchive restores: the grey picture list and picture
    // 9.
    PictureList compressPicList = PictureList::ImageListGray;
    int compressPicPicture = 9;
    bool compressionMenuEnabled = false;
    bool toolsEnabled = false;
    int busyPicture = 0;
    int progressMax = 100;
    int progressValue = 0;
    QString stepText;
    int busyLightsCount = 0;
    int readyLightsCount = 0;
    int filesPresentCount = 0;
    int archiveStatusCount = 0;
    QStringList messages;

    // Calls other than the per-row pair SetMenusFilesPresent / ShowArchiveStatus.
    QStringList callsWithoutRowFollowUps() const
    {
        QStringList out;
        for (const QString &c : calls) {
            if (c != "SetMenusFilesPresent" && c != "ShowArchiveStatus")
                out << c;
        }
        return out;
    }

    void BusyLights() override { ++busyLightsCount; calls << "BusyLights"; }
    void ReadyLights() override { ++readyLightsCount; calls << "ReadyLights"; }

    void SetBusyStepText(const QString &text) override
    {
        stepText = text;
        calls << "Step(" + text + ")";
    }
    void SetBusyProgressMax(int max) override
    {
        progressMax = max;
        if (recordProgress)
            calls << QString("ProgressMax(%1)").arg(max);
    }
    void SetBusyProgressValue(int value) override
    {
        progressValue = value;
        // Every value is kept, even when recordProgress is off, so a test can compare the whole
        // progress sequence.
        progressValues.push_back(value);
        if (recordProgress)
            calls << QString("Progress(%1)").arg(value);
    }
    // Returns the last value set, so engine code that reads the progress back sees its own writes.
    int BusyProgressValue() const override { return progressValue; }
    void RepaintBusy() override
    {
        if (recordProgress)
            calls << "RepaintBusy";
    }
    void SetBusyPicture(int picture) override
    {
        busyPicture = picture;
        calls << QString("BusyPicture(%1)").arg(picture);
    }

    void ShowMessage(const QString &message, int buttons, int icon) override
    {
        messages << message;
        // Entries read "ShowMessage(text|buttons|icon)", with the buttons and the icon as numbers.
        calls << QString("ShowMessage(%1|%2|%3)").arg(message).arg(buttons).arg(icon);
    }

    // This reset also greys the compress picture, while the Keep variant below leaves it as it
    // was.
    void ResetToNoArchive() override
    {
        reset();
        compressPicEnabled = false;
        compressPicList = PictureList::ImageListGray;
        compressPicPicture = 9;
        calls << "ResetToNoArchive";
    }
    void ResetToNoArchiveKeepCompressPic() override
    {
        reset();
        calls << "ResetToNoArchiveKeepCompressPic";
    }
    void EnableArchiveTools() override
    {
        toolsEnabled = true;
        calls << "EnableArchiveTools";
    }
    void SetCompressPic(bool enabled, PictureList list, int picture) override
    {
        compressPicEnabled = enabled;
        compressPicList = list;
        compressPicPicture = picture;
        // Entries read like "CompressPic(on|ImageList|9)"; any list other than ImageList is
        // written as ImageListGray.
        calls << QString("CompressPic(%1|%2|%3)")
                     .arg(enabled ? "on" : "off")
                     .arg(list == PictureList::ImageList ? "ImageList" : "ImageListGray")
                     .arg(picture);
    }
    void SetCompressionMenuEnabled(bool enabled) override
    {
        compressionMenuEnabled = enabled;
        calls << QString("CompressionMenu(%1)").arg(enabled ? "on" : "off");
    }

    void ClearList() override
    {
        rows.clear();
        calls << "ClearList";
    }
    void AppendListRow(const ListEntryRow &row) override
    {
        rows.push_back(row);
        calls << "AppendListRow(" + row.name + ")";
    }
    // The count follows rows, which ClearList and both resets empty.
    int ListRowCount() const override { return int(rows.size()); }
    void SetMenusFilesPresent() override
    {
        ++filesPresentCount;
        calls << "SetMenusFilesPresent";
    }
    void ShowArchiveStatus() override
    {
        ++archiveStatusCount;
        calls << "ShowArchiveStatus";
    }

private:
    ProgramState *state_;

    // Shared by both resets: it turns the tools off and drops the rows, but records no ClearList
    // entry.
    void reset()
    {
        if (state_)
            state_->CurrentArchivePath.clear();
        toolsEnabled = false;
        rows.clear();
    }
};
