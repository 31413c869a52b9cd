/*
 * Keeps the population of automata: creates, places, limits and removes them, tracks them by
 * group, counts occupant groups and saves the lot. The list mAutomata owns one reference per
 * automaton and mAutomataCount has to change with it; a tracked group's set owns another.
 * CreateAutomaton hands over an unlisted object, AddAutomaton lists and places it, and
 * RemoveAutomaton either starts a fade or undoes those steps at once. After a load, ReadBody just
 * fills the list, and OnPostCityInit must follow to initialise the automata and recount stale
 * counters.
 */
#include "automata/managers/cVYRAutomataManager.h"

#include "automata/VYRAutomataRecordCounts.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewFilterMessage.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{

// Written with each save. Versions below 5 have no counters, version 5 has counters that are
// recounted, version 6 counters are used as read, and a higher version is refused.
constexpr Uint16 kPopulationVersion = 6;
constexpr Sint32 kPopulationCeiling = 5000;
// Passes the limit in CreateAutomaton and is spared when SetMaxAutomata withdraws automata.
constexpr Uint8 kPriorityKept = 255;
constexpr Uint8 kPrioritySituation = 254;
// The groups the landfill developer counts.
constexpr Uint32 kLandfillGroupA = 0x1402;
constexpr Uint32 kLandfillGroupB = 0x1406;
// Lets CreateAutomaton go past the limit when nothing could be evicted.
constexpr Uint32 kFlagCreateAnyway = 0x80;
// Keeps an automaton in the city when SetMaxAutomata lowers the limit, whatever its priority.
constexpr Uint32 kFlagKeptWhenLimited = 0x200000;
// Saved like the others, but dropped by OnPostCityInit after a load.
constexpr Uint32 kFlagDiscardOnLoad = 0x8000;
constexpr Uint32 kOccupantTypeTransit = 0xc772bf98;
constexpr Uint32 kTransitOccupantIID = 0xa821ef94;
// Shown, in the city and rendered, in the occupant's flag byte.
constexpr Uint8 kPopulationShownBit = 0x4;
constexpr Uint8 kPopulationInCityBit = 0x1;
constexpr Uint8 kPopulationRenderedBit = 0x2;

// False for a null automaton and for one without an occupant, so callers need no check of their
// own.
bool PopulationInGroup(cIVYRAutomaton* automaton, Uint32 group)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    return occupant && occupant->IsInGroup(group);
}

// A completed building counts towards its groups.
bool PopulationIsCompleteBuilding(cIVYROccupant* occupant)
{
    // The type test comes first, so other occupants are turned away without an interface query. A
    // building at 0.99 completion does not count yet.
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return false;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    return occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) && building &&
           building->GetCompletion() >= 1.0f;
}

// Passes the occupants of any counted group; lives on the stack of the recount.
class cPopulationCountedFilter final : public cIVYROccupantFilter
{
public:
    // Keeps a reference to the caller's map, so the map must outlive the filter and must not gain
    // or lose groups during the query.
    explicit cPopulationCountedFilter(const std::unordered_map<Uint32, Uint32>& counters)
        : mCounters(counters)
    {
    }
    // Reference counting does nothing here, since the object lives on the stack; nobody may keep
    // the filter once the query has returned.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        return occupant &&
               std::any_of(mCounters.begin(), mCounters.end(),
                           [occupant](const auto& c) { return occupant->IsInGroup(c.first); });
    }
    bool IsOccupantTypeIncluded(Uint32) override { return true; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return true; }

private:
    const std::unordered_map<Uint32, Uint32>& mCounters;
};

} // namespace

// ---- Creation

