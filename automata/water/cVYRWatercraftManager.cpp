/*
 * Ties the city's buildings to boats and launches the boats from a per-tick update. Occupant
 * insert and remove calls fill and empty the terminal, berth and launch site tables, while a ferry
 * route message only raises a flag that the next unpaused Update turns into a route sync. Update
 * also sweeps stale reservations and starts the launches before it hands over to the base class.
 * RemoveAutomaton clears a boat's link in these tables before the base drops the boat. The timers
 * and the random pointer are static, so every instance shares them.
 */
#include "automata/water/cVYRWatercraftManager.h"

#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/water/VYRWatercraftKinds.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{

// An occupant with this property is skipped at insertion and at removal alike. It has to answer
// the same both times, or an entry would outlive its building.
constexpr Uint32 kManagerIgnoredProperty = 0x029244db;
constexpr Uint32 kManagerMinZoomProperty = 0x4998c91b;
constexpr Uint32 kManagerExemplarType = 0x19;
constexpr Uint32 kManagerDefaultGroup = 0x4412;
// The groups whose boats belong to a berth, in the order their removal looks.
constexpr Uint32 kManagerBerthBoatGroups[] = {0x4416, 0x4411, 0x440f, 0x440a};

// A null occupant and one without a property holder both count as not having the property, so
// callers can pass either.
bool ManagerHas(cIVYROccupant* occupant, Uint32 property)
{
    const cIKWPropertyHolder* set = occupant ? occupant->GetPropertyHolder() : nullptr;
    return set && set->HasProperty(property);
}

bool ManagerIsBerth(cIVYROccupant* occupant)
{
    return std::any_of(std::begin(kVYRBerthProperties), std::end(kVYRBerthProperties),
                       [occupant](Uint32 property) { return ManagerHas(occupant, property); });
}

} // namespace

Float32 cVYRWatercraftManager::sReservationTimer = 0.0f;
Float32 cVYRWatercraftManager::sFerryLaunchTimer = 0.0f;
// Points into the mRandom of the manager that was initialised last; null before Init and after
// Shutdown.
cPXMersenneTwister* cVYRWatercraftManager::sRandom = nullptr;

cVYRWatercraftManager::cVYRWatercraftManager()
    : mFerryTerminals(100), mLaunchSites(100), mBerths(100)
{
    mExemplarType = kManagerExemplarType;
    mDefaultGroup = kManagerDefaultGroup;
    mDefaultClassId = kVYRWatercraftCID;
}

cVYRWatercraftManager::~cVYRWatercraftManager()
{
    mFreeBoats.clear();
    mBerths.clear();
    mLaunchSites.clear();
    mFerryTerminals.clear();
}

cIKWUnknown* cVYRWatercraftManager::Create()
{
    // The pointer handed out is the cIKWUnknown reached through cIVYRAutomataManager.
    return static_cast<cIVYRAutomataManager*>(new cVYRWatercraftManager());
}

cIKWUnknown* VYRCreateWatercraftManager()
{
    return cVYRWatercraftManager::Create();
}

// Leaves the free boat timer alone, which has a setter of its own.
void cVYRWatercraftManager::ResetTimers()
{
    sReservationTimer = 0.0f;
    sFerryLaunchTimer = 0.0f;
}

bool cVYRWatercraftManager::QueryInterface(Uint32 iid, void** out)
{
    // This id yields the concrete class, so the caller must receive it as a cVYRWatercraftManager
    // pointer. The base answers for the other ids.
    if (iid != kVYRWatercraftManagerCID)
        return cVYRAutomataManager::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

bool cVYRWatercraftManager::Init()
{
    if (mInitialized)
        return true;
    cVYRAutomataManager::Init();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageFerryRoutesChanged);
    sRandom = &mRandom;
    // A starting limit only: ApplyTuning follows and replaces it with the tuned one, so the two
    // calls must keep this order.
    SetMaxAutomata(static_cast<Sint32>(kAutomatonLimit));
    ApplyTuning();
    return true;
}

