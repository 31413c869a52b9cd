/*
 * Runs the ride of a resident avatar on a street automaton, its carrier. StartRideTool puts a
 * picking tool on the city view, and the tool hands its choice to BeginStreetTrip, which listens
 * to the carrier, fills the trip fields of the Lua table, adds a marker and opens the balloon
 * queue. Update messages and, during a pause, animation ticks refresh the values through
 * UpdateStreetTripScores; automata events lead to EndStreetTrip, which undoes the listener, marker
 * and queue. mpCarrier is the shared switch: the daily, monthly and advice handlers do nothing
 * while it is null.
 */
#include "advisors/avatars/cVYRMyStreetPell.h"

#include "advisors/avatars/cVYRMyStreetPellRideTool.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/markers/cVYRMarkerManager.h"
#include "script/cIKWLuaState.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The carrier's byte setting while an avatar rides it, and the flag that keeps it driving.
constexpr Uint8 kStreetCarrierSetting = 0xff;
// Compared with the carrier's current state id to decide whether a pedestrian's trip starts with
// trip_idle set.
constexpr Uint32 kStreetCarrierIdleActivity = 7;
// Automata events after which the carrier is gone or arrived.
constexpr Uint32 kStreetEventArrived = 2;
constexpr Uint32 kStreetEventEnded = 3;
constexpr Uint32 kStreetEventProgress = 5;
constexpr Uint32 kStreetPausedRefreshSeconds = 2;
constexpr Uint32 kStreetNoMarker = 0xffffffff;
constexpr Uint32 kStreetGroupPedestrian = 0x4001;
constexpr Uint32 kStreetStateToWork = kMyPellStateToWork;
constexpr Uint32 kStreetStateToHome = kMyPellStateToHome;

// The vehicle groups in the order they are tested, with their trip field and travel mode.
struct sStreetCarrierGroup
{
    Uint32 groups[2];
    const char* field;
    Uint32 mode;
};
// A row with a single group repeats it, so the loop can test both slots without a count. The first
// matching row wins: an occupant in 0x4215 but in no earlier group sets trip_on_train to 1 and the
// mode to 3.
constexpr sStreetCarrierGroup kStreetVehicleGroups[] = {
    {{0x420b, 0x420b}, "trip_in_car", 1},      {{0x4200, 0x4200}, "trip_on_bus", 2},
    {{0x4201, 0x4215}, "trip_on_train", 3},    {{0x422c, 0x422d}, "trip_on_elevated_train", 7},
    {{0x422e, 0x422f}, "trip_on_monorail", 8},
};
// Zeroed at the start of a trip, before the fields that apply are set to 1, so that nothing stays
// behind from the previous ride.
constexpr const char* kStreetTripZeroFields[] = {
    "trip_at_location", "trip_at_transit_switch", "trip_idle",        "trip_approaching_location",
    "trip_on_bus",      "trip_on_foot",           "trip_on_subway",   "trip_in_car",
    "trip_on_train",    "trip_on_elevated_train", "trip_on_monorail",
};

cVYRMarkerManager* _StreetMarkers()
{
    const cIVYRCity* city = VYRGetCity();
    auto* dispatch =
        city ? static_cast<cIVYRDispatchManager*>(city->GetDispatchManager()) : nullptr;
    return dispatch ? dispatch->GetMarkerManager() : nullptr;
}

template <typename T>
T* _StreetSubsystem(eVYRCitySubsystem which)
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<T*>(city->GetSubsystem(which)) : nullptr;
}

} // namespace

cVYRMyStreetPell::cVYRMyStreetPell()
{
    // Both stored values need a start: the marker id must read as "none", or EndStreetTrip, which
    // BeginStreetTrip calls first, would try to remove a marker that was never added.
    SetStoredWord(kMarkerValue);
    SetStoredMarkerId(kStreetNoMarker);
}

cVYRMyStreetPell::~cVYRMyStreetPell()
{
    // A carrier that outlives the avatar must not call it any more.
    if (mpCarrier)
        mpCarrier->RemoveListener(AsTarget());
}

