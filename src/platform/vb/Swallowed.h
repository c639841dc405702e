#pragma once

#include <QLoggingCategory>

// Where the program's rules turn an error into a False, a skipped step or a fixed text, the
// reason is not lost: it goes to the logging category "hoxley.errors", which is off unless
// asked for (QT_LOGGING_RULES="hoxley.errors.debug=true"). What the user sees does not change.
Q_DECLARE_LOGGING_CATEGORY(lcSwallowed)

namespace vb {

// Called inside a catch block: logs `where` and the error being handled (its number, source
// and description for a raised error).
void noteSwallowed(const char *where);

}  // namespace vb
