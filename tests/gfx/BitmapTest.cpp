/*
 * Tests the software bitmap from creation to release: row layout and size limits, pixel access,
 * locks, colour keys, tint, fills, lines and the companion texture. Most tests make a small
 * bitmap, change it and compare all its pixels with a list written by hand. Small subclasses
 * replace the allocation step, to make it fail or to try huge sizes without memory. Tests that
 * depend on the display register a graphics system first, since placeholder formats are resolved
 * when the bitmap is created.
 */
#include "gfx/2d/cKWBitmap.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/gfx/TiledTextureStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

cKWRefPtr<cKWBitmap> _MakeTestBitmap(Uint32 width, Uint32 height, Uint32 code)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    // EXPECT is used because ASSERT can't be used in a function that returns a value. After a
    // failure the caller still gets a bitmap, but one without pixels.
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
    return bitmap;
}

// Every pixel of the bitmap, rows from the top.
std::vector<Uint32> _BitmapPixels(const cIKWBitmap& bitmap)
{
    std::vector<Uint32> pixels;
    for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
        for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
            pixels.push_back(bitmap.GetPixel(x, y));
    return pixels;
}

// A bitmap whose pixel allocation fails, as it does when memory runs out.
class cUnallocatedBitmap : public cKWBitmap
{
public:
    // The format is resolved before the failure is reported, so Create has state to put back when
    // this answers false.
    bool DoAllocatePixels() override
    {
        ResolvePixelFormat();
        return false;
    }
};

// A bitmap that takes any size its checks let through without holding the memory for it.
class cSizeOnlyBitmap : public cKWBitmap
{
public:
    // Reports success with no memory behind it, so sizes near four gigabytes can be tested. Pixels
    // of such a bitmap must not be touched.
    bool DoAllocatePixels() override
    {
        ResolvePixelFormat();
        return true;
    }
};

// Any object that is not a tiled texture.
class cPlainObject : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The tests keep this object on the stack, so the count is fixed and Release deletes nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
};

} // namespace

TEST(Bitmap, NewBitmapHasTheDefaultFormatAndNoPixels)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    EXPECT_EQ(format, cKWPixelFormat(kKWPixelFormat_Default16));
    EXPECT_EQ(bitmap->GetBitsPerPixel(), 16u);
    EXPECT_FALSE(bitmap->IsCreated());
    EXPECT_EQ(bitmap->GetBits(), nullptr);
    EXPECT_EQ(bitmap->GetImageSize(), 0u);
    EXPECT_FALSE(bitmap->Lock(0x8000));
    EXPECT_FALSE(bitmap->HasColorKey());
    EXPECT_EQ(bitmap->GetCompanion(), nullptr);
}

TEST(Bitmap, AnswersItsInterfacesOnOneCount)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    cIKWBitmapTint* tint = nullptr;
    // Each query adds a reference to the one shared count: 1 from the smart pointer, 2 with the
    // tint, 3 with back. The two releases below therefore answer 2 and 1.
    ASSERT_TRUE(KWQuery(static_cast<cIKWBitmap*>(bitmap.get()), kKWBitmapTintIID, &tint));
    cIKWBitmap* back = nullptr;
    ASSERT_TRUE(KWQuery(tint, kKWBitmapIID, &back));
    EXPECT_EQ(back, static_cast<cIKWBitmap*>(bitmap.get()));
    EXPECT_EQ(back->Release(), 2u);
    EXPECT_EQ(tint->Release(), 1u);
    // Starts as its own address, a value that can be recognised afterwards, to show that a failed
    // query leaves the output alone.
    void* out = &out;
    EXPECT_FALSE(bitmap->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &out);
}

