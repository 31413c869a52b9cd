/*
 * Holds one sound event as a message with two faces, the message itself and the embedded mEvent,
 * which share one reference count. A new message starts at 0, so its creator must take a reference
 * before anything releases it. Storage comes from a locked pool and the count is atomic, but the
 * data words and objects have no lock of their own.
 */
#include "audio/engine/cSndEventMessage.h"

#include "framework/KWFrameWorkIDs.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXFixedSizePool.h"

#include <new>

namespace
{
// The process-wide pool of events, made on first use and kept to the end of the process, so
// that an event released during exit still finds it.
struct sSndEventPool
{
    cPXCriticalSection lock;
    cPXFixedSizePool pool{sizeof(cSndEventMessage),
                          cPXFixedSizePool::SmallestPageLog2(sizeof(cSndEventMessage), 64, 12)};
};

sSndEventPool& SndEventPool()
{
    static sSndEventPool* pool = new sSndEventPool();
    return *pool;
}
} // namespace

// Null when the pool gives no block; a nothrow new expression then skips the constructor and
// yields null, which Create tests.
void* cSndEventMessage::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    sSndEventPool& events = SndEventPool();
    cPXCriticalSectionLock hold(events.lock);
    return events.pool.AllocateSized(bytes);
}

void* cSndEventMessage::operator new(std::size_t bytes)
{
    void* block = operator new(bytes, std::nothrow);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void cSndEventMessage::operator delete(void* block, std::size_t bytes) noexcept
{
    sSndEventPool& events = SndEventPool();
    cPXCriticalSectionLock hold(events.lock);
    events.pool.FreeSized(block, bytes);
}

cSndEventMessage::cSndEventMessage() = default;

cSndEventMessage::~cSndEventMessage()
{
    for (cIKWUnknown* object : mObjects)
        if (object)
            object->Release();
}

bool cSndEventMessage::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The event face is a member with its own address. Both faces answer kKWUnknownIID with the
    // message, so the object has one identity. On refusal out is left as it was.
    if (iid == kSndEventMessageIID)
        *out = static_cast<cISndEventMessage*>(&mEvent);
    else if (iid == kKWUnknownIID || iid == kKWMessageIID || iid == kKWMessageAltIID)
        *out = static_cast<cIKWMessage*>(this);
    else
        return false;
    AddRef();
    return true;
}

bool cSndEventMessage::cEvent::QueryInterface(Uint32 iid, void** out)
{
    return mOwner.QueryInterface(iid, out);
}

Uint32 cSndEventMessage::AddRef()
{
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Uint32 cSndEventMessage::Release()
{
    // The ordering makes writes done before other threads' releases visible to the thread that
    // deletes.
    const Uint32 previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndEventMessage::Create(Uint32 iid, void** out)
{
    cSndEventMessage* message = new (std::nothrow) cSndEventMessage();
    if (!message)
        return false;
    // The count goes from 0 to 1 here, to 2 if the query succeeds, and back to 1 for the caller.
    // With a refused iid it returns to 0 and the message is deleted.
    message->AddRef();
    const bool answered = message->QueryInterface(iid, out);
    message->Release();
    return answered;
}

bool cSndEventMessage::IsSameType(const cIKWMessage& other) const
{
    return other.GetType() == mType;
}

bool cSndEventMessage::TypeLess(const cIKWMessage& other) const
{
    return mType < other.GetType();
}

bool cSndEventMessage::HasData(Uint32 word) const
{
    // Words count from 1: word 3 is bit 2, mask 4. A word set to 0 still counts as present, which
    // GetData alone cannot show.
    return word >= 1 && word <= kDataWords && (mDataSet & (1u << (word - 1))) != 0;
}

Uint32 cSndEventMessage::GetData(Uint32 word) const
{
    return word >= 1 && word <= kDataWords ? mData[word - 1] : 0;
}

void cSndEventMessage::SetData(Uint32 word, Uint32 value)
{
    if (word < 1 || word > kDataWords)
        return;
    mData[word - 1] = value;
    mDataSet |= 1u << (word - 1);
}

bool cSndEventMessage::HasObject(Uint32 slot) const
{
    return slot == 1 && mObjects[0] != nullptr;
}

// The pointer is borrowed: no reference is added, unlike the overload with an iid.
cIKWUnknown* cSndEventMessage::GetObject(Uint32 slot) const
{
    return slot == 1 || slot == 2 ? mObjects[slot - 1] : nullptr;
}

bool cSndEventMessage::GetObject(Uint32 slot, Uint32 iid, void** out) const
{
    cIKWUnknown* object = GetObject(slot);
    return object && out && object->QueryInterface(iid, out);
}

void cSndEventMessage::SetObject(Uint32 slot, cIKWUnknown* object)
{
    if (slot != 1 && slot != 2)
        return;
    cIKWUnknown*& held = mObjects[slot - 1];
    if (object == held)
        return;
    // The new object is counted and stored before the old one is released, so a destructor run by
    // that release does not find the old pointer here.
    if (object)
        object->AddRef();
    cIKWUnknown* old = held;
    held = object;
    if (old)
        old->Release();
}
