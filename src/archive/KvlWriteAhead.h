#pragma once

#include "archive/KvlCopy.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Small entries of an extraction batch, written ahead on a thread of their own: each becomes a
// nameless file (O_TMPFILE) in its destination's folder that holds the entry's bytes, read from
// the archive through a window of the thread's own. The batch then only names each file when its
// extraction comes, so that making and filling the files runs beside the links, which in a large
// folder cost as much as the rest together. Files come out in the order they were asked for. A
// file not taken is closed with the object, and a killed process leaves none: they have no name.
//
// The thread makes only these calls (open, read, write, close) on its own descriptors and the
// archive's, which the batch holds open and locked for the object's life; everything else of the
// extraction (the checks, the fault seam, the names, the messages) stays with the batch's thread.
namespace kvlwriteahead {

class WriteAhead {
public:
    // Files asked for and not yet taken, at most.
    static constexpr int Depth = 64;
    // The same once files replace others: each such file is put on disk together with those
    // written ahead, so that one flush covers more of the replacements to come.
    static constexpr int ReplacingDepth = 256;
    // Entries of up to this many bytes: one read and one write each, as the copy makes them.
    static constexpr qint64 EntryLimit = 64 * 1024;
    // The thread, once it has written every file asked for, sleeps until this many more are
    // asked for, or until fewer than this many wait written.
    static constexpr std::size_t WakeFor = 16;

    // Whether writing ahead saves time here: the process may run on more than one processor.
    // On one, the two threads only take turns, and the switches cost more than they save.
    static bool pays();

    explicit WriteAhead(int archiveFd);
    ~WriteAhead();
    WriteAhead(const WriteAhead &) = delete;
    WriteAhead &operator=(const WriteAhead &) = delete;

    // Asks for a new nameless file in `folder` (its path's bytes) holding the n bytes (1 to
    // EntryLimit) at the 0-based offset of the archive, zeros past its end.
    void ask(const QByteArray &folder, qint64 offset, qint64 n);
    // The oldest file asked for and not taken, once written: its descriptor, which the caller then
    // owns, or -1 when it could not be made or filled (the caller does the work itself and meets
    // the failure there). After a file that could not be written, no later one is: on a disk that
    // fills up, the caller's own attempt never runs beside the thread's. Only while one is asked
    // for and not taken.
    int take();
    // Waits until every file asked for is written (or could not be), so that one flush of their
    // file system puts them all on disk.
    void finish();

private:
    struct Job {
        QByteArray folder;
        qint64 offset = 0;
        qint64 n = 0;
        int fd = -1;
        bool done = false;
    };

    const int archive_;
    kvlcopy::ReadWindow window_;  // the thread's own
    QByteArray buffer_;           // the thread's own
    std::mutex mutex_;
    std::condition_variable work_;   // the thread waits here for a job or the end
    std::condition_variable ready_;  // the batch waits here for its file
    std::deque<Job> jobs_;           // asked for and not taken, oldest first
    std::size_t written_ = 0;          // jobs_ before this index are written
    bool idle_ = false;              // the thread waits for a job
    bool taking_ = false;            // the batch waits for jobs to be done
    bool ending_ = false;
    bool failed_ = false;            // a file could not be written: no more are
    std::thread thread_;

    void run();
    int write(const Job &job);
};

}  // namespace kvlwriteahead
