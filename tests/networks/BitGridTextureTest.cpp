/*
 * Checks the step from images to driver textures and from image resources to bitmaps, using a test
 * driver that records what it is asked to do. Bitmaps get numbered pixels, so an upload's contents
 * tell which part of the image it came from. The tests follow the created texture, the upload and
 * the returned name and sizes, and then look at the failing paths, deletion and the decoding of
 * several pixel formats. The fixture installs its own COM object for the length of a test.
 */
#include "networks/VYRBitGrid.h"

#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "resdb/cKWPersistResourceKey.h"
#include "tests/gfx/DrawTestSupport.h"
#include "tests/render/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Adds a COM object to the texture fixture, along with helpers to make recognisable bitmaps and to
// read back uploaded pixels.
class BitGridTextures : public TextureManagerFixture
{
protected:
    // The images made by class id come from the game's classes.
    void SetUp() override
    {
        TextureManagerFixture::SetUp();
        // Installed after the base fixture is set up and removed before it is torn down, so the
        // global pointer is gone before the member it points to is destroyed.
        KWSetCOM(&com);
    }
    void TearDown() override
    {
        KWSetCOM(nullptr);
        TextureManagerFixture::TearDown();
    }
    // A bitmap of the graphics system, every pixel x + 1000 y.
    cKWRefPtr<cIKWBitmap> Numbered(Uint32 width, Uint32 height, Uint32 format)
    {
        // A value names its pixel as long as the width is at most 1000: pixel (3, 2) holds 2003.
        // The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
        cKWRefPtr<cIKWBitmap> image;
        EXPECT_TRUE(graphics->CreateBitmap(image.AsOutParam()));
        EXPECT_TRUE(image && image->Create(width, height, cKWPixelFormat(format)));
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                image->SetPixel(x, y, x + 1000 * y);
        return image;
    }
    // The 32-bit pixels of the last upload's first row.
    std::vector<Uint32> FirstRow(size_t count) const
    {
        // Four bytes a pixel are read from the driver's copy, so the test must have set copyBytes
        // to at least count * 4 before the upload.
        std::vector<Uint32> row(count);
        std::memcpy(row.data(), driver->copied.data(), count * 4);
        return row;
    }

    // Owned by the fixture, so it outlives the time it is installed.
    cDrawTestCOM com;
};

