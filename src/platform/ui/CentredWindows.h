#pragma once

class QCoreApplication;

namespace ui {

// Keeps every window of the application centred on the primary screen by its frame: when it
// shows, and again whenever its frame changes in outer size or margins while it is shown (a
// window manager adds its frame only after the window maps, and tells of it by the window
// system; a message box takes its final size as it shows). The
// toolkit's own placement of dialogs, which guesses the frame, is left out. A window that the
// user moves stays where it is put.
void keepWindowsCentred(QCoreApplication &app);

}  // namespace ui
