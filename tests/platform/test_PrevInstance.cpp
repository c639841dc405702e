// Instances of the program starting together, in processes of their own.
#include "platform/instance/PrevInstance.h"

#include "TestEnv.h"
#include "platform/fs/AtomicFile.h"
#include "platform/fs/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One byte from the pipe; 0 at its end.
char readByte(int fd)
{
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 0;
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe()
    {
        closeReading();
        closeWriting();
    }
    void closeReading() { closeEnd(0); }
    void closeWriting() { closeEnd(1); }
    void closeEnd(int i)
    {
        if (fds[i] >= 0)
            ::close(fds[i]);
        fds[i] = -1;
    }
    int in() const { return fds[0]; }
    int out() const { return fds[1]; }
};

// Instances started at once, each in a process of its own that runs until end().
class Instances {
public:
    // Every child says it is ready, waits for the start (the end of `go`), takes its lock,
    // gives its answer ('1' another instance runs, '0' it is the first) and runs until the end
    // of `end`.
    explicit Instances(int n)
    {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0)
                runChild();
            children_.push_back(pid);
        }
        ready_.closeWriting();
        answers_.closeWriting();
        go_.closeReading();
        end_.closeReading();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(readByte(ready_.in()), 'r');
    }
    ~Instances() { end(); }

    // Lets them all start at once; the number of them that found themselves first.
    int start()
    {
        go_.closeWriting();
        int first = 0;
        for (size_t i = 0; i < children_.size(); ++i) {
            const char answer = readByte(answers_.in());
            EXPECT_TRUE(answer == '0' || answer == '1') << int(answer);
            first += answer == '0';
        }
        return first;
    }
    void kill()
    {
        for (pid_t pid : children_)
            ::kill(pid, SIGKILL);
        end();
    }
    void end()
    {
        end_.closeWriting();
        for (pid_t pid : children_)
            ::waitpid(pid, nullptr, 0);
        children_.clear();
    }

private:
    [[noreturn]] void runChild()
    {
        ready_.closeReading();
        answers_.closeReading();
        go_.closeWriting();
        end_.closeWriting();
        ::write(ready_.out(), "r", 1);
        readByte(go_.in());
        const instance::PrevInstance self;
        ::write(answers_.out(), self.anotherRunning() ? "1" : "0", 1);
        readByte(end_.in());
        ::_exit(0);
    }

    Pipe ready_, answers_, go_, end_;
    std::vector<pid_t> children_;
};

class PrevInstanceTest : public hoxtest::TestEnv {
protected:
    void SetUp() override
    {
        TestEnv::SetUp();
        QDir().mkpath(path("run"));
        setEnv("XDG_RUNTIME_DIR", path("run"));
        ASSERT_FALSE(instance::lockFolder().isEmpty());
    }
};

TEST_F(PrevInstanceTest, OfInstancesStartingTogetherExactlyOneIsFirst)
{
    for (int round = 0; round < 30; ++round) {
        Instances instances(12);
        EXPECT_EQ(instances.start(), 1) << "round " << round;
    }
    // While one runs, none that starts is the first; once it ends, one is again.
    {
        const instance::PrevInstance running;
        EXPECT_FALSE(running.anotherRunning());
        Instances instances(8);
        EXPECT_EQ(instances.start(), 0);
    }
    Instances instances(8);
    EXPECT_EQ(instances.start(), 1);
}

TEST_F(PrevInstanceTest, WhatAKilledInstanceLeftDoesNotCount)
{
    Instances killed(4);
    EXPECT_EQ(killed.start(), 1);
    killed.kill();
    EXPECT_FALSE(instance::PrevInstance().anotherRunning());

    // Killed at each lock call of its start (its turn, the test, the shared lock).
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE("killed at lock call " + std::to_string(call));
        QProcess child;
        child.setProgram("strace");
        child.setArguments({"-f", "-qq", "-o", "/dev/null", "-e",
                            QString("inject=flock:signal=KILL:when=%1").arg(call),
                            QCoreApplication::applicationFilePath(),
                            "--gtest_filter=PrevInstanceHelper.*"});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOXLEY_TEST_INSTANCE_CHILD", "1");
        child.setProcessEnvironment(env);
        child.start();
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(child.readAllStandardOutput().contains("answer"));
        Instances next(4);
        EXPECT_EQ(next.start(), 1);
    }
}

