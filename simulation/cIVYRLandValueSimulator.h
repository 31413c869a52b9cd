#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRLandValueSimulatorIID = 0xe7781d8c;
constexpr Uint32 kVYRLandValueSimulatorCID = 0xe990c18e;

// Posted, without data, each time a land value pass publishes its grid.
constexpr Uint32 kMessageTypeLandValueMapChanged = 0x87cc75b3;

// The land value simulator, as lots add up their cells and developers check their sites. Grids
// carry no added reference; a stand-in answers empty for what it does not keep.
class cIVYRLandValueSimulator : public cIVYRCitySubsystem
{
public:
    // The wealth the land value at the city cell stands for: 1, 2 or 3.
    virtual Sint32 GetLandValueLevel(Sint32, Sint32) const = 0;
    virtual Uint8 GetLandValue(Sint32 x, Sint32 z) const = 0;
    // The value of water, its nearness and the height alone.
    virtual cIVYRZurGridUint8* GetTerrainValueGrid() const = 0;
    virtual cIVYRZurGridUint8* GetLandValueGrid() const = 0;
    // The steepness of each 8 x 8 block of city cells.
    virtual cIVYRZurGridFloat32* GetSlopeGrid() const = 0;
    virtual Uint8 GetAverageLandValue() const = 0;
    virtual Float32 GetTypicalLandHeight() const = 0;
};
