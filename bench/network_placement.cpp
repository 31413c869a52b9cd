// The placement of networks. Each pair is timed in the same run; the counters give both times
// per iteration and the ratio (ours over the reference).
#include "bench/support/PairedTimes.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
#include <vector>

namespace
{

using cPlacementClock = std::chrono::steady_clock;

// --- Preview solve of a drag ---------------------------------------------------------------

constexpr Sint32 kPlacementDragCells = 100;

// A tool over a flat city of its own size, without terrain or occupants.
class cBenchPlacementTool final : public cVYRNetworkPlacementTool
{
public:
    explicit cBenchPlacementTool(Uint32 cells) : cVYRNetworkPlacementTool(0)
    {
        Init();
        mCellsX = mCellsZ = cells;
        mVerticesX = mVerticesZ = cells + 1;
    }
};

// A preview solve of a straight 100-cell road on flat ground, as each cell the pointer crosses
// asks for, against filling a map with the same records and looking up each cell's 5x5
// neighbourhood in it.
void BM_PreviewSolveOfStraightDrag(benchmark::State& state)
{
    cKWRefPtr<cBenchPlacementTool> tool(new cBenchPlacementTool(256));
    const std::vector<VYRNetworkCell> points = {{10, 10}, {10 + kPlacementDragCells - 1, 10}};
    std::unordered_map<Uint32, VYRNetworkCellRecord> reference;
    sPairedTimes times;
    Uint64 found = 0;
    for (auto _ : state)
    {
        cPlacementClock::time_point start = cPlacementClock::now();
        tool->Reset();
        tool->SetDragPoints(points);
        tool->SolveAndBuild(false, true, false, 0);
        times.ours += cPlacementClock::now() - start;

        start = cPlacementClock::now();
        reference.clear();
        for (Sint32 i = 0; i < kPlacementDragCells; ++i)
        {
            VYRNetworkCellRecord& record = reference[VYRPackCellKey(10 + i, 10)];
            record.x = static_cast<Uint32>(10 + i);
            record.z = 10;
        }
        for (Sint32 i = 0; i < kPlacementDragCells; ++i)
            for (Sint32 dz = -2; dz <= 2; ++dz)
                for (Sint32 dx = -2; dx <= 2; ++dx)
                    found += reference.count(VYRPackCellKey(10 + i + dx, 10 + dz));
        times.reference += cPlacementClock::now() - start;
    }
    benchmark::DoNotOptimize(found);
    if (tool->GetSolvedCount() != kPlacementDragCells)
        state.SkipWithError("the drag was not solved whole");
    times.Report(state);
}
BENCHMARK(BM_PreviewSolveOfStraightDrag)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
