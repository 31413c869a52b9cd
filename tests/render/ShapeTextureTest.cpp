// Textures written by the picture library's shape-file writer, as the data builder writes them,
// read by the texture image: every code the texture image takes, with all levels.

#include "gfx/driver/cIKWGDriver.h"
#include "image/cKWImageReader.h"
#include "image/pixmet/shape/PixmetShape.h"
#include "render/models/cVYRTextureImage.h"
#include "render/models/cVYRTextureImageFactory.h"
#include "render/textures/cVYRShapeFile.h"
#include "tests/image/MemoryStream.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{

// One written texture file beside an independent reading of it. When a write step fails, bytes
// stays empty, and when the shape reader fails, levels stays empty; the test asserts on both
// before it compares anything.
struct sWrittenTexture
{
    std::vector<Uint8> bytes;
    std::vector<std::vector<Uint8>> levels; // what the shape reader finds in each level
};

// A 16 x 16 texture and its levels down to 1 x 1, one Write a level through the image writer.
sWrittenTexture _WriteTexture(PixmetImageInfo base, Uint32 positionX = 0)
{
    // Returned as it stands at each failing step. The bytes are copied only once Close has
    // succeeded, so a half-written file never reaches the caller.
    sWrittenTexture out;
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    cKWRefPtr<cIKWUnknown> made(cKWImageWriter::Create());
    cKWRefPtr<cIKWImageWriter> writer;
    if (!made->QueryInterface(kKWImageWriterIID, writer.AsPPVoid()) ||
        !writer->SetStream(stream.get()) || !writer->Open(kPixmetCodecShape, 5))
        return out;
    const bool indexed = base.bitsPerPixel == 8;
    // Sides run 16, 8, 4, 2, 1 for k from 0 to 4, one for each of the 5 images announced to Open.
    for (Sint32 k = 0, side = 16; k < 5; ++k, side /= 2)
    {
        PixmetImageInfo info = base;
        info.width = info.height = side;
        info.positionX = static_cast<Sint32>(positionX);
        // Level 0 is named "ground" and the smaller ones "ground_mm01" to "ground_mm04". The first
        // format has no place for k, which is then ignored.
        std::snprintf(info.name, sizeof(info.name), k ? "ground_mm%02d" : "ground", k);
        std::vector<Uint8> pixels;
        for (Sint32 i = 0; i < side * side; ++i)
        {
            // The starting value moves by 40 a level, so that a level read from the wrong place
            // shows up. Level 0 runs from 0 to 255 and level 1 from 40 to 63 * 2 + 40 = 166, so
            // nothing wraps.
            const Uint8 v = static_cast<Uint8>(i * 16 / side + k * 40);
            if (indexed)
                pixels.push_back(v);
            else
                pixels.insert(pixels.end(), {v, static_cast<Uint8>(255 - v),
                                             static_cast<Uint8>(v / 2), static_cast<Uint8>(v | 0x80)});
        }
        // The last argument is the length of a row in bytes: 16 for the largest indexed level, 64
        // for the largest one of four bytes a pixel.
        if (!writer->Write(&info, pixels.data(), side * (indexed ? 1 : 4)))
            return out;
    }
    if (!writer->Close())
        return out;
    out.bytes = stream->mBytes;
    cKWRefPtr<cTestMemoryStream> reading(new cTestMemoryStream(out.bytes));
    PixmetShapeEntryTable* table = nullptr;
    if (PixmetShapeLoad(reading.get(), &table, 1, 2, kPixmetTagShape, kPixmetTagShapeScan, 0))
    {
        for (Uint32 e = 0; e < table->count; ++e)
        {
            const PixmetShapeEntry& entry = table->Entries()[e];
            // The entry's size counts from the start of its image, so the range leaves out the
            // first 16 bytes and ends at the entry's end. The bytes are copied here because the
            // table is freed before the return.
            out.levels.emplace_back(entry.image + 16, entry.image + entry.imageSize);
        }
    }
    PixmetShapeFreeEntries(table);
    return out;
}

cKWRefPtr<cIVYRTextureImage> _TextureOf(const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cVYRTextureImageFactory> factory(new cVYRTextureImageFactory);
    cKWRefPtr<cIVYRTextureImage> image;
    cKWRefPtr<cTestRecord> record(new cTestRecord(
        cKWPersistResourceKey(kVYRTextureResourceType, 1, 2), nullptr, true, bytes));
    // The result is not looked at: a resource that cannot be made leaves image null, and the test
    // asserts on that.
    factory->CreateResource(record, kVYRTextureImageIID, image.AsPPVoid(), 0, 0);
    return image;
}

// Describes pixels as they are handed to the writer (bits) and as they are to be stored (source
// and the bits of each channel). The same 32-bit input gives code 0x78 with 16 and 0, 5, 6, 5, but
// 0x6D with 16 and 4, 4, 4, 4. Fields not set here are zero.
PixmetImageInfo _TextureInfo(Sint32 bits, Sint32 source, Sint32 a, Sint32 r, Sint32 g, Sint32 b,
                             Sint32 packed = 0)
{
    PixmetImageInfo info{};
    info.size = kPixmetInfoSize;
    info.version = kPixmetVersion;
    info.bitsPerPixel = bits;
    info.sourceDepth = source;
    info.alphaBits = a;
    info.redBits = r;
    info.greenBits = g;
    info.blueBits = b;
    info.packed = packed;
    info.quality = 100;
    return info;
}

} // namespace

