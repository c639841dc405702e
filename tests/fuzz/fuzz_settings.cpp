// Settings.ini through the private-profile functions: any bytes read without a crash; the
// writes a confirmed dialog makes change only their own lines, read back at the next start
// (a fresh read of the file) with every other value and every line of the file as it was; the
// same writes again change nothing. Section and key lists agree with the values read.
#include "platform/fs/KeptFile.h"
#include "platform/profile/PrivateProfile.h"
#include "FuzzScratch.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using fuzz::readAll;

struct Setup : fuzz::Scratch {
    QString file = dir.filePath("Settings.ini");
    QString reread = dir.filePath("reread.ini");
};

// Replaces the file by a new one, so that the next read reads it anew.
void put(const Setup &s, const QString &path, const QByteArray &bytes)
{
    const QString temp = s.dir.filePath("temp");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        abort();
    f.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        abort();
}

// A value as the program's reader takes it: through a buffer far larger than any input.
QByteArray get(const char *section, const char *key, const QString &file)
{
    std::vector<char> buffer(1 << 16);
    const uint32_t n = win::GetPrivateProfileString(section, key, "", buffer.data(),
                                                    uint32_t(buffer.size()), file);
    return QByteArray(buffer.data(), n);
}

QList<QByteArray> names(const QByteArray &list)
{
    QList<QByteArray> out = list.split('\0');
    while (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

struct Entry {
    QByteArray section, key, value;
};

const Entry written[] = {
    {"Settings", "Sort", "1"},
    {"Settings", "Grid", "0"},
    {"Settings", "ExPath", "/data/out dir"},
    {"TipSettings", "Report", "0"},
    {"Compression", "Level", "-1"},
};

// A line that one of the writes may replace: a key line of one of their key names.
bool mayBeReplaced(const QByteArray &body)
{
    const qsizetype eq = body.indexOf('=');
    const QString key = QString::fromUtf8(body.left(eq).trimmed());
    for (const Entry &w : written) {
        if (eq >= 0 && key.compare(QString::fromUtf8(w.key), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Every line of `before` that no write replaces stands in `after` in its order, byte for byte.
bool keepsEveryLine(const QByteArray &before, const QByteArray &after)
{
    const QList<fs::Line> kept = fs::splitLines(after);
    qsizetype at = 0;
    for (const fs::Line &line : fs::splitLines(before)) {
        if (mayBeReplaced(line.body))
            continue;
        while (at < kept.size() && kept[at].body != line.body)
            ++at;
        if (at++ >= kept.size())
            return false;
    }
    return true;
}

bool oneOfOurs(const Entry &e)
{
    for (const Entry &w : written) {
        if (QString::fromUtf8(w.section).compare(QString::fromUtf8(e.section),
                                                 Qt::CaseInsensitive) == 0
            && QString::fromUtf8(w.key).compare(QString::fromUtf8(e.key), Qt::CaseInsensitive)
                   == 0)
            return true;
    }
    return false;
}

// What the file says, as its lists give it: every key of every section with its value.
std::vector<Entry> everyValue(const QString &file)
{
    std::vector<Entry> out;
    for (const QByteArray &section : names(get(nullptr, nullptr, file))) {
        if (section.contains('\0'))
            continue;
        for (const QByteArray &key : names(get(section.constData(), nullptr, file)))
            out.push_back({section, key, get(section.constData(), key.constData(), file)});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    put(setup, setup.file, input);
    const std::vector<Entry> before = everyValue(setup.file);
    for (const Entry &w : written) {
        // A regular file of ours is always written, whatever it holds.
        if (!win::WritePrivateProfileString(w.section.constData(), w.key.constData(),
                                            w.value.constData(), setup.file))
            abort();
    }
    const QByteArray after = readAll(setup.file);
    if (!keepsEveryLine(input, after))
        abort();

    // The next start reads the file anew.
    put(setup, setup.reread, after);
    for (const Entry &e : before) {
        if (oneOfOurs(e))
            continue;
        if (get(e.section.constData(), e.key.constData(), setup.reread) != e.value)
            abort();
    }
    for (const Entry &w : written) {
        if (get(w.section.constData(), w.key.constData(), setup.reread) != w.value)
            abort();
        if (!win::WritePrivateProfileString(w.section.constData(), w.key.constData(),
                                            w.value.constData(), setup.reread))
            abort();
    }
    if (readAll(setup.reread) != after)
        abort();
    return 0;
}
