/*
 * Keeps one process-wide table of lot configurations, keyed by id, and answers queries on it for a
 * city. Init fills the table from exemplars unless it is already loaded at the current city
 * detail, and the post-city-init message then fills the values that depend on the city's
 * buildings. SetLotConfiguration keeps one reference per table entry and drops the cached filter
 * results. Queries run a predicate over the table; those that collect configurations add
 * references, which ReleaseLotConfigurations gives back. The footprint methods measure objects
 * from the building, flora and prop catalogues and serve both creation and validation.
 */
#include "city/cVYRLotConfigurationManager.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kLotConfigManagerGroupFlagProperty = 0x2781283f;
constexpr Uint8 kLotConfigManagerDefaultDetail = 3;
constexpr Float32 kLotConfigManagerCell = 16.0f;
constexpr Float32 kLotConfigManagerBuildingMinimum = 4.0f;
constexpr Float32 kLotConfigManagerSmallMinimum = 2.0f;
// Both margins lie just under 0.05, so an object placed 0.05 from a lot edge still passes the
// bounds test.
constexpr Float32 kLotConfigManagerInnerEdge = 0.049f;
constexpr Float32 kLotConfigManagerOuterEdge = 0.05f - 0.001f;

// Problems that ValidateLotConfiguration reports, the first one found.
enum : Uint32
{
    kLotConfigFamilyChanged = 1,
    kLotConfigFamilyEmpty = 2,
    kLotConfigFootprintChanged = 3,
    kLotConfigOutOfBounds = 4,
    kLotConfigCentreChanged = 5,
    kLotConfigRetainingWallsChanged = 6,
};

// One copy per process, shared by every city.
struct sLotConfigurationSet
{
    sLotConfigurationSet()
    {
        table.reserve(100);
        listedIds.reserve(100);
    }
    bool loaded = false;
    // The city detail the table was loaded with; a different value at the next Init forces a
    // reload.
    Uint8 detail = 0;
    // Holds plain pointers with one counted reference each. Destroying the map would not release
    // them, so ClearLotConfigurations has to.
    cVYRLotConfigurationTable table;
    cVYRLotConfigurationIdSet listedIds;
};

sLotConfigurationSet& _LotConfigSet()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialized.
    static sLotConfigurationSet set;
    return set;
}

Uint8 _LotConfigCityDetail()
{
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    return preferences ? preferences->GetCityDetail() : kLotConfigManagerDefaultDetail;
}

void _LotConfigClearOnShutdown(void*)
{
    cVYRLotConfigurationManager::ClearLotConfigurations();
}

// Width and depth are raised independently, so the result can combine two objects: 10 by 30 and 20
// by 5 give 20 by 30.
void _LotConfigRaise(Float32 out[4], Float32 width, Float32 depth)
{
    out[0] = std::max(out[0], width);
    out[1] = std::max(out[1], depth);
}

// Elements 0 and 1 are width and depth; 2 and 3 stay 0. The minimum is also the result when no
// catalogue or record is found.
void _LotConfigStart(Float32 out[4], Float32 minimum)
{
    out[0] = out[1] = minimum;
    out[2] = out[3] = 0.0f;
}

} // namespace

cIKWUnknown* cVYRLotConfigurationManager::Create()
{
    return static_cast<cIVYRLotConfigurationManager*>(new cVYRLotConfigurationManager());
}

cVYRLotConfigurationManager::~cVYRLotConfigurationManager()
{
    // Shutdown does nothing if it has already run, so an explicit earlier call is fine. It removes
    // the message target, which must not outlive this object.
    Shutdown();
}

bool cVYRLotConfigurationManager::QueryInterface(Uint32 iid, void** out)
{
    // The casts come before the conversion to void*, because each base of this class may have its
    // own address and the caller will use the pointer as exactly that interface.
    if (iid == kVYRLotConfigurationManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRLotConfigurationManager*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRLotConfigurationManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRLotConfigurationManager::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    // Loads the shared table only if needed. A second city at the same detail finds it ready.
    _LoadLotConfigurations(*this);
    // A reference that is already set, for example by Read, is kept; only a missing one is looked
    // up. Each may stay null, and the methods below test for that.
    if (!mpBuildings)
        mpBuildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
    if (!mpFlora)
        mpFlora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    if (!mpProps)
        mpProps = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePostCityInit);
    return true;
}

