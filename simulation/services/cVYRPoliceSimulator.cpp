/*
 * Runs the city's police service: station coverage and strength, strikes, crimes and arrests,
 * jails and jailbreaks. Each crime message ends in CrimeCommittedAt, which books an arrest or a
 * criminal at large, and EndPeriod later turns the arrests into prisoners. RecomputeJailPopulation
 * spreads the one city-wide prisoner count over the listed jails. OnNewMonth releases prisoners,
 * runs the strikes and then ends or starts jailbreaks. The station list and common strike handling
 * come from cVYRProtectionSimulator, so most overrides pair a base call with police work, and the
 * order of the two matters. Init loads the tuning and creates the departments before the rest is
 * of use.
 */
#include "simulation/services/cVYRPoliceSimulator.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/dispatch/VYRDispatchGroups.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{

// Station and jail properties.
constexpr Uint32 kPoliceCentreValue = 0x48d71ed0;
constexpr Uint32 kPoliceEdgeValue = 0x48d71ed1;
constexpr Uint32 kPoliceRadius = 0x48d71ed2;
constexpr Uint32 kPoliceCarCentreValue = 0x48d71ed9;
constexpr Uint32 kPoliceCarEdgeValue = 0x48d71eda;
constexpr Uint32 kPoliceCarRadius = 0x48d71edb;
// The order is fixed by use: GetTotalUnits sums entry 0 as the car count, SetAvailableUnits writes
// its mask to entry 1 and SetFirstUnitID writes to entry 2. VYRReadStationUnits gets the whole
// array.
constexpr Uint32 kPoliceCarUnits[3] = {kVYRPoliceCarCountProperty, 0x48d71ed8, 0x48d71ed7};
constexpr Uint32 kPoliceJailCapacity = 0x48d71ee0;
constexpr Uint32 kPoliceJailPrisoners = 0x48d71ee1;
constexpr Uint32 kPoliceStationRecord = 0x8a70a0b9;
constexpr Uint32 kPoliceStrikeDay = 0xeaa69f83;
constexpr size_t kPoliceStationRecordSize = 4;

// Tuning.
constexpr Uint32 kPoliceTuningType = 0x6534284a;
constexpr Uint32 kPoliceOverflowFactor = 0x68ddae92;
constexpr Uint32 kPoliceStrengthCurve = 0x68ddae93;
constexpr Uint32 kPoliceJailCapacityCurve = 0x68ddaea0;
constexpr Uint32 kPoliceFundingValue = 0x68ddae95;
constexpr Uint32 kPoliceReleaseRate = 0x68ddae97;
constexpr Uint32 kPoliceStrikeFactor = 0x68ddae9a;
constexpr Uint32 kPoliceMaxStrikeDays = 0x68ddae9b;
constexpr Uint32 kPoliceStrikeEndFunding = 0x68ddae9c;
constexpr Uint32 kPoliceArrestThreshold = 0x68ddae9f;
constexpr Uint32 kPoliceStrikeChanceCurve = 0x68ddae9e;
constexpr Uint32 kPoliceJailbreakCurve = 0xea614f63;
constexpr Uint32 kPoliceEscapeShares = 0xea614f64;
constexpr Uint32 kPoliceJailbreakEnd = 0xea614f65;

constexpr Uint32 kPoliceDepartmentGroup = 0x4a357b40;
constexpr Uint32 kPoliceNameGroup = 0x6a3ff01c;
constexpr Uint32 kPoliceNameInstance = 0xaa493855;
constexpr Uint32 kPoliceJailNameInstance = 0x4a4fc955;
constexpr Uint32 kPoliceLineItem = 1;
constexpr Uint32 kPoliceCoverageGridID = 0x49d5bbb9;
constexpr Uint32 kPoliceAccumulationGridID = 0x49d5bbce;
constexpr Sint32 kPoliceCellSize = 2;
constexpr Sint32 kPolicePassesPerCycle = 40;
constexpr Uint32 kPoliceCarFlags = 0x11882;
constexpr const char* kPolicePicketController = "striking_police";
constexpr const char* kPoliceJailbreakController = "jailbreak";
// Init subscribes to this list. A message added here also needs a case in DoMessage, or this class
// drops it in the default branch.
constexpr Uint32 kPoliceCrimeMessages[] = {kVYRMessageCrimeCommitted};

// History series.
constexpr Uint32 kPoliceCoveredSeries = 0x4a11d354;
constexpr Uint32 kPoliceAverageSeries = 0x4a11d355;
constexpr Uint32 kPoliceCrimesSeries = 0x0a5cc155;
constexpr Uint32 kPoliceArrestsSeries = 0x0a5cc156;

// A null building and a building without properties both come out as null, so callers need a
// single check.
cIKWPropertyHolder* _PoliceSet(cIVYROccupant* building)
{
    return building ? building->GetPropertyHolder() : nullptr;
}

// Callers do their sums in Sint64 before clamping, so 2147483647 plus 1 stays at 2147483647 and a
// negative result becomes 0.
Sint32 _PoliceClampCount(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, 0, std::numeric_limits<Sint32>::max()));
}

// Nearest integer, ties to even, within the Sint64 range; NaN counts 0.
Sint64 _PoliceRound(Float64 value)
{
    if (!(value == value))
        return 0;
    // The limit lies below 2^63, about 9.22e18, so the cast stays defined for huge values and
    // infinities as well.
    constexpr Float64 kLimit = 9.0e18;
    return static_cast<Sint64>(std::nearbyint(std::clamp(value, -kLimit, kLimit)));
}

