/*
 * Support for the zip tests. FakePrompts answers the yes/no/cancel and password questions from
 * queues and logs each one. runTool runs a program and captures its output. writeBytes, modeOf and
 * snapshot write files with chosen permissions and capture a whole folder tree so two trees can be
 * compared. textBytes and noiseBytes build data that compresses well or badly, and the same seed
 * always gives the same bytes.
 */
#pragma once

#include "installcreator/zip/ZipPrompts.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <deque>
#include <sys/stat.h>

namespace ziptest {

// Answers the unzip callbacks' questions from queues and records every question asked.
class FakePrompts : public ZipPrompts {
public:
    std::deque<Answer> answers;     // Yes once empty
    std::deque<QString> passwords;  // empty once empty
    QStringList asked;              // "box|<title>|<text>" or "password|<prompt>"

    Answer askYesNoCancel(const QString &text, const QString &title) override
    {
        // The order of entries in asked is the order in which the questions came.
        asked << "box|" + title + "|" + text;
        if (answers.empty())
            return Answer::Yes;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString askPassword(const QString &prompt) override
    {
        asked << "password|" + prompt;
        if (passwords.empty())
            return {};
        const QString p = passwords.front();
        passwords.pop_front();
        return p;
    }
};

struct Output {
    int exitCode = -1;
    QString text;
};

// Runs a program (no shell) in `folder` and returns its exit code and standard output.
inline Output runTool(const QString &program, const QStringList &args, const QString &folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    p.waitForFinished(60000);
    // A run that does not exit normally, such as a crash, reports -1, so it is never taken for the
    // program's own exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput())};
}

// Creates any missing parent folders, writes the bytes, then calls chmod, so the file ends with
// exactly `mode` rather than whatever the umask allowed.
inline void writeBytes(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

inline mode_t modeOf(const QString &path)
{
    struct stat st {};
    // lstat is used so that a link reports itself rather than its target. A failed call returns 0,
    // which has no type bits.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// Every file and folder below `root`: relative path -> permission bits and (files) bytes.
inline QMap<QString, QPair<int, QByteArray>> snapshot(const QString &root)
{
    QMap<QString, QPair<int, QByteArray>> map;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        const mode_t mode = modeOf(path);
        QByteArray bytes;
        // A regular file keeps its bytes, a link gets the marker "link", and a folder gets empty
        // bytes.
        if (S_ISREG(mode)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            bytes = f.readAll();
        } else if (S_ISLNK(mode)) {
            bytes = "link";
        }
        // 010000 marks folders, so a folder and a file with the same permissions still differ. For
        // example, a folder with 0755 is stored as 014755 (octal).
        map[rel] = {int(mode & 07777) | (S_ISDIR(mode) ? 010000 : 0), bytes};
    }
    return map;
}

// Text that deflates well, and bytes that do not.
inline QByteArray textBytes(int n, int seed = 0)
{
    QByteArray out;
    while (out.size() < n)
        out += "line " + QByteArray::number((out.size() + seed) % 113) + " of the payload\n";
    return out.left(n);
}

inline QByteArray noiseBytes(int n, uint32_t seed = 1)
{
    QByteArray out(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        // A xorshift step; each output byte is the low 8 bits of the new x.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

}  // namespace ziptest
