#include "tests/render/ShapeContainerSupport.h"
#include "tests/render/TextureTestSupport.h"

#include "render/models/cVYRTextureImage.h"
#include "render/models/cVYRTextureImageFactory.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{

cKWRefPtr<cTestRecord> _ImageRecord(const std::vector<Uint8>& bytes,
                                    Uint32 type = kVYRTextureResourceType)
{
    return new cTestRecord(cKWPersistResourceKey(type, 1, 2), nullptr, true, bytes);
}

sShapeEntry _ImageEntry(sShapeBlock image, std::vector<sShapeBlock> more = {})
{
    sShapeEntry entry;
    entry.blocks.push_back(std::move(image));
    for (sShapeBlock& block : more)
        entry.blocks.push_back(std::move(block));
    return entry;
}

// The image read from the bytes by the factory, or null when it refuses them.
cKWRefPtr<cIVYRTextureImage> _ReadImage(const std::vector<Uint8>& bytes, bool headerOnly = false,
                                        Uint32 type = kVYRTextureResourceType)
{
    cKWRefPtr<cVYRTextureImageFactory> factory(new cVYRTextureImageFactory);
    cKWRefPtr<cIVYRTextureImage> image;
    factory->CreateResource(_ImageRecord(bytes, type), kVYRTextureImageIID, image.AsPPVoid(),
                            headerOnly ? 1 : 0, 0);
    return image;
}

} // namespace

