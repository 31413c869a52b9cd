/*
 * Keeps the city's account of its civic buildings: which uniqueness tags are present, how many
 * buildings stand of each type that has a record, and which landmarks and zoos exist. Insert and
 * remove messages drive counts and tags at once, while costs and income are booked only when a lot
 * reports itself occupied; removal takes them back. Each month the landmark and zoo lists are
 * walked, to draw for an escape and to switch landmark lots between two conditions by their
 * department's funding. Write and Read pass the tags, records, department and both lists in one
 * fixed order.
 */
#include "simulation/services/cVYRCivicBuildingSimulator.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kCivicMessages[] = {kMessageStateChanged, kVYRMessageInsertOccupant,
                                     kVYRMessageRemoveOccupant};
// Registered under the event id, but DoMessage sees it as kVYRMessageZurNewMonth.
constexpr Uint32 kCivicEvents[] = {kVYRZurNewMonth};
constexpr Uint32 kCivicCountedProperty = 0xea3209f8;
constexpr Uint32 kCivicUniqueTagProperty = 0xea2e078b;
constexpr Uint32 kCivicDepartmentGroup = 0x6a357b96;
constexpr Uint32 kCivicNameGroup = 0x6a3ff01c;
constexpr Uint32 kCivicNameInstance = 0xca491dd2;
// The two other civic departments: id, group, name instance.
constexpr Uint32 kCivicOtherDepartments[][3] = {{0xea59717a, 0xea597195, 0x4a59726d},
                                                {0x2a5a723f, 0x0a5a72d1, 0x8a5a7330}};
constexpr Float32 kCivicMaximumFunding = 1.0f;
// A landmark at exactly half funding counts as funded, because the test for distress is a strict
// less-than.
constexpr Float32 kCivicFundedFraction = 0.5f;
// One chance in a hundred each month for the whole city, however many zoos it has.
constexpr Float32 kCivicEscapeChance = 0.01f;
constexpr const char* kCivicEscapeController = "ape_escape";
// The monthly pass switches a lot only between these two conditions; a lot in any other condition
// is left as it is.
constexpr Uint8 kCivicConditionNew = 0;
constexpr Uint8 kCivicConditionDistressed = 2;
// A tag; a record's id, status, count and empty text.
constexpr Uint32 kCivicTagBytes = 4;
// The id takes 4 bytes, the status 1, the count 2 and a text without characters 4, which makes 11.
// A field added to the record in Write has to be added here too, because Read checks the number of
// records against this size.
constexpr Uint32 kCivicRecordBytes = 11;

// The context is the pointer that _OnInit passes when it binds the function. The cast is right
// only because that pointer is the civic simulator interface itself. Without a context the script
// gets 0.
bool CivicGetLandmarkCount(cIKWUnknown* context, cKWCommandParameters&,
                           cKWCommandParameters& output)
{
    const Uint32 count =
        context ? static_cast<cIVYRCivicBuildingSimulator*>(context)->GetLandmarkCount() : 0;
    output.SetValue(0, cKWVariant(count));
    return true;
}

cIKWPropertyHolder* CivicProperties(cIVYROccupant* occupant)
{
    return occupant ? occupant->GetPropertyHolder() : nullptr;
}

// The pointer returned is kept alive by held, so the caller must keep held in scope for as long as
// it uses the result. Null means there was no occupant or it is not a building.
cIVYRBuildingOccupant* CivicBuildingOf(cIVYROccupant* occupant,
                                       cKWRefPtr<cIVYRBuildingOccupant>& held)
{
    if (!occupant || !occupant->QueryInterface(kVYRBuildingOccupantIID, held.AsPPVoid()))
        return nullptr;
    return held;
}

// Compares by identity and removes one entry at most. An occupant that was never listed, such as a
// building whose lot was never occupied, changes nothing.
void CivicRemoveFirst(cVYROccupantRefList& list, cIVYROccupant* occupant)
{
    const auto it = std::find(list.begin(), list.end(), occupant);
    if (it != list.end())
        list.erase(it);
}

bool CivicContains(const cVYROccupantRefList& list, cIVYROccupant* occupant)
{
    return std::find(list.begin(), list.end(), occupant) != list.end();
}

} // namespace

cVYRCivicBuildingSimulator::cVYRCivicBuildingSimulator() = default;

cVYRCivicBuildingSimulator::~cVYRCivicBuildingSimulator() = default;

cIKWUnknown* cVYRCivicBuildingSimulator::Create()
{
    return static_cast<cIVYRCivicBuildingSimulator*>(new cVYRCivicBuildingSimulator());
}

// Looked up on each call and not held, so it can be null whenever the city has no budget
// simulator; each caller tests for that.
cIVYRBudgetSimulator* cVYRCivicBuildingSimulator::_Budget() const
{
    return VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
}

