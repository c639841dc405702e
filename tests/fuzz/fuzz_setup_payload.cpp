// A setup program's own file, read from its end: the trailer, the walk over the entries and the
// extraction of every entry into the work folder.
#include "installcreator/payload/SetupPayload.h"
#include "installer/ExtractPayload.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace {

struct Setup : fuzz::Scratch {
    QString work;

    Setup() : work(dir.filePath("brenmoor")) {}
};

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System, QDir::Name);
}

void check(bool holds)
{
    if (!holds)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                    qsizetype(size));
    const auto contents = setup::checkPayload(file);
    if (!contents)
        return 0;
    // What each name is to hold: the entry nearest the file's start is written last.
    std::map<QString, QByteArray> expected;
    for (const payload::Entry &e : contents->entries) {
        check(e.offset >= 0 && e.size >= 0 && e.offset + e.size <= file.size());
        check(!e.name.isEmpty() && e.name.size() <= payload::kNameWidth && e.name != "."
              && e.name != ".." && !e.name.contains('/') && !e.name.contains('\\')
              && !e.name.contains('\0'));
        expected[QString::fromUtf8(e.name)] = file.mid(e.offset, e.size);
    }
    QDir(setup.work).removeRecursively();
    check(QDir().mkpath(setup.work));
    if (setup::ExtractPayload(file, *contents, setup.work, {})) {
        // Every entry in place, whole, and nothing beside them.
        QStringList names;
        for (const auto &[name, bytes] : expected) {
            QFile written(setup.work + "/" + name);
            check(written.open(QIODevice::ReadOnly) && written.readAll() == bytes);
            names << name;
        }
        check(namesIn(setup.work) == names);
    }
    // Nothing outside the work folder.
    check(namesIn(setup.dir.path()) == QStringList{"brenmoor"});
    return 0;
}
