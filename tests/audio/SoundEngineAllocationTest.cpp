/*
 * Exercises voice allocation, stealing, play groups, per-voice setters, remaining time, random
 * numbers and pan angles of the sound engine. The fixture tests fill mVoices and gSoundEngine
 * directly, call one engine function, then compare the voice records and mOutput.calls, a text log
 * of what reached the output. In that log S is followed by a handle, while the other letters are
 * followed by a voice index and the value sent. PlayAll overwrites state, handle, priority and
 * time stamp, so a test must change those fields after calling it. gSoundEngine is global, so some
 * tests put back what they changed.
 */
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Voices in use at the given priorities, each its own set, the oldest first.
void PlayAll(std::vector<SndVoice>& voices, Uint8 priority)
{
    for (size_t i = 0; i < voices.size(); ++i)
    {
        SndVoice& voice = voices[i];
        voice.state = kSndVoicePlaying;
        voice.handle = static_cast<Sint32>(i) | 0x100;
        voice.priority = priority;
        // Stamps rise with the index, so voice 0 is the oldest and the first choice among equal
        // priorities.
        voice.timeStamp = static_cast<Uint32>(10 + i);
        voice.channels = 1;
        voice.members[0] = static_cast<Sint16>(i);
    }
}

// One digit for each voice in index order: 0 is free, 1 is playing, and 2 is an ended group end
// still held for its partner. "101" means voices 0 and 2 play and voice 1 is free.
std::string States(const std::vector<SndVoice>& voices)
{
    std::string states;
    for (const SndVoice& voice : voices)
        states += static_cast<char>('0' + voice.state);
    return states;
}

} // namespace

TEST_F(SoundEngineTest, FreeVoicesGoLongestFreeFirstAndMakeOneSet)
{
    UseVoices(4);
    const Uint32 stamps[4] = {7, 2, 9, 4};
    for (int i = 0; i < 4; ++i)
        mVoices[i].timeStamp = stamps[i];
    gSoundEngine.engineTime = 20;
    // The generation steps by 0x100 before it is used, so starting from 0 the first handle is
    // 0x100 | 1 and the next allocation gets 0x200.
    gSoundEngine.generation = 0;
    // Voices 1 and 3 were free longest; the set is sorted and 1 is its first voice.
    ASSERT_EQ(SoundEngineAllocateVoices(2, 40, 0, 4), 1);
    const SndVoice& first = mVoices[1];
    EXPECT_EQ(first.handle, 0x100 | 1);
    EXPECT_EQ(first.firstVoice, kSndFirstVoice);
    EXPECT_EQ(first.members[0], 1);
    EXPECT_EQ(first.members[1], 3);
    EXPECT_EQ(first.channels, 2);
    // Only the first voice of a set has a handle. The other member holds -1 and points back
    // through firstVoice, here to voice 1.
    EXPECT_EQ(mVoices[3].handle, -1);
    EXPECT_EQ(mVoices[3].firstVoice, 1);
    for (const int i : {1, 3})
    {
        EXPECT_EQ(mVoices[i].state, kSndVoicePlaying);
        EXPECT_EQ(mVoices[i].priority, 40);
        EXPECT_EQ(mVoices[i].timeStamp, 20u);
    }
    // The next takes the range it is given only.
    EXPECT_EQ(SoundEngineAllocateVoices(1, 40, 2, 3), 2);
    EXPECT_EQ(mVoices[2].handle, 0x200 | 2);
    // The range's end is exclusive, so 0 to 0 holds no voice and the request fails.
    EXPECT_EQ(SoundEngineAllocateVoices(1, 0, 0, 0), kSoundEngineNoFreeEntry);
}

