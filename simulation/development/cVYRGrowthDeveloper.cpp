/*
 * Scores every tract, a square of city cells, for one kind of building and turns the scores into
 * the growth and decline lists that the daily passes take sites from. Init reads the tuning,
 * checks or makes the tract grids and registers for messages; StartCycle arms a cycle, and Step
 * carries it forward in small stages from idle slices and new days. Scores add up in a working
 * grid and are copied to the published one at stage 17. Between those steps, zoning and lot
 * messages keep the zoned-cell and capacity grids current. Read only takes over saved grids and
 * lists, and Init must run afterwards to check them.
 */
#include "simulation/development/cVYRGrowthDeveloper.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCommercialSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/development/VYRDevelopmentGlobals.h"
#include "util/cPXRandom.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{


// A grid's id is the developer's id plus one of these, so the offsets must differ for a
// developer's grids to keep ids of their own.
constexpr Uint32 kGrowthZonedCellsOffset = 0x1000000;
constexpr Uint32 kGrowthWorkingDesirabilityOffset = 0x2100000;
constexpr Uint32 kGrowthDesirabilityOffset = 0x2000000;
constexpr Uint32 kGrowthPopulationOffset = 0x3000000;
constexpr Uint32 kGrowthExistingCapacityOffset = 0x5000000;
constexpr Uint32 kGrowthMaximumCapacityOffset = 0x6000000;

constexpr Uint32 kGrowthDeveloperIdProperty = 0x21;
constexpr Uint32 kGrowthZoneGroupProperty = 0x87cd6300;
constexpr Uint32 kGrowthDemandKeyProperty = 0x87cd6301;
constexpr Uint32 kGrowthTractSizeProperty = 0x87cd6310;
constexpr Uint32 kGrowthWealthProperty = 0x87cd6330;
constexpr Uint32 kGrowthPurposeProperty = 0x87cd6332;
constexpr Uint32 kGrowthLandValueRangeProperty = 0x87cd6333;
constexpr Uint32 kGrowthSecondaryLandValueProperty = 0x87cd633f;
constexpr Uint32 kGrowthBaseDesirabilityProperty = 0x87cd6357;
constexpr Uint32 kGrowthGrowthThresholdProperty = 0x87cd6355;
constexpr Uint32 kGrowthDeclineThresholdProperty = 0x87cd6354;
constexpr Uint32 kGrowthReportUnmetProperty = 0x87cd6356;
constexpr Uint32 kGrowthStageCountProperty = 0x87cd6360;
// The first of a run of ids: stage curve i is read from this plus i, so a count of 3 reads
// 0x87cd6361 to 0x87cd6363. A sixteenth stage would reach the tuning byte ids at 0x87cd6370.
constexpr Uint32 kGrowthFirstStageCurveProperty = 0x87cd6361;
// In the order the tuning bytes are read: byte 1, then bytes 2 to 4.
constexpr std::pair<Uint32, Uint32> kGrowthTuningByteProperties[] = {
    {0, 0x87cd6373}, {1, 0x87cd6370}, {2, 0x87cd6371}, {3, 0x87cd6372}};
constexpr Uint32 kGrowthLevelFactorsProperty = 0x87cd6380;
constexpr Uint32 kGrowthLockDownProperty = 0x87cd6381;
constexpr Uint32 kGrowthFractionProperty = 0x87cd63a0;
constexpr Uint32 kGrowthIndexedFirstProperty = 0xcab1ce3a;
constexpr Uint32 kGrowthIndexedSecondProperty = 0xcab1ce3c;
// The demand simulator keeps the developers' records under their key plus this.
constexpr Uint32 kGrowthDemandRecordOffset = 0x20000;

// By eVYRDesirabilityEffect.
constexpr Uint32 kGrowthEffectProperties[kVYRDesirabilityEffectCount] = {
    0x87cd6340, 0x87cd6398, 0x87cd6343, 0x87cd6344, 0x87cd6345, 0x87cd6391, 0x87cd6392,
    0x87cd6341, 0x87cd634b, 0x87cd634c, 0x87cd634d, 0x87cd634e, 0x87cd6348, 0x87cd6349,
    0x87cd634a, 0x87cd6347, 0x87cd6346, 0x87cd6399, 0x87cd6397};

constexpr Sint32 kGrowthDefaultDesirability = 80;
constexpr Float32 kGrowthDefaultLevelFactor = 0.2f;
constexpr Uint32 kGrowthMessages[] = {kMessageStateChanged, kVYRMessageZoningChange};
constexpr Uint32 kGrowthEvents[] = {kVYRZurIdle, kVYRZurNewDay};

// Adds to a 16-bit tract value, staying within 0 and its largest value.
Uint16 _GrowthAddCapacity(Uint16 value, Sint32 amount)
{
    // Widened to 32 bits before clamping: 65530 + 10 stops at 65535, and 5 - 8 stops at 0. What is
    // cut off is not remembered, so a later subtraction starts from the clamped value.
    const Sint32 sum = static_cast<Sint32>(value) + amount;
    return static_cast<Uint16>(std::clamp<Sint32>(sum, 0, std::numeric_limits<Uint16>::max()));
}

} // namespace

cVYRGrowthDeveloper::cVYRGrowthDeveloper() : mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cVYRGrowthDeveloper::~cVYRGrowthDeveloper()
{
    // Set before Shutdown, so that a Release arriving while references are let go only counts down
    // and does not delete again.
    mbGoing = true;
    Shutdown();
    // Shutdown returns at once when Init never completed, yet a failed Init may already have
    // registered its messages; this removes them in that case too.
    mRegistrations.RemoveAll();
}

cIKWUnknown* cVYRGrowthDeveloper::Create()
{
    return static_cast<cIVYRGrowthDeveloper*>(new cVYRGrowthDeveloper());
}

cPXRandom& cVYRGrowthDeveloper::GetRandom()
{
    // One generator for all growth developers, seeded at its first use, so the draws of one
    // developer move the sequence on for the others.
    static cPXRandom random(PXGetCurrentTime() ^ kVYRGrowthDeveloperSeedConstant);
    return random;
}

bool cVYRGrowthDeveloper::QueryInterface(Uint32 iid, void** out)
{
    // Each id gets the pointer of its own base, since the bases lie at different addresses within
    // the object. The caller receives a counted reference; for an unknown id nothing is written to
    // out.
    if (iid == kKWUnknownIID || iid == kVYRGrowthDeveloperIID)
        *out = static_cast<cIVYRGrowthDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRGrowthDeveloper::Release()
{
    // What the shutdown lets go of may count this object down; only the first call frees it.
    if (mbGoing)
        return mRefCount > 0 ? --mRefCount : 0;
    if (mRefCount > 1)
        return --mRefCount;
    mbGoing = true;
    Shutdown();
    // The destructor calls Shutdown a second time, which finds the object no longer initialised
    // and returns.
    delete this;
    return 0;
}

// ---- Life

bool cVYRGrowthDeveloper::Init(cIKWPropertyHolder* tuning)
{
    if (mbInitialised)
        return true;
    // A city set beforehand is kept; the global one only fills the gap.
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpBuildings, kVYRSubsystemBuildingDevelopmentSimulator);
    VYRTakeSubsystem(mpOccupants, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpZones, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpLandValue, kVYRSubsystemLandValueSimulator);
    VYRTakeSubsystem(mpTraffic, kVYRSubsystemTrafficSimulator);
    // Init needs all of these. When one is missing it returns false with the object still marked
    // uninitialised, so it can be called again later.
    if (!mpCity || !mpBuildings || !mpOccupants || !mpZones || !mpLandValue || !mpTraffic)
        return false;
    mpTuning = tuning;
    // Read ahead of the other tuning because the grid ids and the warnings below are built from
    // it.
    GetPropertyUint32(mpTuning, kGrowthDeveloperIdProperty, mDeveloperId);
    // The order of the next steps matters. Saved grids that do not fit go first so that _MakeGrids
    // can replace them, _ReadTuning may then change the tract size of all grids, the range check
    // needs the tuned base and curves, and the lists are checked last against the final grids.
    _DropGridsNotCoveringTheCity();
    _MakeGrids();
    mCycleStage = 0;
    if (!mpTractScan)
        mpTractScan = std::make_unique<VYRCellArea>();
    _ReadTuning();
    _ResetSavedCellsOutOfRange();
    _RestoreSavedCandidates();
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return false;
    mRegistrations.AddMessages(kGrowthMessages);
    if (!mRegistrations.AddZurEvents(kGrowthEvents, "cVYRGrowthDeveloper", kVYRZurModeEstablished))
        return false;
    mbInitialised = true;
    return true;
}

