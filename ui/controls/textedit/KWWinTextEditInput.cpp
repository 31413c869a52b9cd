#include "ui/controls/textedit/KWWinTextEdit.h"

#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "ui/controls/KWWinKeys.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"

#include <algorithm>
#include <string>

namespace
{

// The notification scroll bars send when their value changes.
constexpr Uint32 kEditSliderChanged = 0x887113a3;
constexpr Uint32 kEditAutoScrollPeriod = 100;
// Wheel delta of one line.
constexpr Sint32 kEditWheelStep = 100;
constexpr Uint32 kEditSoundKind = 5;

bool EditCtrlAlone(Uint32 flags)
{
    return (flags & kKWWinModControl) && !(flags & (kKWWinModShift | kKWWinModAlt));
}

} // namespace

bool KWWinTextEdit::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify && msg.word1 == kEditSliderChanged &&
        (msg.word2 == kEditVertical || msg.word2 == kEditHorizontal))
    {
        // The bars' window ids are their indices in mScrollbars.
        if (const cKWRefPtr<cIKWWinScrollbar> bar = mScrollbars[msg.word2])
        {
            const Sint32 value = bar->GetValue();
            bool changed = false;
            if (msg.word2 == kEditVertical)
            {
                // The bar's range starts at 0; a value below it would wrap to a far line.
                const Uint32 line = static_cast<Uint32>(std::max<Sint32>(value, 0));
                changed = line != mFirstVisibleLine;
                mFirstVisibleLine = line;
            }
            else
            {
                changed = value != mHScroll;
                mHScroll = value;
            }
            if (changed)
                Invalidate();
        }
        return true;
    }
    if (msg.type == kKWMsgTextEditCaretBlink)
    {
        _ToggleCaretPhase();
        return true;
    }
    if (msg.type == kKWMsgTextEditAutoScroll)
    {
        _AutoScrollStep();
        return true;
    }
    return KWWin::DoWinMsg(msg);
}

void KWWinTextEdit::_SendToTarget(Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                                  std::uintptr_t word3)
{
    SendWinMsg(GetNotifyTarget(), {type, word1, word2, word3});
}

// Characters

bool KWWinTextEdit::OnChar(Uint8 ch)
{
    if (!(mFlags & kKWWinTextEditEditable))
    {
        mPending.clear();
        return false;
    }
    if (ch == '\r')
        ch = '\n';
    else if (ch < 0x20)
        return true;
    if (_UsesElements())
    {
        if (mPending.empty() && PXIsLeadByte(ch, mEncoding))
        {
            mPending.push_back(static_cast<char>(ch));
            return true;
        }
        mPending.push_back(static_cast<char>(ch));
        const Uint32 wanted = PXIsMultiByteLead(static_cast<Uint8>(mPending[0]), mEncoding) + 1;
        if (mPending.size() < wanted)
            return true;
    }
    else
        mPending.assign(1, static_cast<char>(ch));
    if (!HasMouseCapture())
        _TypeText(mPending);
    mPending.clear();
    return false;
}

// Keys

void KWWinTextEdit::_FinishA(bool shift)
{
    mEnd = mCaretIndex;
    if (!shift)
        mAnchor = mCaretIndex;
    _ScrollCaretIntoView();
    Invalidate();
}

void KWWinTextEdit::_FinishB(bool shift)
{
    _ShowCaretNow();
    _FinishA(shift);
    mDesiredX = -1;
}

void KWWinTextEdit::_FinishD()
{
    mDesiredX = -1;
    _CollapseSelection();
    if (mFlags & kKWWinTextEditNotifyOnChange)
        _SendChanged();
}

bool KWWinTextEdit::_DeleteSelectionKey()
{
    const KWCaretState before = _CaretState();
    const Uint32 start = _SelectionLow();
    cPXString removed;
    if (DeleteRange(start, _SelectionHigh() - start, &removed) == 0)
        PlaySound(kKWWinTextEditSoundRefused);
    else
        _RecordDelete(before, start, removed);
    SetInsertIndex(start);
    _FinishD();
    return true;
}

