#pragma once

#include "platform/vb/Error.h"

#include <functional>

namespace hoxtest {

// The number of the vb::Error that `f` raises; 0 when it raises none.
inline int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vb::Error &e) {
        return e.number;
    }
    return 0;
}

}  // namespace hoxtest