// Names a department and sets its funding limit only when it creates it. One that exists already,
// for instance from a saved city, keeps its own settings.
void cVYRCivicBuildingSimulator::_OpenDepartment(Uint32 departmentId, Uint32 groupId,
                                                 Uint32 nameInstance)
{
    cIVYRBudgetSimulator* budget = _Budget();
    if (!budget || budget->GetDepartmentBudget(departmentId))
        return;
    if (cVYRDepartmentBudget* department =
            budget->GetOrCreateDepartmentBudget(departmentId, groupId))
    {
        department->SetNameKey(kCivicNameGroup, nameInstance);
        department->SetMaximumFundingFraction(&kCivicMaximumFunding);
    }
}

// The departments are opened before the messages are registered, because _AddBuilding books
// nothing on a department that does not exist.
void cVYRCivicBuildingSimulator::_OnInit()
{
    // A loaded simulator holds its saved department.
    cIVYRBudgetSimulator* budget = _Budget();
    if (!mpCivicDepartment && budget)
    {
        mpCivicDepartment =
            budget->GetOrCreateDepartmentBudget(kCivicDepartmentID, kCivicDepartmentGroup);
        if (mpCivicDepartment)
        {
            mpCivicDepartment->SetNameKey(kCivicNameGroup, kCivicNameInstance);
            mpCivicDepartment->SetMaximumFundingFraction(&kCivicMaximumFunding);
        }
    }
    for (const auto& [id, group, name] : kCivicOtherDepartments)
        _OpenDepartment(id, group, name);
    mRegistrations.AddMessages(kCivicMessages);
    mRegistrations.AddZurEvents(kCivicEvents, "cVYRCivicBuildingSimulator", kVYRZurModeEstablished);
    auto* self = static_cast<cIVYRCivicBuildingSimulator*>(this);
    // The function needs the table, so it is bound only when publishing worked. The interface
    // pointer goes along as the context that CivicGetLandmarkCount casts back.
    if (mRegistrations.PublishLuaTable(self, "civic"))
        mRegistrations.BindLuaFunction(CivicGetLandmarkCount, "get_landmark_count", self);
}

// Lets go of the occupants and the department. The tags and records are plain values that refer to
// no city object, and they stay.
void cVYRCivicBuildingSimulator::_OnShutdown()
{
    mZoos.clear();
    mLandmarks.clear();
    mpCivicDepartment.Reset();
}

// The pointer leads into the map, so a caller can change the record through it. It stays valid
// while other records are added, because an unordered_map does not move its elements.
cVYRCivicBuildingRecord* cVYRCivicBuildingSimulator::GetBuildingRecord(Uint32 buildingId)
{
    const auto it = mRecords.find(buildingId);
    return it == mRecords.end() ? nullptr : &it->second;
}

// Replaces the whole record, the running count included; a caller that wants to change one field
// should go through GetBuildingRecord.
void cVYRCivicBuildingSimulator::SetBuildingRecord(Uint32 buildingId,
                                                   const cVYRCivicBuildingRecord& record)
{
    mRecords[buildingId] = record;
}

bool cVYRCivicBuildingSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewMonth:
            _OnZurNewMonth();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) ||
                occupant->GetOccupantType() != kVYROccupantTypeBuilding)
                break;
            const bool inserted = message->GetType() == kVYRMessageInsertOccupant;
            // Runs for both directions, since tags and counts follow the building's presence and
            // not the state of its lot.
            _CountBuilding(occupant, inserted);
            cKWRefPtr<cIVYRBuildingOccupant> building;
            // Only removal touches the books here. An inserted building is booked later, when its
            // lot becomes occupied and _AddBuilding runs.
            if (!inserted && CivicBuildingOf(occupant, building))
                _RemoveBuilding(building);
            break;
        }
        case kMessageStateChanged:
        {
            // State changes can concern other objects, so the message counts only if its object
            // answers as a lot and its data word is the occupied state.
            cKWRefPtr<cIVYRLot> lot;
            if (message->GetObject(2, kVYRLotIID, lot.AsPPVoid()) &&
                message->GetData(2) == kVYRLotStateOccupied)
                _AddBuilding(lot);
            break;
        }
        default:
            break;
    }
    return true;
}

