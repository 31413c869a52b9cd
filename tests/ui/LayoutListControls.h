/*
 * Each class here is a window that also answers one control interface, so layout code can write to
 * it and a test can read back the result. Setters usually write the arguments as given to the log
 * with ControlNote, then apply the clamping or refusal rule, so the log holds the request and the
 * fields hold the outcome. Text edit and line input keep no text of their own and measure
 * positions against the window caption. TestListControlDirector ties class ids to the Create
 * functions, and cListControlWorld must be constructed before layout code can create these
 * controls through the COM director.
 */
#pragma once

// Recording stand-ins for the list box, text edit, combo box, line input, spinner and option
// group that the layout classes reach, registered under the real class ids. As the other control
// stand-ins, each keeps what its writer asks back, applies the rules the readers rely on
// (clamping, exclusive styles) and notes every call in the layout log.
#include "tests/ui/LayoutControls.h"
#include "tests/ui/LayoutGridControls.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The quotes mark where a text starts and ends in a log line, so an empty text shows as a pair of
// quotes and spaces at either end stay visible. Quotes inside the text are not escaped.
inline std::string LayoutText(const cIKWString& text)
{
    return std::string("\"") + text.ToChar() + "\"";
}

// A colour kept per index, unset until given.
class cTestColorSlots
{
public:
    // Takes any index and leaves no note. The highlight setters rely on this to fill slot 3, which
    // Noted refuses when it is given a count of 3.
    void Set(Uint32 index, Uint32 color) { colors[index] = color; }
    // Notes the call and keeps the colour when the index is below the count.
    bool Noted(const char* operation, Uint32 index, Uint32 color, Uint32 count)
    {
        // The note comes before the range check, so a refused write still shows in the log. With
        // count 3, index 2 is noted and kept, while index 3 is noted and dropped with false.
        ControlNote(operation, LayoutInts({index}) + " " + LayoutHex(color));
        if (index >= count)
            return false;
        Set(index, color);
        return true;
    }
    // Returns false for an index that was never set and leaves the caller's variable as it was.
    // That tells "no colour given" apart from a colour of 0.
    bool Get(Uint32 index, Uint32& color) const
    {
        const auto found = colors.find(index);
        if (found == colors.end())
            return false;
        color = found->second;
        return true;
    }

    // Holds an entry only for the indexes that were set. The reset methods of the line input and
    // the spinner erase from it directly, which brings a slot back to unset.
    std::map<Uint32, Uint32> colors;
};

