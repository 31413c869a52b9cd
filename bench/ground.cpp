// The ground cover and the retaining walls of 10,000 lots against plain loops over the same
// data: setting the base texture cells of every lot again, with the box measured, against
// writing the same cell records into plain per-lot arrays; and refreshing the retaining walls
// of lots whose ground did not change against reading the same edge vertex heights. Both sides
// run in the same loop and the ratio is reported.
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "city/cVYROccupantManager.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/KWRect.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

// Each side keeps one core busy: its own processor time is what it costs.
using cClock = cThreadClock;
// The lots take odd cells from 1 to 199 on both axes, so they fit the grid with room for the cells
// around them, and their coordinates fit a Uint8.
constexpr Sint32 kCells = 256;
constexpr Uint32 kLots = 10000;

// Gives an interface fixed reference counts. Release never reports zero and deletes nothing, so
// such an object can be a plain member of sGroundCity while reference-counted users hold it.
template <typename tInterface>
class cHeld : public tInterface
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
};

// Rolling ground on a vertex grid.
class cGround final : public cHeld<cTestTerrain>
{
public:
    // A grid of 256 cells has 257 vertices in each direction. The fixed seed gives the same
    // heights on every run.
    cGround() : mHeights((kCells + 1) * (kCells + 1))
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<Float32> height(0, 40);
        for (Float32& h : mHeights)
            h = height(rng);
    }
    Float32 GetAltitude(Float32, Float32) const override { return 0; }
    bool CellHasWater(Uint32, Uint32) const override { return false; }
    void AddLevelledCell(Sint32, Sint32, Float32) override {}
    void RemoveLevelledCell(Sint32, Sint32) override {}
    Uint32 GetCellCountX() const override { return kCells; }
    Uint32 GetCellCountZ() const override { return kCells; }
    Float32 GetVertexAltitude(Uint32 x, Uint32 z) const override
    {
        // Vertex 256 is still valid, being the far edge of the last cell. Beyond it the height is
        // 0, and a negative coordinate turned into Uint32 is huge and lands there too.
        return x <= kCells && z <= kCells ? mHeights[z * (kCells + 1) + x] : 0.0f;
    }
    Float32 GetVertexAltitudeByIndex(Uint32 index) const override
    {
        // The index follows the same row order as the coordinates: vertex (1, 2) is 2 * 257 + 1 =
        // 515.
        return index < mHeights.size() ? mHeights[index] : 0.0f;
    }
    Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const override
    {
        // The water surface equals the ground, so no vertex lies under water, in line with the
        // answers about wet cells and vertices.
        return GetVertexAltitudeByIndex(index);
    }
    // The walls only read the ground.
    bool IsVertexWet(Uint32, Uint32) const override { return false; }
    void SetRectAltitude(const KWRect&, Float32, bool, Uint32) override {}
    void SetVertexAltitude(Uint32, Uint32, Float32) override {}
    void NotifyChanged(bool, bool, const KWRect*, Uint32) override {}

private:
    std::vector<Float32> mHeights;
};

// Lots by cell.
class cLotGrid final : public cHeld<cZoneDeveloperDefaults>
{
public:
    cLotGrid() : mCells(kCells * kCells, nullptr) {}
    // Enters the lot in each cell of its rectangle, both ends included. There is no bounds check,
    // so the lot must lie inside the grid. The pointers own nothing; sGroundCity::lots keeps the
    // lots alive.
    void Add(cIVYRLot* lot)
    {
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        for (Sint32 x = x1; x <= x2; ++x)
            for (Sint32 z = z1; z <= z2; ++z)
                mCells[z * kCells + x] = lot;
    }
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        return x >= 0 && z >= 0 && x < kCells && z < kCells ? mCells[z * kCells + x] : nullptr;
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    // Gives the one-cell strip just outside one side of the rectangle. For the single cell (1, 1),
    // side 2 gives left = right = 2 with top and bottom still 1. A side other than 1, 2 or 4 is
    // taken as the left one.
    bool GetRectNeighbourStrip(const KWRect& cells, Uint32 side, KWRect& strip) const override
    {
        strip = cells;
        if (side == 1)
            strip.top = strip.bottom = cells.top - 1;
        else if (side == 2)
            strip.left = strip.right = cells.right + 1;
        else if (side == 4)
            strip.top = strip.bottom = cells.bottom + 1;
        else
            strip.left = strip.right = cells.left - 1;
        // A strip beyond the map is emptied and refused, as for side 1 of a rectangle whose top is
        // 0, where the strip would lie at row -1.
        if (strip.left >= 0 && strip.top >= 0 && strip.right < kCells && strip.bottom < kCells)
            return true;
        strip = {};
        return false;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }

private:
    std::vector<cIVYRLot*> mCells;
};

class cGroundCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    // Indexed by eVYRCitySubsystem. Slots nobody fills stay null, and the raw pointers own
    // nothing.
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

