#include "audio/cISnd3DSystem.h"
#include "audio/engine/directsound/cSnd3DSystem.h"
#include "audio/engine/directsound/cSndListener.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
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
        ASSERT_TRUE(GetSndOutputCOMDirector()->GetClassObject(kSnd3DSystemClassID,
                                                              kSnd3DSystemIID, &raw));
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
        {kKWUnknownIID, true},        {kSnd3DSystemIID, true},       {kKWSystemServiceIID, true},
        {kSndListenerIID, true},      {kSndListenerPropsIID, true},  {kSndOutputIID, false},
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
    EXPECT_FALSE(mpService->HasOutput(static_cast<cISndOutput*>(
        static_cast<cSnd3DSystem*>(mpSystem.get()))));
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
    cKWRefPtr<cSndListener> alone(static_cast<cSndListener*>(
        static_cast<cISndListener*>(cSndListener::Create())));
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
