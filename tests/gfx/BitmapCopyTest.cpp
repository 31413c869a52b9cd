/*
 * Checks cKWBitmap::Blit: conversion between pixel formats, colour keys, overlapping copies within
 * one bitmap, and the clipping of source and destination areas. Most tests fill a small source
 * with known pixels, blit it and read the destination back through GetPixel. Expected values are
 * written out by hand or come from a slower conversion by way of 8-bit channels. Rectangles here
 * leave out their right and bottom edges, so {0, 0, 4, 1} is one row of four pixels.
 */
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKWBitmap.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Create is checked with EXPECT because an ASSERT cannot be used in a function that returns a
// value.
cKWRefPtr<cKWBitmap> _MakeBitmap(Uint32 width, Uint32 height, Uint32 code)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
    return bitmap;
}

std::vector<Uint32> _Row(const cIKWBitmap& bitmap, Uint32 y)
{
    std::vector<Uint32> row;
    for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
        row.push_back(bitmap.GetPixel(x, y));
    return row;
}

// The conversion by way of 8-bit channels: layouts without alpha count as opaque, a 4-bit
// alpha widens like the colours, and codes 4 and 8 are written opaque.
Uint32 _ReferenceConversion(Uint32 to, Uint32 from, Uint32 pixel)
{
    Uint8 r = 0, g = 0, b = 0, a = 0;
    EXPECT_TRUE(KWSplitColorA(from, pixel, r, g, b, a));
    // These layouts store no alpha, so whatever the split gives for it is replaced by opaque
    // before packing.
    if (from == kKWPixelFormat_X1R5G5B5 || from == kKWPixelFormat_R5G6B5 ||
        from == kKWPixelFormat_X8R8G8B8)
        a = 255;
    // Multiplying by 17 repeats the four bits: alpha 9 becomes 0x99, the same widening that turns
    // colour 0xa into 0xaa.
    if (from == kKWPixelFormat_A4R4G4B4)
        a = static_cast<Uint8>(((pixel >> 12) & 15) * 17);
    if (to == kKWPixelFormat_X1R5G5B5 || to == kKWPixelFormat_X8R8G8B8)
        return KWMakeColor(to, r, g, b);
    return KWMakeColorA(to, r, g, b, a);
}

// Sends one pixel through a real 1 x 1 blit, so the result comes from the copy routine and not
// from the packing helpers.
Uint32 _Copied(Uint32 from, Uint32 pixel, Uint32 to)
{
    cKWRefPtr<cKWBitmap> source = _MakeBitmap(1, 1, from);
    cKWRefPtr<cKWBitmap> destination = _MakeBitmap(1, 1, to);
    source->SetPixel(0, 0, pixel);
    const KWRect area{0, 0, 1, 1};
    EXPECT_TRUE(destination->Blit(source, &area, &area, nullptr));
    return destination->GetPixel(0, 0);
}

} // namespace

