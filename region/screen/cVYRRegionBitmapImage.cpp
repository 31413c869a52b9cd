/*
 * Presents a 2D bitmap as a pixel surface by forwarding the surface calls to a wrapper over that
 * bitmap, while the bitmap itself stays reachable for whole-picture copies.
 */
#include "region/screen/cVYRRegionBitmapImage.h"

#include "gfx/2d/cIKWBitmap.h"

// The bitmap is dereferenced here, so it must not be null; the maker below checks that first. The
// reference is declared before the surface and therefore outlives it.
cVYRRegionBitmapImage::cVYRRegionBitmapImage(const cKWRefPtr<cIKWBitmap>& bitmap)
    : mpBitmap(bitmap), mSurface(*bitmap)
{
}

bool cVYRRegionBitmapImage::Create(Uint32 width, Uint32 height, const cKWPixelFormat& format)
{
    return mSurface.Create(width, height, format);
}

void cVYRRegionBitmapImage::Free()
{
    mSurface.Free();
}

bool cVYRRegionBitmapImage::IsCreated() const
{
    return mSurface.IsCreated();
}

bool cVYRRegionBitmapImage::Lock(Uint32 flags, cKWPixelArea& area)
{
    return mSurface.Lock(flags, area);
}

void cVYRRegionBitmapImage::Unlock(Uint32 flags)
{
    mSurface.Unlock(flags);
}

void cVYRRegionBitmapImage::SetTransparentColor(Uint32 value)
{
    mSurface.SetTransparentColor(value);
}

cIKWBitmap* VYRRegionImageBitmap(cIKWPixelSurface* image)
{
    // The cast gives null both for a null picture and for another kind of surface.
    const auto* bitmapImage = dynamic_cast<cVYRRegionBitmapImage*>(image);
    return bitmapImage ? bitmapImage->GetBitmap() : nullptr;
}

VYRImageMaker VYRRegionBitmapImageMaker(cKWRefPtr<cIKWBitmap> (*makeBitmap)())
{
    return [makeBitmap]() -> std::shared_ptr<cIKWPixelSurface>
    {
        // Runs at each call of the returned maker, not when the maker is built.
        const cKWRefPtr<cIKWBitmap> bitmap = makeBitmap ? makeBitmap() : KWNewImageBitmap();
        if (!bitmap)
            return nullptr;
        return std::make_shared<cVYRRegionBitmapImage>(bitmap);
    };
}
