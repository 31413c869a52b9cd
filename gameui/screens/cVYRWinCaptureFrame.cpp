/*
 * Draws a one-pixel outline with an open inside and lets the player move it by the inside or
 * resize it by its edges and corners. A press turns the point into a zone and captures the mouse;
 * each captured move then shifts the window or rewrites its area, until release or a change of
 * permissions ends the drag. The zone, the dragging flag and the last point carry the drag from
 * one handler to the next. The sizeable and movable permissions decide whether a drag may start
 * and, with the dragging flag, pick one of three outline colours.
 */
#include "gameui/screens/cVYRWinCaptureFrame.h"

#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

namespace
{

// Indexed by the zone from HitTestEdge, so the order must match the values of the kZone constants.
// Opposite edges share a cursor, as do diagonally opposite corners.
constexpr Uint32 kCaptureCursors[9] = {
    kVYRCaptureCursorMove,       kVYRCaptureCursorWestEast,   kVYRCaptureCursorWestEast,
    kVYRCaptureCursorNorthSouth, kVYRCaptureCursorNorthSouth, kVYRCaptureCursorNorthWest,
    kVYRCaptureCursorNorthEast,  kVYRCaptureCursorNorthEast,  kVYRCaptureCursorNorthWest,
};
constexpr Sint32 kCaptureTextInset = 8;

// Packs to 0xRRGGBB with the top byte clear: 200, 0, 0 gives 0xc80000. OnDraw adds the alpha.
Uint32 _CaptureRGB(Uint8 red, Uint8 green, Uint8 blue)
{
    return Uint32{red} << 16 | Uint32{green} << 8 | blue;
}

} // namespace

cVYRWinCaptureFrame::cVYRWinCaptureFrame() = default;

cVYRWinCaptureFrame::cVYRWinCaptureFrame(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

cVYRWinCaptureFrame::~cVYRWinCaptureFrame()
{
    // After an explicit Shutdown this call returns at once, because the window is no longer
    // initialized.
    Shutdown();
}

// Takes three RGB triples in the order normal, dragging, inactive. Colours set before Init survive
// it, since Init fills in only those still at kUnsetColor.
void cVYRWinCaptureFrame::SetColors(const Uint8 rgb[9])
{
    mNormalColor = _CaptureRGB(rgb[0], rgb[1], rgb[2]);
    mDraggingColor = _CaptureRGB(rgb[3], rgb[4], rgb[5]);
    mInactiveColor = _CaptureRGB(rgb[6], rgb[7], rgb[8]);
}

// A font set before Init keeps Init from creating its own. Shutdown drops whichever font is held.
void cVYRWinCaptureFrame::SetSizeFont(cIKWFont* font)
{
    mpSizeFont = font;
}

bool cVYRWinCaptureFrame::Init()
{
    if (IsInitialized())
        return true;
    // The inside shows what lies beneath.
    if (GetFlag(kKWWinFlagPixelBuffer))
    {
        SetFlag(kKWWinFlagPixelBufferTransparent, true);
        SetFlag(kKWWinFlagPixelBufferErase, true);
    }
    KWWin::Init();
    if (mNormalColor == kUnsetColor)
        mNormalColor = _CaptureRGB(0, 0, 0);
    if (mDraggingColor == kUnsetColor)
        mDraggingColor = _CaptureRGB(255, 255, 255);
    if (mInactiveColor == kUnsetColor)
        mInactiveColor = _CaptureRGB(200, 0, 0);
    if (!mpSizeFont)
    {
        // Without the font service the font stays null, and OnDraw then leaves out the size text.
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
            mpSizeFont.Attach(fonts->CreateFont(cPXString("Arial MT"), 0, 14, 0, true));
    }
    _ShowCursor(mbMovable ? kVYRCaptureCursorMove : 0);
    // Zero makes the first hover with a non-zero cursor id install that cursor, whatever is
    // showing now.
    mHoverCursor = 0;
    return true;
}

bool cVYRWinCaptureFrame::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpSizeFont.Reset();
    KWWin::Shutdown();
    return true;
}

