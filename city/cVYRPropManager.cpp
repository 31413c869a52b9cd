/*
 * Makes props, places them in the city, finds them again and removes them. Prop exemplars are
 * scanned into tables shared by the managers of the process, and a placement by id goes from these
 * tables through the new occupant to the occupant manager, which keeps it. Each placed prop is
 * marked as free, lot, cell or attached. Queries for the first three kinds go to the occupant
 * manager through one shared filter, and the removals by area work on the result of such a query;
 * attached props are found through their host's own list.
 */
#include "city/cVYRPropManager.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRAttachedPropList.h"
#include "city/cVYRPropFilter.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "city/cVYRTextDecalOccupant.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

namespace
{

constexpr Uint32 kPropManagerExemplarTypeProperty = 0x10;
constexpr Uint32 kPropManagerRecordValueA = 0x49a1e05a;
constexpr Uint32 kPropManagerRecordFlag = 0xe9a316eb;
constexpr Uint32 kPropManagerRecordValueB = 0x8aa864d5;
constexpr size_t kPropManagerBuckets = 100;
constexpr Uint32 kPropManagerNoLimit = 0xffffffff;
// Init subscribes to these and Shutdown unsubscribes from the same array. The command's id is
// among them because the text decal command reaches DoMessage as a message of that type.
constexpr Uint32 kPropManagerMessages[] = {kVYRMessageViewZRChange3,
                                           kVYRMessagePostViewFilterChange, kVYRMessagePostCityInit,
                                           kCommandID_CreateTextDecal};
// The white of a text decal, whose colours run from 0 to 255.
constexpr Float32 kPropManagerDecalWhite = 255.0f;

// One set of tables for the process. References to the values of these maps stay good while
// entries are added and end when ClearCatalogues empties the maps.
struct sPropManagerCatalogues
{
    std::unordered_map<Uint32, cKWPersistResourceKey> keys{kPropManagerBuckets};
    std::unordered_map<Uint32, std::vector<Uint32>> families{kPropManagerBuckets};
    std::unordered_map<Uint32, std::string> names{kPropManagerBuckets};
    std::unordered_map<Uint32, sVYRPropRecord> records{kPropManagerBuckets};
    bool built = false;
};

sPropManagerCatalogues& _PropManagerCatalogues()
{
    static sPropManagerCatalogues catalogues;
    return catalogues;
}

// The catalogues live for the process; the application empties them as it shuts down.
void _PropManagerClearOnShutdown(void*)
{
    cVYRPropManager::ClearCatalogues();
}

// The exemplar's occupant size; false when absent, and when it is empty or a value is not above
// 0 (logged with the exemplar's key). Values missing at the end stay 0.
bool _PropManagerReadSize(const cIKWExemplar* exemplar, const cKWPersistResourceKey& key,
                          Float32 (&size)[3])
{
    std::vector<Float32> values;
    if (!exemplar ||
        !GetPropertyFloat32Array(exemplar->GetPropertySet(), kVYROccupantSizeProperty, values))
        return false;
    // Testing for not above 0, instead of for 0 or less, refuses a NaN too. One bad value refuses
    // the whole size.
    if (values.empty() ||
        std::any_of(values.begin(), values.end(), [](Float32 v) { return !(v > 0.0f); }))
    {
        KWLogError("Error: cVYRPropManager::ReadPropSize : Size not above 0 in exemplar "
                   "%08x-%08x (%08x)\n",
                   key.type, key.group, key.instance);
        return false;
    }
    // The fill overwrites the caller's defaults, so a list of 4 and 2 gives 4, 2, 0 whatever size
    // held before. A longer list is cut at three, the room in the array.
    std::fill(std::begin(size), std::end(size), 0.0f);
    std::copy_n(values.begin(), std::min<size_t>(values.size(), 3), size);
    return true;
}

bool _PropManagerLoadExemplar(cIKWPersistResourceManager* resources,
                              const cKWPersistResourceKey& key, cKWRefPtr<cIKWExemplar>& out)
{
    return resources && resources->GetResource(key, kKWExemplarIID, out.AsPPVoid(), 0, 0) && out;
}

// Gives the prop interface without a reference: the one from QueryInterface is released at once,
// so the pointer is good just as long as the caller keeps the occupant alive. Null for a null
// occupant or one that is no prop.
cIVYRPropOccupant* _PropManagerAsProp(cIVYROccupant* occupant)
{
    cIVYRPropOccupant* prop = nullptr;
    if (occupant && occupant->QueryInterface(kVYRPropOccupantIID, reinterpret_cast<void**>(&prop)))
        prop->Release();
    return prop;
}

// Whether the prop stands in the city: every prop passes here on its way in, so a position off
// the city, or a box that no number holds, never reaches the grids and the conversions to
// cells. Without a city only the numbers are asked for.
bool _PropManagerInCity(cIVYROccupant* occupant)
{
    Float32 position[3];
    Float32 low[3];
    Float32 high[3];
    occupant->GetPosition(position);
    occupant->GetBoundingBox(low, high);
    for (Uint32 i = 0; i < 3; ++i)
        if (!std::isfinite(position[i]) || !std::isfinite(low[i]) || !std::isfinite(high[i]))
            return false;
    const cIVYRCity* city = VYRGetCity();
    return !city || city->IsPointInCity(position[0], position[2]);
}

} // namespace

