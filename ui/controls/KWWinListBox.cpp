/*
 * Keeps a list of text lines, each with a number attached, and shows, scrolls and selects them,
 * either as a list in place or as a drop-down pop-up. The two kinds differ in how a choice gets
 * out: the list in place sends notifications to its target, while the pop-up ends its modal run
 * with the chosen index, or -1 when cancelled. Changes to lines, size or font must reach
 * UpdateMetrics first, since scrolling, hit testing and the scroll bar range all divide or clamp
 * by the line height and visible count it computes. The top line is pushed to the scroll bar after
 * changes and read back from it on drawing. The pop-up holds the mouse capture while open and
 * passes mouse messages on to its scroll bar.
 */
#include "ui/controls/KWWinListBox.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinSelectionFill.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWLanguage.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace
{

// The builder's frame drawn around a drop-down pop-up without a frame image of its own.
constexpr Uint32 kListImageDropFrame = 0xe8963ee5;
constexpr Sint32 kListScrollbarWidth = 16;
// What the draw code gives the font for "no colour" and for the automatic back colour.
constexpr Uint32 kListNoColor = 0;
constexpr Uint32 kListAutoBackColor = 0x8000000;

constexpr Uint32 kListKeyEnter = 13;
constexpr Uint32 kListKeyEscape = 27;
constexpr Uint32 kListKeyPageUp = 33;
constexpr Uint32 kListKeyPageDown = 34;
constexpr Uint32 kListKeyUp = 38;
constexpr Uint32 kListKeyDown = 40;

// Sums are made in Sint64 and brought back through here, so extreme sizes or indices stop at the
// Sint32 limits and do not wrap round to the other sign.
Sint32 ListClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                   std::numeric_limits<Sint32>::max()));
}

// Gives -1 for a character that is not a hexadecimal digit, which ListReadColorPrefix relies on to
// refuse the whole prefix.
Sint32 ListHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The three bytes of "#rrggbb"; false unless all six are hexadecimal digits.
bool ListReadColorPrefix(const char* text, Uint8 rgb[3])
{
    // Reads text[1] to text[6], so the caller must have checked for at least seven characters. For
    // "#1a2b3c" the first pass takes 1 and 10 and stores 1 * 16 + 10 = 26. On failure the bytes
    // before the bad pair have already been written.
    for (Sint32 k = 0; k < 3; ++k)
    {
        const Sint32 high = ListHexDigit(text[1 + 2 * k]);
        const Sint32 low = ListHexDigit(text[2 + 2 * k]);
        if (high < 0 || low < 0)
            return false;
        rgb[k] = Uint8(high * 16 + low);
    }
    return true;
}

} // namespace

// The cast picks the list box interface as the pointer handed out. Passing false makes the list in
// place; the pop-up kind needs a constructor called with true.
cIKWUnknown* KWWinListBox::Create()
{
    return static_cast<cIKWWinListBox*>(new KWWinListBox(false));
}

// Unset colours are markers that Init replaces with the builder's colours, so a colour set between
// construction and Init survives. The frame starts as a plain outline for a pop-up and as a sunken
// edge for a list in place; the two flags are opposites here.
KWWinListBox::KWWinListBox(bool drop) : KWWin()
{
    mDrop = drop;
    mTextColor[0] = mTextColor[1] = mTextColor[2] = kKWColorUnset;
    mHighlightColor = mFrameDark = mFrameLight = kKWColorUnset;
    mOutline = drop;
    mSunken = !drop;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        SetFillColorNative(builder->GetColor(kKWColorWhite));
}

KWWinListBox::KWWinListBox(cIKWWinMgr* manager, cKWKeyboardState* context, bool drop)
    : KWWin(manager, context)
{
    mDrop = drop;
    mTextColor[0] = mTextColor[1] = mTextColor[2] = kKWColorUnset;
    mHighlightColor = mFrameDark = mFrameLight = kKWColorUnset;
    mOutline = drop;
    mSunken = !drop;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
        SetFillColorNative(builder->GetColor(kKWColorWhite));
}

// The click timer is stopped first. Inside a destructor the call to Shutdown resolves to this
// class's version, so the images and font are let go before the base part is destroyed.
KWWinListBox::~KWWinListBox()
{
    mClickTimer.Stop();
    Shutdown();
    mLines.clear();
}

bool KWWinListBox::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinListBoxIID)
        return KWWin::QueryInterface(iid, out);
    // The null check covers only this interface's ID; other IDs go to KWWin unchecked. A
    // successful call adds a reference that the caller has to release.
    if (!out)
        return false;
    *out = static_cast<cIKWWinListBox*>(this);
    AddRef();
    return true;
}

// Life

bool KWWinListBox::Init()
{
    // A second Init changes nothing, so the pop-up is not fitted or captured again.
    if (IsInitialized())
        return true;
    if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
    {
        // Only what is still unset gets filled in. Frame and highlight colours pass through
        // UnmapColor, since their getters and the drawing code work from the unmapped value, while
        // text colours stay as the builder gives them and go straight to the font. Text colour 0
        // is not filled in and is drawn as "no colour".
        if (!mFont)
            SetFont(builder->GetFontStyle(kKWFontStyleDefault));
        if (mFrameDark == kKWColorUnset)
            mFrameDark = UnmapColor(builder->GetColor(kKWColorUIEdgeDark));
        if (mFrameLight == kKWColorUnset)
            mFrameLight = UnmapColor(builder->GetColor(kKWColorUIEdgeLight));
        if (mTextColor[1] == kKWColorUnset)
            mTextColor[1] = builder->GetColor(kKWColorUITextDisabled);
        if (mTextColor[2] == kKWColorUnset)
            mTextColor[2] = builder->GetColor(kKWColorUITextHilite);
        if (mHighlightColor == kKWColorUnset)
            mHighlightColor = UnmapColor(builder->GetColor(kKWColorUIHighlight));
        if (mDrop)
        {
            // The fits below read the line height and visible count, so these have to be computed
            // before them.
            UpdateMetrics();
            if (mAutoFitHeight)
                FitDropHeight();
            if (mAutoFitWidth)
                FitDropWidth();
            SetTopLine(0);
            EnsureVisible(mSelection);
            // The pop-up's mouse handlers act only while it has the capture. Holding it also lets
            // a press outside the window arrive here, which OnMouseDownL takes as a cancel.
            CaptureMouse();
            if (!mFrameImage)
                mFrameImage = builder->GetImage(kListImageDropFrame);
        }
    }
    LayoutScrollbar();
    UpdateScrollbarRange();
    UpdateMetrics();
    return KWWin::Init();
}

