/*
 * Checks the software driver's textures: names, size checks, placement in shared pages, alpha
 * tracking, update rectangles, eviction of compressed levels and sampling parameters. Tests act
 * through driver calls and then read the records, pages and units directly. A new driver is made
 * for each test, so names start again at 1 and the page list starts empty. Several tests count on
 * GetError clearing the error it returns, as they expect 0 from the next good call.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/software/SWTextureStore.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class SwTexFixture : public ::testing::Test
{
protected:
    SwTexFixture() { driver.SetupMemoryFrame(32, 32); }

    // Dereferences what Find returns, so the name must have a record.
    const SWTextureRecord& Record(Uint32 name) { return *driver.textures.Find(name); }

    // Tests upload right after this without binding, so they rely on the new texture being bound
    // to unit 0.
    Uint32 Create(Uint32 w, Uint32 h)
    {
        const Uint32 name = driver.CreateTexture(kKWGDriverInternalFormat_RGBA8, w, h, 1, 0);
        EXPECT_EQ(driver.GetError(), 0u);
        return name;
    }

    cKWGDriverSoftware driver{false};
};

// An opaque red DXT1 block: colour 0 red above colour 1, every index 0.
const Uint8 kSwTexRedBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};

TEST_F(SwTexFixture, NamesStartAtOneAndAreReusedLowestFirst)
{
    Uint32 names[3] = {};
    driver.GenTextures(3, names);
    EXPECT_EQ(names[0], 1u);
    EXPECT_EQ(names[2], 3u);
    // Record 0 is never handed out, though it counts as in use.
    EXPECT_TRUE(driver.IsTexture(0));
    EXPECT_TRUE(driver.IsTexture(2));
    EXPECT_FALSE(driver.IsTexture(4));
    // Freed in falling order, with 2 still in use, so getting 1, 3 and then 4 shows that reuse
    // goes by lowest name and not by order of deletion.
    const Uint32 gone[2] = {3, 1};
    driver.DeleteTextures(2, gone);
    // Deleting again, or a name never made, frees nothing twice.
    driver.DeleteTextures(2, gone);
    const Uint32 strange[2] = {0, 900};
    driver.DeleteTextures(2, strange);
    Uint32 again[3] = {};
    driver.GenTextures(3, again);
    EXPECT_EQ(again[0], 1u);
    EXPECT_EQ(again[1], 3u);
    EXPECT_EQ(again[2], 4u);
    Uint8 resident[3] = {};
    // These names have no size or texels yet, and still count as resident.
    EXPECT_TRUE(driver.AreTexturesResident(3, again, resident));
    EXPECT_EQ(resident[2], 1);
}

TEST_F(SwTexFixture, SizesAreCheckedOnCreateAndUpload)
{
    // 512 is wider than the 256-texel rows; creation fails with name 0, while 256 x 256 below is
    // accepted.
    EXPECT_EQ(driver.CreateTexture(0, 512, 256, 1, 0), 0u);
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidOperation);
    EXPECT_GE(Create(256, 256), 1u);

    // A generated name has no size until one is set, so even a small upload to it is refused.
    Uint32 bare = 0;
    driver.GenTextures(1, &bare);
    driver.BindTexture(0, bare);
    const std::vector<Uint32> pixels(64 * 64, 0xFF123456u);
    driver.TexImage2D(0, 0, 0, 8, 8, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidOperation);

    const Uint32 name = Create(64, 64);
    // Level 1 of a 64 x 64 texture must be exactly 32 x 32, so the 64 x 64 upload further down is
    // refused. The unit's scale still comes from level 0: 16 * 64.
    driver.TexImage2D(0, 1, 0, 32, 32, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    EXPECT_EQ(driver.GetError(), 0u);
    EXPECT_EQ(driver.units[0].widthScale, 16.0f * 64);
    driver.TexImage2D(0, 1, 0, 64, 64, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidOperation);
    // The last texel of level 1, row 31 and column 31, in rows of 256 texels.
    EXPECT_EQ(Record(name).levels[1].texels[31 * 256 + 31], 0xFF123456u);
}

TEST_F(SwTexFixture, LevelsShareBandsOfPagesOfTheirHeight)
{
    const std::vector<Uint32> pixels(64 * 64, 0xFF0000FFu);
    const Uint32 a = Create(64, 64);
    driver.TexImage2D(0, 0, 0, 64, 64, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    const Uint32 b = Create(64, 64);
    driver.TexImage2D(0, 0, 0, 64, 64, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    // b was created last and is the bound texture, so this level is b's. It is 32 rows high and
    // gets a page of its own.
    driver.TexImage2D(0, 1, 0, 32, 32, 0, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte,
                      pixels.data());
    EXPECT_EQ(Record(a).levels[0].page, Record(b).levels[0].page);
    EXPECT_EQ(Record(a).levels[0].column, 0u);
    EXPECT_EQ(Record(b).levels[0].column, 64u);
    // Held by reference, so the checks after the deletion see the pages as they are then.
    const auto& pages = driver.textures.GetPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[Record(b).levels[1].page].rows, 32u);
    // Two bands of 64 columns are taken out of 256.
    EXPECT_EQ(pages[0].freeColumns, 128u);
    // The guard row below level 0 repeats its top row.
    EXPECT_EQ(Record(a).levels[0].texels[64 * 256], 0xFF0000FFu);

    // Deleting the bound texture binds 0 to unit 0 and frees its bands.
    ASSERT_EQ(driver.units[0].texture, b);
    driver.DeleteTextures(1, &b);
    EXPECT_EQ(driver.GetBoundTexture(0), 0u);
    // b's 64 columns come back, 128 + 64, while a keeps its own. Page 1 has no band left: its
    // memory goes but its entry stays in the list.
    EXPECT_EQ(pages[0].freeColumns, 192u);
    EXPECT_EQ(pages[1].memory, nullptr);
}

TEST_F(SwTexFixture, AlphaFollowsTheUploadLayout)
{
    // All bits are set, so the texels are opaque in the 5551 layout too. The flag thus follows the
    // layout of the upload, not the alpha values found in it.
    const std::vector<Uint32> pixels(16, 0xFFFFFFFFu);
    const Uint32 name = Create(4, 4);
    driver.TexImage2D(0, 0, 0, 4, 4, 0, kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte,
                      pixels.data());
    EXPECT_FALSE(Record(name).hasAlpha);
    driver.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_RGBA,
                         kKWGDriverType_UnsignedShort5551, 0, pixels.data());
    EXPECT_TRUE(Record(name).hasAlpha);
    // A BGR upload never clears it; a new size does.
    driver.UpdateTexture(name, 0, 0, 0, 2, 2, kKWGDriverPixelFormat_BGR,
                         kKWGDriverType_UnsignedByte, 0, pixels.data());
    EXPECT_TRUE(Record(name).hasAlpha);
    // TexImage2D does not resize a texture: 8 x 8 on a 4 x 4 one is an error, and the new size
    // goes through the store instead.
    driver.TexImage2D(0, 0, 0, 8, 8, 0, kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte,
                      nullptr);
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidOperation);
    driver.textures.SetTextureSize(name, 8, 8);
    EXPECT_FALSE(Record(name).hasAlpha);
}

TEST_F(SwTexFixture, UpdatesOutsideTheLevelAreRefused)
{
    const std::vector<Uint32> pixels(64 * 64, 0xFF00FF00u);
    const Uint32 name = Create(16, 16);
    // The 16 x 16 texture has levels of 16, 8, 4, 2 and 1 texels, numbered 0 to 4. The wrapping
    // rows catch a check that adds in 32 bits: 8 + 0x7FFFFFFC turns negative and would seem to
    // fit. DXT rectangles must start and end on multiples of 4, though a level smaller than a
    // block still takes a whole one.
    const struct
    {
        const char* what;
        Sint32 level, x, y, w, h;
        Uint32 format;
        bool ok;
    } cases[] = {
        {"whole level", 0, 0, 0, 16, 16, kKWGDriverPixelFormat_BGRA, true},
        {"empty rectangle", 0, 16, 16, 0, 0, kKWGDriverPixelFormat_BGRA, true},
        {"past the right", 0, 8, 0, 9, 1, kKWGDriverPixelFormat_BGRA, false},
        {"negative x", 0, -1, 0, 2, 2, kKWGDriverPixelFormat_BGRA, false},
        {"wrapping width", 0, 8, 0, 0x7FFFFFFC, 1, kKWGDriverPixelFormat_BGRA, false},
        {"wrapping height", 1, 0, 4, 4, 0x7FFFFFFD, kKWGDriverPixelFormat_BGRA, false},
        {"past the levels", 9, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA, false},
        {"level 4 is 1 x 1", 4, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA, true},
        {"level 5 is empty", 5, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA, false},
        {"DXT whole level", 0, 0, 0, 16, 16, kKWGDriverPixelFormat_DXT1, true},
        {"DXT x = 2", 0, 2, 0, 4, 4, kKWGDriverPixelFormat_DXT1, false},
        {"DXT width 6", 0, 0, 0, 6, 4, kKWGDriverPixelFormat_DXT3, false},
        {"DXT past the bottom", 0, 0, 16, 4, 4, kKWGDriverPixelFormat_DXT1, false},
        {"DXT wrapping width", 0, 4, 0, 0x7FFFFFFC, 4, kKWGDriverPixelFormat_DXT1, false},
        {"DXT level 3 is one block", 3, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT1, true},
    };
    for (const auto& c : cases)
    {
        // The cases share one texture, so accepted updates change it for the cases after them; the
        // source is large enough for the rectangles that pass.
        driver.UpdateTexture(name, c.level, c.x, c.y, c.w, c.h, c.format,
                             kKWGDriverType_UnsignedByte, 16, pixels.data());
        // Reading the error after each case keeps a refusal from showing up in the next one.
        EXPECT_EQ(driver.GetError(), c.ok ? 0u : Uint32(kKWGDriverError_InvalidOperation))
            << c.what;
    }
    Uint32 unsized = 0;
    driver.GenTextures(1, &unsized);
    driver.UpdateTexture(unsized, 0, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA,
                         kKWGDriverType_UnsignedByte, 1, pixels.data());
    EXPECT_EQ(driver.GetError(), kKWGDriverError_InvalidOperation);
}

TEST_F(SwTexFixture, CompressedLevelsArePlacedOnlyWhileDrawn)
{
    // 2 x 2 texels still take one whole block.
    const Uint32 name = Create(2, 2);
    // The upload keeps the compressed data only: no texels and no page exist until GetLevelTexels
    // asks for them.
    driver.UpdateTexture(name, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT1,
                         kKWGDriverType_UnsignedByte, 4, kSwTexRedBlock);
    EXPECT_EQ(driver.GetError(), 0u);
    EXPECT_EQ(Record(name).levels[0].texels, nullptr);
    EXPECT_TRUE(driver.textures.GetPages().empty());

    const Uint32* texels = driver.textures.GetLevelTexels(name, 0);
    ASSERT_NE(texels, nullptr);
    // Checks alpha and red only; green and blue are masked out.
    EXPECT_EQ(texels[0] & 0xFFFF0000u, 0xFFFF0000u);
    // Texel (3, 3) lies outside the 2 x 2 level but inside the decoded block.
    EXPECT_EQ(texels[3 * 256 + 3], texels[0]);
    EXPECT_EQ(driver.textures.reloads, 1u);
    // The band is a whole block wide, 256 - 4, not 2.
    EXPECT_EQ(driver.textures.GetPages()[0].freeColumns, 252u);

    // Drawn this frame: kept. Not drawn in the next: evicted, and placed again on demand.
    driver.textures.TrimTextures();
    EXPECT_NE(Record(name).levels[0].texels, nullptr);
    driver.textures.TrimTextures();
    EXPECT_EQ(Record(name).levels[0].texels, nullptr);
    EXPECT_EQ(driver.textures.evictions, 1u);
    EXPECT_EQ(driver.textures.GetPages()[0].memory, nullptr);
    // Asking again decodes the kept data into a new band and counts as a second reload.
    EXPECT_NE(driver.textures.GetLevelTexels(name, 0), nullptr);
    EXPECT_EQ(driver.textures.reloads, 2u);
}

TEST_F(SwTexFixture, ParametersFollowTheBoundTexture)
{
    const Uint32 name = Create(8, 8);
    // Cleared so that the check below sees only what the parameter calls set.
    driver.stateChanged = false;
    driver.TexParameteri(0, kKWGDriverTextureParam_MinFilter,
                         kKWGDriverTextureValue_LinearMipmapNearest);
    driver.TexParameteri(0, kKWGDriverTextureParam_WrapT, kKWGDriverTextureValue_Clamp);
    // Repeat is a wrapping mode, not a filter; given as the magnifying filter it leaves magLinear
    // off.
    driver.TexParameteri(0, kKWGDriverTextureParam_MagFilter, kKWGDriverTextureValue_Repeat);
    EXPECT_TRUE(driver.stateChanged);
    EXPECT_EQ(driver.units[0].flags, kKWSWUnitMinLinear | kKWSWUnitMipmapped | kKWSWUnitClamp);
    EXPECT_TRUE(Record(name).mipmapped);
    EXPECT_TRUE(Record(name).clamp);
    EXPECT_FALSE(Record(name).magLinear);

    // Binding takes the texture's parameters and keeps the enable bit.
    driver.Enable(kKWGDriverCap_Texture);
    // Texture 0 brings no parameters of its own, so only the enable bit is left in the flags.
    driver.BindTexture(0, 0);
    EXPECT_EQ(driver.units[0].flags, kKWSWUnitTexturing);
    driver.BindTexture(0, name);
    EXPECT_EQ(driver.units[0].flags,
              kKWSWUnitTexturing | kKWSWUnitMinLinear | kKWSWUnitMipmapped | kKWSWUnitClamp);
    // The scale is 16 per texel: 16 * 8.
    EXPECT_EQ(driver.units[0].heightScale, 128.0f);

    // Through BindTextureToUnit the record no longer follows.
    driver.BindTextureToUnit(name, 0);
    // The record keeps its mipmapped flag although the new filter uses no mipmaps. Note that
    // BindTextureToUnit takes the name first and BindTexture the unit first.
    driver.TexParameteri(0, kKWGDriverTextureParam_MinFilter, kKWGDriverTextureValue_Nearest);
    EXPECT_TRUE(Record(name).mipmapped);
}

TEST(SwTexConvert, RowsWithoutAConverterLeaveTheDestination)
{
    // The destination starts non-zero and the source is zero, so any texel written would show.
    Uint32 texels[4] = {1, 2, 3, 4};
    const Uint32 source[4] = {};
    SWConvertTextureImage(texels, 8, source, 2, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedInt);
    EXPECT_EQ(texels[3], 4u);
    SWConvertTextureImage(texels, 8, source, 2, 0, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte);
    EXPECT_EQ(texels[0], 1u);
    // The same buffers with a supported type and a full size are converted, which shows that the
    // calls before were stopped by their arguments.
    SWConvertTextureImage(texels, 8, source, 2, 2, 2, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte);
    EXPECT_EQ(texels[3], 0u);
}

} // namespace
