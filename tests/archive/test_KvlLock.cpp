// The archive lock on its own: what a change of mode leaves held when it cannot be had, so that
// no caller goes on believing it holds a lock that is gone.
#include "TestEnv.h"

#include "archive/KvlLock.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using kvllock::ArchiveLock;
using kvllock::Mode;
using kvllock::Outcome;

namespace {

class KvlLockTest : public hoxtest::TestEnv {
protected:
    QString archive;

    void SetUp() override
    {
        hoxtest::TestEnv::SetUp();
        archive = writeFile("a.Kvl", "archive");
    }

    // Whether another window could take the lock in this mode now.
    bool free(Mode mode)
    {
        ArchiveLock other;
        return other.take(archive, mode) == Outcome::Held;
    }
};

}  // namespace

TEST_F(KvlLockTest, AChangeOfModeHoldsWhatItSays)
{
    ArchiveLock lock;
    ASSERT_EQ(lock.take(archive, Mode::Shared), Outcome::Held);
    EXPECT_TRUE(free(Mode::Shared));
    EXPECT_FALSE(free(Mode::Exclusive));

    // Alone on the file: the upgrade is had, and shuts every other window out.
    EXPECT_EQ(lock.change(Mode::Exclusive), Outcome::Held);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.mode(), Mode::Exclusive);
    EXPECT_FALSE(free(Mode::Shared));
    EXPECT_EQ(lock.change(Mode::Shared), Outcome::Held);
    EXPECT_EQ(lock.mode(), Mode::Shared);
    EXPECT_TRUE(free(Mode::Shared));

    // Another reader: the upgrade is refused, and the shared lock is held again.
    {
        ArchiveLock reader;
        ASSERT_EQ(reader.take(archive, Mode::Shared), Outcome::Held);
        EXPECT_EQ(lock.change(Mode::Exclusive), Outcome::Busy);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(lock.mode(), Mode::Shared);
    }
    EXPECT_FALSE(free(Mode::Exclusive));
}

TEST_F(KvlLockTest, AFailedUpgradeThatLosesTheOldLockHoldsNothing)
{
    // flock lets go of the old lock before it tries the new one. Here the old one cannot be had
    // again: the lock's descriptor is made to stand for an open file that another window holds
    // exclusively, as it would hold the archive once it got in between.
    ArchiveLock lock;
    ASSERT_EQ(lock.take(archive, Mode::Shared), Outcome::Held);
    const QString otherFile = writeFile("b.Kvl", "other");
    ArchiveLock otherWindow;
    ASSERT_EQ(otherWindow.take(otherFile, Mode::Exclusive), Outcome::Held);
    const int unlocked = ::open(QFile::encodeName(otherFile).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(unlocked, 0);
    ASSERT_EQ(::dup2(unlocked, lock.fd()), lock.fd());
    ::close(unlocked);

    EXPECT_EQ(lock.change(Mode::Exclusive), Outcome::Busy);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.fd(), -1);
    EXPECT_EQ(lock.change(Mode::Shared), Outcome::NoFile);
    EXPECT_FALSE(lock.held());
}

TEST_F(KvlLockTest, OnlyARegularFileIsLocked)
{
    const QByteArray fifo = QFile::encodeName(path("pipe.Kvl"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const struct {
        const char *what;
        QString path;
        bool create;
        Outcome outcome;
    } cases[] = {
        {"a folder", path("folder.Kvl/x").chopped(2), false, Outcome::NoFile},
        {"a FIFO", QFile::decodeName(fifo), true, Outcome::NoFile},
        {"a missing file", path("missing.Kvl"), false, Outcome::NoFile},
        {"a missing file, made", path("new.Kvl"), true, Outcome::Held},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveLock lock;
        EXPECT_EQ(lock.take(c.path, Mode::Exclusive, c.create), c.outcome);
        EXPECT_EQ(lock.held(), c.outcome == Outcome::Held);
    }
    EXPECT_TRUE(QFileInfo(path("new.Kvl")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("missing.Kvl")));
}
