/*
 * Holds one cursor object, passes interface queries to it first, and fills it from a cursor
 * record. The constructor obtains the object from the class registry; if that fails the resource
 * still exists, but loads and cursor queries fail until SetCursorObject supplies one. Loading
 * takes one of two routes, chosen by the cursor's own mode: a platform handle built from mask
 * planes, or a bitmap with the picture drawn into it.
 */
#include "resdb/cKWCursorResource.h"

#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "platform/PXPlatformCursor.h"
#include "resdb/KWCursorRecords.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "ui/winmgr/cIKWCursorManager.h"

cKWCursorResource::cKWCursorResource()
{
    cIKWCOM* com = KWGetCOM();
    cIKWCursor* cursor = nullptr;
    if (com && com->GetClassObject(kKWCursorObjectCID, kKWCursorIID,
                                   reinterpret_cast<void**>(&cursor)) &&
        cursor)
        mpCursor.Attach(cursor);
}

cKWCursorResource::~cKWCursorResource() = default;

bool cKWCursorResource::QueryInterface(Uint32 iid, void** out)
{
    // The cursor answers first, so an interface that both support comes from the cursor, not from
    // this resource.
    if (mpCursor && mpCursor->QueryInterface(iid, out))
        return true;
    if (iid == kKWCursorResourceIID)
    {
        *out = static_cast<cIKWCursorResource*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceBase::QueryInterface(iid, out);
}

bool cKWCursorResource::SetCursorObject(cIKWCursor* cursor)
{
    mpCursor = cursor;
    return true;
}

void cKWCursorResource::GetCursorObject(cIKWCursor** out)
{
    if (!out)
        return;
    *out = nullptr;
    // The caller's pointer comes from a query on the cursor, so it carries a reference of its own
    // and can outlive this resource.
    if (mpCursor)
        mpCursor->QueryInterface(kKWCursorIID, reinterpret_cast<void**>(out));
}

bool cKWCursorResource::QueryCursorObject(Uint32 iid, void** out)
{
    return mpCursor && mpCursor->QueryInterface(iid, out);
}

bool cKWCursorResource::LoadFromStream(cIKWDBTypedRecord* record)
{
    if (!mpCursor || !record)
        return false;
    // The mode is read once, before the record, because it decides both which bitmap to start with
    // and how the picture is used.
    const bool systemCursor = mpCursor->IsSystemCursorMode();
    // A drawn cursor always gets a new picture; a system cursor keeps whatever it had.
    cKWRefPtr<cIKWBitmap> bitmap(systemCursor ? mpCursor->GetImage() : nullptr);
    if (!systemCursor)
        bitmap = KWNewImageBitmap();
    cKWCursorPicture picture;
    if (KWReadCursorRecord(*record, picture))
    {
        if (systemCursor)
        {
            // A system cursor whose picture has no masks skips this block and is given back the
            // image it already had.
            if (picture.hasMasks)
            {
                Uint8 transparency[32 * 4], color[32 * 4];
                KWGetCursorPlanes(picture, transparency, color);
                sPXCursor* handle = PXCreateCursorFromPlanes(
                    transparency, color, int(picture.hotX), int(picture.hotY));
                // With a handle the work is done, so the image is left alone and the return skips
                // the SetImage below.
                mpCursor->SetHandle(handle);
                return handle != nullptr;
            }
        }
        else if (bitmap)
        {
            // The surface is a temporary view of the bitmap: drawing through it fills the bitmap
            // that SetImage hands to the cursor afterwards.
            cKWBitmapPixelSurface surface(*bitmap);
            KWDrawCursorPicture(picture, surface);
            mpCursor->SetHotspot(static_cast<Sint16>(picture.hotX),
                                 static_cast<Sint16>(picture.hotY));
        }
    }
    mpCursor->SetImage(bitmap.get());
    // The result tells whether the cursor has an image to show, whichever branch led here.
    return bitmap != nullptr;
}
