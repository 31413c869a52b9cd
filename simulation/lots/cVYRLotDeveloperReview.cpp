// The daily review: a share of the lots each day, so that every lot is looked at once in 28 days
// for power, water, transport and desirability, and declines or is abandoned when it lacks them.
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRBusinessUnit.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "city/VYRCityGlobals.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "util/cPXRandom.h"

#include <algorithm>

namespace
{

constexpr Sint32 kReviewSliceMilliseconds = 5;
constexpr Uint32 kReviewCycleDays = 28;
constexpr Uint32 kReviewVacantDays = 30;
constexpr Float32 kReviewCellSize = 16.0f;
constexpr Uint32 kReviewFarm = 5;
constexpr Uint32 kReviewResidential = 1;
constexpr Uint32 kReviewCommercial = 3;
// Homes travel as trips of their residents' wealth: kinds 0, 1 and 2 for the three wealths.
constexpr Uint32 kReviewResidentTripKinds = 3;
// Farms and industry reach their trade through a neighbour of their own purpose too.
constexpr Uint32 kReviewFirstNeighbourPurpose = 5;
constexpr Uint32 kReviewLastNeighbourPurpose = 8;
// Failures tolerated before a lot goes; a commute fails a developed lot only after this many.
constexpr Uint32 kReviewGraceReviews = 2;
// Counts failed reviews, not days: the seventh failure in a row is the first to fail the lot.
constexpr Uint32 kReviewCommuteGrace = 6;
// Lots of the replaced kind turn into this one.
constexpr Uint32 kReviewReplacementConfiguration = 0x60000c40;
constexpr Uint32 kReviewReplacementBuilding = 0x05b80000;
constexpr Uint32 kReviewReplacementChance = 9;
constexpr Uint8 kReviewReplacementMostStage = 3;
constexpr Uint32 kReviewReplacementDemolition = 0x800;
constexpr Uint32 kReviewReplacementPurpose = 2;

// A lot without the property reads as 0, so counters need no set-up.
Uint32 _ReviewCounter(cIVYRLot* lot, Uint32 property)
{
    Uint32 value = 0;
    GetPropertyUint32(lot->GetPropertyHolder(), property, value);
    return value;
}

void _ReviewSetCounter(cIVYRLot* lot, Uint32 property, Uint32 value)
{
    SetPropertyUint32(lot->GetPropertyHolder(), property, value);
}

Uint32 _ReviewProblemCode(cIVYRLot* lot)
{
    return _ReviewCounter(lot, kVYRLotProblemCodeProperty);
}

// Vacant lots have their power tested on a sparse pattern of anchors only.
bool _ReviewIsSampled(Uint8 zone, Sint32 x, Sint32 z)
{
    // One cell in four, along diagonals: anchor (3, 5) adds up to 8 and is tested, (3, 4) is not.
    if (zone >= 1 && zone <= 6)
        return (x + z) % 4 == 0;
    // One cell in sixteen: (4, 8) is tested, (4, 6) is not.
    if (zone >= 7 && zone <= 9)
        return x % 4 == 0 && z % 4 == 0;
    return false;
}

// A built lot without flag 3 skips the test, and CheckPower then counts it as powered.
bool _ReviewNeedsPowerTest(cIVYRLot* lot, cIVYRBuildingOccupant* building)
{
    return !building || lot->GetFlag3();
}

} // namespace

// Every ReviewStep builds a new time slice but passes this same object, so the tuning outlives the
// single slices.
cVYRZurTimeSliceTuning& cVYRLotDeveloper::GetReviewTuning()
{
    static cVYRZurTimeSliceTuning tuning;
    return tuning;
}

// Clearing the pointer after Destroy lets this be called again at any time, with or without an
// iterator.
void cVYRLotDeveloper::_DiscardLotIterator()
{
    if (mpLotIterator)
        mpLotIterator->Destroy();
    mpLotIterator = nullptr;
}