cIVYRAutomaton*
cVYRAutomataManager::CreateAutomaton(Uint32 group, Uint32 flags, const cKWPersistResourceKey& key,
                                     const sVYRAutomatonTemplateRecord* automatonTemplate,
                                     Uint8 priority)
{
    // A group the situations still need more of is kept before ordinary traffic.
    if (priority < kPriorityKept)
    {
        const cIVYRCity* city = VYRGetCity();
        const auto* situations =
            city ? static_cast<const cIVYRCitySituationManager*>(
                       city->GetSubsystem(kVYRSubsystemCitySituationManager))
                 : nullptr;
        // Raises the priority to 254 while fewer offers exist than the quota asks for. This comes
        // before the visibility test, so such a group is created even when it was asked for with
        // priority 0.
        if (situations && situations->IsSourceKind(group) &&
            situations->GetOfferCount() < sTuning.situationQuota)
            priority = kPrioritySituation;
    }
    // Priority 0 is refused while automata are hidden; anything higher is still created and
    // AddAutomaton sets its visibility.
    if (priority == 0 && !mAutomataVisible)
        return nullptr;
    // The order matters: over the limit, an eviction is tried first, even for a request that the
    // flag or priority 255 would admit anyway.
    if (mAutomataCount > mMaxAutomata && !EvictForPriority(priority) &&
        (flags & kFlagCreateAnyway) == 0 && priority != kPriorityKept)
        return nullptr;
    // A template passed in wins, then the one the key names, then a choice by group.
    if (!automatonTemplate)
        automatonTemplate =
            key.instance != 0 ? FindTemplateByKey(key) : ChooseTemplate(group, 0, -1, -1);
    // The template's own group may differ from the requested one. If the script system has no
    // record for it, the default group's record is used, and the default class if that gives no
    // class id.
    const Uint32 groupId = automatonTemplate ? automatonTemplate->mOccupantGroupId : group;
    cVYROccupantGroup* record =
        mScriptSystem ? mScriptSystem->FindOccupantGroupById(groupId) : nullptr;
    if (!record && mScriptSystem)
        record = mScriptSystem->FindOccupantGroupById(mDefaultGroup);
    const Uint32 classId = record && record->GetClassId() ? record->GetClassId() : mDefaultClassId;
    cIKWCOM* com = KWGetCOM();
    cIVYRAutomaton* automaton = nullptr;
    // The new object carries one reference that belongs to the caller of this method;
    // CreateAndAddAutomaton gives it up after listing the automaton.
    if (!com ||
        !com->GetClassObject(classId, kVYRAutomatonIID, reinterpret_cast<void**>(&automaton)) ||
        !automaton)
        return nullptr;
    automaton->SetPriority(priority);
    automaton->SetFlag(flags, true);
    if (automatonTemplate && automatonTemplate->mSetsFlag100000)
        automaton->SetFlag(0x100000, true);
    // A key given by the caller wins over the template's key, so a particular model can be asked
    // for.
    automaton->SetModelKey(key.instance != 0 || !automatonTemplate ? key
                                                                   : automatonTemplate->mKey);
    cIVYROccupant* occupant = automaton->GetOccupant();
    cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    // With a template, the occupant inherits the exemplar's properties, but the groups are written
    // to its own holder. Without one, the groups come from the script record.
    if (properties && automatonTemplate)
    {
        cKWRefPtr<cIKWInheritingPropertyHolder> inheriting;
        if (properties->QueryInterface(kKWInheritingPropertyHolderIID, inheriting.AsPPVoid()))
            inheriting->SetParent(automatonTemplate->mExemplar.get());
        // Cuts the count to the size of the fixed array, so a record claiming more groups is not
        // read past its end.
        const Uint8 count = std::min<Uint8>(automatonTemplate->mGroupCount,
                                            sVYRAutomatonTemplateRecord::kMaxGroups);
        cKWVariant groups;
        groups.SetUint32Array(automatonTemplate->mGroups, count);
        properties->AddPropertyValue(kVYROccupantGroupsProperty, &groups, false);
    }
    else if (properties && record)
    {
        const std::vector<Uint32>& ids = record->GetGroupIdList();
        cKWVariant groups;
        groups.SetUint32Array(ids.data(), static_cast<Uint32>(ids.size()));
        properties->AddPropertyValue(kVYROccupantGroupsProperty, &groups, false);
    }
    automaton->ApplyTemplate(record);
    // The first fade takes no time and makes the automaton transparent; the second brings it up
    // over the tuned time. Without the first there would be no defined starting point for the fade
    // in.
    automaton->StartFade(0.0f, 0.0f);
    automaton->StartFade(1.0f, sTuning.fadeSeconds);
    return automaton;
}

cIVYRAutomaton* cVYRAutomataManager::CreateAndAddAutomaton(
    Uint32 group, const Float32 (&position)[3], Uint32 flags, const cKWPersistResourceKey& key,
    cIKWMessageTarget* listener, Uint8 priority, const Float32* direction)
{
    cIVYRAutomaton* automaton = CreateAutomaton(group, flags, key, nullptr, priority);
    if (!automaton)
        return nullptr;
    // Attached before AddAutomaton, which runs Init and places the automaton.
    if (listener)
        automaton->AddListener(listener);
    automaton->SetPosition(position);
    if (direction)
        automaton->SetDirection({direction[0], direction[1], direction[2]});
    AddAutomaton(automaton);
    // Drops the creation reference, as the list now holds its own. The pointer returned is
    // therefore borrowed and lasts while something else keeps the automaton.
    automaton->Release();
    return automaton;
}

cIVYRAutomataManager* cVYRAutomataManager::FindAutomataManagerForGroup(Uint32 group)
{
    // The manager of the group may be another than this one, so the request goes through the city
    // lookup; a missing manager is logged and comes back as null.
    cIVYRAutomataManager* manager = VYRGetAutomataManagerForGroup(VYRGetCity(), group);
    if (!manager)
        KWLogError("Couldn't find automata manager for group 0x%4x!  (No automata exemplar "
                   "instances exist for that automata group?)",
                   group);
    return manager;
}

