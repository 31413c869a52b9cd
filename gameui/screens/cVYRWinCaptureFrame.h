#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWFont;

// The cursors the frame shows over its inside, its sides and its corners.
constexpr Uint32 kVYRCaptureCursorMove = 17;
constexpr Uint32 kVYRCaptureCursorWestEast = 0xc8024b17;
constexpr Uint32 kVYRCaptureCursorNorthSouth = 0xe8024b13;
constexpr Uint32 kVYRCaptureCursorNorthWest = 0x68024b0e;
constexpr Uint32 kVYRCaptureCursorNorthEast = 0x88024b02;

// The outline the animation recorder lays over the city to mark what it records: its inside is
// dragged to move it, its edges and corners to size it, and while a drag runs it shows its inner
// size. Only the one-pixel outline is drawn.
class cVYRWinCaptureFrame : public KWWin
{
public:
    // What a point of the frame drags.
    enum eZone : Uint32
    {
        kZoneInside = 0,
        kZoneLeft,
        kZoneRight,
        kZoneTop,
        kZoneBottom,
        kZoneTopLeft,
        kZoneTopRight,
        kZoneBottomLeft,
        kZoneBottomRight,
    };
    // How far outside or inside an edge a press still takes it.
    static constexpr Sint32 kEdgeTolerance = 4;
    static constexpr Sint32 kMinimumSize = 8;

    cVYRWinCaptureFrame();
    cVYRWinCaptureFrame(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The normal, the dragging and the inactive colour, red, green and blue each.
    void SetColors(const Uint8 rgb[9]);
    // A drag under way ends when the frame stops being sizeable or movable.
    void SetInteraction(bool sizeable, bool movable);
    // At a point of the frame's own coordinates; true when a press there starts a drag.
    bool HitTestEdge(Sint32 x, Sint32 y, Uint32& zone, Uint32& cursorId);

    bool IsDragging() const { return mbDragging; }
    Uint32 GetDragZone() const { return mDragZone; }
    Uint32 GetHoverCursor() const { return mHoverCursor; }
    // The colour the outline is drawn in now, 0xRRGGBB.
    Uint32 GetOutlineColor() const;
    // The text shown while dragging: the inner size.
    void FormatSizeText(cIKWString& out);
    void SetSizeFont(cIKWFont* font);

protected:
    ~cVYRWinCaptureFrame() override;

private:
    void _ShowCursor(Uint32 cursorId);
    void _EndDrag();

    static constexpr Uint32 kUnsetColor = static_cast<Uint32>(-255);
    bool mbSizeable = true;
    bool mbMovable = true;
    bool mbDragging = false;
    Uint32 mDragZone = kZoneInside;
    Uint32 mNormalColor = kUnsetColor;
    Uint32 mDraggingColor = kUnsetColor;
    Uint32 mInactiveColor = kUnsetColor;
    Uint32 mHoverCursor = 0;
    Sint32 mLastX = 0;
    Sint32 mLastY = 0;
    cKWRefPtr<cIKWFont> mpSizeFont;
};
