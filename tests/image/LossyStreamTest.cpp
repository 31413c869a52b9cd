/*
 * Tests the lossy picture codec from both ends: exact stream bits, header fields, the scale chosen
 * for a quality, colour error after a round trip, and behaviour on bad input. Most tests build
 * pixels with Picture, pass them through Encode and Decode, and compare within a tolerance because
 * the coding loses detail. sBits writes streams bit by bit where a test needs contents that Encode
 * does not give. The decoder keeps its last scale from one call to the next, so the scale test
 * depends on the order of its decodes.
 */
#include "image/pixmet/Pixmet.h"
#include "image/pixmet/lossy/PixmetLossy.h"
#include "image/pixmet/lossy/PixmetMacroblockTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using tBytes = std::vector<Uint8>;

// W x H pixels (blue, green, red, alpha) from a colour function.
template <typename tColour>
tBytes Picture(Sint32 width, Sint32 height, tColour colour)
{
    tBytes out(std::size_t(width) * std::size_t(height) * 4);
    // The colour function runs once per pixel in row order, so one that draws from a seeded
    // generator gives the same picture on each run.
    for (Sint32 y = 0; y < height; ++y)
        for (Sint32 x = 0; x < width; ++x)
        {
            const Uint32 c = colour(x, y);
            Uint8* p = out.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            // The lowest byte comes first: 0xFFC03020 is stored as 20 30 C0 FF, so index 0 is blue
            // and index 2 is red.
            p[0] = Uint8(c);
            p[1] = Uint8(c >> 8);
            p[2] = Uint8(c >> 16);
            p[3] = Uint8(c >> 24);
        }
    return out;
}

tBytes Encode(const tBytes& pixels, Sint32 width, Sint32 height, Sint32 scale, bool alpha = false,
              bool fourBit = false)
{
    tBytes out(pixels.size() * 4 + 4096);
    // The source row size is the width rounded up to whole macroblocks: 20 pixels give 2 * 64 =
    // 128 bytes. The pixels must cover that padded width, although width and height name only the
    // visible part.
    const Uint32 size = PixmetLossyEncode(pixels.data(), out.data(), out.size(), width, height,
                                          (width + 15) / 16 * 64, alpha, scale, fourBit);
    // A refused encode returns 0 and so leaves an empty vector, which callers can test for.
    out.resize(size);
    return out;
}

tBytes Decode(const tBytes& stream, Sint32 width, Sint32 height)
{
    // The 0xEE fill makes unwritten pixels show up, as decoded alpha is expected to be 255.
    tBytes out(std::size_t(width) * std::size_t(height) * 4, 0xEE);
    EXPECT_TRUE(PixmetLossyDecode(out.data(), width * 4, stream.data(), stream.size(), width,
                                  height, 0));
    return out;
}

double MeanColourError(const tBytes& a, const tBytes& b)
{
    double sum = 0;
    // Every fourth byte is alpha and is left out, so the divisor counts three samples per pixel.
    // Both pictures must have the same size.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3)
            sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size() / 4 * 3);
}

Uint32 LossySmooth(Sint32 x, Sint32 y)
{
    return 0xFF000000u | Uint32(40 + 6 * x) << 16 | Uint32(200 - 5 * y) << 8 | Uint32(90 + 3 * (x + y));
}

// Bits most significant first, for streams made by hand.
struct sBits
{
    tBytes bytes;
    // Counts bits, not bytes, and must agree with the bytes held: a caller that fills in an 8-byte
    // header first has to set this to 64, or Put would write into the header.
    Uint32 count = 0;

