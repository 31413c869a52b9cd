#pragma once

#include "framework/cIKWMessage.h"
#include "util/cKWRefPtr.h"

#include <deque>
#include <mutex>

// A queue of messages under a lock of its own, so that any thread may add to it. The queue
// holds a reference to every message it keeps.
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
    // Never held while a message's own code runs, so it need not be re-entrant.
    mutable std::mutex mLock;
    std::deque<cKWRefPtr<cIKWMessage>> mMessages;
};
