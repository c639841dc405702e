#include "ArchiveFileCopy.h"

#include "archive/ArchiveSession.h"
#include "archive/ArchiveWindow.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "common/MainMod.h"
#include "common/MainWindowServices.h"
#include "common/ProgramState.h"
#include "common/mdbMsgBox.h"
#include "platform/fs/NewFile.h"
#include "platform/fs/SameFile.h"
#include "platform/pathname/PathName.h"
#include "platform/vb/BinaryFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Swallowed.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archivefile {

namespace {

Result failed(const QString &reason)
{
    return {Outcome::Failed, reason};
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A complete copy of the locked archive `from` in the target's place, with the mode bits of
// `from`: written beside the target under no name (or a unique one) and renamed over it once
// complete. An empty reason when it is there; otherwise nothing of it is left.
QString placeCopy(int from, const QString &target)
{
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return systemReason();
    fs::NewFile copy(target, st.st_mode & 07777);
    if (!copy.ok())
        return systemReason();
    try {
        copy.copyFrom(from);
    } catch (const vb::Error &e) {
        vb::noteSwallowed(__func__);
        return e.description;
    }
    return copy.replaceTarget() ? QString() : systemReason();
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(pathname::toBytes(path).constData(), &st) == 0;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return ::stat(pathname::toBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Result copyArchive(const QString &source, const QString &target, bool move,
                   const ReplaceQuestion &askReplace, const std::function<void()> &afterCopy)
{
    vb::closeAllFiles();
    kvllock::ArchiveLock lock;
    // An add that did not finish is undone first: only the archive as it stands is copied.
    const kvljournal::Hold hold = kvljournal::lockExclusively(lock, source);
    if (hold == kvljournal::Hold::NoFile)
        return failed("the archive cannot be read");
    if (hold == kvljournal::Hold::Busy || hold == kvljournal::Hold::Unrestored)
        return {Outcome::Failed, kvljournal::refusalReason(hold, source), true};
    if (fs::sameFile(source, target))
        return failed("the target is the archive itself");
    if (isFolder(target))
        return failed("a folder of that name is in the way");
    if (exists(target) && !(askReplace && askReplace(target)))
        return {Outcome::Declined, {}};
    const QString reason = placeCopy(lock.fd(), target);
    if (!reason.isEmpty())
        return failed(reason);
    if (move)
        CloseAllAndDelete(source);
    if (afterCopy)
        afterCopy();
    return {Outcome::Copied, {}};
}

ReplaceQuestion askInMessageBox(MainWindowServices &main, const ProgramState &state)
{
    return [&main, &state](const QString &target) {
        main.ShowMessage("The file (" + target + ") already exists. Do you want to replace it?",
                         msgbox::YesNo, msgbox::IconCaution);
        return state.MessageResult == msgbox::AnswerYes;
    };
}

}  // namespace archivefile