// The list box as a new one is: sunken, vertical bar on, nothing selected, scroll bar gutters
// (3, 0) and gutters (3, 1).
class cTestListBox final : public cTestControlWindow<cIKWWinListBox, kKWWinListBoxIID>
{
public:
    cTestListBox() : cTestControlWindow(kKWWinListBoxCID) {}
    // The cast goes through cIKWWin, so the cIKWUnknown pointer handed to the director is the
    // window's. This function takes no reference of its own on the new object. The other Create
    // functions follow the same pattern.
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestListBox()); }

    cIKWWin* GetWindow() override { return this; }
    bool InsertLine(const cIKWString& text, Sint32 position, Uint32 data) override
    {
        ControlNote("InsertLine", LayoutText(text) + " " + LayoutInts({position, data}));
        const Sint32 count = GetLineCount();
        // Position -2 and positions past the end append, and other negatives go to the top. With 3
        // lines, -2 and 5 both give 3, -1 gives 0 and 1 stays 1, so the insert iterator is always
        // within the vector.
        const Sint32 at = position == -2 || position > count ? count : std::max(position, 0);
        items.insert(items.begin() + at, text.ToChar());
        // Keeps the same line selected when a new one lands at or above it: selection 1 becomes 2
        // after an insert at 1, but stays 1 after an insert at 2. With nothing selected the value
        // -1 is below every possible place and does not move.
        if (selection >= at)
            ++selection;
        return true;
    }
    bool FitHeightToLines() override
    {
        ControlNote("FitHeightToLines", "");
        return true;
    }
    bool SetSelection(Sint32 index, bool notify) override
    {
        ControlNote("SetSelection", LayoutInts({index, notify}));
        // Only -1 clears the selection; other values are clamped to the existing lines. With 3
        // lines, -5 selects 0 and 9 selects 2. With no lines the upper bound is -1, so the result
        // is again "nothing selected".
        if (index == -1)
            selection = -1;
        else
            selection = std::min(std::max(index, 0), GetLineCount() - 1);
        return true;
    }
    Sint32 GetSelection() override { return selection; }
    // The first call logs SortOnce followed by Sort, and later calls log SortOnce alone. The
    // sorted flag only records that this method has run: a direct Sort does not set it, and
    // InsertLine does not look at it, so lines added later stay where they were put.
    void SortOnce() override
    {
        ControlNote("SortOnce", "");
        if (!sorted)
        {
            sorted = true;
            Sort();
        }
    }
    bool IsSorted() override { return sorted; }
    void Sort() override
    {
        ControlNote("Sort", "");
        // The selected text must be copied before sorting, because afterwards the old index may
        // name another line. The search then finds its new place: with "b", "a" and selection 0,
        // the order becomes "a", "b" and the selection 1. Where several lines have the same text,
        // the first of them ends up selected.
        const std::string selected = selection >= 0 ? items[selection] : "";
        // Compares the strings byte by byte, without regard to language or case, so "Zoo" sorts
        // before "apple".
        std::stable_sort(items.begin(), items.end());
        if (selection >= 0)
            selection = Sint32(std::find(items.begin(), items.end(), selected) - items.begin());
    }
    void SetDrop(bool on) override
    {
        ControlNote("SetDrop", LayoutInts({on}));
        drop = on;
    }
    bool IsDrop() override { return drop; }
    void EnsureVisible(Sint32 line) override { ControlNote("EnsureVisible", LayoutInts({line})); }
    void SetTopLine(Sint32 line) override { ControlNote("SetTopLine", LayoutInts({line})); }
    Sint32 GetLineCount() override { return Sint32(items.size()); }
    bool SetScrollbars(bool vertical, bool horizontal) override
    {
        ControlNote("SetScrollbars", LayoutInts({vertical, horizontal}));
        bars[0] = vertical;
        bars[1] = horizontal;
        return true;
    }
    bool GetScrollbars(bool& vertical, bool& horizontal) override
    {
        vertical = bars[0];
        horizontal = bars[1];
        return true;
    }
    void SetFont(cIKWFont* font) override { ControlNote("SetFont", LayoutFontName(font)); }
    bool SetTextColor(Uint32 state, Uint32 color) override
    {
        // The count of 3 lets callers reach states 0 to 2 only, which protects the highlight
        // colour in slot 3 from a state that is out of range.
        return textColors.Noted("SetTextColor", state, color, 3);
    }
    bool GetTextColor(Uint32 state, Uint32& color) override { return textColors.Get(state, color); }
    void SetHighlightColor(Uint32 color) override
    {
        ControlNote("SetHighlightColor", LayoutHex(color));
        textColors.Set(3, color);
    }
    bool GetHighlightColor(Uint32& color) override { return textColors.Get(3, color); }
    // Succeeds only while the drop style is on, so a caller that fits before calling SetDrop(true)
    // gets false. FitDropWidth follows the same rule.
    bool FitDropHeight() override
    {
        ControlNote("FitDropHeight", "");
        return drop;
    }
    bool FitDropWidth() override
    {
        ControlNote("FitDropWidth", "");
        return drop;
    }
    bool GetLineText(Sint32 index, cIKWString& out) override
    {
        if (index < 0 || index >= GetLineCount())
            return false;
        out.FromChar(items[index].c_str());
        return true;
    }
    // Outline and sunken exclude each other, and each setter clears the other flag whatever value
    // it is given. SetOutline(false) on a new list box therefore leaves both off, and the order of
    // SetOutline and SetSunken decides the final look.
    void SetOutline(bool on) override
    {
        ControlNote("SetOutline", LayoutInts({on}));
        outline = on;
        sunken = false;
    }
    bool IsOutline() override { return outline; }
    void SetSunken(bool on) override
    {
        ControlNote("SetSunken", LayoutInts({on}));
        sunken = on;
        outline = false;
    }
    bool IsSunken() override { return sunken; }
    void SetOutlineColors(Uint32 first, Uint32 second) override
    {
        ControlNote("SetOutlineColors", LayoutHex(first) + " " + LayoutHex(second));
        outlineColors.Set(0, first);
        outlineColors.Set(1, second);
    }
    bool GetOutlineColors(Uint32& first, Uint32& second) override
    {
        // SetOutlineColors fills both slots together, so a failure on the first means that neither
        // was given. The second lookup is then skipped and both arguments keep their old values.
        return outlineColors.Get(0, first) && outlineColors.Get(1, second);
    }
    bool SetScrollbarGutters(Sint8 x, Sint8 y) override
    {
        ControlNote("SetScrollbarGutters", LayoutInts({x, y}));
        barGutters[0] = x;
        barGutters[1] = y;
        return true;
    }
    bool GetScrollbarGutters(Sint8& x, Sint8& y) override
    {
        x = barGutters[0];
        y = barGutters[1];
        return true;
    }
    bool SetGutters(Sint8 x, Sint8 y) override
    {
        ControlNote("SetGutters", LayoutInts({x, y}));
        gutters[0] = x;
        gutters[1] = y;
        return true;
    }
    bool GetGutters(Sint8& x, Sint8& y) override
    {
        x = gutters[0];
        y = gutters[1];
        return true;
    }
    // The slots the layout classes do not reach.
    bool RemoveLine(Sint32) override { return false; }
    bool RemoveLineByText(const cIKWString&) override { return false; }
    void Clear() override { items.clear(); }
    bool SetLineText(const cIKWString&, Sint32) override { return false; }
    bool SelectByData(Uint32, bool) override { return false; }
    Uint32 GetSelectedData() override { return 0; }
    void GetTextRect(KWRect& out) override { out = {}; }
    bool SelectPrevious() override { return false; }
    bool SelectNext() override { return false; }
    bool ScrollToTop() override { return false; }
    bool ScrollToEnd() override { return false; }
    bool PageUp() override { return false; }
    bool PageDown() override { return false; }
    bool IsLineVisible(Sint32) override { return false; }
    bool SelectByFirstChar(char) override { return false; }
    Sint32 GetLineHeight() override { return 0; }
    Sint32 GetVisibleCount() override { return 0; }
    Sint32 GetTopLine() override { return 0; }
    Sint32 LineFromPoint(Sint32, Sint32, bool) override { return -1; }
    void SetBackgroundImage(cIKWBitmap*) override {}
    void ResetTextColor(Uint32) override {}
    void SetHighlightEnabled(bool) override {}
    bool IsHighlightEnabled() override { return true; }
    void SetHighlightAlpha(float alpha) override
    {
        ControlNote("SetHighlightAlpha", LayoutInts({Sint32(alpha)}));
    }
    bool FindLine(Sint32&, const cIKWString&) override { return false; }
    bool SetMinLineHeight(Uint8) override { return true; }
    bool SetScrollbarImage(cIKWBitmap*, const KWRect&) override { return true; }
    bool SetHScrollbarImage(cIKWBitmap*, const KWRect&) override { return false; }
    bool SetPostNotifications(bool) override { return true; }
    bool GetPostNotifications() override { return false; }

    std::vector<std::string> items;
    Sint32 selection = -1;
    bool sorted = false;
    bool drop = false;
    bool outline = false;
    bool sunken = true;
    bool bars[2] = {true, false};
    // Slot 3 is the highlight colour.
    cTestColorSlots textColors;
    cTestColorSlots outlineColors;
    Sint8 barGutters[2] = {3, 0};
    Sint8 gutters[2] = {3, 1};
};