cIVYRAutomaton*
cVYRAutomataManager::CreateAutomatonForGroup(Uint32 group, const Float32 (&position)[3],
                                             Uint32 flags, const cKWPersistResourceKey& key,
                                             cIKWMessageTarget* listener, Uint8 priority)
{
    cIVYRAutomataManager* manager = FindAutomataManagerForGroup(group);
    // Passes no direction, so the automaton keeps the one it was created with.
    return manager ? manager->CreateAndAddAutomaton(group, position, flags, key, listener, priority,
                                                    nullptr)
                   : nullptr;
}

// ---- Adding and removing

bool cVYRAutomataManager::AddAutomaton(cIVYRAutomaton* automaton)
{
    if (!automaton)
        return true;
    // Runs before the automaton enters the list or a group set, so whoever finds it there finds it
    // initialised.
    automaton->Init();
    mAutomata.emplace_back(automaton);
    ++mAutomataCount;
    // A set takes a reference just when the insert is new, so an automaton already in the set is
    // not retained twice.
    for (auto& [group, members] : mTrackedGroups)
        if (PopulationInGroup(automaton, group) && members.insert(automaton).second)
            automaton->AddRef();
    // The result is ignored on purpose of the flow: an automaton that cannot be placed now stays
    // listed and counted.
    PlaceAutomaton(automaton);
    // Needs both the manager's switch and the current view filter to agree.
    automaton->SetVisible(mAutomataVisible && VYRViewFilterShows(VYRGetCurrentViewFilter().get(),
                                                                 automaton->GetOccupant()));
    return true;
}

bool cVYRAutomataManager::PlaceAutomaton(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    // Does nothing for an occupant not marked as shown or already in the city, so a repeated call
    // does not insert it twice.
    if (!occupant || !occupant->TestFlags(kPopulationShownBit) ||
        occupant->TestFlags(kPopulationInCityBit))
        return false;
    // The city comes first and rendering second; if the city refuses, rendering is not touched.
    // WithdrawAutomaton undoes the two in reverse.
    if (!automaton->SetInCity(true))
        return false;
    if (!occupant->TestFlags(kPopulationRenderedBit))
        automaton->SetRendered(true);
    return true;
}

void cVYRAutomataManager::WithdrawAutomaton(cIVYRAutomaton* automaton)
{
    cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
    if (!occupant)
        return;
    // Each flag is checked by itself, so an automaton that is half placed, or not placed at all,
    // is handled too.
    if (occupant->TestFlags(kPopulationRenderedBit))
        automaton->SetRendered(false);
    if (occupant->TestFlags(kPopulationInCityBit))
        automaton->SetInCity(false);
}

void cVYRAutomataManager::_UnlinkAutomaton(cIVYRAutomaton* automaton)
{
    // Compares by pointer over the whole list, so the cost grows with the population.
    const auto it = std::find_if(mAutomata.begin(), mAutomata.end(),
                                 [automaton](const auto& held) { return held.get() == automaton; });
    if (it == mAutomata.end())
        return;
    // The caller still holds the automaton until it is done with it.
    automaton->AddRef();
    // Erasing drops the list's reference, which may be the last one; the AddRef above passes an
    // equal one to the caller, who must release it.
    mAutomata.erase(it);
    --mAutomataCount;
}

bool cVYRAutomataManager::RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately)
{
    if (!automaton)
        return true;
    // The gentle way sends event 2, marks the automaton and fades it out. It stays listed, counted
    // and in its group sets; taking it out needs a call with immediately set.
    if (!immediately)
    {
        automaton->SendEvent(2, 0);
        automaton->SetRemoving(true);
        automaton->StartFade(0.0f, sTuning.fadeSeconds);
        // The effects finish as the automaton fades.
        if (auto* base = dynamic_cast<cVYRAutomatonBase*>(automaton))
            base->GetEffects().StopAll(1);
        return true;
    }
    // Held across the steps, also when it is not in the list.
    cKWRefPtr<cIVYRAutomaton> keep(automaton);
    automaton->SendEvent(3, 0);
    automaton->SetRemoving(true);
    // Each set that held the automaton gives back the reference it took on insertion.
    for (auto& [group, members] : mTrackedGroups)
        if (members.erase(automaton) != 0)
            automaton->Release();
    // Remembered because an unlisted automaton is still withdrawn and shut down, but has no list
    // reference to give back.
    const bool listed =
        std::any_of(mAutomata.begin(), mAutomata.end(),
                    [automaton](const auto& held) { return held.get() == automaton; });
    if (listed)
    {
        _UnlinkAutomaton(automaton);
        // The list's reference, taken over by the unlink.
        automaton->Release();
    }
    // Ends the camera's hold on an automaton that is about to leave the city.
    if (sFollowedAutomaton == automaton)
        SetFollowedAutomaton(nullptr);
    // Out of the city before Shutdown, so the city does not draw or find an automaton that has
    // been shut down.
    WithdrawAutomaton(automaton);
    automaton->Shutdown();
    return true;
}

