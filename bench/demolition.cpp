// Demolishing the loose occupants of 10,000 cells, one flora occupant on each, against inserting
// them into the occupant manager; and demolishing 10,000 one-cell lots, each with its building
// and a plant, against inserting those lots and their occupants.
#include "bench/support/BenchStandIn.h"
#include "bench/support/ThreadClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRDemolition.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Cells per side, so 10,000 in all; at 16 units a cell the city is 1600 units wide.
constexpr Sint32 kCells = 100;

// A flora occupant filling its cell.
class cBenchFlora : public cVYROccupant
{
public:
    // Takes the corner from which the box and position are measured. The type is set here so that
    // the occupant counts as flora as soon as it is inserted.
    cBenchFlora(Float32 x, Float32 z) : mX(x), mZ(z) { mType = kVYROccupantTypeFlora; }
    void GetPosition(Float32 (&position)[3]) const override
    {
        position[0] = mX + 8;
        position[1] = 0;
        position[2] = mZ + 8;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        // The box is the middle 8 by 8 units of a 16-unit cell, 4 units clear of each edge, so a
        // plant placed at a cell's corner does not touch the neighbouring cells.
        minimum[0] = mX + 4;
        minimum[1] = 0;
        minimum[2] = mZ + 4;
        maximum[0] = mX + 12;
        maximum[1] = 10;
        maximum[2] = mZ + 12;
    }

private:
    Float32 mX;
    Float32 mZ;
};

// Gives fixed answers, so that hardly any of the measured time goes into the simulator: each id is
// flora, no radius is known and each plant costs 1.
class cBenchFloraSimulator : public cBenchStandIn<cFloraSimulatorDefaults>
{
public:
    bool IsFlora(Uint32) const override { return true; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out.clear(); }
    bool IsFloraOrFamily(Uint32) const override { return true; }
    bool GetFloraRadius(Uint32, Float32&) const override { return false; }
    void GetFloraForId(Uint32, std::vector<Uint32>&) const override {}
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 1; }
};

// Knows no building records and gives a fixed property value, which keeps lookups of building data
// out of the timing.
class cBenchBuildings : public cBenchStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    Sint64 GetBuildingInt64Property(cIVYROccupant*) const override { return 10; }
};

// The lots of the city by cell.
class cBenchLotMap : public cBenchStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        // Cells outside the city give null, as do cells without a lot. Inside, a column of z
        // values is stored together: cell (3, 7) is at 3 * 100 + 7 = 307.
        return x >= 0 && z >= 0 && x < kCells && z < kCells ? grid[x * kCells + z] : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect& strip) const override
    {
        // The strip is cleared even though the answer is false, so the caller does not read an old
        // rectangle.
        strip = {};
        return false;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    // Enters the lot at its anchor cell alone, which is enough for the one-cell lots used here; a
    // larger lot would be missing from its other cells. The anchor must lie inside the grid, as it
    // is not checked.
    void Insert(cIVYRLot* lot)
    {
        Sint32 x, z;
        lot->GetAnchor(x, z);
        grid[x * kCells + z] = lot;
    }
    // Starts with 10,000 null entries and does not own the lots; the benchmark's reference list
    // keeps them alive.
    std::vector<cIVYRLot*> grid = std::vector<cIVYRLot*>(kCells * kCells);
};

// A city that answers the benchmark's subsystems.
class cBenchCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // A field that has not been set gives null, as in the cell benchmark, which sets neither
        // buildings nor lots.
        switch (which)
        {
            case kVYRSubsystemOccupantManager:
                return occupants;
            case kVYRSubsystemFloraSimulator:
                return flora;
            case kVYRSubsystemBuildingDevelopmentSimulator:
                return buildings;
            case kVYRSubsystemLotManager:
                return lots;
            default:
                return nullptr;
        }
    }
    // None of these pointers own their subsystem. Whoever sets one must clear it, and the cache,
    // before the object is destroyed.
    cIVYRCitySubsystem* occupants = nullptr;
    cIVYRCitySubsystem* flora = nullptr;
    cIVYRCitySubsystem* buildings = nullptr;
    cIVYRCitySubsystem* lots = nullptr;
};

// The city must already be the global one, because the cache is filled from it here. The caller
// holds the returned reference and has to clear city.occupants before letting it go.
cKWRefPtr<cVYROccupantManager> NewBenchOccupants(cBenchCity& city)
{
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(kCells * 16.0f, kCells * 16.0f);
    occupants->Init();
    city.occupants = occupants;
    CacheCitySubsystems();
    return occupants;
}

// Called after the subsystems are cached, so that Init runs with the occupant manager in place.
cKWRefPtr<cVYRDemolition> NewBenchDemolition()
{
    cKWRefPtr<cVYRDemolition> demolition(
        static_cast<cVYRDemolition*>(static_cast<cIVYRDemolition*>(cVYRDemolition::Create())));
    demolition->Init();
    return demolition;
}

void SetBenchCounters(benchmark::State& state, double ours, double reference, Sint64 total)
{
    state.counters["demolished"] = static_cast<double>(total);
    // The times are sums over the run and are divided by the iterations, while the total is passed
    // on as it stands.
    state.counters["ours_ms"] = ours * 1e3 / state.iterations();
    state.counters["insert_ms"] = reference * 1e3 / state.iterations();
    state.counters["ratio_to_insert"] = ours / reference;
}