// The text edit: flags 0x9, no text limit, gutters (5, 0), caret period 1000, undo limit
// 0x4000. Its text is its caption. What the layout classes never reach answers plainly.
class cTestTextEdit final : public cTestControlWindow<cIKWWinTextEdit, kKWWinTextEditIID>
{
public:
    cTestTextEdit() : cTestControlWindow(kKWWinTextEditCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestTextEdit()); }

    bool Init() override { return cTestWindow::Init(); }
    bool Shutdown() override { return cTestWindow::Shutdown(); }
    cIKWWin* GetWindow() override { return this; }
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
    {
        cTestWindow::SetArea(left, top, right, bottom);
    }
    void GetTextRect(KWRect& out) override { out = KWRect{}; }
    cIKWFont* GetFontStyle() override { return nullptr; }
    void SetFontStyle(cIKWFont*) override {}
    bool SetFont(Uint32 id) override
    {
        ControlNote("SetFont", LayoutHex(id));
        fontId = id;
        return true;
    }
    bool GetFont(Uint32& id) override
    {
        // An id of 0 stands for "no font set", so the getter writes 0 and returns false until
        // SetFont has given another id.
        id = fontId;
        return fontId != 0;
    }
    void SetColorNative(Uint32 index, Uint32 color) override
    {
        // Six slots are open, 0 to 5. The method returns nothing, so an index of 6 or more shows
        // only in the log and a later GetColorNative reports it as unset.
        colors.Noted("SetColorNative", index, color, 6);
    }
    // Writes the same slot as SetColorNative(0, ...) but under its own name in the log, so the two
    // calls can be told apart there and the last one wins.
    bool SetTextColorNative(Uint32 color) override { return colors.Noted("SetTextColorNative", 0, color, 6); }
    bool GetColorNative(Uint32 index, Uint32& color) override { return colors.Get(index, color); }
    bool SetColor(Uint32, Uint32) override { return false; }
    bool GetColor(Uint32, Uint32&) override { return false; }
    bool ResetColor(Uint32) override { return false; }
    void SetCaretColorNative(Uint32 color) override
    {
        ControlNote("SetCaretColorNative", LayoutHex(color));
        caretColor = color;
    }
    bool GetCaretColorNative(Uint32& color) override
    {
        color = caretColor;
        return true;
    }
    bool SetFillColorPacked(Uint32 rgb) override { return cTestWindow::SetFillColorPacked(rgb); }
    void SetFillColorNative(Uint32 pixel) override { cTestWindow::SetFillColorNative(pixel); }
    Uint32 GetHighlightColorNative() override { return highlightColor; }
    void SetHighlightColorNative(Uint32 color) override
    {
        ControlNote("SetHighlightColorNative", LayoutHex(color));
        highlightColor = color;
    }
    void GetBackgroundImage(cIKWBitmap*& image, bool& edgeMode) override
    {
        image = nullptr;
        edgeMode = true;
    }
    void SetBackgroundImage(cIKWBitmap*, bool) override {}
    bool ScrollLineUp() override { return false; }
    bool ScrollLineDown() override { return false; }
    bool ScrollToTop() override { return false; }
    bool ScrollToBottom() override { return false; }
    bool ScrollPageUp() override { return false; }
    bool ScrollPageDown() override { return false; }
    Uint32 GetMaxText() override { return maxText; }
    void SetMaxText(Uint32 count) override
    {
        ControlNote("SetMaxText", LayoutHex(count));
        maxText = count;
    }
    Uint32 GetFirstVisibleLine() override { return 0; }
    Uint32 GetLineCount() override { return 1; }
    Uint32 GetLineHeight() override { return 1; }
    void SetOutline(bool on, Uint32 color) override
    {
        ControlNote("SetOutline", LayoutInts({on}) + " " + LayoutHex(color));
        // The outline has no field of its own; it is one bit of flags. A later SetFlags replaces
        // the whole value and so decides the outline again, while outlineColor is kept even when
        // the outline is switched off.
        flags = on ? flags | kKWWinTextEditOutline : flags & ~kKWWinTextEditOutline;
        outlineColor = color;
    }
    void GetOutline(bool& on, Uint32& color) override
    {
        on = (flags & kKWWinTextEditOutline) != 0;
        color = outlineColor;
    }
    Sint32 GetGutterX() override { return gutters[0]; }
    void SetGutterX(Sint32 gutter) override
    {
        ControlNote("SetGutterX", LayoutInts({gutter}));
        gutters[0] = gutter;
    }
    Sint32 GetGutterY() override { return gutters[1]; }
    void SetGutterY(Sint32 gutter) override
    {
        ControlNote("SetGutterY", LayoutInts({gutter}));
        gutters[1] = gutter;
    }
    bool AutoFit() override
    {
        // Adds "live" to the note when the window's initialized flag is set at the time of the
        // call. The log thus shows whether the fit was asked for before or after initialization.
        ControlNote("AutoFit", GetFlag(kKWWinFlagInitialized) ? "live" : "");
        return true;
    }
    void CopyText(char*, Uint32& count) override { count = 0; }
    // Reads the caption, as do GetTextData, GetTextLength and the clamps of the insert position.
    // SetTextString writes the caption, so there is a single copy of the text and nothing to keep
    // in step.
    void GetText(cIKWString& out) override { out.Copy(GetCaption()); }
    const char* GetTextData() override { return GetCaption().ToChar(); }
    Uint32 GetTextLength() override { return GetCaption().Strlen(); }
    void SetTextString(const cIKWString& text, bool) override { SetCaption(text); }
    bool SetText(const char*, Uint32, bool) override { return false; }
    void InsertTextAt(const char*, Uint32, Uint32, Uint32) override {}
    Uint32 InsertText(const char*, Uint32, Uint32) override { return 0; }
    bool DeleteChar(Uint32, bool, cIKWString*) override { return false; }
    void DeleteBetween(Uint32, Uint32, Uint32, Uint32) override {}
    void DeleteRangeAt(Uint32, Uint32, Uint32, cIKWString*) override {}
    Uint32 DeleteRange(Uint32, Uint32, cIKWString*) override { return 0; }
    Uint32 Find(const char*, Uint32, Uint32, bool) override { return 0xffffffff; }
    void PointToIndex(Uint32& index, Sint32, Sint32) override { index = 0; }
    void XToColumn(Uint32, Uint32& column, Sint32) override { column = 0; }
    void PointToLineCol(Uint32& line, Uint32& column, Sint32, Sint32) override
    {
        line = 0;
        column = 0;
    }
    void LineColToPoint(Uint32, Uint32, Sint32& x, Sint32& y) override
    {
        x = 0;
        y = 0;
    }
    void IndexToLineCol(Uint32& line, Uint32& column, Uint32) override
    {
        line = 0;
        column = 0;
    }
    bool LineColToIndex(Uint32, Uint32, Uint32& index) override
    {
        index = 0;
        return false;
    }
    Uint32 GetLineLength(Uint32) override { return GetCaption().Strlen(); }
    bool SetInsertMode(bool insert) override
    {
        ControlNote("SetInsertMode", LayoutInts({insert}));
        // The stored bit means overwrite, the reverse of the argument, so turning insert mode on
        // clears it. The starting flags lack this bit, which is why a new text edit is in insert
        // mode.
        flags = insert ? flags & ~kKWWinTextEditOverwrite : flags | kKWWinTextEditOverwrite;
        return true;
    }
    bool IsInsertMode() override { return (flags & kKWWinTextEditOverwrite) == 0; }
    bool SetInsertIndex(Uint32 index) override
    {
        ControlNote("SetInsertIndex", LayoutHex(index));
        // Clamped to the caption length at the time of the call, so the caption has to be set
        // first. With "abc", index 9 is noted as given and kept as 3; with an empty caption every
        // index becomes 0.
        insertIndex = std::min(index, GetCaption().Strlen());
        return true;
    }
    bool GetInsertIndex(Uint32& index) override
    {
        index = insertIndex;
        return true;
    }
    bool SetInsertPos(Uint32 line, Uint32 column) override
    {
        ControlNote("SetInsertPos", LayoutHex(line) + " " + LayoutHex(column));
        // One line: the caption.
        insertPos[0] = 0;
        insertPos[1] = std::min(column, GetCaption().Strlen());
        return true;
    }
    bool GetInsertPos(Uint32& line, Uint32& column) override
    {
        line = insertPos[0];
        column = insertPos[1];
        return true;
    }
    bool SetCaretPeriod(Uint32 milliseconds) override
    {
        ControlNote("SetCaretPeriod", LayoutInts({milliseconds}));
        // Keeps the period between 250 and 10000 milliseconds. A request for 100 is noted as 100
        // but reads back as 250, so tests of the call and of the result need different numbers.
        caretPeriod = std::min<Uint32>(std::max<Uint32>(milliseconds, 250), 10000);
        return true;
    }
    bool GetCaretPeriod(Uint32& milliseconds) override
    {
        milliseconds = caretPeriod;
        return true;
    }
    void MoveInsertPos(Sint32) override {}
    void MoveInsertPosByWords(Sint32) override {}
    bool GetSelection(Uint32& anchor, Uint32& end) override
    {
        anchor = 0;
        end = 0;
        return true;
    }
    bool SetSelection(Uint32, Uint32) override { return true; }
    // Adds bits without a note and without the exclusions that SetFlags applies. RemoveFlags is
    // just as direct.
    void AddFlags(Uint32 mask) override { flags |= mask; }
    void SetFlags(Uint32 value) override
    {
        ControlNote("SetFlags", LayoutHex(value));
        // The order of these three tests matters. Password mode first adds single line, so that
        // the next test sees it and drops wrapping and the horizontal bar. A value with password,
        // wrapped and horizontal bar therefore ends as password and single line.
        if (value & kKWWinTextEditPasswordMode)
            value |= kKWWinTextEditSingleLine;
        if (value & kKWWinTextEditSingleLine)
            value &= ~(kKWWinTextEditWrapped | kKWWinTextEditHScrollbar);
        // Reached with the wrapped bit still set only when the text is not single line. Wrapped
        // text has no use for a horizontal bar, so that bit goes.
        if (value & kKWWinTextEditWrapped)
            value &= ~kKWWinTextEditHScrollbar;
        // Replaces all bits, including those that SetOutline and SetInsertMode maintain. Flags set
        // through those methods survive only if the new value carries them or they are applied
        // afterwards.
        flags = value;
    }
    void RemoveFlags(Uint32 mask) override { flags &= ~mask; }
    // True when at least one bit of the mask is set, not only when all are. Pass a single flag to
    // get an exact answer.
    bool HasFlags(Uint32 mask) override { return (flags & mask) != 0; }
    Uint32 GetFlags() override { return flags; }
    void SetMaxUndo(Uint32 count) override
    {
        ControlNote("SetMaxUndo", LayoutInts({count}));
        maxUndo = count;
    }
    Uint32 GetMaxUndo() override { return maxUndo; }
    bool Undo() override { return false; }
    bool Redo() override { return false; }
    bool GetVScrollImage(cIKWBitmap*& image, KWRect& rect) override
    {
        return GetScrollImage(1, image, rect);
    }
    bool GetHScrollImage(cIKWBitmap*& image, KWRect& rect) override
    {
        return GetScrollImage(0, image, rect);
    }
    bool SetVScrollImage(cIKWBitmap* image, const KWRect& rect) override
    {
        ControlNote("SetVScrollImage", LayoutBitmapSize(image) + " " + LayoutRect(rect));
        scrollImages[1] = image;
        scrollRects[1] = rect;
        return true;
    }
    bool SetHScrollImage(cIKWBitmap* image, const KWRect& rect) override
    {
        ControlNote("SetHScrollImage", LayoutBitmapSize(image) + " " + LayoutRect(rect));
        scrollImages[0] = image;
        scrollRects[0] = rect;
        return true;
    }

    bool SetSound(Uint32, Uint32) override { return false; }

    // Shared by both scroll image getters, with bar 0 horizontal and bar 1 vertical. The image and
    // rectangle are written in either case, and false means that the image is null. The index is
    // not checked, so it must be 0 or 1.
    bool GetScrollImage(Uint32 bar, cIKWBitmap*& image, KWRect& rect)
    {
        image = scrollImages[bar].get();
        rect = scrollRects[bar];
        return image != nullptr;
    }

    Uint32 flags = kKWWinTextEditEditable | kKWWinTextEditVScrollbar;
    Uint32 fontId = 0;
    cTestColorSlots colors;
    Uint32 caretColor = 0;
    Uint32 highlightColor = 0;
    Uint32 outlineColor = 0;
    Uint32 maxText = 0xffffffff;
    Sint32 gutters[2] = {5, 0};
    Uint32 insertIndex = 0;
    Uint32 insertPos[2] = {};
    Uint32 caretPeriod = 1000;
    Uint32 maxUndo = 0x4000;
    // These references keep a scroll image alive for as long as the text edit holds it, since the
    // getters hand out the plain pointer later. Index 0 is the horizontal bar and 1 the vertical,
    // as in scrollRects.
    cKWRefPtr<cIKWBitmap> scrollImages[2];
    KWRect scrollRects[2];
};