cVYRPropManager::cVYRPropManager() = default;

cVYRPropManager::~cVYRPropManager() = default;

cIKWUnknown* cVYRPropManager::Create()
{
    return static_cast<cIVYRPropManager*>(new cVYRPropManager());
}

// Takes out the shutdown callback with the same function and context that _BuildCatalogues
// registered, then empties the tables. With built false, the next Init of a manager scans the
// exemplars again. References from GetPropName and GetPropRecord and pointers from FindPropRecord
// are invalid afterwards.
void cVYRPropManager::ClearCatalogues()
{
    if (cIVYRApp* app = VYRGetCachedApp())
        app->RemoveShutdownCallback(&_PropManagerClearOnShutdown, nullptr);
    sPropManagerCatalogues& catalogues = _PropManagerCatalogues();
    catalogues.built = false;
    catalogues.keys.clear();
    catalogues.families.clear();
    catalogues.records.clear();
    catalogues.names.clear();
}

// The interface bases can have different addresses within the object, so each id needs its own
// cast. An id that is not supported leaves out untouched and takes no reference.
bool cVYRPropManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPropManagerIID)
        *out = static_cast<cIVYRPropManager*>(this);
    else if (iid == kKWUnknownIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

// The count stays at 1 while Shutdown runs, so a reference taken and given back meanwhile goes
// from 1 to 2 and back to 1 and cannot start a second destruction.
Uint32 cVYRPropManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

// Fills in just the members that are still empty, so an occupant manager and a host finder
// restored by Read are kept. The flag makes a repeated call do nothing, which keeps the messages
// and the command from being registered twice.
bool cVYRPropManager::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    if (!mpResourceManager)
        GetResourceManagerService(mpResourceManager);
    // The tables outlive a manager, so a later one in the same process finds them built and skips
    // the scan.
    if (!_PropManagerCatalogues().built)
        _BuildCatalogues();
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->RegisterCommand(kCommandID_CreateTextDecal, "TextDecal",
                                  "text:text x:float z:float scale:float? red:float? green:float? "
                                  "blue:float? alpha:float?");
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kPropManagerMessages)
            server->AddTarget(this, type);
    if (!mpOccupantManager)
        mpOccupantManager =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!mpPropFilter)
        mpPropFilter = new cVYRPropFilter();
    if (!mpHostFinder)
        mpHostFinder = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!mpView)
        mpView = VYRGetCachedView3DWin();
    return true;
}

// Does nothing when the manager is already shut down, which Release relies on. The members are
// emptied, so a later Init fetches them anew, but the shared tables stay.
bool cVYRPropManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    mpView.Reset();
    mpHostFinder.Reset();
    mpPropFilter.Reset();
    mpResourceManager.Reset();
    mpOccupantManager.Reset();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kPropManagerMessages)
            server->RemoveTarget(this, type);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        commands->UnregisterCommand(kCommandID_CreateTextDecal);
    return true;
}

