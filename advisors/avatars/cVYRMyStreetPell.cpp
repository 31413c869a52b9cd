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
constexpr Uint32 kStreetCarrierIdleActivity = 7;
// Automata events after which the carrier is gone or arrived.
constexpr Uint32 kStreetEventArrived = 2;
constexpr Uint32 kStreetEventEnded = 3;
constexpr Uint32 kStreetEventProgress = 5;
constexpr Uint32 kStreetPausedRefreshSeconds = 2;
constexpr Uint32 kStreetNoMarker = 0xffffffff;
constexpr Uint32 kStreetGroupPedestrian = 0x4001;
constexpr Uint32 kStreetGroupLandmark = 0x150a;
constexpr Uint32 kStreetLandmarkBudgetProperty = 0xaa59670c;
constexpr Uint32 kStreetStateToWork = kMyPellStateToWork;
constexpr Uint32 kStreetStateToHome = kMyPellStateToHome;

// The vehicle groups in the order they are tested, with their trip field and travel mode.
struct sStreetCarrierGroup
{
    Uint32 groups[2];
    const char* field;
    Uint32 mode;
};
constexpr sStreetCarrierGroup kStreetVehicleGroups[] = {
    {{0x420b, 0x420b}, "trip_in_car", 1},      {{0x4200, 0x4200}, "trip_on_bus", 2},
    {{0x4201, 0x4215}, "trip_on_train", 3},    {{0x422c, 0x422d}, "trip_on_elevated_train", 7},
    {{0x422e, 0x422f}, "trip_on_monorail", 8},
};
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

// The grid's value at a world position; 0 off the grid, whose cells are not checked by it.
template <typename T>
double _StreetGridValue(const cIVYRZurGridT<T>* grid, Float32 x, Float32 z)
{
    if (!grid)
        return 0.0;
    Sint32 gridX = 0;
    Sint32 gridZ = 0;
    grid->WorldToCell(x, z, &gridX, &gridZ);
    if (!grid->IsValidCell(gridX, gridZ))
        return 0.0;
    return static_cast<double>(grid->GetCellValue(gridX, gridZ));
}

// Truncated toward zero; what a float cannot give as an integer reads as 0.
double _StreetTruncate(double value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}
} // namespace

cVYRMyStreetPell::cVYRMyStreetPell()
{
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
    return static_cast<Sint32>(GetStoredMarkerId());
}

bool cVYRMyStreetPell::Init(Uint32 tableIndex)
{
    if (!cVYRMyPell::Init(tableIndex))
        return false;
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
    const cKWRefPtr<cIVYRAutomaton> carrier = mpCarrier;
    EndStreetTrip();
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
    {
        const cVYRViewInputControl* control = view->GetCurrentInputControl();
        if (control && control->GetId() == cVYRMyStreetPellRideTool::kControlId)
            view->PopInputControl(false);
    }
    mpCarrier = carrier;
}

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

    lua->GetRef(GetScriptTable());
    SetNumberField("wealth", 2);
    SetNumberField("trip_in_transit", 1);
    for (const char* field : kStreetTripZeroFields)
        SetNumberField(field, 0);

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
            const bool home = random && random->NextRaw() < 0x7fffffffu;
            SetState(static_cast<MyPellState>(home ? kStreetStateToHome : kStreetStateToWork));
            break;
        }
    }
    SetNumberField("state", GetState());
    lua->Pop(1);

    UpdateStreetTripScores();
    if (cVYRMarkerManager* markers = _StreetMarkers())
    {
        const Uint32 handle = markers->AddMarker(automaton->GetOccupant(), kMarkerKind,
                                                 static_cast<Sint32>(kMarkerValue), nullptr);
        SetStoredMarkerId(handle == 0 ? kStreetNoMarker : handle);
    }
    SetBalloonQueueEnabled(true);
    return true;
}

bool cVYRMyStreetPell::EndStreetTrip()
{
    if (mpCarrier)
    {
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

bool cVYRMyStreetPell::StartRideTool()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const cKWRefPtr<cVYRMyStreetPellRideTool> tool(new cVYRMyStreetPellRideTool());
    tool->SetCursorWindow(view);
    if (!view || !tool->SetAvatar(this))
        return false;
    return view->SetCurrentTool(static_cast<cVYRViewInputControl*>(tool.get()),
                                cVYRMyStreetPellRideTool::kToolMode);
}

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

void cVYRMyStreetPell::_SetStringField(const char* name, const char* text)
{
    cIKWLuaState* lua = GetLuaState();
    lua->PushString(name);
    lua->PushString(text);
    lua->SetTable(-3);
}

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
    if (!(std::fabs(position[0]) < kLimit && std::fabs(position[2]) < kLimit))
    {
        lua->Pop(1);
        return;
    }
    const Sint32 cellX = static_cast<Sint32>(std::floor(position[0] / 16.0f));
    const Sint32 cellZ = static_cast<Sint32>(std::floor(position[2] / 16.0f));
    // A damaged size must not turn the area inside out.
    const Sint32 h = std::max(GetLocalAreaSize(), 1) / 2;
    _UpdateNeighbourhood(position[0], position[2], cellX, cellZ);
    if (_StreetSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator) &&
        _StreetSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator) &&
        _StreetSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator))
    {
        _UpdateLots(cellX - h, cellZ - h, cellX + h, cellZ + h);
        _UpdateDisasters(cellX - h, cellZ - h, cellX + h, cellZ + h);
    }
    lua->Pop(1);
}

