/*
 * Holds one block of bytes that SetData copies in, keeping the buffer whenever the new data fits
 * its capacity.
 */
#include "resdb/cKWRawDataResource.h"

#include <cstring>
#include <new>

bool cKWRawDataResource::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWRawDataResourceIID)
        return cKWPersistResourceBase::QueryInterface(iid, out);
    *out = static_cast<cIKWRawDataResource*>(this);
    AddRef();
    return true;
}

bool cKWRawDataResource::SetData(const void* bytes, Uint32 size)
{
    if (!bytes || size == 0)
    {
        mpData.reset();
        mCapacity = 0;
        mSize = 0;
        return true;
    }
    if (mCapacity < size)
    {
        // The old buffer goes before the new one is made, so the two never coexist. For this
        // reason the bytes passed in must not lie in this resource's own buffer.
        mpData.reset();
        mCapacity = 0;
        mSize = 0;
        mpData.reset(new (std::nothrow) Uint8[size]);
        // Out of memory: the resource is left empty rather than pointing at too small a buffer.
        if (!mpData)
            return false;
        mCapacity = size;
    }
    std::memcpy(mpData.get(), bytes, size);
    mSize = size;
    return true;
}
