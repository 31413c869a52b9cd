#pragma once

#include "util/KWRect.h"
#include "util/PXTypes.h"

// What the terrain and the surface water share of the vertex grid.

// Vertex neighbour directions 0 to 7: west, north-west, north, north-east, east, south-east,
// south, south-west, north being smaller z. Even directions are orthogonal.
constexpr Uint32 kTRNNeighbourCount = 8;

// The index offsets of the eight neighbours on a grid of vertexCountX columns.
inline void TRNFillNeighbourOffsets(Sint32 (&offsets)[kTRNNeighbourCount], Uint32 vertexCountX)
{
    const Sint32 row = static_cast<Sint32>(vertexCountX);
    const Sint32 table[kTRNNeighbourCount] = {-1, -row - 1, -row, -row + 1,
                                              1,  row + 1,  row,  row - 1};
    for (Uint32 k = 0; k < kTRNNeighbourCount; ++k)
        offsets[k] = table[k];
}

// Bit k for each neighbour direction k that exists at vertex (ix, iz).
inline Uint8 TRNNeighbourMask(Uint32 ix, Uint32 iz, Uint32 cellsX, Uint32 cellsZ)
{
    Uint8 mask = 0xFF;
    if (ix < 1)
        mask = 0x7C;
    if (ix >= cellsX)
        mask &= 0xC7;
    if (iz < 1)
        mask &= 0xF1;
    if (iz >= cellsZ)
        mask &= 0x1F;
    return mask;
}

// The rectangle that starts a union.
inline KWRect TRNEmptyRect()
{
    return {0x7FFFFFFF, 0x7FFFFFFF, static_cast<Sint32>(0x80000000u),
            static_cast<Sint32>(0x80000000u)};
}

inline bool TRNIsEmptyRect(const KWRect& rect)
{
    return rect.left > rect.right || rect.top > rect.bottom;
}
