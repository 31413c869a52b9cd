// The driver's simulation events: one NewDay handed to 50 subscribers through the driver's
// event delivery, against a plain loop of virtual DoMessage calls on the same targets.
#include "app/VYRAppMessages.h"
#include "bench/support/BenchStandIn.h"
#include "bench/support/Opaque.h"
#include "bench/support/OpaqueDelivery.h"
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotConfigurationManager.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/driver/cVYRSimulator.h"
#include "simulation/driver/cVYRZurEventTable.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/history/cVYRHistoryWarehouse.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "simulation/power/cVYRPowerSimulator.h"
#include "simulation/protection/cVYRProtectionSimulator.h"
#include "simulation/residential/cVYRResidentialSimulator.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "tests/city/InertLotDeveloper.h"
#include "tests/simulation/LandValueSimulatorDefaults.h"
#include "tests/simulation/LotListIteratorDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/PXClock.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A subscriber whose daily handler updates a small table of its own, as a simulator's NewDay
// handler does some work; with work 0 the handler only adds up the day numbers, which shows
// the driver's own cost per delivery.
class cBenchDaySubscriber final : public cIKWMessageTarget
{
public:
    explicit cBenchDaySubscriber(Uint32 work) : mWork(work) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // Counts references but deletes nothing at zero: the benchmark's vector of unique_ptr owns the
    // subscribers. The count starts at 1 for that owner.
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override { return --mRefs; }
    // Takes the day from the message's first data word. The index i & 63 wraps round the 64 slots,
    // so 256 rounds of work update each slot four times. The arithmetic is unsigned and may wrap,
    // and each slot depends on its former value, so the rounds cannot be folded into one.
    bool DoMessage(cIKWMessage* message) override
    {
        const Uint32 day = message->GetData1();
        mDays += day;
        for (Uint32 i = 0; i < mWork; ++i)
            mTable[i & 63] = mTable[i & 63] * 31 + day + i;
        return true;
    }
    Uint32 mRefs = 1;
    Uint32 mWork;
    Uint64 mDays = 0;
    Uint32 mTable[64] = {};
};

// The benchmark's argument is the work per delivery. Both halves deliver 1000 days to the same 50
// objects, so the handlers do equal work and the difference is the cost of the delivery. The event
// table is declared after the subscribers and is therefore destroyed before them, while the plain
// pointers it was given are still good.
void BM_NewDayTo50Subscribers(benchmark::State& state)
{
    constexpr int kSubscribers = 50;
    constexpr int kDays = 1000;
    std::vector<std::unique_ptr<cBenchDaySubscriber>> subscribers;
    std::vector<cIKWMessageTarget*> plain;
    cVYRZurEventTable events;
    const cPXString name("cBenchDaySubscriber");
    for (int i = 0; i < kSubscribers; ++i)
    {
        subscribers.push_back(
            std::make_unique<cBenchDaySubscriber>(static_cast<Uint32>(state.range(0))));
        plain.push_back(subscribers.back().get());
        events.Add(plain.back(), kVYRZurNewDay, name, kVYRZurModeEstablished, true);
    }
    cPXTimer timer(cPXTimer::kMilliseconds);
    timer.Start();
    // The largest Uint32 value, so that the budget does not cut a delivery short.
    const Uint32 budget = 0xffffffffu;
    const cVYRZurEventTable::sPass pass{timer, budget, false};
    // One message object serves the whole plain loop, which changes only its day. Creating it is
    // therefore outside both timings.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewDay);
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int day = 0; day < kDays; ++day)
        {
            // The event is marked as fired again for each day before it is delivered, and this
            // marking counts towards the driver's time.
            events.SetFired(kVYRZurNewDay, true);
            events.DeliverEvents(static_cast<Uint32>(day), pass);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int day = 0; day < kDays; ++day)
        {
            message->SetData1(static_cast<Uint32>(day));
            BenchDeliverToEach(plain.data(), plain.size(), message.get());
        }
        const auto end = std::chrono::steady_clock::now();
        // The two sums run over all iterations. Taking both sides in each iteration exposes them
        // to the same state of the machine.
        times.ours += middle - start;
        times.reference += end - middle;
    }
    benchmark::DoNotOptimize(subscribers.front()->mDays);
    benchmark::DoNotOptimize(subscribers.front()->mTable[0]);
    // An item is one delivery: 1000 days times 50 subscribers makes 50,000 for each iteration.
    state.SetItemsProcessed(state.iterations() * kDays * kSubscribers);
    times.Report(state);
}
// The goal holds for handlers that do some work (256 table updates); the empty handlers show
// the driver's fixed cost per delivery, which includes reading the loop timer.
BENCHMARK(BM_NewDayTo50Subscribers)->Arg(256)->Arg(0);

// The fire coverage: a rebuild of 200 stations' coverage on a 128 x 128 coverage grid against a
// plain loop adding the same radial values, and a month of daily coverage slices against a plain
// loop refreshing the same number of cells.
constexpr Sint32 kBenchCoverageCells = 128;
// The fixture builds this many stations once, outside the timed loops. Rebuild time on both sides
// grows with this number.
constexpr Sint32 kBenchStations = 200;
constexpr Sint32 kBenchMonthDays = 30;

// A protection service whose stations cover what the table says.
class cBenchProtection final : public cVYRProtectionSimulator
{
public:
    cBenchProtection()
    {
        // Coverage cells are two city cells wide, so the 256-cell city gives the 128 cells a side
        // that the plain loops assume. Changing one without the other would make them index a grid
        // of another size.
        mCellSize = 2;
        mPassesPerCycle = 50;
        // As the fire service's: its cell hooks do nothing.
        mbCellHooksUsed = false;
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++mRefs; }
    // Stops at zero and deletes nothing, because the service is a plain member of sBenchFireCity
    // and goes with it.
    Uint32 Release() override { return mRefs > 0 ? --mRefs : 0; }
    // Start and Stop pass on to the base class's Init and Shutdown, which the fixture's
    // constructor and destructor call.
    bool Start() { return Init(); }
    bool Stop() { return Shutdown(); }
    bool HandlesType(Uint32 type) override { return type == 1; }
    bool GetStationUnits(cIVYROccupant*, Uint32*, Uint32*, Uint32*) override { return false; }
    bool GetDispatchParameters(cIVYROccupant*, Uint32*, Uint32 (&)[3], Uint32*,
                               Float32 (&)[3]) override
    {
        return false;
    }
    void SetAvailableUnits(cIVYROccupant*, Uint32) override {}
    bool GetStationCost(cIVYROccupant*, Uint32*) override { return false; }
    bool GetDispatchCoverage(cIVYROccupant*, VYRCoverageInfo&) override { return false; }
    Uint32 GetDispatchSourceType() override { return 1; }
    // Answers from the coverage table by the occupant's address. An occupant that is not in it
    // gets false and leaves info untouched, so a station has to be entered in the table before the
    // service is told of it.
    bool GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info) override
    {
        const auto it = coverage.find(station);
        if (it == coverage.end())
            return false;
        info = it->second;
        return true;
    }
    void SetFirstUnitID(cIVYROccupant*, Uint32) override {}
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override {}
    void CoverageCycleComplete() override {}
    bool Write(cIKWWriteStream&) override { return true; }
    bool Read(cIKWReadStream&) override { return true; }
    Uint32 GetClassID() const override { return 0; }

    // Keyed by plain pointers that hold no reference; the fixture's stations vector keeps the
    // occupants alive.
    std::map<cIVYROccupant*, VYRCoverageInfo> coverage;

private:
    Uint32 mRefs = 1;
};

// A 256-cell city whose fire service has 200 stations spread over it, and the same stations'
// records in a flat list for the plain loops.
struct sBenchFireCity
{
    sBenchFireCity()
    {
        city = new cVYRCity();
        // 128 coverage cells of 32 units make 4096 units a side, which is 256 city cells of 16
        // units.
        city->SetCitySize(kBenchCoverageCells * 32.0f, kBenchCoverageCells * 32.0f);
        // The city is made the current one before the service starts, and the destructor undoes
        // the two steps in the opposite order.
        SetVYRCity(city.get());
        service.Start();
        // A fixed seed, so that repeated runs place the stations alike and their times can be
        // compared.
        std::mt19937 rng(11);
        std::uniform_real_distribution<Float32> where(0.0f, kBenchCoverageCells * 32.0f);
        for (Sint32 i = 0; i < kBenchStations; ++i)
        {
            cKWRefPtr<cVYRBuildingOccupant> station(new cVYRBuildingOccupant());
            VYRCoverageInfo info;
            info.x = where(rng);
            info.z = where(rng);
            // 256 units are 8 coverage cells of 32 units, so each station touches a window of at
            // most 17 by 17 cells.
            info.radius = 256.0f;
            info.centreValue = 120;
            info.edgeValue = 20;
            // Entered before OccupantInserted, since the service learns a station's coverage
            // through GetStationCoverage.
            service.coverage[station.get()] = info;
            records.push_back(info);
            service.OccupantInserted(station.get());
            stations.push_back(station);
        }
    }
    ~sBenchFireCity()
    {
        // The service shuts down while its city is still the current one.
        service.Stop();
        ClearVYRCity(city.get());
    }

    // Members are destroyed from the last to the first, so the service, declared after the city,
    // goes before it.
    cKWRefPtr<cVYRCity> city;
    cBenchProtection service;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> stations;
    std::vector<VYRCoverageInfo> records;
};

// The radial spread written out: centre falling to edge at the radius, rounded and saturated.
void BenchAddRadial(std::vector<Sint16>& cells, const VYRCoverageInfo& info, Float32 factor)
{
    // The factor turns world units into cells, and the cast drops the fraction: at 32 units a
    // cell, 1000 becomes 31.25 and then cell 31.
    const Sint32 cx = static_cast<Sint32>(info.x * factor);
    const Sint32 cz = static_cast<Sint32>(info.z * factor);
    const Float32 radius = info.radius * factor;
    const Sint32 reach = static_cast<Sint32>(std::ceil(radius));
    // Loss per cell of distance. The fixture's stations fall from 120 to 20 over 8 cells, so the
    // slope is 12.5 and a cell 4 away receives 120 - 50 = 70.
    const Float32 slope = static_cast<Float32>(info.centreValue - info.edgeValue) / radius;
    // The window is cut at the grid's borders, so a station near the edge adds to the cells inside
    // and the index below stays in range.
    for (Sint32 x = std::max(cx - reach, 0); x <= std::min(cx + reach, kBenchCoverageCells - 1);
         ++x)
        for (Sint32 z = std::max(cz - reach, 0); z <= std::min(cz + reach, kBenchCoverageCells - 1);
             ++z)
        {
            const Float32 d =
                std::hypot(static_cast<Float32>(x - cx), static_cast<Float32>(z - cz));
            // The corners of the square window lie outside the circle. A cell exactly at the
            // radius is left out as well, so the edge value itself is approached but not added.
            if (d >= radius)
                continue;
            Sint16& cell = cells[static_cast<size_t>(x * kBenchCoverageCells + z)];
            // The sum is formed in 32 bits, so that the clamp sees the true value before it is
            // narrowed to 16 bits.
            const Sint32 sum =
                cell + static_cast<Sint32>(std::nearbyint(info.centreValue - d * slope));
            cell = static_cast<Sint16>(std::clamp(sum, -32768, 32767));
        }
}

void BM_FireCoverageRebuild(benchmark::State& state)
{
    sBenchFireCity fire;
    // Taken from the service's own grid, so that the plain loop maps stations to cells on the same
    // scale.
    const Float32 factor = fire.service.GetAccumulationGrid()->GetInverseCellWorldSizeX();
    std::vector<Sint16> plain(static_cast<size_t>(kBenchCoverageCells * kBenchCoverageCells));
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fire.service.RebuildAccumulation();
        const auto middle = std::chrono::steady_clock::now();
        // The plain grid starts from zero in each iteration, as a rebuild does. Without this the
        // values would pile up from one iteration to the next until they sat at the upper limit.
        // The clearing counts as part of the plain side's time.
        std::fill(plain.begin(), plain.end(), Sint16(0));
        for (const VYRCoverageInfo& info : fire.records)
            BenchAddRadial(plain, info, factor);
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
        benchmark::DoNotOptimize(plain.data());
    }
    // Reading one cell of the result after the loop keeps the rebuilt grid in use.
    benchmark::DoNotOptimize(fire.service.GetAccumulationGrid()->GetCellValue(64, 64));
    times.Report(state);
}
BENCHMARK(BM_FireCoverageRebuild);

