#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;

constexpr Uint32 kKWWinTextEditCID = 0x231a1c58;
constexpr Uint32 kKWWinTextEditIID = 0x231a1c57;

// Edit flags.
constexpr Uint32 kKWWinTextEditEditable = 0x1;
constexpr Uint32 kKWWinTextEditWrapped = 0x2;
constexpr Uint32 kKWWinTextEditHScrollbar = 0x4;
constexpr Uint32 kKWWinTextEditVScrollbar = 0x8;
constexpr Uint32 kKWWinTextEditOutline = 0x10;
constexpr Uint32 kKWWinTextEditOpaque = 0x20;
constexpr Uint32 kKWWinTextEditCaretVisible = 0x40;
constexpr Uint32 kKWWinTextEditAllowInsert = 0x80;
constexpr Uint32 kKWWinTextEditAllowUndo = 0x100;
constexpr Uint32 kKWWinTextEditSingleLine = 0x200;
constexpr Uint32 kKWWinTextEditNotifyOnReturn = 0x400;
constexpr Uint32 kKWWinTextEditNotifyOnChange = 0x800;
constexpr Uint32 kKWWinTextEditEnableClipboard = 0x1000;
constexpr Uint32 kKWWinTextEditPasswordMode = 0x2000;
constexpr Uint32 kKWWinTextEditOverwrite = 0x4000;
constexpr Uint32 kKWWinTextEditNotifyOnLostFocus = 0x8000;

// The multi-line text edit control's own interface. Declared with the operations called so far,
// in its slot order; the control itself comes with the controls.
class cIKWWinTextEdit : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // The window builder's font under the id; 0 stands for the default font.
    virtual bool SetFontId(Uint32 fontId) = 0;
    // False while no font id is set.
    virtual bool GetFontId(Uint32& fontId) = 0;
    // States 0 normal, 2 disabled and 4 hilited text, each followed by its background, as
    // display colour values.
    virtual void SetColor(Uint32 state, Uint32 color) = 0;
    // False while the colour was never set.
    virtual bool GetColor(Uint32 state, Uint32& color) = 0;
    virtual void SetCaretColor(Uint32 color) = 0;
    virtual bool GetCaretColor(Uint32& color) = 0;
    virtual Uint32 GetHighlightColor() = 0;
    virtual void SetHighlightColor(Uint32 color) = 0;
    // 0xffffffff for no limit.
    virtual Uint32 GetMaxText() = 0;
    virtual void SetMaxText(Uint32 count) = 0;
    // Sets or clears the outline flag and keeps the colour.
    virtual void SetOutline(bool on, Uint32 color) = 0;
    virtual void GetOutline(bool& on, Uint32& color) = 0;
    virtual Sint32 GetHorzGutter() = 0;
    virtual void SetHorzGutter(Sint32 gutter) = 0;
    virtual Sint32 GetVertGutter() = 0;
    virtual void SetVertGutter(Sint32 gutter) = 0;
    // Snaps the window height to whole text lines, at least one, plus twice the vertical gutter.
    virtual bool FitHeightToLines() = 0;
    virtual const char* GetText() = 0;
    // False selects overwrite mode.
    virtual bool SetInsertMode(bool insert) = 0;
    virtual bool IsInsertMode() = 0;
    // An index beyond the text, or 0xffffffff, stands for its end.
    virtual bool SetInsertIndex(Uint32 index) = 0;
    virtual bool GetInsertIndex(Uint32& index) = 0;
    // Clamped to the last line and that line's length.
    virtual bool SetInsertPos(Uint32 line, Uint32 column) = 0;
    virtual bool GetInsertPos(Uint32& line, Uint32& column) = 0;
    // Clamped to 250..10000.
    virtual bool SetCaretPeriod(Uint32 milliseconds) = 0;
    virtual bool GetCaretPeriod(Uint32& milliseconds) = 0;
    // Password mode forces single line; single line clears wrapping and the horizontal bar;
    // wrapping clears the horizontal bar.
    virtual void SetEditFlags(Uint32 flags) = 0;
    virtual Uint32 GetEditFlags() = 0;
    virtual void SetMaxUndo(Uint32 count) = 0;
    virtual Uint32 GetMaxUndo() = 0;
    // The image without a reference; false without one.
    virtual bool GetVScrollImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool GetHScrollImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool SetVScrollImage(cIKWBitmap* image, const KWRect& rect) = 0;
    virtual bool SetHScrollImage(cIKWBitmap* image, const KWRect& rect) = 0;
};