// Ends the city's part only: the message registration and the three catalogue references. The
// shared table stays loaded for the next city.
bool cVYRLotConfigurationManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePostCityInit);
    mpBuildings.Reset();
    mpFlora.Reset();
    mpProps.Reset();
    mbInitialized = false;
    return true;
}

void cVYRLotConfigurationManager::_LoadLotConfigurations(cVYRLotConfigurationManager& manager)
{
    sLotConfigurationSet& set = _LotConfigSet();
    const Uint8 detail = _LotConfigCityDetail();
    // The detail is compared too, because Load takes it as an argument and configurations read at
    // another detail cannot be reused.
    if (set.loaded && set.detail == detail)
        return;
    // Clearing first also removes the shutdown callback of the earlier load, so the registration
    // below does not add up over reloads.
    ClearLotConfigurations();
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&_LotConfigClearOnShutdown, nullptr);
    // Set before the exemplars are read, so the table counts as loaded even when there are no
    // resources, and ClearLotConfigurations will later remove the callback.
    set.loaded = true;
    set.detail = detail;
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        // Other exemplars share the resource type, so the group picks out the lot configurations.
        // One that fails to load is skipped and the loop goes on.
        if (key && key->group == kVYRLotConfigurationGroup)
            manager.LoadLotConfiguration(*key);
    }
}

void cVYRLotConfigurationManager::ClearLotConfigurations()
{
    sLotConfigurationSet& set = _LotConfigSet();
    // Nothing is registered or held before the first load, so a repeated call ends here.
    if (!set.loaded)
        return;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->RemoveShutdownCallback(&_LotConfigClearOnShutdown, nullptr);
    set.loaded = false;
    // The entries are moved to a local table before they are released, so the shared table is
    // already empty while destructors run. Only the table's own references are dropped; a
    // configuration held by a query result lives on. The set of listed ids is not cleared.
    cVYRLotConfigurationTable table;
    table.swap(set.table);
    for (auto& [id, configuration] : table)
        configuration->Release();
}

bool cVYRLotConfigurationManager::LoadLotConfiguration(const cKWPersistResourceKey& key)
{
    cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
    if (!configuration->Load(key, _LotConfigCityDetail()))
        return false;
    // The table takes its own reference, so the configuration outlives the local pointer. An entry
    // with the same id is replaced.
    return SetLotConfiguration(configuration, true);
}

// Reads a private copy that does not enter the table, so changing it leaves the shared
// configuration as it is. On failure the result is null.
bool cVYRLotConfigurationManager::LoadLotConfigurationCopy(const cKWPersistResourceKey& key,
                                                           cIVYRLotConfiguration*& out)
{
    out = nullptr;
    // Above every stored detail, so that no object is left out.
    constexpr Uint8 kEveryDetail = 4;
    cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
    if (!configuration->Load(key, kEveryDetail))
        return false;
    out = configuration.get();
    // This reference belongs to the caller; the local pointer gives up only its own.
    out->AddRef();
    return true;
}

bool cVYRLotConfigurationManager::CreateLotConfiguration(cIVYRLotConfiguration*& out)
{
    out = new cVYRLotConfiguration();
    // A new configuration starts at count 0, so this makes the caller its single owner. It is not
    // in the table and its id is still 0 until the caller sets one.
    out->AddRef();
    return true;
}

