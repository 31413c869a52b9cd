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
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cKWSystemService::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}
