/*
 * Holds the description of one lot template and moves it between memory and the property set of an
 * exemplar. Load resets the object, reads size, fields and objects, fits the objects to the lot,
 * adds the foundation, writes records of an older version back, and only then drops the objects
 * that the city's detail leaves out. Save goes the other way: it finds or creates the exemplar,
 * has WriteProperties fill it and hands it to the resource manager. Both directions share the
 * property ids below, so a stored field has to be handled in both. Building values and occupant
 * groups are not part of the record; SetDerivedValues supplies them.
 */
#include "city/cVYRLotConfiguration.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The value stored under the kind property. The next constant has the same number but is the id of
// that property.
constexpr Uint32 kLotConfigExemplarKind = 0x10;
constexpr Uint32 kLotConfigKindProperty = 0x10;
constexpr Uint32 kLotConfigNameProperty = 0x20;
constexpr Uint32 kLotConfigVersionProperty = 0x88edc789;
constexpr Uint32 kLotConfigSizeProperty = 0x88edc790;
constexpr Uint32 kLotConfigListedIdsProperty = 0x88edc791;
constexpr Uint32 kLotConfigAngleLimitProperty = 0x88edc792;
constexpr Uint32 kLotConfigMaxSlopeProperty = 0xe99b068c;
constexpr Uint32 kLotConfigMinSlopeProperty = 0x699b08a4;
constexpr Uint32 kLotConfigOptionByteProperty = 0x27812837;
constexpr Uint32 kLotConfigOptionFlagAProperty = 0x89136440;
constexpr Uint32 kLotConfigZoneKindsProperty = 0x88edc793;
constexpr Uint32 kLotConfigWealthKindsProperty = 0x88edc795;
constexpr Uint32 kLotConfigPurposeKindsProperty = 0x88edc796;
constexpr Uint32 kLotConfigOptionFlagBProperty = 0xe99b068d;
constexpr Uint32 kLotConfigFoundationProperty = 0x88fcd877;
constexpr Uint32 kLotConfigRetainingWallsProperty = 0x88edc798;
constexpr Uint32 kLotConfigExtrasProperty = 0x88edc797;
constexpr Uint32 kLotConfigEdgeFlagsProperty = 0x4a4a88f0;
// Load writes records below this version back, and WriteProperties stamps it on each record it
// fills.
constexpr Uint8 kLotConfigCurrentVersion = 2;
constexpr Float32 kLotConfigCellMetres = 16.0f;

// The property lists indices, not flags: 1 and 3 set kinds[1] and kinds[3]. The vector must have
// its full size beforehand, as an index past its end is dropped. Flags are set but not cleared
// here, so they must start out false, as Reset leaves them.
void _LotConfigReadKinds(const cIKWPropertyHolder* set, Uint32 id, std::vector<bool>& kinds)
{
    std::vector<Uint8> indices;
    GetPropertyUint8Array(set, id, indices);
    for (Uint8 index : indices)
        if (index < kinds.size())
            kinds[index] = true;
}

// The reverse of _LotConfigReadKinds: the flags false, true, false, true give 1 and 3. An index
// has to fit into a byte, so there may be at most 256 kinds.
std::vector<Uint8> _LotConfigKindIndices(const std::vector<bool>& kinds)
{
    std::vector<Uint8> indices;
    for (Uint32 i = 0; i < kinds.size(); ++i)
        if (kinds[i])
            indices.push_back(static_cast<Uint8>(i));
    return indices;
}

// A missing property and a stored 0 both read as false; any other byte is true.
bool _LotConfigReadFlag(const cIKWPropertyHolder* set, Uint32 id)
{
    Uint8 value = 0;
    return GetPropertyUint8(set, id, value) && value != 0;
}

} // namespace

cVYRLotConfiguration::cVYRLotConfiguration()
{
    Reset();
}

bool cVYRLotConfiguration::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRLotConfigurationIID)
        return false;
    *out = static_cast<cIVYRLotConfiguration*>(this);
    AddRef();
    return true;
}

Uint32 cVYRLotConfiguration::Release()
{
    // The last reference deletes the object without lowering the count first. An object whose
    // count is still 0 is deleted by its first Release as well.
    if (mRefCount > 1)
        return --mRefCount;
    Reset();
    delete this;
    return 0;
}