void _PoliceCurve(cVYRPiecewiseLinearCurve& curve,
                  std::initializer_list<cVYRPiecewiseLinearCurve::cPoint> points)
{
    curve.SetPoints(std::vector<cVYRPiecewiseLinearCurve::cPoint>(points));
}

// A station's crime record: crimes and arrests of the last period, then of the running one. A
// record of fewer than four values is no record.
std::vector<Uint32> _PoliceStationRecord(cIVYROccupant* station)
{
    // The result has exactly four values whatever happens: zeros for a null station or a short
    // record, the first four of a longer one. Callers may therefore index 0 to 3 unchecked.
    std::vector<Uint32> values;
    const cIKWPropertyHolder* set = _PoliceSet(station);
    if (!set || !GetPropertyUint32Array(set, kPoliceStationRecord, values) ||
        values.size() < kPoliceStationRecordSize)
        values.clear();
    values.resize(kPoliceStationRecordSize, 0);
    return values;
}

// Needs at least four values, since it copies the first four by iterator. A null station is
// ignored.
void _PoliceWriteStationRecord(cIVYROccupant* station, const std::vector<Uint32>& values)
{
    if (cIKWPropertyHolder* set = _PoliceSet(station))
        SetPropertyUint32Array(
            set, kPoliceStationRecord,
            std::vector<Uint32>(values.begin(), values.begin() + kPoliceStationRecordSize));
}

template <typename T>
void _PoliceReadRef(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& out)
{
    // The cast from void* adjusts no pointer, so iid has to name the very interface T, or the
    // result points into the wrong part of the object.
    void* raw = nullptr;
    VYRReadObjectRef(stream, iid, &raw, false);
    out.Attach(static_cast<T*>(raw));
}

} // namespace

cVYRPoliceSimulator::cVYRPoliceSimulator()
{
    mbCellHooksUsed = false;
}

cVYRPoliceSimulator::~cVYRPoliceSimulator()
{
    mRefs.going = true;
}

cIKWUnknown* cVYRPoliceSimulator::Create()
{
    // Goes through cIVYRPoliceSimulator, as QueryInterface and _Self do, so the object is known by
    // the same pointer whichever of them hands it out.
    return static_cast<cIVYRPoliceSimulator*>(new cVYRPoliceSimulator());
}

bool cVYRPoliceSimulator::QueryInterface(Uint32 iid, void** out)
{
    // Ids other than the two handled here are left to VYRQuerySourceParts; each this argument
    // converts to the interface part that its parameter asks for.
    if (iid != kKWUnknownIID && iid != kVYRPoliceSimulatorIID)
        return VYRQuerySourceParts(iid, out, this, this, this);
    *out = static_cast<cIVYRPoliceSimulator*>(this);
    AddRef();
    return true;
}

// Each value gets its default first, so the early returns for a missing resource or property set
// still leave a complete set of rules. DoMessage calls this again when the exemplar changes, and
// the reset then keeps values of the earlier load from surviving.
void cVYRPoliceSimulator::_LoadTuning()
{
    mCellSize = kPoliceCellSize;
    mPassesPerCycle = kPolicePassesPerCycle;
    mJailOverflowFactor = 1.1f;
    _PoliceCurve(mStationStrengthCurve, {{0, 0}, {100, 100}, {120, 110}});
    _PoliceCurve(mJailCapacityCurve, {{0, 0}, {100, 100}, {120, 110}});
    mDepartmentFundingValue = 1.2f;
    mPrisonerReleaseRate = 0.01f;
    mStrikeStrengthFactor = 0.5f;
    mMaxStrikeDays = 10;
    mStrikeEndFunding = 0.9f;
    mArrestThreshold = 16;
    _PoliceCurve(mStrikeChanceCurve, {{0, 20}, {100, 100}});
    _PoliceCurve(mJailbreakChanceCurve, {{0, 20}, {100, 100}});
    // The shares are percentages in the tuning: the defaults are 1 % and 5 %.
    mJailbreakEscapeMin = 0.01f;
    mJailbreakEscapeMax = 0.05f;
    mJailbreakEndFullness = 0.5f;
    const cKWPersistResourceKey key(kPoliceTuningType, kTuningGroup, kTuningInstance);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    if (!set)
        return;
    GetPropertyAsFloat(set, kPoliceOverflowFactor, mJailOverflowFactor);
    const std::pair<Uint32, cVYRPiecewiseLinearCurve*> curves[] = {
        {kPoliceStrengthCurve, &mStationStrengthCurve},
        {kPoliceJailCapacityCurve, &mJailCapacityCurve},
        {kPoliceStrikeChanceCurve, &mStrikeChanceCurve},
        {kPoliceJailbreakCurve, &mJailbreakChanceCurve},
    };
    // A curve whose property is absent is not loaded at all and keeps its default points.
    for (const auto& [id, curve] : curves)
        if (set->HasProperty(id))
            curve->LoadFromExemplar(key, id);
    GetPropertyAsFloat(set, kPoliceFundingValue, mDepartmentFundingValue);
    GetPropertyAsFloat(set, kPoliceReleaseRate, mPrisonerReleaseRate);
    GetPropertyAsFloat(set, kPoliceStrikeFactor, mStrikeStrengthFactor);
    GetPropertySint32(set, kPoliceMaxStrikeDays, mMaxStrikeDays);
    GetPropertyAsFloat(set, kPoliceStrikeEndFunding, mStrikeEndFunding);
    GetPropertySint32(set, kPoliceArrestThreshold, mArrestThreshold);
    std::vector<Float32> shares;
    // The shares turn into prisoner counts: a short array or a NaN among them keeps the defaults.
    if (GetPropertyFloat32Array(set, kPoliceEscapeShares, shares) && shares.size() >= 2 &&
        !std::isnan(shares[0]) && !std::isnan(shares[1]))
    {
        mJailbreakEscapeMin = shares[0] * 0.01f;
        mJailbreakEscapeMax = shares[1] * 0.01f;
    }
    GetPropertyAsFloat(set, kPoliceJailbreakEnd, mJailbreakEndFullness);
}

