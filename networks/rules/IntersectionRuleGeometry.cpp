/*
 * Moves, turns and mirrors a whole intersection rule in place and answers position questions about
 * it. The three transforms must carry along everything that depends on position, because readers
 * combine the parts: FindLayoutCell, for one, subtracts the box corner to find a place in the
 * index grid. Small helpers for points, edge words and byte grids do the work. A quarter turn
 * takes (x, z) to (-z, x) and a transpose swaps x and z; grids, codes and directions follow the
 * same two conventions.
 */
#include "networks/rules/IntersectionRule.h"

#include "networks/VYRNetworkTypes.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

namespace
{

// Bytes 0 and 1 swap, and bytes 2 and 3.
Uint32 IntersectionGeometrySwapSides(Uint32 word)
{
    // An edge word holds one byte a side; 0x11223344 becomes 0x22114433.
    return ((word & 0x00ff00ffu) << 8) | ((word >> 8) & 0x00ff00ffu);
}

// Offsets come from rule texts: sums and negations wrap rather than overflow.
Sint32 IntersectionGeometryAdd(Sint32 a, Sint32 b)
{
    return static_cast<Sint32>(static_cast<Uint32>(a) + static_cast<Uint32>(b));
}

// Serves integer cells and float piece offsets alike. The lowest Sint32 negates to itself.
template <typename tValue>
tValue IntersectionGeometryNegate(tValue value)
{
    if constexpr (std::is_integral_v<tValue>)
        return static_cast<tValue>(0u - static_cast<Uint32>(value));
    else
        return -value;
}

// For 1, 2 or 3 turns (2, 1) goes to (-1, 2), (-2, -1) or (1, -2). Any other count leaves the
// point alone, so a larger one must be reduced modulo 4 by the caller.
template <typename tPoint>
void IntersectionGeometryTurn(tPoint& point, Uint32 quarterTurns)
{
    const auto x = point.x, z = point.z;
    switch (quarterTurns)
    {
        case 1:
            point.x = IntersectionGeometryNegate(z);
            point.z = x;
            break;
        case 2:
            point.x = IntersectionGeometryNegate(x);
            point.z = IntersectionGeometryNegate(z);
            break;
        case 3:
            point.x = z;
            point.z = IntersectionGeometryNegate(x);
            break;
        default:
            break;
    }
}

template <typename tPoint>
void IntersectionGeometryTurnAll(std::vector<tPoint>& points, Uint32 n)
{
    for (tPoint& point : points)
        IntersectionGeometryTurn(point, n);
}

template <typename tPoint>
void IntersectionGeometryMirrorAll(std::vector<tPoint>& points)
{
    for (tPoint& point : points)
        std::swap(point.x, point.z);
}

// Only whole rows take part: a grid whose size is no multiple of its width loses its last part.
Sint32 IntersectionGeometryRows(std::vector<Uint8>& grid, Sint32 width)
{
    // The width must be above 0, which both grid transforms check before the call. Ten bytes at
    // width 4 make 2 rows and are cut to 8.
    const Sint32 rows = static_cast<Sint32>(grid.size() / static_cast<size_t>(width));
    grid.resize(static_cast<size_t>(rows) * width);
    return rows;
}

// Codes 1 and 2 trade places in a quarter turn and in a mirror. The pairs 3 and 4, 5 and 6 trade
// only in a quarter turn, by flipping the lowest bit of code - 3: 5 gives 2, then 3, then 6.
Uint8 IntersectionGeometryConvert(Uint8 code, bool quarterTurn)
{
    if (code == 1 || code == 2)
        return static_cast<Uint8>(3 - code);
    if (quarterTurn && code >= 3 && code <= 6)
        return static_cast<Uint8>(((code - 3) ^ 1) + 3);
    return code;
}

} // namespace

