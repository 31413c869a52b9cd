/*
 * Decides month by month and day by day which growth developers get to build and which must give
 * up sites. StartMonth sets the construction supply and starts every developer's own cycle;
 * IdleStep then waits, over as many idle calls as it takes, until those cycles have ended and
 * draws the decline schedule from their lists. DailyDevelopment tries growth sites and works
 * through the due declines. Both choices are random draws weighted by demand, rising with it for
 * growth and falling with it for decline. The idle stage ties the calls together: a month starts
 * only at stage 0, where IdleStep does nothing.
 */
#include "simulation/development/cVYRDevelopmentCycle.h"

#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The demand records whose supply sets the month's construction capacity.
constexpr Uint32 kCycleCapacityDemands[] = {0x1001, 0x3001, 0x4001};
constexpr Sint32 kCycleGrowthBudgetMilliseconds = 3;

// A weight that no sum of them can carry past 32 bits is cut there.
Uint32 _CycleWeight(Sint64 weight)
{
    // A negative weight becomes 0, which PickWeighted can never choose, instead of wrapping to a
    // huge share.
    return static_cast<Uint32>(std::clamp<Sint64>(weight, 0, std::numeric_limits<Uint32>::max()));
}

Uint32 _CycleDraw(cPXRandom& random, const std::vector<Uint32>& weights)
{
    // Summed in 64 bits, as two large weights could already wrap a 32-bit total and skew the draw.
    Uint64 total = 0;
    for (Uint32 weight : weights)
        total += weight;
    return random.Uniform(
        static_cast<Uint32>(std::min<Uint64>(total, std::numeric_limits<Uint32>::max())));
}

} // namespace

cVYRDevelopmentCycle::cVYRDevelopmentCycle(cVYRGrowthDeveloperRegistry& developers,
                                           std::map<Uint32, Uint32>& lastSuccessDays,
                                           cVYRTriedSites& triedSites, cPXRandom& random)
    : mDevelopers(developers), mLastSuccessDays(lastSuccessDays), mTriedSites(triedSites),
      mRandom(random), mCursor(developers.end())
{
}

cVYRZurTimeSliceTuning& cVYRDevelopmentCycle::GetGrowthPacing()
{
    // One object for the whole program, so the pacing outlives any single pass or cycle object.
    static cVYRZurTimeSliceTuning pacing;
    return pacing;
}

void cVYRDevelopmentCycle::Clear()
{
    mIdleStage = 0;
    mCursor = mDevelopers.end();
    mDeclineSchedule.clear();
}

// ---- Helpers

Uint32 cVYRDevelopmentCycle::ComputeCapacity(Float32 supplyTotal, const sTuning& tuning)
{
    // With the default tuning a supply of 1500 gives 750, 100 gives 50 and is lifted to 100, and
    // 10000 gives 5000 and is held at 2000.
    const Float64 scaled =
        std::trunc(static_cast<Float64>(supplyTotal) * static_cast<Float64>(tuning.capacityFactor));
    // The range is tested before the cast, which is undefined for a value outside it. A negative
    // or NaN product fails both tests and stays 0.
    Uint32 capacity = 0;
    if (scaled >= static_cast<Float64>(std::numeric_limits<Uint32>::max()))
        capacity = std::numeric_limits<Uint32>::max();
    else if (scaled > 0.0)
        capacity = static_cast<Uint32>(scaled);
    capacity = std::max(capacity, tuning.minimumCapacity);
    return std::min(capacity, tuning.maximumCapacity);
}

Sint32 cVYRDevelopmentCycle::GetDemand(const cIVYRGrowthDeveloper& developer)
{
    const cIVYRDemand* record = developer.GetDemandRecord();
    const Float32 value = record ? record->GetValue() : 0.0f;
    // NaN would pass through the clamp unchanged and reach the cast.
    if (std::isnan(value))
        return 0;
    // Truncation of a value outside the 32-bit range would be undefined.
    const Float64 bounded = std::clamp(static_cast<Float64>(value),
                                       static_cast<Float64>(std::numeric_limits<Sint32>::min()),
                                       static_cast<Float64>(std::numeric_limits<Sint32>::max()));
    return static_cast<Sint32>(bounded);
}

