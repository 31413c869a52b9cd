/*
 * Shows a cursor either through a window system handle or as a bitmap drawn by the graphics
 * system. The base class holds both forms and chooses between them in Apply. The two derived
 * classes differ in where the handle comes from and who owns it: a standard cursor borrows a
 * shared one, a file cursor creates and destroys its own. A file cursor settles at load time, by
 * the mode recorded in the constructor, which form it makes.
 */
#include "ui/services/cKWCursor.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformInputState.h"
#include "resdb/KWCursorRecords.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWDBFileRecord.h"
#include "resdb/cKWPersistResourceKey.h"

#include <new>

cKWCursor::cKWCursor()
{
    mpGraphicSystem = KWGetCachedGraphicSystem();
    // Recorded once; later changes of the graphics system do not alter the mode. Without a
    // graphics system it is false.
    mbSystemCursorMode = mpGraphicSystem && mpGraphicSystem->IsSystemCursorShown();
}

cKWCursor::~cKWCursor() = default;

bool cKWCursor::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWCursorIID)
        return false;
    *out = static_cast<cIKWCursor*>(this);
    AddRef();
    return true;
}

Uint32 cKWCursor::Release()
{
    if (--mRefCount)
        return mRefCount;
    delete this;
    return 0;
}

void cKWCursor::Apply(bool show)
{
    // False does not hide anything; the cursor shown before simply stays.
    if (!show)
        return;
    if (mpHandle)
    {
        // A handle is used if the cursor was made in system mode, if there is no graphics system
        // to draw, or if that system shows the system cursor at this moment.
        if (mbSystemCursorMode || !mpGraphicSystem || mpGraphicSystem->IsSystemCursorShown())
            PXSetCursor(mpHandle);
        else
            mpGraphicSystem->SetCursorBitmap(mpImage.get(), 0, 0);
    }
    else if (mpGraphicSystem)
        mpGraphicSystem->SetCursorBitmap(mpImage.get(), static_cast<Uint16>(mHotX),
                                         static_cast<Uint16>(mHotY));
}

void cKWCursor::ShowSystemCursor(bool show)
{
    PXPlatformShowCursorCounted(show);
}

void cKWCursor::GetHotspot(Sint16& x, Sint16& y)
{
    x = mHotX;
    y = mHotY;
}

void cKWCursor::SetHotspot(Sint16 x, Sint16 y)
{
    mHotX = x;
    mHotY = y;
}

void cKWCursor::SetImage(cIKWBitmap* image)
{
    mpImage = image;
}

cKWSystemCursor::cKWSystemCursor(Uint32 id) : mId(id)
{
    mpHandle = PXGetStandardCursor(id);
}

void cKWSystemCursor::Apply(bool show)
{
    // Tries again at each showing until the window system supplies a handle.
    if (show && !mpHandle)
        mpHandle = PXGetStandardCursor(mId);
    cKWCursor::Apply(show);
}

cKWSystemCursor::~cKWSystemCursor()
{
    mpHandle = nullptr;
    SetImage(nullptr);
}

cKWFileCursor::cKWFileCursor(const cIKWString& path)
{
    LoadFromFile(path);
}

cIKWUnknown* cKWFileCursor::Create()
{
    return static_cast<cIKWCursor*>(new (std::nothrow) cKWFileCursor);
}

cKWFileCursor::~cKWFileCursor()
{
    // The base destructor leaves the handle alone, so its owner destroys it here.
    PXDestroyCursor(mpHandle);
    mpHandle = nullptr;
    SetImage(nullptr);
}

void cKWFileCursor::SetHandle(sPXCursor* handle)
{
    // Setting the handle already held must not destroy it, as it stays in use.
    if (handle != mpHandle)
        PXDestroyCursor(mpHandle);
    mpHandle = handle;
}

bool cKWFileCursor::LoadFromFile(const cIKWString& path)
{
    mFileName = cPXString(path);
    // The old handle goes before the file is read, so a failed load leaves none.
    SetHandle(nullptr);
    cKWCursorPicture picture;
    const cKWRefPtr<cKWDBFileRecord> record(new (std::nothrow) cKWDBFileRecord(nullptr));
    if (!record || !record->Open(cKWPersistResourceKey(), path, kKWDBFileModeRead))
        return false;
    const bool read = KWReadCursorRecord(*record, picture);
    // Closed before the result is looked at, so both outcomes close the file.
    record->CloseFile();
    if (!read)
        return false;
    if (mbSystemCursorMode)
    {
        if (!picture.hasMasks)
            return false;
        // One bit per pixel: 32 rows of 4 bytes, 32 pixels to a row.
        Uint8 transparency[32 * 4], color[32 * 4];
        KWGetCursorPlanes(picture, transparency, color);
        SetHandle(
            PXCreateCursorFromPlanes(transparency, color, int(picture.hotX), int(picture.hotY)));
        return mpHandle != nullptr;
    }
    SetHotspot(static_cast<Sint16>(picture.hotX), static_cast<Sint16>(picture.hotY));
    cKWRefPtr<cIKWBitmap> image;
    if (mpGraphicSystem && mpGraphicSystem->CreateBitmap(image.AsOutParam()) && image &&
        KWMakeCursorImage(picture, *image))
        SetImage(image.get());
    else
        SetImage(nullptr);
    return GetImage() != nullptr;
}

bool KWMakeCursorImage(const cKWCursorPicture& picture, cIKWBitmap& image)
{
    if (!picture.hasMasks ||
        !image.Create(picture.width, picture.height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return false;
    if (!image.Lock(kKWBitmapLockRenderTarget))
    {
        // Undoes Create, so a failure does not leave a blank picture behind.
        image.Destroy();
        return false;
    }
    Uint8 transparency[32 * 4], color[32 * 4];
    KWGetCursorPlanes(picture, transparency, color);
    for (Uint32 y = 0; y < picture.height; ++y)
        for (Uint32 x = 0; x < picture.width; ++x)
        {
            // Rows are 4 bytes and the leftmost pixel is the highest bit. For x = 10, y = 2 this
            // gives byte 2 * 4 + 1 = 9 and bit 0x80 >> 2 = 0x20.
            const Uint32 byte = y * 4 + x / 8;
            const Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));
            // The colour bit picks palette entry 0 or 1. Entries are 4 bytes with blue first, so
            // 10 20 30 (hex) becomes 0xff302010.
            const Uint8* entry = picture.palette + ((color[byte] & bit) ? 4 : 0);
            const Uint32 value =
                0xff000000u | Uint32(entry[2]) << 16 | Uint32(entry[1]) << 8 | entry[0];
            image.SetPixel(x, y, (transparency[byte] & bit) ? 0 : value);
        }
    image.Unlock(kKWBitmapLockRenderTarget);
    return true;
}
