/*
 * Runs the shared part of an automata manager: its reference-counted life, its registration with
 * the city's services, the tuning, and the templates automata are made from. Init caches the
 * subsystems and then loads the templates; AddTemplate stores each record and lists its index
 * under its groups, and the Choose methods filter those indices and pick one at random. Release
 * shuts the manager down before deleting it. The static members, the tuning among them, are shared
 * by all managers of the process.
 */
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/ground/cVYRVehicleManager.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <algorithm>
#include <vector>

namespace
{

// Registered in this order at Init and removed in the same order at Shutdown.
constexpr Uint32 kManagerMessages[] = {
    0xa6b79602, // kVYRMessageViewZRChange3
    0xa6b79612, // kVYRMessageViewTChange3
    0x06cdb65a, // kVYRMessagePreViewFilterChange
    0x26d31ec1, // kVYRMessagePostCityInit
    0x26d31ec2, // kVYRMessagePreCityShutdown
    0x99ef1142, // kVYRMessageInsertOccupant
    0x99ef1143, // kVYRMessageRemoveOccupant
    0x2977ae2f, // kVYRMessageBuildingCompletionChange
    0x4a7fb807, // kVYRMessageZurEmergencyPauseChange
    0xea298d50, // kVYRMessageRemoveAutomataController
    0xc9f775bb,
    0xcad61e00, // kVYRMessageMouseScrollBegin
    0xead61e16, // kVYRMessageMouseScrollEnd
    0xebff18a3, // kVYRMessageOccupantGroupChanged
};

constexpr Uint32 kManagerTickLevel = 255;

constexpr Uint32 kTemplateTypeProperty = 0x10;
constexpr Uint32 kTemplateNameProperty = 0x20;
constexpr Uint32 kTemplateGroupsProperty = 0xaa1dd396;
constexpr Uint32 kTemplateOccupantGroupProperty = 0x2c23a3a1;
constexpr Uint32 kTemplateCellMask1Property = 0x696e88db;
constexpr Uint32 kTemplateCellMask2Property = 0x296e88e9;
constexpr Uint32 kTemplateCellMask3Property = 0x496e88f1;
constexpr Uint32 kTemplateFlagMaskProperty = 0xc973c9aa;
constexpr Uint32 kTemplateKeyProperty = 0x09c80416;
constexpr Uint32 kTemplateSetsFlagProperty = 0xaa5a9633;
constexpr Uint32 kTemplateTagProperty = 0x2a62d9f3;

// Flag bits counted from 0: n sets bit n modulo 32, and 0 sets none.
Uint32 TemplateFlagMask(const cIKWPropertyHolder* set)
{
    std::vector<Uint8> numbers;
    GetPropertyUint8Array(set, kTemplateFlagMaskProperty, numbers);
    // {1, 5} gives 0x22 and 32 gives 0x1. An empty list leaves 0, and such a template can be
    // chosen only by ChooseTemplate with flag bit 0, because the other choices demand a shared
    // flag bit.
    Uint32 mask = 0;
    for (Uint8 n : numbers)
        if (n != 0)
            mask |= 1u << (n % 32);
    return mask;
}

// The bit of a flag number; a number past the word asks for a bit no template has.
Uint32 TemplateFlagBit(Uint32 bit)
{
    // Shifting a 32-bit word by 32 or more is undefined, hence the test.
    return bit < 32 ? 1u << bit : 0;
}

// A filled slot is left alone. Without a city it stays null, which is why users of these members
// test them first.
template <typename T>
void ManagerCache(cKWRefPtr<T>& slot, eVYRCitySubsystem which)
{
    if (slot)
        return;
    if (cIVYRCity* city = VYRGetCity())
        slot = static_cast<T*>(city->GetSubsystem(which));
}

} // namespace

