/*
 * Checks the sound engine's processing stages one by one: decoders, resampler, filters, time
 * stretch, chain links and the conversion to 16-bit output. Samples are pulled: a test calls a
 * stage's process, and the stage asks the one linked at its next for input, here usually a list
 * source that counts requests. SetUp lays the engine's heap and then registers the decoders, so
 * stages can be made only after it. Chains are released at the end, and most tests then compare
 * the heap's block count with the baseline. Global settings and sample slots outlive a test and
 * are put back by hand.
 */
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineStages.h"
#include "tests/audio/SoundEngineStageFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Adds registered decoders to the heap fixture, and a way to pull from a decoder directly, without
// a chain around it.
class SoundEngineStageTest : public SoundEngineStageHeapTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it gives the engine its heap and takes the baseline.
        // Registration follows the baseline, so ExpectHeapEmpty can hold only if registering
        // leaves no block behind.
        SoundEngineStageHeapTest::SetUp();
        SoundEngineRegisterDecoders();
    }
    void TearDown() override
    {
        // The test of linear against cubic leaves 50 in the global configuration. Without this
        // reset, the tests after it would run with whatever interpolation the last one chose.
        gSoundEngine.config.resamplerQuality = 25;
        SoundEngineStageHeapTest::TearDown();
    }

    // Pulls count samples straight from a decoder; answers its result.
    static Sint32 Pull(SndStage* stage, Sint32 count, std::vector<float>& out)
    {
        // At least one element keeps data() usable for a count of 0. The odd fill value shows up
        // in a comparison if the decoder claims a sample it never wrote, and assigning anew drops
        // the previous pull's samples.
        out.assign(std::max(count, 1), -12345.0f);
        // A decoder sits at the end of the chain and has no stage to ask, so the scratch pointer
        // is null here.
        return stage->process(stage, count, nullptr, out.data(), 0);
    }

    // Lays the samples out as raw bytes in the host's byte order, two per sample, which is the
    // form the decoder parameters take.
    static std::vector<Uint8> Samples16(const std::vector<Sint16>& values)
    {
        std::vector<Uint8> data(values.size() * 2);
        std::memcpy(data.data(), values.data(), data.size());
        return data;
    }

    // Makes a decoder and stores its position reader in mPosition. The length counts samples, not
    // bytes: 84 samples of 4-bit data take three frames of 15 bytes. A loopStart of -1 means no
    // loop, and loopEnd is the last sample inside the loop. Only the pointer to the data is
    // passed, so callers keep the vector alive until the stage is released.
    SndStage* Decoder(Uint8 codec, const std::vector<Uint8>& data, Uint32 length,
                      Sint32 loopStart = -1, Sint32 loopEnd = -1)
    {
        SndDecoderParams params;
        params.data = data.data();
        params.length = length;
        params.loopStart = loopStart;
        params.loopEnd = loopEnd;
        params.codec = codec;
        return SoundEngineCreateDecoder(params, &mPosition);
    }

    // Filled in by the last Decoder call and valid for that decoder only; it stays null when no
    // stage could be made.
    tSndStagePosition mPosition = nullptr;
};

// A 4-bit frame: the header, then 28 nibbles, high nibble of each byte first.
std::vector<Uint8> ADPCMFrame(Uint8 header, const std::vector<Uint8>& nibbles)
{
    // One header byte and 14 bytes of two nibbles make 15. The zero fill matters twice: nibbles
    // not given decode as 0, and the loop below merges halves with an or.
    std::vector<Uint8> frame(15, 0);
    frame[0] = header;
    // Even indexes go to the high half: nibbles 1, 2 give the byte 0x12. Anything past the 28th
    // nibble is dropped rather than written beyond the frame.
    for (std::size_t i = 0; i < nibbles.size() && i < 28; ++i)
        frame[1 + i / 2] |= static_cast<Uint8>((nibbles[i] & 0x0F) << ((i & 1) ? 0 : 4));
    return frame;
}

