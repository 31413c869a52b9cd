#include "automata/ground/cVYRVehicleManager.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "render/cIVYRLightingManager.h"
#include "resdb/KWPropertyFunctions.h"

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

} // namespace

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
    for (const Uint32 kind : kTrafficKinds)
        AddSpawnLayer(kind);
}

cVYRVehicleManager::~cVYRVehicleManager() = default;

bool cVYRVehicleManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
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
    if (IsInitialized())
        return true;
    cVYRGroundAutomataManager::Init();
    _RegisterVehicleMessages(true);
    ApplyTuning();
    // Waits for app/: the settings' vehicle count multiplier and zoom level (ApplyOptions).
    return true;
}

bool cVYRVehicleManager::Shutdown()
{
    if (!IsInitialized())
        return true;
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
    SetMaxAutomata(
        static_cast<Sint32>(std::min<Uint32>(GetTuning().vehicleLimit, kVehicleCeiling)));
    mMinVisibleZoom = GetTuning().vehicleMinZoom;
    return true;
}

void cVYRVehicleManager::ApplyVehicleLimit(Float32 multiplier)
{
    SetMaxAutomata(VYRVehicleLimit(GetTuning().vehicleLimit, multiplier));
}

bool cVYRVehicleManager::Update(Uint32 tickA, Float32 dt)
{
    const bool result = cVYRGroundAutomataManager::Update(tickA, dt);
    UpdateFollowCamera(static_cast<Uint32>(std::max(dt, 0.0f)));
    return result;
}

void cVYRVehicleManager::SetAllLights(bool on, bool delayed)
{
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : GetAutomata())
    {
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
            // Waits for advisors/: the 24-hour clock's mode decides the lights at once.
            break;
        case kMessageBuildingCompletionChange:
        {
            cIVYROccupant* building = nullptr;
            if (message->GetObject(2, kVYROccupantIID, reinterpret_cast<void**>(&building)) &&
                building)
            {
                RequestBuildingVehicles(building, message->GetData1());
                building->Release();
            }
            break;
        }
        case kMessageExemplarChanged:
            // Waits for automata/managers/: the tuning reload and every manager's ApplyTuning.
            break;
        case kMessageFundsChanged:
            // Waits for simulation/: the service buildings of the residential simulator and
            // the budget's line items enable "ambulance_out" and the bus controllers.
            break;
        default:
            break;
    }
    return cVYRGroundAutomataManager::DoMessage(message);
}