bool KWWinListBox::Shutdown()
{
    Hide();
    mFrameImage.Reset();
    mBackgroundImage.Reset();
    mFont.Reset();
    mScrollbarImage.Reset();
    return KWWin::Shutdown();
}

// The old size is read before the base call, because afterwards it is gone. A plain move then
// skips the scroll bar work; on a real resize UpdateMetrics has to run first, as the bar's range
// depends on the visible count.
void KWWinListBox::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();
    KWWin::SetArea(left, top, right, bottom);
    UpdateMetrics();
    if (width != GetWidth() || height != GetHeight())
    {
        LayoutScrollbar();
        UpdateScrollbarRange();
    }
    Invalidate();
}

Uint32 KWWinListBox::SetFlag(Uint32 mask, bool on)
{
    // Scroll bars are child windows with flags of their own, so enabling or disabling the list is
    // copied to them. Other flags stay with the list alone.
    if (mask == kKWWinFlagEnabled)
        for (Uint32 id : {kKWListBoxVScrollbarID, kKWListBoxHScrollbarID})
            if (cIKWWin* bar = GetChildByID(id))
                bar->SetFlag(mask, on);
    return KWWin::SetFlag(mask, on);
}

// Lines

bool KWWinListBox::GetLineRecord(Sint32 index, KWListBoxLine*& out)
{
    // The count is compared as a signed number, so an empty list gives a last index of -1 and
    // refuses everything. A selection of -1 is refused too, which lets callers pass mSelection
    // unchecked. On failure out is left as it was.
    if (index < 0 || index > Sint32(mLineCount) - 1)
        return false;
    auto it = mLines.begin();
    std::advance(it, index);
    out = &*it;
    return true;
}

// Index -2, or anything from the count upwards, means the last line; other negative indices are
// refused. The empty test comes first because popping from an empty container is undefined.
bool KWWinListBox::EraseLine(Sint32 index)
{
    if (mLines.empty())
        return false;
    if (index == 0)
        mLines.pop_front();
    else if (index == -2 || index >= Sint32(mLineCount))
        mLines.pop_back();
    else if (index < 0)
        return false;
    else
    {
        auto it = mLines.begin();
        std::advance(it, index);
        mLines.erase(it);
    }
    --mLineCount;
    return true;
}

// Follows the same index rules as EraseLine, with -2 or a large index appending. mLineCount is
// kept by hand, so it must change together with mLines, as here and in Clear.
bool KWWinListBox::InsertRecord(Sint32 index, const KWListBoxLine& line)
{
    if (index == 0)
        mLines.push_front(line);
    else if (index == -2 || index >= Sint32(mLineCount))
        mLines.push_back(line);
    else if (index < 0)
        return false;
    else
    {
        auto it = mLines.begin();
        std::advance(it, index);
        mLines.insert(it, line);
    }
    ++mLineCount;
    return true;
}

// The fit flags are raised by FitDropHeight and FitDropWidth themselves, so after one explicit fit
// each later change of the lines fits the pop-up again.
void KWWinListBox::_AutoFitDrop()
{
    if (!mDrop)
        return;
    if (mAutoFitHeight)
        FitDropHeight();
    if (mAutoFitWidth)
        FitDropWidth();
}

bool KWWinListBox::InsertLine(const cIKWString& text, Sint32 index, Uint32 data)
{
    // Unlike InsertRecord, this accepts all indices: -2 or one past the end appends, and other
    // negatives insert at the front. With 4 lines, 9 becomes 4 and -1 becomes 0.
    const Sint32 count = Sint32(mLineCount);
    if (index == -2 || index > count)
        index = count;
    else if (index < 0)
        index = 0;
    const bool wasEmpty = count == 0;
    // The record goes in before the selection moves, since SetSelection clamps to the line count.
    // A line inserted at or above the selected one pushes it down: with selection 3, inserting at
    // 1 selects 4, which is the same text as before.
    InsertRecord(index, KWListBoxLine{cPXString(text), data});
    if (wasEmpty && mSelection != -1)
        SetSelection(0, true);
    else if (index <= mSelection && mSelection != -1)
        SetSelection(mSelection + 1, true);
    _AutoFitDrop();
    // CreateScrollbars lays out a new bar and sets its range itself, so only the other branch has
    // to do that.
    if (!_VScrollbar() && Sint32(mLineCount) > mVisibleCount)
        CreateScrollbars(true, false);
    else
    {
        LayoutScrollbar();
        UpdateScrollbarRange();
    }
    Invalidate();
    return true;
}

bool KWWinListBox::RemoveLine(Sint32 index)
{
    const Sint32 oldCount = Sint32(mLineCount);
    if (index > oldCount - 1 || !EraseLine(index))
        return false;
    SetTopLine(mTopLine > index ? mTopLine - 1 : mTopLine);
    // Lines above the selection shift it up by one, and so does losing a selected last line: of 5
    // lines with 4 selected, removing 4 selects 3. If the only line goes, the result is -1. A
    // selected line removed from the middle keeps its index, so the line after it becomes the
    // selected one.
    if ((index == mSelection && index == oldCount - 1) || index < mSelection)
        SetSelection(mSelection - 1, true);
    _AutoFitDrop();
    // Once all lines fit, the bar goes and the view returns to the top, as nothing is left to
    // scroll to.
    if (_VScrollbar() && Sint32(mLineCount) <= mVisibleCount)
    {
        RemoveScrollbars(true, false);
        SetTopLine(0);
    }
    else
    {
        LayoutScrollbar();
        UpdateScrollbarRange();
    }
    Invalidate();
    return true;
}

