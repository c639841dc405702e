// Unzip32.dll's reader over arbitrary archives: the end record, the central directory, the local
// headers and the entry data, driven through Wiz_SingleEntryUnzip into a scratch folder. The
// first byte picks what the run does; the rest is the archive.
#include "components/ZipDll.h"
#include "FuzzScratch.h"
extern "C" {
#include "components/ZipDllSupport.h"
}

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

struct Setup : fuzz::Scratch {
    QByteArray archive;
    QByteArray target;

    Setup()
        : archive(QFile::encodeName(dir.filePath("fuzz.zip"))),
          target(QFile::encodeName(dir.filePath("out/target")))
    {
        std::filesystem::create_directory(dir.filePath("out").toStdString());
    }
};

int32_t quiet(const char *, uint32_t) { return 0; }
int32_t replaceYes(const char *) { return UZ_REPLACE_YES; }
int32_t givePassword(char *buffer, int32_t size, const char *, const char *)
{
    std::strncpy(buffer, "secret", size_t(size) - 1);
    return UZ_PASSWORD_GIVEN;
}
void listed(uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, char,
            const char *, const char *, uint32_t, char)
{
}

UnzipOptions optionsFor(uint8_t mode, const Setup &setup)
{
    UnzipOptions o;
    std::memset(&o, 0, sizeof o);
    o.MessageLevel = 2;
    o.HonorDirectories = mode & 1;
    o.ConvertCRtoCRLF = (mode >> 1) & 1;
    o.OverWriteFiles = 1;
    o.PromptOverwrite = (mode >> 2) & 1;
    o.DisplayComment = 1;
    o.Verbose = 1;
    switch ((mode >> 3) & 3) {
    case 1: o.ExtractList = 1; break;
    case 2: o.TestZip = 1; break;
    case 3: o.WriteToStdOut = 1; break;
    default: break;
    }
    o.zipFile = setup.archive.constData();
    o.extractDir = setup.target.constData();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace stdfs = std::filesystem;
    static Setup setup;
    if (size < 1)
        return 0;
    {
        QFile file(QFile::decodeName(setup.archive));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    // Entry names are bytes, not always UTF-8: the folder is walked by its bytes.
    const stdfs::path target(setup.target.toStdString());
    stdfs::remove_all(target);
    const UnzipOptions options = optionsFor(data[0], setup);
    UnzipCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.print = quiet;
    callbacks.replace = replaceYes;
    callbacks.password = givePassword;
    callbacks.message = listed;
    ZipNameList none;
    std::memset(&none, 0, sizeof none);
    if (Wiz_SingleEntryUnzip(0, &none, 0, &none, &options, &callbacks) < 0)
        abort();
    // Nothing was written beside the target folder, and no link or scratch file inside it (an
    // entry of the archive may begin with the scratch prefix: only the scratch form counts).
    for (const auto &entry : stdfs::directory_iterator(target.parent_path())) {
        if (entry.path() != target)
            abort();
    }
    if (stdfs::exists(target)) {
        for (const auto &entry : stdfs::recursive_directory_iterator(target)) {
            if (entry.is_symlink() || zdIsTempName(entry.path().filename().c_str()))
                abort();
        }
    }
    stdfs::remove_all(target);
    return 0;
}
