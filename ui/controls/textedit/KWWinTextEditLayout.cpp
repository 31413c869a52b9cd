/*
 * Turns the edit's text, window size and font into lines, then uses those lines to scroll, to
 * convert between points and text positions, and to paint. _Relayout drives the layout: it sizes
 * the text area, has _BreakLines fill mLineStarts with byte offsets into mText, and updates the
 * scroll bars, whose own space feeds back into the text area. Painting and hit testing read
 * mLineStarts, mFirstVisibleLine and the sideways position, so a change of size, font or text
 * needs a layout first. The sideways position is mFirstVisibleByte in single-line mode and the
 * pixel count mHScroll otherwise. In password mode widths are measured on a mask string, and
 * _ToSource converts text offsets to mask offsets.
 */
#include "ui/controls/textedit/KWWinTextEdit.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinSelectionFill.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWinDrawing.h"
#include "util/PXText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// Line height without a font.
constexpr Uint32 kEditPlainLineHeight = 16;
// Line fitting that breaks at word boundaries.
constexpr Uint32 kEditFitMode = 2;
// From this line height on the caret is two pixels wide.
constexpr Uint32 kEditWideCaretHeight = 24;
// Directions of the bars as the builder takes them.
constexpr Uint32 kEditBarDirections[2] = {2, 1};
// Indexed by bar like kEditBarDirections, vertical first, so the order must match kEditVertical
// and kEditHorizontal.
constexpr Uint32 kEditBarFlags[2] = {kKWWinTextEditVScrollbar, kKWWinTextEditHScrollbar};
// A new bar's range and value until the edit's first update.
constexpr Sint32 kEditBarInitialMax = 100;

// Making or removing a bar lays its edit out again, which must not make or remove bars in turn;
// shared by all edits.
Uint32 gEditPresenceDepth = 0;

// Sums of coordinates are formed in 64 bits and narrowed here, so an extreme value saturates at
// the Sint32 limits instead of wrapping to the other side.
Sint32 EditClamp(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// The part of total beyond the visible one, and as many pages as it takes to show all.
void EditSetBarRange(cIKWWinScrollbar& bar, Sint64 total, Sint64 visible)
{
    // With 50 lines of which 20 are visible the range is 0 to 30 and the page count 50 / 20 + 1 =
    // 3. If everything fits, the range collapses to 0.
    const Sint64 most = std::max<Sint64>(total - visible, 0);
    bar.SetRange(0, EditClamp(most));
    // The division needs a visible part above zero, which _UpdateScrollbars checks before it
    // calls.
    bar.SetLinePageCount(static_cast<Uint32>(std::min<Sint64>(most, 0x7fffffff)),
                         static_cast<Uint32>(total / visible + 1));
}

} // namespace

// Measuring

Uint32 KWWinTextEdit::_Width(const char* text, Uint32 length)
{
    // Without a font or for an empty run the width is 0, so callers can measure before a font is
    // set and need no check of their own.
    return mFont && length ? mFont->GetTextWidth(text, length) : 0;
}

// Gives the string that is measured and drawn. The mask is kept between calls and rebuilt when its
// length differs from the text's character count; a text of 5 characters in 7 bytes has a mask of
// 5 bytes. Offsets into mText must go through _ToSource before they index the result.
const cPXString& KWWinTextEdit::_SourceText()
{
    if (!(mFlags & kKWWinTextEditPasswordMode))
        return mText;
    const Uint32 characters =
        PXCharCount(reinterpret_cast<const Uint8*>(mText.data()), mText.Strlen(), mEncoding);
    if (mMaskText.Strlen() != characters)
        mMaskText = cPXString(characters, static_cast<char>(mPasswordChar));
    return mMaskText;
}

// The mask has single-byte characters whatever the text's encoding is, so code that steps through
// the source string must take its encoding from here and not from mEncoding.
Sint32 KWWinTextEdit::_SourceEncoding() const
{
    return (mFlags & kKWWinTextEditPasswordMode) ? 0 : mEncoding;
}

// Outside password mode the index comes back unchanged apart from the clamp to the text's end. In
// password mode, if the first character takes two bytes, index 2 becomes mask position 1.
Uint32 KWWinTextEdit::_ToSource(Uint32 index)
{
    index = std::min(index, mText.Strlen());
    if (!(mFlags & kKWWinTextEditPasswordMode))
        return index;
    // The mask has one byte per character of the text.
    return PXCharCount(reinterpret_cast<const Uint8*>(mText.data()), index, mEncoding);
}

// A single-line edit stores its scroll position as a byte offset, so the pixels are the width of
// the text hidden to the left. They must be asked for again after mFirstVisibleByte changes.
Sint32 KWWinTextEdit::GetHScrollPixels()
{
    if (!(mFlags & kKWWinTextEditSingleLine))
        return mHScroll;
    const cPXString& source = _SourceText();
    return EditClamp(_Width(source.data(), _ToSource(mFirstVisibleByte)));
}

// Layout

void KWWinTextEdit::_ComputeTextAreaWidth()
{
    // A window 200 wide with a gutter of 4 and a bar of 16 leaves 200 - 8 - 16 = 176. A window too
    // small for its gutters gives 0, which the layout and drawing code take as no room.
    mTextAreaWidth = std::max<Sint32>(
        EditClamp(Sint64(GetWidth()) - 2 * Sint64(mGutterX) - _VScrollbarWidth()), 0);
}