void BM_FireDailySlicesOfAMonth(benchmark::State& state)
{
    sBenchFireCity fire;
    cIVYRZurGridSint16& accumulation = *fire.service.GetAccumulationGrid();
    std::vector<Sint16> plain(static_cast<size_t>(kBenchCoverageCells * kBenchCoverageCells));
    // The plain side refreshes from a copy of the accumulated coverage, so its input has the same
    // values as the service's. The copy is made once, outside the timing.
    for (Sint32 x = 0; x < kBenchCoverageCells; ++x)
        for (Sint32 z = 0; z < kBenchCoverageCells; ++z)
            plain[static_cast<size_t>(x * kBenchCoverageCells + z)] =
                accumulation.GetCellValue(x, z);
    std::vector<Uint8> published(plain.size());
    // The work of the plain loop is set by the service's own figure for a day, times 30 days, so
    // both sides refresh the same number of cells even if the service's pass count changes.
    const size_t cells = static_cast<size_t>(fire.service.GetCellsPerDay()) * kBenchMonthDays;
    sPairedTimes times;
    Uint32 day = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The day goes on rising across iterations, so the service sees a running calendar and not
        // the same month over and over.
        for (Sint32 i = 0; i < kBenchMonthDays; ++i)
            fire.service.OnNewDay(++day);
        const auto middle = std::chrono::steady_clock::now();
        for (size_t i = 0; i < cells; ++i)
        {
            // Steps through the grid in scattered order. 7919 is odd and the grid has 16,384
            // cells, so the first 16,384 steps meet each cell once: 0, 7919, 15838, then 23757 -
            // 16384 = 7373.
            const size_t cell = (i * 7919) % plain.size();
            // Limited to 0 to 255 before the cast, since a Uint8 would otherwise keep only the low
            // byte: 300 is published as 255 and not as 44.
            published[cell] = static_cast<Uint8>(
                std::clamp(static_cast<Sint32>(std::nearbyint(plain[cell] * 1.0f)), 0, 255));
        }
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
        benchmark::DoNotOptimize(published.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<Sint64>(cells));
    times.Report(state);
}
BENCHMARK(BM_FireDailySlicesOfAMonth);

// 10,000 radial spreads of radius 8 on a 256 x 256 signed 16-bit grid: the distance table against
// a plain nested loop computing the same increments with sqrtf.
void BM_RadialSpreads(benchmark::State& state)
{
    constexpr Sint32 kSide = 256;
    constexpr int kSpreads = 10000;
    constexpr Float32 kRadius = 8.0f;
    cIVYRZurGridSint16::cRows rows(kSide, cIVYRZurGridSint16::cRow(kSide, 0));
    std::vector<std::vector<Sint16>> plain(kSide, std::vector<Sint16>(kSide, 0));
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Centres are spread by two multipliers: spread 10 lands at 370 - 256 = 114 and 910 - 768
        // = 142. The pattern repeats after 256 spreads, so the same centres are hit about 39
        // times, and some lie near the border where the window is cut.
        for (int i = 0; i < kSpreads; ++i)
            VYRGridAddRadial(rows, kSide, kSide, (i * 37) % kSide, (i * 91) % kSide, kRadius, 3.0f,
                             0.0f);
        const auto middle = std::chrono::steady_clock::now();
        // From 3 at the centre to 0 at 8 cells the value falls by 0.375 a cell, so a cell 2 away
        // gets 2.25 before rounding.
        const Float32 slope = 3.0f / kRadius;
        for (int i = 0; i < kSpreads; ++i)
        {
            const Sint32 x = (i * 37) % kSide;
            const Sint32 z = (i * 91) % kSide;
            // The 8 is kRadius written as a cell count. The window and the radius have to change
            // together, or the loop would miss cells or visit useless ones.
            for (Sint32 a = std::max(x - 8, 0); a <= std::min(x + 8, kSide - 1); ++a)
                for (Sint32 b = std::max(z - 8, 0); b <= std::min(z + 8, kSide - 1); ++b)
                {
                    // The squares are summed as integers, and one conversion and one root are left
                    // for each cell.
                    const Float32 d =
                        sqrtf(static_cast<Float32>((a - x) * (a - x) + (b - z) * (b - z)));
                    if (d < kRadius)
                        plain[a][b] = static_cast<Sint16>(std::clamp<Sint32>(
                            plain[a][b] + VYRGridRound(3.0f - d * slope), -32768, 32767));
                }
        }
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
    }
    // Neither grid is cleared between iterations. The sums go on growing, and in the plain loop
    // the clamp holds them within 16 bits.
    benchmark::DoNotOptimize(rows[17][17]);
    benchmark::DoNotOptimize(plain[17][17]);
    times.Report(state);
}
BENCHMARK(BM_RadialSpreads)->Unit(benchmark::kMillisecond);

// The distance field of 200 offices on 256 x 256 cells against a plain two-pass city-block
// transform of the same mask.
void BM_DistanceField(benchmark::State& state)
{
    constexpr Sint32 kSide = 256;
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    // The grids below are given no size of their own, so the city of 256 cells of 16 units is made
    // current before they are initialised.
    city->SetCitySize(kSide * 16.0f, kSide * 16.0f);
    SetVYRCity(city);
    cKWRefPtr<cVYRZurGrid<Uint8>> source(new cVYRZurGrid<Uint8>());
    cKWRefPtr<cVYRZurGrid<Uint8>> field(new cVYRZurGrid<Uint8>());
    for (cVYRZurGrid<Uint8>* grid : {source.get(), field.get()})
    {
        grid->Init();
        grid->SetCellSize(1);
        grid->Fill(0);
    }
    std::mt19937 rng(11);
    // Draws may hit the same cell twice, so the mask can hold slightly fewer than 200 offices. The
    // plain transform reads this same mask, so the sides still agree on their input. The value 15
    // marks an office in both.
    for (int i = 0; i < 200; ++i)
        source->SetCellValue(static_cast<Sint32>(rng() % kSide), static_cast<Sint32>(rng() % kSide),
                             15);
    std::vector<Uint8> plain(kSide * kSide);
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        VYRGridBuildDistanceField(field, source, 15);
        const auto middle = std::chrono::steady_clock::now();
        // The first pass goes up in x and z and looks back at the two neighbours it has already
        // written in this pass. It carries distances towards larger x and z, and it reads no value
        // left over from the iteration before.
        for (Sint32 x = 0; x < kSide; ++x)
            for (Sint32 z = 0; z < kSide; ++z)
            {
                // 255 stands for "no office found yet". The distance starts there and can only be
                // lowered, so it fits a Uint8, and adding 1 to a neighbour is done in Sint32,
                // where 255 + 1 does not wrap to 0.
                Sint32 d = source->GetCellValue(x, z) == 15 ? 0 : 255;
                if (x > 0)
                    d = std::min<Sint32>(d, plain[(x - 1) * kSide + z] + 1);
                if (z > 0)
                    d = std::min<Sint32>(d, plain[x * kSide + z - 1] + 1);
                plain[x * kSide + z] = static_cast<Uint8>(d);
            }
        // The second pass runs backwards and brings in the other two neighbours. With an office at
        // (5, 5), the first pass gives cell (5, 6) the distance 1; this pass then gives (4, 6) 2
        // and (3, 6) 3, which is the city-block distance 2 + 1.
        for (Sint32 x = kSide - 1; x >= 0; --x)
            for (Sint32 z = kSide - 1; z >= 0; --z)
            {
                Sint32 d = plain[x * kSide + z];
                if (x < kSide - 1)
                    d = std::min<Sint32>(d, plain[(x + 1) * kSide + z] + 1);
                if (z < kSide - 1)
                    d = std::min<Sint32>(d, plain[x * kSide + z + 1] + 1);
                plain[x * kSide + z] = static_cast<Uint8>(d);
            }
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
    }
    benchmark::DoNotOptimize(plain[300]);
    times.Report(state);
    // The grids are let go before the city they were set up under is cleared.
    source.Reset();
    field.Reset();
    ClearVYRCity(city);
}
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond);

} // namespace

// The budget's monthly taxes over 10,000 built lots of a city, against the same arithmetic over
// a std::vector of the lots' figures; and the spreading of a department's funding over 1,000
// occupants, against a plain proportional loop that reads each occupant's cost from its
// properties and writes its percentage back.

namespace
{

constexpr Uint32 kBudgetBenchLots = 10000;
constexpr Sint32 kBudgetBenchCells = 256;
constexpr Uint32 kBudgetBenchOccupants = 1000;

// Stands in for the lot manager with a flat list of lots that the fixture fills. Queries by cell
// or rectangle find nothing; a simulator reaches the lots through the iterator, or through the
// table of lots by occupant.
class cBudgetBenchLots : public cBenchStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    Sint32 GetAreaStatus(Sint32, Sint32, Sint32, Sint32, bool, bool,
                         cIVYRLotConfiguration*) override
    {
        return kVYRZoneCellTaken;
    }
    class cIterator : public cLotListIteratorDefaults
    {
    public:
        explicit cIterator(const cVYRLotRefList& walked) : lots(walked) {}
        // Hands out the next lot and moves on. At the end it returns false and leaves out
        // unchanged, so a caller has to look at the result before using the pointer.
        bool Next(cIVYRLot*& out) override
        {
            if (next >= lots.size())
                return false;
            out = lots[next++];
            return true;
        }
        // The iterator deletes itself, so it must come from new, as NewLotIterator makes it, and
        // must not be used afterwards.
        void Destroy() override { delete this; }
        // A reference to the walked list, not a copy: the list has to outlive the walk, and
        // clearing it during a walk would leave next counting in another list.
        const cVYRLotRefList& lots;
        size_t next = 0;
    };
    cIVYRLotListIterator* NewLotIterator() override { return new cIterator(lots); }
    // Null for an occupant without an entry. The budget and aura benchmarks leave this table
    // empty; the day benchmark enters its disposal facilities.
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        const auto it = of.find(occupant);
        return it == of.end() ? nullptr : it->second.get();
    }
    cVYRLotRefList lots;
    // The lots of the buildings that ask for theirs, which the walk passes by.
    std::map<cIVYROccupant*, cKWRefPtr<cIVYRLot>> of;
};

class cBudgetBenchTypes : public cBenchStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        // The ids 0x900 to 0x907 map to the eight records in order, so 0x905 gives records[5]. An
        // id outside that range gives null.
        return id >= 0x900 && id < 0x900 + std::size(records) ? &records[id - 0x900] : nullptr;
    }
    sVYRBuildingRecord records[8];
};

class cBudgetBenchLand : public cBenchStandIn<cLandValueSimulatorDefaults>
{
public:
    Uint8 GetLandValue(Sint32 x, Sint32 z) const override
    {
        // A land value worked out from the cell, so the simulator and the plain list get the same
        // figure without storing a grid. Cell (10, 100) gives 30 + 500 = 530, of which the low
        // byte is 18.
        return static_cast<Uint8>((x * 3 + z * 5) & 0xff);
    }
};

// The building of each lot by the lot's first cell.
class cBudgetBenchOccupants : public cVYROccupantManager
{
public:
    cIVYROccupant* FindOccupantInCellRectOfType(const Sint32* minimum, const Sint32*,
                                                Uint32) override
    {
        // Looks at the rectangle's first corner only and ignores the type. That is enough for lots
        // of one cell with one building each; a larger lot would have to have its building filed
        // under its first cell. The corner must lie in the city, as the index is not checked.
        return buildings[static_cast<size_t>(minimum[0]) * kBudgetBenchCells + minimum[1]].get();
    }
    // One slot for each of the 65,536 cells, null where no building stands.
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings =
        std::vector<cKWRefPtr<cVYRBuildingOccupant>>(kBudgetBenchCells * kBudgetBenchCells);
};

class cBudgetBenchCity : public cVYRCity
{
public:
    // Answers the four subsystems the fixtures set and null for the others. A fixture that leaves
    // one unset, as the aura benchmark does with types and land, gets null for it too.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemLotManager:
                return lots;
            case kVYRSubsystemBuildingDevelopmentSimulator:
                return types;
            case kVYRSubsystemLandValueSimulator:
                return land;
            case kVYRSubsystemOccupantManager:
                return occupants;
            default:
                return nullptr;
        }
    }
    cIVYRCitySubsystem* lots = nullptr;
    cIVYRCitySubsystem* types = nullptr;
    cIVYRCitySubsystem* land = nullptr;
    cIVYRCitySubsystem* occupants = nullptr;
};

// What the plain loop reads of one lot.
struct sBudgetBenchLot
{
    Uint32 purpose;
    Uint32 wealth;
    // The wealth of the building's type, from which the lot's own wealth is subtracted to choose a
    // step factor.
    Sint32 stepBase;
    Sint64 value;
    Uint8 landValue;
    Uint8 width;
    Uint8 depth;
};