TEST(ShapeTexture, WriterMadeTexturesOfEveryAcceptedCodeRead)
{
    PixmetImageInfo indexed = _TextureInfo(8, 8, 0, 8, 8, 8);
    indexed.paletteCount = 256;
    // A grey ramp: entry 0x80 is 0xFF808080. With the three channels equal, the indexed case can
    // expect a luminance format.
    for (Uint32 i = 0; i < 256; ++i)
        indexed.palette[i] = 0xFF000000 | i * 0x010101u;
    const struct
    {
        const char* what;
        PixmetImageInfo info;
        Uint32 positionX;
        Uint8 code;
        Uint32 pixelFormat;
        // Half bytes a pixel, since DXT1 takes only half a byte: 8 stands for four bytes, 1 for
        // half of one.
        Uint32 nibbles;
    } cases[] = {
        {"BGRA", _TextureInfo(32, 32, 8, 8, 8, 8), 0, 0x7D, kKWGDriverPixelFormat_BGRA, 8},
        {"BGR", _TextureInfo(32, 24, 0, 8, 8, 8), 0, 0x7F, kKWGDriverPixelFormat_BGR, 6},
        {"5551", _TextureInfo(32, 16, 1, 5, 5, 5), 0, 0x7E, kKWGDriverPixelFormat_BGRA, 4},
        {"565", _TextureInfo(32, 16, 0, 5, 6, 5), 0, 0x78, kKWGDriverPixelFormat_BGR, 4},
        {"4444", _TextureInfo(32, 16, 4, 4, 4, 4), 0, 0x6D, kKWGDriverPixelFormat_BGRA, 4},
        {"luminance alpha", _TextureInfo(32, 16, 8, 8, 0, 0), 0, 0x65,
         kKWGDriverPixelFormat_LuminanceAlpha, 4},
        {"alpha", _TextureInfo(32, 8, 8, 0, 0, 0), 0, 0x64, kKWGDriverPixelFormat_Alpha, 2},
        {"indexed", indexed, 0, 0x7B, kKWGDriverPixelFormat_Luminance, 2},
        {"DXT1", _TextureInfo(32, 32, 0, 8, 8, 8, 3), 0, 0x60, kKWGDriverPixelFormat_DXT1, 1},
        // The x position of a 0x60 record asks for one-bit alpha.
        {"DXT1 with alpha", _TextureInfo(32, 32, 1, 8, 8, 8, 3), 1, 0x60,
         kKWGDriverPixelFormat_DXT1Alpha, 1},
        {"DXT3", _TextureInfo(32, 32, 8, 8, 8, 8, 3), 0, 0x61, kKWGDriverPixelFormat_DXT3, 2},
        {"DXT5", _TextureInfo(32, 32, 2, 8, 8, 8, 3), 0, 0x62, kKWGDriverPixelFormat_DXT5, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const sWrittenTexture written = _WriteTexture(c.info, c.positionX);
        ASSERT_FALSE(written.bytes.empty());
        ASSERT_EQ(written.levels.size(), 5u);
        const cKWRefPtr<cIVYRTextureImage> image = _TextureOf(written.bytes);
        ASSERT_TRUE(image);
        const cVYRTextureDesc* desc = image->GetImageInfo();
        EXPECT_EQ(desc->imageCount, 1u);
        EXPECT_EQ(desc->levels, 5u);
        EXPECT_EQ(desc->width, 16u);
        EXPECT_EQ(desc->pixelFormat, c.pixelFormat);
        // The integer at byte 20 is the offset of the first record, and the first byte of that
        // record is its code.
        EXPECT_EQ(written.bytes[PixmetShapeReadInt(written.bytes.data() + 20, 4)], c.code);
        // Both readers find every level at the same bytes.
        const Uint32 smallest = c.code >= 0x60 && c.code <= 0x62 ? 4 : 1;
        for (Uint32 k = 0, side = 16; k < 5; ++k, side /= 2)
        {
            const Uint32 s = std::max(side, smallest);
            // A 16 x 16 BGRA level takes 8 * 16 * 16 / 2 = 1024 bytes, and the 1 x 1 level of DXT1
            // takes 1 * 4 * 4 / 2 = 8.
            const std::size_t bytes = std::size_t{c.nibbles} * s * s / 2;
            // The reader's range may run on past the pixels, so only a lower bound is asked for.
            // It also keeps the copy below inside the vector.
            ASSERT_GE(written.levels[k].size(), bytes);
            const Uint8* level = static_cast<const Uint8*>(desc->pixels[k]);
            EXPECT_EQ(std::vector<Uint8>(level, level + bytes),
                      std::vector<Uint8>(written.levels[k].begin(), written.levels[k].begin() + bytes))
                << "level " << k;
        }
    }
}
