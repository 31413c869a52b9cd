/*
 * Drives the engine's tick over voices filled in by hand and checks both the fields left behind
 * and the calls made to the output. The fixture's output records those calls as text: R is a rate
 * and V a volume with their slot, S a stop with its handle in decimal. A tick advances the time,
 * runs the callbacks, then steps the voices in slot order through tables, slide and envelope. Most
 * cases sit in one table that pairs a set-up with the change expected after some ticks.
 */
#include "audio/soundengine/SoundEngineTick.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// 1.0 in the 16.16 fixed point used for slide and envelope levels; the volume itself is a whole
// number from 0 to 127.
constexpr Sint32 kOne = 1 << 16;
// The low byte is the slot. In the recorded calls this handle appears as S256.
constexpr Sint32 kHandle = 0x100; // slot 0, serial 1

// Table entries that leave pitch and volume where they are, so that only the index moves.
constexpr Sint8 kCentrePitch[10] = {64, 64, 64, 64, 64, 64, 64, 64, 64, 64};
constexpr Sint8 kFullVolume[10] = {127, 127, 127, 127, 127, 127, 127, 127, 127, 127};

// A point is a duration in ticks and a level to reach; a duration of -1 holds the point.
constexpr SoundEnvelopePoint kTwoPoints[2] = {{1, 127}, {-1, 127}};
constexpr SoundEnvelopePoint kZeroDuration[3] = {{1, 0}, {0, 100}, {-1, 0}};
// The level 1000 lies far above the volume scale, to test that it is bounded.
constexpr SoundEnvelopePoint kLoudPoint[2] = {{1, 0}, {5, 1000}};

// A voice at full volume on a held envelope point: nothing moves unless a case sets it going.
SndVoice PlayingVoice()
{
    SndVoice voice;
    voice.handle = kHandle;
    voice.state = kSndVoicePlaying;
    voice.baseVolume = 127;
    voice.volume = 127;
    voice.fadeLevel = 127 * kOne;
    voice.envelopeLevel = 127 * kOne;
    voice.segmentTicks = kSndEnvelopeHold;
    // The envelope has two points but only the first counts here, so a case that wants to go on to
    // the second must raise this to 2. Running out of points stops the voice.
    voice.segmentCount = 1;
    voice.pitchFactor = 4096;
    voice.envelope = kTwoPoints;
    return voice;
}

// Joins the copies with single spaces, as the recorded calls are joined, with none in front; 0
// times gives an empty text.
std::string Repeat(const std::string& calls, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += (i ? " " : "") + calls;
    return all;
}

// Compares field by field, so that a failure names the field, and includes those a case did not
// mean to touch.
void ExpectSameVoice(const SndVoice& actual, const SndVoice& expected)
{
    EXPECT_EQ(actual.handle, expected.handle);
    EXPECT_EQ(actual.fadeStep, expected.fadeStep);
    EXPECT_EQ(actual.fadeTarget, expected.fadeTarget);
    EXPECT_EQ(actual.fadeLevel, expected.fadeLevel);
    EXPECT_EQ(actual.envelopeRate, expected.envelopeRate);
    EXPECT_EQ(actual.envelopeLevel, expected.envelopeLevel);
    EXPECT_EQ(actual.segmentTicks, expected.segmentTicks);
    EXPECT_EQ(actual.baseVolume, expected.baseVolume);
    EXPECT_EQ(actual.volume, expected.volume);
    EXPECT_EQ(actual.segmentCount, expected.segmentCount);
    EXPECT_EQ(actual.segment, expected.segment);
    EXPECT_EQ(actual.bend, expected.bend);
    EXPECT_EQ(actual.volumeTableLength, expected.volumeTableLength);
    EXPECT_EQ(actual.pitchTableLength, expected.pitchTableLength);
    EXPECT_EQ(actual.volumeTableIndex, expected.volumeTableIndex);
    EXPECT_EQ(actual.pitchTableIndex, expected.pitchTableIndex);
    EXPECT_EQ(actual.state, expected.state);
    EXPECT_EQ(actual.envelope, expected.envelope);
    EXPECT_EQ(actual.volumeCurve, expected.volumeCurve);
    EXPECT_EQ(actual.bendCurve, expected.bendCurve);
    EXPECT_EQ(actual.volumeTable, expected.volumeTable);
    EXPECT_EQ(actual.pitchTable, expected.pitchTable);
    EXPECT_EQ(actual.pitchDepth, expected.pitchDepth);
    EXPECT_EQ(actual.bendRange, expected.bendRange);
    EXPECT_EQ(actual.pitchOffset, expected.pitchOffset);
    EXPECT_EQ(actual.pitchRatio, expected.pitchRatio);
    EXPECT_EQ(actual.pitchFactor, expected.pitchFactor);
    EXPECT_EQ(actual.rateFactor, expected.rateFactor);
}

