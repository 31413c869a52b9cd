// The driver's simulation events: one NewDay handed to 50 subscribers through the driver's
// event delivery, against a plain loop of virtual DoMessage calls on the same targets.
#include "bench/support/OpaqueDelivery.h"
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/driver/cVYRZurEventTable.h"
#include "simulation/protection/cVYRProtectionSimulator.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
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
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override { return --mRefs; }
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
    const Uint32 budget = 0xffffffffu;
    const cVYRZurEventTable::sPass pass{timer, budget, false};
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewDay);
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int day = 0; day < kDays; ++day)
        {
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
        times.ours += middle - start;
        times.reference += end - middle;
    }
    benchmark::DoNotOptimize(subscribers.front()->mDays);
    benchmark::DoNotOptimize(subscribers.front()->mTable[0]);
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
constexpr Sint32 kBenchStations = 200;
constexpr Sint32 kBenchMonthDays = 30;

// A protection service whose stations cover what the table says.
class cBenchProtection final : public cVYRProtectionSimulator
{
public:
    cBenchProtection()
    {
        mCellSize = 2;
        mPassesPerCycle = 50;
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++mRefs; }
    Uint32 Release() override { return mRefs > 0 ? --mRefs : 0; }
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
        city->SetCitySize(kBenchCoverageCells * 32.0f, kBenchCoverageCells * 32.0f);
        SetVYRCity(city.get());
        service.Start();
        std::mt19937 rng(11);
        std::uniform_real_distribution<Float32> where(0.0f, kBenchCoverageCells * 32.0f);
        for (Sint32 i = 0; i < kBenchStations; ++i)
        {
            cKWRefPtr<cVYRBuildingOccupant> station(new cVYRBuildingOccupant());
            VYRCoverageInfo info;
            info.x = where(rng);
            info.z = where(rng);
            info.radius = 256.0f;
            info.centreValue = 120;
            info.edgeValue = 20;
            service.coverage[station.get()] = info;
            records.push_back(info);
            service.OccupantInserted(station.get());
            stations.push_back(station);
        }
    }
    ~sBenchFireCity()
    {
        service.Stop();
        ClearVYRCity(city.get());
    }

    cKWRefPtr<cVYRCity> city;
    cBenchProtection service;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> stations;
    std::vector<VYRCoverageInfo> records;
};

// The radial spread written out: centre falling to edge at the radius, rounded and saturated.
void BenchAddRadial(std::vector<Sint16>& cells, const VYRCoverageInfo& info, Float32 factor)
{
    const Sint32 cx = static_cast<Sint32>(info.x * factor);
    const Sint32 cz = static_cast<Sint32>(info.z * factor);
    const Float32 radius = info.radius * factor;
    const Sint32 reach = static_cast<Sint32>(std::ceil(radius));
    const Float32 slope = static_cast<Float32>(info.centreValue - info.edgeValue) / radius;
    for (Sint32 x = std::max(cx - reach, 0); x <= std::min(cx + reach, kBenchCoverageCells - 1);
         ++x)
        for (Sint32 z = std::max(cz - reach, 0); z <= std::min(cz + reach, kBenchCoverageCells - 1);
             ++z)
        {
            const Float32 d =
                std::hypot(static_cast<Float32>(x - cx), static_cast<Float32>(z - cz));
            if (d >= radius)
                continue;
            Sint16& cell = cells[static_cast<size_t>(x * kBenchCoverageCells + z)];
            const Sint32 sum =
                cell + static_cast<Sint32>(std::nearbyint(info.centreValue - d * slope));
            cell = static_cast<Sint16>(std::clamp(sum, -32768, 32767));
        }
}

void BM_FireCoverageRebuild(benchmark::State& state)
{
    sBenchFireCity fire;
    const Float32 factor = fire.service.GetAccumulationGrid()->GetInverseCellWorldSizeX();
    std::vector<Sint16> plain(static_cast<size_t>(kBenchCoverageCells * kBenchCoverageCells));
    sPairedTimes times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fire.service.RebuildAccumulation();
        const auto middle = std::chrono::steady_clock::now();
        std::fill(plain.begin(), plain.end(), Sint16(0));
        for (const VYRCoverageInfo& info : fire.records)
            BenchAddRadial(plain, info, factor);
        const auto end = std::chrono::steady_clock::now();
        times.ours += middle - start;
        times.reference += end - middle;
        benchmark::DoNotOptimize(plain.data());
    }
    benchmark::DoNotOptimize(fire.service.GetAccumulationGrid()->GetCellValue(64, 64));
    times.Report(state);
}
BENCHMARK(BM_FireCoverageRebuild);

void BM_FireDailySlicesOfAMonth(benchmark::State& state)
{
    sBenchFireCity fire;
    cIVYRZurGridSint16& accumulation = *fire.service.GetAccumulationGrid();
    std::vector<Sint16> plain(static_cast<size_t>(kBenchCoverageCells * kBenchCoverageCells));
    for (Sint32 x = 0; x < kBenchCoverageCells; ++x)
        for (Sint32 z = 0; z < kBenchCoverageCells; ++z)
            plain[static_cast<size_t>(x * kBenchCoverageCells + z)] =
                accumulation.GetCellValue(x, z);
    std::vector<Uint8> published(plain.size());
    const size_t cells = static_cast<size_t>(fire.service.GetCellsPerDay()) * kBenchMonthDays;
    sPairedTimes times;
    Uint32 day = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (Sint32 i = 0; i < kBenchMonthDays; ++i)
            fire.service.OnNewDay(++day);
        const auto middle = std::chrono::steady_clock::now();
        for (size_t i = 0; i < cells; ++i)
        {
            const size_t cell = (i * 7919) % plain.size();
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

} // namespace
BENCHMARK_MAIN();
