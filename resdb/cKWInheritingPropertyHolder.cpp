/*
 * Adds an exemplar parent to a property set: listings and enumerations give the own properties
 * first and then what _InheritedProperties finds in the parent. That merge is worked out anew on
 * each call, and nothing is copied into the own set. Write stores the own set and then the
 * parent's key; Read takes them in the same order and looks the parent up through the resource
 * manager.
 */
#include "resdb/cKWInheritingPropertyHolder.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWUnknownList.h"

#include <new>

namespace
{

constexpr Uint16 kInheritingStreamVersion = 2;
// A parent exemplar with this property above 0 is written into the save file with the city.
constexpr Uint32 kSaveWithCityProperty = 0x6a871b82;

} // namespace

Uint32 cKWInheritingPropertyHolder::AddRef()
{
    return cKWPropertyHolder::AddRef();
}

Uint32 cKWInheritingPropertyHolder::Release()
{
    return cKWPropertyHolder::Release();
}

bool cKWInheritingPropertyHolder::GetPropertyList(cIKWUnknownList** out) const
{
    if (!cKWPropertyHolder::GetPropertyList(out))
        return false;
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
        (*out)->Add(property);
    return true;
}

void cKWInheritingPropertyHolder::EnumPropertiesIf(KWPropertyPredicate predicate,
                                                   KWPropertyCallback callback, void* context) const
{
    cKWPropertyHolder::EnumPropertiesIf(predicate, callback, context);
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
    {
        if (predicate(property, context))
            callback(property, context);
    }
}

void cKWInheritingPropertyHolder::EnumProperties(KWPropertyCallback callback, void* context) const
{
    cKWPropertyHolder::EnumProperties(callback, context);
    for (const cKWRefPtr<cIKWProperty>& property : _InheritedProperties())
        callback(property, context);
}

bool cKWInheritingPropertyHolder::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint16(kInheritingStreamVersion);
    if (!cKWPropertyHolder::Write(stream))
        return false;
    // Without a parent the key goes out as constructed, so the stream has the same layout either
    // way.
    cKWPersistResourceKey key;
    if (mpParent)
    {
        mpParent->GetKey(key);
        _SaveParentWithCity(stream, key);
    }
    stream.WriteUint32(key.group);
    stream.WriteUint32(key.type);
    stream.WriteUint32(key.instance);
    return !stream.IsFailed();
}

void cKWInheritingPropertyHolder::_SaveParentWithCity(cIKWWriteStream& stream,
                                                      const cKWPersistResourceKey& key) const
{
    Uint32 saveWithCity = 0;
    cKWRefPtr<cIKWPersistResource> resource;
    cKWRefPtr<cIKWWriteRecord> record;
    // A missing condition returns without an error, and Write goes on to store the key. The
    // resource reference serves just as a test that the parent is one.
    if (!mpParent->GetPropertySet()->GetPropertyUint32(kSaveWithCityProperty, saveWithCity) ||
        saveWithCity == 0 || !KWQuery(mpParent, kKWPersistResourceIID, resource.AsOutParam()) ||
        !KWQuery(&stream, kKWWriteRecordIID, record.AsOutParam()) || !record->GetSegment())
        return;
    cIKWDBSegment* segment = record->GetSegment()->GetDBSegment();
    cIKWDBRecord* parentRecord = nullptr;
    if (!segment || !segment->OpenRecord(key, &parentRecord, kKWDBRecordModeWrite) || !parentRecord)
        return;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (KWQuery(parentRecord, kKWDBTypedRecordIID, typed.AsOutParam()))
    {
        cKWRefPtr<cKWExemplarFactory> factory(new (std::nothrow) cKWExemplarFactory);
        if (factory)
        {
            factory->SetWriteText(false);
            factory->WriteExemplar(mpParent, typed);
        }
    }
    // Reached even when no typed record was had, as the record is open by now. CloseRecord needs
    // the record, so the reference from OpenRecord is given up after it.
    segment->CloseRecord(*parentRecord);
    parentRecord->Release();
}

bool cKWInheritingPropertyHolder::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kInheritingStreamVersion ||
        !cKWPropertyHolder::Read(stream))
        return false;
    cKWPersistResourceKey key;
    stream.ReadUint32(&key.group);
    stream.ReadUint32(&key.type);
    stream.ReadUint32(&key.instance);
    // The three reads are not checked one by one; a failure shows here, before a half-read key is
    // used.
    if (stream.IsFailed())
        return false;
    if (key.type == 0 && key.group == 0 && key.instance == 0)
    {
        SetParent(nullptr);
        return true;
    }
    cKWPersistResourceManagerPtr manager;
    void* found = nullptr;
    if (manager && manager->GetResource(key, kKWExemplarIID, &found, 0, 0) && found)
    {
        cKWRefPtr<cIKWExemplar> parent;
        // GetResource hands over a reference, so Attach takes it without adding another. A parent
        // that is not found still returns true.
        parent.Attach(static_cast<cIKWExemplar*>(found));
        SetParent(parent);
    }
    return true;
}

void cKWInheritingPropertyHolder::SetParent(cIKWExemplar* parent)
{
    mpParent = parent;
}

std::vector<cKWRefPtr<cIKWProperty>> cKWInheritingPropertyHolder::_InheritedProperties() const
{
    // With own ids 1 and 2 and parent ids 2 and 3 the result is 3 alone, as _FindLocal hides the
    // parent's 2. A parent set that inherits in turn lists its own parent's properties too, so the
    // whole chain is covered.
    std::vector<cKWRefPtr<cIKWProperty>> inherited;
    const cIKWPropertyHolder* parent = _ParentSet();
    cKWRefPtr<cIKWUnknownList> list;
    if (!parent || !parent->GetPropertyList(list.AsOutParam()))
        return inherited;
    for (Uint32 i = 0; i < list->GetCount(); ++i)
    {
        cIKWProperty* property = nullptr;
        if (!KWQuery(list->GetAt(i), kKWPropertyIID, &property))
            continue;
        // KWQuery gave a reference; held takes it over, so it is released even when the property
        // is skipped.
        cKWRefPtr<cIKWProperty> held;
        held.Attach(property);
        if (!_FindLocal(property->GetPropertyID()))
            inherited.push_back(held);
    }
    return inherited;
}