void KWWinTextEdit::_VerticalMove(bool up, bool page)
{
    const Uint32 lines = GetLineCount();
    const Uint32 last = lines ? lines - 1 : 0;
    Sint32 x = 0;
    Sint32 y = 0;
    LineColToPoint(mCaretLine, mCaretColumn, x, y);
    Uint32 line = 0;
    if (up)
        line = page ? (mCaretLine < mVisibleLineCount ? 0 : mCaretLine - mVisibleLineCount)
                    : mCaretLine - 1;
    else if (page)
        line =
            Uint64(mCaretLine) + mVisibleLineCount < lines ? mCaretLine + mVisibleLineCount : last;
    else
        line = mCaretLine + 1;
    if (mDesiredX == -1)
        mDesiredX = x;
    // The page keys go from where the caret stands, the line keys keep the first x.
    Uint32 column = 0;
    XToColumn(line, column, page ? x : mDesiredX);
    _SetCaretLineCol(line, column);
}

void KWWinTextEdit::_MoveByLines(bool atEdge, bool up, bool page, bool shift)
{
    if (atEdge)
    {
        // A selection still collapses where nothing can move.
        if (mAnchor != mEnd)
            _FinishA(shift);
        else
            PlaySound(kKWWinTextEditSoundCaretStuck);
        return;
    }
    _VerticalMove(up, page);
    _FinishA(shift);
}

