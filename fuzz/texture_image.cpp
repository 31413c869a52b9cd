// Reads arbitrary bytes as a texture image, whole and headers only. Every level the image
// describes must lie inside what was read: each is touched from its first byte to its last.
#include "gfx/driver/cIKWGDriver.h"
#include "render/models/cVYRTextureImage.h"
#include "render/textures/cVYRShapeFile.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Volatile, so the compiler must keep the reads whose sum is stored here.
volatile Uint8 gTextureImageSink;

// Half-bytes per pixel of the formats the reader hands out.
Uint32 _TextureImageNibbles(const cVYRTextureDesc& desc)
{
    // Counted in half-bytes because DXT1 takes only half a byte per pixel. BGR and BGRA depend on
    // the pixel type as well: 3 or 4 bytes with one byte per channel, otherwise 2.
    switch (desc.pixelFormat)
    {
        case kKWGDriverPixelFormat_DXT1:
        case kKWGDriverPixelFormat_DXT1Alpha:
            return 1;
        case kKWGDriverPixelFormat_DXT3:
        case kKWGDriverPixelFormat_DXT5:
        case kKWGDriverPixelFormat_Alpha:
        case kKWGDriverPixelFormat_Luminance:
            return 2;
        case kKWGDriverPixelFormat_BGR:
            return desc.pixelType == kKWGDriverType_UnsignedByte ? 6 : 4;
        case kKWGDriverPixelFormat_BGRA:
            return desc.pixelType == kKWGDriverType_UnsignedByte ? 8 : 4;
        default:
            return 4;
    }
}

void _TouchLevels(const cVYRTextureDesc& desc)
{
    if (!desc.pixels)
        return;
    const bool compressed = desc.pixelFormat >= kKWGDriverPixelFormat_DXT1;
    // DXT data comes in blocks of 4 by 4 pixels, so a compressed level never takes less than one
    // block. The test relies on the compressed formats being numbered from DXT1 upwards.
    const Uint32 smallest = compressed ? 4 : 1;
    for (Uint32 image = 0; image < desc.imageCount; ++image)
    {
        Uint32 width = desc.width;
        Uint32 height = desc.height;
        // Widened to 64 bits before multiplying, so large dimensions cannot wrap. DXT1 at 8 by 4
        // gives 1 * 8 * 4 / 2 = 16 bytes.
        Uint64 bytes = Uint64{_TextureImageNibbles(desc)} * width * height / 2;
        for (Uint32 level = 0; level < desc.levels; ++level)
        {
            // The table holds all levels of one image before the next: with 3 levels, image 1
            // level 2 is entry 5.
            const auto* pixels =
                static_cast<const Uint8*>(desc.pixels[image * desc.levels + level]);
            if (!pixels)
                std::abort();
            if (bytes > 0)
                gTextureImageSink = static_cast<Uint8>(pixels[0] + pixels[bytes - 1]);
            // Bytes halve once for each side that halves. From 8 by 4 in DXT1, the width drops to
            // 4 and the bytes from 16 to 8; after that both sides are at the smallest and the size
            // stays 8.
            if (width > smallest)
            {
                width /= 2;
                bytes /= 2;
            }
            if (height > smallest)
            {
                height /= 2;
                bytes /= 2;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    for (bool headerOnly : {false, true})
    {
        const cKWRefPtr<cTestRecord> record(
            new cTestRecord(cKWPersistResourceKey(kVYRTextureResourceType, 1, 2), nullptr, true,
                            cBytes(data, data + size)));
        const cKWRefPtr<cVYRTextureImage> image(new cVYRTextureImage(headerOnly));
        image->SetType(kVYRTextureResourceType);
        if (!image->Read(record))
            continue;
        const cVYRTextureDesc& desc = *image->GetImageInfo();
        // Pixels must be absent when only headers were asked for and present otherwise; either
        // mismatch fails.
        if (headerOnly != (desc.pixels == nullptr))
            std::abort();
        _TouchLevels(desc);
    }
    return 0;
}
