/*
 * Runs one city service for residents, education or health, with everything that differs between
 * the two read from a kind table. Buildings that come in are booked to their budget departments
 * and wait in a pending list until they are moved into one list per building type. CoverageStep
 * then counts capacity into a grid per type, and BoostStep divides by those counts, so it has to
 * run after it. BoostStep leaves load, level and strike check on each building's property holder,
 * where the strike scan, the auto funding and the queries read them. The tuning, the ordinance
 * records and the budget lines scale these steps, and the state is saved in three separate
 * records.
 */
#include "simulation/residential/cVYRResidentialService.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/residential/cVYRResidentialSimulator.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// The position in this table is the type index used throughout: it selects the building list, the
// coverage grid and the divisor. Where a building belongs to several groups, the earliest entry
// wins.
constexpr Uint32 kServiceEducationTypes[] = {0x150f, 0x1510, 0x1514, 0x1504,
                                             0x1505, 0x1506, 0x151b};
constexpr Uint32 kServiceHealthTypes[] = {0x1512, 0x1513, 0x151c};
// One grid id per entry of the type table, in the same order, since EnsureGrids looks both up with
// one index. A type added above needs an id here as well.
constexpr Uint32 kServiceEducationGrids[] = {0xaa8e1dc1, 0x8a8df4b6, 0xca8e449e, 0xaa8df4bd,
                                             0x8a8df4c4, 0xaa8df4d4, 0x69d5c30d};
constexpr Uint32 kServiceHealthGrids[] = {0xaa8e1de4, 0x8a8df6fc, 0x69d5c317};

constexpr Uint32 kServiceDepartmentGroup = 0x6a357b7f;
constexpr Uint32 kServiceNameGroup = 0x6a3ff01c;
// The second item's line of the buildings' second budget items, and its options.
constexpr Uint32 kServiceSecondLine = 1;
constexpr Uint32 kServiceSecondLineFlag = 1;
// Stored as a building's load when it is filed, until a boost step has worked the load out.
// FindFundingForLoad refuses it and GetBuildingInfo reports it as 0; used as a number it would
// look like more than four billion residents.
constexpr Uint32 kServiceNotComputed = 0xFFFFFFFFu;
constexpr const char* kServiceReader = "cVYRResidentialSimulator::Read";
// Steps of 0.01 in either direction; a float too large to step stops the search there.
constexpr Uint32 kServiceFundingSteps = 10000;

// The curves give percentages while the callers multiply by fractions. The default funding curve,
// for instance, gives 110 at 120, which comes back as 1.1. The input is not scaled, so callers
// pass funding and level times 100.
Float32 ServiceEvaluate(const cVYRPiecewiseLinearCurve& curve, Float32 x)
{
    return curve.Evaluate(x) * 0.01f;
}

cIKWPropertyHolder* ServiceProperties(cIVYROccupant* building)
{
    return building ? building->GetPropertyHolder() : nullptr;
}

// Takes out the first match only and keeps the order of the rest. The result tells _FileBuilding
// whether it still has to search elsewhere.
bool ServiceRemove(cVYROccupantRefList& list, cIVYROccupant* building)
{
    const auto it = std::find(list.begin(), list.end(), building);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// A stored percentage as a fraction: dividing, not multiplying by 0.01f, gives 120 as 1.2f to
// the last bit, so that a tuning of the defaults' percentages keeps the defaults.
Float32 Percent(Float32 stored)
{
    return stored / 100.0f;
}

} // namespace

// The six ordinance ids are read by position in RebuildOrdinanceRecords: coverage factor, distance
// curve, factor C, factor B, age curve, decay factor. Swapping two of them would load a value into
// the wrong field without any error.
const sVYRResidentialServiceKind kVYRResidentialEducation = {
    .school = true,
    .name = "education",
    .lineA = 0xea5654b6,
    .lineB = 0x4a5654ba,
    .fallbackGroups = {0x1503, 0x151b},
    .strikeGroup = 0x1a03,
    .types = kServiceEducationTypes,
    .capacity = 0x8922041b,
    .currentCapacity = 0xe9244b2e,
    .load = 0x09220161,
    .level = 0x292453c5,
    .strikeCheck = 0x2a976c20,
    .radius = 0x691b42b3,
    .boostFactor = 0xa92ae446,
    .ageCurve = 0xc9299662,
    .wealthCurve = 0xc92d7ec0,
    .distanceCurve = 0xe921a936,
    .ordinance = {0x491b3ad5, 0x891b3ae6, 0xe91b3aee, 0x092d909b, 0xe92d9db4, 0xc92d9c7a},
    .coverageGridIds = kServiceEducationGrids,
    .serviceGridId = 0x69d5c324,
    .departments = {0x09188f4c, 0x4a538cc6},
    .departmentNames = {0x6a493a66, 0x8a538dac},
    .strikeController = "striking_education",
    .strikeMessage = kVYRMessageSchoolStrike,
    .tuning = {.demandWeight = 0xc91894a8,
               .fundingCurve = 0x691894c6,
               .secondFundingCurve = 0xea53b30f,
               .budget = 0x891894ad,
               .strikeEffectiveness = 0xe91894b3,
               .maxStrikeDays = 0xa91894bc,
               .strikeEndLevel = 0x691894c0,
               .strikeCurve = 0xc91894cb,
               .staffUnit = 0x8a891421,
               .divisors = 0xec43826b},
};

// With school false, GetBuildingInfo rounds the staff down and answers false for a building
// without its first budget line, and the boost goes to the other set of the owner's quotient
// grids.
const sVYRResidentialServiceKind kVYRResidentialHealth = {
    .school = false,
    .name = "health",
    .lineA = 0xca565486,
    .lineB = 0xea56549e,
    .fallbackGroups = {0x1507, 0x151c},
    .strikeGroup = 0x1a02,
    .types = kServiceHealthTypes,
    .capacity = 0x69220415,
    .currentCapacity = 0x49244b21,
    .load = 0xc922015c,
    .level = 0x092453cb,
    .strikeCheck = 0xaa976be7,
    .radius = 0x091b42a2,
    .boostFactor = 0xc9299659,
    .ageCurve = 0xa92ae3bd,
    .wealthCurve = 0xa92d9fcd,
    .distanceCurve = 0x2921a9cc,
    .ordinance = {0xa91b3af4, 0xa91b3afa, 0xa92d9d7a, 0x892d9d02, 0xc91b3b02, 0x692ef65a},
    .coverageGridIds = kServiceHealthGrids,
    .serviceGridId = 0x69d5c330,
    .departments = {0x09188f42, 0xaa538cb3},
    .departmentNames = {0xca493a56, 0xca538d98},
    .strikeController = "striking_health",
    .strikeMessage = kVYRMessageHealthStrike,
    .tuning = {.demandWeight = 0xe918946f,
               .fundingCurve = 0x2918949e,
               .secondFundingCurve = 0x0a53b2f9,
               .budget = 0xa9189479,
               .strikeEffectiveness = 0x89189482,
               .maxStrikeDays = 0x8918948b,
               .strikeEndLevel = 0x89189495,
               .strikeCurve = 0x691894a4,
               .staffUnit = 0x8a89142a,
               .divisors = 0xac43826d},
};

void VYRResidentialLoadCurve(cVYRPiecewiseLinearCurve& curve,
                             std::initializer_list<cVYRPiecewiseLinearCurve::cPoint> points,
                             const cIKWPropertyHolder* properties, Uint32 property)
{
    // The defaults go in first, so a null holder or an absent property leaves a usable curve, and
    // a reload does not keep points from an earlier source.
    curve.SetPoints(points);
    if (const cIKWProperty* stored = properties ? properties->GetProperty(property) : nullptr)
        curve.SetFromProperty(stored);
}

