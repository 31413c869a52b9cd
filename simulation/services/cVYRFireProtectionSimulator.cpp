/*
 * Computes how well each fire station covers the city and keeps the budget, strike and history
 * side of that service. Station and tuning values come from exemplar properties; funding goes
 * through the funding curve to an effectiveness, which then scales station and truck coverage. The
 * protection base class does the shared work on grids, stations and strikes and gets its
 * fire-specific answers from the overrides here. Init reads the tuning before anything uses it,
 * and Shutdown lets go of what Init set up. Write and Read must handle their parts in the same
 * order.
 */
#include "simulation/services/cVYRFireProtectionSimulator.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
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
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/dispatch/VYRDispatchGroups.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"

#include <cmath>

namespace
{

// Station properties.
constexpr Uint32 kFireCentreValue = 0x08f55dc0;
constexpr Uint32 kFireEdgeValue = 0x08f55dc1;
constexpr Uint32 kFireRadius = 0x08f55dc2;
constexpr Uint32 kFireTruckCentreValue = 0x29233e9a;
constexpr Uint32 kFireTruckEdgeValue = 0x29233e9b;
constexpr Uint32 kFireTruckRadius = 0x29233e9c;
// The order matters: SetAvailableUnits writes the property at index 1 and SetFirstUnitID the one
// at index 2, while GetStationUnits passes the whole array on.
constexpr Uint32 kFireTruckUnits[3] = {kVYRFireEngineCountProperty, 0x69b425de, 0x69b425dd};

// Tuning.
constexpr Uint32 kFireTuningType = 0x6534284a;
constexpr Uint32 kFireTuningGroup = 0xe7e2c2db;
constexpr Uint32 kFireTuningInstance = 0x68f5524a;
constexpr Uint32 kFireStrikeChanceCurve = 0x29233e98;
constexpr Uint32 kFireFundingCurve = 0x29233e8d;
constexpr Uint32 kFireMaximumFunding = 0x29233e8f;
constexpr Uint32 kFireStrikeFactorProperty = 0x29233e94;
constexpr Uint32 kFireStrikeEndFunding = 0x29233e96;
constexpr Uint32 kFireLotFactorProperty = 0x69b425db;
constexpr Uint32 kFireStrikeLengthProperty = 0x29233e95;

constexpr Uint32 kFireDepartmentGroup = 0x4a357b40;
constexpr Uint32 kFireDepartmentNameGroup = 0x6a3ff01c;
constexpr Uint32 kFireDepartmentNameInstance = 0xaa4935fe;
constexpr Uint32 kFireLineItem = 1;
constexpr Uint32 kFireCoverageGridID = 0x49d5b8f9;
constexpr Uint32 kFireAccumulationGridID = 0x89d5b91a;
constexpr Sint32 kFireCellSize = 2;
constexpr Sint32 kFireCycleDivisor = 50;
constexpr Uint32 kFireTruckFlags = 0x11882;
constexpr const char* kFirePicketController = "striking_fire";

// History series.
constexpr Uint32 kFireCoveredSeries = 0x2a11d203;
constexpr Uint32 kFireAverageSeries = 0x2a11d204;
constexpr Uint32 kFireSafetySeries = 0xaaad4d87;

// Gives null for a null station, so callers need to test only the property set.
const cIKWPropertyHolder* _FireSet(cIVYROccupant* station)
{
    return station ? station->GetPropertyHolder() : nullptr;
}

Sint32 _FireTruncate(Float32 value)
{
    return VYRGridTruncate(value);
}

void _FireDefaultCurve(cVYRPiecewiseLinearCurve& curve,
                       const std::vector<cVYRPiecewiseLinearCurve::cPoint>& points)
{
    curve.SetPoints(points);
}

} // namespace

cVYRFireProtectionSimulator::cVYRFireProtectionSimulator()
{
    // The curves get their points here as well as in _ReadTuningValues, so they can be evaluated
    // before Init has run.
    mbCellHooksUsed = false;
    _FireDefaultCurve(mFundingCurve, {{0, 0}, {100, 100}, {120, 110}});
    _FireDefaultCurve(mStrikeChanceCurve, {{0, 20}, {100, 100}});
}

cVYRFireProtectionSimulator::~cVYRFireProtectionSimulator()
{
    // The destructor body runs before the members and bases are destroyed, so a Release that
    // reaches this object during that time finds the flag set.
    mRefs.going = true;
}

