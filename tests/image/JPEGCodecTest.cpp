/*
 * Tests the JPEG row on streams in memory: what it writes, what it reads back and what it refuses.
 * Most input is produced by the row itself, then cut, patched or given an extra marker;
 * four-component input comes straight from libjpeg, so it lacks the row's own marker. That marker,
 * an APP13 segment with the text PIXMETARGB, decides whether four components are read as ARGB or
 * as CMYK. Since the coding is lossy, pixels are compared with Near and not for equality. Tests
 * that call the library directly hold its lock and select the codec first.
 */
#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace
{

constexpr int kJPEG = 2;

// A four-component file made by libjpeg itself, in the given colour space and without any marker
// of ours.
std::vector<Uint8> FourComponentFile(const std::vector<Uint8>& samples, JDIMENSION width)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the output with malloc and enlarges it as needed. The
    // caller owns it afterwards, hence the std::free below.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = 1;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so that must be set first. For CMYK input the file
    // stays CMYK, without conversion.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes rows through a non-const pointer but only reads them when compressing. The
    // samples must hold width * 4 bytes for the single row.
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data());
    jpeg_write_scanlines(&c, &row, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied out before the buffer is freed.
    std::vector<Uint8> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Markers inserted right after the start of image.
std::vector<Uint8> WithMarker(std::vector<Uint8> file, const std::vector<Uint8>& marker)
{
    // The start of image is the two bytes FF D8, so offset 2 is the first place where a marker may
    // stand.
    file.insert(file.begin() + 2, marker.begin(), marker.end());
    return file;
}

std::vector<Uint8> App13(const std::string& text, int lengthAdjust = 0)
{
    // A segment's length counts its own two bytes, so "PIXMET" gives 6 + 2 = 8. With empty text,
    // an adjustment of -1 gives 1 and -2 gives 0, both too small to be valid.
    const int length = static_cast<int>(text.size()) + 2 + lengthAdjust;
    std::vector<Uint8> out = {0xFF, 0xED, static_cast<Uint8>(length >> 8),
                              static_cast<Uint8>(length)};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

int CountOf(const std::vector<Uint8>& file, const std::vector<Uint8>& pattern)
{
    int count = 0;
    // After a match the search resumes one byte further on, so overlapping matches count too: FF
    // FF occurs twice in FF FF FF. With no match left, std::search returns the end and the loop
    // stops.
    for (auto at = file.begin();
         (at = std::search(at, file.end(), pattern.begin(), pattern.end())) != file.end(); ++at)
        ++count;
    return count;
}

bool Near(Uint32 a, Uint32 b, int tolerance)
{
    // Compares the four bytes one by one, alpha included, so a difference in one channel cannot
    // hide in another. With a tolerance of 3, 0xFF000000 and 0xFE030000 are near, 0xFF040000 is
    // not.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// A smooth picture that survives compression closely.
std::vector<Uint32> Smooth(Sint32 width, Sint32 height, Uint32 alpha)
{
    // Red rises by 4 a column, green by 4 a row and blue by 1 for either. At x = 15, y = 7 that is
    // red 100, green 88, blue 142.
    std::vector<Uint32> out;
    for (Sint32 y = 0; y < height; ++y)
        for (Sint32 x = 0; x < width; ++x)
            out.push_back(alpha << 24 | Uint32(40 + x * 4) << 16 | Uint32(60 + y * 4) << 8 |
                          Uint32(120 + x + y));
    return out;
}

TEST(JPEGCodec, ProbeKnowsOnlyTheFirstMarkersItWrites)
{
    // The row scores 99 where the Intel row with its library scores 100. FF D8 FF DB also starts a
    // JPEG, but its first marker is not among the accepted three, so it gets 0, as do inputs
    // shorter than four bytes.
    const struct
    {
        std::vector<Uint8> bytes;
        int score;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, 99}, {{0xFF, 0xD8, 0xFF, 0xE1}, 99},
        {{0xFF, 0xD8, 0xFF, 0xED}, 99}, {{0xFF, 0xD8, 0xFF, 0xDB}, 0},
        {{0xFF, 0xD8, 0xFF}, 0},        {{}, 0},
    };
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kJPEG);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(c.bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), c.score);
    }
}

