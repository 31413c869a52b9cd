/*
 * Gives test doubles of the weather simulator a neutral answer for the operations defined here: an
 * empty grid, still air, no moisture and a start that fails. A double derives from the class and
 * overrides only what its test needs.
 */
#pragma once

#include "simulation/cIVYRWeatherSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cWeatherSimulatorDefaults : public cIVYRWeatherSimulator
{
public:
    void WorldToWeatherCell(Float32, Float32, Sint32& cellX, Sint32& cellZ) const override
    {
        cellX = cellZ = 0;
    }
    void WeatherCellToCityCell(Sint32, Sint32, Sint32& cityX, Sint32& cityZ) const override
    {
        cityX = cityZ = 0;
    }
    void CityCellToWeatherCell(Sint32, Sint32, Sint32& cellX, Sint32& cellZ) const override
    {
        cellX = cellZ = 0;
    }
    Float32 GetWind(Float32* directionXZ) const override
    {
        // A caller that wants only the strength may pass null; otherwise both components are
        // written.
        if (directionXZ)
            directionXZ[0] = directionXZ[1] = 0.0f;
        return 0.0f;
    }
    Float32 GetWindAt(Float32, Float32, Float32* directionXZ) const override
    {
        // Goes through the virtual GetWind, so a double that overrides GetWind changes the wind at
        // every position too.
        return GetWind(directionXZ);
    }
    bool Start() override { return false; }
    Float32 GetCellSizeX() const override { return 16.0f; }
    Float32 GetCellSizeZ() const override { return 16.0f; }
    Sint32 GetWidth() const override { return 0; }
    Sint32 GetDepth() const override { return 0; }
    void WeatherCellToWorld(Sint32, Sint32, Float32& x, Float32& z) const override { x = z = 0; }
    Sint32 GetSeasonMonth() const override { return 1; }
    void RecomputeMoisture(Sint32, Sint32, Sint32, Sint32) override {}
    Uint8 GetMoistureAt(Float32, Float32) const override { return 0; }
    // Callers have to cope with a null map here.
    const std::vector<std::vector<Uint8>>* GetMoistureMap() const override { return nullptr; }
    void FillHumidityRect(Float32, Float32, Float32, Float32, Float32) override {}
    Float32 GetHumidityAt(Float32, Float32) const override { return 0.0f; }
};
