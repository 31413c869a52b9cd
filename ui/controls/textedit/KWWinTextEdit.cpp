/*
 * Holds the state side of a text edit: the text, the caret, the selection, colours, fonts and
 * flags, and the conversions between byte indices and line and column pairs. The caret is kept
 * both as an index and as a line and column, and the conversions tie these together through
 * mLineStarts, the sorted byte indices at which the display lines begin. Methods that take an
 * index therefore need line starts that match the text. Before Init the font and flag setters only
 * store their values; afterwards they also redo the layout where it is affected. Flag changes pass
 * through SetFlags, which settles bits that exclude each other.
 */
#include "ui/controls/textedit/KWWinTextEdit.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/cIKWClipboardService.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXText.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

// ResetColor reads this whole table, while Reset takes only the first six entries and gives the
// later slots 0xff000000.
constexpr Uint32 kTextEditResetColors[kKWWinTextEditColorCount] = {
    0xff000000, 0x40000000, 0xff000000, 0x40000000, 0xffffffff,
    0x40000000, 0x40000000, 0x40000000, 0x40000000};

// SetCaretPeriod clamps to these bounds, in milliseconds; the starting period of 1000 lies between
// them.
constexpr Uint32 kTextEditMinCaretPeriod = 250;
constexpr Uint32 kTextEditMaxCaretPeriod = 10000;

// Only the space and the line feed part words, so tabs and punctuation count as word bytes for
// MoveInsertPosByWords.
bool TextEditIsWordSeparator(char byte)
{
    return byte == ' ' || byte == '\n';
}

} // namespace

cIKWUnknown* KWWinTextEdit::Create()
{
    // The class has two interface bases, so the cast fixes which one the returned pointer goes
    // through: the window.
    return static_cast<cIKWWin*>(new KWWinTextEdit(kKWWinTextEditDefaultFlags));
}

KWWinTextEdit::KWWinTextEdit(Uint32 flags)
{
    Reset(flags);
}

KWWinTextEdit::KWWinTextEdit(cIKWWinMgr* manager, cKWKeyboardState* context, Uint32 flags)
    : KWWin(manager, context)
{
    Reset(flags);
}

KWWinTextEdit::~KWWinTextEdit()
{
    // Inside a destructor the call resolves to this class's own Shutdown, so the timers stop and
    // the references go before the members are destroyed. It may follow an explicit Shutdown; the
    // timer checks and the Reset calls there allow for that.
    Shutdown();
}

// Only the edit's own id is answered here, with a reference added for the caller. The three listed
// base ids go to the window; any other id is refused and leaves *out untouched.
bool KWWinTextEdit::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinTextEditIID)
    {
        *out = static_cast<cIKWWinTextEdit*>(this);
        KWWin::AddRef();
        return true;
    }
    if (iid == kKWUnknownIID || iid == kKWWinIID || iid == kKWWinMsgTargetIID)
        return KWWin::QueryInterface(iid, out);
    return false;
}

// Both constructors run this. It leaves the undo and redo lists and the held references alone,
// which on a fresh object are still empty.
void KWWinTextEdit::Reset(Uint32 flags)
{
    mText.Clear();
    mMaskText.Clear();
    mPasswordChar = '*';
    mLineStarts.clear();
    mCaretLine = mCaretColumn = mCaretIndex = mAnchor = mEnd = 0;
    mEncoding = 8;
    mPending.clear();
    mSpare = "-";
    mGutterX = 5;
    mGutterY = 0;
    mTextAreaWidth = mTextAreaHeight = 0;
    mVisibleLineCount = mFirstVisibleLine = 0;
    mDesiredX = -1;
    mFirstVisibleByte = 0;
    mHScroll = 0;
    mBackgroundEdgeMode = 1;
    mMaxUndo = 0x4000;
    mFontID = 0;
    mLineHeight = 1;
    mMaxText = 0xffffffff;
    mDoubleClickTime = 500;
    mCaretPeriod = 1000;
    mCaretPhase = 0;
    for (Uint32 index = 0; index < kKWWinTextEditColorCount; ++index)
        mColors[index] = index < 6 ? kTextEditResetColors[index] : 0xff000000;
    KWWin::SetFillColor(255, 255, 255);
    std::fill(std::begin(mSounds), std::end(mSounds), 0);
    mClickWatch.SetUnit(cPXTimer::kMilliseconds);
    mCaretTimer.SetCallback(OnCaretTimer, this);
    mAutoScrollTimer.SetCallback(OnAutoScrollTimer, this);
    // The word starts as given, so the registry's 0x11ff keeps its horizontal bar bit.
    mFlags = flags;
    SetFlags(flags);
}

