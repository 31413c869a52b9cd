/*
 * Tests the sound output device from its Init to its Shutdown, on the device that the
 * SndOutputTest fixture supplies. The early tests drive that device directly and compare what it
 * reports with the state of the output layer and of the event service's list of outputs. Others
 * make bare devices filled with invented records, or go through the output director, which makes
 * the device a system service. Refusals are arranged through PXSoundTestSwitch, which has to be
 * set before Init because Init is what asks for a cooperative level.
 */
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "framework/KWSystemServices.h"
#include "framework/cKWCOM.h"
#include "tests/audio/SndOutputFixture.h"
#include "tests/audio/WaveImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST_F(SndOutputTest, InitOpensTheOutputOnceAndShutdownLetsGo)
{
    // A disabled device answers true from Init although it opens nothing, so the return value
    // alone doesn't tell whether there is an output; IsInitialised does.
    mpDevice->SetEnabled(false);
    EXPECT_TRUE(mpDevice->Init());
    EXPECT_FALSE(mpDevice->IsInitialised());
    EXPECT_EQ(mpDevice->GetDirectSound(), nullptr);
    EXPECT_FALSE(PXSoundIsOutputOpen());

    mpDevice->SetEnabled(true);
    ASSERT_TRUE(mpDevice->Init());
    EXPECT_TRUE(mpDevice->IsInitialised());
    cPXSoundDevice* output = mpDevice->GetDirectSound();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(PXSoundIsOutputOpen());
    // The service knows the device as a cISndOutput, hence the cast to that base before the
    // lookup.
    EXPECT_TRUE(mpService->HasOutput(static_cast<cISndOutput*>(mpDevice)));
    cPXSoundBuffer* primary = mpDevice->GetPrimaryBuffer();
    ASSERT_NE(primary, nullptr);
    cPXSoundFormat format;
    primary->GetFormat(format);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSecond, 22050u);
    EXPECT_EQ(format.channels, 2);
    // The block size follows from the format: 2 channels of 16 bits are 2 * 16 / 8 = 4 bytes a
    // frame.
    EXPECT_EQ(format.blockAlign, 4);
    Uint32 status = 0;
    primary->GetStatus(&status);
    // The primary buffer is already looping after Init, without any sound having been played.
    EXPECT_TRUE(status & kPXSoundStatusLooping);
    EXPECT_EQ(mpDevice->GetDeviceCount(), 2u);

    // A second Init changes nothing.
    EXPECT_TRUE(mpDevice->Init());
    EXPECT_EQ(mpDevice->GetDirectSound(), output);
    EXPECT_EQ(mpDevice->GetDeviceCount(), 2u);

    EXPECT_TRUE(mpDevice->Shutdown());
    // The second Shutdown finds nothing left to let go and answers false.
    EXPECT_FALSE(mpDevice->Shutdown());
    EXPECT_FALSE(PXSoundIsOutputOpen());
    EXPECT_FALSE(mpService->HasOutput(static_cast<cISndOutput*>(mpDevice)));
    EXPECT_EQ(mpDevice->GetPrimaryBuffer(), nullptr);
    // The list is not emptied, so a new Init appends the devices again.
    ASSERT_TRUE(mpDevice->Init());
    EXPECT_EQ(mpDevice->GetDeviceCount(), 4u);
    // The format is changed on the running device, and the primary buffer obtained afterwards
    // reports the new one.
    EXPECT_TRUE(mpDevice->SetPrimaryFormat(8, 11025, 1));
    mpDevice->GetPrimaryBuffer()->GetFormat(format);
    EXPECT_EQ(format.bitsPerSample, 8);
    EXPECT_EQ(format.samplesPerSecond, 11025u);
}