bool cVYRPoliceSimulator::Init()
{
    if (mbInitialised)
        return true;
    mbInitialised = true;
    // Tuning and item type come before the base Init, so the base already finds the police cell
    // size, pass count and budget type in the members.
    _LoadTuning();
    mBudgetItemType = kStationItemType;
    cVYRProtectionSimulator::Init();
    if (!cVYRProtectionSimulator::GetDepartment())
        SetDepartment(MakeDepartment({kPoliceDepartmentGroup, kPoliceNameGroup, kPoliceLineItem},
                                     kDepartmentID, kPoliceNameInstance, &mDepartmentFundingValue));
    // A department that is already there stays, such as the jail department restored by Read; a
    // new one would lose its saved state. The two departments share group and line item and differ
    // in id and name.
    if (!mpJailDepartment)
        mpJailDepartment =
            MakeDepartment({kPoliceDepartmentGroup, kPoliceNameGroup, kPoliceLineItem},
                           kJailDepartmentID, kPoliceJailNameInstance, &mDepartmentFundingValue);
    if (!mpCrimeSimulator && mpCity)
        mpCrimeSimulator = mpCity->GetCrimeSimulator();
    mRegistrations.AddMessages(kPoliceCrimeMessages);
    if (mpCoverageGrid)
        mpCoverageGrid->SetGridID(kPoliceCoverageGridID);
    if (mpAccumulationGrid)
        mpAccumulationGrid->SetGridID(kPoliceAccumulationGridID);
    // A source restored by Read is kept, and Init runs on it just as on a new one.
    if (!mpHelicopterSource)
        mpHelicopterSource = new cVYRPoliceHelicopterDispatchSource();
    mpHelicopterSource->Init();
    return true;
}

bool cVYRPoliceSimulator::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    // The references let go below may be the last ones.
    ++mRefs.count;
    if (mpHelicopterSource)
    {
        mpHelicopterSource->Shutdown();
        mpHelicopterSource.Reset();
    }
    cVYRProtectionSimulator::Shutdown();
    VYRReleaseStationList(mJails);
    VYRReleaseStationList(mBookedJails);
    VYRReleaseStationList(mJailbreaks);
    mpCrimeSimulator.Reset();
    SetDepartment(nullptr);
    mpJailDepartment.Reset();
    // Takes back the extra count from above, which kept the object alive while the references were
    // let go.
    --mRefs.count;
    return true;
}

// Success implies that the budget simulator exists and that the building has a property set.
// Callers rely on this and use both without a check of their own.
bool cVYRPoliceSimulator::_FindItem(cIVYROccupant* building, Uint32 type, sVYRBudgetItem& out) const
{
    const cIKWPropertyHolder* set = _PoliceSet(building);
    return set && mpBudgetSimulator && mpBudgetSimulator->FindOccupantBudgetItem(set, type, out);
}

// Funding is a fraction, 1.0 being full. Without a budget item a jail counts as fully funded and a
// station as unfunded; an item whose department cannot be found counts as full. A building entered
// in the department uses its own fraction, any other the department's.
Float32 cVYRPoliceSimulator::_BuildingFunding(cIVYROccupant* building, Uint32 type) const
{
    sVYRBudgetItem item;
    if (!_FindItem(building, type, item))
        return type == kJailItemType ? 1.0f : 0.0f;
    cVYRDepartmentBudget* department = mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
    if (!department)
        return 1.0f;
    if (department->HasOccupant(building->GetPropertyHolder(), type))
        return item.fraction;
    return *department->GetFundingFraction();
}

cIKWUnknown* cVYRPoliceSimulator::_Self()
{
    return static_cast<cIVYRPoliceSimulator*>(this);
}

// Built afresh for each call, so a tuning reload takes effect at once. The chance curve is passed
// by address and must not be used beyond the life of this simulator.
cVYRProtectionSimulator::sVYRStrikeRules cVYRPoliceSimulator::_StrikeRules() const
{
    return {&mStrikeChanceCurve,     mMaxStrikeDays,          mStrikeEndFunding,
            kPolicePicketController, kMessageTypeStrikeBegin, kMessageTypeStrikeEnd};
}

// Without an automata manager this does nothing: a jailbreak still runs its course and only its
// scene is missing.
void cVYRPoliceSimulator::_SetController(const char* name, cIVYROccupant* at, bool add)
{
    auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
        kVYRSubsystemAutomataControllerManager);
    if (!controllers)
        return;
    if (add)
        controllers->CreateControllerByName(at, name, nullptr);
    else
        controllers->DetachControllerByName(at, name);
}

// Stations, coverage and dispatch.

bool cVYRPoliceSimulator::GetStationBudget(cIVYROccupant* station, Uint32* cost,
                                           Float32* localFunding)
{
    // Works for a building with a station budget item, whereas GetStationFunding asks for the
    // police radius property. Either output may be null when it is not wanted, as in
    // GetStationCost.
    sVYRBudgetItem item;
    if (!_FindItem(station, kStationItemType, item))
        return false;
    if (cost)
        *cost = static_cast<Uint32>(item.cost);
    if (localFunding)
        *localFunding = item.fraction;
    return true;
}

bool cVYRPoliceSimulator::GetStationFunding(cIVYROccupant* station, Float32* cost, Float32* funding)
{
    if (!IsStation(station))
        return false;
    StationBudgetValues(station, cost, funding);
    return true;
}

