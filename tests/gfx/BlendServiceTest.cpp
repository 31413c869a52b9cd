/*
 * Drives cKW2DBlendService over small in-memory bitmaps and compares pixels with values worked out
 * by hand. The drawing tests fill a destination and a source or mask through the fixture's
 * helpers, call the service and read the destination back. The lookup tables behind the blends are
 * shared by the whole process and keep the layout of their first build. The main suite therefore
 * builds them for 565 up front, and the 555 check runs in a child process of its own.
 */
#include "gfx/2d/cKWBitmap.h"
#include "gfx/effects/KW2DBlendTables.h"
#include "gfx/effects/cKW2DBlendService.h"
#include "resdb/cKWPixelFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// A bitmap that counts its locks.
class cCountingBitmap : public cKWBitmap
{
public:
    bool Lock(Uint32 flags) override
    {
        // Counted before the base class is asked, so a lock that fails counts too.
        ++locks;
        return cKWBitmap::Lock(flags);
    }
    int locks = 0;
};

class BlendService : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once, before the first test of the suite. The 555 blends below work with these
        // tables as well, since the weight table does not depend on the pixel layout.
        const cKWPixelFormat format(kKWPixelFormat_R5G6B5);
        KW2DBuildBlendTables(&format);
    }
    void SetUp() override
    {
        // In this style a death test starts the program again for its child, so the child begins
        // with no tables built.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        service = new cKW2DBlendService;
    }
    static cKWRefPtr<cCountingBitmap> Bitmap(Uint32 code, Uint32 fill, Uint32 width = 8,
                                             Uint32 height = 8)
    {
        cKWRefPtr<cCountingBitmap> bitmap = new cCountingBitmap;
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
        bitmap->Clear(fill, nullptr);
        // Starts the count at zero after the setup, so a test sees just the locks the service
        // takes.
        bitmap->locks = 0;
        return bitmap;
    }
    // The service has 32 levels, so a weight runs from 0 to 31 and not up to 255.
    static cKWRefPtr<cCountingBitmap> Mask(Uint32 value) { return Bitmap(kKWPixelFormat_A8, value); }

    cKWRefPtr<cKW2DBlendService> service;
    // The right and bottom edges are exclusive: 8 takes in column 7 of an 8 pixel wide bitmap.
    const KWRect all{0, 0, 8, 8};
    const KWPoint origin{0, 0};
};

TEST_F(BlendService, AnswersItsInterfacesAndThirtyTwoLevels)
{
    for (Uint32 iid : {kKWUnknownIID, kKWSystemServiceIID, kKW2DBlendIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(service->QueryInterface(iid, out.AsPPVoid())) << iid;
    }
    EXPECT_EQ(service->GetServiceID(), kKW2DBlend_SystemServiceID);
    EXPECT_EQ(service->GetAlphaLevels(), 32u);
}

TEST_F(BlendService, BlendsSkipKeyedSourcePixels)
{
    cKWRefPtr<cCountingBitmap> source = Bitmap(kKWPixelFormat_X1R5G5B5, 0x7fff);
    // One pixel in the key colour amid white ones: (2, 2) has to stay as the destination had it,
    // (1, 1) has to change.
    source->SetPixel(2, 2, 0x001f);
    source->SetColorKey(0x001f);
    cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_X1R5G5B5, 0);
    cKWRefPtr<cCountingBitmap> mask = Mask(31);
    ASSERT_TRUE(service->BlendMasked(source.get(), destination.get(), mask.get(), &all, &origin));
    // The top weight is 31 parts of 32, so white over black does not reach white: 31 * 31 / 32 is
    // cut to 30 in each channel, and 30 << 10 | 30 << 5 | 30 is 0x7bde.
    EXPECT_EQ(destination->GetPixel(1, 1), 0x7bdeu);
    EXPECT_EQ(destination->GetPixel(2, 2), 0u);

    cKWRefPtr<cCountingBitmap> half = Bitmap(kKWPixelFormat_X1R5G5B5, 0);
    ASSERT_TRUE(service->BlendConstant(source.get(), half.get(), 0.5f, &all, &origin));
    // Half of 31 is cut down to 15 in each channel, which packs to 0x3def.
    EXPECT_EQ(half->GetPixel(1, 1), 0x3defu);
    EXPECT_EQ(half->GetPixel(2, 2), 0u);

    // The source's blue is its own weight.
    cKWRefPtr<cCountingBitmap> self = Bitmap(kKWPixelFormat_X1R5G5B5, 0);
    ASSERT_TRUE(service->BlendSelfWeighted(source.get(), self.get(), &all, &origin));
    EXPECT_EQ(self->GetPixel(1, 1), 0x7bdeu);
    // The keyed pixel has blue 31 too, the highest weight there is, so it is the colour key and
    // not a zero weight that keeps it out.
    EXPECT_EQ(self->GetPixel(2, 2), 0u);
}

