/*
 * Runs one worker thread that turns queued requests into filled nameless files. ask() appends a
 * job under the mutex, and run() writes the jobs in queue order outside the lock and marks each
 * one done. take() hands back the oldest job's descriptor once it is done, and finish() waits
 * until every queued job is done. written_ counts the done jobs at the front of jobs_, so take()
 * lowers it by one as it pops.
 */
#include "archive/KvlWriteAhead.h"

#include "archive/KvlSupport.h"
#include "platform/fs/FdIo.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace kvlwriteahead {

bool WriteAhead::pays()
{
    return kvlsupport::processorsToRunOn() != 1;
}

// thread_ is the last member, so the buffer, the window and the flags are all built before run()
// starts.
WriteAhead::WriteAhead(int archiveFd)
    : archive_(archiveFd), buffer_(EntryLimit, Qt::Uninitialized), thread_([this] { run(); })
{
}

WriteAhead::~WriteAhead()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_one();
    thread_.join();
    // Jobs that were never taken may still hold descriptors. ending_ makes run() return without
    // writing the rest.
    for (const Job &job : jobs_) {
        if (job.fd >= 0)
            ::close(job.fd);
    }
}

void WriteAhead::ask(const QByteArray &folder, qint64 offset, qint64 n)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(Job{folder, offset, n});
        // A waking costs about as much as a file: while enough files wait written, the
        // thread is left to sleep until it has several to write.
        wake = idle_ && (written_ < WakeFor || jobs_.size() - written_ >= WakeFor);
    }
    if (wake)
        work_.notify_one();
}

int WriteAhead::take()
{
    std::unique_lock lock(mutex_);
    if (!jobs_.front().done) {
        if (idle_)
            work_.notify_one();
        taking_ = true;
        ready_.wait(lock, [this] { return jobs_.front().done; });
        taking_ = false;
    }
    const int fd = jobs_.front().fd;
    jobs_.pop_front();
    // The popped job lay inside the done front of the queue, so that front is now one job shorter.
    --written_;
    return fd;
}

void WriteAhead::finish()
{
    std::unique_lock lock(mutex_);
    if (written_ == jobs_.size())
        return;
    if (idle_)
        work_.notify_one();
    taking_ = true;
    ready_.wait(lock, [this] { return written_ == jobs_.size(); });
    taking_ = false;
}

void WriteAhead::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!ending_ && written_ == jobs_.size()) {
            idle_ = true;
            work_.wait(lock, [this] { return ending_ || written_ < jobs_.size(); });
            idle_ = false;
        }
        if (ending_)
            return;
        // The batch neither takes nor drops a job that is not done: it stays where it is.
        Job &job = jobs_[written_];
        // Once one file has failed, later jobs are marked done with fd -1 and no attempt is made.
        if (!failed_) {
            lock.unlock();
            // The reference stays valid while the lock is released: push_back on a deque keeps
            // references, and only done jobs are popped.
            job.fd = write(job);
            lock.lock();
            failed_ = job.fd < 0;
        }
        job.done = true;
        ++written_;
        if (taking_)
            ready_.notify_one();
    }
}

int WriteAhead::write(const Job &job)
{
    const int fd = ::open(job.folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    char *data = buffer_.data();
    const qint64 got = window_.read(archive_, job.offset, data, job.n);
    if (got >= 0) {
        // A short read at the archive's end leaves got below n. The rest is filled with zeros, so
        // the file always holds n bytes.
        std::fill(data + got, data + job.n, '\0');
        if (fs::writeAllAt(fd, data, job.n, 0))
            return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace kvlwriteahead