// Life

bool KWWinTextEdit::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    // A font handed to SetFontStyle before Init is kept; only without one is the stored id looked
    // up, falling back to the default style. Without a window builder the font stays null.
    if (!mFont)
        if (cIKWFont* font = _BuilderFont(mFontID, true))
            SetFontStyle(font);
    mLineStarts.reserve(16);
    _ComputeTextAreaWidth();
    _SetEditCursor();
    _UpdateCaretBlink();
    mEncoding = 8;
    if (!mClipboard)
        KWGetSystemService(kKWClipboardSysServiceID, kKWClipboardServiceIID, mClipboard);
    _Relayout();
    return true;
}

bool KWWinTextEdit::Shutdown()
{
    mFont.Reset();
    // The timers carry a pointer to this edit, so they must not keep running once it is shut down.
    if (mCaretTimer.IsRunning())
        mCaretTimer.Stop();
    if (mAutoScrollTimer.IsRunning())
        mAutoScrollTimer.Stop();
    // The base shutdown destroys the bars' windows with the other children.
    mScrollbars[kEditVertical].Reset();
    mScrollbars[kEditHorizontal].Reset();
    mScrollImages[kEditVertical].Reset();
    mScrollImages[kEditHorizontal].Reset();
    mClipboard.Reset();
    return KWWin::Shutdown();
}

// An id of 0 means the default style. With fallBack an id that yields no font is replaced by the
// default too; without it the caller gets null and can keep its present font.
cIKWFont* KWWinTextEdit::_BuilderFont(Uint32 fontId, bool fallBack) const
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return nullptr;
    cIKWFont* font = builder->GetFontStyle(fontId ? fontId : kKWFontStyleDefault);
    if (!font && fallBack)
        font = builder->GetFontStyle(kKWFontStyleDefault);
    return font;
}

void KWWinTextEdit::_SetEditCursor()
{
    cIKWWinMgr* manager = GetWinMgr();
    cIKWCursorManager* cursors = manager ? manager->GetCursorManager() : nullptr;
    const bool editable = (mFlags & kKWWinTextEditEditable) != 0;
    // A read-only edit, or one without a cursor manager, gets a null cursor.
    SetCursor(editable && cursors ? cursors->FindCursor(kKWCursorIBeam) : nullptr, false);
}

// Window operations

bool KWWinTextEdit::SetFillColorPacked(Uint32 rgb)
{
    const bool result = KWWin::SetFillColorPacked(rgb);
    if (mFlags & kKWWinTextEditOpaque)
        Invalidate();
    return result;
}

void KWWinTextEdit::SetFillColorNative(Uint32 native)
{
    KWWin::SetFillColorNative(native);
    if (mFlags & kKWWinTextEditOpaque)
        Invalidate();
}

// Fonts and colours

void KWWinTextEdit::SetFontStyle(cIKWFont* font)
{
    // Setting the same font again costs neither a layout nor a repaint.
    if (font == mFont.get())
        return;
    mFont = font;
    if (IsInitialized())
    {
        // Line breaks depend on the font, so the lines are rebuilt before the repaint is
        // requested.
        _Relayout();
        Invalidate();
    }
}

// The id is stored in every case and the result is always true. Before Init that is all that
// happens, as Init does the lookup; later an id that yields no font leaves the present one in use.
bool KWWinTextEdit::SetFont(Uint32 fontId)
{
    mFontID = fontId;
    if (IsInitialized())
        if (cIKWFont* font = _BuilderFont(fontId, false))
            SetFontStyle(font);
    return true;
}

