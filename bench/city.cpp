// The simulation grids and the piecewise-linear curve against plain loops over the same data:
// a full pass and 8 x 8 rectangle averages over a Float32 grid of a 256 x 256 city against a
// std::vector<float>, and a million curve evaluations against a binary-search interpolation over
// the same points, and a spiral walk from the centre over every cell of a 256 x 256 city against
// a nested loop over the same cells; and a background model loader's request over a 256 x 256
// city, worker and main-thread drain, against a nested loop that queries and builds the same
// cells. Each side is timed in the same run and the ratio reported.
#include "bench/support/Opaque.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/cVYRCellSpiralIterator.h"
#include "city/cVYRCity.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "city/cVYRModelNeedsLoadingFilter.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Sint32 kCells = 256;

// The processor time of every thread of the process: a side that hands work to a thread of its
// own is charged for that thread's work, and neither side for the time the machine gives to others.
struct cProcessClock
{
    using rep = std::chrono::nanoseconds::rep;
    using period = std::chrono::nanoseconds::period;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<cProcessClock>;
    [[maybe_unused]] static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

// Times both sides in alternation and reports their times per run and our time over theirs.
template <typename tOurs, typename tReference, typename tClock = cClock>
void _Race(benchmark::State& state, tOurs ours, tReference reference)
{
    typename tClock::duration oursTime{};
    typename tClock::duration referenceTime{};
    for (auto _ : state)
    {
        const typename tClock::time_point start = tClock::now();
        benchmark::DoNotOptimize(ours());
        const typename tClock::time_point middle = tClock::now();
        benchmark::DoNotOptimize(reference());
        oursTime += middle - start;
        referenceTime += tClock::now() - middle;
    }
    if (ours() != reference())
        state.SkipWithError("the results differ");
    const double runs = static_cast<double>(state.iterations());
    const double oursNs = std::chrono::duration<double, std::nano>(oursTime).count() / runs;
    const double referenceNs =
        std::chrono::duration<double, std::nano>(referenceTime).count() / runs;
    state.counters["ours_ns"] = oursNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = oursNs / referenceNs;
}

// A 256 x 256 city with a Float32 grid of city cells, and the same values in a flat vector.
struct sGrids
{
    sGrids()
    {
        city = new cVYRCity();
        city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
        grid = new cVYRZurGridFloat32(kVYRZurGridFamilyID);
        grid->SetCellSize(1);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> value(0, 1000);
        plain.resize(kCells * kCells);
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                grid->SetCellValue(x, z, plain[x * kCells + z] = value(rng));
    }
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cVYRZurGridFloat32> grid;
    std::vector<float> plain;
};

// The same average as a plain loop over rows of the vector, with the rectangle given at run time
// as the grid gets it, not folded into the loop: every sample truncated to a whole number, the
// sum divided by the cells.
VH_BENCH_OPAQUE float _PlainAverage(const std::vector<float>& plain, Sint32 x, Sint32 z,
                                    Sint32 countX, Sint32 countZ)
{
    Sint64 sum = 0;
    for (Sint32 i = x; i < x + countX; ++i)
        for (Sint32 j = z; j < z + countZ; ++j)
            sum += static_cast<Sint64>(plain[i * kCells + j]);
    return static_cast<float>(static_cast<double>(sum) / (countX * countZ));
}

void _FullPass(benchmark::State& state)
{
    sGrids grids;
    const auto ours = [&]
    {
        double sum = 0;
        for (const auto& row : grids.grid->GetRows())
            for (float value : row)
                sum += value;
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                sum += grids.plain[x * kCells + z];
        return sum;
    };
    _Race(state, ours, reference);
}

void _RectangleAverages(benchmark::State& state)
{
    sGrids grids;
    const auto ours = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; x += 8)
            for (Sint32 z = 0; z < kCells; z += 8)
                sum += grids.grid->GetAverageValue(x, z, 8, 8);
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (Sint32 x = 0; x < kCells; x += 8)
            for (Sint32 z = 0; z < kCells; z += 8)
                sum += _PlainAverage(grids.plain, x, z, 8, 8);
        return sum;
    };
    _Race(state, ours, reference);
}

