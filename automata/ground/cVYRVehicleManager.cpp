/*
 * Keeps the city's pool of road vehicles within a limit and lets messages steer it. Init
 * subscribes to the messages, reads the tuning and sets the limit; Shutdown takes the
 * subscriptions back. In between, DoMessage turns changes of clock, view, tuning, funds and
 * buildings into calls on the other methods, then passes the message on to the base class. The
 * limit set through SetMaxAutomata is what AddAutomaton and RequestBuildingVehicles check before
 * they make or ask for a vehicle. The tuning tables are shared with the vehicles, whose speed
 * factor reads the same ground values.
 */
#include "automata/ground/cVYRVehicleManager.h"

#include "advisors/cIVYR24HourClock.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/VYRTrainTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/vehicles/VYREmergencyTuning.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "render/cIVYRLightingManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kMessageExemplarChanged = 0xc53d10aa;
constexpr Uint32 kMessageViewZRChange2 = 0xa6b79601;
constexpr Uint32 kMessageViewTChange2 = 0xa6b79611;
constexpr Uint32 kMessageDayNightModeChanged = 0x44778234;
constexpr Uint32 kMessageFundsChanged = 0x0772fad4;
constexpr Uint32 kMessageBuildingCompletionChange = 0x2977ae2f;
constexpr Uint32 kVehicleMessages[] = {
    kMessageExemplarChanged, kMessageViewZRChange2,  kMessageViewTChange2,
    kVYRMessageDayBegins,    kVYRMessageNightBegins, kMessageDayNightModeChanged,
    kMessageFundsChanged,
};
constexpr Uint32 kBuildingGroupsProperty = 0xe9aee3da;
constexpr Uint32 kBuildingCountsProperty = 0xe9aee3db;
constexpr Sint32 kVehicleCeiling = 5000;
constexpr Uint32 kTrafficKinds[] = {1, 2, 3, 5, 4, 7, 6, 8, 9, 10};
// The transport type of the car lanes in the path sets.
constexpr Uint32 kCarTransportType = 1;
// The service lines whose funding lets the ambulances and school buses run.
constexpr const char* kAmbulanceController = "ambulance_out";
constexpr const char* kBusControllers[] = {"hs_bus_in", "hs_bus_out", "k6_bus_in", "k6_bus_out"};
constexpr Uint32 kHealthDepartment = 0xaa538cb3;
constexpr Uint32 kHealthLineProperty = 0xea56549e;
constexpr Uint32 kEducationDepartment = 0x4a538cc6;
constexpr Uint32 kEducationLineProperty = 0x4a5654ba;

} // namespace

// The product is formed in double precision and clamped before the cast, so a large one cannot
// overflow Sint32: 4000 times 2 gives 5000. Halves go to the even side: 5 times 0.5 is 2.5 and
// gives 2, while 7 times 0.5 is 3.5 and gives 4.
Sint32 VYRVehicleLimit(Uint32 count, Float32 multiplier)
{
    const Float64 limit = static_cast<Float64>(count) * static_cast<Float64>(multiplier);
    if (!std::isfinite(limit))
        return 0;
    // The default rounding mode rounds halves to even.
    return static_cast<Sint32>(std::nearbyint(std::clamp(limit, 0.0, Float64{kVehicleCeiling})));
}

cVYRVehicleManager::cVYRVehicleManager()
{
    mExemplarType = kExemplarType;
    mDefaultGroup = kDefaultGroup;
    mDefaultClassId = kVYRVehicleCID;
    // Cars drive the car lanes of the pieces' path sets, and spawn layer 1 is the cars: their
    // trips are counted and planned as car trips, not walks.
    SetDefaultTransportType(kCarTransportType);
    SetLayerOneClass(1);
    for (const Uint32 kind : kTrafficKinds)
        AddSpawnLayer(kind);
}

cVYRVehicleManager::~cVYRVehicleManager() = default;