// Every modulation, fade and envelope moving at once: what a voice that is not playing must
// not take.
void SetEverythingGoing(SndVoice& voice)
{
    voice.pitchTable = kCentrePitch;
    voice.pitchTableLength = 10;
    voice.volumeTable = kFullVolume;
    voice.volumeTableLength = 10;
    voice.fadeStep = -kOne;
    voice.segmentTicks = 5;
    voice.envelopeRate = 100;
}

// A row of the table. Both functions are plain pointers, so the lambdas given for them cannot
// capture anything.
struct sTickCase
{
    const char* name;
    void (*setUp)(SndVoice&);
    int ticks;
    // Turns the set-up voice into the one expected after the ticks.
    void (*expect)(SndVoice&);
    std::string calls;
};

} // namespace

TEST_F(SoundEngineTest, TickMovesAVoiceAsItsSetUpAsks)
{
    const sTickCase cases[] = {
        {"not playing",
         [](SndVoice& v)
         {
             // The state alone must hold the voice back: tables, slide and slope are all set, yet
             // no field changes and no call is made.
             SetEverythingGoing(v);
             v.state = kSndVoiceFree;
         },
         3, [](SndVoice&) {}, ""},
        {"no handle",
         [](SndVoice& v)
         {
             // Here the state still says playing, and the missing handle is what keeps the tick
             // away.
             SetEverythingGoing(v);
             v.handle = -1;
         },
         3, [](SndVoice&) {}, ""},
        {"tables of length 0 stay on entry 0",
         [](SndVoice& v) { v.pitchTable = kCentrePitch, v.volumeTable = kFullVolume; }, 3,
         [](SndVoice& v) { v.pitchRatio = v.rateFactor = 4096, v.segmentTicks -= 3; },
         Repeat("R0=4096 V0=127", 3)},
        {"tables of length 10 after 9 ticks",
         [](SndVoice& v)
         {
             v.pitchTable = kCentrePitch, v.pitchTableLength = 10;
             v.volumeTable = kFullVolume, v.volumeTableLength = 10;
         },
         9,
         [](SndVoice& v)
         {
             // Nine ticks take the index from 0 to 9, the last entry. The pitch table also yields
             // the ratio 4096, the centre value.
             v.pitchTableIndex = 9, v.volumeTableIndex = 9, v.pitchRatio = v.rateFactor = 4096;
             v.segmentTicks -= 9;
         },
         Repeat("R0=4096 V0=127", 9)},
        {"tables of length 10 after 10 ticks",
         [](SndVoice& v)
         {
             // The tenth tick wraps both indexes to 0, so the expected voice does not mention
             // them.
             v.pitchTable = kCentrePitch, v.pitchTableLength = 10;
             v.volumeTable = kFullVolume, v.volumeTableLength = 10;
         },
         10, [](SndVoice& v) { v.pitchRatio = v.rateFactor = 4096, v.segmentTicks -= 10; },
         Repeat("R0=4096 V0=127", 10)},
        {"only the pitch table moves: no volume",
         [](SndVoice& v) { v.pitchTable = kCentrePitch, v.pitchTableLength = 10; }, 2,
         [](SndVoice& v)
         { v.pitchTableIndex = 2, v.pitchRatio = v.rateFactor = 4096, v.segmentTicks -= 2; },
         "R0=4096 R0=4096"},
        {"slide 10.0 by -3.0 towards 5.0, one tick",
         [](SndVoice& v)
         { v.fadeLevel = 10 * kOne, v.fadeStep = -3 * kOne, v.fadeTarget = 5 * kOne; },
         1, [](SndVoice& v) { v.fadeLevel = 7 * kOne, v.volume = 7, v.segmentTicks -= 1; }, "V0=7"},
        {"slide 10.0 by -3.0 stops at 5.0 and then stays quiet",
         [](SndVoice& v)
         { v.fadeLevel = 10 * kOne, v.fadeStep = -3 * kOne, v.fadeTarget = 5 * kOne; },
         3,
         [](SndVoice& v)
         { v.fadeLevel = 5 * kOne, v.fadeStep = 0, v.volume = 5, v.segmentTicks -= 3; },
         "V0=7 V0=5"},
        {"slide up clamps at its target",
         [](SndVoice& v) { v.fadeLevel = 0, v.fadeStep = 50 * kOne, v.fadeTarget = 80 * kOne; }, 2,
         [](SndVoice& v)
         { v.fadeLevel = 80 * kOne, v.fadeStep = 0, v.volume = 80, v.segmentTicks -= 2; },
         "V0=50 V0=80"},
        {"a step past 32 bits still ends at the target",
         [](SndVoice& v) { v.fadeStep = 0x7FFFFFFF, v.fadeTarget = 0x7FFFFFF0; }, 1,
         [](SndVoice& v) { v.fadeLevel = 0x7FFFFFF0, v.fadeStep = 0, v.segmentTicks -= 1; },
         "V0=127"},
        {"slide below 0 stops the voice before its envelope step",
         [](SndVoice& v)
         {
             // The level goes from 1.0 to -0.5, not yet at the target of -1.0, and a level below 0
             // after a slide step stops the voice. Countdown and envelope level stay as they were,
             // which shows the envelope step is skipped.
             v.fadeLevel = kOne, v.fadeStep = -3 * kOne / 2, v.fadeTarget = -kOne;
             v.segmentTicks = 10, v.envelopeRate = 5;
         },
         1, [](SndVoice& v) { v.fadeLevel = -kOne / 2, v.state = kSndVoiceFree; }, "S256"},
        {"a negative slide level without a step plays on",
         [](SndVoice& v) { v.fadeLevel = -kOne, v.segmentTicks = 10; }, 2,
         [](SndVoice& v) { v.segmentTicks = 8; }, ""},
        {"no tremolo, slide or slope: no volume while the countdown runs",
         [](SndVoice& v) { v.segmentTicks = 10; }, 5, [](SndVoice& v) { v.segmentTicks = 5; }, ""},
        {"a slope changes the volume",
         [](SndVoice& v) { v.segmentTicks = 10, v.envelopeLevel = 0, v.envelopeRate = kOne; }, 2,
         [](SndVoice& v) { v.segmentTicks = 8, v.envelopeLevel = 2 * kOne, v.volume = 2; },
         "V0=1 V0=2"},
        {"one point: the end of point 0 stops the voice", [](SndVoice& v) { v.segmentTicks = 3; },
         3, [](SndVoice& v) { v.segmentTicks = 0, v.segment = 1, v.state = kSndVoiceFree; },
         "S256"},
        {"128 points read as negative: stopped at the first change",
         [](SndVoice& v) { v.segmentTicks = 1, v.segmentCount = 128; }, 1,
         [](SndVoice& v) { v.segmentTicks = 0, v.segment = 1, v.state = kSndVoiceFree; }, "S256"},
        {"200 points read as negative too",
         [](SndVoice& v) { v.segmentTicks = 1, v.segmentCount = 200; }, 1,
         [](SndVoice& v) { v.segmentTicks = 0, v.segment = 1, v.state = kSndVoiceFree; }, "S256"},
        {"two points: on to the held second one",
         [](SndVoice& v) { v.segmentTicks = 2, v.segmentCount = 2; }, 2,
         [](SndVoice& v) { v.segmentTicks = kSndEnvelopeHold, v.segment = 1; }, ""},
        {"a point of no duration lasts one tick and reaches its level",
         [](SndVoice& v)
         {
             // The first tick ends point 0 and enters the one of duration 0, which is given one
             // tick and a rate of 100.0. The second tick adds that rate and moves on to the held
             // point.
             v.envelope = kZeroDuration, v.segmentCount = 3;
             v.segmentTicks = 1, v.envelopeLevel = 0;
         },
         2,
         [](SndVoice& v)
         {
             v.envelopeLevel = 100 * kOne, v.segment = 2, v.segmentTicks = kSndEnvelopeHold;
             v.volume = 100;
         },
         "V0=100"},
        {"a point level past the volume scale aims at 127",
         [](SndVoice& v)
         {
             // The first tick only enters the point. The next four give 25.4, 50.8, 76.2 and
             // 101.6, cut to whole volumes, and the sixth ends the last point and stops the voice.
             v.envelope = kLoudPoint, v.segmentCount = 2;
             v.segmentTicks = 1, v.envelopeLevel = 0;
         },
         6,
         [](SndVoice& v)
         {
             // The truncated rate leaves the level short of 127, and the stop comes before
             // the volume of the last step.
             v.envelopeRate = 127 * kOne / 5, v.envelopeLevel = 5 * v.envelopeRate;
             // The rate is 8323072 / 5 = 1664614 after truncation, and five steps make 8323070,
             // two units below 127.0.
             v.segment = 2, v.segmentTicks = 0, v.volume = 101, v.state = kSndVoiceFree;
         },
         "V0=25 V0=50 V0=76 V0=101 S256"},
    };
    for (const sTickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseVoices(1);
        // The recorder outlives a row, so calls of the row before must go.
        mOutput.calls.clear();
        c.setUp(mVoices[0] = PlayingVoice());
        // The expected voice is copied after the set-up and before the first tick; expect then
        // changes only what the ticks should change, and everything else must stay equal.
        SndVoice expected = mVoices[0];
        c.expect(expected);
        for (int i = 0; i < c.ticks; ++i)
            SoundEngineTick();
        ExpectSameVoice(mVoices[0], expected);
        EXPECT_EQ(mOutput.calls, c.calls);
        // Time advances even in the rows whose voice is not playing. The comparison relies on
        // UseVoices starting the time from 0 for each row.
        EXPECT_EQ(gSoundEngine.engineTime, static_cast<Uint32>(c.ticks));
    }
}

