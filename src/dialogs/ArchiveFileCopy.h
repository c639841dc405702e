#pragma once

#include <QString>
#include <functional>

class MainWindowServices;
struct ProgramState;

// Moving, copying and renaming the open archive as a whole file. The archive is locked
// exclusively for the whole of it, so no other window adds to it meanwhile, and an add that did
// not finish is undone first (kvljournal::lockExclusively): only the archive as it stands is
// copied, and no journal of it is left under the old name. The copy is written in the target's
// folder under no name (or a unique one) and renamed into place, so a failed or killed copy
// leaves nothing behind and the target is never written through a link. A target that is the
// archive itself (same device and inode) is a failed copy.
namespace archivefile {

enum class Outcome {
    Copied,    // the target holds the archive's bytes
    Declined,  // the user kept the other file of that name: nothing was done
    Failed,    // nothing was done; `reason` says why
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString reason;
    // Failed before anything was done because another window holds the archive (or an add of
    // it that did not finish cannot be undone): `reason` is an add's reason for that.
    bool refused = false;
};

// Asked when another file of the target's name exists: true replaces it.
using ReplaceQuestion = std::function<bool(const QString &target)>;

// Copies the archive at `source` to `target`. With `move`, the source is deleted after the
// copy is in place (a failed delete is ignored and leaves both files). `afterCopy` runs while
// the lock is still held, after the copy (and the delete) succeeded.
Result copyArchive(const QString &source, const QString &target, bool move,
                   const ReplaceQuestion &askReplace, const std::function<void()> &afterCopy);

// The question of askReplace in the program's message box: Yes replaces.
ReplaceQuestion askInMessageBox(MainWindowServices &main, const ProgramState &state);

}  // namespace archivefile