cIKWUnknown* cVYRFireProtectionSimulator::Create()
{
    return static_cast<cIVYRFireProtectionSimulator*>(new cVYRFireProtectionSimulator());
}

bool cVYRFireProtectionSimulator::QueryInterface(Uint32 iid, void** out)
{
    // The two ids tested here are answered below with a new reference. Any other id is left to the
    // helper, which takes this object once for each of its three source parameters.
    if (iid != kKWUnknownIID && iid != kVYRFireProtectionSimulatorIID)
        return VYRQuerySourceParts(iid, out, this, this, this);
    *out = static_cast<cIVYRFireProtectionSimulator*>(this);
    AddRef();
    return true;
}

void cVYRFireProtectionSimulator::_ReadTuningValues()
{
    // Every value gets its default before the exemplar is looked up. A missing exemplar or
    // property therefore gives the default, also on a later reading, and not the value of the
    // reading before.
    mCellSize = kFireCellSize;
    mPassesPerCycle = kFireCycleDivisor;
    _FireDefaultCurve(mFundingCurve, {{0, 0}, {100, 100}, {120, 110}});
    mLotFactor = 0.8f;
    mMaximumFundingFraction = 1.2f;
    mStrikeFactor = 0.5f;
    mStrikeEndFunding = 0.9f;
    _FireDefaultCurve(mStrikeChanceCurve, {{0, 20}, {100, 100}});
    mStrikeLength = 60;
    const cKWPersistResourceKey key(kFireTuningType, kFireTuningGroup, kFireTuningInstance);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    // The curves are loaded only when their property exists, so the default points stay otherwise.
    if (set->HasProperty(kFireStrikeChanceCurve))
        mStrikeChanceCurve.LoadFromExemplar(key, kFireStrikeChanceCurve);
    if (set->HasProperty(kFireFundingCurve))
        mFundingCurve.LoadFromExemplar(key, kFireFundingCurve);
    GetPropertyAsFloat(set, kFireMaximumFunding, mMaximumFundingFraction);
    GetPropertyFloat32(set, kFireStrikeFactorProperty, mStrikeFactor);
    GetPropertyAsFloat(set, kFireStrikeEndFunding, mStrikeEndFunding);
    GetPropertyFloat32(set, kFireLotFactorProperty, mLotFactor);
    GetPropertySint32(set, kFireStrikeLengthProperty, mStrikeLength);
}

bool cVYRFireProtectionSimulator::Init()
{
    if (mbInitialised)
        return true;
    // The flag is set at the start, so a second call returns at once until Shutdown clears it.
    mbInitialised = true;
    mBudgetItemType = kPurpose;
    // The tuning must come before the base Init and the department, so that cell size, passes per
    // cycle and maximum funding are already set when those run.
    _ReadTuningValues();
    cVYRProtectionSimulator::Init();
    // A department that is already there is kept; a new one is made only when there is none.
    if (!GetDepartment())
        SetDepartment(
            MakeDepartment({kFireDepartmentGroup, kFireDepartmentNameGroup, kFireLineItem},
                           kDepartmentID, kFireDepartmentNameInstance, &mMaximumFundingFraction));
    // Flammability is held for its users only.
    if (!mpFlammability && mpCity)
        mpFlammability = mpCity->GetFlammabilitySimulator();
    // Either grid may be missing after the base Init, in which case it simply gets no id.
    if (mpCoverageGrid)
        mpCoverageGrid->SetGridID(kFireCoverageGridID);
    if (mpAccumulationGrid)
        mpAccumulationGrid->SetGridID(kFireAccumulationGridID);
    // A source restored by Read is kept, and both a restored and a new one are initialised below.
    if (!mpFirePlaneSource)
        mpFirePlaneSource = new cVYRFirePlaneDispatchSource();
    mpFirePlaneSource->Init();
    return true;
}

bool cVYRFireProtectionSimulator::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    // The references let go below may be the last ones.
    ++mRefs.count;
    // The source is shut down before its reference is dropped, and before the base class shuts
    // down.
    if (mpFirePlaneSource)
    {
        mpFirePlaneSource->Shutdown();
        mpFirePlaneSource.Reset();
    }
    cVYRProtectionSimulator::Shutdown();
    mpFlammability.Reset();
    SetDepartment(nullptr);
    // The count is lowered directly and not through Release, so this step does not go through
    // ReleaseOf.
    --mRefs.count;
    return true;
}