bool cVYRWatercraftManager::Shutdown()
{
    if (!mInitialized)
        return true;
    // Taken off the server before the tables go, so no route message is directed here for a
    // manager that is shutting down.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageFerryRoutesChanged);
    _ClearTables();
    cVYRAutomataManager::Shutdown();
    sRandom = nullptr;
    return true;
}

void cVYRWatercraftManager::_ClearTables()
{
    // Taken out first: releasing a boat may call back into the manager.
    cTerminals terminals;
    // After the swap a callback finds the member tables empty and cannot disturb an iteration. The
    // references drop when the locals go out of scope, in reverse order of declaration: free boats
    // first, terminals last.
    terminals.swap(mFerryTerminals);
    cBerths berths;
    berths.swap(mBerths);
    cLaunchSites sites;
    sites.swap(mLaunchSites);
    std::vector<cKWRefPtr<cVYRWatercraft>> boats;
    boats.swap(mFreeBoats);
}

bool cVYRWatercraftManager::ApplyTuning()
{
    // Done before the exemplar is looked up, so the limit applies even when that resource is
    // missing; then only the zoom keeps its former value.
    SetMaxAutomata(static_cast<Sint32>(GetTuning().watercraftLimit));
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key{kKWExemplarType, kVYRAutomataTuningGroup,
                                    kVYRAutomataTuningInstance};
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return true;
    // Given counting from 1: an absent property leaves 0.
    Uint8 zoom = 1;
    // A stored 3 becomes a zoom index of 2. The start value of 1 stands for an absent property and
    // ends as 0.
    GetPropertyUint8(exemplar->GetPropertySet(), kManagerMinZoomProperty, zoom);
    mMinVisibleZoom = static_cast<Uint8>(zoom - 1);
    return true;
}

// ---- The boats

bool cVYRWatercraftManager::AddAutomaton(cIVYRAutomaton* automaton)
{
    if (automaton)
        return cVYRAutomataManager::AddAutomaton(automaton);
    cKWRefPtr<cIVYRAutomaton> made(static_cast<cIVYRAutomaton*>(new cVYRWatercraft()));
    return cVYRAutomataManager::AddAutomaton(made.get());
}

// Tries the places that can hold the boat in turn: a route slot for a ferry, a berth for a boat of
// the listed groups, and the free list if neither search found it. An automaton that is no
// watercraft goes straight to the base.
bool cVYRWatercraftManager::RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately)
{
    cVYRWatercraft* boat = VYRWatercraftOf(automaton);
    const auto unlinkSlot = [this, boat]()
    {
        // The search ends at the first match, and only the ferry reference is cleared. The slot
        // keeps its route and its start end for the next ferry.
        for (auto& [lot, terminal] : mFerryTerminals)
            for (sVYRFerryRouteSlot& slot : terminal.routes)
                if (slot.ferry.get() == boat)
                {
                    slot.ferry.Reset();
                    return true;
                }
        return false;
    };
    const auto unlinkBerth = [this, boat]()
    {
        // The berth entry stays in the table with an empty boat, because the building itself is
        // still there.
        for (auto& [building, berth] : mBerths)
            if (berth.boat.get() == boat)
            {
                berth.boat.Reset();
                return true;
            }
        return false;
    };
    const auto isBerthBoat = [boat]()
    {
        return std::any_of(std::begin(kManagerBerthBoatGroups), std::end(kManagerBerthBoatGroups),
                           [boat](Uint32 group) { return boat->IsInGroup(group); });
    };
    // Towable boats launched while the player drives sit in the free list too: they leave it
    // like the others, or they would hold a launch slot for ever.
    if (boat && !(boat->IsFerry() && unlinkSlot()) && !(isBerthBoat() && unlinkBerth()))
    {
        // The boat may be missing here too, for example a ferry whose terminal entry is already
        // gone. The test against end is needed because erasing the end iterator is undefined.
        const auto it = std::find_if(mFreeBoats.begin(), mFreeBoats.end(),
                                     [boat](const auto& held) { return held.get() == boat; });
        if (it != mFreeBoats.end())
            mFreeBoats.erase(it);
    }
    return cVYRAutomataManager::RemoveAutomaton(automaton, immediately);
}

