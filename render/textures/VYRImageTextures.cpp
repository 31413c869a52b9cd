/*
 * Turns bitmaps and drawn text into textures by two routes. CreateTextTexture draws a label into a
 * bitmap and passes it to CreateAlphaTextureFromImage or CreateTextureFromImage, which describe
 * the pixels to the texture manager and hand out a cVYRTexture. VYRCreateNumberLabelTexture draws
 * with the same helper but goes through VYRCreateTextureFromBitmap, which calls the driver
 * directly and yields a bare name, to be given back with VYRDeleteTexture. Bitmap pixels are read
 * under a lock that lasts until the texture has been made, and both label functions put the font's
 * render mode back before they return.
 */
#include "render/textures/VYRImageTextures.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/cIVYRTextureManager.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Lock flags of the image operations.
constexpr Uint32 kImageTextureLockRead = 0x8040;
constexpr Uint32 kImageTextureLockFill = 0x8001;
constexpr Uint32 kImageTextureLockLines = 0x8004;
constexpr Uint32 kImageTextureFontMode = 3;
constexpr Uint32 kImageTextureWhite = 0xFFFFFFFF;

bool _ImageTextureManager(cKWRefPtr<cIVYRTextureManager>& out)
{
    return KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, out);
}

// Rounds up to a power of two: 22 gives 32, 32 stays 32, and 1 or less gives 1. The upper limit
// stops the doubling at 0x80000000, since one more shift would make the result 0 and the loop
// endless.
Uint32 _ImageTexturePowerOfTwo(Sint64 size)
{
    Uint32 result = 1;
    while (result < size && result < 0x80000000u)
        result <<= 1;
    return result;
}

// A cleared ARGB image of the size with the text drawn at (x, y) in the ink; null when the
// graphics system cannot make it.
cKWRefPtr<cIKWBitmap> _ImageTextureText(cIKWFont& font, Uint32 width, Uint32 height, Sint32 x,
                                        Sint32 y, const char* text, Uint32 length, Uint32 ink)
{
    cKWRefPtr<cIKWBitmap> image;
    cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
    // A failure at any of these steps gives an empty pointer, which both callers test before they
    // use the image.
    if (!graphics || !graphics->CreateBitmap(image.AsOutParam()) || !image ||
        !image->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return {};
    // Cleared before the drawing, so that the pixels around the glyphs are transparent black
    // rather than whatever the new bitmap held.
    if (image->Lock(kImageTextureLockFill))
    {
        image->Clear(0, nullptr);
        image->Unlock(kImageTextureLockFill);
    }
    font.DrawText(image, x, y, text, length, ink, kKWFontColorUnset, nullptr, nullptr);
    return image;
}

// Writes the low byte first, the order in which DXT blocks store their words: 0x108F becomes 8F,
// then 10.
void _ImageTexturePut16(std::vector<Uint8>& out, Uint16 value)
{
    out.push_back(static_cast<Uint8>(value));
    out.push_back(static_cast<Uint8>(value >> 8));
}

// A texture of one image of one level.
bool _ImageTextureCreate(cIVYRTextureManager& textures, Uint32 width, Uint32 height,
                         Uint32 rowLength, Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                         cVYRTexture** out)
{
    // The description points at this array on the stack, so it is valid only during the call
    // below.
    const void* levels[1] = {pixels};
    cVYRTextureDesc desc;
    desc.imageCount = 1;
    desc.levels = 1;
    desc.width = width;
    desc.height = height;
    desc.rowLength = rowLength;
    desc.pixelFormat = pixelFormat;
    desc.pixelType = pixelType;
    desc.pixels = levels;
    return textures.CreateTexture(&desc, out);
}

} // namespace

// The code alone decides the result. Several codes share a driver type, and 1 or anything above 9
// has none; in that case both outputs keep what the caller put there.
bool MapPixelFormatToDriver(Uint32 imageCode, Uint32, Uint32* pixelFormat, Uint32* pixelType)
{
    Uint32 type;
    switch (imageCode)
    {
        case 0:
        case 2:
        case 3:
        case 5:
            type = kKWGDriverType_UnsignedShort565;
            break;
        case 4:
        case 6:
            type = kKWGDriverType_UnsignedShort1555Rev;
            break;
        case 7:
            type = kKWGDriverType_UnsignedShort4444Rev;
            break;
        case 8:
        case 9:
            type = kKWGDriverType_UnsignedByte;
            break;
        default:
            return false;
    }
    *pixelFormat = kKWGDriverPixelFormat_BGRA;
    *pixelType = type;
    return true;
}

