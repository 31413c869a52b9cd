#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;

constexpr Uint32 kKWWinSliderCID = 0x21325208;
constexpr Uint32 kKWWinSliderIID = 0x21325207;

// Notification codes (word 2 the slider's id): the value changed; the button went up after a drag.
constexpr Uint32 kKWSliderChanged = 0x887113a3;
constexpr Uint32 kKWSliderReleased = 0x887113a4;

constexpr Sint32 kKWSliderHorizontal = 1;
constexpr Sint32 kKWSliderVertical = 2;

// A thumb on a track showing an integer value within a range.
class cIKWWinSlider : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual Sint32 GetValue() = 0;
    // False when the value is already the current one (compared before clamping) and while a
    // change is being reported.
    virtual bool SetValue(Sint32 value) = 0;
    // A change of the range keeps the thumb where it is, so the value moves with it.
    virtual void SetMinValue(Sint32 value) = 0;
    virtual Sint32 GetMinValue() = 0;
    virtual void SetMaxValue(Sint32 value) = 0;
    virtual Sint32 GetMaxValue() = 0;
    // 1 horizontal, 2 vertical; taken up by the next area change or initialisation.
    virtual void SetDirection(Sint32 direction) = 0;
    virtual void GetDirection(Sint32& direction) = 0;
    // A strip of four cells: start cap, track, end cap, thumb. Over the rectangle or the whole
    // image. False for a direction other than 1 or 2.
    virtual bool SetImage(cIKWBitmap* image, const KWRect* rect) = 0;
    // The image without a reference, and its first cell.
    virtual bool GetImage(cIKWBitmap*& image, KWRect& cell) = 0;
};
