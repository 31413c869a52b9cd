// Network pieces come from a pool of their own. Each pair is timed in the same run; the counters
// give both times per iteration and the ratio (ours over the reference).
#include "bench/support/PairedTimes.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"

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

namespace
{

constexpr Uint32 kTubePieces = 10000;

// The tubes of straight pipes in their four turns, against the same points moved by each piece's
// matrix in a plain loop.
void BM_PipeTubeGeometry(benchmark::State& state)
{
    std::vector<cKWRefPtr<cVYRPipeOccupant>> pipes(kTubePieces);
    Float32 corners[4][3];
    for (Uint32 i = 0; i < kTubePieces; ++i)
    {
        pipes[i] = new cVYRPipeOccupant();
        _BenchCorners(i, corners);
        pipes[i]->InitWithCorners(corners);
        pipes[i]->SetPieceShape(kVYRUndergroundShapeStraight, i % 4);
        pipes[i]->UpdateModelTransform();
    }
    const cVYRTubeDescriptor& tube = *pipes[0]->GetTubeDescriptor();
    std::vector<VYRUndergroundVertexList> reference(kTubePieces);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (const cKWRefPtr<cVYRPipeOccupant>& pipe : pipes)
            pipe->BuildTubeMesh(pipe->GetRotation(), false, false);
        const cClock::time_point middle = cClock::now();
        for (Uint32 i = 0; i < kTubePieces; ++i)
        {
            const Float32(&m)[4][4] = pipes[i]->GetModelMatrix();
            VYRUndergroundVertexList& list = reference[i];
            list.clear();
            for (Uint32 p = 0; p < tube.straightCount; ++p)
            {
                const VYRNetworkVertex& point = tube.straightPoints[p];
                VYRNetworkVertex vertex = point;
                vertex.x = m[0][0] * point.x + m[0][1] * point.y + m[0][2] * point.z + m[0][3];
                vertex.y = m[1][0] * point.x + m[1][1] * point.y + m[1][2] * point.z + m[1][3];
                vertex.z = m[2][0] * point.x + m[2][1] * point.y + m[2][2] * point.z + m[2][3];
                list.push_back(vertex);
            }
        }
        benchmark::DoNotOptimize(reference.data());
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    for (const cKWRefPtr<cVYRPipeOccupant>& pipe : pipes)
        pipe->Shutdown();
    times.Report(state);
}
BENCHMARK(BM_PipeTubeGeometry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
