#pragma once

// Durability order read from strace: the test runs itself again in a child under strace
// (traceThisTest), which does only the work to look at, in a folder the parent names; the parent
// then reads the trace and asks, for each name others look for, whether the file that took it was
// on disk first (namedBeforeFlushed): every byte written to the file was followed by a flush of
// it (fsync, fdatasync) or of its file system (syncfs) that ended before the call giving the name
// (link, linkat, rename, renameat2) began. Threads are followed; a call cut in two by another
// thread's ("<unfinished ...>", "<... resumed>") counts from its first line to its last.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace hoxtest {

inline constexpr char kTracedFolder[] = "HOXLEY_TEST_TRACED";

// The folder the traced child works in, empty in the test program as started.
inline QString tracedFolder()
{
    return qEnvironmentVariable(kTracedFolder);
}

// The calls namedBeforeFlushed reads.
inline QStringList flushOrderCalls()
{
    return {"openat", "write", "pwrite64", "copy_file_range", "ftruncate", "fsync", "fdatasync",
            "syncfs", "link", "linkat", "rename", "renameat2", "close"};
}

// Runs the current test again in a child of the test program under strace, working in `folder`
// (tracedFolder()); the trace, empty when the child did not pass.
inline QByteArray traceThisTest(const QString &folder, const QString &log)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kTracedFolder, folder);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("strace", {"-f", "-qq", "-s", "0", "-o", log, "-e",
                           "trace=" + flushOrderCalls().join(','),
                           QCoreApplication::applicationFilePath(),
                           QString("--gtest_filter=%1.%2")
                               .arg(test->test_suite_name(), test->name())});
    const bool ended = child.waitForStarted() && child.waitForFinished(120000);
    const QByteArray said = child.readAll();
    EXPECT_TRUE(ended && child.exitCode() == 0 && said.contains("[  PASSED  ] 1 test"))
        << said.toStdString();
    QFile file(log);
    return ended && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For each of `targets` that a call of the trace gave a name, a line when the file that took it
// was not on disk first; "never named" for one that took no name.
inline QStringList namedBeforeFlushed(const QByteArray &trace, const QStringList &targets)
{
    struct Call {
        QString name, args;
        long result = -1;
        int start = 0, end = 0;
    };
    QList<Call> calls;
    QHash<QString, Call> pending;  // by thread: a call cut in two
    const QRegularExpression full("^(\\d+)\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)");
    const QRegularExpression cut("^(\\d+)\\s+(\\w+)\\((.*) <unfinished \\.\\.\\.>$");
    const QRegularExpression resumed("^(\\d+)\\s+<\\.\\.\\. (\\w+) resumed>(.*)\\)\\s+=\\s+(-?\\d+)");
    int line = 0;
    for (const QByteArray &bytes : trace.split('\n')) {
        const QString text = QString::fromUtf8(bytes);
        ++line;
        if (const auto m = full.match(text); m.hasMatch()) {
            calls += Call{m.captured(2), m.captured(3), m.captured(4).toLong(), line, line};
        } else if (const auto c = cut.match(text); c.hasMatch()) {
            pending[c.captured(1)] = Call{c.captured(2), c.captured(3), -1, line, line};
        } else if (const auto r = resumed.match(text); r.hasMatch()) {
            Call call = pending.take(r.captured(1));
            call.args += r.captured(3);
            call.result = r.captured(4).toLong();
            call.end = line;
            calls += call;
        }
    }
    std::stable_sort(calls.begin(), calls.end(),
                     [](const Call &a, const Call &b) { return a.end < b.end; });

    struct Span {
        int start, end;
    };
    struct File {
        QList<int> writes;  // where each write ended
        QList<Span> flushes;
    };
    QList<File> files;
    QList<Span> fileSystemFlushes;
    QHash<long, int> byFd;
    QHash<QString, int> byName;
    QHash<QString, QString> failures;
    const QRegularExpression quoted("\"((?:[^\"\\\\]|\\\\.)*)\"");
    const auto strings = [&](const QString &args) {
        QStringList found;
        for (auto it = quoted.globalMatch(args); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    const auto fdArg = [](const QString &args, int k) {
        return args.section(',', k, k).trimmed().toLong();
    };
    const auto fileOfFd = [&](long fd) {
        if (!byFd.contains(fd)) {
            files += File{};
            byFd[fd] = int(files.size()) - 1;
        }
        return byFd[fd];
    };
    // The file takes the name: it must have been on disk before `call` began.
    const auto named = [&](int file, const QString &path, const Call &call) {
        byName[path] = file;
        if (!targets.contains(path))
            return;
        const File &f = files[file];
        int lastWrite = 0;
        for (const int w : f.writes) {
            if (w < call.start)
                lastWrite = std::max(lastWrite, w);
        }
        QList<Span> flushes = f.flushes + fileSystemFlushes;
        const bool onDisk = std::any_of(flushes.begin(), flushes.end(), [&](const Span &s) {
            return s.start > lastWrite && s.end < call.start;
        });
        if (!onDisk)
            failures[path] = QString("%1 named by %2 at line %3 before it was flushed")
                                 .arg(path, call.name)
                                 .arg(call.start);
        else if (!failures.contains(path))
            failures[path] = QString();
    };
    for (const Call &call : calls) {
        if (call.result < 0)
            continue;
        const QStringList paths = strings(call.args);
        if (call.name == "openat") {
            files += File{};
            const int file = int(files.size()) - 1;
            byFd[call.result] = file;
            if (call.args.contains("O_CREAT") && !paths.isEmpty())
                byName[paths[0]] = file;
        } else if (call.name == "close") {
            byFd.remove(fdArg(call.args, 0));
        } else if (call.name == "write" || call.name == "pwrite64" || call.name == "ftruncate") {
            files[fileOfFd(fdArg(call.args, 0))].writes += call.end;
        } else if (call.name == "copy_file_range") {
            files[fileOfFd(fdArg(call.args, 2))].writes += call.end;
        } else if (call.name == "fsync" || call.name == "fdatasync") {
            files[fileOfFd(fdArg(call.args, 0))].flushes += Span{call.start, call.end};
        } else if (call.name == "syncfs") {
            fileSystemFlushes += Span{call.start, call.end};
        } else if (call.name == "linkat" && !paths.isEmpty()) {
            const QString to = paths.last();
            if (paths[0].isEmpty())  // the descriptor itself: linkat(fd, "", ...)
                named(fileOfFd(fdArg(call.args, 0)), to, call);
            else if (paths[0].startsWith("/proc/self/fd/"))
                named(fileOfFd(paths[0].mid(14).toLong()), to, call);
            else if (byName.contains(paths[0]))
                named(byName[paths[0]], to, call);
        } else if ((call.name == "link" || call.name.startsWith("rename")) && paths.size() == 2
                   && byName.contains(paths[0])) {
            named(byName[paths[0]], paths[1], call);
            if (call.name.startsWith("rename"))
                byName.remove(paths[0]);
        }
    }
    QStringList out;
    for (const QString &target : targets) {
        if (!failures.contains(target))
            out << target + " never named";
        else if (!failures[target].isEmpty())
            out << failures[target];
    }
    return out;
}

}  // namespace hoxtest