bool cVYRVehicleManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The class ID is answered with a cIVYRAutomataManager pointer, so a caller has to cast back
    // through that type. The caller also owns the reference added here.
    if (iid == kVYRVehicleManagerCID)
    {
        *out = static_cast<cIVYRAutomataManager*>(this);
        AddRef();
        return true;
    }
    return cVYRGroundAutomataManager::QueryInterface(iid, out);
}

bool cVYRVehicleManager::Init()
{
    // A repeated call stops here, so the messages are not subscribed twice.
    if (IsInitialized())
        return true;
    cVYRGroundAutomataManager::Init();
    _RegisterVehicleMessages(true);
    _ReadKindTuning();
    ApplyTuning();
    ApplyOptions();
    return true;
}

// One exemplar fills three shared tables. If it is not found, they keep the values they had, which
// makes a failed reload harmless to vehicles already driving.
void cVYRVehicleManager::_ReadKindTuning()
{
    if (cKWRefPtr<cIKWExemplar> exemplar = FindTuningExemplar())
    {
        VYRGetGroundTuning().Read(exemplar->GetPropertySet());
        VYRGetTrainTuning().Read(exemplar->GetPropertySet());
        VYRGetEmergencyTuning().Read(exemplar->GetPropertySet());
    }
}

bool cVYRVehicleManager::ApplyOptions()
{
    // The settings give no vehicle count multiplier or zoom level: the options change nothing.
    return true;
}

void cVYRVehicleManager::ReloadTuning()
{
    // Both reads come before the loop so that each manager's ApplyTuning works from the new
    // values. Without a city the tables are still refreshed, but no limit is applied.
    LoadTuning();
    _ReadKindTuning();
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    for (cIVYRCitySubsystem* each : {city->GetVehicleManager(), city->GetPedestrianManager(),
                                     city->GetAircraftManager(), city->GetWatercraftManager()})
        if (each)
            static_cast<cIVYRAutomataManager*>(each)->ApplyTuning();
    // LoadTuning has already handed the situations their quota.
    // The traffic network map has no reload of its own.
}

void cVYRVehicleManager::OnDayNightModeChanged(Uint32 word)
{
    cIVYRCity* city = VYRGetCity();
    const auto* clock =
        city ? static_cast<const cIVYR24HourClock*>(city->Get24HourClock()) : nullptr;
    if (!clock)
        return;
    // The word and the clock's own mode must agree. Word 0 while the clock is not held at night
    // leaves the lights as they are.
    if (word == 0 && clock->GetMode() == kVYRClockModeNightOnly)
        SetAllLights(true, false);
    else if (word == 1 && clock->GetMode() == kVYRClockModeDayOnly)
        SetAllLights(false, false);
}

bool VYRIsLineItemFunded(const cVYRDepartmentBudget* department, Uint32 lineItem)
{
    const cVYRLineItem* item = department ? department->GetLineItem(lineItem) : nullptr;
    return item && static_cast<Float64>(item->GetActualCost()) > 0.0;
}