size_t cVYRDevelopmentCycle::PickWeighted(const std::vector<Uint32>& weights, Uint32 r)
{
    // With weights 3, 5, 2 and r = 6, the first step leaves 3, which is below 5, so index 1 is
    // chosen. An empty list gives 0, which is also its size, so callers must compare the result
    // with the size.
    for (size_t i = 0; i < weights.size(); ++i)
    {
        if (r < weights[i])
            return i;
        r -= weights[i];
    }
    return weights.size();
}

bool cVYRDevelopmentCycle::_Declines(const cIVYRGrowthDeveloper& developer) const
{
    // The test is strict and works on the truncated demand: -20.9 counts as -20 and does not
    // decline, -21 does.
    return developer.GetPurpose() != kDecliningPurposeExempt &&
           GetDemand(developer) < kDeclineDemandCeiling;
}

// ---- Month and idle stages

void cVYRDevelopmentCycle::StartMonth(const sCity& city)
{
    if (mIdleStage != 0)
        return;
    // A record that is not there adds nothing; a supply of 0 still gives the pool the minimum
    // capacity.
    Float32 supply = 0.0f;
    for (Uint32 id : kCycleCapacityDemands)
        if (cIVYRDemand* record = city.demands ? city.demands->GetDemand(id, 0) : nullptr)
            supply += record->GetSupply();
    if (city.constructionPool)
        city.constructionPool->SetSupply(static_cast<Float32>(ComputeCapacity(supply, mTuning)));
    for (const auto& [key, developer] : mDevelopers)
        if (developer)
            developer->StartCycle();
    mIdleStage = 1;
}

void cVYRDevelopmentCycle::IdleStep(const sCity& city)
{
    switch (mIdleStage)
    {
        case 1:
            // The cursor lives across calls, so the registry entry it stands on must not be
            // removed while stage 2 waits.
            mCursor = mDevelopers.begin();
            mIdleStage = 2;
            [[fallthrough]];
        case 2:
            // Stops at the first busy developer and resumes there on the next call; those already
            // found idle are not asked again.
            for (; mCursor != mDevelopers.end(); ++mCursor)
                if (mCursor->second && !mCursor->second->IsCycleIdle())
                    return;
            mIdleStage = 3;
            [[fallthrough]];
        case 3:
            // Spends one call, so the declines are drawn in the call after the one that found
            // every developer idle.
            mIdleStage = 4;
            return;
        case 4:
            _SelectDeclines(city.today);
            mIdleStage = 0;
            return;
        default:
            return;
    }
}

void cVYRDevelopmentCycle::_SelectDeclines(Uint32 today)
{
    mDeclineSchedule.clear();
    struct sDecliner
    {
        cIVYRGrowthDeveloper* developer;
        const std::vector<sVYRGrowthCandidate>* candidates;
        size_t next;
    };
    std::vector<sDecliner> decliners;
    std::vector<Uint32> weights;
    for (const auto& [key, developer] : mDevelopers)
        if (developer && _Declines(*developer))
        {
            decliners.push_back({developer.get(), developer->GetDeclineCandidates(), 0});
            // With a bias of 10, a demand of -21 weighs 31 and one of -50 weighs 60.
            weights.push_back(
                _CycleWeight(static_cast<Sint64>(mTuning.weightBias) - GetDemand(*developer)));
        }
    const auto hasCandidatesLeft = [](const sDecliner& decliner)
    { return decliner.candidates && decliner.next < decliner.candidates->size(); };
    Uint32 sequence = 0;
    // A developer whose sites have run out keeps its weight; a draw that lands on it schedules
    // nothing and the loop draws again. It ends when every candidate of every decliner is
    // scheduled once.
    do
    {
        const size_t chosen = PickWeighted(weights, _CycleDraw(mRandom, weights));
        if (chosen < decliners.size() && hasCandidatesLeft(decliners[chosen]))
        {
            sDecliner& decliner = decliners[chosen];
            const sVYRGrowthCandidate& site = (*decliner.candidates)[decliner.next++];
            // The due day holds just the sequence number here. With today at 100, the first three
            // entries end up due on 100, 101 and 102.
            mDeclineSchedule.push_back({sequence++, site.x, site.z, decliner.developer, 0});
        }
    } while (std::any_of(decliners.begin(), decliners.end(), hasCandidatesLeft));
    // One site falls due a day, in the order chosen.
    for (sDeclineEntry& entry : mDeclineSchedule)
        entry.dueDay += today;
}

