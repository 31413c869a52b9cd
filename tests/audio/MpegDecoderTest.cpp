/*
 * Decodes fixtures and frames built bit by bit, and checks the samples against a reference
 * decoder, a second decode or a known property. The order of calls is Reset, then SetInput with
 * one or more frames, then DecodeSamples. The start-up delay, the bit reservoir and samples not
 * yet fetched carry over between calls, so the order in which frames are fed matters. The
 * floating-point form is held to fixed limits, the fixed-point form to limits computed from its
 * own tables.
 */
#include "audio/engine/mpeg/MpegSynthesis.h"
#include "audio/engine/mpeg/MpegTables.h"
#include "tests/audio/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr std::size_t kMpegStartDelay = 1105;

struct sMpegDifference
{
    // Summed over the channels. Callers must check it, since a comparison of nothing also reports
    // peak 0 and rms 0.
    std::size_t compared = 0;
    int peak = 0;
    double rms = 0;
};

// Ours against the reference behind its first 1105 samples, over the samples both have.
sMpegDifference MpegCompare(const sMpegPcm& ours, const sMpegPcm& reference)
{
    sMpegDifference difference;
    double sum = 0;
    for (Uint32 c = 0; c < ours.channels; ++c)
    {
        const std::vector<Sint16>& a = ours.samples[c];
        const std::vector<Sint16>& b = reference.samples[c];
        // Sizes are unsigned: without this test a reference shorter than the delay would wrap
        // round to a huge count.
        const std::size_t n =
            b.size() > kMpegStartDelay ? std::min(a.size(), b.size() - kMpegStartDelay) : 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const int d = a[i] - b[i + kMpegStartDelay];
            difference.peak = std::max(difference.peak, std::abs(d));
            sum += double(d) * d;
        }
        difference.compared += n;
    }
    difference.rms = difference.compared ? std::sqrt(sum / difference.compared) : 0;
    return difference;
}
// What the fixed-point synthesis may be off by, from its tables: each ring value misses by the
// rounding of its 32 inputs through a DCT row plus the shift's floor, each window coefficient by
// less than 1, over 16 products shifted by 13; sample 16 drops the low 16 bits of 8 products.
struct sMpegFixedBound
{
    double peak = 0;
    double rms = 0;
};

// The peak is the worst case, the rms an expected value: an error spread evenly over -g..g has the
// mean square g * g / 3. One output sample in 32 is sample 16, hence the weights 31/32 and 1/32.
sMpegFixedBound MpegFixedBound()
{
    const auto& dct = MpegDctCoefficients();
    double rowSum = 0;
    for (const auto& matrix : dct)
        for (const auto& row : matrix)
        {
            // Input errors grow most when their signs match the coefficients, so the absolute sum
            // of a row is its worst gain.
            double sum = 0;
            for (Sint16 c : row)
                sum += std::abs(c);
            rowSum = std::max(rowSum, sum);
        }
    // Paired inputs are each off by up to a half.
    const double ringError = rowSum / 16384.0 + 1;
    double windowSum = 0;
    for (int j = 0; j < 32; ++j)
    {
        double sum = 0;
        for (int age = 0; age < 16; ++age)
            sum += std::abs(MpegWindowD(32 * age + j) / 4);
        windowSum = std::max(windowSum, sum);
    }
    // The first term is the ring error through the worst window column, the second the coefficient
    // errors: 16 products, each off by less than 1 times a full-scale 32768, shifted by 13, make
    // 64. Sample 16 adds just under 64 more, from 8 products that lose up to 65535 each.
    const double general = windowSum * ringError / 8192 + 16 * 32768.0 / 8192;
    const double sample16 = 8 * 65535.0 / 8192;
    // One for the final floor, one for the reference's rounding.
    sMpegFixedBound bound;
    bound.peak = general + sample16 + 2;
    // Errors spread evenly over their ranges, sample 16's always downwards.
    bound.rms = std::sqrt(31.0 / 32 * (general * general / 3) + 1.0 / 32 * sample16 * sample16) + 2;
    return bound;
}
} // namespace

