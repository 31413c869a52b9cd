/*
 * Runs a one-line text field: typing, selecting, scrolling and drawing. The text is a byte string
 * in mText, and mCaret, mAnchor, mEnd and mFirstVisible are byte offsets into it; the selection
 * lies between mAnchor and mEnd, in either order. Key and mouse handlers change the offsets, edit
 * through _InsertByte and _DeleteBytes, which notify the target, and then usually call
 * _KeepCaretVisible and Invalidate. OnDraw shows the text from mFirstVisible on. _RunWidth turns
 * offsets into pixels and _PositionAt turns pixels back into offsets.
 */
#include "ui/controls/KWWinLineInput.h"

#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinKeys.h"
#include "ui/controls/KWWinSelectionFill.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// Marks a colour nobody has set. Init replaces it with the builder's colour for some entries,
// GetFontColor reports it as missing, and _DrawRun passes the font's own unset value in its place.
constexpr Uint32 kInputColorUnset = 0xdeadbeef;
constexpr Uint32 kInputComboIID = 0x412ce496;
constexpr Uint32 kInputSoundKind = 5;
// Backspace at the left edge scrolls back this many bytes.
constexpr Uint32 kInputBackScroll = 10;
// The enabled flag of the window.
constexpr Uint32 kInputEnabledMask = 2;

// Coordinates are added up in 64 bits and brought back here, so extreme values stop at the limits
// and do not wrap.
Sint32 InputClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// The pixels the frame takes on each side. They must match what OnDraw draws: one frame or bevel
// for 1, two nested bevels for 2.
Sint32 InputBorder(Sint32 style)
{
    switch (style)
    {
        case kKWWinLineInputStyleNormal:
        case kKWWinLineInputStyleOutline3D:
            return 1;
        case kKWWinLineInputStyleOutline3DEx:
            return 2;
        default:
            return 0;
    }
}

} // namespace

cIKWUnknown* KWWinLineInput::Create()
{
    return static_cast<cIKWWinLineInput*>(new KWWinLineInput(true));
}

// The fill colour is taken here if a builder exists already; Init looks again if the colour is
// still unset.
KWWinLineInput::KWWinLineInput(bool editable) : mEditable(editable ? 1 : 0)
{
    KWWinLineInput::SetArea(0, 0, 128, 64);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        KWWin::SetFillColorNative(builder->GetColor(kKWColorUIFace));
}

KWWinLineInput::KWWinLineInput(cIKWWinMgr* manager, cKWKeyboardState* context, bool editable)
    : KWWin(manager, context), mEditable(editable ? 1 : 0)
{
    KWWinLineInput::SetArea(0, 0, 128, 64);
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        KWWin::SetFillColorNative(builder->GetColor(kKWColorUIFace));
}

KWWinLineInput::~KWWinLineInput()
{
    Shutdown();
}

bool KWWinLineInput::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinLineInputIID)
    {
        *out = static_cast<cIKWWinLineInput*>(this);
        KWWin::AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

// Life

bool KWWinLineInput::Init()
{
    // A second call must leave the scroll position and the chosen colours of a running field
    // alone.
    if (IsInitialized())
        return true;
    mFirstVisible = 0;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        if (!mFont)
            SetFontStyle(builder->GetFontStyle(kKWFontStyleDefault));
        if (mFontColors[kKWWinLineInputFontDisabled] == kInputColorUnset)
            mFontColors[kKWWinLineInputFontDisabled] = builder->GetColor(kKWColorUITextDisabled);
        if (mFontColors[kKWWinLineInputFontHilited] == kInputColorUnset)
            mFontColors[kKWWinLineInputFontHilited] = builder->GetColor(kKWColorUITextHilite);
        if (MapFillColor() == kInputColorUnset)
            KWWin::SetFillColorNative(builder->GetColor(kKWColorUIFace));
        if (mHiliteFillColor == kInputColorUnset)
            mHiliteFillColor = UnmapColor(builder->GetColor(kKWColorUIHighlight));
    }
    if (mEditable)
        _ApplyEditCursor();
    mEncoding = 8;
    // The least height depends on mLineHeight, which the default font may have changed just above,
    // so the size is set once more.
    SetSize(GetWidth(), GetHeight());
    return KWWin::Init();
}

