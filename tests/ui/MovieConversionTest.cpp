/*
 * Checks the two conversions behind movie playback without a window: luma and colour rows into 16
 * or 32 bit pixels, and ADPCM blocks into PCM samples. The colour tests build the tables for one
 * depth, convert rows made by MovieGroups and compare them with the plain formula in MovieGrey.
 * The sound tests feed blocks from MovieBlock to a cKWMovieSoundStream and read the samples back
 * through ReadPCM. The tables are shared state, so a colour test calls BuildColorTables for its
 * depth before it converts.
 */
#include "ui/services/KWMovieColor.h"
#include "ui/services/cKWMovieSoundStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// One pixel pair group: Cr, Cb, Y right, Y left.
std::vector<Uint8> MovieGroups(const std::vector<Uint8>& lumas, Uint8 cb = 64, Uint8 cr = 64)
{
    // The right pixel's luma is stored ahead of the left one's. Lumas 10, 20 give Cr, Cb, 20, 10,
    // and a last luma without a partner is left out.
    std::vector<Uint8> row;
    for (size_t i = 0; i + 1 < lumas.size(); i += 2)
        row.insert(row.end(), {cr, cb, lumas[i + 1], lumas[i]});
    return row;
}

// With no colour difference every channel is 2y + 1 + 2(d - 4), clamped.
Uint32 MovieGrey(Sint32 y, Sint32 d)
{
    // At d = 4 this is 2y + 1, so luma 0 gives 1 and luma 127 gives 255. At d = 0 luma 0 would
    // give -7, which the clamp turns into 0.
    return static_cast<Uint32>(std::clamp(2 * y - 7 + 2 * d, 0, 255));
}

TEST(MovieColor, ThirtyTwoBitPixelsOfGreyRowsFollowTheLuma)
{
    BuildColorTables(32);
    EXPECT_TRUE(KWMovieColorTablesBuilt());
    std::vector<Uint8> lumas;
    for (Sint32 y = 0; y < 128; ++y)
        lumas.push_back(static_cast<Uint8>(y));
    const std::vector<Uint8> row = MovieGroups(lumas);
    std::vector<Uint32> pixels(128, 0);
    // The count is in pixel pairs, so 64 fills all 128 pixels.
    ConvertRow32(row.data(), pixels.data(), 64);
    EXPECT_EQ(pixels[0], 0xFF010101u);
    EXPECT_EQ(pixels[127], 0xFFFFFFFFu);
    for (Sint32 y = 0; y < 128; ++y)
    {
        const Uint32 v = MovieGrey(y, 4);
        EXPECT_EQ(pixels[y], 0xFF000000u | v << 16 | v << 8 | v) << y;
    }

    // Colour moves the channels apart: full blue difference raises blue and lowers green.
    const std::vector<Uint8> blue = MovieGroups({64, 64}, 127, 64);
    // Only the first pair is overwritten. Its neutral grey would be 2 * 64 + 1 = 129, the level
    // the three channels are held against.
    ConvertRow32(blue.data(), pixels.data(), 1);
    EXPECT_GT(pixels[0] & 0xff, MovieGrey(64, 4));
    EXPECT_LT((pixels[0] >> 8) & 0xff, MovieGrey(64, 4));
    EXPECT_EQ((pixels[0] >> 16) & 0xff, MovieGrey(64, 4)) << "red has no blue contribution";
}

TEST(MovieColor, SixteenBitRowsDitherByRowAndColumn)
{
    BuildColorTables(16);
    const std::vector<Uint8> lumas = {7, 11, 51, 71, 91, 111, 0, 127};
    const std::vector<Uint8> row = MovieGroups(lumas);
    const auto convert = [&](Uint32 number)
    {
        std::vector<Uint16> out(8, 0);
        ConvertRow16(row.data(), out.data(), 4, number);
        return out;
    };
    // Rows follow the row number and columns the pixel's position, both modulo 4. Luma 7 in the
    // first column gives 7 >> 3 = 0 in row 0, but 9 >> 3 = 1 in row 2, where the dither is 1.
    const Uint8 dither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};
    for (Uint32 number : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(number);
        const std::vector<Uint16> out = convert(number);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const Uint32 v = MovieGrey(lumas[i], dither[number][i % 4]) >> 3;
            // Five bits per channel, with the top bit set on every pixel.
            EXPECT_EQ(out[i], 0x8000u | v << 10 | v << 5 | v) << i;
        }
    }
    // Row 4 uses the dither of row 0 again, while row 2 has to differ from it.
    EXPECT_EQ(convert(0), convert(4));
    EXPECT_NE(convert(0), convert(2));
}