void _CurveEvaluations(benchmark::State& state)
{
    constexpr int kEvaluations = 1000000;
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    std::vector<float> xs, ys;
    for (int i = 0; i < 16; ++i)
    {
        points.push_back({i * 10.0f, static_cast<float>((i * 37) % 23)});
        xs.push_back(points.back().first);
        ys.push_back(points.back().second);
    }
    cVYRPiecewiseLinearCurve curve;
    curve.SetPoints(points);
    std::vector<float> samples(kEvaluations);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> sample(-10, 170);
    for (float& x : samples)
        x = sample(rng);
    const auto ours = [&]
    {
        double sum = 0;
        for (float x : samples)
            sum += curve.Evaluate(x);
        return sum;
    };
    const auto reference = [&]
    {
        double sum = 0;
        for (float x : samples)
        {
            const size_t hi = std::upper_bound(xs.begin(), xs.end(), x) - xs.begin();
            if (hi == 0)
                sum += ys.front();
            else if (hi == xs.size())
                sum += ys.back();
            else
                sum +=
                    ys[hi - 1] + (x - xs[hi - 1]) * ((ys[hi] - ys[hi - 1]) / (xs[hi] - xs[hi - 1]));
        }
        return sum;
    };
    _Race(state, ours, reference);
}

// The work each side does per cell, kept out of line as a loader's query of a cell is and
// touching no memory, so that the walks are compared and neither a vectorised sum nor the cache
// misses of the spiral's order.
VH_BENCH_OPAQUE Uint64 _VisitCell(Sint32 x, Sint32 z)
{
    return (static_cast<Uint64>(x) * 2654435761u) ^ static_cast<Uint64>(z);
}

void _SpiralWalk(benchmark::State& state)
{
    const auto ours = []
    {
        cVYRCellSpiralIterator spiral;
        spiral.SetBounds(0, 0, kCells - 1, kCells - 1);
        spiral.Start(kCells / 2, kCells / 2);
        Uint64 sum = 0;
        Sint32 x = 0, z = 0;
        while (spiral.Next(x, z))
            sum += _VisitCell(x, z);
        return sum;
    };
    const auto reference = []
    {
        Uint64 sum = 0;
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
                sum += _VisitCell(x, z);
        return sum;
    };
    _Race(state, ours, reference);
}

// An occupant of one cell.
class cLoaderBenchOccupant : public cVYROccupant
{
public:
    cLoaderBenchOccupant(Sint32 x, Sint32 z)
        : mMinimum{16.0f * x + 1, 0, 16.0f * z + 1}, mMaximum{16.0f * x + 15, 10, 16.0f * z + 15}
    {
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        std::copy(std::begin(mMinimum), std::end(mMinimum), minimum);
        std::copy(std::begin(mMaximum), std::end(mMaximum), maximum);
    }

private:
    Float32 mMinimum[3];
    Float32 mMaximum[3];
};

// Selects no model and counts the builds; counting never destroys it.
class cLoaderBenchOwner : public cVYRModelBackgroundLoader::cOwner
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool SelectModelKeys(cIVYROccupant*, Sint32, Sint32, std::vector<Uint32>&, Uint32&,
                         Uint32&) override
    {
        return false;
    }
    void RefreshModels(cIVYROccupant*, Sint32, Sint32) override { ++built; }
    void ClearLoadRequestInProgress() override { ++completions; }
    bool HasViewState() const override { return true; }
    Sint32 GetViewportWidth() const override { return 1024; }
    Uint64 built = 0;
    Uint32 completions = 0;
};

// A 256 x 256 city with an occupant in every fourth cell along both axes, and a loader tuned to
// walk a whole request in one pass without sleeping.
struct sLoaderCity
{
    sLoaderCity()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(resources);
        cKWRefPtr<cKWExemplar> tuning(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284A, 0x7A4A8458, 0xB579C20);
        tuning->SetKey(key);
        resources->AddResourceWithKey(key, tuning);
        cIKWPropertyHolder* set = tuning->GetPropertySet();
        const Float32 unlimited = 1e9f;
        SetPropertyFloat32Array(set, 0xB579C21, {0, unlimited});
        SetPropertyFloat32Array(set, 0xB579C22, {0, 0});
        SetPropertyFloat32Array(set, 0xB579C23, {0, unlimited});
        SetPropertyFloat32Array(set, 0xB579C27, {0, unlimited});
        SetPropertyUint32(set, 0xB579C2A, kCells * kCells);

