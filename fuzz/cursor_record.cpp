// Reads arbitrary bytes as a cursor record, then makes the pictures of what reads.
#include "fuzz/ImageFuzzing.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/KWCursorRecords.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "ui/services/cKWCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWCursorPicture picture;
    if (!KWReadCursorRecord(*FuzzImageRecord(data, size), picture))
        return 0;
    FuzzImageCheck((picture.hotX == 0 || picture.hotX < picture.width) &&
                   (picture.hotY == 0 || picture.hotY < picture.height));
    Uint8 transparency[128], color[128];
    KWGetCursorPlanes(picture, transparency, color);
    cKWMemoryPixelSurface surface;
    if (KWDrawCursorPicture(picture, surface))
        FuzzImageCheck(surface.GetArea().width == picture.width && surface.GetTransparentColor());
    // The cursor manager's path for a file cursor: the planes become a 32-bit picture.
    cKWRefPtr<cIKWBitmap> image(new cKWBitmap);
    if (KWMakeCursorImage(picture, *image))
        FuzzImageCheck(image->IsCreated());
    return 0;
}
