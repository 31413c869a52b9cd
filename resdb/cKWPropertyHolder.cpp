/*
 * Keeps a set of properties in one vector sorted by id, and reads and writes their values by id.
 * The typed getters find a property through GetProperty and hand the request to its value. The
 * member setters change the property already filed under the id, or file a new one, whereas
 * AddProperty puts another property object in its place. Write and Read move the whole set through
 * a stream, and Read files what it accepts through AddProperty.
 */
#include "resdb/cKWPropertyHolder.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cKWProperty.h"
#include "util/cIKWString.h"
#include "util/cKWUnknownList.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <new>

namespace
{

// Write puts this ahead of the count, and Read refuses any other number.
constexpr Uint16 kStreamVersion = 2;

// Gives the first entry whose id is not below the one asked for, or the end. With ids 10 and 30,
// asking for 20 gives the entry of 30, so a caller must compare the id before taking it as a hit;
// otherwise it is the place to insert.
cKWPropertyVector::const_iterator _LowerBound(const cKWPropertyVector& properties, Uint32 id)
{
    return std::lower_bound(properties.begin(), properties.end(), id, cKWPropertyHolder::IdBelow);
}

} // namespace

// A member setter used on either set changes a value that both see, while adding, replacing or
// removing an entry affects one set only.
cKWPropertyHolder::cKWPropertyHolder(const cKWPropertyHolder& other)
    : cIKWPropertyHolder(), mProperties(other.mProperties)
{
}

Uint32 cKWPropertyHolder::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWPropertyHolder::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Nothing may touch a member after this, hence the literal 0 below.
    delete this;
    return 0;
}

// Lookups

bool cKWPropertyHolder::HasProperty(Uint32 id) const
{
    // Looks in the local vector directly, so overriding the virtual GetProperty changes what the
    // typed getters find but not this answer.
    return _FindLocal(id) != nullptr;
}

bool cKWPropertyHolder::GetPropertyList(cIKWUnknownList** out) const
{
    return ListOf(mProperties, out);
}

bool cKWPropertyHolder::CopyPropertyData(Uint32 id, void* buffer, Uint32& size) const
{
    const cIKWProperty* property = GetProperty(id);
    return property && property->GetPropertyValue()->GetBlock(buffer, size);
}

bool cKWPropertyHolder::GetPropertyObject(Uint32 id, Uint32 iid, void** out) const
{
    cIKWProperty* property = GetProperty(id);
    return property && property->GetPropertyValue()->QueryObject(iid, out);
}

bool cKWPropertyHolder::GetPropertyString(Uint32 id, cIKWString& out) const
{
    cIKWProperty* property = GetProperty(id);
    return property && property->GetPropertyValue()->GetString(out);
}

bool cKWPropertyHolder::GetPropertyUint32(Uint32 id, Uint32& out) const
{
    cIKWProperty* property = GetProperty(id);
    return property && property->GetPropertyValue()->GetUint32(out);
}

cIKWProperty* cKWPropertyHolder::GetProperty(Uint32 id) const
{
    return _FindLocal(id);
}

// Member setters

cIKWProperty* cKWPropertyHolder::_SetterTarget(Uint32 id)
{
    // One search serves both outcomes: a hit is returned as it is, and a miss leaves the place
    // where inserting keeps the order. For ids 10 and 30, a new 20 goes in before 30.
    const auto place = _LowerBound(mProperties, id);
    if (place != mProperties.end() && place->id == id)
        return place->property;
    // The new property has a count of 0 until its entry takes the first reference. The set then
    // owns it, and callers get a plain pointer.
    cIKWProperty* property = new (std::nothrow) cKWProperty(id);
    if (property)
        mProperties.insert(place, {id, property});
    return property;
}

bool cKWPropertyHolder::SetPropertyData(Uint32 id, const void* data, Uint32 size, bool)
{
    cIKWProperty* property = _SetterTarget(id);
    // An id that was new stays in the set even when the value refuses the data.
    return property && property->GetPropertyValue()->SetBlock(data, size);
}

bool cKWPropertyHolder::SetPropertyObject(Uint32 id, cIKWUnknown* object, bool)
{
    cIKWProperty* property = _SetterTarget(id);
    if (!property)
        return false;
    property->GetPropertyValue()->SetUnknown(object);
    return true;
}

bool cKWPropertyHolder::SetPropertyString(Uint32 id, const cIKWString& text, bool)
{
    cIKWProperty* property = _SetterTarget(id);
    if (!property)
        return false;
    property->GetPropertyValue()->SetString(text);
    // SetString reports nothing here, so the type of the value afterwards tells whether the text
    // was taken.
    return property->GetPropertyValue()->GetType() == cKWVariant::kTypeString;
}

bool cKWPropertyHolder::SetPropertyUint32(Uint32 id, Uint32 value, bool)
{
    cIKWProperty* property = _SetterTarget(id);
    if (!property)
        return false;
    property->GetPropertyValue()->SetUint32(value);
    return true;
}

// Adding and removing

bool cKWPropertyHolder::AddPropertyValue(Uint32 id, const cKWVariant* value, bool notify)
{
    if (!value)
        return false;
    // This reference frees the property if AddProperty refuses it; otherwise the set's own
    // reference keeps it alive.
    cKWRefPtr<cIKWProperty> property(new (std::nothrow) cKWProperty(id, *value));
    return property && AddProperty(property, notify);
}