// 0, 1, .. 15, 0, 1, .. 11: every nibble value in one frame.
std::vector<Uint8> SndRampNibbles()
{
    // Nibbles are signed when decoded, so 8 to 15 in this ramp come out as -8 to -1.
    std::vector<Uint8> nibbles(28);
    for (Uint8 i = 0; i < 28; ++i)
        nibbles[i] = i % 16;
    return nibbles;
}

std::vector<Uint8> Joined(const std::vector<std::vector<Uint8>>& frames)
{
    std::vector<Uint8> all;
    for (const auto& frame : frames)
        all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

} // namespace

TEST_F(SoundEngineStageTest, TheTableGivesEachCodecItsBaseAndVariant)
{
    // In these rows a codec's looping variant lies one slot after its base and the stream-fed one
    // two after: codec 10 has 6, 7 and 8. Codecs 7 and 8 share the base 3. Having a slot does not
    // imply having a decoder, and an unknown codec such as 3 gets -1, for which the decoder query
    // must answer false.
    struct
    {
        Uint8 codec;
        bool looping, streamFed;
        Sint32 slot;
        bool decoder;
    } cases[] = {
        {9, false, false, 0, true},    {9, true, false, 1, true},     {8, false, false, 3, true},
        {7, true, false, 4, true},     {8, false, true, 5, false},    {10, false, false, 6, true},
        {10, true, false, 7, true},    {10, false, true, 8, false},   {4, false, false, 9, true},
        {4, false, true, 11, false},   {14, false, false, 12, false}, {15, true, false, 16, false},
        {16, false, false, 18, false}, {64, false, false, 21, false}, {20, true, false, 25, false},
        {3, false, false, -1, false},
    };
    for (const auto& c : cases)
    {
        // The codec is cast for the message because a Uint8 would print as a character.
        EXPECT_EQ(SoundEngineDecoderSlot(c.codec, c.looping, c.streamFed), c.slot) << int(c.codec);
        EXPECT_EQ(SoundEngineHasDecoder(c.slot), c.decoder) << int(c.codec);
    }
    // A codec without a decoder gives no stage at all.
    const std::vector<Uint8> data(64, 0);
    // Codec 14 has slot 12 but no decoder behind it. The creator must then return null, leave the
    // position reader untouched and keep no heap block.
    EXPECT_EQ(Decoder(14, data, 10), nullptr);
    EXPECT_EQ(mPosition, nullptr);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, OneShotPCMFillsTheLastRequestWithZerosThenEnds)
{
    std::vector<Sint16> values(100);
    // The values run from -15000 to 14700, all different from their neighbours, so a skipped or
    // repeated sample is noticed.
    for (Sint16 i = 0; i < 100; ++i)
        values[i] = static_cast<Sint16>(i * 300 - 15000);
    const std::vector<Uint8> data = Samples16(values);
    SndStage* decoder = Decoder(8, data, 100);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->order, kSndOrderDecoder);
    std::vector<float> out;
    // The answer is the full 256 although only 100 samples exist: the decoder pads the other 156
    // with zeros. The end is reported by the next request, not by a short count.
    ASSERT_EQ(Pull(decoder, 256, out), 256);
    for (Sint32 i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], i < 100 ? values[i] : 0.0f) << i;
    // The position counts samples of the source and stops at 100; the padding does not move it.
    EXPECT_EQ(mPosition(decoder), 100);
    EXPECT_EQ(Pull(decoder, 256, out), -1);
    SoundEngineReleaseChain(decoder);

    // 8-bit samples are signed bytes at 256 times their value; a request ending on the last
    // sample ends on the next.
    const std::vector<Uint8> bytes = {0x7F, 0x80, 0x01, 0xFF};
    decoder = Decoder(9, bytes, 4);
    ASSERT_EQ(Pull(decoder, 4, out), 4);
    EXPECT_EQ(out[0], 127 * 256.0f);
    // 0x80 is the most negative byte, -128, and gives -32768. Read as unsigned it would come out
    // positive.
    EXPECT_EQ(out[1], -128 * 256.0f);
    EXPECT_EQ(out[2], 256.0f);
    EXPECT_EQ(out[3], -256.0f);
    EXPECT_EQ(Pull(decoder, 1, out), -1);
    SoundEngineReleaseChain(decoder);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, LoopingPCMRepeatsItsLoopForEver)
{
    std::vector<Sint16> values(30);
    for (Sint16 i = 0; i < 30; ++i)
        values[i] = i;
    const std::vector<Uint8> data = Samples16(values);
    // The loop covers samples 10 to 19 with both ends included, a period of 10. Samples 20 to 29
    // lie behind the loop end and must never be heard.
    SndStage* decoder = Decoder(7, data, 30, 10, 19);
    std::vector<float> out;
    // Requests of odd sizes cross the loop end anywhere.
    std::vector<float> heard;
    // The first two sizes add up to 20, so the request for a single sample starts exactly on the
    // wrap. The last one, of 50, runs through five whole loops in one call.
    for (Sint32 size : {7, 13, 1, 29, 50})
    {
        ASSERT_EQ(Pull(decoder, size, out), size);
        heard.insert(heard.end(), out.begin(), out.begin() + size);
    }
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        // The first 20 samples play straight through, then the loop repeats: index 20 gives 10,
        // index 29 gives 19 and index 30 gives 10 again.
        const float expected = i < 20 ? float(i) : float(10 + (i - 20) % 10);
        ASSERT_EQ(heard[i], expected) << i;
    }
    SoundEngineReleaseChain(decoder);
}

