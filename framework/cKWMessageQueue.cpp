#include "framework/cKWMessageQueue.h"

#include <algorithm>

bool cKWMessageQueue::PushBack(cIKWMessage* message)
{
    if (!message)
        return false;
    cPXCriticalSectionLock lock(mLock);
    mMessages.emplace_back(message);
    return true;
}

bool cKWMessageQueue::PushFront(cIKWMessage* message)
{
    if (!message)
        return false;
    cPXCriticalSectionLock lock(mLock);
    mMessages.emplace_front(message);
    return true;
}

bool cKWMessageQueue::PopFront(cIKWMessage** out)
{
    if (!out)
        return false;
    cPXCriticalSectionLock lock(mLock);
    if (mMessages.empty())
        return false;
    *out = mMessages.front().Detach();
    mMessages.pop_front();
    return true;
}

cKWMessageQueue::cBatch cKWMessageQueue::TakeFront(Uint32 maxCount)
{
    cBatch batch;
    cPXCriticalSectionLock lock(mLock);
    const std::size_t count = std::min<std::size_t>(maxCount, mMessages.size());
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        batch.push_back(std::move(mMessages.front()));
        mMessages.pop_front();
    }
    return batch;
}

void cKWMessageQueue::ReturnFront(cBatch& batch)
{
    cPXCriticalSectionLock lock(mLock);
    for (auto message = batch.rbegin(); message != batch.rend(); ++message)
    {
        if (*message)
            mMessages.push_front(std::move(*message));
    }
    batch.clear();
}

Uint32 cKWMessageQueue::GetCount() const
{
    cPXCriticalSectionLock lock(mLock);
    return static_cast<Uint32>(mMessages.size());
}

void cKWMessageQueue::Clear()
{
    std::deque<cKWRefPtr<cIKWMessage>> released;
    {
        cPXCriticalSectionLock lock(mLock);
        released.swap(mMessages);
    }
}