// Goes through the keys of the exemplars, registers those whose type property marks a prop, and
// then posts a message with this manager and the number of props. The shutdown callback is added
// here, where the tables are filled, and taken out by ClearCatalogues.
void cVYRPropManager::_BuildCatalogues()
{
    cIKWPersistResourceManager* resources = mpResourceManager;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback(&_PropManagerClearOnShutdown, nullptr);
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (resources)
        resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType);
    // The callback captures nothing: the resource manager reaches it as the context argument, and
    // _RegisterExemplar writes to the shared tables without needing a manager.
    if (keys)
        keys->ForEach(
            [](const cKWPersistResourceKey& key, void* context)
            {
                cKWRefPtr<cIKWExemplar> exemplar;
                Uint32 type = 0;
                if (_PropManagerLoadExemplar(static_cast<cIKWPersistResourceManager*>(context), key,
                                             exemplar) &&
                    GetPropertyUint32(exemplar->GetPropertySet(), kPropManagerExemplarTypeProperty,
                                      type) &&
                    type == kVYRPropExemplarType)
                    _RegisterExemplar(key, exemplar);
            },
            resources);
    sPropManagerCatalogues& catalogues = _PropManagerCatalogues();
    catalogues.built = true;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessagePropExemplarDataUpdated) : nullptr;
    if (!message)
        return;
    // Converted to the interface before it is stored, since the address of that base may differ
    // from this and a receiver of a bare pointer could not correct it.
    cIVYRPropManager* self = this;
    message->SetDataPointer(1, self);
    message->SetObject1(self);
    message->SetData(2, static_cast<Uint32>(catalogues.keys.size()));
    server->Post(message, false);
}

// Files an exemplar under its instance number alone. Two exemplars with the same instance in
// different groups share one prop id, and the one registered later replaces the key and the record
// of the earlier.
void cVYRPropManager::_RegisterExemplar(const cKWPersistResourceKey& key, cIKWExemplar* exemplar)
{
    sPropManagerCatalogues& catalogues = _PropManagerCatalogues();
    const Uint32 propID = key.instance;
    catalogues.keys[propID] = key;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    sVYRPropRecord record;
    record.classID = kVYRPropOccupantCID;
    GetPropertyUint32(set, kVYRPropClassIDProperty, record.classID);
    _PropManagerReadSize(exemplar, key, record.size);
    GetPropertyUint32(set, kPropManagerRecordValueA, record.value49a1e05a);
    GetPropertyUint32(set, kPropManagerRecordFlag, record.flagE9a316eb);
    GetPropertyUint32(set, kPropManagerRecordValueB, record.value8aa864d5);
    catalogues.records[propID] = record;
    std::vector<Uint32> families;
    GetPropertyUint32Array(set, kVYRPropFamiliesProperty, families);
    for (Uint32 family : families)
    {
        // The prop may be a member already, when its exemplar names the family twice or its id was
        // registered before. The search keeps it in the family once.
        std::vector<Uint32>& members = catalogues.families[family];
        if (std::find(members.begin(), members.end(), propID) == members.end())
            members.push_back(propID);
    }
}

// The ids come in the hash map's order, which is unspecified, so a caller that needs a stable
// order has to sort them.
void cVYRPropManager::GetAllPropIDs(std::vector<Uint32>& out) const
{
    out.clear();
    for (const auto& entry : _PropManagerCatalogues().keys)
        out.push_back(entry.first);
}

void cVYRPropManager::GetAllFamilyIDs(std::vector<Uint32>& out) const
{
    out.clear();
    for (const auto& entry : _PropManagerCatalogues().families)
        out.push_back(entry.first);
}

bool cVYRPropManager::GetPropExemplarKey(Uint32 propID, cKWPersistResourceKey& out) const
{
    const auto& keys = _PropManagerCatalogues().keys;
    const auto found = keys.find(propID);
    if (found == keys.end())
        return false;
    out = found->second;
    return true;
}

bool cVYRPropManager::IsPropID(Uint32 id) const
{
    return _PropManagerCatalogues().keys.count(id) > 0;
}

// The family table is asked first, so an id that names both a family and a prop gives the family's
// members. An id that is neither leaves out as it was.
Uint32 cVYRPropManager::ResolvePropIDs(Uint32 id, std::vector<Uint32>& out) const
{
    const auto& families = _PropManagerCatalogues().families;
    const auto family = families.find(id);
    if (family != families.end())
    {
        out = family->second;
        return static_cast<Uint32>(out.size());
    }
    if (IsPropID(id))
        out.assign(1, id);
    return 0;
}