// Lists and grids get one slot per type from the start, so a type index is valid before any grid
// exists. The strike message is copied out of the kind because the saved record carries its own
// and overwrites it.
cVYRResidentialService::cVYRResidentialService(cVYRResidentialSimulator& owner,
                                               const sVYRResidentialServiceKind& kind)
    : mOwner(owner), mKind(kind), mStrikeMessage(kind.strikeMessage), mTypeLists(kind.types.size()),
      mCoverageGrids(kind.types.size())
{
    // The same points that ReadTuning falls back on, so the curves can be evaluated before any
    // tuning has been read.
    mFundingCurve.SetPoints({{0, 0}, {100, 100}, {120, 110}});
    mStrikeCurve.SetPoints({{0, 20}, {100, 100}});
    mSecondFundingCurve.SetPoints({{0, 20}, {100, 100}});
}

cVYRResidentialService::~cVYRResidentialService() = default;

// Set-up

void cVYRResidentialService::ReadTuning(const cIKWPropertyHolder* tuning)
{
    const auto& ids = mKind.tuning;
    // Each value takes its default first and is converted only if the property was found, because
    // the default is a fraction already. A stored 60 and a missing property both end as 0.6.
    mDemandWeight = 0.6f;
    if (GetPropertyFloat32(tuning, ids.demandWeight, mDemandWeight))
        mDemandWeight = Percent(mDemandWeight);
    VYRResidentialLoadCurve(mFundingCurve, {{0, 0}, {100, 100}, {120, 110}}, tuning,
                            ids.fundingCurve);
    VYRResidentialLoadCurve(mSecondFundingCurve, {{0, 20}, {100, 100}}, tuning,
                            ids.secondFundingCurve);
    mBudgetFactor = 0.25f;
    mBudgetValue = 1.2f;
    std::vector<Float32> budget;
    if (GetPropertyFloat32Array(tuning, ids.budget, budget))
    {
        // The first entry is the budget factor and the second the maximum funding. A shorter array
        // leaves the default of whatever it does not reach.
        if (budget.size() > 0)
            mBudgetFactor = Percent(budget[0]);
        if (budget.size() > 1)
            mBudgetValue = Percent(budget[1]);
    }
    mStrikeEffectiveness = 0.2f;
    if (GetPropertyFloat32(tuning, ids.strikeEffectiveness, mStrikeEffectiveness))
        mStrikeEffectiveness = Percent(mStrikeEffectiveness);
    mMaxStrikeDays = 10;
    GetPropertySint32(tuning, ids.maxStrikeDays, mMaxStrikeDays);
    mStrikeEndLevel = 0.9f;
    GetPropertyAsFloat(tuning, ids.strikeEndLevel, mStrikeEndLevel);
    VYRResidentialLoadCurve(mStrikeCurve, {{0, 20}, {100, 100}}, tuning, ids.strikeCurve);
    mStaffUnitSize = 30;
    GetPropertyUint32(tuning, ids.staffUnit, mStaffUnitSize);
    // Emptied first so that no divisors from an earlier tuning remain; without the property
    // GetDivisor then answers 1 for each type.
    mDivisors.clear();
    GetPropertyUint32Array(tuning, ids.divisors, mDivisors);
}

// Collects the effects of the ordinances now in force. The steps and queries use these records and
// do not ask the ordinance simulator again, so a change of ordinances shows only after this has
// run.
void cVYRResidentialService::RebuildOrdinanceRecords()
{
    mOrdinanceRecords.clear();
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    if (!ordinances)
        return;
    Uint32 count = 0;
    // Asked twice: the first call, with no buffer, gives the count that sizes the vector, and the
    // second fills it.
    std::vector<Uint32> ids(ordinances->GetOnOrdinances(nullptr, &count));
    count = static_cast<Uint32>(ids.size());
    ordinances->GetOnOrdinances(ids.data(), &count);
    // The second call may change the count. The smaller of the two sizes drops entries that were
    // not filled and avoids growing the list with zero ids.
    ids.resize(std::min<size_t>(count, ids.size()));
    const Uint32* p = mKind.ordinance;
    for (Uint32 id : ids)
    {
        cIVYROrdinance* ordinance = ordinances->GetOrdinance(id);
        const cIKWPropertyHolder* properties = ordinance ? ordinance->GetPropertyHolder() : nullptr;
        if (!properties)
            continue;
        sVYRResidentialOrdinanceRecord record;
        bool found = false;
        // The four plain factors are stored as percentages, so a stored 120 becomes 1.2. A
        // property the ordinance lacks leaves the record's field as it was initialised.
        for (auto [property, field] :
             {std::pair{p[0], &record.coverageFactor}, std::pair{p[2], &record.factorC},
              std::pair{p[3], &record.factorB}, std::pair{p[5], &record.decayFactor}})
            if (GetPropertyFloat32(properties, property, *field))
            {
                *field *= 0.01f;
                found = true;
            }
        for (auto [property, curve] :
             {std::pair{p[1], &record.distanceCurve}, std::pair{p[4], &record.ageCurve}})
        {
            // The curve is loaded whether or not the property exists. Without it the curve is flat
            // at 100, which multiplies by 1, so the ordinance changes nothing in that respect.
            found = properties->HasProperty(property) || found;
            VYRResidentialLoadCurve(*curve, {{0, 100}, {100, 100}}, properties, property);
        }
        // An ordinance with none of the six properties has no bearing on this service and is left
        // out, which spares the loops over cells a useless curve evaluation.
        if (found)
            mOrdinanceRecords.push_back(std::move(record));
    }
}

// The coverage grids are made with the residents' cell size because CoverageStep and
// _ApplyBuildingBoost use one pair of cell indices for both the coverage and the resident grids.
void cVYRResidentialService::EnsureGrids(Sint32 residentCellSize, Sint32 quotientCellSize)
{
    mCoverageGrids.resize(mKind.types.size());
    for (size_t i = 0; i < mCoverageGrids.size(); ++i)
        VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mCoverageGrids[i], residentCellSize,
                                             mKind.coverageGridIds[i]);
    VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpServiceGrid, quotientCellSize, mKind.serviceGridId);
}

void cVYRResidentialService::OpenBudgetItems(cIVYRBudgetSimulator* budget)
{
    for (Uint32 k = 0; k < 2; ++k)
    {
        // A department already held, for instance one restored by ReadRecord, is left as it is, so
        // a repeated call fills only the empty slots.
        if (mDepartments[k] || !budget)
            continue;
        mDepartments[k] =
            budget->GetOrCreateDepartmentBudget(mKind.departments[k], kServiceDepartmentGroup);
        cVYRDepartmentBudget* department = mDepartments[k];
        if (!department)
            continue;
        department->SetNameKey(kServiceNameGroup, mKind.departmentNames[k]);
        // Passes the address of the member that also caps the search in FindFundingForLoad, so
        // that both work from the same maximum.
        department->SetMaximumFundingFraction(&mBudgetValue);
        // Only the second department gets its line here. The lines of the first are made by
        // _BookBuilding, one per building key, as buildings arrive.
        if (k == 1)
            if (cVYRLineItem* line = department->CreateLineItem(kServiceSecondLine, true))
                line->SetFlags(kServiceSecondLineFlag, false);
    }
}

// Lets go of the departments, grids and buildings. The inner lists are emptied but the outer
// vectors keep their length, so there is still one slot per type afterwards.
void cVYRResidentialService::Shutdown()
{
    for (auto& department : mDepartments)
        department.Reset();
    for (auto& grid : mCoverageGrids)
        VYRReleaseZurGrid(grid);
    VYRReleaseZurGrid(mpServiceGrid);
    for (auto& list : mTypeLists)
        list.clear();
    mPending.clear();
    mOrdinanceRecords.clear();
}