void cVYRVehicleManager::UpdateFundedServices()
{
    cIVYRCity* city = VYRGetCity();
    auto* budget = city ? static_cast<cIVYRBudgetSimulator*>(city->GetBudgetSimulator()) : nullptr;
    auto* residential =
        city ? static_cast<cIVYRResidentialSimulator*>(city->GetResidentialSimulator()) : nullptr;
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    if (!budget || !residential || !controllers)
        return;
    const auto* scripts = static_cast<cIVYRAutomataScriptSystem*>(city->GetAutomataScriptSystem());
    // The flag is written both ways, so services switched off by a cut resume once the money
    // returns. A building without a controller of that name is passed over.
    const auto enable = [controllers](cIVYROccupant* building, const char* name, bool funded)
    {
        if (cIVYRAutomataController* controller =
                controllers->FindOccupantControllerByName(building, name))
            controller->SetFlag(kVYRControllerEnabled, funded);
    };
    // Each building names its own line item through a property. If the property is missing, the
    // building counts as unfunded and its controllers are switched off.
    const auto funded =
        [](const cVYRDepartmentBudget* department, cIVYROccupant* building, Uint32 lineProperty)
    {
        Uint32 line = 0;
        return GetPropertyUint32(building->GetPropertyHolder(), lineProperty, line) &&
               VYRIsLineItemFunded(department, line);
    };
    if (scripts && scripts->FindControllerTemplate(kAmbulanceController))
    {
        const cVYRDepartmentBudget* health = budget->GetDepartmentBudget(kHealthDepartment);
        cVYROccupantRefList buildings;
        residential->GetHealthBuildings(&buildings, nullptr);
        for (const cKWRefPtr<cIVYROccupant>& building : buildings)
            if (building)
                enable(building.get(), kAmbulanceController,
                       funded(health, building.get(), kHealthLineProperty));
    }
    const cVYRDepartmentBudget* education = budget->GetDepartmentBudget(kEducationDepartment);
    cVYROccupantRefList buildings;
    residential->GetSchoolBuildings(&buildings, nullptr);
    for (const cKWRefPtr<cIVYROccupant>& building : buildings)
    {
        if (!building)
            continue;
        const bool on = funded(education, building.get(), kEducationLineProperty);
        for (const char* name : kBusControllers)
            enable(building.get(), name, on);
    }
}

bool cVYRVehicleManager::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Undone before the base class shuts down, so that no message from this list reaches a manager
    // already taken apart.
    _RegisterVehicleMessages(false);
    return cVYRGroundAutomataManager::Shutdown();
}

