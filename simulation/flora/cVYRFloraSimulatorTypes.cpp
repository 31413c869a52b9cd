/*
 * Keeps one program-wide table of flora types, filled from exemplar resources and queried by type
 * id or family id. LoadFloraTypes picks the exemplars of the flora kind and hands them to
 * AddFloraType, which copies their properties into a reference-counted record; AddFloraTypeRecord
 * then enters that record in the containers and updates the root ids. Every simulator object sees
 * the same table, since all access goes through FloraTables. Loading neither empties the table nor
 * sets the loaded flag: _ClearFloraTypes and _MarkFloraTypesLoaded are separate calls, and
 * UnloadFloraTypes does nothing unless the flag is set.
 */
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/flora/cVYRFloraSimulator.h"

#include <algorithm>

namespace
{

constexpr Uint32 kFloraKindProperty = 0x10;
constexpr Uint32 kFloraTypeIdProperty = 0x21;
constexpr Uint32 kFloraNextTypeProperty = 0x2a0348ba;
constexpr Uint32 kFloraUnderwaterProperty = 0xea346888;
constexpr Uint32 kFloraValuesProperty = 0x083dc35b;
constexpr Uint32 kFloraMergeWidthProperty = 0x2a0348bb;
constexpr Uint32 kFloraMergeHeightProperty = 0x2a0348bc;
constexpr Uint32 kFloraSuitabilityProperty = 0x083dc487;
constexpr Uint32 kFloraExtraIdProperty = 0x083de16f;
constexpr Uint32 kFloraFamiliesProperty = 0xa8f149c5;
constexpr Uint32 kFloraExtraValueProperty = 0x49cac341;
constexpr Uint32 kFloraNoAutoChoiceProperty = 0xe9d117c3;
constexpr Uint32 kFloraKeepProperty = 0x6a37ebb6;
constexpr size_t kFloraValueCount = 14;
constexpr size_t kFloraSuitabilityCount = 256;

// One set for the program: the types outlive every city.
struct sFloraTables
{
    // Each entry owns one reference to its record, given back in _ClearFloraTypes.
    std::map<Uint32, cVYRFloraType*> types;
    // Ids in the order they were added; the default type from _EnsureDefaultFloraType is not
    // listed here.
    std::vector<Uint32> ids;
    // Family id to the type ids that name it. UnloadFloraTypes leaves these lists in place.
    std::map<Uint32, std::vector<Uint32>> families;
    bool loaded = false;
};

sFloraTables& FloraTables()
{
    // Never destroyed: records still held at exit stay reachable instead of lost with the map.
    static sFloraTables* const tables = new sFloraTables();
    return *tables;
}

void ReadFloraValues(const cIKWPropertyHolder* set, cVYRFloraType& record)
{
    std::vector<Float32> values;
    // A short array keeps the defaults for the values it lacks.
    if (GetPropertyFloat32Array(set, kFloraValuesProperty, values))
    {
        // The property is a plain array, so this order is its layout: index 0 is matureAge and
        // index 13 is height. Reordering the pointers would assign every later value to the wrong
        // field. Values past the fourteenth are ignored.
        Float32* fields[kFloraValueCount] = {
            &record.matureAge,          &record.seedingAge,     &record.seedingInterval,
            &record.seedsPerSeeding,    &record.seedingRadius,  &record.oldAge,
            &record.finalAge,           &record.maximumSlope,   &record.minimumSuitability,
            &record.plantingChance,     &record.halfWidth,      &record.reserveValue,
            &record.clearanceHalfWidth, &record.height};
        for (size_t i = 0; i < std::min(values.size(), kFloraValueCount); ++i)
            *fields[i] = values[i];
    }
    values.clear();
    if (GetPropertyFloat32Array(set, kFloraSuitabilityProperty, values))
        for (size_t k = 0; k < std::min(values.size(), kFloraSuitabilityCount); ++k)
        {
            // Out-of-range values would make the conversion undefined.
            const Float32 v = std::clamp(values[k] * 255.0f, 0.0f, 255.0f);
            // A NaN passes through clamp, because comparisons with it are false; v == v catches it
            // and stores 0. The cast truncates: 0.5 at index 37 gives 127.5, stored as 127 in row
            // 2, column 5.
            record.suitability[k / 16][k % 16] = static_cast<Uint8>(v == v ? v : 0.0f);
        }
}

} // namespace