bool cVYRGrowthDeveloper::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared first, so that a second call while references are being released returns at once.
    mbInitialised = false;
    // Messages stop before the grids and subsystems go, as the handlers work on both.
    mRegistrations.RemoveZurEvents();
    mRegistrations.RemoveMessages();
    mpTractScan.reset();
    mRadiantOccupants.clear();
    mRadiantCursor = 0;
    _ReleaseGrids();
    mpTuning.Reset();
    mpDemandRecord.Reset();
    mpBuildings.Reset();
    mpLandValue.Reset();
    mpTraffic.Reset();
    mpZones.Reset();
    mpOccupants.Reset();
    mpCity.Reset();
    for (std::unique_ptr<cVYRPiecewiseLinearCurve>& curve : mEffectCurves)
        curve.reset();
    return true;
}

void cVYRGrowthDeveloper::_DropGridsNotCoveringTheCity()
{
    // The tract developer reads these grids over the whole city: a saved one that does not
    // cover it would be read past its end, and starts afresh.
    bool dropped = false;
    // Returns true only for a grid that was there and did not fit; a missing grid is no loss and
    // causes no warning. The parameter is generic because the grid pointers differ in type.
    const auto drop = [&](auto& grid)
    {
        if (!grid || VYRZurGridFitsCity(grid, mpCity))
            return false;
        VYRReleaseZurGrid(grid);
        dropped = true;
        return true;
    };
    // The working grid is not among those checked, since Write does not save it.
    drop(mpZonedCells);
    // A fresh grid holds no saved cells to check, nor the desirability the lists were drawn from.
    if (drop(mpDesirability))
    {
        mbGridsRead = false;
        mbCandidatesRead = false;
        mGrowthCandidates.clear();
        mDeclineCandidates.clear();
    }
    drop(mpPopulation);
    drop(mpExistingCapacity);
    drop(mpMaximumCapacity);
    if (dropped)
        KWLogError("Warning: cVYRGrowthDeveloper::Init : A saved tract grid does not cover the "
                   "city and starts afresh (%08x)\n",
                   mDeveloperId);
}

void cVYRGrowthDeveloper::_ResetSavedCellsOutOfRange()
{
    if (!mbGridsRead)
        return;
    // The flag is used up here, so the check runs once for each Read.
    mbGridsRead = false;
    // A cycle of this tuning writes the base desirability plus every effect's curve, which
    // stays between its lowest and highest point, and a population of none up to the capacity
    // that stood then: a building burnt or pulled down since leaves a tract above what stands
    // now, which the next cycle sets right. A saved cell beyond that would steer growth for a
    // whole cycle.
    Sint32 lowest = mBaseDesirability;
    // Both bounds start at the base and widen by each curve's extremes. With a base of 80 and a
    // single curve running from -30 to 15, cells from 50 to 95 are kept.
    Sint32 highest = mBaseDesirability;
    for (const std::unique_ptr<cVYRPiecewiseLinearCurve>& curve : mEffectCurves)
    {
        std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
        if (curve)
            curve->GetPoints(points);
        // Both start at 0, not at the first point, because an effect whose source is absent adds
        // nothing: a curve running from 5 to 20 must still allow 0 to 20.
        Float32 low = 0.0f;
        Float32 high = 0.0f;
        for (const auto& [x, y] : points)
            low = std::min(low, y), high = std::max(high, y);
        // Rounded outward, so that a fractional extreme never rejects a cell the curve could have
        // produced: -7.5 counts as -8.
        lowest += static_cast<Sint32>(std::floor(low));
        highest += static_cast<Sint32>(std::ceil(high));
    }
    // The base is a 32-bit tuning value and has to fit the grid's 16-bit cells.
    const Sint16 base = static_cast<Sint16>(std::clamp<Sint32>(
        mBaseDesirability, std::numeric_limits<Sint16>::min(), std::numeric_limits<Sint16>::max()));
    Uint32 reset = 0;
    if (mpDesirability)
        for (auto& row : mpDesirability->GetRows())
            for (Sint16& cell : row)
                if (cell < lowest || cell > highest)
                    cell = base, ++reset;
    if (mpPopulation)
        for (auto& row : mpPopulation->GetRows())
            for (Sint16& cell : row)
                if (cell < 0)
                    cell = 0, ++reset;
    if (reset)
        KWLogError("Warning: cVYRGrowthDeveloper::Init : Reset %u saved tract cells beyond what "
                   "the tuning gives (%08x)\n",
                   reset, mDeveloperId);
}

void cVYRGrowthDeveloper::_RestoreSavedCandidates()
{
    if (!mbCandidatesRead)
        return;
    mbCandidatesRead = false;
    // The last cycle left its working grid as the desirability it copied out, and its lists
    // drawn from it; lists of tracts outside this city's grid are not the ones it drew.
    const auto outside = [this](const sVYRGrowthCandidate& candidate)
    { return !mpZonedCells || !mpZonedCells->IsValidCell(candidate.x, candidate.z); };
    // The rows are copied over whole below, so a difference in width or height would leave the
    // working grid with rows that do not match its own size.
    const bool fits = mpWorkingDesirability && mpDesirability &&
                      mpDesirability->GetWidth() == mpWorkingDesirability->GetWidth() &&
                      mpDesirability->GetHeight() == mpWorkingDesirability->GetHeight() &&
                      std::none_of(mGrowthCandidates.begin(), mGrowthCandidates.end(), outside) &&
                      std::none_of(mDeclineCandidates.begin(), mDeclineCandidates.end(), outside);
    if (!fits)
    {
        if (!mGrowthCandidates.empty() || !mDeclineCandidates.empty())
            KWLogError("Warning: cVYRGrowthDeveloper::Init : Saved candidate tracts lie outside "
                       "the city; the next cycle draws them anew (%08x)\n",
                       mDeveloperId);
        // Both lists go even if just one tract lies outside, because they were drawn together from
        // the same grid. Until the next cycle ends the daily passes then find no sites here.
        mGrowthCandidates.clear();
        mDeclineCandidates.clear();
        return;
    }
    mpWorkingDesirability->GetRows() = mpDesirability->GetRows();
}

void cVYRGrowthDeveloper::_MakeGrids()
{
    VYREnsureZurGrid<cVYRZurGridUint8>(mpZonedCells, mTractSize,
                                       mDeveloperId + kGrowthZonedCellsOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpWorkingDesirability, mTractSize,
                                        mDeveloperId + kGrowthWorkingDesirabilityOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpDesirability, mTractSize,
                                        mDeveloperId + kGrowthDesirabilityOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpPopulation, mTractSize,
                                        mDeveloperId + kGrowthPopulationOffset);
    VYREnsureZurGrid<cVYRZurGridUint16>(mpExistingCapacity, mTractSize,
                                        mDeveloperId + kGrowthExistingCapacityOffset);
    VYREnsureZurGrid<cVYRZurGridUint16>(mpMaximumCapacity, mTractSize,
                                        mDeveloperId + kGrowthMaximumCapacityOffset);
}

void cVYRGrowthDeveloper::_ReleaseGrids()
{
    VYRReleaseZurGrid(mpZonedCells);
    VYRReleaseZurGrid(mpWorkingDesirability);
    VYRReleaseZurGrid(mpDesirability);
    VYRReleaseZurGrid(mpPopulation);
    VYRReleaseZurGrid(mpExistingCapacity);
    VYRReleaseZurGrid(mpMaximumCapacity);
}

// ---- Tuning

