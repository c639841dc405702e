/*
 * Turns a configured command into words and starts them as a detached process, with no shell in
 * between.
 */
#include "StartProgram.h"

#include <QFileInfo>
#include <QProcess>

namespace launch {

QStringList commandWords(const QString &command)
{
    // Kept as one word even when the path holds blanks.
    if (QFileInfo(command).isFile())
        return {command};
    return QProcess::splitCommand(command);
}

bool startDetached(const QStringList &argv)
{
    if (argv.isEmpty() || argv.first().isEmpty())
        return false;
    QProcess process;
    process.setProgram(argv.first());
    process.setArguments(argv.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace launch