const std::map<Uint32, cVYRFloraType*>& cVYRFloraSimulator::_GetFloraTypeTable()
{
    return FloraTables().types;
}

bool cVYRFloraSimulator::AreFloraTypesLoaded()
{
    return FloraTables().loaded;
}

void cVYRFloraSimulator::_MarkFloraTypesLoaded()
{
    FloraTables().loaded = true;
}

// Pointers handed out by GetFloraType may dangle after this, since the table's references are
// released here.
void cVYRFloraSimulator::_ClearFloraTypes(bool families)
{
    sFloraTables& tables = FloraTables();
    for (auto& [id, record] : tables.types)
        record->Release();
    tables.types.clear();
    tables.ids.clear();
    if (families)
        tables.families.clear();
}

bool cVYRFloraSimulator::UnloadFloraTypes(void*)
{
    sFloraTables& tables = FloraTables();
    if (tables.loaded)
    {
        tables.loaded = false;
        _ClearFloraTypes(false);
    }
    return true;
}

// The new record's first reference passes to the table, so there is no AddRef. While this entry
// exists, AddFloraTypeRecord rejects another type with id 0.
void cVYRFloraSimulator::_EnsureDefaultFloraType()
{
    sFloraTables& tables = FloraTables();
    if (!tables.types.contains(0))
        tables.types.emplace(0, new cVYRFloraType());
}

void cVYRFloraSimulator::LoadFloraTypes()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (resources && resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType) &&
        keys)
        for (Uint32 i = 0; i < keys->GetCount(); ++i)
        {
            const cKWPersistResourceKey* key = keys->GetKey(i);
            cKWRefPtr<cIKWExemplar> exemplar;
            Uint32 kind = 0;
            // An exemplar that cannot be fetched, or that has no kind property, is skipped without
            // stopping the scan.
            if (key &&
                resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
                exemplar &&
                GetPropertyUint32(exemplar->GetPropertySet(), kFloraKindProperty, kind) &&
                kind == kFloraExemplarKind)
                AddFloraType(key, exemplar);
        }
    // The message is posted even when no resource was read; its count is the size of the whole
    // table, including a default type, not the number just added.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageFloraTypesUpdated))
        {
            auto* self = static_cast<cIVYRFloraSimulator*>(this);
            message->SetDataPointer(1, self);
            message->SetObject(2, self);
            message->SetData(2, static_cast<Uint32>(FloraTables().types.size()));
            server->Post(message, false);
        }
}

// A given exemplar takes precedence and the key is then unused; otherwise the key is used to fetch
// one. Returns false when neither yields an exemplar or when the type id is already taken.
bool cVYRFloraSimulator::AddFloraType(const cKWPersistResourceKey* key, cIKWExemplar* given)
{
    cKWRefPtr<cIKWExemplar> exemplar = given;
    if (!exemplar && key)
    {
        cKWPersistResourceManagerPtr resources;
        if (resources)
            resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    }
    if (!exemplar)
        return false;
    cVYRFloraType* record = new cVYRFloraType();
    record->exemplar = exemplar;
    if (const cIKWPropertyHolder* set = exemplar->GetPropertySet())
    {
        GetPropertyUint32(set, kFloraTypeIdProperty, record->typeId);
        ReadFloraValues(set, *record);
        // Only the presence of the property counts; its value is not read.
        record->underwater = set->HasProperty(kFloraUnderwaterProperty) ? 1 : 0;
        GetPropertyUint32(set, kFloraNextTypeProperty, record->nextTypeId);
        GetPropertyFloat32(set, kFloraMergeWidthProperty, record->mergeHalfWidth);
        GetPropertyFloat32(set, kFloraMergeHeightProperty, record->mergeHalfHeight);
        GetPropertyUint32(set, kFloraExtraIdProperty, record->extraId);
        record->flags = kFlagKeptWhileDormant | kFlagCounterpart;
        bool value = false;
        if (GetPropertyBool(set, kFloraNoAutoChoiceProperty, value) && value)
            record->flags |= kFlagNoAutoChoice;
        // Three outcomes: without the property both flags stay set, true leaves only
        // kFlagKeptWhileDormant of the two, and false leaves only kFlagCounterpart.
        if (GetPropertyBool(set, kFloraKeepProperty, value))
            record->flags &= static_cast<Uint8>(value ? ~kFlagCounterpart : ~kFlagKeptWhileDormant);
        GetPropertyUint32Array(set, kFloraFamiliesProperty, record->familyIds);
        record->extraValue = 0;
        GetPropertySint64(set, kFloraExtraValueProperty, record->extraValue);
    }
    const bool added = AddFloraTypeRecord(record);
    // Drops the creating reference. An accepted record lives on through the table's own reference,
    // while a rejected one has no other owner here.
    record->Release();
    return added;
}

