/*
 * Runs a scrolling column of picture buttons, with scroll position, hover, selection and flash
 * kept as indices into mItems. Mouse moves set the hover, and a press followed by a release sends
 * the hovered item's command and ID to the notify target. Wheel and scroll step messages go
 * through _ScrollBy to ScrollTo, which clamps the row and tells a parent frame which arrows to
 * enable. A timer sends the menu flash messages that count mFlashCount down, and OnDraw takes each
 * button's image cell from CellOf.
 */
#include "gameui/common/cVYRWinButtonMenu.h"

#include "app/VYRGameHelpers.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gameui/common/IVYRWinButtonMenuFrame.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"

#include <algorithm>

namespace
{
constexpr Uint32 kButtonMenuDefaultFont = 0x68963c4c;
// One wheel notch of three lines arrives as 300.
constexpr Sint32 kButtonMenuWheelStep = 300;
} // namespace

bool cVYRButtonMenuItem::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kVYRButtonMenuItemIID && iid != kKWUnknownIID))
        return false;
    *out = this;
    AddRef();
    return true;
}

Uint32 cVYRButtonMenuItem::Release()
{
    // The last reference deletes the item and answers 0 at once, as the member is gone by then.
    if (referenceCount <= 1)
    {
        delete this;
        return 0;
    }
    return --referenceCount;
}

cVYRWinButtonMenu::~cVYRWinButtonMenu()
{
    // Shutdown returns early on a window that is not initialized, so the timer is stopped here as
    // well: its callback holds a bare pointer to this menu.
    Shutdown();
    mFlashTimer.Stop();
}

bool cVYRWinButtonMenu::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kVYRWinButtonMenuIID)
    {
        *out = static_cast<IVYRWinButtonMenu*>(this);
        AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cVYRWinButtonMenu::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kKWWinFlagPixelBuffer, false);
    SetFlag(kKWWinFlagAlphaBlend, true);
    const bool done = KWWin::Init();
    // A font chosen before Init is kept.
    if (!mpFont)
        SetFont(kButtonMenuDefaultFont);
    // Called even though the row starts at 0, because it also gives the frame its first arrow
    // state.
    ScrollTo(0);
    return done;
}

bool cVYRWinButtonMenu::Shutdown()
{
    if (!IsInitialized())
        return true;
    mFlashTimer.Stop();
    RemoveAll();
    mpFont.Reset();
    if (mpTooltip)
    {
        // SetTooltip made this window a child, so it is destroyed while the reference still holds
        // it.
        DestroyChild(mpTooltip->GetWindow());
        mpTooltip.Reset();
    }
    return KWWin::Shutdown();
}

cVYRButtonMenuItem* cVYRWinButtonMenu::_ItemAt(Sint32 index) const
{
    // Answers null for -1 and for an index past the end, so a hover or selection that names no
    // item can be passed in unchecked.
    return index >= 0 && index < static_cast<Sint32>(mItems.size()) ? mItems[index].get() : nullptr;
}

Sint32 cVYRWinButtonMenu::_IndexOf(Uint32 id) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i]->GetID() == id)
            return static_cast<Sint32>(i);
    return -1;
}

void cVYRWinButtonMenu::AddItem(cVYRButtonMenuItem* item)
{
    if (item)
        mItems.emplace_back(item);
}

cVYRButtonMenuItem* cVYRWinButtonMenu::FindItem(Uint32 id)
{
    return _ItemAt(_IndexOf(id));
}

Uint32 cVYRWinButtonMenu::GetSelectedID()
{
    const cVYRButtonMenuItem* item = GetSelectedItem();
    return item ? item->GetID() : 0;
}

void cVYRWinButtonMenu::RemoveAll()
{
    // The hover, selection and scroll indices stay as they are; while the list is empty _ItemAt
    // answers null for each of them.
    mItems.clear();
}

void cVYRWinButtonMenu::SetItemMetrics(Sint32 width, Sint32 height, Sint32 spacing)
{
    mButtonWidth = width;
    mButtonHeight = height;
    mSpacing = spacing;
}

void cVYRWinButtonMenu::GetSizeForRows(KWPoint& out, Uint32 rows)
{
    out.x = mButtonWidth;
    // Spacing lies only between rows: 3 rows of height 40 with spacing 4 give 3 * 44 - 4 = 128.
    // Zero rows are handled apart, or the result would be minus the spacing.
    out.y = rows == 0 ? 0 : static_cast<Sint32>(rows) * (mButtonHeight + mSpacing) - mSpacing;
}

void cVYRWinButtonMenu::SetFont(Uint32 styleId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    mpFont = builder ? builder->GetFontStyle(styleId) : nullptr;
}

Sint32 cVYRWinButtonMenu::GetVisibleRows()
{
    // The reverse of GetSizeForRows: a height of 128 with spacing 4 and pitch 44 gives 132 / 44 =
    // 3. A row cut off at the bottom is not counted, and a pitch of 0, as before SetItemMetrics,
    // gives no rows instead of a division by zero.
    const Sint32 pitch = mButtonHeight + mSpacing;
    return pitch > 0 ? (GetHeight() + mSpacing) / pitch : 0;
}

