#include "audio/cISnd3DSound.h"
#include "audio/cISnd3DSystem.h"
#include "audio/engine/cSndWaveFileDataSource.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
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

namespace
{
// Peaks of each side in the frames the disk driver wrote between two byte offsets.
std::pair<Sint32, Sint32> SidePeaks(const std::string& path, std::size_t from, std::size_t to)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    to = std::min(to, raw.size()) / 4 * 4;
    std::pair<Sint32, Sint32> peaks{0, 0};
    for (std::size_t at = from / 4 * 4; at + 4 <= to; at += 4)
    {
        Sint16 side[2];
        std::memcpy(side, raw.data() + at, 4);
        peaks.first = std::max<Sint32>(peaks.first, std::abs(side[0]));
        peaks.second = std::max<Sint32>(peaks.second, std::abs(side[1]));
    }
    return peaks;
}

class cSndDiskDirectorCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndOutputCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};
} // namespace

// A 3D tone right of the listener comes out on the right; turned round through the event
// service the listener hears it on the left, and four times as far it is a quarter as loud.
TEST_F(SndDiskOutputTest, AThreeDToneIsHeardFromWhereItIs)
{
    cSndDiskDirectorCOM com;
    KWSetCOM(&com);
    InitDevice();
    void* raw = nullptr;
    ASSERT_TRUE(com.GetClassObject(kSnd3DSystemClassID, kKWSystemServiceIID, &raw));
    cKWRefPtr<cIKWSystemService> service;
    service.Attach(static_cast<cIKWSystemService*>(raw));
    ASSERT_TRUE(mFrameWork.AddSystemService(service.get()));
    ASSERT_TRUE(service->Init());
    cKWRefPtr<cISnd3DSystem> system;
    ASSERT_TRUE(service->QueryInterface(kSnd3DSystemIID, system.AsPPVoid()));

    cKWRefPtr<cSndWaveFileDataSource> source(new cSndWaveFileDataSource());
    source->SetFileName(mFolder.PathOf("tone.wav").c_str());
    cISnd3DSound* made = nullptr;
    ASSERT_TRUE(system->Create3DSoundFromSource(&made, source.get(), kSndStreamStatic));
    cKWRefPtr<cISnd3DSound> sound;
    sound.Attach(made);
    // No buffer to place before the first Play.
    EXPECT_FALSE(sound->SetPosition(1, 0, 0));
    ASSERT_TRUE(sound->GetSound()->Play(1024, true, 0));
    ASSERT_TRUE(sound->SetPosition(1, 0, 0));

    const std::string out = mFolder.PathOf("out.raw");
    // Waits for a phase to be mixed and answers the bytes written in its second half.
    auto phase = [&]
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream at(out, std::ios::binary | std::ios::ate);
        const std::size_t from = std::size_t(at.tellg());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream end(out, std::ios::binary | std::ios::ate);
        return std::make_pair(from, std::size_t(end.tellg()));
    };
    const auto right = phase();
    ASSERT_TRUE(mpService->GetListener()->SetOrientation(0, 0, -1, 0, 1, 0));
    mpService->GetListener()->CommitDeferred();
    const auto left = phase();
    ASSERT_TRUE(sound->SetPosition(4, 0, 0));
    const auto far = phase();
    sound->GetSound()->Stop();
    sound.Reset();
    system.Reset();
    service->Shutdown();
    mFrameWork.RemoveSystemService(service.get());
    service.Reset();
    mpDevice->Shutdown();
    KWSetCOM(nullptr);

    const auto heardRight = SidePeaks(out, right.first, right.second);
    EXPECT_LT(heardRight.first, 200);
    EXPECT_NEAR(heardRight.second, 16000, 300);
    const auto heardLeft = SidePeaks(out, left.first, left.second);
    EXPECT_NEAR(heardLeft.first, 16000, 300);
    EXPECT_LT(heardLeft.second, 200);
    const auto heardFar = SidePeaks(out, far.first, far.second);
    EXPECT_NEAR(heardFar.first, 4000, 150);
    EXPECT_LT(heardFar.second, 200);
}
