#include "programs/makedata/VYRMovieWriter.h"
#include "web/movie/KWVideoFrameDecoder.h"
#include "web/movie/cKWMovieFrameDecoder.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

using VYRMovie::cFrameBits;
using VYRMovie::sFrame;
using VYRMovie::tBytes;

// Decodes a whole frame from reference into a new frame, as the movie window does; the coded
// data is copied into a block of exactly size + 4 bytes.
sFrame DecodeFrame(const tBytes& coded, const sFrame& reference, bool inter, Uint32 quantiser = 8)
{
    sFrame out(reference.width, reference.height);
    std::vector<Uint8> data(coded.begin(), coded.end());
    data.resize(coded.size() + 4, 0);
    VideoBeginFrame(data.data(), Uint32(coded.size()), inter ? 1 : 0, quantiser);
    const std::size_t rowBytes = reference.RowBytes();
    for (Uint32 y = 0; y < reference.height; y += 16)
        for (Uint32 x = 0; x < reference.width; x += 16)
        {
            const std::size_t offset = y * rowBytes + x * 2;
            VideoDecodeMacroblock(reference.Frame() + offset, out.Frame() + offset, reference.width);
        }
    return out;
}

// A reference frame of arbitrary 7-bit samples, margins zero.
sFrame NoisyFrame(Uint32 width, Uint32 height, Uint32 seed)
{
    sFrame frame(width, height);
    std::mt19937 random(seed);
    const std::size_t size = frame.RowBytes() * height;
    for (std::size_t i = 0; i < size; ++i)
        frame.Frame()[i] = Uint8(random() % 128);
    return frame;
}

Uint8 Luma(const sFrame& f, Uint32 x, Uint32 y)
{
    return f.Frame()[y * f.RowBytes() + (x / 2) * 4 + ((x & 1) ? 2 : 3)];
}

Uint8 Chroma(const sFrame& f, Uint32 x, Uint32 y, Uint32 which)
{
    return f.Frame()[y * f.RowBytes() + (x / 2) * 4 + (which ? 0 : 1)];
}

// One intra macroblock whose blocks are given by a callback writing each block's data.
template <typename tBlock>
tBytes IntraMacroblock(tBlock block)
{
    cFrameBits bits;
    for (int b = 0; b < 6; ++b)
        block(bits, b);
    return bits.Finish();
}

TEST(MovieFrameDecoder, DCOnlyBlocksDecodeFlatAndClamp)
{
    struct sCase
    {
        const char* name;
        Sint32 dc;
        Uint8 sample;
    };
    const sCase cases[] = {
        {"zero is mid grey", 0, 64},
        {"-128 gives -64, stored as 0", -128, 0},
        {"127 gives 63, stored as 127", 127, 127},
        {"odd values round down", -3, 62},
    };
    const sFrame reference(16, 16);
    for (const sCase& c : cases)
    {
        const tBytes coded = IntraMacroblock([&](cFrameBits& bits, int) {
            bits.DC(c.dc);
            bits.End();
        });
        const sFrame out = DecodeFrame(coded, reference, false);
        for (Uint32 y = 0; y < 16; ++y)
            for (Uint32 x = 0; x < 16; ++x)
            {
                ASSERT_EQ(Luma(out, x, y), c.sample) << c.name;
                ASSERT_EQ(Chroma(out, x, y, 0), c.sample) << c.name;
                ASSERT_EQ(Chroma(out, x, y, 1), c.sample) << c.name;
            }
    }
}

