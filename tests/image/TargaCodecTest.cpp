/*
 * Builds small Targa files in memory and checks how codec 6 probes, reads and writes them. A
 * header struct and the bytes after it are joined into a file, which goes either to the probe or
 * to the shared picture reader. Pixels come back top row first, as 0xAARRGGBB words or as palette
 * indices. Written files are checked at fixed header offsets and, in several cases, read again to
 * show that both directions agree.
 */
#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

namespace
{

// The members follow the order of the file's header, and the tests fill them by position, so
// moving or inserting one silently changes the meaning of those lists. The defaults describe a
// single uncompressed 24-bit pixel.
struct sTargaHeader
{
    Uint8 mapType = 0;
    Uint8 imageType = 2;
    Uint16 mapOrigin = 0;
    Uint16 mapLength = 0;
    Uint8 entrySize = 0;
    Sint16 x = 0;
    Sint16 y = 0;
    Uint16 width = 1;
    Uint16 height = 1;
    Uint8 bits = 24;
    Uint8 descriptor = 0;
};

// Writes the 18 header bytes and then the rest, which must hold the colour map first, if there is
// one, and the pixel data after it. The first byte, the length of the identification text, is 0,
// so nothing lies between header and map. Negative positions are stored as 16-bit two's
// complement.
std::vector<Uint8> TargaFile(const sTargaHeader& h, const std::vector<Uint8>& rest)
{
    std::vector<Uint8> out = {0, h.mapType, h.imageType};
    TestPut16(out, h.mapOrigin);
    TestPut16(out, h.mapLength);
    out.push_back(h.entrySize);
    TestPut16(out, static_cast<Uint16>(h.x));
    TestPut16(out, static_cast<Uint16>(h.y));
    TestPut16(out, h.width);
    TestPut16(out, h.height);
    out.push_back(h.bits);
    out.push_back(h.descriptor);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The files consist of a header alone, so the score rests on its fields. Unusual but legal sizes
// lower it to 60; values that the codec does not accept give 0.
TEST(TargaCodec, ProbesByHowPlausibleTheHeaderIs)
{
    const struct
    {
        const char* name;
        sTargaHeader header;
        int score;
    } cases[] = {
        {"true colour 640 x 480", {0, 2, 0, 0, 0, 0, 0, 640, 480, 24, 0}, 100},
        {"width 5000", {0, 2, 0, 0, 0, 0, 0, 5000, 480, 24, 0}, 60},
        {"colour map of 300", {1, 1, 0, 300, 24, 0, 0, 8, 8, 8, 0}, 60},
        {"image type 4", {0, 4, 0, 0, 0, 0, 0, 640, 480, 24, 0}, 0},
        {"12 bits", {0, 2, 0, 0, 0, 0, 0, 640, 480, 12, 0}, 0},
        {"map type 2", {2, 1, 0, 0, 0, 0, 0, 640, 480, 8, 0}, 0},
    };
    // The probe is handed only a stream and relies on the codec selected beforehand, so the lock
    // is held from the selection to the end of the test.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(6);
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(TargaFile(c.header, {})));
        EXPECT_EQ(PixmetProbe(stream.get()), c.score) << c.name;
    }
    cKWRefPtr<cTestMemoryStream> cut(new cTestMemoryStream({0, 0, 2}));
    EXPECT_EQ(PixmetProbe(cut.get()), 0);
}

TEST(TargaCodec, RowOrderAndDirectionComeFromTheDescriptor)
{
    // Two rows of two 24-bit pixels, stored in file order.
    const std::vector<Uint8> stored = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    // Bit 0x20 means that the top row is stored first and bit 0x10 that rows run from right to
    // left. With neither set, the stored rows 1 2 and 3 4 come back as 3 4, 1 2. The position
    // changes sign along with them: x is negated when 0x10 is set, y when 0x20 is clear.
    const struct
    {
        Uint8 descriptor;
        std::vector<Uint32> blues;
        Sint32 x, y;
    } cases[] = {
        {0x00, {3, 4, 1, 2}, -7, -9},
        {0x20, {1, 2, 3, 4}, -7, 9},
        {0x10, {4, 3, 2, 1}, 7, -9},
        {0x30, {2, 1, 4, 3}, 7, 9},
    };
    for (const auto& c : cases)
    {
        sTargaHeader header;
        header.width = 2;
        header.height = 2;
        header.x = -7;
        header.y = 9;
        header.descriptor = c.descriptor;
        const sTestPicture picture = TestReadPicture(6, TargaFile(header, stored));
        ASSERT_TRUE(picture.ok);
        std::vector<Uint32> blues;
        for (Uint32 p : picture.pixels)
            blues.push_back(p & 0xFF);
        EXPECT_EQ(blues, c.blues) << int(c.descriptor);
        EXPECT_EQ(picture.pixels[0] >> 24, 255u);
        EXPECT_EQ(picture.info.positionX, c.x);
        EXPECT_EQ(picture.info.positionY, c.y);
    }
}

