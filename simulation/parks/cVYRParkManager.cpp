/*
 * Keeps the city's park and zoo buildings in two lists, fed by insert and remove messages, and
 * books the parks' costs into budget line items as they come and go. Once a month the parks
 * department's funding fraction is held against a threshold, and a crossing of it sets the
 * condition of the lots under the parks. The same fraction gives the chance that a zoo escape is
 * posted and a controller made for it. _OnInit has to take the budget and department first:
 * without them nothing is booked and funding counts as full. The record holds the two lists and
 * neither the run-down flag nor any booking.
 */
#include "simulation/parks/cVYRParkManager.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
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
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr Uint32 kParkEvents[] = {kVYRZurNewMonth};
constexpr Uint32 kParkMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant};
constexpr Uint32 kParkZurModes = 2;
const cKWPersistResourceKey kParkTuningKey(kKWExemplarType, 0x67cd5fa1, 0x8a4805bc);
constexpr Uint32 kParkThresholdProperty = 0xca480830;
constexpr Uint32 kParkEscapeCurveProperty = 0x4a6676ad;
constexpr Uint32 kParkBudgetGroup = 0x6a357b96;
constexpr Uint32 kParkDepartmentNameGroup = 0x6a3ff01c;
constexpr Uint32 kParkDepartmentNameInstance = 0xca49375e;
constexpr Uint32 kParkLineItemFlag = 2;

// The type is tested before the groups, so an occupant that is no building never counts. Callers
// test each group on its own: a building in both groups stands in both lists.
bool ParkIsBuildingOf(cIVYROccupant* occupant, Uint32 group)
{
    return occupant->GetOccupantType() == kVYROccupantTypeBuilding &&
           VYRHoldsGroup(VYRGetOccupantGroups(occupant), group);
}

// Finds the entry by pointer and erases the first match only; an occupant that is not listed
// leaves the list as it was.
void ParkErase(cVYROccupantRefList& list, cIVYROccupant* occupant)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [occupant](const auto& held) { return held.get() == occupant; });
    if (it != list.end())
        list.erase(it);
}

} // namespace

cVYRParkManager::cVYRParkManager()
{
    // Funding in percent to escape chance in percent, used until the tuning brings its own curve.
    // Halfway, at 50 percent funding, it gives 25.5.
    mEscapeCurve.SetPoints({{0.0f, 50.0f}, {100.0f, 1.0f}});
}

cVYRParkManager::~cVYRParkManager() = default;

cIKWUnknown* cVYRParkManager::Create()
{
    return static_cast<cIVYRParkManager*>(new cVYRParkManager());
}

void cVYRParkManager::_OnInit()
{
    // Read once for each object: a later _OnInit after a shutdown keeps the threshold and curve
    // already loaded.
    if (!mbTuningLoaded)
    {
        _ReadTuning();
        mbTuningLoaded = true;
    }
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    if (mpBudget)
    {
        // An existing department is looked up first, so that the name and the maximum funding are
        // given only to one made here.
        mpDepartment = mpBudget->GetDepartmentBudget(kParksDepartment);
        if (!mpDepartment)
        {
            mpDepartment =
                mpBudget->GetOrCreateDepartmentBudget(kParksDepartment, kParkBudgetGroup);
            if (mpDepartment)
            {
                mpDepartment->SetNameKey(kParkDepartmentNameGroup, kParkDepartmentNameInstance);
                const Float32 full = 1.0f;
                mpDepartment->SetMaximumFundingFraction(&full);
            }
        }
    }
    // Registered last, so that a message handled from here on finds the budget and department
    // already taken.
    mRegistrations.AddMessages(kParkMessages);
    mRegistrations.AddZurEvents(kParkEvents, "cVYRParkManager", kParkZurModes);
}

void cVYRParkManager::_OnShutdown()
{
    mParks.clear();
    mZoos.clear();
    mpDepartment.Reset();
    mpBudget.Reset();
}

// Returns early when any part of the tuning exemplar is missing, which leaves the threshold of
// 0.25 and the constructor's curve in force.
void cVYRParkManager::_ReadTuning()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kParkTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    GetPropertyAsFloat(tuning, kParkThresholdProperty, mFundingThreshold);
    if (const cIKWProperty* curve = tuning->GetProperty(kParkEscapeCurveProperty))
        mEscapeCurve.SetFromProperty(curve);
}

bool cVYRParkManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageZurNewMonth:
            OnNewMonth();
            break;
        case kVYRMessageInsertOccupant:
            // Occupants that take no part in the services are left out here too.
            if (cIVYROccupant* occupant = VYRServiceOccupant(message))
                OnInsertOccupant(occupant);
            break;
        case kVYRMessageRemoveOccupant:
            if (cIVYROccupant* occupant = VYRServiceOccupant(message))
                OnRemoveOccupant(occupant);
            break;
        default:
            break;
    }
    return true;
}

