// FILESPLITTER.OCX's join over a hostile set of parts. The input's first byte chooses how the
// set is made: a real split of the input's file bytes, its parts moved back into the folder
// named in the list (as a split cut short after its commit leaves them) or not, then the list
// of the parts (<file>.000) or one part spoilt by XORing the input's other bytes over it, or
// the list replaced by those bytes as they are; the list's own check sum made sound again or
// not; the list or the last part taken away. What must hold: a join that succeeds writes
// exactly the parts its list names, or for a set without a list the parts that follow each
// other, and for a set left as it was split, the file; one that fails says why and leaves the
// target as it was; no join leaves a temporary file or folder behind; nothing crashes.
#include "components/FileSplitter.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace {

using fuzz::readAll;
using fuzz::writeAll;

enum Flags : uint8_t {
    SpoilList = 1,
    SpoilPart = 2,
    RawList = 4,
    SoundCrc = 8,
    NoList = 16,
    DropLastPart = 32,
    PendingMoves = 64,
};

struct Setup : fuzz::Scratch {
    QString folder, file;
    FileSplitObject *control = FileSplitCreate();

    Setup()
    {
        folder = dir.filePath("set");
        file = folder + "/data.bin";
    }
};

QString partPath(const QString &file, int number)
{
    return file + QString::asprintf(".%03d", number);
}

uint32_t get32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

void spoil(const QString &path, const QByteArray &mask, bool soundCrc, bool raw)
{
    QByteArray bytes = raw ? mask : readAll(path);
    if (!raw) {
        for (qsizetype i = 0; i < mask.size() && i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ mask[i]);
    }
    if (soundCrc && bytes.size() >= 4) {
        const qsizetype body = bytes.size() - 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                                reinterpret_cast<const Bytef *>(bytes.constData()), uInt(body));
        for (int i = 0; i < 4; ++i)
            bytes[body + i] = char((crc >> (8 * i)) & 0xff);
    }
    writeAll(path, bytes);
}

// The parts a join may take: those the list names, or without a list those that follow
// each other from part 1 on.
QByteArray expectedJoin(const QString &file)
{
    const QByteArray list = readAll(file + ".000");
    int count = 0;
    if (QFile::exists(file + ".000"))
        count = list.size() >= 16 ? int(get32(list, 12)) : 0;
    else
        while (QFile::exists(partPath(file, count + 1)))
            ++count;
    QByteArray joined;
    for (int i = 1; i <= count && count <= 0x7fff; ++i)
        joined += readAll(partPath(file, i));
    return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    if (size < 5 || !setup.control)
        return 0;
    const uint8_t flags = data[0];
    const size_t cut = std::min<size_t>(size - 4, size_t(data[2]) | size_t(data[3]) << 8);
    QByteArray bytes(reinterpret_cast<const char *>(data + 4), qsizetype(cut));
    const QByteArray mask(reinterpret_cast<const char *>(data + 4 + cut),
                          qsizetype(size - 4 - cut));
    if (bytes.isEmpty())
        bytes = "x";
    const int count = std::min<int>(data[1] % 16 + 1, int(bytes.size()));

    QDir(setup.folder).removeRecursively();
    QDir().mkpath(setup.folder);
    writeAll(setup.file, bytes);
    FileSplitPutText(setup.control, FILESPLIT_DISPID_SPLITSOURCEFILE,
                     QFile::encodeName(setup.file).constData());
    FileSplitPutNumber(setup.control, FILESPLIT_DISPID_FRAGMENTCOUNT, int16_t(count));
    if (FileSplitInvoke(setup.control, FILESPLIT_DISPID_SPLIT) != 0)
        abort();
    if (flags & PendingMoves) {
        const QString pending = setup.folder + "/" + readAll(setup.file + ".000").mid(24, 20);
        QDir().mkpath(pending);
        for (int i = 1; i <= count; ++i)
            QFile::rename(partPath(setup.file, i), pending + QString::asprintf("/%03d", i));
    }
    if (flags & (SpoilList | RawList))
        spoil(setup.file + ".000", mask, flags & SoundCrc, flags & RawList);
    if (flags & SpoilPart)
        spoil(partPath(setup.file, data[1] / 16 % count + 1), mask, false, false);
    if (flags & NoList)
        QFile::remove(setup.file + ".000");
    if (flags & DropLastPart)
        QFile::remove(partPath(setup.file, count));
    const bool maskChanges = mask.count('\0') != mask.size();
    const bool asSplit = !(flags & (RawList | DropLastPart))
                         && (flags & (PendingMoves | NoList)) != (PendingMoves | NoList)
                         && (!(flags & (SpoilList | SpoilPart)) || !maskChanges);

    const QByteArray target = "the target before the join";
    writeAll(setup.file, target);
    FileSplitPutText(setup.control, FILESPLIT_DISPID_JOINTARGETFILE,
                     QFile::encodeName(setup.file).constData());
    const int32_t result = FileSplitInvoke(setup.control, FILESPLIT_DISPID_JOIN);
    const QByteArray after = readAll(setup.file);
    if (result == 0 && after != expectedJoin(setup.file))
        abort();
    if (result == 0 && asSplit && after != bytes)
        abort();
    if (result != 0 && (after != target || !FileSplitErrorText(setup.control)[0]))
        abort();
    if (asSplit && result != 0)
        abort();
    if (!QDir(setup.folder).entryList({".hoxzip-*"}, QDir::AllEntries | QDir::Hidden).isEmpty())
        abort();
    return 0;
}
