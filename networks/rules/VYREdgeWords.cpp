/*
 * Reads, changes and transforms packed edge words, and does the matching index arithmetic for the
 * cells around a centre. Rotation and mirroring exist once for words and once for neighbour
 * indexes, and the two must turn or flip the same way, or a rule would test the wrong side of the
 * wrong cell. The functions keep no state.
 */
#include "networks/rules/VYREdgeWords.h"

#include "networks/VYRNetworkTypes.h"
#include "networks/placement/VYRNetworkCellRecord.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"

namespace
{

// Index 0 is the centre, 1-8 the inner ring and 9-24 the outer ring, both starting on the -x side.
// RotateNeighbourIndex relies on this order.
constexpr Sint8 kEdgeWordsNeighbourDX[kVYRNeighbourhoodCells] = {
    0, -1, -1, 0, 1, 1, 1, 0, -1, -2, -2, -2, -1, 0, 1, 2, 2, 2, 2, 2, 1, 0, -1, -2, -2};
constexpr Sint8 kEdgeWordsNeighbourDZ[kVYRNeighbourhoodCells] = {
    0, 0, -1, -1, -1, 0, 1, 1, 1, 0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2, 2, 2, 2, 2, 1};

// The side code's byte rebuilt by the function on its low 3 bits, the rest kept.
template <typename tSideFunction>
Uint32 EdgeWordsMapSides(Uint32 word, tSideFunction side)
{
    Uint32 out = 0;
    for (Uint32 s = 0; s < 4; ++s)
        out |= (side(s, (word >> (8 * s)) & 0xFF) & 0xFFu) << (8 * s);
    return out;
}

} // namespace

Uint32 SideByte(Uint32 word, Uint32 side)
{
    // The test also prevents a shift by 32 bits or more, which is undefined.
    return side < 4 ? (word >> (8 * side)) & 0xFFu : 0;
}

void SetSideByte(Uint32& word, Uint32 side, Uint8 code)
{
    if (side >= 4)
        return;
    word = (word & ~(0xFFu << (8 * side))) | (static_cast<Uint32>(code) << (8 * side));
}

void ClassifyEdgeSides(Uint32 word, VYREdgeSides& out)
{
    out = {};
    for (Uint32 side = 0; side < 4; ++side)
    {
        const Uint32 low = (word >> (8 * side)) & 7;
        if (low == 2)
            out.straight[out.straightCount++] = side;
        else if (low == 1 || low == 3)
            out.half[out.halfCount++] = side;
    }
}

bool IsDiagonalOnlyEdgeWord(Uint32 word)
{
    VYREdgeSides sides;
    ClassifyEdgeSides(word, sides);
    return sides.straightCount == 0 && (sides.halfCount == 1 || sides.halfCount == 2);
}

bool IsDiagonalOnlyCell(const VYRNetworkCellRecord& record, Uint32 type)
{
    return type < kVYRNetworkTypeCount && IsDiagonalOnlyEdgeWord(record.edges[type]);
}

// An unconnected side takes the other word's type; two different half types, or a half and a
// straight, make a straight side. The sub-code stays this word's: 0x09 merged with 0x03 gives
// 0x0A.
void MergeEdgeWords(Uint32& word, Uint32 other)
{
    word = EdgeWordsMapSides(word,
                             [other](Uint32 side, Uint32 code)
                             {
                                 const Uint32 a = code & 7;
                                 const Uint32 b = (other >> (8 * side)) & 7;
                                 Uint32 merged = a;
                                 if (a == 0)
                                     merged = b;
                                 else if ((a == 1 && (b == 2 || b == 3)) ||
                                          (a == 3 && (b == 1 || b == 2)))
                                     merged = 2;
                                 return (code & ~7u) | merged;
                             });
}