TEST_F(SndOutputTest, CooperativeLevelsFallBackToNormal)
{
    // Bit n of the mask refuses level n. With 3 and 2 refused, mask 12, Init still succeeds on
    // level 1; the mask further down adds bit 1, giving 14, and leaves nothing to fall back to.
    PXSoundTestSwitch().refusedLevels = (1u << 3) | (1u << 2);
    EXPECT_TRUE(mpDevice->Init());
    EXPECT_TRUE(mpDevice->IsInitialised());
    // Without this Shutdown the next Init would find the device initialised and change nothing, so
    // the new mask would go untested.
    mpDevice->Shutdown();

    // Nothing taken: the device fails, holds no output and the layer closes.
    PXSoundTestSwitch().refusedLevels = (1u << 3) | (1u << 2) | (1u << 1);
    EXPECT_FALSE(mpDevice->Init());
    EXPECT_FALSE(mpDevice->IsInitialised());
    EXPECT_EQ(mpDevice->GetDirectSound(), nullptr);
    EXPECT_FALSE(PXSoundIsOutputOpen());
    EXPECT_FALSE(mpService->HasOutput(static_cast<cISndOutput*>(mpDevice)));
    // Sounds on a device that is not initialised load nothing and answer success.
    auto source =
        cKWRefPtr<cSndMemorySource>(new cSndMemorySource(SndConstant16(100, 1), 16, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    // Play reports success here, so a caller has to ask IsPlaying to learn whether anything
    // sounds.
    EXPECT_TRUE(sound->Play(1024, false, 0));
    EXPECT_FALSE(sound->IsLoaded());
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SndOutputTest, PreferredDeviceAndDeviceInfo)
{
    InitDevice();
    cPXString card;
    cPXString driver;
    ASSERT_TRUE(mpDevice->GetPreferredDeviceInfo(card, driver));
    EXPECT_STREQ(card.c_str(), "System audio output device");
    EXPECT_STREQ(driver.c_str(), "dummy");
    // The count is one past the last index. The failed call also clears both strings, which still
    // held the preferred device's texts.
    EXPECT_FALSE(mpDevice->GetDeviceInfo(card, driver, mpDevice->GetDeviceCount()));
    EXPECT_STREQ(card.c_str(), "");
    EXPECT_STREQ(driver.c_str(), "");

    const Uint8 zero[16] = {};
    Uint8 other[16] = {};
    // One byte that isn't zero is enough to tell this id from the zero id.
    other[0] = 7;
    struct sCase
    {
        std::vector<cSndDeviceRecord> records;
        const char* expected;
    };
    // The expected choices, in order: a lone record wins; a first record named "Primary Sound" is
    // passed over for the next; the same start in lower case isn't; a record with the zero id wins
    // even from last place; and with no zero id the first record is taken.
    const sCase cases[] = {
        {{cSndDeviceRecord(other, "only", "m")}, "only"},
        {{cSndDeviceRecord(nullptr, "Primary Sound", "m"), cSndDeviceRecord(other, "card", "m")},
         "card"},
        // The comparison is case-sensitive.
        {{cSndDeviceRecord(nullptr, "primary", "m"), cSndDeviceRecord(other, "card", "m")},
         "primary"},
        {{cSndDeviceRecord(other, "a", "m"), cSndDeviceRecord(other, "b", "m"),
          cSndDeviceRecord(zero, "zero id", "m")},
         "zero id"},
        {{cSndDeviceRecord(other, "a", "m"), cSndDeviceRecord(other, "b", "m"),
          cSndDeviceRecord(other, "c", "m")},
         "a"},
    };
    for (const sCase& c : cases)
    {
        // A fresh device that is not initialised holds just the records added here, so the
        // machine's own devices can't affect the choice.
        cKWRefPtr<cSndDevice> device(
            static_cast<cSndDevice*>(static_cast<cISndDevice*>(cSndDevice::Create())));
        for (const cSndDeviceRecord& record : c.records)
            device->AddDeviceRecord(record);
        EXPECT_TRUE(device->GetPreferredDeviceInfo(card, driver));
        EXPECT_STREQ(card.c_str(), c.expected);
    }
    cKWRefPtr<cSndDevice> empty(
        static_cast<cSndDevice*>(static_cast<cISndDevice*>(cSndDevice::Create())));
    // Filled beforehand, so that the empty string below shows that the failing call cleared it.
    card.FromChar("old");
    EXPECT_FALSE(empty->GetPreferredDeviceInfo(card, driver));
    EXPECT_STREQ(card.c_str(), "");
}

TEST_F(SndOutputTest, CapsCountsAndReverb)
{
    cSndDeviceCaps caps;
    // A marker value: GetCaps fills in the other fields and has to leave this one as the caller
    // set it.
    caps.size = 0x1234;
    Uint32 buffers = 7;
    Uint32 streaming = 7;
    Uint32 memory = 7;
    // Before Init there are no capabilities to compare with, so the call fails.
    EXPECT_FALSE(mpDevice->ClampToCaps(buffers, streaming, memory));
    InitDevice();
    ASSERT_TRUE(mpDevice->GetCaps(caps));
    EXPECT_EQ(caps.size, 0x1234u);
    EXPECT_GT(caps.maxHwMixingAll, 0u);
    // Lowered only where the device has less; memory is 0 on a mixed output.
    buffers = 100000;
    ASSERT_TRUE(mpDevice->ClampToCaps(buffers, streaming, memory));
    EXPECT_EQ(buffers, caps.maxHwMixingAll);
    EXPECT_EQ(streaming, 7u);
    EXPECT_EQ(memory, caps.totalHwMemBytes);
    EXPECT_FALSE(mpDevice->SetEnvironment(3));
    EXPECT_FALSE(mpDevice->ProbeReverb());
    EXPECT_EQ(mpDevice->GetReverbUnit(), nullptr);
    mpDevice->AddSoundCount(5);
    mpDevice->Increment3DCount();
    mpDevice->SubSoundCount(2);
    // 5 added and 2 taken away leave 3; the 3D count is kept apart and isn't touched by either
    // call.
    EXPECT_STREQ(mpDevice->GetStatusText().c_str(), "Sound: 3, 3D: 1");
}

TEST_F(SndOutputTest, MasterVolumeReachesThePrimaryBuffer)
{
    // Without an initialised device there is no primary buffer to set, and the call fails.
    EXPECT_FALSE(mpDevice->ApplyMasterVolume(512));
    InitDevice();
    cPXSoundBuffer* primary = mpDevice->GetPrimaryBuffer();
    // The event service's master volume is 1024: the curve alone, sqrt(0.25) * 1024 = 512.
    ASSERT_TRUE(mpDevice->ApplyMasterVolume(256));
    EXPECT_EQ(VolumeOf(primary), SndVolumeToDirectSound(512));
    EXPECT_EQ(mpDevice->GetMasterVolume(), 256u);
    ASSERT_TRUE(mpDevice->ApplyMasterVolume(0));
    // Silence is DirectSound's lowest volume, -10000 hundredths of a decibel.
    EXPECT_EQ(VolumeOf(primary), -10000);
}

TEST_F(SndOutputTest, DirectorMakesTheDeviceAService)
{
    cSndOutputCOMDirector* director = GetSndOutputCOMDirector();
    EXPECT_EQ(director, GetSndOutputCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), kSndOutputDirectorID);
    void* raw = nullptr;
    ASSERT_TRUE(director->GetClassObject(kSndDSSoundClassID, kSndSoundIID, &raw));
    // GetClassObject hands over a reference that the caller must release. The untyped pointer has
    // to be cast to the interface that was asked for, as another base of the same object may lie
    // at a different address.
    static_cast<cISndSound*>(raw)->Release();
    raw = nullptr;
    ASSERT_TRUE(director->GetClassObject(kSndDeviceClassID, kSndOutputIID, &raw));
    static_cast<cISndOutput*>(raw)->Release();
}

namespace
{
// Classes of both sound directors, as the game's class registry finds them.
class cSndBothDirectorsCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the object lives on the test's stack and must not be deleted
    // by a Release.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The output director is asked first; the event director gets the request when the first
        // one answers false.
        return GetSndOutputCOMDirector()->GetClassObject(classId, iid, out) ||
               GetSndEventCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};
} // namespace

