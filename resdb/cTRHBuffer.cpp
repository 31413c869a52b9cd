/*
 * Wraps one bitmap as an image resource and decodes image records into it. Interface queries try
 * the buffer face, then the resource base, then the held bitmap.
 */
#include "resdb/cTRHBuffer.h"

#include "gfx/2d/cIKWBitmap.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWBitmapPixelSurface.h"

cTRHBuffer::cTRHBuffer(const cKWPixelFormat& format) : mpBitmap(KWNewBitmap()), mFormat(format) {}

bool cTRHBuffer::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWBufferIID)
    {
        *out = static_cast<cIKWBuffer*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWUnknownIID || iid == kKWPersistResourceIID)
        return cKWPersistResourceBase::QueryInterface(iid, out);
    return mpBitmap && mpBitmap->QueryInterface(iid, out);
}

cIKWBitmap* cTRHBuffer::GetBitmap()
{
    // The caller receives a reference of its own and has to release it; without a bitmap the
    // result is null.
    if (mpBitmap)
        mpBitmap->AddRef();
    return mpBitmap.get();
}

bool cTRHBuffer::QueryBitmap(Uint32 iid, void** out)
{
    return mpBitmap && mpBitmap->QueryInterface(iid, out);
}

void cTRHBuffer::SetBitmap(cIKWBitmap* bitmap)
{
    mpBitmap = bitmap;
}

bool cTRHBuffer::ReadImageRecord(cIKWDBTypedRecord& record)
{
    const cKWRefPtr<cIKWBitmap> decoded = KWNewBitmap();
    if (!mpBitmap || !decoded)
        return false;
    cKWBitmapPixelSurface from(*decoded);
    cKWBitmapPixelSurface to(*mpBitmap);
    // The copy runs only after a successful decode, which is what keeps a bad record from damaging
    // the held bitmap.
    return KWDecodeImageRecord(record, from, mFormat, mDitherScratch) && KWCopySurface(from, to);
}