cVYRDepartmentBudget* cVYRResidentialService::GetDepartment(Uint32 item) const
{
    return item < mDepartments.size() ? mDepartments[item].get() : nullptr;
}

Uint32 cVYRResidentialService::GetDivisor(Uint32 type) const
{
    // A divisor the tuning does not give, or gives as 0, divides by 1.
    return type < mDivisors.size() && mDivisors[type] != 0 ? mDivisors[type] : 1;
}

// Ordinances combine by multiplication: 1.1 and 0.5 together give 0.55, and with no records the
// product is 1.
Float32 cVYRResidentialService::GetDecayProduct() const
{
    Float32 product = 1.0f;
    for (const auto& record : mOrdinanceRecords)
        product *= record.decayFactor;
    return product;
}

// The factor on a building's capacity, used by the funding search and the staffing query.
// _ApplyBuildingBoost forms the same product in its own loop, so the two have to change together.
Float32 cVYRResidentialService::_FactorBProduct() const
{
    Float32 product = 1.0f;
    for (const auto& record : mOrdinanceRecords)
        product *= record.factorB;
    return product;
}

// Buildings in and out

bool cVYRResidentialService::_FindItem(cIVYROccupant* building, Uint32 purpose,
                                       sVYRBudgetItem& out) const
{
    cIVYRBudgetSimulator* budget = mOwner.GetBudget();
    const cIKWPropertyHolder* properties = ServiceProperties(building);
    // True proves that both the budget simulator and the building's properties exist, and callers
    // rely on this when they use either without another check. The item is to be read only after
    // true.
    return budget && properties && budget->FindOccupantBudgetItem(properties, purpose, out);
}

// A building with a first budget line is booked and then filed. One without it is filed only if it
// is in a fallback group, and any other building is ignored with true, as it is no concern of this
// service.
bool cVYRResidentialService::OnBuilding(cIVYROccupant* building, bool inserted)
{
    sVYRBudgetItem item;
    if (_FindItem(building, mKind.lineA, item))
    {
        // A failed booking returns before the filing, so neither the type lists nor the pending
        // list is touched.
        if (!_BookBuilding(building, inserted, item))
            return false;
    }
    else if (!_IsServiceBuilding(building))
        return true;
    _FileBuilding(building, inserted);
    return true;
}

// Recognises service buildings that have no budget item. They are filed without booking and then
// count as fully funded in GetBuildingFunding.
bool cVYRResidentialService::_IsServiceBuilding(cIVYROccupant* building) const
{
    return std::any_of(std::begin(mKind.fallbackGroups), std::end(mKind.fallbackGroups),
                       [building](Uint32 group) { return building->IsInGroup(group); });
}

bool cVYRResidentialService::_BookBuilding(cIVYROccupant* building, bool inserted,
                                           sVYRBudgetItem& item)
{
    cIVYRBudgetSimulator* budget = mOwner.GetBudget();
    cIKWPropertyHolder* properties = ServiceProperties(building);
    // An item without a line takes the building key as its line id, so buildings with the same key
    // share one line. The id is written back to the building's item so that the removal finds the
    // same line.
    if (item.lineItemId == 0)
    {
        cKWRefPtr<cIVYRBuildingOccupant> occupant;
        if (building->QueryInterface(kVYRBuildingOccupantIID, occupant.AsPPVoid()) && occupant)
        {
            item.lineItemId = occupant->GetBuildingKey();
            budget->SetOccupantBudgetLineItem(properties, item.index, item.lineItemId);
        }
    }
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId);
    if (!department)
        return false;
    cVYRLineItem* line = department->GetLineItem(item.lineItemId);
    if (inserted)
    {
        // The first building of a line creates it. On a removal no line is created, so the pointer
        // can still be null below.
        if (!line)
        {
            line = department->CreateNamedLineItem(item.lineItemId, true);
            if (line)
                line->SetFlags(kLineItemFlag, true);
        }
        department->AddOccupant(properties, mKind.lineA);
    }
    else
        department->RemoveOccupant(properties, mKind.lineA);
    if (line)
    {
        // The count decides how long the line lives: a second building takes it from 1 to 2, and
        // removing the last takes it from 1 to 0, whereupon the line is removed from the
        // department.
        const Sint64 count = line->GetOccupantCount() + (inserted ? 1 : -1);
        line->SetOccupantCount(count);
        if (!inserted && count == 0)
            department->RemoveLineItem(item.lineItemId);
    }
    // The same item variable is filled again here, so everything that needs the first line's
    // department and line id has to be done before this point.
    if (_FindItem(building, mKind.lineB, item))
    {
        cVYRDepartmentBudget* second = budget->GetDepartmentBudget(item.departmentId);
        if (!second)
            return false;
        if (inserted)
            second->AddOccupant(properties, mKind.lineB);
        else
            second->RemoveOccupant(properties, mKind.lineB);
    }
    return true;
}

// A new building goes to the pending list with fresh figures; a leaving one is taken from wherever
// it is. In both cases the owner is told that there is work to do.
void cVYRResidentialService::_FileBuilding(cIVYROccupant* building, bool inserted)
{
    if (!inserted)
    {
        bool found = false;
        // The search stops at the first hit because MovePendingBuildings puts a building into one
        // list only.
        for (auto& list : mTypeLists)
            if ((found = ServiceRemove(list, building)))
                break;
        // The pending list is searched only when no type list held the building, which is the case
        // when it leaves before it was ever moved.
        if (found || ServiceRemove(mPending, building))
            mOwner.SetPending();
        return;
    }
    // The building's own set holds the four even where its exemplar defines them.
    cIKWPropertyHolder* properties = ServiceProperties(building);
    if (properties)
    {
        Uint32 capacity = 0;
        const bool hasCapacity = GetPropertyUint32(properties, mKind.capacity, capacity);
        _WarnOfCoverage(building, hasCapacity);
        for (Uint32 id : {mKind.load, mKind.level, mKind.strikeCheck, mKind.currentCapacity})
            properties->SetPropertyData(id, nullptr, 1, false);
        // Starting figures until the first boost step: the load is marked as not computed, level
        // and strike check are full, and the current capacity is the whole capacity, or 0 where
        // the building has none.
        SetPropertyUint32(properties, mKind.load, kServiceNotComputed);
        SetPropertyFloat32(properties, mKind.level, 1.0f);
        SetPropertyFloat32(properties, mKind.strikeCheck, 1.0f);
        SetPropertyUint32(properties, mKind.currentCapacity, capacity);
    }
    mPending.emplace_back(building);
    mOwner.SetPending();
}

void cVYRResidentialService::_WarnOfCoverage(cIVYROccupant* building, bool hasCapacity) const
{
    Float32 radius = 0.0f;
    const bool hasRadius = GetPropertyFloat32(ServiceProperties(building), mKind.radius, radius);
    // Written as greater than zero so that zero, negative and not-a-number radii all fail it and
    // reach the warning.
    if (hasCapacity && hasRadius && radius > 0.0f)
        return;
    // A plug-in's building may lack what the coverage reads; the monthly steps pass it by, and
    // it is said here, once as it comes into the city.
    cKWRefPtr<cIVYRBuildingOccupant> occupant;
    // Stays 0 in the message when the occupant does not offer the building interface.
    const Uint32 type =
        building->QueryInterface(kVYRBuildingOccupantIID, occupant.AsPPVoid()) && occupant
            ? occupant->GetBuildingKey()
            : 0;
    // Only the first lack is named: a building with neither capacity nor radius is reported as
    // having no capacity.
    const char* lacking = !hasCapacity ? "no capacity"
                          : !hasRadius ? "no coverage radius"
                                       : "a coverage radius that is no distance";
    KWLogWarning("Warning: cVYRResidentialSimulator::OnBuilding : The %s building has %s, so it "
                 "serves nobody (%08x)\n",
                 mKind.name, lacking, type);
}