void cVYRGrowthDeveloper::_ReadTuning()
{
    const cIKWPropertyHolder* tuning = mpTuning;
    // Defaults come first, and a property the tuning lacks leaves them standing. Base and
    // threshold are both 80, so an untuned tract with no effects scores exactly the threshold and
    // stays a growth candidate, since only a lower score is removed.
    mBaseDesirability = kGrowthDefaultDesirability;
    mGrowthThreshold = kGrowthDefaultDesirability;
    mbUseSecondaryLandValue = false;
    mbReportUnmetCapacity = false;
    mLockDownDays = 1;
    for (Sint32 key = 1; key <= 3; ++key)
        mLevelFactors[key] = kGrowthDefaultLevelFactor;

    GetPropertyUint32(tuning, kGrowthDeveloperIdProperty, mDeveloperId);
    Uint8 byte = 0;
    if (GetPropertyUint8(tuning, kGrowthZoneGroupProperty, byte))
        mZoneGroup = byte;
    Uint32 demandKey = 0;
    if (GetPropertyUint32(tuning, kGrowthDemandKeyProperty, demandKey))
    {
        auto* demands =
            VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
        // Without a demand simulator the record becomes null, and _ReportUnmetCapacity then has
        // nothing to add to. Without a demand key in the tuning the former record stays.
        mpDemandRecord =
            demands ? demands->GetDemand(demandKey, kGrowthDemandRecordOffset) : nullptr;
    }
    // Goes through SetTractSize and not the field, so that the grids Init has already made follow
    // the new size and an unusable size is refused.
    if (GetPropertyUint8(tuning, kGrowthTractSizeProperty, byte))
        SetTractSize(byte);
    if (GetPropertyUint8(tuning, kGrowthWealthProperty, byte))
        mWealth = byte;
    if (GetPropertyUint8(tuning, kGrowthPurposeProperty, byte))
        mPurpose = byte;
    std::vector<Uint8> range;
    // The range is taken only as a pair; a shorter array leaves both bounds as they were.
    if (GetPropertyUint8Array(tuning, kGrowthLandValueRangeProperty, range) && range.size() >= 2)
    {
        mLandValueMin = range[0];
        mLandValueMax = range[1];
    }
    GetPropertyBool(tuning, kGrowthSecondaryLandValueProperty, mbUseSecondaryLandValue);
    _ReadEffectCurves();
    GetPropertySint32(tuning, kGrowthBaseDesirabilityProperty, mBaseDesirability);
    GetPropertySint32(tuning, kGrowthGrowthThresholdProperty, mGrowthThreshold);
    // Set after the tuned growth threshold is known, so that it serves as the default. With growth
    // at 60 and no decline value, a tract at 59 may decline and one at 60 may grow, with no
    // overlap.
    mDeclineThreshold = mGrowthThreshold;
    GetPropertySint32(tuning, kGrowthDeclineThresholdProperty, mDeclineThreshold);
    GetPropertyBool(tuning, kGrowthReportUnmetProperty, mbReportUnmetCapacity);

    Uint8 stages = 0;
    GetPropertyUint8(tuning, kGrowthStageCountProperty, stages);
    // Rebuilt in full, so a second reading with fewer stages leaves no old curve behind.
    mStageCurves.assign(stages, cVYRPiecewiseLinearCurve());
    for (Uint32 i = 0; i < stages; ++i)
    {
        const cIKWProperty* property =
            tuning ? tuning->GetProperty(kGrowthFirstStageCurveProperty + i) : nullptr;
        // A stage without a curve still takes its place, because AssignGrowthStages relies on
        // index i being stage i + 1.
        if (!property)
            mStageCurves[i].SetPoints({{0.0f, 0.0f}});
        else
            mStageCurves[i].SetFromProperty(property);
    }

    for (const auto& [index, id] : kGrowthTuningByteProperties)
        GetPropertyUint8(tuning, id, mTuningBytes[index]);
    std::vector<Float32> factors;
    // The array counts from 0 and the factors from 1: factors[0] goes to key 1. With fewer than
    // three values all the defaults stay.
    if (GetPropertyFloat32Array(tuning, kGrowthLevelFactorsProperty, factors) &&
        factors.size() >= 3)
        for (Sint32 key = 1; key <= 3; ++key)
            mLevelFactors[key] = factors[key - 1];
    if (GetPropertyUint8(tuning, kGrowthLockDownProperty, byte))
        mLockDownDays = byte;
    mFractionTable.clear();
    std::vector<Uint32> pairs;
    GetPropertyUint32Array(tuning, kGrowthFractionProperty, pairs);
    // The array alternates a key and a percentage: 5, 40, 7 maps 5 to 0.4 and drops the 7 that has
    // no partner. Writing the test as i + 1 keeps an empty array from wrapping below zero.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        mFractionTable[pairs[i]] = static_cast<Float32>(pairs[i + 1]) * 0.01f;
    GetPropertyUint32Array(tuning, kGrowthIndexedFirstProperty, mIndexedFirst);
    GetPropertyUint32Array(tuning, kGrowthIndexedSecondProperty, mIndexedSecond);
}

void cVYRGrowthDeveloper::GetRatingThresholds(Sint32 term, Sint32& low, Sint32& high) const
{
    // The two lists are looked up separately, so one threshold may be tuned while the other falls
    // back. A negative term, or one past a list's end, gives -4 for the low threshold and 20 for
    // the high one.
    const auto at = [term](const std::vector<Sint32>& list, Sint32 fallback) {
        return term >= 0 && static_cast<size_t>(term) < list.size() ? list[term] : fallback;
    };
    low = at(mRatingLowThresholds, -4);
    high = at(mRatingHighThresholds, 20);
}

void cVYRGrowthDeveloper::_ReadEffectCurves()
{
    const cIKWPropertyHolder* tuning = mpTuning;
    for (Uint32 effect = 0; effect < kVYRDesirabilityEffectCount; ++effect)
    {
        const cIKWProperty* property =
            tuning ? tuning->GetProperty(kGrowthEffectProperties[effect]) : nullptr;
        std::unique_ptr<cVYRPiecewiseLinearCurve>& curve = mEffectCurves[effect];
        // A null curve is how an effect is switched off: _ForEachSource passes over it, and the
        // range check in Init counts nothing for it.
        if (!property)
        {
            curve.reset();
            continue;
        }
        if (!curve)
            curve = std::make_unique<cVYRPiecewiseLinearCurve>();
        curve->SetFromProperty(property);
    }
}

void cVYRGrowthDeveloper::SetTractSize(Uint8 size)
{
    // Leaving early for an unchanged size also keeps a running tract scan from being reset.
    if (size == mTractSize)
        return;
    // A side that is no power of two has no shift: the tracts would not tile the city.
    if (size == 0 || (size & (size - 1)) != 0)
    {
        // A power of two has a single bit set, so 16 & 15 is 0 and passes, while 12 & 11 is 8 and
        // is refused. The former size stays in force.
        KWLogError("Error: cVYRGrowthDeveloper::SetTractSize : Refused tract size (%08x)\n",
                   static_cast<Uint32>(size));
        return;
    }
    mTractSize = size;
    // All six grids change together, because the code uses the same tract coordinates in each of
    // them.
    for (cIVYRZurGrid* grid :
         std::initializer_list<cIVYRZurGrid*>{mpZonedCells, mpWorkingDesirability, mpDesirability,
                                              mpPopulation, mpExistingCapacity, mpMaximumCapacity})
        if (grid)
            grid->SetCellSize(size);
    // The scan's bounds come from the grid's width and height, which the new cell size may have
    // changed.
    _ResetTractScan();
}

void cVYRGrowthDeveloper::_ResetTractScan()
{
    // Shutdown releases the scan, and SetTractSize can be called while it is gone.
    if (!mpTractScan)
        mpTractScan = std::make_unique<VYRCellArea>();
    const Sint32 width = mpWorkingDesirability ? mpWorkingDesirability->GetWidth() : 0;
    const Sint32 height = mpWorkingDesirability ? mpWorkingDesirability->GetHeight() : 0;
    *mpTractScan = VYRCellArea();
    // The bounds are inclusive, hence the - 1. With no grid they would be -1, so the scan is
    // marked finished below and stage 18 ends on its first call.
    VYRAreaSetBounds(*mpTractScan, 0, 0, width - 1, height - 1);
    VYRAreaSetCell(*mpTractScan, 0, 0);
    if (width <= 0 || height <= 0)
        mpTractScan->state = VYRCellArea::kFinished;
}

// ---- Queries