TEST(MpegDecoderTest, FixturesDecodeLikeTheReference)
{
    const char* names[] = {"joint.mp3", "stereo.mp3",    "mono.mp3",      "dual.mp3",     "crc.mp3",
                           "vbr.mp3",   "mpeg2-16k.mp3", "mpeg2-22k.mp3", "mpeg2-24k.mp3"};
    const sMpegFixedBound bound = MpegFixedBound();
    for (const char* name : names)
    {
        const std::vector<Uint8> bytes = MpegReadFixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const sMpegPcm reference = MpegReferenceDecode(bytes);
        const sMpegPcm floating = MpegDecodeAll(bytes, false);
        const sMpegPcm fixed = MpegDecodeAll(bytes, true);
        const sMpegDifference f = MpegCompare(floating, reference);
        const sMpegDifference x = MpegCompare(fixed, reference);
        EXPECT_GT(f.compared, 10000u) << name;
        // The float form truncates where the reference rounds.
        EXPECT_LE(f.peak, 2) << name;
        EXPECT_LE(f.rms, 1.0) << name;
        // Both forms have to drop the same delay and deliver equally many samples.
        EXPECT_EQ(x.compared, f.compared) << name;
        EXPECT_LE(x.peak, bound.peak) << name;
        EXPECT_LE(x.rms, bound.rms) << name;
    }
}

namespace
{
// The bytes of one frame of a fixture.
std::vector<Uint8> MpegFrameBytes(const std::vector<Uint8>& bytes, const sMpegFrame& frame)
{
    return {bytes.begin() + frame.offset, bytes.begin() + frame.offset + frame.info.frameLength};
}

// A decoder after Reset, with room for one frame's samples per channel.
struct sMpegRun
{
    sMpegRun() { decoder.Reset(); }
    // SetInput of one frame of the bytes, then DecodeSamples of count.
    Sint32 Feed(const std::vector<Uint8>& bytes, const sMpegFrame& frame, Sint32 count)
    {
        // A refusal comes back as -1, which cannot be mistaken for a sample count; 0 is a valid
        // count while the start-up delay lasts.
        if (decoder.SetInput(&bytes[frame.offset], Sint32(frame.info.frameLength), -1) != 0)
            return -1;
        return decoder.DecodeSamples(out, count);
    }
    CMpegBase decoder;
    std::vector<Sint16> left = std::vector<Sint16>(1152);
    std::vector<Sint16> right = std::vector<Sint16>(1152);
    // These point into the two vectors, so they must be declared after them, and a copied sMpegRun
    // would still write into the buffers of the one it was copied from.
    Sint16* out[2] = {left.data(), right.data()};
};

// Byte 1 carries version, layer and protection bit, byte 2 the bit-rate and sample-rate indexes.
// 0xfb, 0x90 is MPEG-1 Layer III without CRC at 128 kbit/s and 44.1 kHz. The zeros behind the
// header keep the 417 bytes the tests pass inside the vector.
std::vector<Uint8> MpegHeader(Uint8 b1, Uint8 b2, Uint8 b3 = 0)
{
    std::vector<Uint8> frame(1500, 0);
    frame[0] = 0xff;
    frame[1] = b1;
    frame[2] = b2;
    frame[3] = b3;
    return frame;
}
} // namespace

