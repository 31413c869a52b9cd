/*
 * Plays tones held in memory through a sound object and checks what arrives at its voices, its end
 * listener and the test output file. A typical test initialises the device, makes a source with
 * Tone, attaches it through MakeSound and loads it with Prepare or Play. After that nothing moves
 * by itself: Mix advances the play cursors, and Update advances fades and notices finished sounds,
 * so the expected numbers are exact. Device, service and sound settings must be in place before
 * the call whose effect is checked.
 */
#include "tests/audio/MpegFixtures.h"
#include "tests/audio/SndOutputFixture.h"
#include "tests/audio/SndSampleFixture.h"
#include "util/PXFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// Keeps the sounds in the order their ends were reported. The pointers are stored without a
// reference, so they serve for counting and for comparing identity while the test still holds the
// sound.
class cSndEndStandIn : public cKWRefCountOf<cISndEndListener>
{
public:
    cSndEndStandIn() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // A refused interface leaves the out pointer untouched.
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndEndListener*>(this);
        // The pointer handed out carries its own reference, which the receiver has to release.
        AddRef();
        return true;
    }
    void OnSoundEnded(cISndSound* sound) override { ended.push_back(sound); }
    std::vector<cISndSound*> ended;
};

// The tone is mono with 16 bits, so a frame is 2 bytes and 22050 frames at the default rate last
// one second.
cKWRefPtr<cSndMemorySource> Tone(Uint32 frames, Sint16 value = 1000, Uint32 rate = 22050)
{
    return cKWRefPtr<cSndMemorySource>(
        new cSndMemorySource(SndConstant16(frames, value), 16, 1, rate));
}
} // namespace

TEST(SndVolumeTest, EngineVolumeToHundredthsOfADecibel)
{
    // The points from 1 to 1024 lie on (volume - 1024) * 6000 / 1024 rounded down: 512 gives
    // -3000, 1023 gives -5.86 and so -6, and 1 gives -5994.14 and so -5995. Zero leaves that line
    // and drops to -10000, DirectSound's silence.
    const std::pair<Uint32, Sint32> cases[] = {
        {0, -10000}, {1, -5995}, {512, -3000}, {1023, -6}, {1024, 0}};
    for (const auto& [volume, expected] : cases)
        EXPECT_EQ(SndVolumeToDirectSound(volume), expected) << volume;
}