TEST(JPEGCodec, LayoutsTravelThroughWriteAndRead)
{
    // A palette of 256 even greys is what lets the picture be stored with a single component.
    PixmetImageInfo grey = TestInfo(16, 8, 8, 0, 8, 8, 8);
    grey.paletteCount = 256;
    for (Uint32 i = 0; i < 256; ++i)
        grey.palette[i] = 0xFF000000 | i * 0x010101u;
    // The palette is not grey, so the indices are turned into colour: every pixel is index 0 and
    // comes back as 0xFF2040C0 in 32 bits.
    PixmetImageInfo colourPalette = TestInfo(16, 8, 8, 0, 8, 8, 8);
    colourPalette.paletteCount = 2;
    colourPalette.palette[0] = 0xFF2040C0;
    colourPalette.palette[1] = 0xFF2044C4;
    PixmetImageInfo argb = TestInfo(16, 8, 32, 8, 8, 8, 8);
    // Variant 1 asks for alpha to be stored, which takes a fourth component and the marker.
    argb.variant = 1;
    // Sixteen pixels make a row, so i / 16 is the row number: the levels run from 100 in the first
    // row to 107 in the last.
    std::vector<Uint32> levels;
    for (Uint32 i = 0; i < 128; ++i)
        levels.push_back(100 + i / 16);
    const struct
    {
        const char* name;
        PixmetImageInfo info;
        std::vector<Uint32> pixels;
        int components;
        Sint32 bitsPerPixel;
        std::vector<Uint32> expected;
    } cases[] = {
        {"rgb", TestInfo(16, 8, 32, 0, 8, 8, 8), Smooth(16, 8, 0x12), 3, 32, Smooth(16, 8, 0xFF)},
        {"argb", argb, Smooth(16, 8, 0x50), 4, 32, Smooth(16, 8, 0x50)},
        {"grey", grey, levels, 1, 8, levels},
        {"colour palette", colourPalette, std::vector<Uint32>(128, 0), 3, 32,
         std::vector<Uint32>(128, 0xFF2040C0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> file = TestWritePicture(kJPEG, c.info, c.pixels);
        ASSERT_GT(file.size(), 4u);
        // The component count of the frame header.
        const std::vector<Uint8> startOfFrame = {0xFF, 0xC0};
        const auto frame =
            std::search(file.begin(), file.end(), startOfFrame.begin(), startOfFrame.end());
        ASSERT_NE(frame, file.end());
        // From the start of the frame header: two bytes of marker, two of length, one of
        // precision, two of height and two of width. The component count is therefore at index 9.
        EXPECT_EQ(frame[9], c.components);
        EXPECT_EQ(CountOf(file, {'P', 'I', 'X', 'M', 'E', 'T', 'A', 'R', 'G', 'B'}),
                  c.components == 4 ? 1 : 0);
        const sTestPicture read = TestReadPicture(kJPEG, file);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(read.info.variant, c.components == 4 ? 1 : 0);
        EXPECT_EQ(read.info.packed, 1);
        // This is not the quality the file was written with: these records are not packed, so they
        // are written at 100, and the reader still reports 70.
        EXPECT_EQ(read.info.quality, 70);
        EXPECT_EQ(read.info.paletteCount, c.components == 1 ? 256 : 0);
        // Only a one-component file brings a palette with it, an even grey ramp in which entry 200
        // is 0xC8 in each colour.
        EXPECT_EQ(read.info.palette[200], c.components == 1 ? 0xFFC8C8C8u : 0u);
        ASSERT_EQ(read.pixels.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(Near(read.pixels[i], c.expected[i], 4))
                << i << ": " << std::hex << read.pixels[i] << " for " << c.expected[i];
    }
}

TEST(JPEGCodec, FourComponentFilesWithoutTheMarkerAreCMYK)
{
    // Plain values: c = m = y = 0 with k = 255 is black, c = 255 alone is cyan.
    const std::vector<Uint8> file = FourComponentFile({0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0}, 3);
    const sTestPicture read = TestReadPicture(kJPEG, file);
    ASSERT_TRUE(read.ok);
    // Without the marker the four components are not taken for ARGB, and the pixels come back as
    // opaque colour. The third pixel has no ink at all and is white.
    EXPECT_EQ(read.info.variant, 0);
    ASSERT_EQ(read.pixels.size(), 3u);
    EXPECT_TRUE(Near(read.pixels[0], 0xFF000000, 3)) << std::hex << read.pixels[0];
    EXPECT_TRUE(Near(read.pixels[1], 0xFF00FFFF, 3)) << std::hex << read.pixels[1];
    EXPECT_TRUE(Near(read.pixels[2], 0xFFFFFFFF, 3)) << std::hex << read.pixels[2];
}

TEST(JPEGCodec, App13MarkersAreJudgedByTheirText)
{
    const std::vector<Uint8> rgb =
        TestWritePicture(kJPEG, TestInfo(16, 8, 32, 0, 8, 8, 8), Smooth(16, 8, 0xFF));
    // All 64 samples are 0x40, so every component of the 16 pixels holds the same value whatever
    // its meaning.
    const std::vector<Uint8> argb = FourComponentFile(std::vector<Uint8>(4 * 16, 0x40), 16);
    // The foreign case has the row's text in the middle of the segment, where it must not count;
    // the short case has only its beginning.
    const struct
    {
        const char* name;
        std::vector<Uint8> file;
        bool read;
        Sint32 variant;
    } cases[] = {
        // Another application's marker is skipped whole.
        {"foreign", WithMarker(rgb, App13("Photoshop 3.0 PIXMETARGB and more")), true, 0},
        {"short", WithMarker(rgb, App13("PIXMET")), true, 0},
        {"ours on four components", WithMarker(argb, App13("PIXMETARGB")), true, 1},
        // The marker on a three-component file means nothing: it is read as colour.
        {"ours on three components", WithMarker(rgb, App13("PIXMETARGB")), true, 0},
        // A length below its own two bytes is damage.
        {"length 1", WithMarker(rgb, App13("", -1)), false, 0},
        {"length 0", WithMarker(rgb, App13("", -2)), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const sTestPicture read = TestReadPicture(kJPEG, c.file);
        EXPECT_EQ(read.ok, c.read);
        // A refused file has no pixels to look at, so the checks below would index an empty
        // vector.
        if (!c.read)
            continue;
        EXPECT_EQ(read.info.variant, c.variant);
        EXPECT_EQ(read.bitsPerPixel, 32);
        // With the marker the samples arrive unconverted as 0x40404040, alpha included. Read as
        // CMYK they would be opaque.
        if (c.variant)
            EXPECT_TRUE(Near(read.pixels[0], 0x40404040, 3)) << std::hex << read.pixels[0];
        else
            EXPECT_TRUE(Near(read.pixels[0], Smooth(16, 8, 0xFF)[0], 4))
                << std::hex << read.pixels[0];
    }
}

TEST(JPEGCodec, DensityAndQualityAreWrittenAsTheRecordSays)
{
    // The density unit and X density of the JFIF header, patched by hand.
    const std::vector<Uint8> plain =
        TestWritePicture(kJPEG, TestInfo(8, 8, 32, 0, 8, 8, 8), Smooth(8, 8, 0xFF));
    // Two bytes each of start of image, marker and length put the name at offset 6. The length of
    // 5 keeps its zero byte in the comparison. The patches below depend on this layout: unit at
    // 13, X density at 14 and 15, Y density at 16 and 17.
    ASSERT_EQ(std::string(plain.begin() + 6, plain.begin() + 11), std::string("JFIF\0", 5));
    EXPECT_EQ(plain[13], 0);
    const struct
    {
        Uint8 unit;
        Uint16 density;
        Float32 resolution;
    } cases[] = {{0, 72, 0.0f}, {1, 72, 72.0f}, {2, 28, 28.0f}};
    // Unit 0 gives only a pixel ratio, so the resolution is 0. Units 1 and 2 pass the number on as
    // it stands: 28 per centimetre is reported as 28, not converted to inches.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.unit));
        std::vector<Uint8> file = plain;
        file[13] = c.unit;
        file[14] = static_cast<Uint8>(c.density >> 8);
        file[15] = static_cast<Uint8>(c.density);
        const sTestPicture read = TestReadPicture(kJPEG, file);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.info.resolution, c.resolution);
    }
    PixmetImageInfo info = TestInfo(8, 8, 32, 0, 8, 8, 8);
    info.resolution = 72.9f;
    std::vector<Uint8> file = TestWritePicture(kJPEG, info, Smooth(8, 8, 0xFF));
    // 72.9 is cut to 72, not rounded, and the same value is written for both directions.
    EXPECT_EQ(std::vector<Uint8>(file.begin() + 13, file.begin() + 18),
              (std::vector<Uint8>{1, 0, 72, 0, 72}));
    info.resolution = 65536.0f + 300.0f;
    file = TestWritePicture(kJPEG, info, Smooth(8, 8, 0xFF));
    // Only the low 16 bits are kept: 65836 - 65536 = 300, which is 1 * 256 + 44.
    EXPECT_EQ(std::vector<Uint8>(file.begin() + 13, file.begin() + 18),
              (std::vector<Uint8>{1, 1, 44, 1, 44}));

    // Packed 0 writes at 100 whatever quality the record asks; packed 1 honours it.
    PixmetImageInfo unpacked = TestInfo(8, 8, 32, 0, 8, 8, 8);
    unpacked.quality = 30;
    PixmetImageInfo best = unpacked;
    best.packed = 1;
    best.quality = 100;
    // Copied from unpacked, so it keeps quality 30; packed is what makes that count.
    PixmetImageInfo low = unpacked;
    low.packed = 1;
    const std::vector<Uint32> pixels = Smooth(8, 8, 0xFF);
    EXPECT_EQ(TestWritePicture(kJPEG, unpacked, pixels), TestWritePicture(kJPEG, best, pixels));
    EXPECT_NE(TestWritePicture(kJPEG, low, pixels), TestWritePicture(kJPEG, best, pixels));
}

TEST(JPEGCodec, DamagedFilesAreRefusedButCutFilesStillRead)
{
    const std::vector<Uint8> whole =
        TestWritePicture(kJPEG, TestInfo(64, 64, 32, 0, 8, 8, 8), Smooth(64, 64, 0xFF));
    // With a third of the file gone the read still succeeds at full size, and the first pixel,
    // coded before the cut, is right.
    const sTestPicture cut = TestReadPicture(
        kJPEG, std::vector<Uint8>(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3)));
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.width, 64);
    EXPECT_TRUE(Near(cut.pixels[0], Smooth(64, 64, 0xFF)[0], 4));

    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kJPEG);
    // An empty stream, a header that breaks off after five bytes and one that ends within the
    // first 40 bytes of a good file.
    for (const std::vector<Uint8>& bytes :
         {std::vector<Uint8>{}, std::vector<Uint8>{0xFF, 0xD8, 0xFF, 0xE0, 0x00},
          std::vector<Uint8>(whole.begin(), whole.begin() + 40)})
    {
        SCOPED_TRACE(bytes.size());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        PixmetFile* file = nullptr;
        // The open succeeds even on an empty stream; the damage shows when the header is needed,
        // by PixmetInfo and PixmetRead. The record must therefore still be closed.
        ASSERT_TRUE(PixmetOpen(&file, stream.get(), nullptr, 1));
        EXPECT_EQ(PixmetInfo(file, 0), nullptr);
        PixmetImageInfo info = TestInfo(1, 1, 32, 0, 8, 8, 8);
        Uint32 pixel = 0;
        EXPECT_FALSE(PixmetRead(file, &info, &pixel, 4));
        PixmetClose(file);
    }
    {
        // A record narrower or of another depth than the file is refused rather than overrun.
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(whole));
        // The same open file serves all three reads, so a refused read must leave it fit to be
        // read again.
        PixmetFile* file = nullptr;
        ASSERT_TRUE(PixmetOpen(&file, stream.get(), nullptr, 1));
        PixmetImageInfo info = TestInfo(63, 64, 32, 0, 8, 8, 8);
        std::vector<Uint32> pixels(64 * 64);
        EXPECT_FALSE(PixmetRead(file, &info, pixels.data(), 63 * 4));
        info = TestInfo(64, 64, 8, 0, 8, 8, 8);
        // The pitch of 64 bytes would suit one byte a pixel, but the file decodes to four.
        EXPECT_FALSE(PixmetRead(file, &info, pixels.data(), 64));
        // Rows beyond the record's height are decoded and dropped.
        info = TestInfo(64, 2, 32, 0, 8, 8, 8);
        // Room for two rows and one more element as a guard. If any of the other 62 rows were
        // stored, the guard would lose its value.
        std::vector<Uint32> two(64 * 2 + 1, 0x5A5A5A5A);
        EXPECT_TRUE(PixmetRead(file, &info, two.data(), 64 * 4));
        EXPECT_EQ(two.back(), 0x5A5A5A5Au);
        PixmetClose(file);
    }
}

TEST(JPEGCodec, AFailedWriteReportsFailure)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    // A stream that takes no bytes: the destination's error ends the write, the program goes on.
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({}, kPXFileAccessRead));
    PixmetSelectCodec(kJPEG);
    PixmetFile* file = nullptr;
    // The open does not touch the stream's write side, so the failure appears only in PixmetWrite.
    ASSERT_TRUE(PixmetOpenWrite(&file, stream.get(), nullptr, 0));
    const PixmetImageInfo info = TestInfo(8, 8, 32, 0, 8, 8, 8);
    const std::vector<Uint32> pixels = Smooth(8, 8, 0xFF);
    // libjpeg's standard error handler ends the program, so the row has to bring the error back
    // here as a plain failure.
    EXPECT_FALSE(PixmetWrite(file, &info, pixels.data(), 32));
    // A failed write does not close the record; that is still up to the caller.
    PixmetCloseWrite(file);
}

} // namespace
