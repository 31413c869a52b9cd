// The tract developer's development request: the passes over a tract, the candidates' pool,
// scores and capacities, and the statistics of the checks.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Develops one tract of city cells in repeated passes until the demand is met, a later pass fails
// or a pass limit is reached. A pass gathers the lots, tries to fill standing buildings, then
// looks for usable configurations and collects candidates, which are scored, sorted and carried
// out from the lowest score up. The steps exchange their data through mRequest: _StartRequest
// resets what lasts for the whole request, _StartPass what lasts for one pass. Candidates are
// borrowed from a shared pool and go back to it when a pass starts and when the request ends.
constexpr Uint32 kRequestRandomSeedMask = 0x4c09c113;
constexpr size_t kRequestPoolBatch = 10;
constexpr Uint32 kRequestFarmPurpose = 5;

// The weights of a candidate's side counts and random term, by zone group.
struct sRequestScoreWeights
{
    // The side weights are multiplied by the number of bordering cells of that kind. Low scores
    // are tried first, so a positive weight holds a candidate back and a negative one brings it
    // forward.
    Float32 road;
    Float32 avenue;
    Float32 rail;
    Float32 random;
    // Whether merging several lots or splitting one adds a penalty to the score.
    bool kindPenalties;
};

sRequestScoreWeights _RequestWeights(Uint32 zoneGroup)
{
    // Rail costs ten times as much as road here: two road cells and one rail cell add 2 + 10 = 12.
    if (zoneGroup == 1)
        return {1.0f, 2.0f, 10.0f, 0.0f, true};
    // The same sides count in favour here, two road cells and one rail cell giving -2 - 5 = -7.
    // The random term shuffles candidates whose scores lie close together.
    if (zoneGroup == 3)
        return {-1.0f, -1.0f, -5.0f, 20.0f, false};
    return {0.0f, 0.0f, 0.0f, 0.0f, true};
}

// A demand truncated toward zero, at least 1.
Sint32 _RequestDemand(const cIVYRGrowthDeveloper& developer)
{
    const cIVYRDemand* record = developer.GetDemandRecord();
    const Float32 value = record ? record->GetValue() : 0.0f;
    // The negated test also catches NaN, which fails every ordered comparison. 0.4 gives 1 and 3.7
    // gives 3.
    if (!(value >= 1.0f))
        return 1;
    // As a Float32 the largest Sint32 rounds up to 2147483648, so a value that reaches it must be
    // capped; casting it would be undefined.
    return value >= static_cast<Float32>(std::numeric_limits<Sint32>::max())
               ? std::numeric_limits<Sint32>::max()
               : static_cast<Sint32>(value);
}

// Truncates toward zero, so 149.9 becomes 149. Casting NaN or a value outside the range of Sint32
// is undefined, so NaN becomes 0 and the rest is clamped before the cast.
Sint32 _RequestTruncate(Float64 value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<Sint32>(
        std::clamp(value, static_cast<Float64>(std::numeric_limits<Sint32>::min()),
                   static_cast<Float64>(std::numeric_limits<Sint32>::max())));
}

} // namespace

// ---- The candidates' pool

cVYRTractCandidatePool& cVYRTractCandidatePool::Get()
{
    static cVYRTractCandidatePool pool;
    return pool;
}

// Hands out a candidate reset to its defaults and gives up ownership of it, so the caller has to
// pass it to Return. The reset matters because a reused candidate still holds the lots, side
// counts and capacities of its last use.
sVYRTractCandidate* cVYRTractCandidatePool::Take()
{
    if (mSpare.empty())
        for (size_t i = 0; i < kRequestPoolBatch; ++i)
            mSpare.push_back(std::make_unique<sVYRTractCandidate>());
    sVYRTractCandidate* candidate = mSpare.back().release();
    mSpare.pop_back();
    *candidate = sVYRTractCandidate();
    return candidate;
}

// Takes ownership back and ignores null. A candidate must not be returned twice, or two entries
// would own and delete it.
void cVYRTractCandidatePool::Return(sVYRTractCandidate* candidate)
{
    if (candidate)
        mSpare.emplace_back(candidate);
}

// Clears the list too, so that no pointer to a returned candidate stays behind in it.
void cVYRTractCandidatePool::Return(std::vector<sVYRTractCandidate*>& candidates)
{
    for (sVYRTractCandidate* candidate : candidates)
        Return(candidate);
    candidates.clear();
}

// ---- Request

cPXRandom& cVYRTractDeveloper::GetRandom()
{
    // Seeded once, on the first call; later requests continue the same sequence.
    static cPXRandom random(PXGetCurrentTime() ^ kRequestRandomSeedMask);
    return random;
}