void cVYRMyStreetPell::_UpdateNeighbourhood(Float32 x, Float32 z, Sint32 cellX, Sint32 cellZ)
{
    auto* traffic = _StreetSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    auto* pollution = _StreetSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    auto* crime = _StreetSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator);
    if (!traffic || !pollution || !crime)
        return;
    SetNumberField("trip_traffic_congestion",
                   _StreetGridValue(traffic->GetCongestionByteGrid(), x, z));
    SetNumberField("trip_time_ratio",
                   _StreetTruncate(traffic->GetCongestionFactor(cellX, cellZ, mStreetTripMode)));
    SetNumberField("trip_wait_length", 0);
    SetNumberField("trip_pollution_air", _StreetGridValue(pollution->GetPollutionGrid(0), x, z));
    SetNumberField("trip_pollution_water", _StreetGridValue(pollution->GetPollutionGrid(1), x, z));
    SetNumberField("trip_pollution_garbage",
                   _StreetGridValue(pollution->GetPollutionGrid(2), x, z));
    SetNumberField("trip_crime",
                   _StreetGridValue(dynamic_cast<cIVYRZurGridUint8*>(crime->GetCrimeGrid()), x, z));
    auto* aura = _StreetSubsystem<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    SetNumberField("trip_mayor_rating",
                   _StreetGridValue(aura ? aura->GetAuraGrid() : nullptr, x, z));
    double eq = 0.0;
    double hq = 0.0;
    if (auto* residents =
            _StreetSubsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator))
    {
        cKWRefPtr<cIVYRZurGridFloat32> grid;
        residents->CreateAverageEQGrid(grid.AsOutParam(), nullptr, nullptr);
        eq = _StreetTruncate(_StreetGridValue(grid.get(), x, z));
        residents->CreateAverageHQGrid(grid.AsOutParam(), nullptr, nullptr);
        hq = _StreetTruncate(_StreetGridValue(grid.get(), x, z));
    }
    SetNumberField("trip_eq", eq);
    SetNumberField("trip_hq", hq);
}

void cVYRMyStreetPell::_UpdateLots(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    Uint32 total = 0;
    Uint32 distress[3] = {0, 0, 0};
    Uint32 wealth[3] = {0, 0, 0};
    cIVYRBuildingOccupant* landmark = nullptr;
    cVYRLotRefList lots;
    if (auto* zones = _StreetSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemZoneDeveloper))
        zones->GetLotsInRect(lots, x1, z1, x2, z2, false);
    for (auto it = lots.rbegin(); it != lots.rend(); ++it)
    {
        cIVYRBuildingOccupant* building = *it ? (*it)->GetBuilding() : nullptr;
        if (!building)
            continue;
        ++total;
        const Uint8 level = (*it)->GetCondition();
        if (level >= 2)
            ++distress[std::min<Uint8>(level, 4) - 2];
        const Uint8 lotWealth = (*it)->GetLevel();
        if (lotWealth >= 1)
            ++wealth[std::min<Uint8>(lotWealth, 3) - 1];
        const cIVYROccupant* occupant = building->GetOccupant();
        if (!landmark && occupant && occupant->IsInGroup(kStreetGroupLandmark))
            landmark = building;
    }
    const Float32 r = 1.0f / (static_cast<Float32>(total) + 0.0001f);
    const auto percent = [r](Uint32 count)
    { return std::trunc(static_cast<Float32>(count) * r * 100.0f); };
    SetNumberField("trip_distress1_p", percent(distress[0]));
    SetNumberField("trip_distress2_p", percent(distress[1]));
    SetNumberField("trip_distress3_p", percent(distress[2]));
    SetNumberField("trip_wealth_low_p", percent(wealth[0]));
    SetNumberField("trip_wealth_med_p", percent(wealth[1]));
    SetNumberField("trip_wealth_high_p", percent(wealth[2]));

    SetNumberField("trip_landmark_nearby", landmark ? 1 : 0);
    cPXString name;
    Float32 funding = 0.0f;
    if (landmark)
    {
        landmark->GetName(name);
        cIVYROccupant* occupant = landmark->GetOccupant();
        auto* budget = _StreetSubsystem<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
        sVYRBudgetItem item;
        if (budget && occupant &&
            budget->FindOccupantBudgetItem(occupant->GetPropertyHolder(),
                                           kStreetLandmarkBudgetProperty, item))
            funding = item.fraction;
    }
    _SetStringField("trip_landmark_name", landmark ? name.c_str() : mEmptyName.c_str());
    SetNumberField("trip_landmark_funding_p", _StreetTruncate(funding * 100.0f));
}

void cVYRMyStreetPell::_UpdateDisasters(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    bool fire = false;
    bool riot = false;
    bool any = false;
    if (auto* layer = _StreetSubsystem<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer))
    {
        const Uint32 count = layer->GetDisasterCount();
        for (Uint32 i = 0; i < count && !(fire && riot); ++i)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            cIVYRDisaster* disaster = layer->GetDisaster(i, x, z);
            if (!disaster || x < x1 || x > x2 || z < z1 || z > z2)
                continue;
            any = true;
            const Uint32 kind = disaster->GetKind();
            riot = riot || kind == kVYRDisasterKindRiot;
            fire = fire || kind == kVYRDisasterKindFire;
        }
    }
    SetNumberField("trip_fire_nearby", fire ? 1 : 0);
    SetNumberField("trip_riot_nearby", riot ? 1 : 0);
    SetNumberField("trip_any_disaster_nearby", any ? 1 : 0);
}