// Until this runs, a pending building shows up in GetBuildings and GetBuildingCount but takes no
// part in coverage, boost or strikes.
void cVYRResidentialService::MovePendingBuildings()
{
    for (auto& building : mPending)
        for (size_t i = 0; i < mKind.types.size(); ++i)
            if (building && building->IsInGroup(mKind.types[i]))
            {
                mTypeLists[i].push_back(building);
                // Without this stop a building in two of the groups would sit in two lists, be
                // counted twice in the sums and be removed from only one of them.
                break;
            }
    // A building that matched no type is dropped here as well. This can happen to one that was
    // filed through the first fallback group, which is not in the type table.
    mPending.clear();
}

// Funding and efficiency

void cVYRResidentialService::GetBuildingFunding(cIVYROccupant* building, Float32* lineA,
                                                Float32* lineB) const
{
    cIVYRBudgetSimulator* budget = mOwner.GetBudget();
    cIKWPropertyHolder* properties = ServiceProperties(building);
    sVYRBudgetItem item;
    // A building without a first budget line counts as fully funded on both lines, whatever its
    // second line says.
    if (!_FindItem(building, mKind.lineA, item))
    {
        *lineA = *lineB = 1.0f;
        return;
    }
    // The order matters: the first round uses the item found above, and the second replaces it
    // with the item of the second line. A building without a second line gets 1 for it.
    for (auto [purpose, out] : {std::pair{mKind.lineA, lineA}, std::pair{mKind.lineB, lineB}})
    {
        if (purpose == mKind.lineB && !_FindItem(building, purpose, item))
        {
            *out = 1.0f;
            return;
        }
        // With no department the output keeps what the caller put there, which is why the callers
        // start both at 1. A department that does not list the building under this purpose gives
        // 0.
        const cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId);
        if (!department)
            return;
        *out = department->HasOccupant(properties, purpose)
                   ? department->GetOccupantFundingFraction(properties, purpose)
                   : 0.0f;
    }
}

// The first value scales the capacity and the second the radius. A building without a first budget
// line gets the initial values of the structure.
cVYRResidentialService::sEfficiency cVYRResidentialService::_Efficiency(cIVYROccupant* building,
                                                                        bool ignoreStrike) const
{
    sEfficiency out;
    Float32 a = 1.0f;
    Float32 b = 1.0f;
    GetBuildingFunding(building, &a, &b);
    sVYRBudgetItem item;
    if (!_FindItem(building, mKind.lineA, item))
        return out;
    Uint32 strikeDay = 0;
    GetPropertyUint32(ServiceProperties(building), kStrikeDayProperty, strikeDay);
    // A strike bypasses the funding curve and scales the raw share: full funding with an
    // effectiveness of 0.2 gives 0.2, where the default curve would give 1. The second value is
    // not reduced, so a strike cuts the capacity but not the reach.
    out.first = strikeDay != 0 && !ignoreStrike ? a * mStrikeEffectiveness
                                                : ServiceEvaluate(mFundingCurve, a * 100.0f);
    out.second = ServiceEvaluate(mSecondFundingCurve, b * 100.0f);
    return out;
}

// The first efficiency as it would be without a strike. _ApplyBuildingBoost derives the strike
// check from it; a check made from the reduced efficiency would let a strike keep itself alive.
Float32 cVYRResidentialService::_FundingEffect(cIVYROccupant* building) const
{
    Float32 a = 1.0f;
    Float32 b = 1.0f;
    GetBuildingFunding(building, &a, &b);
    sVYRBudgetItem item;
    return _FindItem(building, mKind.lineA, item) ? ServiceEvaluate(mFundingCurve, a * 100.0f) : a;
}

// Hands each budget line its funding and skips a line the building does not have. The funding
// pointers are passed on as they are.
void cVYRResidentialService::ApplyAutoFunding(cIVYROccupant* building, const Float32* fundingA,
                                              const Float32* fundingB)
{
    cIVYRBudgetSimulator* budget = mOwner.GetBudget();
    cIKWPropertyHolder* properties = ServiceProperties(building);
    for (auto [purpose, funding] :
         {std::pair{mKind.lineA, fundingA}, std::pair{mKind.lineB, fundingB}})
    {
        sVYRBudgetItem item;
        if (_FindItem(building, purpose, item))
            if (cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId))
                department->SetOccupantFunding(properties, funding, purpose);
    }
    mOwner.SetPending();
}

// Searches for the smallest funding, in steps of 0.01, whose effect on the curve meets the load.
// False means that no boost step has set the load yet, and the output is then untouched.
bool cVYRResidentialService::FindFundingForLoad(cIVYROccupant* building, Float32* out)
{
    const cIKWPropertyHolder* properties = ServiceProperties(building);
    Uint32 load = kServiceNotComputed;
    Uint32 capacity = 0;
    if (!GetPropertyUint32(properties, mKind.load, load) || load == kServiceNotComputed)
        return false;
    GetPropertyUint32(properties, mKind.capacity, capacity);
    // What the building could serve at an efficiency of exactly 1, which makes the ratio below the
    // efficiency it needs.
    const Sint32 served = VYRGridTruncate(static_cast<Float32>(capacity) * _FactorBProduct());
    // A building that serves no one is funded with nothing, as its level is 0.
    if (served <= 0)
    {
        *out = 0.0f;
        return true;
    }
    // The needed efficiency is also the first guess for the funding. With load 110, 100 served and
    // the default curve, the search starts at 1.1, where the curve gives only 1.05, and climbs to
    // about 1.2, where it gives 1.1.
    const Float32 required = static_cast<Float32>(load) / static_cast<Float32>(served);
    Float32 f = required;
    Float32 v = ServiceEvaluate(mFundingCurve, f * 100.0f);
    // Steps down while the curve gives more than is needed, so this loop can end one step too low.
    // The loop after it then makes up that step, and this is why they stand in this order.
    for (Uint32 step = 0; v > required && step < kServiceFundingSteps; ++step)
    {
        f -= 0.01f;
        if (f <= 0.0f)
        {
            f = 0.0f;
            break;
        }
        v = ServiceEvaluate(mFundingCurve, f * 100.0f);
    }
    for (Uint32 step = 0; v < required && step < kServiceFundingSteps; ++step)
    {
        f += 0.01f;
        // The maximum funding ends the climb even if the load is still not met, so a building that
        // is far too small is funded at the cap.
        if (f >= mBudgetValue)
        {
            f = mBudgetValue;
            break;
        }
        v = ServiceEvaluate(mFundingCurve, f * 100.0f);
    }
    *out = f;
    return true;
}

// Coverage and boost

void cVYRResidentialService::_BuildingCentre(cIVYROccupant* building, Float32& x, Float32& z) const
{
    Float32 position[3] = {};
    building->GetPosition(position);
    x = position[0];
    z = position[2];
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // The lot's centre replaces the building's own position where there is a lot, so the circle
    // lies around the whole lot and not around a building at its edge. Index 1 of the position,
    // the height, is not used.
    if (const cIVYRLot* lot = lots ? lots->GetLotAtOccupant(building) : nullptr)
    {
        lot->GetCenter(position);
        x = position[0];
        z = position[2];
    }
}

// A building that does not define the curve gets a flat 100, which is a factor of 1 at any
// distance, age or wealth.
void cVYRResidentialService::_LoadBuildingCurve(const cIKWPropertyHolder* properties, Uint32 id,
                                                cVYRPiecewiseLinearCurve& curve) const
{
    VYRResidentialLoadCurve(curve, {{0, 100}, {100, 100}}, properties, id);
}