// State 3 makes the next ReviewStep open a fresh iterator, so the sweep starts again at the first
// lot.
void cVYRLotDeveloper::RestartReviewSweep()
{
    _DiscardLotIterator();
    mSweepState = 3;
    mLotsReviewedToday = 0;
}

// Does one time slice of the day's share. True means the share is done or there is nothing to do;
// false asks for another call, which goes on from the kept iterator and count. Sweep states 0 and
// 3 start a new sweep, and 1 means one is under way.
bool cVYRLotDeveloper::ReviewStep()
{
    if (!mpLotManager)
        return true;
    if (mSweepState == 0 || mSweepState == 3)
    {
        // The list's iterators cannot rewind: a fresh one starts at the first lot.
        _DiscardLotIterator();
        mpLotIterator = mpLotManager->NewLotIterator();
        if (!mpLotIterator || mpLotManager->GetLotCount() == 0)
            return true;
        mLotsReviewedToday = 0;
        // The request is taken over and reset here, so one that arrives during a sweep waits for
        // the next sweep and covers all of its lots.
        mbSweepUnitReview = mbBusinessUnitReview;
        mbBusinessUnitReview = false;
        const cIVYRSimulator* driver = mRegistrations.GetDriver();
        mbVacantLotReview = driver && driver->GetDayNumber() > mReviewStartDay;
        mSweepState = 1;
    }
    cVYRZurTimeSlice slice(kReviewSliceMilliseconds, &GetReviewTuning());
    // The + 1 makes 28 shares cover more than the whole list and keeps the share above zero: 280
    // lots give 11 a day, 27 lots give 1.
    const Sint32 quota = static_cast<Sint32>(mpLotManager->GetLotCount() / kReviewCycleDays + 1);
    while (mLotsReviewedToday < quota)
    {
        // Tested before the iterator advances, so running out of time skips no lot.
        if (slice.CountItemAndCheckExpired())
            break;
        cIVYRLot* next = nullptr;
        if (!mpLotIterator || !mpLotIterator->Next(next))
        {
            // The end of the list can come before the share is full. The step then returns false,
            // and the next call opens a new sweep with the count back at 0.
            mSweepState = 3;
            break;
        }
        if (next)
            ReviewLot(next);
        // An empty entry counts too, so the loop still ends at the quota.
        ++mLotsReviewedToday;
    }
    slice.AdaptStepSize();
    if (mLotsReviewedToday >= quota)
    {
        mLotsReviewedToday = 0;
        return true;
    }
    return false;
}

