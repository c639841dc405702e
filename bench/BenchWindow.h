#pragma once

#include "archive/ArchiveWindow.h"

#include <cstdio>
#include <vector>

// The main window of the engine's timing programs: no screen, the rows kept in a vector, the
// messages printed on stderr, everything else ignored.
class BenchWindow : public ArchiveWindow {
public:
    std::vector<ListEntryRow> rows;

    void BusyLights() override {}
    void ReadyLights() override {}
    void SetBusyStepText(const QString &) override {}
    void SetBusyProgressMax(int) override {}
    void SetBusyProgressValue(int value) override { value_ = value; }
    int BusyProgressValue() const override { return value_; }
    void RepaintBusy() override {}
    void SetBusyPicture(int) override {}
    void ShowMessage(const QString &message, int, int) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    }
    void ResetToNoArchive() override { rows.clear(); }
    void ResetToNoArchiveKeepCompressPic() override { rows.clear(); }
    void EnableArchiveTools() override {}
    void SetCompressPic(bool, PictureList, int) override {}
    void SetCompressionMenuEnabled(bool) override {}
    void ClearList() override { rows.clear(); }
    void AppendListRow(const ListEntryRow &row) override { rows.push_back(row); }
    int ListRowCount() const override { return int(rows.size()); }
    void SetMenusFilesPresent() override {}
    void ShowArchiveStatus() override {}

private:
    int value_ = 0;
};