bool KWWinLineInput::Shutdown()
{
    Hide();
    // Releases the font and puts the line height back to 1.
    SetFontStyle(nullptr);
    return KWWin::Shutdown();
}

void KWWinLineInput::_ApplyEditCursor()
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    SetCursor(cursors ? cursors->FindCursor(kKWCursorIBeam) : nullptr, false);
}

Uint32 KWWinLineInput::SetFlag(Uint32 mask, bool on)
{
    // The cursor follows only a call for exactly the enabled bit; a mask that combines it with
    // others goes straight to the window. Enabling a read-only field leaves its cursor alone.
    if (mask == kInputEnabledMask)
    {
        if (on && mEditable)
            _ApplyEditCursor();
        else if (!on)
            SetCursor(nullptr, true);
    }
    return KWWin::SetFlag(mask, on);
}

// Appearance

bool KWWinLineInput::SetFontStyle(cIKWFont* font)
{
    mFont = font;
    // Kept so that the size limits and drawing need not ask the font each time. Without a font it
    // is 1.
    mLineHeight = mFont ? mFont->GetLineHeight() : 1;
    return true;
}

bool KWWinLineInput::SetFontColor(Sint32 state, Uint32 pixel)
{
    if (state < 0 || state > 2)
        return false;
    if (mFontColors[state] != pixel)
    {
        mFontColors[state] = pixel;
        Invalidate();
    }
    return true;
}

bool KWWinLineInput::GetFontColor(Sint32 state, Uint32& out)
{
    if (state < 0 || state > 2 || mFontColors[state] == kInputColorUnset)
        return false;
    out = mFontColors[state];
    return true;
}

void KWWinLineInput::ResetFontColor(Sint32 state)
{
    // The entry then counts as unset, so GetFontColor fails for it until a colour is set again.
    SetFontColor(state, kInputColorUnset);
}

void KWWinLineInput::SetFilled(bool on)
{
    mFilled = on ? 1 : 0;
    Invalidate();
}

bool KWWinLineInput::SetStyle(Sint32 style)
{
    mStyle = style;
    return true;
}

bool KWWinLineInput::SetOutlineColor(Sint32 index, Uint32 pixel)
{
    // Entries 0 and 1 colour the outer bevel, 2 and 3 the inner one; the plain frame uses entry 0
    // alone.
    if (index < 0 || index > 3)
        return false;
    // Outline colours are stored unmapped and mapped again by the getter, whereas font colours are
    // stored just as given.
    const Uint32 color = UnmapColor(pixel);
    if (mOutlineColors[index] != color)
    {
        mOutlineColors[index] = color;
        Invalidate();
    }
    return true;
}

bool KWWinLineInput::GetOutlineColor(Sint32 index, Uint32& out)
{
    if (index < 0 || index > 3)
        return false;
    out = MapColorValue(mOutlineColors[index]);
    return true;
}

bool KWWinLineInput::SetHiliteFillColor(Uint32 pixel)
{
    mHiliteFillColor = UnmapColor(pixel);
    Invalidate();
    return true;
}

bool KWWinLineInput::GetHiliteFillColor(Uint32& out)
{
    out = MapColorValue(mHiliteFillColor);
    return true;
}

bool KWWinLineInput::SetHiliteFillAlpha(float alpha)
{
    mHiliteFillAlpha = std::clamp(alpha, 0.0f, 1.0f);
    // A NaN stays outside every comparison; it draws no box.
    if (!(mHiliteFillAlpha == mHiliteFillAlpha))
        mHiliteFillAlpha = 0.0f;
    Invalidate();
    return true;
}

