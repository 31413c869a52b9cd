// Game audio at the application's start: the -audio and -sound switches, the audio director's
// start-up hook on the data's sound configuration, and the preferences' audio settings.

#include "app/cVYRApp.h"

#include "AppFixture.h"
#include "audio/cISndEventService.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

namespace
{
using AppAudioTest = cAppFixture;

const cKWPersistResourceKey kAudioConfigKey{0, 0x8a5971c5, 0xea8a1115};
const char* const kAudioConfig = "[Config]\nDefaultSndDataSourcePlayer2DClassId=0xfded7f31\n";

bool SoundEngineRuns()
{
    cKWRefPtr<cISndEventService> events;
    return KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events);
}
} // namespace

TEST_F(AppAudioTest, TheSwitchesTurnAudioOffOrOnAndItIsOnWithoutThem)
{
    WritePackedFile("inst/base.dat", {{kAudioConfigKey, kAudioConfig}});
    const struct
    {
        std::vector<std::string> arguments;
        bool on;
    } cases[] = {
        {{}, true},
        {{"-audio:off"}, false},
        {{"-sound:disabled"}, false},
        {{"-audio:OFF"}, false},
        {{"-audio:on"}, true},
        {{"-sound:enabled"}, true},
        {{"-audio:loud"}, true},
    };
    for (const auto& c : cases)
    {
        const std::string name = c.arguments.empty() ? "no switch" : c.arguments.front();
        ASSERT_TRUE(Start(c.arguments)) << name;
        EXPECT_EQ(SoundEngineRuns(), c.on) << name;
        EXPECT_EQ(GetAudioDirectorMember() != nullptr, c.on) << name;
        Stop();
        EXPECT_EQ(GetAudioDirectorMember(), nullptr) << name << ": stopped with the framework";
    }
}

TEST_F(AppAudioTest, WithoutTheSoundConfigurationTheGameRunsSilently)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(SoundEngineRuns());
    EXPECT_EQ(GetAudioDirectorMember(), nullptr);
}

// A machine without a sound device (an audio driver SDL does not have stands for one): the game
// starts silent as with audio off and says so in one line, not as the services that failed.
TEST_F(AppAudioTest, WithoutASoundDeviceTheGameStartsSilentAndSaysSoOnce)
{
    WritePackedFile("inst/base.dat", {{kAudioConfigKey, kAudioConfig}});
    SetEnvironment("SDL_AUDIODRIVER", "no-such-driver");
    ::testing::internal::CaptureStderr();
    const bool started = Start();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_FALSE(SoundEngineRuns());
    EXPECT_EQ(GetAudioDirectorMember(), nullptr);
    const std::string line = "No sound device could be opened; the game plays silent";
    const std::string log = ReadFile("log.txt");
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "once";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    // The sound device, the 3D sound system and the game's sound events.
    for (const char* service : {"e9d27715", "09d2773a", "ac1fae31"})
        EXPECT_EQ(log.find(std::string("Init failed for service ") + service), std::string::npos)
            << log;
    EXPECT_TRUE(app->GetPreferences()) << "the rest of the start-up ran";
}

TEST_F(AppAudioTest, TheSoundManagerTakesItsMasterLevelFromThePreferences)
{
    WritePackedFile("inst/base.dat", {{kAudioConfigKey, kAudioConfig}});
    ASSERT_TRUE(Start());
    ASSERT_NE(GetAudioDirectorMember(), nullptr);
    EXPECT_EQ(GetAudioDirectorMember()->GetMasterVolume(), 1024u) << "the defaults: on, 1024";
    cVYRPreferences* preferences = app->GetPreferences();
    preferences->SetEffectSoundLevel(600);
    ASSERT_TRUE(app->SavePreferences());
    Stop();

    ASSERT_TRUE(Start());
    ASSERT_NE(GetAudioDirectorMember(), nullptr);
    EXPECT_EQ(GetAudioDirectorMember()->GetMasterVolume(), 600u);
    app->GetPreferences()->SetEffectSoundsOn(false);
    ASSERT_TRUE(app->SavePreferences());
    Stop();

    ASSERT_TRUE(Start());
    ASSERT_NE(GetAudioDirectorMember(), nullptr);
    EXPECT_EQ(GetAudioDirectorMember()->GetMasterVolume(), 0u) << "effect sounds off";
}

