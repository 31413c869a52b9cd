/*
 * Keeps a picture, a zoom and a scroll position, and turns them into the rectangle the picture is
 * drawn to. Zooming, scrolling, resizing and changing the picture go through _Relayout, which
 * clamps the state and recomputes mDestination; OnDraw stretches the picture into that rectangle
 * and WindowToImage inverts it. A right-button drag runs as a chain of messages the view posts to
 * itself while it holds the mouse capture. Loading uses one image reader common to all views,
 * which is made again on demand after a view has dropped it.
 */
#include "gameui/pictures/cVYRWinPictureView.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "gameui/pictures/VYRResampleImage.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXMemory.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
cKWRefPtr<cIKWImageIO>& PictureViewReader()
{
    static cKWRefPtr<cIKWImageIO> reader;
    return reader;
}

constexpr Uint32 kPictureKeyZoomIn = 0x6b;
constexpr Uint32 kPictureKeyZoomOut = 0x6d;
constexpr Uint32 kPictureKeyLeft = 0x25;
constexpr Uint32 kPictureKeyUp = 0x26;
constexpr Uint32 kPictureKeyRight = 0x27;
constexpr Uint32 kPictureKeyDown = 0x28;
// The cursor must leave this many pixels around the press point before a drag scrolls.
constexpr Sint32 kPictureDragDeadZone = 8;

// Limits set the wrong way round leave the maximum in charge rather than failing.
float ClampZoom(float zoom, float minimum, float maximum)
{
    return std::min(std::max(zoom, minimum), maximum);
}

Sint32 ScrollStep(Uint32 size)
{
    // A 640-pixel side gives steps of 20; sides under 64 pixels give 1, so a step is never zero.
    return Sint32(std::max<Uint32>(size / 32, 1));
}

// One axis of the layout: the scroll value clamped for the zoomed size.
Sint32 ClampScroll(Sint32 scroll, float zoomed, Sint32 window, bool centred)
{
    // Without centring, the scroll is the zoomed pixel at the window's near edge; with centring,
    // it is the one at the window's middle. For a zoomed size of 1000 in a window of 400 the
    // ranges are 0 to 600 and 200 to 800. A picture that fits gets a fixed value instead: 0, or
    // half its own size.
    const Sint64 size = Sint64(zoomed);
    if (size > window)
    {
        if (!centred)
        {
            if (scroll > zoomed - float(window))
                scroll = Sint32(zoomed - float(window));
            return scroll < 0 ? 0 : scroll;
        }
        const Sint32 half = window / 2;
        if (scroll > zoomed - float(half))
            return Sint32(zoomed - float(half));
        return scroll < half ? half : scroll;
    }
    return centred ? Sint32(size / 2) : 0;
}
} // namespace

cVYRWinPictureView::cVYRWinPictureView() = default;

cVYRWinPictureView::cVYRWinPictureView(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinBMP(manager, context)
{
}

cVYRWinPictureView::~cVYRWinPictureView()
{
    ReleaseSharedImageReader();
    KWWinBMP::Shutdown();
}

cIKWImageIO* cVYRWinPictureView::SharedImageReader()
{
    cKWRefPtr<cIKWImageIO>& reader = PictureViewReader();
    // A failed attempt leaves the pointer null, so the next call tries again. The caller gets a
    // borrowed pointer and must not keep it past a view's shutdown, which drops the shared
    // reference.
    if (!reader)
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWImageIOCID, kKWImageIOIID, reader.AsPPVoid());
    return reader.get();
}

bool cVYRWinPictureView::HasSharedImageReader()
{
    return PictureViewReader() != nullptr;
}

void cVYRWinPictureView::ReleaseSharedImageReader()
{
    PictureViewReader().Reset();
}