// Takes one of three paths: a building of purpose 0, a building of another purpose, or no building
// at all. A building id without a record runs none of the tests. Every path ends in the business
// unit step.
void cVYRLotDeveloper::ReviewLot(cIVYRLot* lot)
{
    if (!lot)
        return;
    // Keeps the lot alive to the end, since the calls below may demolish and rebuild on it.
    const cKWRefPtr<cIVYRLot> hold(lot);
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    const Uint32 buildingId = lot->GetBuildingTypeId(false);
    const sVYRBuildingRecord* record =
        buildingId != 0 && mpDevelopment ? mpDevelopment->FindBuildingRecord(buildingId) : nullptr;
    if (record && record->purpose == 0)
    {
        const bool powered = CheckPower(lot, x, z) == kVYRLotPowered;
        // Read after CheckPower, which may itself have moved the condition between 0 and 1.
        // Conditions 5 and 6 return to 0 whether or not there is power.
        const Uint8 condition = lot->GetCondition();
        if (condition == 0 && !powered)
            lot->SetCondition(1);
        else if ((condition == 1 && powered) || condition == 5 || condition == 6)
            lot->SetCondition(0);
        // Only for the counter and the indicators: such a building is never abandoned.
        if (powered)
            CheckTransport(lot, record->purpose, x, z);
    }
    else if (record)
    {
        const Uint8 state = lot->GetState();
        Uint8 newState = state;
        Uint32 reason = 0;
        // All four tests run even after a failure, because each keeps its own counter and
        // indicator. The last one to fail gives the reason: no power and a terrible commute
        // together are recorded as the commute.
        const auto fail = [&](Uint32 code)
        {
            newState = kVYRLotStateVacant;
            reason = code;
        };
        if (!CheckDesirability(lot, x, z))
            fail(kVYRVacancyLowDesirability);
        if (CheckPower(lot, x, z) == kVYRLotUnpoweredTooLong)
            fail(kVYRVacancyNoPower);
        if (!CheckWater(lot, x, z))
            fail(kVYRVacancyNoWater);
        if (!CheckTransport(lot, record->purpose, x, z))
            fail(kVYRVacancyTerribleCommute);
        // A lot that is already vacant is not set again. The state must be set before
        // ComputeCondition, which chooses its rules by state.
        if (newState != state)
            lot->SetState(newState, 0, static_cast<Uint8>(reason));
        lot->SetCondition(ComputeCondition(lot, x, z));
        // Last on this path, because it may demolish the building that the tests above looked at.
        if (mpDevelopment->GetFlagE() && record->purpose == kReviewReplacementPurpose)
            _ReplaceLot(lot);
    }
    else if (buildingId == 0)
    {
        const Uint8 zone = lot->GetZoneType();
        // For empty lots the results are ignored; the calls only update counters and indicators.
        // Zones outside 1 to 6 get no transport test.
        if (mbVacantLotReview && lot->GetDaysInState() > kReviewVacantDays && mbPositiveDemand)
        {
            if (zone >= 1 && zone <= 3)
                CheckTransport(lot, kReviewResidential, x, z);
            else if (zone >= 4 && zone <= 6)
                CheckTransport(lot, kReviewCommercial, x, z);
        }
        if (_ReviewIsSampled(zone, x, z))
            CheckPower(lot, x, z);
    }
    _ReviewUnits(lot);
}

void cVYRLotDeveloper::_ReviewUnits(cIVYRLot* lot)
{
    // Only the first lot of a unit acts for it, so a unit spread over five lots is handled once
    // per sweep, not five times.
    const auto leads = [lot](cIVYRBusinessUnit* unit)
    { return unit && !unit->GetLots().empty() && unit->GetLots().front() == lot; };
    cKWRefPtr<cIVYRBusinessUnit> unit(lot->GetBusinessUnit());
    if (leads(unit) && mbSweepUnitReview)
        ReviewBusinessUnit(unit);
    // Fetched again because the review may have changed the lot's unit; a lot that no longer has
    // one falls through to the code below.
    if (cIVYRBusinessUnit* now = lot->GetBusinessUnit())
    {
        if (leads(now))
            RefreshBusinessUnit(now);
        return;
    }
    // A lot on its own carries just its own totals, so they are cleared before its figures are
    // added; otherwise each review would add them again.
    lot->ClearTotals();
    lot->AddTotalsFrom(lot);
    if (lot->GetState() == kVYRLotStateOccupied && !lot->HasRoadAccess())
        JoinNeighbourUnit(lot);
}

// Swaps a lot over to the fixed replacement configuration. A draw from 100 must come in below 9,
// and flag 5, set after a replacement, keeps the lot from being chosen again.
void cVYRLotDeveloper::_ReplaceLot(cIVYRLot* lot)
{
    if (GetRandom().Uniform(100) >= kReviewReplacementChance || lot->GetFlag5())
        return;
    const Uint8 state = lot->GetState();
    cIVYRLotConfiguration* current = lot->GetLotConfiguration();
    if ((state != kVYRLotStateOccupied && state != kVYRLotStateVacant) ||
        (current && (current->GetID() == kReviewReplacementConfiguration ||
                     current->GetOptionByte() > kReviewReplacementMostStage)))
        return;
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    cKWRefPtr<cIVYRLotConfiguration> replacement(
        configurations ? configurations->GetLotConfiguration(kReviewReplacementConfiguration)
                       : nullptr);
    if (!replacement || !mpDemolition)
        return;
    Uint32 sizeX = 0;
    Uint32 sizeZ = 0;
    replacement->GetSize(sizeX, sizeZ);
    Uint8 width = 0;
    Uint8 depth = 0;
    lot->GetSize(width, depth);
    // Width and depth must match as they stand; a 2 by 3 lot does not take a 3 by 2 configuration.
    if (sizeX != width || sizeZ != depth)
        return;
    const cVYRLotRefList lots{cKWRefPtr<cIVYRLot>(lot)};
    mpDemolition->DemolishLots(true, &lots, 0, kReviewReplacementDemolition, false, nullptr,
                               nullptr, nullptr);
    const sVYRBuildingRecord* record =
        mpDevelopment->FindBuildingRecord(kReviewReplacementBuilding);
    // The new building is started only if its capacity can be reserved.
    if (record && mpDevelopment->ReserveConstructionResources(record->ownCapacity))
    {
        DevelopLot(lot, replacement, kReviewReplacementBuilding, false);
        lot->SetFlag5(true);
    }
}

