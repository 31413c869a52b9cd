#include "audio/cISndDataSource.h"
#include "audio/engine/cSndEventService.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "audio/engine/directsound/cSndDevice.h"
#include "framework/cKWCallbackServer.h"
#include "framework/cKWFrameWork.h"
#include "platform/PXSoundBuffer.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// 8-bit mono PCM at 8000 Hz held in memory, read by the update thread; the count of bytes read
// is watched by the test's thread.
class cSndThreadSource : public cKWRefCountOf<cISndDataSource>
{
public:
    cSndThreadSource(Uint32 bytes, Uint8 value) : mData(bytes, value)
    {
        mbHeap = true;
        mFormat.channels = 1;
        mFormat.samplesPerSecond = 8000;
        mFormat.bitsPerSample = 8;
        mFormat.blockAlign = 1;
        mFormat.averageBytesPerSecond = 8000;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndDataSourceIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndDataSource*>(this);
        AddRef();
        return true;
    }
    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey&) override { return false; }
    bool GetResourceKey(cKWPersistResourceKey&) override { return false; }
    bool Open() override
    {
        std::lock_guard guard(mLock);
        mbOpen = true;
        mPosition = 0;
        return true;
    }
    bool Close() override
    {
        std::lock_guard guard(mLock);
        mbOpen = false;
        return true;
    }
    bool IsOpen() override
    {
        std::lock_guard guard(mLock);
        return mbOpen;
    }
    Uint32 GetDataSize() override { return Uint32(mData.size()); }
    bool Lock(void**, Uint32*) override { return false; }
    bool Unlock() override { return false; }
    bool IsLocked() override { return false; }
    Uint32 Read(void* dest, Uint32 count) override
    {
        std::lock_guard guard(mLock);
        const Uint32 n = std::min<Uint32>(count, Uint32(mData.size()) - mPosition);
        if (n)
            std::memcpy(dest, mData.data() + mPosition, n);
        mPosition += n;
        reads += n;
        return n;
    }
    bool Rewind() override
    {
        std::lock_guard guard(mLock);
        mPosition = 0;
        return true;
    }
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override { return true; }
    bool SetValid(bool) override { return true; }
    Uint32 GetPosition() override
    {
        std::lock_guard guard(mLock);
        return mPosition;
    }
    bool SetPosition(Uint32 position) override
    {
        std::lock_guard guard(mLock);
        mPosition = position;
        return true;
    }

    std::atomic<Uint32> reads{0};

private:
    std::mutex mLock;
    cSndFormat mFormat{};
    std::vector<Uint8> mData;
    Uint32 mPosition = 0;
    bool mbOpen = false;
};

bool WaitUntil(const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The running framework: the callback server's timer thread steps the sound event service,
// the device plays through SDL's disk driver, whose own thread mixes into a file.
class SndStreamThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mOutput = (std::filesystem::temp_directory_path() /
                   ("stream-thread-" + std::to_string(getpid()) + ".raw"))
                      .string();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", mOutput.c_str(), 1);
        PXSoundTestSwitch() = cPXSoundTestSwitch();
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(new cKWCallbackServer()));
        mpService = cKWRefPtr<cSndEventService>(new cSndEventService());
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
        mpDevice = new cSndDevice();
        mpDevice->AddRef();
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpDevice)));
        ASSERT_TRUE(mFrameWork.Init(nullptr));
        ASSERT_TRUE(mpDevice->IsInitialised());
    }
    void TearDown() override
    {
        ShutDown();
        mpDevice->Release();
        mpService.Reset();
        KWSetFrameWork(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove(mOutput);
    }
    // Closes SDL audio, so the disk driver's file is complete.
    void ShutDown()
    {
        if (!mbShutDown)
            mFrameWork.Shutdown();
        mbShutDown = true;
    }
    cKWRefPtr<cSndDSSound> MakeStream(cSndThreadSource* source)
    {
        cISndSound* raw = nullptr;
        EXPECT_TRUE(mpDevice->CreateSoundFromSource(&raw, source, kSndStreamAlways));
        cKWRefPtr<cSndDSSound> sound;
        sound.Attach(static_cast<cSndDSSound*>(raw));
        return sound;
    }
    // Frames of the written S16 stereo output that are not silent.
    std::size_t HeardFrames()
    {
        std::ifstream file(mOutput, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        std::vector<Sint16> samples(raw.size() / 2);
        std::memcpy(samples.data(), raw.data(), samples.size() * 2);
        std::size_t heard = 0;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
            if (std::abs(samples[i]) > 1000 || std::abs(samples[i + 1]) > 1000)
                ++heard;
        return heard;
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cSndEventService> mpService;
    cSndDevice* mpDevice = nullptr;
    std::string mOutput;
    bool mbShutDown = false;
};
} // namespace

// A stream longer than its ring (three seconds, chunks of half a second) is refilled from the
// timer thread while SDL plays it; stopped from the test's thread during refills, it reads no
// more, and played again it reads from the start.
TEST_F(SndStreamThreads, TheUpdateThreadRefillsTheRingWhileItPlays)
{
    auto source = cKWRefPtr<cSndThreadSource>(new cSndThreadSource(8000 * 20, 0xc0));
    cKWRefPtr<cSndDSSound> sound = MakeStream(source.get());
    ASSERT_TRUE(sound->Play(1024, false, 0));
    EXPECT_EQ(source->reads.load(), 24000u);
    // Two refills mean the cursor has left two chunks behind.
    ASSERT_TRUE(WaitUntil([&] { return source->reads.load() >= 24000u + 2 * 4000u; }));
    EXPECT_TRUE(sound->IsPlaying());
    ASSERT_TRUE(sound->Stop());
    EXPECT_FALSE(sound->IsPlaying());
    const Uint32 stoppedAt = source->reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(source->reads.load(), stoppedAt);

    ASSERT_TRUE(sound->Play(1024, false, 0));
    EXPECT_EQ(source->reads.load(), stoppedAt + 24000u);
    ASSERT_TRUE(WaitUntil([&] { return source->reads.load() >= stoppedAt + 24000u + 4000u; }));
    ASSERT_TRUE(sound->Stop());
}

// A one-second stream fits in its ring: it plays once, the rest of the ring silent, and the
// update thread stops it once the cursor has passed what was read. The disk driver hears it for
// its one second, whatever the threads' timing.
TEST_F(SndStreamThreads, AShortStreamIsHeardForItsLengthAndStopsOnTheUpdateThread)
{
    auto source = cKWRefPtr<cSndThreadSource>(new cSndThreadSource(8000, 0xc0));
    cKWRefPtr<cSndDSSound> sound = MakeStream(source.get());
    ASSERT_TRUE(sound->Play(1024, false, 0));
    ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }));
    // Once the update thread has stopped the stream the source is closed.
    ASSERT_TRUE(WaitUntil([&] { return !source->IsOpen(); }));
    EXPECT_EQ(source->reads.load(), 8000u);
    sound.Reset();
    ShutDown();
    const std::size_t heard = HeardFrames();
    EXPECT_GE(heard, std::size_t(kPXSoundMixRate) - 8);
    EXPECT_LE(heard, std::size_t(kPXSoundMixRate) + 8);
}