    void Put(Uint32 value, Uint32 length)
    {
        for (Uint32 i = length; i-- > 0;)
        {
            // A new zero byte starts on each multiple of eight bits, so only one bits need setting
            // and an unfinished last byte is padded with zeros. Putting 1 in 2 bits into an empty
            // stream gives 0x40.
            if (count % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= Uint8(0x80 >> (count % 8));
            ++count;
        }
    }
};

TEST(LossyStream, OneMacroblockStreamLayout)
{
    const tBytes gray = Picture(16, 16, [](Sint32, Sint32) { return 0xFF808080u; });
    const tBytes stream = Encode(gray, 16, 16, PixmetLossyScaleForQuality(100));
    ASSERT_GE(stream.size(), 48u);
    EXPECT_EQ(stream.size() % 16, 0u);
    EXPECT_EQ(stream[0], 'P');
    EXPECT_EQ(stream[1], 'M');
    EXPECT_EQ(stream[2], 1);
    EXPECT_EQ(stream[3], 1);
    // The four bytes are joined lowest first. The low 20 bits hold the length of the whole stream,
    // including its closing zeros, and the five bits from bit 22 hold 1 here.
    const Uint32 packed = Uint32{stream[4]} | Uint32{stream[5]} << 8 | Uint32{stream[6]} << 16 |
                          Uint32{stream[7]} << 24;
    EXPECT_EQ(packed & 0xFFFFF, stream.size());
    EXPECT_EQ((packed >> 22) & 31, 1u);
    EXPECT_EQ(packed >> 27, 0u);
    // "01", scale 1, then the gray luma block: DC differential -1 (size 1 "00", bit "0") and
    // "10"; the next luma block's differential 0 ("100") and "10".
    EXPECT_EQ(stream[8], 0x42);
    // Byte 8 is "01", "00001" and the first "0" of the size code, which makes 0x42. This byte goes
    // on with "0", "0", "10" and the "1" that opens "100", or 00101 in its top five bits. The mask
    // drops the three bits after them.
    EXPECT_EQ(stream[9] & 0xF8, 0x28);
    // The trailer, padding to 16, then 16 zero bytes.
    const tBytes tail(stream.end() - 16, stream.end());
    EXPECT_EQ(tail, tBytes(16, 0));
    const tBytes body(stream.begin(), stream.end() - 16);
    const tBytes trailer = {0, 0, 1, 0x34};
    // The search starts after the 8-byte header, so header bytes cannot be taken for the trailer.
    auto at = std::search(body.begin() + 8, body.end(), trailer.begin(), trailer.end());
    ASSERT_NE(at, body.end());
    EXPECT_TRUE(std::all_of(at + 4, body.end(), [](Uint8 b) { return b == 0; }));
    // Sixteen or more zeros here would mean that the padding added a whole needless block.
    EXPECT_LE(body.end() - (at + 4), 15);

    // The starting values differ from the expected results, so a field that the reader leaves
    // unset fails the test.
    Sint32 w = 0, h = 0, alpha = -1, scale = 0;
    Uint32 length = 0;
    ASSERT_TRUE(PixmetLossyReadHeader(stream.data(), stream.size(), &w, &h, &alpha, &scale, &length));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(length, stream.size());

    const tBytes back = Decode(stream, 16, 16);
    // Alpha must be exactly 255, while colour may be off by 2 from the conversion and rounding.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], i % 4 == 3 ? 255 : 128, i % 4 == 3 ? 0 : 2) << i;
}

TEST(LossyStream, ScaleFollowsQuality)
{
    // The pairs fit 1 + (100 - quality) * 16 / 100 with the quality held to 0..100: 75 gives 1 + 4
    // = 5, and 150 counts as 100 and gives 1.
    const Sint32 cases[][2] = {{100, 1}, {75, 5}, {50, 9}, {0, 17}, {150, 1}, {101, 1}, {-5, 17}};
    for (const auto& c : cases)
        EXPECT_EQ(PixmetLossyScaleForQuality(c[0]), c[1]) << c[0];
    // The image entry takes it, and the alpha form, from the info record.
    const tBytes pixels = Picture(16, 16, LossySmooth);
    PixmetImageInfo info{};
    info.width = 16;
    info.height = 16;
    info.quality = 75;
    struct sAlphaCase
    {
        Sint32 alphaBits;
        Sint32 reported;
        std::size_t plane;
    };
    // One alpha bit is stored in the 4-bit form. The plane is uncompressed in size: 256 pixels
    // take 128 bytes at 4 bits and 256 bytes at 8.
    const sAlphaCase alphas[] = {{0, 0, 0}, {1, 4, 128}, {4, 4, 128}, {8, 8, 256}};
    // Scale 5 is what quality 75 gives, so the two encodings differ only by the alpha plane. Both
    // plane sizes are multiples of 16, so the padding stays the same.
    const std::size_t plain = Encode(pixels, 16, 16, 5).size();
    for (const sAlphaCase& a : alphas)
    {
        info.alphaBits = a.alphaBits;
        tBytes out(8192);
        out.resize(PixmetLossyEncodeImage(info, 64, pixels.data(), out.data(), out.size()));
        Sint32 alpha = -1, scale = 0;
        ASSERT_TRUE(PixmetLossyReadHeader(out.data(), out.size(), nullptr, nullptr, &alpha, &scale,
                                          nullptr));
        EXPECT_EQ(scale, 5);
        EXPECT_EQ(alpha, a.reported);
        EXPECT_EQ(out.size(), plain + a.plane);
        // The decoder restores colour only.
        const tBytes back = Decode(out, 16, 16);
        for (std::size_t i = 3; i < back.size(); i += 4)
            ASSERT_EQ(back[i], 255);
    }
}

TEST(LossyStream, PaddedMacroblocksStoreOnlyThePicture)
{
    // The source covers the full 32 x 16 pixels of two macroblocks, while the picture to encode is
    // only 20 x 8.
    const tBytes padded = Picture(32, 16, [](Sint32 x, Sint32) {
        return x < 16 ? 0xFFC03020u : 0xFF2040E0u;
    });
    const tBytes stream = Encode(padded, 20, 8, 1);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream[2], 2);
    EXPECT_EQ(stream[3], 1);
    // Two macroblocks, the left one first: its colour comes back in the left part.
    tBytes out(32 * 16 * 4, 0xEE);
    ASSERT_TRUE(PixmetLossyDecode(out.data(), 32 * 4, stream.data(), stream.size(), 20, 8, 0));
    for (Sint32 y = 0; y < 16; ++y)
        for (Sint32 x = 0; x < 32; ++x)
        {
            const Uint8* p = out.data() + (y * 32 + x) * 4;
            // Pixels outside 20 x 8 must keep their fill. The blue tolerance below ends at 0xE8,
            // so an untouched 0xEE cannot pass for a decoded pixel.
            if (x >= 20 || y >= 8)
                EXPECT_EQ(p[0], 0xEE) << x << "," << y;
            else if (x < 14)
                EXPECT_NEAR(p[2], 0xC0, 6) << x << "," << y;
            else if (x >= 17)
                EXPECT_NEAR(p[0], 0xE0, 8) << x << "," << y;
        }
}

