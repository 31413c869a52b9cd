/*
 * Wraps one 2D bitmap as a database resource. Loading and saving lay a temporary pixel surface
 * over the bitmap and leave the record format to KWLoadBitmapRecord and KWWriteBitmapRecord.
 * Without a bitmap, loading, saving and the surface queries return false.
 */
#include "resdb/cKWBitmapResource.h"

#include "gfx/2d/cIKWBitmap.h"
#include "resdb/KWBitmapRecords.h"
#include "resdb/cKWBitmapPixelSurface.h"

cKWBitmapResource::cKWBitmapResource() : mpSurface(KWNewBitmap()) {}

bool cKWBitmapResource::QueryInterface(Uint32 iid, void** out)
{
    if (mpSurface && mpSurface->QueryInterface(iid, out))
        return true;
    // Reached only when the bitmap is missing or refuses the id, so an id that both know yields
    // the bitmap's pointer.
    if (iid == kKWBitmapResourceIID)
    {
        *out = static_cast<cIKWBitmapResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceBase::QueryInterface(iid, out);
}

bool cKWBitmapResource::SetSurface(cIKWBitmap* surface)
{
    // Null is accepted and leaves the resource without a bitmap until the next call.
    mpSurface = surface;
    return true;
}

bool cKWBitmapResource::GetSurface(cIKWBitmap** out)
{
    return mpSurface && out &&
           mpSurface->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
}

bool cKWBitmapResource::QuerySurface(Uint32 iid, void** out)
{
    return mpSurface && mpSurface->QueryInterface(iid, out);
}

bool cKWBitmapResource::LoadFromStream(cIKWDBTypedRecord* record, const cKWPixelFormat& format)
{
    if (!record || !mpSurface)
        return false;
    cKWBitmapPixelSurface surface(*mpSurface);
    return KWLoadBitmapRecord(*record, surface, format);
}

bool cKWBitmapResource::WriteToStream(cIKWDBTypedRecord* record, Uint32 writeFormat)
{
    if (!record || !mpSurface)
        return false;
    cKWBitmapPixelSurface surface(*mpSurface);
    return KWWriteBitmapRecord(*record, surface, writeFormat);
}
