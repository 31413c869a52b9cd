/*
 * Runs the stages of the Layer III decoder one at a time and compares their output with values
 * worked out from the format's formulas. Most tests set up a zeroed long-block granule in a probe,
 * change the few fields under test and call a single stage on a 576-line spectrum. The synthesis
 * tests open a probe on a fixture frame instead, then feed subband samples straight to the
 * fixed-point or float form. gMpegUseMMX is shared by the whole process: the synthesis test
 * changes it and puts it back, and the last test expects it to be 1.
 */
#include "audio/engine/mpeg/MpegSynthesis.h"
#include "tests/audio/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One requantised line of a long-block granule at the given gain.
float MpegRequantiseOne(Uint32 globalGain, Sint32 value, Uint8 scaleFactor = 0, Uint32 scale = 0)
{
    cMpegProbe probe;
    probe.LongGranule(globalGain);
    probe.mGranules[0][0].scalefacScale = scale;
    probe.mScaleFactors[0].longBands[0] = scaleFactor;
    Sint32 spectrum[576] = {value};
    float out[576];
    probe.Requantize(out, 0, 0, spectrum);
    return out[0];
}
} // namespace

TEST(MpegStagesTest, RequantisationFollowsGainAndScaleFactor)
{
    struct sCase
    {
        Uint32 gain;
        Sint32 value;
        Uint8 scaleFactor;
        Uint32 scale;
        double expected;
    };
    // The expected value is sign(v) * |v|^(4/3) * 2^((gain - 210) / 4) * 2^(-scaleFactor * (1 +
    // scale) / 2). Gain 214 gives 2^1 = 2, and -8 gives -16. Scale factor 2 gives 2^-1 = 0.5, or
    // 2^-2 = 0.25 with the coarser scale.
    const sCase cases[] = {
        {210, 1, 0, 0, 1.0},
        {214, 1, 0, 0, 2.0},
        {210, -8, 0, 0, -16.0},
        {210, 1, 2, 0, 0.5},
        {210, 1, 2, 1, 0.25},
        // Past the power table: 13 linbits reach 15 + 8191.
        {210, 8206, 0, 0, std::pow(8206.0, 4.0 / 3.0)},
        {210, -8191, 0, 0, -std::pow(8191.0, 4.0 / 3.0)},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gain << " " << c.value << " " << int(c.scaleFactor));
        // The tolerance is relative because the results run from 0.25 to above 160000, and a float
        // carries only about seven digits.
        EXPECT_NEAR(MpegRequantiseOne(c.gain, c.value, c.scaleFactor, c.scale), c.expected,
                    std::abs(c.expected) * 1e-6);
    }
}