TEST(LossyStream, RoundTripsWithinTheQuantiser)
{
    const tBytes pixels = Picture(48, 32, LossySmooth);
    double previous = 0;
    // Each pair is a scale and the mean error it must stay under. The scales must rise, because
    // each error is compared with the one before.
    const Sint32 cases[][2] = {{1, 5}, {5, 7}, {17, 11}};
    for (const auto& [scale, bound] : cases)
    {
        const tBytes stream = Encode(pixels, 48, 32, scale);
        const double error = MeanColourError(Decode(stream, 48, 32), pixels);
        EXPECT_LT(error, bound) << scale;
        // A coarser scale may not give a better picture; the 0.01 allows for rounding noise.
        EXPECT_GE(error + 0.01, previous);
        previous = error;
    }
}

// The stream with its first macroblock header cut to "1": it then decodes with whatever scale
// the decoder last read.
tBytes WithoutScale(const tBytes& stream)
{
    sBits bits;
    bits.bytes.assign(stream.begin(), stream.begin() + 8);
    bits.count = 64;
    bits.Put(1, 1);
    const std::size_t total = (stream.size() - 8) * 8;
    // Skips the 2-bit code and the 5-bit scale that the single "1" replaces, then copies the rest
    // six bits earlier. Zero bits fill the last byte, so the stream keeps its size and the length
    // in its header still holds.
    for (std::size_t i = 7; i < total; ++i)
        bits.Put((stream[8 + i / 8] >> (7 - i % 8)) & 1, 1);
    return bits.bytes;
}