bool KWWinListBox::RemoveLineByText(const cIKWString& text)
{
    return RemoveLineByTextString(cPXString(text));
}

bool KWWinListBox::RemoveLineByTextString(const cPXString& text)
{
    Sint32 index = 0;
    // Only the first line with this text is removed; duplicates further down stay.
    return FindLineByText(index, text) && RemoveLine(index);
}

void KWWinListBox::Clear()
{
    // The fields are reset directly and not through SetSelection, so clearing the list sends no
    // selection notification.
    mLines.clear();
    mLineCount = 0;
    mSelection = -1;
    mTopLine = 0;
    UpdateMetrics();
    RemoveScrollbars(true, true);
    Invalidate();
}

bool KWWinListBox::SetLineText(const cIKWString& text, Sint32 index)
{
    if (mLines.empty())
        return false;
    // Out-of-range indices are moved to the nearest end. With the empty list already refused, the
    // lookup below cannot fail, and line is never null when it is used.
    if (index == -2 || index >= Sint32(mLineCount))
        index = Sint32(mLineCount) - 1;
    else if (index < 0)
        index = 0;
    KWListBoxLine* line = nullptr;
    GetLineRecord(index, line);
    line->text = cPXString(text);
    _AutoFitDrop();
    Invalidate();
    return true;
}

bool KWWinListBox::GetLineText(Sint32 index, cIKWString& out)
{
    KWListBoxLine* line = nullptr;
    if (!GetLineRecord(index, line))
        return false;
    out.Copy(line->text);
    return true;
}

bool KWWinListBox::GetLineString(Sint32 index, cPXString& out)
{
    KWListBoxLine* line = nullptr;
    if (!GetLineRecord(index, line))
        return false;
    out = line->text;
    return true;
}

bool KWWinListBox::FindLine(Sint32& index, const cIKWString& text)
{
    return FindLineByText(index, cPXString(text));
}

// Takes the first line whose whole text is equal. Without a match index keeps the caller's value,
// so the result has to be checked before it is used.
bool KWWinListBox::FindLineByText(Sint32& index, const cPXString& text)
{
    Sint32 at = 0;
    for (const KWListBoxLine& line : mLines)
    {
        if (line.text.str() == text.str())
        {
            index = at;
            return true;
        }
        ++at;
    }
    return false;
}

// Selection

bool KWWinListBox::SetSelection(Sint32 index, bool notify)
{
    // -1 stands for no selection and is the only value an empty list can have. Other indices are
    // clamped: with 4 lines, 9 selects 3 and -5 selects 0.
    if (mLineCount == 0)
        index = -1;
    else if (index != -1)
        index = std::clamp(index, 0, Sint32(mLineCount) - 1);
    if (index != mSelection)
    {
        mSelection = index;
        if (index >= 0 && !IsLineVisible(index))
            EnsureVisible(index);
    }
    // The notification goes out even when the index did not change; the Enter key and OnKeyDown's
    // final step depend on that. A pop-up stays silent here, as its result is reported through
    // EndDrop.
    if (notify && !mDrop)
        NotifySelectionChanged();
    Invalidate();
    return true;
}

// Selects the first line carrying this number. When none does, the selection stays as it is and
// nothing is sent.
bool KWWinListBox::SelectByData(Uint32 data, bool notify)
{
    Sint32 index = 0;
    for (const KWListBoxLine& line : mLines)
    {
        if (line.data == data)
        {
            if (index != mSelection)
            {
                mSelection = index;
                if (!IsLineVisible(index))
                    EnsureVisible(index);
            }
            if (notify && !mDrop)
                NotifySelectionChanged();
            Invalidate();
            return true;
        }
        ++index;
    }
    return false;
}

Uint32 KWWinListBox::GetSelectedData()
{
    KWListBoxLine* line = nullptr;
    // A result of 0 can mean no selection or a selected line whose number is 0; callers that need
    // to tell them apart must look at the selection.
    return GetLineRecord(mSelection, line) ? line->data : 0;
}

bool KWWinListBox::SelectPrevious()
{
    if (mLineCount == 0 || mSelection <= 0)
        return false;
    SetSelection(mSelection - 1, false);
    return true;
}

bool KWWinListBox::SelectNext()
{
    if (mLineCount == 0 || mSelection >= Sint32(mLineCount) - 1)
        return false;
    SetSelection(mSelection + 1, false);
    return true;
}

bool KWWinListBox::SelectByFirstChar(char c)
{
    Sint32 index = 0;
    for (const KWListBoxLine& line : mLines)
    {
        if (!line.text.IsEmpty() && line.text[0] == c)
        {
            SetSelection(index, true);
            return true;
        }
        ++index;
    }
    return false;
}

bool KWWinListBox::TypeAhead(char c)
{
    // Typing is ignored while this window holds the mouse, which includes an open pop-up. The
    // result is false either way, so it does not tell whether a line was found.
    if (!HasMouseCapture())
        SelectByFirstChar(c);
    return false;
}

void KWWinListBox::SortOnce()
{
    if (mSorted)
        return;
    // The flag is raised before sorting and turns later calls into no-ops, so lines added
    // afterwards stay where they were inserted. Sort can still be called directly.
    mSorted = 1;
    Sort();
}

