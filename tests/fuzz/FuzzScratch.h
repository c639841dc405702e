#pragma once

// What the fuzz targets share: one scratch folder per run, and whole-file reads and writes of
// the files in it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzz {

// A file's bytes; none when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the file whole, or stops the run: a fuzz target that cannot set up its input finds
// nothing.
inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        abort();
}

// True when the program's temp folder holds nothing a command left behind: at most the run's
// own folder ("hoxley-run-..."), where its copies live, and that one empty.
inline bool leftNothingIn(const QString &tempFolder)
{
    const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo &entry : QDir(tempFolder).entryInfoList(all)) {
        if (entry.isSymLink() || !entry.isDir() || !entry.fileName().startsWith("hoxley-run-")
            || !QDir(entry.filePath()).isEmpty(all))
            return false;
    }
    return true;
}

// The run's scratch folder, removed when the run ends.
struct Scratch {
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    // The program's temp folder in it ("temp/", with the ending "/" the program keeps), made.
    QString makeTempFolder() const
    {
        const QString folder = path("temp") + "/";
        QDir().mkpath(folder);
        return folder;
    }
};

}  // namespace fuzz