bool KWWinLineInput::GetHiliteFillAlpha(float& out)
{
    out = mHiliteFillAlpha;
    return true;
}

bool KWWinLineInput::SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // Gutters are kept in a signed byte each, so values have to lie between -128 and 127.
    mGutters[0] = static_cast<Sint8>(left);
    mGutters[1] = static_cast<Sint8>(top);
    mGutters[2] = static_cast<Sint8>(right);
    mGutters[3] = static_cast<Sint8>(bottom);
    Invalidate();
    return true;
}

bool KWWinLineInput::GetGutters(Sint8& left, Sint8& top, Sint8& right, Sint8& bottom)
{
    left = mGutters[0];
    top = mGutters[1];
    right = mGutters[2];
    bottom = mGutters[3];
    return true;
}

// The rectangle carries limits, not a place: left and top are the least width and height, right
// and bottom the greatest. With a border of 1, gutters of 2 and a line height of 16, the least
// size is 6 by 22.
bool KWWinLineInput::GetSizeLimits(KWRect& out)
{
    const Sint64 border = InputBorder(mStyle);
    out = {InputClamp(Sint64(mGutters[0]) + mGutters[2] + 2 * border),
           InputClamp(Sint64(mGutters[1]) + mGutters[3] + mLineHeight + 2 * border), 0x7fffffff,
           0x7fffffff};
    return true;
}

// Too small an area grows to the right and downwards, with its top left corner fixed. A height of
// 10 asked for at top 0 becomes 22 if that is the least height.
void KWWinLineInput::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWRect limits;
    GetSizeLimits(limits);
    const Sint64 width = std::max<Sint64>(Sint64(right) - left, limits.left);
    const Sint64 height = std::max<Sint64>(Sint64(bottom) - top, limits.top);
    KWWin::SetArea(left, top, InputClamp(left + width), InputClamp(top + height));
}

bool KWWinLineInput::SetSound(Sint32 event, Uint32 soundId)
{
    if (event < 0 || event > 2)
        return false;
    mSounds[event] = soundId;
    return true;
}

bool KWWinLineInput::PlaySound(Sint32 event)
{
    // Another event has no sound.
    if (event < 0 || event > 2 || mSounds[event] == 0)
        return false;
    cKWRefPtr<cISndEventService> system;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, system))
        return false;
    cISndEventMessage* sound = nullptr;
    bool played = false;
    if (system->CreateEvent(kInputSoundKind, kSndEventMessageIID, reinterpret_cast<void**>(&sound),
                            mSounds[event], 0, 0, 0) &&
        sound)
        played = system->DispatchEvent(sound);
    // The message is released whether or not it was dispatched, even if CreateEvent reported
    // failure after filling the pointer.
    if (sound)
        sound->Release();
    return played;
}

// Text

Uint32 KWWinLineInput::GetText(cIKWString& out)
{
    out.Copy(mText);
    return mText.Strlen();
}

bool KWWinLineInput::SetTextC(const char* text)
{
    // A null pointer becomes an empty string, so it takes the same path, with the same notice, as
    // any other text.
    const cPXString copy(text ? text : "");
    return SetText(&copy);
}

bool KWWinLineInput::SetText(const cIKWString* text)
{
    if (!text)
        mText.Clear();
    else
    {
        mText.Assign(text->ToChar(), text->Strlen());
        // The limit counts bytes, and longer text is cut to fit, not refused.
        if (mText.Strlen() > mCharLimit)
            mText.Truncate(mCharLimit);
    }
    if (!mInChangeNotification)
    {
        mInChangeNotification = 1;
        _Changed();
        mInChangeNotification = 0;
    }
    // The old offsets may lie past the end of the new text, so caret, selection and scroll all go
    // back to the start.
    mCaret = mAnchor = mEnd = mFirstVisible = 0;
    mInChangeNotification = 0;
    Invalidate();
    return true;
}

