#pragma once

#include "archive/ArchiveWindow.h"
#include "common/MainWindowServices.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The main window's services as a test sees them: what the last calls left behind, counts of
// the lights, menu sets and status resets, and `calls` in order for the bracket of busy work.
class FakeMainWindow : public MainWindowServices {
public:
    QWidget *owner = nullptr;
    QList<QByteArray> rows;       // the stored names of ListFiles' rows
    int rowCountOverride = -1;    // a row count other than rows.size()
    std::optional<QString> selected;
    QString status;
    bool busy = false;
    bool enabled = true;
    int busyLightsCount = 0;
    int readyLightsCount = 0;
    int archiveStatusCount = 0;
    int filesPresentCount = 0;
    int focusCount = 0;
    QStringList calls;
    // The messages shown, in order. In the program the engine's window and these services are
    // the one main window: with `messageWindow` set, each message is shown there too.
    QStringList messages;
    ArchiveWindow *messageWindow = nullptr;

    QWidget *mainWindow() override { return owner; }
    void ShowMessage(const QString &message, int buttons, int icon) override
    {
        messages << message;
        if (messageWindow)
            messageWindow->ShowMessage(message, buttons, icon);
    }
    QString StatusText() const override { return status; }
    void SetStatusText(const QString &text) override { status = text; }
    void ShowArchiveStatus() override { ++archiveStatusCount; }
    int listCount() const override
    {
        return rowCountOverride >= 0 ? rowCountOverride : int(rows.size());
    }
    QByteArray listStoredName(int row) const override { return rows.value(row); }
    std::optional<QString> SelectedEntryText() const override { return selected; }
    void setMainEnabled(bool on) override
    {
        enabled = on;
        calls << (on ? "Enable" : "Disable");
    }
    void takeFocus() override { ++focusCount; }
    void showBusy() override
    {
        busy = true;
        calls << "ShowBusy";
    }
    void closeBusy() override
    {
        busy = false;
        calls << "CloseBusy";
    }
    void BusyLights() override
    {
        ++busyLightsCount;
        calls << "BusyLights";
    }
    void ReadyLights() override
    {
        ++readyLightsCount;
        calls << "ReadyLights";
    }
    void SetMenusNewArchive() override { calls << "SetMenusNewArchive"; }
    void SetMenusOpenArchive() override { calls << "SetMenusOpenArchive"; }
    void SetMenusFilesPresent() override { ++filesPresentCount; }
    void SetMenusNoArchive() override { calls << "SetMenusNoArchive"; }
};