TEST(BitmapCopy, ConvertsBetweenFormats)
{
    struct sCase
    {
        // Take 0x9abc from 7 to 6: it widens to 99 aa bb cc, the alpha is high enough to set the
        // top bit, and the colours shift down to 21, 23 and 25, which packs to 0xd6f9. Going from
        // 4 to 4 is no plain copy either: 0x1234 gains the top bit and becomes 0x9234.
        Uint32 from, pixel, to, expected;
    };
    const sCase cases[] = {
        {4, 0x7c00, 5, 0xf800},         {4, 0x7c00, 8, 0xffff0000}, {5, 0x07e0, 4, 0x83e0},
        {5, 0x07e0, 7, 0xf0f0},         {6, 0x8001, 9, 0xff000008}, {6, 0x0001, 9, 0x00000008},
        {7, 0x9abc, 9, 0x99aabbcc},     {7, 0x9abc, 6, 0xd6f9},     {4, 0x1234, 4, 0x9234},
        {9, 0x12345678, 8, 0xff345678},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(_Copied(c.from, c.pixel, c.to), c.expected)
            << std::hex << c.pixel << " from " << c.from << " to " << c.to;
}

// Every routine of the table against the conversion through the colour packing.
TEST(BitmapCopy, EveryPairOfFormatsMatchesTheChannelConversion)
{
    // Includes pairs that differ just in the top bit, such as 0x7fff and 0xffff, to tell layouts
    // that keep it as alpha from those that ignore it.
    const Uint32 shortPixels[] = {0x0000, 0xffff, 0x7fff, 0x8000, 0x1234, 0x9abc, 0x5a5a, 0xa5c3};
    const Uint32 longPixels[] = {0x00000000, 0xffffffff, 0x00ffffff, 0x80000000,
                                 0x12345678, 0x9abcdef0, 0x7f808182, 0xc0071f3e};
    // Being a constant, it may stand in the braces of the signed KWRect below; a run-time Uint32
    // there would be a narrowing conversion.
    constexpr Uint32 kCount = 8;
    for (Uint32 from = 4; from <= 9; ++from)
    {
        // Codes 8 and 9 have 32-bit pixels, the codes below them 16-bit ones.
        const Uint32* pixels = from >= 8 ? longPixels : shortPixels;
        cKWRefPtr<cKWBitmap> source = _MakeBitmap(kCount, 1, from);
        for (Uint32 x = 0; x < kCount; ++x)
            source->SetPixel(x, 0, pixels[x]);
        for (Uint32 to = 4; to <= 9; ++to)
        {
            cKWRefPtr<cKWBitmap> destination = _MakeBitmap(kCount, 1, to);
            const KWRect area{0, 0, kCount, 1};
            ASSERT_TRUE(destination->Blit(source, &area, &area, nullptr));
            for (Uint32 x = 0; x < kCount; ++x)
                EXPECT_EQ(destination->GetPixel(x, 0), _ReferenceConversion(to, from, pixels[x]))
                    << std::hex << pixels[x] << " from " << std::dec << from << " to " << to;
        }
    }
}

TEST(BitmapCopy, KeyedSourceLeavesItsKeyPixels)
{
    cKWRefPtr<cKWBitmap> source = _MakeBitmap(4, 1, kKWPixelFormat_R5G6B5);
    for (const auto& [x, pixel] :
         {std::pair<Uint32, Uint32>{0, 0xf800}, {1, 0x07e0}, {2, 0xf800}, {3, 0xf801}})
        source->SetPixel(x, 0, pixel);
    // The key is given in the source's own format. 0xf801 differs from it by one step of blue and
    // must still be copied, as 0xffff0008.
    source->SetColorKey(0xf800);
    cKWRefPtr<cKWBitmap> destination = _MakeBitmap(4, 1, kKWPixelFormat_A8R8G8B8);
    // A fill that none of the source pixels converts to, so skipped pixels can be told from copied
    // ones.
    destination->Clear(0x11111111, nullptr);
    const KWRect area{0, 0, 4, 1};
    ASSERT_TRUE(destination->Blit(source, &area, &area, nullptr));
    EXPECT_EQ(_Row(*destination, 0),
              (std::vector<Uint32>{0x11111111, 0xff00ff00, 0x11111111, 0xffff0008}));
}

// The key of a 1555 source leaves the alpha bit out of the comparison.
TEST(BitmapCopy, KeysCompareUnderTheSourcesColourMask)
{
    cKWRefPtr<cKWBitmap> source = _MakeBitmap(3, 1, kKWPixelFormat_A1R5G5B5);
    // The first two pixels differ only in the alpha bit and both match the key. The third differs
    // in blue and is copied with its alpha bit still clear.
    source->SetPixel(0, 0, 0x801f);
    source->SetPixel(1, 0, 0x001f);
    source->SetPixel(2, 0, 0x001e);
    source->SetColorKey(0x801f);
    cKWRefPtr<cKWBitmap> destination = _MakeBitmap(3, 1, kKWPixelFormat_A1R5G5B5);
    destination->Clear(0x1234, nullptr);
    const KWRect area{0, 0, 3, 1};
    ASSERT_TRUE(destination->Blit(source, &area, &area, nullptr));
    EXPECT_EQ(_Row(*destination, 0), (std::vector<Uint32>{0x1234, 0x1234, 0x001e}));
}

TEST(BitmapCopy, SelfCopiesOverlappingRowsKeepTheSource)
{
    struct sCase
    {
        Sint32 fromTop, toTop;
    };
    // Covers moves down and up, with overlaps from nine rows (3 to 4) to one (0 to 9). Moving down
    // from 0 to 5, a plain top-first copy would overwrite rows 5 to 9 before they were read.
    for (const sCase& c : {sCase{0, 5}, sCase{5, 0}, sCase{0, 9}, sCase{3, 4}})
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeBitmap(3, 20, kKWPixelFormat_R5G6B5);
        // Each pixel tells its own place: row 7, column 2 holds 7 * 16 + 2 = 114, so a row copied
        // twice or from the wrong place shows.
        for (Uint32 y = 0; y < 20; ++y)
            for (Uint32 x = 0; x < 3; ++x)
                bitmap->SetPixel(x, y, y * 16 + x);
        const KWRect from{0, c.fromTop, 3, c.fromTop + 10};
        const KWRect to{0, c.toTop, 3, c.toTop + 10};
        ASSERT_TRUE(bitmap->Blit(bitmap, &from, &to, nullptr));
        for (Sint32 row = 0; row < 10; ++row)
            for (Uint32 x = 0; x < 3; ++x)
                EXPECT_EQ(bitmap->GetPixel(x, c.toTop + row), (c.fromTop + row) * 16 + x)
                    << c.fromTop << " to " << c.toTop << ", row " << row;
    }
}