TEST(LossyStream, ScalePersistsBetweenMacroblocksAndDecodes)
{
    const tBytes pixels = Picture(32, 32, [](Sint32 x, Sint32 y) {
        return 0xFF000000u | Uint32((x * 37 + y * 11) % 256) << 16 | Uint32((x * y) % 256);
    });
    const tBytes fine = Encode(pixels, 32, 32, 3);
    const tBytes coarse = Encode(pixels, 32, 32, 12);
    const tBytes cut = WithoutScale(fine);
    // This decode also leaves scale 3 in the decoder, which the cut stream needs on the next line.
    // Whatever an earlier test left behind is overwritten here.
    const tBytes reference = Decode(fine, 32, 32);
    EXPECT_EQ(Decode(cut, 32, 32), reference);
    // Run only for its effect: it leaves scale 12 behind, so the same cut bytes then give other
    // pixels.
    Decode(coarse, 32, 32);
    EXPECT_NE(Decode(cut, 32, 32), reference);
    Decode(fine, 32, 32);
    EXPECT_EQ(Decode(cut, 32, 32), reference);
}

TEST(LossyStream, EncoderRefusesWhatItsRoomOrHeaderCannotHold)
{
    std::mt19937 random(17);
    // Noise compresses badly, so the stream is long enough for all the smaller rooms to be too
    // small.
    const tBytes noisy = Picture(32, 32, [&](Sint32, Sint32) { return Uint32(random()); });
    const std::size_t needed = Encode(noisy, 17, 17, 1).size();
    ASSERT_GT(needed, 0u);
    for (const std::size_t room : {needed - 1, needed / 2, std::size_t(8), std::size_t(0)})
    {
        // The encoder is told of room bytes only; the 64 after them are a guard that must keep its
        // fill.
        tBytes out(room + 64, 0xEE);
        EXPECT_EQ(PixmetLossyEncode(noisy.data(), out.data(), room, 17, 17, 128, false, 1, false), 0u)
            << room;
        for (std::size_t i = room; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << room;
    }
    tBytes out(64);
    const tBytes tiny(16, 0);
    // The header gives each macroblock count one byte. 4,081 pixels need (4081 + 15) / 16 = 256
    // macroblocks, one too many. The source holds just 16 bytes, so the refusal must come before
    // pixels are read.
    EXPECT_EQ(PixmetLossyEncode(tiny.data(), out.data(), out.size(), 4081, 16, 4 * 4096, false, 1, false), 0u);
    EXPECT_EQ(PixmetLossyEncode(tiny.data(), out.data(), out.size(), 16, 4081, 64, false, 1, false), 0u);
    EXPECT_EQ(PixmetLossyEncode(tiny.data(), out.data(), out.size(), 0, 16, 64, false, 1, false), 0u);
    // A 1,024 x 1,024 picture with 8-bit alpha needs a length beyond the header's 20 bits.
    const tBytes large(1024 * 1024 * 4, 0x80);
    tBytes big(3 << 20);
    // The alpha plane alone takes 1,048,576 bytes, one more than 20 bits can hold. The 3 MiB
    // buffer keeps lack of room from being the cause.
    EXPECT_EQ(PixmetLossyEncode(large.data(), big.data(), big.size(), 1024, 1024, 4096, true, 17, false), 0u);
}

TEST(LossyStream, DecoderStaysInsideDamagedStreams)
{
    const tBytes pixels = Picture(32, 32, LossySmooth);
    const tBytes stream = Encode(pixels, 32, 32, 2);
    // Cut short: an exactly sized copy of each prefix decodes without reading past it.
    for (const std::size_t size : {std::size_t(0), std::size_t(5), std::size_t(9), stream.size() / 3})
    {
        tBytes cut(stream.begin(), stream.begin() + long(size));
        tBytes out(32 * 32 * 4);
        // An empty vector may have a null data pointer, so size 0 borrows the stream's pointer and
        // tests only the length. Missing data still counts as a successful decode.
        EXPECT_TRUE(PixmetLossyDecode(out.data(), 128, size ? cut.data() : stream.data(), size, 32,
                                      32, 0));
    }
    EXPECT_FALSE(PixmetLossyDecode(nullptr, 0, nullptr, 0, 16, 16, 0));

    // Extreme values: DC sizes of 11 that drive the predictors to their limits, and escaped
    // levels of +-255 at every position with the largest scale.
    sBits bits;
    bits.bytes.assign({'P', 'M', 1, 1, 0, 0, 0, 0});
    bits.count = 64;
    bits.Put(1, 2);
    bits.Put(31, 5);
    for (int block = 0; block < 6; ++block)
    {
        if (block < 4)
            bits.Put(0x1FF, 9);
        else
            bits.Put(0x3FF, 10);
        // Eleven one bits are the largest positive differential, 2,047. Four luma blocks in a row
        // would add up to 8,188 without a limit.
        bits.Put(0x7FF, 11);
        for (int p = 1; p < 64; ++p)
        {
            bits.Put(kPixmetEscapeBits, kPixmetEscapeLength);
            // Run 0 puts each level right after the one before, so 63 of them fill positions 1 to
            // 63.
            bits.Put(0, 6);
            // Levels this large take two bytes: 0x00 then 255 is +255, and 0x80 then 1 is 1 - 256
            // = -255. The signs alternate.
            bits.Put(p % 2 ? 0x00 : 0x80, 8);
            bits.Put(p % 2 ? 255 : 1, 8);
        }
        bits.Put(kPixmetEndOfBlockBits, kPixmetEndOfBlockLength);
    }
    tBytes out(16 * 16 * 4);
    EXPECT_TRUE(PixmetLossyDecode(out.data(), 64, bits.bytes.data(), bits.bytes.size(), 16, 16, 0));
    for (std::size_t i = 3; i < out.size(); i += 4)
        ASSERT_EQ(out[i], 255);

    // Noise as a stream ends too.
    std::mt19937 random(3);
    tBytes noise(600);
    for (Uint8& b : noise)
        b = Uint8(random());
    // The magic is put back so that the noise is still recognised as a stream; the other header
    // bytes stay random.
    noise[0] = 'P';
    noise[1] = 'M';
    tBytes many(64 * 64 * 4);
    EXPECT_TRUE(PixmetLossyDecode(many.data(), 256, noise.data(), noise.size(), 64, 64, 0));
}

TEST(LossyStream, RecognisesItsMagic)
{
    const tBytes yes = {'P', 'M', 1, 1, 0, 0, 0, 0, 0};
    const tBytes no = {'P', 'N', 1, 1, 0, 0, 0, 0, 0};
    EXPECT_TRUE(PixmetLossyIsStream(yes.data(), yes.size()));
    EXPECT_FALSE(PixmetLossyIsStream(no.data(), no.size()));
    EXPECT_FALSE(PixmetLossyIsStream(yes.data(), 1));
    EXPECT_FALSE(PixmetLossyReadHeader(no.data(), no.size(), nullptr, nullptr, nullptr, nullptr, nullptr));
    // Eight bytes are the header alone. The scale sits in the first macroblock's bits from byte 8,
    // so the reader needs at least one more.
    EXPECT_FALSE(PixmetLossyReadHeader(yes.data(), 8, nullptr, nullptr, nullptr, nullptr, nullptr));
}

} // namespace
