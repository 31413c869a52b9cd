#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <vector>

constexpr Uint32 kVYRWeatherSimulatorIID = 0xc6c66245;

// Posted when the month step finds a new season.
constexpr Uint32 kVYRMessageSeasonChange = 0x6716a4e5;
// Posted when a weekly step finishes a pass over the weather grid.
constexpr Uint32 kVYRMessageWeatherCycleCompleted = 0x6716a4e6;
// Posted on every recomputation of the moisture map.
constexpr Uint32 kVYRMessageMoistureMapChanged = 0x09b6d58e;

// The city's climate on a grid of 16 m weather cells indexed [x][z]. The operations past the
// season and the moisture band answer as a city without weather would, so that stand-ins need
// only what they are asked for.
class cIVYRWeatherSimulator : public cIVYRCitySubsystem
{
public:
    // Brings the maps up to date; once per object.
    virtual bool Start() = 0;
    virtual Float32 GetCellSizeX() const = 0;
    virtual Float32 GetCellSizeZ() const = 0;
    virtual Sint32 GetWidth() const = 0;
    virtual Sint32 GetDepth() const = 0;
    virtual void WorldToWeatherCell(Float32, Float32, Sint32& cellX, Sint32& cellZ) const = 0;
    virtual void WeatherCellToWorld(Sint32, Sint32, Float32& x, Float32& z) const = 0;
    virtual void WeatherCellToCityCell(Sint32, Sint32, Sint32& cityX, Sint32& cityZ) const = 0;
    virtual void CityCellToWeatherCell(Sint32, Sint32, Sint32& cellX, Sint32& cellZ) const = 0;
    // 0 to 3, the quarters of the seasonal year.
    virtual Sint32 GetSeason() const = 0;
    // The calendar month, six months on in the southern hemisphere.
    virtual Sint32 GetSeasonMonth() const = 0;
    // The changed area in whole metres, both corners included.
    virtual void RecomputeMoisture(Sint32, Sint32, Sint32, Sint32) = 0;
    virtual Uint8 GetMoistureAt(Float32, Float32) const = 0;
    // The moisture bytes, [x][z].
    virtual const std::vector<std::vector<Uint8>>* GetMoistureMap() const = 0;
    // 0 to 15: the moisture byte at the point, by sixteenths.
    virtual Sint32 GetMoistureLevelAt(Float32 x, Float32 z) const = 0;
    virtual void FillHumidityRect(Float32, Float32, Float32, Float32, Float32) = 0;
    virtual Float32 GetHumidityAt(Float32, Float32) const = 0;
    // The wind's strength; the direction, of length 1, goes to directionXZ when one is given.
    virtual Float32 GetWind(Float32* directionXZ) const = 0;
    virtual Float32 GetWindAt(Float32, Float32, Float32* directionXZ) const = 0;
};