// The lock files live in a real folder of ours that no one else can enter; anything else of
// that name is not used (the instance then counts as the only one).
TEST_F(PrevInstanceTest, TheLockFolderIsAPrivateFolderOfOurs)
{
    const QString folder = path("run") + "/hoxley";
    const QByteArray name = QFile::encodeName(folder);
    const struct {
        const char *what;
        std::function<bool()> place;  // false: cannot be made here
        bool used;
    } cases[] = {
        {"missing", [] { return true; }, true},
        {"open to others", [&] { return ::mkdir(name.constData(), 0755) == 0; }, true},
        {"a link to a folder of ours",
         [&] {
             return QDir().mkpath(path("elsewhere"))
                    && ::symlink(QFile::encodeName(path("elsewhere")).constData(),
                                 name.constData()) == 0;
         },
         false},
        {"a file", [&] { return !writeFile("run/hoxley", "x").isEmpty(); }, false},
        {"another user's folder (as root only)",
         [&] {
             return ::mkdir(name.constData(), 0700) == 0 && ::geteuid() == 0
                    && ::chown(name.constData(), 65534, 65534) == 0;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder);
        ::rmdir(name.constData());
        if (!c.place())
            continue;
        EXPECT_EQ(instance::lockFolder(), c.used ? folder : QString());
        struct stat st {};
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        if (c.used) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        EXPECT_FALSE(QFileInfo::exists(path("elsewhere/instances")));
    }

    // A runtime folder given as a relative name is no folder to trust: the private temp
    // folder stands in.
    setEnv("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(instance::lockFolder(), QDir::cleanPath(fs::privateTempFolder()) + "/hoxley");
}

// A start takes its turn: while another start holds the turn, it waits in its lock call and
// gives no answer.
TEST_F(PrevInstanceTest, AStartWaitsForItsTurn)
{
    std::optional<fs::FileLock> turn;
    turn.emplace(instance::lockFolder() + "/instances");
    ASSERT_TRUE(turn->isLocked());
    std::atomic<pid_t> tid{0};
    std::atomic<bool> answered{false};
    std::thread start([&] {
        tid = pid_t(::syscall(SYS_gettid));
        const instance::PrevInstance self;
        answered = true;
    });
    // Polled, with a bound: the start's thread is in flock, or it has answered.
    const auto inFlock = [&] {
        QFile call(QString("/proc/self/task/%1/syscall").arg(tid.load()));
        return tid != 0 && call.open(QIODevice::ReadOnly)
               && call.readAll().split(' ').value(0).toInt() == SYS_flock;
    };
    for (int i = 0; i < 30000 && !answered && !inFlock(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(inFlock());
    turn.reset();
    start.join();
    EXPECT_TRUE(answered);
}

// Without its turn (the turn's lock file cannot be made) a start counts as the only instance
// and holds no lock that would make a later start answer otherwise.
TEST_F(PrevInstanceTest, WithoutItsTurnAStartCountsAsTheOnlyOne)
{
    ASSERT_TRUE(QDir().mkpath(instance::lockFolder() + "/.instances.lock"));
    const instance::PrevInstance first;
    EXPECT_FALSE(first.anotherRunning());
    EXPECT_FALSE(instance::PrevInstance().anotherRunning());
}

// The lock file is never reached through a symbolic link.
TEST_F(PrevInstanceTest, ALinkInTheLockFilesPlaceIsNotFollowed)
{
    ASSERT_EQ(::symlink(QFile::encodeName(path("elsewhere")).constData(),
                        QFile::encodeName(instance::lockFolder() + "/instances").constData()),
              0);
    const instance::PrevInstance self;
    EXPECT_FALSE(self.anotherRunning());
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere")));
}

// Not a test of its own: the instance WhatAKilledInstanceLeftDoesNotCount kills.
TEST(PrevInstanceHelper, TakesTheLock)
{
    if (qEnvironmentVariable("HOXLEY_TEST_INSTANCE_CHILD").isEmpty())
        GTEST_SKIP() << "run by WhatAKilledInstanceLeftDoesNotCount";
    const instance::PrevInstance self;
    printf("answer %d\n", self.anotherRunning() ? 1 : 0);
}

}  // namespace