bool cVYRWinPictureView::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPictureViewIID)
    {
        *out = static_cast<cIVYRPictureView*>(this);
        AddRef();
        return true;
    }
    // Handing out mPicturePart makes a picture set through this interface reach the view's own
    // SetImage, which also resets the scroll and the layout. The reference is counted on the view,
    // which owns the part.
    if (iid == kKWWinBMPIID)
    {
        *out = static_cast<cIKWWinBMP*>(&mPicturePart);
        AddRef();
        return true;
    }
    return KWWinBMP::QueryInterface(iid, out);
}

bool cVYRWinPictureView::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kVYRPictureViewScrollingMsg)
    {
        _DragStep();
        return true;
    }
    // Mouse messages go straight to KWWin, past the handling in KWWinBMP.
    if (msg.type >= kKWWinMsgLButtonDown && msg.type <= kKWWinMsgMouseWheel)
        return KWWin::DoWinMsg(msg);
    return KWWinBMP::DoWinMsg(msg);
}

bool cVYRWinPictureView::Init()
{
    if (!KWWinBMP::Init())
        return false;
    _Relayout();
    // The result is not checked: a missing reader does not fail Init, because LoadImageFile asks
    // for it again.
    SharedImageReader();
    return true;
}

bool cVYRWinPictureView::Shutdown()
{
    ReleaseSharedImageReader();
    return KWWinBMP::Shutdown();
}

void cVYRWinPictureView::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // The new area must be in place first, since _Relayout reads the window's width and height.
    KWWin::SetArea(left, top, right, bottom);
    _Relayout();
}

void cVYRWinPictureView::SetAreaRect(const KWRect& area)
{
    SetArea(area.left, area.top, area.right, area.bottom);
}

void cVYRWinPictureView::SetCenterMode(Uint32 mode)
{
    if (mode == mCenterMode)
        return;
    mCenterMode = mode;
    _Relayout();
    Invalidate();
}

void cVYRWinPictureView::_Relayout()
{
    const Uint32 width = GetImageWidth(), height = GetImageHeight();
    // With no picture the old mDestination stays, which OnDraw does not use then.
    if (width == 0 || height == 0)
        return;
    mZoom = ClampZoom(mZoom, mMinimumZoom, mMaximumZoom);
    const bool centred = mCenterMode != 0;
    const float zoomedX = float(width) * mZoom, zoomedY = float(height) * mZoom;
    const Sint32 windowW = GetWidth(), windowH = GetHeight();
    // Both scroll values must be clamped before the rectangle is built from them. Centred, a
    // picture 200 wide in a window of 400 gets scroll 100 and spans 100 to 300; uncentred, one 800
    // wide with scroll 500 is held at 400 and spans -400 to 400.
    mScrollX = ClampScroll(mScrollX, zoomedX, windowW, centred);
    mScrollY = ClampScroll(mScrollY, zoomedY, windowH, centred);
    const Sint32 sizeX = Sint32(zoomedX), sizeY = Sint32(zoomedY);
    if (!centred)
        mDestination = {-mScrollX, -mScrollY, sizeX - mScrollX, sizeY - mScrollY};
    else
    {
        const Sint32 left = windowW / 2 - mScrollX, top = windowH / 2 - mScrollY;
        mDestination = {left, top, left + sizeX, top + sizeY};
    }
}

bool cVYRWinPictureView::SetZoom(float zoom)
{
    zoom = ClampZoom(zoom, mMinimumZoom, mMaximumZoom);
    if (zoom == mZoom)
        return true;
    Sint32 x = 0, y = 0;
    // The picture point at the window's middle has to be read before mZoom changes, because the
    // conversion uses the old zoom and rectangle. CenterOn then brings that point back to the
    // middle; if it refuses, the scroll as clamped by _Relayout stands.
    WindowToImage(GetWidth() / 2, GetHeight() / 2, x, y);
    mZoom = zoom;
    _Relayout();
    CenterOn(x, y);
    _Relayout();
    Invalidate();
    return true;
}

