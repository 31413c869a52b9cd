/*
 * Counts the references to a draw list from 0, so the first holder's AddRef or query makes it 1.
 */
#include "render/models/cVYRModelGeometry.h"

bool cVYRModelGeometry::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRModelGeometryIID)
        return false;
    *out = static_cast<cIVYRModelGeometry*>(this);
    AddRef();
    return true;
}

Uint32 cVYRModelGeometry::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}