// Tax group by purpose times 4 plus wealth, nine rows of four; -1 means untaxed. Purpose 5 with
// wealth 2 is entry 22 and so group 8. Column 0 is -1 throughout, and purpose 3 also has none for
// wealth 1, so lots of that kind pay nothing.
constexpr Sint16 kBudgetBenchGroups[36] = {-1, -1, -1, -1, -1, 0,  1,  2,  -1, 3,  4,  5,
                                           -1, -1, 6,  7,  -1, 3,  4,  5,  -1, 8,  8,  8,
                                           -1, 9,  9,  9,  -1, 10, 10, 10, -1, 11, 11, 11};

// The budget's arithmetic over a flat list: group, wealth step, land, base, tax. It uses the
// budget's own helpers for adding, truncating and the lot tax, because the benchmark demands equal
// totals and a different rounding at one step would show as a disagreement.
VH_BENCH_OPAQUE Sint64 BudgetBenchPlainTaxes(const std::vector<sBudgetBenchLot>& lots,
                                             const cVYRPiecewiseLinearCurve& curve,
                                             const std::vector<Float32>& steps,
                                             const Float32 (&rates)[12],
                                             const Float32 (&weights)[12], Sint64 (&bases)[12],
                                             Float64 (&taxes)[12])
{
    Float64 total = 0.0;
    for (int g = 0; g < 12; ++g)
        bases[g] = 0, taxes[g] = 0.0;
    for (const sBudgetBenchLot& lot : lots)
    {
        // Guards the table: purposes above 8 or wealths above 3 would index past its 36 entries.
        if (lot.purpose > 8 || lot.wealth > 3)
            continue;
        const Sint16 group = kBudgetBenchGroups[lot.purpose * 4 + lot.wealth];
        // Distance of the lot's wealth below its type's: with a base of 3, wealth 3 gives step 0
        // and wealth 1 gives step 2. The casts to Sint64 matter because wealth is unsigned, and a
        // negative step would otherwise turn into a huge one.
        const Sint64 step = Sint64(lot.stepBase) - Sint64(lot.wealth);
        if (group < 0 || step < 0 || step >= static_cast<Sint64>(steps.size()))
            continue;
        // The curve's value for the land is multiplied by the lot's area and rounded before it is
        // added to the building's value.
        const Float64 land = std::nearbyint(static_cast<Float64>(curve.Evaluate(lot.landValue)) *
                                            lot.width * lot.depth);
        const Sint64 base = VYRBudgetAdd(lot.value, VYRBudgetTruncate(land));
        // The base is cut to a whole number for each lot, before the group sum and the tax are
        // formed from it.
        const Sint64 lotBase = VYRBudgetTruncate(static_cast<Float64>(base) *
                                                 steps[static_cast<size_t>(step)] * weights[group]);
        bases[group] = VYRBudgetAdd(bases[group], lotBase);
        const Float64 tax = VYRBudgetLotTax(lotBase, 100000.0, rates[group]);
        total += tax;
        taxes[group] += tax;
    }
    // The total stays in floating point until here, so the lots' fractions add up and only the
    // final sum is cut.
    return VYRBudgetTruncate(total);
}

void BM_BudgetMonthlyTaxesOf10000Lots(benchmark::State& state)
{
    cBudgetBenchLots lots;
    cBudgetBenchTypes types;
    cBudgetBenchLand land;
    cKWRefPtr<cBudgetBenchOccupants> occupants(new cBudgetBenchOccupants());
    cKWRefPtr<cBudgetBenchCity> city(new cBudgetBenchCity());
    city->SetCitySize(kBudgetBenchCells * 16.0f, kBudgetBenchCells * 16.0f);
    city->lots = &lots;
    city->types = &types;
    city->land = &land;
    city->occupants = occupants.get();
    // The four pointers are set on the city before it becomes current and before
    // CacheCitySubsystems runs; a pointer set later would not be in what was cached.
    SetVYRCity(city);
    CacheCitySubsystems();
    for (Uint32 b = 0; b < 8; ++b)
    {
        // Record b describes type 0x900 + b with purpose b + 1, so the lots go through purposes 1
        // to 8.
        types.records[b].purpose = b + 1;
        types.records[b].wealth = 3;
    }
    std::vector<sBudgetBenchLot> plain;
    for (Uint32 i = 0; i < kBudgetBenchLots; ++i)
    {
        // Lots stand on every sixth cell. Lot 100 is at cell 600, which is x 2 and z 88; the last
        // one is at 59,994, inside the 65,536 cells.
        const Sint32 cell = static_cast<Sint32>(i * 6);
        const Sint32 x = cell / kBudgetBenchCells;
        const Sint32 z = cell % kBudgetBenchCells;
        const Uint32 b = i % 8;
        // Wealth 1 to 3 in turn. Its period of 3 and the types' period of 8 share no factor, so
        // every pair of purpose and wealth comes up within 24 lots.
        const Uint8 wealth = static_cast<Uint8>(1 + i % 3);
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        lot->SetBuildingTypeId(0x900 + b);
        lot->SetState(kVYRLotStateOccupied, wealth, 0);
        lots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // 1000 to 1096, written to the building's property for the simulator and to the plain list
        // below, so both sides tax the same figure.
        const Sint64 value = 1000 + i % 97;
        SetPropertySint64(building->GetPropertyHolder(), 0xe91a0b5f, value);
        occupants->buildings[static_cast<size_t>(cell)] = building;
        plain.push_back({b + 1, wealth, 3, value, land.GetLandValue(x, z), 1, 1});
    }
    cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    budget->Init();
    Float32 rates[12];
    Float32 weights[12];
    for (Uint32 g = 0; g < 12; ++g)
    {
        // One rate for the twelve groups on both sides. The weights of 1 leave the plain base as
        // it is.
        budget->SetTaxRate(g, 9.0f);
        rates[g] = 9.0f;
        weights[g] = 1.0f;
    }
    Sint64 bases[12];
    Float64 taxes[12];
    Sint64 ours = 0;
    Sint64 reference = 0;
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ours += budget->_ComputeTaxes();
        const auto middle = std::chrono::steady_clock::now();
        reference += BudgetBenchPlainTaxes(plain, budget->GetLandValueCurve(),
                                           budget->GetTuning().wealthStepFactors, rates, weights,
                                           bases, taxes);
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
    }
    // The sums of all iterations have to match to the unit. A mismatch marks the run as failed,
    // since a ratio between two different calculations would say nothing.
    if (ours != reference)
        state.SkipWithError("the two sides disagree");
    benchmark::DoNotOptimize(bases[0]);
    state.SetItemsProcessed(state.iterations() * kBudgetBenchLots);
    times.Report(state);
    // The budget shuts down while the lots, the cache and the city are still in place; these then
    // go in that order.
    budget->Shutdown();
    lots.lots.clear();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}
// The goal is a ratio within 2.
BENCHMARK(BM_BudgetMonthlyTaxesOf10000Lots);

VH_BENCH_OPAQUE void BudgetBenchPlainSpread(std::vector<cKWPropertyHolder*>& holders,
                                            Float32 fraction)
{
    // One vector is refilled for each holder, so the loop does not have to build a new one every
    // time.
    std::vector<Sint64> costs;
    for (cKWPropertyHolder* holder : holders)
    {
        GetPropertySint64Array(holder, kVYRBudgetItemCosts, costs);
        // The funded amount is rounded to a whole unit and turned back into a share: a cost of 53
        // at 0.8 gives 42.4, then 42, then about 79.2 percent. An empty cost list gives 0. The
        // costs set up here run from 50 to 200, so the divisor is not zero.
        const Float32 share =
            costs.empty() ? 0.0f
                          : static_cast<Float32>(
                                std::floor(static_cast<Float64>(costs[0]) * fraction + 0.5)) /
                                static_cast<Float32>(costs[0]);
        SetPropertyFloat32Array(holder, kVYRBudgetItemPercentages, {share * 100.0f});
    }
}

void BM_BudgetDistributeFundingOver1000Occupants(benchmark::State& state)
{
    cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    // Department 1, line item 3 and purpose 4 are the same numbers that the holders' properties
    // carry below. The line item is created before the first occupant is added.
    cVYRDepartmentBudget* department = budget->GetOrCreateDepartmentBudget(1, 2);
    department->CreateLineItem(3, true);
    std::vector<cKWRefPtr<cKWPropertyHolder>> holders;
    std::vector<cKWPropertyHolder*> plain;
    for (Uint32 i = 0; i < kBudgetBenchOccupants; ++i)
    {
        cKWRefPtr<cKWPropertyHolder> holder(new cKWPropertyHolder());
        SetPropertyUint32Array(holder, kVYRBudgetItemDepartments, {1});
        SetPropertyUint32Array(holder, kVYRBudgetItemLineItems, {3});
        SetPropertyUint32Array(holder, kVYRBudgetItemPurposes, {4});
        // Costs of 50 to 200 in a cycle of 151, so that most shares need rounding.
        SetPropertySint64Array(holder, kVYRBudgetItemCosts, {static_cast<Sint64>(50 + i % 151)});
        department->AddOccupant(holder, 4);
        holders.push_back(holder);
        plain.push_back(holder.get());
    }
    // The fraction alternates, so that two iterations in a row do not ask for the same funding and
    // each has new percentages to work out.
    const Float32 fractions[2] = {0.8f, 0.6f};
    size_t turn = 0;
    sPairedTimes times;
    for (auto _ : state)
    {
        const Float32 fraction = fractions[turn++ % 2];
        const auto start = std::chrono::steady_clock::now();
        department->SetFundingFraction(&fraction, 0);
        const auto middle = std::chrono::steady_clock::now();
        // Works on the very holders that the department has just funded, with the same fraction.
        BudgetBenchPlainSpread(plain, fraction);
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
    }
    benchmark::DoNotOptimize(department->GetMonthlyExpense());
    state.SetItemsProcessed(state.iterations() * kBudgetBenchOccupants);
    times.Report(state);
    budget->RemoveDepartmentBudget(1);
}
// The goal is a ratio within 5.
BENCHMARK(BM_BudgetDistributeFundingOver1000Occupants);

} // namespace

// The aura's monthly cycle over a 256 x 256 city of 10,000 occupied lots, every step run whole,
// against a plain pass over std::vector grids doing the same per-cell arithmetic: the lot values
// of their residents, the local effect added, the smoothing of 4 x 4 blocks, the publication with
// the transient effects and the decay.