cIKWUnknown* cVYRMyStreetPell::Create()
{
    auto* pell = new (std::nothrow) cVYRMyStreetPell();
    return pell ? static_cast<cIVYRMyStreetPell*>(pell) : nullptr;
}

// With two base classes the object and its street interface can have different addresses, so each
// id must get its own pointer type. Other ids return straight from the base class and do not reach
// the AddRef below.
bool cVYRMyStreetPell::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRMyStreetPellObjectIID)
        *out = this;
    else if (iid == kVYRMyStreetPellIID)
        *out = static_cast<cIVYRMyStreetPell*>(this);
    else
        return cVYRMyPell::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cVYRMyStreetPell::Write(cIKWWriteStream& stream)
{
    cVYRMyPell::Write(stream);
    return !stream.IsError();
}

bool cVYRMyStreetPell::Read(cIKWReadStream& stream)
{
    // The avatar refuses some records (a later version) with the stream still sound.
    return cVYRMyPell::Read(stream) && !stream.IsError();
}

// ---- The resident's operations while it rides

bool cVYRMyStreetPell::OnNewDay()
{
    if (IsRiding())
    {
        // The table is published before balloons are scheduled, so that they are chosen from the
        // current values.
        PublishScriptTable();
        ScheduleBalloons(false);
    }
    return true;
}

bool cVYRMyStreetPell::ProcessAdviceEvents()
{
    if (!IsRiding())
        return true;
    PublishScriptTable();
    return cVYRMyPell::ProcessAdviceEvents();
}

bool cVYRMyStreetPell::OnNewMonth()
{
    return IsRiding() ? cVYRMyPell::OnNewMonth() : true;
}

Sint32 cVYRMyStreetPell::GetMarkerId() const
{
    // The "no marker" value 0xffffffff becomes -1 here, which is what GetMarkerAnchor tests for.
    return static_cast<Sint32>(GetStoredMarkerId());
}

bool cVYRMyStreetPell::Init(Uint32 tableIndex)
{
    if (!cVYRMyPell::Init(tableIndex))
        return false;
    // A reference of 0 or less means that there is no table yet. BeginStreetTrip and
    // UpdateStreetTripScores fetch the table by this reference, so it has to exist before a ride.
    if (GetScriptTable() <= 0)
        CreateScriptTable();
    return true;
}

bool cVYRMyStreetPell::Shutdown()
{
    return cVYRMyPell::Shutdown();
}

bool cVYRMyStreetPell::BeginDispatch()
{
    return IsRiding() && BeginStreetTrip(mpCarrier.get());
}

void cVYRMyStreetPell::ClearMarkerAndBalloons()
{
    if (!IsRiding())
        return;
    // EndStreetTrip clears mpCarrier and may drop the last reference to the automaton; this copy
    // keeps it alive until it is put back below. IsRiding is therefore still true afterwards,
    // although the state is none and the marker is gone.
    const cKWRefPtr<cIVYRAutomaton> carrier = mpCarrier;
    EndStreetTrip();
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
    {
        const cVYRViewInputControl* control = view->GetCurrentInputControl();
        // The id is checked so that a different tool the player has in hand stays active.
        if (control && control->GetId() == cVYRMyStreetPellRideTool::kControlId)
            view->PopInputControl(false);
    }
    mpCarrier = carrier;
}

