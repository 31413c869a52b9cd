/*
 * Checks how bitmap and Targa bytes become pixels, from complete images in memory and from bitmap
 * files on disk. The tests build an image with the sample helpers, decode it into a memory surface
 * and compare the raw pixel values, top row first. Refusals are kept in tables, one changed header
 * field or data stream to a case. Dithered results are compared with a plain channel by channel
 * diffusion written out here, and mapped ones with cKWColorMap, which has a test of its own near
 * the top.
 */
#include "resdb/KWImageDecoders.h"
#include "resdb/KWImageRows.h"
#include "resdb/cKWColorMap.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXPixelFormat.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ImageSamples;

namespace
{

// The record is counted, so the temporary that _Decode makes lives until the decoder has returned.
cKWRefPtr<cTestRecord> _DecoderRecord(const ImageSamples::cBytes& bytes)
{
    return new cTestRecord(cKWPersistResourceKey(0x856ddbac, 1, 2), nullptr, true, bytes);
}

// Decodes a record as an image resource does, into a surface of the given format.
bool _Decode(const ImageSamples::cBytes& bytes, cKWMemoryPixelSurface& surface,
             Uint32 code = kKWPixelFormat_A8R8G8B8)
{
    // A new scratch for each decode, so no diffusion error can pass from one picture to the next.
    cKWDitherScratch scratch;
    return KWDecodeImageRecord(*_DecoderRecord(bytes), surface, cKWPixelFormat(code), scratch);
}

// Returns the values as the surface's own format stores them, so the same picture gives 0xFFFF0000
// in 32 bits and 0xF800 in 5:6:5.
std::vector<Uint32> _Pixels(const cKWMemoryPixelSurface& surface)
{
    std::vector<Uint32> pixels;
    const cKWPixelArea& area = surface.GetArea();
    for (Uint32 y = 0; y < area.height; ++y)
        for (Uint32 x = 0; x < area.width; ++x)
            pixels.push_back(area.GetPixel(x, y));
    return pixels;
}

// A palette whose colour i is (red i, green 2i, blue 3i).
ImageSamples::cBytes _Ramp(Uint32 count)
{
    // Each entry is stored as blue, green, red and a zero byte. The casts wrap: colour 200 has
    // green 400 - 256 = 144 and blue 600 - 512 = 88.
    ImageSamples::cBytes palette;
    for (Uint32 i = 0; i < count; ++i)
        palette.insert(palette.end(), {Uint8(3 * i), Uint8(2 * i), Uint8(i), 0});
    return palette;
}

// The colour _Ramp gives for index i, as an opaque 32-bit pixel with the same wrapping: index 200
// is 0xFFC89058.
Uint32 _Ramp32(Uint32 i)
{
    return 0xFF000000u | (i & 0xFF) << 16 | ((2 * i) & 0xFF) << 8 | ((3 * i) & 0xFF);
}

} // namespace

TEST(PixelFormatRecord, BitsFollowTheCode)
{
    // Indexed by format code. Codes 0, 1 and 10 have no pixel size.
    const Uint32 bits[] = {0, 0, 8, 16, 16, 16, 16, 16, 32, 32, 0};
    for (Uint32 code = 0; code < 11; ++code)
        EXPECT_EQ(cKWPixelFormat(code).bits, bits[code]) << code;
}

