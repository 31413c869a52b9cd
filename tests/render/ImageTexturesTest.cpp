#include "tests/render/TextureTestSupport.h"

#include "gfx/2d/cKWBitmap.h"
#include "render/textures/VYRImageTextures.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "ui/builder/cIKWWinBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A font whose text is a box of the size the test gives, drawn in the text's colour.
class cBoxFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override
    {
        if (--refCount > 0)
            return refCount;
        delete this;
        return 0;
    }
    Uint32 GetRenderMode() override { return renderMode; }
    void SetRenderMode(Uint32 mode) override { renderMode = mode; }
    Uint32 GetTextWidth(const void*, Uint32) override { return textWidth; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return textHeight; }
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void*, Uint32, Uint32 color,
                  Uint32 backColor, const KWRect*, KWPoint*) override
    {
        // Recorded during the call, because the render mode is expected to be back at its old
        // value once the label is made.
        modeWhileDrawing = GetRenderMode();
        drawnBackColor = backColor;
        drawnAt = {x, y};
        const KWRect box{x, y, x + static_cast<Sint32>(textWidth),
                         y + static_cast<Sint32>(textHeight)};
        return surface->FillRect(color, &box, nullptr);
    }

    // Starts at zero: the first cKWRefPtr to take the font brings it to one, and the last Release
    // deletes it.
    Uint32 refCount = 0;
    Uint32 renderMode = 1;
    Uint32 textWidth = 30;
    Uint32 textHeight = 12;
    Uint32 modeWhileDrawing = 0;
    Uint32 drawnBackColor = 0;
    KWPoint drawnAt{};
};

// The window builder service that answers the default UI font.
class cFontBuilder : public cWinBuilderServiceStandIn
{
public:
    cIKWFont* GetFontStyle(Uint32 id) override
    {
        // The pointer is borrowed; the builder's own reference keeps the font alive. Other ids get
        // null.
        return id == kKWFontStyleDefault ? font.get() : nullptr;
    }

    cKWRefPtr<cBoxFont> font{new cBoxFont};
};

// A 32-bit image whose pixels the test sets.
cKWRefPtr<cKWBitmap> _ImageTextureBitmap(Uint32 width, Uint32 height,
                                         Uint32 code = kKWPixelFormat_A8R8G8B8)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result.
    EXPECT_TRUE(image->Create(width, height, cKWPixelFormat(code)));
    return image;
}

// Reads one pixel from tightly packed 32-bit rows. With width 32, pixel (2, 1) starts at byte (32
// + 2) * 4 = 136. The copy avoids reading a Uint32 through a byte pointer, and the caller must
// keep x and y inside the data.
Uint32 _CopiedPixel(const std::vector<Uint8>& bytes, Uint32 width, Uint32 x, Uint32 y)
{
    Uint32 pixel;
    std::memcpy(&pixel, bytes.data() + (y * width + x) * 4, 4);
    return pixel;
}

class ImageTextures : public TextureManagerFixture
{
protected:
    void SetUp() override
    {
        TextureManagerFixture::SetUp();
        // The creation functions take no manager argument, so it is registered here, before a test
        // calls them.
        ASSERT_TRUE(frameWork.AddSystemService(manager));
    }
    void TearDown() override
    {
        frameWork.RemoveSystemService(manager);
        TextureManagerFixture::TearDown();
    }
};

} // namespace

TEST(ImageTextureFormats, ImageCodesMapToDriverFormats)
{
    const std::array<Uint32, 3> cases[] = {
        {0, 3, 14}, {2, 3, 14}, {3, 3, 14}, {5, 3, 14}, {4, 3, 10},
        {6, 3, 10}, {7, 3, 13}, {8, 3, 1},  {9, 3, 1},
    };
    for (const auto& [code, format, type] : cases)
    {
        // 99 is none of the expected values, so a result that was never written shows up.
        Uint32 pixelFormat = 99;
        Uint32 pixelType = 99;
        ASSERT_TRUE(MapPixelFormatToDriver(code, 0, &pixelFormat, &pixelType)) << code;
        EXPECT_EQ(pixelFormat, format);
        EXPECT_EQ(pixelType, type);
    }
    for (Uint32 code : {1u, 10u, 200u})
    {
        Uint32 pixelFormat = 99;
        Uint32 pixelType = 99;
        EXPECT_FALSE(MapPixelFormatToDriver(code, 16, &pixelFormat, &pixelType)) << code;
        // A refused code must leave the caller's format as it was.
        EXPECT_EQ(pixelFormat, 99u);
    }
}

