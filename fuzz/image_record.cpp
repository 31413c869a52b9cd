// Reads arbitrary bytes as an image record and as a bitmap record; what reads is written back
// in each form and must read back to the same pixels. A bitmap of the 2D module reads the same
// bytes as the memory surface does, to the same pixels.
#include "fuzz/ImageFuzzing.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/KWBitmapRecords.h"
#include "resdb/KWImageRecords.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWMemoryPixelSurface.h"

#include <cstring>

namespace
{

// Compares decoders with each other and with their own writers, so no expected pixels are needed.
// Each input is read into a memory surface and a 2D bitmap, which must agree on success and on
// pixels; what was read is then written, rewound and read again. Format and size are compared
// first, because the row loop uses one side's height and row length for both.
bool _SamePixels(const cKWMemoryPixelSurface& a, const cKWMemoryPixelSurface& b)
{
    const cKWPixelArea &x = a.GetArea(), &y = b.GetArea();
    if (!(x.format == y.format) || x.width != y.width || x.height != y.height)
        return false;
    for (Uint32 row = 0; row < x.height; ++row)
        if (std::memcmp(x.GetRow(row), y.GetRow(row), x.GetRowBytes()) != 0)
            return false;
    return true;
}

// Whether the bitmap read what the surface read; both failing counts as the same.
bool _SameAsBitmap(bool surfaceRead, const cKWMemoryPixelSurface& surface, bool bitmapRead,
                   cKWBitmap& bitmap)
{
    if (surfaceRead != bitmapRead)
        return false;
    if (!surfaceRead)
        return true;
    cKWBitmapPixelSurface face(bitmap);
    cKWPixelArea area;
    if (!face.Lock(kKWPixelLockRead, area))
        return false;
    const cKWPixelArea& x = surface.GetArea();
    bool same = x.format == area.format && x.width == area.width && x.height == area.height;
    // A mismatch ends the loop through the flag instead of a return, so the unlock below is still
    // reached; it also keeps rows from being read when the sizes differ.
    for (Uint32 row = 0; same && row < x.height; ++row)
        same = std::memcmp(x.GetRow(row), area.GetRow(row), x.GetRowBytes()) == 0;
    face.Unlock(kKWPixelLockRead);
    return same;
}

void _RoundTrip(cKWMemoryPixelSurface& surface)
{
    // Plain and compressed forms must both give back identical pixels, so compression may lose
    // nothing.
    for (bool compress : {false, true})
    {
        cKWRefPtr<cTestRecord> record = FuzzImageRecord(nullptr, 0);
        FuzzImageCheck(KWWriteImage(surface, *record, compress));
        FuzzImageCheck(record->Seek(0));
        cKWMemoryPixelSurface back;
        FuzzImageCheck(KWReadImage(back, *record) && _SamePixels(surface, back));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWMemoryPixelSurface image;
    const bool imageRead = KWReadImage(image, *FuzzImageRecord(data, size));
    {
        // Declared before the face made over it, the bitmap is destroyed after it.
        const cKWRefPtr<cKWBitmap> held(new cKWBitmap);
        cKWBitmapPixelSurface face(*held);
        FuzzImageCheck(_SameAsBitmap(imageRead, image,
                                     KWReadImage(face, *FuzzImageRecord(data, size)), *held));
    }
    if (imageRead)
        _RoundTrip(image);
    for (Uint32 code : {kKWPixelFormat_Default16, kKWPixelFormat_A8R8G8B8, kKWPixelFormat_A8})
    {
        cKWMemoryPixelSurface bitmap;
        const bool read =
            KWLoadBitmapRecord(*FuzzImageRecord(data, size), bitmap, cKWPixelFormat(code));
        const cKWRefPtr<cKWBitmap> held(new cKWBitmap);
        cKWBitmapPixelSurface face(*held);
        // Compared before the failure test below, so an input that only one of the two readers
        // accepts is caught as well.
        FuzzImageCheck(_SameAsBitmap(
            read, bitmap,
            KWLoadBitmapRecord(*FuzzImageRecord(data, size), face, cKWPixelFormat(code)), *held));
        if (!read)
            continue;
        cKWRefPtr<cTestRecord> record = FuzzImageRecord(nullptr, 0);
        FuzzImageCheck(KWWriteBitmapRecord(*record, bitmap, 2) && record->Seek(0));
        cKWMemoryPixelSurface back;
        // Asks for the format the first load ended with, not the requested code, as _SamePixels
        // refuses surfaces whose formats differ.
        FuzzImageCheck(KWLoadBitmapRecord(*record, back, bitmap.GetArea().format) &&
                       _SamePixels(bitmap, back));
    }
    return 0;
}