TEST_F(BitGridTextures, ImagesBecomeSquarePowerOfTwoTextures)
{
    struct sCase
    {
        // Names the case in a failure through SCOPED_TRACE.
        const char* name;
        Uint32 width, height, format;
        bool alpha;
        // {x0, z0, x1, z1}; x1 0 for the whole image.
        Sint32 area[4];
        // What the created texture must have: equal width and height, and a format that follows
        // the alpha flag and not the bitmap's own format.
        Uint32 side, internalFormat;
        // The row length counts pixels in a row of the source. It exceeds the upload width when an
        // area is taken straight from a wider image.
        Sint32 uploadWidth, uploadHeight, rowLength;
        // Through a cleared square: the first row holds the area's first row, then zeros.
        bool copied;
    };
    // The area's end is excluded, so {32, 16, 64, 48} is 32 by 32 and can be uploaded in place,
    // with a row length of 128 to step over the rest of the image's rows. {10, 5, 13, 7} is 3 by 2
    // and needs a square of 4, the next power of two; likewise 100 by 60 needs 128.
    const sCase cases[] = {
        {"a square of 32-bit pixels goes as it is",
         64,
         64,
         kKWPixelFormat_A8R8G8B8,
         true,
         {0, 0, 0, 0},
         64,
         kKWGDriverInternalFormat_RGBA8,
         64,
         64,
         64,
         false},
        {"a square area of it, in its rows",
         128,
         64,
         kKWPixelFormat_X8R8G8B8,
         false,
         {32, 16, 64, 48},
         32,
         kKWGDriverInternalFormat_RGB8,
         32,
         32,
         128,
         false},
        {"another size is copied into the top left of a cleared square",
         100,
         60,
         kKWPixelFormat_A8R8G8B8,
         true,
         {0, 0, 0, 0},
         128,
         kKWGDriverInternalFormat_RGBA8,
         128,
         128,
         128,
         true},
        {"and so is an area of it",
         100,
         60,
         kKWPixelFormat_A8R8G8B8,
         false,
         {10, 5, 13, 7},
         4,
         kKWGDriverInternalFormat_RGB8,
         4,
         4,
         4,
         true},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The driver is shared by the cases, so its records are emptied for the counts of one
        // below to hold.
        driver->created.clear();
        driver->uploads.clear();
        // Sixteen bytes are the four pixels that FirstRow(4) reads.
        driver->copyBytes = 16;
        cKWRefPtr<cIKWBitmap> image = Numbered(c.width, c.height, c.format);
        // A whole image is passed as a null area and not as a rectangle of zeros.
        const bool whole = c.area[2] == 0;
        Uint32 texture = 0, width = 0, height = 0;
        ASSERT_TRUE(VYRUploadImageTexture(image, driver, texture, c.alpha,
                                          whole ? nullptr : &c.area, &width, &height));
        ASSERT_EQ(driver->created.size(), 1u);
        const auto& created = driver->created[0];
        EXPECT_EQ(texture, created.name);
        EXPECT_EQ(created.internalFormat, c.internalFormat);
        EXPECT_EQ(created.width, c.side);
        EXPECT_EQ(created.height, c.side);
        EXPECT_EQ(created.levels, 1u);
        EXPECT_EQ(width, c.side);
        EXPECT_EQ(height, c.side);
        ASSERT_EQ(driver->uploads.size(), 1u);
        const auto& upload = driver->uploads[0];
        EXPECT_EQ(upload.name, created.name);
        EXPECT_EQ(upload.level, 0);
        EXPECT_EQ(upload.width, c.uploadWidth);
        EXPECT_EQ(upload.height, c.uploadHeight);
        EXPECT_EQ(upload.pixelFormat, Uint32{kKWGDriverPixelFormat_BGRA});
        EXPECT_EQ(upload.pixelType, Uint32{kKWGDriverType_UnsignedByte});
        EXPECT_EQ(upload.rowLength, c.rowLength);
        if (!c.copied)
        {
            const auto* bits = static_cast<const Uint8*>(image->GetBits());
            // The driver must get a pointer into the bitmap itself, which shows that no copy was
            // made. For the second case it lies 16 rows and 32 * 4 = 128 bytes past the start.
            EXPECT_EQ(upload.pixels, bits + c.area[1] * size_t{image->GetPitch()} + c.area[0] * 4);
        }
        else
        {
            // The numbered pixels of the area's first row, then the cleared rest of the square.
            const Uint32 covered = whole ? c.width : static_cast<Uint32>(c.area[2] - c.area[0]);
            std::vector<Uint32> expected;
            // An area from (10, 5) that is 3 wide gives 5010, 5011, 5012 and then 0. A whole image
            // starts at (0, 0) and gives 0, 1, 2, 3.
            for (Uint32 k = 0; k < 4; ++k)
                expected.push_back(k < covered ? c.area[0] + k + 1000 * c.area[1] : 0);
            EXPECT_EQ(FirstRow(4), expected);
        }
        // The upload needs the bitmap locked, and the lock must be released by the time it
        // returns.
        EXPECT_FALSE(image->IsLocked());
    }
}

TEST_F(BitGridTextures, AnImageThatCannotBeLockedOrNoDriverMakesNoTexture)
{
    // Made by the graphics system but without a size or format, so it has no pixels to lock.
    cKWRefPtr<cIKWBitmap> empty;
    ASSERT_TRUE(graphics->CreateBitmap(empty.AsOutParam()));
    // Arbitrary starting values that show whether a failed upload writes to its results. The sizes
    // are optional, as the null pointers in these calls show.
    Uint32 texture = 7, width = 9;
    EXPECT_FALSE(VYRUploadImageTexture(empty, driver, texture, true, nullptr, &width, nullptr))
        << "an image that cannot be read";
    EXPECT_EQ(texture, 7u);
    EXPECT_EQ(width, 9u);
    cKWRefPtr<cIKWBitmap> image = Numbered(16, 16, kKWPixelFormat_A8R8G8B8);
    EXPECT_FALSE(VYRUploadImageTexture(image, nullptr, texture, true, nullptr, nullptr, nullptr));
    // Makes the driver's texture creation fail, so the upload fails after its arguments have been
    // found good.
    driver->failAt = 0;
    EXPECT_FALSE(VYRUploadImageTexture(image, driver, texture, true, nullptr, nullptr, nullptr))
        << "the driver made no texture";
    EXPECT_EQ(texture, 7u);
    EXPECT_TRUE(driver->created.empty());
    // The failing path must give back the lock as well.
    EXPECT_FALSE(image->IsLocked());
}

