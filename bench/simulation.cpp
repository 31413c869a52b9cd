// The driver's simulation events: one NewDay handed to 50 subscribers through the driver's
// event delivery, against a plain loop of virtual DoMessage calls on the same targets.
#include "bench/support/OpaqueDelivery.h"
#include "bench/support/PairedTimes.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/driver/cVYRZurEventTable.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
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

} // namespace
BENCHMARK_MAIN();
