#pragma once

#include <QByteArray>
#include <cstdint>
#include <sys/mman.h>

namespace vb {

// A byte array of n bytes whose contents are left as they are, to be written over at once.
// A large one asks the kernel for huge pages, so that filling it takes a page fault per 2 MiB
// instead of one per 4 KiB; the bytes are the same either way.
inline QByteArray largeBuffer(qsizetype n)
{
    QByteArray out(n, Qt::Uninitialized);
    constexpr qsizetype hugePage = qsizetype(1) << 21;
    if (n >= 4 * hugePage) {
        const auto start = reinterpret_cast<uintptr_t>(out.data());
        const uintptr_t first = (start + hugePage - 1) & ~uintptr_t(hugePage - 1);
        const uintptr_t last = (start + uintptr_t(n)) & ~uintptr_t(hugePage - 1);
        if (last > first)
            madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
    return out;
}

}  // namespace vb
