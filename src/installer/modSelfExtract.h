#pragma once

#include <QString>

namespace setup {

// The temp path, ending with "/": the program's private temp folder.
QString GetSystemTempPath();

// This run's work folder, without a trailing "/": "brenmoor" in the temp path, held by this run
// through a lock on "brenmoor.lock" beside it. When another setup program holds that lock, or
// "brenmoor" is anything but a real folder, the run takes a fresh folder "brenmoor.XXXXXX" of
// its own instead, locked for as long as the run lives. The same text for the rest of the run;
// empty when no folder can be had. The first call also removes the fresh folders that earlier
// runs left behind (real folders of the user's that no live run holds).
QString WorkFolder();

// The end of the run: a fresh folder of this run is removed with everything in it; the shared
// folder stays.
void releaseWorkFolder();

}  // namespace setup