void cVYRVehicleManager::_RegisterVehicleMessages(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cIKWMessageTarget* target = this;
    for (const Uint32 type : kVehicleMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

bool cVYRVehicleManager::AddAutomaton(cIVYRAutomaton* automaton)
{
    if (automaton)
        return cVYRAutomataManager::AddAutomaton(automaton);
    // The limit is checked here only for a vehicle this method makes itself; an automaton passed
    // in goes straight to the base class. The local reference below lets go on return, so a
    // refused vehicle does not linger.
    if (GetAutomataCount() >= GetMaxAutomata())
        return false;
    const cKWRefPtr<cIVYRAutomaton> vehicle(new cVYRVehicle());
    return cVYRAutomataManager::AddAutomaton(vehicle.get());
}

const cVYRPiecewiseLinearCurve* cVYRVehicleManager::GetKindTuning(Uint32 kind) const
{
    return &VYRGetGroundTuning().kindCurves[VYRKindTuningIndex(kind)];
}

Float32 cVYRVehicleManager::GetKindTuningFloat(Uint32 kind) const
{
    return VYRGetGroundTuning().kindFloats[VYRKindTuningIndex(kind)];
}

bool cVYRVehicleManager::ApplyTuning()
{
    // The minimum is taken while the count is still unsigned. A count of 3000000000 becomes 5000,
    // whereas casting it first would make it negative.
    SetMaxAutomata(
        static_cast<Sint32>(std::min<Uint32>(GetTuning().vehicleLimit, kVehicleCeiling)));
    mMinVisibleZoom = GetTuning().vehicleMinZoom;
    return true;
}

void cVYRVehicleManager::ApplyVehicleLimit(Float32 multiplier)
{
    // Replaces the limit rather than scaling the current one, so repeated calls do not add up. A
    // later ApplyTuning, for instance from ReloadTuning, puts the unscaled count back.
    SetMaxAutomata(VYRVehicleLimit(GetTuning().vehicleLimit, multiplier));
}

bool cVYRVehicleManager::Update(Uint32 tickA, Float32 dt)
{
    const bool result = cVYRGroundAutomataManager::Update(tickA, dt);
    // The camera follows after the base update has run. dt loses its fraction, 16.7 becoming 16,
    // and a negative one is raised to 0 because converting it to unsigned would be undefined.
    UpdateFollowCamera(static_cast<Uint32>(std::max(dt, 0.0f)));
    return result;
}

void cVYRVehicleManager::SetAllLights(bool on, bool delayed)
{
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : GetAutomata())
    {
        // The query picks out the vehicles among the automata. Its result is cast back through
        // cIVYRAutomaton before the vehicle type, and that order must stay, since a direct cast
        // from cIKWUnknown could give a wrong address.
        cKWRefPtr<cIKWUnknown> asked;
        if (automaton && automaton->QueryInterface(kVYRVehicleCID, asked.AsPPVoid()) && asked)
            static_cast<cVYRVehicle*>(static_cast<cIVYRAutomaton*>(asked.get()))
                ->SetLights(on, delayed);
    }
}

void cVYRVehicleManager::RequestBuildingVehicles(cIVYROccupant* building, Uint32 dataWord)
{
    if (!building)
        return;
    const cIKWPropertyHolder* set = building->GetPropertyHolder();
    std::vector<Uint32> groups;
    std::vector<Uint8> counts;
    // Groups and counts are parallel arrays, and a group without a count asks for one vehicle:
    // three groups with counts {3, 2} request 3, 2 and 1.
    const bool listed = GetPropertyUint32Array(set, kBuildingGroupsProperty, groups);
    GetPropertyUint8Array(set, kBuildingCountsProperty, counts);
    bool requested = false;
    if (listed)
        for (size_t i = 0; i < groups.size() && GetAutomataCount() < GetMaxAutomata(); ++i)
        {
            const Uint32 count = i < counts.size() ? counts[i] : 1;
            QueueSpawnRequest(groups[i], building, count, 1, 5, 2);
            requested = true;
        }
    // The default spawn is reached only if no group of the building was requested. With a
    // probability of 0.25, a draw of 0.2 queues one vehicle and a draw of 0.3 none.
    if (requested || dataWord != 1 || GetAutomataCount() >= GetMaxAutomata())
        return;
    // A probability that is not a number never spawns.
    if (GetRandom().NextDouble() <= VYRGetGroundTuning().defaultSpawnProbability)
        QueueSpawnRequest(kDefaultSpawnGroup, building, 1, 0, 8, 2);
}

bool cVYRVehicleManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageNightBegins:
            SetAllLights(true, true);
            break;
        case kVYRMessageDayBegins:
            SetAllLights(false, true);
            break;
        case kMessageDayNightModeChanged:
            OnDayNightModeChanged(message->GetData2());
            break;
        // View changes that arrive while the follow camera is updating do not end the following,
        // and neither do those for an automaton that has the Drive state.
        case kMessageViewZRChange2:
        case kMessageViewTChange2:
            // The player turned the view away from an automaton the camera only followed.
            if (cIVYRAutomaton* followed = GetFollowedAutomaton())
                if (!IsFollowCameraUpdating() && !followed->FindState(kVYRGroundStateDrive))
                    SetFollowedAutomaton(nullptr);
            break;
        case kMessageBuildingCompletionChange:
        {
            cIVYROccupant* building = nullptr;
            // GetObject hands over a reference, which is released once the requests are queued.
            if (message->GetObject(2, kVYROccupantIID, reinterpret_cast<void**>(&building)) &&
                building)
            {
                RequestBuildingVehicles(building, message->GetData1());
                building->Release();
            }
            break;
        }
        case kMessageExemplarChanged:
            if (message->GetData1() == kVYRAutomataTuningGroup)
                ReloadTuning();
            break;
        case kMessageFundsChanged:
            UpdateFundedServices();
            break;
        default:
            break;
    }
    // Messages handled above still go to the base class, and its result is the one returned.
    return cVYRGroundAutomataManager::DoMessage(message);
}
