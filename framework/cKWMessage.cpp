/*
 * Makes, counts and frees message records. Storage for a plain record comes from one pool behind a
 * small lock, and the class's new and delete are the way into it. Counts that cannot take the
 * owner's inline path end up here as atomic operations, and the last release deletes the record,
 * which lets go of its objects before the block is freed. Data words and object slots are numbered
 * from 1, and a flag bit for each tells whether it was set.
 */
#include "framework/cKWMessage.h"

#include "util/cPXFixedSizePool.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{

// Pages of 64 KiB hold a few hundred messages each.
constexpr Uint32 kPoolLog2PageBytes = 16;

// The pool's work under it is a few dozen instructions: a thread that finds it taken waits
// less by trying again than a sleeping lock's calls would cost every thread that does not.
class cPoolLock
{
public:
    void lock()
    {
        // Between attempts a waiting thread only reads, so waiters do not keep taking the cache
        // line from the holder. The acquire pairs with the release in unlock: the next holder sees
        // the pool as the last one left it.
        while (mbHeld.exchange(true, std::memory_order_acquire))
            while (mbHeld.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() { mbHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> mbHeld{false};
};

struct cMessagePool
{
    cPoolLock lock;
    cPXFixedSizePool pool{sizeof(cKWMessage), kPoolLog2PageBytes};
};

// Never destroyed: messages may still be released while static objects are torn down.
cMessagePool& _Pool()
{
    static cMessagePool* pool = new cMessagePool();
    return *pool;
}

} // namespace

void* KWMessageAlloc(std::size_t bytes)
{
    cMessagePool& pool = _Pool();
    // Other sizes come from the program allocator, which needs no lock of the pool's.
    if (bytes != sizeof(cKWMessage))
        return pool.pool.AllocateSized(bytes);
    const std::lock_guard lock(pool.lock);
    return pool.pool.Allocate();
}

void KWMessageFree(void* block, std::size_t bytes)
{
    if (!block)
        return;
    cMessagePool& pool = _Pool();
    // The size must be the one the block was allocated with, since it alone decides which
    // allocator gets the block back.
    if (bytes != sizeof(cKWMessage))
        return pool.pool.FreeSized(block, bytes);
    const std::lock_guard lock(pool.lock);
    pool.pool.Free(block);
}

cKWRefPtr<cKWMessage> KWCreateMessage(Uint32 type)
{
    cKWRefPtr<cKWMessage> held;
    // Known to no one else yet, the message takes its first count as a plain store.
    if (cKWMessage* message = new (std::nothrow) cKWMessage(type))
    {
        message->mRefCount.store(1, std::memory_order_relaxed);
        held.Attach(message);
    }
    return held;
}

cKWMessage::cKWMessage(Uint32 type)
{
    SetType(type);
}

cKWMessage::~cKWMessage()
{
    for (cIKWUnknown*& object : mObjects)
    {
        if (object)
            object->Release();
        object = nullptr;
    }
}

void* cKWMessage::operator new(std::size_t bytes)
{
    if (void* block = KWMessageAlloc(bytes))
        return block;
    throw std::bad_alloc();
}

void* cKWMessage::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    // As this form is noexcept, a null makes the new expression skip the constructor and give
    // null.
    return KWMessageAlloc(bytes);
}

void cKWMessage::operator delete(void* block, std::size_t bytes) noexcept
{
    KWMessageFree(block, bytes);
}

bool cKWMessage::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWMessageIID && iid != kKWMessageAltIID)
        return false;
    *out = static_cast<cIKWMessage*>(this);
    AddRef();
    return true;
}

Uint32 cKWMessage::_AddRefShared()
{
    _CountShared();
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cKWMessage::_ReleaseShared()
{
    _CountShared();
    // A previous count of 1 or 0 destroys, so a message nobody counted goes with its first
    // Release. The acquire half lets the destroying thread see what the others wrote before their
    // releases.
    const Uint32 previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    return previous > 1 ? previous - 1 : _Destroy();
}

Uint32 cKWMessage::_Destroy()
{
    delete this;
    return 0;
}

void cKWMessage::_CountShared()
{
    // Must run before the count changes: the owner's path loads and stores in two steps. From 2,
    // the owner could load 2, another thread add 1, and the owner store 3 where 4 is due.
    if (!mCounting.IsOwner() && !mCounting.IsClosedForGood())
        mCounting.CloseForGood();
}

bool cKWMessage::Create(Uint32 iid, void** out)
{
    cKWRefPtr<cKWMessage> message(new (std::nothrow) cKWMessage());
    return message && message->QueryInterface(iid, out);
}

bool cKWMessage::IsSameType(const cIKWMessage& other) const
{
    return mType == other.GetType();
}

bool cKWMessage::TypeLess(const cIKWMessage& other) const
{
    return mType < other.GetType();
}

bool cKWMessage::HasData(Uint32 word) const
{
    // The range test comes first, as word 0 would give a shift far out of range. Word 3 tests bit
    // 3: bit 1 moved up by 2.
    return _IsWord(word) && (mFlags & (kFlagData1 << (word - 1))) != 0;
}

Uint32 cKWMessage::GetData(Uint32 word) const
{
    return _IsWord(word) ? static_cast<Uint32>(mData[word - 1]) : 0;
}

void* cKWMessage::GetDataPointer(Uint32 word) const
{
    return _IsWord(word) ? reinterpret_cast<void*>(mData[word - 1]) : nullptr;
}

bool cKWMessage::HasObject(Uint32 slot) const
{
    return _IsSlot(slot) && (mFlags & (kFlagObject1 << (slot - 1))) != 0;
}

cIKWUnknown* cKWMessage::GetObject(Uint32 slot) const
{
    // The pointer is borrowed: no reference is added for the caller.
    return _IsSlot(slot) ? mObjects[slot - 1] : nullptr;
}

bool cKWMessage::GetObject(Uint32 slot, Uint32 iid, void** out) const
{
    cIKWUnknown* object = GetObject(slot);
    return object && out && object->QueryInterface(iid, out);
}

void cKWMessage::SetObject(Uint32 slot, cIKWUnknown* object)
{
    if (!_IsSlot(slot))
        return;
    cIKWUnknown*& held = mObjects[slot - 1];
    if (object == held)
        return;
    if (object)
        object->AddRef();
    cIKWUnknown* old = held;
    held = object;
    const Uint32 flag = kFlagObject1 << (slot - 1);
    mFlags = object ? (mFlags | flag) : (mFlags & ~flag);
    // Released last, since this may run foreign code that comes back to the slot; by now the slot
    // and its flag agree.
    if (old)
        old->Release();
}
