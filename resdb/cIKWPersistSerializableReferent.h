#pragma once

#include "resdb/cIKWPersistSerializable.h"

class cIKWPersistResource;

constexpr Uint32 kKWPersistSerializableReferentIID = 0xbb11a53e;

// A serialisable object that references may point to, and the form in which a whole resource is
// read and written. None of the getters adds a reference.
class cIKWPersistSerializableReferent : public cIKWPersistSerializable
{
public:
    // The resource that holds this object; a resource answers itself.
    virtual cIKWPersistSerializableReferent* GetOwner() = 0;
    // The resource whose key names this resource in dependent lists and listings.
    virtual cIKWPersistResource* GetKeyResource() = 0;
    // The resource the resource manager caches for this resource.
    virtual cIKWPersistResource* GetPersistResource() = 0;
    // Called on every dependent resource once a resource that refers to it has been written.
    virtual void OnDependentWritten() = 0;
    // The number under which this resource knows one of its objects.
    virtual Uint32 GetObjectID(cIKWPersistSerializableReferent* object) = 0;
};