// Tallies the code in the row of the check and passes it through unchanged, so a call can wrap a
// return value. A code outside the table is returned but not counted.
Sint32 cVYRTractDeveloper::_Count(eVYRDevelopmentCheck check, Sint32 code)
{
    if (code >= 0 && code < static_cast<Sint32>(kVYRDevelopmentResultCount))
        ++mRequest.statistics[check][static_cast<size_t>(code)];
    return code;
}

// Returns the capacity developed, which may exceed the demand, and appends the code of each
// attempt to results if given. Before initialisation, or without a request or developer, it
// returns 0 and leaves results alone.
Sint32 cVYRTractDeveloper::DevelopTract(const sVYRDevelopmentRequest* request,
                                        std::vector<Sint32>* results, bool* hasOpenLots)
{
    if (hasOpenLots)
        *hasOpenLots = false;
    if (!mbInitialised || !request || !request->developer)
        return 0;
    _StartRequest(*request);
    _StartLog();
    const cIVYRZurGridSint16* grid = request->developer->GetDesirabilityGrid();
    const Sint32 shift = grid ? std::clamp(grid->GetCellSizeShift(), 0, 15) : 0;
    const Sint64 side = Sint64{1} << shift;
    // Bounds the loop by the tract's area. A shift of 2 gives 4 by 4 cells, a start value of 17
    // and at most 18 passes, since the loop ends when the count drops below 0.
    Sint64 passesLeft = side * side + 1;
    bool firstPass = true;
    bool done = false;
    const auto append = [&](Sint32 code)
    {
        if (results)
            results->push_back(code);
    };
    while (!done)
    {
        _StartPass(firstPass);
        Sint32 best = 0;
        _CollectTractLots();
        const Sint32 refurbished = _SearchRefurbish();
        if (refurbished > 0)
            best = refurbished;
        // Refurbishing what stands ends the call, whatever capacity is still missing.
        if (refurbished == kVYRDevelopSuccess)
        {
            append(kVYRDevelopSuccess);
            _AddAttempt(kVYRDevelopSuccess);
            break;
        }
        // Without a usable configuration the pass makes no candidates and reports nothing here. If
        // it was the first pass, a second, lenient one still follows.
        if (_SearchConfigurations() == kVYRDevelopSuccess)
        {
            best = std::max(best, _SearchBuildNew());
            best = std::max(best, _SearchAggregates());
            if (mRequest.purpose != kRequestFarmPurpose)
                best = std::max(best, _SearchSubdivisions());
            std::vector<sVYRTractCandidate*>& candidates = mRequest.candidates;
            if (candidates.empty())
            {
                // With no candidate to carry out, a success would keep the loop going, so it is
                // turned into a failure before it is reported.
                if (best == kVYRDevelopSuccess)
                    best = kVYRDevelopNoLot;
                append(best);
                _Count(kVYRCheckGrowth, best);
                _AddAttempt(best);
            }
            else
            {
                for (sVYRTractCandidate* candidate : candidates)
                    _ScoreCandidate(*candidate);
                // Stable, so that candidates with equal scores keep the order in which the
                // searches found them.
                std::stable_sort(candidates.begin(), candidates.end(),
                                 [](const sVYRTractCandidate* a, const sVYRTractCandidate* b)
                                 { return a->score < b->score; });
                // The loop may hand candidates back: it walks a copy.
                const std::vector<sVYRTractCandidate*> sorted = candidates;
                for (sVYRTractCandidate* candidate : sorted)
                {
                    const Sint32 r = mRequest.purpose == kRequestFarmPurpose
                                         ? _CarryOutFarm(*candidate)
                                         : _CarryOut(*candidate);
                    best = r;
                    append(r);
                    _AddAttempt(r);
                    if (r == kVYRDevelopNoConstructionResources)
                    {
                        // If resources run out in the strict first pass, a lenient one still gets
                        // its chance; a lenient pass gives up.
                        done = mRequest.lenient;
                        break;
                    }
                    if (mRequest.developedCapacity >= mRequest.demand)
                    {
                        done = true;
                        break;
                    }
                    // For purposes 5 to 8 one success ends the request. For the others it ends
                    // just this pass, and the next one gathers and checks the lots afresh. After a
                    // failure the next candidate gets its turn.
                    if (r == kVYRDevelopSuccess)
                    {
                        done = mRequest.purpose >= 5 && mRequest.purpose <= 8;
                        break;
                    }
                }
            }
        }
        // The first pass may fail, because the next one checks less strictly. From then on a pass
        // has to succeed for the loop to go on.
        if (!firstPass && best != kVYRDevelopSuccess)
            done = true;
        firstPass = false;
        if (--passesLeft < 0)
            done = true;
    }
    _FinishLog();
    cVYRTractCandidatePool::Get().Return(mRequest.candidates);
    // Clearing the list also drops the references that kept the lots alive.
    mRequest.tractLots.clear();
    mRequest.usableConfigurations.clear();
    mRequest.lotCheckMemo.clear();
    if (hasOpenLots)
        *hasOpenLots = mRequest.hasOpenLots;
    return mRequest.developedCapacity;
}

