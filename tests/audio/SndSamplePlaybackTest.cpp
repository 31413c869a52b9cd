// A sound id played the whole way: a configuration names a folder of WAVE resources, the
// manager makes a sample for the id, and the sample's player writes the tone through the SDL
// disk driver at the level that the sample's registers give.

#include "audio/cISnd3DSystem.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndEngineConfig.h"
#include "audio/engine/cSndStandardEventHandler.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "audio/engine/cSndTrackSoundCreator.h"
#include "audio/engine/directsound/cSndOutputCOMDirector.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "audio/radio/cPXRadio.h"
#include "audio/radio/cPXRadioStation.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cKWFileSystemService.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "programs/makedata/SndTrackAssembler.h"
#include "resdb/cIKWDBSegment.h"
#include "tests/audio/SndSampleFixture.h"
#include "tests/audio/WaveImages.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace
{
constexpr Uint32 kClickId = 0x0000a11c;

// The object factory of the stand with the output layer's classes behind it.
class cSndPlaybackCOM final : public cIKWCOM
{
public:
    explicit cSndPlaybackCOM(cSndStandCOM& stand) : mStand(stand) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndOutputCOMDirector()->GetClassObject(classId, iid, out) ||
               GetAudioModuleDirector()->GetClassObject(classId, iid, out) ||
               mStand.GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

private:
    cSndStandCOM& mStand;
};

// A 441 Hz sine, 16-bit mono at 22050 Hz: 50 samples a cycle.
std::string SineTone(Uint32 samples, double amplitude)
{
    std::string data;
    for (Uint32 i = 0; i < samples; ++i)
        WaveAppendHalf(
            data, Uint32(Sint16(std::lround(amplitude * std::sin(2 * M_PI * i / 50.0)))) & 0xffff);
    return data;
}

// Rising zero crossings over a quarter second from the first sound heard, and the peak.
struct sTone
{
    Uint32 cycles = 0;
    Sint32 peak = 0;
};

sTone Hear(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Sint16> frames(raw.size() / 2);
    std::memcpy(frames.data(), raw.data(), frames.size() * 2);
    sTone tone;
    std::size_t start = 0;
    while (start + 1 < frames.size() && frames[start] == 0 && frames[start + 1] == 0)
        start += 2;
    const std::size_t end = std::min(frames.size(), start + std::size_t(kPXSoundMixRate) * 2 / 4);
    for (std::size_t i = start + 2; i + 1 < end; i += 2)
    {
        if (frames[i - 2] < 0 && frames[i] >= 0)
            ++tone.cycles;
        tone.peak = std::max<Sint32>(tone.peak, std::abs(frames[i]));
    }
    return tone;
}

class SndSamplePlaybackTest : public SndOutputTest
{
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("vh_sndplay_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder / "Sounds");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (mFolder / "out.raw").c_str(), 1);
        SndOutputTest::SetUp();
        PXSoundTestSwitch().holdCallback = false;
        KWSetCOM(&mCOM);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
        ASSERT_TRUE(mpEngine->Init());
        mpService->SetDataDirectory(cPXString(mFolder.string() + "/"));
        std::ofstream(mFolder / "Sounds" / "0000a11c.wav", std::ios::binary) << WaveImage(
            {{"fmt ", WaveFormatBody(16, 1, 1, 22050)}, {"data", SineTone(22050, 16000)}});
    }
    void TearDown() override
    {
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mpEngine->Shutdown();
        mFrameWork.RemoveSystemService(mpEngine.get());
        for (Uint32 index = mpResources->GetSegmentCount(); index-- > 0;)
            if (cIKWDBSegment* segment = mpResources->GetSegmentByIndex(index))
            {
                cKWRefPtr<cIKWDBSegment> held(segment);
                mpResources->RemoveSegment(segment);
                held->Shutdown();
            }
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources.get());
        KWSetCOM(nullptr);
        SndOutputTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove_all(mFolder);
    }
    // The game's road: the configuration, the director's start, then the sound by its id.
    cKWRefPtr<cISndSound> MakeClick()
    {
        cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig());
        config->SetText(cPXString("[Config]\n"
                                  "DefaultSndDataSourcePlayer2DClassId=0xfded7f31\n"
                                  "[DBSegments]\n"
                                  "0x1c=0xa079ce1b;%DataDirectory%Sounds\n"
                                  "[DBSegmentDirectoryFiles]\n"
                                  "0x1c=0x2026960b:wav\n"
                                  "[SndDataSourceCreators]\n"
                                  "SampleGroups=0xdc1f73d6,1\n"
                                  "[SampleGroups]\n"
                                  "0=0x1c\n"));
        EXPECT_TRUE(config->Apply());
        EXPECT_TRUE(GetSndEngineCOMDirector()->PreAppInit());
        cKWRefPtr<cISndSound> sound;
        EXPECT_TRUE(mpManager->CreateSound(kClickId, 0, 0, kSndSoundIID, sound.AsPPVoid()));
        return sound;
    }
    // About a third of a second of play, with the event service's clock stepping the player.
    sTone PlayAndHear(cISndSound& sound)
    {
        EXPECT_TRUE(sound.Play(0, false, 0));
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            mpTimer->Fire();
        }
        sound.Stop();
        mpDevice->Shutdown();
        return Hear((mFolder / "out.raw").string());
    }

    std::filesystem::path mFolder;
    cSndStandCOM mStand{mJournal};
    cSndPlaybackCOM mCOM{mStand};
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
};
} // namespace

