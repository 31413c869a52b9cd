#include "audio/cISnd3DSystem.h"
#include "audio/engine/directsound/cSnd3DSystem.h"
#include "audio/engine/directsound/cSndDS3DSound.h"
#include "audio/engine/directsound/cSndListener.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "tests/audio/SndOutputFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The output director's classes, as the game's class registry finds them.
class cSnd3DDirectorCOM final : public cIKWCOM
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

class Snd3DSystemTest : public SndOutputTest
{
protected:
    void SetUp() override
    {
        SndOutputTest::SetUp();
        KWSetCOM(&mCom);
        void* raw = nullptr;
        ASSERT_TRUE(
            GetSndOutputCOMDirector()->GetClassObject(kSnd3DSystemClassID, kSnd3DSystemIID, &raw));
        mpSystem.Attach(static_cast<cISnd3DSystem*>(raw));
        ASSERT_TRUE(mpSystem->QueryInterface(kKWSystemServiceIID, mpService3D.AsPPVoid()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService3D.get()));
    }
    void TearDown() override
    {
        for (cPXSoundBuffer* buffer : mBuffers)
            buffer->Release();
        if (mpService3D)
        {
            mpService3D->Shutdown();
            mFrameWork.RemoveSystemService(mpService3D.get());
        }
        mpService3D.Reset();
        mpSystem.Reset();
        KWSetCOM(nullptr);
        SndOutputTest::TearDown();
    }
    // A looping 3D tone of one level made on the device's own output.
    cPXSoundBuffer* Tone()
    {
        cPXSoundFormat format;
        format.channels = 1;
        format.samplesPerSecond = kPXSoundMixRate;
        format.bitsPerSample = 16;
        format.blockAlign = 2;
        format.averageBytesPerSecond = kPXSoundMixRate * 2;
        cPXSoundBufferDesc desc;
        desc.flags = kPXSoundBufferCtrl3D | kPXSoundBufferCtrlVolume;
        desc.bytes = 4096;
        desc.format = &format;
        cPXSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mpDevice->GetDirectSound()->CreateBuffer(desc, &buffer), kPXSoundOk);
        if (!buffer)
            return nullptr;
        mBuffers.push_back(buffer);
        void* part = nullptr;
        Uint32 bytes = 0;
        EXPECT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole),
                  kPXSoundOk);
        const Sint16 level = 8000;
        for (Uint32 i = 0; i < bytes; i += 2)
            std::memcpy(static_cast<Uint8*>(part) + i, &level, 2);
        EXPECT_EQ(buffer->Unlock(part, bytes, nullptr, 0), kPXSoundOk);
        EXPECT_EQ(buffer->Play(0, 0, kPXSoundPlayLooping), kPXSoundOk);
        return buffer;
    }
    static std::pair<int, int> Heard()
    {
        const std::vector<Sint16> out = Mix(32);
        return {out[0], out[1]};
    }

    cSnd3DDirectorCOM mCom;
    cKWRefPtr<cISnd3DSystem> mpSystem;
    cKWRefPtr<cIKWSystemService> mpService3D;
    std::vector<cPXSoundBuffer*> mBuffers;
};
} // namespace

TEST_F(Snd3DSystemTest, AnswersItsFacesButNotItsOutput)
{
    struct sCase
    {
        Uint32 iid;
        bool answered;
    };
    const sCase cases[] = {
        {kKWUnknownIID, true},   {kSnd3DSystemIID, true},      {kKWSystemServiceIID, true},
        {kSndListenerIID, true}, {kSndListenerPropsIID, true}, {kSndOutputIID, false},
        {kSndDeviceIID, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.iid);
        cIKWUnknown* face = nullptr;
        EXPECT_EQ(mpSystem->QueryInterface(c.iid, reinterpret_cast<void**>(&face)), c.answered);
        if (face)
            face->Release();
    }
    EXPECT_EQ(mpService3D->GetServicePriority(), 499998);
    EXPECT_EQ(mpService3D->GetServiceIdlePriority(), 499998);
    EXPECT_EQ(mpService3D->GetServiceID(), kSnd3DSystemServiceID);
}

