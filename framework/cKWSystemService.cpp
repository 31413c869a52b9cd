/*
 * Interface lookup and atomic reference counting for services: a successful query takes a
 * reference for the caller, and the Release that gives back the last one destroys the object.
 */
#include "framework/cKWSystemService.h"

#include "util/PXMemory.h"

cKWSystemService::cKWSystemService(Uint32 serviceId, Sint32 priority)
    : cKWSystemService(serviceId, priority, priority)
{
}

cKWSystemService::cKWSystemService(Uint32 serviceId, Sint32 priority, Sint32 idlePriority)
    : mServiceID(serviceId), mPriority(priority), mIdlePriority(idlePriority)
{
}

bool cKWSystemService::QueryInterface(Uint32 iid, void** out)
{
    // Derived services test their own ids first and pass the rest here. A refused id leaves *out
    // as it was and takes no reference.
    if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cIKWUnknown*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWSystemService::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cKWSystemService::Release()
{
    // A count of 0 before the call wraps to all ones: that Release destroys the service too.
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}