TEST(Bitmap, CreatePadsRowsToFourBytes)
{
    struct sCase
    {
        Uint32 width, height, code;
        Uint32 pitch, imageSize;
    };
    // The image size fits the width rounded up to four pixels, times bytes per pixel, times
    // height: 10 pixels become 12, and 12 * 4 = 48, although the pitch is 40. The extra step for
    // whole pages is 64 times the bytes per pixel, 4096 + 256 = 4352 and 4096 + 128 = 4224, and it
    // is not part of the image size.
    const sCase cases[] = {
        {10, 1, kKWPixelFormat_X8R8G8B8, 40, 48},
        {3, 2, kKWPixelFormat_R5G6B5, 8, 16},
        {5, 3, kKWPixelFormat_A8, 8, 24},
        {1, 1, kKWPixelFormat_A4R4G4B4, 4, 8},
        // A row of whole pages gets a line step more per pixel byte, off the cache's page sets.
        {1024, 2, kKWPixelFormat_A8R8G8B8, 4352, 8192},
        {2048, 1, kKWPixelFormat_R5G6B5, 4224, 4096},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(c.width, c.height, c.code);
        EXPECT_TRUE(bitmap->IsCreated());
        EXPECT_NE(bitmap->GetBits(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bitmap->GetBits()) % 64, 0u)
            << "pixels start on a cache line";
        EXPECT_EQ(bitmap->GetPitch(), c.pitch) << c.width << "x" << c.height;
        EXPECT_EQ(bitmap->GetImageSize(), c.imageSize) << c.width << "x" << c.height;
        const KWRect bounds = *bitmap->GetBoundsRef();
        EXPECT_EQ(bounds.right, static_cast<Sint32>(c.width));
        EXPECT_EQ(bounds.bottom, static_cast<Sint32>(c.height));
        EXPECT_EQ(bitmap->GetChangeCount(), 1u) << "making the pixels is a change";
    }
}

// New pixels are black and clear, whatever the memory they take held before: a picture drawn
// over them with less than full cover must not show it.
TEST(Bitmap, NewPixelsStartBlackAndClear)
{
    // Each round leaves its memory full of 0xff before the bitmap is released, so a later round is
    // likely to get used memory. One round alone could pass on fresh memory that happens to be
    // zero.
    for (int round = 0; round < 3; ++round)
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(64, 32, kKWPixelFormat_A8R8G8B8);
        auto* bits = static_cast<Uint8*>(bitmap->GetBits());
        ASSERT_NE(bits, nullptr);
        const Uint32 size = bitmap->GetImageSize();
        EXPECT_EQ(std::count(bits, bits + size, Uint8{0}), static_cast<std::ptrdiff_t>(size))
            << "round " << round;
        std::fill(bits, bits + size, Uint8{0xff});
    }
}

