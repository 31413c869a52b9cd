#pragma once

#include "util/cIKWUnknown.h"

class cIKWWin;

constexpr Uint32 kKWWinTextCID = 0x00000592;
constexpr Uint32 kKWWinTextIID = 0x212cdc1f;

// Text flags.
constexpr Uint32 kKWWinTextFlagNotify = 0x1;
constexpr Uint32 kKWWinTextFlagWrapped = 0x2;
constexpr Uint32 kKWWinTextFlagOpaque = 0x4;

// The static text control's own interface. Declared with the operations called so far, in its
// slot order; the control itself comes with the controls.
class cIKWWinText : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Sizes the window to its text plus twice the gutters.
    virtual bool AutoFit(bool keepWidth, bool splitAtLineFeeds) = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    virtual bool SetFlag(Uint32 mask, bool on) = 0;
    // Colour 0 is the text's, 1 the background's, as display colour values.
    virtual void SetColorNative(Uint32 index, Uint32 native) = 0;
    // False for another index and for a colour never set.
    virtual bool GetColorNative(Uint32 index, Uint32& native) = 0;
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
};