TEST(Preferences, AudioSettingsHaveDefaultsThatARecordStoredBeforeThemKeeps)
{
    const cVYRPreferences defaults;
    EXPECT_TRUE(defaults.GetEffectSoundsOn());
    EXPECT_EQ(defaults.GetEffectSoundLevel(), 1024u);
    EXPECT_EQ(defaults.GetMusicLevel(), 1024u);
    EXPECT_EQ(defaults.GetMusicOn(), 1u);
    EXPECT_EQ(defaults.GetAudioFlags(), 0u);
    EXPECT_TRUE(defaults.GetAudioDefaultsPending());
    for (Uint32 i = 0; i < cVYRPreferences::kTrackFlagCount; ++i)
        EXPECT_EQ(defaults.GetMayorTrackFlags()[i] | defaults.GetRegionTrackFlags()[i], 0) << i;
    EXPECT_FALSE(defaults.GetOwnMusic());

    // A record of this version stored before the audio settings had bytes: all of them zero,
    // effect sounds off. It must not start the game silent.
    std::vector<Uint8> old(defaults.GetBytes(), defaults.GetBytes() + cVYRPreferences::kSize);
    old[4] = 0;
    std::fill(old.begin() + 5800, old.begin() + 5879, Uint8(0));
    old[3900] = 0x5a; // a tutorial that stays
    cVYRPreferences read;
    ASSERT_TRUE(read.SetBytes(old.data()));
    EXPECT_TRUE(read.GetEffectSoundsOn());
    EXPECT_EQ(read.GetEffectSoundLevel(), 1024u);
    EXPECT_TRUE(read.GetAudioDefaultsPending());
    EXPECT_EQ(read.GetBytes()[3900], 0x5a);

    // A record stored since keeps what the player chose, silence included.
    cVYRPreferences chosen;
    chosen.SetEffectSoundsOn(false);
    chosen.SetEffectSoundLevel(0);
    chosen.SetMusicLevel(0);
    chosen.SetMusicOn(0);
    chosen.SetAudioDefaultsPending(false);
    chosen.GetMayorTrackFlags()[29] = 1;
    chosen.SetOwnMusic(true);
    ASSERT_TRUE(read.SetBytes(chosen.GetBytes()));
    EXPECT_FALSE(read.GetEffectSoundsOn());
    EXPECT_EQ(read.GetEffectSoundLevel(), 0u);
    EXPECT_EQ(read.GetMusicOn(), 0u);
    EXPECT_FALSE(read.GetAudioDefaultsPending());
    EXPECT_EQ(read.GetMayorTrackFlags()[29], 1);
    EXPECT_EQ(read.GetRegionTrackFlags()[0], 0) << "the rows do not overlap";
    EXPECT_TRUE(read.GetOwnMusic());
}

// The game's audio adopts the MP3 module: the data's configuration gives the extension its class,
// and the game's object factory makes the MP3 source by that class.
TEST_F(AppAudioTest, MP3FilesReachTheMP3SourceThroughTheConfiguration)
{
    WritePackedFile(
        "inst/base.dat",
        {{kAudioConfigKey,
          std::string(kAudioConfig) + "[SndFileDefaultDataSourceClassIds]\n2=0x3cec2b47,mp3\n"}});
    ASSERT_TRUE(Start());
    cKWRefPtr<cISndEventService> events;
    ASSERT_TRUE(KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, events));
    Uint32 classId = 0;
    ASSERT_TRUE(events->GetDataSourceClassForExtension(cPXString("MP3"), classId));
    EXPECT_EQ(classId, kSndMP3DataSourceClassID);
    cKWRefPtr<cISndDataSource> source;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(classId, kSndDataSourceIID, source.AsPPVoid()));
    EXPECT_NE(dynamic_cast<cSndMP3DataSource*>(source.get()), nullptr);
}