bool cVYRPoliceSimulator::SetStationFunding(cIVYROccupant* station, Float32 value)
{
    sVYRBudgetItem item;
    if (!_FindItem(station, kStationItemType, item))
        return false;
    cVYRDepartmentBudget* department = mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
    if (!department)
        return false;
    return department->SetOccupantFunding(station->GetPropertyHolder(), &value, kStationItemType);
}

bool cVYRPoliceSimulator::GetStationCost(cIVYROccupant* station, Uint32* cost)
{
    return GetStationBudget(station, cost, nullptr);
}

// With the default curve, funding 1.2 is looked up as 120, gives 110 and so a strength of 1.1; a
// strike halves that to 0.55. A station without a budget item has funding 0 and strength 0. The
// result is also returned as the pointer passed in, so a null stays null.
Float32* cVYRPoliceSimulator::GetStationStrength(Float32* out, cIVYROccupant* station)
{
    if (!out)
        return out;
    // A percentage divided, not multiplied by 0.01: 40 % must scale a value of 100 to 40.
    Float32 e =
        mStationStrengthCurve.Evaluate(_BuildingFunding(station, kStationItemType) * 100.0f) /
        100.0f;
    if (IsStationOnStrike(station))
        e *= mStrikeStrengthFactor;
    *out = e;
    return out;
}

// A missing or zero centre value means that the building gives no coverage, and the call fails.
// Edge value and radius are optional and stay zero if absent.
bool cVYRPoliceSimulator::GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info)
{
    info = {};
    const cIKWPropertyHolder* set = _PoliceSet(station);
    if (!set || !GetPropertySint32(set, kPoliceCentreValue, info.centreValue) ||
        info.centreValue == 0)
        return false;
    GetPropertySint32(set, kPoliceEdgeValue, info.edgeValue);
    GetPropertyFloat32(set, kPoliceRadius, info.radius);
    Float32 position[3] = {};
    station->GetPosition(position);
    info.x = position[0];
    info.z = position[2];
    // Taken before ScaleCoverage applies the factor, so it records the value as the property gives
    // it.
    info.baseCentreValue = info.centreValue;
    Float32 factor = 0.0f;
    cKWRefPtr<cIKWUnknown> prop;
    // A prop without a budget item would count as unfunded in GetStationStrength and cover nothing
    // with the default curve. Its factor therefore comes straight from the department, or from
    // full funding if there is none.
    if (station->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) && prop)
    {
        // Such stations follow the department's funding only, and never strike.
        const cVYRDepartmentBudget* department = cVYRProtectionSimulator::GetDepartment();
        const Float32 funding = department ? *department->GetFundingFraction() : 1.0f;
        factor = mStationStrengthCurve.Evaluate(funding * 100.0f) / 100.0f;
    }
    else
        GetStationStrength(&factor, station);
    ScaleCoverage(info, factor);
    return true;
}

// The counterpart of GetStationCoverage for the patrol cars, read from their own three properties.
// The position in info stays zero here.
bool cVYRPoliceSimulator::GetDispatchCoverage(cIVYROccupant* station, VYRCoverageInfo& info)
{
    info = {};
    const cIKWPropertyHolder* set = _PoliceSet(station);
    if (!set || !GetPropertySint32(set, kPoliceCarCentreValue, info.centreValue) ||
        info.centreValue == 0)
        return false;
    GetPropertySint32(set, kPoliceCarEdgeValue, info.edgeValue);
    GetPropertyFloat32(set, kPoliceCarRadius, info.radius);
    info.baseCentreValue = info.centreValue;
    Float32 factor = 0.0f;
    GetStationStrength(&factor, station);
    ScaleCoverage(info, factor);
    return true;
}

bool cVYRPoliceSimulator::GetRadiusForValue(cIVYROccupant* station, const Float32* share,
                                            Float32* radius, Float32* maxRadius)
{
    // Both radii come from the coverage after funding and strikes have been applied, so they
    // shrink or grow with the station's strength. A null share counts as 0.
    VYRCoverageInfo info;
    if (!GetStationCoverage(station, info))
        return false;
    if (maxRadius)
        *maxRadius = info.radius;
    if (radius)
        *radius = RadiusForShare(info, share ? *share : 0.0f);
    return true;
}

Uint32 cVYRPoliceSimulator::GetPoliceStations(cVYROccupantRefList& out)
{
    GetStations(out);
    return static_cast<Uint32>(out.size());
}

// Tests the property, not the station list, so it also accepts a building that has not been listed
// yet.
bool cVYRPoliceSimulator::IsStation(cIVYROccupant* building)
{
    const cIKWPropertyHolder* set = _PoliceSet(building);
    return set && set->HasProperty(kPoliceRadius);
}

Float32 cVYRPoliceSimulator::GetDispatchRadius(cIVYROccupant* station)
{
    VYRCoverageInfo info;
    return GetDispatchCoverage(station, info) ? info.radius : 0.0f;
}

// Adds up the car counts that the listed stations define, whatever their funding, strikes or
// available units. A station without the property adds nothing.
Uint32 cVYRPoliceSimulator::GetTotalUnits()
{
    Uint32 total = 0;
    for (const auto& station : mStations)
    {
        Uint32 count = 0;
        if (const cIKWPropertyHolder* set = _PoliceSet(station.get()))
            if (GetPropertyUint32(set, kPoliceCarUnits[0], count))
                total += count;
    }
    return total;
}

bool cVYRPoliceSimulator::GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                                          Uint32* count)
{
    return VYRReadStationUnits(station, kPoliceCarUnits, mask, first, count);
}