// Before Init there is no output: the caps record is left as it was. After it the counts come
// from the output, and clamping only ever lowers the caller's word.
TEST_F(Snd3DSystemTest, CapsComeFromTheDeviceAfterInitAndClampOnlyLowers)
{
    cSnd3DCaps caps;
    caps.maxHw3DAll = 7;
    EXPECT_FALSE(mpSystem->Get3DCaps(caps));
    EXPECT_EQ(caps.maxHw3DAll, 7u);
    EXPECT_EQ(caps.freeHw3DStreaming, 0xffffffffu);
    Uint32 count = 5;
    EXPECT_FALSE(mpSystem->Clamp3DCaps(count));

    // Without an initialised device there is no output either.
    EXPECT_FALSE(mpService3D->Init());
    EXPECT_EQ(mpSystem->GetListener(), nullptr);

    InitDevice();
    ASSERT_TRUE(mpService3D->Init());
    caps.size = 99;
    ASSERT_TRUE(mpSystem->Get3DCaps(caps));
    EXPECT_EQ(caps.size, 99u);
    cPXSoundCaps layer;
    ASSERT_EQ(mpDevice->GetDirectSound()->GetCaps(layer), kPXSoundOk);
    EXPECT_EQ(caps.maxHw3DAll, layer.maxHw3DAll);
    EXPECT_EQ(caps.maxHw3DStreaming, layer.maxHw3DStreaming);
    EXPECT_EQ(caps.freeHw3DStatic, layer.freeHw3DStatic);

    const Uint32 hardware = layer.maxHw3DAll;
    struct sCase
    {
        Uint32 asked;
        Uint32 expected;
    };
    const sCase cases[] = {{hardware + 40, hardware}, {hardware, hardware}, {3, 3}, {0, 0}};
    for (const sCase& c : cases)
    {
        Uint32 word = c.asked;
        ASSERT_TRUE(mpSystem->Clamp3DCaps(word));
        EXPECT_EQ(word, c.expected);
    }
}

// With 3D disabled the system starts but makes no listener and joins no outputs.
TEST_F(Snd3DSystemTest, DisabledThreeDStartsWithoutAListener)
{
    InitDevice();
    mpService->Set3DEnabled(false);
    mpSystem->IncrementExtraCount();
    mpSystem->Increment3DCount();
    EXPECT_TRUE(mpService3D->Init());
    EXPECT_EQ(mpSystem->GetExtraCount(), 0u);
    EXPECT_EQ(mpSystem->Get3DCount(), 0u);
    EXPECT_EQ(mpSystem->GetListener(), nullptr);
    EXPECT_EQ(SndSharedListener(), nullptr);
    EXPECT_FALSE(mpService->HasOutput(
        static_cast<cISndOutput*>(static_cast<cSnd3DSystem*>(mpSystem.get()))));
    EXPECT_FALSE(mpSystem->ReleaseListener());
    // The properties face has no listener to ask: setters fail, getters write nothing.
    cKWRefPtr<cISndListenerProps> props;
    ASSERT_TRUE(mpSystem->QueryInterface(kSndListenerPropsIID, props.AsPPVoid()));
    EXPECT_FALSE(props->SetVelocity(1, 2, 3));
    EXPECT_FALSE(props->SetDistanceFactor(2));
    float factor = -5;
    props->GetDistanceFactor(factor);
    EXPECT_EQ(factor, -5.0f);
}

// The event service forwards the listener's place and turn to every output that has a listener:
// the 3D system passes them to the listener of the device's primary buffer, which places the
// device's 3D buffers. The turn waits for a commit; a new position commits at once.
TEST_F(Snd3DSystemTest, TheEventServiceTurnsTheDevicesListener)
{
    InitDevice();
    ASSERT_TRUE(mpService3D->Init());
    ASSERT_NE(mpSystem->GetListener(), nullptr);
    EXPECT_EQ(SndSharedListener(), mpSystem->GetListener());
    ASSERT_NE(SndSharedListenerProps(), nullptr);
    EXPECT_TRUE(mpService->HasOutput(
        static_cast<cISndOutput*>(static_cast<cSnd3DSystem*>(mpSystem.get()))));

    cPXSoundBuffer* tone = Tone();
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->Set3DPosition(1, 0, 0), kPXSoundOk);
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));

    cISndListener* events = mpService->GetListener();
    ASSERT_TRUE(events->SetOrientation(0, 0, -1, 0, 1, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));
    events->CommitDeferred();
    EXPECT_EQ(Heard(), std::make_pair(8000, 0));

    // Standing right of the source, facing back, puts it on the right again.
    ASSERT_TRUE(events->SetPosition(2, 0, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));
    float x = 0, y = 0, z = 0;
    mpSystem->GetListener()->GetPosition(x, y, z);
    EXPECT_EQ(x, 2.0f);

    // Twice the minimum distance away is 6 dB down, through the properties' roll-off.
    cISndListenerProps* props = mpService->GetListenerProps();
    ASSERT_TRUE(props->SetRolloffFactor(1));
    ASSERT_TRUE(events->SetPosition(3, 0, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 4000));

    // Shutdown leaves the outputs; the listener stays until the system goes.
    EXPECT_TRUE(mpService3D->Shutdown());
    EXPECT_FALSE(mpService->HasOutput(
        static_cast<cISndOutput*>(static_cast<cSnd3DSystem*>(mpSystem.get()))));
    EXPECT_NE(mpSystem->GetListener(), nullptr);
}

