/*
 * Checks the PNG row of the picture library against files built in memory and against files the
 * library writes itself. The reading tests fill a fixture, let libpng encode it into a byte
 * vector, and pass the bytes to TestReadPicture. The writing tests go through TestWritePicture,
 * look at the raw header and chunks, then read the same bytes back. The selected codec is state
 * shared by the whole library, so a test that calls the library directly holds PixmetLibraryLock
 * from the selection to its last call. The two helpers take that lock themselves.
 */
#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// The table row handed to PixmetSelectCodec and to the read and write helpers; row 4 is the one
// whose first extension is .png.
constexpr int kPNG = 4;

// A file made by libpng itself, for the forms our writer never makes.
struct sPNGFixture
{
    // Width and height have to agree with rows: png_write_image takes one row pointer for each
    // line of height, and reads as many bytes from each as width, depth and colour type call for.
    Uint32 width = 0;
    Uint32 height = 0;
    // Bits per sample, not per pixel. At depth 2 a grey row of four pixels is one byte; at depth
    // 16 each sample is two bytes, high byte first.
    int depth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    // Empty means that no PLTE chunk is written, so a fixture of the palette colour type has to
    // fill it.
    std::vector<png_color> palette;
    // Alphas for the first palette entries. The list may be shorter than the palette, and PNG
    // takes the entries after its end as opaque.
    std::vector<png_byte> alphas;
    // Null leaves the text chunk out, and text is then not looked at.
    const char* textKey = nullptr;
    const char* text = nullptr;
    // Packed rows as libpng stores them.
    std::vector<std::vector<png_byte>> rows;
};

// libpng hands over the file piece by piece. The io pointer must be the byte vector given to
// png_set_write_fn, since the cast has no way to check it.
void AppendBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<Uint8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// An empty function instead of a null pointer: on null, libpng falls back to its stdio flush,
// which would take the byte vector for a FILE.
void NoFlush(png_structp) {}

// Encodes the fixture into out, leaving it empty on failure. libpng reports an error with longjmp,
// which runs no destructors, so this frame holds plain pointers and structs while the vectors
// belong to the caller.
void MakeInto(const sPNGFixture& f, std::vector<Uint8>* out, png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 when the jump point is set and non-zero when libpng jumps back here. It has to
    // come before the first call that can fail. Neither png nor info is assigned between here and
    // a jump, so both still hold good values for the cleanup.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        // Drops the part already written, so that a caller sees no bytes instead of half a file.
        out->clear();
        return;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    // The last argument would be the single transparent colour of a grey or RGB file. The fixture
    // has no field for it, so the chunk carries palette alphas alone.
    if (!f.alphas.empty())
        png_set_tRNS(png, info, f.alphas.data(), static_cast<int>(f.alphas.size()), nullptr);
    png_text text{};
    if (f.textKey)
    {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(f.textKey);
        text.text = const_cast<char*>(f.text);
        // The text has to be set before png_write_info, which writes it ahead of the pixel data.
        // libpng keeps its own copy of key and text, so the casts do not lead to a write into the
        // literals.
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Takes the fixture by value because libpng wants pointers to writable rows. A test can therefore
// change its own fixture afterwards and encode it again.
std::vector<Uint8> MakePNG(sPNGFixture f)
{
    std::vector<png_bytep> rows;
    for (auto& row : f.rows)
        rows.push_back(row.data());
    std::vector<Uint8> out;
    MakeInto(f, &out, rows.data());
    return out;
}

// A 16-bit RGB picture whose high bytes count up and whose low bytes are noise.
sPNGFixture DeepColour(bool interlaced)
{
    sPNGFixture f;
    f.width = 9;
    f.height = 7;
    f.depth = 16;
    f.interlaced = interlaced;
    // Each row holds 9 * 3 samples of two bytes, 54 bytes in all.
    for (Uint32 y = 0; y < f.height; ++y)
    {
        std::vector<png_byte> row;
        for (Uint32 x = 0; x < f.width; ++x)
            for (Uint32 c = 0; c < 3; ++c)
            {
                // The high byte. Pixel (3, 2) gets 66, 67, 68, which is 0x42, 0x43, 0x44. The
                // largest value is 8 * 20 + 6 * 3 + 2 = 180, so no high byte wraps.
                row.push_back(static_cast<png_byte>(x * 20 + y * 3 + c));
                // The low byte may wrap, as 8 * 77 = 616 does. It must have no effect on the 8-bit
                // result.
                row.push_back(static_cast<png_byte>(x * 77 + c * 13));
            }
        f.rows.push_back(row);
    }
    return f;
}

// All eight signature bytes score 100. The first four alone score 50, whether the rest is wrong or
// absent, and fewer than four or a wrong letter among them score 0.
TEST(PNGCodec, ProbeJudgesTheSignatureOnTheBytesPresent)
{
    const std::vector<Uint8> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const struct
    {
        std::vector<Uint8> bytes;
        int score;
    } cases[] = {
        {signature, 100},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00}, 50},
        {{0x89, 'P', 'N', 'G'}, 50},
        {{0x89, 'P', 'N'}, 0},
        {{0x89, 'P', 'N', 'g', 0x0D, 0x0A, 0x1A, 0x0A}, 0},
        {{}, 0},
    };
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kPNG);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(c.bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), c.score);
    }
}

