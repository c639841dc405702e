#pragma once

#include <QString>
#include <QStringList>

// Shell(command line) of the Windows program: here an argument vector, never a shell. The
// user's configured program is split into words; what the program adds (a file's path) goes
// in as one argument of its own, so no name can change what runs.
namespace launch {

// The words of a configured command. A text that names an existing file as a whole is that
// program alone (a path chosen through a Browse button may hold blanks); any other text is
// split at blanks, double quotes grouping (a quoted part loses its quotes), nothing else
// special: "/opt/my view" -x gives {/opt/my view, -x}.
QStringList commandWords(const QString &command);

// Starts argv[0] with the other words as its arguments, detached: the call does not wait for
// it, and the process outlives the program. False when argv is empty or the program could not
// be started (missing, not executable).
bool startDetached(const QStringList &argv);

}  // namespace launch