// A prop id also counts as a family of itself, so a caller with an id of either sort needs one
// call. That first test asks no table and holds even for an id that no exemplar has.
bool cVYRPropManager::IsPropInFamily(Uint32 propID, Uint32 familyID) const
{
    if (propID == familyID)
        return true;
    const auto& families = _PropManagerCatalogues().families;
    const auto family = families.find(familyID);
    return family != families.end() &&
           std::find(family->second.begin(), family->second.end(), propID) != family->second.end();
}

bool cVYRPropManager::IsPropOrFamilyID(Uint32 id) const
{
    return _PropManagerCatalogues().families.count(id) > 0 || IsPropID(id);
}

// The lookup adds an empty name for an unknown id, and the caller can set it through the
// reference. This does not make the id a prop, because IsPropID looks in the key table.
std::string& cVYRPropManager::GetPropName(Uint32 propID)
{
    return _PropManagerCatalogues().names[propID];
}

// Adds a default record for an unknown id, whereas FindPropRecord gives null and leaves the table
// unchanged.
sVYRPropRecord& cVYRPropManager::GetPropRecord(Uint32 propID)
{
    return _PropManagerCatalogues().records[propID];
}

const sVYRPropRecord* cVYRPropManager::FindPropRecord(Uint32 propID) const
{
    const auto& records = _PropManagerCatalogues().records;
    const auto found = records.find(propID);
    return found == records.end() ? nullptr : &found->second;
}

// The caller owns one reference to the result on either path; the fallback adds it by hand to what
// Create returns. A class that COM cannot supply, and that is neither a terrain decal nor a visual
// effect, ends as a plain prop.
cIVYRPropOccupant* cVYRPropManager::_MakeProp(Uint32 classID)
{
    cIVYRPropOccupant* prop = nullptr;
    if (cIKWCOM* com = KWGetCOM())
        if (com->GetClassObject(classID, kVYRPropOccupantIID, reinterpret_cast<void**>(&prop)) &&
            prop)
            return prop;
    // Without a director that knows them, the manager still makes the kinds it places itself.
    cIKWUnknown* made =
        classID == kVYRPropOccupantTerrainDecalCID   ? cVYRPropOccupantTerrainDecal::Create()
        : classID == kVYRPropOccupantVisualEffectCID ? cVYRPropOccupantVisualEffect::Create()
                                                     : cVYRPropOccupant::Create();
    prop = static_cast<cIVYRPropOccupant*>(made);
    prop->AddRef();
    return prop;
}

// Falls back to the service when the manager holds no resource manager, as before Init or after
// Shutdown, so props can be made then too. The fetched one is kept for this call alone.
bool cVYRPropManager::_LoadExemplar(const cKWPersistResourceKey& key,
                                    cKWRefPtr<cIKWExemplar>& out) const
{
    cKWRefPtr<cIKWPersistResourceManager> resources = mpResourceManager;
    if (!resources)
        GetResourceManagerService(resources);
    return _PropManagerLoadExemplar(resources, key, out);
}

// Makes the exemplar the parent of the prop's own properties, so that what the prop does not set
// itself is looked up there. The box runs from the origin to the exemplar's size, or to 1 by 1 by
// 1 when the exemplar has no usable size.
void cVYRPropManager::_ApplyExemplar(cIVYRPropOccupant* prop, cIKWExemplar* exemplar,
                                     const cKWPersistResourceKey& key)
{
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    if (prop->GetOccupant()->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                                 holder.AsPPVoid()))
        holder->SetParent(exemplar);
    const Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    Float32 size[3] = {1.0f, 1.0f, 1.0f};
    _PropManagerReadSize(exemplar, key, size);
    prop->SetBoundingBox(origin, size);
}

// Works from the key without the tables. It fails, with out untouched, when the exemplar cannot be
// loaded; on success the caller receives the reference from _MakeProp.
bool cVYRPropManager::CreateProp(const cKWPersistResourceKey& exemplarKey, cIVYRPropOccupant** out)
{
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!_LoadExemplar(exemplarKey, exemplar))
        return false;
    Uint32 classID = kVYRPropOccupantCID;
    GetPropertyUint32(exemplar->GetPropertySet(), kVYRPropClassIDProperty, classID);
    cIVYRPropOccupant* prop = _MakeProp(classID);
    _ApplyExemplar(prop, exemplar, exemplarKey);
    *out = prop;
    return true;
}

