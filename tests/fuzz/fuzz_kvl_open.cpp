// KvlOpen over arbitrary archive files: the header test, the directory walk and the row texts.
#include "archive/KvlOpen.h"
#include "FakeArchiveWindow.h"
#include "platform/vb/Process.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

struct Setup : fuzz::Scratch {
    QString archive;

    Setup()
    {
        ::setenv("HOXLEY_REGISTRY_FILE", QFile::encodeName(dir.filePath("registry.reg")), 1);
        ::setenv("HOXLEY_REGISTRY_SYSTEM", "0", 1);
        archive = dir.filePath("fuzz.Kvl");
        vb::setEndProcessHook([](int) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    {
        QFile file(setup.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ProgramState state;
    state.StartedFromCommandLine = vbTrue;
    state.CommandLineArguments = "fuzz.Kvl";
    FakeArchiveWindow window(&state);
    const bool listed = KvlOpen(state, window, setup.archive);
    // A failed open never leaves an archive open or rows behind.
    if (!listed && (!state.CurrentArchivePath.isEmpty() || !window.rows.empty()))
        abort();
    return 0;
}