// The steps depend on each other: the line height gives the visible line count, the width must be
// known before lines are broken to fit it, and the bars need the resulting line count. Before
// initialization it does nothing, so callers that need the width earlier call
// _ComputeTextAreaWidth themselves.
void KWWinTextEdit::_Relayout()
{
    if (!IsInitialized())
        return;
    // A font that claims no height still takes one pixel a line.
    mLineHeight = mFont ? static_cast<Uint32>(std::max<Sint32>(mFont->GetLineHeight(), 1))
                        : kEditPlainLineHeight;
    // The horizontal bar's present height is taken off here, which is why making or removing a bar
    // needs another layout.
    mTextAreaHeight = std::max<Sint32>(
        EditClamp(Sint64(GetHeight()) - 2 * Sint64(mGutterY) - _HScrollbarHeight()), 0);
    // Counts lines that fit completely: 100 pixels at 16 a line give 6. An area lower than one
    // line still counts as 1, so a count of 0 means that the area has no height.
    mVisibleLineCount = static_cast<Uint32>(mTextAreaHeight) / mLineHeight;
    if (mVisibleLineCount == 0 && mTextAreaHeight > 0)
        mVisibleLineCount = 1;
    _ComputeTextAreaWidth();
    _BreakLines(0);
    _UpdateScrollbars(true);
    _ClampCaretAndSelection();
    // Fewer lines after breaking may leave the view's top past the end, so it is pulled back to
    // the last existing line.
    if (mLineStarts.empty())
        mFirstVisibleLine = 0;
    else
        mFirstVisibleLine =
            std::min<Uint32>(mFirstVisibleLine, static_cast<Uint32>(mLineStarts.size()) - 1);
    // Creating or destroying a bar calls _Relayout again. The raised depth makes that inner pass
    // skip this block, so a bar whose own width changes the line count cannot make the two
    // functions call each other without end.
    if (gEditPresenceDepth == 0)
    {
        ++gEditPresenceDepth;
        _UpdateScrollbarPresence();
        --gEditPresenceDepth;
    }
}

// Rebuilds mLineStarts from line from onward and keeps the entries before it. A line runs from its
// start to the next one's and includes its line feed: "ab\ncd" gives starts 0 and 3. If from is
// past the known lines, everything is broken again.
void KWWinTextEdit::_BreakLines(Uint32 from)
{
    if (!mFont)
        return;
    if (from >= mLineStarts.size())
        from = 0;
    const Uint32 length = mText.Strlen();
    // An empty text has no lines at all rather than one empty line, so code that indexes
    // mLineStarts must check for empty first. The caret goes back to the start with it.
    if (length == 0)
    {
        mLineStarts.clear();
        mCaretLine = mCaretColumn = mCaretIndex = 0;
        return;
    }
    _EnsureFirstLine();
    const char* text = mText.data();
    // With no width there is nothing to fit against, so the rest of the text stays on one line, as
    // it does in single-line mode.
    const bool wholeRest = mTextAreaWidth == 0 || (mFlags & kKWWinTextEditSingleLine);
    // The kept start may come from a longer text, hence the limit to the present length.
    Uint32 at = std::min(mLineStarts[from], length);
    Uint32 count = from + 1;
    while (at < length)
    {
        const Uint32 left = length - at;
        Uint32 taken = left;
        if (wholeRest)
            taken = left;
        else if (!(mFlags & kKWWinTextEditWrapped))
        {
            // The line feed counts as part of the line it ends, so the next line starts one byte
            // after it.
            const char* feed = static_cast<const char*>(std::memchr(text + at, '\n', left));
            taken = feed ? static_cast<Uint32>(feed - (text + at)) + 1 : left;
        }
        else
            taken = mFont->FitLine(text + at, left, static_cast<Uint32>(mTextAreaWidth), nullptr,
                                   kEditFitMode);
        // A fit of nothing would never end; a fit past the text would run beyond it.
        if (taken == 0)
            taken = std::max<Uint32>(
                PXCharByteLength(reinterpret_cast<const Uint8*>(text) + at, left, mEncoding), 1);
        taken = std::min(taken, left);
        const Uint32 start = at;
        at += taken;
        // Text that ends in a line feed gets one more, empty line for the caret: "ab\n" has starts
        // 0 and 3. Without a final feed the last piece opens no further line.
        if (at == length && text[at - 1] != '\n')
            break;
        ++count;
        // Old entries are overwritten in place and the list grows only when they run out; the
        // resize after the loop drops what a longer former layout left behind.
        if (mLineStarts.size() < count)
            mLineStarts.push_back(start + taken);
        else
            mLineStarts[count - 1] = start + taken;
    }
    mLineStarts.resize(count);
}

// Scroll bars

Sint32 KWWinTextEdit::_VScrollbarWidth() const
{
    // A bar that does not exist takes no space, so the layout can subtract this without asking
    // whether there is one.
    return mScrollbars[kEditVertical] ? mScrollbars[kEditVertical]->GetWindow()->GetWidth() : 0;
}

Sint32 KWWinTextEdit::_HScrollbarHeight() const
{
    return mScrollbars[kEditHorizontal] ? mScrollbars[kEditHorizontal]->GetWindow()->GetHeight()
                                        : 0;
}

