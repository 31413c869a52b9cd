#include "framework/cKWMessageQueue.h"

#include <algorithm>

bool cKWMessageQueue::PushBack(cIKWMessage* message)
{
    if (!message)
        return false;
    cKWRefPtr<cIKWMessage> held(message);
    const std::lock_guard lock(mLock);
    mMessages.push_back(std::move(held));
    return true;
}

bool cKWMessageQueue::PushFront(cIKWMessage* message)
{
    if (!message)
        return false;
    cKWRefPtr<cIKWMessage> held(message);
    const std::lock_guard lock(mLock);
    mMessages.push_front(std::move(held));
    return true;
}

bool cKWMessageQueue::PopFront(cIKWMessage** out)
{
    if (!out)
        return false;
    const std::lock_guard lock(mLock);
    if (mMessages.empty())
        return false;
    *out = mMessages.front().Detach();
    mMessages.pop_front();
    return true;
}

cKWMessageQueue::cBatch cKWMessageQueue::TakeFront(Uint32 maxCount)
{
    cBatch batch;
    const std::lock_guard lock(mLock);
    const std::size_t count = std::min<std::size_t>(maxCount, mMessages.size());
    if (count == mMessages.size())
    {
        batch.swap(mMessages);
        return batch;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        batch.push_back(std::move(mMessages.front()));
        mMessages.pop_front();
    }
    return batch;
}

void cKWMessageQueue::ReturnFront(cBatch& batch)
{
    const std::lock_guard lock(mLock);
    for (auto message = batch.rbegin(); message != batch.rend(); ++message)
    {
        if (*message)
            mMessages.push_front(std::move(*message));
    }
    batch.clear();
}

Uint32 cKWMessageQueue::GetCount() const
{
    const std::lock_guard lock(mLock);
    return static_cast<Uint32>(mMessages.size());
}

void cKWMessageQueue::Clear()
{
    std::deque<cKWRefPtr<cIKWMessage>> released;
    {
        const std::lock_guard lock(mLock);
        released.swap(mMessages);
    }
}
