// Network pieces come from a pool of their own. Each pair is timed in the same run; the counters
// give both times per iteration and the ratio (ours over the reference).
#include "bench/support/PairedTimes.h"
#include "networks/occupants/cVYRNetworkOccupant.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Uint32 kPieces = 100000;

// The same piece from the program allocator: a class built on the piece, a word larger, is not
// pooled.
class cHeapNetworkPiece final : public cVYRNetworkOccupant
{
    Uint64 mPad = 0;
};

void _BenchCorners(Uint32 i, Float32 (&corners)[4][3])
{
    const Float32 x = 16.0f * (i % 256), z = 16.0f * (i / 256);
    const Float32 cell[4][3] = {{x, 0, z}, {x, 0, z + 16}, {x + 16, 0, z + 16}, {x + 16, 0, z}};
    std::memcpy(corners, cell, sizeof(cell));
}

// Whole pieces made, initialised and released, from the pool against the program allocator.
void BM_PiecesMadeInitialisedAndReleased(benchmark::State& state)
{
    std::vector<cIVYRNetworkOccupant*> pieces(kPieces);
    Float32 corners[4][3];
    sPairedTimes times;
    const auto run = [&](auto make)
    {
        const cClock::time_point start = cClock::now();
        for (Uint32 i = 0; i < kPieces; ++i)
        {
            cIVYRNetworkOccupant* piece = make();
            piece->AddRef();
            _BenchCorners(i, corners);
            piece->InitWithCorners(corners);
            pieces[i] = piece;
        }
        for (cIVYRNetworkOccupant* piece : pieces)
            piece->Release();
        return cClock::now() - start;
    };
    for (auto _ : state)
    {
        times.ours +=
            run([] { return static_cast<cIVYRNetworkOccupant*>(new cVYRNetworkOccupant()); });
        times.reference +=
            run([] { return static_cast<cIVYRNetworkOccupant*>(new cHeapNetworkPiece()); });
    }
    state.counters["heap_bytes"] = sizeof(cHeapNetworkPiece);
    state.counters["pool_bytes"] = sizeof(cVYRNetworkOccupant);
    times.Report(state);
}
BENCHMARK(BM_PiecesMadeInitialisedAndReleased)->Unit(benchmark::kMillisecond);

// The blocks alone: the pieces' pool against the program allocator for the same size.
void BM_PieceBlocks(benchmark::State& state)
{
    std::vector<void*> blocks(kPieces);
    cPXFixedSizePool& pool = cVYRNetworkOccupant::GetPool();
    constexpr size_t kBytes = sizeof(cVYRNetworkOccupant);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (void*& block : blocks)
            block = pool.AllocateSized(kBytes);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            pool.FreeSized(block, kBytes);
        const cClock::time_point middle = cClock::now();
        for (void*& block : blocks)
            block = ::operator new(kBytes);
        benchmark::DoNotOptimize(blocks.data());
        for (void* block : blocks)
            ::operator delete(block);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_PieceBlocks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