// Scans every slot of every terminal. A null boat gives false, even though empty slots hold null
// as well.
bool cVYRWatercraftManager::ServesFerryRoute(const cVYRWatercraft* boat) const
{
    for (const auto& [lot, terminal] : mFerryTerminals)
        for (const sVYRFerryRouteSlot& slot : terminal.routes)
            if (boat && slot.ferry.get() == boat)
                return true;
    return false;
}

// Frees places whose holder was unlinked without releasing them. A ferry removed while it holds a
// berth no longer serves a slot, so the next sweep drops it; until then the reference keeps the
// boat object alive and the place taken.
void cVYRWatercraftManager::_SweepReservations()
{
    for (auto& [lot, terminal] : mFerryTerminals)
    {
        if (!ServesFerryRoute(terminal.berthHolder.get()))
            terminal.berthHolder.Reset();
        if (!ServesFerryRoute(terminal.queueHolder.get()))
            terminal.queueHolder.Reset();
    }
}

bool cVYRWatercraftManager::Update(Uint32 tickA, Float32 tickB)
{
    // Runs before the pause test, so the speed factor is refreshed while paused as well. The
    // timers, the launches and the route sync all stand still during a pause.
    ComputeSpeedFactor();
    if (IsSimulationPaused())
        return cVYRAutomataManager::Update(tickA, tickB);
    if (sReservationTimer >= kReservationSweepMs)
    {
        sReservationTimer = 0.0f;
        _SweepReservations();
    }
    else
        sReservationTimer += tickB;
    if (!IsDriveToolActive())
        _ResolvePathConflicts();
    _LaunchFreeBoat(tickB);
    if (mFerryDataChanged)
    {
        // Cleared before the sync, so that a route message arriving during it raises the flag
        // again and is handled on the next tick.
        mFerryDataChanged = false;
        _SyncFerryRoutes();
    }
    // The tick that fires adds no time of its own. With ticks of 1000 ms, 35 updates bring the
    // timer to 35000 and the 36th launches.
    if (sFerryLaunchTimer >= kFerryLaunchMs)
    {
        // Reset even while the player drives. A launch skipped for that reason waits a full
        // interval instead of coming the moment driving ends.
        sFerryLaunchTimer = 0.0f;
        if (!IsDriveToolActive())
            _LaunchFerries();
    }
    else
        sFerryLaunchTimer += tickB;
    _LaunchBerthBoats();
    return cVYRAutomataManager::Update(tickA, tickB);
}

// The special property wins when a building has both. A null building has neither and gets the
// default group.
Uint32 cVYRWatercraftManager::ChooseBerthBoatGroup(cIVYROccupant* building)
{
    if (ManagerHas(building, kVYRBerthSpecialProperty))
        return kVYRBerthBoatGroupSpecial;
    return ManagerHas(building, kVYRBerthLargeProperty) ? kVYRBerthBoatGroupLarge
                                                        : kVYRBerthBoatGroupDefault;
}

// ---- Messages and the city's buildings

bool cVYRWatercraftManager::DoMessage(cIKWMessage* message)
{
    bool handled = false;
    if (message && message->GetType() == kVYRMessageFerryRoutesChanged)
    {
        // Only noted here: several messages between two updates cost a single sync.
        mFerryDataChanged = true;
        handled = true;
    }
    // The base call stands first in the expression, so the base sees the message even when it was
    // handled above.
    return cVYRAutomataManager::DoMessage(message) || handled;
}

bool cVYRWatercraftManager::OnOccupantInserted(cIVYROccupant* occupant)
{
    const bool result = cVYRAutomataManager::OnOccupantInserted(occupant);
    // The completion message comes here too, without the base's test for ignored occupants.
    if (occupant && !ManagerHas(occupant, kManagerIgnoredProperty))
        _OnOccupantInserted(occupant);
    return result;
}

