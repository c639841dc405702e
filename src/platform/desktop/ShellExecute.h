#pragma once

#include <QString>

// The shell's "Open" verb: starts the default application of the file's content type (guessed
// from the name only) with the file as its one argument, without waiting for it. The result
// has the shape of the Windows shell's: above 32 when the program was started, else one of
// the error codes below.
namespace desktop {

enum ShellResult : int {
    seFileNotFound = 2,
    sePathNotFound = 3,
    seAccessDenied = 5,
    seBadAssociation = 27,   // the handler's desktop entry cannot be launched
    seNoAssociation = 31,
    seUnknownError = 0,
    seStarted = 42,          // any value above 32 means success
};

int shellExecuteOpen(const QString &file);

// Maps a failed launch (a GError's domain and code) to a result code.
int resultForLaunchError(unsigned int domain, int code);

// The desktop-entry id of the default application for the file name's guessed content type;
// empty when there is none.
QString defaultHandlerFor(const QString &fileName);

}  // namespace desktop
