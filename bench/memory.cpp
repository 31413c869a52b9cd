#include "util/PXMemory.h"
#include "util/cPXSmallBlockAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int kBlocks = 512;

// A fixed mix of request sizes, mostly small object sizes with some buffers beyond the largest
// class, and an order of release that is not the order of allocation.
struct cWorkload
{
    std::vector<std::size_t> sizes;
    std::vector<int> releaseOrder;

    cWorkload()
    {
        unsigned state = 12345;
        auto next = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        for (int i = 0; i < kBlocks; ++i)
        {
            const unsigned pick = next() % 100;
            sizes.push_back(pick < 70   ? 8 + next() % 120
                            : pick < 95 ? 128 + next() % 1900
                                        : 2048 + next() % 6000);
            releaseOrder.push_back(i);
        }
        for (int i = kBlocks - 1; i > 0; --i)
            std::swap(releaseOrder[i], releaseOrder[next() % (i + 1)]);
    }
};

const cWorkload& Workload()
{
    static const cWorkload workload;
    return workload;
}

template <typename Allocate, typename Release>
void RunMix(Allocate allocate, Release release)
{
    const cWorkload& work = Workload();
    void* blocks[kBlocks];
    for (int i = 0; i < kBlocks; ++i)
    {
        blocks[i] = allocate(work.sizes[i]);
        *static_cast<volatile char*>(blocks[i]) = 1;
    }
    benchmark::ClobberMemory();
    for (const int i : work.releaseOrder)
        release(blocks[i]);
}

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both paths run in every iteration, so the ratio compares them under the same conditions.
template <typename Allocate, typename Release>
void CompareWithMalloc(benchmark::State& state, Allocate allocate, Release release)
{
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        ours += SecondsOf([&] { RunMix(allocate, release); });
        reference += SecondsOf([] { RunMix(std::malloc, std::free); });
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * 2);
    state.counters["ours_ns_per_pair"] = ours * 1e9 / (state.iterations() * kBlocks);
    state.counters["malloc_ns_per_pair"] = reference * 1e9 / (state.iterations() * kBlocks);
    state.counters["ratio_to_malloc"] = ours / reference;
}

void BM_PXAllocVersusMalloc(benchmark::State& state)
{
    CompareWithMalloc(state, PXAlloc, PXFree);
}

// The size-class path itself, whatever the program-wide functions choose in this build.
void BM_PooledAllocatorVersusMalloc(benchmark::State& state)
{
    cPXSmallBlockAllocator allocator(PXBlockSource::kPooled);
    CompareWithMalloc(
        state, [&](std::size_t bytes) { return allocator.Allocate(bytes); },
        [&](void* block) { allocator.Free(block); });
}

} // namespace

BENCHMARK(BM_PXAllocVersusMalloc);
BENCHMARK(BM_PooledAllocatorVersusMalloc);

BENCHMARK_MAIN();