// The station makes no difference here: all of them send riot cars while a disaster is in progress
// and ordinary cars otherwise, also when there is no disaster layer. The last array is left as the
// caller filled it.
bool cVYRPoliceSimulator::GetDispatchParameters(cIVYROccupant*, Uint32* group, Uint32 (&extra)[3],
                                                Uint32* flags, Float32 (&)[3])
{
    const auto* disasters =
        VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer);
    if (group)
        *group = disasters && disasters->IsDisasterInProgress() ? kVYRRiotPoliceCarGroup
                                                                : kVYRPoliceCarGroup;
    extra[0] = extra[1] = extra[2] = 0;
    if (flags)
        *flags = kPoliceCarFlags;
    return true;
}

void cVYRPoliceSimulator::SetAvailableUnits(cIVYROccupant* station, Uint32 mask)
{
    VYRSetStationProperty(station, kPoliceCarUnits[1], mask);
}

void cVYRPoliceSimulator::SetFirstUnitID(cIVYROccupant* station, Uint32 id)
{
    VYRSetStationProperty(station, kPoliceCarUnits[2], id);
}

void cVYRPoliceSimulator::OnNewDay(Uint32 dayNumber)
{
    mCoverageScale = 1.0f;
    cVYRProtectionSimulator::OnNewDay(dayNumber);
}

void cVYRPoliceSimulator::OccupantInserted(cIVYROccupant* occupant)
{
    // The base call comes first because the message below depends on the building being in
    // mStations, which this class does not fill itself. A building with both roles takes both
    // branches.
    cVYRProtectionSimulator::OccupantInserted(occupant);
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return;
    if (IsJail(occupant))
        _JailInserted(occupant);
    if (VYRFindListedStation(mStations, occupant) != mStations.end())
        PostMessage(kMessageTypePoliceBuildingChange, nullptr, _Self());
}

void cVYRPoliceSimulator::OccupantRemoved(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return;
    // The lists below drop their references and may hold the last ones; this one keeps the
    // occupant alive to the end of the method.
    const cKWRefPtr<cIVYROccupant> held(occupant);
    _JailRemoved(occupant);
    // Asked before the base handler, which may take the station off the list; afterwards the
    // change could go unannounced.
    const bool station = VYRFindListedStation(mStations, occupant) != mStations.end();
    cVYRProtectionSimulator::OccupantRemoved(occupant);
    if (station)
        PostMessage(kMessageTypePoliceBuildingChange, nullptr, _Self());
}

void cVYRPoliceSimulator::BuildingStateChanged(cIVYROccupant* occupant)
{
    cVYRProtectionSimulator::BuildingStateChanged(occupant);
    if (occupant && VYRFindListedStation(mStations, occupant) != mStations.end())
        PostMessage(kMessageTypePoliceBuildingChange, nullptr, _Self());
}

void cVYRPoliceSimulator::CoverageCycleComplete()
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        // The covered share is a fraction and is recorded as a percentage, 0.5 as 50, while the
        // average goes in unscaled.
        history->AddHistoryValue(kPoliceCoveredSeries, VYRGridTruncate(mCoveredFraction * 100.0f));
        history->AddHistoryValue(kPoliceAverageSeries, VYRGridTruncate(mAverageCoverage));
    }
    PostMessage(kMessageTypeZurCycleComplete, _Self(), _Self());
}

// Strikes.

bool cVYRPoliceSimulator::IsStationOnStrike(cIVYROccupant* station)
{
    return IsStationStrikingNow(station);
}

Float32* cVYRPoliceSimulator::GetStrikeChance(Float32* out)
{
    if (out)
        *out = CombinedStrikeChance(_StrikeRules());
    return out;
}

bool cVYRPoliceSimulator::StrikeBegin(cIVYROccupant* cause)
{
    return BeginServiceStrike(cause, _StrikeRules());
}

bool cVYRPoliceSimulator::StrikeEnd()
{
    return EndServiceStrike(_StrikeRules());
}

Uint32 cVYRPoliceSimulator::GetStrikeDays()
{
    return ServiceStrikeDays();
}

Uint32 cVYRPoliceSimulator::GetStrikingStations(cVYROccupantRefList& out)
{
    // Without a strike the caller's list is left untouched.
    return mbOnStrike ? AppendStrikingStations(out) : 0;
}

bool cVYRPoliceSimulator::UpdateStationStrike(cIVYROccupant* station)
{
    return cVYRProtectionSimulator::UpdateStationStrike(station, _StrikeRules());
}

// The order has effects: releases lower the fullness first, then old jailbreaks are tested for
// their end, then new ones are drawn. A jail whose break ends here can therefore break out again
// in the same month.
void cVYRPoliceSimulator::OnNewMonth()
{
    // At the default rate of 0.01, 1000 prisoners give 10 releases, while 40 give 0.4, which
    // rounds to none.
    const Sint64 released = _PoliceRound(Float64(mPrisoners) * mPrisonerReleaseRate);
    if (released != 0)
        _AddJailPrisoners(-released);

    RunStationStrikes(_StrikeRules());

    // A copy, because JailbreakEnd erases from mJailbreaks and would invalidate the loop's
    // iterators. Fullness is city-wide, so each jail gets the same verdict.
    const cVYROccupantRefList breaking = mJailbreaks;
    for (const auto& jail : breaking)
    {
        Float32 fullness = 0.0f;
        if (*GetJailFullness(&fullness) < mJailbreakEndFullness)
            JailbreakEnd(jail.get());
    }
    // The copy holds the list steady, whatever JailbreakBegin sets off.
    const cVYROccupantRefList jails = mJails;
    for (const auto& jail : jails)
    {
        // Checked anew for each jail, since a break begun earlier in this loop may have emptied
        // the jails. Fullness is read again for the same reason.
        if (mPrisonersInJails <= 0 || IsJailbreakActive(jail.get()))
            continue;
        Float32 fullness = 0.0f;
        GetJailFullness(&fullness);
        // The curve maps percent to percent. With the default points empty jails would give a
        // chance of 0.2 and full ones 1.0.
        const Float64 chance = mJailbreakChanceCurve.Evaluate(fullness * 100.0f) * 0.01;
        if (chance > 0.0 && mRandom.NextDouble() < chance)
            JailbreakBegin(jail.get());
    }
}