TEST(MovieFrameDecoder, CoefficientsLieAlongTheTransposedScan)
{
    // The first AC coefficient varies across a row, the second down a column; a zero level
    // escaped in between takes the transform and still gives the flat DC.
    struct sCase
    {
        const char* name;
        Uint32 run;
        bool horizontal;
        bool flat;
    };
    const sCase cases[] = {
        {"scan position 1", 0, true, false},
        {"scan position 2", 1, false, false},
        {"an escaped zero", 0, false, true},
    };
    const sFrame reference(16, 16);
    for (const sCase& c : cases)
    {
        const tBytes coded = IntraMacroblock([&](cFrameBits& bits, int block) {
            bits.DC(0);
            if (block == 0 && c.flat)
                bits.Escape(c.run, 0);
            else if (block == 0)
                bits.RunLevel(c.run, 3);
            bits.End();
        });
        const sFrame out = DecodeFrame(coded, reference, false, 16);
        bool rowsEqual = true;
        bool columnsEqual = true;
        for (Uint32 y = 0; y < 8; ++y)
            for (Uint32 x = 0; x < 8; ++x)
            {
                rowsEqual = rowsEqual && Luma(out, x, y) == Luma(out, x, 0);
                columnsEqual = columnsEqual && Luma(out, x, y) == Luma(out, 0, y);
            }
        if (c.flat)
        {
            EXPECT_TRUE(rowsEqual && columnsEqual) << c.name;
            EXPECT_EQ(Luma(out, 3, 3), 64) << c.name;
            continue;
        }
        EXPECT_EQ(rowsEqual, c.horizontal) << c.name;
        EXPECT_EQ(columnsEqual, !c.horizontal) << c.name;
        // A positive level brightens the first column (or row) and darkens the last.
        const Uint8 first = Luma(out, 0, 0);
        const Uint8 last = c.horizontal ? Luma(out, 7, 0) : Luma(out, 0, 7);
        EXPECT_GT(first, 64) << c.name;
        EXPECT_LT(last, 64) << c.name;
        // The other blocks stay mid grey.
        EXPECT_EQ(Luma(out, 12, 12), 64) << c.name;
    }
}

TEST(MovieFrameDecoder, OneCoefficientGivesTheReferenceSamples)
{
    // Level 64 at scan position 2 with quantiser 1: D = 16 x 4096 x 5906 / 65536 = 5906 for it,
    // and the transform's rows, worked by hand, come out as these samples.
    const tBytes coded = IntraMacroblock([](cFrameBits& bits, int block) {
        bits.DC(0);
        if (block == 0)
            bits.Escape(1, 64);
        bits.End();
    });
    const sFrame out = DecodeFrame(coded, sFrame(16, 16), false, 1);
    const Uint8 rows[8] = {75, 73, 70, 66, 61, 57, 54, 52};
    for (Uint32 y = 0; y < 8; ++y)
        for (Uint32 x = 0; x < 8; ++x)
            EXPECT_EQ(Luma(out, x, y), rows[y]) << x << "," << y;
}

TEST(MovieFrameDecoder, EscapesAndExtremeLevelsStayInStep)
{
    // Escapes of -512 and 511 at every position with the largest quantiser: the arithmetic
    // wraps, the samples clamp, and the next macroblock is still read in step.
    cFrameBits bits;
    for (int b = 0; b < 6; ++b)
    {
        bits.DC(-128);
        for (int p = 1; p < 64; ++p)
            bits.Escape(0, p % 2 ? -512 : 511);
        bits.End();
    }
    for (int b = 0; b < 6; ++b)
    {
        bits.DC(40);
        bits.End();
    }
    const sFrame reference(32, 16);
    const sFrame out = DecodeFrame(bits.Finish(), reference, false, 255);
    for (Uint32 y = 0; y < 16; ++y)
        for (Uint32 x = 0; x < 16; ++x)
        {
            ASSERT_LE(Luma(out, x, y), 127);
            ASSERT_EQ(Luma(out, 16 + x, y), 84);
        }
    // A run past the last position stores nothing and the block still ends at "10".
    cFrameBits past;
    past.DC(0);
    past.Escape(63, 100);
    past.Escape(5, 100);
    past.End();
    for (int b = 1; b < 6; ++b)
    {
        past.DC(20);
        past.End();
    }
    const sFrame single(16, 16);
    const sFrame after = DecodeFrame(past.Finish(), single, false);
    EXPECT_EQ(Chroma(after, 0, 0, 1), 74);
}

