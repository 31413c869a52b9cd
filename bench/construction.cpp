// Advancing 10,000 construction sites by one day against a plain loop over an array of the same
// schedule records doing the same stage steps, welding sparks included. Each site stands on a
// lot of its own with a tall building that is 24 units wide with its scaffold (two welding
// effects), so that every day of the run falls inside the floors' stages.
#include "bench/support/Opaque.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "util/cPXRandom.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{

// 100 * 100 lots make the 10,000 sites. At 32 units a lot the city is 3200 units wide, and a cell
// is 16 units.
constexpr Sint32 kSiteLots = 100; // per side, each of 2 x 2 cells
constexpr Float32 kSiteLotWidth = 32.0f;
constexpr Float32 kSiteBuildingHeight = 3000.0f; // a thousand floors
// A record takes at most one step a day and a floor needs two, so 400 days use up about 200 of the
// thousand floors and no site reaches its closing stages.
constexpr Sint64 kSiteDays = 400;

using cSite = cVYRConstructionOccupant;

// Answers for the occupant manager and gives null for other subsystems. The pointer does not own
// the manager, so the benchmark clears it before the manager goes away.
class cSiteBenchCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemOccupantManager ? occupants : nullptr;
    }
    cIVYRCitySubsystem* occupants = nullptr;
};

// The stage steps of a day on a plain record, as a site takes them, with its welding sparks
// placed on the scaffold's sides when a floor's welding begins and stopped when it ends.
struct sPlainSchedule
{
    // Stage 0 is the start, 1 and 2 alternate for each floor, 3 follows the last floor and 4 is
    // finished. The day counts are lengths of stages, while nextEventDay is an absolute day.
    Uint32 stage, nextEventDay, floorIndex, floorCount, stage1Days, stage2Days, stage3Days;
    Uint32 animationMs;
    Float32 box[6]; // the scaffold: x1, y1, z1, x2, y2, z2
    Float32 sparks[2][3];
    bool sparking[2];
    bool dusty;
};

VH_BENCH_OPAQUE void _AdvancePlain(std::vector<sPlainSchedule>& records, Uint32 today,
                                   cPXRandom& random)
{
    for (sPlainSchedule& r : records)
    {
        // Most calls can end here: a stage of 3 days entered on day 10 has its next event on day
        // 13, so days 11 and 12 change nothing.
        if (r.stage >= 4 || today < r.nextEventDay)
            continue;
        r.animationMs = 0;
        switch (r.stage)
        {
            case 0:
            case 2:
                // Floors count from 1. With 1000 floors, going from 999 to 1000 starts another
                // floor, while going from 1000 to 1001 ends the floors and moves on to stage 3.
                if (++r.floorIndex > r.floorCount)
                {
                    r.stage = 3;
                    r.nextEventDay = today + r.stage3Days;
                    r.dusty = false;
                }
                else
                {
                    r.stage = 1;
                    r.nextEventDay = today + r.stage1Days;
                }
                // Reached from both branches, since welding ends with stage 2 whether or not
                // another floor follows.
                r.sparking[0] = r.sparking[1] = false;
                break;
            case 1:
            {
                r.stage = 2;
                r.nextEventDay = today + r.stage2Days;
                Sint32 sides[4] = {0, 1, 2, 3};
                // Shuffles the four sides and then uses the first two, so the two sparks never
                // share a side.
                for (Sint32 i = 1; i < 4; ++i)
                    std::swap(sides[i], sides[std::rand() % (i + 1)]);
                for (Uint32 e = 0; e < 2; ++e)
                {
                    const Sint32 side = sides[e];
                    // Sides 1 and 3 fix x at the far and near face, sides 2 and 0 do the same for
                    // z. The other coordinate is then drawn along the face, so a spark lies on the
                    // scaffold's surface and not inside it.
                    Float64 x = side == 1 ? r.box[3] : r.box[0];
                    Float64 z = side == 2 ? r.box[5] : r.box[2];
                    if (side == 0 || side == 2)
                        x = random.NextBellInRange(r.box[0], r.box[3]);
                    else
                        z = random.NextBellInRange(r.box[2], r.box[5]);
                    r.sparks[e][0] = static_cast<Float32>(x);
                    r.sparks[e][1] =
                        static_cast<Float32>(random.NextBellInRange(r.box[1], r.box[4]));
                    r.sparks[e][2] = static_cast<Float32>(z);
                    r.sparking[e] = true;
                }
                break;
            }
            // Only stage 3 gets here, as finished records were skipped above.
            default:
                r.stage = 4;
                break;
        }
    }
}

