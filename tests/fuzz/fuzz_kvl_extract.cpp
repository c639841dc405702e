// KvlExtract over arbitrary archive files: the header test, the lookup, the range checks, the
// copy, and the decompression or decryption of the entry. A failed extraction leaves nothing.
#include "archive/KvlExtract.h"
#include "archive/KvlFormat.h"
#include "FakeArchiveWindow.h"
#include "FuzzScratch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

struct Setup : fuzz::Scratch {
    QString archive;
    QString destination;
    QString tempFolder;

    Setup()
    {
        archive = dir.filePath("fuzz.Kvl");
        destination = dir.filePath("out.bin");
        tempFolder = makeTempFolder();
    }
};

// The first record's name, so that the entry is found whatever the input calls it.
QString firstName(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        kvl::ArchiveBytes archive(buffer);
        kvl::DirectoryWalker walk(archive);
        kvl::EntryRecord record;
        if (walk.directoryPosition() != 0) {
            walk.next(record);
            return QString::fromUtf8(record.name);
        }
    } catch (...) {
    }
    return "a.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(setup.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
    }
    QFile::remove(setup.destination);
    ProgramState state;
    state.TempFolder = setup.tempFolder;
    FakeArchiveWindow window(&state);
    const bool extracted =
        KvlExtract(state, window, setup.archive, firstName(bytes), setup.destination);
    if (!extracted && QFile::exists(setup.destination))
        abort();
    if (!fuzz::leftNothingIn(setup.tempFolder))
        abort();
    return 0;
}