bool cVYRWinPictureView::ZoomOut(float factor)
{
    // The minimum is positive, so this also keeps zero and negative factors out of the division. A
    // factor between the minimum and 1 enlarges the picture.
    if (factor < mMinimumZoom)
        return false;
    return SetZoom(mZoom / factor);
}

bool cVYRWinPictureView::SetZoomLimits(float minimum, float maximum)
{
    // The current zoom is left alone here; the next _Relayout or SetZoom brings it within the new
    // limits.
    mMinimumZoom = std::max(minimum, 0.25f);
    mMaximumZoom = std::min(maximum, 256.0f);
    return true;
}

bool cVYRWinPictureView::SetScroll(Sint32 x, Sint32 y)
{
    mScrollX = x;
    mScrollY = y;
    _Relayout();
    Invalidate();
    return true;
}

bool cVYRWinPictureView::CenterOn(Sint32 x, Sint32 y)
{
    const Uint32 width = GetImageWidth(), height = GetImageHeight();
    if (Sint64(width) < GetWidth() && Sint64(height) < GetHeight())
        return false;
    if (x < 0 || y < 0 || Uint32(x) >= width || Uint32(y) >= height)
        return false;
    // Point 300 at zoom 2 lies at zoomed pixel 600. In a window of 400 the uncentred scroll
    // becomes 400 and the centred one 600; either way the point is drawn at window position 200,
    // unless _Relayout has to clamp.
    if (mCenterMode == 0)
    {
        mScrollX = Sint32(float(x) * mZoom - float(GetWidth() / 2));
        mScrollY = Sint32(float(y) * mZoom - float(GetHeight() / 2));
    }
    else
    {
        mScrollX = Sint32(float(x) * mZoom);
        mScrollY = Sint32(float(y) * mZoom);
    }
    _Relayout();
    Invalidate();
    return true;
}

bool cVYRWinPictureView::ClickAt(Sint32 x, Sint32 y)
{
    Sint32 px = 0, py = 0;
    // The result can be ignored, as CenterOn itself rejects points outside the picture.
    WindowToImage(x, y, px, py);
    return CenterOn(px, py);
}

bool cVYRWinPictureView::WindowToImage(Sint32 x, Sint32 y, Sint32& px, Sint32& py)
{
    px = x;
    py = y;
    const Uint32 width = GetImageWidth(), height = GetImageHeight();
    if (width == 0 || height == 0)
        return false;
    // With the rectangle's left edge at 100 and zoom 2, window position 300 gives picture pixel
    // 100. Points outside are still converted, but the result is false.
    px = Sint32(float(Sint64(x) - mDestination.left) / mZoom);
    py = Sint32(float(Sint64(y) - mDestination.top) / mZoom);
    return px >= 0 && py >= 0 && Uint32(px) < width && Uint32(py) < height;
}

bool cVYRWinPictureView::Scroll(Sint32 dx, Sint32 dy)
{
    if (dx == 0 && dy == 0)
        return true;
    // A distance of exactly 1 or -1 means one step of a thirty-second of the picture; other
    // distances are taken as zoomed pixels. On a picture 640 wide, 1 moves by 20 and 5 moves by 5.
    if (dx == 1 || dx == -1)
        dx *= ScrollStep(GetImageWidth());
    if (dy == 1 || dy == -1)
        dy *= ScrollStep(GetImageHeight());
    const Sint32 oldX = mScrollX, oldY = mScrollY;
    mScrollX += dx;
    mScrollY += dy;
    _Relayout();
    // Compared after clamping, so pushing against an edge causes no repaint.
    if (mScrollX != oldX || mScrollY != oldY)
        Invalidate();
    return true;
}

bool cVYRWinPictureView::SetScrollInterval(Uint32 milliseconds)
{
    mScrollInterval = milliseconds;
    return true;
}

bool cVYRWinPictureView::GetImage(cIKWBitmap** out)
{
    // No reference is added for the caller; the view keeps its own.
    if (!out)
        return false;
    *out = mpImage.get();
    return true;
}

