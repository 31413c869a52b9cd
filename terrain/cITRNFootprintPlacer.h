#pragma once

#include "util/cIKWUnknown.h"

// The interface the terrain asks of whatever wants a footprint tested: which share of the
// vertices under each of the footprint's two rectangles must suit it, and whether one vertex
// does.
constexpr Uint32 kTRNFootprintPlacerIID = 0x4a8e3c61;

class cITRNFootprintPlacer : public cIKWUnknown
{
public:
    // The share, 0 to 1, of the vertices of rectangle 0 (the outer) or 1 (the inner) that must
    // pass.
    virtual Float32 GetFootprintFraction(Uint32 rectangle) const = 0;
    virtual bool IsFootprintVertexFit(Uint32 rectangle, Uint32 vertexIndex) const = 0;
};