bool KWWinLineInput::SetCaretPos(Uint32 position)
{
    // Drops any selection by putting all three offsets on one spot, held within the text. It
    // neither scrolls nor redraws; callers that need this do it themselves.
    mCaret = mAnchor = mEnd = std::min(position, mText.Strlen());
    return true;
}

bool KWWinLineInput::GetCaretPos(Uint32& out)
{
    out = mCaret;
    return true;
}

bool KWWinLineInput::SetEditable(bool on)
{
    mEditable = on ? 1 : 0;
    if (on)
        _ApplyEditCursor();
    else
        SetCursor(nullptr, true);
    return true;
}

bool KWWinLineInput::SetCharLimit(Uint32 count)
{
    // Text already longer than the new limit stays as it is; the limit takes effect on the next
    // insertion or SetText.
    mCharLimit = count;
    return true;
}

bool KWWinLineInput::GetCharLimit(Uint32& out)
{
    out = mCharLimit;
    return true;
}

bool KWWinLineInput::SetSelection(Uint32 start, Uint32 length)
{
    const Uint32 size = mText.Strlen();
    // A start past the end moves to the last byte: in a text of 10 bytes, 12 becomes 9.
    if (start >= size)
        start = size ? size - 1 : 0;
    // The sum is taken in 64 bits so that a huge length, meant to reach the end, cannot wrap. With
    // 10 bytes, start 8 and length 5, the length becomes 2.
    if (Uint64(start) + length > size)
        length = size - start;
    mAnchor = start;
    mEnd = mCaret = start + length;
    _KeepCaretVisible();
    Invalidate();
    return true;
}

bool KWWinLineInput::GetSelection(Uint32& start, Sint32& length)
{
    start = mAnchor;
    // Negative when the selection was stretched to the left: an anchor of 7 and an end of 3 give
    // start 7 and length -4.
    length = static_cast<Sint32>(Sint64(mEnd) - mAnchor);
    return true;
}

// Editing

Uint32 KWWinLineInput::_CharLength(Uint32 at) const
{
    const Uint32 size = mText.Strlen();
    if (at >= size)
        return 0;
    // Never more than what is left, never less than one byte.
    const Uint32 step =
        PXCharByteLength(reinterpret_cast<const Uint8*>(mText.data()) + at, size - at, mEncoding);
    // The floor of one byte keeps the loops in _KeepCaretVisible and _PositionAt moving forward,
    // whatever the bytes are.
    return std::clamp<Uint32>(step, 1, size - at);
}

Uint32 KWWinLineInput::_PrevCharLength(Uint32 at) const
{
    at = std::min(at, mText.Strlen());
    if (at == 0)
        return 0;
    const Uint32 step =
        PXPrevCharByteLength(reinterpret_cast<const Uint8*>(mText.data()) + at, at, mEncoding);
    // The position is at least 1 here, so the step can neither be zero nor reach before the start
    // of the text.
    return std::clamp<Uint32>(step, 1, at);
}

void KWWinLineInput::_Changed()
{
    SendWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWLineInputChanged, GetID(), 0);
}

bool KWWinLineInput::_InsertByte(char byte, Uint32 at)
{
    // On a false return nothing was inserted and no notice was sent, so the caller must not
    // advance the caret.
    if (mText.Strlen() >= mCharLimit)
    {
        PlaySound(kKWWinLineInputSoundFull);
        return false;
    }
    mText.Insert(std::min(at, mText.Strlen()), 1, byte);
    _Changed();
    return true;
}

bool KWWinLineInput::_DeleteBytes(Uint32 at, Uint32 count)
{
    const Uint32 size = mText.Strlen();
    // An empty range or one past the end is no change, so the target hears nothing.
    if (count == 0 || at >= size)
        return false;
    mText.Erase(at, static_cast<Sint32>(std::min(count, size - at)));
    _Changed();
    return true;
}