TEST(MovieColor, SixteenBitRowsConvertOnlyWholePairsOfPairs)
{
    BuildColorTables(16);
    const std::vector<Uint8> row = MovieGroups({20, 20, 20, 20, 20, 20});
    // Pairs are taken two at a time: 3 pairs convert only 4 pixels, 1 pair converts none, and a
    // zero or negative count writes nothing.
    for (const auto& [pairs, converted] : {std::pair{0, 0}, std::pair{-3, 0}, std::pair{1, 0},
                                           std::pair{3, 4}})
    {
        SCOPED_TRACE(pairs);
        // The filler has its top bit clear, and a converted pixel has it set, so the two cannot be
        // confused.
        std::vector<Uint16> out(6, 0x1234);
        ConvertRow16(row.data(), out.data(), pairs, 0);
        for (Sint32 i = 0; i < 6; ++i)
            EXPECT_EQ(out[i] == 0x1234, i >= converted) << i;
    }
}

// A block of one filter and shift whose fourteen bytes all hold the nibble pair.
std::vector<Uint8> MovieBlock(Uint8 header, Uint8 high, Uint8 low, Uint32 blocks = 1)
{
    std::vector<Uint8> data;
    for (Uint32 b = 0; b < blocks; ++b)
    {
        // The header holds the filter in its high nibble and the shift in its low one. With 7 and
        // 8 the data bytes are 0x78, and the high nibble is decoded first.
        data.push_back(header);
        data.insert(data.end(), 14, static_cast<Uint8>(high << 4 | low));
    }
    return data;
}

std::vector<Sint16> MovieRead(cKWMovieSoundStream& stream, Uint32 samples)
{
    std::vector<Sint16> out(samples);
    // ReadPCM counts in bytes, two to a sample.
    EXPECT_EQ(stream.ReadPCM(out.data(), samples * 2), samples * 2);
    return out;
}

