/*
 * Gives resources their key and a reference count that may change on several threads, with the
 * object deleting itself at zero.
 */
#include "resdb/cKWPersistResourceBase.h"

#include "util/PXMemory.h"

#include <atomic>

bool cKWPersistResourceBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWPersistResourceIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWPersistResource*>(this);
    AddRef();
    return true;
}

Uint32 cKWPersistResourceBase::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cKWPersistResourceBase::Release()
{
    // The result is the count after the change, so only the Release that reaches 0 deletes. The
    // member is not read again, as another thread may have destroyed the object by then.
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0)
        return count;
    delete this;
    return 0;
}

cKWPersistResourceKey* cKWPersistResourceBase::GetKey(cKWPersistResourceKey& out) const
{
    // The caller gets a copy, so later setters do not change it.
    out = mKey;
    return &out;
}

bool cKWPersistResourceBase::SetKey(const cKWPersistResourceKey& key)
{
    mKey = key;
    return true;
}

bool cKWPersistResourceBase::SetType(Uint32 type)
{
    mKey.type = type;
    return true;
}

bool cKWPersistResourceBase::SetGroup(Uint32 group)
{
    mKey.group = group;
    return true;
}

bool cKWPersistResourceBase::SetInstance(Uint32 instance)
{
    mKey.instance = instance;
    return true;
}

Uint32 cKWPersistResourceBase::GetRefCount() const
{
    // Counts change on other threads; the read is atomic like the changes.
    return std::atomic_ref<Uint32>(const_cast<Uint32&>(mRefCount)).load();
}
