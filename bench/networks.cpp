// Network pieces come from a pool of their own. Each pair is timed in the same run; the counters
// give both times per iteration and the ratio (ours over the reference).
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
// Both piece benchmarks bring this many pieces or blocks to life before they give the first one
// back, so an allocator cannot get by with reusing a single block over and over.
constexpr Uint32 kPieces = 100000;

// The same piece from the program allocator: a class built on the piece, a word larger, is not
// pooled.
class cHeapNetworkPiece final : public cVYRNetworkOccupant
{
    [[maybe_unused]] Uint64 mPad = 0;
};

// Gives piece i a 16-unit cell of its own on the ground plane, 256 cells to a row, with the
// corners listed in order round the cell. For i = 300, x = 16 * 44 = 704 and z = 16 * 1 = 16, so
// the corners run (704, 16), (704, 32), (720, 32), (720, 16) in x and z.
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
    // One generic body serves both sides, so they differ only in what make allocates. The corner
    // arithmetic and the InitWithCorners calls are timed on both, which pulls the ratio towards 1;
    // BM_PieceBlocks leaves that work out.
    const auto run = [&](auto make)
    {
        const cClock::time_point start = cClock::now();
        for (Uint32 i = 0; i < kPieces; ++i)
        {
            cIVYRNetworkOccupant* piece = make();
            // Takes the one reference that the Release in the second loop gives back.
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
    // The library's own time per iteration spans both sides, so the comparison has to be read from
    // the counters.
    times.Report(state);
}
BENCHMARK(BM_PiecesMadeInitialisedAndReleased)->Unit(benchmark::kMillisecond);

// The blocks alone: the pieces' pool against the program allocator for the same size.
void BM_PieceBlocks(benchmark::State& state)
{
    std::vector<void*> blocks(kPieces);
    cPXFixedSizePool& pool = cVYRNetworkOccupant::GetPool();
    // Raw storage only: no constructor runs on these blocks. The same size goes to AllocateSized
    // and FreeSized, so a block goes back under the size it was asked for with.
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
        // One clock reading ends our side and starts the reference, so nothing falls between the
        // two.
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
        // The turn cycles through 0 to 3, which gives each of the four 2,500 pipes.
        pipes[i]->SetPieceShape(kVYRUndergroundShapeStraight, i % 4);
        // The reference loop reads the model matrix directly, so it is brought up to date here,
        // once the corners and the turn are set and before any timing.
        pipes[i]->UpdateModelTransform();
    }
    // Every pipe was given the same straight shape, so the first one's descriptor supplies the
    // reference points for all of them.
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
            // The lists outlive the pass; without this the points of each pass would pile up
            // behind those of the last.
            list.clear();
            for (Uint32 p = 0; p < tube.straightCount; ++p)
            {
                const VYRNetworkVertex& point = tube.straightPoints[p];
                // Copying the whole vertex first carries over the fields that the move leaves
                // alone. The sums below read from point and not from the copy, because y and z
                // still need the old x.
                VYRNetworkVertex vertex = point;
                // The matrix is used as rows times a column, with the translation in the fourth
                // column. The fourth row is not read, so the transform is taken to be affine.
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

namespace
{

constexpr Uint32 kWireBenchSpans = 10000;

// The wires of 10,000 spans, sag and points, against a plain loop that evaluates the same
// Bezier points from control points it works out in line.
void BM_PowerWireCurves(benchmark::State& state)
{
    using sPoint = cVYRPowerPoleOccupant::sPoint;
    std::vector<sPoint> from(kWireBenchSpans), to(kWireBenchSpans);
    // Twenty span lengths in rotation: 16 to 320 units across, each with a rise of 7 and 4.8 units
    // along z. That makes them about 18.1 to 320.1 long, so both the capped and the uncapped sag
    // are covered.
    for (Uint32 i = 0; i < kWireBenchSpans; ++i)
    {
        from[i] = {16.0f * (i % 100), 31.7f, 16.0f * (i / 100)};
        to[i] = {from[i].x + 16.0f * (1 + i % 20), 38.7f, from[i].z + 4.8f};
    }
    // The result is dropped: the call is made here so that any cost of a first call stays out of
    // the timed loop.
    cVYRPowerPoleOccupant::GetWireTuning();
    // Room for 64 points a span. By the formula below the longest span, about 320.1 units, takes
    // 320.1 / 8 = 40 points.
    std::vector<sPoint> ours(kWireBenchSpans * 64), reference(kWireBenchSpans * 64);
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        size_t at = 0;
        for (Uint32 i = 0; i < kWireBenchSpans; ++i)
        {
            sPoint c1, c2;
            Uint32 count = 0;
            // Has to come first: it fills in the control points and the count that EvaluateWire
            // takes. The curves are packed end to end, so the count also moves the write position
            // on.
            cVYRPowerPoleOccupant::ComputeWireCurve(from[i], to[i], c1, c2, count);
            cVYRPowerPoleOccupant::EvaluateWire(from[i], c1, c2, to[i], &ours[at], count);
            at += count;
        }
        benchmark::DoNotOptimize(ours.data());
        const cClock::time_point middle = cClock::now();
        at = 0;
        for (Uint32 i = 0; i < kWireBenchSpans; ++i)
        {
            const sPoint p = from[i], q = to[i];
            const Float32 dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            const Float32 length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The control points sit this far either side of the middle and hang below the
            // straight line by drop. For a length of 100, spread is 10 and drop is 15 cut to 10,
            // so near is 0.4 and far is 0.6. The caps take hold from a length of 160 for spread
            // and about 82 for drop.
            const Float32 spread = std::min(0.1f * length, 16.0f);
            const Float32 drop = std::min(0.0015f * length * length, 10.0f);
            const Float32 near = (length * 0.5f - spread) / length;
            const Float32 far = (length * 0.5f + spread) / length;
            const sPoint c1{p.x + dx * near, p.y + dy * near - drop, p.z + dz * near};
            const sPoint c2{p.x + dx * far, p.y + dy * far - drop, p.z + dz * far};
            // The fraction is cut off, so a length of 100 gives 12 points. The floor of 5 also
            // keeps count - 1 below from being zero.
            const Uint32 count = static_cast<Uint32>(std::max(length / 8.0f, 5.0f));
            for (Uint32 k = 0; k < count; ++k)
            {
                // Runs from 0 to 1 with both ends included, so the first point is p and the last
                // is q.
                const Float32 t = static_cast<Float32>(k) / static_cast<Float32>(count - 1);
                const Float32 u = 1.0f - t;
                const Float32 a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u;
                const Float32 d = t * t * t;
                reference[at++] = {a * p.x + b * c1.x + c * c2.x + d * q.x,
                                   a * p.y + b * c1.y + c * c2.y + d * q.y,
                                   a * p.z + b * c1.z + c * c2.z + d * q.z};
            }
        }
        benchmark::DoNotOptimize(reference.data());
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_PowerWireCurves)->Unit(benchmark::kMillisecond);

constexpr Sint32 kPowerBenchCells = 200;
constexpr Sint32 kPowerBenchSide = 256;

// A city whose subsystems are whatever the benchmark puts in the array; slots not filled stay
// null. The pointers are plain and hold no reference, so the caller must keep each subsystem
// alive.
class cPowerBenchCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

// A committed straight 200-cell power line, against making the same poles and wires, linking
// them and putting them into the city directly.
void BM_CommittedPowerLine(benchmark::State& state)
{
    cKWRefPtr<cPowerBenchCity> city(new cPowerBenchCity());
    city->SetCitySize(kPowerBenchSide * 16.0f, kPowerBenchSide * 16.0f);
    // The casts check nothing at run time and rely on Create making a cVYROccupantManager.
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(kPowerBenchSide * 16.0f, kPowerBenchSide * 16.0f);
    occupants->Init();
    // The slot is filled before the city is made current and its subsystems are cached, so a
    // lookup from then on finds the manager.
    city->subsystems[kVYRSubsystemOccupantManager] = occupants;
    SetVYRCity(city);
    CacheCitySubsystems();
    cKWRefPtr<cVYRPowerLineNetworkTool> tool(new cVYRPowerLineNetworkTool());
    tool->Init();
    const std::vector<VYRNetworkCell> points = {{10, 10}, {10 + kPowerBenchCells - 1, 10}};
    const auto count = [&]()
    {
        cVYROccupantRefList list;
        const Sint32 minimum[2] = {0, 0};
        const Sint32 maximum[2] = {kPowerBenchSide - 1, kPowerBenchSide - 1};
        occupants->GetOccupantsInCellRect(list, minimum, maximum, nullptr, 0xffffffff);
        return list.size();
    };
    // Runs after each side and outside both timings, so each build starts without the other's
    // poles and wires.
    const auto clear = [&]()
    {
        occupants->RemoveOccupantsOfType(kVYROccupantTypePowerPole, true, 0);
        occupants->RemoveOccupantsOfType(kVYROccupantTypePowerLine, true, 0);
    };
    sPairedTimes times;
    size_t built = 0;
    for (auto _ : state)
    {
        cClock::time_point start = cClock::now();
        tool->SetDragPoints(points);
        tool->SolveAndBuild(true, true, false, kVYRNetworkPowerLine);
        times.ours += cClock::now() - start;
        built = count();
        clear();

        start = cClock::now();
        std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> poles;
        // Poles at cells 10, 30 and so on to 190, ten in all; the extra one after the loop closes
        // the line at cell 209.
        for (Sint32 x = 10; x < 10 + kPowerBenchCells; x += 20)
            poles.emplace_back(new cVYRPowerPoleOccupant());
        poles.emplace_back(new cVYRPowerPoleOccupant());
        for (size_t i = 0; i < poles.size(); ++i)
        {
            // The last index would give 10 + 20 * 10 = 210, one past the end, and is held to 209.
            const Sint32 x =
                std::min<Sint32>(10 + 20 * static_cast<Sint32>(i), 10 + kPowerBenchCells - 1);
            poles[i]->SetPosition(16.0f * x + 8.0f, 0.5f, 168.0f);
        }
        for (size_t i = 0; i + 1 < poles.size(); ++i)
        {
            Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
            poles[i]->GetCell(x0, z0);
            poles[i + 1]->GetCell(x1, z1);
            std::vector<VYRPowerSpanCell> span;
            // Wires fill only the cells strictly between two poles: 19 in each of nine spans and
            // 18 in the last, 189 in all. With the 11 poles that is 200 occupants, one per cell.
            for (Sint32 x = x0 + 1; x < x1; ++x)
            {
                cKWRefPtr<cVYRPowerLineOccupant> wire(new cVYRPowerLineOccupant());
                wire->Init();
                wire->SetPoles(poles[i].get(), poles[i + 1].get(), false);
                wire->SetPosition(16.0f * x + 8.0f, 0.5f, 168.0f);
                span.push_back({static_cast<Uint32>(x), 10, wire, 0});
            }
            // The link is made from both ends, but the wires are handed to the first pole alone,
            // so each is passed on once.
            poles[i]->Connect(poles[i + 1].get(), &span);
            poles[i + 1]->Connect(poles[i].get(), nullptr);
        }
        for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : poles)
        {
            occupants->InsertOccupant(static_cast<cIVYROccupant*>(pole.get()), 0);
            pole->InsertWires();
        }
        times.reference += cClock::now() - start;
        // Compares the number of occupants, not where they stand. The error does not leave the
        // loop body, so the city is still cleared.
        if (count() != built)
            state.SkipWithError("the line differs from the reference");
        clear();
    }
    state.counters["occupants"] = static_cast<double>(built);
    times.Report(state);
    // The tool goes before the manager, and the globals are cleared while the local references
    // still hold the city and its manager.
    tool->Shutdown();
    occupants->Shutdown();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}
BENCHMARK(BM_CommittedPowerLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