bool KWWinTextEdit::GetFont(Uint32& fontId)
{
    fontId = mFontID;
    // False means that no id was chosen and the default style applies; fontId is then 0.
    return mFontID != 0;
}

// An index out of range is dropped silently, since SetColorNative has no result to report it with.
void KWWinTextEdit::_SetColorWord(Uint32 index, Uint32 argb)
{
    if (index < kKWWinTextEditColorCount)
        mColors[index] = argb;
}

void KWWinTextEdit::SetColorNative(Uint32 index, Uint32 native)
{
    // Colours are stored as ARGB words; native values are converted by UnmapColor on the way in
    // and by MapColorValue on the way out. Storing a colour does not request a repaint.
    _SetColorWord(index, UnmapColor(native));
}

bool KWWinTextEdit::SetTextColorNative(Uint32 native)
{
    mColors[kKWWinTextEditColorText] = UnmapColor(native);
    return true;
}

bool KWWinTextEdit::GetColorNative(Uint32 index, Uint32& native)
{
    if (index >= kKWWinTextEditColorCount)
        return false;
    native = MapColorValue(mColors[index]);
    return true;
}

bool KWWinTextEdit::SetColor(Uint32 index, Uint32 argb)
{
    if (index >= kKWWinTextEditColorCount)
        return false;
    mColors[index] = argb;
    return true;
}

bool KWWinTextEdit::GetColor(Uint32 index, Uint32& argb)
{
    if (index >= kKWWinTextEditColorCount)
        return false;
    argb = mColors[index];
    return true;
}

bool KWWinTextEdit::ResetColor(Uint32 index)
{
    if (index >= kKWWinTextEditColorCount)
        return false;
    mColors[index] = kTextEditResetColors[index];
    return true;
}

void KWWinTextEdit::SetCaretColorNative(Uint32 native)
{
    mColors[kKWWinTextEditColorCaret] = UnmapColor(native);
}

bool KWWinTextEdit::GetCaretColorNative(Uint32& native)
{
    native = MapColorValue(mColors[kKWWinTextEditColorCaret]);
    return true;
}

Uint32 KWWinTextEdit::GetHighlightColorNative()
{
    return MapColorValue(mColors[kKWWinTextEditColorHighlight]);
}

void KWWinTextEdit::SetHighlightColorNative(Uint32 native)
{
    mColors[kKWWinTextEditColorHighlight] = UnmapColor(native);
}

// The colour is stored even when the outline is turned off, so GetOutline still returns it.
void KWWinTextEdit::SetOutline(bool on, Uint32 native)
{
    SetFlags(on ? mFlags | kKWWinTextEditOutline : mFlags & ~kKWWinTextEditOutline);
    mColors[kKWWinTextEditColorOutline] = UnmapColor(native);
}

void KWWinTextEdit::GetOutline(bool& on, Uint32& native)
{
    on = (mFlags & kKWWinTextEditOutline) != 0;
    native = MapColorValue(mColors[kKWWinTextEditColorOutline]);
}

void KWWinTextEdit::GetBackgroundImage(cIKWBitmap*& image, bool& edgeMode)
{
    image = mBackground.get();
    edgeMode = mBackgroundEdgeMode != 0;
}

void KWWinTextEdit::SetBackgroundImage(cIKWBitmap* image, bool edgeMode)
{
    // The comparison has to come before the assignments, which would wipe out the difference.
    const bool changed = image != mBackground.get() || edgeMode != (mBackgroundEdgeMode != 0);
    mBackground = image;
    mBackgroundEdgeMode = edgeMode ? 1 : 0;
    if (changed)
        Invalidate();
}

bool KWWinTextEdit::GetVScrollImage(cIKWBitmap*& image, KWRect& rect)
{
    image = mScrollImages[kEditVertical].get();
    rect = mScrollImageRects[kEditVertical];
    return image != nullptr;
}

bool KWWinTextEdit::GetHScrollImage(cIKWBitmap*& image, KWRect& rect)
{
    image = mScrollImages[kEditHorizontal].get();
    rect = mScrollImageRects[kEditHorizontal];
    return image != nullptr;
}