bool cVYRWinPictureView::SetImage(cIKWBitmap* image)
{
    GetBMPInterface()->SetImage(image);
    mpImage = image;
    // The zoom survives a change of picture, but the scroll does not. In centred mode _Relayout
    // lifts the 0 to half the window for a larger picture, which therefore starts at its top-left
    // corner too.
    mScrollX = 0;
    mScrollY = 0;
    _Relayout();
    Invalidate();
    return true;
}

bool cVYRWinPictureView::LoadImageFile(const cPXString& path)
{
    cIKWImageIO* reader = SharedImageReader();
    cKWRefPtr<cIKWBitmap> picture;
    if (!reader || !reader->ReadFromPathNew(path, picture.AsOutParam(), kKWPixelFormat_A8R8G8B8) ||
        !picture)
    {
        SetImage(nullptr);
        return false;
    }
    const Sint32 windowW = GetWidth(), windowH = GetHeight();
    // One side larger than the window is enough: 800 by 200 in a window of 400 by 300 is
    // resampled, into a bitmap of the window's exact size. This happens only at loading, so a
    // later resize does not redo it. If a step fails, the full-size picture is shown and the load
    // still succeeds.
    if (mbShrinkToFit && windowW > 0 && windowH > 0 &&
        (float(windowW) / float(picture->GetWidth()) < 1.0f ||
         float(windowH) / float(picture->GetHeight()) < 1.0f))
    {
        cKWRefPtr<cIKWGraphicSystem> graphics;
        cKWRefPtr<cIKWBitmap> shrunk;
        if (KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics) &&
            graphics->CreateBitmap(shrunk.AsOutParam()) && shrunk &&
            shrunk->Create(Uint32(windowW), Uint32(windowH),
                           cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) &&
            VYRResampleImage(shrunk.get(), picture.get()))
            picture = shrunk;
    }
    SetImage(picture.get());
    return true;
}

bool cVYRWinPictureView::FreeMemory(void* block)
{
    PXFree(block);
    return true;
}

Uint32 cVYRWinPictureView::GetImageWidth()
{
    // Zero stands for no picture, which _Relayout and WindowToImage test for.
    return mpImage ? mpImage->GetWidth() : 0;
}

Uint32 cVYRWinPictureView::GetImageHeight()
{
    return mpImage ? mpImage->GetHeight() : 0;
}

bool cVYRWinPictureView::OnKeyDown(Uint32 key, Uint32)
{
    switch (key)
    {
        case kPictureKeyZoomIn:
            if (mbZoomKeys)
                ZoomIn(2.0f);
            break;
        case kPictureKeyZoomOut:
            if (mbZoomKeys)
                ZoomOut(2.0f);
            break;
        case kPictureKeyLeft:
            // The 1 and -1 passed by the arrow keys are steps to Scroll, not single pixels.
            if (mbScrolling)
                Scroll(-1, 0);
            break;
        case kPictureKeyUp:
            if (mbScrolling)
                Scroll(0, -1);
            break;
        case kPictureKeyRight:
            if (mbScrolling)
                Scroll(1, 0);
            break;
        case kPictureKeyDown:
            if (mbScrolling)
                Scroll(0, 1);
            break;
        default:
            break;
    }
    return true;
}

bool cVYRWinPictureView::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    if (mbScrolling)
        ClickAt(x, y);
    return true;
}

bool cVYRWinPictureView::OnMouseDownR(Sint32 x, Sint32 y, Uint32)
{
    // Without the capture no drag starts, since holding it is what keeps the message chain going.
    if (!CaptureMouse())
        return true;
    mAnchorX = x;
    mAnchorY = y;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->PostWinMsg(this, kVYRPictureViewScrollingMsg, 0, 0, 0);
    return true;
}

