/*
 * Writes and reads GIF files in memory through the Pixmet calls. WriteFrames turns palette frames
 * into file bytes; ReadFrame opens such bytes and returns the whole canvas after the wanted frame,
 * not just that frame's rectangle. Several tests change single bytes in between, such as the
 * disposal, the screen width or the interlace flag, and the last one builds its files by hand.
 * Both helpers take the library lock before selecting the codec, hold it until the file is closed,
 * and report failure as an empty list.
 */
#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

constexpr int kGIF = 7;

// A palette of 16 colours; the entries given are transparent.
PixmetImageInfo FrameInfo(Sint32 width, Sint32 height, std::vector<int> clear = {},
                          Float32 rate = 0.0f)
{
    PixmetImageInfo info = TestInfo(width, height, 8, clear.empty() ? 0 : 8, 8, 8, 8);
    info.sourceDepth = 4;
    info.paletteCount = 16;
    // Entry i has red 16i, green 255 - 16i and blue i, so no two are alike. Entry 5 is 0xFF50AF05;
    // made clear it is 0x0050AF05, with its colour kept.
    for (Uint32 i = 0; i < 16; ++i)
        info.palette[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | i;
    for (int i : clear)
        info.palette[i] &= 0x00FFFFFF;
    info.frameRate = rate;
    return info;
}

struct sFrame
{
    PixmetImageInfo info;
    std::vector<Uint8> pixels;
};

std::vector<Uint8> WriteFrames(const std::vector<sFrame>& frames)
{
    // The codec is selected by a call that names no file, so one lock has to cover the selection
    // and the open, or another thread could select a different codec in between.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kGIF);
    PixmetFile* file = nullptr;
    if (!PixmetOpenWrite(&file, stream.get(), nullptr, 0))
        return {};
    bool written = true;
    for (const sFrame& frame : frames)
        written = written &&
                  PixmetWrite(file, &frame.info, frame.pixels.data(), frame.info.width) != 0;
    // The close stands first in the condition so that the file is closed even after a failed
    // write; the other way round, the short circuit would skip it.
    written = PixmetCloseWrite(file) && written;
    return written ? stream->mBytes : std::vector<Uint8>{};
}

// The canvas after the given frame, as 8-bit indices; empty when the read fails.
std::vector<Uint8> ReadFrame(const std::vector<Uint8>& bytes, int frame, int* frames = nullptr,
                             PixmetImageInfo* record = nullptr)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
    PixmetSelectCodec(kGIF);
    PixmetFile* file = nullptr;
    const int count = PixmetOpen(&file, stream.get(), nullptr, 1);
    if (frames)
        *frames = count;
    std::vector<Uint8> canvas;
    // With a count of 0, or no info for the frame, the canvas stays empty. The record is copied
    // before the info is freed, and it is filled even when the read fails.
    if (PixmetImageInfo* info = count ? PixmetInfo(file, frame) : nullptr)
    {
        std::vector<Uint8> pixels(static_cast<std::size_t>(info->width * info->height));
        if (PixmetRead(file, info, pixels.data(), info->width))
            canvas = pixels;
        if (record)
            *record = *info;
        PixmetFree(info);
    }
    if (file)
        PixmetClose(file);
    return canvas;
}

// The offsets of every graphic control extension.
std::vector<std::size_t> ControlBlocks(const std::vector<Uint8>& file)
{
    std::vector<std::size_t> out;
    // Found by pattern, not by walking the file's blocks. From a match, byte 3 holds the flags,
    // bytes 4 and 5 the delay with the low byte first, and byte 6 the transparent index.
    for (std::size_t i = 0; i + 8 <= file.size(); ++i)
        if (file[i] == 0x21 && file[i + 1] == 0xF9 && file[i + 2] == 4 && file[i + 7] == 0)
            out.push_back(i);
    return out;
}

std::vector<Uint8> Noise(std::size_t count, Uint32 seed, Uint8 mask)
{
    std::vector<Uint8> out;
    for (std::size_t i = 0; i < count; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        out.push_back(static_cast<Uint8>(seed >> 24) & mask);
    }
    return out;
}