bool KWWinTextEdit::SetVScrollImage(cIKWBitmap* image, const KWRect& rect)
{
    mScrollImages[kEditVertical] = image;
    mScrollImageRects[kEditVertical] = rect;
    // _HandScrollImage receives only the bar's index, so the image and its rectangle must be
    // stored before this call.
    _HandScrollImage(kEditVertical);
    return true;
}

bool KWWinTextEdit::SetHScrollImage(cIKWBitmap* image, const KWRect& rect)
{
    mScrollImages[kEditHorizontal] = image;
    mScrollImageRects[kEditHorizontal] = rect;
    _HandScrollImage(kEditHorizontal);
    return true;
}

bool KWWinTextEdit::SetSound(Uint32 event, Uint32 soundId)
{
    if (event >= std::size(mSounds))
        return false;
    mSounds[event] = soundId;
    return true;
}

// Text access

void KWWinTextEdit::CopyText(char* dest, Uint32& count)
{
    // On entry count is the room in dest, on return the number of bytes that fit: with 5 bytes of
    // text, 10 becomes 5 and 3 stays 3. A null dest still gets the count, and no terminating zero
    // is written.
    count = std::min(count, mText.Strlen());
    if (dest && count)
        std::memcpy(dest, mText.data(), count);
}

void KWWinTextEdit::SetTextString(const cIKWString& text, bool notify)
{
    SetText(text.ToChar(), text.Strlen(), notify);
}

void KWWinTextEdit::InsertTextAt(const char* text, Uint32 length, Uint32 line, Uint32 column)
{
    Uint32 index = 0;
    // The result can be ignored, because a position past the end comes back as the text's length
    // and the insertion then appends.
    LineColToIndex(line, column, index);
    InsertText(text, length, index);
}

void KWWinTextEdit::DeleteBetween(Uint32 line1, Uint32 column1, Uint32 line2, Uint32 column2)
{
    Uint32 first = 0;
    Uint32 second = 0;
    LineColToIndex(line1, column1, first);
    LineColToIndex(line2, column2, second);
    // The two positions may come in either order; without the swap the unsigned difference below
    // would wrap.
    if (first > second)
        std::swap(first, second);
    DeleteRange(first, second - first, nullptr);
}

void KWWinTextEdit::DeleteRangeAt(Uint32 line, Uint32 column, Uint32 count, cIKWString* removed)
{
    Uint32 index = 0;
    LineColToIndex(line, column, index);
    DeleteRange(index, count, removed);
}

// Returns the byte index of the match, or 0xffffffff for none. Backward search finds the last
// match that begins at or before start: for "abc" in "abcabc", forward from 1 gives 3 and backward
// from 2 gives 0. A null pattern counts as empty.
Uint32 KWWinTextEdit::Find(const char* pattern, Uint32 patternLength, Uint32 start, bool forward)
{
    const std::string_view text = mText.view();
    const Uint64 length = text.size();
    const std::string_view wanted(pattern ? pattern : "", pattern ? patternLength : 0);
    size_t found = std::string_view::npos;
    if (forward)
    {
        // The sum is taken in 64 bits, so a start near the 32-bit limit cannot wrap and pass the
        // test.
        if (Uint64(start) + wanted.size() <= length)
            found = text.find(wanted, start);
    }
    else if (wanted.size() <= length)
        found = text.rfind(wanted, start);
    // An empty pattern can match just behind the last byte; that counts as no match.
    if (found == std::string_view::npos || found >= length)
        return 0xffffffff;
    return static_cast<Uint32>(found);
}

// Lines, columns and indices

void KWWinTextEdit::IndexToLineCol(Uint32& line, Uint32& column, Uint32 index)
{
    const Uint32 length = mText.Strlen();
    line = 0;
    column = 0;
    if (mLineStarts.empty() || length == 0 || index == 0)
        return;
    const auto after = std::upper_bound(mLineStarts.begin(), mLineStarts.end(), index);
    const Uint32 found = static_cast<Uint32>(after - mLineStarts.begin()) - 1;
    line = found;
    column = index - mLineStarts[found];
    // On the last line, an index just behind a line feed reports column 0.
    if (found + 1 == mLineStarts.size() && index <= length && mText[index - 1] == '\n')
        column = 0;
}

