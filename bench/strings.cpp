/*
 * Measures the time per call of cPXString::Sprintf against snprintf followed by a copy into a
 * std::string, over integer, text and floating-point formats. Each registered case instantiates
 * one template, which sums the two sides' times separately while the loop runs, then compares the
 * final texts and reports nanoseconds per call with their ratio.
 */
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

// Spreads each pair of clock readings over 64 calls, so that their cost hardly enters the time of
// one.
constexpr int kBatch = 64;

// Times cPXString::Sprintf and snprintf (into a buffer, then into a kept string, as a string
// object holds its text) on the same format and arguments, in alternating batches.
template <typename... Args>
void _SprintfAgainstSnprintf(benchmark::State& state, const char* format, Args... args)
{
    using Clock = std::chrono::steady_clock;
    cPXString ours;
    std::string reference;
    char buffer[512];
    Clock::duration oursTime{};
    Clock::duration referenceTime{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            ours.Sprintf(format, args...);
            benchmark::DoNotOptimize(ours.ToChar());
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
            // snprintf returns the length the whole text needs, even when it is cut, so n fits the
            // buffer only below 512; the longest case, 1.5e300 as %.0f, needs 301.
            reference.assign(buffer, static_cast<size_t>(n));
            benchmark::DoNotOptimize(reference.data());
        }
        oursTime += middle - start;
        referenceTime += Clock::now() - middle;
    }
    // Every call gets the same arguments, so the last text of each side stands for the rest.
    if (ours.str() != reference)
        state.SkipWithError("the outputs differ");
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / calls;
    const double referenceNs =
        std::chrono::duration<double, std::nano>(referenceTime).count() / calls;
    state.counters["ours_ns"] = oursNs;
    state.counters["snprintf_ns"] = referenceNs;
    // Below 1 when Sprintf is the faster side.
    state.counters["ratio"] = oursNs / referenceNs;
}

} // namespace

BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, int, "%d", 123456);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, hex, "Missing lot configuration 0x%08x\n", 0x1f2e3d4cu);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, text_and_int, "[%s, line %d] %s()", "script.lua", 42,
                  "OnTick");
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, colour, "Color: R:%d G:%d B:%d", 255, 128, 7);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, fixed, "(%d,%.2f) ", 17, 3.14159265);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, general, "%g, ", 0.000123456789);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, round_trip, "%.17g", 2.0 / 3.0);
BENCHMARK_CAPTURE(_SprintfAgainstSnprintf, large_fixed, "%.0f", 1.5e300);

BENCHMARK_MAIN();
