/*
 * Passes the surface calls of image readers and writers on to a borrowed bitmap, and makes new
 * bitmaps from two sources. KWNewBitmap asks the object factory, while KWNewImageBitmap prefers
 * the registered maker and turns to KWNewBitmap only when none is set. The maker is a single
 * pointer shared by the whole program.
 */
#include "resdb/cKWBitmapPixelSurface.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"

#include <atomic>
#include <limits>

namespace
{

std::atomic<KWImageBitmapMaker> gImageBitmapMaker{nullptr};

} // namespace

bool cKWBitmapPixelSurface::Create(Uint32 width, Uint32 height, const cKWPixelFormat& format)
{
    return mBitmap.Create(width, height, format);
}

void cKWBitmapPixelSurface::Free()
{
    mBitmap.Destroy();
}

bool cKWBitmapPixelSurface::IsCreated() const
{
    return mBitmap.IsCreated();
}

bool cKWBitmapPixelSurface::Lock(Uint32 flags, cKWPixelArea& area)
{
    // The area walks rows by a signed pitch.
    const Uint32 pitch = mBitmap.GetPitch();
    // The pitch is tested before locking, so refusing it leaves no lock to undo.
    if (pitch > static_cast<Uint32>(std::numeric_limits<Sint32>::max()) || !mBitmap.Lock(flags))
        return false;
    area.pixels = static_cast<Uint8*>(mBitmap.GetBits());
    area.pitch = static_cast<Sint32>(pitch);
    area.width = mBitmap.GetWidth();
    area.height = mBitmap.GetHeight();
    mBitmap.GetPixelFormat(area.format);
    return true;
}

void cKWBitmapPixelSurface::Unlock(Uint32 flags)
{
    mBitmap.Unlock(flags);
}

void cKWBitmapPixelSurface::SetTransparentColor(Uint32 value)
{
    mBitmap.SetColorKey(value);
}

cKWRefPtr<cIKWBitmap> KWNewBitmap()
{
    cKWRefPtr<cIKWBitmap> bitmap;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWBitmapCID, kKWBitmapIID, bitmap.AsPPVoid());
    return bitmap;
}

void KWSetImageBitmapMaker(KWImageBitmapMaker maker)
{
    gImageBitmapMaker.store(maker);
}

cKWRefPtr<cIKWBitmap> KWNewImageBitmap()
{
    // Read once into a local, so a maker cleared by another thread after the test cannot make the
    // call go through null.
    const KWImageBitmapMaker maker = gImageBitmapMaker.load();
    if (!maker)
        return KWNewBitmap();
    cKWRefPtr<cIKWBitmap> bitmap;
    cIKWBitmap* made = nullptr;
    // A maker that fails yields null; the object factory is not tried instead.
    if (maker(&made))
        bitmap.Attach(made);
    return bitmap;
}