// ---- Daily passes

void cVYRDevelopmentCycle::DailyDevelopment(const sCity& city)
{
    _GrowthPass(city);
    _DeclinePass(city);
}

void cVYRDevelopmentCycle::_GrowthPass(const sCity& city)
{
    cVYRZurTimeSlice budget(kCycleGrowthBudgetMilliseconds, &GetGrowthPacing());
    // Drawn developers are erased from this copy, so each gets at most one try a day and the
    // registry itself stays whole.
    cVYRGrowthDeveloperRegistry working = mDevelopers;
    while (!working.empty())
    {
        if (budget.CountItemAndCheckExpired())
            break;
        std::vector<Uint32> weights;
        std::vector<cVYRGrowthDeveloperRegistry::iterator> growing;
        for (auto it = working.begin(); it != working.end(); ++it)
        {
            const Sint32 demand = it->second ? GetDemand(*it->second) : 0;
            // A demand of 5 is not enough; 6 is, and weighs 16 with a bias of 10.
            if (demand > kGrowthDemandFloor)
            {
                weights.push_back(_CycleWeight(static_cast<Sint64>(mTuning.weightBias) + demand));
                growing.push_back(it);
            }
        }
        const size_t chosen =
            growing.empty() ? 0 : PickWeighted(weights, _CycleDraw(mRandom, weights));
        // With nobody growing, 0 >= 0 ends the pass.
        if (chosen >= growing.size())
            break;
        const auto it = growing[chosen];
        cIVYRGrowthDeveloper* developer = it->second.get();
        std::vector<sVYRGrowthCandidate>* candidates =
            developer->CanOfferSites() ? developer->GetGrowthCandidates() : nullptr;
        if (candidates && !candidates->empty())
        {
            const Uint32 id = developer->GetDeveloperId();
            std::set<std::pair<Sint32, Sint32>>& tried = mTriedSites[id];
            auto site = std::find_if(candidates->begin(), candidates->end(),
                                     [&](const sVYRGrowthCandidate& candidate) {
                                         return tried.count({candidate.x, candidate.z}) == 0;
                                     });
            // Once every candidate has been tried the record is emptied and the round starts again
            // from the front of the list.
            if (site == candidates->end())
            {
                tried.clear();
                site = candidates->begin();
            }
            // Noted before the attempt, so a site that fails also waits until the others have had
            // their turn.
            tried.insert({site->x, site->z});
            const sVYRDevelopmentRequest request{developer, site->x, site->z,
                                                 static_cast<Uint8>(site->stage)};
            std::vector<Sint32> results;
            bool hasOpenLots = false;
            if (city.tracts && city.tracts->DevelopTract(&request, &results, &hasOpenLots) > 0)
                mLastSuccessDays[id] = city.today;
        }
        working.erase(it);
    }
    budget.AdaptStepSize();
}

void cVYRDevelopmentCycle::_DeclinePass(const sCity& city)
{
    for (auto it = mDeclineSchedule.begin(); it != mDeclineSchedule.end();)
    {
        if (it->dueDay > city.today)
        {
            ++it;
            continue;
        }
        // Copied because the erase destroys the entry. A due entry is used up whether or not its
        // tract is vacated; the first success ends the day's pass, and failures let the next due
        // entry try.
        const sDeclineEntry entry = *it;
        it = mDeclineSchedule.erase(it);
        // The entry was chosen below -20; it still runs at -20 itself.
        if (!entry.developer || GetDemand(*entry.developer) > kDeclineDemandCeiling)
            continue;
        const sVYRDevelopmentRequest request{entry.developer, entry.x, entry.z, 0};
        if (city.tracts && city.tracts->VacateTract(&request) > 0)
            return;
    }
}
