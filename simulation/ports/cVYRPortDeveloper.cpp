/*
 * Keeps the ports of one kind: their stages and levels from tuning, a record for each built port,
 * and the department that funds them. An inserted building whose lot uses the first configuration
 * of a stage starts a record, a lot being destroyed ends it, and a saved city restores records
 * whose lots are looked up later. Once a month usage is updated and _Evaluate turns it, with the
 * funding, into spare capacity, lot condition, demand and an offer to grow; GrowAllPorts then
 * replaces lots with their next level. Whenever ports or levels change, the department's ideal
 * cost must be brought up to date, because the funding ratios divide by it.
 */
#include "simulation/ports/cVYRPortDeveloper.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kPortTuningGroup = 0x67cd5fa1;
constexpr Uint32 kPortStagesProperty = 0x8a270fc3;
constexpr Uint32 kPortLevelCountProperty = 0xca271780;
constexpr Uint32 kPortConfigurationsProperty = 0xca271781;
constexpr Uint32 kPortUpkeepProperty = 0xca271783;
constexpr Uint32 kPortCapacityProperty = 0xca271784;
constexpr Uint32 kPortGrowthCostProperty = 0xca271786;
constexpr Uint32 kPortCongestionProperty = 0xca271785;
constexpr Uint32 kPortSizeClassProperty = 0xca271787;
constexpr Uint32 kPortShapeRowsProperty = 0xca271788;
constexpr Uint32 kPortShapeColumnsProperty = 0xca271789;
constexpr Uint32 kPortShapeProperty = 0xca271800;
constexpr Uint8 kPortStateDestructing = 5;
constexpr Uint8 kPortStateConstructing = 2;
constexpr Uint8 kPortConditionUnusable = 1;
constexpr Uint8 kPortConditionRunDown = 2;
constexpr Uint32 kPortRunDownAge = 90;
constexpr Float32 kPortGrowthShare = 0.96f;

// Gives back an empty pointer when the resource manager or the exemplar is missing, so callers
// need to test the result.
cKWRefPtr<cIKWExemplar> PortExemplar(Uint32 instance)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kPortTuningGroup, instance);
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        exemplar.Reset();
    return exemplar;
}

// Bit n of a 32-bit mask; none for n of 32 or more.
Uint32 PortBit(Uint32 n)
{
    return n < 32 ? 1u << n : 0u;
}

cIVYRZoneDeveloper* PortLots()
{
    return VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// Tells the demand simulator that the lot's building has moved from one utilisation to another.
// The caller must store the new value afterwards, so that the next change starts from what was
// last reported.
void PortDemandChange(cIVYRLot* lot, Float32 from, Float32 to)
{
    auto* demand = VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    if (demand && lot)
        demand->UpdateBuildingContribution(lot->GetBuildingTypeId(true), &from, &to);
}

} // namespace

cVYRPortDeveloper::cVYRPortDeveloper(Uint32 tuningInstance, Uint32 kindCode, Uint32 historyId,
                                     Uint32 departmentId, Uint32 occupantGroup)
    : mTuningInstance(tuningInstance), mKindCode(kindCode), mHistoryId(historyId),
      mDepartmentId(departmentId), mOccupantGroup(occupantGroup)
{
}

cVYRPortDeveloper::~cVYRPortDeveloper() = default;