sVYRSiteDescription* cVYRGrowthDeveloper::GetSiteDescription(sVYRSiteDescription* out) const
{
    // The category RecountZoning tests each cell's zone against. Group 3 is split by purpose, 5
    // giving 7 and 6 to 8 giving 8; any other combination, such as group 3 with purpose 4, stays
    // at 0.
    Sint32 category = 0;
    if (mZoneGroup == 1)
        category = 1;
    else if (mZoneGroup == 2)
        category = 4;
    else if (mZoneGroup == 3 && mPurpose == 5)
        category = 7;
    else if (mZoneGroup == 3 && mPurpose >= 6 && mPurpose <= 8)
        category = 8;
    out->zoneCategory = category;
    out->reserved = static_cast<Sint32>(mReservedValue);
    out->wealth = static_cast<Sint32>(mWealth);
    out->purpose = static_cast<Sint32>(mPurpose);
    out->landValueMin = mLandValueMin;
    out->landValueMax = mLandValueMax;
    return out;
}

void cVYRGrowthDeveloper::StartCycle()
{
    // A cycle under way is left to finish; going back to stage 1 would throw away the sums made so
    // far.
    if (mCycleStage == 0)
        mCycleStage = 1;
}

void cVYRGrowthDeveloper::SetCycleState(Uint32 stage, Uint32 startDay)
{
    // Taken as given, without a check. The two belong together, since _OnNewDay measures the stage
    // against the days since the start.
    mCycleStage = stage;
    mCycleStartDay = startDay;
}

void cVYRGrowthDeveloper::GetIndexedPair(Sint32 index, Uint32* first, Uint32* second) const
{
    // Each list is checked separately, so one value can come from tuning while the other falls
    // back. An index outside a list gives 0xfffffffc, which is -4 when read as signed, for the
    // first and 20 for the second.
    const auto at = [index](const std::vector<Uint32>& values, Uint32 outside)
    { return index >= 0 && static_cast<size_t>(index) < values.size() ? values[index] : outside; };
    *first = at(mIndexedFirst, 0xfffffffc);
    *second = at(mIndexedSecond, 20);
}

// ---- Messages

bool cVYRGrowthDeveloper::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZoningChange:
            if (const auto* cells = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2)))
            {
                // Only the bounding rectangle is used and not the single bits, so unchanged cells
                // inside it are recounted as well. That gives the same result, as every tract is
                // counted from scratch.
                const KWRect& rect = cells->GetRect();
                RecountZoning(rect.left, rect.top, rect.right, rect.bottom);
            }
            return true;
        case kVYRMessageZurIdle:
            // The budget matters at stage 18 alone; the other stages ignore it.
            Step(static_cast<Sint32>(message->GetData(3)));
            return true;
        case kVYRMessageZurNewDay:
            // The new day pushes the cycle on before _OnNewDay judges whether it has kept up, so
            // the stage just gained already counts.
            Step(5);
            return _OnNewDay();
        case kMessageStateChanged:
            _OnStateChanged(*message);
            return true;
        default:
            return true;
    }
}

bool cVYRGrowthDeveloper::_OnNewDay()
{
    // A cycle fallen behind holds the next day back until it has caught up.
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Uint32 today = driver ? driver->GetDayNumber() : 0;
    // The stage must be at least the number of days since the start: a cycle begun on day 100
    // needs stage 7 by day 107 and holds the day at stage 6. An idle developer never holds it.
    return mCycleStage == 0 || mCycleStage >= today - mCycleStartDay;
}

void cVYRGrowthDeveloper::_OnStateChanged(cIKWMessage& message)
{
    const Uint8 before = static_cast<Uint8>(message.GetData(1));
    const Uint8 after = static_cast<Uint8>(message.GetData(2));
    const Uint32 buildingId = message.GetData(3);
    // Only a change into or out of the active states moves capacity. A switch between two active
    // states must be ignored, or the lot would be counted twice.
    if (message.GetData(4) != mWealth ||
        VYRLotStateIsActive(before) == VYRLotStateIsActive(after) || buildingId == 0)
        return;
    cKWRefPtr<cIVYRLot> lot;
    if (message.GetObject(2, kVYRLotIID, lot.AsPPVoid()) && lot)
        CountLotCapacity(*lot, buildingId, VYRLotStateIsActive(after));
}

// ---- Zoning and lots

void cVYRGrowthDeveloper::RecountZoning(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mpMaximumCapacity || !mpZonedCells || !mpZones || !mpBuildings)
        return;
    // The shift turns cells into tracts: with 16-cell tracts it is 4, and cell 37 lies in tract 2.
    const Sint32 shift = mpMaximumCapacity->GetCellSizeShift();
    const Sint32 lastX = mpMaximumCapacity->GetWidth() - 1;
    const Sint32 lastZ = mpMaximumCapacity->GetHeight() - 1;
    if (lastX < 0 || lastZ < 0)
        return;
    // The start is held inside the grid and the end is never before the start, so at least one
    // tract is always recounted, even for a rectangle wholly outside the city.
    const Sint32 tx1 = std::max(std::min(x1 >> shift, lastX), 0);
    const Sint32 tz1 = std::max(std::min(z1 >> shift, lastZ), 0);
    const Sint32 tx2 = std::max(std::min(x2 >> shift, lastX), tx1);
    const Sint32 tz2 = std::max(std::min(z2 >> shift, lastZ), tz1);
    sVYRSiteDescription site;
    const Sint32 category = GetSiteDescription(&site)->zoneCategory;
    const Sint32 side = 1 << shift;
    for (Sint32 tz = tz1; tz <= tz2; ++tz)
        for (Sint32 tx = tx1; tx <= tx2; ++tx)
        {
            Uint32 count = 0;
            Float32 capacity = 0.0f;
            // Tracts are recounted whole, even where the rectangle only touches them, since a
            // tract keeps no record of what its single cells gave.
            for (Sint32 z = tz * side; z < (tz + 1) * side; ++z)
                for (Sint32 x = tx * side; x < (tx + 1) * side; ++x)
                {
                    const Sint32 zone = static_cast<Sint8>(mpZones->GetZoneType(x, z));
                    if (!VYRZoneAccepts(zone, category))
                        continue;
                    ++count;
                    capacity += mpBuildings->GetMaxDensity(zone, mPurpose, mWealth);
                }
            // A tract of more than 255 cells keeps counting at 255, never wrapping to none.
            mpZonedCells->SetCellValue(tx, tz, static_cast<Uint8>(std::min<Uint32>(count, 255)));
            // Rounded once for the whole tract, so fractions add up first: four cells of 2.4 are
            // stored as 10 and not as 8.
            const Float32 rounded = std::nearbyint(capacity);
            mpMaximumCapacity->SetCellValue(
                tx, tz,
                static_cast<Uint16>(std::clamp(
                    rounded, 0.0f, static_cast<Float32>(std::numeric_limits<Uint16>::max()))));
        }
}

void cVYRGrowthDeveloper::CountLotCapacity(cIVYRLot& lot, Uint32 buildingId, bool active)
{
    if (!mpBuildings || !mpExistingCapacity)
        return;
    // The purpose is compared here and the wealth in _OnStateChanged; together they keep lots of
    // other kinds out of this developer's grid.
    if (mpBuildings->GetBuildingRecord(buildingId).purpose != mPurpose)
        return;
    const Sint32 capacity = lot.GetTypeCapacity(mDeveloperId, true);
    const Sint32 amount = active ? capacity : -capacity;
    Uint8 width = 0;
    Uint8 depth = 0;
    lot.GetSize(width, depth);
    const Sint32 cells = static_cast<Sint32>(width) * depth;
    // The lot may straddle tracts, so its capacity is spread evenly over its cells and the
    // remainder goes to the anchor: 50 on a 3 by 2 lot gives 8 a cell and 2 more at the anchor.
    // Division truncates toward zero, so -50 gives -8 and -2, the exact reverse. With no cells
    // everything goes to the anchor.
    const Sint32 per = cells > 0 ? amount / cells : 0;
    const Sint32 rest = amount - per * cells;
    const Sint32 shift = mpExistingCapacity->GetCellSizeShift();
    const auto add = [&](Sint32 x, Sint32 z, Sint32 value)
    {
        const Sint32 tx = x >> shift;
        const Sint32 tz = z >> shift;
        // A cell outside the grid is skipped, though its share still enters the total below.
        if (mpExistingCapacity->IsValidCell(tx, tz))
            mpExistingCapacity->SetCellValue(
                tx, tz, _GrowthAddCapacity(mpExistingCapacity->GetCellValue(tx, tz), value));
    };
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot.GetCellRect(x1, z1, x2, z2);
    for (Sint32 z = z1; z <= z2; ++z)
        for (Sint32 x = x1; x <= x2; ++x)
            add(x, z, per);
    Sint32 anchorX = 0;
    Sint32 anchorZ = 0;
    lot.GetAnchor(anchorX, anchorZ);
    add(anchorX, anchorZ, rest);
    // Added as unsigned because signed overflow is undefined; this wraps instead.
    mExistingCapacityTotal = static_cast<Sint32>(static_cast<Uint32>(mExistingCapacityTotal) +
                                                 static_cast<Uint32>(amount));
}

