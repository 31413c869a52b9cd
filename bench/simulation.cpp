// The driver's simulation events: one NewDay handed to 50 subscribers through the driver's
// event delivery, against a plain loop of virtual DoMessage calls on the same targets.
#include "bench/support/OpaqueDelivery.h"
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRZurGrid.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/driver/cVYRZurEventTable.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
        for (int i = 0; i < kSpreads; ++i)
            VYRGridAddRadial(rows, kSide, kSide, (i * 37) % kSide, (i * 91) % kSide, kRadius, 3.0f,
                             0.0f);
        const auto middle = std::chrono::steady_clock::now();
        const Float32 slope = 3.0f / kRadius;
        for (int i = 0; i < kSpreads; ++i)
        {
            const Sint32 x = (i * 37) % kSide;
            const Sint32 z = (i * 91) % kSide;
            for (Sint32 a = std::max(x - 8, 0); a <= std::min(x + 8, kSide - 1); ++a)
                for (Sint32 b = std::max(z - 8, 0); b <= std::min(z + 8, kSide - 1); ++b)
                {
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
        for (Sint32 x = 0; x < kSide; ++x)
            for (Sint32 z = 0; z < kSide; ++z)
            {
                Sint32 d = source->GetCellValue(x, z) == 15 ? 0 : 255;
                if (x > 0)
                    d = std::min<Sint32>(d, plain[(x - 1) * kSide + z] + 1);
                if (z > 0)
                    d = std::min<Sint32>(d, plain[x * kSide + z - 1] + 1);
                plain[x * kSide + z] = static_cast<Uint8>(d);
            }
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
    source.Reset();
    field.Reset();
    ClearVYRCity(city);
}
BENCHMARK(BM_DistanceField)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