void cVYRResidentialService::CoverageStep()
{
    // Counted afresh in each step from the cells covered below.
    mResidentsNear = 0;
    cVYRGridCellList cells;
    for (size_t i = 0; i < mCoverageGrids.size() && i < mTypeLists.size(); ++i)
    {
        cIVYRZurGridUint8* grid = mCoverageGrids[i];
        if (!grid)
            continue;
        // Each grid is cleared just before its type is counted, so while type i is worked on, the
        // lower grids are up to date and the higher ones are not.
        grid->Fill(0);
        auto& rows = grid->GetRows();
        const Float32 cellSize = grid->GetCellWorldSizeX();
        for (const auto& building : mTypeLists[i])
        {
            const cIKWPropertyHolder* properties = ServiceProperties(building);
            Float32 coverage = 1.0f;
            for (const auto& record : mOrdinanceRecords)
                coverage *= record.coverageFactor;
            // Only the second efficiency counts here, so the second budget line and the ordinances
            // set the reach, while the first line and strikes do not.
            const Float32 strength = _Efficiency(building, false).second * coverage;
            Float32 radius = 0.0f;
            Uint32 capacity = 0;
            if (!GetPropertyFloat32(properties, mKind.radius, radius) ||
                !GetPropertyUint32(properties, mKind.capacity, capacity))
                continue;
            radius *= strength;
            // Also passes over a radius that is not a number, which a test for zero or less would
            // let through.
            if (!(radius > 0.0f))
                continue;
            Float32 x = 0.0f;
            Float32 z = 0.0f;
            _BuildingCentre(building, x, z);
            cells.clear();
            VYRGridCellsInCircle(x, z, radius * mOwner.GetCoverageRadiusFactor(), cellSize,
                                 static_cast<Uint32>(std::max(grid->GetWidth(), 0)),
                                 static_cast<Uint32>(std::max(grid->GetHeight(), 0)), cells);
            // The building's weight in a cell, rounded down: a capacity of 500 with a divisor of
            // 100 adds 5. _ApplyBuildingBoost has to compute the same number to find its share
            // again.
            const Uint32 increment = capacity / GetDivisor(static_cast<Uint32>(i));
            for (const auto& [cx, cz] : cells)
            {
                Uint8& cell = rows[static_cast<size_t>(cx)][static_cast<size_t>(cz)];
                const Uint8 old = cell;
                // The sum is formed in 64 bits and then held at 255, so a cell at 250 that gets 10
                // more becomes 255 and does not wrap round to 4.
                cell = static_cast<Uint8>(std::min<Uint64>(Uint64{old} + increment, 255));
                // A cell that already had coverage of this type had its residents counted when the
                // first building reached it.
                if (old != 0)
                    continue;
                bool coveredBefore = false;
                // Only the lower types are asked, as their grids are complete for this step.
                // Residents reached by two types are thus left to the lower one and not added
                // again.
                for (size_t j = 0; j < i && !coveredBefore; ++j)
                    coveredBefore = mCoverageGrids[j] && mCoverageGrids[j]->IsValidCell(cx, cz) &&
                                    mCoverageGrids[j]->GetCellValue(cx, cz) > 0;
                if (coveredBefore)
                    continue;
                for (Uint32 w = 0; w < cVYRResidentialSimulator::kWealths; ++w)
                    if (const cIVYRZurGridUint16* residents = mOwner.GetResidentGrid(w);
                        residents && residents->IsValidCell(cx, cz))
                        mResidentsNear += residents->GetCellValue(cx, cz);
            }
        }
    }
}

void cVYRResidentialService::BoostStep()
{
    // Cleared first because _ApplyBuildingBoost builds each cell up from what the buildings before
    // it left there.
    if (mpServiceGrid)
        mpServiceGrid->Fill(0.0f);
    for (size_t i = 0; i < mTypeLists.size(); ++i)
        for (const auto& building : mTypeLists[i])
        {
            bool own = false;
            GetPropertyBool(ServiceProperties(building), kAutoFundingProperty, own);
            // Auto funding applies when it is on for the whole service or for this one building.
            if (mAutoFunding || own)
            {
                Float32 a = 1.0f;
                Float32 b = 1.0f;
                GetBuildingFunding(building, &a, &b);
                Float32 funding = 0.0f;
                // Works from the load the previous boost step stored, since the new one is written
                // only by the call below. The second line is handed back its present share, so
                // only the first line follows the load.
                if (FindFundingForLoad(building, &funding))
                    ApplyAutoFunding(building, &funding, &b);
            }
            _ApplyBuildingBoost(building, static_cast<Uint32>(i));
        }
}