bool KWWinTextEdit::LineColToIndex(Uint32 line, Uint32 column, Uint32& index)
{
    const Uint32 length = mText.Strlen();
    index = 0;
    if (mLineStarts.empty() || length == 0)
        return false;
    const Uint64 base = line < mLineStarts.size() ? mLineStarts[line] : mLineStarts.back();
    const Uint64 wanted = base + column;
    if (wanted <= length)
    {
        index = static_cast<Uint32>(wanted);
        return true;
    }
    index = length;
    return false;
}

// Measures from one start to the next, so a line feed ending the line is counted. With starts 0,
// 4, 9 and length 12 the lines have 4, 5 and 3 bytes. A line past the last gets the last line's
// length.
Uint32 KWWinTextEdit::GetLineLength(Uint32 line)
{
    const Uint32 length = mText.Strlen();
    if (length == 0)
        return 0;
    if (mLineStarts.empty())
        return length;
    if (Uint64(line) + 1 < mLineStarts.size())
        return mLineStarts[line + 1] - mLineStarts[line];
    // The min keeps the subtraction from wrapping if the last start lies beyond a text that has
    // become shorter.
    return length - std::min(length, mLineStarts.back());
}

// The end is exclusive: the next line's start, or the text's length for the last line.
Uint32 KWWinTextEdit::_LineEnd(Uint32 line) const
{
    if (Uint64(line) + 1 < mLineStarts.size())
        return mLineStarts[line + 1];
    return mText.Strlen();
}

void KWWinTextEdit::_StepBackFromLineFeed()
{
    // Behind a line feed the index already belongs to the next line, so a caret with a non-zero
    // column moves in front of it. Column 0 is left alone, being the proper start of a line.
    if (mCaretIndex != 0 && mCaretColumn != 0 && mCaretIndex <= mText.Strlen() &&
        mText[mCaretIndex - 1] == '\n')
    {
        --mCaretIndex;
        --mCaretColumn;
    }
}

// Brings the caret and both selection ends back inside the text. The line and column are worked
// out anew from the index, so the line starts must be up to date first.
void KWWinTextEdit::_ClampCaretAndSelection()
{
    const Uint32 length = mText.Strlen();
    if (length == 0)
    {
        mCaretLine = mCaretColumn = mCaretIndex = mAnchor = mEnd = 0;
        return;
    }
    _SetCaretIndex(mCaretIndex);
    mAnchor = std::min(mAnchor, length);
    mEnd = std::min(mEnd, length);
}

// Sets all three caret fields from one index, which keeps them in agreement; an index past the end
// becomes the text's length.
void KWWinTextEdit::_SetCaretIndex(Uint32 index)
{
    mCaretIndex = std::min(index, mText.Strlen());
    IndexToLineCol(mCaretLine, mCaretColumn, mCaretIndex);
}

void KWWinTextEdit::_SetCaretLineCol(Uint32 line, Uint32 column)
{
    // The line is kept as given, so that a caret behind a line feed steps back onto its line.
    Uint32 index = 0;
    LineColToIndex(line, column, index);
    const Uint32 lines = static_cast<Uint32>(mLineStarts.size());
    mCaretLine = lines ? std::min(line, lines - 1) : 0;
    const Uint32 start = lines ? std::min(mLineStarts[mCaretLine], index) : 0;
    mCaretIndex = index;
    mCaretColumn = index - start;
    _StepBackFromLineFeed();
}

KWCaretState KWWinTextEdit::_CaretState() const
{
    return {mCaretLine, mCaretColumn, mCaretIndex, mAnchor, mEnd};
}

// Nothing is clamped here, so the state must belong to the text and line starts in place when it
// is restored.
void KWWinTextEdit::_RestoreCaretState(const KWCaretState& state)
{
    mCaretLine = state.line;
    mCaretColumn = state.column;
    mCaretIndex = state.index;
    mAnchor = state.anchor;
    mEnd = state.end;
}

