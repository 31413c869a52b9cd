/*
 * Turns the public record operations into calls of the protected ones a segment kind supplies,
 * made with the segment's lock held. Operations that may alter stored data also raise one change
 * count shared by all segments, before the lock is let go, so that whoever caches answers can
 * notice. References are counted atomically without the lock, and the last Release destroys the
 * segment.
 */
#include "resdb/cKWDBSegment.h"

#include "resdb/cIKWDBRecord.h"

#include <atomic>

namespace
{

std::atomic<Uint64> sKWDBSegmentChanges{0};

bool _KWDBSegmentWrites(Uint32 mode)
{
    return (mode & kKWDBRecordModeWrite) != 0;
}

} // namespace

Uint64 cKWDBSegment::GetChangeCount()
{
    return sKWDBSegmentChanges.load();
}

void cKWDBSegment::NoteChange()
{
    sKWDBSegmentChanges.fetch_add(1);
}

// The operation is this call's argument, so it has finished before the count moves. A failed one
// is counted too, which costs a cache refresh but misses no partial change.
bool cKWDBSegment::_Changed(bool result)
{
    NoteChange();
    return result;
}

bool cKWDBSegment::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWDBSegmentIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWDBSegment*>(this);
    AddRef();
    return true;
}

Uint32 cKWDBSegment::AddRef()
{
    // Relaxed order is enough for taking a reference; the ordering that destruction needs is in
    // Release.
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cKWDBSegment::Release()
{
    // The last reference is not counted down: a segment that takes and lets go of references
    // to itself while it is destroyed then never comes back here.
    Uint32 count = mRefCount.load(std::memory_order_relaxed);
    // A failed exchange reloads count, so each round tests the current value. Two threads
    // releasing from 3 get 2 and 1, and neither destroys the segment.
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                            std::memory_order_relaxed))
            return count - 1;
    // What the other holders did to the segment happens before it is destroyed.
    std::atomic_thread_fence(std::memory_order_acquire);
    Destroy();
    return 0;
}

// The lock is re-entrant, so a thread holding it across several calls can still use the locking
// operations below.
bool cKWDBSegment::Lock()
{
    mLock.Lock();
    return true;
}

bool cKWDBSegment::Unlock()
{
    mLock.Unlock();
    return true;
}

bool cKWDBSegment::GetResourceKeyList(cIKWResourceKeyList* list)
{
    return GetResourceKeyList(list, nullptr) > 0;
}

// The base lists nothing, which makes the one-argument form answer false unless a kind overrides
// this one.
Uint32 cKWDBSegment::GetResourceKeyList(cIKWResourceKeyList*, const cIKWPersistResourceKeyFilter*)
{
    return 0;
}

bool cKWDBSegment::DoesRecordExist(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    return _DoesRecordExist(key);
}

Sint32 cKWDBSegment::GetRecordSize(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    return _GetRecordSize(key);
}

bool cKWDBSegment::OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode)
{
    cPXCriticalSectionLock lock(mLock);
    const bool opened = _OpenRecord(key, out, mode);
    // Opening for writing counts as a change even when it failed; opening without the write bit
    // leaves cached answers valid.
    if (_KWDBSegmentWrites(mode))
        NoteChange();
    return opened;
}

bool cKWDBSegment::CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out)
{
    cPXCriticalSectionLock lock(mLock);
    return _Changed(_CreateNewRecord(key, out));
}

bool cKWDBSegment::CloseRecord(cIKWDBRecord*& record)
{
    // The caller's reference is released only once the record has ended; on failure the caller
    // still holds it.
    if (!record || !CloseRecord(*record))
        return false;
    record->Release();
    return true;
}

bool cKWDBSegment::CloseRecord(cIKWDBRecord& record)
{
    cPXCriticalSectionLock lock(mLock);
    // The mode is read first: ending the record may clear it.
    const bool wrote = _KWDBSegmentWrites(record.GetOpenMode());
    const bool ended = _CloseRecord(record);
    if (wrote)
        NoteChange();
    return ended;
}

bool cKWDBSegment::AbortRecord(cIKWDBRecord*& record)
{
    if (!record || !AbortRecord(*record))
        return false;
    record->Release();
    return true;
}

bool cKWDBSegment::AbortRecord(cIKWDBRecord& record)
{
    cPXCriticalSectionLock lock(mLock);
    // The mode is read first: ending the record may clear it.
    const bool wrote = _KWDBSegmentWrites(record.GetOpenMode());
    const bool ended = _AbortRecord(record);
    if (wrote)
        NoteChange();
    return ended;
}

bool cKWDBSegment::DeleteRecord(const cKWPersistResourceKey& key)
{
    cPXCriticalSectionLock lock(mLock);
    return _Changed(_DeleteRecord(key));
}

Sint32 cKWDBSegment::ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size)
{
    cPXCriticalSectionLock lock(mLock);
    return _ReadRecord(key, buffer, size);
}

bool cKWDBSegment::WriteRecord(const cKWPersistResourceKey& key, const void* data, Uint32 size)
{
    cPXCriticalSectionLock lock(mLock);
    return _Changed(_WriteRecord(key, data, size));
}

void cKWDBSegment::Destroy()
{
    delete this;
}