// ---- Record

bool cVYRGrowthDeveloper::Write(cIKWWriteStream& stream)
{
    // Read takes these fields in the same order and widths, so a change here needs the same change
    // there and a new version number.
    stream.WriteUint16(kVYRGrowthDeveloperVersion);
    stream.WriteSint32(mReportedUnmetCapacity);
    stream.WriteUint32(static_cast<Uint32>(mExistingCapacityTotal));
    // The working grid is left out: Init copies the saved desirability back into it when the lists
    // are restored.
    for (cIVYRZurGrid* grid : std::initializer_list<cIVYRZurGrid*>{
             mpZonedCells, mpDesirability, mpPopulation, mpExistingCapacity, mpMaximumCapacity})
        VYRWriteObjectRef(stream, grid);
    // The lists the last cycle drew, that the daily passes take sites from until the next.
    for (const std::vector<sVYRGrowthCandidate>* list : {&mGrowthCandidates, &mDeclineCandidates})
    {
        stream.WriteUint32(static_cast<Uint32>(list->size()));
        for (const sVYRGrowthCandidate& candidate : *list)
        {
            stream.WriteSint32(candidate.x);
            stream.WriteSint32(candidate.z);
            stream.WriteSint32(candidate.stage);
        }
    }
    return !stream.IsFailed();
}

bool cVYRGrowthDeveloper::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Version 1 ends after the grids, while version 2 adds the two candidate lists. Anything
    // outside the known range is refused before a field is touched.
    if (!stream.ReadUint16(&version) || version < 1 || version > kVYRGrowthDeveloperVersion)
        return false;
    // Everything is read into locals and taken over only at the end, so a failed read leaves the
    // developer as it was.
    Sint32 unmet = 0;
    Uint32 total = 0;
    stream.ReadSint32(&unmet);
    stream.ReadUint32(&total);
    cKWRefPtr<cIVYRZurGridUint8> zoned;
    cKWRefPtr<cIVYRZurGridSint16> desirability;
    cKWRefPtr<cIVYRZurGridSint16> population;
    cKWRefPtr<cIVYRZurGridUint16> existing;
    cKWRefPtr<cIVYRZurGridUint16> maximum;
    VYRReadZurGridRef(stream, zoned);
    VYRReadZurGridRef(stream, desirability);
    VYRReadZurGridRef(stream, population);
    VYRReadZurGridRef(stream, existing);
    VYRReadZurGridRef(stream, maximum);
    std::vector<sVYRGrowthCandidate> lists[2];
    for (Uint32 i = 0; version >= 2 && i < 2; ++i)
    {
        // A tract's cell and its stage each.
        Uint32 count = 0;
        // 12 is the size in bytes of one record, three 32-bit integers, and must follow what Write
        // puts out for each candidate.
        if (!VYRReadRecordCount(stream, count, 12, "cVYRGrowthDeveloper::Read"))
            return false;
        lists[i].resize(count);
        for (sVYRGrowthCandidate& candidate : lists[i])
        {
            stream.ReadSint32(&candidate.x);
            stream.ReadSint32(&candidate.z);
            stream.ReadSint32(&candidate.stage);
        }
    }
    if (stream.IsFailed())
        return false;
    // The grids are read after their developer, so their size is checked in Init.
    mReportedUnmetCapacity = unmet;
    mExistingCapacityTotal = static_cast<Sint32>(total);
    mpZonedCells = zoned;
    mpDesirability = desirability;
    mpPopulation = population;
    mpExistingCapacity = existing;
    mpMaximumCapacity = maximum;
    // Tells the next Init that the grids came from a save and need their cells checked.
    mbGridsRead = true;
    mGrowthCandidates = std::move(lists[0]);
    mDeclineCandidates = std::move(lists[1]);
    // False for version 1, which carries no lists to restore.
    mbCandidatesRead = version >= 2;
    return true;
}

// ---- The desirability cycle: twenty stages over idle slices and new days that add up the
// effects of the other simulators' grids per tract, set the population each tract should
// reach, report the capacity left unused and rebuild the candidate lists.

namespace
{

constexpr Uint32 kDesirabilityRadiantDevelopersProperty = 0x4a5f7c4b;
constexpr Uint32 kDesirabilityRadiantValuesProperty = 0x4a5f7315;
constexpr Uint8 kDesirabilityEmptyTrip = 255;

// The curve's value at the source value, truncated toward zero and wrapped into 16 bits.
Sint16 _DesirabilityAdd(Sint16 cell, const cVYRPiecewiseLinearCurve& curve, Float32 value)
{
    // Only the curve's value is truncated, then added: a cell of 90 and a value of -12.7 give 78.
    // The sum is made in unsigned arithmetic so that it wraps without undefined behaviour.
    const Sint32 added = VYRGridTruncate(curve.Evaluate(value));
    return static_cast<Sint16>(static_cast<Uint16>(static_cast<Uint16>(cell) +
                                                   static_cast<Uint16>(added)));
}

// Adds the source's value for every tract: the cell at the same place, the mean of the finer
// cells inside the tract, or the coarser cell holding it. The grids' rows are read and written in
// place: this runs over every tract for every effect of a cycle.
template <typename T>
void _DesirabilityCombine(const cIVYRZurGridT<T>* source, cIVYRZurGridSint16& target,
                          const cVYRPiecewiseLinearCurve& curve)
{
    if (!source)
        return;
    // The difference in cell size as a power of two. Tracts of 16 cells (shift 4) over a source of
    // 4-cell squares (shift 2) give k = 2, so each tract covers 4 by 4 source cells; a negative k
    // means the source is the coarser grid.
    const Sint32 k = target.GetCellSizeShift() - source->GetCellSizeShift();
    // Keeps every shift below within the width of a 32-bit integer.
    if (k > 15 || k < -30)
        return;
    const auto& from = source->GetRows();
    auto& to = target.GetRows();
    const Uint32 sourceWidth = static_cast<Uint32>(source->GetWidth());
    const Uint32 sourceHeight = static_cast<Uint32>(source->GetHeight());
    // The cast turns a negative index into a huge one, so one comparison covers both ends.
    const auto valid = [&](Sint32 x, Sint32 z)
    { return static_cast<Uint32>(x) < sourceWidth && static_cast<Uint32>(z) < sourceHeight; };
    const Sint32 width = target.GetWidth(), height = target.GetHeight();
    for (Sint32 x = 0; x < width; ++x)
    {
        // The first index of the rows is x and the second is z, in source and target alike.
        auto& column = to[static_cast<size_t>(x)];
        for (Sint32 z = 0; z < height; ++z)
        {
            Float32 value = 0.0f;
            if (k == 0)
            {
                // A tract without a source cell stays untouched. Going on with 0 would add the
                // curve's value at 0, which need not be nothing.
                if (!valid(x, z))
                    continue;
                value = static_cast<Float32>(from[static_cast<size_t>(x)][static_cast<size_t>(z)]);
            }
            else if (k > 0)
            {
                // An integer sum; a float source is truncated after each addition.
                Sint64 sum = 0;
                // Source cells beyond the edge add nothing to the sum, yet the divisor stays the
                // full square, so a tract that sticks out gets a lower mean.
                const Sint32 side = 1 << k;
                for (Sint32 i = 0; i < side; ++i)
                    for (Sint32 j = 0; j < side; ++j)
                    {
                        const Sint32 sx = (x << k) + i;
                        const Sint32 sz = (z << k) + j;
                        if (valid(sx, sz))
                            sum = static_cast<Sint64>(std::trunc(
                                static_cast<Float64>(sum) +
                                static_cast<Float64>(
                                    from[static_cast<size_t>(sx)][static_cast<size_t>(sz)])));
                    }
                // Two shifts by k divide by the number of cells in the square: for k = 2 a sum of
                // 100 becomes 25 and then 6.
                value = static_cast<Float32>((sum >> k) >> k);
            }
            else
            {
                if (!valid(x >> -k, z >> -k))
                    continue;
                value = static_cast<Float32>(
                    from[static_cast<size_t>(x >> -k)][static_cast<size_t>(z >> -k)]);
            }
            Sint16& cell = column[static_cast<size_t>(z)];
            cell = _DesirabilityAdd(cell, curve, value);
        }
    }
}

template <typename T>
void _DesirabilityPoint(const cIVYRZurGridT<T>* source, const cVYRPiecewiseLinearCurve* curve,
                        Sint32 x, Sint32 z, Sint16& sum)
{
    // Takes the one value at the position where _DesirabilityCombine may take a tract's mean, so
    // the two can differ for finer sources.
    if (source && curve)
        sum = _DesirabilityAdd(sum, *curve, static_cast<Float32>(source->GetValue(x, z)));
}

Float32 _DesirabilitySupply(cIVYRDemandSimulator* demands, Uint32 key)
{
    const cIVYRDemand* record = demands ? demands->GetDemand(key, 0) : nullptr;
    return record ? record->GetSupply() : 0.0f;
}

// The stage 18 pacing, the program's.
cVYRZurTimeSliceTuning& _DesirabilityPacing()
{
    // Kept apart from the daily growth pass's pacing, and shared by every developer's stage 18.
    static cVYRZurTimeSliceTuning pacing;
    return pacing;
}

} // namespace