// The caret

bool KWWinTextEdit::SetInsertMode(bool insert)
{
    SetFlags(insert ? mFlags & ~kKWWinTextEditOverwrite : mFlags | kKWWinTextEditOverwrite);
    return true;
}

bool KWWinTextEdit::SetInsertIndex(Uint32 index)
{
    // The selection stays as it was; only SetSelection moves caret and selection together.
    _SetCaretIndex(index);
    Invalidate();
    return true;
}

bool KWWinTextEdit::GetInsertIndex(Uint32& index)
{
    index = mCaretIndex;
    return true;
}

// Line and column are limited separately, so a large column stops at the end of its own line and
// does not run on as in LineColToIndex. The selection is not changed and no repaint is requested.
bool KWWinTextEdit::SetInsertPos(Uint32 line, Uint32 column)
{
    if (mLineStarts.empty())
    {
        mCaretLine = mCaretColumn = mCaretIndex = 0;
        return true;
    }
    mCaretLine = std::min<Uint32>(line, static_cast<Uint32>(mLineStarts.size()) - 1);
    mCaretColumn = std::min(column, GetLineLength(mCaretLine));
    mCaretIndex = std::min(mLineStarts[mCaretLine] + mCaretColumn, mText.Strlen());
    return true;
}

bool KWWinTextEdit::GetInsertPos(Uint32& line, Uint32& column)
{
    line = mCaretLine;
    column = mCaretColumn;
    return true;
}

// Moves the caret by count bytes, or by count units whose sizes the two step functions return. The
// forward function gets the bytes left after the caret, the backward one the number of bytes
// before it.
void KWWinTextEdit::_StepCaret(Sint32 count, bool byUnits, tEditStep forward, tEditStep backward)
{
    const Uint8* text = reinterpret_cast<const Uint8*>(mText.data());
    const Uint32 length = mText.Strlen();
    // A signed 64-bit index lets the byte move overshoot either end without wrapping: from 2 by -5
    // it reaches -3, which the final clamp turns into 0.
    Sint64 index = std::min(mCaretIndex, length);
    if (!byUnits)
        index += count;
    for (; byUnits && count > 0 && index < length; --count)
    {
        const Uint32 step = forward(text + index, Uint32(length - index), mEncoding);
        if (step == 0)
            break;
        index += step;
    }
    for (; byUnits && count < 0 && index > 0; ++count)
    {
        const Uint32 step = backward(text + index, Uint32(index), mEncoding);
        // A step of 0 means no further progress is possible, so the remaining count is dropped.
        if (step == 0)
            break;
        index -= step;
    }
    _SetCaretIndex(static_cast<Uint32>(std::clamp<Sint64>(index, 0, length)));
}

void KWWinTextEdit::MoveCaretBy(Sint32 count)
{
    _StepCaret(count, _UsesElements(), PXNextElementLength, PXPrevElementLength);
}

// Steps by characters where MoveCaretBy steps by text elements. Encodings other than 8 and 100
// move by single bytes here.
void KWWinTextEdit::MoveInsertPos(Sint32 count)
{
    _StepCaret(count, mEncoding == 8 || mEncoding == 100, PXCharByteLength, PXPrevCharByteLength);
}

