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
// The arrow cells come from the stored image rectangle rather than the whole image.
constexpr Uint32 kKWWinSpinnerStyleImageRect = 0x8000;

// The message type the spinner sends its notify target when its value changes: word 1 the
// spinner's id, word 2 the new value.
constexpr Uint32 kKWWinSpinnerValueNotification = 0x682876c9;

// An up and down arrow that step an integer within a range, beside an optional number field.
class cIKWWinSpinner : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // 0 no number shown, 1 left, 2 right; false for another value.
    virtual bool SetDigits(Sint32 placement) = 0;
    virtual bool GetDigits(Sint32& placement) = 0;
    virtual bool SetStyleFlag(Uint32 mask, bool on) = 0;
    // True when any bit of the mask is set.
    virtual bool GetStyleFlag(Uint32 mask) = 0;
    virtual Sint32 GetValue() = 0;
    // Clamped to the range; the change is reported.
    virtual bool SetValue(Sint32 value) = 0;
    // Kept as given: neither ordered nor applied to the value.
    virtual bool SetRange(Sint32 lowest, Sint32 highest) = 0;
    virtual bool GetRange(Sint32& lowest, Sint32& highest) = 0;
    virtual bool SetStepSize(Sint32 step) = 0;
    virtual bool GetStepSize(Sint32& step) = 0;
    // Four arrow frames across and two down, over the rectangle or the whole image.
    virtual bool SetImage(cIKWBitmap* image, const KWRect* rect) = 0;
    // Another image with the rectangle choice kept.
    virtual bool ReplaceImage(cIKWBitmap* image) = 0;
    // Without a reference.
    virtual bool GetImage(cIKWBitmap*& image) = 0;
    virtual bool SetImageRect(const KWRect& rect) = 0;
    virtual bool GetImageRect(KWRect& rect) = 0;
    virtual bool SetFontStyle(cIKWFont* font) = 0;
    // The builder's style of that id, once the spinner is initialised.
    virtual bool SetFontStyleID(Uint32 id) = 0;
    virtual bool GetFontStyleID(Uint32& id) = 0;
    // States 0 normal, 1 hilited, 2 disabled. Raw colours are 0xFFRRGGBB words, the others
    // display colour values; false for another state and, when read, for a colour never set.
    virtual bool SetFontColorRaw(Uint32 state, Uint32 color) = 0;
    virtual bool SetFontColor(Uint32 state, Uint32 color) = 0;
    virtual bool GetFontColorRaw(Uint32 state, Uint32& color) = 0;
    virtual bool GetFontColor(Uint32 state, Uint32& color) = 0;
    virtual bool ResetFontColor(Uint32 state) = 0;
    // 0 left, 1 centre, 2 right; false for another value.
    virtual bool SetAlign(Sint32 align) = 0;
    virtual bool GetAlign(Sint32& align) = 0;
    // Each kept as its low byte.
    virtual bool SetGutters(Sint32 x, Sint32 y) = 0;
    virtual bool GetGutters(Uint8& x, Uint8& y) = 0;
    // Display colour values of the left, top, right and bottom lines.
    virtual bool SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) = 0;
    virtual bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
    // Lines 0 to 3 as 0xFFRRGGBB words; false for another index.
    virtual bool SetOutlineColorRaw(Uint32 index, const Uint32* color) = 0;
    virtual bool GetOutlineColorRaw(Uint32 index, Uint32& color) = 0;
};