TEST_F(SoundEngineTest, EnvelopeFromZeroToHundredOverThreeHundredTicksStandsJustUnder)
{
    // Static, because the voice keeps a pointer to these points.
    static constexpr SoundEnvelopePoint kRise[2] = {{300, 100}, {-1, 100}};
    UseVoices(1);
    SndVoice& voice = mVoices[0] = PlayingVoice();
    voice.envelope = kRise;
    voice.segmentCount = 2;
    voice.envelopeLevel = 0;
    SoundEngineEnterEnvelopePoint(voice, kRise[0]);
    EXPECT_EQ(voice.segmentTicks, 300);
    // 100 * 65536 / 300 = 21845.33, truncated to 21845.
    EXPECT_EQ(voice.envelopeRate, 21845);

    for (int i = 0; i < 299; ++i)
        SoundEngineTick();
    EXPECT_EQ(voice.segmentTicks, 1);
    // 299 * 21845 is 99.67 in fixed point, and the volume drops the fraction.
    EXPECT_EQ(voice.volume, 99);
    SoundEngineTick();
    // The level has taken the last step of the old rate; the held point moves it no further.
    EXPECT_EQ(voice.envelopeLevel, (100 << 16) - 100);
    EXPECT_EQ(voice.segment, 1);
    EXPECT_EQ(voice.segmentTicks, kSndEnvelopeHold);
    EXPECT_EQ(voice.envelopeRate, 0);
    mOutput.calls.clear();
    for (int i = 0; i < 1000; ++i)
        SoundEngineTick();
    EXPECT_EQ(voice.envelopeLevel, (100 << 16) - 100);
    // A held point still counts down, from a very large start; only its rate of 0 keeps the level
    // still.
    EXPECT_EQ(voice.segmentTicks, kSndEnvelopeHold - 1000);
    EXPECT_EQ(mOutput.calls, "");
}