// Runs once. The loaded flag is set at the very end, so a failure to find the tuning exemplar
// leaves the way open for another try, such as the one in _ReadRecord.
void cVYRPortDeveloper::LoadTuning()
{
    if (mbTuningLoaded || mTuningInstance == 0)
        return;
    cKWRefPtr<cIKWExemplar> tuning = PortExemplar(mTuningInstance);
    if (!tuning || !tuning->GetPropertySet())
        return;
    mStageInstances.clear();
    GetPropertyUint32Array(tuning->GetPropertySet(), kPortStagesProperty, mStageInstances);
    mStageCount = static_cast<Uint32>(mStageInstances.size());
    for (Uint32 i = 0; i < mStageCount; ++i)
    {
        cKWRefPtr<cIKWExemplar> exemplar = PortExemplar(mStageInstances[i]);
        const cIKWPropertyHolder* set = exemplar ? exemplar->GetPropertySet() : nullptr;
        if (!set)
            continue;
        auto stage = std::make_unique<cVYRPortStage>();
        // The index is the position in the tuning list, not in mStages. If the second of three
        // stages cannot be loaded, the remaining ones keep indices 0 and 2; saved ports refer to
        // these numbers, so they must not be closed up.
        stage->index = i;
        GetPropertyUint32(set, kPortLevelCountProperty, stage->levelCount);
        std::vector<Uint32> configurations;
        std::vector<Sint64> upkeep;
        std::vector<Uint32> capacities;
        std::vector<Sint64> costs;
        // A stage whose arrays are shorter than its level count keeps the levels they cover.
        if (GetPropertyUint32Array(set, kPortConfigurationsProperty, configurations) &&
            GetPropertySint64Array(set, kPortUpkeepProperty, upkeep) &&
            GetPropertyUint32Array(set, kPortCapacityProperty, capacities) &&
            GetPropertySint64Array(set, kPortGrowthCostProperty, costs))
        {
            // The shortest of the lists sets the number of levels: a level count of 4 with three
            // growth costs gives 3. If one of the four arrays is missing, the stage is kept with
            // no levels at all, and no port can start on it.
            const size_t count =
                std::min({static_cast<size_t>(stage->levelCount), configurations.size(),
                          upkeep.size(), capacities.size(), costs.size()});
            for (size_t level = 0; level < count; ++level)
                stage->levels.push_back({static_cast<Uint32>(level), configurations[level],
                                         upkeep[level], capacities[level], costs[level]});
        }
        stage->levelCount = static_cast<Uint32>(stage->levels.size());
        Float32 congestion = 0.0f;
        if (GetPropertyFloat32(set, kPortCongestionProperty, congestion))
            stage->congestionThreshold = congestion * 0.01f;
        GetPropertyUint8(set, kPortSizeClassProperty, stage->sizeClass);
        Uint8 rows = 0;
        Uint8 columns = 0;
        std::vector<Float32> shape;
        if (GetPropertyUint8(set, kPortShapeRowsProperty, rows) &&
            GetPropertyUint8(set, kPortShapeColumnsProperty, columns) && rows > 0 && columns > 0 &&
            GetPropertyFloat32Array(set, kPortShapeProperty, shape) &&
            shape.size() == static_cast<size_t>(rows) * columns)
            for (Uint32 row = 0; row < rows; ++row)
                stage->shape.emplace_back(shape.begin() + row * columns,
                                          shape.begin() + (row + 1) * columns);
        mStages.push_back(std::move(stage));
    }
    mbTuningLoaded = true;
}

// A department that already exists, for instance one restored with the city, is taken as it
// stands. Name, funding limit and line item are set just for one created here, so existing
// settings are not overwritten.
void cVYRPortDeveloper::_TakeDepartment(Uint32 nameInstance)
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!budget || mpDepartment)
        return;
    mpDepartment = budget->GetDepartmentBudget(mDepartmentId);
    if (mpDepartment)
        return;
    mpDepartment = budget->GetOrCreateDepartmentBudget(mDepartmentId, kDepartmentGroup);
    if (!mpDepartment)
        return;
    mpDepartment->SetNameKey(kDepartmentNameGroup, nameInstance);
    // Funding may go up to 120 percent of the ideal cost, so ratios derived from it can exceed 1.
    const Float32 maximum = 1.2f;
    mpDepartment->SetMaximumFundingFraction(&maximum);
    if (cVYRLineItem* item = mpDepartment->CreateLineItem(kLineItem, false))
        item->SetFlags(1, false);
}

// Records point into mStages without owning the stage, so the ports are cleared before the stages
// they refer to.
void cVYRPortDeveloper::_ShutdownPorts()
{
    mPorts.clear();
    mStages.clear();
    mpDepartment.Reset();
}

cVYRLineItem* cVYRPortDeveloper::_LineItem() const
{
    return mpDepartment ? mpDepartment->GetLineItem(kLineItem) : nullptr;
}

