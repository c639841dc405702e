#pragma once

#include <QString>

namespace fs {

// The program's private temp folder, always ending with "/": "$TMPDIR/hoxley-<uid>/" when TMPDIR
// names an absolute folder, else "/tmp/hoxley-<uid>/", created with mode 0700 when missing.
// When that name is anything but a real folder of the user's with mode 0700 (another user's
// folder, a link, a file, a folder others may read), it is left alone and the run uses a fresh
// folder of its own, made by mkdtemp beside it ("hoxley-<uid>.XXXXXX"), or in the user's cache
// folder when that fails, for the rest of the run; the fresh folder is removed when the process
// ends, if it is empty. Raises vb::Error 75 (with the reason as description) only when no
// private folder at all can be had: the result is never empty and never the root folder.
QString privateTempFolder();

// "hoxley-<uid>": the private temp folder's name; fresh folders add "." and six characters.
QString privateFolderName();

}  // namespace fs