void KWWinLineInput::_RemoveSelection()
{
    const Uint32 low = std::min(mAnchor, mEnd);
    const Uint32 high = std::max(mAnchor, mEnd);
    // In a read-only field the text stays and only the selection is dropped, with the caret at its
    // left end.
    if (mEditable)
        _DeleteBytes(low, high - low);
    SetCaretPos(low);
    _KeepCaretVisible();
    Invalidate();
}

Uint32 KWWinLineInput::_RunWidth(Uint32 from, Uint32 to) const
{
    to = std::min(to, mText.Strlen());
    if (!mFont || to <= from)
        return 0;
    // The run is measured as a whole, not as a sum of single characters. An empty or reversed
    // range counts as 0.
    return mFont->GetTextWidth(mText.data() + from, to - from);
}

void KWWinLineInput::_KeepCaretVisible()
{
    const Uint32 size = mText.Strlen();
    if (size == 0)
    {
        mCaret = mFirstVisible = 0;
        return;
    }
    mCaret = std::min(mCaret, size);
    const Sint64 visible = Sint64(GetWidth()) - mGutters[0] - mGutters[2];
    if (mCaret > mFirstVisible)
    {
        // Drops characters on the left until the caret fits. With 100 pixels of room, characters
        // 10 wide and the caret at 15, mFirstVisible goes from 0 to 5. In a field without room the
        // loop ends at the caret.
        while (mFirstVisible < mCaret && Sint64(_RunWidth(mFirstVisible, mCaret)) > visible)
            mFirstVisible += _CharLength(mFirstVisible);
    }
    else
        mFirstVisible = std::min(mCaret, size - 1);
}

Uint32 KWWinLineInput::_PositionAt(Sint32 x)
{
    const Sint64 px = Sint64(x) - mGutters[0];
    const Uint32 size = mText.Strlen();
    // An edit may have shortened the text since the last scroll, so the offset is brought back
    // within it before use.
    mFirstVisible = std::min(mFirstVisible, size);
    if (px <= 0)
        return mFirstVisible;
    Sint64 previous = 0;
    for (Uint32 at = mFirstVisible; at < size;)
    {
        const Uint32 step = _CharLength(at);
        const Uint32 next = at + step;
        const Sint64 width = _RunWidth(mFirstVisible, next);
        // The nearer edge of the character wins, and a tie goes left. With characters 10 wide, px
        // = 14 gives offset 1 (4 against 6) and px = 17 gives 2 (7 against 3).
        if (px < width)
            return px - previous <= width - px ? at : next;
        previous = width;
        at = next;
    }
    return size;
}

bool KWWinLineInput::OnChar(Uint8 ch)
{
    if (!mEditable)
        return false;
    // Control codes are refused with a sound; the editing keys among them act through OnKeyDown.
    if (ch < 0x20)
    {
        PlaySound(kKWWinLineInputSoundRefused);
        return false;
    }
    const Uint32 selected = std::max(mAnchor, mEnd) - std::min(mAnchor, mEnd);
    // The typed byte replaces the selection, so selected bytes do not count: a full field of 10
    // with 3 selected has 7 and takes the byte. Testing before the removal keeps the selection
    // when the byte is refused. A limit of 0xffffffff means none.
    if (mCharLimit != 0xffffffff && Uint64(mText.Strlen()) - selected >= mCharLimit)
    {
        PlaySound(kKWWinLineInputSoundFull);
        return false;
    }
    // With a selection present, Backspace removes just that and leaves the caret at its left end,
    // where the new byte goes.
    if (mAnchor != mEnd)
        OnKeyDown(kKWWinKeyBackspace, 0);
    if (_InsertByte(static_cast<char>(ch), mCaret))
        ++mCaret;
    mAnchor = mEnd = mCaret;
    _KeepCaretVisible();
    Invalidate();
    return true;
}

