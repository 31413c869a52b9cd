#pragma once

// Driving a codec row of the picture library over bytes held in memory.

#include "image/pixmet/Pixmet.h"
#include "tests/image/MemoryStream.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <cstring>
#include <vector>

// A picture as the library exchanges it: 8-bit indices or 32-bit 0xAARRGGBB words, rows
// top-down without padding.
struct sTestPicture
{
    bool ok = false;
    Sint32 width = 0;
    Sint32 height = 0;
    Sint32 bitsPerPixel = 0;
    std::vector<Uint32> pixels;
    PixmetImageInfo info{};
};

// Info and Read through the codec, as the game's reader calls them.
inline sTestPicture TestReadPicture(int codec, const std::vector<Uint8>& bytes)
{
    sTestPicture picture;
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
    PixmetSelectCodec(codec);
    PixmetFile* file = nullptr;
    if (!PixmetOpen(&file, stream.get(), nullptr, 1))
    {
        // A codec may keep its record of a file it could not open; it is closed all the same.
        if (file)
            PixmetClose(file);
        return picture;
    }
    PixmetImageInfo* info = PixmetInfo(file, 0);
    if (info && info->width > 0 && info->height > 0 &&
        Sint64{info->width} * info->height < (1 << 22))
    {
        const Sint64 bytesPerPixel = info->bitsPerPixel / 8;
        std::vector<Uint8> buffer(
            static_cast<std::size_t>(bytesPerPixel * info->width * info->height));
        picture.ok =
            PixmetRead(file, info, buffer.data(), static_cast<int>(bytesPerPixel * info->width));
        picture.width = info->width;
        picture.height = info->height;
        picture.bitsPerPixel = info->bitsPerPixel;
        picture.info = *info;
        for (std::size_t i = 0; i + bytesPerPixel <= buffer.size(); i += bytesPerPixel)
        {
            Uint32 value = 0;
            std::memcpy(&value, buffer.data() + i, static_cast<std::size_t>(bytesPerPixel));
            picture.pixels.push_back(value);
        }
    }
    if (info)
        PixmetFree(info);
    PixmetClose(file);
    return picture;
}

// Write through the codec; the bytes written, empty when the write failed.
inline std::vector<Uint8> TestWritePicture(int codec, const PixmetImageInfo& info,
                                           const std::vector<Uint32>& pixels)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(codec);
    PixmetFile* file = nullptr;
    if (!PixmetOpenWrite(&file, stream.get(), nullptr, 0))
        return {};
    const int bytesPerPixel = info.bitsPerPixel / 8;
    std::vector<Uint8> buffer(pixels.size() * static_cast<std::size_t>(bytesPerPixel));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(buffer.data() + i * static_cast<std::size_t>(bytesPerPixel), &pixels[i],
                    static_cast<std::size_t>(bytesPerPixel));
    const int written = PixmetWrite(file, &info, buffer.data(), bytesPerPixel * info.width);
    PixmetCloseWrite(file);
    return written ? stream->mBytes : std::vector<Uint8>{};
}

// An info record for the writer: 32-bit words or 8-bit indices with a palette.
inline PixmetImageInfo TestInfo(Sint32 width, Sint32 height, Sint32 bitsPerPixel, Sint32 alpha,
                                Sint32 red, Sint32 green, Sint32 blue)
{
    PixmetImageInfo info{};
    info.size = kPixmetInfoSize;
    info.version = 343;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.sourceDepth = bitsPerPixel == 8 ? 8 : 32;
    info.alphaBits = alpha;
    info.redBits = red;
    info.greenBits = green;
    info.blueBits = blue;
    info.quality = 100;
    return info;
}

// Little-endian bytes appended to a file being made by hand.
inline void TestPut16(std::vector<Uint8>& out, Uint32 value)
{
    out.push_back(static_cast<Uint8>(value));
    out.push_back(static_cast<Uint8>(value >> 8));
}

inline void TestPut32(std::vector<Uint8>& out, Uint32 value)
{
    TestPut16(out, value);
    TestPut16(out, value >> 16);
}
