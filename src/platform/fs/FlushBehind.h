#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Puts what a writer has written so far on disk on a thread of its own, while the writer goes
// on, so that the writer's own flush at its end finds little left to wait for: a flush costs in
// proportion to what was written since the last one, and on many disks (virtual ones above all)
// merely starting the write-back does not take that cost away.
//
// The thread flushes through an open file description of its own (the file opened again
// through /proc), never the writer's: Linux reports a write-back error once to each description
// open when it happened, so one the thread meets is still reported to the writer's final flush
// (made through a description opened before the writes, as the writer's own is), which alone
// decides whether the data is on disk. The thread's own results count for nothing.
namespace fs {

class FlushBehind {
public:
    // For the file open as `fd` (written by the caller). Where the file cannot be opened again
    // (no /proc), there is no thread: started() says so.
    explicit FlushBehind(int fd);
    // Ends the thread; a flush under way is waited for.
    ~FlushBehind();
    FlushBehind(const FlushBehind &) = delete;
    FlushBehind &operator=(const FlushBehind &) = delete;

    bool started() const { return own_ >= 0; }
    // Asks for a flush of everything written so far and returns at once. Requests made while a
    // flush runs are served by one more flush after it.
    void request();

private:
    void run();

    int own_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t asked_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace fs