TEST_F(SndSamplePlaybackTest, ASoundIdPlaysItsToneAtTheSampleDefaultsFullVolume)
{
    InitDevice();
    const cKWRefPtr<cISndSound> sound = MakeClick();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetVolume(), 1024u) << "from the sample defaults";
    const sTone tone = PlayAndHear(*sound);
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

TEST_F(SndSamplePlaybackTest, TheFadeRegisterLowersTheLevelThatComesOut)
{
    InitDevice();
    const cKWRefPtr<cISndSound> sound = MakeClick();
    ASSERT_TRUE(sound);
    cKWRefPtr<cISndRegisters> registers;
    ASSERT_TRUE(sound->QueryInterface(kSndRegistersIID, registers.AsPPVoid()));
    registers->SetRegister(20, 512, false);
    const sTone tone = PlayAndHear(*sound);
    EXPECT_NEAR(tone.cycles, 110u, 2);
    // Effective volume 512, which the output layer plays at sqrt(1/2) on its scale of
    // 60 dB: 724 of 1024 is about -17.6 dB, a level of 0.132.
    EXPECT_NEAR(tone.peak, 16000 * std::pow(10.0, -1758 / 2000.0), 100);
}

// The click through the standard event handler: a button's click sound is made and dispatched
// at once, an interface sound posted and drained on the service's update; either way the sample
// plays to the disk driver.
class SndStandardClickTest : public SndSamplePlaybackTest
{
protected:
    sTone HearThroughTheHandler(const std::function<void()>& start)
    {
        InitDevice();
        EXPECT_TRUE(MakeClick());
        cKWRefPtr<cISndEventHandler> handler;
        EXPECT_TRUE(mCOM.GetClassObject(kSndStandardEventHandlerClassID, kSndEventHandlerIID,
                                        handler.AsPPVoid()));
        mpService->AddEventHandler(handler.get());
        start();
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            mpTimer->Fire();
        }
        mpService->StopAllSounds();
        mpService->RemoveEventHandler(handler.get());
        mpDevice->Shutdown();
        return Hear((mFolder / "out.raw").string());
    }
};