TEST(MpegStagesTest, StereoModesTreatTheLinesAsTheModeSays)
{
    struct sCase
    {
        const char* name;
        Uint8 mode;
        Uint8 extension;
        Uint8 lowSampling;
        Uint8 position;
        float left;
        float right;
        Uint32 compress = 0;
    };
    // Line 0 carries 1 and -0.5 in both channels; the lines from band 10 on only in the first,
    // with the second channel's scale factor of band 10 as the intensity position.
    const float r6 = 1e11f;
    // One step of the finer MPEG-2 intensity scale; the coarser step is its square. Odd positions
    // attenuate the left channel by (position + 1) / 2 steps, even ones the right by position / 2.
    // Position 3 therefore gives 3 * io * io on the left, about 2.12, and 3 * 0.5 on the coarse
    // scale.
    const double io = std::pow(2.0, -0.25);
    // MPEG-1 intensity splits a line by the ratio tan(position * pi / 12). Position 2 has ratio
    // 0.577, so 3 becomes about 1.10 and 1.90. Position 6 has an infinite tangent, for which r6
    // stands in: the right side is then about 3e-11, not exactly zero. Position 7 means no
    // intensity coding, so the line stays as it is or goes through mid/side. The first case shows
    // that the extension bits count only in mode 1.
    const sCase cases[] = {
        {"stereo", 0, 3, 0, 2, 3.0f, 0.0f},
        {"mid/side", 1, 2, 0, 2, 3.0f * 0.70710677f, 3.0f * 0.70710677f},
        {"intensity, position 2", 1, 1, 0, 2,
         float(3 * std::tan(M_PI / 6) / (1 + std::tan(M_PI / 6))),
         float(3 / (1 + std::tan(M_PI / 6)))},
        {"intensity, position 6", 1, 1, 0, 6, 3 * r6 / (1 + r6), 3 / (1 + r6)},
        {"intensity, position 7", 1, 1, 0, 7, 3.0f, 0.0f},
        {"intensity and mid/side, position 7", 1, 3, 0, 7, 3.0f * 0.70710677f, 3.0f * 0.70710677f},
        {"MPEG-2 intensity, position 3", 1, 1, 1, 3, float(3 * io * io), 3.0f},
        {"MPEG-2 intensity, position 4", 1, 1, 1, 4, 3.0f, float(3 * io * io)},
        {"MPEG-2 intensity, position 7", 1, 1, 1, 7, 3.0f, 0.0f},
        // The second channel's lowest scalefac_compress bit chooses the finer or coarser scale.
        {"MPEG-2 intensity, coarse scale", 1, 1, 1, 3, 3 * 0.5f, 3.0f, 1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cMpegProbe probe;
        probe.LongGranule();
        probe.mChannels = 2;
        probe.mMode = c.mode;
        probe.mModeExtension = c.extension;
        probe.mLowSampling = c.lowSampling;
        probe.mScaleFactors[1].longBands[10] = c.position;
        probe.mGranules[1][0].scalefacCompress = c.compress;
        // The first channel gets the opposite low bit, so taking the scale from the wrong channel
        // would fail the case.
        probe.mGranules[0][0].scalefacCompress = 1 - c.compress;
        float in[2][576] = {};
        float out[2][576];
        in[0][0] = 1.0f;
        in[1][0] = -0.5f;
        const int line = kMpegBandLong[3][10] + 1;
        in[0][line] = 3.0f;
        probe.Stereo(0, in, out);
        EXPECT_FLOAT_EQ(out[0][line], c.left);
        EXPECT_FLOAT_EQ(out[1][line], c.right);
        // Below the second channel's highest nonzero band no line is intensity coded.
        const bool midSide = c.mode == 1 && (c.extension & 2);
        // Mid/side turns 1 and -0.5 into (1 - 0.5) / sqrt(2) and (1 + 0.5) / sqrt(2), about 0.354
        // and 1.061.
        EXPECT_FLOAT_EQ(out[0][0], midSide ? 0.5f * 0.70710677f : 1.0f);
        EXPECT_FLOAT_EQ(out[1][0], midSide ? 1.5f * 0.70710677f : -0.5f);
    }
    // With one channel the lines must pass through unchanged, negative values included.
    cMpegProbe mono;
    mono.LongGranule();
    mono.mChannels = 1;
    mono.mMode = 3;
    float in[2][576] = {};
    float out[2][576] = {};
    for (int i = 0; i < 576; ++i)
        in[0][i] = float(i) - 200;
    mono.Stereo(0, in, out);
    EXPECT_TRUE(std::equal(in[0], in[0] + 576, out[0]));
}

TEST(MpegStagesTest, AliasReductionCrossesTheBoundariesTheBlockKindAllows)
{
    struct sCase
    {
        const char* name;
        Uint32 blockType;
        Uint32 mixed;
        int boundaries;
    };
    // 32 subbands have 31 inner boundaries. A mixed block has only its first two subbands long,
    // which leaves the one boundary between them; a pure short block has none.
    const sCase cases[] = {
        {"long", 0, 0, 31}, {"start", 1, 0, 31}, {"mixed", 2, 1, 1}, {"short", 2, 0, 0}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cMpegProbe probe;
        probe.LongGranule();
        probe.mGranules[0][0].windowSwitching = c.blockType != 0;
        probe.mGranules[0][0].blockType = c.blockType;
        probe.mGranules[0][0].mixedBlock = c.mixed;
        float spectrum[576];
        // On equal lines a butterfly moves both of its outputs away from 1, so a line still at
        // exactly 1 was not processed.
        std::fill(spectrum, spectrum + 576, 1.0f);
        probe.Antialias(0, 0, spectrum);
        for (int boundary = 1; boundary < 32; ++boundary)
        {
            const bool crossed =
                spectrum[18 * boundary] != 1.0f && spectrum[18 * boundary - 1] != 1.0f;
            EXPECT_EQ(crossed, boundary <= c.boundaries) << boundary;
        }
        // Lines 8 away from a boundary are never touched.
        EXPECT_EQ(spectrum[9], 1.0f);
    }
}

TEST(MpegStagesTest, MixedBlocksTransformTheirFirstTwoSubbandsAsLongBlocks)
{
    float input[576];
    // Neighbouring lines differ, so a line sent to the wrong window or subband changes the result.
    for (int i = 0; i < 576; ++i)
        input[i] = std::sin(i * 0.37f);
    // Returns 1152 values: the 576 outputs of the granule, then the 576 that its overlap adds to a
    // silent one. A new probe for each run keeps the overlap of one block kind out of the next.
    auto run = [&](Uint32 blockType, Uint32 mixed)
    {
        cMpegProbe probe;
        probe.LongGranule();
        probe.mGranules[0][0].windowSwitching = blockType != 0;
        probe.mGranules[0][0].blockType = blockType;
        probe.mGranules[0][0].mixedBlock = mixed;
        std::vector<float> spectrum(input, input + 576);
        probe.Hybrid(0, 0, spectrum.data());
        // A silent second granule shows the overlap that the first left.
        std::vector<float> next(576, 0.0f);
        probe.Hybrid(0, 0, next.data());
        spectrum.insert(spectrum.end(), next.begin(), next.end());
        return spectrum;
    };
    const std::vector<float> mixed = run(2, 1);
    const std::vector<float> longBlocks = run(0, 0);
    const std::vector<float> shortBlocks = run(2, 0);
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 576; ++i)
        {
            // The first 36 outputs are the two long subbands of 18. The same split must hold for
            // the overlap half.
            const std::vector<float>& expected = i < 36 ? longBlocks : shortBlocks;
            ASSERT_FLOAT_EQ(mixed[576 * half + i], expected[576 * half + i]) << half << " " << i;
        }
    // Short windows leave the first six outputs of every subband to the overlap.
    for (int sb = 2; sb < 32; ++sb)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(shortBlocks[18 * sb + i], 0.0f);
}