TEST(PixelFormatRecord, ColorMapKeepsTheTopBitsAndExpandsThemBack)
{
    // In format 7, 0x12, 0x34, 0x56 keep their high nibbles 1, 3, 5 under a full alpha nibble,
    // giving 0xF135; going back repeats each nibble, so 1 becomes 0x11. In format 4, blue 0x08
    // keeps 5 bits, which is 1, and expands to 8 again, while the unused top bit stays clear.
    struct sCase
    {
        Uint32 code;
        Uint8 r, g, b;
        Uint32 value;
        Uint8 backR, backG, backB;
    } cases[] = {
        {5, 255, 255, 255, 0xFFFF, 255, 255, 255},       {5, 0, 255, 0, 0x07E0, 0, 255, 0},
        {7, 0x12, 0x34, 0x56, 0xF135, 0x11, 0x33, 0x55}, {9, 1, 2, 3, 0xFF010203, 1, 2, 3},
        {4, 0xFF, 0, 0x08, 0x7C01, 255, 0, 8},
    };
    for (const sCase& c : cases)
    {
        const cKWColorMap map(cKWPixelFormat(c.code).GetChannels());
        EXPECT_EQ(map.Map(c.r, c.g, c.b), c.value) << c.code;
        Uint8 r = 0, g = 0, b = 0;
        map.Unmap(c.value, r, g, b);
        EXPECT_EQ(r, c.backR);
        EXPECT_EQ(g, c.backG);
        EXPECT_EQ(b, c.backB);
    }
}

TEST(BMPRecord, TrueColorRowsComeTopDownIntoEveryDepth)
{
    sBMP bmp;
    bmp.width = 3;
    bmp.height = 2;
    // The rows are listed in the order in which the decoded surface must show them. In 5:6:5,
    // 0x123456 turns into red 2, green 13 and blue 10, which is the 0x11AA expected below.
    bmp.data = Rows24({{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0xFFFFFF, 0x000000}});
    cKWMemoryPixelSurface argb;
    ASSERT_TRUE(_Decode(MakeBMP(bmp), argb));
    EXPECT_EQ(_Pixels(argb), (std::vector<Uint32>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456,
                                                  0xFFFFFFFF, 0xFF000000}));
    cKWMemoryPixelSurface rgb565;
    ASSERT_TRUE(_Decode(MakeBMP(bmp), rgb565, kKWPixelFormat_R5G6B5));
    EXPECT_EQ(_Pixels(rgb565),
              (std::vector<Uint32>{0xF800, 0x07E0, 0x001F, 0x11AA, 0xFFFF, 0x0000}));
    cKWMemoryPixelSurface a8;
    EXPECT_FALSE(_Decode(MakeBMP(bmp), a8, kKWPixelFormat_A8)) << "no 24-bit into 8-bit rows";

    // Rows long enough to be taken four pixels at a time.
    std::vector<Uint32> colors;
    // Nine pixels make two groups of four and one left over, so both the grouped path and the
    // remainder are covered. The exclusive or makes neighbouring colours differ irregularly, which
    // would show up swapped pixels or channels; the second colour, for instance, is 0xA25406.
    for (Uint32 i = 0; i < 9; ++i)
        colors.push_back((0x010203 * (i + 1) ^ 0xA05000 * i) & 0xFFFFFF);
    sBMP wide;
    wide.width = 9;
    wide.data = Rows24({colors});
    cKWMemoryPixelSurface wideArgb, wide565;
    ASSERT_TRUE(_Decode(MakeBMP(wide), wideArgb));
    ASSERT_TRUE(_Decode(MakeBMP(wide), wide565, kKWPixelFormat_R5G6B5));
    const cKWColorMap map(cKWPixelFormat(kKWPixelFormat_R5G6B5).GetChannels());
    for (Uint32 x = 0; x < 9; ++x)
    {
        EXPECT_EQ(wideArgb.GetArea().GetPixel(x, 0), 0xFF000000u | colors[x]) << x;
        EXPECT_EQ(wide565.GetArea().GetPixel(x, 0),
                  map.Map(colors[x] >> 16, (colors[x] >> 8) & 0xFF, colors[x] & 0xFF))
            << x;
    }
}