// ---- Sources

void cVYRGrowthDeveloper::_ForEachSource(const sSourceVisitor& visit) const
{
    // Pairs each tuned effect with its source grid and hands both to the callback for that grid's
    // cell type. The cycle and GetDesirabilityAt both come through here, which keeps their sources
    // the same. The grid can be null, so visitors must accept that, and all four callbacks must be
    // set.
    const auto* landValue = mpLandValue.get();
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    auto* commercial =
        VYRGetCachedCitySubsystemAs<cIVYRCommercialSimulator>(kVYRSubsystemCommercialSimulator);
    auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    auto* pollution =
        VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    auto* crime = VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    const auto curve = [this](eVYRDesirabilityEffect effect) { return GetEffectCurve(effect); };
    for (Uint32 e = 0; e < kVYRDesirabilityEffectCount; ++e)
    {
        const auto effect = static_cast<eVYRDesirabilityEffect>(e);
        const cVYRPiecewiseLinearCurve* c = curve(effect);
        if (!c)
            continue;
        switch (effect)
        {
            case kVYREffectLandValue:
                visit.uint8(effect, !landValue ? nullptr
                                    : mbUseSecondaryLandValue ? landValue->GetTerrainValueGrid()
                                                              : landValue->GetLandValueGrid(),
                            *c);
                break;
            case kVYREffectSlope:
                visit.float32(effect, landValue ? landValue->GetSlopeGrid() : nullptr, *c);
                break;
            case kVYREffectResidentialLowProximity:
            case kVYREffectResidentialMediumProximity:
            case kVYREffectResidentialHighProximity:
                // The three proximity effects must stay consecutive in the enum, as their distance
                // from the first gives grid 1, 2 or 3.
                visit.uint8(effect,
                            residential ? residential->GetDistanceGrid(
                                              e - kVYREffectResidentialLowProximity + 1)
                                        : nullptr,
                            *c);
                break;
            case kVYREffectOfficeMediumProximity:
            case kVYREffectOfficeHighProximity:
                visit.uint8(effect,
                            commercial ? commercial->GetOfficeDistanceGrid(
                                             effect == kVYREffectOfficeMediumProximity ? 0x3320
                                                                                       : 0x3330)
                                       : nullptr,
                            *c);
                break;
            case kVYREffectPark:
                visit.sint16(effect, aura ? aura->GetParkEffectGrid() : nullptr, *c);
                break;
            case kVYREffectAirPollution:
            case kVYREffectWaterPollution:
            case kVYREffectGarbagePollution:
            case kVYREffectRadiationPollution:
                // Relies on the four pollution effects being consecutive as well, here numbered
                // from 0 to 3.
                visit.sint16(effect,
                             pollution ? pollution->GetPollutionGrid(e - kVYREffectAirPollution)
                                       : nullptr,
                             *c);
                break;
            case kVYREffectSchool:
                visit.float32(effect, residential ? residential->GetSchoolServiceGrid() : nullptr,
                              *c);
                break;
            case kVYREffectHospital:
                visit.float32(effect, residential ? residential->GetHealthServiceGrid() : nullptr,
                              *c);
                break;
            case kVYREffectCrime:
                // The cast yields null if the crime grid has another cell type, and the effect
                // then adds nothing.
                visit.uint8(effect,
                            crime ? dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid())
                                  : nullptr,
                            *c);
                break;
            case kVYREffectTripLength:
                visit.uint8(effect, mpTraffic ? mpTraffic->GetTrafficGrid(0) : nullptr, *c);
                break;
            case kVYREffectTraffic:
                visit.uint8(effect,
                            mpTraffic ? mpTraffic->GetTrafficGrid() : nullptr,
                            *c);
                break;
            case kVYREffectLandmark:
                visit.sint16(effect, aura ? aura->GetServiceEffectGrid() : nullptr, *c);
                break;
            case kVYREffectTransient:
                visit.sint8(effect, aura ? aura->GetTransientGrid() : nullptr, *c);
                break;
            default:
                break;
        }
    }
}

Uint32 cVYRGrowthDeveloper::GetEffectStage(eVYRDesirabilityEffect effect)
{
    // One entry per effect, in enum order; effects sharing a number are added in the same step.
    // Stage 15 must stay free, as Step spreads the radiant buildings there, and an effect placed
    // outside 3 to 16 would never be added.
    static constexpr Uint32 kStages[kVYRDesirabilityEffectCount] = {
        3, 4, 5, 5, 5, 6, 6, 7, 8, 8, 8, 8, 9, 10, 11, 12, 13, 14, 16};
    return kStages[effect];
}

// ---- The cycle

void cVYRGrowthDeveloper::Step(Sint32 budget)
{
    // A call works on one stage at most, while stages 15 and 18 may take several calls. Stage 0,
    // the idle state, falls through to the range test below and does nothing.
    switch (mCycleStage)
    {
        case 1:
        {
            if (!mbInitialised)
                return;
            const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
            mCycleStartDay = driver ? driver->GetDayNumber() : 0;
            mCycleStage = 2;
            return;
        }
        case 2:
            // The working grid starts from the base and stages 3 to 16 add to it. The published
            // grid keeps the last cycle's result meanwhile.
            if (mpWorkingDesirability)
                mpWorkingDesirability->Fill(static_cast<Sint16>(mBaseDesirability));
            mCycleStage = 3;
            return;
        case 15:
            _SpreadRadiantBuildings();
            return;
        case 17:
            _StartCandidates();
            return;
        case 18:
            _SetPopulationTargets(budget);
            return;
        case 19:
            // Must come before stage 20, which removes from the list the very tracts below the
            // growth threshold that this sums up.
            _ReportUnmetCapacity();
            mCycleStage = 20;
            return;
        case 20:
            _BuildCandidateLists();
            mCycleStage = 0;
            return;
        default:
            break;
    }
    if (mCycleStage < 3 || mCycleStage > 16)
        return;
    // Without a grid the stage still advances, so the cycle reaches its end and does not hold up
    // the month.
    if (mpWorkingDesirability)
        _CombineStage(mCycleStage);
    if (mCycleStage == 14)
    {
        // Held until the next cycle takes the list anew.
        mRadiantOccupants.clear();
        // Stage 15 walks this copy over several calls, so buildings that come or go in between do
        // not shift its cursor.
        if (const auto* tracked = mpBuildings ? mpBuildings->GetTrackedOccupants() : nullptr)
            mRadiantOccupants = *tracked;
        mRadiantCursor = 0;
    }
    ++mCycleStage;
}

