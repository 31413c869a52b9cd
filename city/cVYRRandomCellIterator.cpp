/*
 * Gives out the cells of an inclusive rectangle in scrambled order, either from a packed list or
 * by stepping a position through cell numbers modulo the count. SetRect only stores bounds, so
 * Reset must follow it to recompute the count and start a pass, after which Next delivers cells
 * until it marks the walk exhausted. The stream functions save and restore a pass midway, so Next
 * and the walk checks allow for loaded fields that Reset would not produce.
 */
#include "city/cVYRRandomCellIterator.h"

#include "city/cVYRShuffledSequence.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace
{

constexpr Sint32 kRandomCellIteratorPackedReach = 255;
constexpr Uint32 kRandomCellIteratorMaxCells = 256 * 256;

// Widened before subtracting so extreme bounds cannot overflow; the default bounds 0 and -1 give
// 0.
Sint64 RandomCellIteratorDepth(const cVYRRandomCellIterator& iterator)
{
    return static_cast<Sint64>(iterator.zMax) - iterator.zMin + 1;
}

// Both coordinates must fit in a byte, since x << 8 | z keeps them in one Uint16: x = 3, z = 7
// becomes 775.
bool RandomCellIteratorPackable(const cVYRRandomCellIterator& iterator)
{
    return iterator.xMin >= 0 && iterator.zMin >= 0 &&
           iterator.xMax <= kRandomCellIteratorPackedReach &&
           iterator.zMax <= kRandomCellIteratorPackedReach;
}

} // namespace

// The cell count, list and step stay those of the previous rectangle until Reset runs.
void cVYRRandomCellIterator::SetRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    xMin = std::min(x0, x1);
    xMax = std::max(x0, x1);
    zMin = std::min(z0, z1);
    zMax = std::max(z0, z1);
    rebuild = 1;
}

void cVYRRandomCellIterator::Reset(bool shuffle)
{
    const Sint64 width = std::max<Sint64>(static_cast<Sint64>(xMax) - xMin + 1, 0);
    const Sint64 depth = std::max<Sint64>(RandomCellIteratorDepth(*this), 0);
    cellCount =
        static_cast<Sint32>(std::min<Sint64>(width * depth, std::numeric_limits<Sint32>::max()));
    state = kStateRunning;
    index = 0;
    rebuild = 0;
    if (mode == kModeList)
    {
        cells.clear();
        if (cellCount > 0 && !RandomCellIteratorPackable(*this))
        {
            KWLogError("Error: cVYRRandomCellIterator::Reset : Cells beyond the packed range "
                       "(%08x)\n",
                       static_cast<Uint32>(cellCount));
            // A zero count skips the fill below and ends the pass as exhausted.
            cellCount = 0;
        }
        cells.reserve(static_cast<size_t>(cellCount));
        for (Sint32 x = xMin; cellCount > 0 && x <= xMax; ++x)
            for (Sint32 z = zMin; z <= zMax; ++z)
                cells.push_back(static_cast<Uint16>(x << 8 | z));
        // Swaps each entry with one at or before it, so the list stays a permutation and no cell
        // is lost or repeated.
        if (shuffle)
            for (size_t i = 1; i < cells.size(); ++i)
                std::swap(cells[i], cells[static_cast<size_t>(std::rand()) % (i + 1)]);
    }
    else if (cellCount > 0)
    {
        step = cVYRShuffledSequence::StrideStep(cellCount);
        // Without shuffle the walk goes on from its last position, reduced because the new
        // rectangle may hold fewer cells.
        position = shuffle ? std::rand() % cellCount : position % cellCount;
    }
    if (cellCount == 0)
        state = kStateExhausted;
}

bool cVYRRandomCellIterator::Next(Sint32& x, Sint32& z)
{
    if (state == kStateExhausted)
        return false;
    // A negative loaded index turns huge in the unsigned cast, so the size test refuses it as well
    // as a list shorter than the count.
    if (mode == kModeList && index < cellCount && static_cast<size_t>(index) < cells.size())
    {
        const Uint16 packed = cells[static_cast<size_t>(index++)];
        x = packed >> 8;
        z = packed & 0xff;
        return true;
    }
    const Sint64 depth = RandomCellIteratorDepth(*this);
    if (mode != kModeList && index < cellCount && depth > 0)
    {
        // A loaded walk may hold any position and step: keep the cell inside the rectangle.
        const Sint64 next = (static_cast<Sint64>(position) + step) % cellCount;
        // The remainder takes the sign of the sum, so a negative one is lifted by the count: with
        // 12 cells, position -20 and step 3 give -5, then 7.
        position = static_cast<Sint32>(next < 0 ? next + cellCount : next);
        ++index;
        // Cells are numbered along z first: with depth 4, position 9 is column 2, row 1 from the
        // lower corner.
        x = static_cast<Sint32>(xMin + position / depth);
        z = static_cast<Sint32>(zMin + position % depth);
        return true;
    }
    state = kStateExhausted;
    return false;
}