// Zone and cursor are filled in even when the result is false; OnMouseMove relies on that for
// hovering. The result says whether a drag may start there: an edge needs mbSizeable, the inside
// needs mbMovable as well.
bool cVYRWinCaptureFrame::HitTestEdge(Sint32 x, Sint32 y, Uint32& zone, Uint32& cursorId)
{
    // 64-bit sizes keep the tolerance sums below from overflowing.
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const bool nearLeft = -kEdgeTolerance <= x && x <= kEdgeTolerance;
    const bool nearTop = -kEdgeTolerance <= y && y <= kEdgeTolerance;
    const bool nearRight = width - kEdgeTolerance <= x && x <= width + kEdgeTolerance;
    const bool nearBottom = height - kEdgeTolerance <= y && y <= height + kEdgeTolerance;
    // Left wins over right and top over bottom on a frame narrower than the tolerance.
    if (nearLeft)
        zone = nearTop ? kZoneTopLeft : nearBottom ? kZoneBottomLeft : kZoneLeft;
    else if (nearRight)
        zone = nearTop ? kZoneTopRight : nearBottom ? kZoneBottomRight : kZoneRight;
    else if (nearTop)
        zone = kZoneTop;
    else if (nearBottom)
        zone = kZoneBottom;
    else
        zone = kZoneInside;
    cursorId = kCaptureCursors[zone];
    return mbSizeable && (zone != kZoneInside || mbMovable);
}

// Id 0, or a missing window or cursor manager, sets a null cursor.
void cVYRWinCaptureFrame::_ShowCursor(Uint32 cursorId)
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    SetCursor(cursorId != 0 && cursors ? cursors->FindCursor(cursorId) : nullptr, true);
}

bool cVYRWinCaptureFrame::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    Uint32 zone = 0, cursor = 0;
    if (HitTestEdge(x, y, zone, cursor))
    {
        mDragZone = zone;
        mbDragging = true;
        CaptureMouse();
        mLastX = x;
        mLastY = y;
        Invalidate();
    }
    return true;
}

bool cVYRWinCaptureFrame::OnMouseUpL(Sint32, Sint32, Uint32)
{
    // Tests the capture rather than mbDragging; a drag whose capture was lost is cleaned up by the
    // next OnMouseMove.
    if (HasMouseCapture())
    {
        mbDragging = false;
        mDragZone = kZoneInside;
        ReleaseMouseCapture();
        Invalidate();
    }
    return true;
}

bool cVYRWinCaptureFrame::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!HasMouseCapture())
    {
        Uint32 zone = 0, cursor = 0;
        HitTestEdge(x, y, zone, cursor);
        if (cursor != mHoverCursor)
        {
            mHoverCursor = cursor;
            _ShowCursor(cursor);
        }
        // The capture went elsewhere in the middle of a drag.
        if (mbDragging)
        {
            mbDragging = false;
            Invalidate();
        }
        return true;
    }
    // The mouse point is relative to the window, so adding the current left and top puts it in the
    // area's coordinates: with left at 100, an x of -3 gives 97. The area must be read afresh on
    // each move, because resizing from the left or top shifts that origin.
    KWRect area;
    GetArea(area);
    const Sint32 pointX = static_cast<Sint32>(Sint64(area.left) + x);
    const Sint32 pointY = static_cast<Sint32>(Sint64(area.top) + y);
    switch (mDragZone)
    {
        case kZoneInside:
            // Pressed at x 20 and moved to 25, the window shifts by 5 and the pointer is at 20
            // again, so mLastX and mLastY must not be updated here.
            if (mbDragging)
                MoveBy(x - mLastX, y - mLastY);
            // The window moved with the mouse: the point it holds stays the same.
            return true;
        case kZoneLeft:
            area.left = pointX;
            break;
        case kZoneRight:
            area.right = pointX;
            break;
        case kZoneTop:
            area.top = pointY;
            break;
        case kZoneBottom:
            area.bottom = pointY;
            break;
        case kZoneTopLeft:
            area.left = pointX;
            area.top = pointY;
            break;
        case kZoneTopRight:
            area.right = pointX;
            area.top = pointY;
            break;
        case kZoneBottomLeft:
            area.left = pointX;
            area.bottom = pointY;
            break;
        // Only the bottom right corner is left for this case.
        default:
            area.right = pointX;
            area.bottom = pointY;
            break;
    }
    // Never smaller than 8 x 8: the left and top edges give way.
    if (Sint64(area.right) - kMinimumSize < area.left)
        area.left = static_cast<Sint32>(Sint64(area.right) - kMinimumSize);
    // Pulling the bottom edge too far up therefore pushes the window: with top at 100 and bottom
    // dragged to 104, top becomes 96.
    if (Sint64(area.bottom) - kMinimumSize < area.top)
        area.top = static_cast<Sint32>(Sint64(area.bottom) - kMinimumSize);
    // Moves that leave the area unchanged, such as pulling the left edge further in at minimum
    // width, cause no resize or redraw.
    KWRect current;
    GetArea(current);
    if (area.left != current.left || area.top != current.top || area.right != current.right ||
        area.bottom != current.bottom)
    {
        SetAreaRect(area);
        Invalidate();
    }
    mLastX = x;
    mLastY = y;
    return true;
}

