#include "ui/services/cKWClipboardData.h"

cKWClipboardData::cKWClipboardData(Uint32 format, cIKWUnknown* payload)
    : mFormat(format), mpPayload(payload)
{
}

bool cKWClipboardData::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWClipboardDataIID)
        return false;
    *out = static_cast<cIKWClipboardData*>(this);
    AddRef();
    return true;
}

Uint32 cKWClipboardData::Release()
{
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cKWClipboardData::QueryPayload(Uint32 iid, void** out)
{
    return mpPayload && mpPayload->QueryInterface(iid, out);
}
