#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class KWWin;
class cIKWBitmap;

constexpr Uint32 kVYRWinButtonMenuFrameIID = 0x8a25ce2c;

// The frame of a button menu: a pointer at the menu's object and a column of scroll arrows.
class IVYRWinButtonMenuFrame : public cIKWUnknown
{
public:
    virtual KWWin* GetWindow() = 0;
    // The picture's pointer (d x e), arrow cells (a x b), the column's overlap of the pointer
    // (f) and the offsets from the pointed-at point to the left edge and the pointer's top.
    virtual void SetFrameSkin(cIKWBitmap* image, Sint32 a, Sint32 b, Sint32 d, Sint32 e, Sint32 f,
                              Sint32 g, Sint32 hy) = 0;
    virtual void LayoutAround(Sint32 menuWidth, Sint32 menuHeight, Sint32 x, Sint32 y, Sint32 minY,
                              Sint32 maxY) = 0;
    virtual void GetContentRect(KWRect& out) = 0;
    virtual void SetArrowsEnabled(bool up, bool down) = 0;

protected:
    virtual ~IVYRWinButtonMenuFrame() = default;
};