bool cVYRAutomataManager::RemoveAllAutomata()
{
    // The sets go first; the list still holds the automata, so these releases do not take away its
    // objects.
    for (auto& [group, members] : mTrackedGroups)
        ReleaseAutomatonSet(members);
    mTrackedGroups.clear();
    std::list<cKWRefPtr<cIVYRAutomaton>> automata;
    // Works on a local list, so a call back into the manager during Shutdown finds an empty
    // population and cannot disturb the loop. The local references keep the automata alive until
    // the method returns.
    automata.swap(mAutomata);
    mAutomataCount = 0;
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : automata)
    {
        WithdrawAutomaton(automaton.get());
        if (sFollowedAutomaton == automaton.get())
            SetFollowedAutomaton(nullptr);
        automaton->Shutdown();
    }
    return true;
}

// ---- Limits

void cVYRAutomataManager::SetMaxAutomata(Sint32 count)
{
    // Clamping before the cast keeps a negative count from turning into a huge one: -1 gives 0,
    // and 6000 gives 5000.
    const Uint32 limit = static_cast<Uint32>(std::clamp(count, 0, kPopulationCeiling));
    if (limit == mMaxAutomata)
        return;
    // Withdrawn automata stay listed: the count does not change, so one pass is the walk.
    if (mAutomataCount > limit)
        for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
            if (!automaton->TestFlag(kFlagKeptWhenLimited) &&
                automaton->GetPriority() != kPriorityKept)
                WithdrawAutomaton(automaton.get());
    mMaxAutomata = limit;
    // Room for evictions above the soft limit, rounded down: 100 gives 125 and 101 gives 126.
    mHardLimit = static_cast<Uint32>(static_cast<Float64>(limit) * 1.25);
}

bool cVYRAutomataManager::EvictForPriority(Uint8 priority)
{
    // From the hard limit on, nothing more is traded. With limits of 100 and 125, a newcomer may
    // still displace an automaton at 110 listed but not at 125. Priority 0 can outrank nobody.
    if (mAutomataCount >= mHardLimit || priority == 0)
        return false;
    // Takes the first automaton in list order with a lower priority, not the lowest of all. An
    // equal priority is not displaced.
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        if (automaton->GetPriority() < priority)
        {
            automaton->Dismiss(false);
            // Returns straight after the dismissal, so the loop does not go on over a list that
            // the call may have changed.
            return true;
        }
    return false;
}

// ---- Groups

bool cVYRAutomataManager::TrackGroup(Uint32 group, bool track)
{
    // A group this manager does not have is accepted without being tracked.
    if (!HasGroup(group))
        return true;
    const auto it = mTrackedGroups.find(group);
    if (!track)
    {
        // The references are given back before the entry goes, because the set holds plain
        // pointers that release nothing themselves.
        if (it != mTrackedGroups.end())
        {
            ReleaseAutomatonSet(it->second);
            mTrackedGroups.erase(it);
        }
        return true;
    }
    // Already tracked, so the set and its references stay as they are.
    if (it != mTrackedGroups.end())
        return true;
    // Starts with the automata listed now; later ones come in through AddAutomaton or
    // AddToTrackedGroups.
    std::set<cIVYRAutomaton*>& members = mTrackedGroups[group];
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        if (PopulationInGroup(automaton.get(), group) && members.insert(automaton.get()).second)
            automaton->AddRef();
    return true;
}

bool cVYRAutomataManager::AddToTrackedGroups(cIVYRAutomaton* automaton)
{
    // For an automaton whose groups have grown since it was added. It enters the new sets but is
    // not taken out of a set whose group it has left.
    for (auto& [group, members] : mTrackedGroups)
        if (PopulationInGroup(automaton, group) && members.insert(automaton).second)
            automaton->AddRef();
    return true;
}

bool cVYRAutomataManager::GetAutomataInGroup(Uint32 group, std::set<cIVYRAutomaton*>& automata)
{
    // Skips automata marked for removal and takes a reference for each new entry, so the caller
    // must empty the set through ReleaseAutomatonSet. Entries that were already there get no
    // second reference.
    const auto add = [&](cIVYRAutomaton* automaton)
    {
        if (!automaton->TestFlag(kVYRAutomatonFlagRemove) && PopulationInGroup(automaton, group) &&
            automata.insert(automaton).second)
            automaton->AddRef();
    };
    // A tracked group needs just its own set; otherwise the whole list is searched.
    if (const auto it = mTrackedGroups.find(group); it != mTrackedGroups.end())
        for (cIVYRAutomaton* automaton : it->second)
            add(automaton);
    else
        for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
            add(automaton.get());
    // Speaks for the whole set, so entries the caller put in beforehand also make it true.
    return !automata.empty();
}

void cVYRAutomataManager::ReleaseAutomatonSet(std::set<cIVYRAutomaton*>& automata)
{
    // Empties the caller's set first, so anything run by a Release sees no pointer that may
    // already be gone.
    std::set<cIVYRAutomaton*> members;
    members.swap(automata);
    for (cIVYRAutomaton* automaton : members)
        automaton->Release();
}

