#include "FdIo.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace fs {

namespace {

// Each call moves at most this much, so a size past what one call may take never fails.
constexpr qint64 pieceLimit = qint64(1) << 30;

template<typename Data, typename Call>
bool transferAll(Data data, qint64 size, qint64 offset, Call call)
{
    while (size > 0) {
        const ssize_t n = call(data, size_t(std::min(size, pieceLimit)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

}  // namespace

bool readAllAt(int fd, char *data, qint64 size, qint64 offset)
{
    return transferAll(data, size, offset, [fd](char *d, size_t n, off_t at) {
        return ::pread(fd, d, n, at);
    });
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    return transferAll(data, size, offset, [fd](const char *d, size_t n, off_t at) {
        return ::pwrite(fd, d, n, at);
    });
}

}  // namespace fs