TEST_F(SndOutputTest, VolumePanAndFrequencyReachTheFirstVoice)
{
    InitDevice();
    cKWRefPtr<cSndMemorySource> source = Tone(2000);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    // Without a voice the pan and the frequency cannot be set; the volume is only stored.
    EXPECT_FALSE(sound->SetPan(0));
    EXPECT_FALSE(sound->SetFrequency(1000));
    EXPECT_TRUE(sound->SetVolume(2000));
    // The 2000 was capped at full volume when it was stored, although no voice exists yet to
    // receive it.
    EXPECT_EQ(sound->GetVolume(), 1024u);
    ASSERT_TRUE(sound->Prepare());
    cPXSoundBuffer* voice = sound->GetVoice(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(sound->GetBufferBytes(), 4000u);

    // The pan range 0 to 1024 is spread over -10000 to 10000 with 512 in the middle, so 256 gives
    // (256 - 512) * 10000 / 512 = -5000. Values outside the range are pulled to the nearer end.
    const std::pair<Sint32, Sint32> pans[] = {{0, -10000},  {512, 0},      {1024, 10000},
                                              {-5, -10000}, {5000, 10000}, {256, -5000}};
    for (const auto& [pan, expected] : pans)
    {
        ASSERT_TRUE(sound->SetPan(pan));
        EXPECT_EQ(sound->GetPan(), expected) << pan;
    }
    // Rates are held between 1000 and 100000. Zero is not treated as a low value: it goes back to
    // the source's own 22050.
    const std::pair<Uint32, Uint32> rates[] = {
        {500, 1000}, {1, 1000}, {44100, 44100}, {200000, 100000}, {0, 22050}};
    for (const auto& [hertz, expected] : rates)
    {
        ASSERT_TRUE(sound->SetFrequency(hertz));
        EXPECT_EQ(sound->GetFrequency(), expected) << hertz;
    }
    // The square-root curve first: a quarter of the volume is half of it.
    const std::pair<Uint32, Sint32> volumes[] = {
        {0, -10000}, {1024, 0}, {256, -3000}, {1, SndVolumeToDirectSound(32)}, {5000, 0}};
    // The curve is sqrt(volume * 1024), so 1 becomes 32 before the conversion to decibels, and
    // 5000 is capped to 1024 and plays at 0.
    for (const auto& [volume, expected] : volumes)
    {
        ASSERT_TRUE(sound->SetVolume(volume));
        EXPECT_EQ(VolumeOf(voice), expected) << volume;
    }
}

TEST_F(SndOutputTest, PlayModesAndVoices)
{
    InitDevice();
    cKWRefPtr<cSndMemorySource> source = Tone(22050);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    ASSERT_TRUE(sound->Play(1024, false, kSndPlayKeep));
    ASSERT_TRUE(sound->IsPlaying());
    // Play loaded the sound without a Prepare before it. The count is in bytes: 22050 frames of 2
    // bytes.
    EXPECT_EQ(source->reads, 44100u);
    Mix(1000);
    const Uint32 cursor = CursorOf(sound->GetVoice(0));
    EXPECT_GT(cursor, 0u);

    // Mode 2 keeps a playing sound as it is.
    EXPECT_TRUE(sound->Play(100, false, kSndPlayKeep));
    // No Mix lies between the two readings, so an equal cursor proves that the voice was neither
    // restarted nor moved.
    EXPECT_EQ(CursorOf(sound->GetVoice(0)), cursor);
    EXPECT_EQ(sound->GetVoice(1), nullptr);

    // Mode 3 adds a voice from the start that shares the data, not a new read.
    EXPECT_TRUE(sound->Play(1024, false, kSndPlayAddVoice));
    ASSERT_NE(sound->GetVoice(1), nullptr);
    EXPECT_EQ(CursorOf(sound->GetVoice(1)), 0u);
    EXPECT_EQ(CursorOf(sound->GetVoice(0)), cursor);
    EXPECT_EQ(source->reads, 44100u);
    // Once the new voice's interpolation has left the silence before its start, both play.
    std::vector<Sint16> out = Mix(16);
    // The output is interleaved stereo, so index 30 is the left sample of the sixteenth frame,
    // where two voices of 1000 at full volume add up to 2000.
    EXPECT_EQ(out[15 * 2], 2000);
    // Slots 0 and 1 are taken already; this fills the rest, so the next request has no slot left
    // and must fail without adding one.
    for (Uint32 voice = 2; voice < kSndVoiceSlots; ++voice)
        EXPECT_TRUE(sound->Play(1024, false, kSndPlayAddVoice));
    EXPECT_FALSE(sound->Play(1024, false, kSndPlayAddVoice));
    EXPECT_EQ(sound->CountVoiceSlots(), kSndVoiceSlots);

    // Mode 1 restarts the first voice where it is.
    EXPECT_TRUE(sound->Play(1024, false, kSndPlayRestart));
    EXPECT_EQ(CursorOf(sound->GetVoice(0)), 0u);
    EXPECT_TRUE(sound->Stop());
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SndOutputTest, ALostBufferIsRestoredOnce)
{
    InitDevice();
    cKWRefPtr<cSndMemorySource> source = Tone(100);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    // The switch is on before the first Play, so the load and the start both run with it, and Play
    // still has to succeed.
    PXSoundTestSwitch().loseBuffers = true;
    EXPECT_TRUE(sound->Play(1024, true, 0));
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SndOutputTest, DisabledSoundDoesNothingAndSucceeds)
{
    InitDevice();
    // Sound is switched off before the object is made. The calls below report success so that
    // callers need no special case, while nothing is loaded and no fade begins.
    mpService->SetSoundEnabled(false);
    cKWRefPtr<cSndMemorySource> source = Tone(100);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    EXPECT_TRUE(sound->Play(1024, false, 0));
    EXPECT_TRUE(sound->Prepare());
    EXPECT_TRUE(sound->Fade(0, 1024, 1000, true));
    // With sound enabled the same call fails when there is no voice; the disabled check comes
    // before that one.
    EXPECT_TRUE(sound->SetFrequency(1000));
    EXPECT_FALSE(sound->IsLoaded());
    EXPECT_FALSE(sound->IsFading());
}

TEST_F(SndOutputTest, AsyncFadeStepsEveryUpdateAndEndsWithoutStopping)
{
    InitDevice();
    cKWRefPtr<cSndMemorySource> source = Tone(22050 * 4);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    ASSERT_TRUE(sound->Play(1024, true, 0));
    ASSERT_TRUE(sound->Fade(1024, 0, 1000, true));
    // 1000 ms are 50 steps of 20 ms, and -1024 / 50 is -20.48, cut to -20.
    EXPECT_EQ(sound->GetFadeStep(), -20);
    EXPECT_TRUE(sound->IsRegistered());
    // A fade that is still running refuses a second one instead of being replaced.
    EXPECT_FALSE(sound->Fade(1024, 0, 1000, true));
    Uint32 updates = 0;
    std::vector<Uint32> seen;
    // The limit of 100 keeps a fade that does not end from hanging the test.
    while (sound->IsFading() && updates < 100)
    {
        sound->Update(20);
        seen.push_back(sound->GetVolume());
        ++updates;
    }
    EXPECT_EQ(seen.front(), 1004u);
    // Cutting the step makes the fade longer than asked: after 51 updates the volume is 1024 - 51
    // * 20 = 4, and the 52nd would pass zero, so it lands on the target instead.
    EXPECT_EQ(seen[seen.size() - 2], 4u);
    EXPECT_EQ(seen.back(), 0u);
    EXPECT_EQ(updates, 52u);
    EXPECT_TRUE(sound->IsPlaying());
    // With the fade over and no end listener set, the sound no longer needs updates and leaves the
    // service, though it plays on in silence.
    EXPECT_FALSE(sound->IsRegistered());
    EXPECT_EQ(VolumeOf(sound->GetVoice(0)), -10000);

    // Below 20 ms there is no step to divide by: the volume is set at once.
    ASSERT_TRUE(sound->Fade(0, 700, 19, true));
    EXPECT_FALSE(sound->IsFading());
    EXPECT_EQ(sound->GetVolume(), 700u);
    // The synchronous fade ends at from + ten steps of the truncated delta (the test's clock
    // stands still, so the steps are given no time).
    ASSERT_TRUE(sound->Fade(0, 1005, 9, false));
    // 1005 / 10 is cut to 100, so ten steps reach 1000 and the last 5 are not made up.
    EXPECT_EQ(sound->GetVolume(), 1000u);
}

TEST_F(SndOutputTest, EndListenerIsToldOncePerStoppedVoiceAndAtTheEnd)
{
    InitDevice();
    cKWRefPtr<cSndMemorySource> source = Tone(22050);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    cKWRefPtr<cSndEndStandIn> listener(new cSndEndStandIn());
    cKWRefPtr<cISndNotify> notify;
    ASSERT_TRUE(sound->QueryInterface(kSndNotifyIID, notify.AsPPVoid()));
    ASSERT_TRUE(notify->SetEndListener(listener.get()));
    // Setting a listener registers the sound for updates even before it plays, since its end is
    // found by polling.
    EXPECT_TRUE(sound->IsRegistered());
    ASSERT_TRUE(sound->Play(1024, false, 0));
    ASSERT_TRUE(sound->Play(1024, false, kSndPlayAddVoice));
    ASSERT_TRUE(sound->Stop());
    EXPECT_EQ(listener->ended.size(), 2u);
    // Stop reports the end itself, once for each of the two voices, and then drops the
    // registration; the listener stays set for the next Play.
    EXPECT_FALSE(sound->IsRegistered());

    // Played out to its end, the sound is noticed at the next update.
    ASSERT_TRUE(sound->Play(1024, false, 0));
    EXPECT_TRUE(sound->IsRegistered());
    sound->Update(20);
    EXPECT_EQ(listener->ended.size(), 2u);
    // The mixer runs at 44100 frames a second, so this is one second of output, the full length of
    // the tone.
    Mix(44100);
    sound->Update(20);
    ASSERT_EQ(listener->ended.size(), 3u);
    EXPECT_EQ(listener->ended[2], static_cast<cISndSound*>(sound.get()));
    EXPECT_FALSE(sound->IsRegistered());
    // Locals are released in reverse order, the listener before the sound, so the sound lets go of
    // it first.
    notify->ClearEndListener();
}

TEST_F(SndOutputTest, TimeRemaining)
{
    InitDevice();
    cKWRefPtr<cSndDSSound> fresh = MakeSound(nullptr, kSndStreamStatic);
    cKWRefPtr<cISndNotify> notify;
    ASSERT_TRUE(fresh->QueryInterface(kSndNotifyIID, notify.AsPPVoid()));
    // No format yet: nothing to divide by.
    EXPECT_EQ(notify->GetTimeRemaining(), 0u);

    cKWRefPtr<cSndMemorySource> source = Tone(22050);
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    ASSERT_TRUE(sound->QueryInterface(kSndNotifyIID, notify.AsPPVoid()));
    ASSERT_TRUE(sound->Prepare());
    // Milliseconds (truncated) whether or not it plays.
    EXPECT_EQ(notify->GetTimeRemaining(), 999u);
    ASSERT_TRUE(sound->Play(1024, false, 0));
    Mix(22050);
    // 22050 mixed frames are half a second at the output rate, which takes 500 from the 999 above.
    EXPECT_EQ(notify->GetTimeRemaining(), 499u);
}

TEST_F(SndOutputTest, TestOutputModeNamesTheSoundInsteadOfPlayingIt)
{
    InitDevice();
    PXCreateDirectoryTree(cPXString("sounddata"));
    // Names are appended to the file, so one left from an earlier run would spoil the exact
    // comparison below.
    PXDeleteFile(cPXString("sounddata/testout.txt"));
    cKWRefPtr<cSndMemorySource> source = Tone(100);
    source->name = "horn.wav";
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamStatic);
    mpService->SetTestOutputMode(true);
    EXPECT_TRUE(sound->Play(1024, false, 0));
    EXPECT_TRUE(sound->Play(1024, false, 0));
    EXPECT_FALSE(sound->IsLoaded());
    std::ifstream file("sounddata/testout.txt");
    std::stringstream text;
    text << file.rdbuf();
    // The comma goes before each name, the first included.
    EXPECT_EQ(text.str(), ",horn.wav,horn.wav");
    PXRemoveDirectory(cPXString("sounddata"), true);
}