// With present true, adds the configuration or replaces the one with the same id; with present
// false, removes the entry of that id. Removing an absent id succeeds without any change.
bool cVYRLotConfigurationManager::SetLotConfiguration(cIVYRLotConfiguration* configuration,
                                                      bool present)
{
    if (!configuration)
        return false;
    sLotConfigurationSet& set = _LotConfigSet();
    const auto it = set.table.find(configuration->GetID());
    if (it == set.table.end() && !present)
        return true;
    // The cached filter results hold uncounted pointers to table entries, so they go before an
    // entry can be released.
    _InvalidateFilterCache();
    if (!present)
    {
        // The entry is found by id, so it may be a different object from the argument. If it is
        // the same one, this release can destroy it, and nothing may use the argument afterwards.
        cIVYRLotConfiguration* removed = it->second;
        set.table.erase(it);
        removed->Release();
        return true;
    }
    // A replacement lists its ids too: the set only grows.
    const std::vector<Uint32>& listed = configuration->GetListedIds();
    set.listedIds.insert(listed.begin(), listed.end());
    // The new reference is taken before the old entry is released. When the same object is set
    // again, the reverse order could destroy it in between.
    configuration->AddRef();
    if (it == set.table.end())
    {
        set.table.emplace(configuration->GetID(), configuration);
        return true;
    }
    cIVYRLotConfiguration* old = it->second;
    it->second = configuration;
    old->Release();
    return true;
}

bool cVYRLotConfigurationManager::RemoveLotConfiguration(Uint32 id)
{
    // An unknown id gives false here, whereas SetLotConfiguration would report success for it.
    cIVYRLotConfiguration* configuration = GetLotConfiguration(id);
    return configuration && SetLotConfiguration(configuration, false);
}

// The returned pointer carries no added reference; a caller that keeps it beyond the next change
// of the table must call AddRef.
cIVYRLotConfiguration* cVYRLotConfigurationManager::GetLotConfiguration(Uint32 id) const
{
    const cVYRLotConfigurationTable& table = _LotConfigSet().table;
    const auto it = table.find(id);
    return it == table.end() ? nullptr : it->second;
}

cVYRLotConfigurationTable& cVYRLotConfigurationManager::GetLotConfigurationTable()
{
    return _LotConfigSet().table;
}

cVYRLotConfigurationIdSet& cVYRLotConfigurationManager::GetListedIdSet()
{
    return _LotConfigSet().listedIds;
}

// Drops the stored results but keeps the filters registered; the next query of each one rebuilds
// its list.
void cVYRLotConfigurationManager::_InvalidateFilterCache()
{
    for (auto& [filter, cached] : mFilterCache)
        cached.passed.reset();
}

namespace
{

// Adds a reference only when the configuration is new to the set, so each inserted member has
// exactly one to give back. Returns 1 for a new member and 0 for a duplicate.
Uint32 _LotConfigInsert(cVYRLotConfigurationSet& out, cIVYRLotConfiguration* configuration)
{
    if (!out.insert(configuration).second)
        return 0;
    configuration->AddRef();
    return 1;
}

// The tests of the queries; a null filter passes every configuration.
auto _LotConfigPassing(cIVYRLotConfigurationFilter* filter)
{
    // The filter is captured as a plain pointer, so it must live until the query that uses the
    // predicate has ended.
    return [filter](cIVYRLotConfiguration* configuration)
    { return !filter || filter->IsLotConfigurationIncluded(configuration); };
}

auto _LotConfigListing(Uint32 id)
{
    return [id](cIVYRLotConfiguration* configuration) { return configuration->HasListedId(id); };
}

auto _LotConfigOfSize(Uint32 sizeX, Uint32 sizeZ)
{
    return [sizeX, sizeZ](cIVYRLotConfiguration* configuration)
    {
        // Sizes are in cells and must match in order: a lot of 2 by 3 does not match a query for 3
        // by 2.
        Uint32 x = 0, z = 0;
        configuration->GetSize(x, z);
        return x == sizeX && z == sizeZ;
    };
}

} // namespace

// Returns how many configurations were newly added, not how many passed: with five matches, two of
// them already in the set, the result is 3.
template <typename tPredicate>
Uint32 cVYRLotConfigurationManager::_Collect(cVYRLotConfigurationSet& out, tPredicate passes)
{
    Uint32 count = 0;
    for (const auto& [id, configuration] : _LotConfigSet().table)
        if (passes(configuration))
            count += _LotConfigInsert(out, configuration);
    return count;
}

