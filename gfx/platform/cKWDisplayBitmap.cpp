/*
 * Fills, copies and refreshes the screen through the graphics driver and its host instead of pixel
 * memory. Create stores size and format, looks up the graphics system and host, and builds the
 * context bitmap that GetDrawBitmap hands out; if that last part fails, the surface still counts
 * as created. SetRect later keeps the bounds and the context bitmap in step with the window.
 * mbSurfaceCreated says that Create has run, while mbCreated can be dropped on its own by
 * Invalidate.
 */
#include "gfx/platform/cKWDisplayBitmap.h"

#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cKWDisplayRendererFactory.h"
#include "resdb/cKWPixelFormat.h"

#include <limits>

namespace
{

// Lock flags that ask for the pixels themselves.
constexpr Uint32 kDisplayPixelLockFlags = 0xfe0;

} // namespace

// Defined here because the header only forward-declares the host and system types that the
// reference pointers release.
cKWDisplayBitmap::~cKWDisplayBitmap() = default;

bool cKWDisplayBitmap::QueryInterface(Uint32 iid, void** out)
{
    // The surface is a second base, so the cast picks its own subobject; the reference still goes
    // to the count in cKWBitmap.
    if (iid != kKWDisplaySurfaceIID)
        return cKWBitmap::QueryInterface(iid, out);
    *out = static_cast<cIKWDisplaySurface*>(this);
    AddRef();
    return true;
}

bool cKWDisplayBitmap::Destroy()
{
    mpContextBitmap.Reset();
    mpSystem.Reset();
    mpHost.Reset();
    mbSurfaceCreated = false;
    return cKWBitmap::Destroy();
}

bool cKWDisplayBitmap::Invalidate()
{
    if (!mbSurfaceCreated)
        return false;
    // Only this flag drops, so Refresh answers false while the rectangle, the host and the context
    // bitmap stay in place.
    mbCreated = false;
    return true;
}

bool cKWDisplayBitmap::Lock(Uint32 flags)
{
    // Refused before any counter changes, and Unlock refuses the same flags, so a caller that
    // pairs the two calls leaves the lock count balanced.
    if (flags & kDisplayPixelLockFlags)
        return false;
    if (flags & kKWBitmapLockWrite)
        ++mChangeCount;
    ++mLockCount;
    mLockFlags |= flags;
    return true;
}

bool cKWDisplayBitmap::Unlock(Uint32 flags)
{
    if (flags & kDisplayPixelLockFlags)
        return false;
    return cKWBitmap::Unlock(flags);
}

bool cKWDisplayBitmap::FillRect(Uint32 color, const KWRect* area, const KWRect* clip)
{
    if (!area)
        return false;
    // ClipBlitRects works on a source and destination pair, so the fill gives it a source of equal
    // size at the origin; only the clipped destination is used afterwards.
    KWRect source{0, 0, area->right - area->left, area->bottom - area->top};
    KWRect clipped = *area;
    if (!ClipBlitRects(this, source, clipped, clip))
        return false;
    const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost();
    cIKWGDriver* driver = host ? host->GetDriver() : nullptr;
    if (!driver)
        return true;
    // The driver's viewport reads {left, bottom, right, top}, rows counted from the bottom.
    Sint32 saved[4] = {};
    // The viewport is borrowed for the clear and must be put back. With height 600, a clipped {10,
    // 20, 110, 70} becomes x 10, y 530, width 100, height 50.
    driver->GetViewport(saved);
    driver->SetViewport(clipped.left, static_cast<Sint32>(GetHeight()) - clipped.bottom,
                        clipped.right - clipped.left, clipped.bottom - clipped.top);
    Uint8 red = 0, green = 0, blue = 0;
    SplitColor(color, red, green, blue);
    // Scales a byte to the range 0 to 1: 255 gives about 1.0 and 128 about 0.502.
    constexpr float kByteToUnit = 0.003921569f;
    driver->ClearColor(red * kByteToUnit, green * kByteToUnit, blue * kByteToUnit, 1.0f);
    driver->Clear(kKWGDriverClearColor);
    // GetViewport returned edges but SetViewport takes a size, hence the subtractions: saved {10,
    // 530, 110, 580} goes back as 10, 530, 100, 50.
    driver->SetViewport(saved[0], saved[1], saved[2] - saved[0], saved[3] - saved[1]);
    return true;
}

