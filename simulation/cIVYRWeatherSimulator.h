#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRWeatherSimulatorIID = 0xc6c66245;

// Posted when the month step finds a new season.
constexpr Uint32 kVYRMessageSeasonChange = 0x6716a4e5;

// The weather simulator, as the simulators that follow the seasons ask it.
class cIVYRWeatherSimulator : public cIVYRCitySubsystem
{
public:
    // 0 to 3, the quarters of the seasonal year.
    virtual Sint32 GetSeason() const = 0;
    // 0 to 15: the weather's 8-bit value at the point, by sixteenths.
    virtual Sint32 GetWeatherBand(Float32 x, Float32 z) const = 0;
};