Uint32 cVYRAutomataManager::sInstanceCount = 0;
cIVYRAutomaton* cVYRAutomataManager::sFollowedAutomaton = nullptr;
bool cVYRAutomataManager::sFollowCameraUpdating = false;
Float32 cVYRAutomataManager::sSpeedFactor = 1.0f;
bool cVYRAutomataManager::sSimulationPaused = false;
bool cVYRAutomataManager::sAutomataShadows = true;
sVYRAutomataTuning cVYRAutomataManager::sTuning;

// The 100 is a starting number of hash buckets, neither a limit nor a count of entries.
cVYRAutomataManager::cVYRAutomataManager() : mTrackedGroups(100), mGroupCounters(100) {}

// Does not call Shutdown: Release does so earlier, while the derived object is still whole and its
// overrides can still be reached.
cVYRAutomataManager::~cVYRAutomataManager() = default;

bool cVYRAutomataManager::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kVYRAutomataManagerIID:
            *out = static_cast<cIVYRAutomataManager*>(this);
            break;
        // The manager has several interface bases, so one object has to stand for its identity.
        // The cheat target forwards its reference calls to the manager, so both share one count.
        case kKWUnknownIID:
            *out = static_cast<cIKWMessageTarget*>(&mCheatTarget);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        case kKWSerializableObjectIID:
            *out = static_cast<cIKWSerializableObject*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cVYRAutomataManager::Release()
{
    // A count of 1 or 0 goes on to the teardown, so releasing a manager nobody has referenced also
    // deletes it.
    if (mRefCount > 1)
        return --mRefCount;
    // Shutdown may take and give back references: keep the count above 0 while it runs.
    mRefCount = 1;
    Shutdown();
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRAutomataManager::Init()
{
    if (mInitialized)
        return true;
    mInitialized = true;
    RegisterCheatCodes();
    _RegisterMessages(true);
    VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kManagerTickLevel);
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
        cheats->AddNotificationTarget(&mCheatTarget, 0);
    ManagerCache(mTrafficNetworkMap, kVYRSubsystemTrafficNetworkMap);
    // Needed before LoadTemplates: without the script system ReadTemplate adds no ancestor groups,
    // and templates without an occupant group property fall back to the default group.
    ManagerCache(mScriptSystem, kVYRSubsystemAutomataScriptSystem);
    ManagerCache(mControllerManager, kVYRSubsystemAutomataControllerManager);
    InitGroupCounters();
    LoadTemplates();
    return true;
}

bool cVYRAutomataManager::Shutdown()
{
    if (!mInitialized)
        return true;
    // Goes first, while the subsystem references released below are still held.
    RemoveAllAutomata();
    mControllerManager.Reset();
    mScriptSystem.Reset();
    mTrafficNetworkMap.Reset();
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
        cheats->RemoveNotificationTarget(&mCheatTarget, 0);
    VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kManagerTickLevel);
    _RegisterMessages(false);
    // Emptying the index makes the Choose methods return null from here on. The records stay in
    // mTemplates without their exemplars until the next LoadTemplates clears them.
    mGroupTemplates.clear();
    for (sVYRAutomatonTemplateRecord& record : mTemplates)
        record.mExemplar.Reset();
    UnregisterCheatCodes();
    mInitialized = false;
    return true;
}