// True when lines are already broken to fit the width and no horizontal bar exists. Caret
// scrolling, sideways scrolling and drawing then leave mHScroll out of account.
bool KWWinTextEdit::_ShowsWholeLines() const
{
    return !mScrollbars[kEditHorizontal] && (mFlags & kKWWinTextEditWrapped) &&
           !(mFlags & kKWWinTextEditSingleLine);
}

// Ranges are set before values so that a value is checked against the new range. Callers that
// moved only the position pass false, which saves measuring the widest line again.
void KWWinTextEdit::_UpdateScrollbars(bool withRanges)
{
    // The bar reports a value it had to clamp back, and that becomes the view's position.
    if (const cKWRefPtr<cIKWWinScrollbar> bar = mScrollbars[kEditVertical])
    {
        // A count of 0 would end up as the divisor in EditSetBarRange.
        if (withRanges && mVisibleLineCount != 0)
            EditSetBarRange(*bar, GetLineCount(), mVisibleLineCount);
        bar->SetValue(EditClamp(mFirstVisibleLine));
    }
    if (const cKWRefPtr<cIKWWinScrollbar> bar = mScrollbars[kEditHorizontal])
    {
        if (withRanges && mTextAreaWidth != 0)
            EditSetBarRange(*bar, _GetWidestLine(), mTextAreaWidth);
        bar->SetValue(mHScroll);
    }
}

// The scroll bar flags permit a bar; whether it exists depends on the text. With 20 visible lines
// the vertical bar appears at 21 lines and goes again at 20. A text area without width or height
// counts as fitting, so no bar is made for it.
void KWWinTextEdit::_UpdateScrollbarPresence()
{
    if (mFlags & kKWWinTextEditVScrollbar)
    {
        const bool allFit =
            GetLineCount() <= mVisibleLineCount || mTextAreaWidth == 0 || mTextAreaHeight == 0;
        if (allFit && mScrollbars[kEditVertical])
            _DestroyScrollbars(true, false);
        else if (!allFit && !mScrollbars[kEditVertical])
            _CreateScrollbars(true, false);
    }
    // Wrapped text is left out because its lines are broken to the width. The size tests come
    // first so that the costly measuring of lines is skipped when there is no area.
    if ((mFlags & kKWWinTextEditHScrollbar) && !(mFlags & kKWWinTextEditWrapped))
    {
        const bool tooWide = mTextAreaWidth != 0 && mTextAreaHeight != 0 &&
                             _GetWidestLine() > static_cast<Uint32>(mTextAreaWidth);
        if (tooWide && !mScrollbars[kEditHorizontal])
            _CreateScrollbars(false, true);
        else if (!tooWide && mScrollbars[kEditHorizontal])
            _DestroyScrollbars(false, true);
    }
}

void KWWinTextEdit::_HandScrollImage(Uint32 bar)
{
    if (!mScrollbars[bar] || !mScrollImages[bar])
        return;
    KWRect rect = mScrollImageRects[bar];
    // An empty stored rectangle stands for the whole image, whose bounds are then used.
    if (KWRectIsEmpty(rect))
        mScrollImages[bar]->GetBounds(rect);
    mScrollbars[bar]->SetImage(&rect, mScrollImages[bar].get(), 0);
}

// Makes the requested bars that are permitted by their flags and do not exist yet. Since layout,
// placement and ranges run once after the loop, asking for both bars costs one pass.
void KWWinTextEdit::_CreateScrollbars(bool vertical, bool horizontal)
{
    const bool wanted[2] = {vertical, horizontal};
    bool asked = false;
    for (Uint32 bar = kEditVertical; bar <= kEditHorizontal; ++bar)
    {
        if (!wanted[bar] || !(mFlags & kEditBarFlags[bar]) || mScrollbars[bar])
            continue;
        asked = true;
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        cKWRefPtr<cIKWWinScrollbar> made;
        if (builder)
            made.Attach(
                builder->CreateScrollbar(bar, kEditBarDirections[bar], 0, kEditBarInitialMax, 0));
        if (!made)
        {
            // The flag goes when no bar could be made, so later presence checks do not try again
            // on each layout.
            RemoveFlags(kEditBarFlags[bar]);
            continue;
        }
        mScrollbars[bar] = made;
        _HandScrollImage(bar);
        AddChild(made->GetWindow());
    }
    if (!asked)
        return;
    // The layout must see the new bar's size before the bars are placed, and the ranges come last
    // because they use the new line count and text area.
    _Relayout();
    _PlaceScrollbars();
    _UpdateScrollbars(true);
}

void KWWinTextEdit::_DestroyScrollbars(bool vertical, bool horizontal)
{
    const bool wanted[2] = {vertical, horizontal};
    bool went = false;
    for (Uint32 bar = kEditVertical; bar <= kEditHorizontal; ++bar)
    {
        if (!wanted[bar] || !mScrollbars[bar])
            continue;
        // The local reference keeps the bar alive until its window has been destroyed.
        const cKWRefPtr<cIKWWinScrollbar> gone = std::move(mScrollbars[bar]);
        DestroyWindow(gone->GetWindow());
        went = true;
    }
    if (went)
        _Relayout();
}

