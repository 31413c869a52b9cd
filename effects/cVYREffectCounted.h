#pragma once

#include "util/PXTypes.h"

// The reference count of the effect kinds' descriptions and instances: the count starts at 0
// and the release that would take it below 1 destroys the object.
template <typename tDerived, typename tInterface>
class cVYREffectCounted : public tInterface
{
public:
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        delete static_cast<tDerived*>(this);
        return 0;
    }

protected:
    Uint32 mRefCount = 0;
};
