// Advancing 10,000 construction sites by one day against a plain loop over an array of the same
// schedule records doing the same stage steps. Each site stands on a lot of its own with a tall
// building, so that every day of the run falls inside the floors' stages.
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

constexpr Sint32 kSiteCells = 100;
constexpr Float32 kSiteBuildingHeight = 3000.0f; // a thousand floors
constexpr Sint64 kSiteDays = 400;

using cSite = cVYRConstructionOccupant;

class cSiteBenchCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemOccupantManager ? occupants : nullptr;
    }
    cIVYRCitySubsystem* occupants = nullptr;
};

// The stage steps of a day on a plain record, as a site takes them.
struct sPlainSchedule
{
    Uint32 stage, nextEventDay, floorIndex, floorCount, stage1Days, stage2Days, stage3Days;
    Uint32 animationMs;
};

__attribute__((noipa)) void _AdvancePlain(std::vector<sPlainSchedule>& records, Uint32 today)
{
    for (sPlainSchedule& r : records)
    {
        if (r.stage >= 4 || today < r.nextEventDay)
            continue;
        r.animationMs = 0;
        switch (r.stage)
        {
            case 0:
            case 2:
                if (++r.floorIndex > r.floorCount)
                {
                    r.stage = 3;
                    r.nextEventDay = today + r.stage3Days;
                }
                else
                {
                    r.stage = 1;
                    r.nextEventDay = today + r.stage1Days;
                }
                break;
            case 1:
                r.stage = 2;
                r.nextEventDay = today + r.stage2Days;
                break;
            default:
                r.stage = 4;
                break;
        }
    }
}

void BM_AdvanceSitesByOneDayVersusAPlainLoop(benchmark::State& state)
{
    cKWRefPtr<cSiteBenchCity> city(new cSiteBenchCity());
    city->SetCitySize(kSiteCells * 16.0f, kSiteCells * 16.0f);
    SetVYRCity(city);
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    occupants->SetSize(kSiteCells * 16.0f, kSiteCells * 16.0f);
    occupants->Init();
    city->occupants = occupants;
    CacheCitySubsystems();

    std::vector<cKWRefPtr<cSite>> sites;
    std::vector<cKWRefPtr<cVYRLot>> lots;
    std::vector<sPlainSchedule> plain;
    for (Sint32 x = 0; x < kSiteCells; ++x)
        for (Sint32 z = 0; z < kSiteCells; ++z)
        {
            cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
                static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
            const Float32 minimum[3] = {x * 16.0f + 4, 0, z * 16.0f + 4};
            const Float32 maximum[3] = {x * 16.0f + 12, kSiteBuildingHeight, z * 16.0f + 12};
            building->SetBoundingBox(minimum, maximum);
            building->Init();
            occupants->InsertOccupant(building, 0);
            lots.push_back(new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
            lots.back()->SetBuildingTypeId(1);
            sites.push_back(cKWRefPtr<cSite>(
                static_cast<cSite*>(static_cast<cIVYRConstructionOccupant*>(cSite::Create()))));
            sites.back()->SetLot(lots.back());
            const cSite::sSchedule& s = sites.back()->GetSchedule();
            plain.push_back({s.stage, s.nextEventDay, s.floorIndex, s.floorCount, s.stage1Days,
                             s.stage2Days, s.stage3Days, s.animationMs});
        }

    using cClock = std::chrono::steady_clock;
    cClock::duration ours{};
    cClock::duration reference{};
    Uint32 today = sites.front()->GetSchedule().startDay;
    for (auto _ : state)
    {
        ++today;
        const cClock::time_point start = cClock::now();
        for (const cKWRefPtr<cSite>& site : sites)
            site->AdvanceToDay(today);
        const cClock::time_point middle = cClock::now();
        _AdvancePlain(plain, today);
        ours += middle - start;
        reference += cClock::now() - middle;
    }
    for (size_t i = 0; i < sites.size(); ++i)
        if (sites[i]->GetSchedule().floorIndex != plain[i].floorIndex ||
            sites[i]->GetSchedule().stage != plain[i].stage)
        {
            state.SkipWithError("the schedules differ");
            break;
        }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / runs;
    state.counters["reference_us"] =
        std::chrono::duration<double, std::micro>(reference).count() / runs;
    state.counters["ratio"] = static_cast<double>(ours.count()) / reference.count();

    for (const cKWRefPtr<cSite>& site : sites)
        site->Shutdown();
    occupants->Shutdown();
    city->occupants = nullptr;
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}

} // namespace

BENCHMARK(BM_AdvanceSitesByOneDayVersusAPlainLoop)->Iterations(kSiteDays);
BENCHMARK_MAIN();