void KWWinListBox::Sort()
{
    // Sorting changes the indices, so the selected line is remembered by its text and looked up
    // again afterwards. Selecting it there notifies the target even if it lands on the same index.
    cPXString selected;
    if (mSelection >= 0)
        GetLineString(mSelection, selected);
    // std::sort needs random access iterators, so the lines are sorted in a vector and copied
    // back. It is not a stable sort: lines that compare equal may swap places. Without language
    // settings the strings' own comparison is used.
    std::vector<KWListBoxLine> lines(mLines.begin(), mLines.end());
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    cIKWLanguage* language = languages ? languages->GetLanguageSettings(0) : nullptr;
    std::sort(lines.begin(), lines.end(),
              [language](const KWListBoxLine& a, const KWListBoxLine& b)
              {
                  return (language ? language->CompareText(a.text, b.text, true)
                                   : a.text.Compare(b.text, true)) < 0;
              });
    mLines.assign(lines.begin(), lines.end());
    if (mSelection != -1)
    {
        Sint32 index = 0;
        if (FindLineByText(index, selected))
            SetSelection(index, true);
    }
}

// Scrolling

void KWWinListBox::SetTopLine(Sint32 line)
{
    const Sint32 count = Sint32(mLineCount);
    mTopLine = line;
    // The last allowed top leaves a full page in view: with 20 lines and 5 visible, asking for 18
    // gives 15. When all lines fit this test is skipped.
    if (count > mVisibleCount && mTopLine > count - mVisibleCount)
        mTopLine = count - mVisibleCount;
    if (mTopLine < 0)
        mTopLine = 0;
    // The scroll bar has to learn the new value before the next draw, because OnDraw takes the top
    // line from the bar and would otherwise bring back the old position.
    UpdateScrollbarRange();
    Invalidate();
}

bool KWWinListBox::IsLineVisible(Sint32 index)
{
    return mTopLine <= index && Sint64(index) < Sint64(mTopLine) + mVisibleCount;
}

void KWWinListBox::EnsureVisible(Sint32 index)
{
    if (index < mTopLine)
        SetTopLine(index);
    else if (Sint64(index) > Sint64(mTopLine) + mVisibleCount - 1)
        SetTopLine(ListClamp32(Sint64(index) - mVisibleCount + 1));
    UpdateScrollbarRange();
    Invalidate();
}

bool KWWinListBox::ScrollToTop()
{
    if (mLineCount == 0)
        return false;
    SetTopLine(0);
    return true;
}

bool KWWinListBox::ScrollToEnd()
{
    const Sint32 count = Sint32(mLineCount);
    if (count > 0)
        SetTopLine(mVisibleCount >= count ? 0 : count - mVisibleCount);
    return true;
}

bool KWWinListBox::PageUp()
{
    if (mLineCount == 0)
        return true;
    const Sint32 top = std::max<Sint32>(0, ListClamp32(Sint64(mTopLine) - mVisibleCount + 1));
    SetTopLine(top);
    SetSelection(top, false);
    return true;
}

bool KWWinListBox::PageDown()
{
    const Sint32 count = Sint32(mLineCount);
    if (count == 0 || mTopLine >= count - mVisibleCount)
        return true;
    const Sint32 top = ListClamp32(Sint64(mTopLine) + mVisibleCount - 1);
    SetTopLine(top);
    SetSelection(ListClamp32(Sint64(top) + mVisibleCount), false);
    return true;
}

// The horizontal position plays no part. With clamp, points above or below count as the nearest
// edge and the space under the last line gives the last line; without it that space gives -1. An
// empty list gives -1 in both cases.
Sint32 KWWinListBox::LineFromPoint(Sint32, Sint32 y, bool clamp)
{
    const Sint32 count = Sint32(mLineCount);
    if (count == 0 || mLineHeight == 0)
        return -1;
    if (clamp)
        y = std::clamp(y, 0, std::max(0, GetHeight() - 1));
    const Sint32 line = ListClamp32((Sint64(y) - mGutterV) / mLineHeight + mTopLine);
    if (line >= count)
        return clamp ? count - 1 : -1;
    return line;
}

void KWWinListBox::UpdateMetrics()
{
    // A line is as tall as the largest of the minimum height, the background image and the font.
    // If all of these are missing the height is 0, and the visible count is set to 0 to avoid the
    // division; other methods test for these zeros.
    Sint32 height = Sint32(mMinLineHeight);
    if (mBackgroundImage)
        height = std::max(height, ListClamp32(mBackgroundImage->GetHeight()));
    if (mFont)
        height = std::max(height, mFont->GetLineHeight());
    mLineHeight = height;
    // Only whole lines count, after the gutter is taken off at both ends: a height of 100 with
    // gutter 2 and 15-pixel lines gives 96 / 15 = 6.
    mVisibleCount =
        height == 0 ? 0 : ListClamp32((Sint64(GetHeight()) - 2 * Sint64(mGutterV)) / height);
}

bool KWWinListBox::FitHeightToLines()
{
    if (mLineHeight == 0)
        return false;
    const Sint64 inner = Sint64(GetHeight()) - 2 * Sint64(mGutterV);
    const Sint32 lines = ListClamp32(inner / mLineHeight);
    // Cuts the window down to whole lines plus both gutters: a height of 100 with gutter 2 and
    // 15-pixel lines becomes 6 * 15 + 4 = 94.
    const Sint64 wanted = Sint64(lines) * mLineHeight + 2 * Sint64(mGutterV);
    if (wanted != GetHeight())
    {
        SetHeight(ListClamp32(wanted));
        mVisibleCount = lines;
    }
    LayoutScrollbar();
    UpdateScrollbarRange();
    Invalidate();
    return true;
}

