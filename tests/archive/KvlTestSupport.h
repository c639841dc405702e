#pragma once

#include "FakeArchiveWindow.h"
#include "TestEnv.h"

#include "archive/KvlFormat.h"
#include "archive/KvlWrite.h"
#include "common/ProgramState.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Faults.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

namespace kvltest {

// Bytes that zlib cannot shrink (a xorshift stream), the same for the same seed.
inline QByteArray noiseBytes(qint64 n, quint32 seed = 1)
{
    QByteArray out(n, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qint64 i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x >> 24);
    }
    return out;
}

// Text-like bytes that compress well.
inline QByteArray textBytes(qint64 n)
{
    const QByteArray line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
    QByteArray out;
    out.reserve(n);
    for (qint64 i = 0; out.size() < n; ++i)
        out += line.left(int(std::min<qint64>(line.size(), n - out.size())));
    return out;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline qint32 int32At(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// A plain archive as any release may have written it: these stored names, in this order, each
// over its own data ("data of " and the name's bytes), every record with the added text given.
inline QByteArray storedArchive(const QList<QByteArray> &names,
                                const QByteArray &added = "07/03/2001 18:05:12")
{
    QByteArray data, directory;
    qint32 position = kvl::HeaderSize + 1;
    for (const QByteArray &name : names) {
        const QByteArray bytes = "data of " + name;
        const kvl::EntryRecord r{position, qint32(bytes.size()), name, "7/3/2001 17:5:9",
                                 QByteArray::number(bytes.size()), added};
        directory += kvl::EncodeEntryRecord(r);
        data += bytes;
        position += bytes.size();
    }
    return kvl::EncodeHeader(kvl::ArchiveKind::Plain, position) + data + directory;
}

// The created text the file system gives for a file: birth time (else modification time) in
// UTC as d/M/yyyy H:m:s.
inline QByteArray createdTextOf(const QString &path)
{
    struct statx sx {};
    ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &sx);
    const statx_timestamp &t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return QDateTime::fromSecsSinceEpoch(t.tv_sec, Qt::UTC).toString("d/M/yyyy H:m:s").toUtf8();
}

// A main window and program state for one engine test, with the archive key and temp folder
// set as the program sets them at start-up and a fixed clock for the added text.
class EngineTest : public hoxtest::TestEnv {
protected:
    ProgramState state;
    FakeArchiveWindow window{&state};

    static QDateTime fixedNow() { return QDateTime(QDate(2001, 3, 7), QTime(18, 5, 12)); }

    void SetUp() override
    {
        TestEnv::SetUp();
        state.TempFolder = fs::privateTempFolder();
        vb::faults::reset();
        SetKvlAddClock(&fixedNow);
    }
    void TearDown() override
    {
        vb::faults::reset();
        SetKvlAddClock({});
        TestEnv::TearDown();
    }

    // A new archive of the kind (the dialog answers with the kind's index).
    QString newArchive(kvl::ArchiveKind kind, const QString &name = "a.Kvl")
    {
        const QString p = path(name);
        const bool ok = KvlCreate(state, window, [&] { state.NewArchiveType = int16_t(kind); }, p);
        EXPECT_TRUE(ok);
        return p;
    }
};

}  // namespace kvltest