void cVYRAutomataManager::_RegisterMessages(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cIKWMessageTarget* target = this;
    for (Uint32 type : kManagerMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

cKWRefPtr<cIKWExemplar> cVYRAutomataManager::FindTuningExemplar()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key{kKWExemplarType, kVYRAutomataTuningGroup,
                                    kVYRAutomataTuningInstance};
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        exemplar.Reset();
    return exemplar;
}

void cVYRAutomataManager::LoadTuning()
{
    // Without an exemplar the values stay as they are, and the quota below is still applied from
    // them.
    if (cKWRefPtr<cIKWExemplar> exemplar = FindTuningExemplar())
        sTuning.Read(exemplar->GetPropertySet());
    // The situations' quota is also how many of them are on offer at once; without it none is.
    cVYRCitySituationManager::ApplyTuningMaxOffers(sTuning.situationQuota);
}

// Gives the neutral 1.0 when the time-of-day switch is off or when there is no city or clock.
Float32 cVYRAutomataManager::GetTimeOfDayFactor(Uint32 kind) const
{
    if (!sTuning.timeOfDayOn)
        return 1.0f;
    cIVYRCity* city = VYRGetCity();
    const auto* clock =
        city ? static_cast<const cIVYR24HourClock*>(city->Get24HourClock()) : nullptr;
    if (!clock)
        return 1.0f;
    // Minutes become a fraction of the hour: 18:30 gives 18.5.
    const Float32 hours =
        static_cast<Float32>(clock->GetHour()) + static_cast<Float32>(clock->GetMinute()) / 60.0f;
    return sTuning.TimeOfDayFactor(kind, hours);
}

const sVYRAutomataTuning& VYRGetAutomataTuning()
{
    return cVYRAutomataManager::GetTuning();
}

Float32 VYRGetAutomataSpeedFactor()
{
    return cVYRAutomataManager::GetSpeedFactor();
}

// ---- Templates

void cVYRAutomataManager::LoadTemplates()
{
    // Ends the life of every record, and with it the use of pointers handed out by the Choose and
    // Find methods.
    mTemplates.clear();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType) ||
        !keys)
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        if (key && resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
            exemplar)
            AddTemplate(exemplar);
    }
}

bool cVYRAutomataManager::AddTemplate(cIKWExemplar* exemplar)
{
    Uint32 type = 0;
    if (!exemplar || !GetPropertyUint32(exemplar->GetPropertySet(), kTemplateTypeProperty, type) ||
        type != mExemplarType)
        return false;
    const Uint32 index = static_cast<Uint32>(mTemplates.size());
    sVYRAutomatonTemplateRecord& record = mTemplates.emplace_back();
    ReadTemplate(record, exemplar);
    record.mExemplar = exemplar;
    // The list includes ancestors added by ReadTemplate, so a template can also be found under a
    // base group. A group listed twice in the property enters the index twice, which doubles the
    // template's weight in a random choice.
    for (Uint8 i = 0; i < record.mGroupCount; ++i)
        mGroupTemplates[record.mGroups[i]].push_back(index);
    return true;
}

void cVYRAutomataManager::ReadTemplate(sVYRAutomatonTemplateRecord& record, cIKWExemplar* exemplar)
{
    // Held across the reset, so a record can be read again without losing its exemplar reference.
    cKWRefPtr<cIKWExemplar> keep = record.mExemplar;
    record = sVYRAutomatonTemplateRecord();
    record.mExemplar = keep;
    record.mOccupantGroupId = mDefaultGroup;
    const cIKWPropertyHolder* set = exemplar ? exemplar->GetPropertySet() : nullptr;
    if (!set)
        return;
    GetPropertyString(set, kTemplateNameProperty, record.mName);
    std::vector<Uint32> groups;
    GetPropertyUint32Array(set, kTemplateGroupsProperty, groups);
    const size_t listed = std::min<size_t>(groups.size(), sVYRAutomatonTemplateRecord::kMaxGroups);
    std::copy_n(groups.begin(), listed, record.mGroups);
    record.mGroupCount = static_cast<Uint8>(listed);
    // Must precede the choice of the driving group, which goes through the extended list.
    ReadTemplateGroups(record, listed);
    if (!GetPropertyUint32(set, kTemplateOccupantGroupProperty, record.mOccupantGroupId))
        record.mOccupantGroupId = ChooseDrivingGroup(record, mDefaultGroup);
    // The source building of the driving group gets a counter starting at 0 as soon as a template
    // needs it; emplace leaves a running count alone.
    if (const cVYROccupantGroup* driving =
            mScriptSystem ? mScriptSystem->FindOccupantGroupById(record.mOccupantGroupId) : nullptr)
        if (const Uint32 counted = driving->FindSourceBuilding())
            mGroupCounters.emplace(counted, 0);
    record.mCellMask1 = VYRBitListFromOne(set, kTemplateCellMask1Property);
    record.mCellMask2 = VYRBitListFromOne(set, kTemplateCellMask2Property);
    record.mCellMask3 = VYRBitListFromOne(set, kTemplateCellMask3Property);
    record.mFlagMask = TemplateFlagMask(set);
    std::vector<Uint32> key;
    // Any other length leaves the key as constructed.
    if (GetPropertyUint32Array(set, kTemplateKeyProperty, key) && key.size() == 3)
        record.mKey.Set(key[0], key[1], key[2]);
    GetPropertyBool(set, kTemplateSetsFlagProperty, record.mSetsFlag100000);
    GetPropertyUint32(set, kTemplateTagProperty, record.mTag);
}

