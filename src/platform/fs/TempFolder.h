#pragma once

#include <QString>

namespace fs {

// The program's private temp folder: "$TMPDIR/hoxley-<uid>/" when TMPDIR names an absolute
// folder, else "/tmp/hoxley-<uid>/"; always ends with "/". Created with mode 0700 when missing;
// an existing one must be a real folder (not a symbolic link) owned by the user, and is set back
// to 0700. Raises vb::Error 75 (with the reason as description) when no such folder can be had:
// the result is never empty and never the root folder.
QString privateTempFolder();

}  // namespace fs