// Jails, arrests and jailbreaks.

bool cVYRPoliceSimulator::IsJail(cIVYROccupant* building)
{
    const cIKWPropertyHolder* set = _PoliceSet(building);
    return set && set->HasProperty(kPoliceJailCapacity);
}

Float32 cVYRPoliceSimulator::_JailFactor(cIVYROccupant* jail) const
{
    return mJailCapacityCurve.Evaluate(_BuildingFunding(jail, kJailItemType) * 100.0f) * 0.01f;
}

// Capacity follows funding: a base of 200 at funding 1.2 gives 220 with the default curve. It is
// worked out on each call, while mJailCapacity keeps the total of the last recompute.
Uint32 cVYRPoliceSimulator::GetJailCapacity(cIVYROccupant* jail)
{
    Uint32 base = 0;
    const cIKWPropertyHolder* set = _PoliceSet(jail);
    if (!set || !GetPropertyUint32(set, kPoliceJailCapacity, base))
        return 0;
    const Sint64 capacity = _PoliceRound(Float64(base) * _JailFactor(jail));
    return static_cast<Uint32>(std::clamp<Sint64>(capacity, 0, std::numeric_limits<Uint32>::max()));
}

Uint32 cVYRPoliceSimulator::GetJails(cVYROccupantRefList& out)
{
    out = mJails;
    return static_cast<Uint32>(out.size());
}

Float32* cVYRPoliceSimulator::GetJailFullness(Float32* out)
{
    if (!out)
        return out;
    // This test has to come first: 5 prisoners with no capacity count as full, not empty. It also
    // caps the result at 1.0, although the overflow factor lets prisoners exceed the capacity.
    if (mPrisoners > mJailCapacity)
        *out = 1.0f;
    // An empty city holds no prisoners in no jails: empty, not 0 / 0.
    else if (mJailCapacity <= 0)
        *out = 0.0f;
    else
        *out = static_cast<Float32>(mPrisoners) / static_cast<Float32>(mJailCapacity);
    return out;
}

