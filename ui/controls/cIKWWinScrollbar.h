#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;
class cIKWWinSlider;

constexpr Uint32 kKWWinScrollbarCID = 0x61325a2e;
constexpr Uint32 kKWWinScrollbarIID = 0x61325a2d;

// A slider with a step arrow at each end; clicks beside the thumb page. Its value changes are
// reported as the slider's.
class cIKWWinScrollbar : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // The slider of the same object, without a reference.
    virtual cIKWWinSlider* GetSlider() = 0;
    virtual bool SetValue(Sint32 value) = 0;
    virtual Sint32 GetValue() = 0;
    // Line and page counts stay as they are.
    virtual bool SetRange(Sint32 minimum, Sint32 maximum) = 0;
    virtual bool GetRange(Sint32& minimum, Sint32& maximum) = 0;
    // 1 horizontal, 2 vertical, anything else kept as 0.
    virtual bool SetDirection(Sint32 direction) = 0;
    virtual Sint32 GetDirection() = 0;
    // False for 0.
    virtual bool SetPageSize(Sint32 size) = 0;
    virtual Uint32 GetPageSize() = 0;
    // False for 0.
    virtual bool SetLineSize(Sint32 size) = 0;
    virtual Uint32 GetLineSize() = 0;
    // 0 lines means one per unit of the range, 0 pages one page.
    virtual void SetLinePageCount(Uint32 lines, Uint32 pages) = 0;
    virtual void GetLinePageCount(Uint32& lines, Uint32& pages) = 0;
    // Twelve cells across: six for a horizontal bar, then six for a vertical one.
    virtual void SetImage(const KWRect* rect, cIKWBitmap* image, Uint32 reserved) = 0;
    // The cell and the image without a reference; false without an image.
    virtual bool GetImage(KWRect& cell, cIKWBitmap*& image, Uint32& reserved) = 0;
    // Minimum width and height, maximum width and height; false for an unknown direction.
    virtual bool GetSizeLimits(KWRect& out) = 0;
};
