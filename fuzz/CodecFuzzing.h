#pragma once

// What the picture library's codec targets share: the bytes through the codec's own operations,
// then through the image IO by content into bitmaps of two formats.

#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "image/cKWImageReader.h"
#include "image/pixmet/Pixmet.h"
#include "tests/image/MemoryStream.h"
#include "util/cPXCriticalSection.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

inline void FuzzCodecCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// maxPixels bounds the pictures read: a format whose headers make large pictures of a few bytes
// asks for fewer, so that a run stays far inside its time limit.
inline void FuzzCodec(int codec, const uint8_t* data, size_t size, Sint64 maxPixels = 1 << 20)
{
    const std::vector<Uint8> bytes(data, data + size);
    // The image IO takes pictures far beyond what a fuzzer's memory and time allow (a header of
    // a few bytes can ask for one): the largest picture the codec describes decides whether the
    // IO reads it too.
    Sint64 largest = 0;
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        PixmetSelectCodec(codec);
        const int score = PixmetProbe(stream.get());
        FuzzCodecCheck(score >= 0 && score <= 100);
        PixmetFile* file = nullptr;
        const int frames = PixmetOpen(&file, stream.get(), nullptr, 1);
        // Every frame of an animation, up to a bound.
        for (int frame = 0; frame < frames && frame < 8; ++frame)
        {
            PixmetImageInfo* info = PixmetInfo(file, frame);
            if (!info)
                continue;
            const Sint64 width = info->width;
            const Sint64 height = info->height;
            const Sint64 bytesPerPixel = info->bitsPerPixel / 8;
            largest = std::max(largest, width * height);
            // The picture the caller sizes its buffer for, as the image IO does.
            if (width > 0 && height > 0 && width * height <= maxPixels &&
                (bytesPerPixel == 1 || bytesPerPixel == 4))
            {
                std::vector<Uint8> pixels(static_cast<std::size_t>(width * height * bytesPerPixel));
                PixmetRead(file, info, pixels.data(), static_cast<int>(width * bytesPerPixel));
            }
            PixmetFree(info);
        }
        // A codec may keep its record of a file it could not open.
        if (file)
            PixmetClose(file);
    }
    if (largest > maxPixels)
        return;
    // The image IO chooses its codec by content, which need not be the target's: the picture
    // that codec describes decides too.
    {
        cKWRefPtr<cKWImageReader> reader(static_cast<cKWImageReader*>(cKWImageReader::Create()));
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        FuzzCodecCheck(reader && reader->SetStream(stream.get()));
        bool opened = false;
        Sint64 pixels = 0;
        if (reader->Open(kKWImageSelectByContent, opened) && opened)
        {
            PixmetImageInfo* info = reader->GetInfo(0);
            pixels = info ? Sint64{info->width} * info->height : 0;
            reader->FreeInfo(info);
        }
        reader->Close();
        if (pixels > maxPixels)
            return;
    }
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    for (Uint32 format : {kKWPixelFormat_A8R8G8B8, kKWPixelFormat_A4R4G4B4})
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
        cKWRefPtr<cIKWBitmap> bitmap;
        made->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
        if (io->ReadFromStream(stream.get(), 50, bitmap.get(), format))
            FuzzCodecCheck(bitmap->IsCreated() && bitmap->GetWidth() > 0 &&
                           bitmap->GetHeight() > 0);
    }
}