bool cVYRWatercraftManager::OnOccupantRemoved(cIVYROccupant* occupant)
{
    const bool result = cVYRAutomataManager::OnOccupantRemoved(occupant);
    if (occupant && !ManagerHas(occupant, kManagerIgnoredProperty))
        _OnOccupantRemoved(occupant);
    return result;
}

cIVYRLot* cVYRWatercraftManager::_LotAt(cIVYROccupant* occupant) const
{
    if (!occupant)
        return nullptr;
    Float32 position[3];
    occupant->GetPosition(position);
    return _LotAtPoint(position);
}

cIVYRLot* cVYRWatercraftManager::_LotAtPoint(const Float32 (&position)[3]) const
{
    const cIVYRCity* city = VYRGetCity();
    const auto* lots =
        city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    if (!lots)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    // Cells lie in the ground plane, so the height in position[1] plays no part.
    city->WorldToCell(position[0], position[2], x, z);
    return lots->GetLot(x, z, false);
}

sVYRWatercraftTerminal* cVYRWatercraftManager::_FindTerminal(cIVYRLot* lot)
{
    if (!lot)
        return nullptr;
    const auto it = mFerryTerminals.find(lot);
    return it == mFerryTerminals.end() ? nullptr : &it->second;
}

// The three tests are independent, so one building may enter several tables. An entry that exists
// already is left untouched, which makes a second report of the same building harmless to its
// routes and boat.
void cVYRWatercraftManager::_OnOccupantInserted(cIVYROccupant* occupant)
{
    if (ManagerHas(occupant, kVYRFerryTerminalProperty))
    {
        // Filled only to learn whether a dock point can be found; neither value is stored.
        Float32 position[3];
        Float32 heading[3];
        cIVYRLot* lot = _LotAt(occupant);
        if (lot && !mFerryTerminals.count(lot) && _GetDockPoint(occupant, position, heading, 0))
        {
            sVYRWatercraftTerminal& terminal = mFerryTerminals[lot];
            terminal.lot = lot;
            terminal.building = occupant;
        }
    }
    if (ManagerIsBerth(occupant) && !mBerths.count(occupant))
        mBerths[occupant].building = occupant;
    if (ManagerHas(occupant, kVYRLaunchSiteProperty))
        if (cIVYRLot* lot = _LotAt(occupant); lot && !mLaunchSites.count(lot))
        {
            sVYRLaunchSite& site = mLaunchSites[lot];
            site.lot = lot;
            site.building = occupant;
        }
}

void cVYRWatercraftManager::_OnOccupantRemoved(cIVYROccupant* occupant)
{
    // Found by the stored building, not by the lot under it, so the removal does not depend on a
    // lot lookup still working.
    const auto terminal = std::find_if(mFerryTerminals.begin(), mFerryTerminals.end(),
                                       [occupant](const auto& entry)
                                       { return entry.second.building.get() == occupant; });
    if (terminal != mFerryTerminals.end())
    {
        // Out of the table before the ferries hear it: their removal looks for their slots.
        sVYRWatercraftTerminal gone = std::move(terminal->second);
        mFerryTerminals.erase(terminal);
        for (sVYRFerryRouteSlot& slot : gone.routes)
            if (slot.ferry)
                slot.ferry->PushState(kVYRWatercraftStateRemove, nullptr, -1.0f, false, 0, 0,
                                      nullptr);
        return;
    }
    if (ManagerIsBerth(occupant))
        if (const auto berth = mBerths.find(occupant); berth != mBerths.end())
        {
            // A copy, not a reference into the entry: it keeps the boat alive and reachable after
            // the erase on the next line.
            const cKWRefPtr<cVYRWatercraft> boat = berth->second.boat;
            mBerths.erase(berth);
            if (boat)
                boat->PushState(kVYRWatercraftStateRemove, nullptr, -1.0f, false, 0, 0, nullptr);
        }
    if (ManagerHas(occupant, kVYRLaunchSiteProperty))
    {
        const auto site = std::find_if(mLaunchSites.begin(), mLaunchSites.end(),
                                       [occupant](const auto& entry)
                                       { return entry.second.building.get() == occupant; });
        if (site != mLaunchSites.end())
            mLaunchSites.erase(site);
    }
}
