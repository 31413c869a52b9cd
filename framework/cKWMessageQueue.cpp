#include "framework/cKWMessageQueue.h"

#include <algorithm>

template <class tWork>
auto cKWMessageQueue::_Use(tWork&& work) const
{
    // A turn never waits for the lock: a thread that holds it may be waiting for the turn. So
    // arrivals are joined on the locked path.
    if (mBias.IsOwner() && !mbArrivals.load(std::memory_order_acquire) && mBias.BeginOwnerTurn())
    {
        // The turn ends also when the work throws (a deque out of memory).
        struct cTurn
        {
            cKWOwnerThreadBias& bias;
            ~cTurn() { bias.EndOwnerTurn(); }
        } turn{mBias};
        return work();
    }
    const std::lock_guard lock(mLock);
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
    for (auto& message : mArrivals)
        mMessages.push_back(std::move(message));
    mArrivals.clear();
    mbArrivals.store(false, std::memory_order_relaxed);
}

bool cKWMessageQueue::PushBack(cIKWMessage* message)
{
    if (!message)
        return false;
    cKWRefPtr<cIKWMessage> held(message);
    if (!mBias.IsOwner())
    {
        // Waits beside the queue, so that the owner is not shut out for a post.
        const std::lock_guard lock(mLock);
        mArrivals.push_back(std::move(held));
        mbArrivals.store(true, std::memory_order_release);
        return true;
    }
    _Use([&] { mMessages.push_back(std::move(held)); });
    return true;
}

bool cKWMessageQueue::PushFront(cIKWMessage* message)
{
    if (!message)
        return false;
    cKWRefPtr<cIKWMessage> held(message);
    _Use([&] { mMessages.push_front(std::move(held)); });
    return true;
}

bool cKWMessageQueue::PopFront(cIKWMessage** out)
{
    if (!out)
        return false;
    return _Use(
        [&]
        {
            if (mMessages.empty())
                return false;
            *out = mMessages.front().Detach();
            mMessages.pop_front();
            return true;
        });
}

cKWMessageQueue::cBatch cKWMessageQueue::TakeFront(Uint32 maxCount)
{
    cBatch batch;
    _Use(
        [&]
        {
            const std::size_t count = std::min<std::size_t>(maxCount, mMessages.size());
            if (count == mMessages.size())
            {
                batch.swap(mMessages);
                return;
            }
            for (std::size_t i = 0; i < count; ++i)
            {
                batch.push_back(std::move(mMessages.front()));
                mMessages.pop_front();
            }
        });
    return batch;
}

void cKWMessageQueue::ReturnFront(cBatch& batch)
{
    _Use(
        [&]
        {
            for (auto message = batch.rbegin(); message != batch.rend(); ++message)
            {
                if (*message)
                    mMessages.push_front(std::move(*message));
            }
        });
    batch.clear();
}

Uint32 cKWMessageQueue::GetCount() const
{
    return _Use([&] { return static_cast<Uint32>(mMessages.size()); });
}

void cKWMessageQueue::Clear()
{
    std::deque<cKWRefPtr<cIKWMessage>> released;
    _Use([&] { released.swap(mMessages); });
}