bool CreateTextureFromImage(cIKWBitmap* source, cVYRTexture** out, const Sint32* rect)
{
    cKWRefPtr<cIVYRTextureManager> textures;
    // The lock is tried last, so a refusal for another reason leaves the image unlocked. From here
    // on each return has to unlock it.
    if (!_ImageTextureManager(textures) || !out || !source || !source->Lock(kImageTextureLockRead))
        return false;
    const Uint8* pixels = static_cast<const Uint8*>(source->GetBits());
    Uint32 width = source->GetWidth();
    Uint32 height = source->GetHeight();
    const Uint32 pitch = source->GetPitch();
    const Uint32 bytesPerPixel = source->GetBytesPerPixel();
    // The pitch in pixels rather than bytes: 256 bytes at 4 per pixel are 64. It remains that of
    // the whole image even for a rectangle, because the next row of the rectangle still lies one
    // full image row further on.
    const Uint32 rowLength = bytesPerPixel ? pitch / bytesPerPixel : 0;
    if (rect)
    {
        // Callers pass rectangles of the image; one beyond it would be read past the pixels.
        if (rect[0] < 0 || rect[1] < 0 || rect[2] <= rect[0] || rect[3] <= rect[1] ||
            static_cast<Uint32>(rect[2]) > width || static_cast<Uint32>(rect[3]) > height)
        {
            source->Unlock(kImageTextureLockRead);
            return false;
        }
        width = static_cast<Uint32>(rect[2] - rect[0]);
        height = static_cast<Uint32>(rect[3] - rect[1]);
        // Moves to the rectangle's top left pixel. With 4 bytes per pixel and a pitch of 256, the
        // rectangle (10, 5, 30, 25) starts at 10 * 4 + 5 * 256 = 1320 and is 20 by 20.
        pixels += static_cast<std::size_t>(rect[0]) * bytesPerPixel +
                  static_cast<std::size_t>(rect[1]) * pitch;
    }
    cKWPixelFormat format;
    source->GetPixelFormat(format);
    Uint32 pixelFormat = 0;
    Uint32 pixelType = 0;
    MapPixelFormatToDriver(format.code, format.bits, &pixelFormat, &pixelType);
    const bool made = _ImageTextureCreate(*textures, width, height, rowLength, pixelFormat,
                                          pixelType, pixels, out);
    source->Unlock(kImageTextureLockRead);
    return made;
}

bool CreateAlphaTextureFromImage(cIKWBitmap* source, cVYRTexture** out)
{
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!_ImageTextureManager(textures) || !out || !source)
        return false;
    cKWPixelFormat format;
    source->GetPixelFormat(format);
    const Uint32 width = source->GetWidth();
    const Uint32 height = source->GetHeight();
    // DXT3 stores blocks of 4 by 4 pixels, and the loops below read whole blocks, so a side that
    // is no multiple of 4 would send them past the image. The pixels are also read as 32-bit words
    // with alpha on top, which holds for this format only.
    if (format.code != kKWPixelFormat_A8R8G8B8 || width % 4 != 0 || height % 4 != 0 ||
        !source->Lock(kImageTextureLockRead))
        return false;
    const Uint8* pixels = static_cast<const Uint8*>(source->GetBits());
    const Uint32 pitch = source->GetPitch();
    std::vector<Uint8> blocks;
    // A block takes 16 bytes for 16 pixels, so the total is one byte per pixel.
    blocks.reserve(std::size_t{width} * height);
    for (Uint32 by = 0; by < height; by += 4)
        for (Uint32 bx = 0; bx < width; bx += 4)
        {
            // One 16-bit word per row holds four 4-bit alphas, the leftmost pixel in the lowest
            // bits. The shift by 28 keeps the upper half of the alpha byte: alphas FF, 80, 00 and
            // 10 become F, 8, 0 and 1, which make the word 0x108F.
            for (Uint32 y = by; y < by + 4; ++y)
            {
                Uint16 word = 0;
                for (Uint32 x = 0; x < 4; ++x)
                {
                    Uint32 pixel;
                    // Copied bytewise, so the row start need not be aligned for a 32-bit read.
                    std::memcpy(&pixel, pixels + std::size_t{y} * pitch + (bx + x) * 4, 4);
                    word = static_cast<Uint16>(word | (pixel >> 28) << (4 * x));
                }
                _ImageTexturePut16(blocks, word);
            }
            // Both colours white through index 1 everywhere: the texture is only its alpha.
            _ImageTexturePut16(blocks, 0x0000);
            _ImageTexturePut16(blocks, 0xFFFF);
            _ImageTexturePut16(blocks, 0x5555);
            _ImageTexturePut16(blocks, 0x5555);
        }
    // The blocks were packed without padding, so the row length is the width and not the bitmap's
    // pitch.
    const bool made = _ImageTextureCreate(*textures, width, height, width,
                                          kKWGDriverPixelFormat_DXT3, 0, blocks.data(), out);
    source->Unlock(kImageTextureLockRead);
    return made;
}