TEST_F(SndOutputTest, TheDirectorStartsTheDeviceAndSoundsOpenFilesByExtension)
{
    cSndBothDirectorsCOM com;
    // The global pointer now refers to a local object, so it has to be set back to null before the
    // test returns.
    KWSetCOM(&com);
    // The fixture's own device leaves the service id to the director's.
    mpDevice->SetServiceID(0);
    cSndOutputCOMDirector* director = GetSndOutputCOMDirector();
    ASSERT_TRUE(director->OnStart(&com));
    cKWRefPtr<cISndDevice> device;
    ASSERT_TRUE(KWGetSystemService(kSndDeviceServiceID, kSndDeviceIID, device));
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(device->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    EXPECT_EQ(service->GetServicePriority(), 500000);
    ASSERT_TRUE(service->Init());
    EXPECT_TRUE(device->IsInitialised());

    const std::string path = ::testing::TempDir() + "sndoutput-tone.wav";
    {
        // The inner block closes the stream, so that the whole file is written before a sound
        // opens it.
        std::ofstream file(path, std::ios::binary);
        file << WaveImage(
            {{"fmt ", WaveFormatBody(16, 1, 1, 22050)}, {"data", WaveCountingData(4000)}});
    }
    ASSERT_TRUE(mpService->SetDataSourceClassForExtension(cPXString("wav"), 0xbb7051f5));
    cISndSound* raw = nullptr;
    ASSERT_TRUE(device->CreateSoundFromFile(&raw, cPXString(path.c_str()), kSndStreamWhenLarge));
    cKWRefPtr<cISndSound> sound;
    // Attach takes over the reference that CreateSoundFromFile returned. The raw pointer stays
    // usable below for as long as this holder keeps it.
    sound.Attach(raw);
    ASSERT_TRUE(sound->Play(1024, false, 0));
    EXPECT_TRUE(sound->IsPlaying());
    // The buffer is as large as the file's data chunk, 4000 bytes, without the headers.
    EXPECT_EQ(static_cast<cSndDSSound*>(raw)->GetBufferBytes(), 4000u);
    EXPECT_EQ(sound->GetBaseFrequency(), 22050u);
    sound->Stop();
    // The sound is released while its device is still running; the device's Shutdown comes after
    // it.
    sound.Reset();

    EXPECT_TRUE(director->PreFrameWorkShutdown());
    service->Shutdown();
    // Both registrations made through OnStart are undone by hand, the service and then the hook,
    // before the COM object they were started with goes away.
    mFrameWork.RemoveSystemService(service.get());
    mFrameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(director));
    KWSetCOM(nullptr);
    std::remove(path.c_str());
}