cIVYRAutomaton* cVYRAutomataManager::FindNearestAutomaton(cIVYRAutomaton* automaton,
                                                          Float32 maxGap) const
{
    if (!automaton)
        return nullptr;
    Float32 here[3];
    automaton->GetPosition(here);
    cIVYRAutomaton* nearest = nullptr;
    // Has no meaning until a first candidate is found, hence the null test next to the comparison
    // below.
    Float32 nearestGap = 0.0f;
    for (const cKWRefPtr<cIVYRAutomaton>& other : mAutomata)
    {
        if (other.get() == automaton || !automaton->CanCollideWith(other.get()))
            continue;
        Float32 there[3];
        other->GetPosition(there);
        const Float32 dx = there[0] - here[0];
        const Float32 dy = there[1] - here[1];
        const Float32 dz = there[2] - here[2];
        // Gap between the two bounding spheres: centres 10 apart with radii 2 and 3 give 5.
        // Overlapping spheres give a negative gap, which counts as nearer still.
        const Float32 gap =
            std::sqrt(dx * dx + dy * dy + dz * dz) - automaton->GetRadius() - other->GetRadius();
        // With equal gaps the later one in the list wins. The pointer returned carries no
        // reference.
        if (gap <= maxGap && (!nearest || gap <= nearestGap))
        {
            nearest = other.get();
            nearestGap = gap;
        }
    }
    return nearest;
}

// ---- Locations and queries

bool cVYRAutomataManager::GetLocationPosition(const cVYRAutomatonLocation& where,
                                              Float32 (&position)[3]) const
{
    switch (where.kind)
    {
        // An empty occupant gives no position and leaves the output untouched.
        case cVYRAutomatonLocation::kOccupant:
            if (!where.occupant)
                return false;
            where.occupant->GetPosition(position);
            return true;
        case cVYRAutomatonLocation::kPoint:
            position[0] = where.x;
            position[1] = where.y;
            position[2] = where.z;
            return true;
        case cVYRAutomatonLocation::kCell:
        case cVYRAutomatonLocation::kCellRect:
        {
            const cIVYRCity* city = VYRGetCity();
            if (!city)
                return false;
            // A single cell uses its own coordinates for both corners, so the average below gives
            // that cell's point; a rectangle gives the middle between its corner cells.
            const Sint32 x1 = where.kind == cVYRAutomatonLocation::kCell ? where.cells[0]
                                                                          : where.cells[2];
            const Sint32 z1 = where.kind == cVYRAutomatonLocation::kCell ? where.cells[1]
                                                                          : where.cells[3];
            Float32 a[2] = {};
            Float32 b[2] = {};
            city->CellToWorld(where.cells[0], where.cells[1], a[0], a[1]);
            city->CellToWorld(x1, z1, b[0], b[1]);
            position[0] = (a[0] + b[0]) * 0.5f;
            position[2] = (a[1] + b[1]) * 0.5f;
            // Takes the manager's own map if it has one and the city's otherwise; the height is 0
            // when neither exists.
            const cIVYRTrafficNetworkMap* map =
                mTrafficNetworkMap ? mTrafficNetworkMap.get()
                                   : static_cast<cIVYRTrafficNetworkMap*>(
                                         city->GetTrafficNetworkMap());
            position[1] = map ? map->GetSurfaceHeight(position[0], position[2]) : 0.0f;
            return true;
        }
        default:
            return false;
    }
}

bool cVYRAutomataManager::GetLocationCellRect(const cVYRAutomatonLocation& where,
                                              Sint32 (&rect)[4]) const
{
    const cIVYRCity* city = VYRGetCity();
    switch (where.kind)
    {
        case cVYRAutomatonLocation::kOccupant:
        {
            if (!where.occupant)
                return false;
            // The building's own rectangle is the answer when there is no lot manager or no lot at
            // its corner; a lot found there overwrites it.
            if (where.occupant->GetOccupantType() == kVYROccupantTypeBuilding)
            {
                where.occupant->GetCellRect(rect);
                // A building stands for its whole lot.
                const auto* lots =
                    city ? static_cast<cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
                if (const cIVYRLot* lot = lots ? lots->GetLot(rect[0], rect[3], false) : nullptr)
                    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
                return true;
            }
            Float32 at[3];
            where.occupant->GetPosition(at);
            // A cell is 16 units wide here: 40 / 16 = 2.5 gives cell 2. The floor matters below
            // zero, where -8 gives -1 while a plain cast would give 0. With a city, its own
            // conversion is asked as well.
            Sint32 x = static_cast<Sint32>(std::floor(at[0] / 16.0f));
            Sint32 z = static_cast<Sint32>(std::floor(at[2] / 16.0f));
            if (city)
                city->WorldToCell(at[0], at[2], x, z);
            rect[0] = rect[2] = x;
            rect[1] = rect[3] = z;
            return true;
        }
        case cVYRAutomatonLocation::kPoint:
            // Both corners get the same cell, so a point yields a rectangle of one cell.
            rect[0] = rect[2] = static_cast<Sint32>(std::floor(where.x / 16.0f));
            rect[1] = rect[3] = static_cast<Sint32>(std::floor(where.z / 16.0f));
            return true;
        case cVYRAutomatonLocation::kCell:
            rect[0] = rect[2] = where.cells[0];
            rect[1] = rect[3] = where.cells[1];
            return true;
        case cVYRAutomatonLocation::kCellRect:
            // Copied as stored, without putting the corners in order.
            std::copy(where.cells, where.cells + 4, rect);
            return true;
        default:
            return false;
    }
}