void cVYRLotConfiguration::Reset()
{
    mId = 0;
    mName = cPXString();
    mSizeX = mSizeZ = 0;
    mListedIds.clear();
    mMinSlope = 0.0f;
    mMaxSlope = mAngleLimit = 90.0f;
    mOptionByte = 1;
    // A least value above the greatest makes an empty range: no number is at least 0xffff and at
    // most 0. It stays so until SetDerivedValues is called.
    mMinBuildingValue = 0xffff;
    mMaxBuildingValue = 0;
    mStage = 0;
    mZoneKinds.assign(kZoneKindCount, false);
    mWealthKinds.assign(kWealthKindCount, false);
    mPurposeKinds.assign(kPurposeKindCount, false);
    mbGroupFlag = mbOptionFlagB = false;
    // The default already has the edge that Load insists on.
    mEdgeFlags = kSouthEdge;
    mObjects.clear();
    mRetainingWalls.clear();
    mExtraIds.clear();
    mExtraEntries.clear();
}

void cVYRLotConfiguration::GetName(cIKWString& out) const
{
    out.Assign(mName);
}

bool cVYRLotConfiguration::HasListedId(Uint32 id) const
{
    return std::find(mListedIds.begin(), mListedIds.end(), id) != mListedIds.end();
}

void cVYRLotConfiguration::GetSize(Uint32& sizeX, Uint32& sizeZ) const
{
    sizeX = mSizeX;
    sizeZ = mSizeZ;
}

void cVYRLotConfiguration::SetSize(Uint8 sizeX, Uint8 sizeZ)
{
    mSizeX = sizeX;
    mSizeZ = sizeZ;
}

// The binary search needs the groups in ascending order, which SetDerivedValues establishes.
bool cVYRLotConfiguration::HasOccupantGroup(Uint32 group) const
{
    return std::binary_search(mOccupantGroups.begin(), mOccupantGroups.end(), group);
}

// The groups come by value, so sorting does not touch the caller's list; 7, 3, 7 is kept as 3, 7.
// WriteProperties stores none of these values, so they have to be set again after a Load.
void cVYRLotConfiguration::SetDerivedValues(Uint16 minValue, Uint16 maxValue,
                                            std::vector<Uint32> groups, bool groupFlag)
{
    mMinBuildingValue = minValue;
    mMaxBuildingValue = maxValue;
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    mOccupantGroups = std::move(groups);
    mbGroupFlag = groupFlag;
}

// Bit n of the flags becomes entry n: flags of 5 give true, false, true, false. Higher bits are
// ignored, and a vector of another size is brought to four entries first.
void cVYRLotConfiguration::GetRoadEdges(std::vector<bool>& out) const
{
    if (out.size() != 4)
        out.resize(4);
    for (Uint32 edge = 0; edge < 4; ++edge)
        out[edge] = (mEdgeFlags & (1u << edge)) != 0;
}

// The pointer leads into mObjects, so adding or removing objects can make it invalid. It is null
// when no object has the type.
cVYRLotObject* cVYRLotConfiguration::_First(Uint8 type)
{
    const auto it =
        std::find_if(mObjects.begin(), mObjects.end(),
                     [type](const cVYRLotObject& object) { return object.type == type; });
    return it == mObjects.end() ? nullptr : &*it;
}

bool cVYRLotConfiguration::HasObjectOfType(Uint32 type) const
{
    return std::any_of(mObjects.begin(), mObjects.end(),
                       [type](const cVYRLotObject& object) { return object.type == type; });
}

// When the exemplar cannot be had, the object keeps its old contents. From Reset on they are
// replaced, so after a later failure it holds only what was read up to that point.
bool cVYRLotConfiguration::Load(const cKWPersistResourceKey& key, Uint8 cityDetail)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return false;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    Reset();
    GetPropertyString(set, kLotConfigNameProperty, mName);
    // Set after Reset, which would put it back to 0. The warning below and the error message of
    // WriteProperties print it.
    mId = key.instance;
    Uint8 version = 0;
    if (!GetPropertyUint8(set, kLotConfigVersionProperty, version) || version < 1)
        return false;
    std::vector<Uint8> size;
    // Both dimensions are needed and neither may be 0, since the objects are fitted into this
    // area. Bytes after the second are ignored.
    if (!GetPropertyUint8Array(set, kLotConfigSizeProperty, size) || size.size() < 2 ||
        size[0] == 0 || size[1] == 0)
    {
        KWLogError("Error: cVYRLotConfiguration::Load : Lot configuration without a lot size "
                   "skipped (%08x, %08x, %08x)\n",
                   key.type, key.group, key.instance);
        return false;
    }
    mSizeX = size[0];
    mSizeZ = size[1];
    _ReadFields(set);
    // A record without the south edge is corrected in memory, not refused. For an older record the
    // correction is also part of what _WriteBack saves.
    if (!(mEdgeFlags & kSouthEdge))
    {
        KWLogWarning("Lot template 0x%08x should have a road required on the south edge\n", mId);
        mEdgeFlags |= kSouthEdge;
    }
    _ReadObjects(set, version);
    // The size goes in as metres: a lot of 3 by 4 cells gives 48 and 64. The foundation is added
    // afterwards and so does not pass through this step.
    KeepObjectsInsideLot(
        &mObjects, {mSizeX * kLotConfigCellMetres, mSizeZ * kLotConfigCellMetres, 0.0f, 0.0f});
    _AppendFoundation(set);
    // This has to come before the objects are dropped below. Written afterwards, the record would
    // lose for good whatever the detail of this one city leaves out.
    if (version < kLotConfigCurrentVersion)
        _WriteBack(key);
    // Buildings always stand; everything else only from its detail up.
    std::erase_if(
        mObjects, [cityDetail](const cVYRLotObject& object)
        { return object.type != kVYRLotObjectBuilding && object.GetDetail() >= cityDetail; });
    return true;
}