TEST(MpegStagesTest, HuffmanDecodingKeepsToTheSpectrumAndItsBits)
{
    // Table 16 has one linbit: 15 + 1 is 16.
    const std::string sixteenAndMinusOne = MpegCodeOf(16, 0xf1) + "1" + "0" + "1";
    const std::string zeroPair = MpegCodeOf(1, 0x00);
    // The top bit of a quadruple symbol stands for the first of its four lines, so 0x8 with sign
    // bit 1 decodes to -1, 0, 0, 0.
    const std::string quadOne = MpegCodeOf(32, 0x8) + "1";
    struct sCase
    {
        const char* name;
        Uint32 bigValues;
        Uint32 table;
        Uint32 region0;
        Uint32 region1;
        std::string bits;
        Uint32 length;
        Uint16 nonzero;
        std::vector<Sint32> expected;
    };
    std::string manyZeros;
    for (int i = 0; i < 400; ++i)
        manyZeros += zeroPair;
    // In the overrun case the length is one bit short, so the sign of the second quadruple lies
    // past the end and the whole quadruple must go. In the last case 400 pairs would fill 800
    // lines; decoding has to stop at 288 pairs, the size of the spectrum.
    const sCase cases[] = {
        {"linbits and signs",
         1,
         16,
         15,
         7,
         sixteenAndMinusOne,
         Uint32(sixteenAndMinusOne.size()),
         2,
         {16, -1}},
        {"count1 only",
         0,
         1,
         0,
         0,
         quadOne + quadOne,
         Uint32(2 * quadOne.size()),
         8,
         {-1, 0, 0, 0, -1, 0, 0, 0}},
        {"overrun drops the last quadruple",
         0,
         1,
         0,
         0,
         quadOne + quadOne,
         Uint32(2 * quadOne.size() - 1),
         4,
         {-1, 0, 0, 0, 0, 0, 0, 0}},
        {"big_values past 288", 400, 1, 15, 7, manyZeros, 576, 576, {0, 0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cMpegProbe probe;
        probe.LongGranule();
        auto& info = probe.mGranules[0][0];
        info.bigValues = c.bigValues;
        // The same table in each region, so the region borders do not affect these cases.
        info.tableSelect[0] = info.tableSelect[1] = info.tableSelect[2] = c.table;
        info.region0Count = c.region0;
        info.region1Count = c.region1;
        info.part23Length = c.length;
        probe.PutBits(c.bits);
        Sint32 spectrum[576];
        // The filler 99 shows that the decoder itself clears the lines above its last nonzero one.
        std::fill(spectrum, spectrum + 576, 99);
        probe.DecodeHuffman(0, 0, spectrum, 0);
        EXPECT_EQ(probe.mNonzero[0], c.nonzero);
        // The reader must stand at the end of the part whatever was decoded. In the overrun case
        // this means going back a bit, or later data would be read out of step.
        EXPECT_EQ(probe.BitPosition(), c.length);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(spectrum[i], c.expected[i]) << i;
        EXPECT_TRUE(
            std::all_of(spectrum + c.nonzero, spectrum + 576, [](Sint32 v) { return v == 0; }));
    }
}

TEST(MpegStagesTest, TheFixedPointTablesFollowTheirFormulas)
{
    const auto& dct = MpegDctCoefficients();
    // O[0][0] = cos(pi / 64), E[1][15] = cos(31 pi / 32) truncated after adding a half,
    // E[8][0] = cos(pi / 4), E[0][n] = 1.
    EXPECT_EQ(dct[0][0][0], 16364);
    // cos(31 pi / 32) * 16384 is about -16305.1; adding 0.5 and truncating toward zero gives
    // -16304, where rounding to nearest would give -16305.
    EXPECT_EQ(dct[1][1][15], -16304);
    EXPECT_EQ(dct[1][8][0], 11585);
    EXPECT_EQ(dct[1][0][7], 16384);
    // The window's largest coefficient, D[256], in both scales.
    EXPECT_EQ(MpegWindowD(256), 75038);
    // 75038 is the coefficient times 65536. A quarter of it is 18759.5, truncated to 18759, which
    // fits a Sint16; half of it, 37519, does not.
    EXPECT_EQ(MpegWindowD(256) / 4, 18759);
    EXPECT_EQ(MpegWindowD(256) / 2, 37519);
    // Entries i and 512 - i mirror each other: the pair 1 and 511 differs in sign, the pair 64 and
    // 448 does not.
    EXPECT_EQ(MpegWindowD(511), -MpegWindowD(1));
    EXPECT_EQ(MpegWindowD(448), MpegWindowD(64));
}

TEST(MpegStagesTest, TheFirstSlotAfterOpenWritesColumnsZeroAndOne)
{
    const std::vector<Uint8> frame = MpegReadFixture("joint.mp3");
    cMpegProbe probe;
    ASSERT_EQ(probe.Open(frame.data(), 0), 0);
    EXPECT_EQ(probe.GetRingPosition(), 1);
    // 16384 is 1.0 in the fixed-point input, so the ring receives the table values unscaled.
    Sint16 impulse[64] = {16384};
    // No output buffer is passed; the test looks only at what the slot leaves in the ring.
    probe.SynthesisMMX(nullptr, impulse);
    EXPECT_EQ(probe.GetRingPosition(), 0);
    const auto& dct = MpegDctCoefficients();
    // An impulse in subband 0 has X[2r] = E[r][0] and X[2r + 1] = O[r][0].
    auto x = [&](int k) { return k % 2 == 0 ? dct[1][k / 2][0] : dct[0][k / 2][0]; };
    const auto& ring = probe.mSynthesis.fixedRing[0];
    // The 32 matrix outputs are spread over two halves: the first takes X[16] down to X[0] in
    // column 0, the second X[16] up to X[31] in column 1.
    for (int j = 0; j <= 16; ++j)
        EXPECT_EQ(ring[0][j][0], x(16 - j)) << j;
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(ring[1][j][1], x(16 + j)) << j;
    // The row after X[31] would be X[32], a cosine of an odd multiple of pi / 2 and so zero.
    EXPECT_EQ(ring[1][16][1], 0);
    EXPECT_EQ(ring[0][0][1], 0);
}

TEST(MpegStagesTest, SynthesisWritesSilenceSaturatesAndInterleaves)
{
    const std::vector<Uint8> stereoFrame = MpegReadFixture("joint.mp3");
    const std::vector<Uint8> monoFrame = MpegReadFixture("mono.mp3");
    for (const bool fixed : {true, false})
    {
        SCOPED_TRACE(fixed ? "fixed point" : "floating point");
        const Uint32 saved = gMpegUseMMX;
        gMpegUseMMX = fixed;
        cMpegProbe stereo, mono;
        ASSERT_EQ(stereo.Open(stereoFrame.data(), 0), 0);
        ASSERT_EQ(mono.Open(monoFrame.data(), 0), 0);
        auto slot = [&](cMpegProbe& probe, float left, float right, Sint16* out)
        {
            Sint16 fixedIn[64];
            float floatIn[64];
            for (int i = 0; i < 64; ++i)
            {
                // Entries 0 to 31 are the left channel's subbands, 32 to 63 the right's. The left
                // ones vary so that several subbands take part.
                const float value = i < 32 ? left * (i % 3 == 0 ? 1 : -0.5f) : right;
                floatIn[i] = value;
                // A Sint16 at this scale reaches just under 2.0: the loudest value, 1.9, becomes
                // 31129 and is not clipped on input.
                fixedIn[i] = Sint16(std::clamp(value * 16384.0f, -32768.0f, 32767.0f));
            }
            if (fixed)
                probe.SynthesisMMX(out, fixedIn);
            else
                probe.SynthesisFloat(out, floatIn);
        };
        // The extra last element is a guard that shows a write past the 64 stereo values.
        Sint16 stereoOut[65], monoOut[65];
        // Silence after silence is silence.
        for (int s = 0; s < 16; ++s)
        {
            std::fill(stereoOut, stereoOut + 65, Sint16(7));
            slot(stereo, 0, 0, stereoOut);
        }
        EXPECT_TRUE(std::all_of(stereoOut, stereoOut + 64, [](Sint16 v) { return v == 0; }));
        EXPECT_EQ(stereoOut[64], 7);
        // The same left channel: mono writes 32 values in a row, stereo every second one.
        Sint16 lo = 0, hi = 0;
        for (int s = 0; s < 20; ++s)
        {
            // Changing sign from slot to slot drives the output past both ends of the 16-bit
            // range.
            const float loud = s % 2 ? 1.9f : -1.9f;
            std::fill(monoOut, monoOut + 65, Sint16(7));
            slot(stereo, loud, 0.25f, stereoOut);
            slot(mono, loud, 0, monoOut);
            for (int j = 0; j < 32; ++j)
            {
                // Equality also shows that the constant right channel does not leak into the left.
                ASSERT_EQ(stereoOut[2 * j], monoOut[j]) << s << " " << j;
                lo = std::min(lo, monoOut[j]);
                hi = std::max(hi, monoOut[j]);
            }
            EXPECT_EQ(monoOut[32], 7) << "mono writes one value per sample";
        }
        // Reaching both limits exactly shows that sums are clamped instead of wrapping round.
        EXPECT_EQ(lo, -32768);
        EXPECT_EQ(hi, 32767);
        gMpegUseMMX = saved;
    }
}

TEST(MpegStagesTest, GranuleOneKeepsTheScaleFactorGroupsItsFlagsSelect)
{
    cMpegProbe probe;
    probe.LongGranule();
    // scalefac_compress 15: four bits for bands 0..10, three for 11..20.
    probe.mGranules[0][1].scalefacCompress = 15;
    // The fives stand for the factors granule 0 left behind; a band that keeps its 5 was not read
    // again.
    for (int band = 0; band < 21; ++band)
        probe.mScaleFactors[0].longBands[band] = 5;
    probe.mScfsi[0][0] = 1;
    probe.mScfsi[0][2] = 1;
    // Groups 1 (bands 6..10) and 3 (bands 16..20) are read: all ones.
    probe.PutBits(std::string(5 * 4 + 5 * 3, '1'));
    probe.ReadScaleFactors(0, 1);
    // Five bands of 4 bits and five of 3 make 35; the kept groups must consume no bits.
    EXPECT_EQ(probe.BitPosition(), 35u);
    for (int band = 0; band < 21; ++band)
    {
        const bool kept = band < 6 || (band >= 11 && band < 16);
        EXPECT_EQ(probe.mScaleFactors[0].longBands[band], kept ? 5 : band < 11 ? 15 : 7) << band;
    }
    // Band 21 has no scale factor in the stream and has to stay zero.
    EXPECT_EQ(probe.mScaleFactors[0].longBands[21], 0);
}

TEST(MpegStagesTest, TheGameRunsTheFixedPointForm)
{
    // Every x86_64 processor has MMX.
    EXPECT_EQ(MpegDetectMMX(), 1);
    EXPECT_EQ(gMpegUseMMX, 1u);
}
