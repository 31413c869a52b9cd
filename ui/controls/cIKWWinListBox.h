#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinListBoxCID = 0x00000598;
constexpr Uint32 kKWWinListBoxIID = 0x4132242b;

// What the list box sends its notify target: {notify, code, its window id, the selection}.
constexpr Uint32 kKWWinListBoxSelectionNotification = 0x08710e0f;
// Enter or a double click on a line.
constexpr Uint32 kKWWinListBoxChosenNotification = 0x08710e10;

// Window ids of the list box's scroll bar children; only the vertical one is ever made.
constexpr Uint32 kKWListBoxVScrollbarID = 0x4377ea2c;
constexpr Uint32 kKWListBoxHScrollbarID = 0x4377ea2d;

// The list box control's own interface, in its slot order. Lines are 0-based; -2 names the end
// wherever an index is an insertion point or a line to replace. Text colours are display
// values; the highlight and frame colours are given and answered as display values too.
class cIKWWinListBox : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // False past the end.
    virtual bool RemoveLine(Sint32 index) = 0;
    // The first line with the same text, letter case included; false when none.
    virtual bool RemoveLineByText(const cIKWString& text) = 0;
    virtual void Clear() = 0;
    // -2, or an index past the lines, appends; another negative index puts the line first.
    virtual bool InsertLine(const cIKWString& text, Sint32 index, Uint32 data) = 0;
    // False on an empty list; -2 or past the end is the last line, another negative index line 0.
    virtual bool SetLineText(const cIKWString& text, Sint32 index) = 0;
    // Snaps the height to whole lines; false while the line height is 0.
    virtual bool FitHeightToLines() = 0;
    // -1 clears the selection; other indexes are clamped into the lines.
    virtual bool SetSelection(Sint32 index, bool notify) = 0;
    // False when no line carries the data word.
    virtual bool SelectByData(Uint32 data, bool notify) = 0;
    // -1 for none.
    virtual Sint32 GetSelection() = 0;
    // 0 without a selection.
    virtual Uint32 GetSelectedData() = 0;
    // Turns sorting on and sorts; nothing when it is on already.
    virtual void SortOnce() = 0;
    virtual bool IsSorted() = 0;
    // The selected text stays selected.
    virtual void Sort() = 0;
    virtual void SetDrop(bool on) = 0;
    virtual bool IsDrop() = 0;
    // The window's own rectangle less the gutters and the vertical bar.
    virtual void GetTextRect(KWRect& out) = 0;
    virtual bool SelectPrevious() = 0;
    virtual bool SelectNext() = 0;
    virtual bool ScrollToTop() = 0;
    virtual bool ScrollToEnd() = 0;
    virtual bool PageUp() = 0;
    virtual bool PageDown() = 0;
    virtual bool IsLineVisible(Sint32 index) = 0;
    virtual void EnsureVisible(Sint32 index) = 0;
    // Letter case counts.
    virtual bool SelectByFirstChar(char c) = 0;
    virtual void SetTopLine(Sint32 line) = 0;
    virtual Sint32 GetLineCount() = 0;
    virtual Sint32 GetLineHeight() = 0;
    virtual Sint32 GetVisibleCount() = 0;
    virtual Sint32 GetTopLine() = 0;
    // x is not used; without clamping -1 below the last line.
    virtual Sint32 LineFromPoint(Sint32 x, Sint32 y, bool clamp) = 0;
    // Which bars may be made; nothing is made or removed by this alone.
    virtual bool SetScrollbars(bool vertical, bool horizontal) = 0;
    virtual bool GetScrollbars(bool& vertical, bool& horizontal) = 0;
    // Kept with a reference; drawn instead of the fill colour.
    virtual void SetBackgroundImage(cIKWBitmap* image) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited; false for another state.
    virtual bool SetTextColor(Uint32 state, Uint32 color) = 0;
    // False for another state and while the state's colour was never set.
    virtual bool GetTextColor(Uint32 state, Uint32& color) = 0;
    virtual void ResetTextColor(Uint32 state) = 0;
    virtual void SetHighlightColor(Uint32 color) = 0;
    virtual bool GetHighlightColor(Uint32& color) = 0;
    virtual void SetHighlightEnabled(bool on) = 0;
    virtual bool IsHighlightEnabled() = 0;
    // Kept within 0..1; the bar is drawn only when it is 1.
    virtual void SetHighlightAlpha(float alpha) = 0;
    // Drop mode only: fit the pop-up to its lines.
    virtual bool FitDropHeight() = 0;
    virtual bool FitDropWidth() = 0;
    // The stored text, colour prefix included; false outside the lines.
    virtual bool GetLineText(Sint32 index, cIKWString& out) = 0;
    // The index is written only when a line has the text.
    virtual bool FindLine(Sint32& index, const cIKWString& text) = 0;
    // The outline and the sunken style exclude each other: setting either clears the other.
    virtual void SetOutline(bool on) = 0;
    virtual bool IsOutline() = 0;
    virtual void SetSunken(bool on) = 0;
    virtual bool IsSunken() = 0;
    virtual void SetOutlineColors(Uint32 dark, Uint32 light) = 0;
    // False unless both were set.
    virtual bool GetOutlineColors(Uint32& dark, Uint32& light) = 0;
    virtual bool SetScrollbarGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetScrollbarGutters(Sint8& x, Sint8& y) = 0;
    // The text gutters.
    virtual bool SetGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetGutters(Sint8& x, Sint8& y) = 0;
    virtual bool SetMinLineHeight(Uint8 height) = 0;
    // An empty part stands for the whole image.
    virtual bool SetScrollbarImage(cIKWBitmap* image, const KWRect& part) = 0;
    // Not supported: false.
    virtual bool SetHScrollbarImage(cIKWBitmap* image, const KWRect& part) = 0;
    virtual bool SetPostNotifications(bool on) = 0;
    virtual bool GetPostNotifications() = 0;
};
