/*
 * Feeds hand-built cursor records to the reader and checks the picture, its planes and its drawn
 * pixels. The sample builder turns a description into bytes, which a test record then serves to
 * KWReadCursorRecord. A successful read gives a picture that the plane and drawing functions work
 * from; damaged input has to be refused at the read.
 */
#include "resdb/KWCursorRecords.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

using namespace ImageSamples;

namespace
{

// The record returned lives only until the end of the statement that reads it, so a picture must
// not depend on it afterwards.
cKWRefPtr<cTestRecord> _Record(const ImageSamples::cBytes& bytes)
{
    return new cTestRecord(cKWPersistResourceKey(0x686aa4b0, 1, 2), nullptr, true, bytes);
}

// A cursor whose stored row r has colour bits 0x80000000 >> r (pixel x = r set) and whose
// transparency covers the right half of the bottom row.
sCursor _Diagonal()
{
    sCursor cursor;
    cursor.palette = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
    // Each row has four bytes with the leftmost pixel in the top bit. Row 10 sets byte 41 to 0x80
    // >> 2 = 0x20, which is pixel 10.
    for (Uint32 row = 0; row < 32; ++row)
        cursor.colorMask[row * 4 + row / 8] = Uint8(0x80 >> (row % 8));
    cursor.transparencyMask[2] = 0xFF;
    cursor.transparencyMask[3] = 0xFF;
    return cursor;
}

} // namespace

TEST(CursorRecord, GivesTheSystemCursorPlanesTopRowFirst)
{
    const sCursor cursor = _Diagonal();
    cKWCursorPicture picture;
    ASSERT_TRUE(KWReadCursorRecord(*_Record(MakeCursor(cursor)), picture));
    EXPECT_TRUE(picture.hasMasks);
    EXPECT_EQ(picture.hotX, 5u);
    EXPECT_EQ(picture.hotY, 7u);
    Uint8 transparency[128], color[128];
    KWGetCursorPlanes(picture, transparency, color);
    for (Uint32 row = 0; row < 32; ++row)
        for (Uint32 byte = 0; byte < 4; ++byte)
        {
            // Rows are stored bottom first, so output row 0 must equal stored row 31.
            EXPECT_EQ(color[row * 4 + byte], cursor.colorMask[(31 - row) * 4 + byte]);
            EXPECT_EQ(transparency[row * 4 + byte], cursor.transparencyMask[(31 - row) * 4 + byte]);
        }
}

TEST(CursorRecord, DrawsThePictureWithMagentaAsTransparentColour)
{
    cKWCursorPicture picture;
    ASSERT_TRUE(KWReadCursorRecord(*_Record(MakeCursor(_Diagonal())), picture));
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(KWDrawCursorPicture(picture, surface));
    const cKWPixelArea& area = surface.GetArea();
    ASSERT_EQ(area.width, 32u);
    ASSERT_EQ(area.height, 32u);
    const Uint32 magenta = area.MapRGB(255, 0, 255);
    EXPECT_EQ(surface.GetTransparentColor(), magenta);
    // Palette entries are stored blue, green, red, so the bytes 0x10, 0x20, 0x30 are red 0x30,
    // green 0x20, blue 0x10.
    const Uint32 zero = area.MapRGB(0x30, 0x20, 0x10), one = area.MapRGB(0xD0, 0xE0, 0xF0);
    for (Uint32 y = 0; y < 32; ++y)
        for (Uint32 x = 0; x < 32; ++x)
        {
            // Drawn row y is stored row 31 - y, which puts the diagonal at x = 31 - y. In the
            // bottom row it falls on x = 0, clear of the transparent half from 16 on.
            const Uint32 expected = y == 31 && x >= 16 ? magenta : x == 31 - y ? one : zero;
            ASSERT_EQ(area.GetPixel(x, y), expected) << x << ", " << y;
        }
}

TEST(CursorRecord, KeepsHotSpotsInsideThePicture)
{
    // A coordinate outside the 32 pixels becomes 0 rather than the nearest edge, independently of
    // the other one: 40, 7 gives 0, 7. Kind 1 has no hot spot, so both become 0.
    struct sCase
    {
        Uint16 kind, x, y;
        Uint32 hotX, hotY;
    } cases[] = {
        {2, 40, 7, 0, 7},
        {2, 32, 31, 0, 31},
        {2, 31, 32, 31, 0},
        {1, 5, 7, 0, 0},
    };
    for (const sCase& c : cases)
    {
        sCursor cursor;
        cursor.kind = c.kind;
        cursor.hotX = c.x;
        cursor.hotY = c.y;
        cKWCursorPicture picture;
        ASSERT_TRUE(KWReadCursorRecord(*_Record(MakeCursor(cursor)), picture));
        EXPECT_TRUE(picture.hasMasks) << "icons are read from the same places";
        EXPECT_EQ(picture.hotX, c.hotX);
        EXPECT_EQ(picture.hotY, c.hotY);
    }
}

TEST(CursorRecord, OnlySmallTwoColourPicturesArePainted)
{
    // Each pair breaks just one condition for having masks, the colour count or the size. The read
    // and the drawing still succeed.
    for (const auto& [width, colors] : {std::pair<Uint8, Uint8>{32, 16}, {16, 2}})
    {
        sCursor cursor;
        cursor.width = width;
        cursor.height = width;
        cursor.colors = colors;
        cKWCursorPicture picture;
        ASSERT_TRUE(KWReadCursorRecord(*_Record(MakeCursor(cursor)), picture));
        EXPECT_FALSE(picture.hasMasks);
        cKWMemoryPixelSurface surface;
        ASSERT_TRUE(KWDrawCursorPicture(picture, surface));
        EXPECT_EQ(surface.GetArea().width, width);
    }
}

TEST(CursorRecord, RefusesBadHeadersAndDamagedRecords)
{
    struct sCase
    {
        const char* what;
        sCursor cursor;
        // Number of bytes taken off the end of the finished record. The stated data size of 200
        // fails because the two masks alone need 2 * 128 = 256 bytes.
        Uint32 cut;
    } cases[] = {
        {"reserved 1", {.reserved = 1}, 0}, {"kind 3", {.kind = 3}, 0},
        {"no picture", {.count = 0}, 0},    {"a data size below the masks", {.dataSize = 200}, 0},
        {"masks cut short", {}, 100},       {"a header cut short", {}, 300},
    };
    for (const sCase& c : cases)
    {
        ImageSamples::cBytes bytes = MakeCursor(c.cursor);
        bytes.resize(bytes.size() - c.cut);
        cKWCursorPicture picture;
        EXPECT_FALSE(KWReadCursorRecord(*_Record(bytes), picture)) << c.what;
    }
    ImageSamples::cBytes outside = MakeCursor(sCursor());
    // Byte 18 is where the first directory entry keeps its data offset: 6 bytes of header plus 12
    // into the entry.
    PutLe32Into(outside, 18, 5000);
    cKWCursorPicture picture;
    EXPECT_FALSE(KWReadCursorRecord(*_Record(outside), picture)) << "data outside the record";
}