bool KWWinTextEdit::OnKeyDown(Uint32 key, Uint32 flags)
{
    const bool editable = (mFlags & kKWWinTextEditEditable) != 0;
    const bool multiLine = _IsMultiLine();
    const bool shift = (flags & kKWWinModShift) != 0;
    const bool ctrl = (flags & kKWWinModControl) != 0;
    const bool alt = (flags & kKWWinModAlt) != 0;
    const bool selection = mAnchor != mEnd;
    const Uint32 length = mText.Strlen();
    const Uint32 lines = GetLineCount();
    const bool onLastLine = lines == 0 || mCaretLine + 1 >= lines;
    const bool clipboardKey =
        EditCtrlAlone(flags) && (mFlags & kKWWinTextEditEnableClipboard) && !HasMouseCapture();
    switch (key)
    {
        case kKWWinKeyBackspace:
            if (!editable)
                break;
            if (selection)
                return _DeleteSelectionKey();
            if (mCaretIndex == 0)
                PlaySound(kKWWinTextEditSoundRefused);
            else
            {
                const KWCaretState before = _CaretState();
                const Uint32 step = std::max<Uint32>(
                    PXPrevCharByteLength(reinterpret_cast<const Uint8*>(mText.data()) + mCaretIndex,
                                         mCaretIndex, mEncoding),
                    1);
                cPXString removed;
                DeleteChar(mCaretIndex - step, true, &removed);
                _RecordDelete(before, mCaretIndex, removed);
            }
            _FinishD();
            break;
        case kKWWinKeyReturn:
            if (mFlags & kKWWinTextEditNotifyOnReturn)
                _SendToTarget(kKWMsgTextEditKey, _Self(), kKWWinKeyReturn, 0);
            break;
        case kKWWinKeyEscape:
            if (!editable)
            {
                if (clipboardKey)
                    _Copy();
                break;
            }
            if (selection)
            {
                _CollapseSelection();
                Invalidate();
            }
            return SendWinMsg(GetNotifyTarget(), {kKWWinMsgKeyDown, kKWWinKeyEscape, flags, 0});
        case kKWWinKeyPageUp:
            if (!editable || !multiLine)
                break;
            _MoveByLines(mCaretLine == 0, true, true, shift);
            break;
        case kKWWinKeyPageDown:
            if (!editable || !multiLine)
                break;
            if (onLastLine && !selection)
            {
                PlaySound(kKWWinTextEditSoundCaretStuck);
                break;
            }
            if (!onLastLine)
                _VerticalMove(false, true);
            mEnd = mCaretIndex;
            if (!shift)
                mAnchor = mCaretIndex;
            _ScrollCaretIntoView();
            _ShowCaretNow();
            Invalidate();
            break;
        case kKWWinKeyEnd:
        case kKWWinKeyHome:
        {
            if (!editable)
                break;
            const bool end = key == kKWWinKeyEnd;
            const Uint32 lineLength = GetLineLength(mCaretLine);
            if (!selection && mCaretColumn == (end ? lineLength : 0))
            {
                mDesiredX = -1;
                break;
            }
            if (ctrl)
                _SetCaretIndex(end ? length : 0);
            else
                _SetCaretLineCol(mCaretLine, end ? lineLength : 0);
            _FinishB(shift);
            break;
        }
        case kKWWinKeyLeft:
        case kKWWinKeyRight:
        {
            if (!editable)
                break;
            const bool right = key == kKWWinKeyRight;
            if (right ? mCaretIndex >= length : mCaretIndex == 0)
            {
                if (selection)
                    _FinishB(shift);
                else
                {
                    PlaySound(kKWWinTextEditSoundCaretStuck);
                    mDesiredX = -1;
                }
                break;
            }
            if (alt)
            {
                if (right)
                    _SetCaretLineCol(mCaretLine, GetLineLength(mCaretLine));
                else if (mCaretColumn != 0)
                    _SetCaretLineCol(mCaretLine, 0);
            }
            else if (ctrl)
                MoveInsertPosByWords(right ? 1 : -1);
            else
                MoveCaretBy(right ? 1 : -1);
            _FinishB(shift);
            break;
        }
        case kKWWinKeyUp:
        case kKWWinKeyDown:
        {
            const bool up = key == kKWWinKeyUp;
            if (!editable || !multiLine)
            {
                if (mFlags & kKWWinTextEditNotifyOnChange)
                    _SendToTarget(kKWMsgTextEditKey, _Self(), key, 0);
                break;
            }
            _MoveByLines(up ? mCaretLine == 0 : onLastLine, up, false, shift);
            break;
        }
        case kKWWinKeyInsert:
            if (editable && (mFlags & kKWWinTextEditAllowInsert))
                SetInsertMode(!IsInsertMode());
            break;
        case kKWWinKeyDelete:
            if (!editable)
                break;
            if (selection)
                return _DeleteSelectionKey();
            if (mCaretIndex >= length)
                PlaySound(kKWWinTextEditSoundRefused);
            else
            {
                const KWCaretState before = _CaretState();
                const Uint32 at = mCaretIndex;
                cPXString removed;
                DeleteChar(at, false, &removed);
                _RecordDelete(before, at, removed);
            }
            _FinishD();
            break;
        case 'C':
            if (clipboardKey)
                _Copy();
            break;
        case 'V':
            if (clipboardKey)
                _Paste();
            break;
        case 'X':
            if (clipboardKey)
            {
                _Copy();
                OnKeyDown(kKWWinKeyDelete, 0);
            }
            break;
        case 'Y':
        case 'Z':
            if (ctrl && !alt)
            {
                const bool redo = key == 'Y';
                if ((redo ? mRedo : mUndo).empty())
                    PlaySound(kKWWinTextEditSoundNoUndo);
                else if (redo)
                    Redo();
                else
                    Undo();
            }
            break;
        default:
            break;
    }
    return true;
}

bool KWWinTextEdit::OnKeyUp(Uint32 key, Uint32 flags)
{
    if (key != kKWWinKeyEscape)
        return true;
    return SendWinMsg(GetNotifyTarget(), {kKWWinMsgKeyUp, kKWWinKeyEscape, flags, 0});
}

// The mouse

void KWWinTextEdit::_PlaceCaretAt(Sint32 x, Sint32 y)
{
    Uint32 line = 0;
    Uint32 column = 0;
    PointToLineCol(line, column, x, y);
    SetInsertPos(line, column);
    _StepBackFromLineFeed();
}