TEST_F(SoundEngineStageTest, ADPCMFramesPredictFromTheirUnroundedHistory)
{
    // The caller owns the two history values and passes them from frame to frame; the decoder
    // reads and updates them in place.
    float history[2] = {};
    float out[28];
    // Filter 0, shift 12: the nibbles as they stand.
    SoundEngineDecodeADPCMFrame(ADPCMFrame(0x0C, {1, 2, 0xF, 8}).data(), history, out);
    // The header's high nibble picks the filter and its low nibble the shift. At shift 12 a nibble
    // counts as itself, at shift 0 as 4096 times itself; 0xF is -1 and 8 is -8.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], -1.0f);
    EXPECT_EQ(out[3], -8.0f);
    // Filter 1, shift 0, after a sample of 4096: 0.9375 of it.
    std::vector<Uint8> nibbles(28, 0);
    // Only the last nibble is set, so the frame ends on 4096 and that sample is the newest history
    // when the next frame begins.
    nibbles[27] = 1;
    history[0] = history[1] = 0.0f;
    SoundEngineDecodeADPCMFrame(ADPCMFrame(0x00, nibbles).data(), history, out);
    EXPECT_EQ(out[27], 4096.0f);
    SoundEngineDecodeADPCMFrame(ADPCMFrame(0x10, {0}).data(), history, out);
    // 4096 * 0.9375 = 3840, with a nibble of 0 adding nothing.
    EXPECT_EQ(out[0], 3840.0f);
    // Shifts of 13 and more add nothing; a history of 1 decays as a float across frames.
    history[0] = 1.0f, history[1] = 0.0f;
    SoundEngineDecodeADPCMFrame(ADPCMFrame(0x1D, {7, 7, 7}).data(), history, out);
    SoundEngineDecodeADPCMFrame(ADPCMFrame(0x1F, {}).data(), history, out);
    // Two frames of 28 samples multiply the 1 by 0.9375 56 times, about 0.027. A history rounded
    // to whole samples would end on 0 or 1 instead.
    EXPECT_NEAR(out[27], std::pow(0.9375, 56), 1e-6);

    // The reader: two frames' samples through requests of any size, then zeros and the end.
    const std::vector<Uint8> data =
        Joined({ADPCMFrame(0x0C, SndRampNibbles()), ADPCMFrame(0x0C, SndRampNibbles())});
    // The two frames hold 56 samples but the length is 50, so the last six nibbles must not be
    // heard.
    SndStage* decoder = Decoder(10, data, 50);
    std::vector<float> all;
    std::vector<float> part;
    // The request for 30 crosses the frame border at sample 28. The one for 40 starts at 35 and
    // gets 15 real samples and 25 zeros.
    for (Sint32 size : {5, 30, 40})
    {
        ASSERT_EQ(Pull(decoder, size, part), size);
        all.insert(all.end(), part.begin(), part.begin() + size);
    }
    for (Sint32 i = 0; i < 75; ++i)
    {
        // The nibble ramp starts again with each frame, and its upper half is negative: sample 10
        // is 10 - 16 = -6, sample 28 is 0.
        const float expected =
            i < 50 ? float(Sint32(i % 28 % 16) - (i % 28 % 16 >= 8 ? 16 : 0)) : 0.0f;
        ASSERT_EQ(all[i], expected) << i;
    }
    EXPECT_EQ(mPosition(decoder), 50);
    EXPECT_EQ(Pull(decoder, 4, part), -1);
    SoundEngineReleaseChain(decoder);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, LoopingADPCMRestartsWithTheHistoryOfItsLoopPoint)
{
    // Predicting frames, so that every sample depends on the history before it.
    const Uint8 headers[3] = {0x28, 0x38, 0x18};
    std::vector<std::vector<Uint8>> frames;
    for (Uint8 f = 0; f < 3; ++f)
    {
        std::vector<Uint8> nibbles(28);
        // The multiplier 5 mixes positive and negative nibbles, and the offset gives the three
        // frames different contents.
        for (Uint8 i = 0; i < 28; ++i)
            nibbles[i] = static_cast<Uint8>((i * 5 + f * 3) & 0x0F);
        frames.push_back(ADPCMFrame(headers[f], nibbles));
    }
    const std::vector<Uint8> data = Joined(frames);
    // A single pass over the same data serves as the reference, so the loop is compared with the
    // decoder's own straight output and no expected values need writing down.
    SndStage* once = Decoder(10, data, 84);
    std::vector<float> reference;
    ASSERT_EQ(Pull(once, 84, reference), 84);
    SoundEngineReleaseChain(once);

    // Loop start inside the second frame, loop end inside the third.
    SndStage* looping = Decoder(10, data, 84, 35, 70);
    std::vector<float> heard, part;
    // Together 220 samples: the first pass of 71 and then more than four turns of the 36-sample
    // loop. The request for 100 wraps more than once within one call.
    for (Sint32 size : {40, 17, 100, 3, 60})
    {
        ASSERT_EQ(Pull(looping, size, part), size);
        heard.insert(heard.end(), part.begin(), part.begin() + size);
    }
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        // Sample 70 still belongs to the loop; index 71 is sample 35 again, 106 is 70 and 107 is
        // 35. These match only if the jump brings back the history that stood before sample 35.
        // Carrying on with samples 69 and 70 as history would predict other values.
        const std::size_t at = i <= 70 ? i : 35 + (i - 71) % 36;
        ASSERT_EQ(heard[i], reference[at]) << i;
    }
    SoundEngineReleaseChain(looping);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, TheResamplerTakesItsStepOfInputPerOutput)
{
    SndListSource source(SndRamp(2000));
    SndStage* resampler = SoundEngineCreateResampler();
    // The list starts at the resampler's own next, so the source becomes the stage it pulls from.
    SoundEngineInsertStage(resampler->next, &source);
    std::vector<float> scratch(kSndScratchFloats), out(256);

    // 1.0 passes the input through.
    ASSERT_EQ(resampler->process(resampler, 64, scratch.data(), out.data(), 0), 64);
    for (Sint32 i = 0; i < 64; ++i)
        ASSERT_EQ(out[i], float(i)) << i;
    // 67 samples were taken for 64 outputs. The three extra are held for interpolating between
    // neighbours and are fetched once; the counts below show no such surplus in later calls.
    const Sint32 primed = source.pulled - 64;
    EXPECT_EQ(primed, 3);

    // 2.0 takes two inputs per output, every call.
    SoundEngineSetResamplerStep(resampler, 0x20000);
    for (int call = 0; call < 3; ++call)
    {
        const Sint32 before = source.pulled;
        ASSERT_EQ(resampler->process(resampler, 32, scratch.data(), out.data(), 0), 32);
        EXPECT_EQ(source.pulled - before, 64);
        // The position carries on from 64, where the first call stopped: output 3 of the second
        // call is 64 + 64 + 6 = 134.
        for (Sint32 i = 0; i < 32; ++i)
            ASSERT_EQ(out[i], float(64 + call * 64 + 2 * i)) << i;
    }
    // Steps are bounded to 4.0.
    SoundEngineSetResamplerStep(resampler, 0x90000);
    // A step of 9.0 would take 144 inputs for 16 outputs; bounded to 4.0 it takes 64.
    const Sint32 before = source.pulled;
    resampler->process(resampler, 16, scratch.data(), out.data(), 0);
    EXPECT_EQ(source.pulled - before, 64);

    // Its source's end is its own.
    source.endAtLast = true;
    // Moving the list past its values makes the next pull answer -1, and the resampler must pass a
    // negative result on instead of padding.
    source.at = source.values.size();
    EXPECT_LT(resampler->process(resampler, 16, scratch.data(), out.data(), 0), 0);
    // The source lives on the test's stack and is marked embedded, so releasing the chain must not
    // give it to the heap.
    SoundEngineReleaseChain(resampler);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, QualityChoosesBetweenLinearAndCubic)
{
    // Samples of t*t at t = -1, 0, 1, 2: the cubic is exact for them, the straight line not.
    const float square[4] = {1.0f, 0.0f, 1.0f, 4.0f};
    // Both functions interpolate between the second and third of the four points. Half way, the
    // line gives 0.5 and the cubic 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(SoundEngineInterpolateLinear(square, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(SoundEngineInterpolateCubic(square, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(SoundEngineInterpolateCubic(square, 0.25f), 0.0625f);
    const float any[4] = {3.0f, -7.0f, 11.0f, 2.0f};
    // The curve passes through the second point at fraction 0 and comes up to the third near 1, so
    // neighbouring pieces join without a jump.
    EXPECT_FLOAT_EQ(SoundEngineInterpolateCubic(any, 0.0f), -7.0f);
    EXPECT_NEAR(SoundEngineInterpolateCubic(any, 0.99999f), 11.0f, 1e-3);

    // The two values lie on either side of the switch from linear to cubic.
    for (Uint8 quality : {49, 50})
    {
        gSoundEngine.config.resamplerQuality = quality;
        SndListSource source({0.0f, 1.0f, 4.0f, 9.0f, 16.0f, 25.0f});
        SndStage* resampler = SoundEngineCreateResampler();
        SoundEngineInsertStage(resampler->next, &source);
        // A step of 0.5 puts output 3 at input position 1.5. The line gives (1 + 4) / 2 = 2.5, the
        // cubic 1.5 * 1.5 = 2.25.
        SoundEngineSetResamplerStep(resampler, 0x8000);
        std::vector<float> scratch(kSndScratchFloats), out(8);
        resampler->process(resampler, 8, scratch.data(), out.data(), 0);
        // Half way between 1 and 4, with 0 and 9 around them.
        EXPECT_FLOAT_EQ(out[3], quality < 50 ? 2.5f : 2.25f) << int(quality);
        SoundEngineReleaseChain(resampler);
    }
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, TheLowPassIsOnePoleThatKeepsItsState)
{
    SndListSource source(std::vector<float>(64, 1000.0f));
    SndStage* filter = SoundEngineCreateLowPass(2205.0f, 22050.0f);
    EXPECT_EQ(filter->order, kSndOrderLowPass);
    SoundEngineInsertStage(filter->next, &source);
    float out[2];
    // With a constant input of 1000, an output covers a fifth of the distance left: 200, then 200
    // + 160 = 360, then 360 + 128 = 488. The second call starts from 200, so the state has to live
    // in the stage.
    filter->process(filter, 1, nullptr, out, 0);
    EXPECT_FLOAT_EQ(out[0], 200.0f);
    filter->process(filter, 2, nullptr, out, 0);
    EXPECT_FLOAT_EQ(out[0], 360.0f);
    EXPECT_FLOAT_EQ(out[1], 488.0f);
    SoundEngineReleaseChain(filter);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, FIRDesignsAreWindowedSymmetricAndNormalised)
{
    // The range goes a little beyond two full turns, so the approximations are also tested where
    // they must wrap.
    for (float x = 0.0f; x < 13.0f; x += 0.1f)
    {
        ASSERT_NEAR(SoundEngineSine(x), std::sin(x), 3e-4) << x;
        ASSERT_NEAR(SoundEngineCosine(x), std::cos(x), 3e-4) << x;
    }
    float taps[9];
    for (float fc : {0.05f, 0.2f, 0.45f})
    {
        SoundEngineDesignLowPass(fc, taps);
        float sum = 0.0f;
        for (int k = 0; k < 9; ++k)
            sum += taps[k];
        // The sum of the taps is the gain for a constant signal, which a low-pass must leave at 1.
        EXPECT_NEAR(sum, 1.0f, 1e-5) << fc;
        // h[1] = sin(pi fc) / pi times the window at 1, before the scaling.
        EXPECT_NEAR(taps[5] / taps[4],
                    std::sin(M_PI * fc) / M_PI * (0.54 + 0.46 * std::cos(M_PI / 4)) / fc, 1e-3);

        SoundEngineDesignHighPass(fc, taps);
        float alternating = 0.0f;
        // Taps summed with alternating signs give the gain at half the sample rate, where a
        // high-pass is scaled to 1. The absolute value accepts either sign.
        for (int k = 0; k < 9; ++k)
            alternating += taps[k] * ((k - 4) % 2 ? -1.0f : 1.0f);
        EXPECT_NEAR(std::abs(alternating), 1.0f, 1e-5) << fc;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(taps[k], taps[8 - k]);

        SoundEngineDesignBandPass(fc / 2, fc, taps);
        sum = 0.0f;
        for (int k = 0; k < 9; ++k)
            sum += taps[k];
        EXPECT_NEAR(std::abs(sum), 1.0f, 1e-5) << fc;
    }
    // The high-pass cut-off is bounded to 0.8.
    float bounded[9];
    // Both designs must agree tap for tap, since 0.95 is brought down to 0.8.
    SoundEngineDesignHighPass(0.8f, taps);
    SoundEngineDesignHighPass(0.95f, bounded);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(taps[k], bounded[k]);

    // The stage's impulse response is its taps, across calls.
    SndListSource impulse({1.0f});
    SndStage* filter = SoundEngineCreateHighPass(0.1f);
    EXPECT_EQ(filter->order, kSndOrderHighPass);
    SoundEngineInsertStage(filter->next, &impulse);
    SoundEngineDesignHighPass(0.1f, taps);
    float out[9];
    // Nine outputs split into 4 and 5 need input from the first call during the second; a stage
    // that forgot its past samples would give zeros from output 4 on.
    filter->process(filter, 4, nullptr, out, 0);
    filter->process(filter, 5, nullptr, out + 4, 0);
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(out[k], taps[k]) << k;
    SoundEngineReleaseChain(filter);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, ChainsKeepTheirStagesInOrderOfKey)
{
    SndStage* head = nullptr;
    SndStage* decoder = SoundEngineCreateResampler();
    // A resampler under the decoder's key stands in for a decoder, since only the keys matter here
    // and no sample data is needed.
    decoder->order = kSndOrderDecoder;
    SndStage* low = SoundEngineCreateLowPass(1000.0f, 22050.0f);
    SndStage* resampler = SoundEngineCreateResampler();
    SndStage* high = SoundEngineCreateHighPass(0.1f);
    // The stages go in out of order, so the insertion itself has to sort them, smallest key at the
    // head.
    for (SndStage* stage : {decoder, low, resampler, high})
        SoundEngineInsertStage(head, stage);
    std::vector<Uint16> keys;
    for (SndStage* at = head; at; at = at->next)
    {
        keys.push_back(at->order);
        if (at->next)
            EXPECT_EQ(at->next->previous, at);
    }
    EXPECT_EQ(keys, (std::vector<Uint16>{40, 80, 160, 240}));
    SoundEngineRemoveStage(head, high);
    SoundEngineRemoveStage(head, low);
    EXPECT_EQ(head, resampler);
    EXPECT_EQ(resampler->previous, nullptr);
    EXPECT_EQ(resampler->next, decoder);
    // Removing a stage only unlinks it. The release below can no longer reach these two, so they
    // are freed by hand or the block count would stay up.
    SoundEngineFree(high);
    SoundEngineFree(low);
    SoundEngineReleaseChain(head);
    // The release takes the head by reference and clears it.
    EXPECT_EQ(head, nullptr);
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, ConversionRoundsToNearestAndSaturates)
{
    struct
    {
        float in;
        Sint16 out;
    } cases[] = {
        {40000.0f, 32767},
        {-40000.0f, -32768},
        {1.5f, 2},
        {-1.5f, -2},
        {0.4f, 0},
        {-0.6f, -1},
        {32766.7f, 32767},
        {-32768.0f, -32768},
        // Far beyond 20 bits, where the rounding alone would wrap.
        {3.0e6f, 32767},
        {-3.0e6f, -32768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundEngineConvertSample(c.in), c.out) << c.in;
    const float in[3] = {1.0f, -2.0f, 3.0f};
    Sint16 out[6] = {};
    // The last argument is the distance between written samples. With 2, the values land on 0, 2
    // and 4, and the places between keep what they held.
    SoundEngineConvertToPCM16(in, out, 3, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], -2);
    EXPECT_EQ(out[4], 3);
    EXPECT_EQ(out[1], 0);
}

