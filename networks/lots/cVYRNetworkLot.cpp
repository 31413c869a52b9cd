/*
 * Counts references for one cell's network lot and answers lot-object queries from its
 * configuration, or as an empty list without one.
 */
#include "networks/lots/cVYRNetworkLot.h"

bool cVYRNetworkLot::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRNetworkLotIID)
        return false;
    *out = static_cast<cIVYRNetworkLot*>(this);
    AddRef();
    return true;
}

Uint32 cVYRNetworkLot::Release()
{
    // The count stays at 1 while the destructor runs; a call at 0 deletes as well.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint32 cVYRNetworkLot::GetLotObjectCount() const
{
    return configuration ? static_cast<Uint32>(configuration->lotObjects.size()) : 0;
}

std::vector<cVYRLotObject>& cVYRNetworkLot::GetLotObjects()
{
    // Shared by every lot without a configuration; nobody adds to it.
    static std::vector<cVYRLotObject> empty;
    return configuration ? configuration->lotObjects : empty;
}
