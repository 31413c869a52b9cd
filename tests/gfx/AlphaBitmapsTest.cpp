/*
 * Checks the readers that turn 8-bit bottom-up bitmap files into A8 bitmaps, either byte for byte
 * or reduced to a number of levels. The files are built in memory by the helpers, then passed to
 * the readers directly or written to the test folder and loaded by path. Refused input must give a
 * null pointer on both ways.
 */
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/effects/KW2DAlphaBitmaps.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Writes the lowest byte first, over bytes that must already exist. Going through the unsigned
// type makes negative sizes plain bit patterns: -3 becomes fd ff ff ff.
void _PutAlphaSint32(std::string& bytes, size_t at, Sint32 value)
{
    const Uint32 v = static_cast<Uint32>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A file of the reader's layout: headers and palette, then the rows as given.
std::string _AlphaFile(Sint32 width, Sint32 height, const std::vector<Uint8>& rows)
{
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078,
    // where the rows begin.
    std::string bytes(1078, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    _PutAlphaSint32(bytes, 14, 40);
    _PutAlphaSint32(bytes, 18, width);
    _PutAlphaSint32(bytes, 22, height);
    bytes.append(rows.begin(), rows.end());
    return bytes;
}

// 5 x 3: stride 8, each row's bytes its row number times 16 plus its column.
std::vector<Uint8> _AlphaRows5x3()
{
    // The three padding bytes of each row keep 0xee, a value no pixel has, so a reader with the
    // wrong stride is noticed.
    std::vector<Uint8> rows(24, 0xee);
    for (Uint32 r = 0; r < 3; ++r)
        for (Uint32 x = 0; x < 5; ++x)
            rows[r * 8 + x] = static_cast<Uint8>(r * 16 + x);
    return rows;
}

cKWRefPtr<cIKWBitmap> _Held(cIKWBitmap* bitmap)
{
    cKWRefPtr<cIKWBitmap> held;
    // Takes over the reference the loader returned, so the bitmap is released with the holder.
    held.Attach(bitmap);
    return held;
}

class AlphaBitmaps : public cTestFolder
{
};

TEST_F(AlphaBitmaps, RowsAreReadBottomUpIntoAnA8Bitmap)
{
    WriteFile("mask.bmp", _AlphaFile(5, 3, _AlphaRows5x3()));
    cKWRefPtr<cIKWBitmap> bitmap = _Held(KW2DLoadAlphaBitmap(PathOf("mask.bmp").c_str()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 5u);
    EXPECT_EQ(bitmap->GetHeight(), 3u);
    cKWPixelFormat format;
    bitmap->GetPixelFormat(&format);
    EXPECT_EQ(format.code, kKWPixelFormat_A8);
    // The file's first row is the bitmap's last: pixel 3,0 comes from file row 2 and is 2 * 16 + 3
    // = 35.
    for (Uint32 y = 0; y < 3; ++y)
        for (Uint32 x = 0; x < 5; ++x)
            EXPECT_EQ(bitmap->GetPixel(x, y), (2 - y) * 16 + x) << x << ", " << y;
    EXPECT_EQ(KW2DLoadAlphaBitmap(PathOf("missing.bmp").c_str()), nullptr);
}

TEST_F(AlphaBitmaps, MapsReduceTheBytesToLevels)
{
    const std::vector<Uint8> rows = {255, 8, 7, 128};
    const std::string file = _AlphaFile(4, 1, rows);
    const auto* data = reinterpret_cast<const Uint8*>(file.data());
    const struct
    {
        Uint32 levels;
        // The values follow byte / (256 / levels) in whole numbers. For 32 levels the divisor is
        // 8, so 255 gives 31 and 7 gives 0; for 3 it is 85, so 128 gives 1.
        Uint32 expected[4];
    } cases[] = {
        {32, {31, 1, 0, 16}}, {256, {255, 8, 7, 128}}, {1, {0, 0, 0, 0}}, {3, {3, 0, 0, 1}}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWBitmap> bitmap = _Held(KW2DReadAlphaMap(data, file.size(), c.levels));
        ASSERT_TRUE(bitmap) << c.levels;
        for (Uint32 x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap->GetPixel(x, 0), c.expected[x]) << c.levels << " " << x;
    }
    WriteFile("light.bmp", file);
    cKWRefPtr<cIKWBitmap> loaded = _Held(KW2DLoadAlphaMap(PathOf("light.bmp").c_str(), 32));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPixel(0, 0), 31u);
}

TEST_F(AlphaBitmaps, FilesWhoseSizesDoNotFitAreRefused)
{
    const std::vector<Uint8> rows = _AlphaRows5x3();
    const struct
    {
        const char* name;
        // Three rows of stride 8 need 24 bytes after the headers; the short case has 23.
        std::string file;
        Uint32 levels;
    } cases[] = {
        {"no levels", _AlphaFile(5, 3, rows), 0},
        {"too many levels", _AlphaFile(5, 3, rows), 257},
        {"top-down", _AlphaFile(5, -3, rows), 32},
        {"no width", _AlphaFile(0, 3, rows), 32},
        {"negative width", _AlphaFile(-5, 3, rows), 32},
        {"short rows", _AlphaFile(5, 3, std::vector<Uint8>(rows.begin(), rows.begin() + 23)), 32},
        {"rows past 32 bits", _AlphaFile(0x7ffffff0, 0x7ffffff0, rows), 32},
        {"header only", std::string(1000, '\0'), 32},
    };
    for (const auto& c : cases)
    {
        const auto* data = reinterpret_cast<const Uint8*>(c.file.data());
        EXPECT_EQ(KW2DReadAlphaMap(data, c.file.size(), c.levels), nullptr) << c.name;
        WriteFile("bad.bmp", c.file);
        EXPECT_EQ(KW2DLoadAlphaMap(PathOf("bad.bmp").c_str(), c.levels), nullptr) << c.name;
    }
    // A longer file is fine: what follows the rows is not read.
    std::vector<Uint8> longer = rows;
    longer.resize(100, 1);
    const std::string file = _AlphaFile(5, 3, longer);
    EXPECT_NE(_Held(KW2DReadAlphaBitmap(reinterpret_cast<const Uint8*>(file.data()), file.size())),
              nullptr);
}

} // namespace