// Relies on the Reset that Load has just done: the kind flags are only added to and the extra ids
// and entries are appended, so a second call without a Reset would pile them up.
void cVYRLotConfiguration::_ReadFields(const cIKWPropertyHolder* set)
{
    GetPropertyUint32Array(set, kLotConfigListedIdsProperty, mListedIds);
    GetPropertyFloat32(set, kLotConfigAngleLimitProperty, mAngleLimit);
    GetPropertyFloat32(set, kLotConfigMaxSlopeProperty, mMaxSlope);
    GetPropertyFloat32(set, kLotConfigMinSlopeProperty, mMinSlope);
    GetPropertyUint8(set, kLotConfigOptionByteProperty, mOptionByte);
    // The flag's byte is also the parcel's stage, which the ambience compares as a number.
    mStage = 0;
    GetPropertyUint8(set, kLotConfigOptionFlagAProperty, mStage);
    _LotConfigReadKinds(set, kLotConfigZoneKindsProperty, mZoneKinds);
    _LotConfigReadKinds(set, kLotConfigWealthKindsProperty, mWealthKinds);
    _LotConfigReadKinds(set, kLotConfigPurposeKindsProperty, mPurposeKinds);
    mbOptionFlagB = _LotConfigReadFlag(set, kLotConfigOptionFlagBProperty);
    GetPropertyUint32Array(set, kLotConfigRetainingWallsProperty, mRetainingWalls);
    // Count N, the N extra ids, count M, then M groups of four elements: the form Save
    // writes, so that a saved configuration reads back as it was.
    std::vector<Uint32> extras;
    GetPropertyUint32Array(set, kLotConfigExtrasProperty, extras);
    if (extras.size() >= 2)
    {
        // For 2, a, b, 1, 5, 6, 7, 8 the ids are a and b, at then stands on index 3, where M is 1,
        // and one entry of 5, 6, 7, 8 follows. Both loops also stop at the end of the array, so a
        // count larger than the data does not read past it, and a last group of fewer than four is
        // dropped.
        size_t at = 1;
        for (Uint32 n = extras[0]; n > 0 && at < extras.size(); --n)
            mExtraIds.push_back(extras[at++]);
        if (at < extras.size())
            for (Uint32 m = extras[at++]; m > 0 && at + 4 <= extras.size(); --m, at += 4)
                mExtraEntries.push_back(
                    {static_cast<Uint8>(extras[at]), static_cast<Uint8>(extras[at + 1]),
                     static_cast<Uint8>(extras[at + 2]), static_cast<Uint8>(extras[at + 3])});
    }
    GetPropertyUint8(set, kLotConfigEdgeFlagsProperty, mEdgeFlags);
}

void cVYRLotConfiguration::_ReadObjects(const cIKWPropertyHolder* set, Uint8 version)
{
    ReadLotObjects(set, mObjects, version);
}

// The foundation has a property of its own in the record and becomes one of the objects here: a
// square from 0.4 to 0.6 around 0.5 in both directions, with the id in value. Without the property
// none is added.
void cVYRLotConfiguration::_AppendFoundation(const cIKWPropertyHolder* set)
{
    Uint32 foundationId = 0;
    if (!GetPropertyUint32(set, kLotConfigFoundationProperty, foundationId))
        return;
    cVYRLotObject foundation;
    foundation.type = kVYRLotObjectFoundation;
    foundation.x = foundation.z = 0.5f;
    foundation.minX = foundation.minZ = 0.4f;
    foundation.maxX = foundation.maxZ = 0.6f;
    foundation.value = foundationId;
    mObjects.push_back(std::move(foundation));
}

// A failure here does not fail the Load: a key without a segment is passed over silently, and a
// failed save is only logged. The manager is not tested again, as Load has just read through it.
void cVYRLotConfiguration::_WriteBack(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!resources->FindSegmentForKey(key, segment.AsOutParam()))
        return;
    // Game data and plug-in files are open for reading only: the loaded configuration serves
    // all the same.
    if (!Save(key, segment))
        KWLogError("Error: cVYRLotConfiguration::Load : Could not write lot configuration "
                   "%08x back as version 2 (%08x)\n",
                   key.instance, key.group);
}