// Takes the class from the prop's record, where 0 or a missing record means the plain prop. Unlike
// CreateProp it still succeeds when the exemplar cannot be loaded; the prop then has its id but
// not the exemplar's properties or size.
bool cVYRPropManager::CreatePropByID(Uint32 propID, cIVYRPropOccupant** out)
{
    cKWPersistResourceKey key;
    if (!GetPropExemplarKey(propID, key))
        return false;
    const sVYRPropRecord* record = FindPropRecord(propID);
    const Uint32 classID = record && record->classID ? record->classID : kVYRPropOccupantCID;
    cIVYRPropOccupant* prop = _MakeProp(classID);
    prop->SetPropID(propID);
    cKWRefPtr<cIKWExemplar> exemplar;
    if (_LoadExemplar(key, exemplar))
        _ApplyExemplar(prop, exemplar, key);
    *out = prop;
    return true;
}

// The queries share one filter object, so each sets it here just before it runs, and a pointer
// from an earlier call sees the new mode. Clearing the host keeps an old one from narrowing the
// result.
cVYRPropFilter* cVYRPropManager::_Filter(Uint8 kind)
{
    // A manager read from a save holds its occupant manager before Init makes the filter.
    if (!mpOccupantManager || !mpPropFilter)
        return nullptr;
    mpPropFilter->SetMode(kind);
    mpPropFilter->SetHost(nullptr);
    return mpPropFilter;
}

bool cVYRPropManager::GetPropsInRect(cVYROccupantRefList& list, const Float32 (&rect)[4])
{
    cVYRPropFilter* filter = _Filter(kVYRPropPlacementFree);
    // The rectangle is low x, low z, high x, high z. The height spans the whole float range, so
    // props are found at any altitude.
    const Float32 minimum[3] = {rect[0], -FLT_MAX, rect[1]};
    const Float32 maximum[3] = {rect[2], FLT_MAX, rect[3]};
    return filter &&
           mpOccupantManager->GetOccupants(list, minimum, maximum, filter, kPropManagerNoLimit);
}

bool cVYRPropManager::_InCellRect(cVYROccupantRefList& list, const Sint32 (&rect)[4], Uint8 kind)
{
    cVYRPropFilter* filter = _Filter(kind);
    const Sint32 minimum[2] = {rect[0], rect[1]};
    const Sint32 maximum[2] = {rect[2], rect[3]};
    return filter && mpOccupantManager->GetOccupantsInCellRect(list, minimum, maximum, filter,
                                                               kPropManagerNoLimit);
}

bool cVYRPropManager::GetPropsInCellRect(cVYROccupantRefList& list, const Sint32 (&rect)[4])
{
    return _InCellRect(list, rect, kVYRPropPlacementFree);
}

// Free, lot and cell placements end here. A prop that is already filed counts as inserted and
// keeps the kind it has. The position is tested before Init, so a refused prop has not been
// initialized, and the kind is set once the occupant manager has accepted the prop.
bool cVYRPropManager::_Insert(cIVYROccupant* occupant, Uint8 kind)
{
    if (!mpOccupantManager || !occupant)
        return false;
    if (occupant->TestFlags(kVYROccupantFlagFiled))
        return true;
    cIVYRPropOccupant* prop = _PropManagerAsProp(occupant);
    if (!prop)
        return false;
    if (!_PropManagerInCity(occupant))
    {
        Float32 position[3];
        occupant->GetPosition(position);
        KWLogWarning("Warning: cVYRPropManager::InsertProp : A prop (%08x) at %g, %g lies off "
                     "the city and is not placed\n",
                     occupant->GetOccupantType(), static_cast<double>(position[0]),
                     static_cast<double>(position[2]));
        return false;
    }
    occupant->Init();
    if (!mpOccupantManager->InsertOccupant(occupant, 0))
        return false;
    prop->SetPlacementKind(kind);
    return true;
}

bool cVYRPropManager::InsertProp(cIVYROccupant* occupant)
{
    return _Insert(occupant, kVYRPropPlacementFree);
}