// Unlike _Collect, this counts every match, even when its id was already in the set. Ids carry no
// references, so there is nothing to release.
template <typename tPredicate>
Uint32 cVYRLotConfigurationManager::_CollectIds(cVYRLotConfigurationIdSet& out, tPredicate passes)
{
    Uint32 count = 0;
    for (const auto& [id, configuration] : _LotConfigSet().table)
    {
        if (!passes(configuration))
            continue;
        out.insert(id);
        ++count;
    }
    return count;
}

// For a registered filter the passing configurations are remembered, and later queries do not ask
// the filter again until the list is dropped. A filter whose answer depends on changing state
// should therefore not be registered. A null or unregistered filter is tested against the whole
// table every time.
Uint32 cVYRLotConfigurationManager::GetLotConfigurations(cVYRLotConfigurationSet& out,
                                                         cIVYRLotConfigurationFilter* filter)
{
    const auto cached = filter ? mFilterCache.find(filter) : mFilterCache.end();
    if (cached == mFilterCache.end())
        return _Collect(out, _LotConfigPassing(filter));
    std::optional<std::vector<cIVYRLotConfiguration*>>& passed = cached->second.passed;
    // An absent list means not computed yet, while an empty one is a valid result: no
    // configuration passed.
    if (!passed)
    {
        passed.emplace();
        for (const auto& [id, configuration] : _LotConfigSet().table)
            if (filter->IsLotConfigurationIncluded(configuration))
                passed->push_back(configuration);
    }
    Uint32 count = 0;
    // The remembered list has no references of its own; they are added here, one for each
    // configuration new to the caller's set.
    for (cIVYRLotConfiguration* configuration : *passed)
        count += _LotConfigInsert(out, configuration);
    return count;
}

Uint32 cVYRLotConfigurationManager::GetLotConfigurationsByListedId(cVYRLotConfigurationSet& out,
                                                                   Uint32 id)
{
    return _Collect(out, _LotConfigListing(id));
}

Uint32 cVYRLotConfigurationManager::GetLotConfigurationsBySize(cVYRLotConfigurationSet& out,
                                                               Uint32 sizeX, Uint32 sizeZ)
{
    return _Collect(out, _LotConfigOfSize(sizeX, sizeZ));
}

void cVYRLotConfigurationManager::ReleaseLotConfigurations(cVYRLotConfigurationSet& set)
{
    // The caller's set is emptied before the first release, so it never contains a pointer that
    // may already be destroyed. Use it only on sets whose members each hold a reference, as the
    // queries above produce.
    cVYRLotConfigurationSet held;
    held.swap(set);
    for (cIVYRLotConfiguration* configuration : held)
        configuration->Release();
}

Uint32 cVYRLotConfigurationManager::GetLotConfigurationIds(cVYRLotConfigurationIdSet& out,
                                                           cIVYRLotConfigurationFilter* filter)
{
    // Asks the filter about every configuration, even if it is registered; only
    // GetLotConfigurations uses the remembered results.
    return _CollectIds(out, _LotConfigPassing(filter));
}

Uint32 cVYRLotConfigurationManager::GetLotConfigurationIdsByListedId(cVYRLotConfigurationIdSet& out,
                                                                     Uint32 id)
{
    return _CollectIds(out, _LotConfigListing(id));
}

Uint32 cVYRLotConfigurationManager::GetLotConfigurationIdsBySize(cVYRLotConfigurationIdSet& out,
                                                                 Uint32 sizeX, Uint32 sizeZ)
{
    return _CollectIds(out, _LotConfigOfSize(sizeX, sizeZ));
}

