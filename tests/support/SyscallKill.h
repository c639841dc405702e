#pragma once

// Kill sweeps: a child process runs a real operation under strace, which kills it with SIGKILL
// at the k-th call of one system call. The child prints the line "go" just before the operation;
// a traced run without a kill first counts, per kind, the calls the child makes before that line
// and after it, so each kill lands within the operation (or in the end of the process after it).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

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
// of the process); `log` receives strace's trace of `trace` when given, with strace's `options`
// ("-y": descriptors shown with their paths).
inline ChildRun runTraced(const QString &program, const QStringList &args,
                          const QString &syscall = {}, int n = 0, const QString &log = {},
                          const QStringList &trace = {}, const QStringList &options = {})
{
    QStringList straceArgs =
        QStringList{"-f", "-qq", "-o", log.isEmpty() ? QString("/dev/null") : log} + options;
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

// The system calls a durability order is read from (see durabilityFaults).
inline QStringList durabilitySyscalls()
{
    return {"openat",   "write",    "pwrite64",  "pwritev",   "writev",    "ftruncate",
            "truncate", "fallocate", "copy_file_range", "fsync", "fdatasync", "syncfs",
            "linkat",   "link",     "rename",    "renameat",  "renameat2", "unlink",
            "unlinkat"};
}

// Reads the order of writes, flushes and names from a trace of durabilitySyscalls taken with
// strace's -y (descriptors shown with their paths), the first process's calls only. Checked:
// each file given a name (linked or renamed into place) was flushed after its last write, and
// each file of `guards` (a journal, say) goes only once the file it guards (the archive) was
// flushed after its last write. Returns what broke that order, one line each, in the run's
// order; `named` and `removed` (when given) receive the names made and removed.
inline QStringList durabilityFaults(const QByteArray &trace,
                                    const std::map<QString, QString> &guards,
                                    QStringList *named = nullptr, QStringList *removed = nullptr)
{
    static const QRegularExpression callLine(R"(^(\d+)\s+(\w+)\((.*)\)\s+=\s+(.*)$)");
    static const QRegularExpression fdArg(R"((-?\d+|AT_FDCWD)<([^>]*)>)");
    static const QRegularExpression quoted(R"x("((?:[^"\\]|\\.)*)")x");
    QStringList faults;
    std::set<QString> dirty;               // written since their last flush
    std::map<QString, QString> fdPaths;    // descriptor number: its path
    QByteArray firstPid;
    const auto fdsOf = [&](const QString &args) {
        QStringList paths;
        for (auto m = fdArg.globalMatch(args); m.hasNext();) {
            const auto f = m.next();
            paths << f.captured(2);
            fdPaths[f.captured(1)] = f.captured(2);
        }
        return paths;
    };
    const auto stringsOf = [&](const QString &args) {
        QStringList texts;
        for (auto m = quoted.globalMatch(args); m.hasNext();)
            texts << m.next().captured(1);
        return texts;
    };
    const auto name = [&](const QString &file, const QString &as) {
        if (dirty.count(file))
            faults << as + " was named before its data was flushed";
        if (named)
            *named << as;
    };
    for (const QByteArray &raw : trace.split('\n')) {
        const auto m = callLine.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const QByteArray pid = m.captured(1).toUtf8();
        if (firstPid.isEmpty())
            firstPid = pid;
        if (pid != firstPid || m.captured(4).startsWith("-1"))
            continue;
        const QString call = m.captured(2), args = m.captured(3);
        const QStringList fds = fdsOf(args), texts = stringsOf(args);
        fdsOf(m.captured(4));  // the descriptor an open returns
        if (call == "openat") {
            continue;
        } else if (QStringList{"write", "pwrite64", "pwritev", "writev", "ftruncate",
                               "fallocate"}.contains(call)) {
            if (!fds.isEmpty() && fds[0].startsWith('/'))
                dirty.insert(fds[0]);
        } else if (call == "copy_file_range") {
            if (fds.size() >= 2)
                dirty.insert(fds[1]);
        } else if (call == "truncate") {
            if (!texts.isEmpty())
                dirty.insert(texts[0]);
        } else if (call == "fsync" || call == "fdatasync") {
            if (!fds.isEmpty())
                dirty.erase(fds[0]);
        } else if (call == "syncfs") {
            dirty.clear();
        } else if (call == "linkat" && args.contains("AT_EMPTY_PATH")) {
            if (!fds.isEmpty() && !texts.isEmpty())
                name(fds[0], texts.last());
        } else if (call == "linkat" || call == "link" || call.startsWith("rename")) {
            if (texts.size() < 2)
                continue;
            QString from = texts[0];
            if (from.startsWith("/proc/self/fd/"))
                from = fdPaths[from.mid(14)];
            name(from, texts[1]);
            if (call.startsWith("rename") && dirty.erase(texts[0]))
                dirty.insert(texts[1]);
        } else if (call == "unlink" || call == "unlinkat") {
            if (texts.isEmpty())
                continue;
            const auto guard = guards.find(texts[0]);
            if (guard != guards.end() && dirty.count(guard->second))
                faults << texts[0] + " went before " + guard->second + " was flushed";
            if (removed)
                *removed << texts[0];
        }
    }
    return faults;
}

}  // namespace hoxtest