bool cKWPropertyHolder::AddProperty(cIKWProperty* property, bool)
{
    if (!property)
        return false;
    PutIn(mProperties, property);
    return true;
}

bool cKWPropertyHolder::AddPropertyCopy(const cIKWProperty* property, bool notify)
{
    return property &&
           AddPropertyValue(property->GetPropertyID(), property->GetPropertyValue(), notify);
}

bool cKWPropertyHolder::RemoveProperty(Uint32 id, bool)
{
    return RemoveFrom(mProperties, id);
}

void cKWPropertyHolder::RemoveAllProperties(bool)
{
    // The entries leave the set before any property is released.
    cKWPropertyVector gone;
    // A release that calls back into this set finds it empty, not half cleared. The storage goes
    // too, so the next PutIn takes its path for a first entry.
    gone.swap(mProperties);
}

void cKWPropertyHolder::EnumPropertiesIf(KWPropertyPredicate predicate, KWPropertyCallback callback,
                                         void* context) const
{
    // The callbacks must not add or remove properties of this set, as that can invalidate the
    // iteration.
    for (const cKWPropertyEntry& entry : mProperties)
    {
        if (predicate(entry.property, context))
            callback(entry.property, context);
    }
}

void cKWPropertyHolder::EnumProperties(KWPropertyCallback callback, void* context) const
{
    for (const cKWPropertyEntry& entry : mProperties)
        callback(entry.property, context);
}

void cKWPropertyHolder::CompactStorage()
{
    Compact(mProperties);
}

bool cKWPropertyHolder::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint16(kStreamVersion);
    stream.WriteUint32(static_cast<Uint32>(mProperties.size()));
    for (const cKWPropertyEntry& entry : mProperties)
    {
        stream.WriteUint32(entry.id);
        entry.property->Write(stream);
    }
    return !stream.IsFailed();
}

bool cKWPropertyHolder::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A wrong version returns before anything is removed, so the set keeps its contents.
    if (!stream.ReadUint16(&version) || version != kStreamVersion)
        return false;
    Uint32 count = 0;
    stream.ReadUint32(&count);
    // From here the old contents are gone even if reading fails later; the set then holds the
    // properties filed up to that point.
    RemoveAllProperties(false);
    // A failed stream reads nothing more, so a damaged count ends with it.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint32 writerId = 0;
        // Read only to move past it: the property is filed under the id it has itself after its
        // own Read.
        stream.ReadUint32(&writerId);
        cKWRefPtr<cIKWProperty> property(new (std::nothrow) cKWProperty(0));
        if (!property)
            return false;
        // A property that cannot be read is skipped, and the loop goes on only while the stream
        // itself has not failed.
        if (!property->Read(stream))
            continue;
        // Empty and object values are dropped, so the set can end up with fewer properties than
        // the count says.
        const Uint16 type = property->GetPropertyValue()->GetType();
        if (type != cKWVariant::kTypeEmpty && type != cKWVariant::kTypeObject)
            AddProperty(property, false);
    }
    return !stream.IsFailed();
}

// Vector helpers

void cKWPropertyHolder::_PutInHeld(cKWPropertyVector& properties, cIKWProperty* property)
{
    const Uint32 id = property->GetPropertyID();
    // Readers add properties in id order.
    if (properties.empty() || properties.back().id < id)
    {
        // An id above the last one needs no search. The comparison is strict, so an equal id goes
        // on to the search and replaces its entry.
        properties.push_back({id, property});
        return;
    }
    // With ids 10 and 20 held, another 20 replaces the property in its entry, and 15 is inserted
    // before 20.
    const auto place = _LowerBound(properties, id);
    if (place != properties.end() && place->id == id)
    {
        // The search gives a const iterator, so the entry is reached by its index to be changed.
        properties[static_cast<size_t>(place - properties.begin())].property = property;
        return;
    }
    properties.insert(place, {id, property});
}

bool cKWPropertyHolder::RemoveFrom(cKWPropertyVector& properties, Uint32 id)
{
    const auto place = _LowerBound(properties, id);
    if (place == properties.end() || place->id != id)
        return false;
    // Released after the entry has left the vector.
    const cKWRefPtr<cIKWProperty> gone = place->property;
    properties.erase(place);
    return true;
}

void cKWPropertyHolder::Compact(cKWPropertyVector& properties)
{
    // The copy is allocated for just the entries present, and the swap leaves the larger block to
    // the temporary, which frees it. The property objects stay the same.
    if (properties.capacity() != properties.size())
        cKWPropertyVector(properties).swap(properties);
}

bool cKWPropertyHolder::ListOf(const cKWPropertyVector& properties, cIKWUnknownList** out)
{
    if (!out)
        return false;
    // Held here until Detach hands the list to the caller; when a step fails, *out is left as it
    // was.
    cKWRefPtr<cKWUnknownList> list(new (std::nothrow) cKWUnknownList);
    if (!list)
        return false;
    for (const cKWPropertyEntry& entry : properties)
        list->Add(entry.property);
    *out = list.Detach();
    return true;
}
