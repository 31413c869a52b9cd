#include "framework/cKWSystemService.h"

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
    return ++mRefCount;
}

Uint32 cKWSystemService::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}
