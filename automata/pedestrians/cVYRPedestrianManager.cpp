/*
 * Sets the ground automata manager up for pedestrians and ties it to the crowd messages. Init runs
 * the base setup, subscribes to crowd reaction events and then applies the tuning, which supplies
 * the population limit and the minimum visible zoom. The limit later gates both the pedestrians
 * made by AddAutomaton and the spawn requests queued for a building. An incoming crowd event
 * travels from DoMessage through _OnCrowdReactionEvent to ReactToCrowdEvent, and the number of
 * pedestrians that reacted goes out again as a result message. Shutdown ends the subscription
 * before the base shuts down.
 */
#include "automata/pedestrians/cVYRPedestrianManager.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kPedManagerExemplarType = 23;
constexpr Uint32 kPedManagerDefaultGroup = 0x4001;
constexpr Uint32 kPedManagerPathKind = 2;
constexpr Uint32 kPedManagerGroupsProperty = 0xe9aee3dc;
constexpr Uint32 kPedManagerCountsProperty = 0xe9aee3dd;

} // namespace

cVYRPedestrianManager::cVYRPedestrianManager()
{
    mExemplarType = kPedManagerExemplarType;
    mDefaultGroup = kPedManagerDefaultGroup;
    mDefaultClassId = kVYRPedestrianCID;
    SetDefaultTransportType(kPedManagerPathKind);
    SetLayerOneClass(0);
    for (const Uint32 layer : {1u, 7u, 8u})
        AddSpawnLayer(layer);
}

cVYRPedestrianManager::~cVYRPedestrianManager() = default;

cIKWUnknown* VYRCreatePedestrianManager()
{
    // The object goes out as its cIVYRAutomataManager base, the same pointer QueryInterface gives
    // for the class id, and no reference is added here.
    return static_cast<cIVYRAutomataManager*>(new cVYRPedestrianManager());
}

bool cVYRPedestrianManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRPedestrianManagerCID)
    {
        *out = static_cast<cIVYRAutomataManager*>(this);
        AddRef();
        return true;
    }
    return cVYRGroundAutomataManager::QueryInterface(iid, out);
}

bool cVYRPedestrianManager::Init()
{
    // A second call returns before AddTarget, so the manager is not subscribed twice.
    if (IsInitialized())
        return true;
    cVYRGroundAutomataManager::Init();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageCrowdReactionEvent);
    ApplyTuning();
    ApplyOptions();
    return true;
}

bool cVYRPedestrianManager::Shutdown()
{
    if (IsInitialized())
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                                 kVYRMessageCrowdReactionEvent);
    cVYRGroundAutomataManager::Shutdown();
    return true;
}

bool cVYRPedestrianManager::AddAutomaton(cIVYRAutomaton* automaton)
{
    // Holds the new pedestrian until the base has dealt with it; this reference is dropped on
    // return. An automaton passed in by the caller skips the limit test here.
    cKWRefPtr<cIVYRAutomaton> made;
    if (!automaton)
    {
        if (GetAutomataCount() >= GetMaxAutomata())
            return false;
        made = new cVYRPedestrian();
        automaton = made.get();
    }
    return cVYRGroundAutomataManager::AddAutomaton(automaton);
}

bool cVYRPedestrianManager::ApplyTuning()
{
    VYRLoadPedestrianTuning();
    const sVYRAutomataTuning& tuning = GetTuning();
    // The tuning count is unsigned and the limit signed: without the cap 0x80000000 would turn
    // negative.
    SetMaxAutomata(static_cast<Sint32>(std::min<Uint32>(tuning.pedestrianLimit, 0x7fffffff)));
    mMinVisibleZoom = tuning.pedestrianMinZoom;
    return true;
}

bool cVYRPedestrianManager::ApplyOptions()
{
    // The settings give no pedestrian count multiplier or zoom level, so nothing changes.
    return true;
}

