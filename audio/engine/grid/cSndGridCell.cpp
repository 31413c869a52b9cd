/*
 * Creates, counts and names a grid cell, whose remaining accessors are inline in its header.
 */
#include "audio/engine/grid/cSndGridCell.h"

#include <new>

cIKWUnknown* cSndGridCell::Create()
{
    return static_cast<cISndGridCell*>(new (std::nothrow) cSndGridCell());
}

bool cSndGridCell::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kSndGridCellIID)
        return false;
    *out = static_cast<cISndGridCell*>(this);
    AddRef();
    return true;
}

Uint32 cSndGridCell::Release()
{
    // Covers a count of 0 too, so the unsigned counter can't wrap.
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cSndGridCell::SetName(const cIKWString& name)
{
    mName.FromChar(name.ToChar(), name.Strlen());
    return true;
}
