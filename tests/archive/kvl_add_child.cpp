// Helper of the kill and lock tests: adds one file to an archive, as the program does, and can
// stop part-way when the busy window's progress is set for the n-th time: "kill" (the default)
// kills itself with SIGKILL there, "pause" prints "paused" and waits for a line on its standard
// input before it goes on. With "batch" it adds the file twice in one batch, as the folder
// dialog's add batch does (killed at the n-th progress value, if n > 0). With "marked" it prints
// "go" just before the add, for a test that kills it at a system call (n is then 0). With
// "record" it first starts its scratch record in the temp folder, as the program's start does,
// so that its scratch files go into the folder of its run's own there, and takes the archive's
// kind from its header, as the window that opened it holds it.
//   kvl_add_child <archive> <file> <name> <temp folder> [n [kill|pause|batch|marked|record]]
// Prints the reason of a refusal of ours ("refused: <reason>"), if any. Exit status 0 when the
// add succeeded, 1 when it failed, 2 on bad arguments.
#include "FakeArchiveWindow.h"
#include "KillChild.h"

#include "archive/KvlOpen.h"
#include "archive/KvlWrite.h"
#include "common/ProgramState.h"
#include "platform/fs/ScratchRecord.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

class StoppingWindow : public FakeArchiveWindow {
public:
    int stopAt = 0;
    bool pause = false;

    void SetBusyProgressValue(int value) override
    {
        FakeArchiveWindow::SetBusyProgressValue(value);
        if (stopAt <= 0 || int(progressValues.size()) != stopAt)
            return;
        if (!pause)
            std::raise(SIGKILL);
        std::printf("paused\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            _exit(3);  // the test went away
    }
};

int report(const ProgramState &state, bool added)
{
    if (!state.AddRefusal.isEmpty())
        std::printf("refused: %s\n", state.AddRefusal.toUtf8().constData());
    return added ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    ProgramState state;
    state.TempFolder = args[4];
    StoppingWindow window;
    window.stopAt = args.size() > 5 ? args[5].toInt() : 0;
    const QString mode = args.size() > 6 ? args[6] : QString("kill");
    window.pause = mode == "pause";
    if (mode == "batch") {
        KvlAddBatch batch(state, window, args[1]);
        const bool added = batch.add(args[2], args[3]) && batch.add(args[2], args[3]);
        return report(state, batch.finish() && added);
    }
    if (mode == "marked")
        hoxtest::markOperationStart();
    if (mode == "record") {
        fs::startScratchRecord(state.TempFolder);
        KvlValid(state, window, args[1]);
    }
    return report(state, KvlAdd(state, window, args[1], args[2], args[3]));
}