TEST(Bitmap, CreateRefusesAZeroSizeOrASecondCreate)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    EXPECT_FALSE(bitmap->Create(0, 5, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_FALSE(bitmap->Create(5, 0, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // The two refusals above leave the bitmap fit for a valid Create.
    ASSERT_TRUE(bitmap->Create(4, 4, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // A second Create fails and keeps the first size. Destroy is needed in between, after which
    // another size and format are accepted.
    EXPECT_FALSE(bitmap->Create(8, 8, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    EXPECT_EQ(bitmap->GetWidth(), 4u);
    EXPECT_TRUE(bitmap->Destroy());
    EXPECT_FALSE(bitmap->IsCreated());
    EXPECT_EQ(bitmap->GetBits(), nullptr);
    EXPECT_TRUE(bitmap->Create(8, 8, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    EXPECT_EQ(bitmap->GetPitch(), 32u);
}

// A bitmap sized from a damaged record must not wrap its pitch or image size.
TEST(Bitmap, CreateRefusesSizesBeyondThirtyTwoBits)
{
    struct sCase
    {
        Uint32 width, height, code;
        bool accepted;
    };
    // The pairs sit on either side of a limit. 0x4000 pixels of four bytes make a row of 0x10000
    // bytes; 0xffff rows still fit in 32 bits, and one more gives exactly 2^32. A width of
    // 0x7ffffffd rounds up to 0x80000000 bytes and is refused. A one-pixel A8 row still takes four
    // bytes, so 0x40000000 rows also reach 2^32.
    const sCase cases[] = {
        {0x4000, 0xffff, kKWPixelFormat_A8R8G8B8, true},
        {0x4000, 0x10000, kKWPixelFormat_A8R8G8B8, false},
        {0x8000, 0xffff, kKWPixelFormat_R5G6B5, true},
        {0x8000, 0x10000, kKWPixelFormat_R5G6B5, false},
        {0x7ffffffc, 1, kKWPixelFormat_A8, true},
        {0x7ffffffd, 1, kKWPixelFormat_A8, false},
        {1, 0x3fffffff, kKWPixelFormat_A8, true},
        {1, 0x40000000, kKWPixelFormat_A8, false},
        {0xffffffff, 0xffffffff, kKWPixelFormat_A8R8G8B8, false},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> bitmap(new cSizeOnlyBitmap);
        EXPECT_EQ(bitmap->Create(c.width, c.height, cKWPixelFormat(c.code)), c.accepted)
            << c.width << "x" << c.height << " code " << c.code;
        EXPECT_EQ(bitmap->IsCreated(), c.accepted);
        if (!c.accepted)
        {
            cKWPixelFormat format;
            bitmap->GetPixelFormat(format);
            EXPECT_EQ(format.code, kKWPixelFormat_Default16) << "nothing else changes";
            EXPECT_EQ(bitmap->GetWidth(), 0u);
        }
    }
}

// A bitmap whose pixels could not be allocated is not made: Create answers false and it stays
// as it was, empty, and every drawing into or out of it does nothing.
TEST(Bitmap, FailedAllocationLeavesTheBitmapUncreated)
{
    cKWRefPtr<cKWBitmap> bitmap(new cUnallocatedBitmap);
    EXPECT_FALSE(bitmap->Create(16, 16, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_FALSE(bitmap->IsCreated());
    EXPECT_EQ(bitmap->GetWidth(), 0u);
    EXPECT_EQ(bitmap->GetBits(), nullptr);
    EXPECT_EQ(bitmap->GetImageSize(), 0u);
    // Without pixels a lock is refused, writes are dropped and reads give 0. The fill and the line
    // are there to show that they return without touching memory.
    EXPECT_FALSE(bitmap->Lock(0x8040));
    bitmap->SetPixel(1, 1, 0x1234);
    EXPECT_EQ(bitmap->GetPixel(1, 1), 0u);
    bitmap->FillRect(0xffff, 0, 0, 8, 8, nullptr);
    bitmap->DrawLine(0, 0, 9, 5, 0xffff, 3);

    cKWRefPtr<cKWBitmap> source = _MakeTestBitmap(4, 4, kKWPixelFormat_R5G6B5);
    const KWRect area{0, 0, 4, 4};
    bitmap->Blit(source, &area, &area, nullptr);
    source->Blit(bitmap, &area, &area, nullptr);
    // New pixels start at zero, so a fresh bitmap of the same size and format shows what the
    // source must still hold.
    EXPECT_EQ(_BitmapPixels(*source), _BitmapPixels(*_MakeTestBitmap(4, 4, kKWPixelFormat_R5G6B5)))
        << "nothing copied from it";
}

TEST(Bitmap, PixelsOutsideTheBitmapAreRefused)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(3, 2, kKWPixelFormat_X8R8G8B8);
    bitmap->FillRect(0x11223344, bitmap->GetBoundsRef(), nullptr);
    // Rows here are 12 bytes, so an unchecked write at (3, 0) would land on (0, 1). 0xffffffff is
    // what -1 becomes as an unsigned coordinate.
    for (const auto& [x, y] : {std::pair<Uint32, Uint32>{3, 0}, {0, 2}, {0xffffffff, 0}, {4, 1}})
    {
        bitmap->SetPixel(x, y, 0xdeadbeef);
        EXPECT_EQ(bitmap->GetPixel(x, y), 0u) << x << "," << y;
    }
    EXPECT_EQ(_BitmapPixels(*bitmap), std::vector<Uint32>(6, 0x11223344));
}

TEST(Bitmap, PixelsAreReadAndWrittenByTheirDepth)
{
    struct sCase
    {
        cKWPixelFormat format;
        Uint32 written, read;
    };
    cKWPixelFormat threeBytes(kKWPixelFormat_R5G6B5);
    // Changes the depth alone, to get three-byte pixels out of a two-byte format.
    threeBytes.bits = 24;
    const sCase cases[] = {
        {cKWPixelFormat(kKWPixelFormat_A8), 0x123456, 0x56},
        {cKWPixelFormat(kKWPixelFormat_R5G6B5), 0x123456, 0x3456},
        {threeBytes, 0x12345678, 0x345678},
        {cKWPixelFormat(kKWPixelFormat_A8R8G8B8), 0x12345678, 0x12345678},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
        ASSERT_TRUE(bitmap->Create(3, 3, c.format));
        bitmap->FillRect(0, bitmap->GetBoundsRef(), nullptr);
        // At this depth the zeros are written one by one, so the result does not rest on what
        // FillRect does with three-byte pixels.
        if (c.format.bits == 24)
            for (Uint32 y = 0; y < 3; ++y)
                for (Uint32 x = 0; x < 3; ++x)
                    bitmap->SetPixel(x, y, 0);
        bitmap->SetPixel(1, 1, c.written);
        EXPECT_EQ(bitmap->GetPixel(1, 1), c.read) << c.format.bits;
        // The neighbours show that a write covers its own bytes and no more. A four-byte write at
        // 24 bits would put 0x12 into the pixel to the right.
        EXPECT_EQ(bitmap->GetPixel(0, 1), 0u) << c.format.bits;
        EXPECT_EQ(bitmap->GetPixel(2, 1), 0u) << c.format.bits;
    }
}

TEST(Bitmap, LocksNestAndOnlyWritingLocksCountAsChanges)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(2, 2, kKWPixelFormat_R5G6B5);
    const Uint32 start = bitmap->GetChangeCount();
    // A lock with 0x8000 counts as a change when it is taken. The one with 0x40 inside it leaves
    // the count alone, and the bitmap stays locked until both are undone.
    ASSERT_TRUE(bitmap->Lock(0x8000));
    EXPECT_EQ(bitmap->GetChangeCount(), start + 1);
    EXPECT_TRUE(bitmap->IsLocked());
    ASSERT_TRUE(bitmap->Lock(0x40));
    EXPECT_EQ(bitmap->GetChangeCount(), start + 1);
    EXPECT_TRUE(bitmap->Unlock(0x40));
    EXPECT_TRUE(bitmap->IsLocked());
    EXPECT_TRUE(bitmap->Unlock(0x8000));
    EXPECT_FALSE(bitmap->IsLocked());
}

TEST(Bitmap, PlaceholderFormatsBecomeFiveWithoutAGraphicSystem)
{
    // With no graphics system registered there is no display to ask, so both placeholders turn
    // into R5G6B5.
    for (Uint32 code : {kKWPixelFormat_Display, kKWPixelFormat_Default16})
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(2, 2, code);
        cKWPixelFormat format;
        bitmap->GetPixelFormat(format);
        EXPECT_EQ(format, cKWPixelFormat(kKWPixelFormat_R5G6B5));
    }
}

using BitmapOnADisplay = cGraphicSystemTest;

TEST_F(BitmapOnADisplay, PlaceholderFormatsFollowTheDisplayDepth)
{
    auto* host = new cGraphicSystemWithHost;
    Register(host);
    struct sCase
    {
        Uint32 depth, code;
    };
    // Depths above 16 give code 9 and the rest code 7, with 17 and 16 on either side of the limit.
    // The pitch confirms the pixel size: three pixels take 12 bytes at four each, or 6 padded to 8
    // at two each.
    for (const sCase& c : {sCase{32, 9}, sCase{24, 9}, sCase{17, 9}, sCase{16, 7}, sCase{8, 7}})
    {
        host->depth = c.depth;
        for (Uint32 placeholder : {kKWPixelFormat_Display, kKWPixelFormat_Default16})
        {
            cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(3, 1, placeholder);
            cKWPixelFormat format;
            bitmap->GetPixelFormat(format);
            EXPECT_EQ(format, cKWPixelFormat(c.code)) << c.depth;
            EXPECT_EQ(bitmap->GetPitch(), c.code == 9 ? 12u : 8u);
        }
    }
    EXPECT_EQ(host->askedFlags, 0x40u);
    // A concrete code is kept.
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(3, 1, kKWPixelFormat_X1R5G5B5);
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    EXPECT_EQ(format.code, kKWPixelFormat_X1R5G5B5);
}

TEST_F(BitmapOnADisplay, WithoutADriverHostTheSystemsFormatIsTaken)
{
    auto* stand = new cGraphicSystemStandIn;
    // A format that the depth rule would not choose, so the result must have come from the
    // graphics system itself.
    stand->format = cKWPixelFormat(kKWPixelFormat_X1R5G5B5);
    Register(stand);
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(3, 1, kKWPixelFormat_Display);
    cKWPixelFormat format;
    bitmap->GetPixelFormat(format);
    EXPECT_EQ(format, cKWPixelFormat(kKWPixelFormat_X1R5G5B5));
}

TEST(Bitmap, ColorKeysCompareUnderTheFormatsMask)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(3, 1, kKWPixelFormat_X1R5G5B5);
    // The first two pixels differ in the top bit alone, which X1R5G5B5 does not use for colour.
    // The mask drops it, so 0x801f compares as 0x001f and both match the key; 0x001e differs in a
    // colour bit and does not.
    bitmap->SetPixel(0, 0, 0x001f);
    bitmap->SetPixel(1, 0, 0x801f);
    bitmap->SetPixel(2, 0, 0x001e);
    EXPECT_FALSE(bitmap->IsColorKeyPixel(0, 0)) << "no key yet";
    // Any value will do: the failed call must leave it as it is.
    Uint32 key = 7;
    EXPECT_FALSE(bitmap->GetColorKey(key));
    EXPECT_EQ(key, 7u);

    bitmap->SetColorKey(0x801f);
    EXPECT_TRUE(bitmap->HasColorKey());
    EXPECT_TRUE(bitmap->IsColorKeyPixel(0, 0));
    EXPECT_TRUE(bitmap->IsColorKeyPixel(1, 0));
    EXPECT_FALSE(bitmap->IsColorKeyPixel(2, 0));
    // Positions outside the bitmap do not match, whatever the key.
    EXPECT_FALSE(bitmap->IsColorKeyPixel(3, 0));
    EXPECT_FALSE(bitmap->IsColorKeyPixel(0, 1));
    ASSERT_TRUE(bitmap->GetColorKey(key));
    // The key comes back as it was set, top bit included. The mask applies to comparisons.
    EXPECT_EQ(key, 0x801fu);

    bitmap->ClearColorKey();
    EXPECT_FALSE(bitmap->HasColorKey());
    EXPECT_FALSE(bitmap->IsColorKeyPixel(0, 0));
}

TEST(Bitmap, OpaqueWhiteTintReadsAsNoTint)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    Uint8 r = 1, g = 2, b = 3, a = 4;
    EXPECT_FALSE(bitmap->GetTint(r, g, b, a));
    EXPECT_TRUE(bitmap->SetTint(10, 20, 30, 40));
    ASSERT_TRUE(bitmap->GetTint(r, g, b, a));
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(a, 40);
    // Setting opaque white is how a tint is taken away. GetTint then answers false and writes none
    // of its outputs, so they keep the values of the previous call.
    EXPECT_TRUE(bitmap->SetTint(255, 255, 255, 255));
    EXPECT_FALSE(bitmap->GetTint(r, g, b, a));
    EXPECT_EQ(r, 10) << "outputs untouched";
    // White with less than full alpha is still a tint, since all four channels must be 255 to mean
    // none.
    EXPECT_TRUE(bitmap->SetTint(255, 255, 255, 128));
    EXPECT_TRUE(bitmap->GetTint(r, g, b, a));
    EXPECT_EQ(a, 128);
}

TEST(Bitmap, FillsAreClippedToTheBitmapAndTheClip)
{
    struct sCase
    {
        KWRect area;
        const KWRect* clip;
        bool result;
        const char* rows;
    };
    // The clip's bottom of 4 lies past the bitmap's three rows, so the clip has to be cut to the
    // bitmap too.
    const KWRect clip{1, 1, 3, 4};
    // The text holds three rows of four pixels, from the top. In the third case {0, 0, 4, 3} meets
    // the clip in {1, 1, 3, 3}, columns 1 and 2 of rows 1 and 2. The false cases touch an edge
    // from outside, which covers nothing as right and bottom are exclusive, or have left beyond
    // right.
    const sCase cases[] = {
        {{-2, -2, 2, 2}, nullptr, true, "xx..xx......"},
        {{2, 1, 9, 9}, nullptr, true, "......xx..xx"},
        {{0, 0, 4, 3}, &clip, true, ".....xx..xx."},
        {{4, 0, 8, 3}, nullptr, false, "............"},
        {{-5, 0, 0, 3}, nullptr, false, "............"},
        {{0, 3, 4, 5}, nullptr, false, "............"},
        {{2, 2, 1, 3}, nullptr, false, "............"},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(4, 3, kKWPixelFormat_R5G6B5);
        bitmap->Clear(0, nullptr);
        // Read after Clear so that the comparison below measures FillRect alone. A fill that
        // covers nothing must not count as a change.
        const Uint32 changes = bitmap->GetChangeCount();
        EXPECT_EQ(bitmap->FillRect(0xabcd, &c.area, c.clip), c.result) << c.rows;
        std::string rows;
        // A question mark stands for a value that is neither the fill nor the background, so a
        // damaged pixel shows up in the comparison.
        for (Uint32 pixel : _BitmapPixels(*bitmap))
            rows += pixel == 0xabcd ? 'x' : pixel == 0 ? '.' : '?';
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(bitmap->GetChangeCount(), changes + (c.result ? 1 : 0));
    }
}

TEST(Bitmap, FillsWriteEachDepth)
{
    for (Uint32 code : {kKWPixelFormat_A8, kKWPixelFormat_A4R4G4B4, kKWPixelFormat_A8R8G8B8})
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(5, 2, code);
        bitmap->Clear(0, nullptr);
        EXPECT_TRUE(bitmap->FillRect(0x89abcdef, 1, 0, 4, 2, nullptr));
        // The colour is cut to the low bytes that fit the depth, with no conversion between
        // formats.
        const Uint32 value = code == kKWPixelFormat_A8         ? 0xef
                             : code == kKWPixelFormat_A4R4G4B4 ? 0xcdef
                                                               : 0x89abcdef;
        const std::vector<Uint32> row{0, value, value, value, 0};
        std::vector<Uint32> expected = row;
        expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(_BitmapPixels(*bitmap), expected) << code;
    }
}

TEST(Bitmap, LinesFollowBresenhamAndFillStraightRuns)
{
    struct sCase
    {
        Sint32 x0, y0, x1, y1, width;
        std::vector<std::pair<Uint32, Uint32>> points;
    };
    // Both end points are drawn, and the first two cases set the same pixels in either direction.
    // With width 2 each point becomes a 2 by 2 square: those at (1, 1) and (2, 2) share a pixel,
    // leaving seven. Zero width and lines wholly outside draw nothing, yet still succeed.
    const sCase cases[] = {
        {0, 0, 3, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, 1, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 0, 2, 3, 1, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {2, 4, 2, 2, 1, {{2, 2}, {2, 3}, {2, 4}}},
        {-5, 1, 2, 1, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {1, 1, 2, 2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        {3, 0, 0, 3, 1, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {0, 0, 3, 3, 0, {}},
        {-9, -9, -3, -1, 1, {}},
        {20, 3, 30, 3, 1, {}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(6, 6, kKWPixelFormat_R5G6B5);
        bitmap->Clear(0, nullptr);
        EXPECT_TRUE(bitmap->DrawLine(c.x0, c.y0, c.x1, c.y1, 0x1234, c.width));
        std::vector<Uint32> expected(36, 0);
        for (const auto& [x, y] : c.points)
            expected[y * 6 + x] = 0x1234;
        EXPECT_EQ(_BitmapPixels(*bitmap), expected)
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " width " << c.width;
    }
}

TEST(Bitmap, AHorizontalLineFillsItsRow)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(10, 10, kKWPixelFormat_X8R8G8B8);
    bitmap->Clear(0, nullptr);
    EXPECT_TRUE(bitmap->DrawLine(0, 5, 9, 5, 0xff00ff00, 1));
    // The last column is included, since the end point 9 belongs to the line.
    for (Uint32 y = 0; y < 10; ++y)
        for (Uint32 x = 0; x < 10; ++x)
            EXPECT_EQ(bitmap->GetPixel(x, y), y == 5 ? 0xff00ff00 : 0u) << x << "," << y;
}

// Thick squares extend in the line's direction and stop at the bitmap's edges.
TEST(Bitmap, ThickLinesStayInsideTheBitmap)
{
    for (Uint32 code : {kKWPixelFormat_A8, kKWPixelFormat_R5G6B5, kKWPixelFormat_A8R8G8B8})
    {
        cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(7, 5, code);
        bitmap->Clear(0, nullptr);
        // The limits for points are the size less the width, 7 - 3 = 4 and 5 - 3 = 2. The square
        // of (3, 2) covers columns 1 to 3 and rows 0 to 2, which sets (1, 0), while that of (2, 1)
        // sets (0, 1). The parts above row 0 are cut off.
        EXPECT_TRUE(bitmap->DrawLine(6, 4, 0, 0, 0xff, 3));
        // Clipped to (3, 2) - (0, 0) inside [0, 4] x [0, 2]: the points (3, 2), (2, 1), (1, 1)
        // and (0, 0), their squares reaching up and to the left.
        for (const auto& [x, y] : {std::pair<Uint32, Uint32>{3, 2}, {1, 0}, {0, 1}, {0, 0}})
            EXPECT_EQ(bitmap->GetPixel(x, y), 0xffu) << code << ": " << x << "," << y;
        for (const auto& [x, y] : {std::pair<Uint32, Uint32>{4, 2}, {0, 2}, {3, 3}})
            EXPECT_EQ(bitmap->GetPixel(x, y), 0u) << code << ": " << x << "," << y;
        // Size less width is negative here, and the call must still return true.
        EXPECT_TRUE(bitmap->DrawLine(0, 0, 3, 1, 0xff, 8)) << "wider than the bitmap";
    }
}

TEST(Bitmap, CompanionTakesTheBitmapAndHearsOfKeyChanges)
{
    cKWRefPtr<cKWBitmap> bitmap = _MakeTestBitmap(2, 2, kKWPixelFormat_R5G6B5);
    // The two textures differ in whether they accept a bitmap. They live on the stack, and their
    // reference counts show what the bitmap holds.
    cTiledTextureStandIn taker(true), refuser(false);
    cPlainObject plain;

    EXPECT_FALSE(bitmap->SetCompanion(&refuser));
    // The companion is shown the bitmap before it decides, so even the refusing one has seen it.
    EXPECT_EQ(refuser.source, bitmap.get());
    EXPECT_EQ(refuser.refs, 1u) << "a refusing companion is not kept";
    EXPECT_EQ(bitmap->GetCompanion(), nullptr);
    // This object fails the interface query, so it is turned down as null is.
    EXPECT_FALSE(bitmap->SetCompanion(&plain));
    EXPECT_FALSE(bitmap->SetCompanion(nullptr));

    ASSERT_TRUE(bitmap->SetCompanion(&taker));
    EXPECT_EQ(taker.refs, 2u);
    EXPECT_EQ(bitmap->GetCompanion(), static_cast<cIKWUnknown*>(&taker));
    bitmap->SetColorKey(0x1f);
    bitmap->ClearColorKey();
    // Setting the key and clearing it each notify the companion once.
    EXPECT_EQ(taker.dirtied, 2u);

    // A failed replacement does not bring the old companion back: the bitmap is left with none,
    // and taker has to be set again.
    EXPECT_FALSE(bitmap->SetCompanion(&refuser));
    EXPECT_EQ(taker.refs, 1u) << "the old companion is released first";
    ASSERT_TRUE(bitmap->SetCompanion(&taker));
    // Locals are destroyed in reverse order, so the textures would go before the bitmap that still
    // refers to one of them. Releasing the bitmap here avoids that and lets the final count be
    // read.
    bitmap.Reset();
    EXPECT_EQ(taker.refs, 1u) << "released with the bitmap";
}
