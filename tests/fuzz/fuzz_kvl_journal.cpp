// Journal recovery and the add over a hostile journal beside a hostile archive. The input's
// first byte chooses how the journal is made: from the input as it is, or as a real journal of
// the archive (KvlAdd's own) with the input's bytes XORed over it; and whether the journal is
// then made to name the archive (its device and inode) and to carry a sound CRC. What must
// hold: a journal that is left alone leaves the archive and itself as they were; a rollback
// never grows the archive nor changes its magic; an add that fails leaves the archive as it
// was and no journal of its own; nothing crashes.
#include "archive/KvlExtract.h"
#include "archive/KvlFormat.h"
#include "archive/KvlJournal.h"
#include "archive/KvlLock.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "FakeArchiveWindow.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using fuzz::readAll;
using fuzz::writeAll;

enum Flags : uint8_t { RealJournal = 1, NameTheArchive = 2, SoundCrc = 4 };

struct Setup : fuzz::Scratch {
    QString archive, journal, file, destination, tempFolder;

    Setup()
    {
        archive = dir.filePath("fuzz.Kvl");
        journal = kvljournal::journalPath(archive);
        file = dir.filePath("added.txt");
        destination = dir.filePath("out.bin");
        tempFolder = makeTempFolder();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write("added bytes") != 11)
            abort();
    }
};

void putUInt64(QByteArray &b, int at, quint64 v)
{
    for (int i = 0; i < 8 && at + i < b.size(); ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// The journal the input asks for.
QByteArray makeJournal(const Setup &s, uint8_t flags, const QByteArray &input)
{
    QByteArray journal = input;
    if (flags & RealJournal) {
        const QByteArray archive = readAll(s.archive);
        if (archive.size() >= kvl::HeaderSize) {
            const int32_t dp = kvl::ReadInt32LE(archive.constData() + 6);
            const qint64 offset = dp >= 11 && dp <= archive.size() + 1 ? dp - 1 : archive.size();
            try {
                kvljournal::write(s.archive, archive.size(), archive.left(10), offset,
                                  archive.mid(offset));
            } catch (...) {
                abort();
            }
            journal = readAll(s.journal);
            for (qsizetype i = 0; i < input.size() && i < journal.size(); ++i)
                journal[i] = char(journal[i] ^ input[i]);
        }
    }
    if (flags & NameTheArchive) {
        struct stat st {};
        if (::stat(QFile::encodeName(s.archive).constData(), &st) != 0)
            abort();
        putUInt64(journal, 24, quint64(st.st_dev));
        putUInt64(journal, 32, quint64(st.st_ino));
    }
    if ((flags & SoundCrc) && journal.size() >= 4) {
        const qsizetype body = journal.size() - 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0),
                                reinterpret_cast<const Bytef *>(journal.constData()),
                                uInt(body));
        for (int i = 0; i < 4; ++i)
            journal[body + i] = char((crc >> (8 * i)) & 0xff);
    }
    return journal;
}

void checkRecovery(const Setup &s, const QByteArray &archive, const QByteArray &journal)
{
    kvllock::ArchiveLock lock;
    if (lock.take(s.archive, kvllock::Mode::Exclusive) != kvllock::Outcome::Held)
        abort();
    const kvljournal::Recovery r = kvljournal::recover(s.archive);
    const QByteArray after = readAll(s.archive);
    const bool journalThere = QFile::exists(s.journal);
    switch (r) {
    case kvljournal::Recovery::NoJournal:
    case kvljournal::Recovery::LeftAlone:
    case kvljournal::Recovery::Failed:
        if (after != archive || !journalThere || readAll(s.journal) != journal)
            abort();
        break;
    case kvljournal::Recovery::Discarded:
        if (after != archive || journalThere)
            abort();
        break;
    case kvljournal::Recovery::RolledBack:
        if (after.size() > archive.size() || after.left(6) != archive.left(6) || journalThere)
            abort();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const size_t split = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const char *rest = reinterpret_cast<const char *>(data + 3);
    QFile::remove(setup.journal);
    QFile::remove(setup.destination);
    writeAll(setup.archive, QByteArray(rest, qsizetype(split)));
    const QByteArray journal =
        makeJournal(setup, flags, QByteArray(rest + split, qsizetype(size - 3 - split)));
    QFile::remove(setup.journal);
    writeAll(setup.journal, journal);
    checkRecovery(setup, readAll(setup.archive), journal);

    ProgramState state;
    state.TempFolder = setup.tempFolder;
    FakeArchiveWindow window(&state);
    if (!KvlValid(state, window, setup.archive))
        state.IsCompressed = state.IsEncrypted = state.IsSwap = 0;
    const QByteArray before = readAll(setup.archive);
    const bool foreign = QFile::exists(setup.journal);
    const QByteArray journalBefore = readAll(setup.journal);
    const bool added = KvlAdd(state, window, setup.archive, setup.file, "added.txt");
    const QByteArray after = readAll(setup.archive);
    if (foreign && (added || readAll(setup.journal) != journalBefore))
        abort();
    if (!foreign && QFile::exists(setup.journal))
        abort();
    if (!added && after != before)
        abort();
    if (added && (after.size() <= before.size() || after.left(6) != before.left(6)))
        abort();
    KvlOpen(state, window, setup.archive);
    if (KvlExtract(state, window, setup.archive, "added.txt", setup.destination) == false
        && QFile::exists(setup.destination))
        abort();
    if (!fuzz::leftNothingIn(setup.tempFolder))
        abort();
    return 0;
}