bool KWWinListBox::FitDropHeight()
{
    if (!mDrop)
        return false;
    // Recorded before the early return below, so an empty pop-up is fitted later, when lines
    // arrive through InsertLine.
    mAutoFitHeight = 1;
    if (Sint32(mLineCount) < mVisibleCount || mLineCount == 0)
        return false;
    const Sint64 wanted = Sint64(mLineHeight) * mLineCount + 2 * Sint64(mGutterV);
    cIKWWin* parent = GetParent();
    // The pop-up may reach down to 2 pixels above its parent's bottom edge. In a parent 200 high
    // at top 50 the limit is 148; with 15-pixel lines and gutter 2, 9 lines want 139 and fit, but
    // 10 want 154 and need a scroll bar.
    const Sint64 limit =
        (parent ? Sint64(parent->GetHeight()) : Sint64(0x7fffffff)) - GetTop() - 2;
    if (wanted <= limit)
    {
        SetSize(GetWidth(), ListClamp32(wanted));
        mVisibleCount = Sint32(mLineCount);
        SetTopLine(0);
        RemoveScrollbars(true, false);
    }
    else
    {
        SetSize(GetWidth(), ListClamp32(limit));
        mVisibleCount =
            mLineHeight == 0 ? 0 : ListClamp32((limit - 2 * Sint64(mGutterV)) / mLineHeight);
        CreateScrollbars(true, false);
        // The limit is rarely a whole number of lines, so the height is trimmed again: 148 holds 9
        // lines and shrinks to 139.
        FitHeightToLines();
    }
    LayoutScrollbar();
    UpdateScrollbarRange();
    Invalidate();
    return true;
}

bool KWWinListBox::FitDropWidth()
{
    if (!mDrop)
        return false;
    mAutoFitWidth = 1;
    // Starting at 1 keeps an empty list from getting a text width of 0. Lines cannot be measured
    // without a font, so the builder's default is taken if none was set.
    Sint64 width = 1;
    if (mLineCount > 0 && !mFont)
        if (cIKWWinBuilder* builder = KWGetCachedWindowBuilder())
            SetFont(builder->GetFontStyle(kKWFontStyleDefault));
    if (mFont)
        for (const KWListBoxLine& line : mLines)
            width = std::max<Sint64>(
                width, mFont->GetTrimmedTextWidth(line.text.ToChar(), line.text.Strlen(), nullptr));
    SetWidth(ListClamp32(width + 2 * Sint64(mGutterH)));
    return true;
}

void KWWinListBox::GetTextRect(KWRect& out)
{
    out = {mGutterH, mGutterV, ListClamp32(Sint64(GetWidth()) - mGutterH),
           ListClamp32(Sint64(GetHeight()) - mGutterV)};
    // The text area ends before the scroll bar and its gutter, the same right edge that OnDraw
    // uses.
    if (const cKWRefPtr<cIKWWinScrollbar> bar = _VScrollbar())
        out.right = ListClamp32(Sint64(out.right) - bar->GetWindow()->GetWidth() - mScrollbarGutter);
}

// Settings

bool KWWinListBox::SetScrollbars(bool vertical, bool horizontal)
{
    // This only records what is allowed. CreateScrollbars reads the vertical setting when the
    // lines outgrow the view; a bar that already exists is not touched.
    mVScrollbarAllowed = vertical;
    mHScrollbarAllowed = horizontal;
    return true;
}

bool KWWinListBox::GetScrollbars(bool& vertical, bool& horizontal)
{
    vertical = mVScrollbarAllowed != 0;
    horizontal = mHScrollbarAllowed != 0;
    return true;
}

void KWWinListBox::SetFont(cIKWFont* font)
{
    mFont = font;
    // The font can change the line height, and with it the number of visible lines.
    UpdateMetrics();
}

bool KWWinListBox::SetTextColor(Uint32 state, Uint32 color)
{
    // State 0 is a normal line, 1 a line of a disabled list and 2 the selected line, as chosen in
    // OnDraw. The index is unsigned, so one test covers the whole range.
    if (state > 2)
        return false;
    if (mTextColor[state] != color)
    {
        mTextColor[state] = color;
        Invalidate();
    }
    return true;
}

bool KWWinListBox::GetTextColor(Uint32 state, Uint32& color)
{
    if (state > 2 || mTextColor[state] == kKWColorUnset)
        return false;
    color = mTextColor[state];
    return true;
}

void KWWinListBox::ResetTextColor(Uint32 state)
{
    SetTextColor(state, kKWColorUnset);
}

void KWWinListBox::SetHighlightColor(Uint32 color)
{
    // Stored unmapped, so the getter has to map it back. The unset marker is tested before that,
    // as it is not a colour to convert.
    mHighlightColor = UnmapColor(color);
    Invalidate();
}

bool KWWinListBox::GetHighlightColor(Uint32& color)
{
    if (mHighlightColor == kKWColorUnset)
        return false;
    color = MapColorValue(mHighlightColor & 0xffffff);
    return true;
}

void KWWinListBox::SetHighlightAlpha(float alpha)
{
    mHighlightAlpha = alpha > 1.0f ? 1.0f : alpha < 0.0f ? 0.0f : alpha;
    Invalidate();
}

void KWWinListBox::SetOutline(bool on)
{
    // Outline and sunken edge exclude each other, so setting one clears the other. Even
    // SetOutline(false) clears the sunken edge, which leaves the list without a frame;
    // SetSunken(false) does the same the other way round.
    mOutline = on;
    mSunken = 0;
    Invalidate();
}

void KWWinListBox::SetSunken(bool on)
{
    mSunken = on;
    mOutline = 0;
    Invalidate();
}

void KWWinListBox::SetOutlineColors(Uint32 dark, Uint32 light)
{
    mFrameDark = UnmapColor(dark);
    mFrameLight = UnmapColor(light);
    Invalidate();
}

bool KWWinListBox::GetOutlineColors(Uint32& dark, Uint32& light)
{
    if (mFrameDark == kKWColorUnset || mFrameLight == kKWColorUnset)
        return false;
    dark = MapColorValue(mFrameDark & 0xffffff);
    light = MapColorValue(mFrameLight & 0xffffff);
    return true;
}

bool KWWinListBox::SetScrollbarGutters(Sint8 x, Sint8 y)
{
    mScrollbarGutter = x;
    mScrollbarGutter2 = y;
    UpdateMetrics();
    Invalidate();
    return true;
}