        occupants->SetSize(kCells * 16.0f, kCells * 16.0f);
        occupants->Init();
        for (Sint32 x = 0; x < kCells; x += 4)
            for (Sint32 z = 0; z < kCells; z += 4)
            {
                cKWRefPtr<cLoaderBenchOccupant> occupant(new cLoaderBenchOccupant(x, z));
                occupant->Init();
                occupants->InsertOccupant(occupant, 0);
                made.push_back(occupant);
            }
        loader = new cVYRModelBackgroundLoader();
        loader->Start(&owner, occupants);
        filter->SetZoomAndRotation(kZoom, kRotation);
    }
    ~sLoaderCity()
    {
        loader->Stop();
        loader.Reset();
        occupants->Shutdown();
        resources->Shutdown();
        frameWork.RemoveSystemService(resources);
        KWSetFrameWork(nullptr);
    }
    sLoaderCity(const sLoaderCity&) = delete;
    sLoaderCity& operator=(const sLoaderCity&) = delete;

    // One request over the whole city, delivered like the animation tick until it completes.
    Uint64 Load()
    {
        owner.built = 0;
        const Uint32 before = owner.completions;
        loader->NewRequest(kZoom, kRotation, {0, 0, kCells - 1, kCells - 1}, kCells / 2,
                           kCells / 2);
        while (owner.completions == before)
            loader->DeliverEvents();
        return owner.built;
    }
    // The same cells in rows: every cell queried for loading, then every cell queried again and
    // built, as the loader's worker and its main-thread drain do.
    Uint64 Nested()
    {
        owner.built = 0;
        std::vector<Uint32> instances;
        Uint32 type = 0;
        Uint32 group = 0;
        EachCell(
            [&](cIVYROccupant* occupant)
            {
                if (!occupant->GetAttachment())
                    owner.SelectModelKeys(occupant, kZoom, kRotation, instances, type, group);
            });
        EachCell([&](cIVYROccupant* occupant) { owner.RefreshModels(occupant, kZoom, kRotation); });
        return owner.built;
    }
    template <typename tVisit>
    void EachCell(tVisit visit)
    {
        for (Sint32 x = 0; x < kCells; ++x)
            for (Sint32 z = 0; z < kCells; ++z)
            {
                const Sint32 cell[2] = {x, z};
                cVYROccupantRefList list;
                occupants->GetOccupantsInCellRect(list, cell, cell, filter, 0xFFFFFFFF);
                for (const cKWRefPtr<cIVYROccupant>& occupant : list)
                    visit(occupant);
                occupants->ReleaseOccupantList(list);
            }
    }

    static constexpr Sint32 kZoom = 2;
    static constexpr Sint32 kRotation = 1;
    cKWFrameWork frameWork;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cVYROccupantManager> occupants{new cVYROccupantManager()};
    cKWRefPtr<cVYRModelNeedsLoadingFilter> filter{new cVYRModelNeedsLoadingFilter()};
    std::vector<cKWRefPtr<cLoaderBenchOccupant>> made;
    cLoaderBenchOwner owner;
    cKWRefPtr<cVYRModelBackgroundLoader> loader;
};

void _LoaderRequest(benchmark::State& state)
{
    sLoaderCity city;
    const auto ours = [&] { return city.Load(); };
    const auto reference = [&] { return city.Nested(); };
    _Race<decltype(ours), decltype(reference), cProcessClock>(state, ours, reference);
}

} // namespace

BENCHMARK(_FullPass);
BENCHMARK(_RectangleAverages);
BENCHMARK(_CurveEvaluations);
BENCHMARK(_SpiralWalk);
BENCHMARK(_LoaderRequest)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