bool KWWinLineInput::OnKeyDown(Uint32 key, Uint32 flags)
{
    const bool shift = (flags & kKWWinModShift) != 0;
    const Uint32 size = mText.Strlen();
    switch (key)
    {
        case kKWWinKeyBackspace:
            if (mAnchor != mEnd)
            {
                _RemoveSelection();
                return true;
            }
            if (mEditable && mCaret > 0)
            {
                // Steps over a whole character, which may be several bytes, so that no partial one
                // stays behind.
                const Uint32 step = _PrevCharLength(mCaret);
                _DeleteBytes(mCaret - step, step);
                mCaret -= step;
                mAnchor = mEnd = mCaret;
                // The caret has reached the left edge, where nothing before it would show.
                // Scrolling back reveals what precedes it: an mFirstVisible of 25 becomes 15, and
                // one of 10 or less becomes 0.
                if (mFirstVisible == mCaret)
                    mFirstVisible =
                        mFirstVisible > kInputBackScroll ? mFirstVisible - kInputBackScroll : 0;
            }
            _KeepCaretVisible();
            Invalidate();
            return true;
        case kKWWinKeyDelete:
            if (mAnchor != mEnd)
            {
                _RemoveSelection();
                return true;
            }
            // The caret stays put as the following text closes up. At the end of the text
            // _CharLength is 0, so nothing is deleted and no notice goes out.
            if (mEditable && size > 0)
                _DeleteBytes(mCaret, _CharLength(mCaret));
            _KeepCaretVisible();
            Invalidate();
            return true;
        case kKWWinKeyReturn:
            if (mEditable)
                SendWinMsgFields(GetNotifyTarget(), kKWWinMsgNotify, kKWLineInputReturn, GetID(),
                                 0);
            // The selection is dropped even in a read-only field, which sends no notice.
            if (mAnchor != mEnd)
            {
                mAnchor = mEnd = mCaret;
                _KeepCaretVisible();
                Invalidate();
            }
            return true;
        case kKWWinKeyTab:
        case kKWWinKeyEscape:
            // These keys are not used for editing; the target gets them as key messages and its
            // answer is returned.
            return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
        case kKWWinKeyHome:
        case kKWWinKeyEnd:
        {
            const Uint32 to = key == kKWWinKeyHome ? 0 : size;
            if (mCaret == to)
                return true;
            mCaret = mAnchor = mEnd = to;
            _KeepCaretVisible();
            Invalidate();
            return true;
        }
        case kKWWinKeyLeft:
            if (mCaret == 0)
            {
                // Even with nowhere to go, a plain arrow key still drops the selection.
                if (!shift)
                    SetCaretPos(0);
            }
            else
            {
                const Uint32 step = _PrevCharLength(mCaret);
                if (!shift)
                    SetCaretPos(mCaret - step);
                else
                {
                    // With Shift the anchor stays while caret and end move together: from 5, one
                    // single-byte step left leaves the anchor at 5 and the end at 4, which selects
                    // one character.
                    mCaret -= step;
                    if (mEnd > 0)
                        mEnd -= std::min(step, mEnd);
                }
            }
            _KeepCaretVisible();
            Invalidate();
            return true;
        case kKWWinKeyRight:
            if (mCaret >= size)
            {
                if (!shift)
                    SetCaretPos(size);
            }
            else
            {
                const Uint32 step = _CharLength(mCaret);
                if (!shift)
                    SetCaretPos(mCaret + step);
                else
                {
                    // As with the left key, only the anchor stays, and the end is held within the
                    // text.
                    mCaret += step;
                    if (mEnd < size)
                        mEnd = std::min(mEnd + step, size);
                }
            }
            _KeepCaretVisible();
            Invalidate();
            return true;
        default:
            return true;
    }
}

// Focus and the mouse

bool KWWinLineInput::OnFocusGained(cIKWWin*)
{
    // The caret shows only while the field has the focus, so gaining it calls for a redraw. A
    // read-only field answers false.
    if (mEditable)
        Invalidate();
    return mEditable != 0;
}

bool KWWinLineInput::OnFocusLost(cIKWWin*)
{
    // OnDraw leaves out both caret and highlight without the focus, though the selection itself is
    // kept.
    Invalidate();
    return true;
}