bool KWWinTextEdit::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    if (!(mFlags & kKWWinTextEditEditable))
    {
        _SendToTarget(kKWMsgTextEditClick, _Self(), static_cast<Uint32>(x), static_cast<Uint32>(y));
        return true;
    }
    bool doubleClick = false;
    if (mClickWatch.IsRunning() && mClickWatch.GetElapsedTime() < mDoubleClickTime)
    {
        doubleClick = true;
        mClickWatch.Reset();
    }
    else
    {
        mClickWatch.Reset();
        mClickWatch.Start();
    }
    CaptureMouse();
    _PlaceCaretAt(x, y);
    mEnd = mCaretIndex;
    if (!(flags & kKWWinModShift))
        mAnchor = mCaretIndex;
    if (doubleClick)
        _SelectWordAtCaret();
    Invalidate();
    mDesiredX = -1;
    return true;
}

bool KWWinTextEdit::OnMouseDownR(Sint32 x, Sint32 y, Uint32)
{
    if (!(mFlags & kKWWinTextEditEditable))
        _SendToTarget(kKWMsgTextEditRightClick, _Self(), static_cast<Uint32>(x),
                      static_cast<Uint32>(y));
    return true;
}

bool KWWinTextEdit::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    if (!(mFlags & kKWWinTextEditEditable))
        return true;
    if (!HasMouseCapture())
    {
        _StopAutoScroll();
        return true;
    }
    _StartAutoScroll();
    _PlaceCaretAt(x, y);
    if (mEnd != mCaretIndex)
    {
        mEnd = mCaretIndex;
        Invalidate();
    }
    return true;
}

bool KWWinTextEdit::OnMouseUpL(Sint32, Sint32, Uint32)
{
    if ((mFlags & kKWWinTextEditEditable) && HasMouseCapture())
    {
        ReleaseMouseCapture();
        _StopAutoScroll();
    }
    return true;
}

bool KWWinTextEdit::OnMouseWheel(Sint32, Sint32, Uint32, Sint32 delta)
{
    if (HasMouseCapture())
        return true;
    for (Sint32 step = delta / kEditWheelStep; step > 0; --step)
        ScrollLineUp();
    for (Sint32 step = -(delta / kEditWheelStep); step > 0; --step)
        ScrollLineDown();
    return true;
}

void KWWinTextEdit::_SelectWordAtCaret()
{
    const Uint32 length = mText.Strlen();
    if (length == 0)
        return;
    const auto separator = [this](Uint32 at) { return mText[at] == ' ' || mText[at] == '\n'; };
    if (mCaretIndex < length && separator(mCaretIndex))
    {
        if (mCaretIndex == 0 || separator(mCaretIndex - 1))
        {
            _ScrollCaretIntoView();
            return;
        }
        mCaretIndex = mAnchor = mEnd = mCaretIndex - 1;
    }
    mAnchor = std::min(mAnchor, length);
    while (mAnchor > 0 && !separator(mAnchor - 1))
        --mAnchor;
    while (mEnd < length && !separator(mEnd))
        ++mEnd;
    mCaretIndex = mEnd;
    _ClampCaretAndSelection();
    _ScrollCaretIntoView();
}

// Auto-scroll while dragging

void KWWinTextEdit::_StartAutoScroll()
{
    if (!mAutoScrollTimer.IsRunning())
        mAutoScrollTimer.Start(kEditAutoScrollPeriod, nullptr);
}

void KWWinTextEdit::_StopAutoScroll()
{
    if (mAutoScrollTimer.IsRunning())
        mAutoScrollTimer.Stop();
}

void KWWinTextEdit::OnAutoScrollTimer(void* edit)
{
    auto* self = static_cast<KWWinTextEdit*>(edit);
    if (cIKWWinMgr* manager = self->GetWinMgr())
        manager->PostWinMsgRecord(self, {kKWMsgTextEditAutoScroll, 0, 0, 0});
}

