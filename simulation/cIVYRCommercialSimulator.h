#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

constexpr Uint32 kVYRCommercialSimulatorCID = 0x8990c080;
constexpr Uint32 kVYRCommercialSimulatorIID = 0x077abeb2;

// The development types whose office distance maps the simulator keeps.
constexpr Uint32 kVYRDevelopmentTypeCo2 = 0x3320;
constexpr Uint32 kVYRDevelopmentTypeCo3 = 0x3330;

// The distance of every grid cell to the nearest office of a wealth, for office development.
class cIVYRCommercialSimulator : public cIVYRCitySubsystem
{
public:
    // The map of the development type, no reference added; null for any other type.
    virtual cIVYRZurGridUint8* GetOfficeDistanceGrid(Uint32 developmentType) = 0;
};
