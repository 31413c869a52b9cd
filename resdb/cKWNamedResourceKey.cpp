/*
 * Fetches an image from a picture file when a name is set, otherwise through the resource manager
 * by key, and holds it by reference. The loading constructors go through Load, which asks the
 * image reader for the wanted format directly but sends a keyed image to _Convert when a
 * particular format is asked. The constructors drop Load's result, so a failure there shows as a
 * null GetImage.
 */
#include "resdb/cKWNamedResourceKey.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

cKWNamedResourceKey::cKWNamedResourceKey(bool fresh) : mbFresh(fresh) {}

cKWNamedResourceKey::cKWNamedResourceKey(const cKWPersistResourceKey& key, Uint32 pixelFormat,
                                         bool fresh)
    : mKey(key), mPixelFormat(pixelFormat), mbFresh(fresh)
{
    Load();
}

cKWNamedResourceKey::cKWNamedResourceKey(Uint32 type, Uint32 group, Uint32 instance,
                                         Uint32 pixelFormat, bool fresh)
    : cKWNamedResourceKey(cKWPersistResourceKey(type, group, instance), pixelFormat, fresh)
{
}

cKWNamedResourceKey::cKWNamedResourceKey(const cPXString& name, Uint32 pixelFormat, bool fresh)
    : mName(name), mPixelFormat(pixelFormat), mbFresh(fresh)
{
    Load();
}

bool cKWNamedResourceKey::Load()
{
    // Only the fresh flag gets past a held image; a changed key or name alone does not.
    if (mpImage && !mbFresh)
        return true;
    if (!mName.IsEmpty())
    {
        // The picture file through the image IO, in the asked format (32-bit when kept as
        // stored); its result, even none, replaces the held image.
        cKWRefPtr<cIKWImageIO> io;
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid());
        cKWRefPtr<cIKWBitmap> bitmap;
        if (io)
            io->ReadFromPathNew(mName, bitmap.AsOutParam(),
                                mPixelFormat == kStoredFormat ? kKWPixelFormat_A8R8G8B8
                                                              : mPixelFormat);
        mpImage = bitmap ? static_cast<cIKWUnknown*>(bitmap.get()) : nullptr;
        return mpImage != nullptr;
    }
    // The default type goes into a copy, so GetKey still gives the key as it was set.
    cKWPersistResourceKey key = mKey;
    if (key.type == 0)
        key.type = kImageType;
    // The graphics configuration gives no group-1 switch, so the key's own group is taken.
    cKWPersistResourceManagerPtr manager;
    void* raw = nullptr;
    const bool found = manager && (mbFresh ? manager->LoadResource(key, kImageIID, &raw, 0, 0)
                                           : manager->GetResource(key, kImageIID, &raw, 0, 0));
    if (found && raw)
        mpImage.Attach(static_cast<cIKWUnknown*>(raw));
    if (mpImage && mPixelFormat != kStoredFormat)
        _Convert();
    // A fetch that fails leaves an earlier image in place, so this can still be true; the file
    // branch clears it instead.
    return mpImage != nullptr;
}

void cKWNamedResourceKey::_Convert()
{
    cKWRefPtr<cIKWBitmap> image;
    // An image without the bitmap interface stays held, unconverted.
    if (!mpImage->QueryInterface(kKWBitmapIID, image.AsPPVoid()))
        return;
    cKWPixelFormat held;
    image->GetPixelFormat(held);
    // Asking for the 16-bit default takes any 16-bit image as it is.
    if (mPixelFormat == kKWPixelFormat_Default16 ? held.bits == 16 : held.code == mPixelFormat)
        return;
    // From here on a failure leaves nothing held. The source outlives this reset through the
    // reference that QueryInterface gave to image.
    mpImage.Reset();
    cKWRefPtr<cIKWBitmap> bitmap = KWNewBitmap();
    if (!bitmap ||
        !bitmap->Create(image->GetWidth(), image->GetHeight(), cKWPixelFormat(mPixelFormat)))
        return;
    // The result is kept so that only a lock that was granted is released.
    const bool imageLocked = image->Lock(kKWPixelLockRead);
    if (bitmap->Lock(kKWPixelLockCopy))
    {
        bitmap->Blit(image, image->GetBoundsRef(), image->GetBoundsRef(), nullptr);
        bitmap->Unlock(kKWPixelLockCopy);
        mpImage = static_cast<cIKWUnknown*>(bitmap.get());
    }
    if (imageLocked)
        image->Unlock(kKWPixelLockRead);
}
