/*
 * Declares a window control that is both a KWWin and the object behind the cIKWWinLineInput
 * interface. The window overrides take drawing, keys, focus and mouse input, while the interface
 * overrides set and read the text, colours, gutters and sounds. Both sides work on the same
 * private members: the byte string, the caret, the selection and the settings. Several of the
 * interface calls are shorthands that forward to a more general one with a fixed index, state or
 * style.
 */
#pragma once

#include "ui/controls/cIKWWinLineInput.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

// A forward declaration is enough here because the header only passes cIKWFont by pointer and
// holds it in a cKWRefPtr; code that calls into the font needs its full header.
class cIKWFont;

// The one-line text field: a byte string between gutters with a caret, a selection and a
// character limit, scrolled sideways to keep the caret in view. Return and every change of the
// text go to the notify target; a read-only one inside a combo box passes its clicks on.
class KWWinLineInput : public KWWin, public cIKWWinLineInput
{
public:
    // As its interface, editable, with a count of 0.
    static cIKWUnknown* Create();
    explicit KWWinLineInput(bool editable);
    KWWinLineInput(cIKWWinMgr* manager, cKWKeyboardState* context, bool editable);

    // The window
    bool QueryInterface(Uint32 iid, void** out) override;
    // Both reference calls go to the count in KWWin, so references taken through the window and
    // through the interface are balanced against the same number.
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    bool OnDraw() override;
    bool OnChar(Uint8 ch) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnFocusGained(cIKWWin* previous) override;
    bool OnFocusLost(cIKWWin* next) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The interface
    cIKWWin* GetWindow() override { return this; }
    bool SetFontStyle(cIKWFont* font) override;
    bool SetFontColor(Sint32 state, Uint32 pixel) override;
    // The normal colour is state 0, so this is the same call as SetFontColor(0, pixel).
    bool SetNormalFontColor(Uint32 pixel) override { return SetFontColor(0, pixel); }
    bool GetFontColor(Sint32 state, Uint32& out) override;
    void ResetFontColor(Sint32 state) override;
    void SetFilled(bool on) override;
    bool IsFilled() override { return mFilled != 0; }
    bool SetStyle(Sint32 style) override;
    void GetStyle(Sint32& out) override { out = mStyle; }
    void SetFirstOutlineColor(Uint32 pixel) override { SetOutlineColor(0, pixel); }
    bool SetOutlineColor(Sint32 index, Uint32 pixel) override;
    bool GetOutlineColor(Sint32 index, Uint32& out) override;
    // On becomes style 1 and off becomes style 0, so this goes through the same setting as
    // SetStyle and does not keep a flag of its own.
    void SetOutlineNormal(bool on) override { SetStyle(on ? 1 : 0); }
    bool SetHiliteFillColor(Uint32 pixel) override;
    bool GetHiliteFillColor(Uint32& out) override;
    bool SetHiliteFillAlpha(float alpha) override;
    bool GetHiliteFillAlpha(float& out) override;
    Uint32 GetText(cIKWString& out) override;
    bool SetTextC(const char* text) override;
    bool SetText(const cIKWString* text) override;
    bool SetTextAlias(const cIKWString* text) override { return SetText(text); }
    bool SetCaretPos(Uint32 position) override;
    bool GetCaretPos(Uint32& out) override;
    bool IsEditable() override { return mEditable != 0; }
    bool SetEditable(bool on) override;
    bool SetCharLimit(Uint32 count) override;
    bool GetCharLimit(Uint32& out) override;
    bool SetSelection(Uint32 start, Uint32 length) override;
    bool GetSelection(Uint32& start, Sint32& length) override;
    bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool GetGutters(Sint8& left, Sint8& top, Sint8& right, Sint8& bottom) override;
    bool GetSizeLimits(KWRect& out) override;
    bool SetSound(Sint32 event, Uint32 soundId) override;
    bool PlaySound(Sint32 event) override;

    // What the tests read.
    Uint32 GetFirstVisible() const { return mFirstVisible; }
    Sint32 GetLineHeight() const { return mLineHeight; }

protected:
    // Protected, so outside code can neither delete the control nor place it on the stack; holders
    // give it up through Release.
    ~KWWinLineInput() override;

private:
    Uint32 _CharLength(Uint32 at) const;
    Uint32 _PrevCharLength(Uint32 at) const;
    bool _InsertByte(char byte, Uint32 at);
    bool _DeleteBytes(Uint32 at, Uint32 count);
    void _RemoveSelection();
    void _KeepCaretVisible();
    Uint32 _PositionAt(Sint32 x);
    Uint32 _RunWidth(Uint32 from, Uint32 to) const;
    void _Changed();
    void _ApplyEditCursor();
    void _DrawRun(Sint32 x, Sint32 y, Uint32 from, Uint32 count, Sint32 state);

    Sint32 mEncoding = 0;
    Uint32 mCaret = 0;
    Uint32 mAnchor = 0;
    Uint32 mEnd = 0;
    Uint32 mFirstVisible = 0;
    cPXString mText;
    Uint8 mInChangeNotification = 0;
    cKWRefPtr<cIKWFont> mFont;
    Sint32 mLineHeight = 1;
    Uint32 mFontColors[3] = {0, 0, 0xffffffff};
    Sint32 mStyle = kKWWinLineInputStyleNormal;
    Uint32 mOutlineColors[4] = {};
    Uint32 mHiliteFillColor = 0xdeadbeef;
    float mHiliteFillAlpha = 1.0f;
    Uint8 mFilled = 1;
    Uint8 mEditable = 1;
    // The starting limit is the largest Uint32, which no length held in a Uint32 can exceed, so a
    // new field is in effect unlimited.
    Uint32 mCharLimit = 0xffffffff;
    // Each gutter is one signed byte and so holds -128 to 127, although SetGutters takes Sint32
    // values.
    Sint8 mGutters[4] = {2, 0, 2, 0};
    Uint32 mSounds[3] = {};
};
