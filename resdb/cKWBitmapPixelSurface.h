#pragma once

#include "resdb/cIKWPixelSurface.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;

// A bitmap of the 2D module seen as the surface that the image readers and writers fill and
// read: a lock hands out its pixels, its pitch and its format. The bitmap is borrowed.
class cKWBitmapPixelSurface final : public cIKWPixelSurface
{
public:
    explicit cKWBitmapPixelSurface(cIKWBitmap& bitmap) : mBitmap(bitmap) {}

    bool Create(Uint32 width, Uint32 height, const cKWPixelFormat& format) override;
    void Free() override;
    bool IsCreated() const override;
    bool Lock(Uint32 flags, cKWPixelArea& area) override;
    void Unlock(Uint32 flags) override;
    // The bitmap's colour key.
    void SetTransparentColor(Uint32 value) override;

private:
    cIKWBitmap& mBitmap;
};

// A new bitmap of the 2D module, made by class id through the object factory; null when none
// can be made.
cKWRefPtr<cIKWBitmap> KWNewBitmap();

// Who makes the bitmaps of the images read from records: the graphics system registers its
// CreateBitmap while it runs; without it they come from the object factory.
using KWImageBitmapMaker = bool (*)(cIKWBitmap** out);
// Null goes back to the object factory.
void KWSetImageBitmapMaker(KWImageBitmapMaker maker);
cKWRefPtr<cIKWBitmap> KWNewImageBitmap();