// The combo box: editable, nothing selected, button gutter 1, gutters (3, 0), a down-arrow
// frame of 16 by 8 and outline colour 0.
class cTestCombo final : public cTestControlWindow<cIKWWinCombo, kKWWinComboIID>
{
public:
    cTestCombo() : cTestControlWindow(kKWWinComboCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestCombo()); }

    cIKWWin* GetWindow() override { return this; }
    void SetFont(cIKWFont* font) override { ControlNote("SetFont", LayoutFontName(font)); }
    bool SetTextColor(Uint32 state, Uint32 color) override
    {
        // States 0 to 2 are accepted. As in the list box, slot 3 of the same store is written only
        // by SetHighlightColor.
        return colors.Noted("SetTextColor", state, color, 3);
    }
    bool GetTextColor(Uint32 state, Uint32& color) override { return colors.Get(state, color); }
    void SetHighlightColor(Uint32 color) override
    {
        ControlNote("SetHighlightColor", LayoutHex(color));
        colors.Set(3, color);
    }
    bool GetHighlightColor(Uint32& color) override { return colors.Get(3, color); }
    bool IsEditable() override { return editable; }
    bool SetEditable(bool on) override
    {
        ControlNote("SetEditable", LayoutInts({on}));
        editable = on;
        return true;
    }
    bool SetOutlineColor(Uint32 color) override
    {
        ControlNote("SetOutlineColor", LayoutHex(color));
        outlineColor = color;
        return true;
    }
    bool GetOutlineColor(Uint32& color) override
    {
        color = outlineColor;
        return true;
    }
    bool InsertItem(const cIKWString& text, Sint32 position) override
    {
        ControlNote("InsertItem", LayoutText(text) + " " + LayoutInts({position}));
        const Sint32 count = Sint32(items.size());
        // Position -2 appends and so does a position past the end, but other negatives are refused
        // after the note. The list box differs here: it takes -1 as the top, whereas the combo box
        // returns false and inserts nothing.
        if (position < 0 && position != -2)
            return false;
        items.insert(items.begin() + (position == -2 || position > count ? count : position),
                     text.ToChar());
        return true;
    }
    bool SetSelection(Sint32 index, bool notify) override
    {
        ControlNote("SetSelection", LayoutInts({index, notify}));
        // An index outside the items is refused and the earlier selection and field text stay.
        // This includes -1, so the selection cannot be cleared this way, and the list box's
        // clamping does not apply. Items must therefore be inserted before one is selected.
        if (index < 0 || index >= Sint32(items.size()))
            return false;
        selection = index;
        // The selected item shows in the text field.
        field = items[index];
        return true;
    }
    Sint32 GetSelectionIndex() override { return selection; }
    bool GetItemText(Sint32 index, cIKWString& out) override
    {
        if (index < 0 || index >= Sint32(items.size()))
            return false;
        out.FromChar(items[index].c_str());
        return true;
    }
    bool SetArrowImage(cIKWBitmap* value, const KWRect* rect) override
    {
        ControlNote("SetArrowImage",
                    LayoutBitmapSize(value) + " " + (rect ? LayoutRect(*rect) : "null"));
        image = value;
        // The given rectangle spans four frames side by side, and only the first is kept. Left 10
        // and right 74 give a frame from 10 to 26. The subtraction is done in 64 bits because the
        // difference of two 32-bit edges can overflow.
        if (rect)
            frame =
                KWRect{rect->left, rect->top,
                       Sint32(rect->left + (Sint64(rect->right) - rect->left) / 4), rect->bottom};
        else if (value)
            frame = KWRect{0, 0, Sint32(value->GetWidth()) / 4, Sint32(value->GetHeight())};
        return true;
    }
    bool GetArrowImage(cIKWBitmap*& value, KWRect& rect) override
    {
        value = image.get();
        // Rebuilds the four-frame rectangle from the single frame: 10 to 26 becomes 10 to 74
        // again. The division in SetArrowImage drops a remainder, so a strip 70 wide is kept as
        // frames of 17 and comes back as 68.
        const Sint64 width = Sint64(frame.right) - frame.left;
        rect = KWRect{frame.left, frame.top, Sint32(frame.left + 4 * width), frame.bottom};
        // The rectangle is filled in even when there is no image. A new combo box returns false
        // together with 0, 0, 64, 8, which is four times its starting frame.
        return value != nullptr;
    }
    bool SetArrowColor(Uint32 color) override
    {
        ControlNote("SetArrowColor", LayoutHex(color));
        downColor = color;
        return true;
    }
    bool GetArrowColor(Uint32& color) override
    {
        color = downColor;
        return true;
    }
    bool SetButtonGutter(Sint8 gutter) override
    {
        ControlNote("SetButtonGutter", LayoutInts({gutter}));
        buttonGutter = gutter;
        return true;
    }
    bool GetButtonGutter(Sint8& gutter) override
    {
        gutter = buttonGutter;
        return true;
    }
    bool SetGutters(Sint8 x, Sint8 y) override
    {
        ControlNote("SetGutters", LayoutInts({x, y}));
        gutters[0] = x;
        gutters[1] = y;
        return true;
    }
    bool GetGutters(Sint8& x, Sint8& y) override
    {
        x = gutters[0];
        y = gutters[1];
        return true;
    }
    // The slots the layout classes do not reach.
    cIKWWinTextEdit* GetEditBox() override { return nullptr; }
    void AddComboStyle(Uint32) override {}
    void SetComboStyle(Uint32) override {}
    void RemoveComboStyle(Uint32) override {}
    bool HasComboStyle(Uint32) override { return false; }
    Uint32 GetComboStyle() override { return 0; }
    Uint32 GetTextColorRaw(Uint32) override { return 0; }
    void ResetTextColor(Uint32) override {}
    bool SetHighlightAlpha(float) override { return true; }
    bool GetHighlightAlpha(float& alpha) override
    {
        alpha = 1.0f;
        return true;
    }
    bool RemoveItem(Sint32) override { return false; }
    bool RemoveItemByText(const cIKWString&) override { return false; }
    void RemoveAllItems() override { items.clear(); }
    bool GetSelection(Sint32& index, cIKWString&) override
    {
        index = selection;
        return true;
    }
    bool FindItem(Sint32&, const cIKWString&) override { return false; }
    bool GetSizeLimits(KWRect& limits) override
    {
        limits = {16, 8, 0x7fffffff, 0x7fffffff};
        return true;
    }

    std::vector<std::string> items;
    // Takes a copy of the item text at the moment of a successful SetSelection, so it keeps the
    // old text if the items change later.
    std::string field;
    Sint32 selection = -1;
    bool editable = true;
    // Slot 3 is the highlight colour.
    cTestColorSlots colors;
    Uint32 outlineColor = 0;
    Uint32 downColor = 0;
    // Holds a reference, so the bitmap given to SetArrowImage is still there when GetArrowImage
    // hands out the plain pointer.
    cKWRefPtr<cIKWBitmap> image;
    KWRect frame{0, 0, 16, 8};
    Sint8 buttonGutter = 1;
    Sint8 gutters[2] = {3, 0};
};