// The last release of the system lets go of the listener it shared with the process.
TEST_F(Snd3DSystemTest, TheLastReleaseDropsTheSharedListener)
{
    InitDevice();
    ASSERT_TRUE(mpService3D->Init());
    cKWRefPtr<cISndListener> kept(SndSharedListener());
    ASSERT_TRUE(kept);
    mpService3D->Shutdown();
    mFrameWork.RemoveSystemService(mpService3D.get());
    mpService3D.Reset();
    mpSystem.Reset();
    EXPECT_EQ(SndSharedListener(), nullptr);
    EXPECT_EQ(SndSharedListenerProps(), nullptr);
    // Only the test's own reference is left.
    EXPECT_EQ(kept->AddRef(), 2u);
    kept->Release();
}

// The listener keeps its distance factor itself; without a layer listener its setters answer true
// and its getters write nothing. Refused values from data keep the last good ones.
TEST_F(Snd3DSystemTest, TheListenerStoresItsDistanceFactorAndRefusesBadValues)
{
    cKWRefPtr<cSndListener> alone(
        static_cast<cSndListener*>(static_cast<cISndListener*>(cSndListener::Create())));
    // The device has no primary buffer before its Init: nothing done, true.
    EXPECT_TRUE(alone->Init());
    EXPECT_FALSE(alone->HasLayerListener());
    EXPECT_TRUE(alone->SetDistanceFactor(3));
    float factor = 0;
    alone->GetDistanceFactor(factor);
    EXPECT_EQ(factor, 3.0f);
    EXPECT_TRUE(alone->SetPosition(1, 2, 3));
    float x = -1, y = -1, z = -1;
    alone->GetPosition(x, y, z);
    EXPECT_EQ(x, -1.0f);

    InitDevice();
    ASSERT_TRUE(mpService3D->Init());
    cISndListener* listener = mpSystem->GetListener();
    ASSERT_NE(listener, nullptr);
    cISndListenerProps* props = listener->GetProps();
    ASSERT_NE(props, nullptr);
    // The stored factor reaches the layer at Init.
    ASSERT_TRUE(alone->Init());
    EXPECT_TRUE(alone->HasLayerListener());
    cPXSoundListener* layer = nullptr;
    ASSERT_EQ(mpDevice->GetPrimaryBuffer()->GetListener(&layer), kPXSoundOk);
    float layerFactor = 0;
    layer->GetDistanceFactor(&layerFactor);
    EXPECT_EQ(layerFactor, 3.0f);
    layer->Release();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(props->SetDistanceFactor(0));
    props->GetDistanceFactor(factor);
    EXPECT_EQ(factor, 0.0f);
    EXPECT_FALSE(props->SetRolloffFactor(nan));
    // The commit answers for both: a zero front or a NaN position is refused and the last
    // value kept, while the rest is carried.
    EXPECT_TRUE(props->SetAll(1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0));
    EXPECT_TRUE(listener->SetPosition(nan, 0, 0));
    float all[12] = {};
    props->GetAll(all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7], all[8], all[9],
                  all[10], all[11]);
    EXPECT_EQ(all[0], 1.0f);
    EXPECT_EQ(all[8], 1.0f);
}

