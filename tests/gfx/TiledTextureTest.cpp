/*
 * Checks how a bitmap is cut into power-of-two tiles, and how the textures for those tiles are
 * made, filled, refilled and deleted through a driver that only records. The first test calls
 * Build directly and compares its tiles with lists worked out by hand. The others give a bitmap to
 * SetSource, call Update to have textures made and filled, and then read the driver's lists. Those
 * lists grow in call order and a texture's name is its place among the made ones, so the checks
 * depend on the order in which tiles are created and filled.
 */
#include "GraphicSystemStandIn.h"

#include "gfx/2d/cKWBitmap.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "gfx/platform/cKWTextureTileSet.h"
#include "gfx/platform/cKWTiledTexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using cTileRecords = std::vector<KWTileCopyRecord>;

// Every pixel of the bitmap lies in exactly one record's rectangle, and every record's place lies
// inside its tile.
void _ExpectTilesCover(const cKWTextureTileSet& tiles, Uint32 width, Uint32 height)
{
    // One counter per pixel: a gap leaves 0 and an overlap gives 2, so the single comparison with
    // 1 below finds both.
    std::vector<int> covered(static_cast<size_t>(width) * height, 0);
    for (Uint32 i = 0; i < tiles.GetTileCount(); ++i)
    {
        const cKWTextureTileSet::sTile& tile = tiles.GetTile(i);
        for (const KWTileCopyRecord& r : tile.records)
        {
            EXPECT_LE(static_cast<Uint32>(r.destinationX + r.width), tile.width);
            EXPECT_LE(static_cast<Uint32>(r.destinationY + r.height), tile.height);
            for (Sint32 y = r.sourceY; y < r.sourceY + r.height; ++y)
                for (Sint32 x = r.sourceX; x < r.sourceX + r.width; ++x)
                    ++covered[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
        }
    }
    // The fatal check leaves this helper at the first wrong pixel, so one misplaced tile does not
    // print thousands of failures. The calling test goes on with its next case.
    for (size_t i = 0; i < covered.size(); ++i)
        ASSERT_EQ(covered[i], 1) << "pixel " << i % width << ", " << i / width;
}

TEST(TextureTileSet, PacksBitmapsIntoPowerOfTwoTiles)
{
    struct sCase
    {
        Uint32 width;
        Uint32 height;
        std::vector<std::pair<Uint32, Uint32>> sizes;
        // The first records of each tile, in order.
        std::vector<cTileRecords> records;
    };
    // A record reads source x, source y, place x, place y, width, height. At 640 x 480 the third
    // tile takes the 128 x 256 rest of the top row and, beside it at x 128, a 128 x 224 piece of
    // the bottom strip (480 - 256 = 224). At 300 x 10 four pieces 64 wide and one of 44 are
    // stacked ten rows apart, 50 rows in one 64 x 64 tile.
    const sCase cases[] = {
        {640, 480, {{256, 256}, {256, 256}, {256, 256}},
         {{{0, 0, 0, 0, 256, 256}},
          {{256, 0, 0, 0, 256, 256}},
          {{512, 0, 0, 0, 128, 256}, {0, 256, 128, 0, 128, 224}}}},
        {16, 16, {{16, 16}}, {{{0, 0, 0, 0, 16, 16}}}},
        {300, 10, {{64, 64}},
         {{{0, 0, 0, 0, 64, 10}, {64, 0, 0, 10, 64, 10}, {128, 0, 0, 20, 64, 10},
           {192, 0, 0, 30, 64, 10}, {256, 0, 0, 40, 44, 10}}}},
        {0, 10, {}, {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        cKWTextureTileSet tiles;
        tiles.Build(c.width, c.height, 16, 256, 1);
        // The lists hold only the leading tiles and records, so larger counts pass here; the cover
        // check at the end of the loop takes in the rest.
        ASSERT_GE(tiles.GetTileCount(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i)
        {
            const cKWTextureTileSet::sTile& tile = tiles.GetTile(static_cast<Uint32>(i));
            EXPECT_EQ(tile.width, c.sizes[i].first) << "tile " << i;
            EXPECT_EQ(tile.height, c.sizes[i].second) << "tile " << i;
            ASSERT_GE(tile.records.size(), c.records[i].size()) << "tile " << i;
            for (size_t r = 0; r < c.records[i].size(); ++r)
                EXPECT_EQ(tile.records[r], c.records[i][r]) << "tile " << i << " record " << r;
        }
        if (c.width == 0)
            EXPECT_EQ(tiles.GetTileCount(), 0u);
        else
            _ExpectTilesCover(tiles, c.width, c.height);
    }
}

// A driver that hands out texture names and records what is made, uploaded and deleted.
class cTileRecordingDriver : public cKWGDriverOpenGL
{
public:
    struct sUpload
    {
        Uint32 texture;
        Sint32 x, y, width, height;
        Uint32 format, type;
        Sint32 rowLength;
        const void* pixels;
        std::vector<Uint8> firstRow;
    };

    // Names run 1, 2, 3 in order of creation, and 0, which OpenGL keeps for no texture, is not
    // handed out. Clearing the list of made textures starts the names at 1 again.
    Uint32 CreateTexture(Uint32 format, Uint32 width, Uint32 height, Uint32, Uint32) override
    {
        made.push_back({format, width, height});
        return static_cast<Uint32>(made.size());
    }
    void UpdateTexture(Uint32 texture, Sint32, Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                       Uint32 format, Uint32 type, Sint32 rowLength, const void* pixels) override
    {
        // The bytes are copied during the call, so a test can read them later whatever becomes of
        // the buffer. The pointer itself is kept only for comparing addresses.
        const auto* bytes = static_cast<const Uint8*>(pixels);
        uploads.push_back({texture, x, y, width, height, format, type, rowLength, pixels,
                           std::vector<Uint8>(bytes, bytes + width * bytesPerPixel)});
    }
    void DeleteTextures(Sint32 n, const Uint32* textures) override
    {
        deleted.insert(deleted.end(), textures, textures + n);
    }

    std::vector<std::array<Uint32, 3>> made;
    std::vector<sUpload> uploads;
    std::vector<Uint32> deleted;
    // Sets how many bytes of the first row are copied. It does not follow the upload's format, so
    // a test that reads 16-bit pixels back sets it to 2 before Update.
    Sint32 bytesPerPixel = 4;
};

class TiledTexture : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        driver = new cTileRecordingDriver;
        RegisterWithDriver(driver.get());
        texture = new cKWTiledTexture;
    }
    void TearDown() override
    {
        // The texture goes first, while what the base fixture set up is still standing.
        texture = nullptr;
        cGraphicSystemTest::TearDown();
    }
    cKWRefPtr<cKWBitmap> Bitmap(Uint32 width, Uint32 height, Uint32 code)
    {
        cKWRefPtr<cKWBitmap> bitmap = new cKWBitmap;
        // A fatal check is not possible here, because those need a function that returns void.
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
        return bitmap;
    }

    cKWRefPtr<cTileRecordingDriver> driver;
    cKWRefPtr<cKWTiledTexture> texture;
};

TEST_F(TiledTexture, UploadsEachRecordStraightFromTheBitmap)
{
    cKWRefPtr<cKWBitmap> bitmap = Bitmap(640, 480, kKWPixelFormat_A8R8G8B8);
    ASSERT_TRUE(texture->SetSource(bitmap.get()));
    // Taking the source makes no textures; that waits for the first Update.
    EXPECT_FALSE(texture->HasTextures());
    ASSERT_TRUE(texture->Update(7));
    EXPECT_EQ(texture->GetUpdateStamp(), 7u);
    ASSERT_EQ(driver->made.size(), texture->GetTileCount());
    ASSERT_GE(driver->made.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(driver->made[i], (std::array<Uint32, 3>{kKWGDriverInternalFormat_RGBA8, 256, 256}));
    // Runs across all tiles, because uploads are expected tile by tile and, within a tile, record
    // by record.
    Uint32 records = 0;
    for (Uint32 i = 0; i < texture->GetTileCount(); ++i)
    {
        const KWTileCopyRecord* list = nullptr;
        Uint32 count = 0;
        Uint32 id = 0;
        Uint32 size[2] = {};
        ASSERT_TRUE(texture->GetTile(i, &id, size, &list, &count));
        EXPECT_EQ(id, i + 1);
        for (Uint32 r = 0; r < count; ++r, ++records)
        {
            ASSERT_LT(records, driver->uploads.size());
            const auto& upload = driver->uploads[records];
            EXPECT_EQ(upload.texture, id);
            EXPECT_EQ(upload.x, list[r].destinationX);
            EXPECT_EQ(upload.width, list[r].width);
            EXPECT_EQ(upload.format, Uint32(kKWGDriverPixelFormat_BGRA));
            EXPECT_EQ(upload.type, Uint32(kKWGDriverType_UnsignedByte));
            // The row length is that of the whole bitmap, which lets a 256-wide rectangle be read
            // out of 640-wide rows without a copy. The record at source (256, 0), for example,
            // starts 256 * 4 = 1024 bytes into the bits.
            EXPECT_EQ(upload.rowLength, 640);
            EXPECT_EQ(upload.pixels, static_cast<const Uint8*>(bitmap->GetBits()) +
                                         list[r].sourceY * 640 * 4 + list[r].sourceX * 4);
        }
    }
    // Equal counts show that nothing was uploaded beyond the records.
    EXPECT_EQ(records, driver->uploads.size());
    texture->ReleaseSource();
}

TEST_F(TiledTexture, RefillsOnlyWhenTheBitmapChangedOrWhenAsked)
{
    cKWRefPtr<cKWBitmap> bitmap = Bitmap(16, 16, kKWPixelFormat_A8R8G8B8);
    texture->SetSource(bitmap.get());
    texture->Update(1);
    EXPECT_FALSE(texture->IsDirty());
    texture->Update(2);
    // The bitmap fits one tile with one record, so each refill adds exactly one upload. Update(2)
    // found nothing changed and added none.
    EXPECT_EQ(driver->uploads.size(), 1u);
    // A write lock and its unlock are enough to make the texture dirty, even with no pixel
    // touched.
    bitmap->Lock(kKWBitmapLockWrite);
    bitmap->Unlock(kKWBitmapLockWrite);
    EXPECT_TRUE(texture->IsDirty());
    texture->Update(3);
    EXPECT_FALSE(texture->IsDirty());
    texture->SetDirty();
    EXPECT_TRUE(texture->IsDirty());
    texture->Update(4);
    // Updates 1, 3 and 4 uploaded, all into the one texture made at the start.
    EXPECT_EQ(driver->uploads.size(), 3u);
    EXPECT_EQ(driver->made.size(), 1u);
    // The service's purge gives the textures back; the next update makes them again.
    texture->DeleteTextures();
    EXPECT_EQ(driver->deleted, std::vector<Uint32>{1});
    EXPECT_FALSE(texture->HasTextures());
    texture->Update(5);
    EXPECT_TRUE(texture->HasTextures());
    EXPECT_EQ(driver->made.size(), 2u);
    texture->ReleaseSource();
    // The second texture is named 2 because deleting does not shorten the driver's list of made
    // ones. Releasing the source deletes it without a separate DeleteTextures call.
    EXPECT_EQ(driver->deleted, (std::vector<Uint32>{1, 2}));
}

TEST_F(TiledTexture, FormatsFollowTheSourcesPixelFormat)
{
    struct sCase
    {
        Uint32 code;
        Uint32 textureFormat;
        Uint32 type;
    };
    const sCase cases[] = {
        {kKWPixelFormat_X1R5G5B5, kKWGDriverInternalFormat_RGB5A1,
         kKWGDriverType_UnsignedShort1555Rev},
        {kKWPixelFormat_A1R5G5B5, kKWGDriverInternalFormat_RGB5A1,
         kKWGDriverType_UnsignedShort1555Rev},
        {kKWPixelFormat_A4R4G4B4, kKWGDriverInternalFormat_RGBA4,
         kKWGDriverType_UnsignedShort4444Rev},
        {kKWPixelFormat_A8R8G8B8, kKWGDriverInternalFormat_RGBA8, kKWGDriverType_UnsignedByte},
        {kKWPixelFormat_X8R8G8B8, kKWGDriverInternalFormat_RGB8, kKWGDriverType_UnsignedByte},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWTiledTexture> tiled = new cKWTiledTexture;
        cKWRefPtr<cKWBitmap> bitmap = Bitmap(16, 16, c.code);
        // Emptied for each format, so the counts of 1 and the index 0 below speak of this case
        // alone.
        driver->made.clear();
        driver->uploads.clear();
        tiled->SetSource(bitmap.get());
        tiled->Update(1);
        ASSERT_EQ(driver->made.size(), 1u) << c.code;
        EXPECT_EQ(driver->made[0][0], c.textureFormat) << c.code;
        ASSERT_EQ(driver->uploads.size(), 1u) << c.code;
        EXPECT_EQ(driver->uploads[0].type, c.type) << c.code;
        // The bitmap was declared after the texture and so is destroyed before it; the source is
        // released while both exist.
        tiled->ReleaseSource();
    }
}

TEST_F(TiledTexture, AKeyedBitmapIsStagedWithItsKeyedPixelsCleared)
{
    cKWRefPtr<cKWBitmap> bitmap = Bitmap(20, 16, kKWPixelFormat_X1R5G5B5);
    auto* pixels = static_cast<Uint16*>(bitmap->GetBits());
    const Uint32 stride = bitmap->GetPitch() / 2;
    // Differs from the key 0x001f only in the top bit, which X1R5G5B5 does not use for colour, and
    // must still count as keyed.
    pixels[0] = 0x801f;
    pixels[1] = 0x1234;
    pixels[stride] = 0x001f;
    bitmap->SetColorKey(0x001f);
    texture->SetSource(bitmap.get());
    driver->bytesPerPixel = 2;
    texture->Update(1);
    ASSERT_FALSE(driver->uploads.empty());
    for (const auto& upload : driver->uploads)
    {
        Uint32 size[2] = {};
        // The name less one is the tile's index, and null is passed for the results that are not
        // wanted.
        texture->GetTile(upload.texture - 1, nullptr, size, nullptr, nullptr);
        EXPECT_EQ(upload.x, 0);
        // Staged uploads span the tile's full width from x 0, with rows as long as the tile and
        // not as long as the bitmap's.
        EXPECT_EQ(upload.width, static_cast<Sint32>(size[0]));
        EXPECT_EQ(upload.rowLength, static_cast<Sint32>(size[0]));
    }
    // The first tile holds the bitmap's top-left corner at its own top-left.
    const auto* staged = static_cast<const Uint16*>(driver->uploads[0].pixels);
    EXPECT_EQ(driver->uploads[0].firstRow[0], 0);
    EXPECT_EQ(driver->uploads[0].firstRow[1], 0);
    EXPECT_NE(staged, pixels);
    // Low byte of 0x1234 in little-endian order: a pixel without the key keeps its colour.
    EXPECT_EQ(driver->uploads[0].firstRow[2], 0x34);
    texture->ReleaseSource();
}

} // namespace
