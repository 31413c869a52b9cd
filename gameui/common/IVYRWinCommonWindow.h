#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWString;
class KWWin;

constexpr Uint32 kVYRWinCommonWindowIID = 0xc9b432cf;

// The speech balloon as avatars, the city view and the menus drive it: a skinned body with an
// icon, a title, a meter row and a text, whose tail points at an anchor.
class IVYRWinCommonWindow : public cIKWUnknown
{
public:
    // No reference added.
    virtual KWWin* GetWindow() = 0;
    // A skin of 5 x 5 equal cells; a negative margin takes the default (8 across, 3 down).
    virtual void SetSkin(cIKWBitmap* skin, Sint32 marginX, Sint32 marginY) = 0;
    virtual cIKWBitmap* GetSkin() const = 0;
    virtual void SetTitle(const cIKWString& text) = 0;
    virtual const cIKWString& GetTitle() const = 0;
    virtual void SetText(const cIKWString& text) = 0;
    virtual const cIKWString& GetText() const = 0;
    // Font styles of the window builder; a style it does not know leaves that text undrawn.
    virtual void SetTitleFont(Uint32 styleId) = 0;
    virtual void SetTextFont(Uint32 styleId) = 0;
    virtual void SetIcon(cIKWBitmap* icon) = 0;
    virtual cIKWBitmap* GetIcon() const = 0;
    // A picture whose upper half is the full icon and lower half the empty one, shown count
    // times; the fraction is kept to 0 .. 1.
    virtual void SetMeter(cIKWBitmap* image, Uint32 count, Float32 fraction) = 0;
    virtual void SetAnchor(const KWPoint& anchor) = 0;
    virtual const KWPoint& GetAnchor() const = 0;
    // Per side the distance from the anchor to the body: left, top (above), right, bottom.
    virtual void SetAnchorGap(const KWRect& gap) = 0;
    virtual const KWRect& GetAnchorGap() const = 0;
    // The area the body stays in, in the parent's coordinates.
    virtual void SetBounds(const KWRect& bounds) = 0;
    virtual const KWRect& GetBounds() const = 0;
};

// Two points are equal when both coordinates are.
inline bool VYRComparePoints(const KWPoint& a, const KWPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// The rectangle moved by the point.
inline KWRect VYROffsetRect(const KWRect& r, const KWPoint& by)
{
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}
