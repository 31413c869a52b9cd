/*
 * Gives output tests a path from samples to mixed frames: SndConstant16 makes the data,
 * cSndMemorySource serves it, MakeSound has the device build a sound on it and Mix pulls frames
 * out. CursorOf and VolumeOf show what a buffer did meanwhile. SndOutputTest builds on
 * SndEventTest, whose SetUp has to run first and whose TearDown has to run last. A test calls
 * InitDevice itself before it needs output.
 */
#pragma once

// The output layer's framework: the sound event service, the output device on the SDL dummy
// driver, and PCM sources held in memory. The SDL callback is held so that only the test's own
// mixing steps move cursors.

#include "audio/cISndDataSource.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "audio/engine/directsound/cSndDevice.h"
#include "platform/PXSoundBuffer.h"
#include "tests/audio/SndEventFixture.h"
#include "util/cKWRefCount.h"

#include <cstring>
#include <vector>

// PCM in memory with the format the test gives.
class cSndMemorySource : public cKWRefCountOf<cISndDataSource>
{
public:
    cSndMemorySource(std::vector<Uint8> data, Uint16 bits, Uint16 channels, Uint32 rate)
        : mData(std::move(data))
    {
        mbHeap = true;
        mFormat.channels = channels;
        mFormat.samplesPerSecond = rate;
        mFormat.bitsPerSample = bits;
        // One block is a sample for every channel: 2 channels of 16 bits give 4 bytes, and a rate
        // of 22050 then gives 88200 bytes a second. The line below uses this result, so the order
        // matters.
        mFormat.blockAlign = Uint16(channels * bits / 8);
        mFormat.averageBytesPerSecond = rate * mFormat.blockAlign;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndDataSourceIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndDataSource*>(this);
        // The caller receives a reference of its own and has to release it. For other ids the out
        // pointer is left untouched.
        AddRef();
        return true;
    }
    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString& out) override
    {
        if (name.empty())
            return false;
        out.FromChar(name.c_str());
        return true;
    }
    bool SetResourceKey(const cKWPersistResourceKey&) override { return false; }
    bool GetResourceKey(cKWPersistResourceKey&) override { return false; }
    // Just records the state. The position stays where it was, and Read does not ask whether the
    // source is open.
    bool Open() override
    {
        mbOpen = true;
        return true;
    }
    bool Close() override
    {
        mbOpen = false;
        return true;
    }
    bool IsOpen() override { return mbOpen; }
    Uint32 GetDataSize() override { return Uint32(mData.size()); }
    // Direct access to the memory is refused, so a caller has to fetch the data through Read.
    bool Lock(void**, Uint32*) override { return false; }
    bool Unlock() override { return false; }
    bool IsLocked() override { return false; }
    Uint32 Read(void* dest, Uint32 count) override
    {
        // Near the end fewer bytes come back than were asked for: with 10 bytes, position 8 and a
        // count of 4 the answer is 2, and after that 0.
        const Uint32 n = std::min<Uint32>(count, Uint32(mData.size()) - mPosition);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n)
            std::memcpy(dest, mData.data() + mPosition, n);
        mPosition += n;
        reads += n;
        return n;
    }
    bool Rewind() override
    {
        mPosition = 0;
        ++rewinds;
        return true;
    }
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override { return true; }
    bool SetValid(bool) override { return true; }
    Uint32 GetPosition() override { return mPosition; }
    bool SetPosition(Uint32 position) override
    {
        // The position is stored as given and has to lie within the data, because Read subtracts
        // it from the size as an unsigned number.
        mPosition = position;
        return true;
    }

    cSndFormat mFormat;
    std::string name;
    // Counts the bytes handed out over all calls, not the calls. Neither Rewind nor SetPosition
    // resets it.
    Uint32 reads = 0;
    Uint32 rewinds = 0;

private:
    std::vector<Uint8> mData;
    Uint32 mPosition = 0;
    bool mbOpen = false;
};

// 16-bit samples of one value, so a mixed frame shows the level it was played at.
inline std::vector<Uint8> SndConstant16(Uint32 frames, Sint16 value, Uint32 channels = 1)
{
    // Three frames in two channels take 3 * 2 * 2 = 12 bytes, and every channel gets the same
    // value.
    std::vector<Uint8> data(std::size_t(frames) * channels * 2);
    for (std::size_t i = 0; i < data.size(); i += 2)
        std::memcpy(&data[i], &value, 2);
    return data;
}

class SndOutputTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        // The switch is global, so it is first put back to its defaults and then set to hold the
        // callback, before the device exists.
        PXSoundTestSwitch() = cPXSoundTestSwitch();
        PXSoundTestSwitch().holdCallback = true;
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        StartService();
        mpService->SetSoundEnabled(true);
        mpDevice = new cSndDevice();
        // The fixture keeps a plain pointer, so it takes its own reference here; the Release in
        // TearDown gives it back.
        mpDevice->AddRef();
        ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpDevice)));
    }
    void TearDown() override
    {
        // Sounds stop while the device still works, then the device shuts down, and only after
        // that is the callback switch reset.
        mpService->StopAllSounds();
        mpDevice->Shutdown();
        mpDevice->Release();
        PXSoundTestSwitch() = cPXSoundTestSwitch();
        SndEventTest::TearDown();
    }
    void InitDevice() { ASSERT_TRUE(mpDevice->Init()); }

    // A sound on the device with the given source, made as the game makes them.
    cKWRefPtr<cSndDSSound> MakeSound(cSndMemorySource* source, Uint32 mode)
    {
        cISndSound* raw = nullptr;
        EXPECT_TRUE(mpDevice->CreateSoundFromSource(&raw, source, mode));
        cKWRefPtr<cSndDSSound> sound;
        // Takes over the reference that came with the new sound instead of adding one.
        sound.Attach(static_cast<cSndDSSound*>(raw));
        return sound;
    }
    static Sint32 VolumeOf(cPXSoundBuffer* buffer)
    {
        // Starts at 1 so that a call which writes nothing is not mistaken for a volume of 0.
        Sint32 volume = 1;
        buffer->GetVolume(&volume);
        return volume;
    }
    static Uint32 CursorOf(cPXSoundBuffer* buffer)
    {
        Uint32 play = 0;
        buffer->GetCurrentPosition(&play, nullptr);
        return play;
    }
    static std::vector<Sint16> Mix(Uint32 frames)
    {
        // The mix is stereo with the channels interleaved, so 100 frames fill 200 samples.
        std::vector<Sint16> out(std::size_t(frames) * 2);
        PXSoundMix(out.data(), frames);
        return out;
    }

    cSndDevice* mpDevice = nullptr;
};