Uint32 TransposeRuleEdgeWord(Uint32 word)
{
    Uint32 out = 0;
    for (Uint32 k = 0; k < 4; ++k)
    {
        // 4 - b swaps 1 and 3 and keeps 2. The word 0x00000201 is recoded to 0x00000203, and
        // swapping the sides makes it 0x00000302.
        Uint32 b = (word >> (8 * k)) & 0xff;
        if (b >= 1 && b <= 3)
            b = 4 - b;
        out |= b << (8 * k);
    }
    return IntersectionGeometrySwapSides(out);
}

void RotatePoints(std::vector<IntersectionPoint>& points, Uint32 quarterTurns)
{
    IntersectionGeometryTurnAll(points, quarterTurns);
}

void RotatePoints(std::vector<IntersectionCell>& points, Uint32 quarterTurns)
{
    IntersectionGeometryTurnAll(points, quarterTurns);
}

void TransposeByteGrid(std::vector<Uint8>& grid, Sint32& width, Sint32& originX, Sint32& originZ,
                       bool convert)
{
    // The origins swap even when there is no grid, hence before the width test.
    std::swap(originX, originZ);
    if (width <= 0)
        return;
    const Sint32 w = width;
    const Sint32 h = IntersectionGeometryRows(grid, w);
    // The result is h wide and w high. At width 3 the bytes a b c d e f become a d b e c f at
    // width 2.
    std::vector<Uint8> turned(grid.size());
    for (Sint32 r = 0; r < w && h > 0; ++r)
        for (Sint32 c = 0; c < h; ++c)
        {
            const Uint8 code = grid[static_cast<size_t>(c) * w + r];
            turned[static_cast<size_t>(r) * h + c] =
                convert ? IntersectionGeometryConvert(code, false) : code;
        }
    grid.swap(turned);
    width = h;
}

void RotateByteGrid(std::vector<Uint8>& grid, Sint32& width, Sint32& originX, Sint32& originZ,
                    Uint32 turnFlags, bool convert)
{
    if (width <= 0)
        return;
    Sint32 w = width;
    Sint32 h = IntersectionGeometryRows(grid, w);
    // Reversing the byte order turns rows and columns at once. The codes stay as they are, since
    // converting one for two quarter turns gives it back.
    if (turnFlags & 2)
    {
        originX = IntersectionGeometryAdd(w - 1, IntersectionGeometryNegate(originX));
        originZ = IntersectionGeometryAdd(h - 1, IntersectionGeometryNegate(originZ));
        std::reverse(grid.begin(), grid.end());
    }
    if (!(turnFlags & 1))
        return;
    // Old column x, row z lands in column h - 1 - z, row x; at width 3 the bytes a b c d e f
    // become d a e b f c at width 2. The origin takes the same path below.
    std::vector<Uint8> turned(grid.size());
    for (Sint32 c = 0; c < w; ++c)
        for (Sint32 j = 0; j < h; ++j)
        {
            const Uint8 code = grid[static_cast<size_t>(h - 1 - j) * w + c];
            turned[static_cast<size_t>(c) * h + j] =
                convert ? IntersectionGeometryConvert(code, true) : code;
        }
    grid.swap(turned);
    width = h;
    const Sint32 x = originX;
    originX = IntersectionGeometryAdd(h - 1, IntersectionGeometryNegate(originZ));
    originZ = x;
}

void IntersectionRule::Translate(Sint32 dx, Sint32 dz)
{
    auto move = [&](Sint32& x, Sint32& z)
    {
        x = IntersectionGeometryAdd(x, dx);
        z = IntersectionGeometryAdd(z, dz);
    };
    for (std::vector<IntersectionPoint>* points : {&plusCells, &footprint})
        for (IntersectionPoint& point : *points)
            move(point.x, point.z);
    for (IntersectionCell& cell : taggedCells)
        move(cell.x, cell.z);
    for (IntersectionPiece& piece : pieces)
    {
        piece.x += static_cast<Float32>(dx);
        piece.z += static_cast<Float32>(dz);
    }
    move(handleX, handleZ);
    // The index grid and cellInfo count from the box corner, so moving the box carries them along.
    move(minX, minZ);
    move(maxX, maxZ);
    // This origin is a place inside the grid, so it moves against the cells: with dx 2, column 3
    // becomes column 1.
    consOriginX = IntersectionGeometryAdd(consOriginX, IntersectionGeometryNegate(dx));
    consOriginZ = IntersectionGeometryAdd(consOriginZ, IntersectionGeometryNegate(dz));
}