// The position is set before the insertion because _Insert tests it against the city. The returned
// pointer carries no reference for the caller, and null means that the prop could not be made or
// was refused.
cIVYROccupant* cVYRPropManager::_Place(Uint32 propID, const Float32 (&position)[3],
                                       Sint32 orientation, Uint8 kind)
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (!mpOccupantManager || !CreatePropByID(propID, prop.AsOutParam()))
        return nullptr;
    cIVYROccupant* occupant = prop->GetOccupant();
    occupant->SetPosition(position[0], position[1], position[2]);
    prop->SetOrientation(orientation);
    // The occupant manager keeps the placed prop by its own reference.
    return _Insert(occupant, kind) ? occupant : nullptr;
}

bool cVYRPropManager::PlacePropByID(Uint32 propID, const Float32 (&position)[3], Sint32 orientation)
{
    return _Place(propID, position, orientation, kVYRPropPlacementFree) != nullptr;
}

// Callers run the query in the second argument, which is evaluated before this body, so the list
// is already filled. Its references keep the remaining props alive while earlier ones are removed.
bool cVYRPropManager::_RemoveAll(cVYROccupantRefList& list, bool found)
{
    for (cIVYROccupant* occupant : list)
        RemoveProp(occupant);
    list.clear();
    return found;
}

bool cVYRPropManager::RemovePropsInRect(const Float32 (&rect)[4])
{
    cVYROccupantRefList list;
    return _RemoveAll(list, GetPropsInRect(list, rect));
}

bool cVYRPropManager::RemovePropsInCellRect(const Sint32 (&rect)[4])
{
    cVYROccupantRefList list;
    return _RemoveAll(list, GetPropsInCellRect(list, rect));
}

bool cVYRPropManager::GetPropsOfHostAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ)
{
    cIVYRLot* lot = mpHostFinder ? mpHostFinder->GetLot(cellX, cellZ, false) : nullptr;
    return lot && GetLotProps(list, lot);
}

// Asks for the lot props in the lot's cells and keeps those whose own position lies in the lot's
// world rectangle. Matches are appended to whatever the list already holds.
bool cVYRPropManager::GetLotProps(cVYROccupantRefList& list, cIVYRLot* lot)
{
    if (!mpOccupantManager || !lot)
        return false;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    cVYROccupantRefList found;
    if (!_InCellRect(found, rect, kVYRPropPlacementLot))
        return false;
    Float32 low[2] = {};
    Float32 high[2] = {};
    if (cIVYRCity* city = VYRGetCity())
    {
        city->CellToWorld(rect[0], rect[1], low[0], low[1]);
        // The lot's last cell is inclusive, so the upper bound comes from the cell after it: a lot
        // on cells 3 to 4 is bounded by the world positions of cells 3 and 5.
        city->CellToWorld(rect[2] + 1, rect[3] + 1, high[0], high[1]);
    }
    for (cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        if (position[0] >= low[0] && position[0] <= high[0] && position[2] >= low[1] &&
            position[2] <= high[1])
            list.push_back(std::move(occupant));
    }
    return true;
}

bool cVYRPropManager::InsertLotProp(cIKWUnknown*, cIVYROccupant* occupant)
{
    return _Insert(occupant, kVYRPropPlacementLot);
}

cIVYROccupant* cVYRPropManager::PlaceLotProp(Uint32 propID, const Float32 (&position)[3],
                                             Sint32 orientation)
{
    return _Place(propID, position, orientation, kVYRPropPlacementLot);
}

bool cVYRPropManager::RemovePropsOfHostAt(Sint32 cellX, Sint32 cellZ)
{
    cVYROccupantRefList list;
    return _RemoveAll(list, GetPropsOfHostAt(list, cellX, cellZ));
}

bool cVYRPropManager::RemoveLotProps(cIVYRLot* lot)
{
    cVYROccupantRefList list;
    return _RemoveAll(list, GetLotProps(list, lot));
}

// The attachment is cleared first, then the occupant manager lets go of the prop, and Shutdown
// comes last. The flags guard the first two steps, so a prop that is not shown or not filed can be
// passed as well. A null occupant counts as removed.
bool cVYRPropManager::RemoveProp(cIVYROccupant* occupant)
{
    if (!occupant)
        return true;
    // The prop may go away with its last list below.
    cKWRefPtr<cIVYROccupant> hold(occupant);
    if (occupant->TestFlags(kVYROccupantFlagShown))
    {
        if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
            attachment->Clear();
        occupant->ClearFlags(kVYROccupantFlagShown);
    }
    if (occupant->TestFlags(kVYROccupantFlagFiled) && mpOccupantManager)
        mpOccupantManager->RemoveOccupant(occupant, false, 0);
    occupant->Shutdown();
    return true;
}

