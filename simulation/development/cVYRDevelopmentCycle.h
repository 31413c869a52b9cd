#pragma once

#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/PXTypes.h"

#include <map>
#include <utility>
#include <vector>

class cIVYRDemand;
class cIVYRDemandSimulator;
class cIVYRGrowthDeveloper;
class cIVYRTractDeveloper;
class cPXRandom;

// The building development simulator's day-by-day decisions over its growth developers: the
// monthly refresh of the construction capacity, the idle stages that wait for every developer's
// planning, the decline sites chosen from it, and the daily growth and decline passes that hand
// sites to the tract developer. It borrows the registry and the success days it works on.
class cVYRDevelopmentCycle
{
public:
    // A decline site, due on its day.
    struct sDeclineEntry
    {
        Uint32 dueDay = 0;
        Sint32 x = 0;
        Sint32 z = 0;
        cIVYRGrowthDeveloper* developer = nullptr;
        Uint8 maximumStage = 0;
    };
    // What one pass needs of the city; null members are simply not asked.
    struct sCity
    {
        cIVYRDemandSimulator* demands = nullptr;
        cIVYRDemand* constructionPool = nullptr;
        cIVYRTractDeveloper* tracts = nullptr;
        Uint32 today = 0;
    };
    struct sTuning
    {
        Uint32 minimumCapacity = 100;
        Uint32 maximumCapacity = 2000;
        Float32 capacityFactor = 0.5f;
        Uint32 weightBias = 10;
    };

    cVYRDevelopmentCycle(cVYRGrowthDeveloperRegistry& developers,
                         std::map<Uint32, Uint32>& lastSuccessDays, cVYRTriedSites& triedSites,
                         cPXRandom& random);

    void SetTuning(const sTuning& tuning) { mTuning = tuning; }
    // Ignored while a cycle is under way.
    void StartMonth(const sCity& city);
    void IdleStep(const sCity& city);
    void DailyDevelopment(const sCity& city);
    // Forgets the stage, the cursor and the decline schedule.
    void Clear();
    // The decline schedule of a save, between the month's cycles.
    void RestoreDeclineSchedule(std::vector<sDeclineEntry> schedule)
    {
        mDeclineSchedule = std::move(schedule);
    }

    // The capacity of the supply of the three demand totals: scaled by the factor, truncated and
    // held between the minimum and the maximum.
    static Uint32 ComputeCapacity(Float32 supplyTotal, const sTuning& tuning);
    // The developer's demand value truncated toward zero (0 without a record).
    static Sint32 GetDemand(const cIVYRGrowthDeveloper& developer);
    // The index of the first weight that a draw r in [0, sum) falls into, walking in order;
    // the size when none does.
    static size_t PickWeighted(const std::vector<Uint32>& weights, Uint32 r);

    Uint32 GetIdleStage() const { return mIdleStage; }
    const std::vector<sDeclineEntry>& GetDeclineSchedule() const { return mDeclineSchedule; }
    // The growth pass's pacing, kept for the program.
    static cVYRZurTimeSliceTuning& GetGrowthPacing();

private:
    static constexpr Uint32 kDecliningPurposeExempt = 5;
    static constexpr Sint32 kGrowthDemandFloor = 5;
    static constexpr Sint32 kDeclineDemandCeiling = -20;

    void _SelectDeclines(Uint32 today);
    void _GrowthPass(const sCity& city);
    void _DeclinePass(const sCity& city);
    bool _Declines(const cIVYRGrowthDeveloper& developer) const;

    cVYRGrowthDeveloperRegistry& mDevelopers;
    std::map<Uint32, Uint32>& mLastSuccessDays;
    cVYRTriedSites& mTriedSites;
    cPXRandom& mRandom;
    sTuning mTuning;
    Uint32 mIdleStage = 0;
    cVYRGrowthDeveloperRegistry::const_iterator mCursor;
    std::vector<sDeclineEntry> mDeclineSchedule;
};