TEST_F(BlendService, MaskedFillsAndRemaps)
{
    cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_X1R5G5B5, 0x1234);
    cKWRefPtr<cCountingBitmap> mask = Mask(0);
    ASSERT_TRUE(service->FillMasked(0x7fff, destination.get(), mask.get(), &all, &origin));
    // Weight 0 leaves the destination exactly as it was, with no rounding loss.
    EXPECT_EQ(destination->GetPixel(3, 3), 0x1234u);
    mask->SetPixel(3, 3, 16);
    ASSERT_TRUE(service->FillMasked(0x7fff, destination.get(), mask.get(), &all, &origin));
    // The expected value comes from the pixel helper itself, so the service's fill and KW2DLerp555
    // have to stay in step.
    EXPECT_EQ(destination->GetPixel(3, 3), KW2DLerp555(0x7fff, 0x1234, 16));
    EXPECT_EQ(destination->GetPixel(2, 3), 0x1234u);

    cKWRefPtr<cCountingBitmap> dark = Bitmap(kKWPixelFormat_R5G6B5, 0xffff);
    ASSERT_TRUE(service->DarkenMasked(dark.get(), mask.get(), &all, &origin));
    // The mask selects here and does not weight: 16 halves the pixel just as a 1 does in the 555
    // test at the end. Red and blue go from 31 to 15 and green from 63 to 31, which packs to
    // 0x7bef.
    EXPECT_EQ(dark->GetPixel(3, 3), 0x7befu);
    EXPECT_EQ(dark->GetPixel(2, 3), 0xffffu);
}

TEST_F(BlendService, LightMaps)
{
    // Level 15 is neutral, and strength pulls a level towards it. With level 0, strength 0.5 gives
    // level 8, where a channel of 31 becomes 15, so the pixel is 15 << 11 | 15 << 6 | 15, or
    // 0x7bcf. Strength 0 ends at level 15, and the pixel stays as it was.
    const struct
    {
        const char* name;
        Uint32 level;
        float strength;
        Uint32 expected;
    } cases[] = {
        {"neutral", 15, 1.0f, 0xffff}, {"darkest", 0, 1.0f, 0x39c7},
        {"no strength", 0, 0.0f, 0xffff}, {"level 16 applied", 16, 1.0f, 0xffdf},
        {"half strength", 0, 0.5f, 0x7bcf},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_R5G6B5, 0xffff);
        cKWRefPtr<cCountingBitmap> map = Mask(c.level);
        ASSERT_TRUE(service->ApplyLightMapScaled(destination.get(), map.get(), c.strength, &all,
                                                 &origin));
        // A neutral pixel keeps 0xffff, while level 16 gives 0xffdf: a pixel that is really scaled
        // loses the lowest bit of its green, as green is worked on with five bits.
        EXPECT_EQ(destination->GetPixel(4, 4), c.expected) << c.name;
    }
    cKWRefPtr<cCountingBitmap> white = Bitmap(kKWPixelFormat_R5G6B5, 0xffff);
    cKWRefPtr<cCountingBitmap> dark = Mask(0);
    ASSERT_TRUE(service->ApplyLightMap(white.get(), dark.get(), &all, &origin));
    EXPECT_EQ(white->GetPixel(0, 0), Uint32(7 << 11 | 7 << 6 | 7)) << "31 becomes 7";
}

TEST_F(BlendService, DoubleSizeLightMapsWorkOnWholeBlocks)
{
    // An odd size on purpose. Each map pixel covers a block of 2 x 2, so 5 x 7 has room for two
    // blocks across and three down, and column 4 and row 6 are left over.
    cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_R5G6B5, 0xffff, 5, 7);
    cKWRefPtr<cCountingBitmap> map = Mask(0);
    const KWRect mapRect{0, 0, 3, 4};
    const KWRect target{0, 0, 6, 8};
    // The target reaches one pixel past the destination on the right and at the bottom. A block
    // that would be cut there is left out whole, not drawn in part.
    ASSERT_TRUE(service->ApplyLightMap2xClipped(destination.get(), map.get(), &mapRect, &target,
                                                nullptr));
    for (Uint32 y = 0; y < 7; ++y)
        for (Uint32 x = 0; x < 5; ++x)
            EXPECT_EQ(destination->GetPixel(x, y) == 0xffff, x == 4 || y == 6) << x << ", " << y;
    // A destination not twice the map's width draws nothing.
    cKWRefPtr<cCountingBitmap> other = Bitmap(kKWPixelFormat_R5G6B5, 0xffff);
    // The map rect is 3 wide, so the target would have to be 6 wide. The call still returns true,
    // so the result does not tell a caller that nothing was drawn.
    const KWRect narrow{0, 0, 4, 4};
    EXPECT_TRUE(service->ApplyLightMap2x(other.get(), map.get(), &mapRect, &narrow));
    EXPECT_EQ(other->GetPixel(0, 0), 0xffffu);
}

