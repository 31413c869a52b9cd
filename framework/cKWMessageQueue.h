#pragma once

#include "framework/cIKWMessage.h"
#include "framework/cKWOwnerThreadBias.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <deque>
#include <mutex>

// A queue of messages that any thread may add to. The thread that made it, which posts and
// drains most, works on it without a lock; other threads' posts wait beside it under the lock
// and join its end at the owner's next use, and other threads' other uses shut the owner out
// for their duration. The queue holds a reference to every message it keeps.
class cKWMessageQueue
{
public:
    using cBatch = std::deque<cKWRefPtr<cIKWMessage>>;

    cKWMessageQueue() = default;
    cKWMessageQueue(const cKWMessageQueue&) = delete;
    cKWMessageQueue& operator=(const cKWMessageQueue&) = delete;

    // False for null.
    bool PushBack(cIKWMessage* message);
    bool PushFront(cIKWMessage* message);
    // Hands the queue's reference over to out; false when the queue is empty.
    bool PopFront(cIKWMessage** out);
    // Up to maxCount messages from the front, in queue order.
    cBatch TakeFront(Uint32 maxCount);
    // Puts a batch back in front of the queue, keeping its order.
    void ReturnFront(cBatch& batch);
    Uint32 GetCount() const;
    // Releases every message.
    void Clear();

private:
    // Runs work on the queue with the messages waiting beside it joined at its end, on the
    // owner's fast path or under the lock.
    template <class tWork>
    auto _Use(tWork&& work) const;
    void _JoinArrivals() const;

    // Never held while a message's own code runs, so it need not be re-entrant. It guards the
    // arrivals, and the queue itself on every path but the owner's fast one.
    mutable std::mutex mLock;
    mutable cKWOwnerThreadBias mBias;
    mutable std::deque<cKWRefPtr<cIKWMessage>> mMessages;
    mutable std::deque<cKWRefPtr<cIKWMessage>> mArrivals;
    mutable std::atomic<bool> mbArrivals{false};
};
