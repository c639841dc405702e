#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One zlib stream of a large input, deflated on every processor the process may use. The input
// is cut into pieces of `Piece` bytes; each piece is a raw deflate of its own, primed with the
// 32 KiB of input before it (so it finds its matches as one stream would) and ended on a byte
// boundary with a sync flush, the last one with the final block. Laid end to end between the
// zlib header of the level and the Adler-32 of the whole input they form one valid zlib stream
// (RFC 1950) that any inflater reads back; it comes out a few bytes per piece longer than the
// stream of one deflate, and is not the same bytes.
//
// The calling thread reads the input and writes the output; the workers only deflate pieces
// handed to them in memory. A round takes one piece per thread (the caller's among them), so at
// most that many pieces and their output are held at once.
namespace piecedeflate {

class PieceDeflate {
public:
    static constexpr int64_t Piece = 256 * 1024;
    // Inputs from this size on are worth cutting into pieces.
    static constexpr int64_t From = 4 << 20;

    // The threads a stream would use here, the caller's included: the processors the process
    // may run on, at most 8. One means no piece would run beside another.
    static int threads();

    // A deflater of `level` (1 to 9, or -1 for zlib's default) on `threads` threads.
    PieceDeflate(int level, int threads);
    ~PieceDeflate();
    PieceDeflate(const PieceDeflate &) = delete;
    PieceDeflate &operator=(const PieceDeflate &) = delete;

    // The bytes each round takes, but for the last: one piece per thread.
    int64_t roundLength() const { return Piece * int64_t(states_.size()); }

    // The zlib header of the stream, which goes first.
    QByteArray header() const;
    // Deflates the next `round` of the input (roundLength() bytes, fewer only in the last,
    // `last`) and hands its output on to `write` in order. Z_OK, or zlib's status when a piece
    // cannot be deflated.
    int deflateRound(const QByteArray &round, bool last,
                     const std::function<void(const char *, int64_t)> &write);
    // The Adler-32 of everything deflated so far, as the stream's trailer holds it.
    QByteArray trailer() const;

private:
    struct State;
    struct Job {
        const char *data = nullptr;
        int64_t length = 0;
        const char *before = nullptr;  // the input just before it, primes the piece
        int64_t beforeLength = 0;
        bool final = false;
        QByteArray out;
        unsigned long adler = 1;
        int status = 0;
    };

    void work(std::size_t index);
    void runJobs(State &state);

    int level_;
    std::vector<std::unique_ptr<State>> states_;
    std::vector<std::thread> workers_;
    std::vector<Job> jobs_;
    QByteArray tail_;  // the last 32 KiB of the rounds before
    unsigned long adler_ = 1;

    std::mutex mutex_;
    std::condition_variable start_, done_;
    uint64_t round_ = 0;
    std::size_t nextJob_ = 0, busy_ = 0;
    bool ending_ = false;
};

}  // namespace piecedeflate