TEST_F(SoundEngineTest, VoiceCountOfZeroOrLessOnlyCountsAndRunsTheCallbacks)
{
    // Static so that the callback, which cannot capture, can reach it; set to 0 by hand because a
    // static keeps its value if the test runs again.
    static int calls;
    calls = 0;
    for (const Sint16 count : {Sint16(0), Sint16(-1), Sint16(-32768)})
    {
        UseVoices(1);
        mVoices[0] = PlayingVoice();
        // With one tick left on its only point, this voice would stop at the first tick if the
        // loop looked at it. Staying unchanged proves that it did not.
        mVoices[0].segmentTicks = 1;
        const SndVoice before = mVoices[0];
        // Set after UseVoices, which has its own count to store.
        gSoundEngine.voiceCount = count;
        ASSERT_EQ(SoundEngineAddTickCallback([] { ++calls; }), kSoundEngineOK);
        SoundEngineTick();
        SoundEngineTick();
        ExpectSameVoice(mVoices[0], before);
        EXPECT_EQ(gSoundEngine.engineTime, 2u);
        EXPECT_EQ(mOutput.calls, "");
    }
    // Three rounds of two ticks. If callbacks of earlier rounds were still listed, the sum would
    // be 2 + 4 + 6 = 12.
    EXPECT_EQ(calls, 6);
}

