#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cPXRectBitGrid;

constexpr Uint32 kVYRZoneDeveloperControlIID = 0xe818ed2b;

// The zone developer's entry points, as the zone manager tells it of a zoning change.
class cIVYRZoneDeveloperControl : public cIVYRCitySubsystem
{
public:
    virtual void DevelopZone(const cPXRectBitGrid& area, Sint32 zoneType, bool removeStreets) = 0;
};
