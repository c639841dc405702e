// The engine's side of the converter's benchmark (bench/run.d/80-convert.sh; the converter
// itself runs in the whole program, see bench/ProgramDriver.cpp). Each command is one process:
//   convert_bench make <old archive> <entries>   writes a "KVL1.0" archive of small entries
//   convert_bench engine <archive> <folder> <new archive>
//                                                Extract All of the archive into the folder
//                                                (one extraction batch), then every file added
//                                                to a new plain archive (one add batch)
//   convert_bench check <archive> <entries> <folder>
//                                                the archive holds exactly the entries that
//                                                make wrote, byte for byte (extracted into the
//                                                folder); prints "ok <entries>"
#include "BenchWindow.h"

#include "archive/KvlExtract.h"
#include "archive/KvlFormat.h"
#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "common/ProgramState.h"
#include "platform/fs/TempFolder.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

QString entryName(int k)
{
    return QString("entry-%1.txt").arg(k);
}

QByteArray entryBytes(int k)
{
    return QByteArray::number(k).repeated(1 + k % 16) + '\n';
}

QByteArray int32le(qint64 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

int fail(const char *what)
{
    std::fprintf(stderr, "convert_bench: %s\n", what);
    return 1;
}

// An old plain archive: the header, the entries' bytes, then records of data position, stored
// size and terminated name.
int make(const QString &path, int entries)
{
    QByteArray data, directory;
    for (int k = 0; k < entries; ++k) {
        const QByteArray bytes = entryBytes(k);
        directory += int32le(kvl::HeaderSize + 1 + data.size()) + int32le(bytes.size())
                     + entryName(k).toUtf8() + '\0';
        data += bytes;
    }
    QFile f(path);
    const QByteArray all =
        QByteArray("KVL1.0") + int32le(kvl::HeaderSize + 1 + data.size()) + data + directory;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(all) != all.size())
        return fail("cannot write the old archive");
    return 0;
}

int engine(const QString &archive, const QString &folder, const QString &newArchive)
{
    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    BenchWindow window;
    if (!KvlOpen(state, window, archive))
        return fail("cannot list the archive");
    const std::vector<ListEntryRow> rows = window.rows;
    {
        KvlExtractBatch batch(state, window, archive);
        for (const ListEntryRow &row : rows) {
            if (!batch.extract(kvlsupport::EntryName::fromStored(row.storedName),
                               folder + "/" + row.name))
                return fail("an extraction failed");
        }
    }
    if (!KvlCreate(state, window, [&] { state.NewArchiveType = 0; }, newArchive))
        return fail("cannot create the new archive");
    KvlAddBatch batch(state, window, newArchive);
    for (const ListEntryRow &row : rows) {
        if (!batch.add(folder + "/" + row.name, row.name))
            return fail("an add failed");
    }
    if (!batch.finish())
        return fail("the add batch did not finish");
    std::printf("%d\n", int(rows.size()));
    return 0;
}

int check(const QString &archive, int entries, const QString &folder)
{
    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    BenchWindow window;
    if (!KvlOpen(state, window, archive) || int(window.rows.size()) != entries)
        return fail("the archive does not list every entry");
    const std::vector<ListEntryRow> rows = window.rows;
    KvlExtractBatch batch(state, window, archive);
    for (int k = 0; k < entries; ++k) {
        const QString file = folder + "/" + entryName(k);
        if (rows[size_t(k)].name != entryName(k) || !batch.extract(entryName(k), file))
            return fail("an entry is missing");
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != entryBytes(k))
            return fail("an entry's bytes differ");
    }
    std::printf("ok %d\n", entries);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const QByteArray command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 4)
        return make(QFile::decodeName(argv[2]), std::atoi(argv[3]));
    if (command == "engine" && argc == 5)
        return engine(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
                      QFile::decodeName(argv[4]));
    if (command == "check" && argc == 5)
        return check(QFile::decodeName(argv[2]), std::atoi(argv[3]), QFile::decodeName(argv[4]));
    std::fprintf(stderr, "usage: convert_bench make|engine|check ...\n");
    return 2;
}
