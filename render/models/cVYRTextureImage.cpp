/*
 * Turns a shape container read from a resource record into one texture description. The first
 * entry fixes the code, size and mipmap count, and Read refuses the container if a later entry
 * differs. Read maps the code to a driver format, then gathers a pointer to each level of each
 * image in mLevels, which mDesc exposes. Those pointers lead into the container's own bytes, so
 * the description is good only until the next Read or the end of the object.
 */
#include "render/models/cVYRTextureImage.h"

#include "gfx/driver/cIKWGDriver.h"

#include <algorithm>

namespace
{

struct sTextureImageFormat
{
    Uint32 code;
    Uint32 pixelFormat;
    Uint32 pixelType;
};

// Code 0x60 and the palette code 0x7B are decided apart.
constexpr sTextureImageFormat kTextureImageFormats[] = {
    {0x61, kKWGDriverPixelFormat_DXT3, 0},
    {0x62, kKWGDriverPixelFormat_DXT5, 0},
    {0x64, kKWGDriverPixelFormat_Alpha, 0},
    {0x65, kKWGDriverPixelFormat_LuminanceAlpha, 0},
    {0x6D, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort4444},
    {0x78, kKWGDriverPixelFormat_BGR, 11},
    {0x7D, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte},
    {0x7E, kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort5551},
    {0x7F, kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte},
};

// Use the outputs only when this returns true: code 0x7B sets pixelFormat even when its palette is
// refused. pixelType stays 0 for both codes decided here.
bool _TextureImageFormat(const cVYRShapeEntryInfo& entry, bool hasPalette,
                         const cVYRShapePaletteInfo& palette, Uint32& pixelFormat,
                         Uint32& pixelType)
{
    pixelType = 0;
    if (entry.code == 0x60)
    {
        pixelFormat =
            entry.centre != 0 ? kKWGDriverPixelFormat_DXT1Alpha : kKWGDriverPixelFormat_DXT1;
        return true;
    }
    if (entry.code == 0x7B)
    {
        pixelFormat = kKWGDriverPixelFormat_Luminance;
        return hasPalette && palette.width == 256 && palette.height == 1;
    }
    for (const sTextureImageFormat& format : kTextureImageFormats)
        if (format.code == entry.code)
        {
            pixelFormat = format.pixelFormat;
            pixelType = format.pixelType;
            return true;
        }
    return false;
}

} // namespace

bool cVYRTextureImage::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRTextureImageIID)
    {
        if (cKWPersistResourceBase::QueryInterface(iid, out))
            return true;
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIVYRTextureImage*>(this);
    AddRef();
    return true;
}

bool cVYRTextureImage::Read(cIKWDBTypedRecord* stream)
{
    const Uint32 type = GetType();
    if (type != kVYRTextureResourceType && type != kVYRTextureImageAltType)
        return false;
    // The old level pointers go before the container whose bytes they point into is closed.
    mLevels.clear();
    mDesc = cVYRTextureDesc();
    mContainer.Close();
    const bool opened = mbHeaderOnly ? mContainer.OpenDirectory(stream) : mContainer.Open(stream);
    if (!opened)
    {
        mContainer.Close();
        return false;
    }
    const Uint32 count = mContainer.GetEntryCount();
    cVYRShapeEntryInfo first;
    cVYRShapePaletteInfo palette;
    if (count == 0 || !mContainer.SelectEntry(0) || !mContainer.GetEntryInfo(first))
        return false;
    const bool hasPalette = mContainer.GetPaletteInfo(palette);
    Uint32 pixelFormat = 0;
    Uint32 pixelType = 0;
    if (!_TextureImageFormat(first, hasPalette, palette, pixelFormat, pixelType))
        return false;
    // Zero passes and is raised to the smallest side below. A power of two shares no bit with its
    // predecessor: 64 & 63 is 0, but 48 & 47 is 32 and is refused.
    if (first.height < 0 || (first.height & (first.height - 1)) != 0)
        return false;
    // The DXT formats store blocks of 4 x 4 texels, so no side of a compressed level is counted as
    // less than 4.
    const bool compressed = first.code >= 0x60 && first.code <= 0x62;
    const Sint32 smallest = compressed ? 4 : 1;
    const Uint32 width = static_cast<Uint32>(std::max(first.width, smallest));
    const Uint32 height = static_cast<Uint32>(std::max(first.height, smallest));
    mDesc.imageCount = count;
    mDesc.levels = first.mipmapCount + 1;
    mDesc.width = width;
    mDesc.height = height;
    mDesc.rowLength = 0;
    mDesc.pixelFormat = pixelFormat;
    mDesc.pixelType = pixelType;
    mDesc.pixels = nullptr;
    // A header-only image ends here with its sizes known, no levels and null pixels.
    if (mbHeaderOnly)
        return true;

    const Uint8* end = mContainer.GetBuffer() + mContainer.GetBufferSize();
    // Counted in 64 bits so that large sizes do not wrap. At 2 nibbles per pixel, a 64 x 32 level
    // takes 2 * 64 * 32 / 2 = 2048 bytes.
    const Uint64 firstLevelBytes = Uint64{VYRShapeNibblesPerPixel(first.code)} * width * height / 2;
    mLevels.reserve(std::size_t{count} * mDesc.levels);
    for (Uint32 image = 0; image < count; ++image)
    {
        cVYRShapeEntryInfo entry = first;
        if (image > 0 && (!mContainer.SelectEntry(image) || !mContainer.GetEntryInfo(entry) ||
                          entry.code != first.code || entry.width != first.width ||
                          entry.height != first.height || entry.mipmapCount != first.mipmapCount))
            return false;
        Uint64 offset = 0;
        Uint64 levelBytes = firstLevelBytes;
        Uint32 levelWidth = width;
        Uint32 levelHeight = height;
        for (Uint32 level = 0; level < mDesc.levels; ++level)
        {
            // The level table must not point the texture manager past the container's bytes.
            if (offset + levelBytes > static_cast<Uint64>(end - entry.pixels))
                return false;
            mLevels.push_back(entry.pixels + offset);
            // Each level starts at a multiple of 16 from the image's first byte: after 4 bytes at
            // offset 64 the next one starts at 80.
            offset = (offset + levelBytes + 15) / 16 * 16;
            // The bytes halve once for each side that still shrinks. At 1 nibble per pixel, a
            // compressed 16 x 4 image has levels of 32, 16 and 8 bytes, and further levels stay at
            // 8.
            if (levelWidth > static_cast<Uint32>(smallest))
            {
                levelWidth /= 2;
                levelBytes /= 2;
            }
            if (levelHeight > static_cast<Uint32>(smallest))
            {
                levelHeight /= 2;
                levelBytes /= 2;
            }
        }
    }
    // Level l of image i is at index i * levels + l. The pointer is taken once the table is full,
    // so a failure in the loop leaves it null.
    mDesc.pixels = mLevels.data();
    return true;
}