bool CreateTextTexture(const char* text, cVYRTexture** out, cIKWFont* font, Sint32* outSize,
                       float* outRect, bool alphaOnly)
{
    if (!font)
    {
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        font = builder ? builder->GetFontStyle(kKWFontStyleDefault) : nullptr;
    }
    if (!font || !text)
        return false;
    // Holds the font for the whole drawing, as GetFontStyle and the callers hand over a plain
    // pointer.
    const cKWRefPtr<cIKWFont> held(font);
    const Uint32 savedMode = font->GetRenderMode();
    // Set before measuring, so that the measured size belongs to the mode the text is drawn in. No
    // path returns between here and the restore at the end.
    font->SetRenderMode(kImageTextureFontMode);
    const Uint32 length = static_cast<Uint32>(std::strlen(text));
    const Sint32 textWidth = static_cast<Sint32>(font->GetTextWidth(text, length));
    const Sint32 textHeight = static_cast<Sint32>(font->GetCellHeight(0, length));
    const Uint32 width = _ImageTexturePowerOfTwo(Sint64{textWidth} + 2);
    const Uint32 height = _ImageTexturePowerOfTwo(Sint64{textHeight} + 2);
    // The text is centred, then moved one pixel right and one up. A text of 40 by 20 gets an image
    // of 64 by 32 and starts at x = 24 / 2 + 1 = 13 and y = 12 / 2 - 1 = 5, so outRect gets 53,
    // 25, 13 and 5.
    const Sint32 x = (static_cast<Sint32>(width) - textWidth) / 2 + 1;
    const Sint32 y = (static_cast<Sint32>(height) - textHeight) / 2 - 1;

    bool made = false;
    if (const cKWRefPtr<cIKWBitmap> image =
            _ImageTextureText(*font, width, height, x, y, text, length, kImageTextureWhite))
    {
        // The outermost pixels stay transparent, so a filtered label has no hard edge.
        if (image->Lock(kImageTextureLockLines))
        {
            const Sint32 right = static_cast<Sint32>(width) - 1;
            const Sint32 bottom = static_cast<Sint32>(height) - 1;
            image->DrawLine(0, 0, right, 0, 0, 1);
            image->DrawLine(right, 0, right, bottom, 0, 1);
            image->DrawLine(0, bottom, right, bottom, 0, 1);
            image->DrawLine(0, 0, 0, bottom, 0, 1);
            image->Unlock(kImageTextureLockLines);
        }
        // The alpha route needs sides that are multiples of 4. A text measured as 0 wide gets a
        // side of 2 and is refused there, so it ends without a texture.
        made = alphaOnly ? CreateAlphaTextureFromImage(image, out)
                         : CreateTextureFromImage(image, out, nullptr);
    }
    font->SetRenderMode(savedMode);
    // Size and rectangle are filled in even when no texture was made, so the return value has to
    // be checked before they are used.
    if (outSize)
    {
        outSize[0] = static_cast<Sint32>(width);
        outSize[1] = static_cast<Sint32>(height);
    }
    if (outRect)
    {
        outRect[0] = static_cast<float>(x + textWidth);
        outRect[1] = static_cast<float>(y + textHeight);
        outRect[2] = static_cast<float>(x);
        outRect[3] = static_cast<float>(y);
    }
    return made;
}