TEST(TextureImage, FormatCodesMapToDriverFormats)
{
    sShapeBlock palette;
    palette.code = 0x2A;
    palette.width = 256;
    palette.height = 1;
    sShapeBlock shortPalette = palette;
    shortPalette.width = 16;
    struct sCase
    {
        Uint8 code;
        Uint32 centre;
        std::vector<sShapeBlock> more;
        bool reads;
        Uint32 pixelFormat, pixelType;
    };
    const sCase cases[] = {
        {0x60, 0, {}, true, kKWGDriverPixelFormat_DXT1, 0},
        {0x60, 0xfff, {}, true, kKWGDriverPixelFormat_DXT1Alpha, 0},
        {0x61, 0, {}, true, kKWGDriverPixelFormat_DXT3, 0},
        {0x62, 0, {}, true, kKWGDriverPixelFormat_DXT5, 0},
        {0x64, 0, {}, true, kKWGDriverPixelFormat_Alpha, 0},
        {0x65, 0, {}, true, kKWGDriverPixelFormat_LuminanceAlpha, 0},
        {0x6D, 0, {}, true, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort4444},
        {0x78, 0, {}, true, kKWGDriverPixelFormat_BGR, 11},
        {0x7B, 0, {palette}, true, kKWGDriverPixelFormat_Luminance, 0},
        {0x7B, 0, {shortPalette}, false, 0, 0},
        {0x7B, 0, {}, false, 0, 0},
        {0x7D, 0, {}, true, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte},
        {0x7E, 0, {}, true, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort5551},
        {0x7F, 0, {}, true, kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte},
        {0x7A, 0, {palette}, false, 0, 0},
        {0x63, 0, {}, false, 0, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        const Uint32 nibbles = std::max<Uint32>(VYRShapeNibblesPerPixel(c.code), 1);
        const Uint32 smallest = c.code <= 0x62 ? 4 : 1;
        const auto bytes = MakeShapeContainer(
            {_ImageEntry(ShapeImage(c.code, 8, 8, 0, nibbles, smallest, c.centre), c.more)});
        const cKWRefPtr<cIVYRTextureImage> image = _ReadImage(bytes);
        ASSERT_EQ(bool(image), c.reads);
        if (!image)
            continue;
        const cVYRTextureDesc* desc = image->GetImageInfo();
        EXPECT_EQ(desc->pixelFormat, c.pixelFormat);
        EXPECT_EQ(desc->pixelType, c.pixelType);
        EXPECT_EQ(desc->imageCount, 1u);
        EXPECT_EQ(desc->rowLength, 0u);
    }
}

TEST(TextureImage, LevelsPointAtSixteenByteStepsAndStopAtTheSmallestSide)
{
    struct sCase
    {
        Uint8 code;
        Sint16 width, height;
        Uint32 mipmaps;
        Uint32 madeWidth, madeHeight;
        std::vector<Uint32> offsets;
    };
    const sCase cases[] = {
        // Compressed sides stop at 4: 64, 32, 16, 8, 4, 4, 4.
        {0x61, 64, 64, 6, 64, 64, {0, 4096, 5120, 5376, 5440, 5456, 5472}},
        // The width need not be a power of two.
        {0x7D, 6, 4, 2, 6, 4, {0, 96, 128}},
        {0x60, 2, 2, 1, 4, 4, {0, 16}},
        {0x64, 256, 128, 0, 256, 128, {0}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        const Uint32 smallest = c.code <= 0x62 ? 4 : 1;
        const auto bytes = MakeShapeContainer({_ImageEntry(ShapeImage(
            c.code, c.width, c.height, c.mipmaps, VYRShapeNibblesPerPixel(c.code), smallest))});
        const cKWRefPtr<cIVYRTextureImage> image = _ReadImage(bytes);
        ASSERT_TRUE(image);
        const cVYRTextureDesc* desc = image->GetImageInfo();
        EXPECT_EQ(desc->width, c.madeWidth);
        EXPECT_EQ(desc->height, c.madeHeight);
        ASSERT_EQ(desc->levels, c.offsets.size());
        ASSERT_NE(desc->pixels, nullptr);
        const auto* first = static_cast<const Uint8*>(desc->pixels[0]);
        for (Uint32 level = 0; level < desc->levels; ++level)
        {
            const auto* pixels = static_cast<const Uint8*>(desc->pixels[level]);
            EXPECT_EQ(pixels - first, c.offsets[level]) << level;
            EXPECT_EQ(*pixels, level + 1);
        }
    }
}

TEST(TextureImage, AllImagesOfAContainerMustBeAlike)
{
    const sShapeBlock a = ShapeImage(0x7D, 8, 8, 1, 8);
    const auto alike = MakeShapeContainer({_ImageEntry(a), _ImageEntry(a)});
    const cKWRefPtr<cIVYRTextureImage> image = _ReadImage(alike);
    ASSERT_TRUE(image);
    const cVYRTextureDesc* desc = image->GetImageInfo();
    EXPECT_EQ(desc->imageCount, 2u);
    EXPECT_EQ(desc->levels, 2u);
    // Image major: image 1's first level follows image 0's two.
    EXPECT_EQ(static_cast<const Uint8*>(desc->pixels[2]) -
                  static_cast<const Uint8*>(desc->pixels[0]),
              static_cast<std::ptrdiff_t>(16 + a.data.size()));

    const sShapeBlock variants[] = {ShapeImage(0x7D, 16, 8, 1, 8), ShapeImage(0x7D, 8, 4, 1, 8),
                                    ShapeImage(0x7D, 8, 8, 0, 8), ShapeImage(0x7F, 8, 8, 1, 6)};
    for (const sShapeBlock& other : variants)
        EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(a), _ImageEntry(other)})));
}

TEST(TextureImage, BadHeightsTypesAndShortLevelsAreRefused)
{
    EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(ShapeImage(0x7D, 8, 12, 0, 8))})));
    EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(ShapeImage(0x7D, 8, -8, 0, 8))})));
    EXPECT_TRUE(_ReadImage(MakeShapeContainer({_ImageEntry(ShapeImage(0x7D, 8, 0, 0, 8))})))
        << "a height of 0 passes";

    // Levels that the data do not hold.
    sShapeBlock shortLevels = ShapeImage(0x7D, 8, 8, 1, 8);
    shortLevels.centreAndMipmaps = 3u << 28;
    EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(shortLevels)})));
    sShapeBlock truncated = ShapeImage(0x7D, 8, 8, 0, 8);
    truncated.data.resize(255);
    EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(truncated)})));
    // A huge size stays inside the bytes too.
    sShapeBlock huge = ShapeImage(0x7D, 1, 1, 0, 8);
    huge.width = 0x7fff;
    huge.height = 0x4000;
    EXPECT_FALSE(_ReadImage(MakeShapeContainer({_ImageEntry(huge)})));

    const auto good = MakeShapeContainer({_ImageEntry(ShapeImage(0x7D, 8, 8, 0, 8))});
    EXPECT_FALSE(_ReadImage(good, false, kVYRTextureImageAltType)) << "not made by the factory";
    cKWRefPtr<cVYRTextureImage> alt(new cVYRTextureImage(false));
    alt->SetType(kVYRTextureImageAltType);
    EXPECT_TRUE(alt->Read(_ImageRecord(good)));
    alt->SetType(0x1234);
    EXPECT_FALSE(alt->Read(_ImageRecord(good)));
}

