/*
 * Checks the software mixer's pan table and output against values worked out by hand from sources
 * of known samples. A test calls Init for the speaker layout it wants, Play hands a source to a
 * voice, and Mix runs the mixer into a fresh buffer. The mixer's state is global, so TearDown
 * frees it and checks the heap. Voices whose data ends are reported through a callback into a
 * global list. The last test compares the two mixing kernels directly, without voices.
 */
#include "audio/soundengine/SoundEngineMixer.h"
#include "tests/audio/SoundEngineRunning.h"
#include "tests/audio/SoundEngineStageFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// The callback gets nothing but a voice index, so it records into a global. Repeats are kept,
// which shows a voice released twice.
std::vector<Sint32> gSoundMixerReleased;

void SoundMixerNoteRelease(Sint32 voice)
{
    gSoundMixerReleased.push_back(voice);
}

class SoundEngineMixerTest : public SoundEngineStageHeapTest
{
protected:
    void SetUp() override
    {
        SoundEngineStageHeapTest::SetUp();
        gSoundEngine.config = SoundEngineDefaults();
        gSoundMixerReleased.clear();
    }
    void TearDown() override
    {
        // The tests' sources are gone with their bodies.
        for (Sint32 i = 0; i < gSndMixer.voiceCount; ++i)
            gSndMixer.voices[i].head = nullptr;
        SoundEngineMixerFree();
        // Checked after the free, so a block the mixer still holds fails the test.
        ExpectHeapEmpty();
        SoundEngineStageHeapTest::TearDown();
    }

    void Init(Uint8 speakers, bool interleave, Sint32 voices = 4)
    {
        ASSERT_EQ(SoundEngineMixerInit(22050, voices, speakers, interleave, SoundMixerNoteRelease),
                  kSoundEngineOK);
    }
    // Voice index plays the source at the gains given, already reached.
    void Play(Sint32 index, SndListSource& source, std::vector<float> gains)
    {
        SndSoftVoice& voice = gSndMixer.voices[index];
        // The voice keeps a pointer to the caller's source, which must outlive every Mix that
        // plays it.
        voice.head = &source;
        for (std::size_t s = 0; s < gains.size(); ++s)
            SoundEngineMixerSetGain(index, static_cast<Uint8>(s), gains[s]);
        // Gains set before this hold from the first sample; one set afterwards ramps.
        SoundEngineMixerPlayVoice(index);
    }
    std::vector<Sint16> Mix(Sint32 count)
    {
        // Filled with 77 so that samples the mixer leaves unwritten do not pass for silence.
        std::vector<Sint16> out(std::size_t(count) * gSndMixer.speakers, 77);
        Sint16* outputs[kSndMaxSpeakers] = {};
        // Interleaved, all speakers share one start; otherwise speaker s begins at s * count, so
        // with 40 samples speaker 1 starts at 40.
        for (Uint8 s = 0; s < gSndMixer.speakers; ++s)
            outputs[s] = out.data() + (gSndMixer.interleave ? 0 : std::size_t(s) * count);
        SoundEngineMix(outputs, count);
        return out;
    }
};

} // namespace

TEST_F(SoundEngineMixerTest, PanningFollowsTheCurveBetweenNeighbouringSpeakers)
{
    Init(2, true);
    // Speakers at 16384 (0, right) and 49152 (1, left).
    struct
    {
        Uint8 direction;
        Uint8 right, left;
    } cases[] = {
        {0, 95, 95},   // front: across 0, half way
        {64, 127, 0},  // on the right speaker
        {192, 0, 127}, // on the left speaker
        {128, 95, 95}, // behind: half way again
        {96, 119, 55}, // 24576: a quarter of the way from right to left
        {32, 119, 55}, // 8192: a quarter of the way round to the left, across 0
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(gSndMixer.pan[c.direction][0], c.right) << int(c.direction);
        EXPECT_EQ(gSndMixer.pan[c.direction][1], c.left) << int(c.direction);
    }
    Uint16 gains[2];
    // The low byte makes no difference: 0x40FF gives the gains of table entry 0x40, the right
    // speaker's own direction, and 127 * 258 is 32766.
    SoundEnginePanGains(0x40FF, gains);
    EXPECT_EQ(gains[0], 127 * 258);
    EXPECT_EQ(gains[1], 0);

    SoundEngineMixerFree();
    Init(1, false);
    for (Sint32 d = 0; d < 256; ++d)
        ASSERT_EQ(gSndMixer.pan[d][0], 127) << d;
}

TEST_F(SoundEngineMixerTest, AGainChangeRampsOverSixteenSamples)
{
    Init(1, false);
    SndListSource source(std::vector<float>(1000, 1700.0f));
    Play(0, source, {0.0f});
    SoundEngineMixerSetGain(0, 0, 1.0f);
    const std::vector<Sint16> out = Mix(48);
    // The ramp climbs in seventeenths, 1700 / 17 = 100 a sample, so sample 16 is the first at full
    // gain.
    EXPECT_EQ(out[0], 100);   // 1/17
    EXPECT_EQ(out[7], 800);   // 8/17
    EXPECT_EQ(out[15], 1600); // 16/17
    for (Sint32 i = 16; i < 48; ++i)
        ASSERT_EQ(out[i], 1700) << i;
    // Equal gains mix constantly; a gain of 0 mixes nothing.
    SoundEngineMixerSetGain(0, 0, 1.0f);
    EXPECT_EQ(Mix(16), std::vector<Sint16>(16, 1700));
    SoundEngineMixerSetGain(0, 0, 0.0f);
    // Uses up the ramp down to 0, so that the next block is silent throughout.
    Mix(16);
    EXPECT_EQ(Mix(16), std::vector<Sint16>(16, 0));
}

