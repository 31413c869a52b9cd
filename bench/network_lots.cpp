// The network lot manager's evaluation of every cell of a 256 x 256 city of streets against a
// plain loop that reads the same zone and wealth arrays and picks the same looks (goal: within
// 5 times), and bit-grid region growth against a plain breadth-first fill of the same cells
// (goal: at least 4 times faster, a ratio of 0.25 or below). Each pair is timed in the same run;
// the counters give both times per iteration and the ratio (ours over the reference).
#include "bench/support/Opaque.h"
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "city/cVYRZoneManager.h"
#include "networks/VYRBitGrid.h"
#include "networks/lots/VYRNetworkLotLooks.h"
#include "networks/lots/cVYRNetworkLotManager.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
// Lot coordinates are cast to Uint8 below and the bit grid needs whole 32-bit words in a row. 256
// satisfies both: the largest coordinate is 255 and a row takes 8 words.
constexpr Sint32 kLotBenchSide = 256;
constexpr Uint32 kLotBenchStreet = 1u << kVYRNetworkStreet;
// The wealth array's mark of a cell without a lot.
constexpr Uint8 kLotBenchNoLot = 0xFF;

// Returns 0 for about a third of the blocks of 3 by 5 cells, and 1 to 15 elsewhere. Cell (0, 0)
// gives 0; cell (3, 0) gives 1 + 21 % 15 = 7.
Sint32 _LotBenchZone(Sint32 x, Sint32 z)
{
    return (x / 3 + z / 5) % 3 == 0 ? 0 : 1 + (x * 7 + z * 3) % 15;
}

// Returns 0 to 3, which the plain loop uses directly as an index into its four counters. Cell (2,
// 0) gives 10 % 7 = 3, which is below 4, so the wealth is 2; cell (1, 0) gives 5, so it is 0.
Uint8 _LotBenchWealth(Sint32 x, Sint32 z)
{
    return static_cast<Uint8>((x * 5 + z) % 7 < 4 ? (x + z) % 4 : 0);
}

// A street piece that records the looks it is given in public fields, where the benchmark compares
// them with the plain loop's. The pieces live in a vector, so AddRef and Release count nothing and
// never delete.
class cLotBenchPiece final : public cTestNetworkOccupant
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    // Adds bits and leaves those already set, so the street and usable flags stay for the whole
    // run.
    void SetFlags(Uint32 mask) override { flags |= mask; }
    void SetOverlayTextureId(Uint32 id) override { overlay = id; }
    void SetTextureVariant(Uint8 value) override { variant = value; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0.0f; }
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    Sint64 GetOwnerValue() const override { return 0; }
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 flags = kLotBenchStreet | kVYRNetworkFlagUsable;
    Uint32 overlay = 0;
    Uint8 variant = 0;
};

// Serves zones from the same array the plain loop reads, so both sides work on identical input.
// Cells are stored row by row, and x and z must lie within 0 to 255.
class cLotBenchZones final : public cVYRZoneManager
{
public:
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        return zones[static_cast<size_t>(z * kLotBenchSide + x)];
    }
    std::vector<Sint8> zones;
};

// Answers lot lookups from a flat array, where null means no lot. The pointers are not owned here;
// the benchmark's list of references keeps the lots alive. The rectangle and neighbour queries
// report nothing found.
class cLotBenchLots final : public cZoneDeveloperDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        return cells[static_cast<size_t>(z * kLotBenchSide + x)];
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect& strip) const override
    {
        strip = {};
        return false;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    std::vector<cIVYRLot*> cells;
};

class cLotBenchCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    // Entries not filled in by the benchmark stay null, and GetSubsystem returns them as such.
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