TEST_F(ImageTextures, ImagesAndTheirRectanglesBecomeTextures)
{
    const cKWRefPtr<cKWBitmap> image = _ImageTextureBitmap(16, 8);
    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(CreateTextureFromImage(image, &texture, nullptr));
    ASSERT_EQ(driver->uploads.size(), 1u);
    // The driver gets the image's own bits, not a converted copy.
    EXPECT_EQ(driver->uploads[0].pixels, image->GetBits());
    EXPECT_EQ(driver->uploads[0].width, 16);
    EXPECT_EQ(driver->uploads[0].pixelFormat, kKWGDriverPixelFormat_BGRA);
    EXPECT_EQ(driver->uploads[0].pixelType, kKWGDriverType_UnsignedByte);
    EXPECT_EQ(driver->created[0].internalFormat, kKWGDriverInternalFormat_RGBA8);
    // The upload needs the bits locked, and the lock must be gone when the call returns.
    EXPECT_FALSE(image->IsLocked());
    texture->Release();

    // Left, top, right, bottom, with right and bottom exclusive: 12 - 4 = 8 wide and 6 - 2 = 4
    // high. The upload starts 4 pixels of 4 bytes into the row, two pitches down.
    const Sint32 rect[4] = {4, 2, 12, 6};
    ASSERT_TRUE(CreateTextureFromImage(image, &texture, rect));
    EXPECT_EQ(driver->uploads.back().pixels,
              static_cast<const Uint8*>(image->GetBits()) + 4 * 4 + 2 * image->GetPitch());
    EXPECT_EQ(driver->uploads.back().width, 8);
    EXPECT_EQ(driver->uploads.back().height, 4);
    texture->Release();

    // In order: left below zero, right 17 past the width of 16, an empty width, and bottom 9 past
    // the height of 8. A refusal must not leave the image locked either.
    for (const std::array<Sint32, 4>& outside :
         {std::array<Sint32, 4>{-1, 0, 4, 4}, {0, 0, 17, 4}, {4, 4, 4, 8}, {0, 6, 4, 9}})
    {
        cVYRTexture* none = nullptr;
        EXPECT_FALSE(CreateTextureFromImage(image, &none, outside.data()));
        EXPECT_FALSE(image->IsLocked());
    }
    EXPECT_FALSE(CreateTextureFromImage(nullptr, &texture, nullptr));
    const cKWRefPtr<cKWBitmap> empty(new cKWBitmap);
    EXPECT_FALSE(CreateTextureFromImage(empty, &texture, nullptr)) << "it cannot be locked";
}

TEST_F(ImageTextures, AlphaMasksBecomeWhiteDXT3Blocks)
{
    const cKWRefPtr<cKWBitmap> image = _ImageTextureBitmap(8, 4);
    // The left block has alpha 0xF0 and a colour that must be ignored. In the right block the sum
    // reaches 0x100 in row 3 and the shift drops the overflow, but only rows 0 and 1 are checked
    // there.
    for (Uint32 y = 0; y < 4; ++y)
        for (Uint32 x = 0; x < 8; ++x)
            image->SetPixel(x, y, x < 4 ? 0xF0123456 : (x * 0x10 + y * 0x40) << 24);
    // DXT3 stores each 4 x 4 block in 16 bytes, so 8 x 4 pixels take two blocks, 32 bytes.
    driver->copyBytes = 32;
    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(CreateAlphaTextureFromImage(image, &texture));
    ASSERT_EQ(driver->uploads.size(), 1u);
    EXPECT_EQ(driver->uploads[0].pixelFormat, kKWGDriverPixelFormat_DXT3);
    EXPECT_EQ(driver->created[0].internalFormat, kKWGDriverInternalFormat_DXT3);
    const std::vector<Uint8> first(driver->copied.begin(), driver->copied.begin() + 16);
    // Eight bytes of alpha come first, where 0xF0 keeps the nibble F. Then come the two end
    // colours, 0x0000 and 0xFFFF, and 0x55 picks the second one, white, for all four pixels of a
    // row.
    EXPECT_EQ(first, (std::vector<Uint8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                         0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}));
    // The second block: pixel x of row y has alpha (x + 4) * 16 + y * 64, top four bits kept,
    // the leftmost pixel in the lowest nibble.
    EXPECT_EQ(driver->copied[16], 0x54);
    EXPECT_EQ(driver->copied[17], 0x76);
    EXPECT_EQ(driver->copied[18], 0x98);
    EXPECT_EQ(driver->copied[19], 0xBA);
    texture->Release();

    cVYRTexture* none = nullptr;
    // Neither a width of 30 nor a height of 6 divides into blocks of four, and the X8 format
    // carries no alpha. The upload count below shows that the refusals sent nothing.
    EXPECT_FALSE(CreateAlphaTextureFromImage(_ImageTextureBitmap(30, 16), &none));
    EXPECT_FALSE(CreateAlphaTextureFromImage(_ImageTextureBitmap(8, 6), &none));
    EXPECT_FALSE(
        CreateAlphaTextureFromImage(_ImageTextureBitmap(8, 8, kKWPixelFormat_X8R8G8B8), &none));
    EXPECT_EQ(driver->uploads.size(), 1u);
}