// Does two independent things: it moves the count of the building's type and it notes the
// uniqueness tag. A building can take part in either, both or neither, depending on its
// properties.
void cVYRCivicBuildingSimulator::_CountBuilding(cIVYROccupant* occupant, bool inserted)
{
    const cIKWPropertyHolder* properties = CivicProperties(occupant);
    bool counted = false;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    // The property must be present and also true; a building that carries it as false is not
    // counted.
    if (GetPropertyBool(properties, kCivicCountedProperty, counted) && counted &&
        CivicBuildingOf(occupant, building))
    {
        const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        cKWPersistResourceKey key;
        cVYRCivicBuildingRecord* record = nullptr;
        // Records are stored under the instance of the type's resource key, not under the building
        // key, so the building key has to be translated first.
        if (development && development->GetBuildingKey(building->GetBuildingKey(), key))
            record = GetBuildingRecord(key.instance);
        // A type without a record is not counted, so SetBuildingRecord has to come before the
        // buildings that are to be counted.
        if (record)
            record->count = static_cast<Uint16>(record->count + (inserted ? 1 : -1));
    }
    Uint32 tag = 0;
    // The set holds presence and not a number: a second building with the same tag adds nothing,
    // and one removal clears the tag.
    if (GetPropertyUint32(properties, kCivicUniqueTagProperty, tag))
    {
        if (inserted)
            mUniqueTags.insert(tag);
        else
            mUniqueTags.erase(tag);
    }
}

// Books a building's landmark cost and its income on the departments its properties name, and
// lists landmarks and zoos. It does nothing at all unless both the properties and the budget are
// there.
void cVYRCivicBuildingSimulator::_AddBuilding(cIVYRLot* lot)
{
    cIVYRBuildingOccupant* building = lot->GetBuilding();
    cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
    cIKWPropertyHolder* properties = CivicProperties(occupant);
    cIVYRBudgetSimulator* budget = _Budget();
    if (!properties || !budget)
        return;
    const Uint32 buildingType = building->GetBuildingKey();
    sVYRBudgetItem item;
    // A lot occupied a second time brings the same landmark: it is listed and booked once.
    if (budget->FindOccupantBudgetItem(properties, kLandmarkPurpose, item) &&
        !CivicContains(mLandmarks, occupant))
    {
        // An item that names no line gets the building type as its line. The id is written back to
        // the building's properties, so that a later look-up of the item gives the same line.
        if (item.lineItemId == 0)
        {
            item.lineItemId = buildingType;
            budget->SetOccupantBudgetLineItem(properties, item.index, buildingType);
        }
        if (cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId))
        {
            // Buildings with the same line id share one line and their costs add up: two landmarks
            // of 100 each bring its ideal cost to 200.
            cVYRLineItem* line = department->GetLineItem(item.lineItemId);
            if (!line)
                line = department->CreateNamedLineItem(item.lineItemId, false);
            if (line)
                line->AddIdealCost(item.cost);
        }
        // The listing is what stops a second booking, and it happens even when the department was
        // not found.
        mLandmarks.emplace_back(occupant);
    }
    if (budget->FindOccupantBudgetItem(properties, kIncomePurpose, item))
        if (cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId))
        {
            // Income goes on the line of the building type, whatever line the item names.
            // _RemoveBuilding looks it up by the same key, so the two must stay alike.
            cVYRLineItem* line = department->GetLineItem(buildingType);
            if (!line)
            {
                // The funding mode is set only on a line created here. A line that exists already,
                // perhaps opened for the landmark cost just above, keeps the mode it has.
                line = department->CreateNamedLineItem(buildingType, false);
                if (line)
                    line->SetFundingMode(1);
            }
            if (line)
                line->AddIncome(item.cost);
        }
    if (occupant->IsInGroup(kZooGroup) && !CivicContains(mZoos, occupant))
        mZoos.emplace_back(occupant);
}

// Reverses _AddBuilding. The landmark cost is handed back through the budget simulator by the
// item's index, while the income is subtracted here by hand.
void cVYRCivicBuildingSimulator::_RemoveBuilding(cIVYRBuildingOccupant* building)
{
    cIVYROccupant* occupant = building->GetOccupant();
    cIKWPropertyHolder* properties = CivicProperties(occupant);
    cIVYRBudgetSimulator* budget = _Budget();
    if (!properties || !budget)
        return;
    sVYRBudgetItem item;
    if (budget->FindOccupantBudgetItem(properties, kLandmarkPurpose, item))
    {
        budget->RevokeOccupantBudgetItem(properties, item.index);
        CivicRemoveFirst(mLandmarks, occupant);
    }
    const Uint32 buildingType = building->GetBuildingKey();
    if (budget->FindOccupantBudgetItem(properties, kIncomePurpose, item))
        if (cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId))
            if (cVYRLineItem* line = department->GetLineItem(buildingType))
            {
                // The line goes once no income is left on it. With two buildings of 50 the income
                // falls from 100 to 50 and the line stays; the second removal brings it to 0 and
                // removes the line.
                line->SetIncome(line->GetIncome() - item.cost);
                if (line->GetIncome() < 1)
                    department->RemoveLineItem(buildingType);
            }
    if (occupant->IsInGroup(kZooGroup))
        CivicRemoveFirst(mZoos, occupant);
}

