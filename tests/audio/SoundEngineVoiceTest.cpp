/*
 * Checks the integer arithmetic that turns a voice's settings into its pitch, volume and envelope.
 * Conversions such as cents to a 4.12 factor or volume to attenuation are called directly with
 * plain numbers. The per-voice computations instead fill mVoices[0], run on voice index 0 and read
 * the results back from the same voice. The tables pin exact integers, so a change in rounding,
 * clamping or order of shifts shows up as a failure.
 */
#include "audio/soundengine/SoundEngineVoice.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// One in 16.16 fixed point. The largest multiple used below, 30000 times this, is 1966080000 and
// still fits a Sint32.
constexpr Sint32 kVoiceOne = 1 << 16;

} // namespace

// A factor of 4096 is 1.0, and each 1200 cents doubles it. Within an octave the 256-entry table
// gives the fraction: 601 cents is 601 x 256 / 1200 = step 128, whose entry 106 yields (256 + 106)
// x 4096 >> 8 = 5792. Negative cents use the scale below, so -1 gives 511 x 4096 >> 9 = 4088, just
// under 4096.
TEST(SoundEnginePitch, FactorOfCents)
{
    struct sCase
    {
        Sint32 cents;
        Sint32 factor;
    };
    const sCase cases[] = {
        {0, 4096},
        {1200, 8192},
        {2400, 16384},
        {3600, 32768},
        {-1200, 2048},
        {-2400, 1024},
        // The fixed table entries 64, 128, 192 and 255, an octave apart below.
        {301, (256 + 48) * 4096 >> 8},
        {601, (256 + 106) * 4096 >> 8},
        {901, (256 + 175) * 4096 >> 8},
        {1199, (256 + 255) * 4096 >> 8},
        {1200 + 601, (256 + 106) * 8192 >> 8},
        {-1200 + 601, (256 + 106) * 2048 >> 8},
        // Just below an octave: the entries from the top of the table, on the next scale down.
        {-1, (256 + 255) * 4096 >> 9},
        {-1199, (256 + 1) * 4096 >> 9},
        {-1201, (256 + 255) * 2048 >> 9},
        // Far out of any pitch's reach: 0 below, and above the largest 32-bit value.
        {-1200 * 13, 0},
        {std::numeric_limits<Sint32>::min(), 0},
        {std::numeric_limits<Sint32>::max(), std::numeric_limits<Sint32>::max()},
        {1200 * 19, std::numeric_limits<Sint32>::max()},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(SoundEnginePitchToFactor(c.cents), c.factor) << c.cents;
}

// Walks cent by cent from where the factor is 0 to where it stands at its largest, so the joins
// between octaves and both ends are crossed. A wrong table entry or a wrapped shift would make the
// factor drop.
TEST(SoundEnginePitch, FactorNeverDecreases)
{
    Sint32 previous = SoundEnginePitchToFactor(-1200 * 14);
    for (Sint32 cents = -1200 * 14 + 1; cents <= 1200 * 20; ++cents)
    {
        const Sint32 factor = SoundEnginePitchToFactor(cents);
        // Stops at the first drop, since a broken scale could otherwise report thousands of
        // failures.
        ASSERT_GE(factor, previous) << cents;
        previous = factor;
    }
}

// The pitch is the offset plus two swings centred on 64. Bend adds (bend - 64) x range >> 6, so 96
// with range 200 adds 32 x 200 >> 6 = 100 cents; a curve replaces the bend by its entry first. The
// pitch table adds (entry - 64) x depth >> 6, so entry 0 with depth -640 adds +640.
TEST_F(SoundEngineTest, PitchFromOffsetBendAndPitchTable)
{
    Sint8 bendEntries[128] = {};
    bendEntries[10] = 127;
    static constexpr Sint8 kPitchTable[2] = {64, 0};
    struct sCase
    {
        const char* name;
        Sint16 offset;
        Uint8 bend;
        Uint16 bendRange;
        const Sint8* bendCurve;
        Sint16 pitchDepth;
        Uint8 pitchIndex;
        Sint32 cents; // the pitch the ratio must come from
    };
    const sCase cases[] = {
        {"offset alone", 700, 96, 0, nullptr, 0, 0, 700},
        {"bend up", 0, 96, 200, nullptr, 0, 0, 100},
        {"bend down, shifted arithmetically", 0, 63, 1, nullptr, 0, 0, -1},
        {"bend through its curve", 0, 10, 128, bendEntries, 0, 0, 126},
        {"bend past 127 reads the curve's last entry", 0, 200, 128, bendEntries, 0, 0, -128},
        {"bend past 127 without a curve", 0, 200, 64, nullptr, 0, 0, 136},
        {"pitch table at its centre", 300, 64, 0, nullptr, 100, 0, 300},
        {"pitch table at full swing down", 300, 64, 0, nullptr, 100, 1, 200},
        {"everything", 1000, 96, 200, nullptr, -640, 1, 1000 + 100 + 640},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected ratios need pitchRatio to be 0 here, because SoundEngineComputePitch keeps
        // a ratio that is already set.
        UseVoices(1);
        SndVoice& voice = mVoices[0];
        voice.pitchOffset = c.offset;
        voice.bend = c.bend;
        voice.bendRange = c.bendRange;
        voice.bendCurve = c.bendCurve;
        voice.pitchTable = kPitchTable;
        voice.pitchDepth = c.pitchDepth;
        voice.pitchTableIndex = c.pitchIndex;
        // Half of 4096, so that rateFactor differs from pitchRatio and a mix-up of the two fields
        // is noticed.
        voice.pitchFactor = 2048;
        SoundEngineComputePitch(0);
        const Sint32 ratio = SoundEnginePitchToFactor(c.cents);
        EXPECT_EQ(voice.pitchRatio, ratio);
        EXPECT_EQ(voice.rateFactor, ratio * 2048 >> 12);
    }
}

// A nonzero pitchRatio works as a cached result: with 5000 in place, the offset of 1200 cents is
// ignored and the rate is 5000 x 4096 >> 12 = 5000. Only 0 makes the ratio be computed. The rate
// is limited apart from the ratio: 8192 x 65535 >> 12 = 131070 becomes 0xFFFF although the ratio
// fits.
TEST_F(SoundEngineTest, PitchRatioIsKeptUntilClearedAndTheRateKeptTo16Bits)
{
    struct sCase
    {
        const char* name;
        Uint16 ratioBefore;
        Sint16 offset;
        Uint16 pitchFactor;
        Uint16 ratio, rate;
    };
    const sCase cases[] = {
        {"a ratio is kept", 5000, 1200, 4096, 5000, 5000},
        {"a cleared ratio is computed", 0, 1200, 2048, 8192, 4096},
        // Four octaves up and more no longer fit the 4.12 fields: they stand at their largest.
        {"ratio past 16 bits", 0, 4800, 4096, 0xFFFF, 0xFFFF},
        {"rate past 16 bits", 0, 1200, 0xFFFF, 8192, 0xFFFF},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseVoices(1);
        SndVoice& voice = mVoices[0];
        voice.pitchRatio = c.ratioBefore;
        voice.pitchOffset = c.offset;
        voice.pitchFactor = c.pitchFactor;
        SoundEngineComputePitch(0);
        EXPECT_EQ(voice.pitchRatio, c.ratio);
        EXPECT_EQ(voice.rateFactor, c.rate);
    }
}

// Base, envelope, fade, master and tremolo are multiplied on a scale where 127 is full, and the
// result is cut to an integer: 100 x 64 / 127 = 50.4 gives 50. The curve is looked up last, with
// that product as its index, and its entry is limited again: a product of 50 reads 200 and ends as
// 127.
TEST_F(SoundEngineTest, VolumeFromItsFactorsTremoloAndCurve)
{
    static constexpr Sint8 kTremolo[3] = {64, -64, 127};
    Uint8 curveEntries[128] = {};
    curveEntries[0] = 9;
    curveEntries[50] = 200;
    curveEntries[64] = 20;
    struct sCase
    {
        const char* name;
        Sint32 baseVolume;
        Sint32 envelope; // 16.16
        Sint32 fade;     // 16.16
        Uint8 master;
        const Sint8* tremolo;
        Uint8 tremoloIndex;
        const Uint8* curve;
        Uint8 volume;
    };
    const sCase cases[] = {
        {"all full", 127, 127 * kVoiceOne, 127 * kVoiceOne, 127, nullptr, 0, nullptr, 127},
        {"the product truncates", 100, 64 * kVoiceOne, 127 * kVoiceOne + 0xFFFF, 127, nullptr, 0,
         nullptr, 50},
        {"only integer parts count", 127, kVoiceOne - 1, 127 * kVoiceOne, 127, nullptr, 0, nullptr,
         0},
        {"master volume", 127, 127 * kVoiceOne, 127 * kVoiceOne, 64, nullptr, 0, nullptr, 64},
        {"tremolo", 127, 127 * kVoiceOne, 127 * kVoiceOne, 127, kTremolo, 0, nullptr, 64},
        {"tremolo truncates", 100, 127 * kVoiceOne, 127 * kVoiceOne, 127, kTremolo, 0, nullptr, 50},
        {"full tremolo", 127, 127 * kVoiceOne, 127 * kVoiceOne, 127, kTremolo, 2, nullptr, 127},
        {"curve", 127, 127 * kVoiceOne, 127 * kVoiceOne, 127, kTremolo, 0, curveEntries, 20},
        // Sound data out of range: each factor counts at most 127, none below 0.
        {"envelope past 127", 127, 30000 * kVoiceOne, 127 * kVoiceOne, 127, nullptr, 0, nullptr,
         127},
        {"fade past 127", 127, 127 * kVoiceOne, 0x7FFFFFFF, 127, nullptr, 0, nullptr, 127},
        {"everything past 127", 255, 0x7FFFFFFF, 0x7FFFFFFF, 255, nullptr, 0, nullptr, 127},
        {"negative envelope", 127, -kVoiceOne, 127 * kVoiceOne, 127, nullptr, 0, nullptr, 0},
        {"negative tremolo entry reads the curve at 0", 127, 127 * kVoiceOne, 127 * kVoiceOne, 127,
         kTremolo, 1, curveEntries, 9},
        {"a curve entry past 127", 127, 50 * kVoiceOne, 127 * kVoiceOne, 127, nullptr, 0,
         curveEntries, 127},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseVoices(1);
        SndVoice& voice = mVoices[0];
        voice.baseVolume = static_cast<Uint8>(c.baseVolume);
        voice.envelopeLevel = c.envelope;
        voice.fadeLevel = c.fade;
        // The master volume is shared engine state rather than part of the voice, so each case
        // sets it anew.
        gSoundEngine.masterVolume = c.master;
        voice.volumeTable = c.tremolo;
        voice.volumeTableIndex = c.tremoloIndex;
        voice.volumeCurve = c.curve;
        SoundEngineComputeVolume(0);
        EXPECT_EQ(voice.volume, c.volume);
    }
}

// The fixed pairs pin chosen entries and the loop proves that the others rise strictly between
// them. Volumes outside 0 to 127 take the value at the nearer end.
TEST(SoundEngineVolume, AttenuationRisesThroughItsFixedEntries)
{
    const std::pair<Sint32, Sint16> fixed[] = {{0, -10000}, {1, -4200},  {2, -3700},
                                               {3, -3300},  {32, -1202}, {64, -601},
                                               {96, -246},  {126, -7},   {127, 0}};
    for (const auto& [volume, attenuation] : fixed)
        EXPECT_EQ(SoundEngineVolumeToAttenuation(volume), attenuation) << volume;
    for (Sint32 volume = 1; volume < 128; ++volume)
        EXPECT_GT(SoundEngineVolumeToAttenuation(volume),
                  SoundEngineVolumeToAttenuation(volume - 1))
            << volume;
    EXPECT_EQ(SoundEngineVolumeToAttenuation(-5), -10000);
    EXPECT_EQ(SoundEngineVolumeToAttenuation(300), 0);
}

// The rate is the distance from the present level to the point's level, limited to 0 to 127,
// divided by the ticks: 100 x 65536 / 300 = 21845.3, cut to 21845. A duration of 0 counts as one
// tick, which avoids a division by zero, and -1 holds with a rate of 0.
TEST(SoundEngineEnvelope, EnteringAPointSetsItsTicksAndRate)
{
    struct sCase
    {
        const char* name;
        Sint32 level; // 16.16
        // The duration in ticks comes first, then the target level in whole units, not in 16.16.
        SoundEnvelopePoint point;
        Sint32 ticks;
        Sint32 rate;
    };
    const sCase cases[] = {
        {"rise", 0, {300, 100}, 300, 21845},
        {"fall truncates towards zero", 100 * kVoiceOne, {300, 0}, 300, -21845},
        {"hold", 50 * kVoiceOne, {-1, 100}, kSndEnvelopeHold, 0},
        {"no duration lasts one tick", 0, {0, 100}, 1, 100 * kVoiceOne},
        {"no duration, falling", 127 * kVoiceOne, {0, 0}, 1, -127 * kVoiceOne},
        {"level past the scale", 0, {1, 40000}, 1, 127 * kVoiceOne},
        {"negative level", 10 * kVoiceOne, {2, -5}, 2, -5 * kVoiceOne},
        {"a level far off the scale still gives a rate in range",
         std::numeric_limits<Sint32>::min(),
         {1, 127},
         1,
         std::numeric_limits<Sint32>::max()},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SndVoice voice;
        voice.envelopeLevel = c.level;
        SoundEngineEnterEnvelopePoint(voice, c.point);
        EXPECT_EQ(voice.segmentTicks, c.ticks);
        EXPECT_EQ(voice.envelopeRate, c.rate);
        // Entering a point only plans the segment. The level itself must stay, or the sound would
        // jump.
        EXPECT_EQ(voice.envelopeLevel, c.level);
    }
}