bool cVYRFireProtectionSimulator::_FindBudgetItem(cIVYROccupant* station, sVYRBudgetItem& out) const
{
    const cIKWPropertyHolder* set = _FireSet(station);
    // Success proves that the station, its property set and the budget simulator all exist.
    // SetStationFunding and GetStationEffectiveness rely on this when they use them without a
    // further test.
    return set && mpBudgetSimulator &&
           mpBudgetSimulator->FindOccupantBudgetItem(set, kPurpose, out);
}

cVYRProtectionSimulator::sVYRStrikeRules cVYRFireProtectionSimulator::_StrikeRules() const
{
    // The rules are built anew for each call, so changed tuning counts from the next strike check.
    // They point at the curve member and must not outlive this object.
    return {&mStrikeChanceCurve,   mStrikeLength,           mStrikeEndFunding,
            kFirePicketController, kMessageTypeStrikeBegin, kMessageTypeStrikeEnd};
}

bool cVYRFireProtectionSimulator::IsFireStation(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* set = _FireSet(occupant);
    // Having the radius property is what makes an occupant a station; its value does not matter.
    return set && set->HasProperty(kFireRadius);
}

bool cVYRFireProtectionSimulator::GetStationBudget(cIVYROccupant* station, Uint32* cost,
                                                   Uint32* lineItem)
{
    sVYRBudgetItem item;
    if (!_FindBudgetItem(station, item))
        return false;
    // Either output may be null, and both are left untouched when no budget item is found.
    if (cost)
        *cost = static_cast<Uint32>(item.cost);
    if (lineItem)
        *lineItem = item.lineItemId;
    return true;
}

bool cVYRFireProtectionSimulator::SetStationFunding(cIVYROccupant* station, const Float32* funding)
{
    sVYRBudgetItem item;
    if (!_FindBudgetItem(station, item))
        return false;
    // The department is the one named by the budget item, which need not be the one GetDepartment
    // returns.
    cVYRDepartmentBudget* department = mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
    if (!department)
        return false;
    return department->SetOccupantFunding(station->GetPropertyHolder(), funding, kPurpose);
}

void cVYRFireProtectionSimulator::GetFireStations(cVYROccupantRefList& out)
{
    // Stations are appended, so whatever the caller's list already holds stays in it.
    out.insert(out.end(), mStations.begin(), mStations.end());
}

bool cVYRFireProtectionSimulator::GetStationFunding(cIVYROccupant* station, Float32* cost,
                                                    Float32* funding)
{
    if (!IsFireStation(station))
        return false;
    StationBudgetValues(station, cost, funding);
    return true;
}

void cVYRFireProtectionSimulator::GetStationEffectiveness(Float32* effectiveness,
                                                          cIVYROccupant* station)
{
    if (!effectiveness)
        return;
    // A station without a budget item keeps a funding of 0, which the default curve turns into an
    // effectiveness of 0.
    Float32 funding = 0.0f;
    sVYRBudgetItem item;
    if (_FindBudgetItem(station, item))
    {
        cVYRDepartmentBudget* department =
            mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
        // An item whose department cannot be found counts as fully funded. Otherwise the station's
        // own fraction goes before the department's, which applies only when the station has no
        // funding entry there.
        if (!department)
            funding = 1.0f;
        else if (department->HasOccupant(station->GetPropertyHolder(), kPurpose))
            funding = item.fraction;
        else
            funding = *department->GetFundingFraction();
    }
    // The curve works in percent. With the default tuning a funding of 1.1 is read at 110 and
    // gives 105, so e is 1.05; a failing lot makes it 0.84, and a strike on top of that 0.42.
    Float32 e = mFundingCurve.Evaluate(funding * 100.0f) * 0.01f;
    if (!StationLotPasses(station))
        e *= mLotFactor;
    if (IsStationStriking(station))
        e *= mStrikeFactor;
    *effectiveness = e;
}

void cVYRFireProtectionSimulator::GetStrikeChance(Float32* chance)
{
    if (chance)
        *chance = CombinedStrikeChance(_StrikeRules());
}

bool cVYRFireProtectionSimulator::StrikeBegin(cIVYROccupant* station)
{
    return BeginServiceStrike(station, _StrikeRules());
}

bool cVYRFireProtectionSimulator::StrikeEnd()
{
    return EndServiceStrike(_StrikeRules());
}

Sint32 cVYRFireProtectionSimulator::GetStrikeDays()
{
    return static_cast<Sint32>(ServiceStrikeDays());
}

Sint32 cVYRFireProtectionSimulator::GetStrikingStations(cVYROccupantRefList& out)
{
    return static_cast<Sint32>(AppendStrikingStations(out));
}