TEST(MpegDecoderTest, SetInputRefusesWhatItCannotDecode)
{
    struct sCase
    {
        const char* name;
        std::vector<Uint8> bytes;
        Sint32 length;
        // 0 means accepted and -2 refused; -1, checked at the end of the loop, means that earlier
        // input is still unread.
        Sint32 result;
        const char* printed;
    };
    // 417 is the frame length of the first header: 144 * 128000 / 44100, rounded down. Each
    // refused header differs from that one in a single field, so a failure points at the field;
    // the three-byte case keeps the header and shortens the input.
    const sCase cases[] = {
        {"MPEG-1 Layer III", MpegHeader(0xfb, 0x90), 417, 0, ""},
        {"MPEG-2 Layer III", MpegHeader(0xf3, 0x90), 417, 0, ""},
        {"Layer II", MpegHeader(0xfd, 0x80), 417, 0, ""},
        {"under four bytes", MpegHeader(0xfb, 0x90), 3, -2, ""},
        {"Layer I", MpegHeader(0xff, 0x90), 417, -2, ""},
        {"free format", MpegHeader(0xfb, 0x00), 417, -2, "CMpegBase::ProcessHeader returning -1"},
        {"MPEG 2.5", MpegHeader(0xe3, 0x90), 417, -2, ""},
        {"reserved layer", MpegHeader(0xf9, 0x90), 417, -2, ""},
        {"bit-rate index 15", MpegHeader(0xfb, 0xf0), 417, -2, ""},
        {"sample-rate index 3", MpegHeader(0xfb, 0x9c), 417, -2, ""},
        {"no sync", MpegHeader(0x7b, 0x90), 417, -2, ""},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMpegBase decoder;
        decoder.Reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(decoder.SetInput(c.bytes.data(), c.length, -1), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        if (c.result != 0)
        {
            Sint16 left[1152];
            Sint16* out[2] = {left, nullptr};
            EXPECT_EQ(decoder.DecodeSamples(out, 1152), 0);
        }
        else
            EXPECT_EQ(decoder.SetInput(c.bytes.data(), c.length, -1), -1) << "input unread";
    }
}

TEST(MpegDecoderTest, TheStartUpDelayIsDroppedFromTheFirstFrames)
{
    struct sCase
    {
        const char* name;
        // The delay of 1105 samples runs across frames. MPEG-1 frames have 1152 samples, so 47 are
        // left of the first. MPEG-2 frames have 576: the first is swallowed whole, the second
        // loses the remaining 529 and gives 47.
        std::vector<Sint32> counts;
    };
    const sCase cases[] = {{"joint.mp3", {47, 1152, 1152}}, {"mpeg2-24k.mp3", {0, 47, 576, 576}}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> bytes = MpegReadFixture(c.name);
        const std::vector<sMpegFrame> frames = MpegSplitFrames(bytes);
        sMpegRun run;
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(run.Feed(bytes, frames[i], 1152), c.counts[i]) << i;
    }
}

TEST(MpegDecoderTest, ASampleLimitCapsEveryCallUntilTheNextInput)
{
    const std::vector<Uint8> bytes = MpegReadFixture("joint.mp3");
    CMpegBase decoder;
    decoder.Reset();
    std::vector<Sint16> left(1152);
    Sint16* out[2] = {left.data(), nullptr};
    // Four frames in one buffer: the first gives 47 samples, the second the other 53.
    ASSERT_EQ(decoder.SetInput(bytes.data(), 4 * 417, 100), 0);
    EXPECT_EQ(decoder.DecodeSamples(out, 1152), 100);
    // The limit belongs to the input, not to the call: once 100 samples are out, nothing more
    // comes although further frames are waiting. Without a limit, below, one call fills 1152
    // samples from 47 of the first frame and 1105 of the second.
    EXPECT_EQ(decoder.DecodeSamples(out, 1152), 0);

    CMpegBase unlimited;
    unlimited.Reset();
    ASSERT_EQ(unlimited.SetInput(bytes.data(), 4 * 417, -1), 0);
    EXPECT_EQ(unlimited.DecodeSamples(out, 1152), 1152);
}

TEST(MpegDecoderTest, AFrameTheReservoirCannotServeIsSilenceOfFullLength)
{
    const std::vector<Uint8> bytes = MpegReadFixture("joint.mp3");
    const std::vector<sMpegFrame> frames = MpegSplitFrames(bytes);
    sMpegRun run;
    const std::vector<Sint16>& left = run.left;
    // Cut in: the later frames' main data begin before anything the decoder has seen.
    std::size_t first = 0;
    bool silent = false;
    for (std::size_t i = 8; i < frames.size() && !silent; ++i)
    {
        const Uint8* frame = &bytes[frames[i].offset];
        // The first nine bits of the side information tell how many bytes back the main data
        // start. They lie at bytes 4 and 5 because these frames have no CRC; 0x12, 0x80 would give
        // 36 + 1 = 37.
        const Uint32 mainDataBegin = Uint32(frame[4]) << 1 | frame[5] >> 7;
        if (mainDataBegin == 0)
            continue;
        first = i;
        silent = true;
    }
    ASSERT_TRUE(silent);
    std::vector<Sint16> all;
    for (std::size_t i = first; i < first + 4; ++i)
    {
        const Sint32 got = run.Feed(bytes, frames[i], 1152);
        // A silent frame uses up the start-up delay like any other, so the timing of the stream
        // does not shift.
        EXPECT_EQ(got, i == first ? 47 : 1152);
        if (i == first)
            EXPECT_TRUE(
                std::all_of(left.begin(), left.begin() + got, [](Sint16 s) { return s == 0; }));
        all.insert(all.end(), left.begin(), left.begin() + got);
    }
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](Sint16 s) { return s != 0; }));
}