TEST_F(SndStandardClickTest, AButtonsClickIsHeard)
{
    cKWRefPtr<KWWinBtn> button(new KWWinBtn());
    const sTone tone = HearThroughTheHandler(
        [&]
        {
            button->SetSound(kKWWinBtnSoundClick, kClickId);
            button->SetBtnFlag(kKWWinBtnFlagTriggerOnDown, true);
            button->OnMouseDownL(1, 1, 0);
        });
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

TEST_F(SndStandardClickTest, APostedInterfaceSoundIsHeard)
{
    const sTone tone = HearThroughTheHandler([] { EXPECT_TRUE(KWPlayUISound(kClickId)); });
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

// The game's warning for a click outside a modal window: the audio event handler posts the
// interface sound, and the standard handler's sample of it is heard; a click inside is quiet.
class SndModalClickTest : public SndStandardClickTest
{
protected:
    sTone HearClickAt(Sint32 x, Sint32 y)
    {
        std::ofstream(mFolder / "Sounds" / "aa62c9d5.wav", std::ios::binary) << WaveImage(
            {{"fmt ", WaveFormatBody(16, 1, 1, 22050)}, {"data", SineTone(22050, 16000)}});
        cKWRefPtr<cVYRAudioEventHandler> audio(new cVYRAudioEventHandler());
        cKWRefPtr<KWWin> dialog(new KWWin());
        dialog->SetArea(100, 100, 300, 200);
        return HearThroughTheHandler(
            [&]
            {
                KWTickMessage begin{
                    kKWWinMsgModalBegin, 0,
                    reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(dialog.get())), 0};
                audio->DoMessage(&begin);
                cKWRefPtr<cKWMouseMessage> mouse(new cKWMouseMessage());
                const KWPoint point{x, y};
                mouse->Set(kKWMouseCodeLeftDown, &point, 0, 0);
                audio->DoMessage(
                    static_cast<cIKWMessage*>(static_cast<cIKWMouseMessage*>(mouse.get())));
            });
    }
};

TEST_F(SndModalClickTest, AClickOutsideAModalWindowIsHeard)
{
    const sTone tone = HearClickAt(20, 150);
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

TEST_F(SndModalClickTest, AClickInsideAModalWindowIsQuiet)
{
    EXPECT_EQ(HearClickAt(150, 150).peak, 0);
}

// The game's sound manager starts the click a button sends and the warning for a click outside
// a modal window; each is a plain sample made by the data-source manager, and plays at the
// effects level the manager holds: lower at half, silent with the effects off.
namespace
{

struct sEffectsLevelCase
{
    const char* name;
    Uint32 level;
    bool warning;
    // The output layer plays an effective volume v of 1024 at sqrt(v / 1024) on its scale of
    // 60 dB (see TheFadeRegisterLowersTheLevelThatComesOut).
    double peak;
};

class SndEffectsLevelTest : public SndModalClickTest,
                            public ::testing::WithParamInterface<sEffectsLevelCase>
{
protected:
    sTone HearAtTheEffectsLevel()
    {
        std::ofstream(mFolder / "Sounds" / "aa62c9d5.wav", std::ios::binary) << WaveImage(
            {{"fmt ", WaveFormatBody(16, 1, 1, 22050)}, {"data", SineTone(22050, 16000)}});
        InitDevice();
        EXPECT_TRUE(MakeClick());
        cKWRefPtr<cVYRAudioSoundManager> sounds(new cVYRAudioSoundManager());
        EXPECT_TRUE(sounds->Init());
        EXPECT_TRUE(sounds->SetMasterVolume(GetParam().level));
        cKWRefPtr<cVYRAudioEventHandler> audio(new cVYRAudioEventHandler());
        cKWRefPtr<KWWin> dialog(new KWWin());
        dialog->SetArea(100, 100, 300, 200);
        cKWRefPtr<KWWinBtn> button(new KWWinBtn());
        if (GetParam().warning)
        {
            KWTickMessage begin{
                kKWWinMsgModalBegin, 0,
                reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(dialog.get())), 0};
            audio->DoMessage(&begin);
            cKWRefPtr<cKWMouseMessage> mouse(new cKWMouseMessage());
            const KWPoint point{20, 150};
            mouse->Set(kKWMouseCodeLeftDown, &point, 0, 0);
            audio->DoMessage(
                static_cast<cIKWMessage*>(static_cast<cIKWMouseMessage*>(mouse.get())));
        }
        else
        {
            button->SetSound(kKWWinBtnSoundClick, kClickId);
            button->SetBtnFlag(kKWWinBtnFlagTriggerOnDown, true);
            button->OnMouseDownL(1, 1, 0);
        }
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            mpTimer->Fire();
        }
        EXPECT_GT(sounds->GetRecordCount(), 0u) << "the manager started it";
        sounds->Shutdown();
        mpService->StopAllSounds();
        mpDevice->Shutdown();
        return Hear((mFolder / "out.raw").string());
    }
};

TEST_P(SndEffectsLevelTest, TheSoundPlaysAtTheEffectsLevel)
{
    const sTone tone = HearAtTheEffectsLevel();
    if (GetParam().peak == 0)
    {
        EXPECT_EQ(tone.peak, 0) << "nothing is heard with the effects off";
        return;
    }
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, GetParam().peak, 200);
}

