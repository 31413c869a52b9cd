#pragma once

#include "util/PXTypes.h"

#include <atomic>
#include <cstdint>

// Work that one thread, the one that made the object, does often and other threads seldom.
// The owner's turns take no locked instruction: a turn announces itself with a plain store and
// goes on only while the fast path is open. Another thread first closes it, for a while or for
// good, and the process barrier then guarantees that it sees a turn under way, which it waits
// for, or that every later turn sees the path closed and takes the locked path instead.
class cKWOwnerThreadBias
{
public:
    // Releases the thread's number as it ends.
    struct cThreadNumber;

    cKWOwnerThreadBias();
    cKWOwnerThreadBias(const cKWOwnerThreadBias&) = delete;
    cKWOwnerThreadBias& operator=(const cKWOwnerThreadBias&) = delete;

    // The owner was numbered when it made the object, so a thread without a number is not it.
    bool IsOwner() const { return mOwner != kNoThread && mOwner == tThread; }

    // The owner's fast turn: true when it may go on, until EndOwnerTurn; false when the path is
    // closed and the turn must take the locked path.
    bool BeginOwnerTurn()
    {
        mbTurn.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (mState.load(std::memory_order_acquire) == kOpen) [[likely]]
            return true;
        mbTurn.store(false, std::memory_order_release);
        return false;
    }
    void EndOwnerTurn() { mbTurn.store(false, std::memory_order_release); }
    // The owner's check and fast turn in one, for the hottest paths: an object made by a thread
    // without a number is closed for good, so such a thread fails at the state instead.
    bool BeginTurnIfOwner()
    {
        if (mOwner != tThread) [[unlikely]]
            return false;
        return BeginOwnerTurn();
    }

    // Another thread's exclusion, one at a time (the caller holds its lock): closes the path,
    // waits for the turn under way, and Reopen opens it again.
    void Close();
    void Reopen();
    // Closes the path for good; any thread may call it, at once too.
    void CloseForGood();
    bool IsClosedForGood() const { return mState.load(std::memory_order_acquire) == kClosed; }

private:
    enum : Uint8
    {
        kOpen = 0,
        kClosing = 1,
        kClosed = 2,
    };

    // Threads are told apart by a number that a thread gives back as it ends, small so that
    // the bias fits into a word of a message; a thread that finds none left owns nothing.
    static constexpr Uint16 kNoThread = 0;
    static Uint16 _ThisThread()
    {
        const Uint16 thread = tThread;
        return thread != kNoThread ? thread : _NumberThisThread();
    }
    static Uint16 _NumberThisThread();
    // Read on every owner's turn: the program's own threads reach it at a fixed offset, with no
    // look-up call, also from code built to be position-independent.
    [[gnu::tls_model("initial-exec")]] static inline thread_local Uint16 tThread = kNoThread;

    void _WaitForTurn() const;

    std::atomic<bool> mbTurn{false};
    std::atomic<Uint8> mState;
    const Uint16 mOwner;
};