// Finds the first building object that lists the id or, with families set, lists a family the
// building belongs to. The result points into the configuration's object vector, so adding or
// erasing objects invalidates it.
bool cVYRLotConfigurationManager::_FindBuildingObject(cIVYRLotConfiguration* configuration,
                                                      Uint32 buildingId, bool families,
                                                      cVYRLotObject*& out)
{
    out = nullptr;
    // Id 0 stands for no building and never matches, even if an object lists it.
    if (!configuration || buildingId == 0)
        return false;
    const auto matches = [&](Uint32 id)
    {
        return id == buildingId ||
               (families && mpBuildings && mpBuildings->IsInFamily(buildingId, id));
    };
    for (cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type == kVYRLotObjectBuilding &&
            std::any_of(object.ids.begin(), object.ids.end(), matches))
        {
            out = &object;
            return true;
        }
    }
    return false;
}

bool cVYRLotConfigurationManager::FindBuildingObject(cIVYRLotConfiguration* configuration,
                                                     Uint32 buildingId, cVYRLotObject*& out)
{
    return _FindBuildingObject(configuration, buildingId, false, out);
}

bool cVYRLotConfigurationManager::FindBuildingObjectForBuilding(
    cIVYRLotConfiguration* configuration, Uint32 buildingId, cVYRLotObject*& out)
{
    return _FindBuildingObject(configuration, buildingId, true, out);
}

bool cVYRLotConfigurationManager::RegisterFilter(cIVYRLotConfigurationFilter* filter)
{
    // Registering again keeps the entry and its stored results. A null filter is ignored, yet the
    // call still returns true.
    if (filter && !mFilterCache.count(filter))
        mFilterCache[filter].filter = filter;
    return true;
}

bool cVYRLotConfigurationManager::UnregisterFilter(cIVYRLotConfigurationFilter* filter)
{
    // False means the filter was not registered.
    return mFilterCache.erase(filter) > 0;
}

// Gives the smallest width and depth that hold every building the ids can stand for, since any
// family member may be placed on the lot. A single building of 3 by 10 gives 4 by 10 because of
// the minimum.
void cVYRLotConfigurationManager::GetBuildingFootprint(const std::vector<Uint32>& ids,
                                                       Float32 out[4])
{
    _LotConfigStart(out, kLotConfigManagerBuildingMinimum);
    if (!mpBuildings)
        return;
    std::vector<Uint32> buildings;
    for (Uint32 id : ids)
    {
        buildings.clear();
        mpBuildings->AppendFamilyMembers(buildings, id);
        for (Uint32 building : buildings)
            if (const sVYRBuildingRecord* record = mpBuildings->FindBuildingRecord(building))
                _LotConfigRaise(out, record->size[0], record->size[2]);
    }
}

void cVYRLotConfigurationManager::GetFloraFootprint(const std::vector<Uint32>& ids, Float32 out[4])
{
    _LotConfigStart(out, kLotConfigManagerSmallMinimum);
    if (!mpFlora)
        return;
    std::vector<Uint32> flora;
    for (Uint32 id : ids)
    {
        flora.clear();
        // An id that is flora itself stands alone; any other is resolved to the flora behind it.
        if (mpFlora->IsFlora(id))
            flora.push_back(id);
        else
            mpFlora->GetFloraForId(id, flora);
        for (Uint32 one : flora)
        {
            Float32 radius = 0.0f;
            if (mpFlora->GetFloraRadius(one, radius))
                _LotConfigRaise(out, 2.0f * radius, 2.0f * radius);
        }
    }
}

void cVYRLotConfigurationManager::GetPropFootprint(const std::vector<Uint32>& ids, Float32 out[4])
{
    _LotConfigStart(out, kLotConfigManagerSmallMinimum);
    if (!mpProps)
        return;
    std::vector<Uint32> members;
    for (Uint32 id : ids)
    {
        members.clear();
        // An id with its own record is measured directly; otherwise it is resolved to its members,
        // and members without a record are passed over.
        if (mpProps->FindPropRecord(id))
            members.push_back(id);
        else
            mpProps->ResolvePropIDs(id, members);
        for (Uint32 member : members)
            if (const sVYRPropRecord* record = mpProps->FindPropRecord(member))
                _LotConfigRaise(out, record->size[0], record->size[2]);
    }
}