// ---- The tests

void cVYRLotDeveloper::_PowerCell(cIVYRLot* lot, cIVYRBuildingOccupant* building, Sint32& x,
                                  Sint32& z) const
{
    // An empty lot is tested at its anchor, a built one at the middle of its building.
    if (!building)
    {
        lot->GetAnchor(x, z);
        return;
    }
    Float32 minimum[3];
    Float32 maximum[3];
    building->GetOccupant()->GetBoundingBox(minimum, maximum);
    // Dividing the sum by twice the cell size gives the middle cell: edges at 32 and 80 make 112 /
    // 32 = 3.5, so cell 3.
    x = static_cast<Sint32>((minimum[0] + maximum[0]) / (2.0f * kReviewCellSize));
    z = static_cast<Sint32>((minimum[2] + maximum[2]) / (2.0f * kReviewCellSize));
}

// Acts only when the power flag changes, and then moves the condition just between 0 and 1; a lot
// that has declined further keeps its condition.
void cVYRLotDeveloper::_StorePower(cIVYRLot* lot, bool powered)
{
    if (powered == lot->GetFlag4())
        return;
    lot->SetFlag4(powered);
    if (!powered && lot->GetCondition() == 0)
        lot->SetCondition(1);
    else if (powered && lot->GetCondition() == 1)
        lot->SetCondition(0);
}

// Ignores the given cell and asks for power at the one from _PowerCell. The first two failures in
// a row return the grace value and the third returns too long; a single success resets the
// counter. ComputeCondition reads that counter later in the same review.
Uint32 cVYRLotDeveloper::CheckPower(cIVYRLot* lot, Sint32, Sint32)
{
    Uint32 counter = _ReviewCounter(lot, kVYRLotNoPowerCounterProperty);
    cIVYRBuildingOccupant* building = GetBuildingOnLot(lot);
    bool powered = true;
    // Flag B waives the test for the whole city. Without a power simulator, a lot that needs the
    // test counts as unpowered.
    if (_ReviewNeedsPowerTest(lot, building) && !(mpDevelopment && mpDevelopment->GetFlagB()))
    {
        Sint32 cx = 0;
        Sint32 cz = 0;
        _PowerCell(lot, building, cx, cz);
        powered = mpPower && mpPower->IsPoweredAt(cx, cz);
    }
    _StorePower(lot, powered);
    if (powered)
    {
        _ReviewSetCounter(lot, kVYRLotNoPowerCounterProperty, 0);
        if (building && _ReviewProblemCode(lot) == kVYRLotProblemNoPower)
            ClearProblem(lot, kVYRLotProblemNoPower);
        return kVYRLotPowered;
    }
    ++counter;
    _ReviewSetCounter(lot, kVYRLotNoPowerCounterProperty, counter);
    ShowProblem(lot, kVYRLotIndicatorNoPower, kVYRLotProblemNoPower);
    return counter <= kReviewGraceReviews ? kVYRLotUnpoweredInGrace : kVYRLotUnpoweredTooLong;
}

