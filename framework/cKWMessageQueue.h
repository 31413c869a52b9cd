#pragma once

#include "framework/cIKWMessage.h"
#include "framework/cKWMessage.h"
#include "framework/cKWOwnerThreadBias.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

// A queue of messages that any thread may add to. The thread that made it, which posts and
// drains most, works on it without a lock; other threads' posts wait beside it under the lock
// and join its end at the owner's next use, and other threads' other uses shut the owner out
// for their duration. The queue holds a reference to every message it keeps.
class cKWMessageQueue
{
public:
    // Messages taken from the front, in queue order, each holding the queue's reference until
    // Release lets go of it or the batch ends.
    class cBatch
    {
    public:
        cBatch() = default;
        cBatch(cBatch&& other) noexcept;
        cBatch& operator=(cBatch&& other) noexcept;
        ~cBatch();

        std::size_t size() const { return mCount; }
        // Null once released.
        cIKWMessage* operator[](std::size_t index) const { return mMessages[index]; }
        // The first size() slots, for a drain that keeps them in hand across its calls.
        cIKWMessage* const* Slots() const { return mMessages.data(); }
        void Release(std::size_t index)
        {
            cIKWMessage* message = mMessages[index];
            mMessages[index] = nullptr;
            if (index == mFirstHeld)
                ++mFirstHeld;
            if (message)
                LetGo(message, KWAsPlainMessage(message));
        }
        // A drain in order may let go of the messages from the first held on by itself, with
        // LetGo, which is given the message as a plain record when it is one, and then tell the
        // batch with MarkReleased where the released ones end: it lists them until then.
        static void LetGo(cIKWMessage* message, cKWMessage* plain)
        {
            if (plain)
                plain->cKWMessage::Release();
            else
                message->Release();
        }
        void MarkReleased(std::size_t end)
        {
            if (end <= mFirstHeld)
                return;
            std::fill(mMessages.begin() + mFirstHeld, mMessages.begin() + end, nullptr);
            mFirstHeld = end;
        }

    private:
        friend class cKWMessageQueue;
        void _ReleaseAll();
        // The batch's messages are the first mCount; the slots behind them hold nothing it
        // owns, so storage taken from the queue's ring goes back to it without being cleared.
        std::vector<cIKWMessage*> mMessages;
        std::size_t mCount = 0;
        // Those before it are released: a batch let go of in order ends without a second pass.
        std::size_t mFirstHeld = 0;
    };

    cKWMessageQueue() = default;
    ~cKWMessageQueue();
    cKWMessageQueue(const cKWMessageQueue&) = delete;
    cKWMessageQueue& operator=(const cKWMessageQueue&) = delete;

    // False for null.
    bool PushBack(cIKWMessage* message)
    {
        // The owner's post of a plain record into a ring with room, the common case, calls
        // nothing.
        cKWMessage* plain = message ? KWAsPlainMessage(message) : nullptr;
        if (!plain || !plain->AddRefOnOwner()) [[unlikely]]
            return _PushBackUncounted(message);
        if (!mbArrivals.load(std::memory_order_acquire) && mBias.BeginTurnIfOwner()) [[likely]]
        {
            const bool room = mCount != mSlots;
            if (room) [[likely]]
                _AppendToRoom(message);
            mBias.EndOwnerTurn();
            if (room) [[likely]]
                return true;
        }
        return _PushBackCounted(message);
    }
    bool PushFront(cIKWMessage* message);
    // Hands the queue's reference over to out; false when the queue is empty.
    bool PopFront(cIKWMessage** out);
    // Up to maxCount messages from the front, in queue order.
    cBatch TakeFront(Uint32 maxCount);
    // Puts the batch's messages from first on back in front of the queue, keeping their order;
    // the batch lets go of the rest.
    void ReturnFront(cBatch& batch, std::size_t first = 0);
    // Gives the storage of a batch taken before back for the next, so that a queue drained on
    // every pass does not allocate again; the batch lets go of what it still holds.
    void Recycle(cBatch& batch);
    Uint32 GetCount() const;
    // Releases every message.
    void Clear();

private:
    // The queue's reference: a plain record counts it inline, other kinds through their
    // interface.
    static void _Hold(cIKWMessage* message)
    {
        if (cKWMessage* plain = KWAsPlainMessage(message))
            plain->cKWMessage::AddRef();
        else
            message->AddRef();
    }
    static void _LetGo(cIKWMessage* message) { cBatch::LetGo(message, KWAsPlainMessage(message)); }
    // Runs work on the queue with the messages waiting beside it joined at its end, on the
    // owner's fast path or under the lock.
    template <class tWork>
    auto _Use(tWork&& work) const;
    void _JoinArrivals() const;
    // A post of a counted message that the owner's fast path did not take.
    bool _PushBackCounted(cIKWMessage* message);
    bool _PushBackUncounted(cIKWMessage* message);
    // The ring's slots are a power of two in number; they grow when full.
    void _Append(cIKWMessage* message) const;
    void _AppendToRoom(cIKWMessage* message) const
    {
        mRing[(mFront + mCount) & _Mask()] = message;
        ++mCount;
    }
    void _Prepend(cIKWMessage* message) const;
    cIKWMessage* _Front() const { return mRing[mFront]; }
    void _DropFront() const;
    void _Grow() const;
    std::size_t _Mask() const { return mSlots - 1; }
    // The ring's storage changes hands only here, which keeps its number of slots at hand.
    void _SwapRing(std::vector<cIKWMessage*>& other) const
    {
        mRing.swap(other);
        mSlots = mRing.size();
    }

    // Never held while a message's own code runs, so it need not be re-entrant. It guards the
    // arrivals, and the queue itself on every path but the owner's fast one.
    mutable std::mutex mLock;
    mutable cKWOwnerThreadBias mBias;
    // Each slot from mFront for mCount holds a reference.
    mutable std::vector<cIKWMessage*> mRing;
    mutable std::size_t mSlots = 0;
    mutable std::size_t mFront = 0;
    mutable std::size_t mCount = 0;
    mutable std::vector<cIKWMessage*> mArrivals;
    mutable std::atomic<bool> mbArrivals{false};
};
