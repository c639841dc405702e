// Helper of the kill test: adds one file to an archive, as the program does, and can kill
// itself with SIGKILL when the busy window's progress is set for the n-th time. With "batch"
// it adds the file twice in one batch, as the folder dialog's add batch does.
//   kvl_add_child <archive> <file> <name> <temp folder> [n [batch]]
// Exit status 0 when the add succeeded, 1 when it failed, 2 on bad arguments.
#include "FakeArchiveWindow.h"

#include "archive/KvlWrite.h"
#include "common/ProgramState.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>

namespace {

class KillingWindow : public FakeArchiveWindow {
public:
    int killAt = 0;

    void SetBusyProgressValue(int value) override
    {
        FakeArchiveWindow::SetBusyProgressValue(value);
        if (killAt > 0 && int(progressValues.size()) == killAt)
            std::raise(SIGKILL);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    ProgramState state;
    state.TempFolder = args[4];
    KillingWindow window;
    window.killAt = args.size() > 5 ? args[5].toInt() : 0;
    if (args.size() > 6 && args[6] == "batch") {
        KvlAddBatch batch(state, window, args[1]);
        const bool added = batch.KvlAdd(args[2], args[3]) && batch.KvlAdd(args[2], args[3]);
        return batch.finish() && added ? 0 : 1;
    }
    return KvlAdd(state, window, args[1], args[2], args[3]) ? 0 : 1;
}