void SetSideFromDirection(Uint32& word, Uint32 side, Uint32 dir)
{
    const Uint32 old = SideByte(word, side);
    // A direction and its opposite give the same type, as 4 drops out of the remainder: on side 0,
    // directions 0 and 4 both give 2, while 2 and 6 give 0.
    SetSideByte(word, side, static_cast<Uint8>((old & 4) | ((dir + 2 * side + 2) % 4)));
}

void SetSideSubcode(Uint32& word, Uint32 side, Uint32 code)
{
    const Uint32 old = SideByte(word, side);
    SetSideByte(word, side, static_cast<Uint8>((old & 7) | ((code & 31) << 3)));
}

void StripEdgeSubcodes(Uint32& word)
{
    word &= 0x07070707u;
}

Uint32 RotateEdgeWord(Uint32 word, Uint32 quarterTurns)
{
    const Uint32 shift = 8 * (quarterTurns & 3);
    // Each turn moves side k to side k + 1, so 0x00000002 becomes 0x00000200. No turn is a case of
    // its own because a right shift by 32 is undefined.
    return shift == 0 ? word : (word << shift) | (word >> (32 - shift));
}

Uint32 MirrorEdgeWord(Uint32 word)
{
    const Uint32 swapped = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
    return EdgeWordsMapSides(swapped,
                             [](Uint32, Uint32 code)
                             {
                                 switch (code & 7)
                                 {
                                     // The two half types are mirror images of each other, so they
                                     // are exchanged.
                                     case 1:
                                         return (code & ~7u) | 3;
                                     case 3:
                                         return (code & ~7u) | 1;
                                     case 2:
                                         return (code & 0x0F) | ((code & 0x10) << 1) |
                                                ((code & 0x20) >> 1);
                                     default:
                                         return code;
                                 }
                             });
}

bool GetNeighbourOffset(Uint32 index, Sint32& dx, Sint32& dz)
{
    if (index >= kVYRNeighbourhoodCells)
    {
        dx = dz = 0;
        return false;
    }
    dx = kEdgeWordsNeighbourDX[index];
    dz = kEdgeWordsNeighbourDZ[index];
    return true;
}

void OffsetByNeighbour(const TransmogrifyPiece& piece, Sint32 x, Sint32 z, Sint32& outX,
                       Sint32& outZ)
{
    Sint32 dx = 0, dz = 0;
    GetNeighbourOffset(piece.cell, dx, dz);
    outX = x + dx;
    outZ = z + dz;
}

Uint32 RotateNeighbourIndex(Uint32 index, Uint32 quarterTurns)
{
    const Uint32 q = quarterTurns & 3;
    if (index == 0 || index >= kVYRNeighbourhoodCells)
        return index;
    // A quarter turn is 2 steps on the ring of 8 and 4 on the ring of 16. Index 8 at (-1, 1) goes
    // to 1 + (9 % 8) = 2 at (-1, -1).
    if (index <= 8)
        return 1 + ((index - 1 + 2 * q) % 8);
    return 9 + ((index - 9 + 4 * q) % 16);
}

Uint32 MirrorNeighbourIndex(Uint32 index)
{
    if (index >= kVYRNeighbourhoodCells)
        return index;
    // The tables are symmetric in x, so each valid index has a partner: 1 and 5, for example,
    // while 3 maps to itself.
    for (Uint32 i = 0; i < kVYRNeighbourhoodCells; ++i)
        if (kEdgeWordsNeighbourDX[i] == -kEdgeWordsNeighbourDX[index] &&
            kEdgeWordsNeighbourDZ[i] == kEdgeWordsNeighbourDZ[index])
            return i;
    return index;
}

Uint32 NetworkTypeOfMask(Uint32 mask)
{
    for (Uint32 type = 0; type < kVYRNetworkGroundHighway; ++type)
        if (mask & (1u << type))
            return type;
    return kVYRNetworkGroundHighway;
}

Uint32 NetworkTypeFromBit(Uint32 mask)
{
    // The mask 0x0C is reduced to 0x04, which gives type 2; an empty mask stays 0 and gives 12.
    return NetworkTypeOfMask(mask & (0u - mask));
}
