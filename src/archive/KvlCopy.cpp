#include "archive/KvlCopy.h"

#include "archive/ArchiveWindow.h"
#include "platform/vb/BinaryFile.h"

#include <algorithm>
#include <cmath>

namespace kvlcopy {

namespace {

constexpr qint64 AddOnePartLimit = 1000000;
constexpr qint64 ExtractOnePartLimit = 100000;

void copyPart(vb::BinaryFile &from, qint64 fromPos, vb::BinaryFile &to, qint64 toPos,
              qint64 n)
{
    to.put(toPos, from.get(fromPos, n));
}

void copySlices(vb::BinaryFile &from, qint64 fromPos, vb::BinaryFile &to, qint64 toPos,
                qint64 n)
{
    const qint64 slice = std::max<qint64>(SliceSize(n), 1);
    for (qint64 done = 0; done < n; done += slice)
        copyPart(from, fromPos + done, to, toPos + done, std::min(slice, n - done));
}

void copyPieces(vb::BinaryFile &from, qint64 fromPos, vb::BinaryFile &to, qint64 toPos,
                qint64 n, int firstValue, BusyProgress &busy)
{
    busy.SetBusyProgressMax(int(n));
    for (qint64 done = 0; done < n; done += PieceSize) {
        const qint64 part = std::min(PieceSize, n - done);
        busy.SetBusyProgressValue(done + part >= n ? int(n) : int(done + firstValue));
        busy.RepaintBusy();
        copyPart(from, fromPos + done, to, toPos + done, part);
    }
}

}  // namespace

qint64 SliceSize(qint64 n)
{
    return qint64(std::nearbyint(double(n) / 100.0));
}

void CopyBlock(vb::BinaryFile &from, qint64 fromPos, vb::BinaryFile &to, qint64 toPos, qint64 n,
               Direction direction, bool swap, BusyProgress &busy)
{
    const bool adding = direction == Direction::Add;
    if (n <= (adding ? AddOnePartLimit : ExtractOnePartLimit)) {
        if (adding) {
            busy.SetBusyProgressMax(1);
            busy.SetBusyProgressValue(0);
        }
        copyPart(from, fromPos, to, toPos, n);
        if (adding)
            busy.SetBusyProgressValue(1);
    } else if (swap) {
        copySlices(from, fromPos, to, toPos, n);
    } else {
        copyPieces(from, fromPos, to, toPos, n, adding ? 1 : 0, busy);
    }
}

}  // namespace kvlcopy
