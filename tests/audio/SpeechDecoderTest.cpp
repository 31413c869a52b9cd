/*
 * Tests the speech decoder below the data source, feeding it hand-built bit streams.
 * SndSpeechStart reads the stream header, then each SndSpeechDecodeFrame reads one frame of four
 * subframes, builds its excitation and filters it into rounded output. The tests look at two
 * places: the buffer, whose history keeps the last three subframes before filtering, and
 * SndSpeechFrame, which gives the finished samples. Codes and pitch are checked with marked
 * samples in silence, the coefficient steps with small worked numbers.
 */
#include "audio/engine/SndSpeechDecoder.h"
#include "tests/audio/SpeechStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Silence must be written in the codes of the frame's mode, so there is one subframe for simple
// codes and one for state-dependent ones.
const sSpeechSubframe kSimpleSilence{0, 0, 0, SpeechSimpleZeros(108)};
const sSpeechSubframe kCodedSilence{0, 0, 0, SpeechCodedZeros(108)};

// Decodes one frame of the stream; the history then holds the frame's samples 108 to 431 as
// they were before synthesis.
struct sDecoded
{
    SndSpeechDecoder decoder;
    bool started = false;
    bool decoded = false;
};

sDecoded SpeechDecodeOne(const cSpeechBits& bits)
{
    sDecoded out;
    const std::string& bytes = bits.Bytes();
    out.started = SndSpeechStart(out.decoder, reinterpret_cast<const Uint8*>(bytes.data()),
                                 Uint32(bytes.size()));
    // A frame is decoded only after a successful start, so decoded being true implies started.
    out.decoded = out.started && SndSpeechDecodeFrame(out.decoder);
    return out;
}
} // namespace

TEST(SpeechDecoder, TheStreamHeaderSetsBandwidthThresholdAndGains)
{
    struct sCase
    {
        bool reduced;
        Uint32 t, g, r;
        Uint32 threshold;
        float gain0;
        float ratio;
    };
    // The second case gives 32 - 5 = 27 for the threshold, 8 x (15 + 1) = 128 for the first gain
    // and 1.04 + 0.063 = 1.103 for the ratio between neighbouring gains.
    const sCase cases[] = {
        {true, 0, 0, 0, 32, 8.0f, 1.04f},
        {false, 5, 15, 63, 27, 128.0f, 1.04f + 0.001f * 63},
    };
    for (const sCase& c : cases)
    {
        const cSpeechBits bits = SpeechStream(c.reduced, c.t, c.g, c.r);
        ASSERT_EQ(bits.Count(), 15u);
        SndSpeechDecoder decoder;
        ASSERT_TRUE(SndSpeechStart(decoder, reinterpret_cast<const Uint8*>(bits.Bytes().data()),
                                   Uint32(bits.Bytes().size())));
        EXPECT_EQ(decoder.reducedBandwidth, c.reduced);
        EXPECT_EQ(decoder.threshold, c.threshold);
        EXPECT_EQ(decoder.gain[0], c.gain0);
        EXPECT_EQ(decoder.gain[1], c.gain0 * c.ratio);
        // The comparison is exact, so each gain must come from the one before by a float
        // multiplication. Computing it as a power could differ in the last bits.
        EXPECT_EQ(decoder.gain[63], decoder.gain[62] * c.ratio);
    }
    SndSpeechDecoder decoder;
    const Uint8 one = 0xff;
    EXPECT_FALSE(SndSpeechStart(decoder, &one, 1)) << "15 bits do not fit in a byte";
}

// Entries i and 64 - i are equal with opposite signs: 8 and 56 give -0.95163703 and 0.95163703.
// Index 0 has no partner and gives 0, as 32 does, so a frame with all indexes 0 has no filtering.
TEST(SpeechDecoder, ReflectionTableIsMirroredAboutThirtyTwo)
{
    struct sCase
    {
        Uint32 index;
        float rc;
    };
    const sCase cases[] = {
        {0, 0.0f},           {1, -0.996775985f},  {8, -0.95163703f}, {31, -0.0515870005f},
        {32, 0.0f},          {33, 0.0515870005f}, {56, 0.95163703f}, {63, 0.996775985f},
        {16, -0.750198007f}, {48, 0.750198007f}};
    for (const sCase& c : cases)
        EXPECT_EQ(SndSpeechReflection(c.index), c.rc) << c.index;
}