TEST(BMPRecord, PaletteImagesMapTheirColours)
{
    // 8 bits with a colour count of 0: a whole palette of 256 colours precedes the pixels.
    sBMP eight;
    eight.width = 3;
    eight.bits = 8;
    eight.palette = _Ramp(256);
    // Three pixels and one byte of padding, as bitmap rows are filled up to a multiple of four
    // bytes.
    eight.data = {0, 7, 255, 0};
    cKWMemoryPixelSurface argb;
    ASSERT_TRUE(_Decode(MakeBMP(eight), argb));
    EXPECT_EQ(_Pixels(argb), (std::vector<Uint32>{_Ramp32(0), _Ramp32(7), _Ramp32(255)}));
    // An 8-bit target receives the indices themselves; the palette is not applied.
    cKWMemoryPixelSurface indices;
    ASSERT_TRUE(_Decode(MakeBMP(eight), indices, kKWPixelFormat_A8));
    EXPECT_EQ(_Pixels(indices), (std::vector<Uint32>{0, 7, 255}));

    // 4 bits: two pixels a byte, the high nibble first; only into 16-bit pictures.
    sBMP four;
    four.width = 3;
    four.bits = 4;
    four.palette = _Ramp(16);
    // 0x1F holds pixels 1 and 15, and the high nibble of 0x20 is pixel 2. Its low nibble and the
    // two zero bytes are padding.
    four.data = {0x1F, 0x20, 0, 0};
    cKWMemoryPixelSurface rgb565;
    ASSERT_TRUE(_Decode(MakeBMP(four), rgb565, kKWPixelFormat_R5G6B5));
    const cKWColorMap map(cKWPixelFormat(kKWPixelFormat_R5G6B5).GetChannels());
    EXPECT_EQ(_Pixels(rgb565),
              (std::vector<Uint32>{map.Map(1, 2, 3), map.Map(15, 30, 45), map.Map(2, 4, 6)}));
    cKWMemoryPixelSurface wide;
    EXPECT_FALSE(_Decode(MakeBMP(four), wide));
}

TEST(BMPRecord, RefusesWhatTheHeaderRules)
{
    // Fields that a case leaves out keep the defaults of sBMP, so a refusal can be traced to the
    // fields it names. The pairs around a limit, such as offsets 40 and 39, pin down where it
    // lies. With 0x10000 by 0x10000 pixels the byte count is a multiple of 2^32, so a size
    // computed in 32 bits would wrap to 0 and seem to fit any record.
    struct sCase
    {
        const char* what;
        sBMP bmp;
        bool decodes;
    } cases[] = {
        {"offset 40 is enough", {.offset = 40}, true},
        {"offset 39 is not", {.offset = 39}, false},
        {"4-bit run-length", {.bits = 4, .compression = 2, .palette = _Ramp(16)}, false},
        {"16 bits", {.bits = 16}, false},
        {"32 bits", {.bits = 32}, false},
        {"top-down rows", {.height = -1}, false},
        {"no width", {.width = 0}, false},
        {"17 colours for 4 bits", {.bits = 4, .colorsUsed = 17, .palette = _Ramp(17)}, false},
        {"257 colours for 8 bits", {.bits = 8, .colorsUsed = 257, .palette = _Ramp(257)}, false},
        {"2 colours for 8 bits", {.bits = 8, .colorsUsed = 2, .palette = _Ramp(2)}, true},
        {"a size beyond 32 bits", {.width = 0x10000, .height = 0x10000}, false},
        {"rows the record lacks", {.width = 2, .height = 2}, false},
    };
    for (sCase& c : cases)
    {
        // Four bytes are enough for one short row, so the small cases do not fail for want of
        // data. The 2 by 2 case does: in 24 bits it needs two rows of 8 bytes.
        if (c.bmp.data.empty())
            c.bmp.data = ImageSamples::cBytes(4, 0x40);
        cKWMemoryPixelSurface surface;
        cKWDitherScratch scratch;
        // Calls the bitmap decoder directly, so the Targa reader gets no chance to accept a record
        // that the bitmap rules refuse.
        EXPECT_EQ(KWDecodeBMPRecord(*_DecoderRecord(MakeBMP(c.bmp)), surface,
                                    cKWPixelFormat(kKWPixelFormat_A8R8G8B8), scratch),
                  c.decodes)
            << c.what;
    }
}