bool cVYRLotDeveloper::CheckWater(cIVYRLot* lot, Sint32 x, Sint32 z)
{
    Uint32 counter = _ReviewCounter(lot, kVYRLotNoWaterCounterProperty);
    bool needed = false;
    const Uint8 state = lot->GetState();
    // In other states water is not needed, so the test passes and the counter is reset.
    if (mpDevelopment && state >= kVYRLotStateConstructing && state <= kVYRLotStateVacant)
    {
        const sVYRBuildingRecord* record =
            mpDevelopment->FindBuildingRecord(lot->GetBuildingTypeId(false));
        if (record && record->purpose == 0)
            needed = true;
        else if (record)
        {
            const cIVYRGrowthDeveloper* developer =
                mpDevelopment->GetDeveloperFor(record->purpose, record->wealth);
            const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
            // Other buildings need water only above the developer's limit: with a limit of 2,
            // option byte 3 needs it and 2 does not.
            needed = developer && configuration &&
                     configuration->GetOptionByte() > developer->GetTuningByte2();
        }
    }
    if ((mpDevelopment && mpDevelopment->GetFlagA()) || !needed ||
        (mpPlumbing && mpPlumbing->HasWater(x, z)))
    {
        _ReviewSetCounter(lot, kVYRLotNoWaterCounterProperty, 0);
        if (_ReviewProblemCode(lot) == kVYRLotProblemNoWater)
            ClearProblem(lot, kVYRLotProblemNoWater);
        return true;
    }
    ++counter;
    _ReviewSetCounter(lot, kVYRLotNoWaterCounterProperty, counter);
    ShowProblem(lot, kVYRLotIndicatorNoWater, kVYRLotProblemNoWater);
    // As with power, the first two failures in a row pass and the third fails the lot.
    return counter <= kReviewGraceReviews;
}

// Separates two failures: ok is false when the lot has no usable connection, reached is false when
// the commute from the cell fails. Both feed one counter but have different indicators and limits.
// States not listed below pass straight away.
bool cVYRLotDeveloper::CheckTransport(cIVYRLot* lot, Uint32 purpose, Sint32 x, Sint32 z)
{
    const Uint8 state = lot->GetState();
    bool ok = true;
    bool reached = true;
    if (state == kVYRLotStateEmpty || state == kVYRLotStateOccupied ||
        state == kVYRLotStateVacant)
    {
        if (purpose == kReviewResidential)
        {
            // A trip of any of the residents' kinds counts: testing the low and middle wealths
            // alone left every high-wealth home for its commute, however short.
            bool trip = false;
            for (Uint32 kind = 0; kind < kReviewResidentTripKinds && !trip && mpTraffic; ++kind)
                trip = mpTraffic->HasLotTrip(lot, kind);
            // Homes need road access and a trip; without a traffic simulator there is no trip, and
            // the test fails.
            ok = lot->HasRoadAccess() && trip;
            reached = mpTraffic && mpTraffic->GetRoadAccessAt(x, z) != 0;
        }
        else if (purpose >= kReviewFirstNeighbourPurpose && purpose <= kReviewLastNeighbourPurpose)
            ok = lot->HasAccess(static_cast<Sint32>(purpose));
        else if (lot->GetTrafficFigure(1) > 0.0f || lot->GetTrafficFigure(2) > 0.0f ||
                 lot->GetTrafficFigure(3) > 0.0f)
            ok = lot->HasRoadAccess();
    }
    const auto succeed = [&]()
    {
        Uint32 existing = 0;
        // Writes only where a counter exists, so lots that never failed do not gain the property.
        if (GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotTransportCounterProperty,
                              existing))
            _ReviewSetCounter(lot, kVYRLotTransportCounterProperty, 0);
        // Called without looking at the showing code, since ClearProblem also sends the cleared
        // notification while another problem is on display.
        ClearProblem(lot, kVYRLotProblemNoRoad);
        if (_ReviewProblemCode(lot) == kVYRLotProblemCommute)
            ClearProblem(lot, kVYRLotProblemCommute);
        return true;
    };
    if (ok && reached)
        return succeed();
    const Uint32 counter = _ReviewCounter(lot, kVYRLotTransportCounterProperty) + 1;
    _ReviewSetCounter(lot, kVYRLotTransportCounterProperty, counter);
    // A missing connection shows at once and fails the lot on the third count.
    if (!ok)
    {
        ShowProblem(lot, kVYRLotIndicatorNoRoad, kVYRLotProblemNoRoad);
        return counter <= kReviewGraceReviews;
    }
    // For an occupied lot, counts 1 and 2 stay silent, 3 to 6 show the indicator but still pass,
    // and 7 fails. Earlier connection failures are part of the same count.
    if (state == kVYRLotStateOccupied && counter > kReviewGraceReviews)
    {
        ShowProblem(lot, kVYRLotIndicatorCommute, kVYRLotProblemCommute);
        return counter <= kReviewCommuteGrace;
    }
    // A commute that fails only lately, or a lot nobody lives on yet, keeps its counter only.
    ClearProblem(lot, kVYRLotProblemNoRoad);
    if (_ReviewProblemCode(lot) == kVYRLotProblemCommute)
        ClearProblem(lot, kVYRLotProblemCommute);
    return true;
}

