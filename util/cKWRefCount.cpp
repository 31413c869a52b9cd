/*
 * Implements the identity query and the counting of the two reference-count bases, where RemoveRef
 * stops at 0 without destroying and Release may delete.
 */
#include "util/cKWRefCount.h"

bool cKWRefCount::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cKWRefCount::RemoveRef()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

Uint32 cKWRefCount::GetRefCount() const
{
    return mRefCount;
}

Uint32 cPXRefCounted::Release()
{
    // A count of 0 ends in deletion just as 1 does, so Release on an object nobody has referenced
    // destroys it.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint32 cPXRefCounted::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXRefCounted::RemoveRef()
{
    if (mRefCount > 0)
        --mRefCount;
    return mRefCount;
}

Uint32 cPXRefCounted::GetRefCount() const
{
    return mRefCount;
}