// Lists the building and, for a park, adds its cost to the line item its budget property names.
// OnRemoveOccupant takes the same cost off again.
void cVYRParkManager::OnInsertOccupant(cIVYROccupant* occupant)
{
    if (ParkIsBuildingOf(occupant, kParkGroup))
    {
        // Listed before any booking, so that a park without an expense item still has its lot run
        // down and restored.
        mParks.emplace_back(occupant);
        cIKWPropertyHolder* set = occupant->GetPropertyHolder();
        sVYRBudgetItem item;
        cKWRefPtr<cIVYRBuildingOccupant> building;
        if (mpBudget && mpBudget->FindOccupantBudgetItem(set, kExpensePurpose, item))
        {
            if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) ||
                !building)
                return;
            cVYRDepartmentBudget* department = mpBudget->GetDepartmentBudget(item.departmentId);
            Uint32 lineItemId = item.lineItemId;
            // A line item id of 0 means none is assigned. The building's key takes its place and
            // is written back to the property set, because a removal looks the line up by the
            // stored ids alone.
            if (lineItemId == 0)
            {
                lineItemId = building->GetBuildingKey();
                mpBudget->SetOccupantBudgetLineItem(set, item.index, lineItemId);
            }
            if (department && lineItemId != 0)
            {
                cVYRLineItem* line = department->GetLineItem(lineItemId);
                if (!line)
                {
                    line = department->CreateLineItem(lineItemId, false);
                    if (line)
                        line->SetFlags(kParkLineItemFlag, true);
                }
                if (line)
                {
                    // Parks with the same line item id share one line: two of them at 30 each make
                    // an ideal cost of 60 and a count of 2.
                    line->AddIdealCost(item.cost);
                    line->SetOccupantCount(line->GetOccupantCount() + 1);
                }
            }
        }
    }
    if (ParkIsBuildingOf(occupant, kZooGroup))
        mZoos.emplace_back(occupant);
}

// Tests the groups again instead of searching both lists, so a building must still hold the groups
// it was inserted with.
void cVYRParkManager::OnRemoveOccupant(cIVYROccupant* occupant)
{
    if (ParkIsBuildingOf(occupant, kParkGroup))
    {
        ParkErase(mParks, occupant);
        sVYRBudgetItem item;
        if (mpBudget &&
            mpBudget->FindOccupantBudgetItem(occupant->GetPropertyHolder(), kExpensePurpose, item))
        {
            // GetLineItem takes a pair: the department first, then the line item. When the line is
            // not found there is nothing to take back.
            const Uint32 ids[2] = {item.departmentId, item.lineItemId};
            if (cVYRLineItem* line = mpBudget->GetLineItem(ids))
            {
                line->AddIdealCost(-item.cost);
                line->SetOccupantCount(line->GetOccupantCount() - 1);
            }
        }
    }
    if (ParkIsBuildingOf(occupant, kZooGroup))
        ParkErase(mZoos, occupant);
}

// Goes from each park's world position to its cell and from there to the lot; parks whose cell has
// no lot are passed over.
void cVYRParkManager::_SetParkLots(Uint8 condition)
{
    const cIVYRCity* city = VYRGetCity();
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!city || !lots)
        return;
    for (const cKWRefPtr<cIVYROccupant>& park : mParks)
    {
        if (!park)
            continue;
        Float32 position[3] = {};
        park->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        // Only the ground axes, elements 0 and 2, make the cell; element 1 plays no part.
        city->WorldToCell(position[0], position[2], x, z);
        // The lot tells the city when its condition changes.
        if (cIVYRLot* lot = lots->GetLot(x, z, false))
            lot->SetCondition(condition);
    }
}

// Runs on the new month message. The city needs at least one park: with an empty park list the
// zoos are not looked at either.
void cVYRParkManager::OnNewMonth()
{
    if (mParks.empty())
        return;
    const Float32* fraction = mpDepartment ? mpDepartment->GetFundingFraction() : nullptr;
    // No department, or one without a fraction, counts as fully funded.
    const Float32 funding = fraction ? *fraction : 1.0f;
    // The flag makes this act on the crossing only, not every month. With the threshold at 0.25,
    // funding of exactly 0.25 runs the parks down and 0.26 restores them.
    if (funding <= mFundingThreshold && !mbParksRunDown)
    {
        mbParksRunDown = true;
        _SetParkLots(kConditionRunDown);
    }
    else if (funding > mFundingThreshold && mbParksRunDown)
    {
        mbParksRunDown = false;
        _SetParkLots(0);
    }
    if (mZoos.empty())
        return;
    // The curve takes and gives percentages, hence the factors 100 and 0.01. With the default
    // curve, full funding gives a chance of 0.01 a month and no funding gives 0.5.
    const Float64 chance = mEscapeCurve.Evaluate(funding * 100.0f) * 0.01;
    if (mRandom.NextDouble() < chance)
        TriggerZooEscape();
}

void cVYRParkManager::TriggerZooEscape()
{
    // Tested here as well as in OnNewMonth because the method is public, and the pick below needs
    // at least one zoo to dereference.
    if (mZoos.empty())
        return;
    auto it = mZoos.begin();
    std::advance(it, mRandom.Uniform(static_cast<Uint32>(mZoos.size())));
    // A reference of its own keeps the zoo alive through the post and the controller call, even if
    // its list entry goes meanwhile.
    cKWRefPtr<cIVYROccupant> zoo = *it;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageTypeZooEscape);
        // Cast to the interface first, so that the untyped data word holds the address a receiver
        // expects when it reads a cIVYRParkManager.
        message->SetDataPointer(1, static_cast<cIVYRParkManager*>(this));
        message->SetObject(2, zoo.get());
        server->Post(message, false);
    }
    // Independent of the message: either step still happens when the service for the other is not
    // there.
    if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
            kVYRSubsystemAutomataControllerManager))
        controllers->CreateControllerByName(zoo.get(), "zoomanji", nullptr);
}

// Version, parks, zoos: Read relies on this order.
bool cVYRParkManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteList(stream, mParks);
    VYRWriteList(stream, mZoos);
    return !stream.IsFailed();
}

bool cVYRParkManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    // Read into locals, so that a failure in either list leaves the lists held so far untouched.
    cVYROccupantRefList parks;
    cVYROccupantRefList zoos;
    if (!VYRReadOccupantList(stream, parks, "cVYRParkManager::Read") ||
        !VYRReadOccupantList(stream, zoos, "cVYRParkManager::Read"))
        return false;
    mParks = std::move(parks);
    mZoos = std::move(zoos);
    return true;
}