namespace
{
class SndDS3DSoundTest : public Snd3DSystemTest
{
protected:
    void SetUp() override
    {
        Snd3DSystemTest::SetUp();
        InitDevice();
        ASSERT_TRUE(mpService3D->Init());
    }
    // A 3D sound made by the system on a constant tone of 8000.
    cKWRefPtr<cSndDS3DSound> Make3D(Uint32 streamMode = kSndStreamStatic, Uint32 frames = 22050)
    {
        mpSource = cKWRefPtr<cSndMemorySource>(
            new cSndMemorySource(SndConstant16(frames, 8000), 16, 1, 44100));
        cISnd3DSound* raw = nullptr;
        EXPECT_TRUE(mpSystem->Create3DSoundFromSource(&raw, mpSource.get(), streamMode));
        cKWRefPtr<cSndDS3DSound> sound;
        sound.Attach(static_cast<cSndDS3DSound*>(raw));
        return sound;
    }
    cKWRefPtr<cSndMemorySource> mpSource;
};
} // namespace

// Sounds made by the system count until they go; one made by class id, as a sample's player is,
// plays in 3D too but never uncounts what it did not count.
TEST_F(SndDS3DSoundTest, TheSystemCountsTheSoundsItMakes)
{
    {
        cKWRefPtr<cSndDS3DSound> first = Make3D();
        cISnd3DSound* raw = nullptr;
        ASSERT_TRUE(mpSystem->Create3DSound(&raw));
        cKWRefPtr<cISnd3DSound> second;
        second.Attach(raw);
        ASSERT_TRUE(
            mpSystem->Create3DSoundFromFile(&raw, cPXString("near.wav"), kSndStreamStatic, true));
        cKWRefPtr<cISnd3DSound> third;
        third.Attach(raw);
        EXPECT_TRUE(third->IsHeadRelative());
        EXPECT_FALSE(second->IsHeadRelative());
        EXPECT_EQ(mpSystem->Get3DCount(), 3u);
        EXPECT_FALSE(mpSystem->Create3DSound(nullptr));
        EXPECT_EQ(mpSystem->Get3DCount(), 3u);
    }
    EXPECT_EQ(mpSystem->Get3DCount(), 0u);
    void* raw = nullptr;
    ASSERT_TRUE(mCom.GetClassObject(kSndDS3DSoundClassID, kSnd3DSoundIID, &raw));
    static_cast<cISnd3DSound*>(raw)->Release();
    EXPECT_EQ(mpSystem->Get3DCount(), 0u);
}

// A played 3D sound's voice is a 3D buffer muted past its maximum, without pan, placed from
// the sound's position and heard through the device's listener; Play commits the listener's
// deferred turn first.
TEST_F(SndDS3DSoundTest, PlaysThroughAThreeDBufferPlacedByTheListener)
{
    cKWRefPtr<cSndDS3DSound> sound = Make3D();
    EXPECT_EQ(sound->GetPriority(), 64);
    ASSERT_TRUE(sound->Play(1024, true, 0));
    cPXSoundBuffer* voice = sound->GetVoice(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(sound->Get3DBuffer(), voice);
    const Uint32 flags = voice->GetFlags();
    EXPECT_TRUE(flags & kPXSoundBufferCtrl3D);
    EXPECT_TRUE(flags & kPXSoundBufferMute3DAtMax);
    EXPECT_FALSE(flags & kPXSoundBufferCtrlPan);
    EXPECT_FALSE(flags & kPXSoundBufferLocSoftware);
    EXPECT_FALSE(sound->SetPan(0));
    EXPECT_TRUE(sound->SetReverbMix(100));

    ASSERT_TRUE(sound->SetPosition(1, 0, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));
    float x = 0;
    sound->GetPosition(&x, nullptr, nullptr);
    EXPECT_EQ(x, 1.0f);
    ASSERT_TRUE(mpService->GetListener()->SetOrientation(0, 0, -1, 0, 1, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));
    ASSERT_TRUE(sound->Play(1024, true, kSndPlayRestart));
    EXPECT_EQ(Heard(), std::make_pair(8000, 0));

    // Past the maximum the buffer falls silent.
    ASSERT_TRUE(sound->SetMaxDistance(5));
    ASSERT_TRUE(sound->SetPosition(-6, 0, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 0));
}

// Distances: a minimum below 1 is 1; classes 0 and past 10 are clamped, and the class distance
// is divided by the listener's distance factor, which must be a usable number.
TEST_F(SndDS3DSoundTest, DistanceClassesScaleByTheListenersFactor)
{
    cKWRefPtr<cSndDS3DSound> sound = Make3D();
    ASSERT_TRUE(sound->Play(1024, false, 0));
    ASSERT_TRUE(sound->SetMinDistance(0.5f));
    float nearest = 0, farthest = 0;
    sound->GetMinDistance(&nearest);
    EXPECT_EQ(nearest, 1.0f);

    struct sCase
    {
        Uint32 distanceClass;
        float factor;
        float nearest;
        float farthest;
    };
    const sCase cases[] = {
        {0, 1, 1, 100},       {1, 1, 1, 100},   {4, 1, 100, 10000},  {10, 1, 10000, 1e6f},
        {11, 1, 10000, 1e6f}, {4, 2, 50, 5000}, {2, 0.5f, 20, 2000},
    };
    cISndListenerProps* props = mpService->GetListenerProps();
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.distanceClass);
        ASSERT_TRUE(props->SetDistanceFactor(c.factor));
        sound->SetDistanceClass(c.distanceClass);
        sound->GetMinDistance(&nearest);
        sound->GetMaxDistance(&farthest);
        EXPECT_FLOAT_EQ(nearest, c.nearest);
        EXPECT_FLOAT_EQ(farthest, c.farthest);
    }
    // A factor of 0 is kept by the listener but refused by the layer; the class then does nothing.
    EXPECT_FALSE(SndSharedListenerProps()->SetDistanceFactor(0));
    sound->SetDistanceClass(1);
    sound->GetMinDistance(&nearest);
    EXPECT_FLOAT_EQ(nearest, 20.0f);
}

