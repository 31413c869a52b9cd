#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKWPersistResourceIID = 0x456b8f1d;

// An object that the resource manager hands out by key: it knows its own key and is shared by an
// interlocked reference count, so it may travel to other threads.
class cIKWPersistResource : public cIKWUnknown
{
public:
    // Copies the key into out and answers out.
    virtual cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const = 0;
    virtual bool SetKey(const cKWPersistResourceKey& key) = 0;
    virtual Uint32 GetType() const = 0;
    virtual Uint32 GetGroup() const = 0;
    virtual Uint32 GetInstance() const = 0;
    virtual bool SetType(Uint32 type) = 0;
    virtual bool SetGroup(Uint32 group) = 0;
    virtual bool SetInstance(Uint32 instance) = 0;
    virtual Uint32 GetRefCount() const = 0;
};
