/*
 * Runs the sound engine with its real mixer thread, records what it plays to a raw file and
 * measures that recording. The fixture points SDL at the disk driver and gives the engine a zeroed
 * block of memory. The test builds a sound block and an event bank, loads them under the engine
 * lock, starts an event and sleeps while the mixer works. It then shuts the engine down and
 * searches the samples for the click and for what follows it.
 */
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundEngineReverb.h"
#include "platform/PXSoundBuffer.h"
#include "tests/audio/SoundControlFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace SoundControl;

namespace
{

// The engine with its mixer thread, heard through SDL's disk driver: S16 stereo at the layer's
// rate in the file.
class SoundControlThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's files.
        mFolder =
            std::filesystem::temp_directory_path() / ("vh-sndgraph-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        // SDL reads these variables when audio is opened, so they must be set before
        // SoundEngineInit.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (mFolder / "out.raw").c_str(), 1);
        PXSoundTestSwitch() = cPXSoundTestSwitch{};
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
        mBlock.assign(400000, 0);
    }
    void TearDown() override
    {
        // Comes first because the engine works in mBlock and writes into the folder removed below.
        // It also covers a test that left early on a failed assertion.
        SoundEngineShutdown();
        gSoundEngine.voiceOutput = nullptr;
        gSoundEngine.voiceCount = 0;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(mFolder);
    }
    std::vector<Sint16> Heard() const
    {
        std::ifstream file(mFolder / "out.raw", std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        // Left and right samples alternate, so an index here counts samples, two to a frame. An
        // odd last byte is dropped.
        std::vector<Sint16> frames(raw.size() / 2);
        std::memcpy(frames.data(), raw.data(), frames.size() * 2);
        return frames;
    }

    std::filesystem::path mFolder;
    std::vector<Uint8> mBlock;
    cSoundControlData mData;
};

} // namespace

// The event runs on the engine's tick, which the mixer thread drives: its player starts a click
// that is heard, and the built-in room leaves the click's tail past 100 ms.
TEST_F(SoundControlThreadTest, AnEventStartedFromTheGameIsHeardWithItsRoom)
{
    ASSERT_EQ(SoundEngineInit(mBlock.data(), static_cast<Uint32>(mBlock.size())), kSoundEngineOK);
    cBlockWriter block(9, 7);
    block.Event(1, 2, 0, 0);
    block.Module(1000, 2, 0);
    const size_t mode = block.Module(301, 1, 0);
    const size_t unity = block.Module(20, 20, 0, Words({4096}));
    const size_t open = block.Module(21, 20, 0, Words({65535}));
    const size_t full = block.Module(22, 20, 0, Words({32767}));
    const size_t player = block.Module(400, 4, 10);
    block.Sounds(player, {0x4000});
    // One constant module may feed several inputs: unity goes to inputs 0 and 1, full to 2 and 5.
    block.Connect(unity, 0, player, 0);
    block.Connect(unity, 0, player, 1);
    block.Connect(full, 0, player, 2);
    block.Connect(full, 0, player, 5);
    block.Connect(mode, 0, player, 7);
    block.Connect(open, 0, player, 8);
    std::vector<Sint16> click(64, 0);
    // A single loud sample in 64. At 22050 Hz the whole sample lasts about 3 ms, so sound 100 ms
    // later cannot come from it directly.
    click[0] = 16000;
    block.SampleBank(0, SoundControlToneBank(click, 22050));
    cBankWriter bank;
    bank.Event({{bank.Argument(0, 2, 7, 1, 301)}}, {bank.Trigger(7, 1, 1000)});

    // The mixer thread is already running, so the data goes in under the lock.
    SoundEngineLock();
    ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
    ASSERT_EQ(mData.Load(block.Finish()), 0);
    ASSERT_EQ(SoundEngineSetEnvironment(0, 127, 37, 0, 0), kSoundEngineOK);
    SoundEngineUnlock();
    // The sleeps lie outside the lock, since holding it would stall the mixer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Sint32> start = {0, 1};
    SoundEngineLock();
    EXPECT_GE(SoundEngineStartEvent(start.data(), 2), 0);
    SoundEngineUnlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Stops the writer before the file is read.
    SoundEngineShutdown();

    const std::vector<Sint16> frames = Heard();
    std::size_t dry = 0;
    while (dry < frames.size() && std::abs(frames[dry]) < 4000)
        ++dry;
    ASSERT_LT(dry, frames.size()) << "the click was heard";
    // Two samples per frame, so this is 105 ms after the click. The window ends at 300 ms or at
    // the end of the file; if it is empty, tail stays 0 and the check fails.
    const std::size_t from = dry + 2 * kPXSoundMixRate * 105 / 1000;
    const std::size_t to = std::min(frames.size(), dry + 2 * kPXSoundMixRate * 300 / 1000);
    Sint32 tail = 0;
    for (std::size_t i = from; i < to; ++i)
        tail = std::max<Sint32>(tail, std::abs(frames[i]));
    EXPECT_GT(tail, 100) << "the room's tail";
}