// Order 1 gives y(n) = x(n) - k y(n-1); order 2 the step-up a1 = k1 + k1 k2, a2 = k2, both as
// the negated predictor the synthesis adds.
TEST(SpeechDecoder, ReflectionCoefficientsStepUpToPredictors)
{
    // The elements not listed are 0, so the higher orders add nothing to the predictor.
    float rc[kSndSpeechOrder] = {0.5f};
    float lpc[kSndSpeechOrder];
    SndSpeechToPrediction(rc, lpc);
    EXPECT_FLOAT_EQ(lpc[0], -0.5f);
    for (Uint32 j = 1; j < kSndSpeechOrder; ++j)
        EXPECT_EQ(lpc[j], 0.0f) << j;

    // The same rc array is used again, so the first call must have left 0.5 in place. Now a1 = 0.5
    // + 0.5 x -0.25 = 0.375 and a2 = -0.25, which negated are -0.375 and 0.25.
    rc[1] = -0.25f;
    SndSpeechToPrediction(rc, lpc);
    EXPECT_FLOAT_EQ(lpc[0], -(0.5f + 0.5f * -0.25f));
    EXPECT_FLOAT_EQ(lpc[1], 0.25f);
    EXPECT_EQ(lpc[2], 0.0f);
}

// Subframe 1 lands at the start of the history, amplitude gain[0] = 8.
TEST(SpeechDecoder, ExcitationCodesByMode)
{
    struct sCase
    {
        const char* name;
        // The frame's first coefficient index also chooses the code set: below the threshold, 32
        // here, the codes depend on a state, and from 32 on they are the simple ones.
        Uint32 i0;
        std::string excitation;
        std::vector<float> history; // the first samples of subframe 1
        float at108 = 0.0f;         // subframe 2's first sample
    };
    // Amplitudes are code values times 8. In the last case the large value is 7 plus two ones, so
    // 9 x 8 = 72; after that sample and a run of 70, only 37 of the 108 are left, and the second
    // run must stop there.
    const sCase cases[] = {
        {"i0 31 codes: 10 is +1", 31, "10" + SpeechCodedZeros(107), {8, 0}},
        {"i0 32 is simple: 10 is -2", 32, "10" + SpeechSimpleZeros(107), {-16, 0}},
        {"simple 11 is +2, 0 is 0", 32, "011" + SpeechSimpleZeros(106), {0, 16, 0}},
        {"coded 01 is -1, 1101 is +2 and moves to state 1, where 010 is -1",
         0,
         "01"
         "1101"
         "010" +
             SpeechCodedZeros(105),
         {-8, 16, -8, 0}},
        {"a large value, then runs of 70 and 63 cut to the 37 left",
         0,
         "11111110"
         "1"
         "1"
         "0"
         "1"
         "1111111" +
             SpeechField(63, 6) + "11111111" + SpeechField(63, 6),
         {72, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cSpeechBits bits = SpeechStream(false);
        // One index sets the mode for the whole frame, so the three other subframes must be
        // written in the same codes as the one under test.
        const sSpeechSubframe silence = c.i0 < 32 ? kCodedSilence : kSimpleSilence;
        sSpeechSubframe marked = silence;
        marked.excitation = "10" + (c.i0 < 32 ? SpeechCodedZeros(107) : SpeechSimpleZeros(107));
        SpeechFrame(bits, SpeechFlatIndexes(c.i0),
                    {silence, sSpeechSubframe{0, 0, 0, c.excitation}, marked, silence});
        const sDecoded decoded = SpeechDecodeOne(bits);
        ASSERT_TRUE(decoded.decoded);
        // The history is read before filtering, so index 31, whose coefficient is not 0, does not
        // disturb these values.
        for (std::size_t i = 0; i < c.history.size(); ++i)
            EXPECT_EQ(decoded.decoder.buffer[i], c.history[i]) << i;
        for (std::size_t i = c.history.size(); i < 108; ++i)
            ASSERT_EQ(decoded.decoder.buffer[i], 0.0f) << i;
        EXPECT_EQ(decoded.decoder.buffer[108], c.i0 < 32 ? 8.0f : -16.0f)
            << "the next subframe's fields follow the cut run";
    }
}

// With reduced bandwidth a subframe codes only 54 samples, after two flag bits. The first bit
// gives the offset, even or odd positions. The second tells whether the positions between stay 0,
// with the amplitude whole, or are interpolated, with the amplitude halved from 8 to 4.
TEST(SpeechDecoder, ReducedBandwidthInterpolatesTheOtherHalf)
{
    for (const bool zero : {false, true})
    {
        SCOPED_TRACE(zero);
        cSpeechBits bits = SpeechStream(true);
        const sSpeechSubframe silence{0, 0, 0, "00" + SpeechCodedZeros(54)};
        // Offset 0: the value at 0, the interpolated ones at the odd positions.
        const sSpeechSubframe one{
            0, 0, 0, std::string("0") + (zero ? "1" : "0") + "10" + SpeechCodedZeros(53)};
        SpeechFrame(bits, SpeechFlatIndexes(0), {silence, one, silence, silence});
        const sDecoded decoded = SpeechDecodeOne(bits);
        ASSERT_TRUE(decoded.decoded);
        const float* h = decoded.decoder.buffer;
        if (zero)
        {
            EXPECT_EQ(h[0], 8.0f) << "nothing interpolated, the amplitude whole";
            EXPECT_EQ(h[1], 0.0f);
            continue;
        }
        EXPECT_EQ(h[0], 4.0f) << "the amplitude halved";
        // Each position between is a weighted sum of coded neighbours. With a single nonzero one,
        // the weights appear directly at distances 1, 3 and 5, and at 7 there is nothing more.
        EXPECT_FLOAT_EQ(h[1], 4.0f * 0.597385943f);
        EXPECT_EQ(h[2], 0.0f);
        EXPECT_FLOAT_EQ(h[3], 4.0f * -0.114591561f);
        EXPECT_FLOAT_EQ(h[5], 4.0f * 0.018032679f);
        EXPECT_EQ(h[7], 0.0f);
    }
    cSpeechBits bits = SpeechStream(true);
    // Both flags are set: the values go to the odd positions and the even ones stay 0, so the
    // sample 8 moves to position 1.
    const sSpeechSubframe odd{0, 0, 0,
                              "11"
                              "10" +
                                  SpeechCodedZeros(53)};
    SpeechFrame(bits, SpeechFlatIndexes(0), {odd, odd, odd, odd});
    const sDecoded decoded = SpeechDecodeOne(bits);
    ASSERT_TRUE(decoded.decoded);
    EXPECT_EQ(decoded.decoder.buffer[0], 0.0f);
    EXPECT_EQ(decoded.decoder.buffer[1], 8.0f) << "offset 1";
}

// With every coefficient 0 the synthesis passes the excitation through, rounded.
TEST(SpeechDecoder, PitchRepeatsEarlierSamplesAndFindsNothingBeforeTheHistory)
{
    const sSpeechSubframe one{0, 0, 0, "10" + SpeechCodedZeros(107)};
    cSpeechBits bits = SpeechStream(false);
    // Lag 0 and gain 15/15: subframe 2 repeats subframe 1; lag 9 shifts subframe 3 by 9.
    SpeechFrame(
        bits, SpeechFlatIndexes(0),
        {kCodedSilence, one, {0, 15, 0, SpeechCodedZeros(108)}, {9, 15, 0, SpeechCodedZeros(108)}});
    // Lag 255 reaches 39 samples before the history.
    SpeechFrame(bits, SpeechFlatIndexes(0),
                {{255, 15, 0, SpeechCodedZeros(108)}, kCodedSilence, kCodedSilence, kCodedSilence});
    const std::string& bytes = bits.Bytes();
    SndSpeechDecoder decoder;
    ASSERT_TRUE(SndSpeechStart(decoder, reinterpret_cast<const Uint8*>(bytes.data()),
                               Uint32(bytes.size())));
    ASSERT_TRUE(SndSpeechDecodeFrame(decoder));
    const float* frame = SndSpeechFrame(decoder);
    EXPECT_EQ(frame[108], 8.0f);
    EXPECT_EQ(frame[216], 8.0f);
    EXPECT_EQ(frame[324], 0.0f);
    EXPECT_EQ(frame[324 + 9], 8.0f);
    ASSERT_TRUE(SndSpeechDecodeFrame(decoder));
    // Fetched again, because the frame's samples are to be read only after the second decode.
    frame = SndSpeechFrame(decoder);
    for (Uint32 i = 0; i < 39; ++i)
        ASSERT_EQ(frame[i], 0.0f) << i;
    EXPECT_EQ(frame[39], 8.0f) << "the history's first sample, the old frame's 108th";
    EXPECT_FALSE(SndSpeechDecodeFrame(decoder)) << "the data has ended";
}

// The first coefficient moves to its target in four steps; each output feeds back through it.
TEST(SpeechDecoder, SynthesisFiltersTheExcitationAndRoundsItsOutputs)
{
    std::vector<Uint32> indexes = SpeechFlatIndexes(0);
    // Index 1 is still below the threshold, so the excitation stays in the state-dependent codes
    // that the subframes are written in.
    indexes[0] = 1; // -0.996775985 in four steps
    cSpeechBits bits = SpeechStream(false);
    const sSpeechSubframe first{0, 0, 0, "10" + SpeechCodedZeros(107)};
    SpeechFrame(bits, indexes, {first, kCodedSilence, kCodedSilence, kCodedSilence});
    const sDecoded decoded = SpeechDecodeOne(bits);
    ASSERT_TRUE(decoded.decoded);
    const float* frame = SndSpeechFrame(decoded.decoder);
    // Step 1: rc = -0.996775985 / 4 = -0.24919, lpc[0] = +0.24919: 8, 1.99, 0.50, 0.12.
    EXPECT_EQ(frame[0], 8.0f);
    EXPECT_EQ(frame[1], 2.0f);
    EXPECT_EQ(frame[2], 0.0f) << "0.4968 rounds down";
    // The target is reached by adding four quarter steps in float, so it may miss the table value
    // by a rounding error.
    EXPECT_NEAR(decoded.decoder.rc[0], -0.996775985f, 1e-6f) << "the target after four steps";
}