TEST_F(SoundEngineTest, StealingTakesTheLowestPriorityThenTheOldest)
{
    struct sCase
    {
        const char* name;
        Uint8 priorities[3];
        Uint8 equalStealing;
        Uint8 request;
        Uint8 count;
        Sint32 first; // or the error
    };
    // Priority 100 is the highest that can be stolen, and the request must be above the victim's
    // priority, or equal to it when allowEqualStealing is set. In the two-voice case voice 2 (40)
    // and voice 1 (60) are taken; the result is 1 because the set is sorted by index, not by the
    // order of choice.
    const sCase cases[] = {
        {"equal priority, allowed: the oldest", {50, 50, 50}, 1, 50, 1, 0},
        {"equal priority, not allowed", {50, 50, 50}, 0, 50, 1, kSoundEngineNoFreeEntry},
        {"below the request even when equal is not allowed", {50, 49, 50}, 0, 50, 1, 1},
        {"the lowest wins over the oldest", {30, 20, 10}, 1, 50, 1, 2},
        {"101 and above are never stolen", {101, 200, 255}, 1, 255, 1, kSoundEngineNoFreeEntry},
        {"one never stolen, two taken", {101, 60, 40}, 1, 60, 2, 1},
        {"too few for the set changes nothing", {101, 60, 40}, 1, 60, 3, kSoundEngineNoFreeEntry},
        {"above the request stays", {70, 80, 90}, 1, 60, 1, kSoundEngineNoFreeEntry},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseVoices(3);
        PlayAll(mVoices, 0);
        for (int i = 0; i < 3; ++i)
            mVoices[i].priority = c.priorities[i];
        gSoundEngine.config.allowEqualStealing = c.equalStealing;
        mOutput.calls.clear();
        // Kept to show that a failed request leaves the handles as they were, even when some
        // victims, but too few, were available.
        const std::vector<SndVoice> before = mVoices;
        EXPECT_EQ(SoundEngineAllocateVoices(c.count, c.request, 0, 3), c.first);
        if (c.first < 0)
        {
            EXPECT_EQ(mOutput.calls, "");
            EXPECT_EQ(States(mVoices), "111");
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(mVoices[i].handle, before[i].handle);
        }
        else
        {
            // The victims were let go with their own handles before the reuse.
            EXPECT_NE(mOutput.calls, "");
            EXPECT_EQ(mVoices[c.first].priority, c.request);
        }
    }
}

TEST_F(SoundEngineTest, AHandleKeptPastItsVoicesStealingNoLongerCounts)
{
    UseVoices(1);
    ASSERT_EQ(SoundEngineAllocateVoices(1, 10, 0, 1), 0);
    const Sint32 kept = mVoices[0].handle;
    EXPECT_TRUE(SoundEngineIsHandleCurrent(kept));
    // The only voice is still playing, so this second request at the same priority can be met only
    // by stealing it.
    ASSERT_EQ(SoundEngineAllocateVoices(1, 10, 0, 1), 0);
    EXPECT_EQ(mOutput.calls, "S" + std::to_string(kept));
    const Sint32 now = mVoices[0].handle;
    // The low byte is the voice index and stays the same. The generation above it changes, and
    // that is what makes the kept handle stale.
    EXPECT_EQ(now & 0xFF, kept & 0xFF);
    EXPECT_NE(now, kept);
    EXPECT_FALSE(SoundEngineIsHandleCurrent(kept));
    EXPECT_EQ(SoundEngineStopVoice(kept), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEngineSetVoiceMixGain(kept, 3), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEngineSetVoiceSend(kept, 3), kSoundEngineBadArgument);
    EXPECT_EQ(SoundEngineGetRemainingTime(kept), kSoundEngineBadArgument);
    // The refused gain of 3 must not have reached the voice's new user.
    EXPECT_EQ(mVoices[0].mixGain, 127);
    // No handle at all, index 5 in a table of one voice, and the right index with a generation not
    // yet given out.
    for (const Sint32 bad : {-1, 0x105, now + 0x100})
        EXPECT_FALSE(SoundEngineIsHandleCurrent(bad)) << bad;
    EXPECT_EQ(SoundEngineStopVoice(now), 0);
    EXPECT_FALSE(SoundEngineIsHandleCurrent(now));
}

TEST_F(SoundEngineTest, TheGenerationStepsBy256AndComesBackFromNegative)
{
    UseVoices(2);
    gSoundEngine.generation = 0x7FFFFE00;
    ASSERT_EQ(SoundEngineAllocateVoices(1, 0, 0, 2), 0);
    // 0x7FFFFE00 plus 0x100 is 0x7FFFFF00, the last generation that is still positive; voice 0
    // adds nothing to it.
    EXPECT_EQ(mVoices[0].handle, 0x7FFFFF00);
    ASSERT_EQ(SoundEngineAllocateVoices(1, 0, 0, 2), 1);
    // One more step would give 0x80000000, which is negative, so the generation restarts at 0 and
    // voice 1 gets handle 0 | 1. Handles thus never become negative and cannot be mistaken for -1.
    EXPECT_EQ(mVoices[1].handle, 1);
}