// The street handling comes first and the message then goes on to the resident's own handler,
// which thus sees the state after a trip has ended. A null message goes no further.
bool cVYRMyStreetPell::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageAutomataEvent:
        {
            const Uint32 kind = message->GetData(2);
            if (kind == kStreetEventArrived || kind == kStreetEventEnded ||
                kind == kStreetEventProgress)
                EndStreetTrip();
            break;
        }
        case kMyPellMessageTypeUpdate:
        {
            cKWRefPtr<cIVYRMyStreetPell> street;
            // The message names its avatar in slot 2; comparing street interface pointers ignores
            // updates meant for another one.
            if (message->GetObject(2, kVYRMyStreetPellIID, street.AsPPVoid()) &&
                street.get() == static_cast<cIVYRMyStreetPell*>(this))
            {
                UpdateStreetTripScores();
                ScheduleBalloons(true);
            }
            break;
        }
        case kVYRMessageAnimationTick:
        {
            auto* simulator = _StreetSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
            // While the simulation is paused, ticks keep the values fresh instead. The timer
            // restarts after a refresh, so the next one needs more than two further seconds.
            if (GetState() != kMyPellStateNone && simulator && simulator->IsAnyPaused() &&
                StreetTimer().GetElapsedTime() > kStreetPausedRefreshSeconds)
            {
                UpdateStreetTripScores();
                ScheduleBalloons(true);
                StreetTimer().Start();
            }
            break;
        }
        default:
            break;
    }
    return cVYRMyPell::DoMessage(message);
}

// ---- Street trips

bool cVYRMyStreetPell::BeginStreetTrip(cIVYRAutomaton* automaton)
{
    EndStreetTrip();
    cIKWLuaState* lua = GetLuaState();
    if (!automaton || !lua)
        return true;
    mpCarrier = automaton;
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (automaton->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()) && ground)
    {
        ground->SetLifespan(kStreetCarrierSetting);
        automaton->SetFlag(kVYRGroundFlagDriveState, true);
    }
    automaton->AddListener(AsTarget());

    // GetRef leaves the script table on the Lua stack for the field setters, and the Pop(1)
    // further down balances it. A return added in between must pop as well.
    lua->GetRef(GetScriptTable());
    SetNumberField("wealth", 2);
    SetNumberField("trip_in_transit", 1);
    for (const char* field : kStreetTripZeroFields)
        SetNumberField(field, 0);

    // Stays unknown when the carrier has no occupant or fits no group; the state is then still the
    // none that EndStreetTrip left.
    mStreetTripMode = kModeUnknown;
    const cIVYROccupant* occupant = automaton->GetOccupant();
    if (occupant && occupant->IsInGroup(kStreetGroupPedestrian))
    {
        SetNumberField("trip_on_foot", 1);
        SetState(kMyPellStateElsewhere);
        mStreetTripMode = kModeOnFoot;
        if (automaton->GetCurrentStateId() == kStreetCarrierIdleActivity)
            SetNumberField("trip_idle", 1);
    }
    else if (occupant)
    {
        for (const sStreetCarrierGroup& entry : kStreetVehicleGroups)
        {
            if (!occupant->IsInGroup(entry.groups[0]) && !occupant->IsInGroup(entry.groups[1]))
                continue;
            SetNumberField(entry.field, 1);
            mStreetTripMode = entry.mode;
            cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
            cPXRandom* random = system ? system->GetRandom() : nullptr;
            // A vehicle does not tell where its passenger is going, so the direction is drawn at
            // random: a raw value below 0x7fffffff means home. Without a generator it is to work.
            const bool home = random && random->NextRaw() < 0x7fffffffu;
            SetState(static_cast<MyPellState>(home ? kStreetStateToHome : kStreetStateToWork));
            break;
        }
    }
    // Written after the branches above, since they may change the state.
    SetNumberField("state", GetState());
    lua->Pop(1);

    // Called after the Pop because it fetches and pops the table itself.
    UpdateStreetTripScores();
    if (cVYRMarkerManager* markers = _StreetMarkers())
    {
        const Uint32 handle = markers->AddMarker(automaton->GetOccupant(), kMarkerKind,
                                                 static_cast<Sint32>(kMarkerValue), nullptr);
        // AddMarker's 0 is stored as "no marker", so that EndStreetTrip does not pass it to
        // RemoveMarker.
        SetStoredMarkerId(handle == 0 ? kStreetNoMarker : handle);
    }
    SetBalloonQueueEnabled(true);
    return true;
}