bool cVYRAutomataManager::GetRandomPointAround(Uint32 group, const Float32 (&center)[3],
                                               Float32 minimum, Float32 maximum,
                                               Float32 (&point)[3], Uint32 flags, Uint32)
{
    if (!HasGroup(group))
        return false;
    const cIVYRCity* city = VYRGetCity();
    // A range given the wrong way round collapses to the minimum; otherwise the maximum is cut to
    // the city's width, for example 64 cells * 16 = 1024 units.
    if (maximum < minimum)
        maximum = minimum;
    else if (city)
        maximum = std::min(maximum, static_cast<Float32>(city->GetCellCountX()) * 16.0f);
    // With this flag the point may lie above the centre and keeps that height; without it the
    // point is put on the ground.
    const bool lifted = (flags & kVYRAutomatonFlagKeepHeight) != 0;
    // The draws are made in a fixed order: distance, x, y if lifted, then z. Changing that order
    // changes the point that a given random sequence leads to.
    const Float32 distance = static_cast<Float32>(mRandom.RangeDouble(minimum, maximum));
    Float32 direction[3] = {static_cast<Float32>(mRandom.RangeDouble(-1.0, 1.0)),
                            lifted ? static_cast<Float32>(mRandom.NextDouble()) : 0.0f,
                            static_cast<Float32>(mRandom.RangeDouble(-1.0, 1.0))};
    // Scales the direction to length one, so the point lies at the drawn distance. Without the
    // flag that is a distance in the horizontal plane.
    const Float32 length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
    // A draw of nothing but zeros has no direction: it goes along x.
    if (!(length > 0.0f))
    {
        direction[0] = 1.0f;
        direction[1] = direction[2] = 0.0f;
    }
    else
        for (Float32& component : direction)
            component /= length;
    for (int i = 0; i < 3; ++i)
        point[i] = center[i] + direction[i] * distance;
    if (!lifted)
    {
        const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
        // Read at the final x and z, not at the centre; without a terrain the centre's height is
        // used.
        point[1] = terrain ? terrain->GetAltitude(point[0], point[2]) : center[1];
    }
    return true;
}

bool cVYRAutomataManager::AttachAutomataNear(Uint32 group, Float32 radius, cIVYRAutomaton* target,
                                             bool all)
{
    if (!target)
        return false;
    std::set<cIVYRAutomaton*> members;
    // From here on the set holds references, so the way out leads through the release at the end.
    // An empty result has none to give back.
    if (!GetAutomataInGroup(group, members))
        return false;
    Float32 at[3];
    target->GetPosition(at);
    // Distances are compared squared to save the root. With a radius of 10 the limit is 100, and a
    // member 6 and 8 units away along two axes gives exactly 100 and is left out.
    const Float32 limit = radius * radius;
    const auto distanceOf = [&at](cIVYRAutomaton* member)
    {
        Float32 p[3];
        member->GetPosition(p);
        const Float32 dx = p[0] - at[0];
        const Float32 dy = p[1] - at[1];
        const Float32 dz = p[2] - at[2];
        return dx * dx + dy * dy + dz * dz;
    };
    bool result = false;
    // Here each member in range is tried and one success is enough for true. The target needs no
    // test of its own, as AttachAutomatonTo refuses a pair of the same automaton.
    if (all)
    {
        for (cIVYRAutomaton* member : members)
            if (distanceOf(member) < limit && AttachAutomatonTo(member, target))
                result = true;
    }
    else
    {
        cIVYRAutomaton* nearest = nullptr;
        Float32 nearestDistance = limit;
        // The target may be of the group itself; it is nearest to itself but cannot wait.
        for (cIVYRAutomaton* member : members)
            if (const Float32 d = distanceOf(member); member != target && d < nearestDistance)
            {
                nearest = member;
                nearestDistance = d;
            }
        // Just the nearest member is tried; if it is refused, the next one is not asked.
        result = nearest && AttachAutomatonTo(nearest, target);
    }
    ReleaseAutomatonSet(members);
    return result;
}