void KWWinTextEdit::_AutoScrollStep()
{
    cIKWWinMgr* manager = GetWinMgr();
    if (!manager || !HasMouseCapture())
        return;
    Sint32 x = 0;
    Sint32 y = 0;
    manager->GetCursorPosInWindow(this, x, y);
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const Sint32 half = static_cast<Sint32>(mLineHeight / 2);
    if (y < -2)
    {
        if (ScrollLineUp())
            OnMouseMove(x, half, 0);
    }
    else if (y >= height + 2)
    {
        if (ScrollLineDown())
            OnMouseMove(x, static_cast<Sint32>(height - half), 0);
    }
    else if (x < -2)
    {
        if (ScrollLeft())
            OnMouseMove(0, y, 0);
    }
    else if (x >= width + 2)
    {
        if (ScrollRight())
            OnMouseMove(static_cast<Sint32>(width), y, 0);
    }
}

// The caret

bool KWWinTextEdit::_EnableCaretBlink(bool on)
{
    if (on && !mCaretTimer.IsRunning())
        return mCaretTimer.Start(mCaretPeriod / 2, nullptr);
    if (!on && mCaretTimer.IsRunning())
        return mCaretTimer.Stop();
    return false;
}

void KWWinTextEdit::_UpdateCaretBlink()
{
    const Uint32 both = kKWWinTextEditEditable | kKWWinTextEditCaretVisible;
    _EnableCaretBlink(IsVisible() && (mFlags & both) == both);
}

void KWWinTextEdit::OnCaretTimer(void* edit)
{
    auto* self = static_cast<KWWinTextEdit*>(edit);
    if (cIKWWinMgr* manager = self->GetWinMgr())
        manager->PostWinMsgRecord(self, {kKWMsgTextEditCaretBlink, 0, 0, 0});
}

void KWWinTextEdit::_ToggleCaretPhase()
{
    if (GetFocusWindow() != this)
        return;
    mCaretPhase = mCaretPhase ? 0 : 1;
    Invalidate();
}

void KWWinTextEdit::_ShowCaretNow()
{
    if (GetFocusWindow() == this && !mCaretPhase)
    {
        mCaretPhase = 1;
        Invalidate();
    }
}

Uint32 KWWinTextEdit::SetFlag(Uint32 mask, bool on)
{
    if (mask == kKWWinFlagVisible)
    {
        const Uint32 both = kKWWinTextEditEditable | kKWWinTextEditCaretVisible;
        _EnableCaretBlink(on && (mFlags & both) == both);
    }
    return KWWin::SetFlag(mask, on);
}

void KWWinTextEdit::Show()
{
    _Refresh();
    KWWin::Show();
}

// Focus

bool KWWinTextEdit::OnFocusGained(cIKWWin* previous)
{
    Invalidate();
    if (mFlags & kKWWinTextEditNotifyOnFocus)
        _SendToTarget(kKWMsgTextEditFocusGained, _Self(), 0, 0);
    return KWWin::OnFocusGained(previous);
}

bool KWWinTextEdit::OnFocusLost(cIKWWin* next)
{
    Invalidate();
    if (mFlags & kKWWinTextEditNotifyOnLostFocus)
        _SendToTarget(kKWMsgTextEditFocusLost, _Self(), 0, 0);
    return KWWin::OnFocusLost(next);
}

// Sounds

bool KWWinTextEdit::PlaySound(Uint32 event)
{
    const Uint32 soundId = event < std::size(mSounds) ? mSounds[event] : 0;
    if (soundId == 0)
        return false;
    cKWRefPtr<cISndEventService> system;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, system))
        return false;
    cISndEventMessage* sound = nullptr;
    bool played = false;
    if (system->CreateEvent(kEditSoundKind, kSndEventMessageIID, reinterpret_cast<void**>(&sound),
                            soundId, 0, 0, 0) &&
        sound)
        played = system->DispatchEvent(sound);
    if (sound)
        sound->Release();
    return played;
}