TEST(MpegDecoderTest, AProtectedFrameDecodesLikeTheUnprotectedOne)
{
    const std::vector<Uint8> bytes = MpegReadFixture("crc.mp3");
    const std::vector<sMpegFrame> frames = MpegSplitFrames(bytes);
    ASSERT_EQ(bytes[1] & 1, 0) << "the fixture carries CRCs";
    // Without its CRC a frame holds two bytes more of the main-data stream, so frame k's data
    // begin 2k bytes further back; the stream itself is the same.
    constexpr std::size_t kSide = 32;
    std::vector<Uint8> stream;
    std::vector<std::size_t> lengths;
    for (const sMpegFrame& frame : frames)
    {
        const std::vector<Uint8> bytes1 = MpegFrameBytes(bytes, frame);
        // Header 4, CRC 2 and side information 32 bytes are skipped; what remains is joined into
        // one main-data stream.
        stream.insert(stream.end(), bytes1.begin() + 6 + kSide, bytes1.end());
        lengths.push_back(bytes1.size() - 6 - kSide);
    }
    // Each rebuilt frame takes two bytes more than its original, so the last ones would run past
    // the end without this padding.
    stream.resize(stream.size() + 2 * frames.size(), 0);
    std::vector<Uint8> plain;
    std::size_t start = 0;
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        const std::vector<Uint8> frame = MpegFrameBytes(bytes, frames[k]);
        std::vector<Uint8> side(frame.begin() + 6, frame.begin() + 6 + kSide);
        // Frame k's slot now starts 2k bytes later in the stream while its data stay where they
        // were: for k = 3 the pointer grows by 6. The field has nine bits, so a fixture with too
        // many frames or too full a reservoir fails the check below.
        const Uint32 begin = (Uint32(side[0]) << 1 | side[1] >> 7) + Uint32(2 * k);
        ASSERT_LT(begin, 512u);
        side[0] = Uint8(begin >> 1);
        side[1] = Uint8((side[1] & 0x7f) | (begin & 1) << 7);
        plain.insert(plain.end(), frame.begin(), frame.begin() + 4);
        // The four header bytes were just appended, so size - 3 is byte 1; its lowest bit set
        // means that no CRC follows.
        plain[plain.size() - 3] |= 1;
        plain.insert(plain.end(), side.begin(), side.end());
        plain.insert(plain.end(), stream.begin() + start, stream.begin() + start + lengths[k] + 2);
        start += lengths[k] + 2;
    }
    const sMpegPcm protectedPcm = MpegDecodeAll(bytes, true);
    const sMpegPcm plainPcm = MpegDecodeAll(plain, true);
    ASSERT_GT(protectedPcm.samples[0].size(), 10000u);
    EXPECT_EQ(protectedPcm.samples[0], plainPcm.samples[0]);
    EXPECT_EQ(protectedPcm.samples[1], plainPcm.samples[1]);
}

TEST(MpegDecoderTest, LayerTwoFramesAreSilence)
{
    const std::vector<Uint8> bytes = MpegReadFixture("joint.mp3");
    const std::vector<sMpegFrame> frames = MpegSplitFrames(bytes);
    sMpegRun run;
    const std::vector<Sint16>& left = run.left;
    const std::vector<Sint16>& right = run.right;
    // Real sound comes first, to use up the start-up delay and leave nonzero samples in both the
    // decoder and the buffers. The zeros found later must then have been written by the Layer II
    // call.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_GE(run.Feed(bytes, frames[i], 1152), 0);
    ASSERT_TRUE(std::any_of(left.begin(), left.end(), [](Sint16 s) { return s != 0; }));
    std::vector<Uint8> layerTwo = MpegHeader(0xfd, 0x80);
    // A nonzero body shows that the silence does not come from empty input.
    std::fill(layerTwo.begin() + 4, layerTwo.end(), 0x5a);
    ASSERT_EQ(run.decoder.SetInput(layerTwo.data(), 417, -1), 0);
    EXPECT_EQ(run.decoder.DecodeSamples(run.out, 1152), 1152);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](Sint16 s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](Sint16 s) { return s == 0; }));
}

