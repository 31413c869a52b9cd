// Selecting the model keys of 100,000 buildings against reading the same key arrays with plain
// property lookups (the six key properties asked in order until one is there), both at every zoom
// level and rotation, timed in the same run; the counters give both times per selection and their
// ratio. Goal: within 2 times the plain lookups.
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYROccupantModelManager.h"
#include "render/cIVYRModelResource.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

using cTimer = std::chrono::steady_clock;
constexpr Uint32 kOccupants = 100000;
// The setup stores each array under this id plus 0 to 3, so the plain loop, which asks six ids in
// ascending order, stops after one to four lookups.
constexpr Uint32 kFirstKeyProperty = 0x27812820;

struct sBuildings
{
    sBuildings()
    {
        std::mt19937 rng(23);
        std::uniform_int_distribution<Uint32> form(0, 3);
        std::uniform_int_distribution<Sint32> turns(0, 3);
        for (Uint32 i = 0; i < kOccupants; ++i)
        {
            cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
                static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
            building->SetOrientation(turns(rng));
            const Uint32 f = form(rng);
            std::vector<Uint32> words{kVYRModelResourceType, kVYRModelResourceGroup};
            // Only the new elements take the fill value, so the type and group stay in front. Form
            // 3 gives 7 words: for building 5 these are type, group and five copies of 0x10005.
            // Form 2 gives 22 words, forms 0 and 1 give 3.
            words.resize(f == 2 ? 22 : f == 3 ? 7 : 3, 0x10000 + i);
            SetPropertyUint32Array(building->GetPropertyHolder(), kFirstKeyProperty + f, words);
            buildings.push_back(building);
        }
    }

    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
};

// The local static is built on the first call and kept, so repeated runs of the benchmark reuse
// the same buildings.
sBuildings& _Buildings()
{
    static sBuildings buildings;
    return buildings;
}

double _Nanoseconds(cTimer::duration time)
{
    return std::chrono::duration<double, std::nano>(time).count();
}

void BM_SelectModelKeys(benchmark::State& state)
{
    // Fetching the buildings here keeps their construction out of both timed parts.
    sBuildings& city = _Buildings();
    cTimer::duration ours{};
    cTimer::duration reference{};
    // Both vectors live outside the loops so that their storage can be reused from one selection
    // to the next.
    std::vector<cVYROccupantModelManager::sModelKey> keys;
    std::vector<Uint32> words;
    Uint64 selected = 0;
    Uint64 read = 0;
    for (auto _ : state)
    {
        const cTimer::time_point start = cTimer::now();
        for (const cKWRefPtr<cVYRBuildingOccupant>& building : city.buildings)
            for (Sint32 zoom = 0; zoom < 5; ++zoom)
                for (Sint32 rotation = 0; rotation < 4; ++rotation)
                    if (cVYROccupantModelManager::SelectModelKeys(building, zoom, rotation, keys))
                        selected += keys.front().key.instance;
        // One clock reading ends the first part and starts the second, so no time falls between
        // them.
        const cTimer::time_point middle = cTimer::now();
        for (const cKWRefPtr<cVYRBuildingOccupant>& building : city.buildings)
            for (Sint32 zoom = 0; zoom < 5; ++zoom)
                for (Sint32 rotation = 0; rotation < 4; ++rotation)
                    for (Uint32 id = kFirstKeyProperty; id < kFirstKeyProperty + 6; ++id)
                        if (GetPropertyUint32Array(building->GetPropertyHolder(), id, words))
                        {
                            // Arrays here hold at least three words, and the third carries the
                            // instance. The size check covers shorter ones, which add 0.
                            read += words.size() > 2 ? words[2] : 0;
                            break;
                        }
        reference += cTimer::now() - middle;
        ours += middle - start;
    }
    benchmark::DoNotOptimize(selected);
    benchmark::DoNotOptimize(read);
    // 5 zooms times 4 rotations make 20 selections per building, so one iteration counts
    // 2,000,000. The plain loop ignores zoom and rotation but repeats its reading 20 times to
    // match.
    const double per = static_cast<double>(state.iterations()) * kOccupants * 20;
    state.counters["ours_ns"] = _Nanoseconds(ours) / per;
    state.counters["reference_ns"] = _Nanoseconds(reference) / per;
    state.counters["ratio"] = state.counters["ours_ns"] / state.counters["reference_ns"];
}
BENCHMARK(BM_SelectModelKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