bool KWWinListBox::GetScrollbarGutters(Sint8& x, Sint8& y)
{
    x = mScrollbarGutter;
    y = mScrollbarGutter2;
    return true;
}

bool KWWinListBox::SetGutters(Sint8 x, Sint8 y)
{
    mGutterH = x;
    mGutterV = y;
    UpdateMetrics();
    Invalidate();
    return true;
}

bool KWWinListBox::GetGutters(Sint8& x, Sint8& y)
{
    x = mGutterH;
    y = mGutterV;
    return true;
}

bool KWWinListBox::SetMinLineHeight(Uint8 height)
{
    mMinLineHeight = height;
    UpdateMetrics();
    Invalidate();
    return true;
}

bool KWWinListBox::SetScrollbarImage(cIKWBitmap* image, const KWRect& part)
{
    // The image and its part are kept even when there is no bar yet, and CreateScrollbars hands
    // them to a bar made later.
    mScrollbarImage = image;
    mScrollbarImageRect = part;
    if (const cKWRefPtr<cIKWWinScrollbar> bar = _VScrollbar())
        _HandScrollbarImage(*bar);
    return true;
}

bool KWWinListBox::SetPostNotifications(bool on)
{
    mPostNotifications = on;
    return true;
}

// Notifications

bool KWWinListBox::_Notify(Uint32 code)
{
    cIKWWin* target = GetNotifyTarget();
    // Both ways carry the same fields, so the target can read the selection from the message
    // itself. No selection arrives as 0xffffffff, the unsigned form of -1.
    if (mPostNotifications)
        PostWinMsgFields(target, kKWWinMsgNotify, code, GetID(), Uint32(mSelection));
    else
        SendWinMsgFields(target, kKWWinMsgNotify, code, GetID(), Uint32(mSelection));
    return true;
}

bool KWWinListBox::NotifySelectionChanged()
{
    return _Notify(kKWWinListBoxSelectionNotification);
}

bool KWWinListBox::NotifyChosen()
{
    return _Notify(kKWWinListBoxChosenNotification);
}

bool KWWinListBox::EndDrop(Sint32 index)
{
    if (!mDrop)
        return false;
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->EndModal(this, index);
    return true;
}

// The scroll bar

cKWRefPtr<cIKWWinScrollbar> KWWinListBox::_VScrollbar()
{
    // The bar is looked up by its ID on each call and not kept in a field, so no pointer is left
    // over after RemoveScrollbars. The result is empty when there is no bar.
    cKWRefPtr<cIKWWinScrollbar> bar;
    GetChildByIDAs(kKWListBoxVScrollbarID, kKWWinScrollbarIID, bar.AsPPVoid());
    return bar;
}

void KWWinListBox::_HandScrollbarImage(cIKWWinScrollbar& bar)
{
    if (!mScrollbarImage)
        return;
    KWRect part = mScrollbarImageRect;
    // An empty or inverted rectangle stands for the whole image.
    if (part.right <= part.left || part.bottom <= part.top)
        mScrollbarImage->GetBounds(part);
    bar.SetImage(&part, mScrollbarImage.get(), 0);
}

bool KWWinListBox::CreateScrollbars(bool vertical, bool)
{
    // The second argument is ignored, so only a vertical bar is ever made here, and at most one.
    // True is returned whether or not a bar was created, so callers look it up when they need it.
    if (!vertical || !mVScrollbarAllowed || GetChildByID(kKWListBoxVScrollbarID))
        return true;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cKWRefPtr<cIKWWinScrollbar> bar;
    if (builder)
        bar.Attach(builder->CreateScrollbar(kKWListBoxVScrollbarID, 2, 0, 0, 0));
    if (!bar)
        return true;
    _HandScrollbarImage(*bar);
    cIKWWin* window = bar->GetWindow();
    // The width has to be set before LayoutScrollbar runs, because that keeps the bar's own width
    // and only moves it to the right edge.
    window->SetWidth(kListScrollbarWidth);
    AddChild(window);
    BringChildToFront(window);
    LayoutScrollbar();
    UpdateScrollbarRange();
    return true;
}

void KWWinListBox::RemoveScrollbars(bool vertical, bool horizontal)
{
    if (vertical)
        if (cIKWWin* bar = GetChildByID(kKWListBoxVScrollbarID))
            DestroyChild(bar);
    if (horizontal)
        if (cIKWWin* bar = GetChildByID(kKWListBoxHScrollbarID))
            DestroyChild(bar);
}

void KWWinListBox::LayoutScrollbar()
{
    cIKWWin* bar = GetChildByID(kKWListBoxVScrollbarID);
    if (!bar)
        return;
    const Sint32 width = bar->GetWidth();
    // The bar takes the full height at the right edge: in a list 200 wide, a bar of 16 covers 184
    // to 200.
    bar->SetArea(ListClamp32(Sint64(GetWidth()) - width), 0, GetWidth(), GetHeight());
}

void KWWinListBox::UpdateScrollbarRange()
{
    const cKWRefPtr<cIKWWinScrollbar> bar = _VScrollbar();
    // A visible count of 0 would divide by zero below, so the bar keeps its old range until the
    // metrics are usable.
    if (!bar || mVisibleCount == 0)
        return;
    // The bar's value is a top line, so its maximum is the last allowed top. With 20 lines and 5
    // visible the range is 0 to 15 and the page count passed is 20 / 5 + 1 = 5.
    const Sint32 most = std::max<Sint32>(0, Sint32(mLineCount) - mVisibleCount);
    bar->SetRange(0, most);
    bar->SetLinePageCount(Uint32(most), mLineCount / Uint32(mVisibleCount) + 1);
    bar->SetValue(mTopLine);
}

// Drawing