void cVYRLotConfigurationManager::GetObjectOccupantIds(const cVYRLotObject* object,
                                                       std::vector<Uint32>& out)
{
    // The old contents are dropped even for a null object, so the caller never sees ids from an
    // earlier call.
    out.clear();
    if (!object)
        return;
    for (Uint32 id : object->ids)
    {
        // Each type needs its own catalogue. Objects of other types, or of a type whose catalogue
        // is missing, add no ids.
        if (object->type == kVYRLotObjectBuilding && mpBuildings)
        {
            mpBuildings->AppendFamilyMembers(out, id);
        }
        else if (object->type == kVYRLotObjectFlora && mpFlora)
        {
            if (mpFlora->IsFlora(id))
                out.push_back(id);
            else
                mpFlora->GetFloraForId(id, out);
        }
        else if (object->type == kVYRLotObjectProp && mpProps)
        {
            std::vector<Uint32> members;
            if (mpProps->IsPropID(id))
                members.push_back(id);
            else
                mpProps->ResolvePropIDs(id, members);
            out.insert(out.end(), members.begin(), members.end());
        }
    }
}

// Builds a lot just large enough for the building, or for the largest members of a family, with
// the building in its centre. The caller owns the one reference; the lot enters the table only
// through SetLotConfiguration.
bool cVYRLotConfigurationManager::CreateLotConfigurationForBuilding(cIVYRLotConfiguration*& out,
                                                                    Uint32 buildingId)
{
    out = nullptr;
    if (!mpBuildings || !mpBuildings->IsBuildingOrFamilyId(buildingId))
        return false;
    Float32 footprint[4];
    GetBuildingFootprint({buildingId}, footprint);
    const auto cells = [](Float32 metres)
    {
        // The division is truncated and one cell is added: 15 metres give 1 cell, 16 give 2 and 40
        // give 3.
        const Float32 count = 1.0f - std::trunc(-metres / kLotConfigManagerCell);
        // Clamped before the cast, because converting a float outside the range of Uint8 is
        // undefined.
        return static_cast<Uint8>(std::clamp(count, 1.0f, 255.0f));
    };
    cVYRLotConfiguration* configuration = new cVYRLotConfiguration();
    configuration->AddRef();
    // Stays 0 if no COM object is available to generate an id.
    Uint32 id = 0;
    if (cIKWCOM* com = KWGetCOM())
        com->GenerateGUID(id);
    configuration->SetID(id);
    const Uint8 sizeX = cells(footprint[0]);
    const Uint8 sizeZ = cells(footprint[1]);
    configuration->SetSize(sizeX, sizeZ);
    configuration->SetAngleLimit(5.0f);
    cVYRLotObject building;
    // Half of a 16 metre cell is 8, so this is the middle of the lot. A footprint of 20 by 10
    // gives 2 by 1 cells, the centre at 16 and 8, and an extent from 6 to 26 in x and from 3 to 13
    // in z.
    building.x = sizeX * 8.0f;
    building.z = sizeZ * 8.0f;
    building.minX = building.x - footprint[0] / 2.0f;
    building.maxX = building.x + footprint[0] / 2.0f;
    building.minZ = building.z - footprint[1] / 2.0f;
    building.maxZ = building.z + footprint[1] / 2.0f;
    building.ids = {buildingId};
    configuration->GetObjects().push_back(std::move(building));
    out = configuration;
    return true;
}

// Returns false and leaves the array untouched for types without a footprint, so a caller must
// check the type or the result before reading it.
bool cVYRLotConfigurationManager::_ObjectFootprint(const cVYRLotObject& object, Float32 out[4])
{
    switch (object.type)
    {
        case kVYRLotObjectBuilding:
            GetBuildingFootprint(object.ids, out);
            return true;
        case kVYRLotObjectFlora:
            GetFloraFootprint(object.ids, out);
            return true;
        case kVYRLotObjectProp:
            GetPropFootprint(object.ids, out);
            return true;
        default:
            return false;
    }
}

