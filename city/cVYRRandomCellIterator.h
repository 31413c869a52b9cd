#pragma once

#include "util/PXTypes.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>
#include <vector>

class cIKWReadStream;
class cIKWWriteStream;

// Hands out every cell of an inclusive rectangle once per pass in a scrambled order: a shuffled
// list of packed cells (x << 8 | z, so list mode covers cells 0..255 along each axis), or a
// modular walk with a prime step that needs no list.
class cVYRRandomCellIterator
{
public:
    static constexpr Uint8 kStateRunning = 1;
    static constexpr Uint8 kStateExhausted = 2;
    static constexpr Uint8 kModeList = 0;
    static constexpr Uint8 kModeStride = 1;

    // Stores the rectangle with the lower bounds not above the upper ones and marks it for the
    // next Reset.
    void SetRect(Sint32 xMin, Sint32 zMin, Sint32 xMax, Sint32 zMax);
    // Starts a pass over the rectangle; shuffle draws a new order from the C run-time's
    // generator. A list-mode rectangle whose cells cannot be packed gives an empty pass.
    void Reset(bool shuffle);
    // False once every cell of the pass was given, until the next Reset.
    bool Next(Sint32& x, Sint32& z);
    // Up to count cells of the pass, the same cells in the same order as that many calls of
    // Next, each handed to visit(x, z) in turn as 64-bit numbers; answers how many, fewer only
    // when the pass ends, as a Next that answers false would.
    template <typename tVisit>
    Sint32 VisitCells(Sint32 count, tVisit&& visit);
    // The walk is one Reset made, which VisitCells follows without a division per cell.
    bool IsPlainWalk() const;
    // Every cell the walk can give lies in 0..width-1 by 0..height-1.
    bool IsWalkWithin(Sint32 width, Sint32 height) const;

    Uint8 state = kStateRunning;
    Uint8 mode = kModeStride;
    Uint8 rebuild = 1;
    // No rectangle yet: the bounds enclose no cell.
    Sint32 xMin = 0;
    Sint32 zMin = 0;
    Sint32 xMax = -1;
    Sint32 zMax = -1;
    Sint32 cellCount = 0;
    std::vector<Uint16> cells;
    Sint32 index = 0;
    Sint32 position = 0;
    Sint32 step = 1;
};

void VYRSetNormalizedRect(cVYRRandomCellIterator& iterator, Sint32 x0, Sint32 z0, Sint32 x1,
                          Sint32 z1);

bool VYRWriteRandomCellIterator(cIKWWriteStream& stream, const cVYRRandomCellIterator& iterator);
// Refuses a cell list longer than the stream or than any rectangle can pack, and a stream that
// fails on the way; the iterator then stays as it was.
bool VYRReadRandomCellIterator(cIKWReadStream& stream, cVYRRandomCellIterator& iterator);

// Always inlined: in its caller the visit's captures stay in registers, where through a call they
// are read again after each of the visit's stores.
template <typename tVisit>
[[gnu::always_inline]] inline Sint32 cVYRRandomCellIterator::VisitCells(Sint32 count,
                                                                        tVisit&& visit)
{
    Sint32 given = 0;
    const Sint32 plainDepth = IsPlainWalk() ? zMax - zMin + 1 : 0;
    if (plainDepth > 0 && (plainDepth & (plainDepth - 1)) == 0)
    {
        // A depth of a power of two splits the position by a shift and a mask: the walk keeps
        // one position with one wrap, and no carry passes between the parts.
        const int shift = std::countr_zero(static_cast<Uint32>(plainDepth));
        const Sint64 stride = step;
        // Position and step are below the count, so the sum wraps at most once. Both the sum
        // and the wrapped sum come from the last position, which keeps the walk's chain short.
        const Sint64 wrappedStride = stride - cellCount;
        given = std::min(count, cellCount - std::min(index, cellCount));
        // The bounds are passed in, as the visit's stores could be them for all the compiler
        // knows; a rectangle at the origin passes zeros it can drop. So is the shift, where it
        // can be a constant: a shift by a register takes one more step a cell.
        const auto walk = [&](auto xBase, auto zBase, auto cellShift)
        {
            const Sint64 cellMask = (Sint64{1} << cellShift) - 1;
            Sint64 at = position;
            // Two cells a round halve the loop's own count and branch.
#pragma GCC unroll 2
            for (Sint32 left = given; left > 0; --left)
            {
                const Sint64 wrapped = at + wrappedStride;
                at = wrapped >= 0 ? wrapped : at + stride;
                visit(xBase + (at >> cellShift), zBase + (at & cellMask));
            }
            position = static_cast<Sint32>(at);
        };
        // Grids 16 to 256 cells deep, the depths a city's grids take, walk with their shift
        // known; other depths shift by a register.
        const auto origin = std::integral_constant<Sint64, 0>();
        const auto walkWithKnownShift = [&]<int... tShifts>(std::integer_sequence<int, tShifts...>)
        {
            return ((shift == tShifts + 4 &&
                     (walk(origin, origin, std::integral_constant<int, tShifts + 4>()), true)) ||
                    ...);
        };
        if (xMin != 0 || zMin != 0)
            walk(Sint64{xMin}, Sint64{zMin}, shift);
        else if (!walkWithKnownShift(std::make_integer_sequence<int, 5>()))
            walk(origin, origin, shift);
        index += given;
    }
    else if (plainDepth > 0)
    {
        // The cell moves by the quotient and remainder of the step by the depth, with a carry;
        // 64-bit cells need no widening where they index.
        // A plain walk's rectangle has at most cellCount cells: its sides divide in 32 bits.
        const Sint32 depth = zMax - zMin + 1;
        const Sint64 rows = depth;
        const Sint64 columns = Sint64(xMax) - xMin + 1;
        const Sint64 stepX = step / depth;
        const Sint64 stepZ = step % depth;
        const Sint64 xEnd = Sint64(xMax) + 1;
        const Sint64 zEnd = Sint64(zMax) + 1;
        Sint64 x = Sint64(xMin) + position / depth;
        Sint64 z = Sint64(zMin) + position % depth;
        given = std::min(count, cellCount - std::min(index, cellCount));
        for (Sint32 i = 0; i < given; ++i)
        {
            // Branches, not selects: a predicted carry keeps each cell off the last one's
            // chain of selects, which measured slower for all its mispredictions.
            z += stepZ;
            x += stepX;
            if (z >= zEnd)
            {
                z -= rows;
                ++x;
            }
            if (x >= xEnd)
                x -= columns;
            visit(x, z);
        }
        position = static_cast<Sint32>((x - xMin) * rows + (z - zMin));
        index += given;
    }
    Sint32 x = 0;
    Sint32 z = 0;
    for (; given < count && Next(x, z); ++given)
        visit(Sint64{x}, Sint64{z});
    return given;
}
