// Demolishing the loose occupants of 10,000 cells, one flora occupant on each, against inserting
// them into the occupant manager. The lots themselves wait for the lot operations that
// demolition takes them by, so the occupants stand without lots here.
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRDemolition.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

constexpr Sint32 kCells = 100;

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A flora occupant filling its cell.
class cBenchFlora : public cVYROccupant
{
public:
    cBenchFlora(Float32 x, Float32 z) : mX(x), mZ(z) { mType = kVYROccupantTypeFlora; }
    void GetPosition(Float32 (&position)[3]) const override
    {
        position[0] = mX + 8;
        position[1] = 0;
        position[2] = mZ + 8;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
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

class cBenchFloraSimulator : public cIVYRFloraSimulator
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsFlora(Uint32) const override { return true; }
    bool IsFloraOrFamily(Uint32) const override { return true; }
    bool GetFloraRadius(Uint32, Float32&) const override { return false; }
    void GetFloraForId(Uint32, std::vector<Uint32>&) const override {}
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 1; }
};

// A city that answers the benchmark's occupant manager and flora simulator.
class cBenchCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemOccupantManager)
            return occupants;
        return which == kVYRSubsystemFloraSimulator ? flora : nullptr;
    }
    cIVYRCitySubsystem* occupants = nullptr;
    cIVYRCitySubsystem* flora = nullptr;
};

void BM_DemolishCellsVersusInsertingTheirOccupants(benchmark::State& state)
{
    cBenchFloraSimulator flora;
    cKWRefPtr<cBenchCity> city(new cBenchCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    city->flora = &flora;
    SetVYRCity(city);
    std::vector<cKWRefPtr<cBenchFlora>> plants;
    for (Sint32 x = 0; x < kCells; ++x)
        for (Sint32 z = 0; z < kCells; ++z)
        {
            plants.push_back(new cBenchFlora(x * 16.0f, z * 16.0f));
            plants.back()->Init();
        }
    const cPXRectBitGrid cells(KWRect{0, 0, kCells - 1, kCells - 1}, true);
    double ours = 0;
    double reference = 0;
    Sint64 total = 0;
    for (auto _ : state)
    {
        cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
        occupants->SetSize(kCells * 16.0f, kCells * 16.0f);
        occupants->Init();
        city->occupants = occupants;
        CacheCitySubsystems();
        cKWRefPtr<cVYRDemolition> demolition(
            static_cast<cVYRDemolition*>(static_cast<cIVYRDemolition*>(cVYRDemolition::Create())));
        demolition->Init();
        reference += SecondsOf(
            [&]
            {
                for (const auto& plant : plants)
                    occupants->InsertOccupant(plant, 0);
            });
        ours += SecondsOf(
            [&] {
                demolition->DemolishCells(true, &cells, 0, 0, false, nullptr, &total, nullptr,
                                          nullptr, 0, 0);
            });
        benchmark::DoNotOptimize(total);
        demolition->Shutdown();
        occupants->Shutdown();
        city->occupants = nullptr;
        ClearCitySubsystemCache();
    }
    ClearVYRCity(city);
    state.counters["demolished"] = static_cast<double>(total);
    state.counters["ours_ms"] = ours * 1e3 / state.iterations();
    state.counters["insert_ms"] = reference * 1e3 / state.iterations();
    state.counters["ratio_to_insert"] = ours / reference;
}

} // namespace

BENCHMARK(BM_DemolishCellsVersusInsertingTheirOccupants)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
