/*
 * Makes cTRHBuffer image resources, fills them from records, and moves bitmaps between the image
 * forms and cIKWBitmap. Both CreateInstance forms end in KWCreateImageResource. The bitmap methods
 * wrap the bitmap in a cKWBitmapPixelSurface, on which the reading and writing functions work, and
 * those that load set the caller's pointer after success alone.
 */
#include "resdb/cKWImageFactory.h"

#include "gfx/2d/cIKWBitmap.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/KWImageRecords.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cTRHBuffer.h"

#include <new>

cIKWUnknown* cKWImageFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cKWImageFactory);
}

bool cKWImageFactory::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWImageResourceIOIID)
        return cKWPersistResourceFactoryBase::QueryInterface(iid, out);
    *out = static_cast<cIKWImageResourceIO*>(this);
    AddRef();
    return true;
}

bool cKWImageFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    // The default format applies here alone; the five-argument form takes its hint as given.
    return CreateInstance(type, iid, out, mDefaultFormat.code, 0);
}

bool KWCreateImageResource(Uint32 type, Uint32 iid, void** out, Uint32 format)
{
    if (type != kKWImageResourceType || !out)
        return false;
    cTRHBuffer* created = new (std::nothrow) cTRHBuffer(cKWPixelFormat(format & 0xffff));
    if (!created)
        return false;
    // Holds the buffer while it is asked for iid, so that a refused iid lets it go again.
    const cKWRefPtr<cTRHBuffer> buffer = created;
    return buffer->QueryInterface(iid, out);
}

bool cKWImageFactory::CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32)
{
    return KWCreateImageResource(type, iid, out, hint1);
}

bool cKWImageFactory::ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    // The type test must come before the cast at the end: cTRHBuffer is inferred from the resource
    // type, not checked.
    if (!resource || !record || resource->GetType() != kKWImageResourceType)
        return false;
    cKWRefPtr<cIKWBuffer> buffer;
    if (!resource->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
        return false;
    // The resource manager hands a factory only the resources it made, so an image resource
    // here is one of this factory's buffers.
    return static_cast<cTRHBuffer*>(buffer.get())->ReadImageRecord(*record);
}

bool cKWImageFactory::LoadImageFile(const cPXString& path, cIKWBitmap** out,
                                    const cKWPixelFormat& format)
{
    cKWRefPtr<cIKWBitmap> bitmap = KWNewBitmap();
    if (!out || !bitmap)
        return false;
    cKWBitmapPixelSurface surface(*bitmap);
    // On failure the bitmap is let go and *out stays untouched; on success Detach passes the
    // reference to the caller.
    if (!KWLoadBMPFile(path, surface, format))
        return false;
    *out = bitmap.Detach();
    return true;
}

bool cKWImageFactory::ReadImage(cIKWBitmap** out, cIKWDBTypedRecord* record)
{
    cKWRefPtr<cIKWBitmap> bitmap = KWNewImageBitmap();
    if (!out || !record || !bitmap)
        return false;
    cKWBitmapPixelSurface surface(*bitmap);
    if (!KWReadImage(surface, *record))
        return false;
    *out = bitmap.Detach();
    return true;
}

bool cKWImageFactory::WriteImage(cIKWBitmap* bitmap, cIKWDBTypedRecord* record, bool compress)
{
    if (!bitmap || !record)
        return false;
    cKWBitmapPixelSurface surface(*bitmap);
    return KWWriteImage(surface, *record, compress);
}