// Can be called without a ride: the carrier and marker steps are skipped, while the state and
// balloon queue are still reset.
bool cVYRMyStreetPell::EndStreetTrip()
{
    if (mpCarrier)
    {
        // The listener goes before the reference, because clearing mpCarrier may destroy the
        // automaton.
        mpCarrier->RemoveListener(AsTarget());
        mpCarrier = nullptr;
        SetState(kMyPellStateNone);
    }
    if (GetStoredMarkerId() != kStreetNoMarker)
    {
        if (cVYRMarkerManager* markers = _StreetMarkers())
            markers->RemoveMarker(GetStoredMarkerId(), false);
        SetStoredMarkerId(kStreetNoMarker);
    }
    SetState(kMyPellStateNone);
    SetBalloonQueueEnabled(false);
    return true;
}

// The cursor window is given first, as SetAvatar runs the tool's Init, which sets a cursor. If
// there is no view, or Init fails, the tool is released on return.
bool cVYRMyStreetPell::StartRideTool()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const cKWRefPtr<cVYRMyStreetPellRideTool> tool(new cVYRMyStreetPellRideTool());
    tool->SetCursorWindow(view);
    if (!view || !tool->SetAvatar(this))
        return false;
    return view->PushInputControl(tool.get(), cVYRMyStreetPellRideTool::kToolMode);
}

// Finds the street avatar through the advisor system by its subject id. False when the system, the
// advisor or its street interface is missing, or when the tool cannot start.
bool VYRStartStreetPellRide()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIVYRAdvisor* subject = system ? system->GetAdvisor(kVYRMyStreetPellSubjectId) : nullptr;
    cKWRefPtr<cIVYRMyStreetPell> street;
    if (!subject || !subject->QueryInterface(kVYRMyStreetPellIID, street.AsPPVoid()) || !street)
        return false;
    return street->StartRideTool();
}

// ---- Trip fields

void cVYRMyStreetPell::UpdateStreetTripScores()
{
    cIKWLuaState* lua = GetLuaState();
    if (!lua || !mpCarrier)
        return;
    lua->GetRef(GetScriptTable());
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    if (cIVYROccupant* occupant = mpCarrier->GetOccupant())
        occupant->GetPosition(position);
    // Cells and grid lookups convert the position to integers.
    constexpr Float32 kLimit = 16.0f * 1e8f;
    // The negated test also turns away NaN. Below 1.6e9 a position divided by 16 stays under 1e8
    // cells, which fits a Sint32 with room to add the half size h.
    if (!(std::fabs(position[0]) < kLimit && std::fabs(position[2]) < kLimit))
    {
        lua->Pop(1);
        return;
    }
    // Cells are 16 units wide. floor keeps negative positions in their own cell: x = -8 gives -1,
    // where a plain cast would give 0. x = 40 gives 2.
    const Sint32 cellX = static_cast<Sint32>(std::floor(position[0] / 16.0f));
    const Sint32 cellZ = static_cast<Sint32>(std::floor(position[2] / 16.0f));
    // A damaged size must not turn the area inside out.
    const Sint32 h = std::max(GetLocalAreaSize(), 1) / 2;
    if (HasNeighbourhoodSimulators())
    {
        _UpdateNeighbourhood(position[0], position[2], cellX, cellZ);
        SetLocalLotFields(cellX - h, cellZ - h, cellX + h, cellZ + h, true);
        SetLocalDisasterFields(cellX - h, cellZ - h, cellX + h, cellZ + h);
    }
    lua->Pop(1);
}

// Expects the script table on the Lua stack, as UpdateStreetTripScores leaves it, and does not pop
// it.
void cVYRMyStreetPell::_UpdateNeighbourhood(Float32 x, Float32 z, Sint32 cellX, Sint32 cellZ)
{
    SetLocalTrafficFields(x, z, cellX, cellZ, static_cast<Sint32>(mStreetTripMode));
    SetNumberField("trip_wait_length", 0);
    SetLocalGridFields(x, z);
}