TEST(MpegDecoderTest, BufferedSamplesKeepTheirFrameLayoutAcrossANewHeader)
{
    const std::vector<Uint8> mono = MpegReadFixture("mono.mp3");
    const std::vector<Uint8> stereo = MpegReadFixture("joint.mp3");
    const std::vector<sMpegFrame> monoFrames = MpegSplitFrames(mono);
    sMpegRun run;
    const std::vector<Sint16>& left = run.left;
    ASSERT_EQ(run.Feed(mono, monoFrames[0], 1152), 47);
    ASSERT_EQ(run.Feed(mono, monoFrames[1], 1152), 1152);
    ASSERT_EQ(run.Feed(mono, monoFrames[2], 200), 200);
    // The third frame still holds 952 samples when a stereo header comes in; they are read as
    // the mono samples they are.
    std::vector<Sint16> third(left.begin(), left.begin() + 200);
    const sMpegPcm clean = MpegDecodeAll(mono, true);
    // The input is accepted because the third frame's bytes are used up; its 952 decoded samples
    // wait apart from it. They must keep the mono layout, although the header now says stereo. In
    // the clean decode they begin at 47 + 1152 + 200 = 1399.
    ASSERT_EQ(run.decoder.SetInput(stereo.data(), 417, -1), 0);
    EXPECT_EQ(run.decoder.DecodeSamples(run.out, 952), 952);
    EXPECT_TRUE(
        std::equal(left.begin(), left.begin() + 952, clean.samples[0].begin() + 47 + 1152 + 200));
    EXPECT_TRUE(std::equal(third.begin(), third.end(), clean.samples[0].begin() + 47 + 1152));
    EXPECT_EQ(run.decoder.DecodeSamples(run.out, 1152), 1152);
}

namespace
{
// Bits written most significant first.
struct sMpegBitWriter
{
    // Bits are kept as characters, so their number is simply the string's length: Put(2, 2)
    // appends "10". Value bits above count are dropped.
    void Put(Uint32 value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit)
            bits.push_back(char('0' + ((value >> bit) & 1)));
    }
    void Put(const std::string& code) { bits += code; }
    // Short content is filled up with zero bits and anything past size is cut off. Bit 9 lands in
    // byte 1 under the mask 0x40.
    std::vector<Uint8> Bytes(std::size_t size) const
    {
        std::vector<Uint8> out(size, 0);
        for (std::size_t i = 0; i < bits.size() && i / 8 < size; ++i)
            if (bits[i] == '1')
                out[i / 8] |= Uint8(0x80 >> (i % 8));
        return out;
    }
    std::string bits;
};

// A joint-stereo 128 kbit/s 44.1 kHz frame with intensity stereo: the first channel holds one
// line of value 1 at the start of the spectrum, the second nothing but scale factors, 2 in
// bands 0..10 (two bits each) and 1 in bands 11..20 (one bit each).
std::vector<Uint8> MpegIntensityFrame()
{
    // The Huffman code of the value pair (1, 0), then one sign bit, 0 for plus; the zero value
    // gets none.
    const std::string line = MpegCodeOf(1, 0x10) + "0";
    sMpegBitWriter side;
    // With no reach back into earlier frames, copies of this frame can follow each other freely.
    side.Put(0, 9); // main data begin
    side.Put(0, 3);
    side.Put(0, 8); // scale-factor selection
    for (int granule = 0; granule < 2; ++granule)
        for (int channel = 0; channel < 2; ++channel)
        {
            // The length covers scale factors and Huffman bits of one granule and channel. For the
            // second channel that is 11 * 2 + 10 * 1 = 32, which must match what is written into
            // main below.
            side.Put(channel == 0 ? Uint32(line.size()) : 32u, 12);
            side.Put(channel == 0 ? 1 : 0, 9);
            side.Put(210, 8);
            // Index 8 selects two-bit scale factors for the lower bands and one-bit ones for the
            // upper.
            side.Put(channel == 0 ? 0 : 8, 4);
            side.Put(0, 1);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(7, 4);
            side.Put(7, 3);
            side.Put(0, 3);
        }
    sMpegBitWriter main;
    for (int granule = 0; granule < 2; ++granule)
    {
        main.Put(line);
        for (int band = 0; band < 11; ++band)
            main.Put(2, 2);
        for (int band = 11; band < 21; ++band)
            main.Put(1, 1);
    }
    // 0x50 is joint stereo with intensity on and mid/side off. As the second channel has no lines,
    // its scale factors are read as positions, and the line in band 0 gets position 2.
    std::vector<Uint8> frame = {0xff, 0xfb, 0x90, 0x50};
    const std::vector<Uint8> sideBytes = side.Bytes(32);
    const std::vector<Uint8> mainBytes = main.Bytes(417 - 36);
    frame.insert(frame.end(), sideBytes.begin(), sideBytes.end());
    frame.insert(frame.end(), mainBytes.begin(), mainBytes.end());
    return frame;
}
} // namespace

