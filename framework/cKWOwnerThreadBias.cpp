#include "framework/cKWOwnerThreadBias.h"

#include "platform/PXPlatformProcessBarrier.h"

#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// The numbers of threads that ended, and the next never given.
struct cOwnerThreadNumbers
{
    std::mutex lock;
    std::vector<Uint16> free;
    Uint32 next = 1;
};

// Never destroyed: threads may end while static objects are torn down.
cOwnerThreadNumbers& _OwnerThreadNumbers()
{
    static auto* numbers = new cOwnerThreadNumbers();
    return *numbers;
}

} // namespace

// Gives the thread's number back as the thread ends; what the thread does after that, it does
// as a thread without a number, so that no two running threads share one.
struct cKWOwnerThreadBias::cThreadNumber
{
    bool ended = false;
    ~cThreadNumber()
    {
        ended = true;
        const Uint16 number = tThread;
        tThread = kNoThread;
        if (number == kNoThread)
            return;
        cOwnerThreadNumbers& numbers = _OwnerThreadNumbers();
        const std::lock_guard lock(numbers.lock);
        numbers.free.push_back(number);
    }
};

namespace
{

thread_local cKWOwnerThreadBias::cThreadNumber tOwnerThreadNumber;

} // namespace

cKWOwnerThreadBias::cKWOwnerThreadBias()
    : mState(PXPlatformProcessBarrierAvailable() ? kOpen : kClosed), mOwner(_ThisThread())
{
    if (mOwner == kNoThread)
        mState.store(kClosed, std::memory_order_relaxed);
}

Uint16 cKWOwnerThreadBias::_NumberThisThread()
{
    if (tOwnerThreadNumber.ended)
        return kNoThread;
    cOwnerThreadNumbers& numbers = _OwnerThreadNumbers();
    const std::lock_guard lock(numbers.lock);
    if (!numbers.free.empty())
    {
        tThread = numbers.free.back();
        numbers.free.pop_back();
    }
    else if (numbers.next <= std::numeric_limits<Uint16>::max())
        tThread = static_cast<Uint16>(numbers.next++);
    return tThread;
}

void cKWOwnerThreadBias::Close()
{
    if (IsClosedForGood())
        return;
    mState.store(kClosing);
    PXPlatformProcessBarrier();
    _WaitForTurn();
}

void cKWOwnerThreadBias::Reopen()
{
    if (!IsClosedForGood())
        mState.store(kOpen, std::memory_order_release);
}

void cKWOwnerThreadBias::CloseForGood()
{
    Uint8 state = kOpen;
    if (mState.compare_exchange_strong(state, kClosing))
    {
        PXPlatformProcessBarrier();
        _WaitForTurn();
        mState.store(kClosed, std::memory_order_release);
        return;
    }
    // Another thread is closing it: it is closed once that one has seen the owner's turn end.
    while (mState.load(std::memory_order_acquire) != kClosed)
        std::this_thread::yield();
}

void cKWOwnerThreadBias::_WaitForTurn() const
{
    while (mbTurn.load(std::memory_order_acquire))
        std::this_thread::yield();
}