// The same looks from plain arrays: zone by preference, wealth by majority, and the tables.
VH_BENCH_OPAQUE void _LotBenchPlainLooks(const std::vector<Sint8>& zones,
                                         const std::vector<Uint8>& wealths,
                                         std::vector<Uint32>& overlays,
                                         std::vector<Uint8>& variants)
{
    const auto inside = [](Sint32 x, Sint32 z)
    { return x >= 0 && z >= 0 && x < kLotBenchSide && z < kLotBenchSide; };
    for (Sint32 z = 0; z < kLotBenchSide; ++z)
        for (Sint32 x = 0; x < kLotBenchSide; ++x)
        {
            Sint32 zone = zones[static_cast<size_t>(z * kLotBenchSide + x)];
            Uint32 count[4] = {};
            bool zoneDiagonals = true;
            bool wealthDiagonals = true;
            Sint32 best = 0;
            for (Uint32 k = 0; k < 8; ++k)
            {
                // Decided once, after the first four neighbours and before the bounds check below,
                // so a fifth neighbour outside the city cannot skip it. The last four count for
                // the zone only if the best so far is 0, 7 or 14.
                if (k == 4)
                    zoneDiagonals = best == 0 || best == 7 || best == 14;
                const Sint32 nx = x + kVYRNetworkLookNeighbourDX[k];
                const Sint32 nz = z + kVYRNetworkLookNeighbourDZ[k];
                if (!inside(nx, nz))
                    continue;
                const size_t cell = static_cast<size_t>(nz * kLotBenchSide + nx);
                if (k < 4 || zoneDiagonals)
                {
                    const Sint32 u = zones[cell];
                    // Only a strictly lower preference value replaces the best, so on a tie the
                    // neighbour visited first stays.
                    if (kVYRNetworkZonePreference[u] < kVYRNetworkZonePreference[best])
                        best = u;
                }
                // A lot among the first four neighbours, even one of wealth 0, shuts out the last
                // four. They count only when none of the first four has a lot.
                if ((k < 4 || wealthDiagonals) && wealths[cell] != kLotBenchNoLot)
                {
                    ++count[wealths[cell]];
                    if (k < 4)
                        wealthDiagonals = false;
                }
            }
            // The cell's own zone wins; the neighbours matter only for a cell without one.
            if (zone == 0)
                zone = best;
            Uint32 wealth = 0;
            for (Uint32 level = 1; level < 4; ++level)
                if (count[level] > 0 && count[level] >= count[wealth])
                    wealth = level;
            const size_t at = static_cast<size_t>(z * kLotBenchSide + x);
            overlays[at] = VYRNetworkOverlayFor(zone, static_cast<Sint32>(wealth));
            variants[at] = VYRNetworkVariantFor(zone, static_cast<Sint32>(wealth));
        }
}

// Builds a city whose zones, lots and street pieces are also described by plain arrays, times both
// evaluations over all 65,536 cells, and then checks that they agree.
void BM_UpdateEveryCellOfACityOfStreets(benchmark::State& state)
{
    cKWRefPtr<cLotBenchCity> city(new cLotBenchCity());
    city->SetCitySize(kLotBenchSide * 16.0f, kLotBenchSide * 16.0f);
    SetVYRCity(city);
    const size_t cells = static_cast<size_t>(kLotBenchSide * kLotBenchSide);
    cLotBenchZones zones;
    zones.zones.resize(cells);
    std::vector<Uint8> wealths(cells, kLotBenchNoLot);
    cLotBenchLots lotMap;
    lotMap.cells.resize(cells, nullptr);
    std::vector<cKWRefPtr<cVYRLot>> lots;
    // Sized in full here because the network map is given the address of each piece; growing the
    // vector later would move them.
    std::vector<cLotBenchPiece> pieces(cells);
    for (Sint32 z = 0; z < kLotBenchSide; ++z)
        for (Sint32 x = 0; x < kLotBenchSide; ++x)
        {
            // Row by row: cell x = 3, z = 2 is at 2 * 256 + 3 = 515. The zones, lots, wealths,
            // pieces and results all use this index.
            const size_t at = static_cast<size_t>(z * kLotBenchSide + x);
            zones.zones[at] = static_cast<Sint8>(_LotBenchZone(x, z));
            pieces[at].x = x;
            pieces[at].z = z;
        }
    city->subsystems[kVYRSubsystemZoneManager] = &zones;
    city->subsystems[kVYRSubsystemLotManager] = &lotMap;
    cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
    map->Init();
    city->subsystems[kVYRSubsystemTrafficNetworkMap] = map;
    for (cLotBenchPiece& piece : pieces)
        map->InsertCellRecord(piece.x, piece.z, &piece);
    // Lots with wealth on the cells the plain loop gives wealth to.
    for (Sint32 z = 0; z < kLotBenchSide; ++z)
        for (Sint32 x = 0; x < kLotBenchSide; ++x)
        {
            // Every other cell has a lot, some of them of wealth 0.
            if ((x + 2 * z) % 3 == 0)
                continue;
            // Skipped cells such as (0, 0) and (1, 1) keep a null lot and the no-lot mark, so both
            // sides see them as empty. Here one value goes both to the lot and to the wealth
            // array, which keeps the two descriptions equal.
            const Uint8 wealth = _LotBenchWealth(x, z);
            cKWRefPtr<cVYRLot> lot(
                new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
            lot->SetState(kVYRLotStateOccupied, wealth, 0);
            lotMap.cells[static_cast<size_t>(z * kLotBenchSide + x)] = lot;
            wealths[static_cast<size_t>(z * kLotBenchSide + x)] = wealth;
            // This reference keeps the lot alive after the loop body ends, as the lot map stores
            // only a plain pointer.
            lots.push_back(lot);
        }
    // Comes after the zone, lot and network map entries are in the city's table and before the
    // first UpdateCell.
    CacheCitySubsystems();
    cKWRefPtr<cVYRNetworkLotManager> manager(new cVYRNetworkLotManager());
    std::vector<Uint32> overlays(cells);
    std::vector<Uint8> variants(cells);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (Sint32 z = 0; z < kLotBenchSide; ++z)
            for (Sint32 x = 0; x < kLotBenchSide; ++x)
                manager->UpdateCell(x, z);
        // One reading ends the first interval and starts the second, so no time falls between
        // them.
        const cClock::time_point middle = cClock::now();
        _LotBenchPlainLooks(zones.zones, wealths, overlays, variants);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
        benchmark::DoNotOptimize(overlays.data());
    }
    // The input is the same in each iteration, so comparing the last results is enough. It is done
    // outside the loop to keep it out of the times, and one differing cell fails the benchmark.
    for (size_t i = 0; i < cells; ++i)
        if (pieces[i].overlay != overlays[i] || pieces[i].variant != variants[i])
        {
            state.SkipWithError("the looks differ from the plain loop's");
            break;
        }
    times.Report(state);
    // The lot manager goes first, while the map, the cached subsystems and the city are still in
    // place.
    manager.Reset();
    map->Shutdown();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}
