/*
 * Declares a menu window that holds its items by reference in one vector, addressed by ID from
 * outside and by index inside. _IndexOf turns an ID into an index, or -1, and _ItemAt turns an
 * index into an item, or null; the hover and selection getters rest on that. SetItemMetrics has to
 * come before row counts and hit tests, as the measures start at zero.
 */
#pragma once

#include "framework/cKWCallbackClient.h"
#include "gameui/common/IVYRWinButtonMenu.h"
#include "gameui/common/IVYRWinCommonWindow.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

#include <vector>

// AddRef and Release forward to KWWin, so window and interface pointers share one reference count.
class cVYRWinButtonMenu : public KWWin, public IVYRWinButtonMenu
{
public:
    // Click sounds: a choice or a scroll, and a refused choice.
    static constexpr Uint32 kClickSound = 0x2a5c322b;
    static constexpr Uint32 kRefusedSound = 0xaa62c9d5;

    cVYRWinButtonMenu() = default;
    cVYRWinButtonMenu(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 modifiers, Sint32 delta) override;
    bool OnMouseLeave(cIKWWin* next) override;

    KWWin* GetWindow() override { return this; }
    void AddItem(cVYRButtonMenuItem* item) override;
    // Answers false and leaves the list alone, so no index shifts.
    bool RemoveItem(cVYRButtonMenuItem*) override { return false; }
    cVYRButtonMenuItem* FindItem(Uint32 id) override;
    cVYRButtonMenuItem* GetHoverItem() override { return _ItemAt(mHoverIndex); }
    cVYRButtonMenuItem* GetSelectedItem() override { return _ItemAt(mSelectedIndex); }
    Uint32 GetSelectedID() override;
    // An ID that is not in the list clears the selection, as _IndexOf answers -1.
    void SelectByID(Uint32 id) override { mSelectedIndex = _IndexOf(id); }
    void ClearSelection() { mSelectedIndex = -1; }
    void RemoveAll() override;
    void SetItemMetrics(Sint32 width, Sint32 height, Sint32 spacing) override;
    void GetSizeForRows(KWPoint& out, Uint32 rows) override;
    Uint32 GetCount() override { return static_cast<Uint32>(mItems.size()); }
    void SetFont(Uint32 styleId) override;
    void ScrollTo(Sint32 row) override;
    Sint32 GetScrollPos() override { return mFirstVisible; }
    bool SetOthersEnabled(Uint32 id, bool enabled) override;
    bool GetItemAnchor(Uint32 id, Sint32& x, Sint32& y) override;
    bool EnsureVisible(Uint32 id) override;
    bool FlashItem(Uint32 id, Uint32 steps, Uint32 periodMs) override;
    void SetTooltip(IVYRWinCommonWindow* tooltip) override;

    Sint32 GetVisibleRows();
    Sint32 GetHoverIndex() const { return mHoverIndex; }
    // The image cell an item draws with: 0 disabled, 1 normal, 2 selected, 3 hovered or lit.
    Sint32 CellOf(Sint32 index) const;

protected:
    ~cVYRWinButtonMenu() override;

private:
    // Static, as the timer calls a plain function; the context is the menu itself.
    static void _OnFlashTimer(void* context);
    cVYRButtonMenuItem* _ItemAt(Sint32 index) const;
    // When two items share an ID, the first one added is found.
    Sint32 _IndexOf(Uint32 id) const;
    void _ScrollBy(Sint32 rows);
    void _SetHover(Sint32 index);

    // The order of adding is the order of the rows.
    std::vector<cKWRefPtr<cVYRButtonMenuItem>> mItems;
    // The item in the top row; ScrollTo keeps it from going below 0.
    Sint32 mFirstVisible = 0;
    // An index into mItems, not a row on screen; -1 means none.
    Sint32 mHoverIndex = -1;
    Sint32 mSelectedIndex = -1;
    // A press began on the menu: only its release chooses.
    bool mbPressed = false;
    // In pixels; one row takes the height plus the spacing.
    Sint32 mButtonWidth = 0;
    Sint32 mButtonHeight = 0;
    Sint32 mSpacing = 0;
    cKWRefPtr<cIKWFont> mpFont;
    cKWRefPtr<IVYRWinCommonWindow> mpTooltip;
    cKWCallbackClient mFlashTimer{cKWCallbackClient::eThread::kMain};
    // Timer ticks left; an odd value lights the item at mFlashIndex.
    Uint32 mFlashCount = 0;
    Sint32 mFlashIndex = 0;
};
