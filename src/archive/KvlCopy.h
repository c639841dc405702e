#pragma once

#include <QtGlobal>

class BusyProgress;
namespace vb {
class BinaryFile;
}

// The copy loop that adding and extracting share: a block of n bytes from one file into
// another, in one part, in pieces of 1,000,000 bytes with progress, or (swap archives) in
// slices of a hundredth of the block. Only one piece or slice is held in memory at a time.
namespace kvlcopy {

constexpr qint64 PieceSize = 1000000;

enum class Direction {
    Add,      // one part up to 1,000,000 bytes (progress 0 of 1, then 1); piece values from 1
    Extract,  // one part up to 100,000 bytes (no progress); piece values from 0
};

// The slice size of a swap copy: n / 100, halves to the even neighbour.
qint64 SliceSize(qint64 n);

// Copies n bytes from the 1-based position fromPos of `from` to the 1-based position toPos of
// `to`, each part written right after the previous one.
void CopyBlock(vb::BinaryFile &from, qint64 fromPos, vb::BinaryFile &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy);

}  // namespace kvlcopy