TEST(BMPRecord, RunLengthDataFillsTheRowsItNames)
{
    sBMP bmp;
    bmp.width = 6;
    bmp.height = 3;
    bmp.bits = 8;
    bmp.compression = 1;
    bmp.palette = _Ramp(256);
    // Bottom row: a run of 2 then end of row; middle row: a literal of 3 (padded) and a delta
    // of 1 right and 1 down; top row: from x 4 a run of 2, then end of image.
    bmp.data = {2, 9, 0, 0, 0, 3, 4, 5, 6, 0, 0, 2, 1, 1, 2, 8, 0, 1};
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(_Decode(MakeBMP(bmp), surface, kKWPixelFormat_A8));
    // The expected rows are listed top first, so the row stored first comes last. The literal ends
    // at x 3 and the delta moves on to x 4 of the next stored row. Pixels that no code names are
    // expected to be 0.
    EXPECT_EQ(_Pixels(surface), (std::vector<Uint32>{0, 0, 0, 0, 8, 8, //
                                                     4, 5, 6, 0, 0, 0, //
                                                     9, 9, 0, 0, 0, 0}));
}

TEST(BMPRecord, RunLengthDataNeverLeavesTheRecordOrThePixels)
{
    // Each stream breaks off or overshoots in its own way, and decoding is still expected to
    // succeed: excess codes are cut short, not treated as errors. Only the return value is
    // compared here.
    const ImageSamples::cBytes streams[] = {
        {255, 1, 255, 2, 255, 3},      // runs longer than the picture
        {0, 200, 1, 2},                // a literal longer than the data
        {0, 2, 255, 255, 4, 4},        // a delta far past the end
        {0, 0, 0, 0, 0, 0, 0, 0, 5, 5} // more rows than there are
    };
    for (const ImageSamples::cBytes& stream : streams)
    {
        sBMP bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 8;
        bmp.compression = 1;
        bmp.palette = _Ramp(256);
        bmp.data = stream;
        cKWMemoryPixelSurface surface;
        EXPECT_TRUE(_Decode(MakeBMP(bmp), surface, kKWPixelFormat_A8));
    }
    // A two-byte run code gives at most 255 pixels, so these two bytes cannot come near the 900
    // million pixels that the header states. The decoder has to refuse, where the small pictures
    // above are accepted with incomplete data.
    sBMP huge;
    huge.width = 30000;
    huge.height = 30000;
    huge.bits = 8;
    huge.compression = 1;
    huge.palette = _Ramp(256);
    huge.data = {0, 1};
    cKWMemoryPixelSurface surface;
    EXPECT_FALSE(_Decode(MakeBMP(huge), surface, kKWPixelFormat_A8))
        << "a picture its data could never fill";
}

TEST(TGARecord, IsReadWhenTheRecordIsNoBMP)
{
    sTGA tga;
    tga.width = 2;
    tga.height = 2;
    // An identification field of three bytes then stands between the header and the pixels, and
    // the reader must skip it.
    tga.idLength = 3;
    // Stored bottom row first: (blue, green, red).
    tga.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cKWMemoryPixelSurface bottomUp;
    ASSERT_TRUE(_Decode(MakeTGA(tga), bottomUp));
    EXPECT_EQ(_Pixels(bottomUp),
              (std::vector<Uint32>{0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}));
    // Bit 0x20 of the descriptor says that the top row is stored first. The same bytes now come
    // out with the two rows exchanged.
    tga.descriptor = 0x20;
    cKWMemoryPixelSurface topDown;
    ASSERT_TRUE(_Decode(MakeTGA(tga), topDown));
    EXPECT_EQ(_Pixels(topDown),
              (std::vector<Uint32>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}));
}

