#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRLot.h"

constexpr Uint32 kVYRZoneDeveloperIID = 0x681905bd;

// The zone developer's lot grid, as zones and the traffic network map ask it. Returned lots
// carry no reference; lots appended to a list do.
class cIVYRZoneDeveloper : public cIVYRCitySubsystem
{
public:
    // Null outside the city; with anchorOnly only a lot anchored at the cell.
    virtual cIVYRLot* GetLot(Sint32 x, Sint32 z, bool anchorOnly) const = 0;
    // Appends each lot of the rectangle once; answers the count appended.
    virtual Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                 bool anchorsOnly) const = 0;
};