// Works out one building's load, level and served capacity, adds its effect to the service and
// quotient grids and stores the figures on the building.
void cVYRResidentialService::_ApplyBuildingBoost(cIVYROccupant* building, Uint32 type)
{
    cIKWPropertyHolder* properties = ServiceProperties(building);
    cIVYRZurGridUint8* coverage = GetCoverageGrid(type);
    Float32 radiusProperty = 0.0f;
    if (!properties || !coverage || !GetPropertyFloat32(properties, mKind.radius, radiusProperty))
    {
        // Without a radius or a coverage grid the building serves nobody, and zeros replace the
        // figures of the step before so that no query reports old service.
        SetPropertyUint32(properties, mKind.load, 0);
        SetPropertyUint32(properties, mKind.currentCapacity, 0);
        SetPropertyFloat32(properties, mKind.level, 0.0f);
        return;
    }
    const sEfficiency efficiency = _Efficiency(building, false);
    // Kept apart from the efficiency above, which a strike lowers; this one feeds the strike check
    // only.
    const Float32 e0 = _FundingEffect(building);
    cVYRPiecewiseLinearCurve ageCurve;
    cVYRPiecewiseLinearCurve wealthCurve;
    cVYRPiecewiseLinearCurve distanceCurve;
    _LoadBuildingCurve(properties, mKind.ageCurve, ageCurve);
    _LoadBuildingCurve(properties, mKind.wealthCurve, wealthCurve);
    _LoadBuildingCurve(properties, mKind.distanceCurve, distanceCurve);
    Float32 factorF = 1.0f;
    Float32 factorB = 1.0f;
    Float32 factorC = 1.0f;
    for (const auto& record : mOrdinanceRecords)
    {
        factorF *= record.coverageFactor;
        factorB *= record.factorB;
        factorC *= record.factorC;
    }
    // The same product as in CoverageStep, so the circle finds the cells to which this building
    // added its weight. If the two formulas parted, shares would be taken from cells it never
    // counted in.
    const Float32 radius = radiusProperty * factorF * efficiency.second;
    const Float32 reach = radius * mOwner.GetCoverageRadiusFactor();
    Uint32 capacity = 0;
    GetPropertyUint32(properties, mKind.capacity, capacity);
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    _BuildingCentre(building, x, z);
    cVYRGridCellList cells;
    VYRGridCellsInCircle(x, z, reach, coverage->GetCellWorldSizeX(),
                         static_cast<Uint32>(std::max(coverage->GetWidth(), 0)),
                         static_cast<Uint32>(std::max(coverage->GetHeight(), 0)), cells);

    // The load: the residents each covered cell sends here, by distance, age and wealth.
    Float32 position[3] = {};
    building->GetPosition(position);
    Sint32 homeX = 0;
    Sint32 homeZ = 0;
    if (const cIVYRZurGridUint16* residents = mOwner.GetResidentGrid(0))
        residents->WorldToCell(position[0], position[2], &homeX, &homeZ);
    const cIVYRZurGridUint8* ages = mOwner.GetAgeGrid();
    const Uint32 increment = capacity / GetDivisor(type);
    Float32 total = 0.0f;
    if (radius > 0.0f)
        for (const auto& [cx, cz] : cells)
        {
            const Uint8 v = coverage->GetCellValue(cx, cz);
            // Also keeps the division by the cell's coverage below from dividing by zero.
            if (v == 0)
                continue;
            const Float32 dx = static_cast<Float32>(cx - homeX);
            const Float32 dz = static_cast<Float32>(cz - homeZ);
            // The distance in cells as a percentage of the radius, which is the scale of the
            // distance curves: 3 cells across and 4 down make 5, and with a radius of 10 that
            // gives 50.
            const Float32 t = std::sqrt(dx * dx + dz * dz) / radius * 100.0f;
            const Float32 age =
                ages && ages->IsValidCell(cx, cz) ? ages->GetCellValue(cx, cz) : 0.0f;
            Float32 fd = ServiceEvaluate(distanceCurve, t);
            Float32 fa = ServiceEvaluate(ageCurve, age);
            // Each ordinance multiplies its own curves onto the building's, so one without such a
            // curve, being flat at 100, leaves the value alone.
            for (const auto& record : mOrdinanceRecords)
            {
                fd *= ServiceEvaluate(record.distanceCurve, t);
                fa *= ServiceEvaluate(record.ageCurve, age);
            }
            // The building's part of the cell among those of its type: a weight of 5 in a cell
            // with a coverage of 20 takes a quarter of the residents.
            const Float32 share = static_cast<Float32>(increment) / static_cast<Float32>(v);
            for (Uint32 w = 0; w < cVYRResidentialSimulator::kWealths; ++w)
            {
                const cIVYRZurGridUint16* residents = mOwner.GetResidentGrid(w);
                const Float32 count = residents && residents->IsValidCell(cx, cz)
                                          ? residents->GetCellValue(cx, cz)
                                          : 0.0f;
                // With a share of 0.25, 40 residents, a distance factor of 0.5 and the others at
                // 1, the cell adds 5 to the load. The wealth index itself is the input of the
                // wealth curve.
                total +=
                    ServiceEvaluate(wealthCurve, static_cast<Float32>(w)) * share * count * fa * fd;
            }
        }
    // Rounded only once the sum is complete, so small parts from many cells are not lost, and held
    // at 0 or above for the unsigned property.
    const Sint32 load = radius > 0.0f ? std::max(VYRGridRound(total), 0) : 0;

    // Served capacity over the load: nothing served is level 0, nothing asked for is level 1.
    const auto ratio = [load](Sint32 served)
    {
        // Tested before the load, so a building that serves nothing has level 0 even when nobody
        // asks for it. Otherwise 80 served for a load of 100 gives 0.8, and any surplus is capped
        // at 1.
        if (served <= 0)
            return 0.0f;
        if (load == 0)
            return 1.0f;
        return std::min(1.0f, static_cast<Float32>(served) / static_cast<Float32>(load));
    };
    const Float32 capacityF = static_cast<Float32>(capacity);
    // The level the building would reach if it were not on strike. With a capacity and load of
    // 100, full funding and a strike effectiveness of 0.2, this is 1 while the real level is 0.2.
    SetPropertyFloat32(properties, mKind.strikeCheck,
                       ratio(VYRGridTruncate(capacityF * e0 * factorB)));
    const Sint32 servedCapacity =
        std::max(VYRGridTruncate(capacityF * efficiency.first * factorB), 0);
    const Float32 level = ratio(servedCapacity);

    if (mpServiceGrid)
    {
        auto& rows = mpServiceGrid->GetRows();
        for (const auto& [cx, cz] : cells)
        {
            const Uint8 v = coverage->GetCellValue(cx, cz);
            if (v == 0 || !mpServiceGrid->IsValidCell(cx, cz))
                continue;
            Float32& cell = rows[static_cast<size_t>(cx)][static_cast<size_t>(cz)];
            const Float32 added = static_cast<Float32>(increment) * level / static_cast<Float32>(v);
            const Float32 value = v > 1 ? static_cast<Float32>(v - 1) * cell + added : added;
            cell = std::min(value, 1.0f);
        }
    }

    if (radius > 0.0f)
    {
        Float32 boost = 1.0f;
        GetPropertyFloat32(properties, mKind.boostFactor, boost);
        // These lists hold pointers into the ordinance records and to the local curves, so they
        // are valid only while those stay in place; the records must not be rebuilt during the
        // loop below.
        cVYRGridCurveList distanceCurves;
        cVYRGridCurveList ageCurves;
        for (const auto& record : mOrdinanceRecords)
        {
            distanceCurves.push_back(&record.distanceCurve);
            ageCurves.push_back(&record.ageCurve);
        }
        ageCurves.push_back(&ageCurve);
        distanceCurves.push_back(&distanceCurve);
        for (Uint32 w = 0; w < cVYRResidentialSimulator::kWealths; ++w)
        {
            cIVYRZurGridFloat32* quotients = mOwner.GetQuotientGrid(mKind.school, w);
            const cIVYRZurGridUint16* residents = mOwner.GetResidentGrid(w);
            // A wealth class without its quotient or resident grid is skipped and the others still
            // get their boost.
            if (!quotients || !residents)
                continue;
            // The level enters here, so an overloaded or striking building boosts less: wealth
            // factor 1, level 0.8, boost 10 and ordinance factor 1.2 give 9.6.
            const Float32 strength =
                ServiceEvaluate(wealthCurve, static_cast<Float32>(w)) * level * boost * factorC;
            VYRGridAddWeightedRadialUint8(
                ages, *quotients, ageCurves, position[0], position[2], reach, distanceCurves,
                strength, cVYRResidentialSimulator::kMaxQuotient,
                static_cast<Sint32>(std::min<Uint32>(increment, INT32_MAX)), *coverage, *residents,
                &mBoostCounter);
        }
    }

    // Written last, after the whole computation. The next boost step's auto funding starts from
    // this load, and the strike scan reads the level.
    SetPropertyUint32(properties, mKind.load, static_cast<Uint32>(load));
    SetPropertyUint32(properties, mKind.currentCapacity, static_cast<Uint32>(servedCapacity));
    SetPropertyFloat32(properties, mKind.level, level);
}

// Strikes

bool cVYRResidentialService::_UpdateBuildingStrike(cIVYROccupant* building)
{
    cIKWPropertyHolder* properties = ServiceProperties(building);
    Uint32 start = 0;
    GetPropertyUint32(properties, kStrikeDayProperty, start);
    const Uint32 today = mOwner.GetToday();
    Uint32 next = start;
    // A stored day of 0 means no strike, so the property serves as both the flag and the start
    // date.
    if (start != 0)
    {
        Float32 check = 1.0f;
        GetPropertyFloat32(properties, mKind.strikeCheck, check);
        // A strike may last the maximum number of days itself: with 10 it ends on this ground at
        // day 11. It ends sooner once the strike check, which leaves out the strike's own loss,
        // reaches the end level.
        if (static_cast<Sint64>(static_cast<Uint32>(today - start)) > mMaxStrikeDays ||
            check >= mStrikeEndLevel)
            next = 0;
    }
    else
    {
        Float32 level = 0.0f;
        GetPropertyFloat32(properties, mKind.level, level);
        const Float64 chance = mStrikeCurve.Evaluate(level * 100.0f);
        // The curve's value is used as a percentage, hence the roll from 0 to 100. GetStrikeChance
        // uses the same curve as a fraction.
        if (mOwner.GetRandom().RangeDouble(0.0, 100.0) < chance)
            next = today;
    }
    // Returning here when nothing changed keeps the picket controller from being created again in
    // each scan of a strike that goes on.
    if (next == start)
        return false;
    SetPropertyUint32(properties, kStrikeDayProperty, next);
    // The strike day is already stored, so without the controller manager the strike still counts
    // and only the pickets are missing.
    if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
            kVYRSubsystemAutomataControllerManager))
    {
        if (next != 0)
            controllers->CreateControllerByName(building, mKind.strikeController, nullptr);
        else
            controllers->DetachControllerByName(building, mKind.strikeController);
    }
    return true;
}