const double kHalfLevelPeak = 16000 * std::pow(10.0, -1758 / 2000.0);

INSTANTIATE_TEST_SUITE_P(
    ClickAndWarning, SndEffectsLevelTest,
    ::testing::Values(sEffectsLevelCase{"ClickAtFullLevel", 1024, false, 16000},
                      sEffectsLevelCase{"ClickAtHalfLevel", 512, false, kHalfLevelPeak},
                      sEffectsLevelCase{"ClickWithEffectsOff", 0, false, 0},
                      sEffectsLevelCase{"WarningAtHalfLevel", 512, true, kHalfLevelPeak},
                      sEffectsLevelCase{"WarningWithEffectsOff", 0, true, 0}),
    [](const ::testing::TestParamInfo<sEffectsLevelCase>& info) { return info.param.name; });

} // namespace

// A grid whose one cell names the click: once started, the player's first beat starts the clip
// through the manager, and the tone comes out of the disk driver while the service's clock
// steps the player and the sample.
TEST_F(SndSamplePlaybackTest, AStartedGridsClipIsHeardOnItsBeat)
{
    InitDevice();
    ASSERT_TRUE(MakeClick());
    // A grid voice asks for 3D playback, as the default audio configuration names it.
    mpManager->SetSettingB(kSndDS3DSoundClassID);
    cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
    auto* table = new cSndGridTable();
    table->Parse("version 7\ncaptions\n\t1024\t0\t1\t1\t1\t1\t120\t8\t0\t0\t1\t1\t0\t0\ncells\n"
                 "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t20\t0\t0\t0\t0\t0\t0000a11c.wav\n");
    ASSERT_TRUE(player->Attach(table, cPXString("click.grid")));
    player->Start();
    // The slow clients are stepped every 250 ms: the beat comes with the first such step.
    for (int i = 0; i < 40; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mClock.AdvanceMilliseconds(20);
        mpTimer->Fire();
    }
    ASSERT_NE(player->GetVoice(0, 0), nullptr);
    EXPECT_TRUE(player->GetVoice(0, 0)->IsActive());
    player->Shutdown();
    mpDevice->Shutdown();
    const sTone tone = Hear((mFolder / "out.raw").string());
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

// A grid kept as a sound resource loads by its key from the configured folder, and a key that
// no segment holds loads nothing.
TEST_F(SndSamplePlaybackTest, AGridLoadsFromItsResourceByKey)
{
    InitDevice();
    // The folder's files are known from the configuration's apply on.
    std::ofstream(mFolder / "Sounds" / "0000b0b0.wav", std::ios::binary)
        << "version 7\ncaptions\n\t1024\t0\t1\t1\t1\t2\t90\t8\t0\t0\t1\t1\t0\t0\ncells\n"
           "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t20\t0\t0\t0\t0\t0\tnone\n"
           "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t20\t0\t0\t0\t0\t0\t0000a11c.wav\n";
    ASSERT_TRUE(MakeClick());
    cKWRefPtr<cSndGridPlayer> player(new cSndGridPlayer());
    const cKWPersistResourceKey key(0x2026960b, 0x1c, 0xb0b0);
    ASSERT_TRUE(player->LoadFromResource(key));
    EXPECT_EQ(player->GetResourceKey()->instance, 0xb0b0u);
    ASSERT_NE(player->GetTable(), nullptr);
    EXPECT_EQ(player->GetTable()->tempo, 90);
    EXPECT_EQ(player->GetVoice(0, 0), nullptr);
    ASSERT_NE(player->GetVoice(0, 1), nullptr);
    player->Shutdown();
    cKWRefPtr<cSndGridPlayer> missing(new cSndGridPlayer());
    EXPECT_FALSE(missing->LoadFromResource(cKWPersistResourceKey(0x2026960b, 0x1c, 0xdead)));
}

// A track whose definition fades its channel in: the click's tone comes out quiet at first and
// at its full level once the fade has run.
TEST_F(SndSamplePlaybackTest, ATrackFadesItsChannelsToneIn)
{
    constexpr Uint32 kTrackSoundId = 0x0000a200;
    constexpr Uint32 kFadeTrackId = 0x0000a201;
    constexpr Uint32 kDefinitionGroup = 0x0000a202;
    InitDevice();
    ASSERT_TRUE(MakeClick());
    cSndTrackAssembler program;
    program.Entry(kFadeTrackId).Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWait).R(6);
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->AdoptData(program.Build());
    block->ReadEntryPoints();
    ASSERT_TRUE(mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get())));

    cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
    definition->SetKey({kSndSoundDefinitionType, kDefinitionGroup, kTrackSoundId});
    for (const auto& [number, value] :
         std::initializer_list<std::pair<Uint32, Uint32>>{{17, kFadeTrackId},
                                                          {18, kClickId},
                                                          {20, 1024},
                                                          {21, 1024},
                                                          {57, kSndRegisterMapper2DID},
                                                          {61, 250},
                                                          {6, 100000}})
        definition->SetValue(SndRegisterId(number), AnyUint32(value));
    mpResources->AddResource(static_cast<cISndResource*>(definition.get()));
    cKWRefPtr<cSndTrackSoundCreator> creator(new cSndTrackSoundCreator());
    creator->AddSetting(kDefinitionGroup, cPXString(""), 0, 0);
    mpManager->AddSoundCreator(static_cast<cISndCreator*>(creator.get()));

    cKWRefPtr<cISndSound> track;
    ASSERT_TRUE(mpManager->CreateSound(kTrackSoundId, 0, 0, kSndSoundIID, track.AsPPVoid()));
    ASSERT_TRUE(track->Play(0, false, 0));
    // The service's clock keeps pace with the device.
    for (int i = 0; i < 25; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mClock.AdvanceMilliseconds(20);
        mpTimer->Fire();
    }
    track->StopNow();
    mpDevice->Shutdown();
    mpManager->RemoveSoundCreator(static_cast<cISndCreator*>(creator.get()));

    std::ifstream file((mFolder / "out.raw").string(), std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Sint16> frames(raw.size() / 2);
    std::memcpy(frames.data(), raw.data(), frames.size() * 2);
    std::size_t start = 0;
    while (start < frames.size() && frames[start] == 0)
        ++start;
    // Peaks of 50 ms windows of the left channel from the first sound heard.
    const std::size_t window = std::size_t(kPXSoundMixRate) / 20 * 2;
    std::vector<Sint32> peaks;
    for (std::size_t at = start - start % 2; at + window <= frames.size() && peaks.size() < 8;
         at += window)
    {
        Sint32 peak = 0;
        for (std::size_t i = at; i < at + window; i += 2)
            peak = std::max<Sint32>(peak, std::abs(frames[i]));
        peaks.push_back(peak);
    }
    ASSERT_GE(peaks.size(), 7u) << "the tone was heard";
    EXPECT_LT(peaks[0] * 10, peaks[6]) << "quiet at first";
    for (std::size_t i = 0; i + 1 < 6; ++i)
        EXPECT_LE(peaks[i], peaks[i + 1]) << "rising through window " << i;
    EXPECT_NEAR(peaks[6], 16000, 300) << "the full level after the fade";
}

