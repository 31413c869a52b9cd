/*
 * Drives the traffic simulation as a ring of numbered stages, a few milliseconds at a time.
 * OnNewDay does the once-a-day work in _StartDay and then calls StepStage until time runs out or a
 * stopping point is reached. StepStage runs the current stage and, when it reports completion,
 * moves mStage on and lets _EnterStage prepare the next one. An unfinished stage is resumed by the
 * next call from state held in members. _PropagateCommuteTimes, one of the stages, is implemented
 * here as well.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRZoneManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace
{

constexpr Sint32 kCycleDaySliceMilliseconds = 4;
constexpr Uint32 kCycleLotRandomByte = 0x4a611773;
// Also the length of the table below, whose index is the stage number; a new stage needs an entry
// there and a case in _RunStage.
constexpr Uint32 kCycleStageCount = 20;
// The stage each stage hands over to.
constexpr Uint32 kCycleNextStage[kCycleStageCount] = {16, 14, 4, 7, 5, 11, 10, 6, 0,  0,
                                                      12, 3, 13, 19, 15, 2, 17, 18, 15, 8};

cVYRZurTimeSliceTuning gCycleDayTuning;
cVYRZurTimeSliceTuning gCommuteSpreadTuning;

constexpr Uint8 kCycleLotTrafficFlag = 0x80;
constexpr Sint32 kCycleSideStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The negated test also catches NaN, which then yields 0. The limit lies just under the 64-bit
// maximum of about 9.22e18. Ordinary values lose their fraction: -12.7 becomes -12.
Sint64 _CycleWhole(Float32 value)
{
    // Saturates rather than overflowing on a runaway total.
    if (!(std::fabs(value) < 9.0e18f))
        return value > 0.0f ? INT64_MAX : (value < 0.0f ? INT64_MIN : 0);
    return static_cast<Sint64>(std::trunc(value));
}

} // namespace

bool cVYRTrafficSimulator::IsCycleStage(Uint32 stage)
{
    return stage < kCycleStageCount;
}

// From 0 the order is 16, 17, 18, 15, 2, 4, 5, 11, 3, 7, 6, 10, 12, 13, 19, 8 and back to 0.
// Labelling in stage 12 is passed over until the graph is built, and an unknown stage restarts at
// 0. Several stages rely on this order, such as 13 sizing its records by the ids from 12.
Uint32 cVYRTrafficSimulator::NextCycleStage(Uint32 stage) const
{
    if (!IsCycleStage(stage))
        return 0;
    const Uint32 next = kCycleNextStage[stage];
    return next == 12 && !mbGraphBuilt ? 13 : next;
}

// Returns false when time runs out, and true when a portion of a trip stage is done or when stage
// 17, 18, 2 or 11 has just been entered.
bool cVYRTrafficSimulator::OnNewDay()
{
    cVYRZurTimeSlice slice(kCycleDaySliceMilliseconds, &gCycleDayTuning);
    _StartDay();
    for (;;)
    {
        if (slice.IsExpired())
            return false;
        const Sint32 left = std::max(0, GetMillisecondsLeft(slice.mDeadline));
        if (!StepStage(left))
        {
            if ((mStage == 16 || mStage == 17 || mStage == 18) &&
                mQuotaPortionsDone < mQuotaPortions)
            {
                // One portion at most is credited per call. With 90 trips in 4 portions the
                // thresholds are 22, 45, 67 and 90.
                const Uint32 k = mQuotaPortionsDone + 1;
                if (mQuotaProgress >= (k * mQuotaWork) / mQuotaPortions)
                {
                    mQuotaPortionsDone = k;
                    return true;
                }
            }
            return false;
        }
        // StepStage has already advanced mStage, so these cases concern the stage about to run,
        // not the one that finished.
        switch (mStage)
        {
            case 16:
                _OpenQuota(mTripsVisited, 20);
                mRoutingCounts = {};
                break;
            case 17:
                // Stage 16 has just ended, so its recheck count is final and can size this quota.
                // Stage 18 is sized the same way by the trips still needing a route.
                _OpenQuota(mRoutingCounts.recheck, 18);
                mRoutingCounts.routedByRecheck = 0;
                return true;
            case 18:
                _OpenQuota(mRoutingCounts.needsRoute, 18);
                mTripsVisited = 0;
                return true;
            case 2:
            case 11:
                return true;
            default:
                break;
        }
    }
}

// Work smaller than a portion, or none, still makes one portion, so the threshold division never
// has a zero divisor. The portion size must not be 0.
void cVYRTrafficSimulator::_OpenQuota(Uint32 work, Uint32 portionSize)
{
    mQuotaWork = work;
    mQuotaPortions = std::max<Uint32>(1, work / portionSize);
    mQuotaPortionsDone = 0;
    mQuotaProgress = 0;
}

void cVYRTrafficSimulator::_StartDay()
{
    auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!driver)
        return;
    Uint32 dayOfMonth = 0;
    driver->GetDateParts(nullptr, nullptr, &dayOfMonth, nullptr, nullptr);
    // Repeated calls within one day stop here, so the monthly and refresh work is not done twice.
    if (static_cast<Sint32>(dayOfMonth) == mLastDayOfMonth)
        return;
    mLastDayOfMonth = static_cast<Sint32>(dayOfMonth);
    // Monthly costs are passed to the budget on the first day, and the published total is taken
    // from the same two sums.
    if (dayOfMonth == 1)
    {
        if (mpTransitDepartment)
            if (cVYRLineItem* item = mpTransitDepartment->GetLineItem(2))
                item->SetIdealCost(_CycleWhole(mStepWeightCopy));
        if (mpRoadDepartment)
            if (cVYRLineItem* item = mpRoadDepartment->GetLineItem(5))
                item->SetIdealCost(_CycleWhole(mStepCountCopy));
        mPublishedStepTotal = mStepWeightCopy + mStepCountCopy;
    }
    // A slice count of 0 or above the cycle's days is taken as a one-day period.
    const Uint32 slices = std::max<Uint32>(1, mRefreshSliceCount);
    // A 30-day cycle in 4 slices gives a period of 7, so a bucket is handled on day numbers
    // divisible by 7.
    const Uint32 period = std::max<Uint32>(1, mRefreshCycleDays / slices);
    if (driver->GetDayNumber() % period != 0)
        return;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const auto range = mStaggeredLots.equal_range(mRefreshBucket);
    for (auto it = range.first; lots && it != range.second; ++it)
        if (cIVYRLot* lot = lots->GetLot(it->second.first, it->second.second, false))
            if (cIKWPropertyHolder* set = lot->GetPropertyHolder())
                SetPropertyUint8(set, kCycleLotRandomByte,
                                 static_cast<Uint8>(mpRandom ? mpRandom->Uniform(100) : 0));
    // Moves on even if the bucket was empty, so the buckets take turns from 0 to slices - 1.
    mRefreshBucket = (mRefreshBucket + 1) % slices;
}

// Stages without a case count as finished at once. Stages 12, 3 and 7 take no time limit and run
// to their end in one call.
bool cVYRTrafficSimulator::_RunStage(Sint32 milliseconds)
{
    switch (mStage)
    {
        case 0:
            return StartTrafficCycle(milliseconds);
        case 11:
            return RollBorderTripCounts(milliseconds);
        case 12:
            LabelRoadComponents();
            return true;
        case 13:
            return ComputeComponentCapacities(milliseconds);
        case 19:
            return ComputeFerryRoutes(milliseconds);
        case 2:
            return RunCongestionStage(milliseconds);
        case 3:
            return DecayLotLoads();
        case 7:
            return PublishTurnCounts();
        case 4:
            return _PublishTrafficGrids(milliseconds);
        case 5:
            return _ResetLotCapacityUse(milliseconds);
        case 6:
            return _ClearCellModeRecords(milliseconds);
        case 8:
            return _FinishTripStatistics(milliseconds);
        case 10:
            return _ScanLotCapacities(milliseconds);
        case 15:
            return _PropagateCommuteTimes(milliseconds);
        case 16:
            return RevalidateTrips(milliseconds);
        case 17:
            return RecheckTrips(milliseconds);
        case 18:
            return RouteNewTrips(milliseconds);
        default:
            return true;
    }
}

bool cVYRTrafficSimulator::StepStage(Sint32 milliseconds)
{
    // A pending change to the map is applied before the stage runs, so the stage works with
    // up-to-date junction slowdowns. Clearing the flag keeps it from being applied again.
    if (mbDirtyRectValid)
    {
        ApplyJunctionSlowdown(mDirtyRect[0], mDirtyRect[1], mDirtyRect[2], mDirtyRect[3]);
        mbDirtyRectValid = 0;
    }
    if (!_RunStage(milliseconds))
        return false;
    mStage = NextCycleStage(mStage);
    _EnterStage(mStage);
    return true;
}

// Runs once per change of stage, not when an unfinished stage resumes. Resetting a cursor in the
// stage itself would restart its scan with each call.
void cVYRTrafficSimulator::_EnterStage(Uint32 stage)
{
    switch (stage)
    {
        case 1:
        case 15:
            if (mpLotIterator)
                mpLotIterator->Rewind();
            mCurrentSourceCell[0] = mCurrentSourceCell[1] = 0;
            mbNextTripSource = true;
            break;
        case 2:
            ClearFillingStatistics();
            if (mpCoarseTrafficGrid)
                mpCoarseTrafficGrid->Fill(0);
            // The stage before left the cursor finished; the congestion pass walks every cell.
            ResetScanCursor();
            break;
        case 4:
            // Stage 2 has just completed the coarse grid, so the copy taken here is a whole one.
            ResetScanCursor();
            if (mpCoarseGridA && mpCoarseTrafficGrid)
                mpCoarseGridA->GetRows() = mpCoarseTrafficGrid->GetRows();
            break;
        case 5:
        case 6:
            ResetScanCursor();
            break;
        case 10:
            std::fill(std::begin(mCapacityLotCounts), std::end(mCapacityLotCounts), 0u);
            ResetScanCursor();
            break;
        // Depends on the latest mNextComponentId, so it has to come after stage 12 has labelled
        // the roads.
        case 13:
            _BeginComponentSums();
            break;
        case 19:
            _BeginFerryPass();
            break;
        case 14:
            if (mpBorderCursor)
                *mpBorderCursor = {0, -1, -1, 1, -1, -1, mCellCountX, mCellCountZ};
            break;
        case 16:
        case 17:
        case 18:
            BeginTripStage();
            if (stage == 18)
                std::fill(std::begin(mTravelTypeTripCounts), std::end(mTravelTypeTripCounts), 0u);
            break;
        default:
            break;
    }
}

// Visits lots until the time is used up, returning false to be called again; the iterator keeps
// the position. Lots that find no source get a commute time of 0.
bool cVYRTrafficSimulator::_PropagateCommuteTimes(Sint32 milliseconds)
{
    if (!mpLotIterator || !mpCommuteTimeGrid)
        return true;
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cVYRZurTimeSlice slice(milliseconds, &gCommuteSpreadTuning);
    for (;;)
    {
        // Time is checked before the iterator advances, so no lot is taken and then dropped.
        if (slice.CountItemAndCheckExpired())
        {
            slice.AdaptStepSize();
            return false;
        }
        cIVYRLot* lot = nullptr;
        if (!mpLotIterator->Next(lot))
        {
            slice.AdaptStepSize();
            return true;
        }
        if (!lot)
            continue;
        lot->SetFlags(static_cast<Uint8>(lot->GetFlags() & ~kCycleLotTrafficFlag));
        Sint32 x = 0;
        Sint32 z = 0;
        lot->GetAnchor(x, z);
        mCurrentSourceCell[0] = static_cast<Sint16>(x);
        mCurrentSourceCell[1] = static_cast<Sint16>(z);
        const Uint8 zone = lot->GetZoneType();
        // Industry that sends no trips of its own commutes as its base lot or the nearest
        // lot of its zone that does.
        if ((zone != kVYRZoneLightIndustrial && zone != kVYRZoneHeavyIndustrial) ||
            lot->HasRoadAccess())
            continue;
        Uint8 b = 0;
        // A base lot takes precedence: when there is one, the neighbours are not searched, even if
        // its anchor lies outside the city.
        if (cIVYRLot* base = lot->GetBaseLot())
        {
            Sint32 bx = 0;
            Sint32 bz = 0;
            base->GetAnchor(bx, bz);
            if (IsInsideCity(bx, bz))
                b = mpCommuteTimeGrid->GetCellValue(bx, bz);
        }
        else if (lots)
        {
            // Four rays leave the anchor one ring at a time, so the nearest match wins and ties go
            // to -x, -z, +x, +z in that order. For an anchor at (10, 10), ring 1 tests (9, 10),
            // (10, 9), (11, 10) and (10, 11). A bit is cleared once its ray leaves the city or the
            // zone, which ends the loop at the latest at the map edge.
            Uint32 sides = 0xF;
            for (Sint32 ring = 1; sides != 0; ++ring)
                for (Uint32 d = 0; d < 4 && sides != 0; ++d)
                {
                    if (!(sides & (1u << d)))
                        continue;
                    const Sint32 px = x + ring * kCycleSideStep[d][0];
                    const Sint32 pz = z + ring * kCycleSideStep[d][1];
                    cIVYRLot* probe = IsInsideCity(px, pz) ? lots->GetLot(px, pz, false) : nullptr;
                    if (!probe || probe->GetZoneType() != zone)
                        sides &= ~(1u << d);
                    else if (probe != lot && probe->HasRoadAccess())
                    {
                        b = mpCommuteTimeGrid->GetCellValue(px, pz);
                        sides = 0;
                    }
                }
        }
        Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        lot->GetCellRect(x0, z0, x1, z1);
        // The time goes to the lot's whole rectangle, clipped to the city, not just its anchor.
        for (Sint32 cx = std::max(x0, 0); cx <= std::min(x1, mMaxCellX); ++cx)
            for (Sint32 cz = std::max(z0, 0); cz <= std::min(z1, mMaxCellZ); ++cz)
                mpCommuteTimeGrid->SetCellValue(cx, cz, b);
    }
}