TEST_F(SoundEngineTest, StealingOneVoiceStopsItsWholeGroupFirst)
{
    UseVoices(3);
    PlayAll(mVoices, 5);
    // Sets 0 and 1 are one play group; 1 is its end. Voice 2 plays at a higher priority.
    mVoices[0].playGroup = mVoices[1].playGroup = 9;
    mVoices[1].groupEnd = 1;
    mVoices[2].priority = 100;
    ASSERT_EQ(SoundEngineAllocateVoices(1, 50, 0, 3), 0);
    // Only voice 0 is needed, but its partner is stopped as well, each with its old handle (256
    // and 257).
    EXPECT_EQ(mOutput.calls, "S256 S257");
    // Voice 0 plays again for the new request, voice 1 is left free, and voice 2 was never
    // touched.
    EXPECT_EQ(States(mVoices), "101");
    EXPECT_EQ(mVoices[1].playGroup, 0);
}

TEST_F(SoundEngineTest, TheGroupEndWaitsForItsPartner)
{
    UseVoices(3);
    PlayAll(mVoices, 5);
    mVoices[0].playGroup = mVoices[1].playGroup = 4;
    mVoices[1].groupEnd = 1;
    // Differs from the stamps 10 to 12 set by PlayAll, so a stamp of 77 shows when a voice was
    // freed.
    gSoundEngine.engineTime = 77;

    // The end ends first: it keeps the group's number reserved.
    SoundEngineReleaseVoice(1);
    EXPECT_EQ(States(mVoices), "121");
    EXPECT_EQ(mVoices[1].playGroup, 4);
    gSoundEngine.lastPlayGroup = 3;
    // The search starts after 3, and 4 is still in use, so 5 comes next.
    EXPECT_EQ(SoundEngineNextPlayGroup(), 5);
    // The partner frees both.
    SoundEngineReleaseVoice(0);
    EXPECT_EQ(States(mVoices), "001");
    EXPECT_EQ(mVoices[1].playGroup, 0);
    EXPECT_EQ(mVoices[0].timeStamp, 77u);
    EXPECT_EQ(mVoices[1].timeStamp, 77u);

    // The partner ends first: only it goes; the end is then alone and goes when it ends.
    PlayAll(mVoices, 5);
    // PlayAll leaves the group fields alone, and the release above cleared playGroup, so the group
    // must be built again.
    mVoices[0].playGroup = mVoices[1].playGroup = 4;
    mVoices[1].groupEnd = 1;
    SoundEngineReleaseVoice(0);
    EXPECT_EQ(States(mVoices), "011");
    SoundEngineReleaseVoice(1);
    EXPECT_EQ(States(mVoices), "001");
}

TEST_F(SoundEngineTest, StoppingAnyHandleOfAGroupStopsEveryPlayingSet)
{
    UseVoices(4);
    PlayAll(mVoices, 5);
    for (int i = 0; i < 3; ++i)
        mVoices[i].playGroup = 6;
    mVoices[2].groupEnd = 1;
    // Three sets stop, yet the result is 1: the index of the voice the handle names, not a count.
    EXPECT_EQ(SoundEngineStopVoice(mVoices[1].handle), 1);
    EXPECT_EQ(mOutput.calls, "S256 S257 S258");
    EXPECT_EQ(States(mVoices), "0001");
}

TEST_F(SoundEngineTest, PlayGroupNumbersWrapPastTheOnesInUse)
{
    UseVoices(3);
    PlayAll(mVoices, 0);
    mVoices[0].playGroup = 255;
    mVoices[1].playGroup = 1;
    mVoices[2].playGroup = 3;
    gSoundEngine.lastPlayGroup = 254;
    // After 254 come 255 and 1, both in use. 0 is passed over because it marks a voice without a
    // group, so the answer is 2.
    EXPECT_EQ(SoundEngineNextPlayGroup(), 2);
    // The search goes on from the 2 just given out, and 3 is in use.
    EXPECT_EQ(SoundEngineNextPlayGroup(), 4);
    // The voice keeps 255 in its playGroup, but a free voice no longer reserves its number.
    mVoices[0].state = kSndVoiceFree;
    gSoundEngine.lastPlayGroup = 254;
    EXPECT_EQ(SoundEngineNextPlayGroup(), 255);
}