TEST(TargaCodec, PalettesAndSixteenBitPixels)
{
    // Colour maps at an origin, with entries of 32, 24 and 16 bits.
    const struct
    {
        const char* name;
        Uint8 entrySize;
        std::vector<Uint8> entries;
        Uint32 first;
        Sint32 alphaBits;
    } maps[] = {
        {"32-bit entries", 32, {1, 2, 3, 4, 5, 6, 7, 8}, 0x04030201, 8},
        {"24-bit entries", 24, {1, 2, 3, 5, 6, 7}, 0xFF030201, 0},
        {"16-bit entries", 16, {0x1F, 0x80, 0xE0, 0x03}, 0xFF0000FF, 0},
    };
    for (const auto& m : maps)
    {
        SCOPED_TRACE(m.name);
        // The map covers entries 10 and 11. Pixels hold the full index, not one counted from the
        // origin, so the bytes 10 and 11 come back unchanged and the first colour is found at
        // palette[10].
        sTargaHeader header{1, 1, 10, 2, m.entrySize, 0, 0, 2, 1, 8, 0x20};
        std::vector<Uint8> rest = m.entries;
        rest.insert(rest.end(), {10, 11});
        const sTestPicture picture = TestReadPicture(6, TargaFile(header, rest));
        ASSERT_TRUE(picture.ok);
        EXPECT_EQ(picture.info.paletteOrigin, 10);
        EXPECT_EQ(picture.info.paletteCount, 2);
        EXPECT_EQ(picture.info.palette[10], m.first);
        EXPECT_EQ(picture.info.alphaBits, m.alphaBits);
        EXPECT_EQ(picture.pixels, (std::vector<Uint32>{10, 11}));
    }

    // Without a map the palette is a grey ramp.
    sTargaHeader grey{0, 3, 0, 0, 0, 0, 0, 1, 1, 8, 0};
    sTestPicture picture = TestReadPicture(6, TargaFile(grey, {77}));
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.paletteCount, 256);
    EXPECT_EQ(picture.info.palette[200], 0xFFC8C8C8u);

    // A 16-bit pixel whose descriptor names one attribute bit still reads opaque.
    sTargaHeader sixteen{0, 2, 0, 0, 0, 0, 0, 1, 1, 16, 0x01};
    picture = TestReadPicture(6, TargaFile(sixteen, {0x00, 0x7C}));
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.alphaBits, 0);
    EXPECT_EQ(picture.info.sourceDepth, 15);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{0xFFFF0000}));
}