// Only the groups from the property are expanded, not those appended here. With A and B listed and
// C an ancestor of both, the result is A, B, C, since an id already present is skipped.
void cVYRAutomataManager::ReadTemplateGroups(sVYRAutomatonTemplateRecord& record, size_t listed)
{
    if (!mScriptSystem)
        return;
    for (size_t i = 0; i < listed; ++i)
    {
        const cVYROccupantGroup* group = mScriptSystem->FindOccupantGroupById(record.mGroups[i]);
        if (!group)
            continue;
        for (const cVYROccupantGroup* ancestor : group->GetAncestors())
        {
            if (record.mGroupCount >= sVYRAutomatonTemplateRecord::kMaxGroups)
                return;
            const Uint32 id = ancestor->mGroupId;
            const Uint32* begin = record.mGroups;
            const Uint32* end = begin + record.mGroupCount;
            // A group without an id is no group occupants can be listed in.
            if (id != 0 && std::find(begin, end, id) == end)
                record.mGroups[record.mGroupCount++] = id;
        }
    }
}

// A group loses when another listed group derives from it: for A and B with B derived from A, B is
// chosen, whatever their order. For two unrelated groups the later one is chosen.
Uint32 cVYRAutomataManager::ChooseDrivingGroup(const sVYRAutomatonTemplateRecord& record,
                                               Uint32 fallback) const
{
    if (!mScriptSystem)
        return fallback;
    Uint32 chosen = fallback;
    for (Uint8 i = 0; i < record.mGroupCount; ++i)
    {
        if (!mScriptSystem->FindOccupantGroupById(record.mGroups[i]))
            continue;
        // The last of the most derived records wins.
        bool derivedListed = false;
        for (Uint8 j = 0; j < record.mGroupCount && !derivedListed; ++j)
        {
            const cVYROccupantGroup* other =
                j == i ? nullptr : mScriptSystem->FindOccupantGroupById(record.mGroups[j]);
            // The id comparison keeps a group that is listed twice from counting as its own
            // descendant.
            derivedListed = other && record.mGroups[j] != record.mGroups[i] &&
                            other->IsInGroupChain(record.mGroups[i]);
        }
        if (!derivedListed)
            chosen = record.mGroups[i];
    }
    return chosen;
}

const sVYRAutomatonTemplateRecord*
cVYRAutomataManager::FindTemplateByKey(const cKWPersistResourceKey& key) const
{
    for (const sVYRAutomatonTemplateRecord& record : mTemplates)
        if (record.mKey == key)
            return &record;
    return nullptr;
}

