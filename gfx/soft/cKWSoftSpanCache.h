#pragma once

#include "util/PXTypes.h"

#include <deque>
#include <forward_list>
#include <vector>

// The compiled span routines of the software driver, one per span key, in fixed-size slots of
// one block of executable memory. When every slot is taken, all routines are dropped together
// and compiling begins afresh.
class cKWSoftSpanCache
{
public:
    cKWSoftSpanCache(Uint32 slotSize, Uint32 slotCount);
    ~cKWSoftSpanCache();
    cKWSoftSpanCache(const cKWSoftSpanCache&) = delete;
    cKWSoftSpanCache& operator=(const cKWSoftSpanCache&) = delete;

    // The routine compiled for the key, null on a miss (flags then stay as they are).
    const Uint8* Find(Uint32 key1, Uint32 key2, Uint32* flags);
    // Takes a slot for a key that Find missed and copies the routine's bytes into it; the slot
    // is executable on return. Null when the pool is missing or the routine is longer than a
    // slot, so nothing is ever written past a slot's end.
    const Uint8* Insert(Uint32 key1, Uint32 key2, Uint32 flags, const Uint8* code, Uint32 length);

    Uint32 GetSlotPitch() const { return mSlotPitch; }
    Uint32 GetSlotCount() const { return mSlotCount; }

private:
    struct Entry
    {
        Uint32 key1;
        Uint32 key2;
        Uint8* code;
        Uint32 flags;
    };

    std::forward_list<Entry>& _Bucket(Uint32 key1, Uint32 key2);
    void _RemoveAll();

    Uint8* mPool = nullptr;
    Uint32 mPoolBytes = 0;
    Uint32 mSlotPitch = 0;
    Uint32 mSlotCount = 0;
    std::deque<Uint8*> mFree;
    std::vector<std::forward_list<Entry>> mBuckets;
    Uint32 mMemoKey1 = 0;
    Uint32 mMemoKey2 = 0;
    const Entry* mMemo = nullptr;
};
