// Zoning and the traffic network map against plain loops over the same data: zoning and
// dezoning 10,000 random rectangles of a 256 x 256 city against writing the same cells of a
// plain array, and a million cell record queries against indexing a plain array of the same
// records. Both sides run in the same loop and the ratio is reported. No message server runs,
// so zoning posts no messages.
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRZoneManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Sint32 kCells = 256;

std::vector<KWRect> _Rectangles(Uint32 count)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<Sint32> corner(0, kCells - 1);
    std::uniform_int_distribution<Sint32> side(1, 16);
    std::vector<KWRect> rects;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Sint32 x = corner(rng);
        const Sint32 z = corner(rng);
        rects.push_back({x, z, std::min(kCells - 1, x + side(rng) - 1),
                         std::min(kCells - 1, z + side(rng) - 1)});
    }
    return rects;
}

// Each rectangle zoned with a zone of 1..15, then every other one dezoned.
void BM_ZoneRectangles(benchmark::State& state)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    CacheCitySubsystems();
    cKWRefPtr<cVYRZoneManager> zones(new cVYRZoneManager());
    zones->Init();
    const std::vector<KWRect> rects = _Rectangles(10000);
    std::vector<Sint8> plain(kCells * kCells);
    std::vector<Sint32> plainCounts(16);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (size_t i = 0; i < rects.size(); ++i)
        {
            cPXRectBitGrid cells(rects[i], true);
            zones->PlaceZone(cells, i % 2 ? 0 : 1 + i % 15, true, true, false, true, false, nullptr,
                             nullptr, nullptr);
        }
        const cClock::time_point middle = cClock::now();
        for (size_t i = 0; i < rects.size(); ++i)
        {
            cPXRectBitGrid cells(rects[i], true);
            const Sint8 zone = static_cast<Sint8>(i % 2 ? 0 : 1 + i % 15);
            const KWRect& r = rects[i];
            for (Sint32 x = r.left; x <= r.right; ++x)
                for (Sint32 z = r.top; z <= r.bottom; ++z)
                    if (cells.IsSet(x, z))
                    {
                        Sint8& cell = plain[x * kCells + z];
                        --plainCounts[cell];
                        ++plainCounts[zone];
                        cell = zone;
                    }
            benchmark::DoNotOptimize(plain.data());
        }
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    for (Sint32 x = 0; x < kCells; ++x)
        for (Sint32 z = 0; z < kCells; ++z)
            if (zones->GetZoneType(x, z) != plain[x * kCells + z])
                state.SkipWithError("the grids differ");
    times.Report(state);
    zones->Shutdown();
}
BENCHMARK(BM_ZoneRectangles)->Unit(benchmark::kMillisecond);

class cPiece final : public cTestNetworkOccupant
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool HasAllFlags(Uint32) const override { return true; }
    bool HasAnyFlag(Uint32) const override { return true; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override { x = z = 0; }
    Sint64 GetOwnerValue() const override { return 0; }
};

// A record on every fourth cell; a million queries at random cells.
void BM_CellQueries(benchmark::State& state)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
    map->Init();
    cPiece piece;
    std::vector<cVYRTrafficMapPiece*> plain(kCells * kCells);
    for (Sint32 z = 0; z < kCells; ++z)
        for (Sint32 x = 0; x < kCells; x += 4)
        {
            map->InsertCellRecord(x, z, &piece);
            plain[z * kCells + x] = map->GetCellPieces(x, z);
        }
    std::mt19937 rng(5);
    std::uniform_int_distribution<Sint32> cell(0, kCells - 1);
    std::vector<std::pair<Sint32, Sint32>> queries(1000000);
    for (auto& query : queries)
        query = {cell(rng), cell(rng)};
    sPairedTimes times;
    size_t found = 0;
    size_t foundPlain = 0;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (const auto& [x, z] : queries)
            found += map->GetCellPieces(x, z) != nullptr;
        benchmark::DoNotOptimize(found);
        const cClock::time_point middle = cClock::now();
        for (const auto& [x, z] : queries)
            foundPlain += plain[z * kCells + x] != nullptr;
        benchmark::DoNotOptimize(foundPlain);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    // The map lets go of its records (and calls them) before the piece on the stack dies.
    map->Shutdown();
    if (found != foundPlain)
        state.SkipWithError("the answers differ");
    times.Report(state);
}
BENCHMARK(BM_CellQueries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
