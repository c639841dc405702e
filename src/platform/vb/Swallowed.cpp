/*
 * Logs why an error was swallowed, sorting the exception now being handled into a raised Error, a
 * standard exception or one of unknown kind.
 */
#include "platform/vb/Swallowed.h"

#include "platform/vb/Error.h"

#include <exception>

Q_LOGGING_CATEGORY(lcSwallowed, "hoxley.errors", QtInfoMsg)

namespace vb {

void noteSwallowed(const char *where)
{
    if (!lcSwallowed().isDebugEnabled())
        return;
    try {
        // A bare throw rethrows the active exception; outside a catch block it would call
        // std::terminate.
        throw;
    } catch (const Error &e) {
        qCDebug(lcSwallowed).noquote() << where << "error" << e.number << e.source << e.description;
    } catch (const std::exception &e) {
        qCDebug(lcSwallowed).noquote() << where << e.what();
    } catch (...) {
        qCDebug(lcSwallowed).noquote() << where << "an error of unknown kind";
    }
}

}  // namespace vb