TEST(GIFCodec, ProbeAndOpenWantAKnownSignature)
{
    std::vector<Uint8> file = WriteFrames({{FrameInfo(2, 2), {1, 2, 3, 4}}});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    for (const char* signature : {"GIF87a", "GIF89a", "GIF89b", "GIF8"})
    {
        SCOPED_TRACE(signature);
        std::vector<Uint8> bytes = file;
        std::copy(signature, signature + std::strlen(signature), bytes.begin());
        if (std::strlen(signature) < 6)
            bytes.resize(std::strlen(signature));
        const bool known = std::string(signature).size() == 6 && signature[5] == 'a';
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        PixmetSelectCodec(kGIF);
        EXPECT_EQ(PixmetProbe(stream.get()), known ? 100 : 0);
        PixmetFile* opened = nullptr;
        // The open gets the stream the probe has just read, so probing must leave it usable.
        EXPECT_EQ(PixmetOpen(&opened, stream.get(), nullptr, 1), known ? 1 : 0);
        if (opened)
            PixmetClose(opened);
    }
}

TEST(GIFCodec, WritesMarkTranslucencyAndLoop)
{
    // Entry 5 is clear: it becomes the transparent index, and so does every translucent pixel.
    PixmetImageInfo info = FrameInfo(4, 2, {5, 9});
    const std::vector<Uint8> file = WriteFrames({{info, {1, 5, 9, 2, 3, 9, 5, 15}}});
    ASSERT_FALSE(file.empty());
    const std::string looping = "NETSCAPE2.0";
    EXPECT_NE(std::search(file.begin(), file.end(), looping.begin(), looping.end()), file.end());
    const std::vector<std::size_t> blocks = ControlBlocks(file);
    ASSERT_EQ(blocks.size(), 1u);
    // 9 is disposal 2 shifted left by two, plus 1 for a transparent index in use. The block has
    // room for one such index, so pixels of entry 9 are written as 5, and entry 9 itself reads
    // back opaque.
    EXPECT_EQ(file[blocks[0] + 3], 9);
    EXPECT_EQ(file[blocks[0] + 6], 5);
    // The screen's background is the transparent index.
    EXPECT_EQ(file[11], 5);
    PixmetImageInfo read{};
    EXPECT_EQ(ReadFrame(file, 0, nullptr, &read), (std::vector<Uint8>{1, 5, 5, 2, 3, 5, 5, 15}));
    EXPECT_EQ(read.alphaBits, 1);
    EXPECT_EQ(read.sourceDepth, 4);
    EXPECT_EQ(read.paletteCount, 16);
    EXPECT_EQ(read.palette[5], 0x0050AF05u);
    EXPECT_EQ(read.palette[9], 0xFF906F09u);
    EXPECT_EQ(read.palette[15], 0xFFF00F0Fu);

    // Without transparency or a rate no control block is written; the looping block always is.
    const std::vector<Uint8> still = WriteFrames({{FrameInfo(1, 1), {7}}});
    EXPECT_TRUE(ControlBlocks(still).empty());
    EXPECT_NE(std::search(still.begin(), still.end(), looping.begin(), looping.end()),
              still.end());
    EXPECT_EQ(ReadFrame(still, 0, nullptr, &read), (std::vector<Uint8>{7}));
    EXPECT_EQ(read.frameRate, 15.0f);
    EXPECT_EQ(read.alphaBits, 0);
}

