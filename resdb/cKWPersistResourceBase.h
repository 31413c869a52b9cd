#pragma once

#include "resdb/cIKWPersistResource.h"

// The base of every resource kind: the key and an interlocked reference count. A kind that puts
// the base behind its own primary interface answers its ids first and falls back to the base's.
class cKWPersistResourceBase : public cIKWPersistResource
{
public:
    cKWPersistResourceBase() = default;
    cKWPersistResourceBase(const cKWPersistResourceBase&) = delete;
    cKWPersistResourceBase& operator=(const cKWPersistResourceBase&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The Release that reaches zero destroys the object.
    Uint32 Release() override;

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override;
    bool SetKey(const cKWPersistResourceKey& key) override;
    Uint32 GetType() const override { return mKey.type; }
    Uint32 GetGroup() const override { return mKey.group; }
    Uint32 GetInstance() const override { return mKey.instance; }
    bool SetType(Uint32 type) override;
    bool SetGroup(Uint32 group) override;
    bool SetInstance(Uint32 instance) override;
    Uint32 GetRefCount() const override;

protected:
    ~cKWPersistResourceBase() override = default;

    Uint32 mRefCount = 0;
    cKWPersistResourceKey mKey;
};
