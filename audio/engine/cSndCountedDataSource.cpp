/*
 * Implements the interface query and the atomic reference count that derived data sources inherit.
 */
#include "audio/engine/cSndCountedDataSource.h"

bool cSndCountedDataSource::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndDataSourceIID))
        return false;
    *out = static_cast<cISndDataSource*>(this);
    AddRef();
    return true;
}

Uint32 cSndCountedDataSource::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndCountedDataSource::Release()
{
    // fetch_sub returns the count before the drop, so among racing threads just the one that sees
    // 1 deletes.
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}
