#pragma once

#include "util/PXTypes.h"

// Edge words and the 5x5 neighbourhood that tile rules look at. An edge word holds one side code
// per byte (side k in byte k: 0 = -x, 1 = -z, 2 = +x, 3 = +z); a side code keeps its connection
// type in bits 0-1, a flag in bit 2 and a sub-code in bits 3-7. Every operation keeps the flag;
// those that compare connection types look at the low 3 bits, so a flagged side is neither
// straight nor half.

struct TransmogrifyPiece;
struct VYRNetworkCellRecord;

// Neighbourhood indexes 0-24 run in a spiral from the centre cell.
constexpr Uint32 kVYRNeighbourhoodCells = 25;

// The sides of an edge word by connection type, in side order.
struct VYREdgeSides
{
    Uint32 straight[4] = {};
    Uint32 straightCount = 0;
    Uint32 half[4] = {};
    Uint32 halfCount = 0;
};

// The side's own byte alone: a comparison of two sides must not see the sides above it.
Uint32 SideByte(Uint32 word, Uint32 side);
void SetSideByte(Uint32& word, Uint32 side, Uint8 code);
void ClassifyEdgeSides(Uint32 word, VYREdgeSides& out);
// True when the word has no straight side and one or two half sides.
bool IsDiagonalOnlyEdgeWord(Uint32 word);
// The same on the record's edge word for the type.
bool IsDiagonalOnlyCell(const VYRNetworkCellRecord& record, Uint32 type);
void MergeEdgeWords(Uint32& word, Uint32 other);
// dir is a direction code 0-7; the side's sub-code is cleared.
void SetSideFromDirection(Uint32& word, Uint32 side, Uint32 dir);
void SetSideSubcode(Uint32& word, Uint32 side, Uint32 code);
void StripEdgeSubcodes(Uint32& word);
Uint32 RotateEdgeWord(Uint32 word, Uint32 quarterTurns);
Uint32 MirrorEdgeWord(Uint32 word);

// False, with (0, 0), for an index outside the neighbourhood.
bool GetNeighbourOffset(Uint32 index, Sint32& dx, Sint32& dz);
void OffsetByNeighbour(const TransmogrifyPiece& piece, Sint32 x, Sint32 z, Sint32& outX,
                       Sint32& outZ);
// A quarter turn maps offset (x, z) to (-z, x); indexes outside the neighbourhood stay.
Uint32 RotateNeighbourIndex(Uint32 index, Uint32 quarterTurns);
// The index of (-dx, dz).
Uint32 MirrorNeighbourIndex(Uint32 index);

// The first network type 0-11 whose bit is in the mask, else 12.
Uint32 NetworkTypeOfMask(Uint32 mask);
// The same on the lowest set bit of the mask.
Uint32 NetworkTypeFromBit(Uint32 mask);