TEST_F(ImageTextures, TextIsLaidOutInAPowerOfTwoLabelWithAClearBorder)
{
    struct sCase
    {
        Uint32 textWidth, textHeight;
        Sint32 width, height, x, y;
    };
    // The label sizes match the text plus 2, rounded up to a power of two: 30 + 2 gives 32, 12 + 2
    // gives 16, and 3 + 2 gives 8. The second case fits exactly, which leaves the text at y 0.
    const sCase cases[] = {{30, 12, 32, 16, 2, 1}, {62, 14, 64, 16, 2, 0}, {2, 3, 4, 8, 2, 1}};
    cKWRefPtr<cBoxFont> font(new cBoxFont);
    font->SetRenderMode(1);
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.textWidth);
        font->textWidth = c.textWidth;
        font->textHeight = c.textHeight;
        driver->copyBytes = static_cast<std::size_t>(c.width * c.height * 4);
        cVYRTexture* texture = nullptr;
        Sint32 size[2] = {};
        float rect[4] = {};
        ASSERT_TRUE(CreateTextTexture("label", &texture, font, size, rect, false));
        EXPECT_EQ(size[0], c.width);
        EXPECT_EQ(size[1], c.height);
        // The far corner comes first, then the near one: the first case gives 32, 13, 2, 1.
        EXPECT_EQ(rect[0], float(c.x + Sint32(c.textWidth)));
        EXPECT_EQ(rect[1], float(c.y + Sint32(c.textHeight)));
        EXPECT_EQ(rect[2], float(c.x));
        EXPECT_EQ(rect[3], float(c.y));
        EXPECT_EQ(font->modeWhileDrawing, 3u);
        EXPECT_EQ(font->GetRenderMode(), 1u);
        EXPECT_EQ(font->drawnBackColor, kKWFontColorUnset);
        EXPECT_EQ(font->drawnAt.x, c.x);
        const Uint32 w = static_cast<Uint32>(c.width);
        const auto& pixels = driver->copied;
        // Inside the text white, the border transparent, the rest transparent black.
        EXPECT_EQ(_CopiedPixel(pixels, w, c.x, 1), 0xFFFFFFFFu);
        // In the second case the text box covers x 2 to 63 and starts at row 0, so it reaches the
        // right column and the top row. Both must still come out clear.
        EXPECT_EQ(_CopiedPixel(pixels, w, w - 1, 1), 0u);
        EXPECT_EQ(_CopiedPixel(pixels, w, c.x, 0), 0u);
        EXPECT_EQ(_CopiedPixel(pixels, w, 0, 1), 0u);
        texture->Release();
    }

    // Alpha only, with the default font of the window builder.
    cKWRefPtr<cFontBuilder> builder(new cFontBuilder);
    cVYRTexture* texture = nullptr;
    // With no font passed and no window builder registered there is nothing to draw with. Once the
    // builder is added the same call works, and the null size and rectangle are accepted.
    EXPECT_FALSE(CreateTextTexture("label", &texture, nullptr, nullptr, nullptr, true));
    ASSERT_TRUE(frameWork.AddSystemService(builder));
    ASSERT_TRUE(CreateTextTexture("label", &texture, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(driver->uploads.back().pixelFormat, kKWGDriverPixelFormat_DXT3);
    EXPECT_EQ(builder->font->modeWhileDrawing, 3u);
    texture->Release();
    frameWork.RemoveSystemService(builder);

    // The font still has the last case's 2 x 3 text, hence the width of 4 below. Its render mode
    // must be 1 after the failure too.
    system->makesBitmaps = false;
    Sint32 size[2] = {};
    EXPECT_FALSE(CreateTextTexture("label", &texture, font, size, nullptr, false));
    EXPECT_EQ(size[0], 4) << "the sizes are told even when no image could be made";
    EXPECT_EQ(font->GetRenderMode(), 1u);
}
