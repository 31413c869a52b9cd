#pragma once

#include "util/cIKWUnknown.h"

class cIKWProperty;
class cIKWReadStream;
class cIKWWriteStream;
class cIKWString;
class cIKWUnknownList;
class cKWVariant;

constexpr Uint32 kKWPropertyHolderIID = 0x25216283;

// Called for each property of an enumeration.
using KWPropertyCallback = void (*)(cIKWProperty* property, void* context);
// Chooses the properties that an enumeration passes on.
using KWPropertyPredicate = bool (*)(cIKWProperty* property, void* context);

// A property set: properties by 32-bit id, unique and kept in ascending id order. The flag of
// the changing operations asks a set that reports its changes to do so; a plain set ignores it.
class cIKWPropertyHolder : public cIKWUnknown
{
public:
    virtual bool HasProperty(Uint32 id) const = 0;
    // A new list of every property in id order, handed out with one reference; false for null.
    virtual bool GetPropertyList(cIKWUnknownList** out) const = 0;
    // Copies at most size bytes of a byte-block value and stores the number copied.
    virtual bool CopyPropertyData(Uint32 id, void* buffer, Uint32& size) const = 0;
    // The held object of an object value, queried for the interface.
    virtual bool GetPropertyObject(Uint32 id, Uint32 iid, void** out) const = 0;
    // The value as text, converted from any type.
    virtual bool GetPropertyString(Uint32 id, cIKWString& out) const = 0;
    // The value converted to a Uint32.
    virtual bool GetPropertyUint32(Uint32 id, Uint32& out) const = 0;
    // The property without a new reference, or null.
    virtual cIKWProperty* GetProperty(Uint32 id) const = 0;
    // The four setters change a present property in place, whatever its type was, or insert a
    // new one; they bypass AddProperty.
    virtual bool SetPropertyData(Uint32 id, const void* data, Uint32 size, bool notify) = 0;
    virtual bool SetPropertyObject(Uint32 id, cIKWUnknown* object, bool notify) = 0;
    virtual bool SetPropertyString(Uint32 id, const cIKWString& text, bool notify) = 0;
    virtual bool SetPropertyUint32(Uint32 id, Uint32 value, bool notify) = 0;
    // A new property with the id and a copy of the value, added through AddProperty; false for
    // a null value.
    virtual bool AddPropertyValue(Uint32 id, const cKWVariant* value, bool notify) = 0;
    // Stores the property at its id with a reference, replacing a property of that id.
    virtual bool AddProperty(cIKWProperty* property, bool notify) = 0;
    // A new property with the same id and a copy of the value, added through AddProperty.
    virtual bool AddPropertyCopy(const cIKWProperty* property, bool notify) = 0;
    virtual bool RemoveProperty(Uint32 id, bool notify) = 0;
    virtual void RemoveAllProperties(bool notify) = 0;
    // In id order: the callback for each property the predicate accepts.
    virtual void EnumPropertiesIf(KWPropertyPredicate predicate, KWPropertyCallback callback,
                                  void* context) const = 0;
    virtual void EnumProperties(KWPropertyCallback callback, void* context) const = 0;
    // Trims the storage to what the properties need.
    virtual void CompactStorage() = 0;
    // A version, the count, then each property after its id; true unless the stream failed.
    virtual bool Write(cIKWWriteStream& stream) const = 0;
    // Refuses another version without a change; otherwise the stored properties replace the
    // set's, leaving out those that come back empty or as objects.
    virtual bool Read(cIKWReadStream& stream) = 0;
};
