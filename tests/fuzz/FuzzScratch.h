#pragma once

// What the fuzz targets share: one scratch folder per run, and whole-file reads and writes of
// the files in it.

#include <QByteArray>
#include <QDir>
#include <QFile>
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
