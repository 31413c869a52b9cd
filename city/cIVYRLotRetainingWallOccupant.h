#pragma once

#include "util/cIKWUnknown.h"

class cIVYRLot;
class cIVYROccupant;

constexpr Uint32 kVYRLotRetainingWallOccupantIID = 0x295d1162;
constexpr Uint32 kVYRLotRetainingWallOccupantCID = 0x49c05c9f;

// The retaining walls of one levelled lot: per side a signature that is 0 when the side needs
// no wall and changes whenever the ground or the neighbour lots along the side change.
class cIVYRLotRetainingWallOccupant : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // Width along x, wall height, depth along z.
    virtual bool SetSize(Float32 width, Float32 height, Float32 depth) = 0;
    // Without a new reference.
    virtual cIVYRLot* GetLot() const = 0;
    virtual void SetLot(cIVYRLot* lot) = 0;
    // Bit 1 << i: side i has, or is to get, a wall model.
    virtual Uint32 GetSideMask() const = 0;
    virtual void SetSideMask(Uint32 mask) = 0;
    virtual void GetSideValues(Sint32 (&values)[4]) const = 0;
    virtual void SetSideValues(const Sint32 (&values)[4]) = 0;
    virtual Uint32 GetExemplarID() const = 0;
    // Leaves the parent property set as it is.
    virtual void SetExemplarID(Uint32 id) = 0;
};
