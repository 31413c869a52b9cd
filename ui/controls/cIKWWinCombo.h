#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;
class cIKWWinTextEdit;

constexpr Uint32 kKWWinComboCID = 0x0000059b;
constexpr Uint32 kKWWinComboIID = 0x412ce496;

// What the combo box sends its notify target when its selection is set or Enter is pressed in
// its edit box: {notify, code, its window id, 0}.
constexpr Uint32 kKWWinComboSelectionNotification = 0xe8711255;

// Window ids of the edit box child and of the pop-up list while it runs.
constexpr Uint32 kKWWinComboEditID = 0x53430d98;
constexpr Uint32 kKWWinComboListID = 0x53430d99;

// Style: the pop-up list is as wide as the widest item.
constexpr Uint32 kKWWinComboStyleFitWidest = 0x1;

// The combo box control's own interface, in its slot order. Colours are display values.
class cIKWWinCombo : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Made on demand; null when it cannot be made. Without a reference.
    virtual cIKWWinTextEdit* GetEditBox() = 0;
    // Only when none of the mask's bits is set yet.
    virtual void AddComboStyle(Uint32 mask) = 0;
    virtual void SetComboStyle(Uint32 style) = 0;
    // Only when some of the mask's bits are set.
    virtual void RemoveComboStyle(Uint32 mask) = 0;
    virtual bool HasComboStyle(Uint32 mask) = 0;
    virtual Uint32 GetComboStyle() = 0;
    virtual void SetFont(cIKWFont* font) = 0;
    // States 0 normal, 1 disabled, 2 hilited; false for another state.
    virtual bool SetTextColor(Uint32 state, Uint32 color) = 0;
    // False for another state and while the state's colour was never set.
    virtual bool GetTextColor(Uint32 state, Uint32& color) = 0;
    // The stored value, the unset marker included.
    virtual Uint32 GetTextColorRaw(Uint32 state) = 0;
    virtual void ResetTextColor(Uint32 state) = 0;
    virtual void SetHighlightColor(Uint32 color) = 0;
    virtual bool GetHighlightColor(Uint32& color) = 0;
    // Kept within 0..1.
    virtual bool SetHighlightAlpha(float alpha) = 0;
    virtual bool GetHighlightAlpha(float& alpha) = 0;
    virtual bool IsEditable() = 0;
    virtual bool SetEditable(bool on) = 0;
    virtual bool SetOutlineColor(Uint32 color) = 0;
    // Always true; 0 while never set.
    virtual bool GetOutlineColor(Uint32& color) = 0;
    // The selection index and the edit text stay as they are.
    virtual bool RemoveItem(Sint32 index) = 0;
    virtual bool RemoveItemByText(const cIKWString& text) = 0;
    virtual void RemoveAllItems() = 0;
    // 0 puts the item first, -2 or an index past the items appends; false for another negative
    // index.
    virtual bool InsertItem(const cIKWString& text, Sint32 index) = 0;
    // False, and nothing changes, for an index outside the items.
    virtual bool SetSelection(Sint32 index, bool notify) = 0;
    // The index, and the item's text when there is one; always true.
    virtual bool GetSelection(Sint32& index, cIKWString& text) = 0;
    // -1 for none.
    virtual Sint32 GetSelectionIndex() = 0;
    // False outside the items.
    virtual bool GetItemText(Sint32 index, cIKWString& out) = 0;
    // Letter case counts; the index is written only when an item has the text.
    virtual bool FindItem(Sint32& index, const cIKWString& text) = 0;
    // The picture is a strip of four frames side by side (disabled, enabled, dropped down,
    // unused), over the rectangle or, without one, over the whole image.
    virtual bool SetArrowImage(cIKWBitmap* image, const KWRect* frames) = 0;
    // The image without a reference and the whole strip (left, top, left + 4 x frame width,
    // top + frame height); false without an image.
    virtual bool GetArrowImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool SetArrowColor(Uint32 color) = 0;
    virtual bool GetArrowColor(Uint32& color) = 0;
    virtual bool SetButtonGutter(Sint8 gutter) = 0;
    virtual bool GetButtonGutter(Sint8& gutter) = 0;
    // The edit box's and the list's horizontal and vertical gutters.
    virtual bool SetGutters(Sint8 x, Sint8 y) = 0;
    virtual bool GetGutters(Sint8& x, Sint8& y) = 0;
    // Minimum width and height, maximum width and height.
    virtual bool GetSizeLimits(KWRect& limits) = 0;
};
