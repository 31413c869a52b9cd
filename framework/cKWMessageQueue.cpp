/*
 * Keeps counted message pointers in a ring whose size is a power of two, so that positions wrap
 * with a mask. A push takes a reference, and taking a message out passes that reference on without
 * counting. Work on the ring runs either in the owner's turn or under the lock with the owner shut
 * out; posts of other threads collect in a second list until a locked use appends them. Messages
 * are released outside both, because their code may call back into the queue. A batch can carry
 * off the ring's storage and bring it back later.
 */
#include "framework/cKWMessageQueue.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace
{

// Has to be a power of two: growth only doubles it, and the mask depends on that.
constexpr std::size_t kMessageQueueFirstSlots = 16;

void _ReleaseMessages(const std::vector<cIKWMessage*>& messages)
{
    for (cIKWMessage* message : messages)
        if (message)
            message->Release();
}

} // namespace

// ---- Batches

cKWMessageQueue::cBatch::cBatch(cBatch&& other) noexcept
    : mMessages(std::exchange(other.mMessages, {})), mCount(std::exchange(other.mCount, 0)),
      mFirstHeld(std::exchange(other.mFirstHeld, 0))
{
}

cKWMessageQueue::cBatch& cKWMessageQueue::cBatch::operator=(cBatch&& other) noexcept
{
    if (this != &other)
    {
        // With this batch emptied first, the swaps leave the other one with spare storage and
        // counts of 0.
        _ReleaseAll();
        mMessages.swap(other.mMessages);
        std::swap(mCount, other.mCount);
        std::swap(mFirstHeld, other.mFirstHeld);
    }
    return *this;
}

cKWMessageQueue::cBatch::~cBatch()
{
    _ReleaseAll();
}

void cKWMessageQueue::cBatch::_ReleaseAll()
{
    for (std::size_t i = mFirstHeld; i < mCount; ++i)
        if (mMessages[i])
            _LetGo(mMessages[i]);
    // The storage stays for the queue to take back.
    mCount = 0;
    mFirstHeld = 0;
}

// ---- The queue

cKWMessageQueue::~cKWMessageQueue()
{
    // Takes neither turn nor lock, so no other thread may still be using the queue.
    for (std::size_t i = 0; i < mCount; ++i)
        _LetGo(mRing[(mFront + i) & _Mask()]);
    _ReleaseMessages(mArrivals);
}

template <class tWork>
auto cKWMessageQueue::_Use(tWork&& work) const
{
    // A turn never waits for the lock: a thread that holds it may be waiting for the turn. So
    // arrivals are joined on the locked path.
    if (!mbArrivals.load(std::memory_order_acquire) && mBias.BeginTurnIfOwner())
    {
        // The turn ends also when the work throws (out of memory).
        struct cTurn
        {
            cKWOwnerThreadBias& bias;
            ~cTurn() { bias.EndOwnerTurn(); }
        } turn{mBias};
        return work();
    }
    const std::lock_guard lock(mLock);
    // Declared after the lock and so destroyed before it: the owner is let in again while the lock
    // is still held, and no other thread can close in between. The owner itself closes nothing, as
    // it cannot be in a turn while it is here.
    struct cExclusion
    {
        cKWOwnerThreadBias& bias;
        const bool closed;
        ~cExclusion()
        {
            if (closed)
                bias.Reopen();
        }
    } exclusion{mBias, !mBias.IsOwner()};
    if (exclusion.closed)
        mBias.Close();
    _JoinArrivals();
    return work();
}

void cKWMessageQueue::_JoinArrivals() const
{
    if (mArrivals.empty())
        return;
    // All the room is made before the first message moves, so running out of memory leaves both
    // lists as they were. With 14 of 16 slots used and 5 arrivals, the ring grows once to 32.
    while (mRing.size() - mCount < mArrivals.size())
        _Grow();
    for (cIKWMessage* message : mArrivals)
        _Append(message);
    mArrivals.clear();
    mbArrivals.store(false, std::memory_order_relaxed);
}

void cKWMessageQueue::_Grow() const
{
    // Allocated before anything changes, so a throw leaves the ring intact. The copy unwraps it
    // under the old mask: with 16 slots full from front 14, slots 14 and 15 go to 0 and 1, and
    // slots 0 to 13 follow.
    std::vector<cIKWMessage*> ring(std::max(kMessageQueueFirstSlots, mRing.size() * 2), nullptr);
    for (std::size_t i = 0; i < mCount; ++i)
        ring[i] = mRing[(mFront + i) & _Mask()];
    _SwapRing(ring);
    mFront = 0;
}

void cKWMessageQueue::_Append(cIKWMessage* message) const
{
    if (mCount == mRing.size())
        _Grow();
    _AppendToRoom(message);
}

void cKWMessageQueue::_Prepend(cIKWMessage* message) const
{
    if (mCount == mRing.size())
        _Grow();
    // Wraps below zero: from front 0 with 16 slots the new front is 15.
    mFront = (mFront - 1) & _Mask();
    mRing[mFront] = message;
    ++mCount;
}

void cKWMessageQueue::_DropFront() const
{
    // The slot keeps its pointer, but the reference now belongs to whoever took the message.
    mFront = (mFront + 1) & _Mask();
    --mCount;
}