bool cVYRLotConfiguration::Save(const cKWPersistResourceKey& key, cIKWDBSegment* segment)
{
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return false;
    cKWRefPtr<cIKWExemplar> exemplar;
    // An exemplar that exists is filled anew under its own key; only a missing one is created, and
    // it needs the key set.
    if (!resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
    {
        exemplar = new cKWExemplar();
        exemplar->SetKey(key);
    }
    cKWRefPtr<cIKWPersistResource> resource;
    // The exemplar must be filled completely before it goes to the manager; if that fails, nothing
    // is saved.
    if (!WriteProperties(exemplar->GetPropertySet()) ||
        !exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()))
        return false;
    return resources->SaveResource(resource, key, segment);
}

bool cVYRLotConfiguration::WriteProperties(cIKWPropertyHolder* set)
{
    if (!set)
        return false;
    // The objects are encoded before the old properties are removed, so that a coordinate out of
    // range leaves the set as it was.
    std::vector<std::vector<Uint32>> objects;
    if (!EncodeLotObjects(mObjects, objects))
    {
        KWLogError("Error: cVYRLotConfiguration::WriteProperties : A lot object coordinate "
                   "is out of range (%08x)\n",
                   mId);
        return false;
    }
    // The old properties have to go first, because some are written below only when they hold
    // something; an emptied list would otherwise keep its former contents in the record.
    set->RemoveAllProperties(false);
    SetPropertyUint32(set, kLotConfigKindProperty, kLotConfigExemplarKind);
    SetPropertyString(set, kLotConfigNameProperty, mName);
    SetPropertyUint8(set, kLotConfigVersionProperty, kLotConfigCurrentVersion);
    SetPropertyUint8Array(set, kLotConfigSizeProperty, {mSizeX, mSizeZ});
    if (!mListedIds.empty())
        SetPropertyUint32Array(set, kLotConfigListedIdsProperty, mListedIds);
    SetPropertyFloat32(set, kLotConfigAngleLimitProperty, mAngleLimit);
    SetPropertyFloat32(set, kLotConfigMaxSlopeProperty, mMaxSlope);
    SetPropertyFloat32(set, kLotConfigMinSlopeProperty, mMinSlope);
    SetPropertyUint8(set, kLotConfigOptionByteProperty, mOptionByte);
    // _ReadFields starts the stage from 0, so leaving the property out means the same as storing
    // 0.
    if (mStage != 0)
        SetPropertyUint8(set, kLotConfigOptionFlagAProperty, mStage);
    SetPropertyUint8Array(set, kLotConfigZoneKindsProperty, _LotConfigKindIndices(mZoneKinds));
    SetPropertyUint8Array(set, kLotConfigWealthKindsProperty, _LotConfigKindIndices(mWealthKinds));
    SetPropertyUint8Array(set, kLotConfigPurposeKindsProperty,
                          _LotConfigKindIndices(mPurposeKinds));
    if (mbOptionFlagB)
        SetPropertyUint8(set, kLotConfigOptionFlagBProperty, 1);
    // Picks the first foundation that has an id at all, in value or in its list, and passes over
    // those without one.
    const auto foundation = std::find_if(mObjects.begin(), mObjects.end(),
                                         [](const cVYRLotObject& object) {
                                             return object.type == kVYRLotObjectFoundation &&
                                                    (object.value != 0 || !object.ids.empty());
                                         });
    // When value is 0, the search above has made sure that the list is not empty, so ids[0]
    // exists.
    if (foundation != mObjects.end())
        SetPropertyUint32(set, kLotConfigFoundationProperty,
                          foundation->value != 0 ? foundation->value : foundation->ids[0]);
    if (!mRetainingWalls.empty())
        SetPropertyUint32Array(set, kLotConfigRetainingWallsProperty, mRetainingWalls);
    if (!mExtraIds.empty())
    {
        // The counts must agree with the lists, since _ReadFields finds the entries only by
        // stepping over as many ids as the first number says. Two ids and three entries of four
        // make 1 + 2 + 1 + 12 = 16 numbers.
        std::vector<Uint32> extras{static_cast<Uint32>(mExtraIds.size())};
        extras.insert(extras.end(), mExtraIds.begin(), mExtraIds.end());
        extras.push_back(static_cast<Uint32>(mExtraEntries.size()));
        for (const cVYRLotExtraEntry& entry : mExtraEntries)
            extras.insert(extras.end(), entry.begin(), entry.end());
        SetPropertyUint32Array(set, kLotConfigExtrasProperty, extras);
    }
    SetPropertyUint8(set, kLotConfigEdgeFlagsProperty, mEdgeFlags);
    WriteEncodedLotObjects(set, objects);
    return true;
}
