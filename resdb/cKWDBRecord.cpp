/*
 * Gives records their reference count, their key and a hold on the owning segment, through which
 * Close ends them.
 */
#include "resdb/cKWDBRecord.h"

cKWDBRecord::cKWDBRecord(const cKWPersistResourceKey& key, cIKWDBSegment* segment)
    : mKey(key), mpSegment(segment)
{
}

cKWDBRecord::cKWDBRecord(cIKWDBSegment* segment) : mpSegment(segment) {}

bool cKWDBRecord::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBRecordIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWDBRecord*>(this);
    AddRef();
    return true;
}

Uint32 cKWDBRecord::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWDBRecord::Release()
{
    // The count starts at 0, and a Release at 0 or 1 destroys the record.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

cKWPersistResourceKey* cKWDBRecord::GetKey(cKWPersistResourceKey& out) const
{
    out = mKey;
    return &out;
}

bool cKWDBRecord::Close()
{
    // The segment may drop its own hold on us while closing; the local one keeps it alive.
    cKWRefPtr<cIKWDBSegment> segment = mpSegment;
    if (!segment)
        return false;
    const bool closed = segment->CloseRecord(*static_cast<cIKWDBRecord*>(this));
    // Dropped even when the segment refused, so a second Close returns false.
    mpSegment.Reset();
    return closed;
}