bool cKWMessageQueue::_PushBackCounted(cIKWMessage* message)
{
    try
    {
        if (!mBias.IsOwner())
        {
            // Waits beside the queue, so that the owner is not shut out for a post.
            const std::lock_guard lock(mLock);
            mArrivals.push_back(message);
            mbArrivals.store(true, std::memory_order_release);
            return true;
        }
        _Use([&] { _Append(message); });
    }
    catch (...)
    {
        // The turn or lock has ended by now, so a message destroyed here runs its code outside it.
        // The count taken for the queue is given back before the error goes on.
        _LetGo(message);
        throw;
    }
    return true;
}

bool cKWMessageQueue::_PushBackUncounted(cIKWMessage* message)
{
    if (!message)
        return false;
    _Hold(message);
    return _PushBackCounted(message);
}

bool cKWMessageQueue::PushFront(cIKWMessage* message)
{
    if (!message)
        return false;
    _Hold(message);
    try
    {
        _Use([&] { _Prepend(message); });
    }
    catch (...)
    {
        _LetGo(message);
        throw;
    }
    return true;
}

bool cKWMessageQueue::PopFront(cIKWMessage** out)
{
    if (!out)
        return false;
    return _Use(
        [&]
        {
            if (mCount == 0)
                return false;
            *out = _Front();
            _DropFront();
            return true;
        });
}

cKWMessageQueue::cBatch cKWMessageQueue::TakeFront(Uint32 maxCount)
{
    cBatch batch;
    _Use(
        [&]
        {
            const std::size_t count = std::min<std::size_t>(maxCount, mCount);
            if (count == 0)
                return;
            // With 16 slots and front 14, two messages pass this test; a third would wrap to slot
            // 0, and the messages are then copied out one by one. The swap leaves the ring without
            // slots until it grows or a batch is recycled.
            if (count == mCount && mFront + count <= mRing.size())
            {
                // The whole queue lies in one stretch: its storage becomes the batch's.
                _SwapRing(batch.mMessages);
                auto& messages = batch.mMessages;
                if (mFront)
                    std::memmove(messages.data(), messages.data() + mFront,
                                 count * sizeof(cIKWMessage*));
                batch.mCount = count;
                mFront = 0;
                mCount = 0;
                return;
            }
            // Reserved before the first message leaves the ring, so that no later step can throw
            // with some already taken.
            batch.mMessages.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
            {
                batch.mMessages.push_back(_Front());
                _DropFront();
            }
            batch.mCount = count;
        });
    return batch;
}

void cKWMessageQueue::ReturnFront(cBatch& batch, std::size_t first)
{
    auto& messages = batch.mMessages;
    _Use(
        [&]
        {
            const auto end = messages.begin() + batch.mCount;
            // Released messages are null and need no slot. Growing for the rest up front keeps a
            // failed allocation from splitting them between queue and batch.
            const std::size_t returned =
                std::count_if(messages.begin() + std::min(first, batch.mCount), end,
                              [](cIKWMessage* message) { return message; });
            while (mRing.size() - mCount < returned)
                _Grow();
            // Runs backwards because each message goes in front of the one before: for A, B, C and
            // first 1, C goes in and then B, so the queue begins B, C.
            for (std::size_t i = batch.mCount; i > first; --i)
            {
                if (messages[i - 1])
                    _Prepend(messages[i - 1]);
                // The queue owns this reference again; left in the batch, it would be released a
                // second time below.
                messages[i - 1] = nullptr;
            }
        });
    batch._ReleaseAll();
}

void cKWMessageQueue::Recycle(cBatch& batch)
{
    batch._ReleaseAll();
    auto& spare = batch.mMessages;
    _Use(
        [&]
        {
            // Storage from a copied batch may have any capacity: room for 5 serves as a ring of 4.
            // It is used only when larger than the present ring, and the resize stays within the
            // capacity, so it does not allocate.
            const std::size_t slots = std::bit_floor(spare.capacity());
            if (slots <= mRing.size() || slots < mCount)
                return;
            // Storage that was a ring is whole already; the slots behind the count need no
            // clearing, since only those the count covers are ever read.
            spare.resize(slots);
            for (std::size_t i = 0; i < mCount; ++i)
                spare[i] = mRing[(mFront + i) & _Mask()];
            _SwapRing(spare);
            mFront = 0;
        });
    spare.clear();
}

Uint32 cKWMessageQueue::GetCount() const
{
    return _Use([&] { return static_cast<Uint32>(mCount); });
}

void cKWMessageQueue::Clear()
{
    std::vector<cIKWMessage*> released;
    std::size_t front = 0;
    std::size_t count = 0;
    _Use(
        [&]
        {
            // Only the storage is taken inside; the releases follow outside, and what they post
            // lands in the emptied queue and stays.
            _SwapRing(released);
            front = std::exchange(mFront, 0);
            count = std::exchange(mCount, 0);
        });
    // The mask comes from the storage taken out, since the queue's own slot count is now 0.
    for (std::size_t i = 0; i < count; ++i)
        _LetGo(released[(front + i) & (released.size() - 1)]);
}
