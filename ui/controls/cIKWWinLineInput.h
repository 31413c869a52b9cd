#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinLineInputCID = 0x21335c5a;
constexpr Uint32 kKWWinLineInputIID = 0x21335c59;

// Notification codes, in word 1 of type 3 messages to the notify target.
constexpr Uint32 kKWLineInputReturn = 0xa8711130;
constexpr Uint32 kKWLineInputChanged = 0xa871112f;

// Outline styles.
constexpr Sint32 kKWWinLineInputStyleNone = 0;
constexpr Sint32 kKWWinLineInputStyleNormal = 1;
constexpr Sint32 kKWWinLineInputStyleOutline3D = 2;
constexpr Sint32 kKWWinLineInputStyleOutline3DEx = 3;

// Font colour states.
constexpr Sint32 kKWWinLineInputFontNormal = 0;
constexpr Sint32 kKWWinLineInputFontDisabled = 1;
constexpr Sint32 kKWWinLineInputFontHilited = 2;

// Sound events: a control character refused, the character limit reached.
constexpr Sint32 kKWWinLineInputSoundRefused = 0;
constexpr Sint32 kKWWinLineInputSoundFull = 1;

// The single-line input's own interface. Positions are byte indices into the text.
class cIKWWinLineInput : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool SetFontStyle(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited, as native pixel values; false for another state.
    virtual bool SetFontColor(Sint32 state, Uint32 pixel) = 0;
    virtual bool SetNormalFontColor(Uint32 pixel) = 0;
    // False while the state's colour is not set.
    virtual bool GetFontColor(Sint32 state, Uint32& out) = 0;
    virtual void ResetFontColor(Sint32 state) = 0;
    virtual void SetFilled(bool on) = 0;
    virtual bool IsFilled() = 0;
    virtual bool SetStyle(Sint32 style) = 0;
    virtual void GetStyle(Sint32& out) = 0;
    virtual void SetFirstOutlineColor(Uint32 pixel) = 0;
    // 0 outer left-top, 1 outer right-bottom, 2 inner left-top, 3 inner right-bottom; false for
    // another index.
    virtual bool SetOutlineColor(Sint32 index, Uint32 pixel) = 0;
    virtual bool GetOutlineColor(Sint32 index, Uint32& out) = 0;
    // On gives the plain frame, off none.
    virtual void SetOutlineNormal(bool on) = 0;
    virtual bool SetHiliteFillColor(Uint32 pixel) = 0;
    virtual bool GetHiliteFillColor(Uint32& out) = 0;
    // Kept within 0..1; only 1 draws the highlight box.
    virtual bool SetHiliteFillAlpha(float alpha) = 0;
    virtual bool GetHiliteFillAlpha(float& out) = 0;
    // The length.
    virtual Uint32 GetText(cIKWString& out) = 0;
    virtual bool SetTextC(const char* text) = 0;
    // Cut to the character limit; caret, selection and scrolling go back to the start.
    virtual bool SetText(const cIKWString* text) = 0;
    virtual bool SetTextAlias(const cIKWString* text) = 0;
    // Clamped to the text; the selection collapses to the caret.
    virtual bool SetCaretPos(Uint32 position) = 0;
    virtual bool GetCaretPos(Uint32& out) = 0;
    virtual bool IsEditable() = 0;
    virtual bool SetEditable(bool on) = 0;
    // 0xffffffff for no limit; a longer text stays.
    virtual bool SetCharLimit(Uint32 count) = 0;
    virtual bool GetCharLimit(Uint32& out) = 0;
    // Clamped to the text; the caret goes to the end of the selection.
    virtual bool SetSelection(Uint32 start, Uint32 length) = 0;
    // The length is negative for a selection made leftward.
    virtual bool GetSelection(Uint32& start, Sint32& length) = 0;
    // Each kept as a signed byte.
    virtual bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    virtual bool GetGutters(Sint8& left, Sint8& top, Sint8& right, Sint8& bottom) = 0;
    // Minimum width and height, then maximum width and height.
    virtual bool GetSizeLimits(KWRect& out) = 0;
    // Events 0, 1 and 2; 0 plays nothing.
    virtual bool SetSound(Sint32 event, Uint32 soundId) = 0;
    virtual bool PlaySound(Sint32 event) = 0;
};