// VisitCells relies on these ranges: with position and step both below the count, their sum wraps
// at most once. A count that Reset had to clamp fails the area test and goes through Next.
bool cVYRRandomCellIterator::IsPlainWalk() const
{
    const Sint64 depth = RandomCellIteratorDepth(*this);
    const Sint64 width = static_cast<Sint64>(xMax) - xMin + 1;
    return state != kStateExhausted && mode != kModeList && depth > 0 && width > 0 &&
           width * depth == cellCount && position >= 0 && position < cellCount && step >= 0 &&
           step < cellCount && index >= 0;
}

bool cVYRRandomCellIterator::IsWalkWithin(Sint32 width, Sint32 height) const
{
    // A list may hold any cells; a walk keeps to its rectangle unless a loaded count is larger.
    const Sint64 columns = static_cast<Sint64>(xMax) - xMin + 1;
    // With a 4 by 4 rectangle and a count of 20, position 19 would land at xMin + 4, beyond xMax.
    return mode != kModeList && xMin >= 0 && zMin >= 0 && xMax < width && zMax < height &&
           cellCount <= columns * RandomCellIteratorDepth(*this);
}

void VYRSetNormalizedRect(cVYRRandomCellIterator& iterator, Sint32 x0, Sint32 z0, Sint32 x1,
                          Sint32 z1)
{
    iterator.SetRect(x0, z0, x1, z1);
}

// The field order and widths must match VYRReadRandomCellIterator, as the record carries no
// version or tags of its own.
bool VYRWriteRandomCellIterator(cIKWWriteStream& stream, const cVYRRandomCellIterator& iterator)
{
    stream.WriteSint8(static_cast<Sint8>(iterator.state));
    stream.WriteSint8(static_cast<Sint8>(iterator.mode));
    stream.WriteUint8(iterator.rebuild);
    for (Sint32 value :
         {iterator.xMin, iterator.zMin, iterator.xMax, iterator.zMax, iterator.cellCount})
        stream.WriteSint32(value);
    stream.WriteUint32(static_cast<Uint32>(iterator.cells.size()));
    for (Uint16 cell : iterator.cells)
        stream.WriteUint16(cell);
    stream.WriteSint32(iterator.index);
    stream.WriteSint32(iterator.position);
    return stream.WriteSint32(iterator.step);
}

bool VYRReadRandomCellIterator(cIKWReadStream& stream, cVYRRandomCellIterator& iterator)
{
    // Filled apart from the caller's iterator, which is replaced only after the last read
    // succeeds.
    cVYRRandomCellIterator read;
    Sint8 state = 0;
    Sint8 mode = 0;
    Uint32 count = 0;
    stream.ReadSint8(&state);
    stream.ReadSint8(&mode);
    stream.ReadUint8(&read.rebuild);
    for (Sint32* value : {&read.xMin, &read.zMin, &read.xMax, &read.zMax, &read.cellCount})
        stream.ReadSint32(value);
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // Checked before the resize, so a corrupt count cannot cause a huge allocation; when the bytes
    // left are unknown, the cell limit alone applies.
    if (count > kRandomCellIteratorMaxCells ||
        (VYRGetBytesLeft(stream, left) && Uint64{count} * sizeof(Uint16) > left))
    {
        KWLogError("Error: cVYRRandomCellIterator::Read : Count beyond the record (%08x)\n", count);
        return false;
    }
    read.cells.resize(count);
    for (Uint16& cell : read.cells)
        stream.ReadUint16(&cell);
    stream.ReadSint32(&read.index);
    stream.ReadSint32(&read.position);
    // The results of the earlier reads are ignored, so the stream's failure flag is what reports
    // them.
    if (!stream.ReadSint32(&read.step) || stream.IsFailed())
        return false;
    read.state = static_cast<Uint8>(state);
    read.mode = static_cast<Uint8>(mode);
    iterator = std::move(read);
    return true;
}