TEST_F(SoundEngineStageTest, AHardwareSampleDecodesRoundedSaturatedAndOnlyItsLoop)
{
    // ADPCM: 3 then a decay of 0.9375 a sample; a second frame that overflows.
    std::vector<Uint8> nibbles(28, 0);
    nibbles[27] = 3;
    std::vector<Uint8> loud(28, 7);
    const std::vector<Uint8> adpcm =
        Joined({ADPCMFrame(0x0C, nibbles), ADPCMFrame(0x1D, {}), ADPCMFrame(0x20, loud)});
    // The slot belongs to the global engine, so it is emptied before use and again at the end,
    // when its data pointer would otherwise outlive the local vectors.
    SndHardwareSample& sample = gSoundEngine.hardwareSamples[5];
    sample = SndHardwareSample{};
    sample.data = adpcm.data();
    sample.length = 84;
    sample.codec = 10;
    std::vector<Sint16> out(84);
    SoundEngineDecodeHardwareSample(5, out.data(), 84);
    EXPECT_EQ(out[27], 3);
    EXPECT_EQ(out[28], 3); // 2.8125
    EXPECT_EQ(out[29], 3); // 2.63671875
    // The third step of the decay is what tells a fractional history from a rounded one: with 3
    // kept after every rounding, 2.8125 would come back as 3 for ever.
    EXPECT_EQ(out[30], 2); // 2.4719...
    // The third frame adds 7 * 4096 = 28672 per sample on top of its prediction, which soon leaves
    // the 16-bit range.
    EXPECT_EQ(out[83], 32767);

    // A looping 16-bit sample keeps only its loop part.
    std::vector<Sint16> values(40);
    for (Sint16 i = 0; i < 40; ++i)
        values[i] = static_cast<Sint16>(i * 10);
    const std::vector<Uint8> pcm = Samples16(values);
    sample = SndHardwareSample{};
    sample.data = pcm.data();
    sample.length = 40;
    sample.loopStart = 8;
    sample.loopEnd = 19;
    sample.codec = 8;
    // Room for exactly the loop, 8 to 19; samples outside it are not decoded. The fill of -1
    // reveals places left unwritten.
    out.assign(12, -1);
    SoundEngineDecodeHardwareSample(5, out.data(), 12);
    for (Sint16 i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], (8 + i) * 10) << i;

    // A codec the hardware path has no decoder for stays silent.
    sample.codec = 7;
    // The buffer still holds 80 to 190 from the loop, so silence has to be written, not just left
    // alone.
    SoundEngineDecodeHardwareSample(5, out.data(), 12);
    EXPECT_EQ(out, std::vector<Sint16>(12, 0));
    sample = SndHardwareSample{};
    ExpectHeapEmpty();
}