// The default data set's audio configuration: its 3D class and its track creator play a sound
// definition marked 3D (the built-in 3D mapper sets its channel's register 28) through the
// output layer's 3D sound, placed right of the listener and heard on the right only.
TEST_F(SndSamplePlaybackTest, TheDefaultConfigurationPlaysA3DDefinitionFromWhereItIs)
{
    constexpr Uint32 kPlacedSoundId = 0x0000a300;
    constexpr Uint32 kPlayTrackId = 0x0000a301;
    // The group the configuration's track creator searches.
    constexpr Uint32 kDefinitionGroup = 0x2a5c31d1;
    InitDevice();
    void* raw = nullptr;
    ASSERT_TRUE(mCOM.GetClassObject(kSnd3DSystemClassID, kKWSystemServiceIID, &raw));
    cKWRefPtr<cIKWSystemService> system;
    system.Attach(static_cast<cIKWSystemService*>(raw));
    ASSERT_TRUE(mFrameWork.AddSystemService(system.get()));
    ASSERT_TRUE(system->Init());
    std::ifstream file(VH_SOURCE_DIR "/data/sound/config.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig());
    config->SetText(cPXString(text.c_str()));
    ASSERT_TRUE(config->Apply());
    // The click's folder of sounds, whose configuration keeps the 3D class named above.
    ASSERT_TRUE(MakeClick());
    Uint32 classId = 0;
    mpManager->GetSettingB(&classId);
    EXPECT_EQ(classId, kSndDS3DSoundClassID);

    // The data set's track: the note, then a wait while it sounds.
    cSndTrackAssembler program;
    program.Entry(kPlayTrackId).Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWaitSound).Op(kTrackCmdEnd);
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->AdoptData(program.Build());
    block->ReadEntryPoints();
    ASSERT_TRUE(mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get())));
    cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
    definition->SetKey({kSndSoundDefinitionType, kDefinitionGroup, kPlacedSoundId});
    for (const auto& [number, value] :
         std::initializer_list<std::pair<Uint32, Uint32>>{{17, kPlayTrackId},
                                                          {18, kClickId},
                                                          {20, 1024},
                                                          {21, 1024},
                                                          {28, 1},
                                                          {57, kSndRegisterMapper3DID},
                                                          {51, 1},
                                                          {32, 2},
                                                          {56, 1}})
        definition->SetValue(SndRegisterId(number), AnyUint32(value));
    mpResources->AddResource(static_cast<cISndResource*>(definition.get()));

    cKWRefPtr<cISndSound> track;
    ASSERT_TRUE(mpManager->CreateSound(kPlacedSoundId, 0, 0, kSndSoundIID, track.AsPPVoid()));
    ASSERT_TRUE(track->Play(0, false, 0));
    for (int i = 0; i < 15; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mClock.AdvanceMilliseconds(20);
        mpTimer->Fire();
    }
    track->StopNow();
    track.Reset();
    system->Shutdown();
    mFrameWork.RemoveSystemService(system.get());
    mpDevice->Shutdown();

    std::ifstream out((mFolder / "out.raw").string(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(out)),
                            std::istreambuf_iterator<char>());
    std::vector<Sint16> frames(bytes.size() / 2);
    std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
    Sint32 peaks[2] = {};
    for (std::size_t i = 0; i < frames.size(); ++i)
        peaks[i % 2] = std::max<Sint32>(peaks[i % 2], std::abs(frames[i]));
    // Twice the minimum distance away: half the tone's 16000, on the right.
    EXPECT_LT(peaks[0], 200);
    EXPECT_NEAR(peaks[1], 8000, 300);
}

