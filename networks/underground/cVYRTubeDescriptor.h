#pragma once

#include "networks/cIVYRNetworkOccupant.h"

// The cross-sections that a buried network's pieces build their tube from: one static record per
// piece class. Point tables are piece-local (the cell centred on the origin, the tube's centre at
// height 0); only x, y and z of their vertices are read.
struct cVYRTubeDescriptor
{
    // The textures of the records, in order.
    enum eTexture : Uint32
    {
        kTextureWall,
        kTextureCap,
        kTextureStraight,
        kTextureWideMiddle = kTextureStraight + 3,
        kTextureWideEdgeB = kTextureWideMiddle + 3,
        kTextureWideEdgeA = kTextureWideEdgeB + 3,
        kTextureCurved = kTextureWideEdgeA + 3,
        kTextureCount = kTextureCurved + 3,
    };

    const VYRNetworkVertex* straightPoints;
    const VYRNetworkVertex* straightWideEdgeBPoints;
    const VYRNetworkVertex* straightWidePoints;
    // On the high-z end, then on the low-z end, before rotation.
    const Uint32* straightEndA;
    const Uint32* straightEndB;
    const Float32* straightRatios;
    const VYRNetworkVertex* halfPoints;
    const VYRNetworkVertex* halfCapPoints;
    const VYRNetworkVertex* spareTable;
    Uint32 straightCount, straightEndCount, halfCount, halfCapCount, spareCount;
    const VYRNetworkVertex* curvePoints;
    // On the high-z end, then on the high-x end, before rotation.
    const Uint32* curveEndA;
    const Uint32* curveEndB;
    // For each point of curveEndA, the point across the tube.
    const Uint32* curvePartners;
    // Filled by every initialisation of a piece.
    Float32* endBlendRatiosA;
    const VYRNetworkVertex* diagonalPoints;
    const VYRNetworkVertex* diagonalCapPoints;
    const Uint32* diagonalEnd;
    const Uint32* diagonalSpare;
    // The ratios A in reverse order.
    Float32* endBlendRatiosB;
    Uint32 curveCount, endBlendCount, diagonalCount, diagonalCapCount, diagonalEndCount,
        diagonalSpareCount;
    // The first word of each is a texture instance id.
    Uint32 textures[kTextureCount][2];
};

// For i of 1 to count - 1: the horizontal span of pair i against the span of its mirror pair
// count - i, so that the two weights of a pair sum to 1; the first weight is 1.
void VYRComputeTubeBlendRatios(const VYRNetworkVertex* points, const Uint32* first,
                               const Uint32* second, Uint32 count, Float32* ratios);