// With both bars 16 thick in an edit of 200 by 100, the vertical one covers x 185 to 201 and y 0
// to 84, and the horizontal one x 0 to 184 and y 84 to 100. Each leaves the shared corner free.
void KWWinTextEdit::_PlaceScrollbars()
{
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const Sint64 barWidth = _VScrollbarWidth();
    const Sint64 barHeight = _HScrollbarHeight();
    // The vertical bar starts one pixel right of the edit's width less its own and keeps its
    // width, so it reaches a pixel past the edit; a bar with an image would keep it anyway.
    if (mScrollbars[kEditVertical])
        mScrollbars[kEditVertical]->GetWindow()->SetArea(
            EditClamp(width - barWidth + 1), 0, EditClamp(width + 1),
            EditClamp(mScrollbars[kEditHorizontal] ? height - barHeight : height));
    if (mScrollbars[kEditHorizontal])
        mScrollbars[kEditHorizontal]->GetWindow()->SetArea(
            0, EditClamp(height - barHeight), EditClamp(width - barWidth), EditClamp(height));
}

// Measures each line on every call and keeps no result, so its cost grows with the text. Without
// lines the answer is 0.
Uint32 KWWinTextEdit::_GetWidestLine()
{
    Uint32 widest = 0;
    for (Uint32 line = 0; line < mLineStarts.size(); ++line)
        widest = std::max(widest, _Width(mText.data() + mLineStarts[line], GetLineLength(line)));
    return widest;
}

// The base class goes first because the layout reads the new size back through GetWidth and
// GetHeight. The width is computed separately since _Relayout returns early before initialization.
void KWWinTextEdit::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWWin::SetArea(left, top, right, bottom);
    _ComputeTextAreaWidth();
    _Relayout();
    _PlaceScrollbars();
    _UpdateScrollbars(true);
    Invalidate();
}

// Rounds the height so that whole lines fit: height 105 with a gutter of 2 leaves 101, which holds
// 6 lines of 16, so the edit becomes 4 + 96 = 100 high. An edit too low for one line grows to hold
// one.
bool KWWinTextEdit::AutoFit()
{
    const Sint64 available = Sint64(GetHeight()) - 2 * Sint64(mGutterY);
    // Before the first layout the line height may still be 0, which must not become a divisor.
    const Sint64 height = std::max<Sint64>(mLineHeight, 1);
    const Sint64 lines = std::max<Sint64>(available / height, 1);
    if (lines * height != available)
        SetHeight(EditClamp(2 * Sint64(mGutterY) + lines * height));
    _PlaceScrollbars();
    _UpdateScrollbars(true);
    Invalidate();
    return true;
}

void KWWinTextEdit::GetTextRect(KWRect& out)
{
    out = {mGutterX, mGutterY, EditClamp(Sint64(mGutterX) + mTextAreaWidth),
           EditClamp(Sint64(mGutterY) + mTextAreaHeight)};
}

void KWWinTextEdit::SetGutterX(Sint32 gutter)
{
    if (gutter == mGutterX)
        return;
    mGutterX = gutter;
    // Keeps the width right even before initialization, when _Relayout would return without
    // computing it.
    _ComputeTextAreaWidth();
    _Relayout();
    if (IsInitialized())
        Invalidate();
}

void KWWinTextEdit::SetGutterY(Sint32 gutter)
{
    if (gutter == mGutterY)
        return;
    mGutterY = gutter;
    if (IsInitialized())
        Invalidate();
}

void KWWinTextEdit::_Refresh()
{
    if (IsInitialized())
    {
        _ScrollCaretIntoView();
        _UpdateScrollbarPresence();
    }
    Invalidate();
}

void KWWinTextEdit::_ScrollCaretIntoView()
{
    const Uint32 firstLine = mFirstVisibleLine;
    const Sint32 hScroll = mHScroll;
    if (mCaretLine < mFirstVisibleLine)
        mFirstVisibleLine = mCaretLine;
    else if (Uint64(mCaretLine) >= Uint64(mFirstVisibleLine) + mVisibleLineCount)
        mFirstVisibleLine = mCaretLine - mVisibleLineCount + 1;
    if (!_ShowsWholeLines())
        _ScrollCaretSideways();
    // In single-line mode the position lies in mFirstVisibleByte, which these comparisons do not
    // cover, so the bars are updated there in any case.
    if ((mFlags & kKWWinTextEditSingleLine) || mFirstVisibleLine != firstLine ||
        mHScroll != hScroll)
        _UpdateScrollbars(false);
}

void KWWinTextEdit::_ScrollCaretSideways()
{
    const bool singleLine = (mFlags & kKWWinTextEditSingleLine) != 0;
    const cPXString& source = _SourceText();
    const Uint32 sourceLength = source.Strlen();
    if (singleLine)
    {
        // The text may have become shorter since the last scroll.
        mFirstVisibleByte = std::min(mFirstVisibleByte, mText.Strlen());
        if (mCaretIndex < mFirstVisibleByte)
        {
            mFirstVisibleByte = mCaretIndex;
            return;
        }
        const Uint32 caret = _ToSource(mCaretIndex);
        // Evaluated anew on each use, because GetHScrollPixels changes as the loop below advances
        // mFirstVisibleByte.
        const auto caretX = [&]
        { return Sint64(_Width(source.data(), caret)) - GetHScrollPixels(); };
        if (caretX() <= mTextAreaWidth)
            return;
        const Uint8* text = reinterpret_cast<const Uint8*>(mText.data());
        const Uint32 length = mText.Strlen();
        // Scrolls further than needed so that typing at the right edge does not scroll at every
        // character. With a width of 200, scrolling starts once the caret is past 200 and ends
        // when it is below 150. Steps are whole characters of at least one byte, so the loop ends
        // at the text's end at the latest.
        while (mFirstVisibleByte < length && caretX() >= Sint64(mTextAreaWidth) * 3 / 4)
            mFirstVisibleByte += std::max<Uint32>(
                PXCharByteLength(text + mFirstVisibleByte, length - mFirstVisibleByte, mEncoding),
                1);
        mFirstVisibleByte = std::min(mFirstVisibleByte, length);
        return;
    }
    if (mLineStarts.empty())
        return;
    const Uint32 start =
        std::min(mLineStarts[std::min<size_t>(mCaretLine, mLineStarts.size() - 1)], sourceLength);
    const Uint32 count = std::min(mCaretColumn, sourceLength - start);
    // x is the caret's distance from the left edge of the view. At mHScroll 50, a caret at 30
    // gives x = -20 and scrolls to 30; a caret at 260 in a width of 200 gives x = 210 and scrolls
    // to 60, which puts it at the right edge.
    const Sint64 x = Sint64(_Width(source.data() + start, count)) - mHScroll;
    if (x < 0)
        mHScroll = EditClamp(mHScroll + x);
    else if (x >= mTextAreaWidth)
        mHScroll = EditClamp(mHScroll + x - mTextAreaWidth);
}