// The line input: style normal, outline and fill colours 0, alpha 0.5, no gutters, editable,
// 256 characters. Its text is its caption. What the layout classes never reach answers plainly.
class cTestLineInput final : public cTestControlWindow<cIKWWinLineInput, kKWWinLineInputIID>
{
public:
    cTestLineInput() : cTestControlWindow(kKWWinLineInputCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestLineInput()); }

    cIKWWin* GetWindow() override { return this; }
    bool SetFontStyle(cIKWFont* font) override
    {
        ControlNote("SetFontStyle", LayoutFontName(font));
        return true;
    }
    bool SetFontColor(Sint32 state, Uint32 color) override
    {
        // A negative state turns into a very large unsigned index, so the one check against 3
        // refuses it as well.
        return colors.Noted("SetFontColor", Uint32(state), color, 3);
    }
    // Goes through SetFontColor, so the log shows that name with state 0 and never the name of
    // this method. SetFirstOutlineColor and SetOutlineNormal are passed on in the same way, as
    // SetOutlineColor and SetStyle.
    bool SetNormalFontColor(Uint32 color) override { return SetFontColor(0, color); }
    bool GetFontColor(Sint32 state, Uint32& color) override
    {
        return colors.Get(Uint32(state), color);
    }
    void ResetFontColor(Sint32 state) override { colors.colors.erase(Uint32(state)); }
    void SetFilled(bool on) override
    {
        ControlNote("SetFilled", LayoutInts({on}));
        filled = on;
    }
    bool IsFilled() override { return filled; }
    bool SetStyle(Sint32 value) override
    {
        ControlNote("SetStyle", LayoutInts({value}));
        style = value;
        return true;
    }
    void GetStyle(Sint32& value) override { value = style; }
    void SetFirstOutlineColor(Uint32 color) override { SetOutlineColor(0, color); }
    bool SetOutlineColor(Sint32 index, Uint32 color) override
    {
        ControlNote("SetOutlineColor", LayoutInts({index}) + " " + LayoutHex(color));
        // The index is signed and addresses a plain array of four, so both ends are checked. A
        // refused index is still noted, and the colours stay as they were.
        if (index < 0 || index > 3)
            return false;
        outlineColors[index] = color;
        return true;
    }
    bool GetOutlineColor(Sint32 index, Uint32& color) override
    {
        if (index < 0 || index > 3)
            return false;
        color = outlineColors[index];
        return true;
    }
    void SetOutlineNormal(bool on) override { SetStyle(on ? 1 : 0); }
    bool SetHiliteFillColor(Uint32 color) override
    {
        ControlNote("SetHiliteFillColor", LayoutHex(color));
        fillColor = color;
        return true;
    }
    bool GetHiliteFillColor(Uint32& color) override
    {
        color = fillColor;
        return true;
    }
    bool SetHiliteFillAlpha(float value) override
    {
        // Notes the value before clamping, with the six decimals of std::to_string. A request for
        // 1.5 is logged as 1.500000 and kept as 1.0.
        ControlNote("SetHiliteFillAlpha", std::to_string(value));
        alpha = std::min(std::max(value, 0.0f), 1.0f);
        return true;
    }
    bool GetHiliteFillAlpha(float& value) override
    {
        value = alpha;
        return true;
    }
    Uint32 GetText(cIKWString& out) override
    {
        out.Copy(GetCaption());
        return out.Strlen();
    }
    bool SetTextC(const char*) override { return false; }
    bool SetText(const cIKWString*) override { return false; }
    bool SetTextAlias(const cIKWString*) override { return false; }
    bool SetCaretPos(Uint32 position) override
    {
        ControlNote("SetCaretPos", LayoutInts({position}));
        // The caret may stand after the last character but no further, so with the caption "hello"
        // position 9 becomes 5. Moving it also collapses the selection to length 0 at that place.
        caret = std::min(position, GetCaption().Strlen());
        selection[0] = caret;
        selection[1] = 0;
        return true;
    }
    bool GetCaretPos(Uint32& position) override
    {
        position = caret;
        return true;
    }
    bool IsEditable() override { return editable; }
    bool SetEditable(bool on) override
    {
        ControlNote("SetEditable", LayoutInts({on}));
        editable = on;
        return true;
    }
    bool SetCharLimit(Uint32 count) override
    {
        ControlNote("SetCharLimit", LayoutInts({count}));
        // Kept for reading back only. The methods here do not cut the caption to it.
        charLimit = count;
        return true;
    }
    bool GetCharLimit(Uint32& count) override
    {
        count = charLimit;
        return true;
    }
    bool SetSelection(Uint32 start, Uint32 length) override
    {
        ControlNote("SetSelection", LayoutInts({start, length}));
        const Uint32 size = GetCaption().Strlen();
        // The start is held to the last character, not to the end of the text. With a caption of 5
        // characters, start 9 and length 2 select the last one: start 4, length 1. The test for
        // size 0 keeps the subtraction from wrapping when the caption is empty.
        start = std::min(start, size > 0 ? size - 1 : 0);
        // Added in 64 bits so that a huge length meaning "to the end" cannot wrap round. Start 3
        // with length 0xffffffff in a text of 5 gives end 5, so the selection is (3, 2) and the
        // caret goes to 5.
        const Uint32 end = std::min<Uint64>(Uint64(start) + length, size);
        selection[0] = start;
        selection[1] = end - start;
        caret = end;
        return true;
    }
    bool GetSelection(Uint32& start, Sint32& length) override
    {
        start = selection[0];
        length = Sint32(selection[1]);
        return true;
    }
    bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
    {
        ControlNote("SetGutters", LayoutInts({left, top, right, bottom}));
        // The interface takes 32-bit values but reads back signed bytes. Values outside -128 to
        // 127 do not come back as given, though the log still shows them in full.
        gutters[0] = Sint8(left);
        gutters[1] = Sint8(top);
        gutters[2] = Sint8(right);
        gutters[3] = Sint8(bottom);
        return true;
    }
    bool GetGutters(Sint8& left, Sint8& top, Sint8& right, Sint8& bottom) override
    {
        left = gutters[0];
        top = gutters[1];
        right = gutters[2];
        bottom = gutters[3];
        return true;
    }
    bool GetSizeLimits(KWRect& out) override
    {
        out = KWRect{};
        return true;
    }
    bool SetSound(Sint32, Uint32) override { return false; }
    bool PlaySound(Sint32) override { return false; }

    cTestColorSlots colors;
    bool filled = false;
    Sint32 style = kKWWinLineInputStyleNormal;
    Uint32 outlineColors[4] = {};
    Uint32 fillColor = 0;
    float alpha = 0.5f;
    Uint32 caret = 0;
    // Start and length, not start and end. SetSelection works out an end first and stores the
    // difference.
    Uint32 selection[2] = {};
    bool editable = true;
    Uint32 charLimit = 256;
    Sint8 gutters[4] = {};
};

