/*
 * Checks fs::replaceFileAtomically and fs::FileLock against real files in the test folder. Each
 * case writes a file, replaces it and then reads back its bytes, its permission bits and the
 * folder's entries. That shows the new bytes arrived, the mode was chosen right and no temporary
 * file was left behind. The symbolic-link case takes the lock through the link and replaces while
 * still holding it.
 */
#include "platform/fs/AtomicFile.h"

#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AtomicFile : public hoxtest::TestEnv {};

// Gives the permission bits together with the setuid, setgid and sticky bits; if stat fails, the
// zeroed struct makes this 0.
int modeOf(const QString &p)
{
    struct stat st {};
    ::stat(p.toLocal8Bit().constData(), &st);
    return st.st_mode & 07777;
}

TEST_F(AtomicFile, ReplacesTheFileWithTheAskedOrTheOldMode)
{
    // Fixes the umask at 022, so a file with no earlier mode comes out as 0644; the old umask is
    // put back after the loop.
    const mode_t mask = ::umask(022);
    struct Case {
        const char *what;
        int oldMode;  // -1: no file before
        int mode;
        int expected;
    } cases[] = {
        {"new file, kept mode", -1, fs::kKeepMode, 0644},
        {"old mode kept", 0640, fs::kKeepMode, 0640},
        {"asked mode", 0644, 0600, 0600},
    };
    for (const Case &c : cases) {
        const QString file = path("f/settings.ini");
        // Each case starts from no file, so the first case really creates one.
        QFile::remove(file);
        if (c.oldMode >= 0) {
            writeFile("f/settings.ini", "old");
            ::chmod(file.toLocal8Bit().constData(), mode_t(c.oldMode));
        }
        EXPECT_TRUE(fs::replaceFileAtomically(file, "new bytes", c.mode)) << c.what;
        EXPECT_EQ(readFile(file), "new bytes") << c.what;
        EXPECT_EQ(modeOf(file), c.expected) << c.what;
        // Listing hidden entries too shows that no temporary file is left next to the result.
        EXPECT_EQ(QDir(path("f")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"settings.ini"})
            << c.what;
    }
    ::umask(mask);
}

TEST_F(AtomicFile, WritesThroughASymbolicLinkAndLocksItsTarget)
{
    const QString target = writeFile("real/mimeapps.list", "old");
    const QString link = path("config/mimeapps.list");
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    {
        const fs::FileLock lock(link);
        EXPECT_TRUE(lock.isLocked());
        // The lock file sits beside the link's target, not beside the link, and is named after it
        // with a leading dot.
        EXPECT_TRUE(QFileInfo::exists(path("real") + "/.mimeapps.list.lock"));
        EXPECT_TRUE(fs::replaceFileAtomically(link, "new"));
    }
    // The link itself stays; only its target gets the new bytes.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), "new");
}

TEST_F(AtomicFile, FailureLeavesNothingBehind)
{
    EXPECT_FALSE(fs::replaceFileAtomically(root() + "/missing/file", "x"));
    EXPECT_FALSE(fs::FileLock(root() + "/missing/file").isLocked());
    // A folder in the way of the rename: the temporary file goes again.
    QDir().mkpath(path("g/taken"));
    // Renaming onto a folder fails, so this exercises cleanup after the temporary file was already
    // written.
    EXPECT_FALSE(fs::replaceFileAtomically(path("g") + "/taken", "x"));
    EXPECT_EQ(QDir(path("g")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