bool cVYRAutomataManager::AttachAutomatonTo(cIVYRAutomaton* automaton, cIVYRAutomaton* target)
{
    if (!automaton || !target || automaton == target)
        return false;
    // An automaton that is controlled, already waiting, on a special route or marked for removal
    // keeps what it is doing.
    if (automaton->FindState(kVYRStateControlled) || automaton->FindState(kVYRStateWaitForAutomaton) ||
        automaton->TestFlag(kVYRAutomatonFlagSpecialRoute) ||
        automaton->TestFlag(kVYRAutomatonFlagRemove))
        return false;
    if (!automaton->PushState(kVYRStateWaitForAutomaton, nullptr, -1.0f, false, 0, 0, nullptr))
        return false;
    // PushState returns no state object, so the new state is fetched as the current one and its
    // type is checked.
    auto* wait = dynamic_cast<cVYRAutomatonWaitState*>(automaton->GetCurrentState());
    if (!wait)
        return false;
    // The target is stored before the listener is added, so the wait state already knows whom it
    // waits for when messages begin to arrive.
    wait->mOther = target;
    // Subscribes the waiting automaton to the target's messages. An automaton that is no message
    // target still waits, without a subscription.
    cKWRefPtr<cIKWMessageTarget> listener;
    if (automaton->QueryInterface(kKWMessageTargetIID, listener.AsPPVoid()) && listener)
        target->AddListener(listener.get());
    return true;
}

// ---- Occupant group counters

bool cVYRAutomataManager::InitGroupCounters()
{
    // emplace leaves an existing entry alone, so counts that are already there are not set back to
    // zero.
    if (mScriptSystem)
        for (const Uint32 group : mScriptSystem->GetTrackedBuildingList())
            mGroupCounters.emplace(group, 0);
    return true;
}

bool cVYRAutomataManager::CountOccupantGroups(cIVYROccupant* building)
{
    std::set<Uint32> groups;
    if (!building || !building->GetGroups(groups))
        return false;
    // Raises existing counters and creates none: a building in groups 1 and 2, with just 2
    // tracked, changes one counter.
    for (const Uint32 group : groups)
        if (const auto it = mGroupCounters.find(group); it != mGroupCounters.end())
            ++it->second;
    return true;
}

bool cVYRAutomataManager::OnOccupantInserted(cIVYROccupant* occupant)
{
    // A building still under construction adds nothing on insertion.
    if (PopulationIsCompleteBuilding(occupant))
        CountOccupantGroups(occupant);
    return true;
}

bool cVYRAutomataManager::OnOccupantRemoved(cIVYROccupant* occupant)
{
    if (!occupant)
        return true;
    // Transit occupants get their own handling first, then go through the counters like the rest.
    if (occupant->GetOccupantType() == kOccupantTypeTransit)
    {
        cKWRefPtr<cIKWUnknown> transit;
        if (occupant->QueryInterface(kTransitOccupantIID, transit.AsPPVoid()) && transit)
            OnTransitOccupantRemoved(transit.get());
    }
    // The zero test keeps the unsigned count from wrapping to 4294967295.
    for (auto& [group, count] : mGroupCounters)
        if (count != 0 && occupant->IsInGroup(group))
            --count;
    return true;
}

Uint32 cVYRAutomataManager::GetOccupantGroupCount(Uint32 group) const
{
    // These two groups are counted elsewhere, so the landfill developer is asked and
    // mGroupCounters is passed over.
    if (group == kLandfillGroupA || group == kLandfillGroupB)
    {
        const cIVYRCity* city = VYRGetCity();
        auto* landfill = city ? static_cast<cIVYRLandfillDeveloper*>(city->GetLandfillDeveloper())
                              : nullptr;
        return landfill ? landfill->GetOccupantGroupCount(group) : 0;
    }
    const auto it = mGroupCounters.find(group);
    // A group without a counter reads as 0, the same as a tracked group with no buildings.
    return it == mGroupCounters.end() ? 0 : it->second;
}

Uint32 cVYRAutomataManager::GetOccupantGroupCountForTemplate(Uint32 occupantGroupId) const
{
    // Takes the long way: from the group id to its script record, from there to the source
    // building group, and then to that group's count. Without a record the answer is 0.
    const cVYROccupantGroup* record =
        mScriptSystem ? mScriptSystem->FindOccupantGroupById(occupantGroupId) : nullptr;
    return record ? GetOccupantGroupCount(record->FindSourceBuilding()) : 0;
}

// ---- Persistence

bool cVYRAutomataManager::Write(cIKWWriteStream& stream)
{
    // The fields must keep the order in which ReadBody takes them; a change of layout needs a new
    // version number.
    stream.WriteUint16(kPopulationVersion);
    stream.WriteSint32(static_cast<Sint32>(mMaxAutomata));
    VYRWriteBool(stream, mAutomataVisible);
    VYRWriteBool(stream, mEmergencyPaused);
    // Tells the reader how many references follow, so it has to equal the length of mAutomata.
    stream.WriteUint32(mAutomataCount);
    for (const cKWRefPtr<cIVYRAutomaton>& automaton : mAutomata)
        VYRWriteObjectRef(stream, automaton.get());
    stream.WriteUint32(static_cast<Uint32>(mGroupCounters.size()));
    // Ascending groups, so that a city saves to the same bytes each time.
    std::vector<std::pair<Uint32, Uint32>> counters(mGroupCounters.begin(), mGroupCounters.end());
    std::sort(counters.begin(), counters.end());
    for (const auto& [group, count] : counters)
    {
        stream.WriteUint32(group);
        stream.WriteUint32(count);
    }
    return !stream.IsFailed();
}

