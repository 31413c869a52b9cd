/*
 * Puts one occupant under several threads at once, testing first its reference count and then the
 * property set it hands out. Each trial makes a fresh occupant, lets four threads race the main
 * thread, and compares the totals only after joining them, when nothing else touches them.
 */
#include "city/cVYROccupant.h"
#include "resdb/cIKWPropertyHolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Counts its destructions.
class cCountedOccupant : public cVYROccupant
{
public:
    explicit cCountedOccupant(std::atomic<Uint32>& destroyed) : mDestroyed(destroyed) {}

protected:
    ~cCountedOccupant() override { mDestroyed.fetch_add(1); }

private:
    std::atomic<Uint32>& mDestroyed;
};

} // namespace

TEST(OccupantThreads, ReferencesTakenAndDroppedOnManyThreadsDestroyTheOccupantOnce)
{
    constexpr Uint32 kThreads = 4;
    constexpr Uint32 kRounds = 20000;
    for (Uint32 trial = 0; trial < 50; ++trial)
    {
        std::atomic<Uint32> destroyed{0};
        auto* occupant = new cCountedOccupant(destroyed);
        // One reference for each thread, given up at its end; the main thread drops its own
        // while they run, so that any of them may be the last.
        occupant->AddRef();
        // With four threads the occupant now has 5 references. All are taken before a thread
        // starts, so an early release can't reach zero while another thread has yet to begin.
        for (Uint32 i = 0; i < kThreads; ++i)
            occupant->AddRef();
        std::atomic<Uint32> zeros{0};
        std::vector<std::thread> threads;
        for (Uint32 i = 0; i < kThreads; ++i)
            threads.emplace_back(
                [&, rounds = trial == 0 ? kRounds : 100]
                {
                    for (Uint32 round = 0; round < rounds; ++round)
                    {
                        occupant->AddRef();
                        // The thread still holds the reference taken for it above, so this release
                        // can't be the last.
                        EXPECT_NE(occupant->Release(), 0u);
                    }
                    if (occupant->Release() == 0)
                        zeros.fetch_add(1);
                });
        if (occupant->Release() == 0)
            zeros.fetch_add(1);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(zeros.load(), 1u) << "only the last release reports 0";
        EXPECT_EQ(destroyed.load(), 1u);
    }
}

TEST(OccupantThreads, ThreadsFirstUsingThePropertySetAtOnceShareOneWhileTheStateChanges)
{
    constexpr Uint32 kThreads = 4;
    for (Uint32 trial = 0; trial < 200; ++trial)
    {
        // Declared before the occupant, whose destructor writes to it, so that it outlives it.
        std::atomic<Uint32> destroyed{0};
        cKWRefPtr<cCountedOccupant> occupant(new cCountedOccupant(destroyed));
        std::atomic<bool> go{false};
        // Each thread writes only its own element and the main thread reads them after the joins,
        // so no lock is needed.
        std::vector<cIKWPropertyHolder*> seen(kThreads);
        std::vector<std::thread> threads;
        for (Uint32 i = 0; i < kThreads; ++i)
            threads.emplace_back(
                [&, i]
                {
                    // Holding the threads back until all are started brings their first calls
                    // close together.
                    while (!go.load())
                        std::this_thread::yield();
                    seen[i] = occupant->GetPropertyHolder();
                    EXPECT_FALSE(occupant->IsInGroup(0x5001));
                });
        go.store(true);
        // The highlight shares its byte with the marks of the property set.
        for (Uint8 highlight = 1; highlight <= 15; ++highlight)
            occupant->SetHighlight(highlight, false);
        for (std::thread& thread : threads)
            thread.join();
        for (cIKWPropertyHolder* set : seen)
            EXPECT_EQ(set, seen[0]);
        // 15 is the last value set; a write lost between threads sharing the byte could leave
        // another.
        EXPECT_EQ(occupant->GetHighlight(), 15);
        occupant->AddToGroup(0x5001);
        EXPECT_TRUE(occupant->IsInGroup(0x5001));
    }
}
