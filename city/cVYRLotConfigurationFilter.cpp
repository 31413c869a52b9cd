/*
 * Implements interface lookup and release for the default filter: QueryInterface hands out a
 * counted pointer, and the last Release deletes the object.
 */
#include "city/cVYRLotConfigurationFilter.h"

bool cVYRLotConfigurationFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRLotConfigurationFilterIID)
        return false;
    *out = static_cast<cIVYRLotConfigurationFilter*>(this);
    AddRef();
    return true;
}

Uint32 cVYRLotConfigurationFilter::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}