TEST_F(SoundEngineTest, TickCounterWraps)
{
    // The counter is unsigned, so the step past its largest value gives 0.
    gSoundEngine.engineTime = 0xFFFFFFFF;
    SoundEngineTick();
    EXPECT_EQ(gSoundEngine.engineTime, 0u);
}

TEST_F(SoundEngineTest, AStoppedVoiceDoesNotKeepTheNextOnesFromTheirStep)
{
    UseVoices(3);
    mVoices[0] = PlayingVoice();
    // The slide falls from 127 by 200, is held at its target of -1.0, and being below 0 stops the
    // voice.
    mVoices[0].fadeStep = -200 * kOne;
    mVoices[0].fadeTarget = -kOne;
    mVoices[2] = PlayingVoice();
    // Slot 2 with serial 3, recorded as S770. Its only point ends in this same tick, so it stops
    // too; slot 1 between them is left as UseVoices made it and makes no call.
    mVoices[2].handle = 0x302;
    mVoices[2].segmentTicks = 1;
    SoundEngineTick();
    EXPECT_EQ(mOutput.calls, "S256 S770");
}

TEST_F(SoundEngineTest, CallbacksRunInListOrderBeforeTheVoices)
{
    static std::string order;
    order.clear();
    UseVoices(1);
    mVoices[0] = PlayingVoice();
    mVoices[0].segmentTicks = 1;
    ASSERT_EQ(SoundEngineAddTickCallback([] { order += 'a'; }), kSoundEngineOK);
    // The second callback looks at the voice: a countdown still at 1 means the voices have not
    // been stepped yet. Had they gone first, it would be 0 and the callback would add x.
    ASSERT_EQ(SoundEngineAddTickCallback(
                  [] { order += gSoundEngine.voices[0].segmentTicks == 1 ? 'b' : 'x'; }),
              kSoundEngineOK);
    ASSERT_EQ(SoundEngineAddTickCallback([] { order += 'c'; }), kSoundEngineOK);
    SoundEngineTick();
    EXPECT_EQ(order, "abc");
    // The voice did take its step in the same tick, after the callbacks.
    EXPECT_EQ(mOutput.calls, "S256");
}
