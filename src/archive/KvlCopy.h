#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class BusyProgress;

namespace fs {
class FlushBehind;
}

// The copy loop that adding and extracting share: a block of n bytes from one file into
// another, in one part, in pieces of 1,000,000 bytes with progress, or (swap archives) in
// slices of a hundredth of the block. The kernel copies a part into a destination that starts on
// a page (copy_file_range); a part of up to 64 KiB, or one into a destination off a page boundary
// (an add's), goes through a buffer of at most 1 MiB. An add also starts the disk on its data as
// it goes. Each part counts as one read and one write of the file layer (its fault seam
// included). Bytes past the end of the source are copied as zeros, as the file layer reads them.
namespace kvlcopy {

constexpr qint64 PieceSize = 1000000;
// An extraction copies a block of up to this many bytes in one part, without progress.
constexpr qint64 ExtractOnePartLimit = 100000;

enum class Direction {
    Add,      // one part up to 1,000,000 bytes (progress 0 of 1, then 1); piece values from 1
    Extract,  // one part up to 100,000 bytes (no progress); piece values from 0
};

// The slice size of a swap copy: n / 100, halves to the even neighbour.
qint64 SliceSize(qint64 n);

// Copies n bytes from the 1-based position fromPos of the file `from` to the 1-based position
// toPos of the file `to` (which must exist), each part written right after the previous one.
// Raises vb::Error 57 / 61 when a read / write fails.
void CopyBlock(const QString &from, qint64 fromPos, const QString &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy);

// Small reads of a file that does not change meanwhile, served from a window of it read in one
// call: a batch that extracts many small entries reads the archive's data a window at a time
// instead of a call per entry. Windows are read only while they pay (each serves several
// reads); after a few in a row that did not, every read goes to the file.
class ReadWindow {
public:
    // As fs::readUpToAt: up to n bytes at the offset, fewer only at the end of the file; -1 when
    // a read fails.
    qint64 read(int fd, qint64 offset, char *buffer, qint64 n);

private:
    qint64 serve(qint64 offset, char *buffer, qint64 n);

    QByteArray bytes_;
    qint64 start_ = 0;
    qint64 length_ = 0;  // the bytes read into it: fewer than its size at the end of the file
    int served_ = 0;     // reads served since it was read
    int unpaid_ = 0;     // windows in a row that served too few reads
};

// A file the caller holds open: its descriptor, and its path for the error texts and the fault
// seam.
struct OpenFile {
    int fd = -1;
    QString path;
    ReadWindow *window = nullptr;  // where given, small reads are served from it
};

// A file opened by path (open(2) flags) for copies, closed with the object. Raises vb::Error 75
// when it cannot be opened.
class Fd {
public:
    Fd(const QString &path, int flags);
    ~Fd();
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    const OpenFile &file() const { return file_; }
    // Its length now (LOF); vb::Error 57 when it cannot be read.
    qint64 length() const;

private:
    OpenFile file_;
};

// Added data is flushed to disk when its add ends. Flushing what was written on a thread of
// its own while the adds go on, every few megabytes (fs::FlushBehind), leaves that flush little
// to wait for; where the thread cannot be had, the disk is only started on it. A copy does so
// within its block; a batch of adds, whose blocks of small files never reach a step alone, over
// all of them. The thread starts at the first step, so a small add has none.
class WriteBehind {
public:
    WriteBehind(const OpenFile &to, qint64 start, Direction direction);
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;
    // The file is written from the start up to the 0-based offset `end`.
    void writtenTo(qint64 end);

private:
    static constexpr qint64 Step = 8 * 1024 * 1024;
    const OpenFile &to_;
    qint64 pushed_;
    const bool on_;
    std::unique_ptr<fs::FlushBehind> flusher_;
};

// The same between two files the caller holds open.
void CopyBlock(const OpenFile &from, qint64 fromPos, const OpenFile &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy);

// A coded copy's work on each part: the part's bytes, changed in place where they are written.
using PartCoder = std::function<void(char *data, qint64 n)>;
// The same between two files named by their paths (`to` must exist).
void CodeBlock(const QString &from, qint64 fromPos, const QString &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy, const PartCoder &code);

// A read block's consumer: each part's bytes in order, with the part's offset in the block.
using PartReader = std::function<void(const char *data, qint64 n, qint64 offset)>;

// CopyBlock's parts and progress, each part read into a buffer, coded in place and written.
// A part of more than 1,000,000 bytes (a swap slice) goes through the buffer in pieces.
void CodeBlock(const OpenFile &from, qint64 fromPos, const OpenFile &to, qint64 toPos,
               qint64 n, Direction direction, bool swap, BusyProgress &busy,
               const PartCoder &code);

// CopyBlock's parts and progress, each part read into a buffer and handed to `take` instead of
// being written: the consumer writes what its coding makes of it.
void ReadBlock(const OpenFile &from, qint64 fromPos, qint64 n, Direction direction, bool swap,
               BusyProgress &busy, const PartReader &take);

}  // namespace kvlcopy
