#pragma once

#include "archive/QuietArchiveWindow.h"

#include <cstdio>
#include <vector>

// The main window of the engine's timing programs: no screen, the rows kept in a vector, the
// messages printed on stderr, everything else ignored.
class BenchWindow : public QuietArchiveWindow {
public:
    std::vector<ListEntryRow> rows;

    void ShowMessage(const QString &message, int, int) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    }
    void ResetToNoArchive() override { rows.clear(); }
    void ResetToNoArchiveKeepCompressPic() override { rows.clear(); }
    void ClearList() override { rows.clear(); }
    void AppendListRow(const ListEntryRow &row) override { rows.push_back(row); }
    // Rows are built at once, as a window that shows them all would.
    void AppendListRecord(const ListEntryRecord &record) override
    {
        ArchiveWindow::AppendListRecord(record);
    }
    int ListRowCount() const override { return int(rows.size()); }
};