bool KWWinLineInput::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    if (!mEditable)
    {
        cIKWWin* parent = GetParent();
        cKWRefPtr<cIKWUnknown> combo;
        // The query only tests what kind of parent this is; the reference it yields is dropped on
        // return. Under such a parent a click on the read-only field goes to the notify target.
        if (parent && parent->QueryInterface(kInputComboIID, combo.AsPPVoid()))
            return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgLButtonDown, static_cast<Uint32>(x),
                                    static_cast<Uint32>(y), flags);
        return true;
    }
    if (CaptureMouse())
    {
        const Uint32 at = _PositionAt(x);
        // A plain click puts all three offsets on the hit, while Shift keeps the old anchor and
        // stretches the selection to it.
        if (!(flags & kKWWinModShift))
            SetCaretPos(at);
        else
            mCaret = at;
        mEnd = mCaret;
        _KeepCaretVisible();
        Invalidate();
    }
    return true;
}

bool KWWinLineInput::OnMouseMove(Sint32 x, Sint32, Uint32)
{
    // A drag moves only mEnd, while mCaret stays where the button went down. OnDraw shows no caret
    // during a selection, and _RemoveSelection places it anew.
    if (HasMouseCapture())
    {
        const Uint32 at = _PositionAt(x);
        if (at != mEnd)
        {
            mEnd = at;
            Invalidate();
        }
    }
    return true;
}

bool KWWinLineInput::OnMouseUpL(Sint32 x, Sint32, Uint32)
{
    if (HasMouseCapture())
    {
        ReleaseMouseCapture();
        // Read once more, as the button may come up at a spot no move was reported for.
        mEnd = _PositionAt(x);
    }
    return true;
}

// Drawing

void KWWinLineInput::_DrawRun(Sint32 x, Sint32 y, Uint32 from, Uint32 count, Sint32 state)
{
    cIKWBitmap* surface = GetDrawSurface();
    if (!surface || !mFont || count == 0)
        return;
    const Uint32 color = mFontColors[state];
    const bool own = color == kInputColorUnset;
    // The scope has to outlast the whole BeginDraw to EndDraw bracket.
    cKWFontDrawScope scope(GetDrawContext());
    mFont->BeginDraw(surface);
    mFont->DrawText(surface, x, y, mText.data() + from, count, own ? kKWFontColorUnset : color,
                    kKWFontColorUnset, nullptr, nullptr);
    mFont->EndDraw(surface);
}