// Shared last step of the Choose methods. Group 0 stands for the default group, null means that no
// listed template passed the test, and the random generator is used only when there is a
// candidate.
template <typename tKeep>
const sVYRAutomatonTemplateRecord* cVYRAutomataManager::_ChooseAmong(Uint32 group, tKeep keep)
{
    const auto it = mGroupTemplates.find(group != 0 ? group : mDefaultGroup);
    if (it == mGroupTemplates.end())
        return nullptr;
    std::vector<Uint32> candidates;
    for (Uint32 index : it->second)
        if (index < mTemplates.size() && keep(mTemplates[index]))
            candidates.push_back(index);
    if (candidates.empty())
        return nullptr;
    return &mTemplates[candidates[mRandom.Uniform(static_cast<Uint32>(candidates.size()))]];
}

const sVYRAutomatonTemplateRecord* cVYRAutomataManager::ChooseTemplate(Uint32 group, Uint32 flagBit,
                                                                       Sint32 cellX, Sint32 cellZ)
{
    bool filterCells = false;
    // All ones remain when the lookup finds no cell, so then the cell test rejects only a template
    // with an empty mask of its own.
    Uint32 masks[3] = {0xffffffff, 0xffffffff, 0xffffffff};
    // Coordinates below -1 turn the cell test off altogether: -2 skips it, -1 is still looked up.
    if (cellX >= -1 && cellZ >= -1)
    {
        const cVYRTrafficMapPiece* cell =
            mTrafficNetworkMap ? mTrafficNetworkMap->GetCellPiecesChecked(cellX, cellZ) : nullptr;
        if (cell)
            std::copy(cell->edgeInfo, cell->edgeInfo + 3, masks);
        // A cell record with an empty mask lets every template through.
        filterCells = masks[0] != 0 && masks[1] != 0 && masks[2] != 0;
    }
    // Bits count from 0, so 3 tests 0x8; 0 means no test, and 32 or more matches no template.
    const Uint32 flag = TemplateFlagBit(flagBit);
    return _ChooseAmong(group,
                        [&](const sVYRAutomatonTemplateRecord& record)
                        {
                            // Each of the three masks must share a bit with the cell: a template
                            // mask of 0x5 fails against 0x2 and passes against 0x6.
                            if (filterCells && ((record.mCellMask1 & masks[0]) == 0 ||
                                                (record.mCellMask2 & masks[1]) == 0 ||
                                                (record.mCellMask3 & masks[2]) == 0))
                                return false;
                            return flagBit == 0 || (record.mFlagMask & flag) != 0;
                        });
}

const sVYRAutomatonTemplateRecord*
cVYRAutomataManager::ChooseTemplateByMasks(Uint32 group, Uint32 flagMask, Uint32 mask1,
                                           Uint32 mask2, Uint32 mask3)
{
    return _ChooseAmong(group,
                        [&](const sVYRAutomatonTemplateRecord& record)
                        {
                            // All four masks are tested, so a 0 for one of them matches no
                            // template, while 0xffffffff accepts any non-empty mask.
                            return (record.mFlagMask & flagMask) != 0 &&
                                   (record.mCellMask3 & mask3) != 0 &&
                                   (record.mCellMask1 & mask1) != 0 &&
                                   (record.mCellMask2 & mask2) != 0;
                        });
}

// Tag 0 accepts any tag, but the flag bit is tested even when it is 0, unlike in ChooseTemplate.
const sVYRAutomatonTemplateRecord*
cVYRAutomataManager::ChooseTemplateByFlag(Uint32 group, Uint32 tag, Uint32 flagBit)
{
    const Uint32 flag = TemplateFlagBit(flagBit);
    return _ChooseAmong(
        group, [&](const sVYRAutomatonTemplateRecord& record)
        { return (record.mFlagMask & flag) != 0 && (tag == 0 || record.mTag == tag); });
}

// ---- The four kinds

cIKWUnknown* VYRCreateVehicleManager()
{
    // The cast chooses the base through which the object is handed out as a plain unknown;
    // ScriptGetSourceBuildingCount casts a subsystem back to the same base. The base class starts
    // its count at 0, so the caller has to take the first reference.
    return static_cast<cIVYRAutomataManager*>(new cVYRVehicleManager());
}
