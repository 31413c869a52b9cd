#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinComboCID = 0x0000059b;
constexpr Uint32 kKWWinComboIID = 0x412ce496;

// What the combo box sends its notify target when its selection is set.
constexpr Uint32 kKWWinComboSelectionNotification = 0xe8711255;

// The combo box control's own interface. Declared with the operations called so far, in its
// slot order; the control itself comes with the controls.
class cIKWWinCombo : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited, as display colour values; false for another state.
    virtual bool SetTextColor(Uint32 state, Uint32 color) = 0;
    // False while the state's colour was never set.
    virtual bool GetTextColor(Uint32 state, Uint32& color) = 0;
    virtual void SetHighlightColor(Uint32 color) = 0;
    virtual bool GetHighlightColor(Uint32& color) = 0;
    virtual bool IsEditable() = 0;
    virtual void SetEditable(bool on) = 0;
    virtual void SetOutlineColor(Uint32 color) = 0;
    // Always true; 0 while never set.
    virtual bool GetOutlineColor(Uint32& color) = 0;
    // 0 puts the item first, -2 or a position past the items appends; false for another
    // negative position.
    virtual bool AddItem(const cIKWString& text, Sint32 position) = 0;
    // False, and nothing changes, for an index outside the items.
    virtual bool SetSelection(Sint32 index, bool notify) = 0;
    // -1 for none.
    virtual Sint32 GetSelection() = 0;
    // False past the end.
    virtual bool GetItemText(Sint32 index, cIKWString& out) = 0;
    // The picture is a strip of four frames side by side, over the rectangle or, without one,
    // over the whole image.
    virtual void SetDownArrowImage(cIKWBitmap* image, const KWRect* rect) = 0;
    // The image without a reference and the whole strip (left, top, left + 4 x frame width,
    // top + frame height); false without an image.
    virtual bool GetDownArrowImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual void SetDownArrowColor(Uint32 color) = 0;
    virtual bool GetDownArrowColor(Uint32& color) = 0;
    virtual void SetButtonGutter(Sint8 gutter) = 0;
    virtual bool GetButtonGutter(Sint8& gutter) = 0;
    // The text field's horizontal and vertical gutters.
    virtual void SetGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetGutters(Sint8& x, Sint8& y) = 0;
};