// The spinner: value shown as text, no number placement, range (0, 0), value 0, step 1,
// aligned right, gutters (4, 1), outline colours 0, no text colours.
class cTestSpinner final : public cTestControlWindow<cIKWWinSpinner, kKWWinSpinnerIID>
{
public:
    cTestSpinner() : cTestControlWindow(kKWWinSpinnerCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestSpinner()); }

    cIKWWin* GetWindow() override { return this; }
    bool SetDigits(Sint32 value) override
    {
        ControlNote("SetDigits", LayoutInts({value}));
        // Three placements exist, 0 to 2. Anything else is noted and refused, and the earlier one
        // stays.
        if (value < 0 || value > 2)
            return false;
        placement = value;
        return true;
    }
    bool GetDigits(Sint32& value) override
    {
        value = placement;
        return true;
    }
    bool SetStyleFlag(Uint32 mask, bool on) override
    {
        ControlNote("SetStyleFlag", LayoutHex(mask) + " " + LayoutInts({on}));
        style = on ? style | mask : style & ~mask;
        // Comma and currency styles exclude each other: turning one on turns the other off, so the
        // later call wins. Turning one off does not bring the other back.
        if (on && (mask & kKWWinSpinnerStyleComma))
            style &= ~kKWWinSpinnerStyleCurrency;
        if (on && (mask & kKWWinSpinnerStyleCurrency))
            style &= ~kKWWinSpinnerStyleComma;
        return true;
    }
    bool GetStyleFlag(Uint32 mask) override { return (style & mask) != 0; }
    Sint32 GetValue() override { return value; }
    bool SetValue(Sint32 wanted) override
    {
        ControlNote("SetValue", LayoutInts({wanted}));
        // The range must be set before the value. A new spinner has the range (0, 0), so
        // SetValue(5) then keeps 0, while after SetRange(0, 10) it keeps 5.
        const Sint32 clamped = std::min(std::max(wanted, range[0]), range[1]);
        // Notes a notification only when the kept value changes, and does so with the clamped
        // number. In the range 0 to 10, SetValue(15) from 0 logs SetValue 15 and ValueNotification
        // 10; the same call again logs only SetValue 15.
        if (clamped != value)
            ControlNote("ValueNotification", LayoutInts({clamped}));
        value = clamped;
        return true;
    }
    bool SetRange(Sint32 lowest, Sint32 highest) override
    {
        ControlNote("SetRange", LayoutInts({lowest, highest}));
        // Stores the limits only. The present value is not clamped again and no notification is
        // noted; the new range first takes effect at the next SetValue.
        range[0] = lowest;
        range[1] = highest;
        return true;
    }
    bool GetRange(Sint32& lowest, Sint32& highest) override
    {
        lowest = range[0];
        highest = range[1];
        return true;
    }
    bool SetStepSize(Sint32 wanted) override
    {
        ControlNote("SetStepSize", LayoutInts({wanted}));
        step = wanted;
        return true;
    }
    bool GetStepSize(Sint32& out) override
    {
        out = step;
        return true;
    }
    bool SetImage(cIKWBitmap* image, const KWRect* rect) override
    {
        // The image calls of the spinner only leave notes. Nothing is kept, so GetImage always
        // gives null and GetImageRect an empty rectangle.
        ControlNote("SetImage",
                    LayoutBitmapSize(image) + " " + (rect ? LayoutRect(*rect) : "null"));
        return true;
    }
    bool ReplaceImage(cIKWBitmap* image) override
    {
        ControlNote("ReplaceImage", LayoutBitmapSize(image));
        return true;
    }
    bool GetImage(cIKWBitmap*& image) override
    {
        image = nullptr;
        return true;
    }
    bool SetImageRect(const KWRect& rect) override
    {
        ControlNote("SetImageRect", LayoutRect(rect));
        return true;
    }
    bool GetImageRect(KWRect& rect) override
    {
        rect = {};
        return true;
    }
    bool SetFontStyle(cIKWFont* font) override
    {
        ControlNote("SetFontStyle", LayoutFontName(font));
        return true;
    }
    bool SetFontStyleID(Uint32 id) override
    {
        ControlNote("SetFontStyleID", LayoutHex(id));
        return true;
    }
    bool GetFontStyleID(Uint32& id) override
    {
        id = 0;
        return true;
    }
    bool SetFontColorRaw(Uint32 state, Uint32 color) override
    {
        return colors.Noted("SetFontColorRaw", state, color, 3);
    }
    bool SetFontColor(Uint32 state, Uint32 color) override
    {
        return colors.Noted("SetFontColor", state, color, 3);
    }
    bool GetFontColorRaw(Uint32 state, Uint32& color) override { return colors.Get(state, color); }
    bool GetFontColor(Uint32 state, Uint32& color) override { return colors.Get(state, color); }
    bool ResetFontColor(Uint32 state) override
    {
        ControlNote("ResetFontColor", LayoutInts({state}));
        // Erasing a slot that was never set does nothing, so a repeated reset is harmless. The
        // result depends only on whether the state is in range, not on whether a colour was there.
        colors.colors.erase(state);
        return state < 3;
    }
    bool SetAlign(Sint32 wanted) override
    {
        ControlNote("SetAlign", LayoutInts({wanted}));
        if (wanted < 0 || wanted > 2)
            return false;
        align = wanted;
        return true;
    }
    bool GetAlign(Sint32& out) override
    {
        out = align;
        return true;
    }
    bool SetGutters(Sint32 x, Sint32 y) override
    {
        // Narrowed to bytes before the note, so here the log shows what was kept and not what was
        // asked. A gutter of 260 is both stored and logged as 4.
        gutters[0] = static_cast<Uint8>(x);
        gutters[1] = static_cast<Uint8>(y);
        ControlNote("SetGutters", LayoutInts({gutters[0], gutters[1]}));
        return true;
    }
    bool GetGutters(Uint8& x, Uint8& y) override
    {
        x = gutters[0];
        y = gutters[1];
        return true;
    }
    bool SetOutlineColors(Uint32 left, Uint32 top, Uint32 right, Uint32 bottom) override
    {
        ControlNote("SetOutlineColors", LayoutHex(left) + " " + LayoutHex(top) + " " +
                                            LayoutHex(right) + " " + LayoutHex(bottom));
        outline[0] = left;
        outline[1] = top;
        outline[2] = right;
        outline[3] = bottom;
        return true;
    }
    bool GetOutlineColors(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) override
    {
        left = outline[0];
        top = outline[1];
        right = outline[2];
        bottom = outline[3];
        return true;
    }
    bool SetOutlineColorRaw(Uint32 index, const Uint32* color) override
    {
        // The colour comes by pointer, and a null one is refused like an index above 3. Neither
        // outcome leaves a note, unlike SetOutlineColors, which writes the same four values.
        if (index > 3 || !color)
            return false;
        outline[index] = *color;
        return true;
    }
    bool GetOutlineColorRaw(Uint32 index, Uint32& color) override
    {
        if (index > 3)
            return false;
        color = outline[index];
        return true;
    }

    Sint32 placement = 0;
    Uint32 style = kKWWinSpinnerStyleAutoNumber;
    Sint32 value = 0;
    Sint32 range[2] = {0, 0};
    Sint32 step = 1;
    cTestColorSlots colors;
    Sint32 align = 2;
    Uint8 gutters[2] = {4, 1};
    // In the order left, top, right, bottom. The index of the raw colour methods counts in that
    // order too.
    Uint32 outline[4] = {};
};