TEST(BitmapCopy, DestinationOutsideTheBitmapMovesTheSourceArea)
{
    cKWRefPtr<cKWBitmap> source = _MakeBitmap(4, 4, kKWPixelFormat_A8R8G8B8);
    for (Uint32 y = 0; y < 4; ++y)
        for (Uint32 x = 0; x < 4; ++x)
            source->SetPixel(x, y, 0xff000000 | (y << 4) | x);
    struct sCase
    {
        // Only the left and top matter: the right and bottom are 0 in every case, and the size
        // comes from the source area.
        KWRect destination;
        const KWRect* clip;
        // False when no pixel is left after clipping, as for a destination starting at 3 in a
        // bitmap 3 wide, or a 4 wide area placed at -4.
        bool result;
        std::vector<Uint32> rows;
    };
    const KWRect clip{0, 0, 2, 3};
    // With the destination at -2,-1 the first pixel comes from source 2,1, hence 0x12. The source
    // ends after column 3, so the third column keeps the background.
    const sCase cases[] = {
        {{-2, -1, 0, 0}, nullptr, true, {0x12, 0x13, 0, 0x22, 0x23, 0, 0x32, 0x33, 0}},
        {{1, 1, 0, 0}, nullptr, true, {0, 0, 0, 0, 0x00, 0x01, 0, 0x10, 0x11}},
        {{0, 0, 0, 0}, &clip, true, {0x00, 0x01, 0, 0x10, 0x11, 0, 0x20, 0x21, 0}},
        {{3, 0, 0, 0}, nullptr, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{-4, 0, 0, 0}, nullptr, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> destination = _MakeBitmap(3, 3, kKWPixelFormat_A8R8G8B8);
        destination->Clear(0xff000000, nullptr);
        const KWRect area{0, 0, 4, 4};
        EXPECT_EQ(destination->Blit(source, &area, &c.destination, c.clip), c.result);
        std::vector<Uint32> rows;
        for (Uint32 y = 0; y < 3; ++y)
            for (Uint32 pixel : _Row(*destination, y))
                rows.push_back(pixel & 0xffffff);
        EXPECT_EQ(rows, c.rows) << c.destination.left << "," << c.destination.top;
    }
}

// A source area reaching past the source bitmap would read outside its pixels: only the part
// inside is copied.
TEST(BitmapCopy, SourceAreaIsCutToTheSourceBitmap)
{
    cKWRefPtr<cKWBitmap> source = _MakeBitmap(2, 2, kKWPixelFormat_R5G6B5);
    source->Clear(0xffff, nullptr);
    cKWRefPtr<cKWBitmap> destination = _MakeBitmap(4, 4, kKWPixelFormat_R5G6B5);
    destination->Clear(0, nullptr);
    // Cutting the column at -1 also moves the destination right by one, so the two real columns
    // land at 1 and 2. From top 1 just one source row is left.
    const KWRect from{-1, 1, 3, 5};
    const KWRect to{0, 0, 0, 0};
    ASSERT_TRUE(destination->Blit(source, &from, &to, nullptr));
    EXPECT_EQ(_Row(*destination, 0), (std::vector<Uint32>{0, 0xffff, 0xffff, 0}));
    EXPECT_EQ(_Row(*destination, 1), (std::vector<Uint32>(4, 0)));
    // Nothing of this area lies inside the source, so the blit reports false.
    const KWRect away{5, 5, 9, 9};
    EXPECT_FALSE(destination->Blit(source, &away, &to, nullptr));
}

TEST(BitmapCopy, FormatsWithoutARoutineCopyNothing)
{
    cKWRefPtr<cKWBitmap> alpha = _MakeBitmap(2, 2, kKWPixelFormat_A8);
    alpha->Clear(0x7f, nullptr);
    cKWRefPtr<cKWBitmap> colour = _MakeBitmap(2, 2, kKWPixelFormat_R5G6B5);
    colour->Clear(0x1234, nullptr);
    const KWRect area{0, 0, 2, 2};
    // The blit still succeeds and counts as a change to the destination, although no pixel differs
    // afterwards.
    const Uint32 changes = colour->GetChangeCount();
    EXPECT_TRUE(colour->Blit(alpha, &area, &area, nullptr));
    EXPECT_EQ(_Row(*colour, 1), (std::vector<Uint32>{0x1234, 0x1234}));
    EXPECT_EQ(colour->GetChangeCount(), changes + 1);
    EXPECT_TRUE(alpha->Blit(colour, &area, &area, nullptr));
    EXPECT_EQ(_Row(*alpha, 0), (std::vector<Uint32>{0x7f, 0x7f}));

    // A code whose depth does not match it is not read as its code's pixels.
    cKWRefPtr<cKWBitmap> narrow(new cKWBitmap);
    // The code says 32 bits and the depth says 16. A row of two such pixels has 4 bytes of data,
    // where the code's own layout would read 8.
    cKWPixelFormat odd(kKWPixelFormat_A8R8G8B8);
    odd.bits = 16;
    ASSERT_TRUE(narrow->Create(2, 2, odd));
    EXPECT_TRUE(colour->Blit(narrow, &area, &area, nullptr));
    EXPECT_EQ(_Row(*colour, 0), (std::vector<Uint32>{0x1234, 0x1234}));
}

TEST(BitmapCopy, ClipRectanglesMoveTheFollowerAlike)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeBitmap(10, 10, kKWPixelFormat_R5G6B5);
    // The follower takes the same cuts as the area, edge by edge. The left edge moves from -5 to
    // 2, so the follower's goes from 0 to 7; the right edge drops from 15 to 8, so the follower's
    // goes from 20 to 13.
    KWRect follower{0, 0, 20, 20};
    KWRect area{-5, -3, 15, 17};
    const KWRect clip{2, 2, 8, 9};
    ASSERT_TRUE(bitmap->ClipBlitRects(bitmap, follower, area, &clip));
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 2);
    EXPECT_EQ(area.right, 8);
    EXPECT_EQ(area.bottom, 9);
    EXPECT_EQ(follower.left, 7);
    EXPECT_EQ(follower.top, 5);
    EXPECT_EQ(follower.right, 13);
    EXPECT_EQ(follower.bottom, 12);
    // Starts past the bitmap's width of 10, so it is refused even without a clip rectangle.
    KWRect outside{11, 0, 12, 1};
    EXPECT_FALSE(bitmap->ClipBlitRects(bitmap, follower, outside, nullptr));
}
