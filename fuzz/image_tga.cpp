// Reads arbitrary bytes as a Targa record into every kind of surface; whatever decodes has the
// size its header states.
#include "fuzz/ImageFuzzing.h"
#include "resdb/KWImageBytes.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWMemoryPixelSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWDitherScratch scratch;
    for (Uint32 code : {kKWPixelFormat_A8R8G8B8, kKWPixelFormat_A1R5G5B5, kKWPixelFormat_Display,
                        kKWPixelFormat_A8})
    {
        cKWMemoryPixelSurface surface(kKWPixelFormat_A4R4G4B4);
        if (KWDecodeTGARecord(*FuzzImageRecord(data, size), surface, cKWPixelFormat(code), scratch))
            FuzzImageCheck(surface.IsCreated() && !surface.IsLocked() && size >= 18 &&
                           surface.GetArea().width == KWGetLe16(data + 12) &&
                           surface.GetArea().height == KWGetLe16(data + 14));
    }
    return 0;
}