// The first record with a given id wins; a null or duplicate is refused before any container
// changes, so the containers stay in step.
bool cVYRFloraSimulator::AddFloraTypeRecord(cVYRFloraType* record)
{
    sFloraTables& tables = FloraTables();
    if (!record || tables.types.contains(record->typeId))
        return false;
    tables.types.emplace(record->typeId, record);
    tables.ids.push_back(record->typeId);
    record->AddRef();
    for (Uint32 family : record->familyIds)
        tables.families[family].push_back(record->typeId);
    record->rootTypeId = record->typeId;
    // Passes the root on along the chain: adding type 5 with nextTypeId 7 changes every record
    // whose root was 7 to root 5, including 7 itself and the types already rooted there.
    for (auto& [id, other] : tables.types)
        if (other->rootTypeId == record->nextTypeId)
            other->rootTypeId = record->typeId;
    return true;
}

// The pointer is borrowed: no reference is added, and an unknown id gives null.
cVYRFloraType* cVYRFloraSimulator::GetFloraType(Uint32 typeId) const
{
    const auto& types = FloraTables().types;
    const auto it = types.find(typeId);
    return it == types.end() ? nullptr : it->second;
}

void cVYRFloraSimulator::GetFloraTypeIDs(std::vector<Uint32>& out) const
{
    out = FloraTables().ids;
}

// Call with a null array to learn the total, then with an array whose capacity is in count. With 4
// types and a capacity of 10, count and the result both become 4; a capacity of 3 copies the first
// 3.
Uint32 cVYRFloraSimulator::GetFloraTypeIDArray(Uint32* out, Uint32& count) const
{
    const std::vector<Uint32>& ids = FloraTables().ids;
    const Uint32 length = static_cast<Uint32>(ids.size());
    if (!out)
        return count = length;
    count = std::min(count, length);
    std::copy_n(ids.begin(), count, out);
    return count;
}

void cVYRFloraSimulator::GetFloraFamilyIDs(std::vector<Uint32>& out) const
{
    out.clear();
    for (const auto& [family, members] : FloraTables().families)
        out.push_back(family);
}

bool cVYRFloraSimulator::IsFlora(Uint32 id) const
{
    return FloraTables().types.contains(id);
}

bool cVYRFloraSimulator::IsFloraOrFamily(Uint32 id) const
{
    return FloraTables().families.contains(id) || IsFlora(id);
}

// An unknown id leaves radius untouched.
bool cVYRFloraSimulator::GetFloraRadius(Uint32 floraId, Float32& radius) const
{
    const cVYRFloraType* record = GetFloraType(floraId);
    if (!record)
        return false;
    radius = record->halfWidth;
    return true;
}

// Appends to out without clearing it. Passing through a set removes repeats within the family, and
// the order is unspecified.
void cVYRFloraSimulator::GetFloraForId(Uint32 familyId, std::vector<Uint32>& out) const
{
    std::unordered_set<Uint32> members;
    GetFloraFamilyMembers(familyId, members);
    out.insert(out.end(), members.begin(), members.end());
}

// An empty accept takes every type. The result counts accepted types, even those out already held.
Uint32 cVYRFloraSimulator::CollectFloraTypes(std::unordered_set<Uint32>& out,
                                             const std::function<bool(Uint32)>& accept) const
{
    Uint32 count = 0;
    for (const auto& [id, record] : FloraTables().types)
        if (!accept || accept(id))
        {
            out.insert(id);
            ++count;
        }
    return count;
}

// Returns the length of the family's list, not how many ids were new to out; an unknown family
// gives 0.
Uint32 cVYRFloraSimulator::GetFloraFamilyMembers(Uint32 familyId,
                                                 std::unordered_set<Uint32>& out) const
{
    const auto& families = FloraTables().families;
    const auto it = families.find(familyId);
    if (it == families.end())
        return 0;
    out.insert(it->second.begin(), it->second.end());
    return static_cast<Uint32>(it->second.size());
}