// The option group: flags 0xb, gutters (4, 4), automatic fill of 128, no colours, outline
// colours 0. Its options are button stand-ins, its children, under their ids. Its interface is a
// part of its own, as the group's flags are not the window's.
class cTestOptGrp final : public cTestWindow
{
public:
    cTestOptGrp() : cTestWindow(kKWWinOptGrpCID) {}
    static cIKWUnknown* Create() { return static_cast<cIKWWin*>(new cTestOptGrp()); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinOptGrpIID)
            return cTestWindow::QueryInterface(iid, out);
        *out = static_cast<cIKWWinOptGrp*>(&part);
        AddRef();
        return true;
    }

    class cPart final : public cIKWWinOptGrp
    {
    public:
        explicit cPart(cTestOptGrp& group) : g(group) {}

        // All three calls go to the group, so the window and the option group interface share one
        // reference count. Releasing either pointer counts against the same object, and either one
        // can be used to ask for the other.
        bool QueryInterface(Uint32 iid, void** out) override { return g.QueryInterface(iid, out); }
        Uint32 AddRef() override { return g.AddRef(); }
        Uint32 Release() override { return g.Release(); }

        cIKWWin* GetWindow() override { return &g; }
        bool GetStyleFlag(Uint32 mask) override { return (flags & mask) != 0; }
        bool SetStyleFlag(Uint32 mask, bool on) override
        {
            ControlNote("SetStyleFlag", LayoutHex(mask) + " " + LayoutInts({on}));
            flags = on ? flags | mask : flags & ~mask;
            return true;
        }
        bool SetGutters(Sint32 x, Sint32 y) override
        {
            // Logged as unsigned 32-bit numbers and stored as bytes, so a value above 255 appears
            // in full in the log but reads back reduced modulo 256.
            ControlNote("SetGutters", LayoutInts({Uint32(x), Uint32(y)}));
            gutters[0] = Uint8(x);
            gutters[1] = Uint8(y);
            return true;
        }
        bool GetGutters(Uint32& x, Uint32& y) override
        {
            x = gutters[0];
            y = gutters[1];
            return true;
        }
        bool SetLabelFontStyle(cIKWFont* font) override
        {
            ControlNote("SetLabelFontStyle", LayoutFontName(font));
            return true;
        }
        bool SetButtonFontStyle(cIKWFont* font) override
        {
            ControlNote("SetButtonFontStyle", LayoutFontName(font));
            return true;
        }
        bool SetFontColor(Sint32 index, Uint32 color) override
        {
            // Five colours are open here, 0 to 4, where the other controls have three font states.
            // The cast makes a negative index too large, so it is refused.
            return colors.Noted("SetFontColor", Uint32(index), color, 5);
        }
        bool GetFontColor(Sint32 index, Uint32& color) override
        {
            return colors.Get(Uint32(index), color);
        }
        bool ResetFontColorToFont(Sint32) override { return false; }
        Uint32 GetSelection() override { return selection; }
        bool SetSelection(Uint32 id) override
        {
            ControlNote("SetSelection", LayoutInts({id}));
            cKWRefPtr<cIKWWinBtn> button;
            // The old option is switched off before the new one is switched on. In the reverse
            // order, selecting the option that is already selected would leave it off. At the
            // start the selection is 0, an id that AddOption refuses, so there is normally nothing
            // to switch off.
            if (g.GetChildByIDAs(selection, kKWWinBtnIID, button.AsPPVoid()))
                button->SetBtnFlag(kKWWinBtnFlagToggle, false);
            if (!g.GetChildByIDAs(id, kKWWinBtnIID, button.AsPPVoid()))
                return false;
            button->SetBtnFlag(kKWWinBtnFlagToggle, true);
            selection = id;
            return true;
        }
        bool AddOption(Uint32 id, const cIKWString& caption, Uint32 number, cIKWBitmap* image,
                       const KWRect* imageRect) override
        {
            // A missing rectangle becomes an empty one, so the note has the same shape whether or
            // not the caller gave one.
            const KWRect rect = imageRect ? *imageRect : KWRect{};
            ControlNote("AddOption", LayoutInts({id}) + " " + LayoutText(caption) + " " +
                                         LayoutInts({number}) + " " + LayoutBitmapSize(image) +
                                         " " + LayoutRect(rect));
            // Id 0 is refused because it stands for "no selection", and an id already in use
            // because options are found by id alone. Both refusals come after the note.
            if (id == 0 || g.HasChildWithID(id))
                return false;
            cKWRefPtr<cTestBtn> button(new cTestBtn());
            // Without an image the button keeps the style it was created with, and a given
            // rectangle then shows only in the log.
            if (image)
                button->SetStyle(kKWWinBtnStyleRadioCheck, image, &rect);
            button->SetID(id);
            button->SetCaption(caption);
            // The group's flag is read once, at the time the option is added. Changing the item
            // captions flag later does not touch existing buttons, so it has to be set before the
            // options are added.
            button->SetBtnFlag(kKWWinBtnFlagShowCaption,
                               (flags & kKWWinOptGrpFlagItemCaptions) != 0);
            return g.AddChild(button.get());
        }
        bool RemoveOption(Uint32 id) override
        {
            cIKWWin* button = g.GetChildByID(id);
            // An unknown id gives false without reaching DestroyWindow, which therefore never gets
            // a null button from here.
            return button && g.DestroyWindow(button);
        }
        bool OptionMoveTo(Uint32 id, Sint32 x, Sint32 y) override
        {
            // Noted whether or not the option exists, so the log alone does not prove a move; the
            // result tells whether a button was found. OptionSetSize works the same way.
            ControlNote("OptionMoveTo", LayoutInts({id, x, y}));
            cIKWWin* button = g.GetChildByID(id);
            if (button)
                button->MoveTo(x, y);
            return button != nullptr;
        }
        bool OptionSetSize(Uint32 id, Sint32 width, Sint32 height) override
        {
            ControlNote("OptionSetSize", LayoutInts({id, width, height}));
            cIKWWin* button = g.GetChildByID(id);
            if (button)
                button->SetSize(width, height);
            return button != nullptr;
        }
        bool GetOption(Uint32 id, cIKWWinBtn*& out) override
        {
            return g.GetChildByIDAs(id, kKWWinBtnIID, reinterpret_cast<void**>(&out));
        }
        bool SetBackgroundImage(cIKWBitmap* image) override
        {
            ControlNote("SetBackgroundImage", LayoutBitmapSize(image));
            return true;
        }
        bool SetOutlineColors(Uint32 first, Uint32 second, Uint32 third, Uint32 fourth) override
        {
            ControlNote("SetOutlineColors", LayoutHex(first) + " " + LayoutHex(second) + " " +
                                                LayoutHex(third) + " " + LayoutHex(fourth));
            outline[0] = first;
            outline[1] = second;
            outline[2] = third;
            outline[3] = fourth;
            return true;
        }
        bool GetOutlineColors(Uint32& first, Uint32& second, Uint32& third, Uint32& fourth) override
        {
            first = outline[0];
            second = outline[1];
            third = outline[2];
            fourth = outline[3];
            return true;
        }
        bool SetTag(Uint32) override { return true; }
        bool AutoFit() override
        {
            ControlNote("AutoFit", "");
            return true;
        }
        bool PlaceholderA(Uint32) override { return false; }
        bool PlaceholderB(Uint32) override { return false; }
        bool GetSizeLimits(KWRect& out) override
        {
            out = {0, 0, 0xffff, 0xffff};
            return true;
        }
        bool SetAutoFill(Sint32 type, Sint32 size) override
        {
            ControlNote("SetAutoFill", LayoutInts({type, size}));
            fillType = type;
            // The size is at least 1, so 0 and negative sizes are noted as given but read back as
            // 1. The type is kept unchecked.
            fillSize = std::max(size, 1);
            return true;
        }
        bool GetAutoFill(Sint32& type, Sint32& size) override
        {
            type = fillType;
            size = fillSize;
            return true;
        }

        // A plain reference back to the owner, not a counted one. A counted reference from a
        // member to its own group would keep the group from ever being released.
        cTestOptGrp& g;
        Uint32 flags =
            kKWWinOptGrpFlagMainCaption | kKWWinOptGrpFlagItemCaptions | kKWWinOptGrpFlagOutline;
        Uint8 gutters[2] = {4, 4};
        cTestColorSlots colors;
        Uint32 selection = 0;
        Uint32 outline[4] = {};
        Sint32 fillType = 0;
        Sint32 fillSize = 128;
    };
    // Only the reference to the group is stored while the group is still being constructed; the
    // part does not call it at that point.
    cPart part{*this};
};