void cVYRGrowthDeveloper::_CombineStage(Uint32 stage)
{
    cIVYRZurGridSint16& target = *mpWorkingDesirability;
    sSourceVisitor visit;
    // Every stage visits all effects and this lets through those that are due. Trip length is kept
    // out because it takes a tract's shortest trip and not a mean.
    const auto at = [stage](eVYRDesirabilityEffect effect)
    { return GetEffectStage(effect) == stage && effect != kVYREffectTripLength; };
    visit.uint8 = [&](eVYRDesirabilityEffect e, const cIVYRZurGridUint8* grid,
                      const cVYRPiecewiseLinearCurve& curve)
    {
        if (at(e))
            _DesirabilityCombine(grid, target, curve);
        else if (e == kVYREffectTripLength && stage == 12)
            _CombineTripLength(grid, curve);
    };
    visit.sint8 = [&](eVYRDesirabilityEffect e, const cIVYRZurGridSint8* grid,
                      const cVYRPiecewiseLinearCurve& curve)
    {
        if (at(e))
            _DesirabilityCombine(grid, target, curve);
    };
    visit.sint16 = [&](eVYRDesirabilityEffect e, const cIVYRZurGridSint16* grid,
                       const cVYRPiecewiseLinearCurve& curve)
    {
        if (at(e))
            _DesirabilityCombine(grid, target, curve);
    };
    visit.float32 = [&](eVYRDesirabilityEffect e, const cIVYRZurGridFloat32* grid,
                        const cVYRPiecewiseLinearCurve& curve)
    {
        if (at(e))
            _DesirabilityCombine(grid, target, curve);
    };
    _ForEachSource(visit);
}

void cVYRGrowthDeveloper::_CombineTripLength(const cIVYRZurGridUint8* trips,
                                             const cVYRPiecewiseLinearCurve& curve)
{
    if (!trips)
        return;
    cIVYRZurGridSint16& target = *mpWorkingDesirability;
    const Sint32 shift = target.GetCellSizeShift();
    const Sint32 side = 1 << std::clamp(shift, 0, 15);
    for (Sint32 x = 0; x < target.GetWidth(); ++x)
        for (Sint32 z = 0; z < target.GetHeight(); ++z)
        {
            // 255 stands for no trip, and a tract without one evaluates the curve there.
            Uint8 shortest = kDesirabilityEmptyTrip;
            for (Sint32 i = 0; i < side; ++i)
                for (Sint32 j = 0; j < side; ++j)
                {
                    const Uint8 trip = trips->GetValue(x * side + i, z * side + j);
                    // A value of 0 is no trip either: of 0, 40 and 12 the shortest is 12.
                    if (trip != 0 && trip < shortest)
                        shortest = trip;
                }
            // Here the whole sum is truncated, where _DesirabilityAdd truncates the curve's value
            // alone: a cell of 80 and a value of -0.5 give 79 here but 80 there.
            const Float32 sum =
                static_cast<Float32>(target.GetCellValue(x, z)) + curve.Evaluate(shortest);
            target.SetCellValue(x, z, static_cast<Sint16>(static_cast<Uint16>(
                                          static_cast<Uint32>(VYRGridTruncate(sum)))));
        }
}

void cVYRGrowthDeveloper::_SpreadRadiantBuildings()
{
    const cIVYRCity* city = mpCity;
    const Sint32 shift = mpWorkingDesirability ? mpWorkingDesirability->GetCellSizeShift() : 0;
    // Buildings that do not concern this developer are passed over within the call. After one has
    // been spread the call returns if more remain, so each call spreads at most one. The cursor
    // moves before any test, so no building is visited twice.
    while (mRadiantCursor < mRadiantOccupants.size())
    {
        cIVYROccupant* occupant = mRadiantOccupants[mRadiantCursor++].get();
        const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
        std::vector<Uint32> developers;
        std::vector<Float32> values;
        if (!GetPropertyUint32Array(properties, kDesirabilityRadiantDevelopersProperty,
                                    developers))
            continue;
        const auto found = std::find(developers.begin(), developers.end(), mDeveloperId);
        if (found == developers.end() ||
            !GetPropertyFloat32Array(properties, kDesirabilityRadiantValuesProperty, values))
            continue;
        const size_t i = static_cast<size_t>(found - developers.begin());
        // The values hold a radius, centre and edge for each developer in the list: the developer
        // at index 1 uses values 3 to 5 and needs at least six of them.
        if (values.size() < 3 * (i + 1))
            continue;
        const Float32 radius = values[3 * i];
        const Float32 centre = values[3 * i + 1];
        const Float32 edge = values[3 * i + 2];
        // Plug-in content: a value that is no finite number would poison the saturating spread.
        if (!std::isfinite(radius) || !std::isfinite(centre) || !std::isfinite(edge))
            continue;
        if (!city || !mpWorkingDesirability)
            continue;
        Float32 position[3] = {};
        occupant->GetPosition(position);
        Sint32 cellX = 0;
        Sint32 cellZ = 0;
        city->WorldToCell(position[0], position[2], cellX, cellZ);
        // Position and radius are both turned from cells into tracts: with 16-cell tracts a radius
        // of 32 reaches 2 tracts.
        VYRGridAddRadial(mpWorkingDesirability->GetRows(), mpWorkingDesirability->GetWidth(),
                         mpWorkingDesirability->GetHeight(), cellX >> shift, cellZ >> shift,
                         radius / static_cast<Float32>(mTractSize), centre, edge);
        if (mRadiantCursor < mRadiantOccupants.size())
            return;
        break;
    }
    // Reached when the list is used up, also when it was empty from the start.
    mCycleStage = 16;
}

void cVYRGrowthDeveloper::_StartCandidates()
{
    // All effects are in by now, so this is where the new desirability replaces the last cycle's.
    if (mpWorkingDesirability && mpDesirability)
        mpDesirability->GetRows() = mpWorkingDesirability->GetRows();
    mGrowthCandidates.clear();
    // Every tract with a zoned cell enters with a provisional stage of 1, whatever its score;
    // stage 19 needs the weak tracts, and stage 20 sorts them out.
    if (mpZonedCells)
        for (Sint32 x = 0; x < mpZonedCells->GetWidth(); ++x)
            for (Sint32 z = 0; z < mpZonedCells->GetHeight(); ++z)
                if (mpZonedCells->GetCellValue(x, z) > 0)
                    mGrowthCandidates.push_back({x, z, 1});
    mCycleStage = 18;
    _ResetTractScan();
}

void cVYRGrowthDeveloper::_SetPopulationTargets(Sint32 budget)
{
    cIVYRTractDeveloper* tracts = mpBuildings ? mpBuildings->GetTractDeveloper() : nullptr;
    cVYRZurTimeSlice slice(budget, &_DesirabilityPacing());
    for (;;)
    {
        // Tested before the next tract is fetched, as a tract taken from the scan and then left
        // would be missed for the whole cycle. The scan keeps its place for the next call.
        if (slice.CountItemAndCheckExpired())
            break;
        Sint32 x = 0;
        Sint32 z = 0;
        if (!mpTractScan || !VYRAreaNextCell(*mpTractScan, x, z))
        {
            mCycleStage = 19;
            break;
        }
        if (!mpWorkingDesirability || !mpWorkingDesirability->IsValidCell(x, z))
            continue;
        // Desirability is read as a percentage: 80 gives 0.8, anything below 0 gives none, and
        // anything above 100 gives all. A tract with an existing capacity of 250 and a score of 80
        // aims at 200.
        const Float32 share =
            std::clamp(mpWorkingDesirability->GetCellValue(x, z) * 0.01f, 0.0f, 1.0f);
        const Float32 existing =
            mpExistingCapacity ? static_cast<Float32>(mpExistingCapacity->GetCellValue(x, z)) : 0.0f;
        // Capacity can reach 65535 but the population cells are signed 16-bit, so the target stops
        // at 32767.
        if (mpPopulation)
            mpPopulation->SetCellValue(x, z, static_cast<Sint16>(std::clamp(
                                                 std::nearbyint(existing * share), -32768.0f,
                                                 32767.0f)));
        const sVYRDevelopmentRequest request{this, x, z, 0};
        if (tracts)
            tracts->DistributeTractOccupancy(&request);
    }
    slice.AdaptStepSize();
}

