#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "platform/PXSoundBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// Counted by the tick, which runs on the mixer thread under the engine's mutex.
std::atomic<int> gSoundMixerTicks{0};

void SoundMixerCountTick()
{
    ++gSoundMixerTicks;
}

// Waits up to a second for the count to pass a value.
bool SoundMixerTicksReach(int value)
{
    for (int i = 0; i < 200 && gSoundMixerTicks.load() < value; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return gSoundMixerTicks.load() >= value;
}

class SoundEngineMixerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
        gSoundMixerTicks = 0;
        mBlock.assign(200000, 0);
    }
    void TearDown() override
    {
        SoundEngineShutdown();
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
    }
    std::vector<Uint8> mBlock;
};

} // namespace

// The thread mixes ahead of the layer's cursor, ticking as it goes; a caller holding the engine's
// mutex holds the thread back; shutting down stops it by its flags.
TEST_F(SoundEngineMixerThreadTest, MixesUnderTheLockAndStopsByItsFlags)
{
    PXSoundTestSwitch() = cPXSoundTestSwitch{};
    ASSERT_EQ(SoundEngineInit(mBlock.data(), static_cast<Uint32>(mBlock.size())), kSoundEngineOK);
    EXPECT_EQ(gSndOutput.running.load(), 1);
    EXPECT_EQ(gSndOutput.alive.load(), 1);
    SoundEngineLock();
    ASSERT_EQ(SoundEngineAddTickCallback(SoundMixerCountTick), kSoundEngineOK);
    SoundEngineUnlock();
    ASSERT_TRUE(SoundMixerTicksReach(3));

    SoundEngineLock();
    const int held = gSoundMixerTicks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(gSoundMixerTicks.load(), held);
    const Sint32 written = gSndOutput.written;
    SoundEngineUnlock();
    ASSERT_TRUE(SoundMixerTicksReach(held + 2));
    SoundEngineLock();
    EXPECT_GT(gSndOutput.written, written);
    SoundEngineUnlock();

    SoundEngineShutdown();
    EXPECT_EQ(gSndOutput.running.load(), 0);
    EXPECT_EQ(gSndOutput.alive.load(), 0);
    EXPECT_FALSE(gSndOutput.thread.joinable());
    const int stopped = gSoundMixerTicks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(gSoundMixerTicks.load(), stopped);
}