// The radio on the output layer's stream player: stations are found below the data folder, and
// a station's music file is heard.
class RadioPlaybackTest : public SndSamplePlaybackTest
{
protected:
    void SetUp() override
    {
        SndSamplePlaybackTest::SetUp();
        const std::filesystem::path station =
            mFolder / "Res" / "Music" / "Radio" / "Stations" / "Mayor";
        std::filesystem::create_directories(station / "music");
        std::ofstream(station / "kmay.id") << "";
        std::ofstream(station / "music" / "Song.WAV", std::ios::binary) << WaveImage(
            {{"fmt ", WaveFormatBody(16, 1, 1, 22050)}, {"data", SineTone(22050, 16000)}});
        mpFiles = cKWRefPtr<cKWFileSystemService>(
            new cKWFileSystemService(cPXString((mFolder / "Apps").string() + "/")));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpFiles.get()));
        cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig());
        config->SetText(cPXString("[Config]\n"
                                  "DefaultSndDataSourcePlayer2DClassId=0xfded7f31\n"
                                  "[SndFileDefaultDataSourceClassIds]\n"
                                  "0=0xbb7051f5,wav\n"));
        ASSERT_TRUE(config->Apply());
        InitDevice();
        ASSERT_TRUE(mpRadio->Init());
    }
    void TearDown() override
    {
        mpRadio->Shutdown();
        mFrameWork.RemoveSystemService(mpFiles.get());
        SndSamplePlaybackTest::TearDown();
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            mpTimer->Fire();
        }
    }

    cKWRefPtr<cKWFileSystemService> mpFiles;
    cKWRefPtr<cPXRadio> mpRadio{new cPXRadio()};
};

