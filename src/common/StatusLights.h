#pragma once

// The two status-bar lights of the main window. The message box, the busy window, the engine and
// the commands switch them; frmMain implements this. Headless units can pass a fake.
class StatusLights {
public:
    virtual ~StatusLights() = default;
    // Panel 2 grey, panel 3 red.
    virtual void BusyLights() = 0;
    // Panel 2 green, panel 3 grey.
    virtual void ReadyLights() = 0;
};