TEST_F(BlendService, ShadowsBlackenWhatIsNotKeyed)
{
    cKWRefPtr<cCountingBitmap> keyed = Bitmap(kKWPixelFormat_X1R5G5B5, 0x001f);
    keyed->SetPixel(1, 1, 0x7fff);
    keyed->SetColorKey(0x001f);
    cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_X1R5G5B5, 0x1234);
    ASSERT_TRUE(service->StampShadow(keyed.get(), destination.get(), 0, &all, &origin));
    // The source pixel is white and the result is black: the source decides where the shadow
    // falls, not its colour.
    EXPECT_EQ(destination->GetPixel(1, 1), 0u);
    EXPECT_EQ(destination->GetPixel(2, 2), 0x1234u);
    keyed->ClearColorKey();
    ASSERT_TRUE(service->StampShadow(keyed.get(), destination.get(), 0, &all, &origin));
    // With the key gone the same source pixel, still 0x001f, counts as solid and is stamped.
    EXPECT_EQ(destination->GetPixel(2, 2), 0u);
}

TEST_F(BlendService, ClippingAndUnsupportedDestinations)
{
    cKWRefPtr<cCountingBitmap> source = Bitmap(kKWPixelFormat_X1R5G5B5, 0x7fff);
    cKWRefPtr<cCountingBitmap> destination = Bitmap(kKWPixelFormat_X1R5G5B5, 0);
    cKWRefPtr<cCountingBitmap> mask = Mask(31);
    const KWPoint away{20, 20};
    EXPECT_FALSE(service->BlendMaskedClipped(source.get(), destination.get(), mask.get(), &all,
                                             &away, nullptr));
    // With nothing left after clipping the call returns false before it locks any of the three
    // bitmaps.
    EXPECT_EQ(source->locks + destination->locks + mask->locks, 0);
    // An 8 x 8 source placed at (6, 6) leaves a visible corner of 2 x 2, columns and rows 6 and 7.
    const KWPoint inside{6, 6};
    ASSERT_TRUE(service->BlendMaskedClipped(source.get(), destination.get(), mask.get(), &all,
                                            &inside, nullptr));
    EXPECT_EQ(destination->GetPixel(7, 7), 0x7bdeu);
    EXPECT_EQ(destination->GetPixel(5, 7), 0u);
    // The clip ends before column 7, so of that corner just column 6 is drawn.
    const KWRect clip{0, 0, 7, 8};
    cKWRefPtr<cCountingBitmap> clipped = Bitmap(kKWPixelFormat_X1R5G5B5, 0);
    ASSERT_TRUE(service->BlendMaskedClipped(source.get(), clipped.get(), mask.get(), &all, &inside,
                                            &clip));
    EXPECT_EQ(clipped->GetPixel(6, 6), 0x7bdeu);
    EXPECT_EQ(clipped->GetPixel(7, 6), 0u);

    cKWRefPtr<cCountingBitmap> code7 = Bitmap(kKWPixelFormat_A4R4G4B4, 0x1234);
    // A destination format this blend does not draw to gives true with the pixels untouched,
    // unlike the false for an empty clip.
    EXPECT_TRUE(service->BlendMasked(source.get(), code7.get(), mask.get(), &all, &origin));
    EXPECT_EQ(code7->GetPixel(0, 0), 0x1234u);
    cKWRefPtr<cCountingBitmap> wide = Bitmap(kKWPixelFormat_A8R8G8B8, 0x12345678);
    EXPECT_TRUE(service->BlendMasked(source.get(), wide.get(), mask.get(), &all, &origin));
    EXPECT_EQ(wide->GetPixel(0, 0), 0x12345678u);
}

// Without tables built beforehand, for a fresh process to build them for a 555 display.
class BlendServiceOn555 : public BlendService
{
protected:
    // Hides the base fixture's version. The child process runs the suite's setup as well, and a
    // 565 build there would come first and fix the layout before Init.
    static void SetUpTestSuite() {}
};

// The child folds its checks into the exit code, since the parent sees nothing else of them.
// Brightening doubles each channel and stops at 31: red 20 becomes 31, green 10 becomes 20.
// Darkening a 4444 pixel uses the 555 halves: 0x0fff >> 1 & 0x3def is 0x05ef.
TEST_F(BlendServiceOn555, TheRemapsUseTheDisplaysTables)
{
    // The tables' layout belongs to the first build of a process.
    EXPECT_EXIT(
        {
            const cKWPixelFormat format(kKWPixelFormat_X1R5G5B5);
            cKWRefPtr<cKW2DBlendService> fresh = new cKW2DBlendService;
            bool ok = fresh->Init(&format);
            cKWRefPtr<cCountingBitmap> bright = Bitmap(kKWPixelFormat_X1R5G5B5, 20 << 10 | 10 << 5);
            cKWRefPtr<cCountingBitmap> on = Mask(1);
            ok = ok && fresh->BrightenMasked(bright.get(), on.get(), &all, &origin) &&
                 bright->GetPixel(0, 0) == (31u << 10 | 20u << 5);
            cKWRefPtr<cCountingBitmap> code7 = Bitmap(kKWPixelFormat_A4R4G4B4, 0x0fff);
            ok = ok && fresh->DarkenMasked(code7.get(), on.get(), &all, &origin) &&
                 code7->GetPixel(0, 0) == (0x0fffu >> 1 & 0x3def);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
