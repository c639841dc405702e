// Helper of the kill sweeps: one whole-file operation on an archive, as the program runs it, in
// a process of its own that a test can kill at any system call. It starts this run's scratch
// record in the private temp folder as the program's start does, prints "go" just before the
// operation, and "refused: <reason>" when the operation fails.
//   archive_file_child copy|move <archive> <target>
//   archive_file_child delete <archive>
//   archive_file_child convert <old archive> <work folder>
// Exit status 0 when the operation succeeded, 1 when it failed, 2 on bad arguments.
#include "KillChild.h"
#include "archive/ModConvertArch.h"
#include "archive/KvlWrite.h"
#include "archive/QuietArchiveWindow.h"
#include "common/ProgramState.h"
#include "dialogs/ArchiveFileCopy.h"
#include "platform/fs/ScratchRecord.h"
#include "platform/fs/TempFolder.h"
#include "platform/vb/Error.h"

#include <QDir>
#include <QStringList>

#include <cstdio>

namespace {

// The converter's engine steps: every old entry into the work folder, a new archive of the
// plain kind there, then a complete copy of it in the old archive's place.
bool convert(ProgramState &state, const QString &old, const QString &work)
{
    ConverterState conv;
    QuietArchiveWindow quiet;
    OldListing listing;
    if (!ListOldArchive(conv, quiet, old, listing) || !listing.complete)
        return false;
    QStringList files;
    {
        OldEntryExtractor extractor(conv, state, quiet, old);
        for (const OldEntryRow &row : listing.rows) {
            const auto name = kvlsupport::EntryName::fromStored(row.storedName);
            if (!extractor.extract(name, work + "/" + name.text()))
                return false;
            files << name.text();
        }
    }
    conv.clear();
    const QString fresh = work + "/new.con";
    if (!CreateNewArchive(conv, state, fresh))
        return false;
    NewArchiveWriter writer(conv, state, fresh);
    for (const QString &file : files) {
        if (!writer.add(work + "/" + file, file))
            return false;
    }
    if (!writer.finish())
        return false;
    ReplaceWithCopy(fresh, old);
    return true;
}

bool run(const QStringList &args, QString &reason)
{
    ProgramState state;
    state.TempFolder = fs::privateTempFolder();
    fs::startScratchRecord(state.TempFolder);
    hoxtest::markOperationStart();
    const QString &op = args[0];
    if (op == "delete")
        return KvlDelete(args[1]);
    if (op == "convert")
        return convert(state, args[1], args[2]);
    const archivefile::Result result = archivefile::copyArchive(
        args[1], args[2], op == "move", [](const QString &) { return true; }, {});
    reason = result.reason;
    return result.outcome == archivefile::Outcome::Copied;
}

}  // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QStringList ops{"copy", "move", "delete", "convert"};
    if (args.isEmpty() || !ops.contains(args[0]) || args.size() != (args[0] == "delete" ? 2 : 3))
        return 2;
    QString reason;
    bool done = false;
    try {
        done = run(args, reason);
    } catch (const vb::Error &e) {
        reason = e.description;
    }
    if (!done)
        std::printf("refused: %s\n", reason.toUtf8().constData());
    return done ? 0 : 1;
}