// An actual cost of 1200 against an ideal of 1000 gives 1.2. Without a line item, or with no ideal
// cost to divide by, the ports count as fully funded.
Float32 cVYRPortDeveloper::GetFundingFactor() const
{
    const cVYRLineItem* item = _LineItem();
    if (!item || item->GetIdealCost() <= 0)
        return 1.0f;
    return static_cast<Float32>(item->GetActualCost()) / static_cast<Float32>(item->GetIdealCost());
}

Uint32 cVYRPortDeveloper::FundedCapacity(Uint32 capacity) const
{
    const cVYRLineItem* item = _LineItem();
    if (!item || item->GetIdealCost() <= 0)
        return capacity;
    // A capacity of 500 with an ideal cost of 1000 and an actual cost of 800 gives 400. A negative
    // actual cost counts as 0, and the cap below keeps the result within 32 bits, as converting a
    // larger floating value would be undefined.
    const Float64 funded = static_cast<Float64>(capacity) /
                           static_cast<Float64>(item->GetIdealCost()) *
                           static_cast<Float64>(std::max<Sint64>(0, item->GetActualCost()));
    return static_cast<Uint32>(std::min(funded, 4294967295.0));
}

// Scales by the same ratio as FundedCapacity, but is signed and has no floor: a negative actual
// cost gives a negative result.
Sint64 cVYRPortDeveloper::FundedUpkeep(Sint64 upkeep) const
{
    const cVYRLineItem* item = _LineItem();
    if (!item || item->GetIdealCost() <= 0)
        return upkeep;
    return static_cast<Sint64>(static_cast<Float64>(upkeep) *
                               static_cast<Float64>(item->GetActualCost()) /
                               static_cast<Float64>(item->GetIdealCost()));
}

// The result tells whether the message was one of the four handled here. The message must not be
// null; the airport's DoMessage tests that before calling.
bool cVYRPortDeveloper::DoPortMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewMonth:
            OnNewMonth();
            return true;
        case kVYRMessagePostCityInit:
            OnPostCityInit();
            return true;
        case kVYRMessageInsertOccupant:
            OnInsertOccupant(message);
            return true;
        case kMessageStateChanged:
            OnStateChanged(message);
            return true;
        default:
            return false;
    }
}

// The ideal cost is the upkeep of all ports at their present levels. It has to be called after the
// port list or the level has changed, since GetTotalUpkeep reads both.
void cVYRPortDeveloper::_UpdateDepartmentCost()
{
    if (cKWRefPtr<cVYRLineItem> item = _LineItem())
        item->SetIdealCost(GetTotalUpkeep());
}

Sint64 cVYRPortDeveloper::_GetDepartmentFunding()
{
    const cVYRLineItem* item = _LineItem();
    // Without a line item the funding is 0, in contrast to GetFundingFactor, which reports full
    // funding in that case.
    return item ? item->GetActualCost() : 0;
}

cIVYRLot* cVYRPortDeveloper::ResolveLot(cVYRPortRecord& record)
{
    if (record.lotUnresolved)
    {
        // Cleared before the lookup, so the search by cell is made a single time. If no lot is
        // found the record stays without one, and callers must be ready for null.
        record.lotUnresolved = false;
        const cIVYRZoneDeveloper* lots = PortLots();
        record.lot = lots ? lots->GetLot(record.cellX, record.cellZ, true) : nullptr;
    }
    return record.lot.get();
}

void cVYRPortDeveloper::GetAverageSpareCapacity(Float32& out) const
{
    if (mPorts.empty())
    {
        // With no ports there is no load, so the average is full spare capacity; this also avoids
        // dividing by zero.
        out = 1.0f;
        return;
    }
    Float32 sum = 0.0f;
    for (const auto& record : mPorts)
        sum += record->spareRatio;
    out = sum / static_cast<Float32>(mPorts.size());
}

