#pragma once

// File systems without nameless files: a seccomp filter makes open and openat with O_TMPFILE
// fail with EOPNOTSUPP, as on a file system that does not support them, so the writers take
// their unique-name roads. A filter cannot be taken back: it is put in place in a child process,
// either a helper program (refuseUnnamedFiles) or the test program itself, run again for one test
// (alsoWithoutUnnamedFiles).

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstddef>
#include <cerrno>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace hoxtest {

// Set in the environment of a child that must refuse nameless files.
inline constexpr char kNoUnnamedFiles[] = "HOXLEY_TEST_NO_UNNAMED_FILES";

// From now on, this process and its children cannot make a nameless file. True when the filter
// is in place.
inline bool refuseUnnamedFiles()
{
    const unsigned openFlags = offsetof(seccomp_data, args[1]);    // open(path, flags, ...)
    const unsigned openatFlags = offsetof(seccomp_data, args[2]);  // openat(dir, path, flags, ...)
    const unsigned tmpfile = 020000000;  // the bit of O_TMPFILE that O_DIRECTORY lacks
    sock_filter filter[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, openatFlags),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JA, 2, 0, 0),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
        /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, openFlags),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile, 0, 1),
        /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        /* 8 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// At the start of a test: in the test program as started, runs this one test again in a child of
// the program that refuses nameless files, and fails when it fails there; the test then goes on
// as it is. In that child, puts the filter in place.
inline void alsoWithoutUnnamedFiles()
{
    if (qEnvironmentVariableIsSet(kNoUnnamedFiles)) {
        ASSERT_TRUE(refuseUnnamedFiles());
        return;
    }
    if (qEnvironmentVariableIsSet("HOXLEY_TEST_TRACED"))
        return;  // a test run again under strace (FlushOrder.h) does only what is traced
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kNoUnnamedFiles, "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool ended = child.waitForStarted() && child.waitForFinished(300000);
    const QByteArray said = child.readAll();
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && said.contains("[  PASSED  ] 1 test"))
        << "without nameless files:\n"
        << said.toStdString();
}

}  // namespace hoxtest
