#include "simulation/frame/cVYRZurTimeSlice.h"
#include "support/PairedTimes.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

constexpr Uint32 kSliceItems = 10000000;

// A trivial work item: one step of a xorshift generator summed, a short chain of dependent
// operations the compiler can neither fold nor drop (the sums are compared).
struct sSliceWork
{
    Uint32 next = 0;
    Uint64 state = 0x9e3779b97f4a7c15ull;
    Uint64 sum = 0;

    bool Take()
    {
        if (next == kSliceItems)
            return false;
        ++next;
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        sum += state * 0x2545f4914f6cdd1dull;
        return true;
    }
};

// Slices as the driver grants them to idle work: a third of a 15 ms frame.
constexpr Sint32 kSliceMilliseconds = 5;

// 10 million items through the time-sliced loop, slice after slice from where the last one
// stopped, against the same items in a plain loop. The loop's tuning is warmed up first, as a
// running city's has long been.
void _TimeSlicedLoopAgainstPlainLoop(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // The cycle counter here counts nanoseconds.
    VYRSetZurCyclesPerMillisecond(1000000.0f);
    cVYRZurTimeSliceTuning tuning;
    for (int slices = 0; tuning.step > 1 && slices < 1000; ++slices)
    {
        sSliceWork warmUp;
        VYRRunZurTimeSlice(1, tuning, [&warmUp] { return warmUp.Take(); });
    }
    sPairedTimes times;
    Uint64 slicedSum = 0;
    Uint64 plainSum = 0;
    for (auto _ : state)
    {
        sSliceWork sliced;
        const Clock::time_point start = Clock::now();
        while (!VYRRunZurTimeSlice(kSliceMilliseconds, tuning, [&sliced] { return sliced.Take(); }))
        {
        }
        const Clock::time_point middle = Clock::now();
        sSliceWork plain;
        while (plain.Take())
        {
        }
        times.ours += middle - start;
        times.reference += Clock::now() - middle;
        slicedSum = sliced.sum;
        plainSum = plain.sum;
        benchmark::DoNotOptimize(slicedSum);
        benchmark::DoNotOptimize(plainSum);
    }
    if (slicedSum != plainSum)
        state.SkipWithError("the loops differ");
    state.counters["step"] = tuning.step;
    times.Report(state);
}

} // namespace

BENCHMARK(_TimeSlicedLoopAgainstPlainLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
