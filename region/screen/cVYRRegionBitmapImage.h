#pragma once

// A picture of the region screen kept in a bitmap of the 2D module: the painting code reads and
// writes it as a pixel surface, and the frame takes it in one copy of the bitmap.

#include "region/screen/VYRRegionTileImages.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;

class cVYRRegionBitmapImage final : public cIKWPixelSurface
{
public:
    explicit cVYRRegionBitmapImage(const cKWRefPtr<cIKWBitmap>& bitmap);

    bool Create(Uint32 width, Uint32 height, const cKWPixelFormat& format) override;
    void Free() override;
    bool IsCreated() const override;
    bool Lock(Uint32 flags, cKWPixelArea& area) override;
    void Unlock(Uint32 flags) override;
    void SetTransparentColor(Uint32 value) override;

    cIKWBitmap* GetBitmap() const { return mpBitmap.get(); }

private:
    cKWRefPtr<cIKWBitmap> mpBitmap;
    cKWBitmapPixelSurface mSurface;
};

// The bitmap behind a picture, or null when it is not a bitmap image.
cIKWBitmap* VYRRegionImageBitmap(cIKWPixelSurface* image);

// Pictures in bitmaps that the given call makes (the graphics system's while it runs when none
// is given); a picture whose bitmap cannot be made is null.
VYRImageMaker VYRRegionBitmapImageMaker(cKWRefPtr<cIKWBitmap> (*makeBitmap)() = nullptr);