void cVYRGrowthDeveloper::_ReportUnmetCapacity()
{
    Sint64 unmet = 0;
    if (mbReportUnmetCapacity && mpWorkingDesirability)
        for (const sVYRGrowthCandidate& candidate : mGrowthCandidates)
        {
            // Each point below the threshold counts for one percent of the tract's population, up
            // to all of it: a threshold of 80, a score of 55 and a population of 200 add 50.
            const Sint32 d = mGrowthThreshold -
                             mpWorkingDesirability->GetCellValue(candidate.x, candidate.z);
            if (d <= 0)
                continue;
            const Float32 f = std::min(d * 0.01f, 1.0f);
            const Sint32 population =
                mpPopulation ? mpPopulation->GetCellValue(candidate.x, candidate.z) : 0;
            unmet += static_cast<Sint64>(f * static_cast<Float32>(population));
        }
    const Sint32 total = static_cast<Sint32>(
        std::clamp<Sint64>(unmet, std::numeric_limits<Sint32>::min(),
                           std::numeric_limits<Sint32>::max()));
    // The demand record already holds the last report, so only the change is added: after 300, a
    // new total of 220 adds -80. With reporting switched off the total is 0, which takes an
    // earlier report back.
    const Sint64 delta = static_cast<Sint64>(total) - mReportedUnmetCapacity;
    if (delta == 0)
        return;
    if (mpDemandRecord)
        mpDemandRecord->AddToNeed(static_cast<Float32>(delta));
    // Write saves this total, so that after loading the next change is still measured from what
    // was last reported.
    mReportedUnmetCapacity = total;
}

Float32 cVYRGrowthDeveloper::GetGrowthRate() const
{
    auto* demands =
        VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    Float32 p = 0.0f;
    if (neighbours)
    {
        cVYRRegionalCityList direct;
        cVYRRegionalCityList reachable;
        neighbours->GetTransportNeighborCities(direct, false);
        neighbours->GetTransportReachableCities(reachable, false);
        // Half the supply, scaled by the share of reachable cities that are direct neighbours: a
        // supply of 1000 with 2 direct of 4 reachable gives 250. The test also avoids dividing by
        // zero.
        if (!reachable.empty())
            p = 0.5f * _DesirabilitySupply(demands, 0x13301) * static_cast<Float32>(direct.size()) /
                static_cast<Float32>(reachable.size());
    }
    Float32 r = 0.0f;
    // Group 1 follows the larger of two supplies and group 2 one of them, both with the
    // neighbours' part. Group 3 leaves that part out, and any other group has a rate of 0.
    if (mZoneGroup == 1)
        r = std::max(_DesirabilitySupply(demands, 0x1001), _DesirabilitySupply(demands, 0x3001)) + p;
    else if (mZoneGroup == 2)
        r = _DesirabilitySupply(demands, 0x3001) + p;
    else if (mZoneGroup == 3)
        r = _DesirabilitySupply(demands, 0x24001);
    return r * (mpBuildings ? mpBuildings->GetCityTuningFloat() : 0.0f);
}

void cVYRGrowthDeveloper::_BuildCandidateLists()
{
    const cIVYRZurGridSint16* working = mpWorkingDesirability;
    const auto desirability = [working](const sVYRGrowthCandidate& candidate) -> Sint32
    { return working ? working->GetCellValue(candidate.x, candidate.z) : 0; };
    // Best first, the order in which the daily growth pass looks for an untried site. Being
    // stable, the sort leaves equal tracts in the order they were scanned.
    std::stable_sort(mGrowthCandidates.begin(), mGrowthCandidates.end(),
                     [&](const sVYRGrowthCandidate& a, const sVYRGrowthCandidate& b)
                     { return desirability(a) > desirability(b); });
    mDeclineCandidates.clear();
    // Walked from the back, so the least desirable tract comes first. This has to happen before
    // the erase below, which removes most or all of these tracts from the list.
    for (auto it = mGrowthCandidates.rbegin(); it != mGrowthCandidates.rend(); ++it)
        if (desirability(*it) < mDeclineThreshold)
            mDeclineCandidates.push_back(*it);
    if (mPurpose >= 5 && mPurpose <= 8)
    {
        // Keyed by the tract, salted anew each cycle: the order is the tracts', not the list's.
        const Uint32 salt = GetRandom().NextRaw();
        const auto key = [salt](const sVYRGrowthCandidate& candidate)
        {
            // The key depends only on the tract and this cycle's salt, so it is the same each time
            // the sort asks for it; a fresh draw per comparison would give the sort no consistent
            // order.
            const Uint32 seed =
                ((static_cast<Uint32>(candidate.z) << 16) + static_cast<Uint32>(candidate.x)) * 16u;
            return cPXRandom(seed ^ salt).NextRaw();
        };
        std::stable_sort(mDeclineCandidates.begin(), mDeclineCandidates.end(),
                         [&](const sVYRGrowthCandidate& a, const sVYRGrowthCandidate& b)
                         { return key(a) > key(b); });
    }
    // A score equal to the threshold stays. With growth at 60 and decline at 40, a tract at 50
    // ends up in neither list.
    mGrowthCandidates.erase(std::remove_if(mGrowthCandidates.begin(), mGrowthCandidates.end(),
                                           [&](const sVYRGrowthCandidate& candidate)
                                           { return desirability(candidate) < mGrowthThreshold; }),
                            mGrowthCandidates.end());
    // Comes after the erase, because the stages are dealt out by position among the tracts that
    // remain.
    AssignGrowthStages(GetGrowthRate());
}

void cVYRGrowthDeveloper::AssignGrowthStages(Float32 rate)
{
    const size_t m = mStageCurves.size();
    const size_t n = mGrowthCandidates.size();
    if (m == 0 || n == 0)
        return;
    // Starts at the highest stage, so the most desirable tracts get it. Each curve gives its
    // stage's percentage of the list at this rate: with ten candidates, three stages, 20 for stage
    // 3 and 30 for stage 2, the first two get 3, the next three get 2 and the last five get 1.
    size_t level = m;
    Float32 accumulated = mStageCurves[level - 1].Evaluate(rate);
    const Float32 step = 1.0f / static_cast<Float32>(n);
    for (size_t i = 0; i < n; ++i)
    {
        const Float32 t = 100.0f * static_cast<Float32>(i) * step;
        // A loop and not a single test, so that stages with a share of 0 are skipped in one go. It
        // stops at stage 1, which takes whatever is left. Because the comparison is negated, a NaN
        // share also leads down to stage 1.
        while (!(t < accumulated) && level > 1)
        {
            --level;
            accumulated += mStageCurves[level - 1].Evaluate(rate);
        }
        mGrowthCandidates[i].stage = static_cast<Sint32>(level);
    }
}

// ---- Point evaluation

Sint16 cVYRGrowthDeveloper::GetDesirabilityAt(Sint32 x, Sint32 z)
{
    // Works the score out afresh from the sources and needs none of this developer's grids. Trip
    // length and the radiant buildings are not included, so the result can differ from the tract's
    // value in the desirability grid.
    Sint16 sum = static_cast<Sint16>(mBaseDesirability);
    sSourceVisitor visit;
    visit.uint8 = [&](eVYRDesirabilityEffect e, const cIVYRZurGridUint8* grid,
                      const cVYRPiecewiseLinearCurve& curve)
    {
        if (e != kVYREffectTripLength)
            _DesirabilityPoint(grid, &curve, x, z, sum);
    };
    // No stage filter as in _CombineStage: all effects are added in a single walk.
    visit.sint8 = [&](eVYRDesirabilityEffect, const cIVYRZurGridSint8* grid,
                      const cVYRPiecewiseLinearCurve& curve)
    { _DesirabilityPoint(grid, &curve, x, z, sum); };
    visit.sint16 = [&](eVYRDesirabilityEffect, const cIVYRZurGridSint16* grid,
                       const cVYRPiecewiseLinearCurve& curve)
    { _DesirabilityPoint(grid, &curve, x, z, sum); };
    visit.float32 = [&](eVYRDesirabilityEffect, const cIVYRZurGridFloat32* grid,
                        const cVYRPiecewiseLinearCurve& curve)
    { _DesirabilityPoint(grid, &curve, x, z, sum); };
    _ForEachSource(visit);
    return sum;
}