TEST_F(SoundEngineMixerTest, AStoppedVoiceFadesItsLastSampleIntoTheNextBlock)
{
    Init(1, false);
    SndListSource source(std::vector<float>(1000, 17000.0f));
    Play(0, source, {1.0f});
    EXPECT_EQ(Mix(32), std::vector<Sint16>(32, 17000));
    SoundEngineMixerStopVoice(0);
    EXPECT_EQ(gSndMixer.voices[0].state, kSndSoftVoiceFree);
    const std::vector<Sint16> out = Mix(32);
    // The last sample, 17000, falls by a seventeenth each time: 16000 first, 1000 at k = 15, then
    // silence.
    for (Sint32 k = 0; k < 16; ++k)
        EXPECT_EQ(out[k], 1000 * (16 - k)) << k;
    for (Sint32 k = 16; k < 32; ++k)
        EXPECT_EQ(out[k], 0) << k;
    // Stopping from outside is the caller's own release.
    EXPECT_TRUE(gSoundMixerReleased.empty());
}

TEST_F(SoundEngineMixerTest, AVoiceWhoseChainEndsIsReleasedOnce)
{
    Init(1, false);
    SndListSource ending(std::vector<float>(300, 100.0f));
    ending.endAtLast = true;
    SndListSource lasting(std::vector<float>(5000, 10.0f));
    Play(1, ending, {1.0f});
    Play(2, lasting, {1.0f});
    const std::vector<Sint16> out = Mix(700);
    // Both voices sound up to sample 299, 100 + 10; from 300 only the lasting one is left.
    EXPECT_EQ(out[299], 110);
    EXPECT_EQ(out[300], 10);
    // Mixing on past the end shows that the freed voice is not reported again.
    Mix(512);
    EXPECT_EQ(gSoundMixerReleased, std::vector<Sint32>{1});
    EXPECT_EQ(gSndMixer.voices[1].state, kSndSoftVoiceFree);
    EXPECT_EQ(gSndMixer.voices[2].state, kSndSoftVoicePlaying);
    // Blocks are at most 256 samples.
    EXPECT_EQ(lasting.largest, 256);
}

TEST_F(SoundEngineMixerTest, InterleavedFramesCarrySpeakerOneFirst)
{
    Init(2, true);
    EXPECT_EQ(gSndMixer.stride, 1024);
    SndListSource source(std::vector<float>(1000, 1000.0f));
    Play(0, source, {0.5f, 1.0f});
    const std::vector<Sint16> out = Mix(300);
    for (Sint32 frame = 0; frame < 300; ++frame)
    {
        // Speaker 1, at gain 1.0, comes first in the frame and speaker 0, at 0.5, second. 300
        // frames also cross the 256-sample block limit.
        ASSERT_EQ(out[frame * 2], 1000) << frame;
        ASSERT_EQ(out[frame * 2 + 1], 500) << frame;
    }
    // Without interleaving each speaker has its own output.
    gSndMixer.voices[0].head = nullptr;
    SoundEngineMixerFree();
    Init(2, false);
    EXPECT_EQ(gSndMixer.stride, 512);
    SndListSource again(std::vector<float>(1000, 1000.0f));
    Play(0, again, {0.5f, 1.0f});
    const std::vector<Sint16> apart = Mix(40);
    EXPECT_EQ(apart[0], 500);
    EXPECT_EQ(apart[39], 500);
    EXPECT_EQ(apart[40], 1000);
}

TEST_F(SoundEngineMixerTest, TheSSEKernelGivesThePlainKernelsResults)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-30000.0f, 30000.0f);
    alignas(64) float src[300];
    alignas(64) float plain[300];
    alignas(64) float sse[300];
    for (float& f : src)
        f = value(random);
    // From a 64-byte aligned array, offsets 0 and 4 are 16-byte aligned and 1 is not. The counts
    // lie around multiples of 16, where a vector loop hands over to its remainder.
    for (Sint32 offset : {0, 1, 4})
    {
        for (Sint32 count : {0, 1, 15, 16, 17, 255, 256})
        {
            for (Sint32 i = 0; i < 300; ++i)
                plain[i] = sse[i] = value(random);
            SoundEngineMixPlain(plain + offset, src + offset, count, 0.37f);
            SoundEngineMixSSE(sse + offset, src + offset, count, 0.37f);
            // All 300 values must match exactly, so a write before the offset or past the count
            // fails too.
            for (Sint32 i = 0; i < 300; ++i)
                ASSERT_EQ(plain[i], sse[i]) << offset << " " << count << " " << i;
        }
    }
}