// Forward goes to the start of the next word, backward to the start of the present or previous
// one, and to the text's end or start when there is none. In "ab cd ef", moving forward from 0
// visits 3, 6 and 8; moving back from 8 visits 6, 3 and 0.
void KWWinTextEdit::MoveInsertPosByWords(Sint32 count)
{
    const Uint32 length = mText.Strlen();
    if (length == 0)
        return;
    Uint32 caret = std::min(mCaretIndex, length);
    for (; count > 0; --count)
    {
        Uint32 i = caret;
        // The scan reads byte i + 1, so i must stay below the last byte. The subtraction cannot
        // wrap, as an empty text has already returned.
        if (i >= length - 1)
        {
            caret = length;
            break;
        }
        while (!(TextEditIsWordSeparator(mText[i]) && !TextEditIsWordSeparator(mText[i + 1])))
        {
            ++i;
            if (i >= length - 1)
                break;
        }
        if (i >= length - 1)
        {
            caret = length;
            break;
        }
        caret = i + 1;
    }
    for (; count < 0; ++count)
    {
        // The scan below reads byte i - 1 with i starting at caret - 1, so it needs a caret of at
        // least 2.
        if (caret < 2)
        {
            caret = 0;
            break;
        }
        Uint32 i = caret - 1;
        while (!(TextEditIsWordSeparator(mText[i - 1]) && !TextEditIsWordSeparator(mText[i])))
        {
            --i;
            if (i < 1)
                break;
        }
        if (i < 1)
        {
            caret = 0;
            break;
        }
        caret = i;
    }
    _SetCaretIndex(caret);
}

bool KWWinTextEdit::SetCaretPeriod(Uint32 milliseconds)
{
    mCaretPeriod = std::clamp(milliseconds, kTextEditMinCaretPeriod, kTextEditMaxCaretPeriod);
    if (IsInitialized() && (mFlags & kKWWinTextEditCaretVisible))
    {
        // SetFlags ignores an unchanged word, so the flag is taken off and put back to make it
        // call _UpdateCaretBlink with the new period stored.
        RemoveFlags(kKWWinTextEditCaretVisible);
        AddFlags(kKWWinTextEditCaretVisible);
    }
    return true;
}

bool KWWinTextEdit::GetCaretPeriod(Uint32& milliseconds)
{
    milliseconds = mCaretPeriod;
    return true;
}

bool KWWinTextEdit::GetSelection(Uint32& anchor, Uint32& end)
{
    anchor = mAnchor;
    end = mEnd;
    return true;
}

// The ends may come in either order: anchor stays where the selection began and the caret goes to
// end. Both are limited to the text's length.
bool KWWinTextEdit::SetSelection(Uint32 anchor, Uint32 end)
{
    const Uint32 length = mText.Strlen();
    mAnchor = std::min(anchor, length);
    mEnd = std::min(end, length);
    _SetCaretIndex(mEnd);
    Invalidate();
    return true;
}

// Flags

void KWWinTextEdit::AddFlags(Uint32 mask)
{
    if ((mFlags & mask) == 0)
        SetFlags(mFlags | mask);
}

void KWWinTextEdit::RemoveFlags(Uint32 mask)
{
    if (mFlags & mask)
        SetFlags(mFlags & ~mask);
}

// Password mode forces a single line, a single line rules out wrapping and the horizontal bar, and
// wrapping rules out the horizontal bar. The tests must run in this order, as each relies on bits
// settled before it. A word equal to the present one returns before these rules, which is why
// Reset's starting word is kept as given.
void KWWinTextEdit::SetFlags(Uint32 flags)
{
    if (flags == mFlags)
        return;
    const Uint32 changed = mFlags ^ flags;
    if (flags & kKWWinTextEditPasswordMode)
        flags = (flags & ~(kKWWinTextEditWrapped | kKWWinTextEditHScrollbar)) |
                kKWWinTextEditSingleLine;
    if (flags & kKWWinTextEditSingleLine)
        flags &= ~(kKWWinTextEditWrapped | kKWWinTextEditHScrollbar);
    if (flags & kKWWinTextEditWrapped)
        flags &= ~kKWWinTextEditHScrollbar;
    mFlags = flags;
    // Before Init only the word is stored; Init itself sets up the blink, the cursor and the
    // layout from it.
    if (!IsInitialized())
        return;
    if (changed & (kKWWinTextEditEditable | kKWWinTextEditCaretVisible))
        _UpdateCaretBlink();
    if (changed & (kKWWinTextEditEditable | kKWWinTextEditWrapped | kKWWinTextEditVScrollbar))
    {
        _Relayout();
        Invalidate();
        // The cursor depends on the editable bit, so it is chosen again after mFlags has been
        // stored.
        _SetEditCursor();
    }
}
