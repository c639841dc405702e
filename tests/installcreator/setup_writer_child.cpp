// Helper of the setup writer's kill sweep: MakeSelfExtractor in a process of its own that a test
// can kill at any system call. It starts this run's scratch record in the private temp folder as
// the program's start does and prints "go" just before the writer runs.
//   setup_writer_child <template> <output> <payload file>...
// Exit status 0 when the setup program was written, 1 when the writer refused, 2 on bad
// arguments.
#include "installcreator/payload/modMake.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"

#include <QStringList>

#include <cstdio>

namespace {

struct QuietWindow : SetupWriterWindow {
    void setCaption(const QString &) override {}
    void refresh() override {}
    void showMessage(const QString &prompt, int, const QString &) override
    {
        std::printf("refused: %s\n", qPrintable(prompt));
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() < 3)
        return 2;
    fs::startScratchRecord(fs::privateTempFolder());
    std::printf("go\n");
    std::fflush(stdout);
    QuietWindow window;
    const bool written =
        MakeSelfExtractor(args[0], args.mid(2), args[1], "Welcome", "/opt/app/", window);
    std::fflush(stdout);
    return written ? 0 : 1;
}