// Updates each building of the strike group and derives the state of the whole service from them:
// it strikes from the first striking building until the last one stops.
void cVYRResidentialService::ScanStrikes()
{
    bool changed = false;
    Uint32 striking = 0;
    for (const auto& list : mTypeLists)
        for (const auto& building : list)
        {
            if (!building || !building->IsInGroup(mKind.strikeGroup))
                continue;
            if (_UpdateBuildingStrike(building))
                changed = true;
            // Read again after the update, so a strike that has just begun counts and one that has
            // just ended does not.
            Uint32 start = 0;
            if (GetPropertyUint32(ServiceProperties(building), kStrikeDayProperty, start) &&
                start > 0)
            {
                ++striking;
                // Called for each striking building found once something has changed; _BeginStrike
                // ignores the call while the service is on strike, so only the first one posts a
                // message.
                if (changed)
                    _BeginStrike(building);
            }
        }
    // Buildings that go back to work while another still strikes do not end the service's strike,
    // as the count is then above 0.
    if (changed && mStriking && striking == 0)
        _EndStrike(mOwner.GetToday() - static_cast<Uint32>(mStrikeStartDay));
}

bool cVYRResidentialService::_BeginStrike(cIVYROccupant* building)
{
    if (mStriking)
        return false;
    mStriking = 1;
    mStrikeStartDay = static_cast<Sint32>(mOwner.GetToday());
    // The beginning names the building that caused it and carries 1; the end, posted under the
    // same message type, has no building, a 0 and the number of days.
    mOwner.PostMessage(mStrikeMessage, building, 1, 0, false);
    return true;
}

bool cVYRResidentialService::_EndStrike(Uint32 days)
{
    if (!mStriking)
        return false;
    // The start day is cleared here, so callers have to work out the length of the strike before
    // they call.
    mStriking = 0;
    mStrikeStartDay = 0;
    mOwner.PostMessage(mStrikeMessage, nullptr, 0, days, true);
    return true;
}

bool cVYRResidentialService::ForceEndStrike()
{
    // Clears the state of the service only; the strike days stored on the buildings are left
    // alone. False when there was no strike to end.
    return mStriking && _EndStrike(mOwner.GetToday() - static_cast<Uint32>(mStrikeStartDay));
}

void cVYRResidentialService::GetStrikeChance(Float32* out) const
{
    if (mStriking)
    {
        *out = 1.0f;
        return;
    }
    Float32 p = 0.0f;
    for (const auto& list : mTypeLists)
    {
        Float32 q = 0.0f;
        for (const auto& building : list)
        {
            if (!building || !building->IsInGroup(mKind.strikeGroup))
                continue;
            Float32 level = 0.0f;
            GetPropertyFloat32(ServiceProperties(building), mKind.level, level);
            const Float32 chance = ServiceEvaluate(mStrikeCurve, level * 100.0f);
            // The chance that at least one of them strikes, taking the buildings as independent:
            // 0.2 and 0.5 give 0.2 + 0.5 - 0.1 = 0.6. The lists are then joined by the same rule.
            q = q + chance - q * chance;
        }
        p = p + q - p * q;
    }
    *out = p;
}

// Queries

bool cVYRResidentialService::GetBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out)
{
    sVYRServiceBuildingInfo local;
    // A caller that only wants the yes or no may pass null, and the values then go to the local
    // record.
    sVYRServiceBuildingInfo& info = out ? *out : local;
    const cIKWPropertyHolder* properties = ServiceProperties(building);
    Uint32 load = 0;
    // The fields are filled as they are read, so a false result can leave some of them set;
    // SumBuildings makes use of that.
    if (!GetPropertyUint32(properties, mKind.capacity, info.capacity) ||
        !GetPropertyUint32(properties, mKind.currentCapacity, info.currentCapacity) ||
        !GetPropertyUint32(properties, mKind.load, load))
        return false;
    info.load = load == kServiceNotComputed ? 0 : load;
    if (!GetPropertyFloat32(properties, mKind.level, info.level))
        return false;
    const Uint32 unit = _StaffUnit();
    info.capacityStaff = info.capacity / unit;
    // A school rounds up and a health building down: a current capacity of 61 with 30 per staff
    // unit gives 3 and 2. The staff for the full capacity is rounded down for both.
    info.staff = mKind.school ? info.currentCapacity / unit + (info.currentCapacity % unit != 0)
                              : info.currentCapacity / unit;
    sVYRBudgetItem item;
    // The item holds only the last line looked up, so the first line's values are copied out
    // before the second is searched.
    const bool lineA = _FindItem(building, mKind.lineA, item);
    info.lineAValue = lineA ? item.fraction : 1.0f;
    info.lineAId = lineA ? item.lineItemId : 0;
    info.lineACost = lineA ? item.cost : 0;
    const bool lineB = _FindItem(building, mKind.lineB, item);
    info.lineBValue = lineB ? item.fraction : 1.0f;
    info.lineBId = lineB ? item.lineItemId : 0;
    info.lineBCost = lineB ? item.cost : 0;
    // A health building answers only with its first budget line.
    return lineA || mKind.school;
}

// Adds up the filed buildings in any of the groups. The level is a plain sum, so the caller needs
// the returned count to form a mean. Pending buildings are left out, and an empty group list
// matches nothing.
Uint32 cVYRResidentialService::SumBuildings(sVYRServiceBuildingInfo* out,
                                            const std::vector<Uint32>& groups)
{
    out->capacity = out->currentCapacity = out->capacityStaff = out->staff = out->load = 0;
    out->level = 0.0f;
    Uint32 count = 0;
    for (const auto& list : mTypeLists)
        for (const auto& building : list)
        {
            if (!building || !_InGroups(building, groups))
                continue;
            // A record the building answers only in part still adds what it read.
            sVYRServiceBuildingInfo info;
            GetBuildingInfo(building, &info);
            out->capacity += info.capacity;
            out->currentCapacity += info.currentCapacity;
            out->capacityStaff += info.capacityStaff;
            out->staff += info.staff;
            out->load += info.load;
            out->level += info.level;
            ++count;
        }
    return count;
}

void cVYRResidentialService::GetCapacityRatio(Float32* out)
{
    Uint64 sum = 0;
    for (const auto& list : mTypeLists)
        for (const auto& building : list)
        {
            sVYRServiceBuildingInfo info;
            if (building)
                GetBuildingInfo(building, &info);
            sum += info.currentCapacity;
        }
    const Sint32 population = mOwner.GetPopulation();
    // No capacity is tested first, so a service without any gives 0 even in an empty city, while
    // capacity without population gives 1. Otherwise 500 places for 2000 residents give 0.25.
    if (sum == 0)
        *out = 0.0f;
    else if (population <= 0)
        *out = 1.0f;
    else
        *out = std::min(1.0f, static_cast<Float32>(sum) / static_cast<Float32>(population));
}

// Computed from the present funding, strike and ordinances and not from the stored current
// capacity, so a change of funding shows before the next boost step. The staff is rounded up for
// both kinds.
void cVYRResidentialService::GetStaffing(cIVYROccupant* building, Uint32* served, Uint32* staff)
{
    Uint32 capacity = 0;
    GetPropertyUint32(ServiceProperties(building), mKind.capacity, capacity);
    const Uint32 s = static_cast<Uint32>(
        std::max(VYRGridTruncate(static_cast<Float32>(capacity) *
                                 _Efficiency(building, false).first * _FactorBProduct()),
                 0));
    const Uint32 unit = _StaffUnit();
    *served = s;
    *staff = s / unit + (s % unit != 0);
}