TEST(MovieFrameDecoder, PredictionCopiesMovesAndOffsets)
{
    const sFrame reference = NoisyFrame(48, 32, 9);
    struct sCase
    {
        const char* name;
        Sint32 dx, dy, d;
    };
    const sCase cases[] = {
        {"co-located copy", 0, 0, 0},
        {"moved by whole words", 4, -2, 0},
        {"moved with an offset", -6, 3, 5},
        {"dark offset", 2, 1, -16},
    };
    for (const sCase& c : cases)
    {
        sFrame expected;
        const tBytes coded = VYRMovie::MovedFrame(reference, expected, c.dx, c.dy, c.d);
        const sFrame out = DecodeFrame(coded, reference, true);
        EXPECT_TRUE(out.bytes == expected.bytes) << c.name;
    }
    // The plain copy: luma unchanged, chroma taken from the even rows.
    sFrame copy;
    const sFrame out = DecodeFrame(VYRMovie::MovedFrame(reference, copy, 0, 0, 0), reference, true);
    for (Uint32 y = 0; y < 32; ++y)
        for (Uint32 x = 0; x < 48; ++x)
        {
            ASSERT_EQ(Luma(out, x, y), Luma(reference, x, y));
            ASSERT_EQ(Chroma(out, x, y, 0), Chroma(reference, x, y & ~1u, 0));
        }
}

TEST(MovieFrameDecoder, HalfPixelAndModePrefixes)
{
    const sFrame reference = NoisyFrame(32, 16, 4);
    // Macroblock 0: vector x = -1 and offsets 0, so each luma row starts one pixel to the left.
    // Macroblock 1: "01" with only the Cb block predicted, the rest flat intra blocks.
    cFrameBits bits;
    bits.AllPredicted();
    bits.Motion(-1);
    bits.Motion(0);
    for (int b = 0; b < 6; ++b)
        bits.Motion(0);
    bits.SomePredicted(1u << 4);
    bits.Motion(0);
    bits.Motion(2);
    for (int b = 0; b < 6; ++b)
    {
        if (b == 4)
            bits.Motion(1);
        else
        {
            bits.DC(10);
            bits.End();
        }
    }
    const sFrame out = DecodeFrame(bits.Finish(), reference, true);
    // Row 1's first pixel is the right luma of row 0's last word: rows run on into each other.
    EXPECT_EQ(Luma(out, 0, 1), Luma(reference, 31, 0));
    for (Uint32 y = 0; y < 16; ++y)
        for (Uint32 x = 1; x < 16; ++x)
            ASSERT_EQ(Luma(out, x, y), Luma(reference, x - 1, y));
    for (Uint32 y = 0; y < 16; ++y)
        for (Uint32 x = 16; x < 32; ++x)
        {
            ASSERT_EQ(Luma(out, x, y), 69);
            ASSERT_EQ(Chroma(out, x, y, 0), Uint8(std::min(127, Chroma(reference, x, 2 + (y & ~1u), 0) + 1)));
            ASSERT_EQ(Chroma(out, x, y, 1), 69);
        }
    // "00": no block predicted, every block coded.
    cFrameBits none;
    for (int mb = 0; mb < 2; ++mb)
    {
        none.NonePredicted();
        for (int b = 0; b < 6; ++b)
        {
            none.DC(-20);
            none.End();
        }
    }
    const sFrame coded = DecodeFrame(none.Finish(), reference, true);
    EXPECT_EQ(Luma(coded, 20, 9), 54);
}

TEST(MovieFrameDecoder, VectorsAtTheCornersStayInsideTheMargins)
{
    // The frame buffers hold exactly 17 rows above and below; under the address sanitiser a read
    // beyond them fails.
    const sFrame reference = NoisyFrame(64, 48, 5);
    const Sint32 vectors[][2] = {{-16, -16}, {16, 16}, {15, -16}, {-15, 16}, {16, -16}, {-16, 16}};
    for (const auto& v : vectors)
    {
        cFrameBits bits;
        for (int mb = 0; mb < 12; ++mb)
        {
            bits.AllPredicted();
            bits.Motion(v[0]);
            bits.Motion(v[1]);
            for (int b = 0; b < 6; ++b)
                bits.Motion(-16);
        }
        const sFrame out = DecodeFrame(bits.Finish(), reference, true);
        // Rows taken from the zero margin come out black (sample 0).
        if (v[1] == -16)
            EXPECT_EQ(Luma(out, 20, 0), 0);
    }
}