TEST(PNGCodec, ColourTypesMapToTheRecord)
{
    sPNGFixture grey;
    grey.width = 4;
    grey.height = 1;
    grey.depth = 2;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {{0x1B}}; // 0, 1, 2, 3
    sPNGFixture palette;
    palette.width = 10;
    palette.height = 1;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    // Entry i is (i * 10, i * 20, i * 5); the largest value, 9 * 20 = 180, still fits a byte.
    for (int i = 0; i < 10; ++i)
        palette.palette.push_back(png_color{static_cast<png_byte>(i * 10),
                                            static_cast<png_byte>(i * 20),
                                            static_cast<png_byte>(i * 5)});
    // Four alphas for ten colours, so entries 4 to 9 test the opaque default.
    palette.alphas = {0, 60, 120, 180};
    palette.rows = {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
    sPNGFixture greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 1;
    greyAlpha.depth = 16;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Two pixels of 16-bit grey followed by 16-bit alpha: grey 0x4001 with alpha 0x8002, then grey
    // 0xC003 with alpha 0xFF04.
    greyAlpha.rows = {{0x40, 0x01, 0x80, 0x02, 0xC0, 0x03, 0xFF, 0x04}};

    sTestPicture read = TestReadPicture(kPNG, MakePNG(grey));
    ASSERT_TRUE(read.ok);
    // sourceDepth and redBits keep the file's two bits, while the pixels arrive widened to one
    // byte each.
    EXPECT_EQ(read.info.sourceDepth, 2);
    EXPECT_EQ(read.bitsPerPixel, 8);
    EXPECT_EQ(read.info.paletteCount, 4);
    EXPECT_EQ(read.info.redBits, 2);
    // The four levels are spread over the byte range: i * 255 / 3 gives 0x00, 0x55, 0xAA and 0xFF,
    // all opaque.
    EXPECT_EQ(std::vector<Uint32>(read.info.palette, read.info.palette + 4),
              (std::vector<Uint32>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));
    EXPECT_EQ(read.pixels, (std::vector<Uint32>{0, 1, 2, 3}));

    read = TestReadPicture(kPNG, MakePNG(palette));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.info.alphaBits, 8);
    EXPECT_EQ(read.info.paletteCount, 10);
    EXPECT_EQ(read.info.palette[0], 0x00000000u);
    // Entry 3 is alpha 180, red 30, green 60, blue 15. Entry 4 has no alpha of its own and comes
    // back with 0xFF.
    EXPECT_EQ(read.info.palette[3], 0xB41E3C0Fu);
    EXPECT_EQ(read.info.palette[4], 0xFF285014u);
    EXPECT_EQ(read.info.palette[9], 0xFF5AB42Du);
    EXPECT_EQ(read.pixels, (std::vector<Uint32>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    read = TestReadPicture(kPNG, MakePNG(greyAlpha));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.info.sourceDepth, 32);
    EXPECT_EQ(read.bitsPerPixel, 32);
    EXPECT_EQ(read.info.alphaBits, 16);
    EXPECT_EQ(read.info.paletteCount, 0);
    // Grey is copied into the three colour bytes and the high byte of each sample is kept: 0x4001
    // and 0x8002 make 0x80404040.
    EXPECT_EQ(read.pixels, (std::vector<Uint32>{0x80404040, 0xFFC0C0C0}));
}

TEST(PNGCodec, DeepAndInterlacedFilesReadLikeTheirPlainTwins)
{
    const sTestPicture plain = TestReadPicture(kPNG, MakePNG(DeepColour(false)));
    const sTestPicture interlaced = TestReadPicture(kPNG, MakePNG(DeepColour(true)));
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(interlaced.ok);
    // The record tells the file's 16 bits per sample although the words returned hold 8.
    EXPECT_EQ(plain.info.redBits, 16);
    EXPECT_EQ(plain.info.sourceDepth, 24);
    EXPECT_EQ(plain.bitsPerPixel, 32);
    // The high byte of each sample, blue in the low byte, opaque.
    EXPECT_EQ(plain.pixels[0], 0xFF000102u);
    // Pixel (3, 2) of a picture nine wide; its high bytes are 66, 67 and 68.
    EXPECT_EQ(plain.pixels[9 * 2 + 3], 0xFF424344u);
    // The interlaced file is compared last, against pixels whose values were checked above.
    EXPECT_EQ(interlaced.pixels, plain.pixels);
}


// A grey palette of 2^depth levels, as the PNG reader makes it.
PixmetImageInfo GreyInfo(Sint32 width, Sint32 height, Sint32 depth, Sint32 alphaBits)
{
    PixmetImageInfo info = TestInfo(width, height, 8, alphaBits, 8, 8, 8);
    info.sourceDepth = depth;
    info.paletteCount = 1 << depth;
    for (int i = 0; i < info.paletteCount; ++i)
    {
        // Dividing by count - 1 puts the last level at 255: depth 1 gives 0 and 255, depth 4 gives
        // i * 17. The depth must be at least 1, or this divides by zero.
        const Uint32 level = static_cast<Uint32>(i * 255 / (info.paletteCount - 1));
        // With alpha bits the alpha is i * 16, which stays within a byte for the sixteen entries
        // of depth 4 (15 * 16 = 240). The product with 0x010101 repeats the level in red, green
        // and blue.
        info.palette[i] = (alphaBits ? Uint32(i * 16) : 0xFFu) << 24 | level * 0x010101u;
    }
    return info;
}

// The header fields of a written file: colour type and bit depth.
std::pair<int, int> HeaderOf(const std::vector<Uint8>& file)
{
    // The 8-byte signature, the chunk's length and type, and the width and height of four bytes
    // each put the depth at 24 and the colour type at 25. A file too short for both gives -1, -1,
    // which matches no case.
    return file.size() > 25 ? std::pair<int, int>{file[25], file[24]} : std::pair<int, int>{-1, -1};
}

bool HasChunk(const std::vector<Uint8>& file, const char* type)
{
    // Looks for the four letters anywhere in the file instead of walking the chunks; type must
    // hold at least four characters.
    return std::search(file.begin(), file.end(), type, type + 4) != file.end();
}

TEST(PNGCodec, WritesChooseTheColourTypeAndReadBack)
{
    std::vector<Uint32> indices;
    for (Uint32 i = 0; i < 256; ++i)
        indices.push_back(i);
    // Alphas of 0, 0x80 and 0xFF in one palette, so the comparison at the end of the loop also
    // shows that the transparency chunk keeps them.
    PixmetImageInfo colourPalette = TestInfo(4, 1, 8, 8, 8, 8, 8);
    colourPalette.paletteCount = 4;
    colourPalette.palette[0] = 0x00FF0000;
    colourPalette.palette[1] = 0x8000FF00;
    colourPalette.palette[2] = 0xFF0000FF;
    colourPalette.palette[3] = 0xFF102030;
    const struct
    {
        const char* name;
        PixmetImageInfo info;
        std::vector<Uint32> pixels;
        int colourType;
        int depth;
    } cases[] = {
        {"rgba", TestInfo(2, 2, 32, 8, 8, 8, 8),
         {0x80102030, 0x00FFFFFF, 0xFF000000, 0x01020304}, PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgb", TestInfo(2, 1, 32, 0, 8, 8, 8), {0xFF102030, 0xFFA0B0C0}, PNG_COLOR_TYPE_RGB, 8},
        {"grey 8", GreyInfo(16, 16, 8, 0), indices, PNG_COLOR_TYPE_GRAY, 8},
        {"grey 2", GreyInfo(4, 1, 2, 0), {3, 2, 1, 0}, PNG_COLOR_TYPE_GRAY, 2},
        {"grey 1", GreyInfo(3, 1, 1, 0), {1, 0, 1}, PNG_COLOR_TYPE_GRAY, 1},
        {"grey 4 with alpha", GreyInfo(4, 1, 4, 8), {15, 0, 7, 8}, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette", colourPalette, {3, 2, 1, 0}, PNG_COLOR_TYPE_PALETTE, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint8> file = TestWritePicture(kPNG, c.info, c.pixels);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(HeaderOf(file), (std::pair<int, int>{c.colourType, c.depth}));
        // Grey with alpha is stored as alpha samples, so among these cases the palette alone needs
        // a tRNS chunk.
        EXPECT_EQ(HasChunk(file, "tRNS"), c.colourType == PNG_COLOR_TYPE_PALETTE);
        const sTestPicture read = TestReadPicture(kPNG, file);
        ASSERT_TRUE(read.ok);
        if (c.colourType == PNG_COLOR_TYPE_RGB)
        {
            // Without alpha bits the alpha byte is not stored and reads opaque.
            EXPECT_EQ(read.pixels, c.pixels);
            EXPECT_EQ(read.info.alphaBits, 0);
        }
        else if (c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        {
            // Gray with alpha reads as 32-bit words: the index's level and its entry's alpha.
            ASSERT_EQ(read.bitsPerPixel, 32);
            // Index 7 has level 7 * 17 = 119 and alpha 7 * 16 = 112, so it reads as 0x70777777.
            for (std::size_t i = 0; i < c.pixels.size(); ++i)
                EXPECT_EQ(read.pixels[i], (c.pixels[i] * 16) << 24 | c.pixels[i] * 17 * 0x010101u);
        }
        else
            EXPECT_EQ(read.pixels, c.pixels);
        if (c.colourType == PNG_COLOR_TYPE_PALETTE)
            EXPECT_EQ(std::vector<Uint32>(read.info.palette, read.info.palette + 4),
                      std::vector<Uint32>(c.info.palette, c.info.palette + 4));
    }
}

TEST(PNGCodec, AFileHoldsOneImage)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kPNG);
    PixmetFile* file = nullptr;
    ASSERT_TRUE(PixmetOpenWrite(&file, stream.get(), nullptr, 0));
    const PixmetImageInfo info = TestInfo(1, 1, 32, 8, 8, 8, 8);
    const Uint32 pixel = 0xFF00FF00;
    EXPECT_TRUE(PixmetWrite(file, &info, &pixel, 4));
    const std::size_t written = stream->mBytes.size();
    // The second picture must be refused without adding a byte, and the file is closed as usual
    // after the refusal.
    EXPECT_FALSE(PixmetWrite(file, &info, &pixel, 4));
    EXPECT_EQ(stream->mBytes.size(), written);
    PixmetCloseWrite(file);
}

// Dots per inch become whole dots per metre: 72 / 0.0254 is 2834.6, stored as 2834 (0x0B12), which
// reads back as 2834 * 0.0254 = 71.9836. Zero, negative and NaN resolutions write no chunk and
// read as 0.
TEST(PNGCodec, ResolutionTravelsInMetres)
{
    const struct
    {
        Float32 written;
        bool chunk;
        Float32 read;
    } cases[] = {
        {72.0f, true, 71.9836f},
        {0.0f, false, 0.0f},
        {std::nanf(""), false, 0.0f},
        {-5.0f, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        PixmetImageInfo info = TestInfo(1, 1, 32, 0, 8, 8, 8);
        info.resolution = c.written;
        const std::vector<Uint8> file = TestWritePicture(kPNG, info, {0xFF000000});
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(HasChunk(file, "pHYs"), c.chunk);
        if (c.chunk)
        {
            const std::string type = "pHYs";
            // Steps over the chunk's name to its nine data bytes: four for x, four for y, and the
            // unit, where 1 stands for the metre.
            const auto at = std::search(file.begin(), file.end(), type.begin(), type.end()) + 4;
            EXPECT_EQ(std::vector<Uint8>(at, at + 9),
                      (std::vector<Uint8>{0, 0, 0x0B, 0x12, 0, 0, 0x0B, 0x12, 1}));
        }
        const sTestPicture read = TestReadPicture(kPNG, file);
        ASSERT_TRUE(read.ok);
        EXPECT_NEAR(read.info.resolution, c.read, 0.0001);
    }
}

TEST(PNGCodec, TheFirstTextChunkIsTheComment)
{
    sPNGFixture f;
    f.width = 1;
    f.height = 1;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.rows = {{7}};
    f.textKey = "Title";
    f.text = "Harbour at dusk";
    sTestPicture read = TestReadPicture(kPNG, MakePNG(f));
    ASSERT_TRUE(read.ok);
    EXPECT_STREQ(read.info.name + 512, "Title: Harbour at dusk");
    EXPECT_EQ(read.info.name[0], 0);
    // Clearing the key is enough to drop the chunk, though text still points at the old string.
    // The comment must then be empty.
    f.textKey = nullptr;
    read = TestReadPicture(kPNG, MakePNG(f));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.info.name[512], 0);
}

TEST(PNGCodec, DamagedAndOversizedFilesAreRefused)
{
    const std::vector<Uint8> whole = MakePNG(DeepColour(false));
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kPNG);
    {
        // Cut inside the pixel data: the header opens, the rows fail with the structures freed.
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(
            std::vector<Uint8>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))));
        PixmetFile* file = nullptr;
        ASSERT_TRUE(PixmetOpen(&file, stream.get(), nullptr, 1));
        PixmetImageInfo* info = PixmetInfo(file, 0);
        ASSERT_NE(info, nullptr);
        std::vector<Uint32> pixels(static_cast<std::size_t>(info->width * info->height));
        EXPECT_FALSE(PixmetRead(file, info, pixels.data(), info->width * 4));
        // A record that does not describe the file's rows is refused rather than overrun.
        cKWRefPtr<cTestMemoryStream> intact(new cTestMemoryStream(whole));
        // The open file keeps its header record and goes on with undamaged bytes, so the next two
        // refusals come from the changed record. The last read, with the record restored, shows
        // that the earlier failures did no lasting harm.
        file->stream = intact.get();
        info->bitsPerPixel = 8;
        EXPECT_FALSE(PixmetRead(file, info, pixels.data(), info->width));
        info->bitsPerPixel = 32;
        info->height -= 1;
        EXPECT_FALSE(PixmetRead(file, info, pixels.data(), info->width * 4));
        info->height += 1;
        EXPECT_TRUE(PixmetRead(file, info, pixels.data(), info->width * 4));
        PixmetFree(info);
        EXPECT_TRUE(PixmetClose(file));
    }
    EXPECT_FALSE(PixmetClose(nullptr));
    // Headers past the picture bound, by side and by area, are refused inside libpng.
    for (const auto& [width, height] : std::vector<std::pair<Uint32, Uint32>>{
             {(1u << 20) + 1, 1}, {1, (1u << 20) + 1}, {1u << 15, (1u << 13) + 1}})
    {
        // The third pair is within the limit on both sides; its area, 32768 * 8193, is just over
        // 2^28.
        SCOPED_TRACE(width);
        std::vector<Uint8> bytes = whole;
        for (int b = 0; b < 4; ++b)
        {
            // Width is stored at 16 and height at 20, high byte first.
            bytes[16 + b] = static_cast<Uint8>(width >> (24 - 8 * b));
            bytes[20 + b] = static_cast<Uint8>(height >> (24 - 8 * b));
        }
        // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12.
        // Without a new one the file would be refused for its checksum and the size limit would
        // not be reached.
        const Uint32 crc = static_cast<Uint32>(crc32(0, bytes.data() + 12, 17));
        for (int b = 0; b < 4; ++b)
            bytes[29 + b] = static_cast<Uint8>(crc >> (24 - 8 * b));
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        PixmetFile* file = nullptr;
        EXPECT_FALSE(PixmetOpen(&file, stream.get(), nullptr, 1));
    }
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({0x89, 'P', 'N', 'G'}));
        PixmetFile* file = nullptr;
        EXPECT_FALSE(PixmetOpen(&file, stream.get(), nullptr, 1));
    }
}

} // namespace
