#include "audio/engine/cSndWaveFileDataSource.h"
#include "tests/audio/SndOutputFixture.h"
#include "tests/audio/WaveImages.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// A 441 Hz sine of the given amplitude, 16-bit mono at 22050 Hz: 50 samples a cycle.
std::string SineWave(Uint32 samples, double amplitude)
{
    std::string data;
    for (Uint32 i = 0; i < samples; ++i)
        WaveAppendHalf(
            data, Uint32(Sint16(std::lround(amplitude * std::sin(2 * M_PI * i / 50.0)))) & 0xffff);
    return data;
}

// The sound the disk driver wrote, S16 stereo at the mixing rate: cycles counted by rising zero
// crossings over one second from the first sound heard, and the peak level.
struct sHeard
{
    Uint32 cycles = 0;
    Sint32 peak = 0;
};

sHeard Listen(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Sint16> frames(raw.size() / 2);
    std::memcpy(frames.data(), raw.data(), frames.size() * 2);
    sHeard heard;
    std::size_t start = 0;
    while (start < frames.size() && frames[start] == 0 && frames[start + 1] == 0)
        start += 2;
    const std::size_t end = std::min(frames.size(), start + std::size_t(kPXSoundMixRate) * 2 / 4);
    for (std::size_t i = start + 2; i + 1 < end; i += 2)
    {
        if (frames[i - 2] < 0 && frames[i] >= 0)
            ++heard.cycles;
        heard.peak = std::max<Sint32>(heard.peak, std::abs(frames[i]));
    }
    return heard;
}

class SndDiskOutputTest : public SndOutputTest
{
protected:
    void SetUp() override
    {
        mFolder.SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", mFolder.PathOf("out.raw").c_str(), 1);
        SndOutputTest::SetUp();
        PXSoundTestSwitch().holdCallback = false;
        mFolder.WriteFile("tone.wav", WaveImage({{"fmt ", WaveFormatBody(16, 1, 1, 22050)},
                                                 {"data", SineWave(22050, 16000)}}));
    }
    void TearDown() override
    {
        SndOutputTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        mFolder.TearDown();
    }
    // Plays the tone for about a third of a second, refilled as the update thread would.
    sHeard PlayTone(Uint32 streamMode)
    {
        InitDevice();
        cKWRefPtr<cSndWaveFileDataSource> source(new cSndWaveFileDataSource());
        source->SetFileName(mFolder.PathOf("tone.wav").c_str());
        cISndSound* raw = nullptr;
        EXPECT_TRUE(mpDevice->CreateSoundFromSource(&raw, source.get(), streamMode));
        cKWRefPtr<cSndDSSound> sound;
        sound.Attach(static_cast<cSndDSSound*>(raw));
        EXPECT_TRUE(sound->Play(1024, false, 0));
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sound->Update(20);
        }
        sound->Stop();
        sound.Reset();
        mpDevice->Shutdown();
        return Listen(mFolder.PathOf("out.raw"));
    }

    struct sFolder : cTestFolder
    {
        void SetUp() override { cTestFolder::SetUp(); }
        void TearDown() override { cTestFolder::TearDown(); }
        void TestBody() override {}
        using cTestFolder::PathOf;
        using cTestFolder::WriteFile;
    } mFolder;
};
} // namespace

TEST_F(SndDiskOutputTest, AToneComesOutAtItsPitchAndLevel)
{
    for (Uint32 mode : {kSndStreamStatic, kSndStreamAlways})
    {
        const sHeard heard = PlayTone(mode);
        // A quarter of a second of 441 Hz; the primary buffer plays at full volume.
        EXPECT_NEAR(heard.cycles, 110u, 2) << mode;
        EXPECT_NEAR(heard.peak, 16000, 200) << mode;
    }
}
