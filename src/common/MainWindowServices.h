#pragma once

#include "common/StatusLights.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

// What the commands, the dialogs and the shared helpers need of the main window beside the
// archive engine's own window interface: the status line, the rows of the file list, focus, the
// lights, the menu sets and the busy window. frmMain provides it; tests pass a recording fake.
class MainWindowServices : public virtual StatusLights {
public:
    // The owner of the dialogs.
    virtual QWidget *mainWindow() = 0;
    // The program's message box, modal: returns when it closes, its answer in
    // ProgramState::MessageResult. The same box as the archive window's ShowMessage: the dialogs
    // show their messages here.
    virtual void ShowMessage(const QString &message, int buttons, int icon) = 0;

    // Panel 1 of the status bar.
    virtual QString StatusText() const = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // The status line of the open archive (or the no-archive hint).
    virtual void ShowArchiveStatus() = 0;

    // ListFiles: the number of rows, a row's stored entry name (the bytes that find the entry),
    // in the present order, and the selected row's text (nothing when no row is selected).
    virtual int listCount() const = 0;
    virtual QByteArray listStoredName(int row) const = 0;
    virtual std::optional<QString> SelectedEntryText() const = 0;

    // The main window enabled with the normal pointer, or disabled with the hourglass.
    virtual void setMainEnabled(bool enabled) = 0;
    // "The main window takes the focus" of the commands.
    virtual void takeFocus() = 0;

    // The busy window shown modeless / closed (closing a closed one does nothing).
    virtual void showBusy() = 0;
    virtual void closeBusy() = 0;

    // SubMenuMod's menu sets.
    virtual void SetMenusNewArchive() = 0;
    virtual void SetMenusOpenArchive() = 0;
    virtual void SetMenusFilesPresent() = 0;
    virtual void SetMenusNoArchive() = 0;
};

// The busy bracket of a long command, in one place: at construction the busy window is shown,
// the main window disabled and the busy lights on (unless the command keeps the lights as they
// are); end() closes the busy window, enables the main window and puts the ready lights on
// (unless the command sets the lights itself later). A scope left without end(), by an error
// too, ends the bracket without touching the lights.
class BusyScope {
public:
    enum Lights { SwitchLights, KeepLights };
    explicit BusyScope(MainWindowServices &main, Lights atStart = SwitchLights);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    void end(Lights atEnd = SwitchLights);
    bool active() const { return active_; }

private:
    MainWindowServices &main_;
    bool active_ = true;
};
