// The occupant manager against plain containers over the same 100,000 occupants of one cell
// each in a 256 x 256 city: filing and unfiling all of them against inserting and erasing the
// same pointers in a std::unordered_set, and point and rectangle queries against a linear scan.
// Each pair is timed in the same run; the counters give both times per operation and the ratio.
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <unordered_set>
#include <vector>

namespace
{

using cTimer = std::chrono::steady_clock;
constexpr Uint32 kOccupants = 100000;
constexpr Uint32 kQueries = 100000;
// The scan is so slow that a sample of the queries stands for all of them.
constexpr Uint32 kScannedQueries = 200;
// 256 cells of 16 units; the cell numbers drawn below are multiplied by the same 16.
constexpr Float32 kCitySize = 4096;

// An occupant whose box is one 16 x 16 cell, 10 high, with (mX, mZ) as its lowest corner. The
// coordinates are public so that the scan can compare them directly, without a virtual call.
class cBoxOccupant : public cVYROccupant
{
public:
    cBoxOccupant(Float32 x, Float32 z) : mX(x), mZ(z) {}
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        minimum[0] = mX;
        minimum[1] = 0;
        minimum[2] = mZ;
        maximum[0] = mX + 16;
        maximum[1] = 10;
        maximum[2] = mZ + 16;
    }

    Float32 mX;
    Float32 mZ;
};

struct sCity
{
    sCity()
    {
        // The fixed seed repeats the same city and queries from run to run. With 100,000 occupants
        // on 65,536 cells, some cells must hold more than one, which the point query's scan has to
        // allow for.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> cell(0, 255);
        std::uniform_real_distribution<Float32> place(0, kCitySize);
        for (Uint32 i = 0; i < kOccupants; ++i)
            occupants.emplace_back(new cBoxOccupant(cell(rng) * 16.0f, cell(rng) * 16.0f));
        for (Uint32 i = 0; i < kQueries; ++i)
            points.emplace_back(place(rng), place(rng));
        manager = new cVYROccupantManager();
        manager->SetSize(kCitySize, kCitySize);
        manager->Init();
    }

    std::vector<cKWRefPtr<cBoxOccupant>> occupants;
    std::vector<std::pair<Float32, Float32>> points;
    cKWRefPtr<cVYROccupantManager> manager;
};

// The benchmarks share this one city, built on the first call. Each must therefore leave the
// manager empty, because the next one files the same occupants again.
sCity& _City()
{
    static sCity city;
    return city;
}

double _Nanoseconds(cTimer::duration time)
{
    return std::chrono::duration<double, std::nano>(time).count();
}

// The two divisors are operations per iteration and may differ: the queries pass 100,000 for the
// manager but 200 for the scan. Dividing each side by its own count makes the ratio one of single
// operations.
void _Report(benchmark::State& state, cTimer::duration ours, double oursPer,
             cTimer::duration reference, double referencePer)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = _Nanoseconds(ours) / runs / oursPer;
    state.counters["reference_ns"] = _Nanoseconds(reference) / runs / referencePer;
    state.counters["ratio"] = state.counters["ours_ns"] / state.counters["reference_ns"];
}

// Goal: within 4 times the set's time.
void BM_InsertAndRemoveAll(benchmark::State& state)
{
    sCity& city = _City();
    cTimer::duration ours{};
    cTimer::duration reference{};
    for (auto _ : state)
    {
        const cTimer::time_point start = cTimer::now();
        for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
            city.manager->InsertOccupant(occupant, 0);
        for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
            city.manager->RemoveOccupant(occupant, false, 0);
        const cTimer::time_point middle = cTimer::now();
        // The set is made inside the timed part, so its growth counts, but it is destroyed at the
        // end of the iteration, after the clock has been read. It holds raw pointers, which
        // city.occupants keeps alive.
        std::unordered_set<cIVYROccupant*> set;
        for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
            set.insert(occupant.get());
        for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
            set.erase(occupant.get());
        // The size is 0 by now; handing it to the benchmark library keeps the compiler from
        // dropping the set's work.
        benchmark::DoNotOptimize(set.size());
        ours += middle - start;
        reference += cTimer::now() - middle;
    }
    _Report(state, ours, kOccupants, reference, kOccupants);
}
BENCHMARK(BM_InsertAndRemoveAll)->Unit(benchmark::kMillisecond);

// One point or one 64 x 64 box per query; goal: at least 100 times faster than the scan.
template <bool kBox>
void BM_Queries(benchmark::State& state)
{
    // Filing the occupants comes before the timers, so only the queries are measured.
    sCity& city = _City();
    for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
        city.manager->InsertOccupant(occupant, 0);
    cTimer::duration ours{};
    cTimer::duration reference{};
    // Both totals cover only the first kScannedQueries points, since the scan answers no others.
    // Without that limit they could not be compared.
    Uint64 oursFound = 0;
    Uint64 scanFound = 0;
    for (auto _ : state)
    {
        const cTimer::time_point start = cTimer::now();
        for (Uint32 i = 0; i < kQueries; ++i)
        {
            const auto [x, z] = city.points[i];
            if (kBox)
            {
                // A fresh list per query puts filling and releasing it into the measured time.
                cVYROccupantRefList list;
                // The height range 0 to 10 is that of the occupants' own boxes, so only x and z
                // decide, as in the scan.
                const Float32 low[3] = {x, 0, z};
                const Float32 high[3] = {x + 64, 10, z + 64};
                city.manager->GetOccupants(list, low, high, nullptr, 0xFFFFFFFF);
                oursFound += i < kScannedQueries ? list.size() : 0;
            }
            else
            {
                cKWRefPtr<cIVYROccupant> found;
                // The query must stay on the left of the &&. With the index test first,
                // short-circuiting would skip the queries from 200 on, while the time would still
                // be divided by 100,000.
                oursFound += city.manager->GetOccupantAtPoint(found.AsOutParam(), x, z, nullptr) &&
                             i < kScannedQueries;
            }
        }
        const cTimer::time_point middle = cTimer::now();
        for (Uint32 i = 0; i < kScannedQueries; ++i)
        {
            const auto [x, z] = city.points[i];
            for (const cKWRefPtr<cBoxOccupant>& occupant : city.occupants)
            {
                // Edges that merely touch are no hit. A box query from x = 100 to 164 meets cells
                // starting at 96 (100 < 112) up to 160 (160 < 164), but not 176. A point at x = 48
                // belongs to the cell starting at 48, not to the one at 32, because 48 < 48 fails.
                const bool hit = kBox ? occupant->mX < x + 64 && x < occupant->mX + 16 &&
                                            occupant->mZ < z + 64 && z < occupant->mZ + 16
                                      : occupant->mX <= x && x < occupant->mX + 16 &&
                                            occupant->mZ <= z && z < occupant->mZ + 16;
                if (!hit)
                    continue;
                ++scanFound;
                // A point query returns at most one occupant, so the scan stops at its first hit
                // even where several share the cell. A box query counts them all.
                if (!kBox)
                    break;
            }
        }
        ours += middle - start;
        reference += cTimer::now() - middle;
    }
    // Both totals grow over the same iterations and the same 200 points, so they must be equal.
    // Only the number of hits is compared, not which occupants were found.
    if (oursFound != scanFound)
        state.SkipWithError("the results differ");
    _Report(state, ours, kQueries, reference, kScannedQueries);
    // The city outlives this run, so the occupants filed at the start are taken out again.
    city.manager->RemoveOccupants(nullptr, false, 0);
}
BENCHMARK(BM_Queries<false>)->Name("BM_PointQueries")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queries<true>)->Name("BM_BoxQueries")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