// Only occupied lots with a known developer are scored; for others the counter goes back to 0.
// Farms pass without their counter being touched.
bool cVYRLotDeveloper::CheckDesirability(cIVYRLot* lot, Sint32 x, Sint32 z)
{
    const sVYRBuildingRecord* record =
        lot->GetState() == kVYRLotStateOccupied && mpDevelopment
            ? mpDevelopment->FindBuildingRecord(lot->GetBuildingTypeId(false))
            : nullptr;
    const cIVYRGrowthDeveloper* developer =
        record ? mpDevelopment->GetDeveloper(
                     mpDevelopment->GetDemandId(record->purpose, lot->GetLevel()))
               : nullptr;
    if (!developer)
    {
        _ReviewSetCounter(lot, kVYRLotDesirabilityCounterProperty, 0);
        return true;
    }
    if (developer->GetPurpose() == kReviewFarm)
        return true;
    const cIVYRZurGridSint16* grid = developer->GetDesirabilityGrid();
    const Sint32 shift = grid ? grid->GetCellSizeShift() : 0;
    // The range test takes grid cells, so the city cell is shifted down first: with a shift of 2,
    // x = 13 is grid cell 3. GetValue takes the unshifted cell. Outside the grid the score is 0.
    const Sint16 score =
        grid && grid->IsValidCell(x >> shift, z >> shift) ? grid->GetValue(x, z) : 0;
    // Scores are in hundredths: 45 is compared as 0.45.
    if (!(static_cast<Float32>(score) * 0.01f < mTuning.desirabilityThreshold))
    {
        _ReviewSetCounter(lot, kVYRLotDesirabilityCounterProperty, 0);
        return true;
    }
    // Each anchor has a tolerance of its own, the same on every review.
    cPXRandom tolerance(static_cast<Uint32>(x) * 65536u + static_cast<Uint32>(z));
    // The seed is built from the anchor alone, which keeps the draw repeatable. A draw of 3 allows
    // 5 failures in a row, and the sixth returns false.
    const Uint32 allowed = static_cast<Uint32>(tolerance.Range(0, 7)) + kReviewGraceReviews;
    const Uint32 counter = _ReviewCounter(lot, kVYRLotDesirabilityCounterProperty) + 1;
    _ReviewSetCounter(lot, kVYRLotDesirabilityCounterProperty, counter);
    return counter <= allowed;
}