// A city of 10,000 lots of one cell levelled at 0 with a free cell between them, on rolling
// ground above them.
struct sGroundCity
{
    sGroundCity()
    {
        city = new cGroundCity();
        city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
        city->subsystems[kVYRSubsystemTerrain] = &ground;
        city->subsystems[kVYRSubsystemLotManager] = &lotGrid;
        manager = new cVYROccupantManager();
        manager->SetSize(kCells * 16.0f, kCells * 16.0f);
        manager->Init();
        city->subsystems[kVYRSubsystemOccupantManager] = manager;
        SetVYRCity(city);
        // Runs once the three slots are filled and the city has been set as the current one; the
        // lots are made after it.
        CacheCitySubsystems();
        for (Uint32 i = 0; i < kLots; ++i)
        {
            // Lot 0 lies at (1, 1), lot 99 at (199, 1), lot 100 at (1, 3) and lot 9999 at (199,
            // 199).
            const auto x = static_cast<Uint8>(2 * (i % 100) + 1);
            const auto z = static_cast<Uint8>(2 * (i / 100) + 1);
            cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, 1, 1, 0));
            lot->Init();
            lot->SetFlags(1);
            lotGrid.Add(lot);
            lots.push_back(lot);
        }
    }
    ~sGroundCity()
    {
        // Walls go first, while the manager and the current city still exist. Lots that never had
        // a wall get the same call.
        for (const cKWRefPtr<cVYRLot>& lot : lots)
            UpdateLotRetainingWall(lot, false);
        manager->Shutdown();
        ClearCitySubsystemCache();
        ClearVYRCity(city);
    }

    // Members are destroyed in reverse order, so the ground and the lot grid outlive the city,
    // which holds raw pointers to them.
    cGround ground;
    cLotGrid lotGrid;
    cKWRefPtr<cGroundCity> city;
    cKWRefPtr<cVYROccupantManager> manager;
    std::vector<cKWRefPtr<cVYRLot>> lots;
};

// Each lot's occupant set again with its own cells: four cells around the lot's cell.
void BM_SetLotBaseTextures(benchmark::State& state)
{
    sGroundCity world;
    std::vector<cKWRefPtr<cVYRLotBaseTextureOccupant>> ground;
    std::vector<std::vector<cVYRLotBaseTextureCell>> given(kLots);
    std::vector<std::vector<cVYRLotBaseTextureCell>> plain(kLots);
    for (Uint32 i = 0; i < kLots; ++i)
    {
        Sint32 x, z, x2, z2;
        world.lots[i]->GetCellRect(x, z, x2, z2);
        for (Uint8 cell = 0; cell < 4; ++cell)
        {
            cVYRLotBaseTextureCell record;
            record.texture = 0x3000 + cell;
            // Bit 0 of the counter moves in x and bit 1 in z: the lot at (1, 1) gets cells (1, 1),
            // (2, 1), (1, 2) and (2, 2).
            record.x = static_cast<Uint8>(x + (cell & 1));
            record.z = static_cast<Uint8>(z + (cell >> 1));
            record.variant = 0;
            given[i].push_back(record);
        }
        ground.emplace_back(new cVYRLotBaseTextureOccupant());
        // The cells are set once before the timing, so the timed calls meet an occupant that was
        // already given the same four.
        ground.back()->SetTextures(given[i].data(), 4, nullptr);
        // Sized here so that the reference loop only copies records and allocates nothing.
        plain[i].resize(4);
    }
    sPairedTimes times;
    bool changed = false;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (Uint32 i = 0; i < kLots; ++i)
            ground[i]->SetTextures(given[i].data(), 4, &changed);
        benchmark::DoNotOptimize(changed);
        const cClock::time_point middle = cClock::now();
        for (Uint32 i = 0; i < kLots; ++i)
        {
            for (Uint32 cell = 0; cell < 4; ++cell)
                plain[i][cell] = given[i][cell];
            // Without this the compiler could drop copies that nobody reads.
            benchmark::DoNotOptimize(plain[i].data());
        }
        // One clock reading ends our part and starts the reference, so both parts of an iteration
        // touch without a gap.
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_SetLotBaseTextures)->Unit(benchmark::kMillisecond);

// Every lot's wall refreshed with the ground as it was when the wall was made.
void BM_RefreshRetainingWalls(benchmark::State& state)
{
    sGroundCity world;
    std::vector<KWRect> rects;
    for (const cKWRefPtr<cVYRLot>& lot : world.lots)
    {
        // The wall is made outside the timing, and nothing changes the ground afterwards, so the
        // loop below measures the refresh alone.
        UpdateLotRetainingWall(lot, true);
        KWRect rect;
        lot->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
        rects.push_back(rect);
    }
    const cITRNTerrain& terrain = world.ground;
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (const cKWRefPtr<cVYRLot>& lot : world.lots)
            RefreshLotRetainingWall(lot);
        const cClock::time_point middle = cClock::now();
        Float32 sum = 0;
        for (const KWRect& r : rects)
        {
            // Cell rectangles include their last cell, and its far vertices lie one further, hence
            // the + 1. A one-cell lot costs eight reads, each corner being read once along x and
            // once along z.
            for (Sint32 x = r.left; x <= r.right + 1; ++x)
                sum += terrain.GetVertexAltitude(x, r.top) +
                       terrain.GetVertexAltitude(x, r.bottom + 1);
            for (Sint32 z = r.top; z <= r.bottom + 1; ++z)
                sum += terrain.GetVertexAltitude(r.left, z) +
                       terrain.GetVertexAltitude(r.right + 1, z);
        }
        benchmark::DoNotOptimize(sum);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_RefreshRetainingWalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