TEST(TGARecord, ExpandsPacketsAndKeepsAlpha)
{
    sTGA tga;
    tga.type = 10;
    tga.width = 4;
    tga.height = 1;
    tga.depth = 32;
    tga.descriptor = 8;
    // A repeat of 3 and a literal of 1, then a packet the picture has no room for.
    tga.data = {0x82, 1, 2, 3, 0x80, 0x00, 4, 5, 6, 7, 0x85, 9, 9, 9, 9};
    cKWMemoryPixelSurface argb;
    ASSERT_TRUE(_Decode(MakeTGA(tga), argb));
    EXPECT_EQ(_Pixels(argb), (std::vector<Uint32>{0x80030201, 0x80030201, 0x80030201, 0x07060504}));

    sTGA sixteen;
    sixteen.width = 2;
    sixteen.depth = 16;
    // One alpha bit. The pixels are little-endian words, so 0x1F, 0x80 is 0x801F with alpha set
    // and 0xE0, 0x03 is 0x03E0 without.
    sixteen.descriptor = 1;
    sixteen.data = {0x1F, 0x80, 0xE0, 0x03};
    cKWMemoryPixelSurface oneBit;
    ASSERT_TRUE(_Decode(MakeTGA(sixteen), oneBit, kKWPixelFormat_A1R5G5B5));
    EXPECT_EQ(_Pixels(oneBit), (std::vector<Uint32>{0x801F, 0x03E0}));
}

TEST(TGARecord, RefusesOtherKindsAndDepths)
{
    // The small cases of an unsupported kind or depth carry data for their pixel, so the header is
    // what gets them refused. In the last case one packet yields at most 128 pixels, against the
    // 3.6 billion stated.
    struct sCase
    {
        const char* what;
        sTGA tga;
    } cases[] = {
        {"colour-mapped", {.type = 1, .depth = 8, .data = {0}}},
        {"grey", {.type = 3, .depth = 8, .data = {0}}},
        {"8 bits of true colour", {.depth = 8, .data = {0}}},
        {"15 bits", {.depth = 15, .data = {0, 0}}},
        {"no height", {.height = 0, .data = {0, 0, 0}}},
        {"pixels the record lacks", {.width = 4, .data = {0, 0, 0}}},
        {"packets that could never fill it",
         {.type = 10, .width = 60000, .height = 60000, .data = {0x80, 1, 2, 3}}},
    };
    for (const sCase& c : cases)
    {
        cKWMemoryPixelSurface surface;
        EXPECT_FALSE(_Decode(MakeTGA(c.tga), surface)) << c.what;
    }
}

namespace
{

// The diffusion written out channel by channel, to check the packed one against.
std::vector<Uint32> _ReferenceDither(const std::vector<Uint32>& argb, int width, int height)
{
    std::vector<Uint32> out(argb.size());
    // One spare pixel at either end, with pixel x held at x + 1, lets the first and last pixels
    // spread their error without a bounds check.
    std::vector<int> current((width + 2) * 4, 0), next((width + 2) * 4, 0);
    for (int y = 0; y < height; ++y)
    {
        // Even rows run left to right and odd rows right to left. The step also mirrors the
        // weights, so "ahead" follows the direction of travel.
        const int step = y % 2 == 0 ? 1 : -1;
        std::fill(next.begin(), next.end(), 0);
        int carried[4] = {};
        for (int i = 0; i < width; ++i)
        {
            const int x = step > 0 ? i : width - 1 - i;
            Uint32 value = 0;
            for (int c = 0; c < 4; ++c)
            {
                const int channel = int((argb[y * width + x] >> (8 * c)) & 0xFF);
                // The error is summed in sixteenths and divided once, so small shares are not lost
                // one at a time. The limit of 255 keeps the stored value within its 4 bits.
                const int v = std::min(channel + (current[(x + 1) * 4 + c] + carried[c]) / 16, 255);
                value |= Uint32(v >> 4) << (4 * c);
                const int e = v & 15;
                carried[c] = 7 * e;
                // Behind, below and ahead in the next row; together with the 7 carried on, the
                // shares add up to 16.
                next[(x + 1 - step) * 4 + c] += 3 * e;
                next[(x + 1) * 4 + c] += 5 * e;
                next[(x + 1 + step) * 4 + c] += e;
            }
            out[y * width + x] = value;
        }
        // The errors gathered for the row below become the current ones; the other buffer is
        // cleared when the next row begins.
        std::swap(current, next);
    }
    return out;
}

} // namespace