void cVYRTractDeveloper::_StartRequest(const sVYRDevelopmentRequest& request)
{
    cIVYRGrowthDeveloper& developer = *request.developer;
    mRequest.developer = &developer;
    mRequest.x = request.x;
    mRequest.z = request.z;
    mRequest.maximumStage = request.maximumStage;
    mRequest.purpose = developer.GetPurpose();
    mRequest.site = sVYRSiteDescription();
    developer.GetSiteDescription(&mRequest.site);
    const cIVYRZurGridUint16* existing = developer.GetExistingCapacityGrid();
    mRequest.existingCapacity = existing && existing->IsValidCell(request.x, request.z)
                                    ? existing->GetCellValue(request.x, request.z)
                                    : 0;
    mRequest.demand = _RequestDemand(developer);
    // The demand with its permitted overshoot: a demand of 100 and a factor of 1.5 give 150.
    mRequest.capacityLimit = _RequestTruncate(static_cast<Float64>(mRequest.demand) *
                                              static_cast<Float64>(mTuning.demandOvershoot));
    // Adds up over the passes, as do hasOpenLots and the statistics, so these are reset here and
    // not in _StartPass.
    mRequest.developedCapacity = 0;
    mRequest.chosenConfiguration = nullptr;
    mRequest.hasOpenLots = false;
    for (auto& row : mRequest.statistics)
        row.fill(0);
}

void cVYRTractDeveloper::_StartPass(bool firstPass)
{
    mRequest.tractLots.clear();
    mRequest.usableConfigurations.clear();
    cVYRTractCandidatePool::Get().Return(mRequest.candidates);
    // Lenient passes waive the test in _CheckConfiguration that a building should be able to cover
    // the demand.
    mRequest.lenient = !firstPass;
    mRequest.lastLandValue = 0;
    mRequest.wantedCapacityLow = -1;
    mRequest.wantedCapacityHigh = -1;
    mRequest.chosenBuilding = 0;
    // Carrying out a candidate can change the lots, and the memo goes by lot address, so its
    // answers hold for one pass.
    mRequest.lotCheckMemo.clear();
}

// Looks up the lot at each cell of the tract and keeps it once, under its anchor. A lot of six
// cells yields one entry, and a lot that merely reaches into the tract is included.
void cVYRTractDeveloper::_CollectTractLots()
{
    const cIVYRZurGridSint16* grid = mRequest.developer->GetDesirabilityGrid();
    const Sint32 shift = grid ? grid->GetCellSizeShift() : -1;
    if (!mpLotMap || !mpCity || shift < 0 || shift > 15)
        return;
    // Tract 3 with a shift of 2 covers the cells 12 to 15; the range is then cut to the city.
    const Sint64 x1 = static_cast<Sint64>(mRequest.x) << shift;
    const Sint64 z1 = static_cast<Sint64>(mRequest.z) << shift;
    const Sint64 side = Sint64{1} << shift;
    const Sint64 left = std::max<Sint64>(x1, 0);
    const Sint64 top = std::max<Sint64>(z1, 0);
    const Sint64 right = std::min<Sint64>(x1 + side - 1, mpCity->GetCellCountX() - 1);
    const Sint64 bottom = std::min<Sint64>(z1 + side - 1, mpCity->GetCellCountZ() - 1);
    for (Sint64 x = left; x <= right; ++x)
        for (Sint64 z = top; z <= bottom; ++z)
            if (cIVYRLot* lot =
                    mpLotMap->GetLot(static_cast<Sint32>(x), static_cast<Sint32>(z), false))
            {
                Sint32 ax = 0;
                Sint32 az = 0;
                lot->GetAnchor(ax, az);
                // The held reference keeps the lot alive while the later steps of the pass work on
                // it.
                mRequest.tractLots.emplace(std::make_pair(ax, az), cKWRefPtr<cIVYRLot>(lot));
            }
}

// ---- Candidates

