#pragma once

#include <QString>

namespace setup {

// The temp path, ending with "/": the program's private temp folder.
QString GetSystemTempPath();

// This run's work folder, without a trailing "/": "brenmoor" in the temp path, held by this run
// through a lock on "brenmoor.lock" beside it. When another setup program holds that lock, or
// "brenmoor" is anything but a real folder, the run takes a fresh folder "brenmoor.XXXXXX" of
// its own instead. The same text for the rest of the run; empty when no folder can be had.
QString WorkFolder();

}  // namespace setup
