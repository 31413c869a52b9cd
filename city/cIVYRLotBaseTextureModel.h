#pragma once

#include "util/cIKWUnknown.h"

class cITRNTerrain;
struct cVYRLotBaseTextureCell;

constexpr Uint32 kVYRLotBaseTextureModelIID = 0xa9e2831d;

// The drawable of one cell of a lot base texture.
class cIVYRLotBaseTextureModel : public cIKWUnknown
{
public:
    // Takes a copy of the cell and loads its texture for the zoom level, which it does not keep.
    virtual void SetCell(Uint8 zoomLevel, const cVYRLotBaseTextureCell& cell) = 0;
    // A null terrain is the city's.
    virtual bool Update(bool geometry, bool colours, const cITRNTerrain* terrain) = 0;
};