TEST(MpegDecoderTest, AnIntensityFrameSplitsOneChannelByItsPosition)
{
    const std::vector<Uint8> frame = MpegIntensityFrame();
    ASSERT_EQ(frame.size(), 417u);
    std::vector<Uint8> stream;
    for (int i = 0; i < 4; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    for (const bool fixed : {false, true})
    {
        SCOPED_TRACE(fixed ? "fixed point" : "floating point");
        const sMpegPcm pcm = MpegDecodeAll(stream, fixed);
        ASSERT_EQ(pcm.samples[0].size(), 47u + 3 * 1152);
        // Position 2: left = x tan(pi/6) / (1 + tan(pi/6)), right = x / (1 + tan(pi/6)).
        const double ratio = 1 / std::tan(M_PI / 6);
        int loud = 0;
        for (std::size_t i = 0; i < pcm.samples[0].size(); ++i)
        {
            const double left = pcm.samples[0][i];
            const double right = pcm.samples[1][i];
            // Quiet samples are left out because an error of a few steps would distort their
            // ratio; the count at the end makes sure that enough loud ones were compared.
            if (std::abs(left) < 500)
                continue;
            ++loud;
            EXPECT_NEAR(right / left, ratio, 0.03) << i;
        }
        EXPECT_GT(loud, 100);
    }
}

namespace
{
// A mono 128 kbit/s 44.1 kHz frame whose granules hold one line of value 1, of the given block
// type (0 long, 2 short) and mixed flag.
std::vector<Uint8> MpegOneLineFrame(Uint32 blockType, Uint32 mixed, Uint32 line)
{
    sMpegBitWriter main;
    for (Uint32 pair = 0; pair < line / 2; ++pair)
        main.Put(MpegCodeOf(1, 0x00));
    main.Put(MpegCodeOf(1, 0x10) + "0");
    // Taken before the bits are doubled: it is the length of one granule, and the second granule
    // repeats the first.
    const Uint32 length = Uint32(main.bits.size());
    main.bits += main.bits;
    sMpegBitWriter side;
    side.Put(0, 9);
    side.Put(0, 5);
    side.Put(0, 4);
    for (int granule = 0; granule < 2; ++granule)
    {
        side.Put(length, 12);
        side.Put(line / 2 + 1, 9);
        side.Put(210, 8);
        side.Put(0, 4);
        // This flag chooses between two layouts of the same 22 bits, so the side information stays
        // at 17 bytes: 18 + 2 * 59 = 136 bits.
        side.Put(blockType != 0, 1);
        if (blockType != 0)
        {
            side.Put(blockType, 2);
            side.Put(mixed, 1);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(0, 9);
        }
        else
        {
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(1, 5);
            side.Put(7, 4);
            side.Put(7, 3);
        }
        side.Put(0, 3);
    }
    std::vector<Uint8> frame = {0xff, 0xfb, 0x90, 0xc0};
    const std::vector<Uint8> sideBytes = side.Bytes(17);
    const std::vector<Uint8> mainBytes = main.Bytes(417 - 21);
    frame.insert(frame.end(), sideBytes.begin(), sideBytes.end());
    frame.insert(frame.end(), mainBytes.begin(), mainBytes.end());
    std::vector<Uint8> stream;
    for (int i = 0; i < 4; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    return stream;
}
} // namespace

TEST(MpegDecoderTest, AMixedFrameIsLongInItsFirstTwoSubbandsAndShortAbove)
{
    struct sCase
    {
        const char* name;
        Uint32 line;
        Uint32 sameBlockType;
    };
    // A line in the long part sounds as in a long block, one in the short part as in a short one.
    const sCase cases[] = {{"line 0", 0, 0}, {"line 40", 40, 2}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const sMpegPcm mixed = MpegDecodeAll(MpegOneLineFrame(2, 1, c.line), true);
        const sMpegPcm same = MpegDecodeAll(MpegOneLineFrame(c.sameBlockType, 0, c.line), true);
        const sMpegPcm other =
            MpegDecodeAll(MpegOneLineFrame(2 - c.sameBlockType, 0, c.line), true);
        ASSERT_EQ(mixed.samples[0].size(), 47u + 3 * 1152);
        // Rules out that two silent decodes are found equal.
        EXPECT_TRUE(std::any_of(mixed.samples[0].begin(), mixed.samples[0].end(),
                                [](Sint16 s) { return std::abs(s) > 100; }));
        EXPECT_EQ(mixed.samples[0], same.samples[0]);
        EXPECT_NE(mixed.samples[0], other.samples[0]);
    }
}
