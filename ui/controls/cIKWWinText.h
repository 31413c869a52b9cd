#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinTextCID = 0x00000592;
constexpr Uint32 kKWWinTextIID = 0x212cdc1f;

// Text flags.
constexpr Uint32 kKWWinTextFlagNotify = 0x1;
constexpr Uint32 kKWWinTextFlagWrapped = 0x2;
constexpr Uint32 kKWWinTextFlagOpaque = 0x4;
constexpr Uint32 kKWWinTextFlagOutline = 0x8;
// Both colours are the font's own, which then draws with them.
constexpr Uint32 kKWWinTextFlagFontColors = 0x10000000;

// A colour of the text never set.
constexpr Uint32 kKWColorUnset = 0xdeadbeef;

// The static text control's own interface, in its slot order. Colours 0 (text) and 1
// (background) are kept as 0xAARRGGBB; the native forms are display colour values.
class cIKWWinText : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual void SetCaption(const cIKWString& text) = 0;
    // Sizes the window to its text plus twice the gutters.
    virtual bool AutoFit(bool keepWidth, bool splitAtLineFeeds) = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    virtual bool SetFlag(Uint32 mask, bool on) = 0;
    // False for an index other than 0 and 1.
    virtual bool SetColor(Uint32 index, Uint32 argb) = 0;
    virtual void SetColorNative(Uint32 index, Uint32 native) = 0;
    virtual void SetTextColorNative(Uint32 native) = 0;
    // False for another index and for a colour never set.
    virtual bool GetColor(Uint32 index, Uint32& argb) = 0;
    virtual bool GetColorNative(Uint32 index, Uint32& native) = 0;
    virtual bool GetTextColorNative(Uint32& native) = 0;
    // Back to the font's colour; false without a font or for another index.
    virtual bool ResetColor(Uint32 index) = 0;
    virtual bool ResetTextColor() = 0;
    virtual void SetOpaque(bool on) = 0;
    virtual bool IsOpaque() = 0;
    // Kept with a reference; unset colours take the font's.
    virtual void SetFontStyle(cIKWFont* font) = 0;
    // The window builder's font under the id; 0 stands for the default font.
    virtual bool SetFont(Uint32 fontId) = 0;
    // False while no font id is set.
    virtual bool GetFont(Uint32& fontId) = 0;
    // 0 to 8, left-top to right-bottom; a larger value is refused.
    virtual bool SetAlignment(Uint32 alignment) = 0;
    virtual bool GetAlignment(Uint32& alignment) = 0;
    virtual void SetGutters(Sint8 x, Sint8 y) = 0;
    virtual void GetGutters(Sint8& x, Sint8& y) = 0;
    virtual void SetTextOffsets(Sint8 x, Sint8 y) = 0;
    virtual void GetTextOffsets(Sint8& x, Sint8& y) = 0;
    // A one-pixel frame in the colour, given to the frame drawing as it is.
    virtual void SetOutline(bool on, Uint32 color) = 0;
    virtual void GetOutline(bool& on, Uint32& color) = 0;
};
