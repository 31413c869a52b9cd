#pragma once

#include "ui/controls/cIKWWinCombo.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>

class cIKWWinTextEdit;

// The drop-down choice control: an edit box child showing the selected item, with an arrow
// button at its right end. A press, or Alt+Down, runs the items as a modal pop-up list below it;
// Up and Down step through them in place. Editable, it is also a text field with suggestions.
class KWWinCombo : public KWWin, public cIKWWinCombo
{
public:
    // As its combo box interface, editable, with a count of 0.
    static cIKWUnknown* Create();
    explicit KWWinCombo(bool editable = true);
    KWWinCombo(cIKWWinMgr* manager, cKWKeyboardState* context, bool editable = true);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    // Refused while the list is dropped down.
    Uint32 SetFlag(Uint32 mask, bool on) override;
    void SetFillColorNative(Uint32 pixel) override;
    // Never below the size limits.
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;

    // The combo box interface.
    cIKWWin* GetWindow() override { return this; }
    cIKWWinTextEdit* GetEditBox() override;
    void AddComboStyle(Uint32 mask) override;
    void SetComboStyle(Uint32 style) override;
    void RemoveComboStyle(Uint32 mask) override;
    bool HasComboStyle(Uint32 mask) override { return (mComboStyle & mask) != 0; }
    Uint32 GetComboStyle() override { return mComboStyle; }
    void SetFont(cIKWFont* font) override;
    bool SetTextColor(Uint32 state, Uint32 color) override;
    bool GetTextColor(Uint32 state, Uint32& color) override;
    Uint32 GetTextColorRaw(Uint32 state) override;
    void ResetTextColor(Uint32 state) override;
    void SetHighlightColor(Uint32 color) override;
    bool GetHighlightColor(Uint32& color) override;
    bool SetHighlightAlpha(float alpha) override;
    bool GetHighlightAlpha(float& alpha) override;
    bool IsEditable() override { return mEditable != 0; }
    bool SetEditable(bool on) override;
    bool SetOutlineColor(Uint32 color) override;
    bool GetOutlineColor(Uint32& color) override;
    bool RemoveItem(Sint32 index) override;
    bool RemoveItemByText(const cIKWString& text) override;
    void RemoveAllItems() override;
    bool InsertItem(const cIKWString& text, Sint32 index) override;
    bool SetSelection(Sint32 index, bool notify) override;
    bool GetSelection(Sint32& index, cIKWString& text) override;
    Sint32 GetSelectionIndex() override { return mSelection; }
    bool GetItemText(Sint32 index, cIKWString& out) override;
    bool FindItem(Sint32& index, const cIKWString& text) override;
    bool SetArrowImage(cIKWBitmap* image, const KWRect* frames) override;
    bool GetArrowImage(cIKWBitmap*& image, KWRect& rect) override;
    bool SetArrowColor(Uint32 color) override;
    bool GetArrowColor(Uint32& color) override;
    bool SetButtonGutter(Sint8 gutter) override;
    bool GetButtonGutter(Sint8& gutter) override;
    bool SetGutters(Sint8 x, Sint8 y) override;
    bool GetGutters(Sint8& x, Sint8& y) override;
    bool GetSizeLimits(KWRect& limits) override;

    // The window's own operations.
    virtual cIKWWinTextEdit* FindEditBox();
    virtual bool CreateEditBox();
    virtual bool GetItemString(Sint32 index, const cPXString*& out);
    virtual bool Layout(Sint32 width, Sint32 height);
    // Runs the pop-up list modally; false while it runs already.
    virtual bool DropDown();
    virtual bool NotifySelChanged();

    bool IsDroppedDown() const { return mDroppedDown != 0; }
    Sint32 GetArrowFrameX() const { return mArrowFrameX; }

protected:
    ~KWWinCombo() override;

private:
    Uint32 mComboStyle = 0;
    std::list<cPXString> mItems;
    Sint32 mSelection = -1;
    Uint8 mDroppedDown = 0;
    Sint32 mItemCount = 0;
    cKWRefPtr<cIKWFont> mFont;
    Uint32 mTextColor[3];
    Uint32 mHighlightColor;
    float mHighlightAlpha = 1.0f;
    Uint32 mOutlineColor = 0;
    Uint8 mEditable = 1;
    cKWRefPtr<cIKWBitmap> mArrowImage;
    Sint32 mArrowSrcX = 0;
    Sint32 mArrowSrcY = 0;
    Sint32 mButtonWidth = 16;
    Sint32 mButtonHeight = 8;
    Sint32 mButtonX = 0;
    Sint32 mButtonY = 0;
    Sint32 mArrowFrameX = 0;
    Uint32 mArrowColor;
    Sint8 mButtonGutter = 1;
    Sint8 mGutterH = 3;
    Sint8 mGutterV = 0;
    Uint8 mWidthsDirty = 0;
    Sint32 mWidestItem = 0;
};