TEST_F(SndOutputTest, SourcesDecideBetweenStaticAndStreamed)
{
    InitDevice();
    cKWRefPtr<cSndDSSound> sound = MakeSound(nullptr, kSndStreamStatic);
    cKWRefPtr<cISndSourceAttach> attach;
    ASSERT_TRUE(sound->QueryInterface(kSndSourceAttachIID, attach.AsPPVoid()));
    cKWRefPtr<cISndSoundConfig> config;
    ASSERT_TRUE(sound->QueryInterface(kSndSoundConfigIID, config.AsPPVoid()));
    EXPECT_EQ(config->GetStreamThreshold(), 262144u);
    // At 2 bytes a frame this is 262142 bytes, just under the threshold, while the next source has
    // exactly 262144. The limit itself therefore already counts as large.
    cKWRefPtr<cSndMemorySource> small = Tone(131071);
    cKWRefPtr<cSndMemorySource> large = Tone(131072);
    ASSERT_TRUE(attach->SetDataSource(small.get(), kSndStreamWhenLarge));
    EXPECT_FALSE(sound->IsStreamed());
    ASSERT_TRUE(attach->SetDataSource(large.get(), kSndStreamWhenLarge));
    EXPECT_TRUE(sound->IsStreamed());
    EXPECT_EQ(attach->GetDataSource(), large.get());
    ASSERT_TRUE(attach->SetDataSource(small.get(), kSndStreamAlways));
    EXPECT_TRUE(sound->IsStreamed());

    // A format the output refuses fails the load.
    cKWRefPtr<cSndMemorySource> odd = Tone(100);
    // Attaching does not check the format, so the refusal shows up at Prepare, when the buffer is
    // needed.
    odd->mFormat.bitsPerSample = 24;
    ASSERT_TRUE(attach->SetDataSource(odd.get(), kSndStreamStatic));
    EXPECT_FALSE(sound->Prepare());
    EXPECT_FALSE(sound->IsLoaded());
    // Without a registered extension a file cannot be opened.
    EXPECT_FALSE(sound->SetFile(cPXString("music.ogg"), kSndStreamStatic));
}