bool cKWDisplayBitmap::Blit(cIKWBitmap* source, const KWRect* sourceArea,
                            const KWRect* destinationArea, const KWRect* clip)
{
    // Pixel memory exists only on the memory path, where the base class copies and honours the
    // clip.
    if (mpPixels)
        return cKWBitmap::Blit(source, sourceArea, destinationArea, clip);
    if (!source)
        return true;
    KWRect area;
    if (sourceArea)
        area = *sourceArea;
    else
        source->GetBounds(area);
    // An empty or inverted area, such as left 5 and right 5, counts as done with nothing drawn.
    if (area.left >= area.right || area.top >= area.bottom)
        return true;
    // mpHost is null before Create and after Destroy, so the current host is looked up for this
    // one call without being kept.
    cKWRefPtr<cIKWGraphicDriverHost> host = mpHost;
    if (!host)
        host = KWGetGraphicDriverHost();
    if (host)
    {
        host->DrawBitmap(source, &area, destinationArea);
        host->MarkScreenDirty();
    }
    return true;
}

bool cKWDisplayBitmap::Create(Uint32 width, Uint32 height, bool, const cKWPixelFormat& format)
{
    // Tested before the arguments, so a repeated call succeeds whatever size it passes.
    if (mbSurfaceCreated)
        return true;
    // Sizes are stored in signed rectangles; anything above 2147483647 would turn negative there.
    constexpr Uint32 kLargest = static_cast<Uint32>(std::numeric_limits<Sint32>::max());
    if (mbCreated || width == 0 || height == 0 || width > kLargest || height > kLargest)
        return false;
    if (!mpSystem)
        mpSystem = KWGetCachedGraphicSystem();
    if (!mpHost && mpSystem)
        KWQuery(mpSystem.get(), kKWGraphicDriverHostIID, mpHost.AsOutParam());
    mSurfaceRect = {0, 0, static_cast<Sint32>(width), static_cast<Sint32>(height)};
    mBounds = mSurfaceRect;
    mFormat = format;
    ResolvePixelFormat();
    // Both flags are set before the 2D setup below. Its early returns therefore still report
    // success, leaving mpContextBitmap null and GetDrawBitmap answering with this bitmap.
    mbSurfaceCreated = true;
    mbCreated = true;

    cKWRefPtr<cIKW2DGraphicsService> service;
    if (!Get2DGraphicsService(service) || !service)
        return true;
    const cKWRefPtr<cKWDisplayRendererFactory> factory = new cKWDisplayRendererFactory;
    // Registered before the context bitmap is attached to this surface; the factory accepts it
    // because it answers the display surface interface.
    service->AddRendererFactory(factory.get());
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWContextBitmap> contextBitmap;
    cKWRefPtr<cIKW2DDrawContext> context;
    if (!com || !com->GetClassObject(kKWContextBitmapCID, kKWContextBitmapIID,
                                     contextBitmap.AsPPVoid()) ||
        !contextBitmap ||
        !com->GetClassObject(kKW2DDrawContextCID, kKW2DDrawContextIID, context.AsPPVoid()) ||
        !context)
        return true;
    if (!contextBitmap->Attach(context.get(), this))
        return true;
    context->SetBlendMode(1);
    context->SetModulate(true);
    mpContextBitmap = contextBitmap->GetBitmap();
    return true;
}

bool cKWDisplayBitmap::SetRect(const KWRect& rect)
{
    mSurfaceRect = rect;
    // Only the size carries over; the bounds keep their own origin. A rect of {100, 50, 740, 530}
    // turns bounds starting at 0, 0 into {0, 0, 640, 480}.
    mBounds.right = mBounds.left + (rect.right - rect.left);
    mBounds.bottom = mBounds.top + (rect.bottom - rect.top);
    if (mpContextBitmap)
    {
        cIKWContextBitmap* contextBitmap = nullptr;
        if (KWQuery(mpContextBitmap.get(), kKWContextBitmapIID, &contextBitmap))
        {
            // Must follow the change to mBounds, so that the context bitmap syncs with the new
            // size.
            contextBitmap->SyncBounds();
            contextBitmap->Release();
        }
    }
    return true;
}

bool cKWDisplayBitmap::Refresh()
{
    if (!mbCreated)
        return false;
    if (mpHost)
    {
        mpHost->DrawBitmap(this, &mBounds, &mBounds);
        mpHost->MarkScreenDirty();
    }
    return true;
}

cIKWBitmap* cKWDisplayBitmap::GetDrawBitmap()
{
    // The pointer is returned without an added reference, so a caller that keeps it needs its own.
    return mpContextBitmap ? mpContextBitmap.get() : static_cast<cIKWBitmap*>(this);
}

void cKWDisplayBitmap::ToScreenRect(KWRect& rect) const
{
    // With the surface at 100, 50, a rect of {10, 10, 20, 20} becomes {110, 60, 120, 70}; the size
    // does not change.
    rect.left += mSurfaceRect.left;
    rect.right += mSurfaceRect.left;
    rect.top += mSurfaceRect.top;
    rect.bottom += mSurfaceRect.top;
}

void cKWDisplayBitmap::ToScreenPoint(KWPoint& point) const
{
    point.x += mSurfaceRect.left;
    point.y += mSurfaceRect.top;
}
