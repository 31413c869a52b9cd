/*
 * Checks that the engine's tick callback list is guarded by its lock, without starting the real
 * mixer. The fixture marks the engine initialised by hand and the tests call the tick themselves.
 * One test changes the list while another thread ticks; the other holds the lock and shows that a
 * removal elsewhere has to wait.
 */
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineTick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Only ever called under the engine's mutex, so a plain count suffices.
int gSoundEngineTicksSeen = 0;

void SoundEngineCountTick()
{
    ++gSoundEngineTicksSeen;
}

// Does nothing; it gives the list a second entry to be added and removed around the counting one.
void SoundEngineOtherCallback() {}

class SoundEngineLockThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSoundEngine.initialised = 1;
        gSoundEngine.voiceCount = 0;
        gSoundEngine.tickCallbackCount = 0;
        gSoundEngineTicksSeen = 0;
    }
    void TearDown() override
    {
        gSoundEngine.tickCallbackCount = 0;
        gSoundEngine.initialised = 0;
    }
};

} // namespace

// A mixer thread ticks under the lock while another thread adds and removes callbacks.
TEST_F(SoundEngineLockThreadTest, CallbacksComeAndGoWhileTheMixerTicks)
{
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::thread mixer(
        [&]
        {
            while (!done.load())
            {
                SoundEngineLock();
                SoundEngineTick();
                SoundEngineUnlock();
            }
        });
    for (int round = 0; round < kRounds; ++round)
    {
        // Both additions share one hold, so a tick sees both or neither. The removals are separate
        // calls, so a tick may fall between them.
        SoundEngineLock();
        ASSERT_EQ(SoundEngineAddTickCallback(SoundEngineOtherCallback), kSoundEngineOK);
        ASSERT_EQ(SoundEngineAddTickCallback(SoundEngineCountTick), kSoundEngineOK);
        SoundEngineUnlock();
        ASSERT_EQ(SoundEngineRemoveTickCallback(SoundEngineOtherCallback), kSoundEngineOK);
        ASSERT_EQ(SoundEngineRemoveTickCallback(SoundEngineCountTick), kSoundEngineOK);
    }
    done = true;
    mixer.join();
    EXPECT_EQ(gSoundEngine.tickCallbackCount, 0);
    // A count of 0 after the join shows that every lock taken was given back.
    EXPECT_EQ(gSoundEngine.lock.GetLockCount(), 0);
}

// While one thread holds the lock, a removal on another cannot have taken place.
TEST_F(SoundEngineLockThreadTest, RemovalWaitsForTheHolderOfTheLock)
{
    ASSERT_EQ(SoundEngineAddTickCallback(SoundEngineCountTick), kSoundEngineOK);
    std::atomic<bool> started{false};
    SoundEngineLock();
    std::thread remover(
        [&]
        {
            started = true;
            SoundEngineRemoveTickCallback(SoundEngineCountTick);
        });
    // The flag is set just before the removal call, so the remover may not have reached the lock
    // yet; the yields below give it time to.
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 100; ++i)
    {
        std::this_thread::yield();
        SoundEngineTick();
    }
    // One count for each of the 100 ticks: the callback stayed in the list throughout.
    EXPECT_EQ(gSoundEngineTicksSeen, 100);
    EXPECT_EQ(gSoundEngine.tickCallbackCount, 1);
    // Must come before the join, as the remover cannot finish while this thread holds the lock.
    SoundEngineUnlock();
    remover.join();
    EXPECT_EQ(gSoundEngine.tickCallbackCount, 0);
}