// Scrolling

bool KWWinTextEdit::ScrollLineUp()
{
    if (mFirstVisibleLine == 0)
        return false;
    --mFirstVisibleLine;
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollLineDown()
{
    // The subtraction is signed, so a text with fewer lines than fit gives a negative limit and
    // not a huge unsigned one.
    if (Sint64(GetLineCount()) - mVisibleLineCount <= mFirstVisibleLine)
        return false;
    ++mFirstVisibleLine;
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollToTop()
{
    if (mFirstVisibleLine == 0 && mFirstVisibleByte == 0)
        return false;
    mFirstVisibleLine = 0;
    mFirstVisibleByte = 0;
    mHScroll = 0;
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollToBottom()
{
    // The first line of the last full page: 30 lines with 10 visible give 20. A view already there
    // or beyond returns false and stays put.
    const Sint64 last = Sint64(GetLineCount()) - mVisibleLineCount;
    if (last <= mFirstVisibleLine)
        return false;
    mFirstVisibleLine = static_cast<Uint32>(last);
    mFirstVisibleByte = 0;
    mHScroll = 0;
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollPageUp()
{
    if (mFirstVisibleLine == 0)
        return false;
    // Near the top the step shrinks to what is left, since the unsigned line number must not go
    // below 0.
    mFirstVisibleLine -= std::min(mFirstVisibleLine, mVisibleLineCount);
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollPageDown()
{
    if (Sint64(GetLineCount()) - mVisibleLineCount <= mFirstVisibleLine)
        return false;
    // The check above means that first line plus visible count is below the line count, so the new
    // first line exists. It may lie past the last full page: 25 lines with 10 visible go from 10
    // to 20, although the last full page starts at 15.
    mFirstVisibleLine += mVisibleLineCount;
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollLeft()
{
    const Uint8* text = reinterpret_cast<const Uint8*>(mText.data());
    const Uint32 length = mText.Strlen();
    if (mFlags & kKWWinTextEditSingleLine)
    {
        mFirstVisibleByte = std::min(mFirstVisibleByte, length);
        // Goes back one whole character, so the view never starts inside a multi-byte one on this
        // path. The minimum of one byte guarantees progress.
        if (mFirstVisibleByte > 0)
            mFirstVisibleByte -= std::max<Uint32>(
                PXPrevCharByteLength(text + mFirstVisibleByte, mFirstVisibleByte, mEncoding), 1);
        Invalidate();
        return true;
    }
    if (_ShowsWholeLines())
        return true;
    // One step is a line height in pixels and stops at 0: with lines of 16, a position of 10 goes
    // to 0.
    if (mHScroll > 0)
        mHScroll = std::max<Sint32>(EditClamp(Sint64(mHScroll) - mLineHeight), 0);
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

bool KWWinTextEdit::ScrollRight()
{
    const Uint8* text = reinterpret_cast<const Uint8*>(mText.data());
    const Uint32 length = mText.Strlen();
    if (mFlags & kKWWinTextEditSingleLine)
    {
        if (mFirstVisibleByte < length)
            mFirstVisibleByte =
                std::min(length, mFirstVisibleByte +
                                     std::max<Uint32>(PXCharByteLength(text + mFirstVisibleByte,
                                                                       length - mFirstVisibleByte,
                                                                       mEncoding),
                                                      1));
        Invalidate();
        return true;
    }
    if (_ShowsWholeLines())
        return true;
    if (mHScroll <= mTextAreaWidth)
        mHScroll = std::min<Sint32>(EditClamp(Sint64(mHScroll) + mLineHeight), mTextAreaWidth);
    _UpdateScrollbars(false);
    Invalidate();
    return true;
}

// Points and positions

void KWWinTextEdit::PointToLineCol(Uint32& line, Uint32& column, Sint32 x, Sint32 y)
{
    line = 0;
    column = 0;
    // A point above the window counts as its top left corner, whatever its x was.
    if (y < 0)
        x = y = 0;
    x = std::max(x, 0);
    if (mText.Strlen() == 0 || mLineStarts.empty())
        return;
    // Distance from the start of the unscrolled line: x = 30 with a gutter of 4 and 50 pixels
    // scrolled away is 76.
    const Sint64 wanted = Sint64(x) - mGutterX + GetHScrollPixels();
    // The upper gutter belongs to the first visible row, and the divisor is kept above 0 for an
    // edit not yet laid out.
    const Sint64 row = std::max<Sint64>(Sint64(y) - mGutterY, 0) / std::max<Uint32>(mLineHeight, 1);
    line = static_cast<Uint32>(
        std::min<Sint64>(mFirstVisibleLine + row, Sint64(mLineStarts.size()) - 1));
    const cPXString& source = _SourceText();
    const Sint32 encoding = _SourceEncoding();
    // The walk below uses source positions, so that in password mode it measures mask characters,
    // while line and column are returned in terms of the text.
    const Uint32 start = _ToSource(mLineStarts[line]);
    const Uint32 end = std::max(start, _ToSource(_LineEnd(line)));
    const Uint8* bytes = reinterpret_cast<const Uint8*>(source.data());
    Uint32 at = start;
    Uint32 characters = 0;
    bool found = false;
    while (at < end)
    {
        const Uint32 step = std::max<Uint32>(PXCharByteLength(bytes + at, end - at, encoding), 1);
        const Sint64 before = _Width(source.data() + start, at - start);
        const Sint64 right = _Width(source.data() + start, at - start + step);
        if (right > wanted)
        {
            // Picks the nearer edge of the character, with the middle going to the left one. For a
            // character from 10 to 20, wanted 15 compares 4 < 5 and stays before it; wanted 16
            // compares 5 < 4 and goes after it.
            if (!((wanted - before) - 1 < (right - wanted)))
            {
                at += step;
                ++characters;
            }
            found = true;
            break;
        }
        at += step;
        ++characters;
    }
    // A point right of the last character takes the line's length, already in bytes of the text,
    // so it needs no conversion from the mask.
    if (!found)
    {
        column = GetLineLength(line);
        return;
    }
    if (mFlags & kKWWinTextEditPasswordMode)
    {
        // Characters of the mask become bytes of the text.
        const Uint32 lineStart = mLineStarts[line];
        column = PXCharsToBytes(reinterpret_cast<const Uint8*>(mText.data()) + lineStart,
                                characters, mEncoding, mText.Strlen() - lineStart);
    }
    else
        column = at - start;
}

// Unlike PointToLineCol this does not round to the nearer edge: it returns the start of the
// character that x falls in. It steps through the text itself and converts only for measuring, so
// the column needs no conversion back.
void KWWinTextEdit::XToColumn(Uint32 line, Uint32& column, Sint32 x)
{
    column = 0;
    const Sint64 wanted = Sint64(x) + GetHScrollPixels() - mGutterX;
    if (mLineStarts.empty() || wanted < 1)
        return;
    line = std::min<Uint32>(line, static_cast<Uint32>(mLineStarts.size()) - 1);
    const Uint32 start = std::min(mLineStarts[line], mText.Strlen());
    const Uint32 end = std::max(start, _LineEnd(line));
    const Uint8* bytes = reinterpret_cast<const Uint8*>(mText.data());
    for (Uint32 at = start; at < end;)
    {
        const Uint32 step = std::max<Uint32>(PXCharByteLength(bytes + at, end - at, mEncoding), 1);
        const Uint32 source = _ToSource(start);
        const Sint64 right = _Width(_SourceText().data() + source, _ToSource(at + step) - source);
        // The right edge still belongs to the character: for one from 10 to 20, wanted 20 picks it
        // and 21 moves on to the next.
        if (right >= wanted)
        {
            column = at - start;
            return;
        }
        at += step;
    }
    column = GetLineLength(line);
}

// Out-of-range lines and columns are limited to the last line and the text's end. With no lines
// the answer is where an empty text would begin.
void KWWinTextEdit::LineColToPoint(Uint32 line, Uint32 column, Sint32& x, Sint32& y)
{
    if (mLineStarts.empty())
    {
        x = EditClamp(Sint64(mGutterX) - GetHScrollPixels());
        y = mGutterY;
        return;
    }
    line = std::min<Uint32>(line, static_cast<Uint32>(mLineStarts.size()) - 1);
    const Uint32 start = std::min(mLineStarts[line], mText.Strlen());
    column = std::min(column, mText.Strlen() - start);
    const Uint32 source = _ToSource(start);
    const Sint64 width = _Width(_SourceText().data() + source, _ToSource(start + column) - source);
    x = EditClamp(width + mGutterX - GetHScrollPixels());
    y = EditClamp((Sint64(line) - mFirstVisibleLine) * mLineHeight + mGutterY);
}

void KWWinTextEdit::PointToIndex(Uint32& index, Sint32 x, Sint32 y)
{
    index = 0;
    if (mText.Strlen() == 0 || mLineStarts.empty())
        return;
    Uint32 line = 0;
    Uint32 column = 0;
    PointToLineCol(line, column, x, y);
    index = std::min(mLineStarts[line] + column, mText.Strlen());
}

// Finds the characters of a line that show when h pixels are scrolled away; line must be a valid
// index. dx is where the first of them begins relative to the text area's left edge. With
// characters 10 wide and h = 25, the third is the first to end past 25, so it starts at 20 and dx
// is -5.
void KWWinTextEdit::_GetVisibleRange(Uint32 line, Sint32 h, Uint32& first, Uint32& end, Sint32& dx)
{
    // In source positions: the mask's in password mode.
    const cPXString& source = _SourceText();
    const Sint32 encoding = _SourceEncoding();
    const Uint8* bytes = reinterpret_cast<const Uint8*>(source.data());
    const Uint32 start = _ToSource(mLineStarts[line]);
    const Uint32 lineEnd = std::max(start, _ToSource(_LineEnd(line)));
    first = start;
    dx = 0;
    if (h != 0)
    {
        Uint32 last = start;
        bool found = false;
        for (Uint32 at = start; at < lineEnd;)
        {
            const Uint32 step =
                std::max<Uint32>(PXCharByteLength(bytes + at, lineEnd - at, encoding), 1);
            if (Sint64(_Width(source.data() + start, at - start + step)) > h)
            {
                first = at;
                found = true;
                break;
            }
            last = at;
            at += step;
        }
        // The whole line lies left of the view. The last character is still returned, with a dx
        // that puts it outside: two characters of 10 with h = 50 give dx = -40.
        if (!found)
            first = last;
        dx = EditClamp(Sint64(_Width(source.data() + start, first - start)) - h);
    }
    end = lineEnd;
    // A negative dx adds room, as part of the first character is hidden. A width of 100 with dx =
    // -5 needs 105 pixels, so 11 characters of 10 are taken and the last one is cut by the clip.
    const Sint64 room = Sint64(mTextAreaWidth) - dx;
    for (Uint32 at = first; at < lineEnd;)
    {
        at += std::max<Uint32>(PXCharByteLength(bytes + at, lineEnd - at, encoding), 1);
        at = std::min(at, lineEnd);
        if (Sint64(_Width(source.data() + first, at - first)) >= room)
        {
            end = at;
            break;
        }
    }
}

// Drawing

void KWWinTextEdit::_DrawPart(Sint32 x, Sint32 y, Uint32 partStart, Uint32 partEnd,
                              const KWRect& clip, bool focused)
{
    // x and y are surface coordinates, and partStart and partEnd are source positions, so the
    // selection's ends are converted before they are compared with them.
    const cPXString& source = _SourceText();
    cIKWBitmap* surface = GetDrawSurface();
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect& r = GetDrawRect();
    const Uint32 low = _ToSource(_SelectionLow());
    const Uint32 high = _ToSource(_SelectionHigh());
    // Cuts the selection down to this part. If they do not overlap, the start ends up at or after
    // the end and anySelected is false.
    Uint32 selStart = std::max(low, partStart);
    Uint32 selEnd = std::min(partEnd, high);
    const bool anySelected = low != high && selStart < selEnd;
    const Uint32 normal = MapColorValue(mColors[kKWWinTextEditColorText]);
    const Uint32 normalBack = MapColorValue(mColors[kKWWinTextEditColorTextBack]);
    const Uint32 hilite = MapColorValue(mColors[kKWWinTextEditColorHiliteText]);
    const Uint32 hiliteBack = MapColorValue(mColors[kKWWinTextEditColorHiliteBack]);
    const auto text = [&](Sint32 at, Uint32 from, Uint32 to, Uint32 color, Uint32 back)
    {
        if (!surface)
            return;
        cKWFontDrawScope scope(context);
        mFont->BeginDraw(surface);
        mFont->DrawText(surface, at, y, source.data() + from, to - from, color, back, &clip,
                        nullptr);
        mFont->EndDraw(surface);
    };
    // The context's origin is the window's corner; the font draws in surface coordinates.
    const auto fill = [&](Sint64 left, Sint64 right)
    {
        if (!context)
            return;
        context->SetColor(KWWinVisibleFillARGB(surface, mColors[kKWWinTextEditColorHighlight]));
        context->FillRect({EditClamp(left - r.left), EditClamp(Sint64(y) - r.top),
                           EditClamp(right - r.left), EditClamp(Sint64(y) + mLineHeight - r.top)});
    };
    const bool showSelection = focused || (mFlags & kKWWinTextEditHiliteUnfocused);
    if (!showSelection || !anySelected)
        text(x, partStart, partEnd, normal, normalBack);
    else if (selStart == partStart && selEnd == partEnd)
    {
        fill(x, Sint64(x) + _Width(source.data() + partStart, partEnd - partStart));
        text(x, partStart, partEnd, hilite, hiliteBack);
    }
    else
    {
        // The whole part is drawn in normal colors first, and the selected run is then filled and
        // drawn over it. The text on both sides thus keeps its place, and the run starts at the
        // measured width of what precedes it.
        text(x, partStart, partEnd, normal, normalBack);
        const Sint64 w0 = _Width(source.data() + partStart, selStart - partStart);
        const Sint64 ws = _Width(source.data() + selStart, selEnd - selStart);
        fill(x + w0, x + w0 + ws);
        text(EditClamp(x + w0), selStart, selEnd, hilite, hiliteBack);
    }
}

// Paints from back to front: background, text, caret, outline. Text and clip use surface
// coordinates starting at r, while drawing through the context uses coordinates relative to the
// window's corner, so r.left and r.top are subtracted there.
bool KWWinTextEdit::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    const KWRect local{0, 0, EditClamp(Sint64(r.right) - r.left),
                       EditClamp(Sint64(r.bottom) - r.top)};
    const bool focused = GetFocusWindow() == this;
    const cPXString& source = _SourceText();
    if ((mFlags & kKWWinTextEditOpaque) && context)
    {
        if (!mBackground)
        {
            // The top byte is forced to full, so the fill covers whatever alpha the color word
            // carries.
            context->SetColor(0xff000000 | GetFillColorWord());
            context->FillRect(local);
        }
        else
        {
            const KWRect bounds{0, 0, Sint32(mBackground->GetWidth()),
                                Sint32(mBackground->GetHeight())};
            if (mBackgroundEdgeMode == 0)
                context->DrawBitmapTiled(mBackground.get(), bounds, local, 0, 0);
            else
            {
                // The image is cut into thirds, so one of 48 by 48 has cells of 16 by 16. The
                // frame leaves out the space of the bars, unlike the tiled case.
                const KWRect cell{0, 0, bounds.right / 3, bounds.bottom / 3};
                const KWRect framed{local.left, local.top,
                                    EditClamp(Sint64(local.right) - _VScrollbarWidth()),
                                    EditClamp(Sint64(local.bottom) - _HScrollbarHeight())};
                DrawNineCellFrameOnContext(context, mBackground.get(), &cell, &framed, true);
            }
        }
    }
    const Uint32 lines = GetLineCount();
    // One past the last line to draw. The sum is formed in 64 bits so it cannot wrap before it is
    // limited to the line count.
    const Uint32 last =
        static_cast<Uint32>(std::min<Uint64>(Uint64(mFirstVisibleLine) + mVisibleLineCount, lines));
    const Sint32 hPixels = GetHScrollPixels();
    const bool wholeLines = _ShowsWholeLines();
    // Keeps characters that are partly scrolled out from painting over the gutters and bars.
    const KWRect clip{EditClamp(Sint64(r.left) + mGutterX), EditClamp(Sint64(r.top) + mGutterY),
                      EditClamp(Sint64(r.right) - _VScrollbarWidth() - mGutterX),
                      EditClamp(Sint64(r.bottom) - _HScrollbarHeight() - mGutterY)};
    if (mFont && mTextAreaWidth != 0)
    {
        Sint64 y = Sint64(r.top) + mGutterY;
        for (Uint32 line = mFirstVisibleLine; line < last; ++line, y += mLineHeight)
        {
            Sint64 x = Sint64(r.left) + mGutterX;
            Uint32 first = 0;
            Uint32 end = 0;
            if (wholeLines)
            {
                first = _ToSource(mLineStarts[line]);
                end = std::max(first, _ToSource(_LineEnd(line)));
            }
            else
            {
                Sint32 dx = 0;
                _GetVisibleRange(line, hPixels, first, end, dx);
                x += dx;
            }
            // The line feed is not handed to the font. It is dropped only when the range reaches
            // the line's real end.
            if (end > first && source[end - 1] == '\n' && end == _ToSource(_LineEnd(line)))
                --end;
            if (end > first)
                _DrawPart(EditClamp(x), EditClamp(y), first, end, clip, focused);
        }
    }
    if (mCaretPhase && focused && mCaretLine >= mFirstVisibleLine && mCaretLine < last &&
        mCaretLine < lines && context)
    {
        // The caret's x is measured from the line's start and then shifted by the scroll: 60
        // pixels of text with 50 scrolled away and a gutter of 4 put it 14 from the window's left
        // edge. A caret left of the text area is not drawn.
        const Uint32 start = _ToSource(mLineStarts[mCaretLine]);
        const Uint32 caret = std::max(start, _ToSource(mLineStarts[mCaretLine] + mCaretColumn));
        Sint64 x =
            Sint64(r.left) + mGutterX + _Width(source.data() + start, caret - start) - hPixels;
        const Sint64 width = mLineHeight < kEditWideCaretHeight ? 1 : 2;
        if (x >= Sint64(r.left) + mGutterX)
        {
            // In wrapped mode a caret at or past the window's right edge is pulled inside the
            // gutter: a right edge of 200 with gutter 4 and width 1 gives 195.
            if (x >= r.right && (mFlags & kKWWinTextEditWrapped))
                x = Sint64(r.right) - mGutterX - width;
            if (x < Sint64(r.right) - mGutterX)
            {
                Sint64 y0 =
                    (Sint64(mCaretLine) - mFirstVisibleLine) * mLineHeight + r.top + mGutterY;
                Sint64 y1 = y0 + mLineHeight;
                // The caret stays one pixel clear of the window's top and bottom edges.
                y0 = std::max<Sint64>(y0, Sint64(r.top) + 1);
                y1 = std::min<Sint64>(y1, Sint64(r.bottom) - 1);
                context->SetColor(mColors[kKWWinTextEditColorCaret]);
                context->SetLineWidth(static_cast<float>(width));
                context->DrawLine(EditClamp(x - r.left), EditClamp(y0 - r.top),
                                  EditClamp(x - r.left), EditClamp(y1 - r.top));
                // The line width belongs to the context and would otherwise carry over to what is
                // drawn next.
                context->SetLineWidth(1.0f);
            }
        }
    }
    if ((mFlags & kKWWinTextEditOutline) && focused && context && local.right > 0 &&
        local.bottom > 0)
    {
        // The frame names its last pixels, so a window 200 wide ends at 199. An empty window would
        // give -1, hence the size checks.
        const KWRect frame{0, 0, local.right - 1, local.bottom - 1};
        DrawThickFrame(context, &frame, mColors[kKWWinTextEditColorOutline], 1);
    }
    return true;
}
