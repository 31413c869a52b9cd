#include "framework/cKWMessage.h"

#include "util/cPXFixedSizePool.h"

#include <mutex>

namespace
{

// Pages of 64 KiB hold a few hundred messages each.
constexpr Uint32 kPoolLog2PageBytes = 16;

struct cMessagePool
{
    std::mutex lock;
    cPXFixedSizePool pool{sizeof(cKWMessage), kPoolLog2PageBytes};
};

// Never destroyed: messages may still be released while static objects are torn down.
cMessagePool& _Pool()
{
    static cMessagePool* pool = new cMessagePool();
    return *pool;
}

bool _IsWord(Uint32 word)
{
    return word >= 1 && word <= cKWMessage::kDataWords;
}

bool _IsSlot(Uint32 slot)
{
    return slot >= 1 && slot <= cKWMessage::kObjectSlots;
}

} // namespace

void* KWMessageAlloc(std::size_t bytes)
{
    cMessagePool& pool = _Pool();
    std::lock_guard<std::mutex> lock(pool.lock);
    return pool.pool.AllocateSized(bytes);
}

void KWMessageFree(void* block, std::size_t bytes)
{
    if (!block)
        return;
    cMessagePool& pool = _Pool();
    std::lock_guard<std::mutex> lock(pool.lock);
    pool.pool.FreeSized(block, bytes);
}

cKWRefPtr<cKWMessage> KWCreateMessage(Uint32 type)
{
    return cKWRefPtr<cKWMessage>(new (std::nothrow) cKWMessage(type));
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

Uint32 cKWMessage::AddRef()
{
    if (mCounting.IsOwner() && mCounting.BeginOwnerTurn())
    {
        const Uint32 count = mRefCount.load(std::memory_order_relaxed) + 1;
        mRefCount.store(count, std::memory_order_relaxed);
        mCounting.EndOwnerTurn();
        return count;
    }
    _CountShared();
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cKWMessage::Release()
{
    if (mCounting.IsOwner() && mCounting.BeginOwnerTurn())
    {
        const Uint32 previous = mRefCount.load(std::memory_order_relaxed);
        if (previous > 1)
            mRefCount.store(previous - 1, std::memory_order_relaxed);
        mCounting.EndOwnerTurn();
        if (previous > 1)
            return previous - 1;
        delete this;
        return 0;
    }
    _CountShared();
    const Uint32 previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

void cKWMessage::_CountShared()
{
    if (!mCounting.IsOwner() && !mCounting.IsClosedForGood())
        mCounting.CloseForGood();
}

bool cKWMessage::Create(Uint32 iid, void** out)
{
    cKWRefPtr<cKWMessage> message(new (std::nothrow) cKWMessage());
    return message && message->QueryInterface(iid, out);
}

void cKWMessage::SetType(Uint32 type)
{
    mType = type;
    mFlags |= kFlagType;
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

void cKWMessage::SetData(Uint32 word, Uint32 value)
{
    if (!_IsWord(word))
        return;
    mData[word - 1] = value;
    mFlags |= kFlagData1 << (word - 1);
}

void cKWMessage::SetDataPointer(Uint32 word, const void* pointer)
{
    if (!_IsWord(word))
        return;
    mData[word - 1] = reinterpret_cast<std::uintptr_t>(pointer);
    mFlags |= kFlagData1 << (word - 1);
}

bool cKWMessage::HasObject(Uint32 slot) const
{
    return _IsSlot(slot) && (mFlags & (kFlagObject1 << (slot - 1))) != 0;
}

cIKWUnknown* cKWMessage::GetObject(Uint32 slot) const
{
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
    if (old)
        old->Release();
}