TEST(MovieFrameDecoder, ReaderStopsAtTheStatedSize)
{
    // Coded data cut short: the decoder reads at most size + 4 bytes and zeros after them, so a
    // whole frame still decodes (zero bits: DC 0, then codes that end each block).
    const sFrame reference(64, 48);
    sFrame frame(64, 48);
    const tBytes coded = VYRMovie::KeyFrame(frame, [](Uint32, Uint32, Uint32* s) {
        for (int i = 0; i < 6; ++i)
            s[i] = 100;
    });
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(6), coded.size() / 2})
    {
        std::vector<Uint8> data(coded.begin(), coded.begin() + long(size));
        data.resize(size + 4, 0xFF);
        VideoBeginFrame(data.data(), Uint32(size), 0, 8);
        sFrame out(64, 48);
        for (Uint32 y = 0; y < 48; y += 16)
            for (Uint32 x = 0; x < 64; x += 16)
                VideoDecodeMacroblock(reference.Frame() + y * 128 + x * 2,
                                      out.Frame() + y * 128 + x * 2, 64);
    }
    VideoBeginFrame(nullptr, 0, 0, 8);
    sFrame out(16, 16);
    VideoDecodeMacroblock(reference.Frame(), out.Frame(), 16);
}

TEST(MovieFrameDecoder, WritersClipDecodesToItsFrames)
{
    std::vector<sFrame> frames;
    const tBytes clip = VYRMovie::BlocksClip(64, 48, 4, 4, -2, 40, 3, &frames);
    ASSERT_EQ(frames.size(), 4u);
    // Walk the chunks as the movie window does.
    sFrame previous(64, 48);
    std::size_t at = 0;
    for (const sFrame& expected : frames)
    {
        ASSERT_LE(at + 24, clip.size());
        const Uint32 size = Uint32(clip[at + 4]) | Uint32(clip[at + 5]) << 8;
        const bool key = clip[at + 3] == 'k';
        const tBytes coded(clip.begin() + long(at) + 24, clip.begin() + long(at) + long(size));
        const sFrame out = DecodeFrame(coded, previous, !key, clip[at + 21]);
        EXPECT_TRUE(out.bytes == expected.bytes);
        previous = out;
        at += size;
    }
    EXPECT_EQ(at, clip.size());
}

TEST(MovieFrameDecoder, TheWebDirectorInstallsTheDecoder)
{
    KWMovieFrameDecoder() = nullptr;
    ASSERT_TRUE(KWGetWWWWDirector()->OnStart(nullptr));
    EXPECT_EQ(KWMovieFrameDecoder(), KWGetMovieFrameDecoder());
    KWGetWWWWDirector()->PostFrameWorkShutdown();
    EXPECT_EQ(KWMovieFrameDecoder(), nullptr);

    // Through the interface the movie window calls.
    const sFrame reference(16, 16);
    sFrame expected(16, 16);
    const tBytes coded = VYRMovie::KeyFrame(expected, [](Uint32, Uint32, Uint32* s) {
        for (int i = 0; i < 6; ++i)
            s[i] = Uint32(30 + 10 * i);
    });
    std::vector<Uint8> data(coded.begin(), coded.end());
    data.resize(coded.size() + 4, 0);
    cIKWMovieFrameDecoder* decoder = KWGetMovieFrameDecoder();
    decoder->StartFrame(data.data(), Uint32(coded.size()), 0, 8);
    sFrame out(16, 16);
    decoder->DecodeMacroblock(reference.Frame(), out.Frame(), 16);
    EXPECT_TRUE(out.bytes == expected.bytes);
}

} // namespace