void cVYRWinButtonMenu::ScrollTo(Sint32 row)
{
    const Sint32 count = static_cast<Sint32>(mItems.size());
    const Sint32 rows = GetVisibleRows();
    // The lower bound is applied last: 10 items in 4 rows scroll to row 6 at most, while 3 items
    // in 4 rows give -1, which becomes 0.
    row = std::max(std::min(row, count - rows), 0);
    if (row != mFirstVisible)
    {
        mFirstVisible = row;
        Invalidate();
    }
    // The frame is told even when the row did not move, since the item count or the height may
    // have changed. With 10 items, 4 rows and row 6 on top, up is enabled and down is not.
    cKWRefPtr<IVYRWinButtonMenuFrame> frame;
    if (cIKWWin* parent = GetParent();
        parent && parent->QueryInterface(kVYRWinButtonMenuFrameIID, frame.AsPPVoid()) && frame)
        frame->SetArrowsEnabled(mFirstVisible > 0, mFirstVisible < count - rows);
}

void cVYRWinButtonMenu::_ScrollBy(Sint32 rows)
{
    const Sint32 before = mFirstVisible;
    ScrollTo(mFirstVisible + rows);
    // At either end the clamp leaves the row alone, and no sound is played.
    if (mFirstVisible != before)
        KWPlayUISound(kClickSound);
}

// Leaves the item with this ID as it is and answers whether it is in the list. The others are
// changed even when it is not.
bool cVYRWinButtonMenu::SetOthersEnabled(Uint32 id, bool enabled)
{
    bool found = false;
    for (const auto& item : mItems)
        if (item->GetID() != id)
            item->SetEnabled(enabled);
        else
            found = true;
    return found;
}

bool cVYRWinButtonMenu::GetItemAnchor(Uint32 id, Sint32& x, Sint32& y)
{
    const Sint32 index = _IndexOf(id);
    if (index < 0)
        return false;
    // The point lies 16 pixels right of the buttons, halfway down the item's row, in screen
    // coordinates. Item 5 with row 3 on top, height 40 and spacing 4 gives y = 2 * 44 + 20 = 108
    // before the conversion; an item scrolled off the top gives a negative y.
    x = mButtonWidth + 16;
    y = (index - mFirstVisible) * (mButtonHeight + mSpacing) + mButtonHeight / 2;
    WindowToScreen(x, y);
    return true;
}

bool cVYRWinButtonMenu::EnsureVisible(Uint32 id)
{
    const Sint32 index = _IndexOf(id);
    if (index < 0)
        return false;
    const Sint32 rows = GetVisibleRows();
    // Scrolls no further than needed: with rows 2 to 5 showing, item 7 gives 7 - 4 + 1 = 4 and
    // becomes the last row.
    if (index < mFirstVisible)
        ScrollTo(index);
    else if (index >= mFirstVisible + rows)
        ScrollTo(index - rows + 1);
    return true;
}

void cVYRWinButtonMenu::_OnFlashTimer(void* context)
{
    auto* menu = static_cast<cVYRWinButtonMenu*>(context);
    // Only a message is sent here; DoWinMsg does the counting and the repaint.
    menu->SendWinMsg(menu, {kVYRWinMsgButtonMenuFlash, 0, 0, 0});
}

bool cVYRWinButtonMenu::FlashItem(Uint32 id, Uint32 steps, Uint32 periodMs)
{
    if (id == 0xffffffff)
    {
        mFlashTimer.Stop();
        mFlashIndex = 0;
        mFlashCount = steps;
        return false;
    }
    const Sint32 index = _IndexOf(id);
    if (index < 0)
        return false;
    // A flash still running is stopped before its index and count are replaced.
    mFlashTimer.Stop();
    mFlashIndex = index;
    mFlashCount = steps;
    mFlashTimer.SetCallback(&cVYRWinButtonMenu::_OnFlashTimer, this);
    mFlashTimer.Start(periodMs, static_cast<IVYRWinButtonMenu*>(this));
    return true;
}

void cVYRWinButtonMenu::SetTooltip(IVYRWinCommonWindow* tooltip)
{
    if (mpTooltip)
        DestroyChild(mpTooltip->GetWindow());
    mpTooltip = tooltip;
    if (mpTooltip)
        AddChild(mpTooltip->GetWindow());
}

void cVYRWinButtonMenu::_SetHover(Sint32 index)
{
    // Moves within one item end here, so the tooltip is filled only when the hover changes.
    if (index == mHoverIndex)
        return;
    mHoverIndex = index;
    Invalidate();
    if (!mpTooltip)
        return;
    const cVYRButtonMenuItem* item = _ItemAt(index);
    if (index < 0 || !item)
    {
        mpTooltip->GetWindow()->Hide();
        return;
    }
    cPXString title(item->GetName());
    if (item->GetCost() != 0 && mpFont)
    {
        cPXString money;
        VYRFormatMoney(static_cast<Sint64>(item->GetCost()), money);
        title.Append(" - ");
        title.Append(money);
    }
    KWPoint anchor{};
    GetItemAnchor(item->GetID(), anchor.x, anchor.y);
    mpTooltip->SetTitle(title);
    mpTooltip->SetText(item->GetDescription());
    mpTooltip->SetAnchor(anchor);
    mpTooltip->SetAnchorGap({0, 0, 0, 0});
    KWRect bounds = mpTooltip->GetBounds();
    // Only the left edge is moved to the anchor; the other edges stay as the tooltip gave them.
    bounds.left = anchor.x;
    mpTooltip->SetBounds(bounds);
    mpTooltip->GetWindow()->Show();
}

