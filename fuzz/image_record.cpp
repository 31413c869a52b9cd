// Reads arbitrary bytes as an image record and as a bitmap record; what reads is written back
// in each form and must read back to the same pixels.
#include "fuzz/ImageFuzzing.h"
#include "resdb/KWBitmapRecords.h"
#include "resdb/KWImageRecords.h"
#include "resdb/cKWMemoryPixelSurface.h"

#include <cstring>

namespace
{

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

void _RoundTrip(cKWMemoryPixelSurface& surface)
{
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
    if (KWReadImage(image, *FuzzImageRecord(data, size)))
        _RoundTrip(image);
    for (Uint32 code : {kKWPixelFormat_Default16, kKWPixelFormat_A8R8G8B8, kKWPixelFormat_A8})
    {
        cKWMemoryPixelSurface bitmap;
        if (!KWLoadBitmapRecord(*FuzzImageRecord(data, size), bitmap, cKWPixelFormat(code)))
            continue;
        cKWRefPtr<cTestRecord> record = FuzzImageRecord(nullptr, 0);
        FuzzImageCheck(KWWriteBitmapRecord(*record, bitmap, 2) && record->Seek(0));
        cKWMemoryPixelSurface back;
        FuzzImageCheck(KWLoadBitmapRecord(*record, back, bitmap.GetArea().format) &&
                       _SamePixels(bitmap, back));
    }
    return 0;
}
