#pragma once

#include "installcreator/payload/SetupPayload.h"
#include "installcreator/payload/modMake.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

// Running setup programs as children: the real template of the program folder, the message
// boxes answered and logged through the test seam.
namespace setuptest {

inline QString programFolder()
{
    return qEnvironmentVariable("HOXLEY_PROGRAM_DIR");
}

inline QString templatePath()
{
    return programFolder() + "/Installer";
}

struct QuietWindow : SetupWriterWindow {
    void setCaption(const QString &) override {}
    void refresh() override {}
    void showMessage(const QString &prompt, int, const QString &) override
    {
        ADD_FAILURE() << prompt.toStdString();
    }
};

// Writes a setup program from the real template with the Install Creator's writer.
inline bool makeSetup(const QStringList &files, const QString &output)
{
    QuietWindow window;
    return MakeSelfExtractor(templatePath(), files, output, "Welcome", "/opt/App", window);
}

struct RunResult {
    int exitCode = -1;
    QStringList boxes;  // the log lines of the message boxes
};

// Runs the program with the environment of the test, the boxes answered by `answers`, until it
// ends or, when `done` is given, until `done` holds (the program is then killed).
inline RunResult runSetup(const QString &program, const QString &logPath,
                          const QString &answers = {}, const std::function<bool()> &done = {})
{
    QFile::remove(logPath);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOXLEY_TEST_MSGBOX", logPath);
    env.insert("HOXLEY_TEST_ANSWERS", answers);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.start();
    RunResult result;
    for (int turn = 0; turn < 1200 && !process.waitForFinished(50); ++turn) {
        if (done && done()) {
            process.kill();
            process.waitForFinished();
            break;
        }
    }
    if (process.state() != QProcess::NotRunning || (done && !done())) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the setup program did not end or reach the awaited state";
        return result;
    }
    result.exitCode = process.exitCode();
    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly))
        result.boxes = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// The work folder a run without rivals uses.
inline QString sharedWorkFolder()
{
    return qEnvironmentVariable("TMPDIR") + QString("/hoxley-%1/brenmoor").arg(::getuid());
}

inline QStringList folderNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System, QDir::Name);
}

}  // namespace setuptest
