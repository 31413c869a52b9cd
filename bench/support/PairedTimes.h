#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The time of our side and of its reference, summed over a run, reported per iteration in
// milliseconds with their ratio.
struct sPairedTimes
{
    std::chrono::steady_clock::duration ours{};
    std::chrono::steady_clock::duration reference{};

    void Report(benchmark::State& state) const
    {
        const double ns = std::chrono::duration<double, std::nano>(ours).count();
        const double referenceNs = std::chrono::duration<double, std::nano>(reference).count();
        state.counters["ours_ms"] = ns / 1e6 / state.iterations();
        state.counters["reference_ms"] = referenceNs / 1e6 / state.iterations();
        state.counters["ratio"] = ns / referenceNs;
    }
};