TEST(ImageDither, DiffusesTheDroppedBitsInSerpentineOrder)
{
    const int width = 7, height = 5;
    std::vector<std::vector<Uint32>> rows(height);
    std::vector<Uint32> argb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Channels that change at different rates in x and y, so rows, columns and channels
            // each leave different errors behind.
            const Uint32 rgb = ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + 200) & 0xFF) << 8 |
                               ((y * 53 + x) & 0xFF);
            rows[y].push_back(rgb);
            argb.push_back(0xFF000000u | rgb);
        }
    sBMP bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.data = Rows24(rows);

    // Asked for the display format, the decoder takes the one the surface was made with, here
    // format 7, and this is the request that dithers.
    cKWMemoryPixelSurface dithered(kKWPixelFormat_A4R4G4B4);
    ASSERT_TRUE(_Decode(MakeBMP(bmp), dithered, kKWPixelFormat_Display));
    EXPECT_EQ(dithered.GetArea().format.code, kKWPixelFormat_A4R4G4B4);
    EXPECT_EQ(_Pixels(dithered), _ReferenceDither(argb, width, height));

    // Asked for format 7 itself, the pixels are mapped one by one.
    cKWMemoryPixelSurface mapped;
    ASSERT_TRUE(_Decode(MakeBMP(bmp), mapped, kKWPixelFormat_A4R4G4B4));
    const cKWColorMap map(cKWPixelFormat(kKWPixelFormat_A4R4G4B4).GetChannels());
    // Pixel (3, 2) has red 133, green 215 and blue 109, or 0x85, 0xD7 and 0x6D. Plain mapping
    // keeps the high nibbles and gives 0xF8D6, with no error from its neighbours.
    EXPECT_EQ(mapped.GetArea().GetPixel(3, 2),
              map.Map(rows[2][3] >> 16, (rows[2][3] >> 8) & 0xFF, rows[2][3] & 0xFF));
}

TEST(ImageDither, DithersThirtyTwoBitTargaWithItsAlpha)
{
    sTGA tga;
    tga.width = 3;
    tga.height = 2;
    tga.depth = 32;
    // Top row first (0x20) and eight alpha bits (8), so the array order is also the surface order
    // and can be passed to the reference unchanged.
    tga.descriptor = 0x28;
    // The alpha varies from pixel to pixel, so it has to be diffused like a colour: 0x18 leaves 8
    // over, which raises the next alpha from 0x88 to 0x8B.
    std::vector<Uint32> argb = {0x18304860, 0x88776655, 0x0F0F0F0F,
                                0xFFFFFFFF, 0x01020304, 0x7F7F7F7F};
    for (Uint32 pixel : argb)
        PutLe32(tga.data, pixel);
    cKWMemoryPixelSurface surface(kKWPixelFormat_A4R4G4B4);
    ASSERT_TRUE(_Decode(MakeTGA(tga), surface, kKWPixelFormat_Display));
    EXPECT_EQ(_Pixels(surface), _ReferenceDither(argb, 3, 2));
}

namespace
{

// A surface whose pixels cannot be locked once it is made.
class cUnlockableSurface final : public cIKWPixelSurface
{
public:
    bool Create(Uint32, Uint32, const cKWPixelFormat&) override { return mbCreated = true; }
    void Free() override { mbCreated = false; }
    bool IsCreated() const override { return mbCreated; }
    bool Lock(Uint32, cKWPixelArea&) override { return false; }
    void Unlock(Uint32) override {}
    void SetTransparentColor(Uint32) override {}

private:
    bool mbCreated = false;
};

} // namespace

TEST(ImageResourceCopy, FailsWhenTheTargetCannotBeLocked)
{
    sBMP bmp;
    bmp.data = Rows24({{0x102030}});
    cKWMemoryPixelSurface decoded;
    ASSERT_TRUE(_Decode(MakeBMP(bmp), decoded));
    cUnlockableSurface locked;
    EXPECT_FALSE(KWCopySurface(decoded, locked));
    // The same source copies into an ordinary surface, which shows that the failure above came
    // from the target.
    cKWMemoryPixelSurface copy;
    ASSERT_TRUE(KWCopySurface(decoded, copy));
    EXPECT_EQ(_Pixels(copy), _Pixels(decoded));
}

