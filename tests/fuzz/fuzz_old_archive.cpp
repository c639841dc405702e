// The converter's three readers of old archives over arbitrary files: the magic test, the
// directory listing and the extraction of every listed entry. An extraction that fails leaves
// nothing behind; a plain one that succeeds gives exactly the stored bytes of its record.
#include "archive/ModConvertArch.h"
#include "FakeArchiveWindow.h"
#include "platform/vb/Error.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzz::readAll;

struct Setup : fuzz::Scratch {
    QString archive;
    QString work;
    QString tempFolder;

    Setup()
    {
        archive = dir.filePath("fuzz.Kvl");
        work = dir.filePath("work");
        tempFolder = makeTempFolder();
    }
};

// At most this many listed entries are extracted per input, so one input stays quick.
constexpr size_t ExtractLimit = 8;

void extractRows(Setup &setup, const QByteArray &bytes, const OldListing &list)
{
    ConverterState conv;
    ProgramState state;
    state.TempFolder = setup.tempFolder;
    FakeArchiveWindow window(&state);
    for (size_t i = 0; i < list.rows.size() && i < ExtractLimit; ++i) {
        const OldEntryRow &row = list.rows[i];
        QDir(setup.work).removeRecursively();
        QDir().mkpath(setup.work);
        const QString out = setup.work + "/entry";
        bool extracted = false;
        try {
            extracted = ExtractOldEntry(conv, state, window, setup.archive,
                                        kvlsupport::EntryName::fromStored(row.storedName), out);
        } catch (const vb::Error &) {
        }
        const QStringList left = QDir(setup.work).entryList(QDir::Files | QDir::Hidden);
        if (left != (extracted ? QStringList{"entry"} : QStringList{}))
            abort();
        // A plain entry is its record's bytes; the first record of the name is the one found,
        // which is this row when no earlier row shares its name.
        bool firstOfName = true;
        for (size_t k = 0; k < i; ++k)
            firstOfName = firstOfName
                          && !kvlsupport::EntryName::fromStored(row.storedName)
                                  .matches(list.rows[k].storedName);
        if (extracted && firstOfName && bytes.startsWith("KVL1.0")
            && readAll(out) != bytes.mid(row.dataPosition - 1, row.storedSize))
            abort();
    }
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
    ConverterState conv;
    ProgramState state;
    FakeArchiveWindow window(&state);
    OldListing list;
    bool listed = false;
    try {
        listed = ListOldArchive(conv, window, setup.archive, list);
    } catch (const vb::Error &) {
    }
    if (!listed && list.complete)
        abort();
    extractRows(setup, bytes, list);
    if (!fuzz::leftNothingIn(setup.tempFolder))
        abort();
    return 0;
}
