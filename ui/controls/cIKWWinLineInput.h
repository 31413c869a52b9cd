#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWWin;

constexpr Uint32 kKWWinLineInputCID = 0x21335c5a;
constexpr Uint32 kKWWinLineInputIID = 0x21335c59;

// Frame styles.
constexpr Uint32 kKWWinLineInputFrameNormal = 1;
constexpr Uint32 kKWWinLineInputFrameOutline3D = 2;
constexpr Uint32 kKWWinLineInputFrameOutline3DEx = 3;

// The single-line input control's own interface. Declared with the operations called so far, in
// its slot order; the control itself comes with the controls.
class cIKWWinLineInput : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited, as display colour values; false for another state.
    virtual bool SetTextColor(Uint32 state, Uint32 color) = 0;
    // False while the state's colour was never set.
    virtual bool GetTextColor(Uint32 state, Uint32& color) = 0;
    virtual void SetFilled(bool on) = 0;
    virtual bool IsFilled() = 0;
    virtual void SetFrameStyle(Uint32 style) = 0;
    virtual bool GetFrameStyle(Uint32& style) = 0;
    // 0 outer left-top, 1 outer right-bottom, 2 inner left-top, 3 inner right-bottom; false for
    // another index.
    virtual bool SetFrameColor(Uint32 index, Uint32 color) = 0;
    virtual bool GetFrameColor(Uint32 index, Uint32& color) = 0;
    virtual void SetFillColorHilite(Uint32 color) = 0;
    virtual bool GetFillColorHilite(Uint32& color) = 0;
    // Kept within 0..1.
    virtual void SetFillAlphaHilite(float alpha) = 0;
    virtual bool GetFillAlphaHilite(float& alpha) = 0;
    // Clamped to the text; the selection collapses to the caret.
    virtual void SetCaretPos(Uint32 position) = 0;
    virtual bool GetCaretPos(Uint32& position) = 0;
    virtual bool IsEditable() = 0;
    virtual void SetEditable(bool on) = 0;
    virtual void SetCharLimit(Uint32 count) = 0;
    virtual bool GetCharLimit(Uint32& count) = 0;
    // Clamped to the text; the caret goes to the end of the selection.
    virtual void SetSelection(Uint32 start, Uint32 length) = 0;
    virtual bool GetSelection(Uint32& start, Uint32& length) = 0;
    virtual void SetGutters(Sint8 left, Sint8 top, Sint8 right, Sint8 bottom) = 0;
    virtual bool GetGutters(Sint8& left, Sint8& top, Sint8& right, Sint8& bottom) = 0;
};