bool KWWinListBox::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect& surfaceRect = GetDrawRect();
    // The context's origin is the window's corner; the font draws on the surface itself.
    KWRect r{0, 0, ListClamp32(Sint64(surfaceRect.right) - surfaceRect.left),
             ListClamp32(Sint64(surfaceRect.bottom) - surfaceRect.top)};
    if (const cKWRefPtr<cIKWWinScrollbar> bar = _VScrollbar())
    {
        r.right = ListClamp32(Sint64(r.right) - bar->GetWindow()->GetWidth() - mScrollbarGutter);
        // Here the bar decides the position: its value is taken over on each draw, so a move made
        // in the bar itself shows without a separate message to the list.
        mTopLine = bar->GetValue();
    }
    if (!context)
        return true;
    if (mBackgroundImage)
    {
        KWRect bounds;
        mBackgroundImage->GetBounds(bounds);
        context->DrawBitmapTiled(mBackgroundImage.get(), bounds, r, 0, 0);
    }
    else
    {
        context->SetColor(0xff000000 | GetFillColorWord());
        context->FillRect(r);
    }
    if (mDrop && mFrameImage)
    {
        // The frame image is divided into a grid of three by three equal cells, and one cell's
        // size tells the helper where to cut it.
        const KWRect cell{0, 0, Sint32(mFrameImage->GetWidth() / 3),
                          Sint32(mFrameImage->GetHeight() / 3)};
        KWDrawImageNineGrid(context, mFrameImage.get(), &cell, &r, true);
    }
    if (mHighlightEnabled && mHighlightAlpha != 0.0f && mSelection > -1 &&
        IsLineVisible(mSelection) && mHighlightAlpha == 1.0f && mHighlightColor != kKWColorUnset)
    {
        const Sint32 top =
            ListClamp32((Sint64(mSelection) - mTopLine) * mLineHeight + r.top + mGutterV);
        context->SetColor(KWWinVisibleFillARGB(GetDrawSurface(), mHighlightColor));
        context->FillRect({r.left + 1, top, r.right - 1,
                           std::min(ListClamp32(Sint64(top) + mLineHeight), r.bottom)});
    }
    if (!mFont)
        return true;
    cIKWBitmap* surface = GetDrawSurface();
    const bool enabled = IsEnabled();
    const Sint32 x = r.left + mGutterH;
    const Sint64 width = Sint64(r.right) - mGutterH - x;
    // Centres the font in a taller line: a 14-pixel font in a 20-pixel line starts 3 pixels down.
    Sint64 y = Sint64(r.top) + mGutterV + (mLineHeight - mFont->GetLineHeight()) / 2;
    if (surface && width > 0)
    {
        cKWFontDrawScope scope(context);
        mFont->BeginDraw(surface);
        auto it = mLines.begin();
        // Lines above the view are skipped but still counted, because index has to match
        // mSelection in the loop below.
        Sint32 index = 0;
        for (; it != mLines.end() && index < mTopLine; ++it)
            ++index;
        for (Sint32 drawn = 0; it != mLines.end() && drawn < mVisibleCount; ++it, ++drawn, ++index)
        {
            const cPXString& text = it->text;
            // A disabled list draws all lines in state 1, the selected one included, and otherwise
            // the selected line takes state 2 while highlighting is on.
            Uint32 state = enabled ? (index == mSelection && mHighlightEnabled ? 2 : 0) : 1;
            Uint32 color = mTextColor[state] == kKWColorUnset ? kListNoColor : mTextColor[state];
            const char* shown = text.ToChar();
            Uint32 length = text.Strlen();
            // A doubled '#' stands for a literal one, so "##5" is shown as "#5". This test must
            // come before the colour prefix, which also starts with '#'.
            if (length >= 2 && shown[0] == '#' && shown[1] == '#')
            {
                ++shown;
                --length;
            }
            else if (length >= 1 && shown[0] == '#')
            {
                Uint8 rgb[3] = {};
                // A prefix that is not a colour keeps the state colour.
                if (length >= 7 && enabled && ListReadColorPrefix(shown, rgb))
                    color = MapColor(rgb[0], rgb[1], rgb[2]);
                // Up to seven characters are dropped whether or not they formed a colour, so a
                // disabled list hides the prefix too. "#ff0000Red" shows "Red" in red, while "#12"
                // shows nothing.
                shown += std::min<Uint32>(length, 7);
                length -= std::min<Uint32>(length, 7);
            }
            if (length != 0)
            {
                // Only as many characters as fit between the gutters are drawn, so long lines are
                // cut off and do not run under the scroll bar.
                const Uint32 fit = mFont->FitChars(shown, length, Uint32(width), nullptr);
                mFont->DrawText(surface, ListClamp32(Sint64(surfaceRect.left) + x),
                                ListClamp32(Sint64(surfaceRect.top) + y), shown, fit, color,
                                kListAutoBackColor, nullptr, nullptr);
            }
            // Empty lines take up their height as well, which keeps the drawn rows in step with
            // LineFromPoint.
            y += mLineHeight;
        }
        mFont->EndDraw(surface);
    }
    // A frame colour never set draws nothing.
    if (mSunken && mFrameDark != kKWColorUnset && mFrameLight != kKWColorUnset)
        KWDrawFrame3D(context, &r, mFrameDark, mFrameLight);
    else if (!mSunken && mOutline && mFrameDark != kKWColorUnset)
        KWDrawFrameRect(context, &r, mFrameDark, 1);
    return true;
}

// Input

bool KWWinListBox::OnKeyDown(Uint32 key, Uint32 flags)
{
    const Sint32 before = mSelection;
    switch (key)
    {
        case kListKeyEnter:
            // Reports the selection even if it is unchanged, so a list in place sends the
            // selection notification first and then the chosen one. A pop-up sends neither and
            // ends with the index.
            SetSelection(mSelection, true);
            if (mDrop)
                return EndDrop(mSelection);
            return NotifyChosen();
        case kListKeyEscape:
            if (mDrop)
            {
                EndDrop(-1);
                return true;
            }
            return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
        case kListKeyPageUp:
            PageUp();
            break;
        case kListKeyPageDown:
            PageDown();
            break;
        case kListKeyUp:
            SelectPrevious();
            break;
        case kListKeyDown:
            SelectNext();
            break;
        // A pop-up swallows keys it does not use, while a list in place passes them to its target
        // so that the parent can act on them.
        default:
            if (mDrop)
                return true;
            return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyDown, key, flags, 0);
    }
    if (mSelection != before)
        SetSelection(mSelection, true);
    return true;
}

