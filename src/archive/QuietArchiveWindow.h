#pragma once

#include "archive/ArchiveWindow.h"

// A window for the engine that shows nothing: its writes go nowhere, the busy window's progress
// value is kept (the engine reads it back). For work whose window is not the main window's (the
// converter's writers) and for the timing programs, which override what they keep.
class QuietArchiveWindow : public ArchiveWindow {
public:
    void BusyLights() override {}
    void ReadyLights() override {}
    void SetBusyStepText(const QString &) override {}
    void SetBusyProgressMax(int) override {}
    void SetBusyProgressValue(int value) override { value_ = value; }
    int BusyProgressValue() const override { return value_; }
    void RepaintBusy() override {}
    void SetBusyPicture(int) override {}
    void ShowMessage(const QString &, int, int) override {}
    void ResetToNoArchive() override {}
    void ResetToNoArchiveKeepCompressPic() override {}
    void EnableArchiveTools() override {}
    void SetCompressPic(bool, PictureList, int) override {}
    void SetCompressionMenuEnabled(bool) override {}
    void ClearList() override {}
    void AppendListRow(const ListEntryRow &) override {}
    void AppendListRecord(const ListEntryRecord &) override {}
    int ListRowCount() const override { return 0; }
    void SetMenusFilesPresent() override {}
    void ShowArchiveStatus() override {}

private:
    int value_ = 0;
};