bool cVYRPortDeveloper::GetMostLoadedPort(Float32& spare, Uint32 (&cell)[2])
{
    cVYRPortRecord* most = nullptr;
    for (const auto& record : mPorts)
        if (!most || record->spareRatio < most->spareRatio)
            most = record.get();
    if (!most)
        return false;
    spare = most->spareRatio;
    // The stored cell is the fallback; when the lot can be resolved, its own anchor replaces it.
    Sint32 x = most->cellX;
    Sint32 z = most->cellZ;
    if (cIVYRLot* lot = ResolveLot(*most))
        lot->GetAnchor(x, z);
    cell[0] = static_cast<Uint32>(x);
    cell[1] = static_cast<Uint32>(z);
    return true;
}

void cVYRPortDeveloper::GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out)
{
    for (const auto& record : mPorts)
        if (cIVYRLot* lot = ResolveLot(*record))
            out.emplace_back(lot);
}

Uint32 cVYRPortDeveloper::CountPorts(Uint32 sizeMask, Uint32 levelMask) const
{
    Uint32 count = 0;
    // Both masks hold a bit per number, so a level mask of 0x1f takes levels 0 to 4. Records
    // without a stage are not counted.
    for (const auto& record : mPorts)
        if (record->stage && (PortBit(record->stage->sizeClass) & sizeMask) &&
            (PortBit(record->level) & levelMask))
            ++count;
    return count;
}

Sint64 cVYRPortDeveloper::GetTotalUpkeep() const
{
    Sint64 sum = 0;
    for (const auto& record : mPorts)
        if (const cVYRPortLevel* level =
                record->stage ? record->stage->GetLevel(record->level) : nullptr)
            sum += level->upkeep;
    return sum;
}

Uint32 cVYRPortDeveloper::SumUsage() const
{
    Uint32 sum = 0;
    for (const auto& record : mPorts)
        sum += record->usage;
    return sum;
}

// Not const, because comparing lots may first have to resolve the lots of restored records. A null
// lot matches nothing, not even a record whose own lot is null.
cVYRPortRecord* cVYRPortDeveloper::FindPortByLot(cIVYRLot* lot)
{
    for (const auto& record : mPorts)
        if (lot && ResolveLot(*record) == lot)
            return record.get();
    return nullptr;
}

bool cVYRPortDeveloper::GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity)
{
    usage = 0;
    capacity = 0;
    cVYRPortRecord* record = FindPortByLot(lot);
    const cVYRPortLevel* level =
        record && record->stage ? record->stage->GetLevel(record->level) : nullptr;
    if (!level)
        return false;
    capacity = level->capacity;
    // Use is reported no higher than the capacity, so a port with 700 users and room for 500 shows
    // 500. The capacity is the level's full one, without regard to funding.
    usage = std::min(_GetPortUsage(*record), capacity);
    return true;
}

// A port may grow when it has a further level, a lot that is not under construction and use of at
// least 96 percent of its level's full capacity, about 960 for a capacity of 1000. Funding has no
// part in this test.
bool cVYRPortDeveloper::CanGrow(cVYRPortRecord& record)
{
    const cVYRPortLevel* level = record.stage ? record.stage->GetLevel(record.level) : nullptr;
    cIVYRLot* lot = ResolveLot(record);
    if (!level || record.level + 1 >= record.stage->levelCount || !lot ||
        lot->GetState() == kPortStateConstructing)
        return false;
    return static_cast<Float32>(_GetPortUsage(record)) >=
           kPortGrowthShare * static_cast<Float32>(level->capacity);
}

void cVYRPortDeveloper::OnNewMonth()
{
    // Must come before the evaluation, which reads the usage it leaves in the records.
    _UpdatePortUsage();
    _Evaluate();
}