TEST(TargaCodec, WritingChoosesDepthTypeAndPackets)
{
    // A grey-ramp palette is written as greyscale, without a colour map.
    PixmetImageInfo grey = TestInfo(3, 1, 8, 0, 8, 8, 8);
    // The ramp runs backwards, from white at 0 to black at 255. Index 0 must therefore be written
    // as 255 and index 1 as 254: the grey value goes into the file, not the index.
    grey.paletteCount = 256;
    for (Uint32 i = 0; i < 256; ++i)
        grey.palette[i] = 0xFF000000 | (255 - i) * 0x010101;
    std::vector<Uint8> file = TestWritePicture(6, grey, {0, 1, 255});
    ASSERT_EQ(file.size(), 18u + 3);
    EXPECT_EQ(file[1], 0);
    EXPECT_EQ(file[2], 3);
    EXPECT_EQ(std::vector<Uint8>(file.begin() + 18, file.end()), (std::vector<Uint8>{255, 254, 0}));

    // 200 equal words: a run of 128 and one of 72.
    PixmetImageInfo words = TestInfo(200, 1, 32, 8, 8, 8, 8);
    words.packed = 1;
    file = TestWritePicture(6, words, std::vector<Uint32>(200, 0x80112233));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[16], 32);
    // A packet's first byte has the top bit set for a run and the length less one below it: 0xFF
    // is 128 pixels and 0xC7 is 72. The pixel follows as blue, green, red, alpha.
    EXPECT_EQ(std::vector<Uint8>(file.begin() + 18, file.end()),
              (std::vector<Uint8>{0xFF, 0x33, 0x22, 0x11, 0x80, 0xC7, 0x33, 0x22, 0x11, 0x80}));
    EXPECT_EQ(TestReadPicture(6, file).pixels, std::vector<Uint32>(200, 0x80112233));

    // Two equal pixels then different ones: a run at depth 32, a raw packet at depth 8.
    file = TestWritePicture(6,
                            words =
                                []
                            {
                                PixmetImageInfo i = TestInfo(4, 1, 32, 8, 8, 8, 8);
                                i.packed = 1;
                                return i;
                            }(),
                            {5, 5, 6, 7});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[18], 0x81);
    PixmetImageInfo indices = TestInfo(4, 1, 8, 0, 8, 8, 8);
    indices.packed = 1;
    indices.paletteCount = 2;
    indices.palette[0] = 0xFF102030;
    indices.palette[1] = 0xFF405060;
    file = TestWritePicture(6, indices, {1, 1, 0, 1});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[2], 9);
    EXPECT_EQ(file[7], 24);
    // Pixel data starts after the header and two palette entries of three bytes each. The packet
    // byte 3 there announces four raw pixels.
    const std::size_t rows = 18 + 2 * 3;
    EXPECT_EQ(file[rows], 3);
    EXPECT_EQ(TestReadPicture(6, file).pixels, (std::vector<Uint32>{1, 1, 0, 1}));

    // 16-bit words where the channels have five bits, 24 where alpha has none.
    PixmetImageInfo five = TestInfo(1, 1, 32, 1, 5, 5, 5);
    EXPECT_EQ(TestWritePicture(6, five, {0xFFFF0000})[16], 16);
    PixmetImageInfo opaque = TestInfo(1, 1, 32, 0, 8, 8, 8);
    // The top byte 0x12 is dropped because the picture declares no alpha bits, and reading fills
    // in 0xFF.
    file = TestWritePicture(6, opaque, {0x12345678});
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(TestReadPicture(6, file).pixels, (std::vector<Uint32>{0xFF345678}));
}

TEST(TargaCodec, DamagedFilesStayInsideThePaletteAndTheRows)
{
    // A map reaching past entry 255 keeps the entries that fit.
    sTargaHeader wide{1, 1, 250, 10, 24, 0, 0, 1, 1, 8, 0};
    std::vector<Uint8> entries;
    for (Uint8 i = 0; i < 10; ++i)
        entries.insert(entries.end(), {i, i, i});
    entries.push_back(255);
    sTestPicture picture = TestReadPicture(6, TargaFile(wide, entries));
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.palette[255], 0xFF050505u);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{255}));

    // A map of 1000 entries: all are read, 256 kept.
    sTargaHeader many{1, 1, 0, 1000, 24, 0, 0, 1, 1, 8, 0};
    std::vector<Uint8> big(3000, 9);
    big.push_back(3);
    picture = TestReadPicture(6, TargaFile(many, big));
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.info.paletteCount, 256);
    EXPECT_EQ(picture.pixels, (std::vector<Uint32>{3}));

    // Packets longer than their row: a run of 5 and a raw packet of 3 for rows of 2.
    sTargaHeader packets{0, 10, 0, 0, 0, 0, 0, 2, 2, 24, 0x20};
    picture =
        TestReadPicture(6, TargaFile(packets, {0x84, 1, 0, 0, 0x02, 2, 0, 0, 3, 0, 0, 4, 0, 0}));
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.pixels,
              (std::vector<Uint32>{0xFF000001, 0xFF000001, 0xFF000002, 0xFF000003}));

    // A file cut inside its rows fails.
    sTargaHeader cut{0, 2, 0, 0, 0, 0, 0, 4, 4, 24, 0};
    EXPECT_FALSE(TestReadPicture(6, TargaFile(cut, {1, 2, 3})).ok);
}

} // namespace
