#pragma once

// Kill sweeps: a child process runs a real operation under strace, which kills it with SIGKILL
// at the k-th call of one system call. The child prints the line "go" just before the operation;
// a traced run without a kill first counts, per kind, the calls the child makes before that line
// and after it, so each kill lands within the operation (or in the end of the process after it).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <map>

namespace hoxtest {

// The kinds of system call that write, one kind swept at a time.
inline QStringList writeSyscalls()
{
    return {"openat",    "write", "pwrite64", "rename",    "renameat2",       "unlink", "unlinkat",
            "link",      "linkat", "ftruncate", "fsync",   "fdatasync",       "copy_file_range",
            "close"};
}

inline bool haveStrace()
{
    return !QStandardPaths::findExecutable("strace").isEmpty();
}

struct ChildRun {
    bool killed = false;  // ended by SIGKILL
    int exitCode = -1;
    QByteArray output;
};

// Runs the child under strace; with a syscall, SIGKILL at its n-th call (counted from the start
// of the process); `log` receives strace's trace of `trace` when given.
inline ChildRun runTraced(const QString &program, const QStringList &args,
                          const QString &syscall = {}, int n = 0, const QString &log = {},
                          const QStringList &trace = {})
{
    QStringList straceArgs{"-f", "-qq", "-o", log.isEmpty() ? QString("/dev/null") : log};
    if (!syscall.isEmpty())
        straceArgs << "-e" << "trace=" + syscall << "-e"
                   << QString("inject=%1:signal=KILL:when=%2").arg(syscall).arg(n);
    else if (!trace.isEmpty())
        straceArgs << "-e" << "trace=" + trace.join(',');
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("strace", straceArgs + QStringList{program} + args);
    ChildRun run;
    if (!child.waitForStarted() || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.killed = child.exitStatus() == QProcess::CrashExit
                 || (child.exitCode() == 128 + 9);
    run.exitCode = child.exitCode();
    run.output = child.readAll();
    return run;
}

// Starts the child, waits for its "ready" (KillChild.h's awaitTracer), attaches strace with
// these options and lets the child go on once strace has attached: the calls are counted from
// there, after the child's start-up.
inline ChildRun runAttached(const QString &program, const QStringList &args,
                            const QStringList &straceOptions)
{
    QProcess child;
    child.start(program, args);
    EXPECT_TRUE(child.waitForStarted());
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    EXPECT_EQ(child.readLine(), QByteArray("ready\n"));
    QProcess tracer;
    tracer.setReadChannel(QProcess::StandardError);
    tracer.start("strace", QStringList{"-f"} + straceOptions
                               + QStringList{"-p", QString::number(child.processId())});
    EXPECT_TRUE(tracer.waitForStarted());
    // strace tells when it has attached.
    QByteArray said;
    while (!said.contains("attached") && tracer.waitForReadyRead(30000))
        said += tracer.readAllStandardError();
    EXPECT_TRUE(said.contains("attached")) << said.toStdString();
    child.write("go\n");
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_TRUE(tracer.waitForFinished(60000));
    ChildRun run;
    run.killed = child.exitStatus() == QProcess::CrashExit || child.exitCode() == 128 + 9;
    run.exitCode = child.exitCode();
    run.output = child.readAll();
    return run;
}

// Calls of each kind the child makes before its "go" and in all, from one traced run. Only the
// first process's calls count (the one strace's counter of a kill follows).
struct CallCount {
    int before = 0;
    int total = 0;
};

inline std::map<QString, CallCount> countCalls(const QString &program, const QStringList &args,
                                               const QStringList &kinds)
{
    QTemporaryFile log;
    log.open();
    runTraced(program, args, {}, 0, log.fileName(), kinds);
    std::map<QString, CallCount> counts;
    bool afterGo = false;
    QByteArray firstPid;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray pid = line.left(space);
        if (firstPid.isEmpty())
            firstPid = pid;
        if (pid != firstPid)
            continue;
        const QByteArray call = line.mid(space).trimmed();
        const QString kind = QString::fromLatin1(call.left(call.indexOf('(')));
        if (!kinds.contains(kind))
            continue;
        CallCount &c = counts[kind];
        ++c.total;
        if (!afterGo)
            ++c.before;
        if (call.startsWith("write(1, \"go\\n\""))
            afterGo = true;
    }
    return counts;
}

}  // namespace hoxtest