// Every test in one process uses the same path, so TearDown removes the file; otherwise the "no
// file" check could find one left by an earlier test. The process id keeps parallel runs apart.
class BMPFile : public ::testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(mPath); }

    cPXString Write(const ImageSamples::cBytes& bytes)
    {
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before the loader opens it. Writing again replaces the previous contents.
        std::ofstream(mPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return cPXString(mPath.c_str());
    }

    const std::string mPath =
        (std::filesystem::temp_directory_path() / ("vh_bmp_" + std::to_string(getpid()) + ".bmp"))
            .string();
};

TEST_F(BMPFile, LoadsSmallFilesAndDithersIntoFormatSeven)
{
    sBMP bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.data = Rows24({{0x0F0F0F, 0x808080}, {0xFFFFFF, 0x000000}});
    const cPXString path = Write(MakeBMP(bmp));
    cKWMemoryPixelSurface argb;
    ASSERT_TRUE(KWLoadBMPFile(path, argb, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(_Pixels(argb), (std::vector<Uint32>{0xFF0F0F0F, 0xFF808080, 0xFFFFFFFF, 0xFF000000}));
    cKWMemoryPixelSurface dithered;
    // For a file, naming format 7 is enough to get dithering; the record decoder maps pixel by
    // pixel for the same request and dithers only for the display format.
    ASSERT_TRUE(KWLoadBMPFile(path, dithered, cKWPixelFormat(kKWPixelFormat_A4R4G4B4)));
    EXPECT_EQ(_Pixels(dithered),
              _ReferenceDither({0xFF0F0F0F, 0xFF808080, 0xFFFFFFFF, 0xFF000000}, 2, 2));
}

TEST_F(BMPFile, ReadsThePixelsFromTheStatedOffset)
{
    sBMP bmp;
    bmp.width = 4;
    bmp.bits = 8;
    bmp.compression = 1;
    bmp.palette = _Ramp(256);
    // 54 bytes of headers, 256 palette entries of 4 bytes and 4 bytes to be skipped. Data read
    // straight after the palette would begin with 0xEE, 0xEE, a run of 238 pixels of colour 238,
    // and not with the run of four 3s.
    bmp.offset = 54 + 1024 + 4;
    bmp.data = {0xEE, 0xEE, 0xEE, 0xEE, 4, 3, 0, 1};
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(KWLoadBMPFile(Write(MakeBMP(bmp)), surface, cKWPixelFormat(kKWPixelFormat_A8)));
    EXPECT_EQ(_Pixels(surface), (std::vector<Uint32>{3, 3, 3, 3}));
}

TEST_F(BMPFile, FailsCleanly)
{
    cKWMemoryPixelSurface surface;
    const cKWPixelFormat format(kKWPixelFormat_A8R8G8B8);
    EXPECT_FALSE(KWLoadBMPFile(cPXString(""), surface, format));
    EXPECT_FALSE(KWLoadBMPFile(cPXString(mPath.c_str()), surface, format)) << "no file";
    sBMP bmp;
    bmp.bits = 8;
    bmp.palette = _Ramp(256);
    bmp.data = {1, 0, 0, 0};
    ImageSamples::cBytes bytes = MakeBMP(bmp);
    // The palette needs 1024 bytes after the headers, and the file now ends after 600 of them.
    bytes.resize(54 + 600);
    EXPECT_FALSE(KWLoadBMPFile(Write(bytes), surface, format)) << "a palette cut short";
    bmp.bits = 24;
    bmp.palette.clear();
    // Three 24-bit pixels need a row of 12 bytes, but the data still holds 4.
    bmp.width = 3;
    EXPECT_FALSE(KWLoadBMPFile(Write(MakeBMP(bmp)), surface, format)) << "rows cut short";
    // The one surface went through all four failures, and none of them left it created.
    EXPECT_FALSE(surface.IsCreated());
}