inline cKWCOMDirector& TestListControlDirector()
{
    // Built on the first call and shared from then on. Since the function is inline, all source
    // files that include this header get the same director, and its address stays valid until the
    // program ends.
    static cKWCOMDirector director;
    // A static initializer runs once, so the classes are registered a single time however many
    // worlds are made. The && chain stops at the first registration that fails, leaving the
    // classes after it unregistered.
    static const bool registered =
        director.RegisterClass(kKWWinListBoxCID, cTestListBox::Create) &&
        director.RegisterClass(kKWWinTextEditCID, cTestTextEdit::Create) &&
        director.RegisterClass(kKWWinComboCID, cTestCombo::Create) &&
        director.RegisterClass(kKWWinLineInputCID, cTestLineInput::Create) &&
        director.RegisterClass(kKWWinSpinnerCID, cTestSpinner::Create) &&
        director.RegisterClass(kKWWinOptGrpCID, cTestOptGrp::Create);
    // Marks the flag as used, since it exists only for the side effect of its initializer.
    static_cast<void>(registered);
    return director;
}

// The layout world with every control stand-in.
class cListControlWorld : public cControlWorld
{
public:
    // The base world is constructed first and these directors are added on top of it. Create the
    // world before any code that asks for a control by class id.
    cListControlWorld()
    {
        KWGetCOMDirector()->AddDirector(&TestListControlDirector());
        KWGetCOMDirector()->AddDirector(&TestGridControlDirector());
    }
};
