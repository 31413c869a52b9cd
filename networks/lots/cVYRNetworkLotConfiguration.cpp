/*
 * Gives a lot configuration its reference counting, its name copy and a pattern period that can be
 * divided by.
 */
#include "networks/lots/cVYRNetworkLotConfiguration.h"

#include "util/cIKWString.h"

bool cVYRNetworkLotConfiguration::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRNetworkLotConfiguration::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRNetworkLotConfiguration::GetName(cIKWString& out) const
{
    out.Copy(name);
}

Uint8 cVYRNetworkLotConfiguration::GetUsablePatternPeriod() const
{
    // A stored 0 or 7 reads as 4, while 1 to 4 come back unchanged; the field itself keeps its
    // value.
    return patternPeriod == 0 || patternPeriod > kPatternRows ? kDefaultPatternPeriod
                                                              : patternPeriod;
}
