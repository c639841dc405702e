#include "FlushBehind.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// The file open as `fd`, opened again for reading: a description of its own. -1 when that
// cannot be had, or the name no longer leads to the same file.
int reopen(int fd)
{
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int own = ::open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (own < 0)
        return -1;
    struct stat written {}, opened {};
    if (::fstat(fd, &written) != 0 || ::fstat(own, &opened) != 0
        || written.st_dev != opened.st_dev || written.st_ino != opened.st_ino
        || !S_ISREG(opened.st_mode)) {
        ::close(own);
        return -1;
    }
    return own;
}

}  // namespace

FlushBehind::FlushBehind(int fd) : own_(reopen(fd))
{
    if (own_ >= 0)
        thread_ = std::thread([this] { run(); });
}

FlushBehind::~FlushBehind()
{
    if (own_ < 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
    ::close(own_);
}

void FlushBehind::request()
{
    if (own_ < 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        ++asked_;
    }
    wake_.notify_one();
}

void FlushBehind::run()
{
    uint64_t served = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return ending_ || asked_ != served; });
            if (ending_)
                return;
            served = asked_;
        }
        (void)::fdatasync(own_);
    }
}

}  // namespace fs