bool VYRCreateTextureFromBitmap(cIKWBitmap* image, cIKWGDriver* driver, Uint32& outName,
                                bool withAlpha)
{
    outName = 0;
    if (!image || !driver)
        return false;
    const Uint32 width = image->GetWidth();
    const Uint32 height = image->GetHeight();
    const Uint32 bytesPerPixel = image->GetBytesPerPixel();
    cKWPixelFormat format;
    image->GetPixelFormat(format);
    Uint32 pixelFormat = 0;
    Uint32 pixelType = 0;
    if (width == 0 || height == 0 || bytesPerPixel == 0 ||
        !MapPixelFormatToDriver(format.code, format.bits, &pixelFormat, &pixelType))
        return false;
    // True only if this function takes the lock itself; an image the caller had already locked
    // stays locked on return.
    const bool locked = !image->IsLocked();
    if (locked && !image->Lock(kImageTextureLockRead))
        return false;
    const void* pixels = image->GetBits();
    const Uint32 rowLength = image->GetPitch() / bytesPerPixel;
    bool made = false;
    // A row shorter than the width would make the driver read beyond the row, so such an image
    // gets no texture.
    if (pixels && rowLength >= width)
    {
        // An error left from before would be taken for this texture's.
        driver->GetError();
        const Uint32 internalFormat =
            withAlpha ? kKWGDriverInternalFormat_RGBA8 : kKWGDriverInternalFormat_RGB8;
        const Uint32 name = driver->CreateTexture(internalFormat, width, height, 1, 0);
        // Creation and upload are checked separately: the upload runs only for a valid name
        // without an error, and made turns true only if the upload raised none either.
        if (name != 0 && driver->GetError() == kKWGDriverError_None)
        {
            driver->UpdateTexture(name, 0, 0, 0, static_cast<Sint32>(width),
                                  static_cast<Sint32>(height), pixelFormat, pixelType,
                                  static_cast<Sint32>(rowLength), pixels);
            made = driver->GetError() == kKWGDriverError_None;
        }
        // The name goes out only for a filled texture. One that was created but failed later is
        // deleted, and a name of 0 is ignored there.
        if (made)
            outName = name;
        else
            VYRDeleteTexture(driver, name);
    }
    if (locked)
        image->Unlock(kImageTextureLockRead);
    return made;
}

void VYRDeleteTexture(cIKWGDriver* driver, Uint32 name)
{
    if (driver && name != 0)
        driver->DeleteTextures(1, &name);
}

Uint32 VYRCreateNumberLabelTexture(Sint32 number, Uint32 fontStyle, cIKWGDriver* driver,
                                   Uint32& outName, Uint32& width, Uint32& height)
{
    constexpr Uint32 kSmallestSide = 32;
    constexpr Uint32 kInk = 0xff000000;
    outName = 0;
    width = height = 0;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cIKWFont* font = builder ? builder->GetFontStyle(fontStyle) : nullptr;
    if (!font)
        return kSmallestSide;
    const cKWRefPtr<cIKWFont> held(font);
    const std::string text = std::to_string(number);
    const Uint32 length = static_cast<Uint32>(text.size());
    const Uint32 savedMode = font->GetRenderMode();
    font->SetRenderMode(kImageTextureFontMode);
    width = font->GetTextWidth(text.c_str(), length);
    height = font->GetCellHeight(0, length);
    // No border is added here, unlike in CreateTextTexture: a text of 40 by 18 gets a side of 64,
    // one of 20 by 12 the minimum of 32. It is drawn from the top left corner, so width and height
    // tell which part of the square it covers.
    const Uint32 side =
        std::max(kSmallestSide, _ImageTexturePowerOfTwo(Sint64{std::max(width, height)}));
    // The result can be ignored because outName stays 0 on failure; the side is returned either
    // way.
    if (const cKWRefPtr<cIKWBitmap> image =
            _ImageTextureText(*font, side, side, 0, 0, text.c_str(), length, kInk))
        VYRCreateTextureFromBitmap(image, driver, outName, true);
    font->SetRenderMode(savedMode);
    return side;
}
