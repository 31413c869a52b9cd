#pragma once

#include "city/cVYRRandomCellIterator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <vector>

class cITRNTerrain;

constexpr Uint32 kVYRWeatherSimulatorCID = 0x2990c1bc;

// The city's climate: the season by the calendar, the month's mean temperature and humidity on
// cosine curves, a wind that drifts from month to month, a temperature map refreshed cell by
// cell every week, and the moisture map that the flora and the data maps read.
class cVYRWeatherSimulator final
    : public cVYRSimulatorFrame<cIVYRWeatherSimulator, kVYRWeatherSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Float32 kCellSize = 16.0f;

    struct sWind
    {
        Float32 strength = 3.0f;
        Float32 x = 1.0f;
        Float32 z = 0.0f;
    };
    // {x0, z0, x1, z1} in weather cells, x1 and z1 exclusive as the search finds them.
    struct sSeaRect
    {
        Sint32 x0 = 0;
        Sint32 z0 = 0;
        Sint32 x1 = 0;
        Sint32 z1 = 0;
        bool operator==(const sSeaRect&) const = default;
    };
    // The tuning and everything a save keeps, in one value so that a refused record changes
    // nothing.
    struct sState
    {
        Sint32 width = 0;
        Sint32 depth = 0;
        Float32 cellSizeX = kCellSize;
        Float32 cellSizeZ = kCellSize;
        Float32 inverseCellX = 1.0f / kCellSize;
        Float32 inverseCellZ = 1.0f / kCellSize;
        Float32 citySizeX = 0;
        Float32 citySizeZ = 0;
        Sint32 cityCellsPerCellX = 1;
        Sint32 cityCellsPerCellZ = 1;
        Sint32 cycleDivisor = 8;
        Sint32 storedDivisor = 8;
        Sint32 blendRadius = 1;
        Sint32 season = -1;
        Float32 meanTemperature = 24.0f;
        Float32 temperatureSwingA = 0.5f;
        Float32 temperatureSwingB = 0.5f;
        Float32 monthTemperature = 24.0f;
        std::vector<std::vector<Uint8>> temperature;
        std::vector<std::vector<bool>> maritime;
        std::vector<sSeaRect> seaRects;
        cVYRRandomCellIterator walker;
        Sint32 cellsPerStep = 0;
        Sint32 maritimeDistance = 6;
        Float32 maritimePull = 0.95f;
        Float32 coolingPerAltitude = 0.0035f;
        Float32 coolingPerWind = 0.25f;
        std::vector<std::vector<Uint8>> moisture;
        std::vector<std::vector<Uint8>> baseHumidity;
        Float32 monthHumidity = 0.5f;
        Float32 meanHumidity = 0.5f;
        Float32 humiditySwingA = 0.5f;
        Float32 humiditySwingB = 0.4f;
        Float32 slopeMoistureFactor = 128.0f;
        Float32 basinMoistureBonus = 0.12f;
        Float32 basinCurvatureThreshold = 4.0f;
        Uint32 storedCount = 64;
        sWind seasonWind{3.0f, 0.0f, 1.0f};
        sWind wind;
        sWind monthStartWind;
        sWind monthEndWind;
        Sint32 windMonth = -1;
    };

    cVYRWeatherSimulator();
    ~cVYRWeatherSimulator() override;

    static cIKWUnknown* Create();

    bool Start() override;
    Float32 GetCellSizeX() const override { return mState.cellSizeX; }
    Float32 GetCellSizeZ() const override { return mState.cellSizeZ; }
    Sint32 GetWidth() const override { return mState.width; }
    Sint32 GetDepth() const override { return mState.depth; }
    void WorldToWeatherCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const override;
    void WeatherCellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const override;
    void WeatherCellToCityCell(Sint32 cellX, Sint32 cellZ, Sint32& cityX,
                               Sint32& cityZ) const override;
    void CityCellToWeatherCell(Sint32 cityX, Sint32 cityZ, Sint32& cellX,
                               Sint32& cellZ) const override;
    Sint32 GetSeason() const override;
    Sint32 GetSeasonMonth() const override;
    void RecomputeMoisture(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override;
    Uint8 GetMoistureAt(Float32 x, Float32 z) const override;
    const std::vector<std::vector<Uint8>>* GetMoistureMap() const override
    {
        return &mState.moisture;
    }
    Sint32 GetMoistureLevelAt(Float32 x, Float32 z) const override;
    void FillHumidityRect(Float32 x0, Float32 z0, Float32 x1, Float32 z1, Float32 value) override;
    Float32 GetHumidityAt(Float32 x, Float32 z) const override;
    Float32 GetWind(Float32* directionXZ) const override;
    // The wind is the same everywhere.
    Float32 GetWindAt(Float32, Float32, Float32* directionXZ) const override
    {
        return GetWind(directionXZ);
    }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 1 and 2; nothing changes on a refused record.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRWeatherSimulatorCID; }

    // The steps the simulation events run.
    void DoMonthStep(Sint32 month);
    void DoDailyWind(Uint32 dayNumber);
    // True when a pass over the grid ended.
    bool DoWeeklyStep();
    void ComputeCellTemperature(Sint32 x, Sint32 z);
    // round((t + 15) x 4.25) of t clamped to -15..45.
    static Uint8 TemperatureByte(Float32 celsius);

    // The yearly search: the sea rectangles and the maritime map from them.
    void FindSeaRectangles();
    void ComputeMaritimeMap();
    void FillBaseHumidity(Sint32 lower, Sint32 upper);
    // Over the cells [x0, x1) x [z0, z1); posts the change even when nothing is left of it.
    void ComputeMoisture(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);

    const sState& GetState() const { return mState; }
    sState& State() { return mState; }
    cPXRandom& GetRandom() { return mRandom; }
    bool IsLoaded() const { return mbLoaded; }
    bool IsStarted() const { return mbStarted; }

private:
    // The temperatures of one weekly step; true when a pass over the grid ended.
    bool _StepTemperatures();
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuning();
    void _MakeGrids();
    void _Post(Uint32 type, Uint32 word2, bool withWord2);
    bool _IsLow(Sint32 x, Sint32 z) const;

    sState mState;
    cPXRandom mRandom{cPXRandom::kSeedFromClock};
    Float32 mWindSpread = 0.25f;
    bool mbLoaded = false;
    bool mbStarted = false;
    cKWRefPtr<cITRNTerrain> mpTerrain;
};
