#pragma once

#include "networks/placement/VYRNetworkPlacementRecords.h"
#include "util/PXTypes.h"

class cIVYRNetworkOccupant;

// The cable shapes and lines of a laid-out bridge. A section is `count` pieces in runs of
// `width` pieces each, in the order the layout appended them.

// Lowers each corner's cable factor to a catenary through sag (0 a section that starts at a
// pylon, 1 one between pylons, 2 one that ends the bridge).
void VYRShapeCableSection(VYRBridgePiece* pieces, Uint32 count, Uint32 width, Float32 sag,
                          Uint32 kind);
// `lines` lines fanned between the points p1-p2 and p3-p4 (bridge frame), cut at cell edges.
void VYRAddCableLines(VYRBridgePiece* pieces, Uint32 count, Uint32 width, const Float32 (&p1)[3],
                      const Float32 (&p2)[3], const Float32 (&p3)[3], const Float32 (&p4)[3],
                      Uint32 lines, Uint32 texture, Float32 lineWidth);
void VYRAddCableLine(VYRBridgePiece* pieces, Uint32 count, Uint32 width, const Float32 (&from)[3],
                     const Float32 (&to)[3], Uint32 texture, Float32 lineWidth);
// A vertical panel between the ends a and b, drawn in strips of at most tileSize from the top.
void VYRAddTiledPanel(cIVYRNetworkOccupant& occupant, const Float32 (&a)[2], const Float32 (&b)[2],
                      Float32 tileSize, const Float32 (&base)[2], const Float32 (&height)[2],
                      const Float32 (&u)[2], Uint32 texture1, Uint32 texture2);