void BM_DemolishCellsVersusInsertingTheirOccupants(benchmark::State& state)
{
    cBenchFloraSimulator flora;
    cKWRefPtr<cBenchCity> city(new cBenchCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    city->flora = &flora;
    SetVYRCity(city);
    // The plants are made once and outlive each iteration through these references, so the same
    // 10,000 go into every new manager.
    std::vector<cKWRefPtr<cBenchFlora>> plants;
    for (Sint32 x = 0; x < kCells; ++x)
        for (Sint32 z = 0; z < kCells; ++z)
        {
            plants.push_back(new cBenchFlora(x * 16.0f, z * 16.0f));
            plants.back()->Init();
        }
    // The rectangle names its last cell, 99, and not the number of cells.
    const cPXRectBitGrid cells(KWRect{0, 0, kCells - 1, kCells - 1}, true);
    double ours = 0;
    double reference = 0;
    Sint64 total = 0;
    for (auto _ : state)
    {
        // A new manager is needed each time, since demolition takes out what was inserted.
        cKWRefPtr<cVYROccupantManager> occupants = NewBenchOccupants(*city);
        cKWRefPtr<cVYRDemolition> demolition = NewBenchDemolition();
        // The insertion is both the reference time and the setup for the demolition after it, so
        // the order of the two cannot be changed.
        reference += ThreadSecondsOf(
            [&]
            {
                for (const auto& plant : plants)
                    occupants->InsertOccupant(plant, 0);
            });
        ours += ThreadSecondsOf(
            [&] {
                demolition->DemolishCells(true, &cells, 0, 0, false, nullptr, &total, nullptr,
                                          nullptr, 0, 0);
            });
        // Keeps the compiler from dropping work whose result is otherwise little used.
        benchmark::DoNotOptimize(total);
        // Demolition shuts down before the manager it works on. Both references end with this
        // iteration, so the city's pointer and the cache must be cleared here.
        demolition->Shutdown();
        occupants->Shutdown();
        city->occupants = nullptr;
        ClearCitySubsystemCache();
    }
    ClearVYRCity(city);
    SetBenchCounters(state, ours, reference, total);
}

void BM_DemolishLotsVersusInsertingThem(benchmark::State& state)
{
    cBenchFloraSimulator flora;
    cBenchBuildings buildings;
    cKWRefPtr<cBenchCity> city(new cBenchCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    city->flora = &flora;
    city->buildings = &buildings;
    SetVYRCity(city);
    double ours = 0;
    double reference = 0;
    Sint64 total = 0;
    for (auto _ : state)
    {
        // Pausing affects the library's own time; the counters come from the two timed lambdas
        // below. Creating 10,000 lots and 20,000 occupants would otherwise swamp the reported
        // figure.
        state.PauseTiming();
        cKWRefPtr<cVYROccupantManager> occupants = NewBenchOccupants(*city);
        cBenchLotMap lotMap;
        city->lots = &lotMap;
        // NewBenchOccupants filled the cache before the lot map was set, so it has to be filled
        // again.
        CacheCitySubsystems();
        cKWRefPtr<cVYRDemolition> demolition = NewBenchDemolition();
        cVYRLotRefList lots;
        std::vector<cKWRefPtr<cVYROccupant>> standing;
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
            {
                // Lots, buildings and plants are rebuilt in each iteration, because demolition
                // leaves them in a state that cannot serve again.
                lots.emplace_back(
                    new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
                lots.back()->SetBuildingTypeId(1);
                lots.back()->SetState(kVYRLotStateOccupied, 0, 0);
                cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
                // The building covers 2 to 10 within its 16-unit cell and so stays on its own lot.
                building->SetBoundingBox({x * 16.0f + 2, 0, z * 16.0f + 2},
                                         {x * 16.0f + 10, 10, z * 16.0f + 10});
                building->Init();
                standing.emplace_back(building);
                // The shifted corner puts the plant at 4 + 8 = 12 within the cell, with its box
                // from 8 to 16, so it still belongs to the same lot.
                standing.emplace_back(new cBenchFlora(x * 16.0f + 4, z * 16.0f + 4));
                standing.back()->Init();
            }
        state.ResumeTiming();
        reference += ThreadSecondsOf(
            [&]
            {
                // Lots go into the map as part of the reference, because demolishing a lot has to
                // undo that as well as the two occupants on it.
                for (const cKWRefPtr<cIVYRLot>& lot : lots)
                    lotMap.Insert(lot);
                for (const auto& occupant : standing)
                    occupants->InsertOccupant(occupant, 0);
            });
        ours += ThreadSecondsOf(
            [&] { demolition->DemolishLots(true, &lots, 0, 0, false, nullptr, &total, nullptr); });
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        demolition->Shutdown();
        occupants->Shutdown();
        city->occupants = nullptr;
        // The lot map is a local of this iteration, so its pointer must not outlast the loop body.
        city->lots = nullptr;
        ClearCitySubsystemCache();
        // The timer has to be running again when the iteration ends, matching the pause at its
        // start.
        state.ResumeTiming();
    }
    ClearVYRCity(city);
    SetBenchCounters(state, ours, reference, total);
}

} // namespace

BENCHMARK(BM_DemolishCellsVersusInsertingTheirOccupants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemolishLotsVersusInsertingThem)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