bool cVYRWinButtonMenu::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    const Sint32 pitch = mButtonHeight + mSpacing;
    const Sint32 offset = y - mSpacing / 2;
    // A pointer beside the menu, whose moves it may still be given, hovers over no item.
    const bool beside = x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight();
    // The sign is tested before dividing, because -1 / 44 is 0 in C++ and would count as the first
    // row.
    const Sint32 row = pitch > 0 && offset >= 0 && !beside ? offset / pitch : -1;
    if (row >= 0 && mFirstVisible + row < static_cast<Sint32>(mItems.size()))
        _SetHover(mFirstVisible + row);
    else
        _SetHover(-1);
    return true;
}

bool cVYRWinButtonMenu::OnMouseLeave(cIKWWin*)
{
    _SetHover(-1);
    return true;
}

bool cVYRWinButtonMenu::OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers)
{
    OnMouseMove(x, y, modifiers);
    mbPressed = true;
    return true;
}

bool cVYRWinButtonMenu::OnMouseUpL(Sint32 x, Sint32 y, Uint32 modifiers)
{
    // The release of the press that opened the menu, on its button, chooses nothing.
    if (!mbPressed)
        return true;
    mbPressed = false;
    // The hover is worked out again, so the item under the release is chosen, not the one under
    // the press. A release beside the menu finds no item and gets the refused sound.
    OnMouseMove(x, y, modifiers);
    const cVYRButtonMenuItem* item = _ItemAt(mHoverIndex);
    if (item && item->IsEnabled())
    {
        // Selected first: the target may close the menu, keeping its selection, and drop it.
        const cKWRefPtr<cVYRWinButtonMenu> self(this);
        // Command and ID are copied out before sending, as item is a bare pointer that the list
        // may let go.
        const KWWinMsg choice{kKWWinMsgNotify, kVYRWinMsgButtonMenuChoice, item->GetCommand(),
                              item->GetID()};
        mSelectedIndex = mHoverIndex;
        if (cIKWWin* target = GetNotifyTarget())
            SendWinMsg(target, choice);
        KWPlayUISound(kClickSound);
    }
    else
        KWPlayUISound(kRefusedSound);
    return true;
}

bool cVYRWinButtonMenu::OnMouseWheel(Sint32 x, Sint32 y, Uint32 modifiers, Sint32 delta)
{
    // A positive delta scrolls up: 300 becomes -1 row. Anything smaller than a full step divides
    // to 0 and is dropped.
    _ScrollBy(-(delta / kButtonMenuWheelStep));
    // The rows may have moved under a resting pointer, so the hover is found anew.
    OnMouseMove(x, y, modifiers);
    return true;
}

bool cVYRWinButtonMenu::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kVYRWinMsgButtonMenuFlash)
    {
        // With 4 steps the count runs 3, 2, 1, 0 and CellOf lights the item on the odd values, so
        // it flashes twice and ends unlit; the next tick stops the timer.
        if (mFlashCount == 0)
            mFlashTimer.Stop();
        else
            --mFlashCount;
        Invalidate();
        return true;
    }
    if (msg.type == kVYRWinMsgScrollStep)
    {
        // The step is signed but travels in an unsigned word; the cast brings the frame's -1 back.
        _ScrollBy(static_cast<Sint32>(msg.word1));
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

Sint32 cVYRWinButtonMenu::CellOf(Sint32 index) const
{
    const cVYRButtonMenuItem* item = _ItemAt(index);
    if (!item || !item->IsEnabled())
        return 0;
    // Disabled has gone first, then hover or flash wins over the selection.
    if (index == mHoverIndex || (index == mFlashIndex && (mFlashCount & 1) != 0))
        return 3;
    return index == mSelectedIndex ? 2 : 1;
}

bool cVYRWinButtonMenu::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    if (!context)
        return true;
    const Sint32 rows = GetVisibleRows();
    Sint32 y = 0;
    for (Sint32 r = 0; r < rows && mFirstVisible + r < static_cast<Sint32>(mItems.size()); ++r)
    {
        const Sint32 index = mFirstVisible + r;
        cIKWBitmap* image = mItems[index]->GetImage();
        if (!image)
            continue;
        // The cells lie side by side in the image: with a button width of 40, cell 2 is read from
        // x 80.
        const Sint32 left = CellOf(index) * mButtonWidth;
        context->DrawBitmap(image, {left, 0, left + mButtonWidth, mButtonHeight},
                            {0, y, mButtonWidth, y + mButtonHeight});
        y += mButtonHeight + mSpacing;
    }
    return true;
}