TEST(GIFCodec, DelaysComeFromTheFrameRate)
{
    // The delay is 100 / rate in hundredths of a second, at most 6000: 25 gives 4, and 0.01 would
    // give 10000. At 1e-30 the quotient is far beyond a 32-bit integer, so the limit must act
    // before the conversion. A negative rate still writes a block, with delay 0, which reads back
    // as rate 15. When the rate is 0 or not a number, transparency alone calls for a block, and
    // its delay is 10.
    const struct
    {
        Float32 rate;
        bool transparent;
        bool block;
        int delay;
    } cases[] = {
        {25.0f, false, true, 4},    {0.01f, false, true, 6000}, {1e-30f, false, true, 6000},
        {-5.0f, false, true, 0},    {std::nanf(""), true, true, 10},
        {std::nanf(""), false, false, 0}, {0.0f, true, true, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::vector<Uint8> file = WriteFrames(
            {{FrameInfo(1, 1, c.transparent ? std::vector<int>{3} : std::vector<int>{}, c.rate),
              {1}}});
        ASSERT_FALSE(file.empty());
        const std::vector<std::size_t> blocks = ControlBlocks(file);
        ASSERT_EQ(blocks.size(), c.block ? 1u : 0u);
        if (!c.block)
            continue;
        EXPECT_EQ(file[blocks[0] + 4] | file[blocks[0] + 5] << 8, c.delay);
        PixmetImageInfo read{};
        ASSERT_FALSE(ReadFrame(file, 0, nullptr, &read).empty());
        EXPECT_FLOAT_EQ(read.frameRate, c.delay ? 100.0f / c.delay : 15.0f);
    }
}

TEST(GIFCodec, FramesComposeByTheirDisposal)
{
    // Frame 0 fills the canvas; frame 1 covers a corner, 3 showing what is under it; frame 2 a
    // single pixel at the far corner.
    PixmetImageInfo first = FrameInfo(3, 3, {3}, 25.0f);
    PixmetImageInfo second = FrameInfo(2, 2, {3}, 25.0f);
    PixmetImageInfo third = FrameInfo(1, 1, {3}, 25.0f);
    third.positionX = 2;
    third.positionY = 2;
    std::vector<Uint8> file = WriteFrames({{first, {1, 1, 1, 1, 2, 1, 1, 1, 1}},
                                           {second, {7, 3, 3, 8}},
                                           {third, {9}}});
    ASSERT_FALSE(file.empty());
    int frames = 0;
    EXPECT_EQ(ReadFrame(file, 0, &frames), (std::vector<Uint8>{1, 1, 1, 1, 2, 1, 1, 1, 1}));
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(ReadFrame(file, 3).empty());
    // Written with disposal 2, the earlier frames restore their rectangles to the transparent
    // index before the wanted one is drawn.
    EXPECT_EQ(ReadFrame(file, 1), (std::vector<Uint8>{7, 3, 3, 3, 8, 3, 3, 3, 3}));
    EXPECT_EQ(ReadFrame(file, 2), (std::vector<Uint8>{3, 3, 3, 3, 3, 3, 3, 3, 9}));
    // Kept frames (disposal 1) stay on the canvas, and the transparent index shows them.
    const std::vector<std::size_t> blocks = ControlBlocks(file);
    ASSERT_EQ(blocks.size(), 3u);
    // Flags 5 are disposal 1 shifted left by two, plus 1 for the transparent index.
    for (std::size_t at : blocks)
        file[at + 3] = 0x05;
    EXPECT_EQ(ReadFrame(file, 1), (std::vector<Uint8>{7, 1, 1, 1, 8, 1, 1, 1, 1}));
    EXPECT_EQ(ReadFrame(file, 2), (std::vector<Uint8>{7, 1, 1, 1, 8, 1, 1, 1, 9}));
}

TEST(GIFCodec, FramesAreShiftedToFitAndTheCanvasGrows)
{
    PixmetImageInfo small = FrameInfo(2, 2);
    PixmetImageInfo wide = FrameInfo(4, 1);
    // At 3, 5 this frame would lie outside the 4 x 2 canvas. It comes back at 4 - 2 = 2 and 2 - 1
    // = 1, so 9 and 10 are the last two pixels.
    PixmetImageInfo shifted = FrameInfo(2, 1);
    shifted.positionX = 3;
    shifted.positionY = 5;
    std::vector<Uint8> file =
        WriteFrames({{small, {1, 2, 3, 4}}, {wide, {5, 6, 7, 8}}, {shifted, {9, 10}}});
    ASSERT_FALSE(file.empty());
    // The screen was rewritten in place to the widest and tallest frame.
    EXPECT_EQ(file[6] | file[7] << 8, 4);
    EXPECT_EQ(file[8] | file[9] << 8, 2);
    PixmetImageInfo read{};
    EXPECT_EQ(ReadFrame(file, 2, nullptr, &read), (std::vector<Uint8>{0, 0, 0, 0, 0, 0, 9, 10}));
    EXPECT_EQ(read.width, 4);
    EXPECT_EQ(read.height, 2);
    // A frame larger than the canvas cannot be shifted: the read fails.
    file[6] = 3;
    EXPECT_TRUE(ReadFrame(file, 1).empty());
    EXPECT_EQ(ReadFrame(file, 0).size(), 6u);
}

TEST(GIFCodec, InterlacedRowsArriveInFourPasses)
{
    const Sint32 height = 11;
    std::vector<Uint8> plain;
    for (Sint32 y = 0; y < height; ++y)
        plain.insert(plain.end(), {static_cast<Uint8>(y), static_cast<Uint8>(15 - y)});
    std::vector<Uint8> passes;
    // Each pair is a first row and a step. Of 11 rows the passes take 0 and 8, then 4, then 2, 6
    // and 10, then the five odd ones.
    for (const auto& [start, step] : std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (Sint32 y = start; y < height; y += step)
            passes.insert(passes.end(), plain.begin() + y * 2, plain.begin() + y * 2 + 2);
    std::vector<Uint8> file = WriteFrames({{FrameInfo(2, height), passes}});
    ASSERT_FALSE(file.empty());
    // The search for the comma starts behind the 13 bytes of signature and screen descriptor and
    // the 48 of the palette, where the same byte value could occur as a colour. Byte 9 of the
    // image descriptor holds its flags, and 0x40 marks interlaced rows.
    const auto descriptor = std::find(file.begin() + 13 + 48, file.end(), ',');
    ASSERT_NE(descriptor, file.end());
    descriptor[9] |= 0x40;
    PixmetImageInfo read{};
    EXPECT_EQ(ReadFrame(file, 0, nullptr, &read), plain);
    EXPECT_EQ(read.variant, 1);
}

TEST(GIFCodec, LongNoisyFramesRoundTrip)
{
    // Enough codes to fill the dictionary several times over, in 8 and in 2 bits.
    for (const auto& [depth, mask] : std::vector<std::pair<int, Uint8>>{{8, 0xFF}, {2, 3}, {1, 1}})
    {
        SCOPED_TRACE(depth);
        PixmetImageInfo info = TestInfo(320, 200, 8, 0, 8, 8, 8);
        info.sourceDepth = depth;
        info.paletteCount = 1 << depth;
        // For 255 the product is 0x010100FD. What passes 24 bits falls on alpha bits that are
        // already set, so the entry stays opaque.
        for (int i = 0; i < info.paletteCount; ++i)
            info.palette[i] = 0xFF000000 | static_cast<Uint32>(i) * 0x010203u;
        std::vector<Uint8> pixels = Noise(320 * 200, 7, mask);
        // Runs as well as noise, so long chains are built too.
        std::fill(pixels.begin() + 1000, pixels.begin() + 30000, 1);
        const std::vector<Uint8> file = WriteFrames({{info, pixels}});
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(ReadFrame(file, 0), pixels);
    }
}

TEST(GIFCodec, DamagedCodesFailTheRead)
{
    // A 2 x 1 file with a hand-made code stream: the minimum code size and the data.
    const auto make = [](Uint8 minimum, std::vector<Uint8> data)
    {
        // 0x80 announces a global palette of the smallest size, two entries, here black and white.
        // The data forms one sub-block, whose length byte allows at most 255 bytes.
        std::vector<Uint8> out = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                  0,   0,   0,   255, 255, 255};
        out.insert(out.end(), {',', 0, 0, 0, 0, 2, 0, 1, 0, 0, minimum,
                               static_cast<Uint8>(data.size())});
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), {0, ';'});
        return out;
    };
    // Codes of 3 bits, least significant bit first.
    const auto pack = [](std::vector<int> codes, int width)
    {
        std::vector<Uint8> out;
        Uint32 bits = 0;
        int count = 0;
        for (int code : codes)
        {
            // For 4, 1, 2, 5 in three bits this adds up to 4 + 8 + 128 + 2560 = 0xA8C, written as
            // 0x8C and 0x0A, the last byte filled up with zero bits.
            bits |= static_cast<Uint32>(code) << count;
            count += width;
            while (count >= 8)
            {
                out.push_back(static_cast<Uint8>(bits));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count)
            out.push_back(static_cast<Uint8>(bits));
        return out;
    };
    // An empty canvas stands for a failed read. With minimum code size 2, code 4 clears the
    // dictionary, 5 ends the data and 6 is the first free entry. In 4, 1, 6, 5 entry 6 is 1
    // followed by its own first pixel, so three pixels come out and the third has no place on the
    // canvas. Code 7 lies past the entry being built. Minimum size 11 puts clear at 2048 and end
    // at 2049, in 12 bits, the widest GIF allows; 12 would need 13.
    const struct
    {
        const char* name;
        std::vector<Uint8> file;
        std::vector<Uint8> canvas;
    } cases[] = {
        {"plain", make(2, pack({4, 1, 2, 5}, 3)), {1, 2}},
        // The entry being built may be used at once.
        {"entry being built", make(2, pack({4, 1, 6, 5}, 3)), {1, 1}},
        // An end code leaves the rest of the frame as the canvas was.
        {"early end", make(2, pack({4, 1, 5}, 3)), {1, 0}},
        {"undefined code", make(2, pack({4, 1, 7, 5}, 3)), {}},
        {"first code not a colour", make(2, pack({4, 6, 5}, 3)), {}},
        {"minimum code size 12", make(12, {0, 0, 0, 0}), {}},
        {"minimum code size 11", make(11, pack({2048, 1, 3, 2049}, 12)), {1, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadFrame(c.file, 0), c.canvas);
    }
}

} // namespace