// Checks a configuration against the city's catalogues and repairs it in place, dropping unknown
// ids and empty objects and correcting extents and centres. Returns the first problem noted, or 0
// for none or a null configuration. Later problems are still repaired in the object loop but not
// reported, so one code can stand for several changes.
Uint32 cVYRLotConfigurationManager::ValidateLotConfiguration(cIVYRLotConfiguration* configuration)
{
    if (!configuration)
        return 0;
    Uint32 problem = 0;
    const auto note = [&problem](Uint32 code)
    {
        if (problem == 0)
            problem = code;
    };
    Uint32 sizeX = 0, sizeZ = 0;
    configuration->GetSize(sizeX, sizeZ);
    std::vector<cVYRLotObject>& objects = configuration->GetObjects();
    // The loop has no step of its own, because erasing an object already yields the next one; each
    // path must advance the iterator exactly once.
    for (auto it = objects.begin(); it != objects.end();)
    {
        cVYRLotObject& object = *it;
        // Only catalogues the city has can judge an object.
        const bool building = object.type == kVYRLotObjectBuilding && mpBuildings;
        const bool flora = object.type == kVYRLotObjectFlora && mpFlora;
        const bool prop = object.type == kVYRLotObjectProp && mpProps;
        if (!building && !flora && !prop)
        {
            ++it;
            continue;
        }
        // Moves the known ids to the front in their old order; the erase below then cuts off the
        // rest.
        const auto unknown = std::remove_if(object.ids.begin(), object.ids.end(),
                                            [&](Uint32 id)
                                            {
                                                return building
                                                           ? !mpBuildings->IsBuildingOrFamilyId(id)
                                                       : flora ? !mpFlora->IsFloraOrFamily(id)
                                                               : !mpProps->IsPropOrFamilyID(id);
                                            });
        if (unknown != object.ids.end())
        {
            object.ids.erase(unknown, object.ids.end());
            note(kLotConfigFamilyChanged);
        }
        if (object.ids.empty())
        {
            // If all ids were just removed, the family change is already noted, so the code for an
            // empty family comes back only for an object that had no ids to begin with.
            it = objects.erase(it);
            note(kLotConfigFamilyEmpty);
            continue;
        }
        Float32 footprint[4];
        // The result can be ignored, since only the three types with a footprint get this far.
        _ObjectFootprint(object, footprint);
        // Rotations 1 and 3 are quarter turns, so width and depth change places: a footprint of 20
        // by 10 covers 10 by 20 on the lot.
        if (object.rotation == 1 || object.rotation == 3)
            std::swap(footprint[0], footprint[1]);
        if (object.maxX - object.minX != footprint[0] || object.maxZ - object.minZ != footprint[1])
        {
            // The extent is rebuilt around the object's position, which itself does not move.
            object.minX = object.x - footprint[0] / 2.0f;
            object.maxX = object.x + footprint[0] / 2.0f;
            object.minZ = object.z - footprint[1] / 2.0f;
            object.maxZ = object.z + footprint[1] / 2.0f;
            note(kLotConfigFootprintChanged);
        }
        // An object out of bounds is only reported, not moved. On a lot one cell wide the extent
        // must lie between 0.049 and 15.951.
        if (object.minX < kLotConfigManagerInnerEdge || object.minZ < kLotConfigManagerInnerEdge ||
            object.maxX > sizeX * kLotConfigManagerCell - kLotConfigManagerOuterEdge ||
            object.maxZ > sizeZ * kLotConfigManagerCell - kLotConfigManagerOuterEdge)
            note(kLotConfigOutOfBounds);
        // Can apply only when the extent was kept above, as a rebuilt one encloses the position.
        // With an extent from 4 to 12 and x at 20, x becomes 8.
        if (object.x < object.minX || object.x > object.maxX || object.z < object.minZ ||
            object.z > object.maxZ)
        {
            object.x = (object.minX + object.maxX) / 2.0f;
            object.z = (object.minZ + object.maxZ) / 2.0f;
            note(kLotConfigCentreChanged);
        }
        ++it;
    }
    // Retaining walls can be checked only against the building simulator.
    if (!mpBuildings)
        return problem;
    std::vector<Uint32>& walls = configuration->GetRetainingWalls();
    for (auto it = walls.begin(); it != walls.end(); ++it)
    {
        cKWPersistResourceKey key;
        if (!mpBuildings->GetType21ExemplarKey(*it, key))
        {
            // Erasing invalidates the iterator, so the method returns at once. Walls after this
            // one are not looked at in this call.
            walls.erase(it);
            return problem != 0 ? problem : kLotConfigRetainingWallsChanged;
        }
    }
    return problem;
}