bool KWWinListBox::OnKeyUp(Uint32 key, Uint32 flags)
{
    if (mDrop)
        return true;
    return SendWinMsgFields(GetNotifyTarget(), kKWWinMsgKeyUp, key, flags, 0);
}

// Changes x and y into the bar's own coordinates in place, even when the point then misses the
// bar, so callers pass copies and keep the originals for their own tests.
bool KWWinListBox::_OnScrollbar(Sint32& x, Sint32& y)
{
    cIKWWin* bar = GetChildByID(kKWListBoxVScrollbarID);
    if (!bar || !MapPointToWindow(bar, x, y))
        return false;
    return x >= 0 && x < bar->GetWidth() && y >= 0 && y < bar->GetHeight();
}

bool KWWinListBox::_ForwardToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 flags,
                                       bool giveCapture)
{
    cIKWWin* bar = GetChildByID(kKWListBoxVScrollbarID);
    if (!bar)
        return true;
    cIKWWinMgr* manager = GetWinMgr();
    // A bar that is being dragged gets the capture back for the length of this message, so that it
    // handles the message as the capture holder.
    if (giveCapture && manager)
        manager->SetCapture(bar);
    KWWinMsg record;
    record.type = type;
    record.word1 = std::uintptr_t(Uint32(x));
    record.word2 = std::uintptr_t(Uint32(y));
    // The flags travel in the bits from 16 up: a flags value of 1 is sent as 0x10000.
    record.word3 = std::uintptr_t(flags) << 16;
    // Keeps the bar alive through a handler that might drop it.
    const cKWRefPtr<cIKWWin> hold(bar);
    const bool result = bar->DoWinMsg(record);
    // Whether the bar holds the capture after the message tells if a drag is going on. This has to
    // be read before the next line takes the capture back; after that the answer would be lost.
    // With the capture here again, the next mouse message comes to the list, which forwards it.
    mScrollbarTracking = manager && manager->GetCapture() == bar;
    CaptureMouse();
    return result;
}

bool KWWinListBox::_DropMouseToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 flags,
                                         bool& result)
{
    Sint32 barX = x;
    Sint32 barY = y;
    const bool onBar = _OnScrollbar(barX, barY) && ContainsPoint(x, y);
    // During a drag the bar gets the messages even when the pointer has left it. False means the
    // bar was not concerned, so the caller deals with the event itself and result is left unset.
    if (!mScrollbarTracking && !onBar)
        return false;
    result = _ForwardToScrollbar(type, barX, barY, flags, mScrollbarTracking);
    return true;
}

bool KWWinListBox::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    // In an open pop-up a press outside cancels, a press on the bar goes to the bar, and any other
    // press chooses at once. Clamping makes the space below the last line choose the last line.
    if (mDrop && HasMouseCapture())
    {
        if (!ContainsPoint(x, y))
        {
            EndDrop(-1);
            return true;
        }
        Sint32 barX = x;
        Sint32 barY = y;
        if (_OnScrollbar(barX, barY))
            return _ForwardToScrollbar(kKWWinMsgLButtonDown, barX, barY, flags, false);
        EndDrop(LineFromPoint(x, y, true));
        return true;
    }
    const Sint32 line = LineFromPoint(x, y, true);
    CaptureMouse();
    if (line < Sint32(mLineCount) && line != mSelection)
        SetSelection(line, true);
    const Uint32 doubleClickMs =
        KWGetCachedWindowBuilder() ? KWGetCachedWindowBuilder()->GetDoubleClickTime() : 0;
    // A second press on the same line within the double-click time is only noted here; OnMouseUpL
    // sends the notification on release. Without a builder the time is 0, so no press counts as a
    // second one.
    if (line == mLastPressedLine && mClickTimer.IsRunning() &&
        mClickTimer.GetElapsedTime() < doubleClickMs)
        mDoubleClickPending = 1;
    else if (line != mLastPressedLine)
        mLastPressedLine = line;
    // The timer restarts on each press, so the interval is measured from the latest press and not
    // from the first.
    mClickTimer.Reset();
    mClickTimer.Start();
    return true;
}

bool KWWinListBox::OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags)
{
    if (!HasMouseCapture())
        return true;
    if (mDrop)
    {
        bool result = true;
        // The pop-up made its choice on the press, so a release matters only to the scroll bar,
        // where it can end a drag.
        _DropMouseToScrollbar(kKWWinMsgLButtonUp, x, y, flags, result);
        return result;
    }
    ReleaseMouseCapture();
    if (mDoubleClickPending)
    {
        NotifyChosen();
        // Forgetting the line makes a third quick press count as a first one, so a triple click
        // reports one choice and not two.
        mLastPressedLine = -1;
        mDoubleClickPending = 0;
    }
    return true;
}

bool KWWinListBox::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    if (!mDrop || !HasMouseCapture())
        return true;
    // Leaving the pop-up keeps the last highlighted line, unless the bar is being dragged and
    // still needs the movement.
    if (!ContainsPoint(x, y) && !mScrollbarTracking)
        return true;
    bool result = true;
    if (_DropMouseToScrollbar(kKWWinMsgMouseMove, x, y, flags, result))
        return result;
    if (mLineHeight == 0)
        return true;
    // The line is not clamped as it is on a press, so hovering over the space below the last line
    // leaves the selection alone. The highlight follows the pointer without notifying anyone.
    const Sint32 line = ListClamp32((Sint64(y) - mGutterV) / mLineHeight + mTopLine);
    if (line != mSelection && line < Sint32(mLineCount))
        SetSelection(line, false);
    return true;
}