TEST_F(RadioPlaybackTest, AStationsMusicFileIsHeard)
{
    ASSERT_EQ(mpRadio->GetStationCount(), 1u);
    EXPECT_TRUE(mpRadio->HasStation(kPXRadioMayorStation));
    ASSERT_NE(mpRadio->GetSoundPlayer(), nullptr);
    EXPECT_TRUE(mpRadio->SetRadioOn(true));
    EXPECT_FALSE(mpRadio->IsPlaying()) << "a station begins with its pause";
    mpRadio->StartMusic(true);
    mpRadio->Update();
    EXPECT_TRUE(mpRadio->IsPlaying());
    cPXString track;
    mpRadio->GetCurrentTrack(track);
    EXPECT_EQ(std::string(track.ToChar()),
              (mFolder / "Res/Music/Radio/Stations/Mayor/music/Song.WAV").string())
        << "folder and file found whatever their letter case";
    Run(20);
    mpRadio->SetRadioOn(false);
    mpDevice->Shutdown();
    const sTone tone = Hear((mFolder / "out.raw").string());
    EXPECT_NEAR(tone.cycles, 110u, 2);
    EXPECT_NEAR(tone.peak, 16000, 200);
}

TEST_F(RadioPlaybackTest, MutesCountAndTheVolumeChosenMeanwhileReturnsWithTheLastUnmute)
{
    EXPECT_TRUE(mpRadio->SetVolume(5000));
    EXPECT_EQ(mpRadio->GetVolume(), 1024u);
    mpRadio->Mute(true);
    mpRadio->Mute(true);
    EXPECT_EQ(mpRadio->GetVolume(), 0u);
    EXPECT_EQ(mpRadio->GetSoundPlayer()->GetVolume(), 0u);
    mpRadio->SetVolume(600);
    EXPECT_EQ(mpRadio->GetVolume(), 0u) << "a volume chosen while muted is not heard";
    cPXRadioSettings settings;
    settings.words[5] = 77;
    mpRadio->GetSettings(settings);
    EXPECT_EQ(settings.words[0], 0u) << "the level the player has";
    EXPECT_EQ(settings.words[5], 77u) << "word 5 is not written";
    mpRadio->Mute(false);
    EXPECT_EQ(mpRadio->GetVolume(), 0u);
    mpRadio->Mute(false);
    EXPECT_EQ(mpRadio->GetVolume(), 600u);
    EXPECT_EQ(mpRadio->GetSoundPlayer()->GetVolume(), 600u);
    mpRadio->Mute(false);
    EXPECT_EQ(mpRadio->GetVolume(), 600u) << "an unmatched unmute changes nothing";
}