BENCHMARK(BM_UpdateEveryCellOfACityOfStreets)->Unit(benchmark::kMillisecond);

// An open grid with a lattice of single blocked cells, so that the flood reaches nearly every
// cell around them.
std::vector<Uint8> _LotBenchMaze()
{
    std::vector<Uint8> open(static_cast<size_t>(kLotBenchSide * kLotBenchSide), 1);
    // Blocks 37 rows of 23 cells, 851 in all, and leaves 64,685 open. No two blocked cells touch,
    // so they cannot cut off any part of the grid, and cell 0, where both fills start, stays open.
    for (Sint32 z = 3; z < kLotBenchSide; z += 7)
        for (Sint32 x = 5; x < kLotBenchSide; x += 11)
            open[static_cast<size_t>(z * kLotBenchSide + x)] = 0;
    return open;
}

// Fills from cell 0, which it takes to be open, and returns the number of cells reached. The
// filled array must have the size of the open one; it is cleared here, so it can be used again in
// each iteration.
VH_BENCH_OPAQUE size_t _LotBenchPlainFill(const std::vector<Uint8>& open,
                                          std::vector<Uint8>& filled)
{
    std::fill(filled.begin(), filled.end(), 0);
    std::deque<Sint32> queue{0};
    filled[0] = 1;
    size_t count = 1;
    while (!queue.empty())
    {
        const Sint32 cell = queue.front();
        queue.pop_front();
        const Sint32 x = cell % kLotBenchSide;
        const Sint32 z = cell / kLotBenchSide;
        for (Uint32 side = 0; side < 4; ++side)
        {
            const Sint32 nx = x + kVYRNetworkSideDX[side];
            const Sint32 nz = z + kVYRNetworkSideDZ[side];
            // Must come before the index is formed: x = -1 in row 2 would give 511, the last cell
            // of row 1, and the fill would wrap round the edge.
            if (nx < 0 || nz < 0 || nx >= kLotBenchSide || nz >= kLotBenchSide)
                continue;
            const Sint32 next = nz * kLotBenchSide + nx;
            if (open[static_cast<size_t>(next)] && !filled[static_cast<size_t>(next)])
            {
                // Marked when queued, not when taken out, so a cell reached from two sides is
                // queued and counted once.
                filled[static_cast<size_t>(next)] = 1;
                ++count;
                queue.push_back(next);
            }
        }
    }
    return count;
}

// Times both fills from the same corner over the same open cells, one on packed bits and one on
// bytes.
void BM_GrowRegionAgainstABreadthFirstFill(benchmark::State& state)
{
    const std::vector<Uint8> open = _LotBenchMaze();
    const Uint32 words = kLotBenchSide / 32;
    std::vector<Uint32> mask(static_cast<size_t>(kLotBenchSide) * words);
    for (size_t i = 0; i < open.size(); ++i)
        if (open[i])
            mask[i / 32] |= 1u << (i % 32);
    std::vector<Uint32> grid(mask.size());
    std::vector<Uint8> filled(open.size());
    size_t plainCount = 0;
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        // Clearing the grid is timed because the plain fill also clears its array within its own
        // time.
        std::fill(grid.begin(), grid.end(), 0u);
        // Sets the bit of cell 0, the cell the plain fill starts from.
        grid[0] = 1;
        // Declared inside the loop so that each iteration starts from 0 and 1, whatever the call
        // leaves in them.
        Sint32 first = 0;
        Sint32 last = 1;
        GrowRegion(grid.data(), mask.data(), kLotBenchSide, 1 << 20, first, last);
        const cClock::time_point middle = cClock::now();
        plainCount = _LotBenchPlainFill(open, filled);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
        benchmark::DoNotOptimize(grid.data());
    }
    size_t grown = 0;
    // The two results are laid out differently, so they are compared by size: the bits set in the
    // grid against the cells the plain fill counted.
    for (Uint32 word : grid)
        grown += static_cast<size_t>(__builtin_popcount(word));
    if (grown != plainCount)
        state.SkipWithError("the grown region differs from the plain fill's");
    times.Report(state);
}
BENCHMARK(BM_GrowRegionAgainstABreadthFirstFill)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
