#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

// Reads and writes of an open file descriptor: the calls are repeated after an interruption or
// a partial transfer until every byte moved. The one such loop of the program; it lives in this
// header alone, so that the lowest layer (vb's files) uses it as well as the file-system
// services built on that layer.
namespace fs {

namespace detail {

// Each call moves at most this much, so a size past what one call may take never fails.
constexpr qint64 pieceLimit = qint64(1) << 30;
// The zero bytes writeZerosAt writes from, one call each.
constexpr qint64 zeroPiece = qint64(1) << 16;

// Repeats `call(data, count, offset)` until `size` bytes moved or a call moved none (the end of
// the file): the bytes moved, or -1 when a call failed (errno tells why).
template<typename Data, typename Call>
qint64 transfer(Data data, qint64 size, qint64 offset, Call call)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = call(data + done, size_t(std::min(size - done, pieceLimit)),
                               off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace detail

// `size` bytes, or fewer when the file ends first: the bytes read, or -1 when a read fails.
inline qint64 readUpToAt(int fd, char *data, qint64 size, qint64 offset)
{
    return detail::transfer(data, size, offset, [fd](char *d, size_t n, off_t at) {
        return ::pread(fd, d, n, at);
    });
}

// False when the file ends before `size` bytes or a read fails.
inline bool readAllAt(int fd, char *data, qint64 size, qint64 offset)
{
    return readUpToAt(fd, data, size, offset) == size;
}

// False when a write fails or writes nothing.
inline bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset)
{
    return detail::transfer(data, size, offset, [fd](const char *d, size_t n, off_t at) {
               return ::pwrite(fd, d, n, at);
           })
           == size;
}

// The same at the file's own position (its end, for a file opened to append).
inline bool writeAll(int fd, const char *data, qint64 size)
{
    return detail::transfer(data, size, 0, [fd](const char *d, size_t n, off_t) {
               return ::write(fd, d, n);
           })
           == size;
}

// `size` zero bytes from `offset`, at most 64 KiB a call; false as writeAllAt.
inline bool writeZerosAt(int fd, qint64 size, qint64 offset)
{
    static const char zeros[detail::zeroPiece] = {};
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min(size - done, detail::zeroPiece);
        if (!writeAllAt(fd, zeros, n, offset + done))
            return false;
        done += n;
    }
    return true;
}

}  // namespace fs