void cVYRTractDeveloper::ComputeCandidateRect(sVYRTractCandidate& candidate)
{
    // A negative orientation means that the candidate has nothing but its lot: position, size,
    // facing and rectangle are all taken from there. Without a lot the candidate stays as it is.
    if (candidate.orientation < 0)
    {
        if (!candidate.lot)
            return;
        Uint8 width = 0;
        Uint8 depth = 0;
        candidate.lot->GetSize(width, depth);
        candidate.lot->GetAnchor(candidate.x, candidate.z);
        candidate.width = width;
        candidate.depth = depth;
        candidate.orientation = candidate.lot->GetFacing();
        auto& r = candidate.rect;
        candidate.lot->GetCellRect(r[0], r[1], r[2], r[3]);
        return;
    }
    const Sint32 x = candidate.x;
    const Sint32 z = candidate.z;
    const Sint32 w = candidate.width;
    const Sint32 d = candidate.depth;
    // The anchor is one corner of the rectangle, which includes its last cells; odd orientations
    // swap width and depth between the axes. Anchor 10, 20 with width 2 and depth 3 gives 9, 20 to
    // 10, 22 for orientation 0 and 8, 19 to 10, 20 for orientation 1.
    switch (candidate.orientation & 3)
    {
        case 0:
            candidate.rect = {x - w + 1, z, x, z + d - 1};
            break;
        case 1:
            candidate.rect = {x - d + 1, z - w + 1, x, z};
            break;
        case 2:
            candidate.rect = {x, z - d + 1, x + w - 1, z};
            break;
        default:
            candidate.rect = {x, z, x + d - 1, z + w - 1};
            break;
    }
}

// Does its work once per candidate, as values of 0 or more are kept. An aggregate must therefore
// have its lots filled in before the first call, or its capacities would stay at 0.
void cVYRTractDeveloper::ComputeCandidateCapacities(sVYRTractCandidate& candidate) const
{
    if (candidate.existingCapacity >= 0 && candidate.abandonedCapacity >= 0)
        return;
    candidate.existingCapacity = 0;
    candidate.abandonedCapacity = 0;
    candidate.maximumExistingStage = 0;
    candidate.maximumExistingWealth = 0;
    const Uint32 type = mRequest.developer ? mRequest.developer->GetDeveloperId() : 0;
    std::set<cIVYRLot*> lots = candidate.lots;
    if (candidate.kind != kVYRCandidateAggregate)
        lots = {candidate.lot};
    for (cIVYRLot* lot : lots)
    {
        if (!lot)
            continue;
        // Vacant capacity is kept apart from the rest because the score weighs the two separately.
        const Sint32 capacity = lot->GetTypeCapacity(type, true);
        (lot->GetState() == kVYRLotStateVacant ? candidate.abandonedCapacity
                                               : candidate.existingCapacity) += capacity;
        // The highest stage and wealth are kept, so that _CheckConfigurationCandidate can compare
        // a new building with the highest values among those it would replace.
        if (const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration())
            candidate.maximumExistingStage =
                std::max<Sint32>(candidate.maximumExistingStage, configuration->GetOptionByte());
        if (mpDevelopment && lot->HasBuilding())
            if (const sVYRBuildingRecord* record =
                    mpDevelopment->FindBuildingRecord(lot->GetBuildingTypeId(false)))
                candidate.maximumExistingWealth = std::max<Sint32>(
                    candidate.maximumExistingWealth, static_cast<Sint32>(record->wealth));
    }
}

void cVYRTractDeveloper::_ScoreCandidate(sVYRTractCandidate& candidate)
{
    const sRequestScoreWeights weights = _RequestWeights(mRequest.developer->GetZoneGroup());
    Float32 score = 0.0f;
    if (candidate.kind != kVYRCandidateRefurbish)
    {
        ComputeCandidateCapacities(candidate);
        score +=
            static_cast<Float32>(candidate.existingCapacity) * mTuning.existingCapacityWeight +
            static_cast<Float32>(candidate.abandonedCapacity) * mTuning.abandonedCapacityWeight;
    }
    if (weights.kindPenalties)
    {
        // Merging three lots costs two penalties.
        if (candidate.kind == kVYRCandidateAggregate)
            score += static_cast<Float32>(static_cast<Sint32>(candidate.lots.size()) - 1) *
                     mTuning.aggregatePenalty;
        else if (candidate.kind == kVYRCandidateSubdivide)
            score += mTuning.subdividePenalty;
    }
    // The rail weight decides for all three: if it is 0, the side counts are left out altogether.
    // Streets are counted on the candidate but do not enter the score.
    if (weights.rail != 0.0f)
        for (size_t side = 0; side < 4; ++side)
            score += static_cast<Float32>(candidate.roads[side]) * weights.road +
                     static_cast<Float32>(candidate.avenues[side]) * weights.avenue +
                     static_cast<Float32>(candidate.rails[side]) * weights.rail;
    if (weights.random != 0.0f)
        score += static_cast<Float32>(GetRandom().NextDouble()) * weights.random;
    candidate.score = score;
}
