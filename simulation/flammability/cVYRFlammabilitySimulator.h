#pragma once

#include "city/cVYRLinearCurve.h"
#include "city/cVYRRandomCellIterator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <optional>
#include <vector>

class cIVYRCity;
class cIVYROccupant;
class cIVYROccupantManager;
class cIVYROrdinanceSimulator;
class cIVYRPlumbingSimulator;
class cIVYRWeatherSimulator;
class cIVYRZoneDeveloper;
class cIVYRZoneManager;

// A cell above the hot threshold, or a hot spot: the running centre of a group of hot cells
// and their number.
struct sVYRFlammabilitySpot
{
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 count = 0;
    bool operator==(const sVYRFlammabilitySpot&) const = default;
};

// How readily every city cell would burn. Buildings, props and flora give their cells a base
// value; the season and the ordinances turn it into the effective value, which a cell without
// water raises further. A daily sweep refreshes a fortieth of the cells in a scrambled order;
// each completed sweep publishes the average over zoned cells, groups the hottest cells into
// hot spots and may start a fire on a random building or at a hot spot.
class cVYRFlammabilitySimulator final
    : public cVYRSimulatorFrame<cIVYRFlammabilitySimulator, kVYRFlammabilitySimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kFlammabilityGridID = 0x49d5b953;
    static constexpr Uint32 kBaseGridID = 0x49d5b964;
    static constexpr Uint32 kAverageSeries = 0x2a11cb48;
    // The base flammability of a building, prop or flora occupant.
    static constexpr Uint32 kFlammabilityProperty = 0x29244db5;
    static constexpr Uint32 kPreviewProperty = 0x029244db;
    static constexpr Uint32 kOrdinanceEffect = 0x28f42aa0;
    // The cause the fire disaster is given.
    static constexpr Uint32 kFireCause = 5;
    static constexpr Sint32 kSweepDays = 40;
    // The season whose weather dries the city.
    static constexpr Sint32 kDrySeason = 2;

    cVYRFlammabilitySimulator();
    ~cVYRFlammabilitySimulator() override;

    static cIKWUnknown* Create();

    cIVYRZurGridUint8* GetFlammabilityGrid() const override { return mpFlammabilityGrid; }
    bool IsFlammable(Sint32 x, Sint32 z) const override;
    bool GetHottestSpot(Uint8* value, Sint32* x, Sint32* z) const override;
    Uint8 GetAverageFlammability() const override { return mAverageFlammability; }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 2 only; a spot count beyond the record is refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFlammabilitySimulatorCID; }

    // Values and the sweep.
    Uint8 GetOccupantFlammability(cIVYROccupant* occupant) const;
    Uint8 RecomputeCell(Sint32 x, Sint32 z) const;
    void UpdateOccupant(cIVYROccupant* occupant, bool added);
    Float32 ComputeCityFactor() const;
    void SweepDay();
    // Hot spots and fires.
    void CompleteSweep();
    void ClusterHotCells();
    void TryStartFire();

    cIVYRZurGridUint8* GetBaseGrid() const { return mpBaseGrid; }
    Float32 GetCityFactor() const { return mCityFactor; }
    Sint32 GetCellsPerDay() const { return mCellsPerDay; }
    Sint32 GetHotThreshold() const { return mHotThreshold; }
    Sint32 GetClusterDistance() const { return mClusterDistance; }
    Sint32 GetMinSpotCells() const { return mMinSpotCells; }
    Float32 GetRandomFireChance() const { return mRandomFireChance; }
    bool HasFireChanceCurve() const { return mFireChanceCurve.has_value(); }
    std::vector<sVYRFlammabilitySpot>& GetHotCells() { return mHotCells; }
    std::vector<sVYRFlammabilitySpot>& GetHotSpots() { return mHotSpots; }
    cPXRandom& GetRandom() { return mRandom; }
    Sint32 GetSweepSum() const { return mSweepSum; }
    Sint32 GetSweepCount() const { return mSweepCount; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuning();
    void _StartFire(Sint32 x, Sint32 z, bool randomFire);

    cPXRandom mRandom{0};
    cVYRRandomCellIterator mSweepCursor;
    cKWRefPtr<cIVYRCity> mpCity;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    cKWRefPtr<cIVYRWeatherSimulator> mpWeather;
    cKWRefPtr<cIVYRPlumbingSimulator> mpPlumbing;
    cKWRefPtr<cIVYROrdinanceSimulator> mpOrdinances;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotManager;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRZurGridUint8> mpFlammabilityGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpBaseGrid;
    Uint8 mAverageFlammability = 0;
    Float32 mCityFactor = 0.0f;
    Sint32 mSweepSum = 0;
    Sint32 mSweepCount = 0;
    std::vector<sVYRFlammabilitySpot> mHotCells;
    std::vector<sVYRFlammabilitySpot> mHotSpots;
    Float32 mSeasonMultiplier = 1.2f;
    Float32 mConditionMultiplier = 1.1f;
    Float32 mUnwateredMultiplier = 1.1f;
    Sint32 mGridCellSize = 1;
    Sint32 mCellsPerDay = 0;
    Sint32 mClusterDistance = 8;
    Sint32 mHotThreshold = 196;
    Sint32 mMinSpotCells = 16;
    // Percent per completed sweep.
    Float32 mRandomFireChance = 0.01f;
    std::optional<cVYRPiecewiseLinearCurve> mFireChanceCurve;
};