bool cVYRFireProtectionSimulator::IsStationStriking(cIVYROccupant* station)
{
    return IsStationStrikingNow(station);
}

bool cVYRFireProtectionSimulator::GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info)
{
    // The result is cleared first, but a false return may still leave it partly filled, for
    // example with the position when the radius is missing.
    info = {};
    const cIKWPropertyHolder* set = _FireSet(station);
    if (!set)
        return false;
    const bool hasCentre = GetPropertySint32(set, kFireCentreValue, info.centreValue);
    // The edge value is optional, unlike the centre value and the radius, which are both needed
    // for success.
    GetPropertySint32(set, kFireEdgeValue, info.edgeValue);
    const bool hasRadius = GetPropertyFloat32(set, kFireRadius, info.radius);
    Float32 position[3] = {};
    station->GetPosition(position);
    info.x = position[0];
    info.z = position[2];
    // The unscaled centre value is kept here, before ScaleCoverage applies the effectiveness.
    info.baseCentreValue = info.centreValue;
    if (!hasCentre || !hasRadius)
        return false;
    Float32 e = 0.0f;
    cKWRefPtr<cIKWUnknown> prop;
    // An occupant that answers to the prop interface skips GetStationEffectiveness, so neither its
    // lot nor a strike weakens it.
    if (station->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) && prop)
    {
        // Such stations follow the department's funding only.
        const cVYRDepartmentBudget* department = GetDepartment();
        // Without a department the funding counts as full.
        const Float32 funding = department ? *department->GetFundingFraction() : 1.0f;
        e = mFundingCurve.Evaluate(funding * 100.0f) * 0.01f;
    }
    else
        GetStationEffectiveness(&e, station);
    ScaleCoverage(info, e);
    return true;
}

bool cVYRFireProtectionSimulator::GetDispatchCoverage(cIVYROccupant* station, VYRCoverageInfo& info)
{
    info = {};
    const cIKWPropertyHolder* set = _FireSet(station);
    // A centre value of 0 is treated like a missing one: the station has no truck coverage. Edge
    // value and radius are optional here, and the position is not filled in, unlike in
    // GetStationCoverage.
    if (!set || !GetPropertySint32(set, kFireTruckCentreValue, info.centreValue) ||
        info.centreValue == 0)
        return false;
    GetPropertySint32(set, kFireTruckEdgeValue, info.edgeValue);
    GetPropertyFloat32(set, kFireTruckRadius, info.radius);
    info.baseCentreValue = info.centreValue;
    Float32 e = 0.0f;
    GetStationEffectiveness(&e, station);
    ScaleCoverage(info, e);
    return true;
}

bool cVYRFireProtectionSimulator::GetCoverageDistance(cIVYROccupant* station,
                                                      const Float32* fraction, Float32* distance,
                                                      Float32* radius)
{
    // Outputs are zeroed before the lookup, so a failed call still leaves defined values.
    if (distance)
        *distance = 0.0f;
    if (radius)
        *radius = 0.0f;
    VYRCoverageInfo info;
    if (!GetStationCoverage(station, info))
        return false;
    // The radius is taken after GetStationCoverage has applied the effectiveness, and the distance
    // below is worked out from the same scaled values.
    if (radius)
        *radius = info.radius;
    // A null fraction asks for the distance at a share of 0.
    if (distance)
        *distance = RadiusForShare(info, fraction ? *fraction : 0.0f);
    return true;
}

Float32 cVYRFireProtectionSimulator::GetTruckRadius(cIVYROccupant* station)
{
    VYRCoverageInfo info;
    return GetDispatchCoverage(station, info) ? info.radius : 0.0f;
}

bool cVYRFireProtectionSimulator::GetStationUnits(cIVYROccupant* station, Uint32* mask,
                                                  Uint32* first, Uint32* count)
{
    return VYRReadStationUnits(station, kFireTruckUnits, mask, first, count);
}

bool cVYRFireProtectionSimulator::GetDispatchParameters(cIVYROccupant*, Uint32* group,
                                                        Uint32 (&extra)[3], Uint32* flags,
                                                        Float32 (&)[3])
{
    // The answer is the same for every station, and the target position is left untouched.
    if (group)
        *group = kVYRFireEngineGroup;
    extra[0] = extra[1] = extra[2] = 0;
    if (flags)
        *flags = kFireTruckFlags;
    return true;
}