void IntersectionRule::Transpose()
{
    IntersectionGeometryMirrorAll(plusCells);
    IntersectionGeometryMirrorAll(footprint);
    IntersectionGeometryMirrorAll(taggedCells);
    for (auto& entry : checks)
    {
        IntersectionCheck& check = entry.second;
        // A slot that tests nothing is left alone. A mask selects bits, so its bytes change sides
        // without the recoding that the edge codes need.
        if (check.typeA != -1)
        {
            check.edgesA = TransposeRuleEdgeWord(check.edgesA);
            check.maskA = IntersectionGeometrySwapSides(check.maskA);
        }
        if (check.typeB != -1)
        {
            check.edgesB = TransposeRuleEdgeWord(check.edgesB);
            check.maskB = IntersectionGeometrySwapSides(check.maskB);
        }
    }
    for (IntersectionPiece& piece : pieces)
    {
        std::swap(piece.x, piece.z);
        // flip must be 0 or 1, and the rotation step depends on its new value. Flip 0, rotation 1
        // becomes flip 1, rotation 2; a second transpose adds 3 and restores the start.
        piece.flip = static_cast<Uint8>(1 - piece.flip);
        piece.rotation = static_cast<Uint8>((piece.rotation + (piece.flip == 1 ? 1 : 3)) & 3);
    }
    for (auto& entry : cellInfo)
    {
        Uint8& orientation = entry.second.orientation;
        // The same rule as for pieces, with bit 7 as the flip: 0 becomes 0x81, and 0x81 becomes 0
        // again.
        orientation = (orientation & 0x80) ? static_cast<Uint8>((orientation - 1) & 3)
                                           : static_cast<Uint8>(0x80 | ((orientation + 1) & 3));
    }
    std::swap(handleX, handleZ);
    TransposeByteGrid(consGrid, consWidth, consOriginX, consOriginZ, true);
    // The index grid has no origin of its own, so scratch values stand in. Its bytes are indexes,
    // not construction codes, and must not be converted.
    Sint32 scratchX = 0, scratchZ = 0;
    TransposeByteGrid(cellIndexGrid, cellIndexWidth, scratchX, scratchZ, false);
    std::swap(minX, minZ);
    std::swap(maxX, maxZ);
    // Directions 3 and 7 stay, 0 and 6 swap. Adding 8 is needed because the remainder of a
    // negative number is negative in C++: 7 gives -1, then 7.
    oneWayDirection = static_cast<Uint8>(((6 - oneWayDirection) % 8 + 8) % 8);
}