TEST_F(BitGridTextures, DeletingATextureFreesItsName)
{
    VYRDeleteDriverTexture(driver, 101);
    VYRDeleteDriverTexture(nullptr, 102);
    // A multiset keeps repeats, so this also shows that the name was deleted once. The call
    // without a driver has no effect.
    EXPECT_EQ(driver->deleted, std::multiset<Uint32>{101});
}

TEST_F(BitGridTextures, ImageResourcesBecome32BitImages)
{
    struct sCase
    {
        const char* name;
        Uint32 pixelFormat;
        std::vector<Uint8> bytes;
        bool made;
        Uint32 imageFormat;
        // Pixels (0, 0) and (1, 0).
        Uint32 first, second;
    };
    // A DXT1 block of pure red (565 colour 0xF800 at both ends), every index 0.
    const std::vector<Uint8> red = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // Bytes are stored blue first, so 0x30, 0x20, 0x10 reads as 0x102030. A format that is not
    // supported must fail and leave no image, so its expected pixels are unused.
    const sCase cases[] = {
        {"24-bit colour, blue first",
         kKWGDriverPixelFormat_BGR,
         {0x30, 0x20, 0x10, 3, 2, 1},
         true,
         kKWPixelFormat_X8R8G8B8,
         0x102030,
         0x010203},
        {"32-bit colour keeps its alpha",
         kKWGDriverPixelFormat_BGRA,
         {0x30, 0x20, 0x10, 0x80, 3, 2, 1, 0xff},
         true,
         kKWPixelFormat_A8R8G8B8,
         0x80102030,
         0xff010203},
        {"DXT1 blocks", kKWGDriverPixelFormat_DXT1, red, true, kKWPixelFormat_X8R8G8B8, 0xff0000,
         0xff0000},
        {"luminance is not read", kKWGDriverPixelFormat_Luminance, {1, 2}, false, 0, 0, 0},
    };
    Uint32 instance = 0x100;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The instance goes up before it is used, giving each case a key of its own, so no case
        // can be answered with an earlier one's image.
        cTestTextureImage* resource = AddImage(0x55, ++instance, 4, 4, 1);
        resource->desc.pixelFormat = c.pixelFormat;
        // Overwrites the start of the resource's buffer, which must be at least as long as the
        // case's bytes. Just the first two pixels are checked, so the rest may keep what it had.
        std::copy(c.bytes.begin(), c.bytes.end(), resource->bytes.begin());
        const cKWPersistResourceKey key{kVYRTextureResourceType, 0x55, instance};
        // The pointer starts with a 1 by 1 bitmap, so a load must replace it on success and clear
        // it on failure; a result left untouched would be noticed.
        cKWRefPtr<cIKWBitmap> image = Numbered(1, 1, kKWPixelFormat_A8R8G8B8);
        ASSERT_EQ(LoadImageFromResource(&key, image), c.made);
        if (!c.made)
        {
            EXPECT_FALSE(image) << "the image is cleared";
            continue;
        }
        ASSERT_TRUE(image);
        cKWPixelFormat format;
        image->GetPixelFormat(format);
        EXPECT_EQ(format.code, c.imageFormat);
        EXPECT_EQ(image->GetBitsPerPixel(), 32u);
        EXPECT_EQ(image->GetWidth(), 4u);
        EXPECT_EQ(image->GetHeight(), 4u);
        // In X8R8G8B8 the top byte carries no colour, so it is left out of the comparison; with
        // alpha all 32 bits count.
        const Uint32 colourMask = c.imageFormat == kKWPixelFormat_X8R8G8B8 ? 0xffffff : ~0u;
        EXPECT_EQ(image->GetPixel(0, 0) & colourMask, c.first);
        EXPECT_EQ(image->GetPixel(1, 0) & colourMask, c.second);
    }
    // No resource was added under this instance; the cases used 0x101 to 0x104.
    const cKWPersistResourceKey missing{kVYRTextureResourceType, 0x55, 0x999};
    cKWRefPtr<cIKWBitmap> image;
    EXPECT_FALSE(LoadImageFromResource(&missing, image));
    EXPECT_FALSE(image);
}

} // namespace