TEST_F(SoundEngineTest, SettersReachEveryPlayingSetOfTheGroup)
{
    UseVoices(3);
    PlayAll(mVoices, 0);
    mVoices[0].playGroup = mVoices[2].playGroup = 8;
    for (SndVoice& voice : mVoices)
        voice.voiceClass = 36, voice.sendFactor = 64;
    gSoundEngine.environmentSend[0] = 127;
    EXPECT_EQ(SoundEngineSetVoiceMixGain(mVoices[2].handle, 33), 2);
    EXPECT_EQ(mVoices[0].mixGain, 33);
    EXPECT_EQ(mVoices[1].mixGain, 127);
    EXPECT_EQ(mVoices[2].mixGain, 33);
    EXPECT_EQ(mOutput.calls, "V0=0 V2=0");
    mOutput.calls.clear();
    EXPECT_EQ(SoundEngineSetVoiceSend(mVoices[1].handle, 100), 1);
    // A send factor of 64 is cancelled by the shift by 6, which leaves 100 * 127 = 12700.
    EXPECT_EQ(mVoices[1].sendValue, 100 * 64 * 127 >> 6);
    EXPECT_EQ(mOutput.calls, "E1=12700");
    // Put back because the engine state outlives this test.
    gSoundEngine.environmentSend[0] = 0;
}