void cVYRFireProtectionSimulator::OnNewDay(Uint32 dayNumber)
{
    // The scale is set before the base class runs its daily step, so that step starts from 1.
    mCoverageScale = 1.0f;
    cVYRProtectionSimulator::OnNewDay(dayNumber);
}

bool cVYRFireProtectionSimulator::CheckStationStrike(cIVYROccupant* station)
{
    return UpdateStationStrike(station, _StrikeRules());
}

void cVYRFireProtectionSimulator::OnNewMonth()
{
    // One set of rules serves the whole monthly run, the same kind that CheckStationStrike uses
    // for a single station.
    RunStationStrikes(_StrikeRules());
}

void cVYRFireProtectionSimulator::SetAvailableUnits(cIVYROccupant* station, Uint32 mask)
{
    VYRSetStationProperty(station, kFireTruckUnits[1], mask);
}

void cVYRFireProtectionSimulator::SetFirstUnitID(cIVYROccupant* station, Uint32 id)
{
    VYRSetStationProperty(station, kFireTruckUnits[2], id);
}

bool cVYRFireProtectionSimulator::GetStationCost(cIVYROccupant* station, Uint32* cost)
{
    return GetStationBudget(station, cost, nullptr);
}

void cVYRFireProtectionSimulator::CoverageCycleComplete()
{
    // Without a history warehouse no values are recorded, but the message at the end is still
    // posted.
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        auto* policeSimulator =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
        // A missing police simulator counts as no coverage, which halves the safety value: fire at
        // 0.6 and police at 0.3 give (60 + 30) * 0.5 = 45, and fire alone gives 30.
        const Float32 police = policeSimulator ? policeSimulator->GetCoveredFraction() : 0.0f;
        history->RecordValue(kFireCoveredSeries, _FireTruncate(mCoveredFraction * 100.0f));
        history->RecordValue(kFireAverageSeries, _FireTruncate(mAverageCoverage));
        history->RecordValue(kFireSafetySeries,
                             _FireTruncate((mCoveredFraction * 100.0f + police * 100.0f) * 0.5f));
    }
    auto* self = static_cast<cIVYRFireProtectionSimulator*>(this);
    PostMessage(kMessageTypeZurCycleComplete, self, self);
}

bool cVYRFireProtectionSimulator::DoMessage(cIKWMessage* message)
{
    // The base class goes first, and tuning is looked at only when it did not take the message.
    // The result is true either way.
    if (!cVYRProtectionSimulator::DoMessage(message) &&
        message->GetType() == kKWMessageExemplarChanged)
    {
        if (message->GetData1() == kFireTuningGroup && message->GetData2() == kFireTuningInstance)
        {
            // The grids keep their cell size and the department its maximum.
            const Sint32 cellSize = mCellSize;
            const Sint32 passes = mPassesPerCycle;
            _ReadTuningValues();
            mCellSize = cellSize;
            mPassesPerCycle = passes;
        }
    }
    return true;
}

bool cVYRFireProtectionSimulator::Write(cIKWWriteStream& stream)
{
    // The version leads the stream because Read needs it to decide whether a source follows the
    // base data.
    stream.WriteUint16(kVersion);
    cVYRProtectionSimulator::Write(stream);
    // A reference is written even when there is no source, so the layout of the stream does not
    // depend on it.
    VYRWriteObjectRef(stream, mpFirePlaneSource
                                  ? static_cast<cIVYRDispatchSource*>(mpFirePlaneSource.get())
                                  : nullptr);
    return !stream.IsFailed();
}

bool cVYRFireProtectionSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Streams newer than this code are refused before any member changes.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    // Set before the base data is read, so it stays true even if that reading fails.
    mbLoaded = true;
    if (!cVYRProtectionSimulator::Read(stream))
        return false;
    // Older streams end with the base data, and the source held at that time is left alone.
    if (version == kVersion)
    {
        mpFirePlaneSource.Reset();
        void* raw = nullptr;
        VYRReadObjectRef(stream, kVYRDispatchSourceIID, &raw, false);
        cKWRefPtr<cIVYRDispatchSource> source;
        // Attach takes over the reference that the read returned, without adding another.
        source.Attach(static_cast<cIVYRDispatchSource*>(raw));
        // Only the fire plane source is kept in this place.
        if (source && source->HandlesType(kVYRDispatchTypeFirePlane))
            mpFirePlaneSource = static_cast<cVYRFirePlaneDispatchSource*>(source.get());
    }
    return !stream.IsFailed();
}