void cVYRCivicBuildingSimulator::_OnZurNewMonth()
{
    if (!mZoos.empty())
    {
        // The generator is built anew each month, so with a fixed seed the draw comes out the same
        // every month.
        cPXRandom random(mEscapeSeed);
        // The chance is the 32-bit float compared as a double.
        if (random.NextDouble() <= static_cast<Float64>(kCivicEscapeChance))
        {
            // The test for an empty list above guarantees that there is an entry to pick.
            auto zoo = mZoos.begin();
            std::advance(zoo, random.Uniform(static_cast<Uint32>(mZoos.size())));
            if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
                    kVYRSubsystemAutomataControllerManager);
                controllers && *zoo)
                controllers->CreateControllerByName(*zoo, kCivicEscapeController, nullptr);
        }
    }
    // The escape comes first because it needs neither the budget nor the lots, so it still happens
    // when this return is taken.
    cIVYRBudgetSimulator* budget = _Budget();
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!budget || !lots)
        return;
    for (const auto& landmark : mLandmarks)
    {
        // The item is looked up again each month and not remembered, so a landmark is judged by
        // the department its properties name now.
        sVYRBudgetItem item;
        const cIKWPropertyHolder* properties = CivicProperties(landmark);
        if (!properties || !budget->FindOccupantBudgetItem(properties, kLandmarkPurpose, item))
            continue;
        const cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.departmentId);
        cIVYRLot* lot = department ? lots->GetLotAtOccupant(landmark) : nullptr;
        if (!lot)
            continue;
        // With a funding of 0.49 a new lot becomes distressed, and at 0.5 it becomes new again.
        // The condition is set only when it has to change.
        const Float32 funding = *department->GetFundingFraction();
        if (funding < kCivicFundedFraction && lot->GetCondition() == kCivicConditionNew)
            lot->SetCondition(kCivicConditionDistressed);
        else if (funding >= kCivicFundedFraction &&
                 lot->GetCondition() == kCivicConditionDistressed)
            lot->SetCondition(kCivicConditionNew);
    }
}

bool cVYRCivicBuildingSimulator::Write(cIKWWriteStream& stream)
{
    // The order of the fields from here on is the saved format. A change has to be made in Read as
    // well, together with kVersion.
    stream.WriteUint16(kVersion);
    // In ascending order, so that equal books write equal records.
    std::vector<Uint32> tags(mUniqueTags.begin(), mUniqueTags.end());
    std::sort(tags.begin(), tags.end());
    stream.WriteUint32(static_cast<Uint32>(tags.size()));
    for (Uint32 tag : tags)
        stream.WriteUint32(tag);
    std::vector<Uint32> ids;
    for (const auto& entry : mRecords)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    stream.WriteUint32(static_cast<Uint32>(ids.size()));
    for (Uint32 id : ids)
    {
        // The ids were taken from this map just above, so at cannot fail.
        const cVYRCivicBuildingRecord& record = mRecords.at(id);
        stream.WriteUint32(id);
        stream.WriteUint8(record.status);
        stream.WriteUint16(record.count);
        stream.WriteString(record.text);
    }
    VYRWriteObjectRef(stream, mpCivicDepartment);
    VYRWriteList(stream, mZoos);
    VYRWriteList(stream, mLandmarks);
    return !stream.IsFailed();
}

// Stops at the first field it cannot read and returns false; what was stored up to that point
// stays in the object.
bool cVYRCivicBuildingSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kCivicTagBytes, "cVYRCivicBuildingSimulator::Read"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 tag = 0;
        if (!stream.ReadUint32(&tag))
            return false;
        mUniqueTags.insert(tag);
    }
    if (!VYRReadRecordCount(stream, count, kCivicRecordBytes, "cVYRCivicBuildingSimulator::Read"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        cVYRCivicBuildingRecord record;
        if (!stream.ReadUint32(&id) || !stream.ReadUint8(&record.status) ||
            !stream.ReadUint16(&record.count) || !stream.ReadString(record.text))
            return false;
        mRecords[id] = record;
    }
    // A department that is missing from the record is no error. The pointer stays empty, and
    // _OnInit then gets or creates the department.
    mpCivicDepartment.Reset();
    void* raw = nullptr;
    if (VYRReadObjectRef(stream, kVYRDepartmentBudgetIID, &raw, false) && raw)
        mpCivicDepartment.Attach(static_cast<cVYRDepartmentBudget*>(raw));
    // The zoos come before the landmarks, as in Write, and the landmarks are not read if the zoos
    // failed.
    return VYRReadOccupantList(stream, mZoos, "cVYRCivicBuildingSimulator::Read") &&
           VYRReadOccupantList(stream, mLandmarks, "cVYRCivicBuildingSimulator::Read");
}