TEST(TextureImage, HeaderOnlyImagesKeepTheLayoutButNoPixels)
{
    const auto bytes = MakeShapeContainer({_ImageEntry(ShapeImage(0x61, 64, 32, 3, 2, 4)),
                                           _ImageEntry(ShapeImage(0x7D, 8, 8, 0, 8))});
    const cKWRefPtr<cIVYRTextureImage> image = _ReadImage(bytes, true);
    ASSERT_TRUE(image) << "only image 0 is looked at";
    const cVYRTextureDesc* desc = image->GetImageInfo();
    EXPECT_EQ(desc->imageCount, 2u);
    EXPECT_EQ(desc->levels, 4u);
    EXPECT_EQ(desc->width, 64u);
    EXPECT_EQ(desc->height, 32u);
    EXPECT_EQ(desc->pixelFormat, kKWGDriverPixelFormat_DXT3);
    EXPECT_EQ(desc->pixels, nullptr);
}

TEST(TextureImage, OnlyItsOwnInterfacesAreAnswered)
{
    cKWRefPtr<cVYRTextureImageFactory> factory(new cVYRTextureImageFactory);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(kVYRTextureImageAltType, kVYRTextureImageIID, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kVYRTextureResourceType, kKWPersistResourceIID, &out));
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(out));
    out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(resource->QueryInterface(0x1234, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(factory->CreateInstance(kVYRTextureResourceType, 0x1234, &out));
    EXPECT_FALSE(factory->WriteResourceData(resource, _ImageRecord({})));
}

// The texture manager loads a texture of a packed file through the resource manager.
TEST_F(TextureManagerFixture, ATextureOfAPackedFileReachesTheDriver)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vh_texture_pack_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "textures.dat").string();
    const auto bytes = MakeShapeContainer({_ImageEntry(ShapeImage(0x7D, 8, 8, 1, 8))});
    const cKWPersistResourceKey key{kVYRTextureResourceType, kVYRDefaultTextureGroup, 0x55};
    {
        cKWRefPtr<cKWDBSegmentPackedFile> writer(new cKWDBSegmentPackedFile);
        writer->InitDefault();
        writer->SetPath(cPXString(path.c_str()));
        ASSERT_TRUE(writer->Open(true, true));
        ASSERT_TRUE(writer->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size())));
        ASSERT_TRUE(writer->Close());
    }
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    segment->InitDefault();
    segment->SetPath(cPXString(path.c_str()));
    ASSERT_TRUE(segment->Open(true, false));
    ASSERT_TRUE(resources->AddSegment(segment));
    cKWRefPtr<cVYRTextureImageFactory> factory(new cVYRTextureImageFactory);
    ASSERT_TRUE(
        resources->RegisterFactory(kVYRTextureImageFactoryCID, kVYRTextureResourceType, factory));

    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(textures->GetTexture(0x55, &texture));
    ASSERT_EQ(driver->created.size(), 1u);
    EXPECT_EQ(driver->created[0].levels, 2u);
    ASSERT_EQ(driver->uploads.size(), 2u);
    EXPECT_EQ(driver->uploads[1].width, 4);
    EXPECT_EQ(*static_cast<const Uint8*>(driver->uploads[0].pixels), 1);
    EXPECT_EQ(*static_cast<const Uint8*>(driver->uploads[1].pixels), 2);
    texture->Release();
    textures->ReleaseAll();
    resources->RemoveSegment(segment);
    segment->Close();
    std::filesystem::remove_all(folder);
}
