#pragma once

#include "platform/ui/Modal.h"
#include "platform/vb/Swallowed.h"

#include <exception>
#include <utility>

namespace dialogs {

// The launchers of the windows that only show something: the dialog is made with `args`, run
// modally and destroyed; whatever it raises is noted under `where` and goes no further.
template<typename Dialog, typename... Args>
void showModalQuietly(const char *where, Args &&...args)
{
    try {
        Dialog dialog(std::forward<Args>(args)...);
        ui::runModal(dialog);
    } catch (const std::exception &) {
        vb::noteSwallowed(where);
    }
}

}  // namespace dialogs