// Ends a running drag even if the new permissions would still allow it.
void cVYRWinCaptureFrame::SetInteraction(bool sizeable, bool movable)
{
    mbSizeable = sizeable;
    mbMovable = movable;
    if (HasMouseCapture())
        _EndDrag();
}

void cVYRWinCaptureFrame::_EndDrag()
{
    mbDragging = false;
    mDragZone = kZoneInside;
    ReleaseMouseCapture();
    // The cursor is cleared next, so the remembered one must be too, or hovering over the same
    // zone would not bring it back.
    mHoverCursor = 0;
    _ShowCursor(0);
    Invalidate();
}

// Dragging takes precedence; the inactive colour shows only when both permissions are off.
Uint32 cVYRWinCaptureFrame::GetOutlineColor() const
{
    if (mbDragging)
        return mDraggingColor;
    return mbSizeable || mbMovable ? mNormalColor : mInactiveColor;
}

// Gives the size inside the outline, which takes one pixel on each side: a 202 x 152 window reads
// "200 x 150". Sizes below 2 read as 0.
void cVYRWinCaptureFrame::FormatSizeText(cIKWString& out)
{
    const Sint64 width = Sint64(GetWidth()) - 2;
    const Sint64 height = Sint64(GetHeight()) - 2;
    cPXString text;
    text.Sprintf("%u x %u", static_cast<unsigned>(width > 0 ? width : 0),
                 static_cast<unsigned>(height > 0 ? height : 0));
    out.Copy(text);
}

bool cVYRWinCaptureFrame::OnDraw()
{
    const Uint32 color = 0xff000000 | GetOutlineColor();
    const KWRect r = GetDrawRect();
    const Sint32 width = static_cast<Sint32>(Sint64(r.right) - r.left);
    const Sint32 height = static_cast<Sint32>(Sint64(r.bottom) - r.top);
    cIKW2DDrawContext* context = GetDrawContext();
    if (context && width > 0 && height > 0)
    {
        context->SetColor(color);
        // Each strip is left, top, right, bottom with the far edge excluded: at width 100 the
        // right strip spans 99 to 100.
        context->FillRect({0, 0, 1, height});
        context->FillRect({0, 0, width, 1});
        context->FillRect({width - 1, 0, width, height});
        context->FillRect({0, height - 1, width, height});
    }
    cIKWBitmap* surface = GetDrawSurface();
    if (mbDragging && mpSizeFont && surface)
    {
        cPXString text;
        FormatSizeText(text);
        if (context)
        {
            // The font draws straight to the surface, so the context's pending work is flushed
            // first and the drawing is bracketed by BeginExternal and EndExternal.
            context->Flush();
            context->BeginExternal();
        }
        mpSizeFont->BeginDraw(surface);
        // Surface positions start from the draw rectangle's corner, unlike the outline strips,
        // which start at 0.
        mpSizeFont->DrawText(surface, r.left + kCaptureTextInset, r.top + kCaptureTextInset,
                             text.ToChar(), text.Strlen(), MapColorValue(color), 0x8000000, nullptr,
                             nullptr);
        mpSizeFont->EndDraw(surface);
        if (context)
            context->EndExternal();
    }
    return true;
}