// Funding is pooled: one ratio of department funding to total upkeep scales the capacity of all
// ports alike. With upkeep 1000, funding 800 and a capacity of 500, the effective capacity is 400,
// so a use of 300 leaves a spare ratio of 0.25.
void cVYRPortDeveloper::_Evaluate()
{
    if (mPorts.empty())
        return;
    const Float32 funded = static_cast<Float32>(_GetDepartmentFunding());
    const Float32 upkeep = static_cast<Float32>(GetTotalUpkeep());
    const Float32 ratio = funded / upkeep;
    bool offered = false;
    for (const auto& owned : mPorts)
    {
        cVYRPortRecord& record = *owned;
        cIVYRLot* lot = ResolveLot(record);
        const cVYRPortLevel* level = record.stage ? record.stage->GetLevel(record.level) : nullptr;
        // A port skipped here keeps its spare ratio from an earlier month, and that ratio still
        // counts in the average below.
        if (!lot || !level || lot->GetCondition() == kPortConditionUnusable)
            continue;
        const Uint8 state = lot->GetState();
        const Uint32 usage = _GetPortUsage(record);
        const Float32 capacity = static_cast<Float32>(level->capacity);
        const Float32 effective = capacity * ratio;
        if (usage == 0)
            record.spareRatio = 1.0f;
        else if (effective > 0.0f && static_cast<Float32>(usage) <= effective)
            record.spareRatio = 1.0f - static_cast<Float32>(usage) / effective;
        else
            record.spareRatio = 0.0f;
        // Measured against full capacity, unlike the spare ratio: the port with 300 users and room
        // for 500 has a utilisation of 0.6. The cap on usage holds it at 1 or below.
        const Float32 utilisation =
            level->capacity > 0 ? static_cast<Float32>(std::min(usage, level->capacity)) / capacity
                                : 0.0f;
        // Reports the step from last month's value to this one; storing the new value next keeps
        // the following step from counting the same change again.
        PortDemandChange(lot, record.lastUtilisation, utilisation);
        record.lastUtilisation = utilisation;
        const bool old = lot->GetDaysInState() > kPortRunDownAge;
        // Age alone does not run a port down: past 90 days in its state it must also be at or
        // below the congestion threshold or have no funding. The condition is set each month, so a
        // port that recovers goes back to 0.
        const bool runDown =
            old && (record.spareRatio <= record.stage->congestionThreshold || funded <= 0.0f);
        lot->SetCondition(runDown ? kPortConditionRunDown : 0);
        // At most one port a month raises the offer, the first in the list that qualifies, so the
        // advisors are not told about several at once.
        if ((state == 1 || state == 3 || state == 4) && !offered && CanGrow(record))
        {
            _OnPortCanGrow(record);
            offered = true;
        }
    }
    Float32 average = 1.0f;
    GetAverageSpareCapacity(average);
    // History takes whole percent: an average of 0.25 is recorded as 25.
    SendGameMessageNow(kVYRMessageHistoryRecord, mHistoryId,
                       static_cast<Uint32>(static_cast<Sint32>(std::nearbyint(100.0f * average))));
}

void cVYRPortDeveloper::GrowAllPorts()
{
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    for (const auto& owned : mPorts)
    {
        cVYRPortRecord& record = *owned;
        if (!CanGrow(record))
            continue;
        // CanGrow has just confirmed that the next level exists, so the pointer can be used
        // without a test.
        const cVYRPortLevel next = *record.stage->GetLevel(record.level + 1);
        if (!_ReplaceLot(record, next.configuration))
            continue;
        // The level rises, and the cost is charged, once the new lot stands. The increment must
        // precede the department update, which sums upkeep by level; doing that inside the loop
        // keeps the ideal cost right for the hook of the next port.
        ++record.level;
        if (budget)
            budget->SpendFunds(next.growthCost);
        _OnPortGrown(record);
        _UpdateDepartmentCost();
    }
}