void IntersectionRule::Rotate(Uint32 quarterTurns)
{
    const Uint32 n = quarterTurns % 4;
    if (n == 0)
        return;
    IntersectionGeometryTurnAll(plusCells, n);
    IntersectionGeometryTurnAll(footprint, n);
    IntersectionGeometryTurnAll(taggedCells, n);
    // Turning by n moves each side's byte up by n places, the top ones coming round to the bottom;
    // the masks turn too, so that they keep covering the same side.
    const int bits = static_cast<int>(8 * n);
    for (auto& entry : checks)
    {
        IntersectionCheck& check = entry.second;
        if (check.typeA != -1)
        {
            check.edgesA = std::rotl(check.edgesA, bits);
            check.maskA = std::rotl(check.maskA, bits);
        }
        if (check.typeB != -1)
        {
            check.edgesB = std::rotl(check.edgesB, bits);
            check.maskB = std::rotl(check.maskB, bits);
        }
    }
    for (IntersectionPiece& piece : pieces)
    {
        // A flipped piece counts its turns backwards: for n = 1, rotation 1 becomes 2 unflipped
        // but 0 flipped.
        piece.rotation = static_cast<Uint8>((piece.rotation + (piece.flip ? 4 - n : n)) & 3);
        IntersectionGeometryTurn(piece, n);
    }
    for (auto& entry : cellInfo)
    {
        Uint8& orientation = entry.second.orientation;
        orientation = (orientation & 0x80) ? static_cast<Uint8>(0x80 | ((orientation - n) & 3))
                                           : static_cast<Uint8>((orientation + n) & 3);
    }
    IntersectionPoint handle{handleX, handleZ};
    IntersectionGeometryTurn(handle, n);
    handleX = handle.x;
    handleZ = handle.z;
    // n serves directly as turn flags: 3 sets both bits, a half turn followed by a quarter turn.
    RotateByteGrid(consGrid, consWidth, consOriginX, consOriginZ, n, true);
    Sint32 scratchX = 0, scratchZ = 0;
    RotateByteGrid(cellIndexGrid, cellIndexWidth, scratchX, scratchZ, n, false);
    // Negation reverses order, so minimum and maximum trade roles. An n of 3 runs both blocks: x 0
    // to 2, z 0 to 1 becomes x -2 to 0, z -1 to 0, then x 0 to 1, z -2 to 0.
    if (n >= 2)
    {
        const Sint32 x0 = minX, z0 = minZ;
        minX = IntersectionGeometryNegate(maxX);
        minZ = IntersectionGeometryNegate(maxZ);
        maxX = IntersectionGeometryNegate(x0);
        maxZ = IntersectionGeometryNegate(z0);
    }
    if (n & 1)
    {
        const Sint32 x0 = minX, z0 = minZ, x1 = maxX, z1 = maxZ;
        minX = IntersectionGeometryNegate(z1);
        minZ = x0;
        maxX = IntersectionGeometryNegate(z0);
        maxZ = x1;
    }
    oneWayDirection = static_cast<Uint8>((oneWayDirection + 2 * n) % 8);
}

bool IntersectionRule::IsInsideCity(Sint32 x, Sint32 z, Uint32 width, Uint32 height) const
{
    // The sums are 64 bits wide, so extreme offsets cannot overflow. Both corners are tested
    // against 0 because a layout without footprint cells leaves the maximum below the minimum. At
    // width 64 with maxX 3, x = 60 passes and x = 61 does not.
    const Sint64 x0 = Sint64(minX) + x, z0 = Sint64(minZ) + z;
    const Sint64 x1 = Sint64(maxX) + x, z1 = Sint64(maxZ) + z;
    return x0 >= 0 && z0 >= 0 && x1 >= 0 && z1 >= 0 && x1 < Sint64(width) && z1 < Sint64(height);
}

Sint32 IntersectionRule::GetOriginNetworkType() const
{
    for (const IntersectionCell& cell : taggedCells)
        if (cell.x == 0 && cell.z == 0)
        {
            const auto check = checks.find(cell.tag);
            if (check == checks.end())
                return kVYRNetworkHighway;
            // The result is -1 when the check names no network. The first tagged cell at the
            // origin decides.
            return check->second.typeA;
        }
    return kVYRNetworkHighway;
}

const RuleCellInfo* IntersectionRule::FindLayoutCell(Sint32 dx, Sint32 dz) const
{
    const Sint64 column = Sint64(dx) - minX, row = Sint64(dz) - minZ;
    if (column < 0 || row < 0 || column >= cellIndexWidth)
        return nullptr;
    // The column was bounded above, so this test catches rows past the last one.
    const Sint64 at = row * cellIndexWidth + column;
    if (at >= static_cast<Sint64>(cellIndexGrid.size()))
        return nullptr;
    // Indexes given by the layout parser start at 1, so a 0 in the grid finds no entry and the
    // answer is null.
    const auto found = cellInfo.find(cellIndexGrid[static_cast<size_t>(at)]);
    return found == cellInfo.end() ? nullptr : &found->second;
}
