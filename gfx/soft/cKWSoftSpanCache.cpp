#include "gfx/soft/cKWSoftSpanCache.h"

#include "platform/PXExecutableMemory.h"

#include <cstring>

namespace
{
constexpr Uint32 kKWSoftSpanCacheBuckets = 100;
constexpr Uint32 kKWSoftSpanCachePage = 4096;
} // namespace

cKWSoftSpanCache::cKWSoftSpanCache(Uint32 slotSize, Uint32 slotCount)
    : mBuckets(kKWSoftSpanCacheBuckets)
{
    mSlotPitch = (slotSize + 31) & ~31u;
    if (mSlotPitch == 0 || slotCount == 0)
        return;
    const Uint64 total = (Uint64{mSlotPitch} * slotCount + kKWSoftSpanCachePage - 1) &
                         ~Uint64{kKWSoftSpanCachePage - 1};
    if (total > 0xFFFFFFFFu)
        return;
    mSlotCount = static_cast<Uint32>(total / mSlotPitch);
    mPoolBytes = mSlotCount * mSlotPitch;
    mPool = static_cast<Uint8*>(PXExecMemoryAllocate(mPoolBytes));
    if (!mPool)
    {
        // Without a pool there are no slots to hand out.
        mSlotCount = 0;
        mPoolBytes = 0;
        return;
    }
    PXExecMemoryMakeExecutable(mPool, mPoolBytes);
    for (Uint32 slot = 0; slot < mSlotCount; ++slot)
        mFree.push_back(mPool + Uint64{slot} * mSlotPitch);
}

cKWSoftSpanCache::~cKWSoftSpanCache()
{
    PXExecMemoryRelease(mPool, mPoolBytes);
}

std::forward_list<cKWSoftSpanCache::Entry>& cKWSoftSpanCache::_Bucket(Uint32 key1, Uint32 key2)
{
    return mBuckets[(key1 + key2) % kKWSoftSpanCacheBuckets];
}

const Uint8* cKWSoftSpanCache::Find(Uint32 key1, Uint32 key2, Uint32* flags)
{
    const Entry* hit = nullptr;
    if (mMemo && mMemoKey1 == key1 && mMemoKey2 == key2)
        hit = mMemo;
    else
    {
        for (const Entry& entry : _Bucket(key1, key2))
        {
            if (entry.key1 == key1 && entry.key2 == key2)
            {
                hit = &entry;
                break;
            }
        }
        if (!hit)
            return nullptr;
        mMemoKey1 = key1;
        mMemoKey2 = key2;
        mMemo = hit;
    }
    if (flags)
        *flags = hit->flags;
    return hit->code;
}

void cKWSoftSpanCache::_RemoveAll()
{
    for (std::forward_list<Entry>& bucket : mBuckets)
    {
        for (const Entry& entry : bucket)
            mFree.push_back(entry.code);
        bucket.clear();
    }
    mMemo = nullptr;
}

const Uint8* cKWSoftSpanCache::Insert(Uint32 key1, Uint32 key2, Uint32 flags, const Uint8* code,
                                      Uint32 length)
{
    if (!mPool || length > mSlotPitch)
        return nullptr;
    if (mFree.empty())
        _RemoveAll();
    Uint8* slot = mFree.back();
    if (!PXExecMemoryMakeWritable(slot, mSlotPitch))
        return nullptr;
    mFree.pop_back();
    if (length)
        std::memcpy(slot, code, length);
    if (!PXExecMemoryMakeExecutable(slot, mSlotPitch))
    {
        mFree.push_back(slot);
        return nullptr;
    }
    _Bucket(key1, key2).push_front(Entry{key1, key2, slot, flags});
    return slot;
}