bool cVYRPropManager::GetCellProps(cVYROccupantRefList& list, const Sint32 (&rect)[4])
{
    return _InCellRect(list, rect, kVYRPropPlacementCell);
}

// The cell of the prop's own position decides, so a prop from the query that stands in another
// cell is left out.
bool cVYRPropManager::GetCellPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ)
{
    cVYROccupantRefList found;
    if (!GetCellProps(found, {cellX, cellZ, cellX, cellZ}))
        return false;
    cIVYRCity* city = VYRGetCity();
    for (cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        // The occupant manager cannot be null in the other branch, because GetCellProps succeeds
        // only with one.
        if (city)
            city->WorldToCell(position[0], position[2], x, z);
        else
            mpOccupantManager->WorldToCell(position[0], position[2], x, z);
        if (x == cellX && z == cellZ)
            list.push_back(std::move(occupant));
    }
    return true;
}

cIVYROccupant* cVYRPropManager::PlaceCellProp(Uint32 propID, const Float32 (&position)[3],
                                              Sint32 orientation)
{
    return _Place(propID, position, orientation, kVYRPropPlacementCell);
}

void cVYRPropManager::RemoveCellPropsAt(Sint32 cellX, Sint32 cellZ)
{
    cVYROccupantRefList list;
    _RemoveAll(list, GetCellPropsAt(list, cellX, cellZ));
}

// The result carries a reference that the caller must take over, as both callers do with Attach; a
// plain assignment to a smart pointer would add another and leak the building.
cIVYROccupant* cVYRPropManager::_BuildingAt(Sint32 cellX, Sint32 cellZ)
{
    cIVYROccupant* host = nullptr;
    if (mpOccupantManager)
        mpOccupantManager->GetOccupantInCellOfType(&host, cellX, cellZ, kVYROccupantTypeBuilding);
    return host;
}

bool cVYRPropManager::GetAttachedPropsAt(cVYROccupantRefList& list, Sint32 cellX, Sint32 cellZ)
{
    cKWRefPtr<cIVYROccupant> host;
    host.Attach(_BuildingAt(cellX, cellZ));
    return host && GetAttachedProps(host, list);
}

bool cVYRPropManager::GetAttachedProps(cIVYROccupant* host, cVYROccupantRefList& list)
{
    const cVYRAttachedPropList* attached = cVYRAttachedPropList::Find(host);
    if (!attached)
        return false;
    for (const cKWRefPtr<cIVYROccupant>& prop : attached->GetProps())
        list.push_back(prop);
    return true;
}

// Can also turn a prop that already stands in the city into an attached one: a filed prop skips
// Init and the insertion, joins the host's list and changes its kind, after which the free, lot
// and cell queries pass it over.
bool cVYRPropManager::AttachProp(cIVYROccupant* host, cIVYROccupant* prop)
{
    cIVYRPropOccupant* asProp = _PropManagerAsProp(prop);
    if (!mpOccupantManager || !host || !asProp)
        return false;
    if (!prop->TestFlags(kVYROccupantFlagFiled) &&
        (!prop->Init() || !mpOccupantManager->InsertOccupant(prop, 0)))
        return false;
    cVYRAttachedPropList* attached = cVYRAttachedPropList::FindOrAdd(host);
    if (!attached)
        return false;
    attached->Add(prop);
    asProp->SetPlacementKind(kVYRPropPlacementAttached);
    return true;
}

bool cVYRPropManager::RemoveAttachedPropsAt(Sint32 cellX, Sint32 cellZ)
{
    cKWRefPtr<cIVYROccupant> host;
    host.Attach(_BuildingAt(cellX, cellZ));
    return host && RemoveAttachedProps(host);
}

// RemoveProp does not touch the host's list, so the list is dropped as a whole after its props are
// gone.
bool cVYRPropManager::RemoveAttachedProps(cIVYROccupant* host)
{
    const cVYRAttachedPropList* attached = cVYRAttachedPropList::Find(host);
    if (!attached)
        return false;
    // Removing a prop may run code that changes the host's list.
    const std::vector<cKWRefPtr<cIVYROccupant>> props = attached->GetProps();
    for (cIVYROccupant* prop : props)
        RemoveProp(prop);
    cVYRAttachedPropList::Remove(host);
    return true;
}

