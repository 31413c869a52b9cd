#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIVYRNetworkOccupant;
class cITRNTerrain;

// Texture ids of the raised piece's faces.
constexpr Uint32 kVYRRaisedDeckEdgeTexture = 0xbb0200;
constexpr Uint32 kVYRRaisedEmbankmentTexture = 0xbb0000;
constexpr Uint32 kVYRRaisedPrismSideTexture = 0x08080000;
constexpr Uint32 kVYRRaisedPrismTopTexture = 0x0912220e;

// What the raised geometry reads of a planned cell. Cell corners are numbered 0 = (x, z),
// 1 = (x, z + 1), 2 = (x + 1, z + 1), 3 = (x + 1, z).
struct sVYRRaisedCell
{
    Sint32 x = 0, z = 0;
    // Terrain vertex of each corner.
    Uint32 vertexIndex[4] = {};
    // Planned height of each corner.
    Float32 cornerHeight[4] = {};
    Uint32 verticesX = 1;
    Float32 cellSize = 16.0f;
    // The edge word of the cell's network type.
    Uint32 edgeWord = 0;
};

// The cell corner (0-3, or 4 for the centre) of a piece corner, by rotation and mirror.
Uint32 VYRRaisedCornerOf(Uint32 pieceCorner, Uint32 rotation, bool mirrored);

// Adds the band along the raised deck's outline and, below it, an embankment (class 1) or a
// support column (class 2). outlineCorners pairs piece corners; columnPoints holds 16 (dx, dz)
// offsets, four per rotation. Pairs naming no corner and a column list of fewer than 16 points
// add nothing. Terrain heights are 0 without a terrain.
void VYRAddRaisedDeckGeometry(cIVYRNetworkOccupant& occupant, const sVYRRaisedCell& cell,
                              const std::vector<Uint32>& outlineCorners,
                              const std::vector<Float32>& columnPoints, Uint32 elevationClass,
                              const cITRNTerrain* terrain);

void VYRAddDeckEdge(cIVYRNetworkOccupant& occupant, const Float32 (&a)[3], const Float32 (&b)[3]);
void VYRAddEmbankmentFace(cIVYRNetworkOccupant& occupant, Float32 terrainA, Float32 terrainB,
                          const Float32 (&a)[3], const Float32 (&b)[3], Float32 depth);
void VYRAddSupportColumn(cIVYRNetworkOccupant& occupant, const std::vector<Float32>& columnPoints,
                         const sVYRRaisedCell& cell, const cITRNTerrain* terrain);
// Four side faces and a top face, wound the other way for a mirrored occupant.
void VYRAddPrism(cIVYRNetworkOccupant& occupant, const Float32 (&top)[4][3],
                 const Float32 (&bottom)[4][3], bool mirrored);