TEST(MovieSound, BlocksDecodeByFilterAndShift)
{
    const struct
    {
        Uint8 header;
        Sint16 seven;
        // Nibbles are signed, so 8 means -8. A nibble is scaled by 4096 and then shifted right by
        // the header's low nibble: shift 12 gives back 7, shift 0 gives 28672. Header 0x4c must
        // behave like filter 0; with filter 1 the second sample would be -8 + 6 = -2.
        Sint16 minusEight;
    } cases[] = {{0x0c, 7, -8}, {0x00, 28672, -32768}, {0x4c, 7, -8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        cKWMovieSoundStream stream;
        ASSERT_TRUE(stream.ResetRing());
        const std::vector<Uint8> block = MovieBlock(c.header, 7, 8);
        ASSERT_TRUE(stream.DecodeMono(block.data(), 1));
        ASSERT_EQ(stream.GetAvailableSamples(), 28u);
        const std::vector<Sint16> samples = MovieRead(stream, 2);
        EXPECT_EQ(samples[0], c.seven);
        EXPECT_EQ(samples[1], c.minusEight);
    }
}

TEST(MovieSound, ThePredictorCarriesAcrossBlocksUntilTheRingIsReset)
{
    cKWMovieSoundStream stream;
    stream.ResetRing();
    // Filter 0 with shift 12 leaves the history at 7. The next block adds nothing of its own, so
    // its samples are pure prediction.
    const std::vector<Uint8> seed = MovieBlock(0x0c, 7, 7);
    const std::vector<Uint8> follow = MovieBlock(0x1c, 0, 0);
    stream.DecodeMono(seed.data(), 1);
    stream.DecodeMono(follow.data(), 1);
    std::vector<Sint16> samples = MovieRead(stream, 56);
    EXPECT_EQ(samples[27], 7);
    EXPECT_EQ(samples[28], (240 * 7) >> 8) << "filter 1 predicts from the previous block";
    // The prediction starts from the truncated 6, not from 6.56, and so gives 5 instead of 6.
    EXPECT_EQ(samples[29], (240 * 6) >> 8);

    stream.ResetRing();
    stream.DecodeMono(follow.data(), 1);
    EXPECT_EQ(MovieRead(stream, 1)[0], 0) << "a reset forgets the history";
}

TEST(MovieSound, StereoInterleavesLeftAndRight)
{
    cKWMovieSoundStream stream;
    stream.ResetRing();
    const std::vector<Uint8> left = MovieBlock(0x0c, 7, 1);
    const std::vector<Uint8> right = MovieBlock(0x0c, 8, 2);
    ASSERT_TRUE(stream.DecodeStereo(left.data(), right.data(), 1));
    // The count covers both channels: 28 samples for each side.
    ASSERT_EQ(stream.GetAvailableSamples(), 56u);
    const std::vector<Sint16> samples = MovieRead(stream, 56);
    for (size_t i = 0; i < samples.size(); i += 4)
        EXPECT_EQ(std::vector<Sint16>(samples.begin() + i, samples.begin() + i + 4),
                  (std::vector<Sint16>{7, -8, 1, 2}))
            << i;
}

TEST(MovieSound, ReadsCopyBytesButAdvanceBySamplesAcrossTheWrap)
{
    cKWMovieSoundStream stream;
    Uint8 none[4] = {};
    EXPECT_EQ(stream.ReadPCM(none, 4), 0u) << "no ring yet";
    const std::vector<Uint8> nothing = MovieBlock(0x0c, 1, 1);
    EXPECT_FALSE(stream.DecodeMono(nothing.data(), 1)) << "no ring to decode into";

    stream.ResetRing();
    const std::vector<Uint8> block = MovieBlock(0x0c, 3, 4);
    stream.DecodeMono(block.data(), 1);
    Uint8 bytes[5] = {};
    // An odd byte count is served in full, but the read position moves by whole samples, 5 / 2 =
    // 2.
    EXPECT_EQ(stream.ReadPCM(bytes, 5), 5u);
    EXPECT_EQ(stream.GetAvailableSamples(), 26u) << "two whole samples";

    // Bring the positions to 28 slots before the end, then decode across it.
    stream.ResetRing();
    const Uint32 blocksToEnd = cKWMovieSoundStream::kRingSamples / 28 - 1;
    const std::vector<Uint8> filler = MovieBlock(0x0c, 0, 0, blocksToEnd);
    ASSERT_TRUE(stream.DecodeMono(filler.data(), blocksToEnd));
    std::vector<Sint16> drain(blocksToEnd * 28);
    // Reading the filler back empties the ring without moving the positions back to its start.
    ASSERT_EQ(stream.ReadPCM(drain.data(), static_cast<Uint32>(drain.size() * 2)),
              drain.size() * 2);
    const std::vector<Uint8> first = MovieBlock(0x0c, 5, 5);
    const std::vector<Uint8> second = MovieBlock(0x0c, 6, 6);
    ASSERT_TRUE(stream.DecodeMono(first.data(), 1));
    ASSERT_TRUE(stream.DecodeMono(second.data(), 1));
    ASSERT_EQ(stream.GetAvailableSamples(), 56u);
    const std::vector<Sint16> across = MovieRead(stream, 56);
    // The first block fills the last slots and the second continues at the ring's beginning, still
    // in order for the reader.
    EXPECT_EQ(std::count(across.begin(), across.begin() + 28, 5), 28);
    EXPECT_EQ(std::count(across.begin() + 28, across.end(), 6), 28);
}

TEST(MovieSound, AFullRingStopsDecodingAndKeepsWhatItHolds)
{
    cKWMovieSoundStream stream;
    stream.ResetRing();
    const Uint32 blocks = cKWMovieSoundStream::kRingSamples / 28;
    const std::vector<Uint8> data = MovieBlock(0x0c, 2, 2, blocks);
    // One slot stays free, so the last sample of the last block does not fit and the call reports
    // failure.
    EXPECT_FALSE(stream.DecodeMono(data.data(), blocks));
    EXPECT_EQ(stream.GetAvailableSamples(), cKWMovieSoundStream::kRingSamples - 1);
    EXPECT_EQ(MovieRead(stream, 3), (std::vector<Sint16>{2, 2, 2}));
}

TEST(MovieSound, AnswersAsADataSourceAndOutlivesItsReferences)
{
    cKWMovieSoundStream stream;
    stream.Format().channels = 2;
    for (Uint32 iid : {1u, kSndDataSourceIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(stream.QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cISndDataSource*>(&stream));
    }
    void* out = nullptr;
    EXPECT_FALSE(stream.QueryInterface(0x12345678, &out));
    // These match the two successful queries above. The stream is a local variable, so a release
    // that deleted it would break the reads that follow.
    stream.Release();
    stream.Release();
    EXPECT_EQ(stream.GetFormat()->formatTag, 1u);
    EXPECT_EQ(stream.GetFormat()->channels, 2u);
    EXPECT_EQ(stream.GetFormat()->samplesPerSecond, 0u);
}

} // namespace
