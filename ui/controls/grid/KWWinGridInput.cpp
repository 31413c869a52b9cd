/*
 * Turns keys, the mouse wheel and mouse presses into selection changes, scrolling and
 * notifications. The selection is a list of cells in the order they were added, and _IsMatch
 * decides whether an entry stands for a column, a row or a single cell. Arrow keys and Shift
 * clicks go on from the last entry. Outcomes go to the notify target through _Notify, often with
 * the address of a member or a local as data. While a drop-down holds the mouse capture, the mouse
 * methods take a path of their own: scrollbars first, then cells, with the choice reported on
 * release.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/grid/KWWinGridMath.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kKeyEscape = 0x1b;
constexpr Uint32 kKeyPageUp = 0x21;
constexpr Uint32 kKeyPageDown = 0x22;
constexpr Uint32 kKeyEnd = 0x23;
constexpr Uint32 kKeyHome = 0x24;
constexpr Uint32 kKeyLeft = 0x25;
constexpr Uint32 kKeyUp = 0x26;
constexpr Uint32 kKeyRight = 0x27;
constexpr Uint32 kKeyDown = 0x28;
constexpr Uint32 kKeyInsert = 0x2d;
// Two presses at most this far apart are a double click.
constexpr Uint32 kDoubleClickMs = 499;
// The flags a list is made with: both bars, column lines, insert mode, opaque, outline,
// wrapping and a fixed column count.
constexpr Uint32 kListFlags = 0x2ba6;

} // namespace

// Selection

bool KWWinGrid::_IsMatch(const KWPoint& entry, Sint32 col, Sint32 row) const
{
    // Rule 0 makes an entry stand for its whole column, rule 1 for its whole row, and other values
    // for the exact cell. Under rule 1 the entry {3, 5} matches both (0, 5) and (9, 5), so one
    // entry covers row 5.
    if (mSelRule == 0)
        return entry.x == col;
    if (mSelRule == 1)
        return entry.y == row;
    return entry.x == col && entry.y == row;
}

bool KWWinGrid::GetSelectionRule(Uint32& rule, Sint32& maximum)
{
    rule = mSelRule;
    maximum = mMaxSelCount;
    return true;
}

bool KWWinGrid::SetSelectionRule(Uint32 rule, Sint32 maximum)
{
    mSelRule = rule;
    mMaxSelCount = maximum;
    // Entries kept from the old rule would stand for other cells under the new one and could
    // exceed the new maximum.
    ClearSelection();
    return true;
}

bool KWWinGrid::GetSelection(KWPoint* cells, Uint32& count)
{
    // count comes in as the room in cells and goes out as the number of entries. With cells null
    // it is still cut to the size of the selection, so a large count asks how many there are.
    count = std::min<Uint32>(count, Uint32(mSelection.size()));
    if (cells)
        std::copy_n(mSelection.begin(), count, cells);
    return true;
}

bool KWWinGrid::GetFirstSelected(Sint32& col, Sint32& row)
{
    if (mSelection.empty())
        return false;
    col = mSelection.front().x;
    row = mSelection.front().y;
    return true;
}

bool KWWinGrid::IsSelected(Sint32 col, Sint32 row)
{
    return std::any_of(mSelection.begin(), mSelection.end(),
                       [&](const KWPoint& p) { return _IsMatch(p, col, row); });
}

// Works through the rule: under the row rule, selecting a second cell of a selected row adds
// nothing, and deselecting drops each entry of that row. Returns true only when the list changed,
// so a full list gives false.
bool KWWinGrid::SetCellSelected(Sint32 col, Sint32 row, bool select)
{
    bool changed = false;
    if (IsSelected(col, row) != select)
    {
        if (!select)
        {
            std::erase_if(mSelection, [&](const KWPoint& p) { return _IsMatch(p, col, row); });
            changed = true;
        }
        else if (Sint64(mSelection.size()) < mMaxSelCount)
        {
            // The new entry must go last, because _ArrowKey and the Shift click take the back of
            // the list as their starting cell.
            mSelection.push_back({col, row});
            changed = true;
        }
    }
    _Invalidate();
    return changed;
}

bool KWWinGrid::SelectOnly(Sint32 col, Sint32 row)
{
    if (mMaxSelCount < 1)
        return false;
    // False can also mean that the cell already was the only selection. Under the row or column
    // rule the entry left in place may name another cell of the same line.
    if (mSelection.size() == 1 && IsSelected(col, row))
        return false;
    ClearSelection();
    SetCellSelected(col, row, true);
    _Invalidate();
    return true;
}

bool KWWinGrid::ClearSelection()
{
    if (!mSelection.empty())
    {
        mSelection.clear();
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::ConfigureAsList(Sint32 columns, Sint32 maxSelection, bool allowNoSelection)
{
    mRowCount = -1;
    mColCount = columns;
    // The low 18 bits are replaced by the list's flags, while the upper 14 stay as they were.
    mGridFlags = (mGridFlags & 0xfffc0000) | kListFlags;
    mSelRule = 1;
    mMaxSelCount = maxSelection;
    if (allowNoSelection)
        mGridFlags |= kKWWinGridFlagAllowNoSel;
    else if (maxSelection > 0)
    {
        // A list that must keep a selection starts on {0, 0}, which under the row rule set above
        // means row 0. An existing selection stays.
        if (mSelection.empty())
            mSelection.push_back({0, 0});
    }
    else
        ClearSelection();
    return true;
}

// Sounds

bool KWWinGrid::SetSound(Uint32 index, Uint32 soundId)
{
    if (index > 2)
        return false;
    mSounds[index] = soundId;
    return true;
}

bool KWWinGrid::PlaySound(Uint32 index)
{
    if (index > 2 || mSounds[index] == 0)
        return false;
    cKWRefPtr<cISndEventService> system;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, system))
        return false;
    cISndEventMessage* sound = nullptr;
    const bool made = system->CreateEvent(5, kSndEventMessageIID, reinterpret_cast<void**>(&sound),
                                          mSounds[index], 0, 0, 0);
    bool played = false;
    if (made && sound)
        played = system->DispatchEvent(sound);
    if (sound)
        sound->Release();
    return played;
}

// Notifications

bool KWWinGrid::_Notify(Uint32 code, std::uintptr_t datum)
{
    KWWinMsg msg;
    msg.type = code;
    // The cast to the interface comes first because a base's address can differ from the object's
    // own; the receiver has to turn word1 back into a cIKWWinGrid. A datum pointing to a caller's
    // local holds only until that caller returns.
    msg.word1 = reinterpret_cast<std::uintptr_t>(static_cast<cIKWWinGrid*>(this));
    msg.word2 = datum;
    return SendWinMsg(GetNotifyTarget(), msg);
}

// Keys

bool KWWinGrid::OnKeyDown(Uint32 key, Uint32 modifiers)
{
    if (!GetFlag(kKWWinFlagEnabled))
        return true;
    KWRect extent;
    switch (key)
    {
        case kKeyEnd:
            GetUsedExtent(extent);
            // Without the flag, End goes to the last used column. With it, the column count sets
            // the end, so 10 columns give index 9, and an open count of -1 or 0 leaves the
            // position alone. Rows follow the same pattern.
            if (!TestFlags(kKWWinGridFlagPastLastCol))
                SetLeftCol(extent.right);
            else if (mColCount > 0)
                SetLeftCol(mColCount - 1);
            if (!TestFlags(kKWWinGridFlagPastLastRow))
                SetTopRow(extent.bottom);
            else if (mRowCount > 0)
                SetTopRow(mRowCount - 1);
            break;
        case kKeyEscape:
            SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, kKeyEscape, modifiers, 0);
            break;
        case kKeyPageUp:
            // A page is the whole part of the visible count: with 7.6 rows in view it moves 7, so
            // the partly shown row comes into view next.
            if (modifiers & kKWWinModAlt)
                ScrollCols(-GridTrunc32(mVisibleCols));
            else
                ScrollRows(-GridTrunc32(mVisibleRows));
            break;
        case kKeyPageDown:
            if (modifiers & kKWWinModAlt)
                ScrollCols(GridTrunc32(mVisibleCols));
            else
                ScrollRows(GridTrunc32(mVisibleRows));
            break;
        case kKeyHome:
            ScrollTo(0, 0);
            break;
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown:
            _ArrowKey(key, modifiers);
            break;
        case kKeyInsert:
            mGridFlags ^= kKWWinGridFlagInsertMode;
            break;
        default:
            break;
    }
    _Notify(kKWWinGridNotifyKey, key);
    return true;
}

bool KWWinGrid::OnKeyUp(Uint32 key, Uint32 modifiers)
{
    if (key == kKeyEscape)
        return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, kKeyEscape, modifiers, 0);
    return true;
}

void KWWinGrid::_ArrowKey(Uint32 key, Uint32 modifiers)
{
    Sint32 col = 0;
    Sint32 row = 1;
    if (!mSelection.empty())
    {
        col = mSelection.back().x;
        row = mSelection.back().y;
    }
    KWRect extent;
    GetUsedExtent(extent);
    // Steps one index forward, returning false when the key must end there. With the past-last
    // flag and a count of -1 or 0 there is no end, and only the 32-bit limit holds the index. With
    // a count of 10, index 9 plays sound 2 and stops. Without the flag, the end is the used
    // extent: at index 7 of an extent ending in 7, the index stays and the method still runs on,
    // selecting that cell again.
    const auto forward = [&](Sint32& index, Sint32 count, bool pastLast, Sint32 extentEnd)
    {
        if ((count == -1 || count == 0) && pastLast)
        {
            index = GridClamp32(Sint64(index) + 1);
            return true;
        }
        const Sint64 limit = pastLast ? count : Sint64(extentEnd) + 1;
        if (index >= limit - 1)
        {
            if (pastLast)
            {
                PlaySound(2);
                return false;
            }
            return true;
        }
        ++index;
        return true;
    };
    switch (key)
    {
        case kKeyLeft:
            if (col <= 0)
            {
                PlaySound(2);
                return;
            }
            --col;
            break;
        case kKeyUp:
            if (row <= 0)
            {
                PlaySound(2);
                return;
            }
            --row;
            break;
        case kKeyRight:
            if (!forward(col, mColCount, TestFlags(kKWWinGridFlagPastLastCol), extent.right))
                return;
            break;
        default:
            if (!forward(row, mRowCount, TestFlags(kKWWinGridFlagPastLastRow), extent.bottom))
                return;
            break;
    }
    if (!mSelection.empty() && !(modifiers & kKWWinModShift))
        mSelection.clear();
    KWPoint cell{col, row};
    // Sent before the cell is added, so a receiver that asks for the selection during this call
    // does not find the new entry yet. The cell's address is that of a local.
    _Notify(kKWWinGridNotifySelChange, reinterpret_cast<std::uintptr_t>(&cell));
    SetCellSelected(col, row, true);
    switch (key)
    {
        case kKeyLeft:
            if (col < mLeftCol)
                SetLeftCol(col);
            break;
        case kKeyUp:
            if (row < mTopRow)
                SetTopRow(row);
            break;
        case kKeyRight:
            // Scrolls only when the cell lies beyond the view, and just far enough: from left
            // column 0 with 4 visible, column 4 gives 4 - 4 + 1 = 1, showing columns 1 to 4.
            if (double(col) >= double(mLeftCol) + mVisibleCols)
                SetLeftCol(GridTrunc32(double(col) - mVisibleCols + 1.0));
            break;
        default:
            if (double(row) >= double(mTopRow) + mVisibleRows)
                SetTopRow(GridTrunc32(double(row) - mVisibleRows + 1.0));
            break;
    }
    _UpdateScrollbars();
    mLayoutDirty = 1;
    _Invalidate();
}

bool KWWinGrid::OnFocusGained(cIKWWin* previous)
{
    if (TestFlags(kKWWinGridFlagEdit))
        _Invalidate();
    return KWWin::OnFocusGained(previous);
}

bool KWWinGrid::OnFocusLost(cIKWWin*)
{
    if (TestFlags(kKWWinGridFlagEdit))
        _Invalidate();
    return false;
}

bool KWWinGrid::OnMouseWheel(Sint32, Sint32, Uint32, Sint32 delta)
{
    // A positive delta scrolls towards row 0. The division drops the fraction: 250 moves 2 rows,
    // and less than 100 moves none.
    ScrollRows(delta / -100);
    return true;
}

// Mouse

bool KWWinGrid::_DropToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 modifiers, bool& result)
{
    // The vertical bar is tried first. The point is mapped into the bar's own window, where the
    // far edges are outside: a bar 16 wide takes bx from 0 to 15.
    for (cIKWWinScrollbar* bar : {mVScroll.get(), mHScroll.get()})
    {
        if (!bar)
            continue;
        cIKWWin* window = bar->GetWindow();
        Sint32 bx = x;
        Sint32 by = y;
        if (!MapPointToWindow(window, bx, by) || bx < 0 || by < 0 || bx >= window->GetWidth() ||
            by >= window->GetHeight())
            continue;
        // The bar's window holds the capture while it handles the message. CaptureMouse then takes
        // it back, as the drop-down paths of the mouse methods run only while the grid has it.
        if (GetWinMgr())
            GetWinMgr()->SetCapture(window);
        KWWinMsg msg;
        msg.type = type;
        msg.word1 = std::uintptr_t(Uint32(bx));
        msg.word2 = std::uintptr_t(Uint32(by));
        msg.word3 = std::uintptr_t(modifiers << 16);
        result = window->DoWinMsg(msg);
        CaptureMouse();
        return true;
    }
    return false;
}

bool KWWinGrid::OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers)
{
    if (!GetFlag(kKWWinFlagEnabled))
        return true;
    if (HasMouseCapture() && TestFlags(kKWWinGridFlagDropDown))
    {
        if (!ContainsPoint(x, y))
        {
            _Notify(kKWWinGridNotifyDropDownCancel, 0);
            return true;
        }
        // Inside a drop-down a press reaches only the scrollbars; a cell is picked in OnMouseUpL.
        bool result = true;
        _DropToScrollbar(kKWWinMsgLButtonDown, x, y, modifiers, result);
        return result;
    }
    bool candidate = false;
    if (mClickTimer.IsRunning() && mClickTimer.GetElapsedTime() <= kDoubleClickMs)
    {
        candidate = true;
        // Stopping the timer makes a third quick press begin a new pair instead of counting as
        // another double click.
        mClickTimer.Stop();
    }
    else
    {
        mClickTimer.Start();
    }
    Uint32 part = 0;
    KWPoint cell;
    HitTest(x, y, part, cell);
    KWRect extent;
    const bool any = GetUsedExtent(extent);
    const Uint32 mods = modifiers & (kKWWinModShift | kKWWinModControl | kKWWinModAlt);
    if (part == kKWWinGridPartRowHeader)
    {
        mSelection.clear();
        // Once the row is selected under the row rule, or the list is full, the rest changes
        // nothing.
        if (any)
            for (Sint64 c = extent.left; c <= extent.right; ++c)
            {
                SetCellSelected(Sint32(c), cell.y, true);
                if (mSelRule == 1 || Sint64(mSelection.size()) >= mMaxSelCount)
                    break;
            }
    }
    else if (part == kKWWinGridPartColHeader)
    {
        mSelection.clear();
        if (any)
            for (Sint64 r = extent.top; r <= extent.bottom; ++r)
            {
                SetCellSelected(cell.x, Sint32(r), true);
                if (mSelRule == 0 || Sint64(mSelection.size()) >= mMaxSelCount)
                    break;
            }
    }
    else if (part == kKWWinGridPartCell)
    {
        // Only these exact combinations change the selection; Alt or Ctrl with Shift leaves it as
        // it is.
        if (mods == 0)
        {
            ClearSelection();
            SetCellSelected(cell.x, cell.y, true);
        }
        else if (mods == kKWWinModControl)
            SetCellSelected(cell.x, cell.y, !IsSelected(cell.x, cell.y));
        else if (mods == kKWWinModShift)
        {
            if (mSelection.empty())
                SetCellSelected(cell.x, cell.y, true);
            else
            {
                // The range runs from the entry added last, not from the first. From {1, 1} to a
                // click on {3, 2} it covers columns 1 to 3 and rows 1 to 2, six cells, of which
                // {1, 1} is already in.
                const KWPoint last = mSelection.back();
                const Sint32 left = std::min(last.x, cell.x);
                const Sint32 right = std::max(last.x, cell.x);
                const Sint32 top = std::min(last.y, cell.y);
                const Sint32 bottom = std::max(last.y, cell.y);
                // A full selection takes no more, so the walk stops there.
                for (Sint64 c = left; c <= right && Sint64(mSelection.size()) < mMaxSelCount; ++c)
                    for (Sint64 r = top; r <= bottom && Sint64(mSelection.size()) < mMaxSelCount;
                         ++r)
                        SetCellSelected(Sint32(c), Sint32(r), true);
            }
        }
    }
    // Compared before mPressed is overwritten. A second press in time but on another cell is
    // therefore an ordinary click, and a true double click sends no click notification of its own.
    const bool changed = part != mPressed.part || cell.x != mPressed.col || cell.y != mPressed.row;
    mPressed = {part, cell.x, cell.y};
    if (candidate && !changed)
    {
        _Notify(kKWWinGridNotifyDoubleClick, reinterpret_cast<std::uintptr_t>(&mPressed));
        return true;
    }
    _Notify(kKWWinGridNotifyClick, reinterpret_cast<std::uintptr_t>(&mPressed));
    if (changed)
    {
        KWPoint selected = cell;
        _Notify(kKWWinGridNotifySelChange, reinterpret_cast<std::uintptr_t>(&selected));
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::OnMouseUpL(Sint32 x, Sint32 y, Uint32 modifiers)
{
    if (!HasMouseCapture() || !TestFlags(kKWWinGridFlagDropDown) || !ContainsPoint(x, y))
        return true;
    bool result = true;
    if (_DropToScrollbar(kKWWinMsgLButtonUp, x, y, modifiers, result))
        return true;
    Uint32 part = 0;
    KWPoint cell;
    if (HitTest(x, y, part, cell))
    {
        mPressed = {part, cell.x, cell.y};
        _Notify(kKWWinGridNotifyClick, reinterpret_cast<std::uintptr_t>(&mPressed));
    }
    return true;
}

bool KWWinGrid::OnMouseMove(Sint32 x, Sint32 y, Uint32 modifiers)
{
    Uint32 part = 0;
    KWPoint cell;
    if (HasMouseCapture() && TestFlags(kKWWinGridFlagDropDown))
    {
        if (!ContainsPoint(x, y))
            return true;
        bool result = true;
        if (_DropToScrollbar(kKWWinMsgMouseMove, x, y, modifiers, result))
            return true;
        HitTest(x, y, part, cell);
        if (part == kKWWinGridPartCell && (mPressed.part != kKWWinGridPartCell ||
                                           mPressed.col != cell.x || mPressed.row != cell.y))
        {
            // The selection follows the pointer without a notification, and only when it reaches
            // another cell, so moves within one cell cost no redraw.
            ClearSelection();
            SetCellSelected(cell.x, cell.y, true);
            mPressed = {kKWWinGridPartCell, cell.x, cell.y};
        }
        return true;
    }
    if (!HitTest(x, y, part, cell))
        return true;
    const KWWinGridHit hit{part, cell.x, cell.y};
    if ((part == kKWWinGridPartRowHeader || part == kKWWinGridPartColHeader ||
         part == kKWWinGridPartCell) &&
        (hit.part != mHover.part || hit.col != mHover.col || hit.row != mHover.row))
    {
        mHover = hit;
        _Notify(kKWWinGridNotifyHover, reinterpret_cast<std::uintptr_t>(&mHover));
    }
    // Parts that send no hover notification are remembered too, so coming back to the same cell
    // from one of them notifies again.
    mHover = hit;
    return true;
}
