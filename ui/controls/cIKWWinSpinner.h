#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWWin;

constexpr Uint32 kKWWinSpinnerCID = 0x612ce0c4;
constexpr Uint32 kKWWinSpinnerIID = 0x612ce0c3;

// Style flags. Digit grouping and the currency form exclude each other.
constexpr Uint32 kKWWinSpinnerStyleOutline = 0x1;
constexpr Uint32 kKWWinSpinnerStyleFill = 0x2;
constexpr Uint32 kKWWinSpinnerStyleAutoNumber = 0x1000;
constexpr Uint32 kKWWinSpinnerStyleComma = 0x2000;
constexpr Uint32 kKWWinSpinnerStyleCurrency = 0x4000;

// What the spinner sends its notify target when its value changes.
constexpr Uint32 kKWWinSpinnerValueNotification = 0x682876c9;

// The spinner control's own interface. Declared with the operations called so far, in its slot
// order; the control itself comes with the controls.
class cIKWWinSpinner : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // 0 no number shown, 1 left, 2 right; false for another value.
    virtual bool SetDigitsPlacement(Uint32 placement) = 0;
    virtual bool GetDigitsPlacement(Uint32& placement) = 0;
    virtual void SetStyleFlag(Uint32 mask, bool on) = 0;
    // True when any bit of the mask is set.
    virtual bool HasStyleFlag(Uint32 mask) = 0;
    virtual Sint32 GetValue() = 0;
    // Clamped to the range.
    virtual void SetValue(Sint32 value) = 0;
    virtual void SetRange(Sint32 lowest, Sint32 highest) = 0;
    virtual bool GetRange(Sint32& lowest, Sint32& highest) = 0;
    virtual void SetStep(Sint32 step) = 0;
    virtual bool GetStep(Sint32& step) = 0;
    // Four arrow frames across and two down, over the rectangle or the whole image.
    virtual void SetImage(cIKWBitmap* image, const KWRect* rect) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // 0 normal, 1 hilited, 2 disabled, as display colour values.
    virtual void SetTextColor(Uint32 index, Uint32 color) = 0;
    // False while the colour was never set.
    virtual bool GetTextColor(Uint32 index, Uint32& color) = 0;
    // 0 left, 1 centre, 2 right; false for another value.
    virtual bool SetAlign(Uint32 align) = 0;
    virtual bool GetAlign(Uint32& align) = 0;
    virtual void SetGutters(Uint8 x, Uint8 y) = 0;
    virtual bool GetGutters(Uint8& x, Uint8& y) = 0;
    virtual void SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) = 0;
    virtual bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
};