void BM_AdvanceSitesByOneDayVersusAPlainLoop(benchmark::State& state)
{
    cKWRefPtr<cSiteBenchCity> city(new cSiteBenchCity());
    city->SetCitySize(kSiteLots * kSiteLotWidth, kSiteLots * kSiteLotWidth);
    SetVYRCity(city);
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(kSiteLots * kSiteLotWidth, kSiteLots * kSiteLotWidth);
    occupants->Init();
    city->occupants = occupants;
    // Runs after the manager is put into the city, so that the cached pointers include it.
    CacheCitySubsystems();

    std::vector<cKWRefPtr<cSite>> sites;
    std::vector<cKWRefPtr<cVYRLot>> lots;
    std::vector<sPlainSchedule> plain;
    for (Sint32 x = 0; x < kSiteLots; ++x)
        for (Sint32 z = 0; z < kSiteLots; ++z)
        {
            // Create hands out a base pointer, so the cast goes back through the same interface
            // before it reaches the class.
            cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
                static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
            // The building spans 5 to 27 within its 32-unit lot, 22 units; a scaffold one unit out
            // on each side makes 24 and still stays inside the lot.
            const Float32 minimum[3] = {x * kSiteLotWidth + 5, 0, z * kSiteLotWidth + 5};
            const Float32 maximum[3] = {x * kSiteLotWidth + 27, kSiteBuildingHeight,
                                        z * kSiteLotWidth + 27};
            building->SetBoundingBox(minimum, maximum);
            building->Init();
            occupants->InsertOccupant(building, 0);
            // Lots are placed by cell, two per lot, so the highest value is 198 and fits in a
            // Uint8.
            lots.push_back(
                new cVYRLot(static_cast<Uint8>(2 * x), static_cast<Uint8>(2 * z), 2, 2, 0));
            lots.back()->SetBuildingTypeId(1);
            sites.push_back(cKWRefPtr<cSite>(
                static_cast<cSite*>(static_cast<cIVYRConstructionOccupant*>(cSite::Create()))));
            // The building is already in the manager at this point. The schedule and scaffold box
            // are read after this call because the site has them from its lot.
            sites.back()->SetLot(lots.back());
            const cSite::sSchedule& s = sites.back()->GetSchedule();
            const cSite::sArea& box = sites.back()->GetScaffoldBox();
            // Copies the site's starting state, so both sides begin on the same stage and day
            // counts and then advance independently.
            plain.push_back({s.stage,
                             s.nextEventDay,
                             s.floorIndex,
                             s.floorCount,
                             s.stage1Days,
                             s.stage2Days,
                             s.stage3Days,
                             s.animationMs,
                             {box.x1, box.y1, box.z1, box.x2, box.y2, box.z2},
                             {},
                             {},
                             true});
            // Two effects match the two spark slots of the plain record; with another number the
            // sides would do unequal work.
            if (sites.back()->GetWeldingEffects().size() != 2)
                state.SkipWithError("each site should hold two welding effects");
        }

    using cClock = std::chrono::steady_clock;
    cClock::duration ours{};
    cClock::duration reference{};
    // The first site's start day stands for the others, which were given their lots in the same
    // setup. The loop raises it first, so the first measured day is the one after.
    Uint32 today = sites.front()->GetSchedule().startDay;
    // A fixed seed repeats the same spark positions from run to run.
    cPXRandom random(1);
    for (auto _ : state)
    {
        ++today;
        const cClock::time_point start = cClock::now();
        for (const cKWRefPtr<cSite>& site : sites)
            site->AdvanceToDay(today);
        // One reading ends the sites' span and begins the plain loop's, so no time falls between
        // them.
        const cClock::time_point middle = cClock::now();
        _AdvancePlain(plain, today, random);
        ours += middle - start;
        reference += cClock::now() - middle;
    }
    // Checked after the timing: a ratio means nothing unless both sides went through the same
    // stages and floors.
    for (size_t i = 0; i < sites.size(); ++i)
        if (sites[i]->GetSchedule().floorIndex != plain[i].floorIndex ||
            sites[i]->GetSchedule().stage != plain[i].stage)
        {
            state.SkipWithError("the schedules differ");
            break;
        }
    const double runs = static_cast<double>(state.iterations());
    // Microseconds for one day of all 10,000 sites, not for one site.
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / runs;
    state.counters["reference_us"] =
        std::chrono::duration<double, std::micro>(reference).count() / runs;
    state.counters["ratio"] = static_cast<double>(ours.count()) / reference.count();

    // Sites shut down first, while the manager and the city can still be reached. The city's
    // pointer is cleared before the cache and the global city, so nothing is left pointing at the
    // manager.
    for (const cKWRefPtr<cSite>& site : sites)
        site->Shutdown();
    occupants->Shutdown();
    city->occupants = nullptr;
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}

} // namespace

// The count is fixed because the library would otherwise choose its own, and a long run could pass
// the last floor.
BENCHMARK(BM_AdvanceSitesByOneDayVersusAPlainLoop)->Iterations(kSiteDays);
BENCHMARK_MAIN();