bool cVYRWinPictureView::OnMouseUpR(Sint32 x, Sint32 y, Uint32)
{
    if (HasMouseCapture())
    {
        // A step may still be queued. Moving the anchor to the release point makes that step
        // measure from here, so it scrolls nothing while the cursor stays within the dead zone.
        mAnchorX = x;
        mAnchorY = y;
        ReleaseMouseCapture();
    }
    return true;
}

void cVYRWinPictureView::_DragStep()
{
    cIKWWinMgr* manager = GetWinMgr();
    const Uint32 now = PXTickCount();
    // With the last step at 1000 and an interval of 20, the next one runs from 1021 on. Messages
    // arriving earlier only queue the next check.
    if (manager && mLastStepTime + mScrollInterval < now)
    {
        Sint32 x = 0, y = 0;
        manager->GetCursorPosInWindow(this, x, y);
        const auto direction = [](Sint32 at, Sint32 anchor)
        {
            // With the anchor at 100, positions 92 to 108 give 0, 109 gives 1 and 91 gives -1.
            // Distance does not change the speed. The 64-bit sums keep an anchor near the limits
            // from overflowing.
            return Sint64(at) > Sint64(anchor) + kPictureDragDeadZone    ? 1
                   : Sint64(at) < Sint64(anchor) - kPictureDragDeadZone ? -1
                                                                          : 0;
        };
        Scroll(direction(x, mAnchorX), direction(y, mAnchorY));
        mLastStepTime = now;
    }
    // Releasing the capture ends the chain, because nothing more is posted.
    if (manager && HasMouseCapture())
        manager->PostWinMsg(this, kVYRPictureViewScrollingMsg, 0, 0, 0);
}

bool cVYRWinPictureView::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const KWRect& place = GetDrawRect();
    const Sint32 width = Sint32(Sint64(place.right) - place.left);
    const Sint32 height = Sint32(Sint64(place.bottom) - place.top);
    // The fill is skipped when the picture's rectangle is at least as large as the draw area in
    // both directions, and whenever the background is flagged transparent. It has to come before
    // the picture, which is drawn over it.
    if (!GetBMPInterface()->GetFlag(kKWWinBMPFlagTransparentBackground) &&
        (!mpImage || Sint64(mDestination.right) - mDestination.left < width ||
         Sint64(mDestination.bottom) - mDestination.top < height))
    {
        context->SetColor(GetFillColorWord());
        context->FillRect({0, 0, width, height});
    }
    if (mpImage)
    {
        // At zoom 1 the same-size rectangles make this a plain copy; otherwise it stretches.
        const KWRect source{0, 0, Sint32(mpImage->GetWidth()), Sint32(mpImage->GetHeight())};
        context->DrawBitmap(mpImage.get(), source, mDestination);
    }
    return true;
}

bool VYRSaveImageFile(cIKWBitmap* image, Uint32 fileType, cIKWString& path, Uint32 quality,
                      cIKWString&)
{
    static const char* const kExtensions[] = {".jpg", ".png", ".jpg", ".gif", ".bmp"};
    const cPXString given(path);
    cPXString target(given);
    // Types past the table leave the path as given. The type is not passed to the writer, which
    // sees only the resulting path.
    if (fileType < std::size(kExtensions) && !target.EndsWith(kExtensions[fileType]))
        target.Append(kExtensions[fileType]);
    if (!target.IsEqual(given, true))
    {
        if (PXFileExists(given))
            PXDeleteFile(given);
        path.Copy(target);
    }
    // Saving gets its own object instead of the shared reader, so it does not depend on a view's
    // shutdown.
    cKWRefPtr<cIKWImageIO> writer;
    cIKWCOM* com = KWGetCOM();
    if (!image || !com || !com->GetClassObject(kKWImageIOCID, kKWImageIOIID, writer.AsPPVoid()) ||
        !writer)
        return false;
    return writer->WriteToPath(target, image, quality);
}