// A prop that is not on the host's list is left alone and gives false. The extra reference keeps
// the prop alive until Erase, although the occupant manager may let go of it before. A list
// without props is dropped, so the host does not keep an empty one.
bool cVYRPropManager::DetachProp(cIVYROccupant* prop, cIVYROccupant* host)
{
    cVYRAttachedPropList* attached = cVYRAttachedPropList::Find(host);
    if (!attached)
        return false;
    const bool found = attached->Contains(prop);
    if (found)
    {
        cKWRefPtr<cIVYROccupant> hold(prop);
        if (prop->TestFlags(kVYROccupantFlagFiled) && mpOccupantManager)
            mpOccupantManager->RemoveOccupant(prop, false, 0);
        prop->Shutdown();
        attached->Erase(prop);
    }
    if (attached->GetProps().empty())
        cVYRAttachedPropList::Remove(host);
    return found;
}

bool cVYRPropManager::DoMessage(cIKWMessage* message)
{
    const Uint32 type = message->GetType();
    if (type == kVYRMessagePostViewFilterChange)
    {
        // The message brings the current lot finder, and taking it over keeps GetPropsOfHostAt
        // from asking an outdated one.
        cKWRefPtr<cIVYRZoneDeveloper> finder;
        if (message->GetObject(1, kVYRZoneDeveloperIID, finder.AsPPVoid()) &&
            finder != mpHostFinder)
            mpHostFinder = finder;
    }
    else if (type == kCommandID_CreateTextDecal)
        _CreateTextDecal(message->GetDataAs<cKWCommandParameters>(1));
    return true;
}

// The arguments are text, x, z, scale, red, green, blue and alpha, and the first three are
// required. Colours count as a full set: 8 arguments fill indices 4 to 7, while with 5 to 7 the
// incomplete colour is ignored and the scale still applies.
void cVYRPropManager::_CreateTextDecal(const cKWCommandParameters* arguments)
{
    const Uint32 count = arguments ? arguments->GetParameterCount() : 0;
    if (count < 3)
        return;
    const auto number = [arguments](Uint32 index)
    {
        Float32 value = 0.0f;
        arguments->GetParameter(index).GetFloat32(value);
        return value;
    };
    cPXString text;
    arguments->GetParameterString(0, text);
    const Float32 x = number(1);
    const Float32 z = number(2);
    const Float32 scale = count > 3 ? number(3) : 1.0f;
    // Without colour arguments the decal is white and opaque on its 0 to 255 scale.
    Float32 colour[4] = {kPropManagerDecalWhite, kPropManagerDecalWhite, kPropManagerDecalWhite,
                         1.0f};
    if (count > 7)
        for (Uint32 i = 0; i < 4; ++i)
            colour[i] = number(4 + i);
    cKWRefPtr<cVYRTextDecalOccupant> decal(new cVYRTextDecalOccupant());
    // The decal takes its place before it goes in: the insertion refuses one off the city.
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    decal->SetPosition(x, terrain ? terrain->GetAltitude(x, z) : 0.0f, z);
    if (!InsertProp(decal->GetOccupant()))
        return;
    decal->SetText(text);
    decal->SetColour(colour[0], colour[1], colour[2]);
    decal->SetAlpha(colour[3]);
    decal->SetScale(scale);
}

// Stores references to two subsystems and none of the props or tables; the tables come from the
// exemplars. Read expects the same order.
bool cVYRPropManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpOccupantManager);
    VYRWriteObjectRef(stream, mpHostFinder);
    return !stream.IsFailed();
}

// Reads into local references and takes them over once the whole record has been read, so a failed
// read leaves the manager as it was. Another version is refused before the references are read.
bool cVYRPropManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    cKWRefPtr<cIVYROccupantManager> occupants;
    cKWRefPtr<cIVYRZoneDeveloper> finder;
    VYRReadObjectRef(stream, kVYROccupantManagerIID, occupants.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRZoneDeveloperIID, finder.AsPPVoid(), false);
    if (stream.IsFailed())
        return false;
    mpOccupantManager = occupants;
    mpHostFinder = finder;
    return true;
}