// Replaces the limit and minimum zoom that ApplyTuning set, and a later ApplyTuning puts the
// tuning's own values back. A tuning count of 250 with a multiplier of 0.25 gives 62.5, which is
// rounded to 63.
void cVYRPedestrianManager::ApplyPedestrianSettings(Float32 countMultiplier, Uint8 zoomLevel)
{
    Float32 limit = static_cast<Float32>(GetTuning().pedestrianLimit) * countMultiplier;
    // A settings file may hold any multiplier: NaN and negatives give none, and SetMaxAutomata
    // clamps the rest to the population ceiling.
    if (std::isnan(limit) || limit < 0.0f)
        limit = 0.0f;
    // 2147483520 is the largest Float32 below 2 to the power 31. From there up, infinity included,
    // the maximum is used directly, because the rounded value might not fit a Sint32.
    SetMaxAutomata(limit >= 2147483520.0f ? 0x7fffffff : static_cast<Sint32>(std::lround(limit)));
    mMinVisibleZoom = static_cast<Uint8>(zoomLevel - 1);
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (view && view->GetZoom() != static_cast<Uint32>(-1))
        UpdateViewBounds();
}

bool cVYRPedestrianManager::CountOccupantGroups(cIVYROccupant* building)
{
    // A null building, a missing property holder or a missing group list queues nothing and still
    // counts as success.
    cIKWPropertyHolder* properties = building ? building->GetPropertyHolder() : nullptr;
    std::vector<Uint32> groups;
    if (!properties || !GetPropertyUint32Array(properties, kPedManagerGroupsProperty, groups))
        return true;
    std::vector<Uint8> counts;
    // The counts run parallel to the groups, and a group without one gets 1: three groups with
    // counts 4 and 2 ask for 4, 2 and 1.
    GetPropertyUint8Array(properties, kPedManagerCountsProperty, counts);
    for (size_t i = 0; i < groups.size() && GetAutomataCount() < GetMaxAutomata(); ++i)
        QueueSpawnRequest(groups[i], building, i < counts.size() ? counts[i] : 1, 0, 2, 2);
    return true;
}

Float32 cVYRPedestrianManager::GetDensityFactor(cIVYROccupant* occupant, Uint32) const
{
    if (!mAttractionOn)
        return 1.0f;
    const Float32 attraction =
        mControllerManager ? mControllerManager->GetTotalAttraction(occupant) : 0.0f;
    // An attraction of 50 gives 1 + 50 x 0.02 = 2, twice the plain density; without a controller
    // manager the factor stays 1.
    return 1.0f + attraction * 0.02f;
}

bool cVYRPedestrianManager::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessageCrowdReactionEvent)
        return _OnCrowdReactionEvent(message);
    return cVYRGroundAutomataManager::DoMessage(message);
}

Uint32 cVYRPedestrianManager::ReactToCrowdEvent(const Float32 (&position)[3], Uint32 reactionKind,
                                                Float32 radius)
{
    Uint32 count = 0;
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : GetAutomata())
    {
        Float32 where[3];
        automaton->GetPosition(where);
        const Float32 d[3] = {where[0] - position[0], where[1] - position[1],
                              where[2] - position[2]};
        // The comparison is strict and negated: an offset of (3, 0, 4) is 5 away and falls outside
        // a radius of 5, and a NaN distance or a radius of 0 selects nobody.
        if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < radius) ||
            automaton->TestFlag(kVYRAutomatonFlagIgnoreAttractors))
            continue;
        cKWRefPtr<cIVYRAutomaton> pedestrian;
        // Only objects that answer the pedestrian class id may be cast down, and one-shots answer
        // it too. The cast relies on QueryInterface having stored a cIVYRAutomaton pointer.
        if (automaton->QueryInterface(kVYRPedestrianCID, pedestrian.AsPPVoid()) &&
            static_cast<cVYRPedestrian*>(pedestrian.get())->React(position, reactionKind))
            ++count;
    }
    return count;
}

bool cVYRPedestrianManager::_OnCrowdReactionEvent(cIKWMessage* message)
{
    cKWRefPtr<cIVYROccupant> occupant;
    // An event that names no occupant has no place to measure from: nobody reacts, and no
    // result is posted.
    if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return true;
    const Uint32 kind = message->GetData1();
    const auto radius = static_cast<Float32>(message->GetData2());
    Float32 position[3];
    occupant->GetPosition(position);
    const Uint32 count = ReactToCrowdEvent(position, kind, radius);
    // The result repeats the event's kind, which lets a listener match the two; a count of 0 is
    // posted as well.
    VYRPostOccupantMessage(kVYRMessageCrowdReactionResult, occupant.get(), kind, count);
    return true;
}