Sint32 cVYRPoliceSimulator::GetJailUpkeep(cIVYROccupant* jail)
{
    sVYRBudgetItem item;
    if (!_FindItem(jail, kJailItemType, item))
        return 0;
    // Fractions are cut off, not rounded: a cost of 101 at funding 0.5 gives 50.
    const Float64 upkeep = std::trunc(Float64(item.cost) * item.fraction);
    return static_cast<Sint32>(std::clamp<Float64>(upkeep, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// Works in two passes, since the fill level needs the total capacity first. Jails of 100 and 300
// with 100 prisoners are a quarter full and get 25 and 75. With 500 prisoners they get 100 and
// 300, and the other 100 exist in mPrisoners alone.
void cVYRPoliceSimulator::RecomputeJailPopulation()
{
    Sint64 capacity = 0;
    for (const auto& jail : mJails)
        capacity += GetJailCapacity(jail.get());
    mJailCapacity = _PoliceClampCount(capacity);
    mPrisonersInJails = 0;
    Float64 fill = 0.0;
    if (mJailCapacity > 0)
        fill = mPrisoners > mJailCapacity ? 1.0 : Float64(mPrisoners) / Float64(mJailCapacity);
    Sint64 held = 0;
    for (const auto& jail : mJails)
    {
        // Each jail is rounded on its own, so the sum may differ from mPrisoners: one prisoner
        // over two jails of capacity 1 gives 0.5 each, which rounds to 0 in both. That is why the
        // held total is kept separately.
        const Sint32 prisoners =
            _PoliceClampCount(_PoliceRound(Float64(GetJailCapacity(jail.get())) * fill));
        VYRSetStationProperty(jail.get(), kPoliceJailPrisoners, static_cast<Uint32>(prisoners));
        held += prisoners;
    }
    mPrisonersInJails = _PoliceClampCount(held);
}

// The change may be negative. Taking 10 from 3 prisoners leaves 0, so callers need not limit what
// they remove.
void cVYRPoliceSimulator::_AddJailPrisoners(Sint64 change)
{
    mPrisoners = _PoliceClampCount(Sint64(mPrisoners) + change);
    RecomputeJailPopulation();
}

void cVYRPoliceSimulator::_JailInserted(cIVYROccupant* jail)
{
    // A jail may be listed already, for example after Read, and must not count twice towards the
    // capacity.
    if (VYRFindListedStation(mJails, jail) != mJails.end())
        return;
    mJails.push_back(cKWRefPtr<cIVYROccupant>(jail));
    sVYRBudgetItem item;
    cVYRDepartmentBudget* department =
        _FindItem(jail, kJailItemType, item)
            ? mpBudgetSimulator->GetDepartmentBudget(item.departmentId)
            : nullptr;
    if (department)
    {
        // The booked list is saved apart from mJails, so it needs its own test for duplicates. It
        // holds jails with a budget department.
        if (VYRFindListedStation(mBookedJails, jail) == mBookedJails.end())
            mBookedJails.push_back(cKWRefPtr<cIVYROccupant>(jail));
        department->AddOccupant(jail->GetPropertyHolder(), kJailItemType);
    }
    // Comes after the booking, because the capacity depends on the jail's funding in its
    // department.
    RecomputeJailPopulation();
}

// The caller must hold a reference to the jail, since the erased entries may be the last ones and
// the pointer is used afterwards. Buildings that are not listed as jails yield false.
bool cVYRPoliceSimulator::_JailRemoved(cIVYROccupant* jail)
{
    const auto booked = VYRFindListedStation(mBookedJails, jail);
    if (booked != mBookedJails.end())
        mBookedJails.erase(booked);
    const auto listed = VYRFindListedStation(mJails, jail);
    if (listed == mJails.end())
        return false;
    mJails.erase(listed);
    sVYRBudgetItem item;
    if (_FindItem(jail, kJailItemType, item))
        if (cVYRDepartmentBudget* department =
                mpBudgetSimulator->GetDepartmentBudget(item.departmentId))
            department->RemoveOccupant(jail->GetPropertyHolder(), kJailItemType);
    // The prisoner count itself is unchanged; the prisoners move to the remaining jails as far as
    // these have room.
    RecomputeJailPopulation();
    return true;
}

// Hands over the criminals at large together with the prisoners the jails cannot take, and removes
// both from the books. With capacity 1000, factor 1.1, 1150 prisoners and 30 at large it returns
// 80 and leaves 1100 prisoners.
Uint32 cVYRPoliceSimulator::TakeCriminalsAtLarge()
{
    const Sint64 limit = static_cast<Sint64>(
        std::clamp<Float64>(std::trunc(Float64(mJailCapacity) * mJailOverflowFactor), 0.0,
                            std::numeric_limits<Sint32>::max()));
    Sint64 result = std::exchange(mCriminalsAtLarge, 0);
    if (mPrisoners >= limit)
    {
        result += mPrisoners - limit;
        mPrisoners = static_cast<Sint32>(limit);
    }
    return static_cast<Uint32>(std::clamp<Sint64>(result, 0, std::numeric_limits<Uint32>::max()));
}

void cVYRPoliceSimulator::EndPeriod()
{
    // Has to come before the exchange below, which sets the arrests back to zero.
    if (mArrests > 0)
        _AddJailPrisoners(mArrests);
    mLastArrests = std::exchange(mArrests, 0);
    mLastCrimes = std::exchange(mCrimes, 0);
    for (const auto& station : mStations)
    {
        std::vector<Uint32> record = _PoliceStationRecord(station.get());
        // Moves the running period into the place of the last one: {4, 1, 7, 3} becomes {7, 3, 0,
        // 0}. The list copies its values before the vector is overwritten.
        record = {record[2], record[3], 0, 0};
        _PoliceWriteStationRecord(station.get(), record);
    }
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        history->AddHistoryValue(kPoliceCrimesSeries, mLastCrimes);
        history->AddHistoryValue(kPoliceArrestsSeries, mLastArrests);
    }
}

// Coverage at the cell decides between arrest and escape, while the nearest station gets the crime
// in its record even if its coverage does not reach the place. Without a grid, or off its edge,
// coverage counts as 0.
void cVYRPoliceSimulator::CrimeCommittedAt(Sint32 cellX, Sint32 cellZ)
{
    Sint32 coverage = 0;
    if (mpCoverageGrid && cellX >= 0 && cellZ >= 0)
    {
        // The validity test takes grid cells, GetValue the city cell itself. With a shift of 1,
        // city cell 7 is tested as grid cell 3.
        const Sint32 shift = mpCoverageGrid->GetCellSizeShift();
        if (mpCoverageGrid->IsValidCell(cellX >> shift, cellZ >> shift))
            coverage = mpCoverageGrid->GetValue(cellX, cellZ);
    }
    cIVYROccupant* nearest = nullptr;
    if (mpCity && !mStations.empty())
    {
        Float32 wx = 0.0f;
        Float32 wz = 0.0f;
        mpCity->CellCenterToWorld(cellX, cellZ, wx, wz);
        // Distance is measured on the ground, ignoring height. Of two equally distant stations the
        // earlier one in the list wins.
        Float32 best = std::numeric_limits<Float32>::infinity();
        for (const auto& station : mStations)
        {
            Float32 position[3] = {};
            station->GetPosition(position);
            const Float32 distance = std::hypot(position[0] - wx, position[2] - wz);
            if (!nearest || distance < best)
            {
                best = distance;
                nearest = station.get();
            }
        }
    }
    // With no station this is a record of zeros; it is counted up like any other and then
    // discarded, so the totals need no separate branch.
    std::vector<Uint32> record = _PoliceStationRecord(nearest);
    ++record[2];
    // Coverage must exceed the threshold: at the default of 16, a value of 16 lets the criminal go
    // and 17 makes an arrest.
    if (coverage > mArrestThreshold)
    {
        mArrests = _PoliceClampCount(Sint64(mArrests) + 1);
        ++record[3];
    }
    else
        mCriminalsAtLarge = _PoliceClampCount(Sint64(mCriminalsAtLarge) + 1);
    if (nearest)
        _PoliceWriteStationRecord(nearest, record);
    mCrimes = _PoliceClampCount(Sint64(mCrimes) + 1);
}

void cVYRPoliceSimulator::_CrimeCommitted(cIKWMessage* message)
{
    cKWRefPtr<cIVYRLot> lot;
    if (!message->GetObject(2, kVYRLotIID, lot.AsPPVoid()) || !lot)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    // The lot's anchor cell stands for the whole lot, so coverage on its other cells plays no
    // part.
    lot->GetAnchor(x, z);
    CrimeCommittedAt(x, z);
}

bool cVYRPoliceSimulator::IsJailbreakActive(cIVYROccupant* jail)
{
    return VYRFindListedStation(mJailbreaks, jail) != mJailbreaks.end();
}

bool cVYRPoliceSimulator::JailbreakBegin(cIVYROccupant* jail)
{
    if (!IsJail(jail) || IsJailbreakActive(jail))
        return false;
    mJailbreaks.push_back(cKWRefPtr<cIVYROccupant>(jail));
    // The share applies to the jail's capacity, not to its prisoners: capacity 200 at a share of
    // 0.05 frees 10. _AddJailPrisoners stops at 0 if fewer are held.
    const Float64 share = mRandom.RangeDouble(mJailbreakEscapeMin, mJailbreakEscapeMax);
    const Sint64 escaped = _PoliceRound(Float64(GetJailCapacity(jail)) * share);
    if (escaped != 0)
        _AddJailPrisoners(-escaped);
    PostMessage(kMessageTypeJailbreakBegin, _Self(), jail);
    _SetController(kPoliceJailbreakController, jail, true);
    return true;
}

bool cVYRPoliceSimulator::JailbreakEnd(cIVYROccupant* jail)
{
    if (!IsJail(jail))
        return false;
    // Done before the list is checked, so a jail with no recorded break loses the controller too.
    _SetController(kPoliceJailbreakController, jail, false);
    const auto it = VYRFindListedStation(mJailbreaks, jail);
    if (it == mJailbreaks.end())
        return false;
    // The erased entry may hold the last reference, and the jail is still needed for the message.
    const cKWRefPtr<cIVYROccupant> held(jail);
    mJailbreaks.erase(it);
    PostMessage(kMessageTypeJailbreakEnd, _Self(), jail);
    return false;
}

bool cVYRPoliceSimulator::GetJailbreakJails(cVYROccupantRefList& out)
{
    if (mJailbreaks.empty())
        return false;
    out = mJailbreaks;
    return true;
}

// Reads the last completed period, as does GetStationCrimes. Arrests of the running period show up
// after the next EndPeriod.
Uint32 cVYRPoliceSimulator::GetStationArrests(cIVYROccupant* station)
{
    return _PoliceStationRecord(station)[1];
}

Uint32 cVYRPoliceSimulator::GetStationCrimes(cIVYROccupant* station)
{
    return _PoliceStationRecord(station)[0];
}

bool cVYRPoliceSimulator::DoMessage(cIKWMessage* message)
{
    cVYRProtectionSimulator::DoMessage(message);
    switch (message->GetType())
    {
        case kKWMessageExemplarChanged:
            if (message->GetData1() == kTuningGroup && message->GetData2() == kTuningInstance)
                _LoadTuning();
            break;
        case kMessageTypeFundingPercentageChanged:
            // Jail capacities depend on this department's funding, so the stored totals must be
            // worked out again. Station strength needs no such step, being computed on each
            // request.
            if (mpJailDepartment && message->GetData2() == mpJailDepartment->GetID())
                RecomputeJailPopulation();
            break;
        case kVYRMessageCrimeCommitted:
            _CrimeCommitted(message);
            break;
        default:
            break;
    }
    return true;
}

// The order of the fields is the save format and has to match Read step for step. A new field
// needs a higher version and a test for it in Read.
bool cVYRPoliceSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    cVYRProtectionSimulator::Write(stream);
    VYRWriteObjectRef(stream, mpJailDepartment.get());
    VYRWriteList(stream, mBookedJails);
    VYRWriteList(stream, mJails);
    // Same order as the pointer list in Read; nothing in the stream tells these eight values
    // apart.
    for (const Sint32 value : {mJailCapacity, mPrisonersInJails, mPrisoners, mLastArrests, mArrests,
                               mCriminalsAtLarge, mLastCrimes, mCrimes})
        stream.WriteSint32(value);
    VYRWriteObjectRef(stream, mpHelicopterSource
                                  ? static_cast<cIVYRDispatchSource*>(mpHelicopterSource.get())
                                  : nullptr);
    return !stream.IsFailed();
}

bool cVYRPoliceSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Data from a newer version is refused, as its layout is unknown here. Older data is accepted,
    // and parts added later are skipped by version below.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    if (!cVYRProtectionSimulator::Read(stream))
        return false;
    _PoliceReadRef(stream, kVYRDepartmentBudgetIID, mpJailDepartment);
    if (!VYRReadStationList(stream, mBookedJails, "cVYRPoliceSimulator::Read") ||
        !VYRReadStationList(stream, mJails, "cVYRPoliceSimulator::Read"))
        return false;
    // The single reads are not checked, because the stream's failure state is tested at the end.
    for (Sint32* value : {&mJailCapacity, &mPrisonersInJails, &mPrisoners, &mLastArrests, &mArrests,
                          &mCriminalsAtLarge, &mLastCrimes, &mCrimes})
        stream.ReadSint32(value);
    if (version >= kHelicopterVersion)
    {
        // Cleared first, so a source of another kind leaves the pointer empty and Init creates a
        // new one. The type test below must precede the static_cast, which checks nothing itself.
        // Data older than this version leaves the pointer as it was.
        mpHelicopterSource.Reset();
        cKWRefPtr<cIVYRDispatchSource> source;
        _PoliceReadRef(stream, kVYRDispatchSourceIID, source);
        // Only the helicopter source is kept in this place.
        if (source && source->HandlesType(kVYRDispatchTypePoliceHelicopter))
            mpHelicopterSource = static_cast<cVYRPoliceHelicopterDispatchSource*>(source.get());
    }
    return !stream.IsFailed();
}