bool cVYRResidentialService::HasCapacityProperty(cIVYROccupant* building) const
{
    const cIKWPropertyHolder* properties = ServiceProperties(building);
    return properties && properties->HasProperty(mKind.capacity);
}

bool cVYRResidentialService::GetCoverage(cIVYROccupant* building, const Float32* level,
                                         Float32* reach, Float32* radius)
{
    const cIKWPropertyHolder* properties = ServiceProperties(building);
    Float32 r = 0.0f;
    GetPropertyFloat32(properties, mKind.radius, r);
    Float32 coverage = 1.0f;
    for (const auto& record : mOrdinanceRecords)
        coverage *= record.coverageFactor;
    r *= _Efficiency(building, false).second * coverage;
    *radius = r;
    *reach = 0.0f;
    cVYRPiecewiseLinearCurve curve;
    _LoadBuildingCurve(properties, mKind.distanceCurve, curve);
    std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
    curve.GetPoints(points);
    // A null level asks for the distance at which the effect has fallen to 0.
    const Float32 target = (level ? *level : 0.0f) * 100.0f;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto [xPrev, yPrev] = points[i - 1];
        const auto [x, y] = points[i];
        // Looks for the first point at or below the target and interpolates back to where the
        // curve crosses it. From (0, 100) to (100, 0), a level of 0.25 is crossed at 75, so a
        // radius of 40 gives a reach of 30. A curve that stays above the target leaves the reach
        // at 0.
        if (y > target)
            continue;
        // On a flat stretch the point itself is where the effect falls to the level.
        const Float32 at = yPrev == y ? x : xPrev + (x - xPrev) * (yPrev - target) / (yPrev - y);
        *reach = r * 0.01f * at;
        break;
    }
    return true;
}

// Counts pending buildings as well, so a building is included from the moment it is filed.
Sint32 cVYRResidentialService::GetBuildingCount() const
{
    size_t count = mPending.size();
    for (const auto& list : mTypeLists)
        count += list.size();
    return static_cast<Sint32>(std::min<size_t>(count, INT32_MAX));
}

bool cVYRResidentialService::_InGroups(cIVYROccupant* building,
                                       const std::vector<Uint32>& groups) const
{
    return std::any_of(groups.begin(), groups.end(),
                       [building](Uint32 group) { return building->IsInGroup(group); });
}

void cVYRResidentialService::GetBuildings(cVYROccupantRefList* out,
                                          const std::vector<Uint32>* groups) const
{
    // Appends without clearing the output. A null group pointer lets all buildings through,
    // whereas an empty vector lets none through.
    const auto append = [&](const cVYROccupantRefList& list)
    {
        for (const auto& building : list)
            if (building && (!groups || _InGroups(building, *groups)))
                out->push_back(building);
    };
    for (const auto& list : mTypeLists)
        append(list);
    append(mPending);
}

// Save record

void cVYRResidentialService::WriteRecord(cIKWWriteStream& stream) const
{
    // The order and widths have to match ReadRecord exactly. Curves, divisors, staff unit and
    // ordinance records are not written, so they have to come from ReadTuning and
    // RebuildOrdinanceRecords again.
    stream.WriteFloat32(mDemandWeight);
    stream.WriteFloat32(mBudgetValue);
    stream.WriteFloat32(mStrikeEffectiveness);
    stream.WriteSint32(mMaxStrikeDays);
    stream.WriteFloat32(mStrikeEndLevel);
    stream.WriteUint8(mStriking);
    stream.WriteSint32(mStrikeStartDay);
    VYRWriteObjectRef(stream, mDepartments[0]);
    VYRWriteObjectRef(stream, mDepartments[1]);
    stream.WriteFloat32(mBudgetFactor);
    stream.WriteFloat32(mLevel);
    stream.WriteUint32(mStrikeMessage);
}

bool cVYRResidentialService::ReadRecord(cIKWReadStream& stream, Uint16 version)
{
    // Older saves kept these as percentages.
    constexpr Uint16 kFractionVersion = 5;
    constexpr Uint16 kEndLevelFractionVersion = 6;
    // Reads straight into the members, so a stream that ends early leaves the fields before the
    // break changed; after false the record cannot be relied on.
    if (!stream.ReadFloat32(&mDemandWeight) || !stream.ReadFloat32(&mBudgetValue) ||
        !stream.ReadFloat32(&mStrikeEffectiveness) || !stream.ReadSint32(&mMaxStrikeDays) ||
        !stream.ReadFloat32(&mStrikeEndLevel) || !stream.ReadUint8(&mStriking) ||
        !stream.ReadSint32(&mStrikeStartDay))
        return false;
    for (auto& department : mDepartments)
    {
        void* raw = nullptr;
        if (!VYRReadObjectRef(stream, kVYRDepartmentBudgetIID, &raw, false))
            return false;
        // Reached only after a successful read, so a failure leaves the department held before in
        // its place.
        department.Reset();
        department.Attach(static_cast<cVYRDepartmentBudget*>(raw));
    }
    if (!stream.ReadFloat32(&mBudgetFactor) || !stream.ReadFloat32(&mLevel) ||
        !stream.ReadUint32(&mStrikeMessage))
        return false;
    if (version < kFractionVersion)
    {
        // A demand weight saved as 60 becomes 0.6, the form in which the rest of the code expects
        // it.
        mDemandWeight *= 0.01f;
        mBudgetValue *= 0.01f;
        mStrikeEffectiveness *= 0.01f;
        mBudgetFactor *= 0.01f;
    }
    // The end level changed one version later than the others: a version 5 record holds fractions
    // everywhere else but still 90 for 0.9, hence the separate test.
    if (version < kEndLevelFractionVersion)
        mStrikeEndLevel *= 0.01f;
    return true;
}

void cVYRResidentialService::WriteCoverageGrids(cIKWWriteStream& stream) const
{
    // The count goes first, so a reader whose kind has a different number of types can still find
    // the end of the record.
    stream.WriteUint32(static_cast<Uint32>(mCoverageGrids.size()));
    for (const auto& grid : mCoverageGrids)
        VYRWriteObjectRef(stream, grid);
}

bool cVYRResidentialService::ReadCoverageGrids(cIKWReadStream& stream)
{
    // An object reference takes four bytes.
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, 4, kServiceReader))
        return false;
    // Grown as the grids read: a stream that cannot tell its length bounds the count loosely.
    std::vector<cKWRefPtr<cIVYRZurGridUint8>> grids;
    for (Uint32 i = 0; i < count; ++i)
        if (!VYRReadZurGridRef(stream, grids.emplace_back()))
            return false;
    // One grid per type: those the record lacks are made afresh, any beyond are let go.
    grids.resize(mKind.types.size());
    // Replaced only once all the references have been read, so a failed read leaves the present
    // grids as they were.
    mCoverageGrids = std::move(grids);
    return true;
}

void cVYRResidentialService::WriteTypeLists(cIKWWriteStream& stream) const
{
    // Only the filed buildings are written here; those still in the pending list are not part of
    // this record.
    stream.WriteUint32(static_cast<Uint32>(mTypeLists.size()));
    for (const auto& list : mTypeLists)
        VYRWriteList(stream, list);
}

bool cVYRResidentialService::ReadTypeLists(cIKWReadStream& stream)
{
    // Each list holds at least its count.
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, 4, kServiceReader))
        return false;
    std::vector<cVYROccupantRefList> lists;
    for (Uint32 i = 0; i < count; ++i)
        if (!VYRReadOccupantList(stream, lists.emplace_back(), kServiceReader))
            return false;
    // Fits the lists to the types of this kind: missing ones start empty, and buildings in lists
    // beyond the last type are dropped from the service.
    lists.resize(mKind.types.size());
    mTypeLists = std::move(lists);
    return true;
}