TEST_F(SndOutputTest, AnMP3FileOpensByItsExtension)
{
    InitDevice();
    tSndJournal journal;
    cSndStandCOM com(journal);
    // The extension maps to a class ID, so a COM object must be in place to turn that ID into a
    // data source when SetFile runs.
    KWSetCOM(&com);
    ASSERT_TRUE(mpService->SetDataSourceClassForExtension(cPXString("mp3"), kSndMP3DataSourceClassID));
    const std::string path = testing::TempDir() + "radio_song.mp3";
    {
        const std::vector<Uint8> bytes = MpegReadFixture("joint.mp3");
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before SetFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    cKWRefPtr<cSndDSSound> sound = MakeSound(nullptr, kSndStreamAlways);
    ASSERT_TRUE(sound->SetFile(cPXString(path.c_str()), kSndStreamAlways));
    EXPECT_TRUE(sound->IsStreamed());
    cISndDataSource* source = sound->GetDataSource();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsValid());
    EXPECT_EQ(source->GetFormat()->samplesPerSecond, 44100u);
    EXPECT_EQ(source->GetFormat()->channels, 2);
    // An MPEG-1 Layer III frame decodes to 1152 samples per channel, so stereo gives 2304 values
    // or 4608 bytes. The vector starts zeroed, which lets the later check tell decoded audio from
    // an untouched buffer.
    std::vector<Sint16> pcm(2304);
    EXPECT_EQ(source->Read(pcm.data(), 4608), 4608u);
    EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](Sint16 s) { return s != 0; }));
    // The source pointer is borrowed from the sound and is dead after this. The sound goes first,
    // then the file it was reading, then the global pointer to the COM object on this stack.
    sound.Reset();
    std::remove(path.c_str());
    KWSetCOM(nullptr);
}