namespace
{

// Aura cells are four city cells wide, which makes 64 a side.
constexpr Sint32 kAuraBenchGrid = kBudgetBenchCells / 4;

struct sAuraBenchPlain
{
    std::vector<Sint8> lots = std::vector<Sint8>(kBudgetBenchCells * kBudgetBenchCells);
    std::vector<Sint8> local = std::vector<Sint8>(kAuraBenchGrid * kAuraBenchGrid);
    // -128 marks a cell without a value. The smoothed grid starts with it throughout, which tells
    // the smoothing step that there is no earlier value to move from.
    std::vector<Sint8> smoothed = std::vector<Sint8>(kAuraBenchGrid * kAuraBenchGrid, -128);
    // Starts at zero and is only decayed in the plain cycle, so its part in the sum stays zero; it
    // is still read for each block.
    std::vector<Sint8> transient = std::vector<Sint8>(kAuraBenchGrid * kAuraBenchGrid);
    std::vector<Sint8> map = std::vector<Sint8>(kAuraBenchGrid * kAuraBenchGrid);
    // Per lot: its cell and its residents of the first wealth and of another type.
    std::vector<std::array<Sint32, 4>> residents;
    std::vector<std::array<Sint32, 3>> candidates;
    std::vector<std::array<Sint32, 3>> clusters;
    Sint32 cityAura = 0;
    // As the simulator keeps it: above every aura, so that every cell is a candidate.
    Sint64 riotThreshold = 196;
};

Sint8 AuraBenchClamp(Sint64 v)
{
    // The lower limit is -127 and not -128, because -128 is kept for "no value". A very low aura
    // must not turn into an empty cell.
    return static_cast<Sint8>(std::clamp<Sint64>(v, -127, 127));
}

// One month on plain grids: lots, local effect, block means with smoothing, publication with the
// city mean, riot clusters, decay. The benchmark passes a value of 0, so a lot with residents
// starts from 0 and its aura comes from the local effect, while the multiplication and division
// are still carried out.
VH_BENCH_OPAQUE void AuraBenchPlainCycle(sAuraBenchPlain& p, Sint32 value)
{
    // Last month's lots are wiped, so that the maximum below compares this month's lots only.
    std::fill(p.lots.begin(), p.lots.end(), Sint8{-128});
    for (const auto& [x, z, rich, other] : p.residents)
    {
        const Sint64 total = rich + other;
        Sint8& cell = p.lots[static_cast<size_t>(x * kBudgetBenchCells + z)];
        // Share of the value by the residents of the first kind: value 20 with 3 of them and 1
        // other gives 60 / 4 = 15. A lot without residents gives the empty mark. The maximum lets
        // the highest of several lots on a cell win, and a real value beats the mark since -128 is
        // the lowest.
        cell =
            std::max(cell, total < 1 ? Sint8{-128} : AuraBenchClamp(Sint64{value} * rich / total));
    }
    for (Sint32 x = 0; x < kBudgetBenchCells; ++x)
        for (Sint32 z = 0; z < kBudgetBenchCells; ++z)
        {
            Sint8& cell = p.lots[static_cast<size_t>(x * kBudgetBenchCells + z)];
            // The local effect goes to cells that have a lot's value; an empty cell keeps its
            // mark. The effect grid is coarser, so cells 0 to 3 share its cell 0.
            if (cell != -128)
                cell = AuraBenchClamp(
                    cell + p.local[static_cast<size_t>((x / 4) * kAuraBenchGrid + z / 4)]);
        }
    Sint64 weighted = 0;
    Sint64 weight = 0;
    p.candidates.clear();
    for (Sint32 x = 0; x < kAuraBenchGrid; ++x)
        for (Sint32 z = 0; z < kAuraBenchGrid; ++z)
        {
            Sint64 sum = 0;
            Sint64 count = 0;
            // Averages the 4 by 4 block over its filled cells. A block with two filled cells of 5
            // and 8 gives 13 / 2 = 6, not 13 / 16.
            for (Sint32 i = 4 * x; i < 4 * x + 4; ++i)
                for (Sint32 j = 4 * z; j < 4 * z + 4; ++j)
                    if (const Sint8 v = p.lots[static_cast<size_t>(i * kBudgetBenchCells + j)];
                        v != -128)
                        sum += v, ++count;
            const size_t at = static_cast<size_t>(x * kAuraBenchGrid + z);
            Sint8& cell = p.smoothed[at];
            // Uses the simulator's own smoothing function, so that the step and its rounding match
            // and the benchmark can compare the two smoothed grids. An empty block loses its
            // earlier value.
            cell =
                count == 0
                    ? Sint8{-128}
                    : cVYRAuraSimulator::SmoothToward(cell, static_cast<Sint32>(sum / count), 0.6f);
            // An empty block is published as 0, and it counts neither in the city's mean nor as a
            // riot candidate.
            if (cell == -128)
            {
                p.map[at] = 0;
                continue;
            }
            p.map[at] = AuraBenchClamp(Sint64{cell} + p.transient[at]);
            weighted += p.map[at];
            ++weight;
            // Published values end at 127 and the threshold is 196, so every block with a value
            // becomes a candidate and the clustering below gets its full load.
            if (static_cast<Sint64>(p.map[at]) < p.riotThreshold)
                p.candidates.push_back({x, z, 1});
        }
    p.cityAura = weight ? static_cast<Sint32>(weighted / weight) : 0;
    p.clusters.clear();
    // Each candidate joins the first cluster whose centre is less than 8 steps away, counted along
    // the two axes, or else starts a cluster of its own. The first match is taken, not the
    // nearest, so the result depends on the order of the candidates.
    for (const auto& [x, z, one] : p.candidates)
    {
        auto near = p.clusters.begin();
        while (near != p.clusters.end() && std::abs(x - (*near)[0]) + std::abs(z - (*near)[1]) >= 8)
            ++near;
        if (near == p.clusters.end())
        {
            p.clusters.push_back({x, z, one});
            continue;
        }
        auto& [cx, cz, n] = *near;
        // The centre moves to the running mean in whole numbers. A cluster of one at (10, 10) that
        // takes in (13, 12) moves to (11, 11) with a count of 2.
        cx = (cx * n + x) / (n + 1);
        cz = (cz * n + z) / (n + 1);
        ++n;
    }
    // Clusters of fewer than 16 blocks are dropped at the end, once the counts are final.
    std::erase_if(p.clusters, [](const auto& c) { return c[2] < 16; });
    // A transient effect keeps four tenths a month and the fraction is cut off, so it does reach
    // zero: 10, 4, 1, 0. It happens after publication, which therefore saw the undiminished
    // effect.
    for (Sint8& cell : p.transient)
        if (cell != 0)
            cell = AuraBenchClamp(VYRGridTruncate(static_cast<Float32>(cell) * 0.4f));
}

void BM_AuraMonthlyCycleOf10000Lots(benchmark::State& state)
{
    cBudgetBenchLots lots;
    cKWRefPtr<cBudgetBenchOccupants> occupants(new cBudgetBenchOccupants());
    cKWRefPtr<cBudgetBenchCity> city(new cBudgetBenchCity());
    city->SetCitySize(kBudgetBenchCells * 16.0f, kBudgetBenchCells * 16.0f);
    city->lots = &lots;
    city->occupants = occupants.get();
    SetVYRCity(city);
    CacheCitySubsystems();
    cKWRefPtr<cVYRAuraSimulator> aura(new cVYRAuraSimulator());
    aura->Init();
    sAuraBenchPlain plain;
    for (Uint32 i = 0; i < kBudgetBenchLots; ++i)
    {
        const Sint32 cell = static_cast<Sint32>(i * 6);
        const Sint32 x = cell / kBudgetBenchCells;
        const Sint32 z = cell % kBudgetBenchCells;
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        lot->SetBuildingTypeId(0x900);
        // Two counts with periods 7 and 5. Every 35th lot has no residents at all, so the empty
        // case occurs on both sides.
        const Uint16 rich = static_cast<Uint16>(i % 7);
        const Uint16 other = static_cast<Uint16>(i % 5);
        lot->GetUsageGroups() = {{{0x1010, rich}, {0x3110, other}}};
        lots.lots.emplace_back(lot.get());
        // Each lot's building is filed under the lot's cell, where FindOccupantInCellRectOfType
        // looks it up.
        occupants->buildings[static_cast<size_t>(cell)] = new cVYRBuildingOccupant();
        plain.residents.push_back({x, z, rich, other});
    }
    for (Sint32 x = 0; x < kAuraBenchGrid; ++x)
        for (Sint32 z = 0; z < kAuraBenchGrid; ++z)
        {
            // Local effects from -4 to 4 in a diagonal pattern; x + z = 10 gives 1 - 4 = -3. The
            // same number goes to the simulator and to the plain grid.
            const Sint8 local = static_cast<Sint8>((x + z) % 9 - 4);
            aura->GetLocalEffectGrid()->SetCellValue(x, z, local);
            plain.local[static_cast<size_t>(x * kAuraBenchGrid + z)] = local;
        }
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The month's message starts the cycle, and RunStage is then called until the stage is
        // back at 0. Creating the message counts as part of the simulator's time.
        cKWRefPtr<cKWMessage> month(new cKWMessage(kVYRMessageZurNewMonth));
        aura->DoMessage(month);
        while (aura->GetStage() != 0)
            aura->RunStage(1000000);
        const auto middle = std::chrono::steady_clock::now();
        AuraBenchPlainCycle(plain, 0);
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
    }
    // Spot check on one block. The smoothed value carries over from month to month, so a
    // difference in an earlier iteration can show here as well.
    if (aura->GetSmoothedGrid()->GetCellValue(3, 3) != plain.smoothed[3 * kAuraBenchGrid + 3])
        state.SkipWithError("the two sides disagree");
    state.SetItemsProcessed(state.iterations() * kBudgetBenchLots);
    times.Report(state);
    aura->Shutdown();
    lots.lots.clear();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}
// The goal is a ratio within 5.
BENCHMARK(BM_AuraMonthlyCycleOf10000Lots)->Unit(benchmark::kMillisecond);

} // namespace

// One simulated day of every simulator of the city simulation so far (the driver, history,
// demand and census, budget, crime, commercial, dispatch and fire, civic buildings, aura,
// residents, power, plumbing, pollution, flora and building development with its growth and
// tract developers) on a 256 x 256 city of 10,000 occupied lots that consume power and water and
// pollute, 200 service buildings, 60 schools and health buildings, 8 power plants, 8 disposal
// facilities and 8 water towers on pipes laid every eighth column, 6,000 flora of three
// short-lived types, and a residential zone of empty lots along the east edge,
// averaged over a year of simulated days run through the driver, whose frames pass on a clock
// that moves ten seconds a frame, against one plain pass a day that reads and writes every cell
// of all the grids those simulators keep. The busiest day's ratio is reported beside the
// average: the median of the ten busiest days. Both sides are timed by the thread's own processor
// clock, so that neither the time a day waits for a core nor one day the machine took the core
// from decides it.

namespace
{

constexpr Uint32 kDayBenchServices = 200;
constexpr Uint32 kDayBenchSchools = 60;
// Sets the number of water towers too, whose loop uses the same constant.
constexpr Uint32 kDayBenchPlants = 8;
constexpr Uint32 kDayBenchDisposal = 8;
constexpr Uint32 kDayBenchDays = 365;
// A day's work that the frames have not finished by this many is reported as an error.
constexpr Uint32 kDayBenchMostFrames = 100000;
// The busiest days whose median is the busiest day's figure.
constexpr size_t kDayBenchBusiest = 10;
constexpr Sint32 kDayBenchPipeSpacing = 8;
// The residential zone east of the last occupied lot, where the homes' developers grow.
constexpr Sint32 kDayBenchFirstZonedColumn = 241;

// The occupant manager answers the cell walks too, which the plumbing simulator's demand asks.
class cDayBenchOccupants : public cBudgetBenchOccupants
{
public:
    bool ForEachOccupantInCellRectOfType(VYROccupantCallback callback, void* context,
                                         const Sint32* minimum, const Sint32* maximum,
                                         Uint32 type) override
    {
        // The rectangle is cut to the city. The walk covers the building table alone and stops at
        // the first callback that returns false, passing that false on; true means that the whole
        // rectangle was seen.
        for (Sint32 x = std::max(minimum[0], 0); x <= std::min(maximum[0], kBudgetBenchCells - 1);
             ++x)
            for (Sint32 z = std::max(minimum[1], 0);
                 z <= std::min(maximum[1], kBudgetBenchCells - 1); ++z)
            {
                cVYRBuildingOccupant* building =
                    buildings[static_cast<size_t>(x) * kBudgetBenchCells + z].get();
                if (building && building->GetOccupantType() == type && !callback(building, context))
                    return false;
            }
        return true;
    }
};

// The lot manager answers the water towers' cells, which a source needs to be recorded.
class cDayBenchLots : public cBudgetBenchLots
{
public:
    // Tries the few tower lots one after another, then the zone. The occupied lots are not found
    // by cell here: for them the answer is null.
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        for (const auto& lot : towerLots)
        {
            Sint32 x1 = 0;
            Sint32 z1 = 0;
            Sint32 x2 = 0;
            Sint32 z2 = 0;
            lot->GetCellRect(x1, z1, x2, z2);
            if (x >= x1 && x <= x2 && z >= z1 && z <= z2)
                return lot;
        }
        return _Zoned(x, z);
    }
    // The empty lots of the zone, which the tract developer searches.
    Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                         bool) const override
    {
        // Limits the rectangle to the zone's columns before walking it. Lots are appended to the
        // list without clearing it, and the count returned is of those added by this call.
        Uint32 added = 0;
        for (Sint32 x = std::max(x1, kDayBenchFirstZonedColumn);
             x <= std::min(x2, kBudgetBenchCells - 1); ++x)
            for (Sint32 z = std::max(z1, 0); z <= std::min(z2, kBudgetBenchCells - 1); ++z)
                if (cIVYRLot* lot = _Zoned(x, z))
                {
                    list.emplace_back(lot);
                    ++added;
                }
        return added;
    }
    std::vector<cKWRefPtr<cVYRLot>> towerLots;
    // By cell, column by column from the zone's first.
    std::vector<cKWRefPtr<cVYRLot>> zoned;

private:
    // Turns a cell into a place in the zoned list, or null outside the zone: x 242 and z 5 give
    // 256 + 5 = 261. The size check covers the time while the list is not filled yet and after it
    // has been emptied.
    cIVYRLot* _Zoned(Sint32 x, Sint32 z) const
    {
        if (x < kDayBenchFirstZonedColumn || x >= kBudgetBenchCells || z < 0 ||
            z >= kBudgetBenchCells)
            return nullptr;
        const size_t at = static_cast<size_t>(x - kDayBenchFirstZonedColumn) * kBudgetBenchCells +
                          static_cast<size_t>(z);
        return at < zoned.size() ? zoned[at].get() : nullptr;
    }
};