// Swaps the port's lot for one with the given configuration on the same cells and with the same
// facing. Everything needed is looked up before the old lot is touched, so a missing service or
// configuration leaves the port standing.
bool cVYRPortDeveloper::_ReplaceLot(cVYRPortRecord& record, Uint32 configuration)
{
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    auto* developer = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    cIVYRZoneDeveloper* lots = PortLots();
    cIVYRLotConfiguration* found =
        configurations ? configurations->GetLotConfiguration(configuration) : nullptr;
    cKWRefPtr<cIVYRLot> old(ResolveLot(record));
    if (!found || !developer || !lots || !old)
        return false;
    // Must be set before the old lot is destroyed: OnStateChanged takes the flag as a sign to keep
    // the record, where it would otherwise remove the port and its zone.
    record.replacing = true;
    const Uint8 facing = old->GetFacing();
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    // Facing and cells are read now because the old lot is released before the new one is placed.
    old->GetCellRect(x1, z1, x2, z2);
    developer->ClearLot(old.get());
    developer->DestroyLot(old.get());
    // Both references to the old lot are dropped here, so the record does not hold on to a
    // destroyed lot if placing the new one fails.
    old.Reset();
    record.lot.Reset();
    cKWRefPtr<cIVYRLot> made;
    // The rectangle includes its last cell, hence the added 1: columns 10 to 12 make a width of 3.
    if (!lots->PlaceLot(x1, z1, static_cast<Uint8>(x2 - x1 + 1), static_cast<Uint8>(z2 - z1 + 1),
                        facing, made.AsOutParam(), false, false) ||
        !made)
        return false;
    record.lot = made;
    made->SetLotConfiguration(found);
    return developer->DevelopLotWithFamilies(made.get(), found, 0, true);
}

void cVYRPortDeveloper::OnPostCityInit()
{
    // Called for its effect, the lookup of lots for records restored by _ReadRecord, which know
    // just their cell.
    for (const auto& record : mPorts)
        ResolveLot(*record);
}

// Starts a port record for a building of this developer's occupant group, provided that its lot's
// configuration is the first level of a known stage. A configuration found only at later levels
// matches no stage, so the building of a grown port does not start a second record that way.
void cVYRPortDeveloper::OnInsertOccupant(cIKWMessage* message)
{
    cIVYROccupant* occupant = VYRServiceOccupant(message);
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding ||
        !occupant->IsInGroup(mOccupantGroup))
        return;
    const cIVYRZoneDeveloper* lots = PortLots();
    cIVYRLot* lot = lots ? lots->GetLotAtOccupant(occupant) : nullptr;
    const cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (!configuration || configuration->GetOptionByte() != 1)
        return;
    cVYRPortStage* stage = nullptr;
    for (const auto& candidate : mStages)
        if (candidate->levelCount > 0 &&
            candidate->levels[0].configuration == configuration->GetID())
        {
            stage = candidate.get();
            break;
        }
    if (!stage)
        return;
    auto record = std::make_unique<cVYRPortRecord>();
    record->lot = lot;
    record->stage = stage;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    record->cellX = static_cast<Sint16>(x);
    record->cellZ = static_cast<Sint16>(z);
    // Taken before the move, which empties the local pointer. The record itself stays where it is
    // in memory, so the reference holds for the hook below.
    cVYRPortRecord& added = *record;
    mPorts.push_back(std::move(record));
    // The new port must be in the list by now, or its upkeep would be missing from the ideal cost.
    _UpdateDepartmentCost();
    _OnPortAdded(added);
}

