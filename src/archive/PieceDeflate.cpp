/*
 * Deflates one large input as a zlib stream cut into raw deflate pieces, run side by side on a
 * pool of threads that each own a `State`. Call `header`, then `deflateRound` until the last
 * round, then `trailer`. In each round the caller fills `jobs_`, bumps `round_` and wakes the
 * workers. Every thread, the caller included, then takes jobs by index under `mutex_`. The caller
 * waits for `busy_` to reach zero, writes each piece's output in order and folds its Adler-32 into
 * `adler_`. `tail_` carries the round's last 32 KiB to prime the next round's first piece.
 */
#include "archive/PieceDeflate.h"

#include "archive/KvlSupport.h"

#include <algorithm>
#include <zlib.h>

namespace piecedeflate {

namespace {

// Deflate's largest match distance, so a dictionary of this length gives a piece every match a
// single stream could use.
constexpr int64_t Window = 32 * 1024;

}  // namespace

// A raw deflate state of the level, kept by one thread for all its pieces.
struct PieceDeflate::State {
    z_stream zs{};
    bool ready = false;

    explicit State(int level)
    {
        // Negative window bits make raw deflate with no zlib header or Adler-32, since the pieces
        // are framed by `header` and `trailer` instead.
        ready = deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~State()
    {
        if (ready)
            deflateEnd(&zs);
    }

    // One piece: primed with what lies before it, ended on a byte boundary or with the final
    // block.
    void deflatePiece(Job &job)
    {
        // Each piece's own Adler-32, starting at 1; `deflateRound` combines them in piece order.
        job.adler = adler32_z(1, reinterpret_cast<const Bytef *>(job.data), std::size_t(job.length));
        if (!ready) {
            job.status = Z_MEM_ERROR;
            return;
        }
        // Reset per piece so nothing of the previous piece's stream carries over; only the
        // dictionary links it to what came before.
        int err = deflateReset(&zs);
        if (err == Z_OK && job.beforeLength > 0)
            err = deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(job.before),
                                       uInt(job.beforeLength));
        if (err != Z_OK) {
            job.status = err;
            return;
        }
        // A sync flush adds an empty stored block; a few more bytes cover the block headers.
        job.out.resize(qsizetype(deflateBound(&zs, uLong(job.length)) + 16));
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(job.data));
        zs.avail_in = uInt(job.length);
        zs.next_out = reinterpret_cast<Bytef *>(job.out.data());
        zs.avail_out = uInt(job.out.size());
        const int flush = job.final ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            err = deflate(&zs, flush);
            // Done once the final block is written, or once all input is taken and output room is
            // left, which shows the sync flush is complete.
            if (err == Z_STREAM_END || (err == Z_OK && zs.avail_out > 0 && zs.avail_in == 0))
                break;
            if (err != Z_OK && err != Z_BUF_ERROR) {
                job.status = err;
                return;
            }
            // The output is full: it grows, and deflate goes on where it stopped.
            const qsizetype made = job.out.size() - qsizetype(zs.avail_out);
            job.out.resize(job.out.size() + qsizetype(Window));
            zs.next_out = reinterpret_cast<Bytef *>(job.out.data() + made);
            zs.avail_out = uInt(job.out.size() - made);
        }
        job.out.truncate(job.out.size() - qsizetype(zs.avail_out));
        job.status = Z_OK;
    }
};

// At least 1 and at most 8, for example 16 processors give 8.
int PieceDeflate::threads()
{
    return std::clamp(kvlsupport::processorsToRunOn(), 1, 8);
}

// Z_DEFAULT_COMPRESSION is kept as 6 only for the header's FLEVEL; the states get the level as
// given, which zlib treats as 6.
PieceDeflate::PieceDeflate(int level, int threads) : level_(level == Z_DEFAULT_COMPRESSION ? 6 : level)
{
    const int count = std::max(threads, 1);
    for (int i = 0; i < count; ++i)
        states_.push_back(std::make_unique<State>(level));
    // Workers start at index 1, because `states_[0]` belongs to the calling thread.
    for (int i = 1; i < count; ++i)
        workers_.emplace_back([this, i] { work(std::size_t(i)); });
}

PieceDeflate::~PieceDeflate()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so a worker cannot miss it between checking its predicate and
        // waiting.
        ending_ = true;
    }
    start_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

QByteArray PieceDeflate::header() const
{
    // As deflate writes it: 32 KiB window, no dictionary, the level's class in FLEVEL.
    const int levelClass = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
    // CMF is 0x78 (deflate, 32 KiB window); level 6 gives 0x7880, and adding 28 makes it a
    // multiple of 31: 0x789C.
    unsigned header = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | unsigned(levelClass) << 6;
    header += 31 - header % 31;
    const char bytes[] = {char(header >> 8), char(header & 0xff)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray PieceDeflate::trailer() const
{
    // Big-endian, as RFC 1950 stores it.
    const char bytes[] = {char(adler_ >> 24), char(adler_ >> 16), char(adler_ >> 8), char(adler_)};
    return QByteArray(bytes, sizeof bytes);
}

// Takes the round's pieces one after another until none is left.
void PieceDeflate::runJobs(State &state)
{
    for (;;) {
        std::size_t index;
        {
            const std::lock_guard lock(mutex_);
            if (nextJob_ >= jobs_.size())
                return;
            // Only the index is taken under the lock, so each job goes to exactly one thread and
            // pieces deflate in parallel.
            index = nextJob_++;
        }
        state.deflatePiece(jobs_[index]);
    }
}

void PieceDeflate::work(std::size_t index)
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Comparing with the last round seen keeps a spurious wakeup from rerunning a round.
            start_.wait(lock, [&] { return ending_ || round_ != seen; });
            if (ending_)
                return;
            seen = round_;
        }
        runJobs(*states_[index]);
        {
            const std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

int PieceDeflate::deflateRound(const QByteArray &round, bool last,
                               const std::function<void(const char *, int64_t)> &write)
{
    const int64_t length = round.size();
    // At least one job, so an empty last round still emits the final block; 600 KiB gives pieces
    // of 256, 256 and 88 KiB.
    const std::size_t count = std::size_t(std::max<int64_t>((length + Piece - 1) / Piece, 1));
    {
        const std::lock_guard lock(mutex_);
        jobs_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Job &job = jobs_[i];
            const int64_t at = int64_t(i) * Piece;
            job.data = round.constData() + at;
            job.length = std::min(Piece, length - at);
            if (i == 0) {
                job.before = tail_.constData();
                job.beforeLength = tail_.size();
            } else {
                // Within a round the 32 KiB before a piece is always inside `round`, since a piece
                // is 256 KiB.
                job.before = job.data - Window;
                job.beforeLength = Window;
            }
            job.final = last && i + 1 == count;
            job.status = Z_OK;
        }
        nextJob_ = 0;
        // Counts workers only; the caller runs its share before it waits.
        busy_ = workers_.size();
        ++round_;
    }
    start_.notify_all();
    runJobs(*states_[0]);
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
    }
    for (const Job &job : jobs_) {
        // A failed piece returns before anything of the round is written.
        if (job.status != Z_OK)
            return job.status;
    }
    for (const Job &job : jobs_) {
        adler_ = adler32_combine(adler_, job.adler, z_off_t(job.length));
        write(job.out.constData(), job.out.size());
    }
    // A copy of up to 32 KiB, because `round` need not outlive this call.
    tail_ = round.right(std::min<int64_t>(Window, length));
    return Z_OK;
}

}  // namespace piecedeflate