bool cVYRAutomataManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Refuses a version newer than this code before any member has changed.
    if (!stream.ReadUint16(&version) || version > kPopulationVersion)
        return false;
    return ReadBody(stream, version);
}

bool cVYRAutomataManager::ReadBody(cIKWReadStream& stream, Uint16 version)
{
    // Tested again because ReadBody takes the version from its caller and can be entered without
    // Read.
    if (version > kPopulationVersion)
        return false;
    // Tells OnPostCityInit to initialise the loaded automata. It is set before the fields are
    // read, so it stays set when the read fails.
    mRestoredFromSave = true;
    Sint32 maximum = 0;
    Uint32 count = 0;
    stream.ReadSint32(&maximum);
    VYRReadBool(stream, mAutomataVisible);
    VYRReadBool(stream, mEmergencyPaused);
    if (!stream.ReadUint32(&count))
        return false;
    // A saved limit outside the range clamps as a limit set in play does.
    mMaxAutomata = static_cast<Uint32>(std::clamp(maximum, 0, kPopulationCeiling));
    // The hard limit is not in the save and has to follow the soft one.
    mHardLimit = static_cast<Uint32>(static_cast<Float64>(mMaxAutomata) * 1.25);
    // A reference takes four bytes at least, a counter eight.
    if (!VYRAutomataCountFits(stream, count, 4, "cVYRAutomataManager::Read", "automata"))
        return false;
    // The old population goes after the count has been checked, so a count that does not fit
    // leaves the present automata in place.
    RemoveAllAutomata();
    const bool read =
        VYRAutomataReadRefs<cIVYRAutomaton>(stream, kVYRAutomatonIID, count, mAutomata);
    // Taken from the list rather than from the saved count, and before the result is tested, so
    // the two agree even after a partial read.
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
    if (!read)
        return false;
    // Nothing follows the references in these versions, so reading on would run past the data. The
    // counters set up earlier are marked for a recount.
    if (version < 5)
    {
        mCountersStale = true;
        return !stream.IsFailed();
    }
    Uint32 entries = 0;
    if (!stream.ReadUint32(&entries))
        return false;
    if (!VYRAutomataCountFits(stream, entries, 8, "cVYRAutomataManager::Read", "group counters"))
        return false;
    // The save decides which groups are counted; groups it does not name lose their counter.
    mGroupCounters.clear();
    for (Uint32 i = 0; i < entries; ++i)
    {
        Uint32 group = 0;
        Uint32 value = 0;
        stream.ReadUint32(&group);
        if (!stream.ReadUint32(&value))
            return false;
        // Should a group appear twice, the later value stands.
        mGroupCounters[group] = value;
    }
    // Version 5 supplies the groups, but its values are replaced by a recount in OnPostCityInit.
    mCountersStale = version < 6;
    return !stream.IsFailed();
}

bool cVYRAutomataManager::OnPostCityInit()
{
    // A new city has no loaded automata to initialise and no old counters.
    if (!mRestoredFromSave)
        return UpdateViewBounds();
    for (auto it = mAutomata.begin(); it != mAutomata.end();)
    {
        // A reference of its own, as the erase below drops the list's and the automaton is still
        // needed for the withdrawal and the shutdown.
        cKWRefPtr<cIVYRAutomaton> automaton = *it;
        if (!automaton->TestFlag(kFlagDiscardOnLoad))
        {
            // Loaded automata entered the list without AddAutomaton, so this is where they get
            // their Init.
            automaton->Init();
            ++it;
            continue;
        }
        // erase returns the next position, which is why the loop header does not advance the
        // iterator itself.
        it = mAutomata.erase(it);
        --mAutomataCount;
        WithdrawAutomaton(automaton.get());
        automaton->Shutdown();
    }
    if (mCountersStale)
        _RecountGroups();
    return UpdateViewBounds();
}

void cVYRAutomataManager::_RecountGroups()
{
    // Zeroed before the city is looked up, so without an occupant manager the counters read 0 and
    // not their old values.
    for (auto& [group, count] : mGroupCounters)
        count = 0;
    cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (!occupants || mGroupCounters.empty())
        return;
    // Lets the occupant manager do the selection, so occupants outside the counted groups do not
    // enter the list.
    cPopulationCountedFilter filter(mGroupCounters);
    cVYROccupantRefList found;
    occupants->GetOccupants(found, nullptr, nullptr, &filter, 0xffffffff);
    // An occupant in several counted groups adds one to each of them. The groups stay the same
    // throughout, which the filter's reference to the map relies on.
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        for (auto& [group, count] : mGroupCounters)
            if (occupant && occupant->IsInGroup(group))
                ++count;
}