// Removes a port when its lot is being destroyed, and also its demand and zoning. Lots that are
// not in that state, or whose configuration does not meet this developer's kind code, are ignored.
void cVYRPortDeveloper::OnStateChanged(cIKWMessage* message)
{
    cKWRefPtr<cIVYRLot> lot;
    cIKWUnknown* object = message->GetObject(2);
    if (message->GetData(2) != kPortStateDestructing || !object ||
        !object->QueryInterface(kVYRLotIID, lot.AsPPVoid()) || !lot)
        return;
    const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    if (!configuration || !configuration->TestCondition(mKindCode))
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    // Found by anchor cell and not by lot pointer, which also works for a restored record whose
    // lot has not been looked up.
    const auto it = std::find_if(mPorts.begin(), mPorts.end(),
                                 [x, z](const auto& record)
                                 { return record->cellX == x && record->cellZ == z; });
    if (it == mPorts.end())
        return;
    cVYRPortRecord& record = **it;
    if (record.replacing)
    {
        // The flag covers one destruction; clearing it lets a later, real one remove the port.
        record.replacing = false;
        return;
    }
    // Takes back the whole contribution, from the last reported utilisation down to 0, while the
    // lot is still at hand to name its building type.
    PortDemandChange(lot.get(), record.lastUtilisation, 0.0f);
    record.lastUtilisation = 0.0f;
    if (auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
    {
        Sint32 x1 = 0;
        Sint32 z1 = 0;
        Sint32 x2 = 0;
        Sint32 z2 = 0;
        lot->GetCellRect(x1, z1, x2, z2);
        cPXRectBitGrid cells(KWRect{x1, z1, x2, z2}, true);
        zones->PlaceZone(cells, kVYRZoneNone, true, true, false, true, false, nullptr, nullptr,
                         nullptr);
    }
    // Ends the life of the record, so the reference above must not be used after this. The upkeep
    // is summed again afterwards, without the removed port.
    mPorts.erase(it);
    _UpdateDepartmentCost();
}

void cVYRPortDeveloper::_NotifyAdvisors(Uint32 trigger)
{
    if (auto* advisors =
            VYRGetCachedCitySubsystemAs<cIVYRAdvisorSystem>(kVYRSubsystemAdvisorSystem))
        advisors->FireAdviceEvent(trigger, nullptr);
}

// The order and widths of the fields are the saved format and must match _ReadRecord; a change to
// either needs a new version. Usage, spare ratio and lot are not saved: the lot is looked up again
// by its cell.
bool cVYRPortDeveloper::_WriteRecord(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(mTuningInstance);
    stream.WriteUint16(static_cast<Uint16>(mKindCode));
    // The count has 16 bits, so at most 65535 ports are written, and the loop below stops at the
    // same number to agree with it.
    stream.WriteUint16(static_cast<Uint16>(std::min<size_t>(mPorts.size(), 0xffff)));
    size_t written = 0;
    for (const auto& record : mPorts)
    {
        if (written++ == 0xffff)
            break;
        stream.WriteUint32(record->level);
        // The index 0xffff marks a record without a stage; on reading, such a port is refused
        // unless a loaded stage has that index.
        stream.WriteUint16(record->stage ? static_cast<Uint16>(record->stage->index) : 0xffff);
        stream.WriteSint16(record->cellX);
        stream.WriteSint16(record->cellZ);
    }
    return stream.IsOK();
}

// Replaces the port list with the saved one. A wrong version or a header that cannot be read
// returns false before the ports are touched, while a failure among the records leaves those
// already read in place.
bool cVYRPortDeveloper::_ReadRecord(cIKWReadStream& stream)
{
    Uint16 version = 0;
    Uint16 kind = 0;
    Uint16 count = 0;
    if (!stream.ReadUint16(&version) || version != kVersion ||
        !stream.ReadUint32(&mTuningInstance) || !stream.ReadUint16(&kind) ||
        !stream.ReadUint16(&count))
        return false;
    mKindCode = kind;
    // Stages must be there before the records are read, since each record is matched to one. The
    // call does nothing if they are already loaded.
    LoadTuning();
    mPorts.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 level = 0;
        Uint16 stageIndex = 0;
        Sint16 x = 0;
        Sint16 z = 0;
        if (!stream.ReadUint32(&level) || !stream.ReadUint16(&stageIndex) ||
            !stream.ReadSint16(&x) || !stream.ReadSint16(&z))
            return false;
        // The stage is found by its index; a port of no loaded stage, or beyond its stage's
        // levels, is refused.
        const auto stage =
            std::find_if(mStages.begin(), mStages.end(),
                         [stageIndex](const auto& s) { return s->index == stageIndex; });
        // The record's fields have all been read by this point, so passing over it leaves the
        // stream at the start of the next one.
        if (stage == mStages.end() || level >= (*stage)->levelCount)
            continue;
        auto record = std::make_unique<cVYRPortRecord>();
        record->level = level;
        record->stage = stage->get();
        // Lets ResolveLot look the lot up from the cell on first need or in OnPostCityInit, so no
        // lot has to exist while the record is being read.
        record->lotUnresolved = true;
        record->cellX = x;
        record->cellZ = z;
        mPorts.push_back(std::move(record));
    }
    return stream.IsOK();
}
