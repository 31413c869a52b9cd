#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinListBoxCID = 0x00000598;
constexpr Uint32 kKWWinListBoxIID = 0x4132242b;

// What the list box sends its notify target when its selection is set.
constexpr Uint32 kKWWinListBoxSelectionNotification = 0x08710e0f;

// The list box control's own interface. Declared with the operations called so far, in its slot
// order; the control itself comes with the controls.
class cIKWWinListBox : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Position -2, or one past the items, appends; another negative position puts it first.
    virtual bool AddItem(const cIKWString& text, Sint32 position, Uint32 data) = 0;
    virtual bool FitHeightToLines() = 0;
    // -1 clears the selection; an index past the items selects the last one.
    virtual bool SetSelection(Sint32 index, bool notify) = 0;
    // -1 for none.
    virtual Sint32 GetSelection() = 0;
    // Turns sorting on and sorts; nothing when it is on already.
    virtual void SetSorted() = 0;
    virtual bool IsSorted() = 0;
    virtual void Sort() = 0;
    virtual void SetDropMode(bool on) = 0;
    virtual bool IsDropMode() = 0;
    virtual void MakeLineVisible(Sint32 line) = 0;
    virtual void SetTopLine(Sint32 line) = 0;
    virtual Sint32 GetCount() = 0;
    virtual bool SetScrollbars(bool vertical, bool horizontal) = 0;
    virtual bool GetScrollbars(bool& vertical, bool& horizontal) = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited, as display colour values; false for another state.
    virtual bool SetTextColor(Uint32 state, Uint32 color) = 0;
    // False while the state's colour was never set.
    virtual bool GetTextColor(Uint32 state, Uint32& color) = 0;
    virtual void SetHighlightColor(Uint32 color) = 0;
    virtual bool GetHighlightColor(Uint32& color) = 0;
    virtual bool FitDropHeight() = 0;
    virtual bool FitDropWidth() = 0;
    // False past the end.
    virtual bool GetItemText(Sint32 index, cIKWString& out) = 0;
    // The outline and the sunken style exclude each other: setting either clears the other.
    virtual void SetOutline(bool on) = 0;
    virtual bool IsOutline() = 0;
    virtual void SetSunken(bool on) = 0;
    virtual bool IsSunken() = 0;
    virtual void SetOutlineColors(Uint32 first, Uint32 second) = 0;
    // False unless both were set.
    virtual bool GetOutlineColors(Uint32& first, Uint32& second) = 0;
    virtual bool SetScrollbarGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetScrollbarGutters(Sint8& x, Sint8& y) = 0;
    // The text gutters.
    virtual bool SetGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetGutters(Sint8& x, Sint8& y) = 0;
};
