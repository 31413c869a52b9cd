/*
 * Answers interface queries with a counted reference, and deletes the object when a release finds
 * the count at one or zero.
 */
#include "terrain/view/cTRNLayerTarget.h"

bool cTRNLayerTarget::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRRenderLayerIID)
        *out = static_cast<cIVYRRenderLayer*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cTRNLayerTarget::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}