// An output that refuses 3D gets an ordinary panned buffer: the sound still plays, unplaced.
TEST_F(SndDS3DSoundTest, FallsBackToAnOrdinaryBufferWhenThreeDIsRefused)
{
    cKWRefPtr<cSndDS3DSound> sound = Make3D();
    sound->SetPriority(10);
    PXSoundTestSwitch().refuse3D = true;
    ASSERT_TRUE(sound->Play(1024, true, 0));
    cPXSoundBuffer* voice = sound->GetVoice(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(sound->Get3DBuffer(), nullptr);
    const Uint32 flags = voice->GetFlags();
    EXPECT_FALSE(flags & kPXSoundBufferCtrl3D);
    EXPECT_FALSE(flags & kPXSoundBufferMute3DAtMax);
    EXPECT_TRUE(flags & kPXSoundBufferCtrlPan);
    EXPECT_TRUE(flags & kPXSoundBufferLocSoftware);
    EXPECT_FALSE(sound->SetPosition(1, 0, 0));
    EXPECT_TRUE(sound->SetMinDistance(3));
    EXPECT_EQ(Heard(), std::make_pair(8000, 8000));
}

// A streamed 3D sound rewinds its source and plays from a 3D ring, head-relative when made so.
TEST_F(SndDS3DSoundTest, AStreamedSoundPlaysFromAThreeDRing)
{
    cKWRefPtr<cSndDS3DSound> sound = Make3D(kSndStreamAlways, 44100);
    sound->SetHeadRelative(true);
    const Uint32 rewinds = mpSource->rewinds;
    ASSERT_TRUE(sound->Play(1024, false, 0));
    ASSERT_TRUE(sound->IsStreamed());
    EXPECT_GT(mpSource->rewinds, rewinds);
    cPXSoundBuffer* ring = sound->GetVoice(0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetFlags(), (kSndSoundBufferFlags & ~Uint32(kPXSoundBufferCtrlPan)) |
                                    kPXSoundBufferCtrl3D | kPXSoundBufferMute3DAtMax);
    Uint32 mode = 0;
    ASSERT_EQ(ring->Get3DMode(&mode), kPXSoundOk);
    EXPECT_EQ(mode, kPXSound3DModeHeadRelative);
    // Head-relative: the listener's turn does not move it.
    ASSERT_TRUE(mpService->GetListener()->SetOrientation(0, 0, -1, 0, 1, 0));
    mpService->GetListener()->CommitDeferred();
    ASSERT_TRUE(sound->SetPosition(1, 0, 0));
    EXPECT_EQ(Heard(), std::make_pair(0, 8000));
}