// A pipe over the cell joined on the sides (bit 0 west, 1 north, 2 east, 3 south).
cKWRefPtr<cVYRPipeOccupant> DayBenchPipe(Sint32 x, Sint32 z, Uint32 sides)
{
    cKWRefPtr<cVYRPipeOccupant> pipe(static_cast<cVYRPipeOccupant*>(
        static_cast<cIVYRNetworkOccupant*>(cVYRPipeOccupant::Create())));
    const Float32 x0 = 16.0f * static_cast<Float32>(x);
    const Float32 z0 = 16.0f * static_cast<Float32>(z);
    // The four corners of one cell's square of 16 units, at height 0.
    const Float32 corners[4][3] = {
        {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
    cIVYRNetworkOccupant& piece = *pipe;
    piece.InitWithCorners(corners);
    piece.SetFlags(1u << kVYRNetworkPipe);
    Uint32 word = 0;
    // Each side has a byte of its own in the edge word, and a joined side sets that byte to 1.
    // West and east together, sides 5, give 0x00010001.
    for (Uint32 side = 0; side < 4; ++side)
        if (sides & (1u << side))
            word |= 1u << (8 * side);
    piece.SetEdgeWord(kVYRNetworkPipe, word);
    return pipe;
}

// The test clock: each read moves it on a millisecond, so that every per-frame loop of the driver
// ends after a few rounds of work instead of filling its frame budget; a frame moves it on a day.
class cDayBenchClock final : public cIPXClockSource
{
public:
    // Takes hold of the running clock before putting itself in its place, so calendar questions
    // still go to the real one. The destructor puts back the source it replaced, and copying is
    // forbidden because a second destructor would do so again.
    cDayBenchClock() : mReal(PXGetClockSource()) { mpPrevious = PXSetClockSource(this); }
    ~cDayBenchClock() { PXSetClockSource(mpPrevious); }
    cDayBenchClock(const cDayBenchClock&) = delete;
    cDayBenchClock& operator=(const cDayBenchClock&) = delete;
    // Returns the time first and then moves on by a million nanoseconds, so the first reading
    // after a frame's jump is exact and later ones rise by 1 ms each. Time stands still between
    // readings.
    Uint64 GetMonotonicNanoseconds() override
    {
        const Uint64 at = now;
        now += 1000000;
        return at;
    }
    Sint64 GetCalendarSeconds() override { return mReal.GetCalendarSeconds(); }
    bool GetLocalTime(sPXCalendarTime& out) override { return mReal.GetLocalTime(out); }
    Uint64 now = 0;

private:
    cIPXClockSource& mReal;
    cIPXClockSource* mpPrevious = nullptr;
};

class cDayBenchCity : public cVYRCity
{
public:
    // Looks the subsystem up in the table without a check; places the benchmark does not fill stay
    // null.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

constexpr Uint32 kDayBenchFirstFloraType = 0x7a1000;
constexpr Uint32 kDayBenchFloraTypes = 3;
constexpr Uint32 kDayBenchFlora = 6000;
constexpr Uint32 kDayBenchHomeDevelopers[3] = {0x1010, 0x1020, 0x1030};
// Added to a home developer's id to name its own demand: 0x1010 becomes 0x21010. The city's
// residential demand is entered separately.
constexpr Uint32 kDayBenchDemandOffset = 0x20000;

// Ground rising from the sea eastwards, so that the flora's altitude bands change across the
// city and some flora stands where it cannot live.
class cDayBenchTerrain final : public cBenchStandIn<cTestTerrain>
{
public:
    bool IsInitialized() const override { return true; }
    Uint32 GetCellCountX() const override { return kBudgetBenchCells; }
    Uint32 GetCellCountZ() const override { return kBudgetBenchCells; }
    // Rises with x alone, from 1 at the western edge to 191 at 4096 units; the middle of the city
    // lies at 96.
    Float32 GetAltitude(Float32 x, Float32) const override { return 1.0f + x * (190.0f / 4096.0f); }
    // The normal points straight up everywhere, so the flora meets changing altitude but no slope.
    void GetSurfaceNormal(Float32, Float32, Float32 (&out)[3]) const override
    {
        out[0] = 0.0f;
        out[1] = 1.0f;
        out[2] = 0.0f;
    }
};

class cDayBenchTraffic final : public cBenchStandIn<cTestTrafficSimulator>
{
public:
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    // No trips and no freight: with every answer at zero, traffic adds nothing to the simulators'
    // decisions, and its cost stays out of the measured day.
    void GetTripClassShares(Uint32, Float32 (&shares)[3]) const override
    {
        shares[0] = shares[1] = shares[2] = 0.0f;
    }
    Float32 GetFreightRate() const override { return 0.0f; }
};

// Builds nothing: the tract developer's searches and choices run, no construction follows.
class cDayBenchLotDeveloper final : public tInertLotDeveloper<cBenchStandIn<cIVYRLotDeveloper>>
{
};

// The content the simulators read at their start, in a packed file: the flora types, the
// homes' growth developers and the lots' building types.
class cDayBenchContent
{
public:
    explicit cDayBenchContent(cKWFrameWork& frameWork)
        : mPath(std::filesystem::temp_directory_path() /
                ("vh_bench_day_" + std::to_string(getpid()) + ".dat")),
          mFrameWork(frameWork)
    {
        mFrameWork.AddSystemService(mManager);
        // The factory for exemplars is registered before the first one is saved or read back.
        mManager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, mFactory);
        mSegment->InitDefault();
        mSegment->SetPath(cPXString(mPath.string()));
        // Written first, then closed and opened again with other flags, and only then given to the
        // manager, so that the simulators read finished content from the file.
        mSegment->Open(true, true);
        _WriteFlora();
        _WriteDevelopers();
        _WriteBuildings();
        mSegment->Close();
        mSegment->Open(true, false);
        mManager->AddSegment(mSegment);
    }
    ~cDayBenchContent()
    {
        // Undoes the constructor from the end: the segment leaves the manager and is closed before
        // the file is removed. The frame work is reached through the stored reference, because the
        // benchmark has already set the global one to null when this runs.
        mManager->RemoveSegment(mSegment);
        mSegment->Close();
        mManager->Shutdown();
        mFrameWork.RemoveSystemService(mManager);
        std::filesystem::remove(mPath);
    }
    cDayBenchContent(const cDayBenchContent&) = delete;
    cDayBenchContent& operator=(const cDayBenchContent&) = delete;

private:
    // Begins an exemplar and returns its property set for the caller to fill. There is one pending
    // exemplar at a time, so each _New needs its _Save before the next; the returned pointer
    // should not be used after that, when the pending reference is dropped.
    cIKWPropertyHolder* _New(Uint32 group, Uint32 instance, Uint32 kind)
    {
        mPending = new cKWExemplar();
        mPendingKey = cKWPersistResourceKey(kKWExemplarType, group, instance);
        mPending->SetKey(mPendingKey);
        SetPropertyUint32(mPending->GetPropertySet(), 0x10, kind);
        return mPending->GetPropertySet();
    }
    void _Save()
    {
        cKWRefPtr<cIKWPersistResource> resource;
        mPending->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid());
        // Stored under the key that _New set, in the segment that is open for writing.
        mManager->SaveResource(resource, mPendingKey, mSegment);
        mPending.Reset();
    }
    // Short lives, so that a month sees flora grow, seed, grow old and start again; each type
    // suits its own altitude bands only.
    void _WriteFlora()
    {
        for (Uint32 t = 0; t < kDayBenchFloraTypes; ++t)
        {
            const Uint32 id = kDayBenchFirstFloraType + t;
            cIKWPropertyHolder* set = _New(0x1ab4e56a, id, cVYRFloraSimulator::kFloraExemplarKind);
            SetPropertyUint32(set, 0x21, id);
            // Only the first figure differs between the types: 120, 150 and 180.
            SetPropertyFloat32Array(set, 0x083dc35b,
                                    {120.0f + 30.0f * t, 60.0f, 90.0f, 2.0f, 48.0f, 240.0f, 300.0f,
                                     0.5f, 0.3f, 0.5f, 1.0f, 4.0f, 3.0f, 3.0f});
            // 256 entries in 16 bands of 16, zero unless filled. Type 0 leaves out bands 2, 5, 8
            // and so on and has 0.9 elsewhere; type 1 leaves out 0, 3, 6 with 0.7; type 2 leaves
            // out 1, 4, 7 with 0.5. Wherever flora stands, two types can live and one cannot.
            std::vector<Float32> suitability(256, 0.0f);
            for (Uint32 band = 0; band < 16; ++band)
                if (band % kDayBenchFloraTypes != (t + 2) % kDayBenchFloraTypes)
                    std::fill_n(suitability.begin() + band * 16, 16, 0.9f - 0.2f * t);
            SetPropertyFloat32Array(set, 0x083dc487, suitability);
            SetPropertyBool(set, 0x6a37ebb6, false);
            _Save();
        }
    }
    // The three homes' developers on tracts of 4 x 4 cells; their desirability adds the land,
    // pollution, crime, park, landmark, school and hospital effects.
    void _WriteDevelopers()
    {
        for (Uint32 w = 0; w < 3; ++w)
        {
            // The developer's id is the file key's instance and two of its properties as well, and
            // the usage groups of the homes carry the same id. They have to agree for a developer
            // to find its residents.
            const Uint32 id = kDayBenchHomeDevelopers[w];
            cIKWPropertyHolder* set = _New(0x2e5d0a11, id, 4);
            SetPropertyUint32(set, 0x21, id);
            SetPropertyUint8(set, 0x87cd6300, 1);
            SetPropertyUint32(set, 0x87cd6301, id);
            SetPropertyUint8(set, 0x87cd6310, 4);
            SetPropertyUint8(set, 0x87cd6330, static_cast<Uint8>(w + 1));
            SetPropertyUint8(set, 0x87cd6332, 1);
            // The effects in this list rise to 40 and those in the next fall to -40, so neither
            // group outweighs the other by its scale.
            for (Uint32 good : {0x87cd6340u, 0x87cd6341u, 0x87cd6399u, 0x87cd6348u, 0x87cd6349u})
                SetPropertyFloat32Array(set, good, {0.0f, 0.0f, 255.0f, 40.0f});
            for (Uint32 bad : {0x87cd634bu, 0x87cd634cu, 0x87cd634du, 0x87cd634au})
                SetPropertyFloat32Array(set, bad, {0.0f, 0.0f, 255.0f, -40.0f});
            SetPropertySint32(set, 0x87cd6357, 80);
            SetPropertySint32(set, 0x87cd6355, 78);
            SetPropertySint32(set, 0x87cd6354, 84);
            SetPropertyUint8(set, 0x87cd6360, 3);
            for (Uint32 stage = 0; stage < 3; ++stage)
                SetPropertyFloat32Array(set, 0x87cd6361 + stage, {0.0f, 30.0f, 100.0f, 40.0f});
            _Save();
        }
    }
    // The lots' building types: purposes 1 to 8 of wealth 3; the homes hold each wealth's
    // residents.
    void _WriteBuildings()
    {
        for (Uint32 b = 0; b < 8; ++b)
        {
            // The instance is the type id that the lots are given, 0x900 to 0x907.
            cIKWPropertyHolder* set = _New(0x1111, 0x900 + b, 2);
            SetPropertyUint8(set, 0x27812833, static_cast<Uint8>(b + 1));
            SetPropertyUint8(set, 0x27812832, 3);
            // Pairs of a developer's id and a count: the first type holds 12 residents for each of
            // the three home developers.
            if (b == 0)
                SetPropertyUint32Array(set, 0x27812834,
                                       {kDayBenchHomeDevelopers[0], 12, kDayBenchHomeDevelopers[1],
                                        12, kDayBenchHomeDevelopers[2], 12});
            _Save();
        }
    }

    std::filesystem::path mPath;
    cKWFrameWork& mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mManager{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> mFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWDBSegmentPackedFile> mSegment{new cKWDBSegmentPackedFile()};
    cKWRefPtr<cKWExemplar> mPending;
    cKWPersistResourceKey mPendingKey;
};

VH_BENCH_OPAQUE Sint64 DayBenchPlainPass(std::vector<std::vector<Sint32>>& grids)
{
    // The sum depends on every cell, and the caller hands it to DoNotOptimize, so the pass cannot
    // be left out as unused work.
    Sint64 sum = 0;
    for (std::vector<Sint32>& grid : grids)
        for (Sint32& cell : grid)
        {
            // Unsigned, so that the cells wrap over many passes instead of overflowing.
            cell = static_cast<Sint32>(static_cast<Uint32>(cell) * 3u + 1u);
            sum += cell;
        }
    return sum;
}

template <typename T>
void DayBenchAddGrid(std::vector<std::vector<Sint32>>& grids, const cIVYRZurGridT<T>* grid)
{
    // Adds a plain grid of the same width and height, and nothing when the simulator has no such
    // grid. Cells become Sint32 whatever their type was, so the plain pass moves four bytes a cell
    // even for a grid of Uint8.
    if (grid)
        grids.emplace_back(static_cast<size_t>(grid->GetWidth()) * grid->GetHeight());
}

// A building at the centre of the city cell of that number, counted row by row along z.
cKWRefPtr<cVYRBuildingOccupant> DayBenchBuildingAt(Sint32 cell)
{
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    // Cell 600 is x 2 and z 88, whose centre lies at 40 and 1416 units.
    building->SetPosition(static_cast<Float32>(cell / kBudgetBenchCells) * 16.0f + 8.0f, 0.0f,
                          static_cast<Float32>(cell % kBudgetBenchCells) * 16.0f + 8.0f);
    return building;
}

// The air has a worst block and the garbage went every way a month: produced, burned and left
// for the overflow.
bool DayBenchPolluted(const cVYRPollutionSimulator& pollution)
{
    Uint16 x = 0;
    Uint16 z = 0;
    Uint32 worstAir = 0;
    pollution.GetHighestAir(x, z, worstAir);
    // The five figures must be positive together; one idle part of the pollution simulator is
    // enough for false.
    return worstAir > 0 && pollution.GetLastMonthProduced() > 0 &&
           pollution.GetLastMonthIncinerated() > 0 && pollution.GetLastMonthToEnergy() > 0 &&
           pollution.GetOverflowLastMonth() > 0;
}

// Flora seeded or started again, and some of the first died.
bool DayBenchFloraLived(cVYROccupantManager& occupants, Uint32 planted, Uint32 plantedOn)
{
    // Counts the flora standing at the end and, among it, the plants set after the given day. The
    // first flora was dated on or before that day, so a later date can only come from seeding or
    // starting again.
    cVYROccupantRefList all;
    occupants.GetOccupantsInCellRectOfType(all, nullptr, nullptr, kVYROccupantTypeFlora,
                                           cVYRFloraSimulator::kAllOccupants);
    Uint32 young = 0;
    for (const auto& occupant : all)
    {
        cKWRefPtr<cIVYRFloraOccupant> plant;
        if (occupant->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()) && plant &&
            plant->GetPlantedDay() > plantedOn)
            ++young;
    }
    const size_t standing = all.size();
    occupants.ReleaseOccupantList(all);
    // Standing minus young are the survivors of the first planting. With 6000 planted, 7000
    // standing and 1500 young there are 5500 left, so some have died or started again. If none
    // did, the check fails.
    return young > 0 && standing - young < planted;
}

// The developers found tracts to grow and to decline, and the tract developer searched them.
bool DayBenchDeveloped(const std::vector<cVYRGrowthDeveloper*>& developers,
                       const cVYRDevelopmentStatistics& statistics)
{
    // Three signs are needed together: a developer with a tract to grow, one with a tract to
    // decline, and at least one count in the tract developer's statistics. One developer may
    // supply both kinds of tract.
    const bool grows = std::any_of(developers.begin(), developers.end(),
                                   [](cVYRGrowthDeveloper* developer)
                                   { return !developer->GetGrowthCandidates()->empty(); });
    const bool declines = std::any_of(developers.begin(), developers.end(),
                                      [](cVYRGrowthDeveloper* developer)
                                      { return !developer->GetDeclineCandidates()->empty(); });
    Uint64 checks = 0;
    for (const auto& codes : statistics)
        for (Uint32 count : codes)
            checks += count;
    return grows && declines && checks > 0;
}

void BM_OneDayOfEverySimulatorOverAYear(benchmark::State& state)
{
    // The simulators' time slices end on the injected clock at the rate the driver calibrates
    // each frame, and adapt their sizes from run to run: how many frames a day takes differs
    // between repetitions, so the year is counted in the simulator's own days. The random cell
    // walks (the flora's blocks among them) shuffle with the C library's generator, which each
    // repetition starts again.
    const Float32 cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
    VYRSetZurCyclesPerMillisecond(1e9f);
    std::srand(19);
    cKWFrameWork frameWork;
    // The frame work is published and the message server running before the content registers its
    // resource manager and before a simulator starts.
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    frameWork.AddSystemService(messages);
    messages->Init();
    // Declared after the frame work and therefore destroyed before it. It has to exist before the
    // Init calls below, in which the simulators read the types it wrote.
    const cDayBenchContent content(frameWork);
    // From here to the end of the function the program's clock is the test clock. The measurement
    // itself uses cThreadClock.
    cDayBenchClock clock;
    cDayBenchLots lots;
    cBudgetBenchLand land;
    cDayBenchTerrain ground;
    cDayBenchTraffic traffic;
    cDayBenchLotDeveloper builder;
    cKWRefPtr<cDayBenchOccupants> occupants(new cDayBenchOccupants());
    cKWRefPtr<cDayBenchCity> city(new cDayBenchCity());
    city->SetCitySize(kBudgetBenchCells * 16.0f, kBudgetBenchCells * 16.0f);
    // Filed for the flora, which it keeps; the buildings are answered by cell.
    occupants->SetSize(kBudgetBenchCells * 16.0f, kBudgetBenchCells * 16.0f);
    occupants->Init();
    // A short name for the city's table. The simulators go into it as they are created, before one
    // of them is initialised, so that they can find each other.
    cIVYRCitySubsystem** s = city->subsystems;
    s[kVYRSubsystemLotManager] = &lots;
    s[kVYRSubsystemLandValueSimulator] = &land;
    s[kVYRSubsystemOccupantManager] = occupants.get();
    s[kVYRSubsystemTerrain] = &ground;
    s[kVYRSubsystemTrafficSimulator] = &traffic;
    s[kVYRSubsystemLotDeveloper] = &builder;
    cKWRefPtr<cVYRSimulator> driver(new cVYRSimulator());
    cKWRefPtr<cVYRHistoryWarehouse> history(new cVYRHistoryWarehouse());
    cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    cKWRefPtr<cVYRDemandSimulator> demand(new cVYRDemandSimulator());
    cKWRefPtr<cVYRCommercialSimulator> commercial(new cVYRCommercialSimulator());
    cKWRefPtr<cVYRCrimeSimulator> crime(new cVYRCrimeSimulator());
    cKWRefPtr<cVYRDispatchManager> dispatch(new cVYRDispatchManager());
    cKWRefPtr<cVYRFireProtectionSimulator> fire(new cVYRFireProtectionSimulator());
    cKWRefPtr<cVYRCivicBuildingSimulator> civic(new cVYRCivicBuildingSimulator());
    cKWRefPtr<cVYRAuraSimulator> aura(new cVYRAuraSimulator());
    cKWRefPtr<cVYRResidentialSimulator> residential(new cVYRResidentialSimulator());
    // The building development simulator with the homes' growth developers, its tract
    // developer, and the zones and lot configurations they read.
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> development(new cVYRBuildingDevelopmentSimulator());
    cKWRefPtr<cVYRTractDeveloper> tracts(new cVYRTractDeveloper());
    cKWRefPtr<cVYRZoneManager> zones(new cVYRZoneManager());
    cKWRefPtr<cVYRLotConfigurationManager> configurations(new cVYRLotConfigurationManager());
    s[kVYRSubsystemBuildingDevelopmentSimulator] =
        static_cast<cIVYRBuildingDevelopmentSimulator*>(development.get());
    s[kVYRSubsystemTractDeveloper] = static_cast<cIVYRTractDeveloper*>(tracts.get());
    s[kVYRSubsystemZoneManager] = static_cast<cIVYRZoneManager*>(zones.get());
    s[kVYRSubsystemLotConfigurationManager] =
        static_cast<cIVYRLotConfigurationManager*>(configurations.get());
    cKWRefPtr<cVYRPowerSimulator> power(new cVYRPowerSimulator());
    cKWRefPtr<cVYRPlumbingSimulator> plumbing(new cVYRPlumbingSimulator());
    cKWRefPtr<cVYRPollutionSimulator> pollution(new cVYRPollutionSimulator());
    s[kVYRSubsystemSimulator] = driver.get();
    s[kVYRSubsystemHistoryWarehouse] = history.get();
    s[kVYRSubsystemBudgetSimulator] = budget.get();
    s[kVYRSubsystemDemandSimulator] = demand.get();
    s[kVYRSubsystemCommercialSimulator] = commercial.get();
    s[kVYRSubsystemCrimeSimulator] = crime.get();
    s[kVYRSubsystemDispatchManager] = dispatch.get();
    s[kVYRSubsystemFireProtectionSimulator] = fire.get();
    s[kVYRSubsystemCivicBuildingSimulator] = civic.get();
    s[kVYRSubsystemAuraSimulator] = aura.get();
    s[kVYRSubsystemResidentialSimulator] = residential.get();
    s[kVYRSubsystemPowerSimulator] = power.get();
    s[kVYRSubsystemPlumbingSimulator] = plumbing.get();
    s[kVYRSubsystemPollutionSimulator] = pollution.get();
    // The flora simulator, a level later than the others; it keeps no grid.
    cKWRefPtr<cVYRFloraSimulator> flora(new cVYRFloraSimulator());
    s[kVYRSubsystemFloraSimulator] = flora.get();
    // The table is complete at this point, the flora included, so the cache gets each entry.
    SetVYRCity(city);
    CacheCitySubsystems();
    std::vector<cIVYRCitySubsystem*> started;
    // The order is that of initialisation: the demand simulator comes before development and
    // residential, whose demands are added to it just before they start themselves.
    for (cIVYRCitySubsystem* subsystem : std::initializer_list<cIVYRCitySubsystem*>{
             driver, history, budget, demand, zones, configurations, development, tracts,
             commercial, crime, dispatch, fire, civic, aura, residential, power, plumbing,
             pollution})
    {
        // The residential demand, which no definition brings here, and the developers' own:
        // the two poorer ones want to grow, the richest one to decline.
        if (subsystem == development.get())
            for (Uint32 w = 0; w < 3; ++w)
            {
                // Entered before the development simulator's Init, so that the growth developers
                // meet their demand when they start.
                cKWRefPtr<cVYRDemand> wanted(new cVYRDemand());
                wanted->SetDemandID(kDayBenchHomeDevelopers[w] + kDayBenchDemandOffset);
                wanted->SetUpperCap(5000.0f);
                wanted->SetLowerCap(-5000.0f);
                // The first two developers have no supply and a need of 800, the third a supply of
                // 900 and no need. Both growth and decline therefore have work, which
                // DayBenchDeveloped checks at the end.
                wanted->SetSupply(w == 2 ? 900.0f : 0.0f);
                wanted->SetNeed(w == 2 ? 0.0f : 800.0f);
                demand->AddDemand(wanted);
            }
        if (subsystem == residential.get())
        {
            cKWRefPtr<cVYRDemand> homes(new cVYRDemand());
            homes->SetDemandID(0x1000);
            demand->AddDemand(homes);
        }
        subsystem->Init();
        // Records what was started, in order, for the shutdown to walk backwards.
        started.push_back(subsystem);
    }
    flora->Init();
    started.push_back(flora.get());
    // Seeding goes on in the established city. Every generator is fixed, so that each run
    // does the same work.
    flora->DoCheat("Ferny propogation");
    flora->GetRandom().Seed(7);
    // These generators belong to the classes and not to one object, so one call covers the three
    // growth developers.
    cVYRGrowthDeveloper::GetRandom().Seed(11);
    cVYRTractDeveloper::GetRandom().Seed(13);
    cVYRBuildingCatalogue::GetRandom().Seed(17);
    // Sends a message that carries an object and up to two further words, zero unless given. It
    // serves the occupant messages, the lots' state changes and the two city messages.
    const auto send = [&](Uint32 type, cIKWUnknown* object, Uint32 word2 = 0, Uint32 word3 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetObject(2, object);
        message->SetData(2, word2);
        message->SetData(3, word3);
        messages->MessageSend(message);
    };
    // A lot built and occupied, as its developer tells the city.
    const auto occupied = [&](cVYRLot* lot, Uint32 wealth)
    {
        // Tells of a change from empty to occupied with the building type and the wealth. The
        // usage groups are set on the lot before this is called, so a developer that looks at the
        // lot finds its residents.
        cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageStateChanged));
        message->SetObject(2, static_cast<cIVYRLot*>(lot));
        message->SetData(1, kVYRLotStateEmpty);
        message->SetData(2, kVYRLotStateOccupied);
        message->SetData(3, lot->GetBuildingTypeId(false));
        message->SetData(4, wealth);
        messages->MessageSend(message);
    };
    // One loop for the occupied lots: the first 10,000 are homes, the next 200 services and the
    // last 60 schools and clinics. They share the spacing of six cells, and each building is filed
    // by its cell.
    for (Uint32 i = 0; i < kBudgetBenchLots + kDayBenchServices + kDayBenchSchools; ++i)
    {
        const Sint32 cell = static_cast<Sint32>(i * 6);
        const Sint32 x = cell / kBudgetBenchCells;
        const Sint32 z = cell % kBudgetBenchCells;
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        lot->SetBuildingTypeId(0x900 + i % 8);
        lot->SetState(kVYRLotStateOccupied, static_cast<Uint8>(1 + i % 3), 0);
        lots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetPosition(x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f);
        cIKWPropertyHolder* set = building->GetPropertyHolder();
        occupants->buildings[static_cast<size_t>(cell)] = building;
        if (i < kBudgetBenchLots)
        {
            // Homes of every wealth, whose developers count their residents.
            const Uint32 w = i % 3;
            // 0 to 6 residents for the lot's home developer and 0 to 4 of another group.
            lot->GetUsageGroups() = {{{kDayBenchHomeDevelopers[w], static_cast<Uint16>(i % 7)},
                                      {0x3110, static_cast<Uint16>(i % 5)}}};
            occupied(lot.get(), w + 1);
            SetPropertySint64(set, 0xe91a0b5f, 1000 + i % 97);
            // Consumption runs from 4 to 8 and averages 6, so the homes ask for 60,000 units of
            // power in all, and the next line asks for the same amount of water.
            SetPropertyUint32(set, cVYRPowerSimulator::kConsumptionProperty, 4 + i % 5);
            SetPropertyUint32(set, cVYRPlumbingSimulator::kConsumptionProperty, 4 + i % 5);
            // Little water pollution, so that the water towers stay under their limit all year.
            SetPropertySint32Array(set, cVYRPollutionSimulator::kCentreEmissionProperty,
                                   {static_cast<Sint32>(200 + i % 300),
                                    static_cast<Sint32>(5 + i % 10),
                                    static_cast<Sint32>(20 + i % 40), 0});
            send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()), 0,
                 building->GetOccupantType());
            continue;
        }
        if (i >= kBudgetBenchLots + kDayBenchServices)
        {
            // Schools of the first three types and clinics, each with its two budget items.
            const Uint32 k = i % 4;
            // Three schools to one clinic: of the 60 buildings 45 are schools and 15 clinics.
            const bool school = k != 3;
            // Schools get groups 0x150f, 0x1510 and 0x1514 for k of 0, 1 and 2, and clinics
            // 0x1512.
            building->AddToGroup(school ? 0x150f + (k == 2 ? 5 : k) : 0x1512);
            SetPropertyUint32(set, school ? 0x8922041b : 0x69220415, 200 + 50 * k);
            SetPropertyFloat32(set, school ? 0x691b42b3 : 0x091b42a2, 300.0f);
            // The budget arrays run side by side: the first entries of departments, line items,
            // purposes, costs and percentages form one budget item and the second entries the
            // other. They have to keep equal lengths.
            SetPropertyUint32Array(set, kVYRBudgetItemDepartments,
                                   school ? std::vector<Uint32>{0x09188f4c, 0x4a538cc6}
                                          : std::vector<Uint32>{0x09188f42, 0xaa538cb3});
            SetPropertyUint32Array(set, kVYRBudgetItemLineItems, {0, 1});
            SetPropertyUint32Array(set, kVYRBudgetItemPurposes,
                                   school ? std::vector<Uint32>{0xea5654b6, 0x4a5654ba}
                                          : std::vector<Uint32>{0xca565486, 0xea56549e});
            SetPropertySint64Array(set, kVYRBudgetItemCosts, {300, 100});
            SetPropertyFloat32Array(set, kVYRBudgetItemPercentages, {100.0f, 100.0f});
            send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()), 0,
                 building->GetOccupantType());
            continue;
        }
        // Half fire stations, half landmarks whose effects the aura spreads.
        if (i % 2 == 0)
        {
            // Even numbers become stations and odd ones landmarks, 100 of each.
            SetPropertySint32(set, 0x08f55dc0, 100);
            SetPropertySint32(set, 0x08f55dc1, 20);
            SetPropertyFloat32(set, 0x08f55dc2, 128.0f);
            SetPropertyUint32(set, 0x08f55dc5, 2);
            SetPropertyUint32Array(set, kVYRBudgetItemDepartments, {0x28f55a9f});
            SetPropertyUint32Array(set, kVYRBudgetItemLineItems, {1});
            SetPropertyUint32Array(set, kVYRBudgetItemPurposes, {0xea567bc3});
        }
        else
        {
            SetPropertySint32Array(set, 0x27812850, {40, 16});
            SetPropertySint32Array(set, 0x2781284f, {30, 16});
            SetPropertyUint32Array(set, kVYRBudgetItemDepartments,
                                   {cVYRCivicBuildingSimulator::kCivicDepartmentID});
            SetPropertyUint32Array(set, kVYRBudgetItemLineItems, {0});
            SetPropertyUint32Array(set, kVYRBudgetItemPurposes,
                                   {cVYRCivicBuildingSimulator::kLandmarkPurpose});
        }
        SetPropertySint64Array(set, kVYRBudgetItemCosts, {300});
        SetPropertyFloat32Array(set, kVYRBudgetItemPercentages, {100.0f});
        // Sent after the properties are complete, because the simulators read them from the
        // occupant when they are told of it.
        send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(building.get()));
        send(kMessageStateChanged, static_cast<cIVYRLot*>(lot.get()), kVYRLotStateOccupied);
    }
    // Plants between the lots across the city, whose conductors join the lots' into networks;
    // together they fall a little short of the demand, so that some blocks go without.
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> plants;
    for (Uint32 k = 0; k < kDayBenchPlants; ++k)
    {
        // Cells 3, 7503, 15003 and so on. Lots stand on multiples of 6 and these leave a remainder
        // of 3, so a plant does not share a cell with a lot.
        cKWRefPtr<cVYRBuildingOccupant> plant =
            DayBenchBuildingAt(static_cast<Sint32>(k * 1250 * 6 + 3));
        cIKWPropertyHolder* set = plant->GetPropertyHolder();
        // Eight plants of 7000 make 56,000 units against the homes' 60,000, which is what leaves
        // some blocks without power.
        SetPropertyUint32(set, cVYRPowerSimulator::kCapacityProperty, 7000);
        SetPropertySint32(set, cVYRPowerSimulator::kPlantTypeProperty,
                          static_cast<Sint32>(1 + k % 3));
        SetPropertyFloat32Array(set, cVYRPowerSimulator::kCapacityCurveProperty,
                                {0.0f, 1.0f, 100.0f, 0.9f});
        SetPropertyFloat32(set, cVYRPowerSimulator::kWearRateProperty, 0.5f);
        SetPropertyFloat32(set, cVYRPowerSimulator::kCostPerUnitProperty, 0.01f);
        SetPropertyUint32Array(set, kVYRBudgetItemDepartments, {cVYRPowerSimulator::kDepartmentID});
        SetPropertyUint32Array(set, kVYRBudgetItemLineItems, {0});
        SetPropertyUint32Array(set, kVYRBudgetItemPurposes, {cVYRPowerSimulator::kPowerPurpose});
        SetPropertySint64Array(set, kVYRBudgetItemCosts, {500});
        SetPropertyFloat32Array(set, kVYRBudgetItemPercentages, {100.0f});
        send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(plant.get()));
        // Plants are not in the occupant manager's building table, so this vector is what keeps
        // them alive for the benchmark.
        plants.push_back(plant);
    }
    // Pipes down every eighth column, joined along the first row, so that the rings of water
    // around them reach every cell; towers on them that together fall a little short of the
    // demand.
    std::vector<cKWRefPtr<cVYRPipeOccupant>> pipes;
    const Sint32 lastCell = kBudgetBenchCells - 1;
    const Sint32 firstColumn = kDayBenchPipeSpacing / 2;
    // The last column that fits the spacing: 255 - 251 % 8 = 252. Columns are therefore 4, 12 and
    // so on to 252, 32 in all, and the joining row ends exactly at the last one.
    const Sint32 lastColumn = lastCell - (lastCell - firstColumn) % kDayBenchPipeSpacing;
    for (Sint32 x = firstColumn; x <= lastColumn; ++x)
    {
        const bool column = (x - firstColumn) % kDayBenchPipeSpacing == 0;
        // A pipe column goes down all 256 cells, while the x values between columns get one piece
        // in the first row.
        for (Sint32 z = 0; z <= (column ? lastCell : 0); ++z)
        {
            // West and east joins occur in the first row only and stop at its two ends; north and
            // south joins follow a column. The corner (4, 0) gets 4 + 8 = 12, and a piece inside a
            // column 2 + 8 = 10. Neighbours have to name their common side both ways for the pipes
            // to form one network.
            const Uint32 sides = (z == 0 && x > firstColumn ? 1u : 0u) | (z > 0 ? 2u : 0u) |
                                 (z == 0 && x < lastColumn ? 4u : 0u) |
                                 (column && z < lastCell ? 8u : 0u);
            pipes.push_back(DayBenchPipe(x, z, sides));
            send(kVYRMessageInsertOccupant, pipes.back()->AsOccupant());
        }
    }
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> towers;
    for (Uint32 k = 0; k < kDayBenchPlants; ++k)
    {
        // Steps of 32 cells from column 4 meet a pipe column each time: 4, 36, up to 228. The rows
        // are 31 apart, the last one 217.
        const Sint32 x = firstColumn + static_cast<Sint32>(k * 4) * kDayBenchPipeSpacing;
        const Sint32 z = static_cast<Sint32>(k * 31 % kBudgetBenchCells);
        // The tower's lot is listed before its insertion is sent, because GetLot has to find it at
        // that moment.
        lots.towerLots.emplace_back(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
        cKWRefPtr<cVYRBuildingOccupant> tower(new cVYRBuildingOccupant());
        tower->SetPosition(x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f);
        cIKWPropertyHolder* set = tower->GetPropertyHolder();
        // Again eight times 7000 against a demand of 60,000, so that both watered and unwatered
        // buildings exist, as the check at the end requires.
        SetPropertyUint32(set, cVYRPlumbingSimulator::kCapacityProperty, 7000);
        SetPropertyUint8(set, cVYRPlumbingSimulator::kSourceKindProperty, 2);
        SetPropertyFloat32Array(set, cVYRPlumbingSimulator::kOutputCurveProperty,
                                {0.0f, 1.0f, 100.0f, 0.9f});
        SetPropertyUint32Array(set, kVYRBudgetItemDepartments,
                               {cVYRPlumbingSimulator::kDepartmentID});
        SetPropertyUint32Array(set, kVYRBudgetItemLineItems, {0});
        SetPropertyUint32Array(set, kVYRBudgetItemPurposes,
                               {cVYRPlumbingSimulator::kSourcePurpose});
        SetPropertySint64Array(set, kVYRBudgetItemCosts, {500});
        SetPropertyFloat32Array(set, kVYRBudgetItemPercentages, {100.0f});
        send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(tower.get()));
        towers.push_back(tower);
    }
    // Disposal facilities beside the plants: water treatment, incinerators, waste-to-energy
    // and recycling in turn.
    constexpr Uint32 kDisposalCapacities[] = {cVYRPollutionSimulator::kWaterTreatmentCapacity,
                                              cVYRPollutionSimulator::kIncineratorCapacity,
                                              cVYRPollutionSimulator::kWasteToEnergyCapacity,
                                              cVYRPollutionSimulator::kRecyclingReduction};
    for (Uint32 k = 0; k < kDayBenchDisposal; ++k)
    {
        const Sint32 cell = static_cast<Sint32>(k * 1250 * 6 + 9);
        cKWRefPtr<cVYRBuildingOccupant> facility = DayBenchBuildingAt(cell);
        cIKWPropertyHolder* set = facility->GetPropertyHolder();
        // Each kind occurs twice. The fourth, recycling, takes 40 where the others take a capacity
        // of 20,000.
        SetPropertyUint32(set, kDisposalCapacities[k % 4], k % 4 == 3 ? 40 : 20000);
        SetPropertyFloat32(set, cVYRPollutionSimulator::kRecyclingCapacity, 50000.0f);
        SetPropertyFloat32(set, cVYRPollutionSimulator::kWearRateProperty, 0.01f);
        SetPropertyUint32(set, cVYRPollutionSimulator::kPowerOutput, 200);
        // On a lot of its own, which counts as powered.
        lots.of[facility.get()] =
            new cVYRLot(static_cast<Uint8>(cell / kBudgetBenchCells),
                        static_cast<Uint8>(cell % kBudgetBenchCells), 1, 1, 0);
        send(kVYRMessageInsertOccupant, static_cast<cIVYROccupant*>(facility.get()));
        plants.push_back(facility);
    }
    // The residential zone of low, medium and high density bands, each cell an empty lot of
    // its own, told to the developers as the zone tool tells them.
    cIVYRZurGridSint8* zoneGrid = zones->GetZoneGrid();
    // Column by column and z within a column, the order in which _Zoned computes its index.
    // Another order, or a skipped cell, would make it return lots of other cells.
    for (Sint32 x = kDayBenchFirstZonedColumn; x < kBudgetBenchCells; ++x)
        for (Sint32 z = 0; z < kBudgetBenchCells; ++z)
        {
            if (zoneGrid)
                zoneGrid->SetCellValue(x, z, static_cast<Sint8>(kVYRZoneLowResidential + z % 3));
            cKWRefPtr<cVYRLot> lot(
                new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
            // The zone grid is written before the lot refreshes its zone type from it.
            lot->Init();
            lot->RefreshZoneType();
            lot->SetState(kVYRLotStateEmpty, 0, 0);
            lots.zoned.push_back(lot);
        }
    {
        // The bit grid covers the whole zone with its bits set. The message holds just a pointer
        // to it, so it has to live until the message has been sent, which this block ensures.
        cPXRectBitGrid zoned(
            KWRect{kDayBenchFirstZonedColumn, 0, kBudgetBenchCells - 1, kBudgetBenchCells - 1},
            true);
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageZoningChange));
        message->SetDataPointer(2, &zoned);
        messages->MessageSend(message);
    }
    // Flora of every type and of every age up to old all over the city, some of it where its
    // type cannot live: the first monthly pass finds flora to grow, seed, start again and die.
    const Uint32 firstDay = driver->GetDayNumber();
    std::mt19937 scatter(5);
    std::uniform_real_distribution<Float32> across(8.0f, kBudgetBenchCells * 16.0f - 8.0f);
    for (Uint32 k = 0; k < kDayBenchFlora; ++k)
    {
        // Within braces the two draws are made from left to right, x before z, so the scatter is
        // the same from run to run.
        Float32 position[3] = {across(scatter), 0.0f, across(scatter)};
        cKWRefPtr<cIVYRFloraOccupant> plant;
        cIVYROccupant* placed =
            flora->PlaceFlora(kDayBenchFirstFloraType + k % kDayBenchFloraTypes, position, true);
        if (placed && placed->QueryInterface(kVYRFloraOccupantIID, plant.AsPPVoid()) && plant)
        {
            // Ages from 0 to 299 days: plant 100 gives 700 % 300 = 100. The dates are set back
            // from the first day, which is also what DayBenchFloraLived compares with.
            const Uint32 age = k * 7 % 300;
            plant->SetPlantedDay(firstDay - age);
            plant->SetLastSeedDay(firstDay - age);
        }
    }
    // The plantings' notices belong to the set-up, not to the first day.
    messages->ProcessQueue(1000000);
    // The two city messages follow when the lots, pipes, plants and flora are in place, and the
    // city counts as established last, just before the timed days.
    send(kVYRMessagePostCityInit, nullptr);
    send(kVYRMessageConnectionsReady, nullptr);
    driver->SetCityEstablished(true);
    // One plain grid for each grid the simulators keep, taken after Init, when the simulators have
    // made theirs.
    std::vector<std::vector<Sint32>> plain;
    DayBenchAddGrid<Sint8>(plain, aura->GetAuraGrid());
    DayBenchAddGrid<Sint8>(plain, aura->GetSmoothedGrid());
    DayBenchAddGrid<Sint8>(plain, aura->GetTransientGrid());
    DayBenchAddGrid<Sint8>(plain, aura->GetLotAuraGrid());
    DayBenchAddGrid<Sint8>(plain, aura->GetLocalEffectGrid());
    DayBenchAddGrid<Sint16>(plain, aura->GetBuildingEffectGrid());
    DayBenchAddGrid<Sint16>(plain, aura->GetParkEffectGrid());
    DayBenchAddGrid<Sint16>(plain, aura->GetServiceEffectGrid());
    for (const auto& entry : aura->GetDepartmentGrids())
        DayBenchAddGrid<Sint16>(plain, entry.second.get());
    // If the cast does not fit, it gives null, and DayBenchAddGrid then adds nothing.
    DayBenchAddGrid<Uint8>(plain, dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid()));
    DayBenchAddGrid<Uint8>(plain, crime->GetCrimeEffectGrid());
    DayBenchAddGrid<Uint8>(plain, fire->GetCoverageGrid());
    for (Uint32 w = 0; w < 3; ++w)
    {
        // The distance grid is asked for by wealth, 1 to 3, while the other three count from 0.
        DayBenchAddGrid<Uint8>(plain, residential->GetDistanceGrid(w + 1));
        DayBenchAddGrid<Uint16>(plain, residential->GetResidentGrid(w));
        DayBenchAddGrid<Float32>(plain, residential->GetQuotientGrid(true, w));
        DayBenchAddGrid<Float32>(plain, residential->GetQuotientGrid(false, w));
    }
    DayBenchAddGrid<Uint8>(plain, residential->GetAgeGrid());
    for (cVYRResidentialService* service :
         {&residential->GetEducation(), &residential->GetHealth()})
    {
        for (Uint32 type = 0; type < service->GetKind().types.size(); ++type)
            DayBenchAddGrid<Uint8>(plain, service->GetCoverageGrid(type));
        DayBenchAddGrid<Float32>(plain, service->GetServiceGrid());
    }
    DayBenchAddGrid<Uint8>(plain, power->GetPowerGrid());
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        DayBenchAddGrid<Sint16>(plain, pollution->GetEmissionGrid(kind));
        DayBenchAddGrid<Sint16>(plain, pollution->GetStoredPollutionGrid(kind));
    }
    // The power demand, a cell each.
    plain.emplace_back(static_cast<size_t>(kBudgetBenchCells) * kBudgetBenchCells);
    DayBenchAddGrid<Uint8>(plain, plumbing->GetWaterMap());
    // The plumbing simulator's cell flags and its work grid, a cell each.
    plain.emplace_back(static_cast<size_t>(kBudgetBenchCells) * kBudgetBenchCells);
    plain.emplace_back(static_cast<size_t>(kBudgetBenchCells) * kBudgetBenchCells);
    DayBenchAddGrid<Uint8>(plain, development->GetBuildingGrid());
    DayBenchAddGrid<Sint8>(plain, zoneGrid);
    std::vector<cVYRGrowthDeveloper*> developers;
    // A developer that is missing is passed over here; the comparison of the counts after the run
    // then reports it.
    for (Uint32 key : kDayBenchHomeDevelopers)
        if (auto* developer = dynamic_cast<cVYRGrowthDeveloper*>(development->GetDeveloper(key)))
        {
            developers.push_back(developer);
            DayBenchAddGrid<Uint8>(plain, developer->GetZonedCellsGrid());
            DayBenchAddGrid<Sint16>(plain, developer->GetWorkingDesirabilityGrid());
            DayBenchAddGrid<Sint16>(plain, developer->GetDesirabilityGrid());
            DayBenchAddGrid<Sint16>(plain, developer->GetPopulationGrid());
            DayBenchAddGrid<Uint16>(plain, developer->GetExistingCapacityGrid());
            DayBenchAddGrid<Uint16>(plain, developer->GetMaximumCapacityGrid());
        }
    // The flora, whose life the monthly pass walks, a cell each.
    plain.emplace_back(static_cast<size_t>(kBudgetBenchCells) * kBudgetBenchCells);
    Sint64 sum = 0;
    // Unlike the other benchmarks this one adds up times from the thread's clock.
    sPairedTimes times;
    // Each simulated day's time; a frame that finishes two days counts half for each.
    std::vector<cThreadClock::time_point> dayTimes;
    Uint64 days = 0;
    Uint32 frames = 0;
    bool stalled = false;
    for (auto _ : state)
    {
        // A year of the simulator's own days, whatever the frames a day takes, so that every
        // repetition does the same work.
        const Uint32 yearStart = driver->GetDayNumber();
        // Counts from the day on which this iteration began. A frame can finish more than one day,
        // so the year may end a little past 365. Once stalled, the loop gives up for good.
        while (!stalled && driver->GetDayNumber() - yearStart < kDayBenchDays)
        {
            const Uint32 today = driver->GetDayNumber();
            const auto start = cThreadClock::now();
            // Frames until the next day has begun and been delivered.
            Uint32 frame = 0;
            // Ends as soon as the day number changes, or at the frame limit if it does not.
            for (; frame < kDayBenchMostFrames && driver->GetDayNumber() == today; ++frame)
            {
                // Ten seconds pass before the driver is called, so that it finds time to spend;
                // the queue is then worked off, so that the day's time includes the handlers of
                // the messages it caused.
                clock.now += 10000000000ull;
                driver->OnIdle(0);
                messages->ProcessQueue(1000000);
            }
            const auto middle = cThreadClock::now();
            // Zero only if the frame limit was reached with the day unchanged, which is the stall
            // reported later.
            const Uint32 passed = driver->GetDayNumber() - today;
            stalled = passed == 0;
            frames += frame;
            // Runs once for each day that passed: a frame that finished two days enters half its
            // time twice and has two plain passes set against it, so both sides stay per day.
            for (Uint32 day = 0; day < passed; ++day)
            {
                dayTimes.push_back((middle - start) / passed);
                const auto before = cThreadClock::now();
                sum += DayBenchPlainPass(plain);
                times.reference += cThreadClock::now() - before;
            }
            times.ours += middle - start;
            days += passed;
        }
    }
    std::sort(dayTimes.begin(), dayTimes.end(), std::greater<>());
    const size_t counted = std::min(dayTimes.size(), kDayBenchBusiest);
    // Median of the busiest days, sorted from the longest. With ten of them it is the mean of
    // entries 4 and 5; with an odd count both indexes meet on the middle one. No days at all give
    // zero.
    const cThreadClock::time_point busiest =
        counted == 0 ? cThreadClock::time_point{}
                     : (dayTimes[(counted - 1) / 2] + dayTimes[counted / 2]) / 2;
    benchmark::DoNotOptimize(sum);
    // A simulator that found nothing to do would make the day look cheap, so each has to show a
    // result of its work. The first failed condition names the error, and the stall comes first
    // because it would explain the others.
    if (stalled)
        state.SkipWithError("the driver finished no day within the frames allowed");
    else if (residential->GetPopulation() == 0 || residential->GetSchoolBuildingCount() == 0 ||
             residential->GetHealth().GetResidentsNear() == 0)
        state.SkipWithError("the residents' pass had nothing to do");
    else if (power->GetCapacity() == 0 || power->GetPoweredConsumerCellCount() == 0)
        state.SkipWithError("the power simulator had no work");
    else if (plumbing->GetWaterProduction() == 0 || plumbing->GetWateredBuildingCount() == 0 ||
             plumbing->GetUnwateredBuildingCount() == 0)
        state.SkipWithError("the plumbing simulator had no work");
    else if (!DayBenchPolluted(*pollution))
        state.SkipWithError("the pollution simulator had no work");
    else if (!DayBenchFloraLived(*occupants, kDayBenchFlora, firstDay))
        state.SkipWithError("the flora simulator had no work");
    else if (developers.size() != std::size(kDayBenchHomeDevelopers) ||
             !DayBenchDeveloped(developers, tracts->GetStatistics()))
        state.SkipWithError("the development simulator had no work");
    // The plain side's average for one day, against which the busiest day is set.
    const double referenceNs = std::chrono::duration<double, std::nano>(times.reference).count() /
                               static_cast<double>(days);
    state.counters["busiest_day_ratio"] =
        std::chrono::duration<double, std::nano>(busiest).count() / referenceNs;
    state.counters["busiest_day_ms"] = std::chrono::duration<double, std::milli>(busiest).count();
    state.counters["days"] = static_cast<double>(days);
    state.counters["frames_per_day"] = static_cast<double>(frames) / static_cast<double>(days);
    state.SetItemsProcessed(static_cast<Sint64>(days));
    times.Report(state);
    // Last started, first stopped: the flora goes first and the driver last, so a simulator can
    // still reach those that were there before it.
    for (auto it = started.rbegin(); it != started.rend(); ++it)
        (*it)->Shutdown();
    // Messages queued by the shutdowns are delivered while their receivers still exist.
    messages->ProcessQueue(1000000);
    for (const auto& pipe : pipes)
        pipe->Shutdown();
    // The types and the catalogue are the program's.
    cVYRFloraSimulator::UnloadFloraTypes(nullptr);
    cVYRBuildingCatalogue::Get().Clear();
    cVYRBuildingCatalogue::Get().GetTriedSites().clear();
    occupants->Shutdown();
    messages->ProcessQueue(1000000);
    // The lots are released while the cache and the city are still in place.
    lots.lots.clear();
    lots.towerLots.clear();
    lots.of.clear();
    lots.zoned.clear();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
    messages->Shutdown();
    frameWork.RemoveSystemService(messages);
    // The global pointer is cleared before the local frame work it points to is destroyed at the
    // end of the function.
    KWSetFrameWork(nullptr);
    VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
}
// The goal is a ratio within 10, averaged over the year's days; ours_ms and reference_ms are per
// year of days.
BENCHMARK(BM_OneDayOfEverySimulatorOverAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