TEST_F(SoundEngineStageTest, TheTimeStretcherKeepsPitchWhileChangingSpeed)
{
    // A half frame of 32 and a period of 10 for every frame.
    std::vector<Uint8> table = {0, 32, 0, 0, 0x4E, 0x20};
    table.resize(6 + 400, 10);
    // A table without its head, or of no progress, makes no stretcher.
    EXPECT_EQ(SoundEngineCreateTimeStretch(table.data(), 5), nullptr);
    const std::vector<Uint8> still = {0, 0, 0, 0, 0, 100, 10, 10};
    EXPECT_EQ(SoundEngineCreateTimeStretch(still.data(), Uint32(still.size())), nullptr);
    // 4096 is normal speed and the ratio is bounded to 0.5 to 2.0: 12288 would be 3.0, 1024 would
    // be 0.25, and 6144 is 1.5 as it stands.
    EXPECT_EQ(SoundEngineTimeStretchRatio(12288), 2.0f);
    EXPECT_EQ(SoundEngineTimeStretchRatio(1024), 0.5f);
    EXPECT_EQ(SoundEngineTimeStretchRatio(6144), 1.5f);

    // On a ramp each output sample tells the input position it came from.
    struct
    {
        Uint16 speed;
        float position; // of the 4000th output sample
    } cases[] = {{4096, 3999.0f}, {8192, 8000.0f}, {2048, 2000.0f}, {16384, 8000.0f}};
    for (const auto& c : cases)
    {
        SndListSource source(SndRamp(20000));
        SndStage* stretch = SoundEngineCreateTimeStretch(table.data(), Uint32(table.size()));
        ASSERT_NE(stretch, nullptr);
        EXPECT_EQ(stretch->order, kSndOrderTimeStretch);
        SoundEngineInsertStage(stretch->next, &source);
        SoundEngineSetTimeStretchSpeed(stretch, c.speed);
        std::vector<float> scratch(kSndScratchFloats), out(4000);
        for (Sint32 at = 0; at < 4000; at += 250)
            ASSERT_EQ(stretch->process(stretch, 250, scratch.data(), out.data() + at, 0), 250);
        if (c.speed == 4096)
        {
            for (Sint32 i = 0; i < 4000; ++i)
                ASSERT_EQ(out[i], float(i)) << i;
        }
        // Within one piece and one frame of where the speed leads.
        EXPECT_NEAR(out[3999], c.position, 42 + 32) << c.speed;
        // Pieces join without steps larger than the piece itself.
        for (Sint32 i = 1; i < 4000; ++i)
            ASSERT_LE(std::abs(out[i] - out[i - 1]), 43.0f) << c.speed << " " << i;
        SoundEngineReleaseChain(stretch);
    }

    // At its source's end it gives what it holds, then the end.
    SndListSource source(SndRamp(300));
    source.endAtLast = true;
    SndStage* stretch = SoundEngineCreateTimeStretch(table.data(), Uint32(table.size()));
    SoundEngineInsertStage(stretch->next, &source);
    std::vector<float> scratch(kSndScratchFloats), out(1000);
    // The source filled its last request with zeros.
    EXPECT_EQ(stretch->process(stretch, 1000, scratch.data(), out.data(), 0), 512);
    EXPECT_EQ(out[299], 299.0f);
    EXPECT_EQ(out[511], 0.0f);
    EXPECT_EQ(stretch->process(stretch, 1000, scratch.data(), out.data(), 0), -1);
    SoundEngineReleaseChain(stretch);
    ExpectHeapEmpty();
}