bool cVYRLotConfigurationManager::DoMessage(cIKWMessage* message)
{
    // The table outlives a city, so every configuration is filled again and the values of the
    // previous city are overwritten.
    if (message && message->GetType() == kVYRMessagePostCityInit)
        for (const auto& [id, configuration] : _LotConfigSet().table)
            _FillDerivedValues(configuration);
    return true;
}

// Works out the range of building capacities, the occupant groups and the group flag from all
// buildings the first building object can stand for. Later building objects do not count.
void cVYRLotConfigurationManager::_FillDerivedValues(cIVYRLotConfiguration* configuration)
{
    // SetDerivedValues belongs to the concrete class and not to the interface, so any other
    // implementation is left alone.
    auto* own = dynamic_cast<cVYRLotConfiguration*>(configuration);
    if (!own)
        return;
    // The range starts inverted so that the first capacity sets both ends: capacities 12 and 40
    // give 12 to 40.
    Uint16 minimum = 0xffff, maximum = 0;
    std::vector<Uint32> groups;
    bool flag = false;
    const cVYRLotObject* object = own->GetBuildingObject();
    if (!object || object->ids.empty() || !mpBuildings)
    {
        // Without a building object, ids or simulator the values are cleared, so none remain from
        // an earlier city.
        own->SetDerivedValues(0, 0, {}, false);
        return;
    }
    cKWPersistResourceManagerPtr resources;
    std::vector<Uint32> buildings;
    std::vector<Uint32> buildingGroups;
    for (Uint32 id : object->ids)
    {
        buildings.clear();
        mpBuildings->AppendFamilyMembers(buildings, id);
        for (Uint32 building : buildings)
        {
            cKWPersistResourceKey key;
            const bool known = mpBuildings->GetBuildingKey(building, key);
            if (known)
            {
                VYRGetExemplarOccupantGroups(key, buildingGroups);
                groups.insert(groups.end(), buildingGroups.begin(), buildingGroups.end());
            }
            cKWRefPtr<cIKWExemplar> exemplar;
            bool value = false;
            // The order matters: the key is valid only for a known building, and the exemplar is
            // read only after it was found. The flag becomes true as soon as one building lacks
            // the property or has it false; it stays false only if every building has it true.
            if (!known || !resources ||
                !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
                !GetPropertyBool(exemplar->GetPropertySet(), kLotConfigManagerGroupFlagProperty,
                                 value) ||
                !value)
                flag = true;
            if (const sVYRBuildingRecord* record = mpBuildings->FindBuildingRecord(building))
            {
                minimum = std::min(minimum, record->ownCapacity);
                maximum = std::max(maximum, record->ownCapacity);
            }
        }
    }
    // Still inverted if no building had a record; the range then becomes 0 to 0.
    if (minimum > maximum)
        minimum = maximum = 0;
    own->SetDerivedValues(minimum, maximum, std::move(groups), flag);
}

// Stores only the version and the three catalogue references. The table is not part of a saved
// city, as it comes from the exemplars.
bool cVYRLotConfigurationManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpBuildings);
    VYRWriteObjectRef(stream, mpFlora);
    VYRWriteObjectRef(stream, mpProps);
    return stream.IsOK();
}

bool cVYRLotConfigurationManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Another version is refused before any reference is read, since its layout could differ.
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    // The references must be read in the order in which Write stores them.
    VYRReadObjectRef(stream, kVYRBuildingDevelopmentSimulatorIID, mpBuildings.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRFloraSimulatorIID, mpFlora.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRPropManagerIID, mpProps.AsPPVoid(), false);
    return stream.IsOK();
}