TEST_F(SoundEngineTest, RemainingTimeIsTheLongestOfTheGroupInHundredths)
{
    struct sCase
    {
        const char* name;
        Uint32 length;
        Sint32 loopEnd;
        Uint16 sampleRate;
        Uint16 rateFactor;
        Uint16 speed;
        Sint32 position;
        Sint32 expected;
    };
    // The time is (length - position) * 100 divided by the effective rate, where 4096 means a
    // factor of one for both rateFactor and speed. At half played, 11025 samples at 22050 give 50.
    // A rate factor of 16 yields the largest value rather than the 25600 that a plain 16 / 4096
    // would give.
    const sCase cases[] = {
        {"one second at its own rate", 22050, 0, 22050, 4096, 4096, 0, 100},
        {"half played", 22050, 0, 22050, 4096, 4096, 11025, 50},
        {"twice the rate", 22050, 0, 22050, 8192, 4096, 0, 50},
        {"half the speed", 22050, 0, 22050, 4096, 2048, 0, 200},
        {"looping: no end", 22050, 5, 22050, 4096, 4096, 0, kSoundEngineNoMatch},
        {"no position from the output", 22050, 0, 22050, 4096, 4096, -1, kSoundEngineNoMatch},
        {"a rate factor of 16 never ends", 22050, 0, 22050, 16, 4096, 0, 0x7FFFFFFF},
        {"a sample rate of 0 never ends", 22050, 0, 0, 4096, 4096, 0, 0x7FFFFFFF},
        {"a speed of 0 never ends", 22050, 0, 22050, 4096, 0, 0, 0x7FFFFFFF},
        {"played past its length", 100, 0, 22050, 4096, 4096, 500, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseVoices(1);
        PlayAll(mVoices, 0);
        SndVoice& voice = mVoices[0];
        voice.length = c.length;
        voice.loopEnd = c.loopEnd;
        voice.sampleRate = c.sampleRate;
        voice.rateFactor = c.rateFactor;
        voice.speed = c.speed;
        mOutput.playPosition = c.position;
        EXPECT_EQ(SoundEngineGetRemainingTime(voice.handle), c.expected);
    }
    // Of a group, the longest; a looping member does not count.
    UseVoices(3);
    PlayAll(mVoices, 0);
    const Uint32 lengths[3] = {22050, 44100, 88200};
    for (int i = 0; i < 3; ++i)
    {
        mVoices[i].playGroup = 2;
        mVoices[i].length = lengths[i];
        mVoices[i].sampleRate = 22050;
        mVoices[i].rateFactor = mVoices[i].speed = 4096;
    }
    mVoices[2].loopEnd = 100;
    mOutput.playPosition = 0;
    // The members last 100, 200 and 400 hundredths. The 400 belongs to the looping voice and is
    // left out, so 200 is the longest.
    EXPECT_EQ(SoundEngineGetRemainingTime(mVoices[0].handle), 200);
}

TEST(SoundEngineRandom, WordsCarryUpwardsAndTheCounterWrapsIntoThem)
{
    Uint32* const w = gSoundEngine.random;
    // Words 0 to 4 form the 160-bit number with word 4 lowest, and word 5 is the counter. Adding
    // the counter's 1 to 0xFFFFFFFF leaves 0 in word 4 and carries 1 into word 3, and that 1
    // passes on up to the result.
    const Uint32 carry[6] = {0, 0, 0, 0, 0xFFFFFFFF, 1};
    std::copy(carry, carry + 6, w);
    EXPECT_EQ(SoundEngineRandom(), 1u);
    EXPECT_EQ(w[4], 0u);
    EXPECT_EQ(w[3], 1u);
    EXPECT_EQ(w[5], 2u);
    const Uint32 wrap[6] = {0, 0, 0, 0, 0, 0xFFFFFFFF};
    std::copy(wrap, wrap + 6, w);
    // Every word becomes all ones; the counter's wrap adds one to the 160-bit number.
    EXPECT_EQ(SoundEngineRandom(), 0u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w[i], 0u) << i;
    // The words are now all zero and shared with other tests, so the generator is seeded again.
    SoundEngineSeedRandom(5);
}

TEST(SoundEngineRandom, SpreadStaysInsideMinusRToR)
{
    SoundEngineSeedRandom(1234);
    for (const Sint32 range : {1, 100, 65536, 100000})
    {
        // Ranges above 65536 are capped, so 100000 must give the same bounds as 65536.
        const Sint32 r = range > 65536 ? 65536 : range;
        Sint32 lowest = r, highest = -r;
        for (int i = 0; i < 20000; ++i)
        {
            const Sint32 value = SoundEngineRandomSpread(range);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_GE(lowest, -r) << range;
        EXPECT_LT(highest, r) << range;
        // The draws must also spread out: for 100 they have to reach at least -50 and 49. The
        // fixed seed makes every run draw the same values.
        EXPECT_LE(lowest, -r / 2) << range;
        EXPECT_GE(highest, r / 2 - 1) << range;
    }
    for (const Sint32 range : {0, -5})
        EXPECT_EQ(SoundEngineRandomSpread(range), 0) << range;
}

TEST(SoundEnginePan, AnglesRunLeftFrontRight)
{
    // A full turn is 65536, so left is 49152, front is 0 and right is just under 16384. Pan 32
    // lies halfway from left to front, 8192 further on, and values above 127 count as 127.
    EXPECT_EQ(SoundEnginePanAngle(0), 49152);
    EXPECT_EQ(SoundEnginePanAngle(32), 49152 + 8192);
    EXPECT_EQ(SoundEnginePanAngle(64), 0);
    EXPECT_EQ(SoundEnginePanAngle(127), 16383);
    EXPECT_EQ(SoundEnginePanAngle(200), 16383);
    // Turning right all the way: each step a little further round from the left.
    Uint32 previous = 49152;
    for (int pan = 1; pan < 128; ++pan)
    {
        // The quarter turn added here moves left to 0, so the angle rises without the jump from
        // 65535 to 0 at the front.
        const Uint32 angle = (SoundEnginePanAngle(static_cast<Uint8>(pan)) + 16384u) & 0xFFFF;
        EXPECT_GT(angle, (previous + 16384u) & 0xFFFF) << pan;
        previous = SoundEnginePanAngle(static_cast<Uint8>(pan));
    }
}

TEST_F(SoundEngineTest, PerVoiceOperationsReachTheOutputOfAPlayingFirstVoice)
{
    UseVoices(3);
    ASSERT_EQ(SoundEngineAllocateVoices(2, 0, 0, 3), 0);
    mOutput.playPosition = 321;
    EXPECT_EQ(SoundEngineSetVoiceRateFactor(0, 5000), kSoundEngineOK);
    EXPECT_EQ(SoundEngineSetVoiceSpeed(0, 2048), kSoundEngineOK);
    EXPECT_EQ(SoundEngineSetVoiceLowPass(0, 3000), kSoundEngineOK);
    EXPECT_EQ(SoundEngineSetVoiceHighPass(0, 80), kSoundEngineOK);
    EXPECT_EQ(SoundEngineSetVoicePosition(0, 1234, -20), kSoundEngineOK);
    EXPECT_EQ(SoundEngineSetVoiceSendValue(0, 999), kSoundEngineOK);
    EXPECT_EQ(SoundEngineGetVoicePlayPosition(0), 321);
    EXPECT_EQ(mOutput.calls, "R0=5000 T0=2048 L0=3000 K0=80 A0=1234,-20 E0=999");
    // The set's second channel, a free voice and indices outside the table are refused.
    mOutput.calls.clear();
    // In order: the second member of the set, the free voice, and one index on each side of the
    // table.
    for (const Sint32 index : {1, 2, -1, 3})
    {
        EXPECT_EQ(SoundEngineSetVoiceSpeed(index, 1), kSoundEngineBadArgument) << index;
        EXPECT_EQ(SoundEngineGetVoicePlayPosition(index), kSoundEngineBadArgument) << index;
    }
    EXPECT_EQ(mOutput.calls, "");
    // Voice 0 would still be accepted, so the error can come only from the cleared flag.
    gSoundEngine.initialised = 0;
    EXPECT_EQ(SoundEngineSetVoiceSpeed(0, 1), kSoundEngineNotInitialised);
}