bool KWWinLineInput::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    // Two coordinate systems meet here: text goes straight to the surface and includes r.left and
    // r.top, while context calls count from the window's corner, hence the subtractions below.
    const KWRect local{0, 0, InputClamp(Sint64(r.right) - r.left),
                       InputClamp(Sint64(r.bottom) - r.top)};
    if (mFilled && context)
    {
        context->SetColor(0xff000000 | GetFillColorWord());
        context->FillRect(local);
    }
    if (!mFont)
        return false;
    const Sint64 left = Sint64(r.left) + mGutters[0];
    const Sint64 top = Sint64(r.top) + mGutters[1];
    const Sint64 right = Sint64(r.right) - mGutters[2];
    const Sint64 bottom = Sint64(r.bottom) - mGutters[3];
    const Sint32 textY = InputClamp(top + ((bottom - top) - mLineHeight) / 2);
    const Uint32 size = mText.Strlen();
    mFirstVisible = std::min(mFirstVisible, size);
    const Uint32 room = static_cast<Uint32>(std::clamp<Sint64>(right - left, 0, 0x7fffffff));
    // Held to what remains of the text, so the sums with mFirstVisible below stay within it.
    const Uint32 visible =
        std::min(size - mFirstVisible, mFont->FitChars(mText.data() + mFirstVisible,
                                                       size - mFirstVisible, room, nullptr));
    const Sint32 normal = IsEnabled() ? kKWWinLineInputFontNormal : kKWWinLineInputFontDisabled;
    if (GetFocusWindow() == this)
    {
        if (mAnchor == mEnd)
        {
            if (size)
                _DrawRun(InputClamp(left), textY, mFirstVisible, visible, normal);
            // A caret scrolled off to the left is not drawn.
            if (mEditable && mCaret >= mFirstVisible && context)
            {
                const Sint64 width = mLineHeight >= 24 ? 2 : 1;
                // Moved back to sit against the preceding character: with left at 5, a run of 30
                // and a width of 1, x is 34. At the very start there is no such character.
                const Sint64 x =
                    mCaret == 0 ? left : left - width / 2 + _RunWidth(mFirstVisible, mCaret) - 1;
                context->SetColor(0xff000000);
                context->SetLineWidth(static_cast<float>(width));
                context->DrawLine(InputClamp(x - r.left), InputClamp(textY + width - r.top),
                                  InputClamp(x - r.left),
                                  InputClamp(Sint64(textY) + mLineHeight - width - r.top));
                // The width stays set on the context, so it is put back for later lines.
                context->SetLineWidth(1.0f);
            }
        }
        else
        {
            // The selection is cut to the part on show. If all of it is scrolled away, high does
            // not exceed low and no highlighted text is drawn.
            const Uint32 low = std::max(std::min(mAnchor, mEnd), mFirstVisible);
            const Uint32 high = std::min({std::max(mAnchor, mEnd), size, mFirstVisible + visible});
            const Sint64 shift = _RunWidth(0, mFirstVisible);
            // Offsets are measured from the start of the text and shifted by the scrolled part:
            // with characters 10 wide, mFirstVisible 5 and low 8 give 80 - 50 = 30.
            const Sint64 xlo = Sint64(_RunWidth(0, low)) - shift;
            const Sint64 xhi = Sint64(_RunWidth(0, high)) - shift;
            // The box is drawn at an alpha of exactly 1; at any lower value the highlight colour
            // of the text alone marks the selection.
            if (mHiliteFillAlpha == 1.0f && context)
            {
                context->SetColor(KWWinVisibleFillARGB(GetDrawSurface(), mHiliteFillColor));
                context->FillRect({InputClamp(left + xlo - r.left), InputClamp(top - r.top),
                                   InputClamp(left + xhi - r.left), InputClamp(bottom - r.top)});
            }
            // The whole visible run is drawn first and the selected part again on top, which is
            // why the box had to come before both.
            _DrawRun(InputClamp(left), textY, mFirstVisible, visible, kKWWinLineInputFontNormal);
            if (high > low)
                _DrawRun(InputClamp(left + xlo), textY, low, high - low,
                         kKWWinLineInputFontHilited);
        }
    }
    else if (size && visible > 0)
        _DrawRun(InputClamp(left), textY, mFirstVisible, visible, normal);
    // The frame comes last so that it lies over the fill and any text reaching the edge.
    if (context)
    {
        // The plain frame takes its right and bottom edges inclusive, the bevels exclusive.
        const KWRect frame{0, 0, local.right - 1, local.bottom - 1};
        switch (mStyle)
        {
            case kKWWinLineInputStyleNormal:
                DrawThickFrame(context, &frame, mOutlineColors[0], 1);
                break;
            case kKWWinLineInputStyleOutline3DEx:
            {
                DrawBevel(context, &local, mOutlineColors[0], mOutlineColors[1]);
                // One pixel inside the outer bevel on every side, which makes up the border of 2
                // in InputBorder.
                const KWRect inner{1, 1, local.right - 1, local.bottom - 1};
                DrawBevel(context, &inner, mOutlineColors[2], mOutlineColors[3]);
                break;
            }
            case kKWWinLineInputStyleOutline3D:
                DrawBevel(context, &local, mOutlineColors[0], mOutlineColors[1]);
                break;
            default:
                break;
        }
    }
    return true;
}