// Works out the condition without setting it. Occupied lots follow the gap between the building's
// wealth and the lot's level, vacant ones run down with time, and lots in other states keep what
// they have.
Uint8 cVYRLotDeveloper::ComputeCondition(cIVYRLot* lot, Sint32, Sint32)
{
    const Uint8 state = lot->GetState();
    const Uint8 condition = lot->GetCondition();
    const Uint32 days = lot->GetDaysInState();
    if (state == kVYRLotStateOccupied)
    {
        const sVYRBuildingRecord* record =
            mpDevelopment ? mpDevelopment->FindBuildingRecord(lot->GetBuildingTypeId(false))
                          : nullptr;
        Sint32 gap = (record ? static_cast<Sint32>(record->wealth) : 0) -
                     static_cast<Sint32>(lot->GetLevel());
        // True when the present condition is worse than the gap calls for: condition 3 with a gap
        // of 1 compares 2 > 1.
        const bool declining = static_cast<Sint32>(condition) - 1 > gap;
        if (declining || days > mTuning.conditionDelay)
        {
            Float32 occupancy = 0.0f;
            lot->GetOccupancyRatio(occupancy);
            // A worn lot must reach the higher occupancy to recover. At condition 3 and gap 1,
            // occupancy below it raises the gap to 2 and the result stays 3; at or above it the
            // result is 2, provided the low threshold is met as well.
            if (occupancy < mTuning.lowOccupancyThreshold ||
                (declining && occupancy < mTuning.highOccupancyThreshold))
                ++gap;
        }
        if (gap > 2)
            return 3;
        // With no gap, only the power counter decides between 0 and 1, so CheckPower has to run
        // first.
        if (gap == 0)
            return _ReviewCounter(lot, kVYRLotNoPowerCounterProperty) > 0 ? 1 : 0;
        if (gap < 0)
            return condition;
        // Only gaps 1 and 2 get here and give conditions 2 and 3.
        return static_cast<Uint8>(gap + 1);
    }
    if (state == kVYRLotStateVacant)
    {
        // The first two conditions say whether the lot has power, as the power test last found
        // it: a powered lot left empty is not "unpowered". Both run down to the same next one.
        Uint8 raised = condition;
        if (condition <= 1)
            raised = _ReviewCounter(lot, kVYRLotNoPowerCounterProperty) > 0 ? 1 : 0;
        // Once the delay has passed, each review goes one step further: 0 and 1 become 2, then 3,
        // then 4, where it stops.
        if (days > mTuning.conditionDelay && raised <= 3)
            return static_cast<Uint8>(std::max<Uint8>(raised, 1) + 1);
        return raised;
    }
    return condition;
}

// Tests the power of all lots in a rectangle at once, apart from the sweep. It updates the power
// flag and the indicators but not the failure counters, so calling it often does not bring a lot
// closer to being vacated.
void cVYRLotDeveloper::RefreshPower(const KWRect& rect)
{
    if (!mpLotManager)
        return;
    cVYRLotRefList lots;
    mpLotManager->GetLotsInRect(lots, rect.left, rect.top, rect.right, rect.bottom, false);
    const bool waived = mpDevelopment && mpDevelopment->GetFlagB();
    for (const cKWRefPtr<cIVYRLot>& lot : lots)
    {
        if (!lot)
            continue;
        cIVYRBuildingOccupant* building = GetBuildingOnLot(lot);
        Sint32 cx = 0;
        Sint32 cz = 0;
        _PowerCell(lot, building, cx, cz);
        const bool powered = waived || (mpPower && mpPower->IsPoweredAt(cx, cz));
        _StorePower(lot, powered);
        // Lots that fail but need no test go to the other branch, where an old power indicator is
        // taken down.
        if (!powered && _ReviewNeedsPowerTest(lot, building))
        {
            Sint32 x = 0;
            Sint32 z = 0;
            lot->GetAnchor(x, z);
            // Empty lots show the indicator only at sampled anchors, so an unpowered empty zone is
            // not covered with them.
            if (building || _ReviewIsSampled(lot->GetZoneType(), x, z))
                ShowProblem(lot, kVYRLotIndicatorNoPower, kVYRLotProblemNoPower);
        }
        else if (_ReviewProblemCode(lot) == kVYRLotProblemNoPower)
            ClearProblem(lot, kVYRLotProblemNoPower);
    }
}
