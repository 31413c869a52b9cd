/*
 * Works out where a cell grid's lines, headers, scroll bars and embedded windows lie, scrolls it,
 * and maps points back to cells. Scrolling and setting changes store a new top-left line or size
 * and mark the layout dirty; RecalcLayout then measures the free area, counts the lines that fit,
 * adds or drops scroll bars and places the embedded windows. Line sizes are worked out on demand
 * and kept in sparse line records, so columns and rows without a record cost nothing and count as
 * the default size. Positions are summed in 64 bits and clamped to 32 bits when they are handed
 * out. Visible counts are fractional and are valid for the last layout pass, so code that relies
 * on them must run a dirty layout first.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/grid/KWWinGridMath.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{

// Guards the layout against deep recursion across every grid.
Sint32 sLayoutDepth = 0;

// A size of -1 means unset. An explicit size wins over an automatic one, and the fallback is used
// when both are unset.
Sint32 _LineWidth(const KWWinGridLine& line, Sint32 fallback)
{
    if (line.size != -1)
        return line.size;
    if (line.autoSize != -1)
        return line.autoSize;
    return fallback;
}

// Counts of lines that fit, as whole numbers, kept within 32 bits.

Sint16 _Stored16(Sint64 value)
{
    // Keeps a computed size out of the negative range, where -1 would read as unset: -5 is stored
    // as 0 and 40000 as 32767.
    return Sint16(std::clamp<Sint64>(value, 0, 32767));
}

} // namespace

// Rectangles

bool KWWinGrid::GetGridRect(KWRect& out)
{
    // Coordinates are relative to the window, with right and bottom exclusive. The subtraction is
    // done in 64 bits because gutters are taken as given and could overflow a 32-bit result.
    out = {mGutters.left, mGutters.top, GridClamp32(Sint64(GetWidth()) - mGutters.right),
           GridClamp32(Sint64(GetHeight()) - mGutters.bottom)};
    return true;
}

// Starts from the grid rectangle and takes off the headers that are switched on and the scroll
// bars that exist at this moment. Adding or removing a bar therefore changes the result, which is
// why RecalcLayout runs a second pass after doing so.
bool KWWinGrid::GetDataRect(KWRect& out)
{
    GetGridRect(out);
    if (TestFlags(kKWWinGridFlagColHeading))
        out.top = GridClamp32(Sint64(out.top) + mColHeaderHeight);
    if (TestFlags(kKWWinGridFlagRowHeading))
        out.left = GridClamp32(Sint64(out.left) + mRowHeaderWidth);
    if (mVScroll)
        out.right = GridClamp32(Sint64(out.right) - mVScroll->GetWindow()->GetWidth());
    if (mHScroll)
        out.bottom = GridClamp32(Sint64(out.bottom) - mHScroll->GetWindow()->GetHeight());
    return true;
}

bool KWWinGrid::GetColHeaderRect(Sint32 col, KWRect& out)
{
    if (!TestFlags(kKWWinGridFlagColHeading))
        return false;
    // Column -1 asks for the whole header strip, which runs across the full grid width, including
    // the part above the row headers.
    if (col == -1)
    {
        out = {mGutters.left, mGutters.top, GridClamp32(Sint64(GetWidth()) - mGutters.right),
               GridClamp32(Sint64(mGutters.top) + mColHeaderHeight)};
        return true;
    }
    GetCellRect(col, 0, out);
    out.top = mGutters.top;
    out.bottom = GridClamp32(Sint64(mGutters.top) + mColHeaderHeight);
    return true;
}

bool KWWinGrid::GetRowHeaderRect(Sint32 row, KWRect& out)
{
    if (!TestFlags(kKWWinGridFlagRowHeading))
        return false;
    if (row == -1)
    {
        out = {mGutters.left, mGutters.top, GridClamp32(Sint64(mGutters.left) + mRowHeaderWidth),
               GridClamp32(Sint64(GetHeight()) - mGutters.bottom)};
        return true;
    }
    // Column 0 serves to get the row's top and bottom; the left and right edges are then replaced
    // by those of the row header strip.
    GetCellRect(0, row, out);
    out.left = mGutters.left;
    out.right = GridClamp32(Sint64(mGutters.left) + mRowHeaderWidth);
    return true;
}

// The sums from 0 to the cell less those from 0 to the top-left are the sums between the two.
bool KWWinGrid::GetCellRect(Sint32 col, Sint32 row, KWRect& out)
{
    KWRect data;
    GetDataRect(data);
    const auto offset = [](Sint32 index, Sint32 first, Sint64 (KWWinGrid::*sum)(Sint64, Sint64),
                           KWWinGrid& grid) -> Sint64
    {
        const Sint64 to = std::max<Sint64>(index, 0);
        const Sint64 from = std::max<Sint64>(first, 0);
        return to >= from ? (grid.*sum)(from, to - from) : -(grid.*sum)(to, from - to);
    };
    const Sint64 left = Sint64(data.left) + offset(col, mLeftCol, &KWWinGrid::_SumColWidths, *this);
    Sint64 below = 0;
    Sint64 height = 0;
    // Rows near the top row come from the kept table. For the others, such as rows above the top
    // row, the distance is summed afresh.
    if (!_FindRowTop(row, below, height))
    {
        below = offset(row, mTopRow, &KWWinGrid::_SumRowHeights, *this);
        height = _RowHeight(row);
    }
    const Sint64 top = Sint64(data.top) + below;
    out = {GridClamp32(left), GridClamp32(top), GridClamp32(left + _ColWidth(col)),
           GridClamp32(top + height)};
    return true;
}

// A row's height is the sum of its own one-row range, so each top adds the one before it.
bool KWWinGrid::_FindRowTop(Sint32 row, Sint64& below, Sint64& height)
{
    // The table covers kRowTopsKept rows from the top row down. Returning false leaves both
    // outputs untouched, and the caller must then sum the heights itself.
    if (mTopRow < 0 || row < mTopRow || Sint64(row) - mTopRow >= kRowTopsKept)
        return false;
    sRowTops& kept = mRowTops;
    // The kept tops hold as long as the top row, the default height and the change counters of the
    // row lines and cells are the same. Anything new that affects row heights has to show up in
    // one of these, or stale positions would be returned.
    if (kept.topRow != mTopRow || kept.defaultHeight != mDefaultRowHeight ||
        kept.lineChanges != mRowLines.GetChanges() || kept.cellChanges != mCells.GetChanges())
    {
        // Entry 0 is the top row's own offset, which is 0, so the table is never empty once it has
        // been used.
        kept.tops.assign(1, 0);
        kept.topRow = mTopRow;
        kept.defaultHeight = mDefaultRowHeight;
    }
    const size_t at = size_t(Sint64(row) - mTopRow);
    // Row at needs its own top and the next one, since the height is the difference of the two.
    // With top row 10 and row 12, at is 2 and four entries are needed: the tops of rows 10 to 13.
    // Entries already there are reused.
    while (kept.tops.size() < at + 2)
    {
        const Sint64 next = Sint64(mTopRow) + Sint64(kept.tops.size()) - 1;
        kept.tops.push_back(kept.tops.back() + _SumRowHeights(next, 1));
    }
    // Working out a height keeps it in the row's line, which changes nothing already summed.
    kept.lineChanges = mRowLines.GetChanges();
    kept.cellChanges = mCells.GetChanges();
    below = kept.tops[at];
    height = kept.tops[at + 1] - kept.tops[at];
    return true;
}

// Right and bottom name the last line that may be partly visible, so they are inclusive. With left
// column 2 and 3.33 columns visible, right is 5, the column that is cut off. When the count is
// whole, they name the line just past the visible ones.
bool KWWinGrid::GetVisibleRange(KWRect& out)
{
    out = {mLeftCol, mTopRow, GridClamp32(Sint64(mLeftCol) + GridTrunc32(mVisibleCols)),
           GridClamp32(Sint64(mTopRow) + GridTrunc32(mVisibleRows))};
    return true;
}

// A partly visible line counts as in view: with left column 0 and 3.33 visible columns, column 3
// passes and column 4 does not. The comparison is in double because a float cannot hold large
// indexes exactly.
bool KWWinGrid::IsCellInView(Sint32 col, Sint32 row)
{
    const double c = col;
    const double r = row;
    return mLeftCol <= col && c < double(mLeftCol) + mVisibleCols && mTopRow <= row &&
           r < double(mTopRow) + mVisibleRows;
}

// Settings

bool KWWinGrid::GetGutters(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom)
{
    left = mGutters.left;
    top = mGutters.top;
    right = mGutters.right;
    bottom = mGutters.bottom;
    return true;
}

bool KWWinGrid::SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    mGutters = {left, top, right, bottom};
    // The new size is not applied here; the flag leaves it to the next layout pass.
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

bool KWWinGrid::GetCellInset(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom)
{
    left = mCellInset.left;
    top = mCellInset.top;
    right = mCellInset.right;
    bottom = mCellInset.bottom;
    return true;
}

bool KWWinGrid::SetCellInset(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    mCellInset = {left, top, right, bottom};
    return true;
}

bool KWWinGrid::SetHeaderSizes(Sint32 colHeaderHeight, Sint32 rowHeaderWidth)
{
    mColHeaderHeight = colHeaderHeight;
    mRowHeaderWidth = rowHeaderWidth;
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

bool KWWinGrid::GetHeaderSizes(Sint32& colHeaderHeight, Sint32& rowHeaderWidth)
{
    colHeaderHeight = mColHeaderHeight;
    rowHeaderWidth = mRowHeaderWidth;
    return true;
}

bool KWWinGrid::EnableHeaders(bool colHeader, bool rowHeader)
{
    if (colHeader)
        SetFlags(kKWWinGridFlagColHeading);
    else
        ClearFlags(kKWWinGridFlagColHeading);
    if (rowHeader)
        SetFlags(kKWWinGridFlagRowHeading);
    else
        ClearFlags(kKWWinGridFlagRowHeading);
    return false;
}

// Switching a fixed count off also resets that count to -1, which the rest of the code reads as no
// limit. Switching it on keeps the count as it is, to be set through SetColRowCount.
bool KWWinGrid::SetFixedCounts(bool fixedCols, bool fixedRows)
{
    if (fixedCols)
        SetFlags(kKWWinGridFlagFixColCount);
    else
    {
        ClearFlags(kKWWinGridFlagFixColCount);
        mColCount = -1;
    }
    if (fixedRows)
        SetFlags(kKWWinGridFlagFixRowCount);
    else
    {
        ClearFlags(kKWWinGridFlagFixRowCount);
        mRowCount = -1;
    }
    return true;
}

bool KWWinGrid::SetColRowCount(Sint32 cols, Sint32 rows)
{
    mColCount = cols;
    mRowCount = rows;
    return true;
}

bool KWWinGrid::GetColRowCount(Sint32& cols, Sint32& rows)
{
    cols = mColCount;
    rows = mRowCount;
    return true;
}

// A count of -1 or 0 means no limit, and then every index passes, negative ones included.
bool KWWinGrid::IsColValid(Sint32 col)
{
    return mColCount == -1 || mColCount == 0 || (col >= 0 && col < mColCount);
}

bool KWWinGrid::IsRowValid(Sint32 row)
{
    return mRowCount == -1 || mRowCount == 0 || (row >= 0 && row < mRowCount);
}

// Locks nest: each lock must be paired with an unlock, and RecalcLayout measures and places
// nothing while the count is above 0. The returned value is the new count.
Sint32 KWWinGrid::LockLayout(bool lock)
{
    mLayoutLock += lock ? 1 : -1;
    return mLayoutLock;
}

bool KWWinGrid::UpdateLayout()
{
    RecalcLayout();
    mLayoutDirty = 1;
    return true;
}

bool KWWinGrid::SetGridArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // The area is set first because the rectangles below are measured from the window's width and
    // height. Before initialization the area is still taken over, but the sizes are not worked out
    // and the result is false.
    KWWin::SetArea(left, top, right, bottom);
    if (!IsInitialized())
        return false;
    KWRect r;
    GetGridRect(r);
    mGridSize = {GridClamp32(Sint64(r.right) - r.left), GridClamp32(Sint64(r.bottom) - r.top)};
    GetDataRect(r);
    mDataSize = {GridClamp32(Sint64(r.right) - r.left), GridClamp32(Sint64(r.bottom) - r.top)};
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

// Sizes

Sint32 KWWinGrid::_ColWidth(Sint32 col)
{
    // A column's automatic width is the default width unless FitColsToWindows has stored a larger
    // need. It is written down on first use, so a later change of the default does not reach a
    // column that already has one until its automatic size is cleared.
    if (KWWinGridLine* line = mColLines.Find(col, 0))
    {
        if (line->size == -1 && line->autoSize == -1)
            line->autoSize = _Stored16(mDefaultColWidth);
        return _LineWidth(*line, mDefaultColWidth);
    }
    // A column with neither a line nor cells is answered without creating a record, so walking
    // over empty columns does not fill the map.
    if (mCells.GetColumnCount(col) == 0)
        return mDefaultColWidth;
    KWWinGridLine& line = _ColLine(col);
    line.autoSize = _Stored16(mDefaultColWidth);
    return line.autoSize;
}

// Height one cell asks for, with the top and bottom insets added. Windows and images give their
// own height and must have content, while text needs a font with a line height and at least one
// character; everything else falls back to the default row height. Three lines of 16 with insets
// of 2 and 2 give 52.
Sint32 KWWinGrid::_ContentHeight(const KWWinGridCell* cell, Sint32 col)
{
    const Sint64 inset = Sint64(mCellInset.top) + mCellInset.bottom;
    Sint64 height = mDefaultRowHeight;
    if (cell && cell->kind == kKWWinGridCellWindow)
        height = static_cast<cIKWWin*>(cell->content)->GetHeight();
    else if (cell && cell->kind == kKWWinGridCellImage)
        height = static_cast<cIKWBitmap*>(cell->content)->GetHeight();
    else if (cell && cell->kind == kKWWinGridCellText && cell->content)
    {
        const cPXString& text = *static_cast<const cPXString*>(cell->content);
        KWWinGridStyle style;
        GetCellStyle(cell->col, cell->row, style);
        const Sint32 lineHeight = style.font ? style.font->GetLineHeight() : 0;
        if (text.Strlen() != 0 && lineHeight != 0)
        {
            Uint32 lines = 1;
            // Line breaks are counted against the column's current width, so text heights go stale
            // when a column changes width. FitColsToWindows clears the automatic row heights for
            // this reason.
            if (!TestFlags(kKWWinGridFlagCellWrap | kKWWinGridFlagCellOverlap))
                lines = style.font->CountLines(text.ToChar(), text.Strlen(),
                                               Uint32(std::max(_ColWidth(col), 0)));
            height = Sint64(lines) * lineHeight;
        }
    }
    return GridClamp32(height + inset);
}

// Looks for an explicit height, then a kept automatic one, and measures the row's cells when there
// is neither. The measured height is stored, so it stays until _ClearRowAuto or FitColsToWindows
// clears it, even if a cell's content has changed.
Sint32 KWWinGrid::_RowHeight(Sint32 row)
{
    // Read without a change first: only a height still to be worked out is written.
    const KWWinGridLine* known = std::as_const(mRowLines).Find(0, row);
    if (known && known->size != -1)
        return known->size;
    if (known && known->autoSize != -1)
        return known->autoSize;
    const auto& rows = std::as_const(mCells).GetRows();
    const auto cells = rows.find(row);
    // A row without line or cells gets the default height and no record, as for columns.
    if (!known && cells == rows.end())
        return mDefaultRowHeight;
    KWWinGridLine* line = mRowLines.Find(0, row);
    // With a fixed row count the rows share the data area evenly as a minimum, and the tallest
    // cell can raise that. A data height of 300 over 10 rows gives at least 30; a cell that needs
    // 52 makes the row 52 high. This reads mDataSize, so that must be set before automatic heights
    // are measured.
    Sint64 height = mRowCount > 0 ? mDataSize.y / mRowCount : mDefaultRowHeight;
    if (cells != rows.end())
        for (const auto& [col, cell] : cells->second)
            height = std::max<Sint64>(height, _ContentHeight(cell, col));
    KWWinGridLine& stored = line ? *line : _RowLine(row);
    stored.autoSize = _Stored16(height);
    return stored.autoSize;
}

// A column's width depends only on its line: without one it is the default width whether or not
// it holds cells, so only the lines need visiting.
Sint64 KWWinGrid::_SumColWidths(Sint64 first, Sint64 count)
{
    if (count < 1)
        return 0;
    // The end is exclusive. Only columns with a record are visited and the rest are multiplied
    // out: five columns from 2 on with a default of 50 and one record of 80 give 80 + 4 * 50 =
    // 280.
    const Sint64 end = first + count;
    Sint64 sum = 0;
    Sint64 counted = 0;
    // Column lines are all stored under row 0 of their map, ordered by column, which is what lets
    // lower_bound jump to the first one in the range.
    const auto lines = mColLines.GetRows().find(0);
    if (lines != mColLines.GetRows().end())
    {
        for (auto it = lines->second.lower_bound(GridClamp32(first));
             it != lines->second.end() && it->first < end; ++it)
        {
            sum += _ColWidth(it->first);
            ++counted;
        }
    }
    return sum + (count - counted) * mDefaultColWidth;
}

// A row's height depends on its line and its cells; the rows with neither are the default height.
Sint64 KWWinGrid::_SumRowHeights(Sint64 first, Sint64 count)
{
    if (count < 1)
        return 0;
    const Sint64 end = first + count;
    Sint64 sum = 0;
    Sint64 counted = 0;
    const auto& lines = std::as_const(mRowLines).GetRows();
    const auto& cells = std::as_const(mCells).GetRows();
    auto l = lines.lower_bound(GridClamp32(first));
    auto c = cells.lower_bound(GridClamp32(first));
    // Walks two ordered maps side by side, taking the lower row each time, so a row with both a
    // line and cells is counted once. With lines at rows 2 and 5 and cells at rows 3 and 5, it
    // visits 2, 3 and 5.
    while (true)
    {
        const bool lineLeft = l != lines.end() && l->first < end;
        const bool cellLeft = c != cells.end() && c->first < end;
        if (!lineLeft && !cellLeft)
            break;
        Sint32 row = 0;
        if (lineLeft && (!cellLeft || l->first <= c->first))
            row = l->first;
        else
            row = c->first;
        // A line with a size already known is read where the walk stands.
        const KWWinGridLine* line = lineLeft && l->first == row && !l->second.empty()
                                        ? &l->second.begin()->second
                                        : nullptr;
        if (line && line->size != -1)
            sum += line->size;
        else if (line && line->autoSize != -1)
            sum += line->autoSize;
        else
            sum += _RowHeight(row);
        ++counted;
        if (lineLeft && l->first == row)
            ++l;
        if (cellLeft && c->first == row)
            ++c;
    }
    return sum + (count - counted) * mDefaultRowHeight;
}

Sint32 KWWinGrid::GetColsWidth(Sint32 firstCol, Sint32 count)
{
    return GridClamp32(_SumColWidths(firstCol, count));
}

Sint32 KWWinGrid::GetRowsHeight(Sint32 firstRow, Sint32 count)
{
    return GridClamp32(_SumRowHeights(firstRow, count));
}

// Forgets the automatic width and leaves an explicit one alone. The next _ColWidth call fills it
// in again.
void KWWinGrid::_ClearColAuto(Sint32 col)
{
    if (KWWinGridLine* line = mColLines.Find(col, 0))
        line->autoSize = -1;
}

// Forgets the kept height, so the next _RowHeight call measures the row's cells again, unless the
// row has an explicit height.
void KWWinGrid::_ClearRowAuto(Sint32 row)
{
    if (KWWinGridLine* line = mRowLines.Find(0, row))
        line->autoSize = -1;
}

// Widens each column's automatic width to its widest embedded window. It does not narrow a column,
// and an explicit size still wins when the width is read.
void KWWinGrid::FitColsToWindows(Sint32 firstCol, Sint32 count)
{
    bool changed = false;
    // The loop counts in 64 bits so that firstCol plus count cannot overflow, and a negative count
    // does nothing.
    for (Sint64 col = firstCol; col < Sint64(firstCol) + std::max(count, 0); ++col)
    {
        Sint64 widest = -1;
        for (const sEmbedded& entry : mCellWindows)
            if (entry.col == col)
                widest = std::max<Sint64>(widest, entry.window->GetWidth());
        // A value of -1 means the column holds no embedded window. A window of width 0 still
        // counts as one.
        if (widest < 0)
            continue;
        KWWinGridLine& line = _ColLine(Sint32(col));
        if (line.autoSize == -1 || line.autoSize < widest)
        {
            line.autoSize = _Stored16(widest);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Text may break differently in the wider columns, so every kept row height is dropped and
    // measured again when next needed. Explicit heights stay.
    for (auto& [row, lines] : mRowLines.GetRows())
        for (auto& [key, line] : lines)
            line.autoSize = -1;
    mLayoutDirty = 1;
    _Invalidate();
}

// Limits

bool KWWinGrid::_ColsUnboundedPastLast()
{
    return (mColCount == -1 || mColCount == 0) && TestFlags(kKWWinGridFlagPastLastCol);
}

bool KWWinGrid::_RowsUnboundedPastLast()
{
    return (mRowCount == -1 || mRowCount == 0) && TestFlags(kKWWinGridFlagPastLastRow);
}

// Exclusive end for column indexes. Unless going past the last used column is allowed, the used
// extent cuts it short: with 100 columns and the last used one at 7 the limit is 8, and with the
// flag set it is 100.
Sint64 KWWinGrid::_ColLimit()
{
    Sint64 limit = mColCount > 0 ? mColCount : kGridMaxIndex;
    KWRect extent;
    GetUsedExtent(extent);
    if (!TestFlags(kKWWinGridFlagPastLastCol) && extent.right <= limit)
        limit = Sint64(extent.right) + 1;
    return limit;
}

// The row counterpart of _ColLimit, with the same exclusive end taken from the row count and the
// used extent.
Sint64 KWWinGrid::_RowLimit()
{
    Sint64 limit = mRowCount > 0 ? mRowCount : kGridMaxIndex;
    KWRect extent;
    GetUsedExtent(extent);
    if (!TestFlags(kKWWinGridFlagPastLastRow) && extent.bottom <= limit)
        limit = Sint64(extent.bottom) + 1;
    return limit;
}

namespace
{

// How many lines from first fit in the size, with the fraction of a last partly visible one.
// A line without a record is the default size; when that adds nothing, a stretch of them is
// counted in one step, so that a grid of size-0 lines without bound ends.
template <class tNextUsed, class tSize>
float _FitLines(Sint64 first, Sint64 limit, Sint64 space, Sint32 defaultSize, tNextUsed nextUsed,
                tSize size)
{
    // With a space of 100 and lines of 30, three lines fit and the fourth has 10 of its 30
    // showing, so the result is 3.33. If the limit is reached first, the count is whole and may
    // leave space unused.
    double visible = 0.0;
    Sint64 sum = 0;
    for (Sint64 index = first; index < limit;)
    {
        const Sint64 used = nextUsed(index);
        if (used != index && defaultSize <= 0)
        {
            const Sint64 to = std::min(used, limit);
            visible += double(to - index);
            sum += (to - index) * defaultSize;
            index = to;
            continue;
        }
        const Sint64 previous = sum;
        sum += used == index ? size(Sint32(index)) : defaultSize;
        if (sum > space)
        {
            const double f = double(space - previous) / double(sum - previous);
            // A sliver of 5 percent or less is ignored, so a line that barely shows does not count
            // as visible: 91 of space with lines of 30 gives 3.0 rather than 3.03.
            if (std::fabs(f) > 0.05)
                visible += f;
            break;
        }
        visible += 1.0;
        ++index;
    }
    return float(visible);
}

} // namespace

// The steps depend on each other: the data size has to be known before lines are counted, since
// automatic row heights can use it, and the counts decide which scroll bars are needed. A changed
// bar alters the data size again, so the whole pass is repeated once inside the first.
void KWWinGrid::RecalcLayout()
{
    // The depth limit of two ends the case where adding a bar makes it unnecessary and removing it
    // makes it needed again. The counter is shared, so a layout that is set off in another grid
    // meanwhile counts as well.
    if (sLayoutDepth >= 2)
        return;
    ++sLayoutDepth;
    if (mLayoutLock < 1 && IsInitialized())
    {
        KWRect r;
        GetGridRect(r);
        mGridSize = {GridClamp32(Sint64(r.right) - r.left), GridClamp32(Sint64(r.bottom) - r.top)};
        GetDataRect(r);
        mDataSize = {GridClamp32(Sint64(r.right) - r.left), GridClamp32(Sint64(r.bottom) - r.top)};
        mVisibleCols = _FitLines(
            mLeftCol, _ColLimit(), mDataSize.x, mDefaultColWidth,
            [&](Sint64 index) { return _NextUsedLine(index, false); },
            [&](Sint32 c) { return _ColWidth(c); });
        mVisibleRows = _FitLines(
            mTopRow, _RowLimit(), mDataSize.y, mDefaultRowHeight,
            [&](Sint64 index) { return _NextUsedLine(index, true); },
            [&](Sint32 row) { return _RowHeight(row); });
        // The bars as they were before this pass, compared at the end to see whether the
        // measurements above still hold.
        const bool hadV = mVScroll != nullptr;
        const bool hadH = mHScroll != nullptr;
        KWRect extent;
        GetUsedExtent(extent);
        if (TestFlags(kKWWinGridFlagVScroll))
        {
            // The total is the row count when all rows may be scrolled to, otherwise the number of
            // rows up to the last used one. A last used row of 19 means 20 rows, and a bar is
            // needed when fewer than 20 are visible.
            const Sint64 rows = TestFlags(kKWWinGridFlagPastLastRow) && mRowCount > 0
                                    ? mRowCount
                                    : Sint64(extent.bottom) + 1;
            const bool needed = _RowsUnboundedPastLast() || double(rows) > mVisibleRows;
            if (needed && !mVScroll)
                _CreateScrollbars(true, false);
            else if (!needed && mVScroll)
                _RemoveScrollbars(true, false);
        }
        if (TestFlags(kKWWinGridFlagHScroll))
        {
            const Sint64 cols = TestFlags(kKWWinGridFlagPastLastCol) && mColCount > 0
                                    ? mColCount
                                    : Sint64(extent.right) + 1;
            const bool needed = _ColsUnboundedPastLast() || double(cols) > mVisibleCols;
            if (needed && !mHScroll)
                _CreateScrollbars(false, true);
            else if (!needed && mHScroll)
                _RemoveScrollbars(false, true);
        }
        if (mVScroll || mHScroll)
        {
            _UpdateScrollbars();
            _PositionScrollbars();
        }
        // Repeats the pass with the new data area. A vertical bar, for example, takes width away,
        // which can leave fewer columns visible and so call for a horizontal bar.
        if (hadV != (mVScroll != nullptr) || hadH != (mHScroll != nullptr))
            RecalcLayout();
        // Windows are placed by the outermost pass alone, once the nested one has settled the
        // bars, so they are not moved twice.
        if (sLayoutDepth == 1)
            _PlaceEmbeddedWindows();
    }
    --sLayoutDepth;
    mLayoutDirty = 0;
}

// Scrolling

bool KWWinGrid::SetLeftCol(Sint32 col)
{
    if (col != mLeftCol)
    {
        // The column is held back to the last allowed one, unless the grid has no count and may go
        // past its last column. Unlike ScrollCols, this does not fill the last page, so the last
        // column can end up at the left edge.
        if (mColCount > 0 || !TestFlags(kKWWinGridFlagPastLastCol))
            col = Sint32(std::min<Sint64>(col, std::max<Sint64>(_ColLimit() - 1, kGridMinIndex)));
        mLeftCol = col;
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::SetTopRow(Sint32 row)
{
    if (row != mTopRow)
    {
        if (mRowCount > 0 || !TestFlags(kKWWinGridFlagPastLastRow))
            row = Sint32(std::min<Sint64>(row, std::max<Sint64>(_RowLimit() - 1, kGridMinIndex)));
        mTopRow = row;
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::ScrollTo(Sint32 col, Sint32 row)
{
    SetLeftCol(col);
    SetTopRow(row);
    return true;
}

// Stores the position as given, without the limits that SetLeftCol and SetTopRow apply, so the
// caller must pass valid indexes.
bool KWWinGrid::SetTopLeft(Sint32 col, Sint32 row)
{
    if (col != mLeftCol || row != mTopRow)
    {
        mLeftCol = col;
        mTopRow = row;
        mLayoutDirty = 1;
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::GetTopLeft(Sint32& col, Sint32& row)
{
    col = mLeftCol;
    row = mTopRow;
    return true;
}

bool KWWinGrid::GetVisibleCounts(float& cols, float& rows)
{
    cols = mVisibleCols;
    rows = mVisibleRows;
    return true;
}

namespace
{

// The last page is filled: the first line goes back while the lines from it to the limit fill
// less than the space. A stretch of default-size lines that adds nothing is passed in one step.
template <class tPrevUsed, class tSum>
Sint64 _FillLastPage(Sint64 first, Sint64 limit, Sint64 space, Sint32 defaultSize,
                     tPrevUsed prevUsed, tSum sum)
{
    // With 20 rows of 20 and a space of 300, a start at row 18 covers just 40, so it moves back to
    // row 5, where 15 rows fill the space exactly. A grid that is smaller than the space ends at
    // 0.
    while (first > 0 && sum(first, limit - first) < space)
    {
        const Sint64 used = prevUsed(first);
        if (defaultSize <= 0 && used < first - 1)
        {
            // Goes straight to the line after the previous one with a record. With no such line,
            // used is -1 and the start becomes 0.
            first = std::max<Sint64>(used + 1, 0);
            if (first == 0)
                break;
            continue;
        }
        --first;
    }
    return first;
}

} // namespace

// Moves by a number of columns and stops at both ends. Without an upper end only 0 holds it back;
// otherwise the start is first clamped to the last column and then moved back until the last page
// is full. The layout is marked dirty only if the column really changed.
bool KWWinGrid::ScrollCols(Sint32 delta)
{
    const Sint32 old = mLeftCol;
    Sint64 left = Sint64(mLeftCol) + delta;
    if (_ColsUnboundedPastLast())
        left = std::max<Sint64>(left, 0);
    else
    {
        const Sint64 limit = _ColLimit();
        left = std::max<Sint64>(std::min(left, limit - 1), 0);
        const auto colLines = mColLines.GetRows().find(0);
        left = _FillLastPage(
            left, limit, mDataSize.x, mDefaultColWidth,
            [&](Sint64 index) -> Sint64
            {
                if (colLines == mColLines.GetRows().end())
                    return -1;
                // lower_bound finds the first line at or after the index, so the one before it is
                // the nearest earlier line; -1 stands for none.
                auto it = colLines->second.lower_bound(GridClamp32(index));
                return it == colLines->second.begin() ? -1 : std::prev(it)->first;
            },
            [&](Sint64 first, Sint64 count) { return _SumColWidths(first, count); });
    }
    mLeftCol = GridClamp32(left);
    if (mLeftCol != old)
    {
        _Invalidate();
        mLayoutDirty = 1;
    }
    return true;
}

bool KWWinGrid::ScrollRows(Sint32 delta)
{
    const Sint32 old = mTopRow;
    Sint64 top = Sint64(mTopRow) + delta;
    if (_RowsUnboundedPastLast())
        top = std::max<Sint64>(top, 0);
    else
    {
        const Sint64 limit = _RowLimit();
        top = std::max<Sint64>(std::min(top, limit - 1), 0);
        top = _FillLastPage(
            top, limit, mDataSize.y, mDefaultRowHeight,
            [&](Sint64 index) -> Sint64
            {
                // Either a line or cells can give a row its own height, so the later of the two
                // previous rows is the one to stop at.
                Sint64 previous = -1;
                const auto l = mRowLines.GetRows().lower_bound(GridClamp32(index));
                if (l != mRowLines.GetRows().begin())
                    previous = std::prev(l)->first;
                const auto c = mCells.GetRows().lower_bound(GridClamp32(index));
                if (c != mCells.GetRows().begin())
                    previous = std::max<Sint64>(previous, std::prev(c)->first);
                return previous;
            },
            [&](Sint64 first, Sint64 count) { return _SumRowHeights(first, count); });
    }
    mTopRow = GridClamp32(top);
    if (mTopRow != old)
    {
        _Invalidate();
        mLayoutDirty = 1;
    }
    return true;
}

// One step is four columns, so 3 steps scroll by 12. The product is formed in 64 bits and clamped,
// as a large step count would overflow.
bool KWWinGrid::ScrollColSteps(Sint32 steps)
{
    return ScrollCols(GridClamp32(Sint64(steps) * 4));
}

bool KWWinGrid::ScrollRowSteps(Sint32 steps)
{
    return ScrollRows(GridClamp32(Sint64(steps) * 4));
}

// Scrolls rows first and leaves the columns alone if that is enough. ScrollRows aims to put the
// row at the top, but the last page stays filled: going to row 18 of 20 with 15 visible ends with
// row 5 at the top and row 18 in view.
bool KWWinGrid::EnsureCellVisible(Sint32 col, Sint32 row)
{
    // The visible counts used by IsCellInView come from the last layout, so a dirty one is worked
    // out before the first test.
    if (mLayoutDirty)
        RecalcLayout();
    if (IsCellInView(col, row))
        return true;
    ScrollRows(GridClamp32(Sint64(row) - mTopRow));
    if (IsCellInView(col, row))
        return true;
    ScrollCols(GridClamp32(Sint64(col) - mLeftCol));
    return true;
}

// Scroll bars

void KWWinGrid::_CreateScrollbars(bool vertical, bool horizontal)
{
    // Ties each bar's flag, ID and direction to references to the matching members, so one loop
    // can fill in either bar.
    struct sBar
    {
        bool asked;
        Uint32 flag;
        Uint32 id;
        Uint32 direction;
        cKWRefPtr<cIKWWinScrollbar>& bar;
        cKWRefPtr<cIKWBitmap>& image;
    };
    sBar bars[] = {
        {vertical, kKWWinGridFlagVScroll, kKWWinGridVScrollID, 2, mVScroll, mVScrollImage},
        {horizontal, kKWWinGridFlagHScroll, kKWWinGridHScrollID, 1, mHScroll, mHScrollImage},
    };
    bool created = false;
    for (sBar& b : bars)
    {
        if (!b.asked || !TestFlags(b.flag) || b.bar)
            continue;
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        if (builder)
            b.bar.Attach(builder->CreateScrollbar(b.id, b.direction, 0, 100, 0));
        if (!b.bar)
        {
            // Clearing the flag keeps RecalcLayout from asking for the same bar again on each pass
            // after it could not be created.
            mGridFlags &= ~b.flag;
            continue;
        }
        if (b.image)
        {
            KWRect whole;
            b.image->GetBounds(whole);
            b.bar->SetImage(&whole, b.image.get(), 0);
        }
        // The focus window is noted before the bar becomes a child and given the focus again
        // afterwards, so a bar that appears during layout does not take input away. It is checked
        // again because it may no longer exist by then.
        cIKWWin* focus = GetFocusWindow();
        AddChild(b.bar->GetWindow());
        if (focus && IsWindow(focus) && GetWinMgr())
            GetWinMgr()->SetFocus(focus);
        created = true;
    }
    if (created)
        mLayoutDirty = 1;
}

void KWWinGrid::_RemoveScrollbars(bool vertical, bool horizontal)
{
    bool removed = false;
    for (auto* bar : {vertical ? &mVScroll : nullptr, horizontal ? &mHScroll : nullptr})
    {
        if (!bar || !*bar)
            continue;
        // The window is reached through the bar, so it has to be destroyed before the reference is
        // dropped. A null bar is what GetDataRect reads as no space taken.
        DestroyWindow((*bar)->GetWindow());
        *bar = nullptr;
        removed = true;
    }
    if (removed)
        mLayoutDirty = 1;
}

void KWWinGrid::_UpdateScrollbars()
{
    KWRect extent;
    GetUsedExtent(extent);
    // The visible count is a divisor below, so the bar is left as it was when no row fits.
    if (mVScroll && mVisibleRows > 0)
    {
        if (_RowsUnboundedPastLast())
        {
            // There is no real total here, so the range spans just the rows now visible, and both
            // step counts are set to the largest signed 32-bit value.
            mVScroll->SetRange(0, GridTrunc32(mVisibleRows));
            mVScroll->SetLinePageCount(0x7fffffff, 0x7fffffff);
        }
        else
        {
            const Sint64 rows = !TestFlags(kKWWinGridFlagPastLastRow) || mRowCount <= 0
                                    ? Sint64(extent.bottom) + 1
                                    : mRowCount;
            // The visible count is rounded down so that the last row can be scrolled fully into
            // view. With 20 rows and 4.5 visible the highest top row is 20 - 4 = 16, and the page
            // count is 20 / 4.5 + 1 = 5.44, cut to 5.
            const Sint32 most = GridClamp32(std::max<Sint64>(rows - GridTrunc32(mVisibleRows), 0));
            mVScroll->SetRange(0, most);
            mVScroll->SetLinePageCount(Uint32(most),
                                       GridTruncU32(double(rows) / mVisibleRows + 1.0));
        }
        // The value is the top row itself, and it is set after the range that has to contain it.
        // DoWinMsg reads it back the same way.
        mVScroll->SetValue(mTopRow);
    }
    if (mHScroll && mVisibleCols != 0.0f)
    {
        if (_ColsUnboundedPastLast())
        {
            mHScroll->SetRange(0, GridTrunc32(mVisibleCols));
            mHScroll->SetLinePageCount(0x7fffffff, 0x7fffffff);
        }
        else
        {
            const Sint64 cols = !TestFlags(kKWWinGridFlagPastLastCol) || mColCount <= 0
                                    ? Sint64(extent.right) + 1
                                    : mColCount;
            const Sint32 most = GridClamp32(std::max<Sint64>(cols - GridTrunc32(mVisibleCols), 0));
            mHScroll->SetRange(0, most);
            mHScroll->SetLinePageCount(Uint32(most),
                                       GridTruncU32(double(cols) / mVisibleCols + 1.0));
        }
        mHScroll->SetValue(mLeftCol);
    }
}

// Places the bars against the window's right and bottom edges, starting past the headers when
// those are shown. Each stops short of the other: in a 400 by 300 window with bars 16 thick, the
// vertical one ends at 284 and the horizontal one at 384, which leaves the corner free.
void KWWinGrid::_PositionScrollbars()
{
    const Sint64 w = GetWidth();
    const Sint64 h = GetHeight();
    const Sint64 outline = TestFlags(kKWWinGridFlagOutline) ? 1 : 0;
    cIKWWin* v = mVScroll ? mVScroll->GetWindow() : nullptr;
    cIKWWin* hb = mHScroll ? mHScroll->GetWindow() : nullptr;
    if (v)
    {
        const Sint64 top = TestFlags(kKWWinGridFlagColHeading)
                               ? Sint64(mGutters.top) + mColHeaderHeight + outline
                               : 0;
        v->SetArea(GridClamp32(w - v->GetWidth()), GridClamp32(top), GridClamp32(w),
                   GridClamp32(h - (hb ? hb->GetHeight() : 0)));
    }
    if (hb)
    {
        const Sint64 left = TestFlags(kKWWinGridFlagRowHeading)
                                ? Sint64(mGutters.left) + mRowHeaderWidth + 1 + outline
                                : 0;
        hb->SetArea(GridClamp32(left), GridClamp32(h - hb->GetHeight()),
                    GridClamp32(w - (v ? v->GetWidth() : 0)), GridClamp32(h));
    }
}

bool KWWinGrid::SetVScrollImage(cIKWBitmap* image)
{
    // The image is kept even without a bar, because _CreateScrollbars applies it to a bar made
    // later. Passing null clears the kept image but leaves an existing bar as it looks now.
    mVScrollImage = image;
    if (mVScroll && image)
    {
        KWRect whole;
        image->GetBounds(whole);
        mVScroll->SetImage(&whole, image, 0);
    }
    return true;
}

bool KWWinGrid::SetHScrollImage(cIKWBitmap* image)
{
    mHScrollImage = image;
    if (mHScroll && image)
    {
        KWRect whole;
        image->GetBounds(whole);
        mHScroll->SetImage(&whole, image, 0);
    }
    return true;
}

// Takes over the position when one of the grid's own bars reports a change; a report that repeats
// the current position changes nothing. The message goes on to the base class in every case.
bool KWWinGrid::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify && msg.word1 == kKWSliderChanged)
    {
        if (msg.word2 == kKWWinGridVScrollID && mVScroll)
        {
            const Sint32 value = mVScroll->GetValue();
            if (value != mTopRow)
            {
                mTopRow = value;
                mLayoutDirty = 1;
                _Invalidate();
            }
        }
        else if (msg.word2 == kKWWinGridHScrollID && mHScroll)
        {
            const Sint32 value = mHScroll->GetValue();
            if (value != mLeftCol)
            {
                mLeftCol = value;
                mLayoutDirty = 1;
                _Invalidate();
            }
        }
    }
    return KWWin::DoWinMsg(msg);
}

// The enabled state is passed on to the scroll bars that exist, so they follow the grid. Other
// flags go to the base class alone.
Uint32 KWWinGrid::SetFlag(Uint32 mask, bool on)
{
    if (mask == kKWWinFlagEnabled)
    {
        if (mVScroll)
            mVScroll->GetWindow()->SetFlag(mask, on);
        if (mHScroll)
            mHScroll->GetWindow()->SetFlag(mask, on);
    }
    return KWWin::SetFlag(mask, on);
}

// Hit testing

bool KWWinGrid::HitTest(Sint32 x, Sint32 y, Uint32& part, KWPoint& cell)
{
    part = kKWWinGridPartNone;
    cell = {0, 0};
    KWRect grid;
    GetGridRect(grid);
    if (x < grid.left || x >= grid.right || y < grid.top || y >= grid.bottom)
    {
        part = kKWWinGridPartOutside;
        return true;
    }
    KWRect data;
    GetDataRect(data);
    if (x >= data.left && x < data.right && y >= data.top && y < data.bottom)
        part = kKWWinGridPartCell;
    else
    {
        if (!TestFlags(kKWWinGridFlagColHeading) || !TestFlags(kKWWinGridFlagRowHeading))
            return false;
        // The bands end at the header sizes counted from the window's edge.
        const bool inColBand = mGutters.top <= y && y < mColHeaderHeight;
        const bool inRowBand = mGutters.left <= x && x < mRowHeaderWidth;
        if (inColBand && inRowBand)
        {
            part = kKWWinGridPartCorner;
            return true;
        }
        if (inColBand)
            part = kKWWinGridPartColHeader;
        else if (inRowBand)
            part = kKWWinGridPartRowHeader;
        else
            return false;
    }
    // The visible count is rounded up so that the cut-off line can be hit: with left column 2 and
    // 3.33 visible, columns 2 to 5 are searched. A point past the last column gives 0.
    cell.x = _FindLineAt(x - Sint64(data.left), mLeftCol,
                         Sint64(mLeftCol) + Sint64(std::ceil(double(mVisibleCols))), false);
    cell.y = _FindLineAt(y - Sint64(data.top), mTopRow,
                         Sint64(mTopRow) + Sint64(std::ceil(double(mVisibleRows))), true);
    // A point in a header lies before the data area, so its offset on that axis is negative and
    // the search can return the first shown line. That index means nothing for a header and is set
    // to 0.
    if (part == kKWWinGridPartColHeader)
        cell.y = 0;
    if (part == kKWWinGridPartRowHeader)
        cell.x = 0;
    return true;
}

// The first line from first, before end, whose far edge lies past the offset; 0 when none. A
// stretch of lines without a record is stepped over at once when the default size is not
// positive, as none of it can reach past the offset.
Sint32 KWWinGrid::_FindLineAt(Sint64 offset, Sint64 first, Sint64 end, bool rows)
{
    const Sint32 defaultSize = rows ? mDefaultRowHeight : mDefaultColWidth;
    // The running sum is the far edge of the current line. With rows of 20 from row 5 on and an
    // offset of 45, the edges are 20, 40 and 60, so the answer is row 7.
    Sint64 edge = 0;
    for (Sint64 index = first; index < end;)
    {
        const Sint64 used = _NextUsedLine(index, rows);
        if (used != index && defaultSize <= 0)
        {
            edge += (std::min(used, end) - index) * defaultSize;
            index = std::min(used, end);
            continue;
        }
        edge += used == index ? (rows ? _RowHeight(Sint32(index)) : _ColWidth(Sint32(index)))
                              : defaultSize;
        if (edge > offset)
            return Sint32(index);
        ++index;
    }
    return 0;
}

// The first index from index on with a line of its own (or, for rows, cells); past the last
// index when none.
Sint64 KWWinGrid::_NextUsedLine(Sint64 index, bool rows)
{
    const Sint32 key = GridClamp32(index);
    // One past the highest index, so any real line is lower. Callers cap it with their own end, so
    // no separate test for none is needed.
    Sint64 next = kGridMaxIndex + 1;
    if (!rows)
    {
        const auto lines = mColLines.GetRows().find(0);
        if (lines != mColLines.GetRows().end())
        {
            const auto it = lines->second.lower_bound(key);
            if (it != lines->second.end())
                next = it->first;
        }
        return next;
    }
    const auto l = mRowLines.GetRows().lower_bound(key);
    if (l != mRowLines.GetRows().end())
        next = l->first;
    const auto c = mCells.GetRows().lower_bound(key);
    if (c != mCells.GetRows().end())
        next = std::min<Sint64>(next, c->first);
    return next;
}

// The first line from index on, before end, with a size above 0; end when none. Lines of the
// default size are passed in one step when that size is not above 0.
Sint64 KWWinGrid::_NextDrawnLine(Sint64 index, Sint64 end, bool rows)
{
    const Sint32 defaultSize = rows ? mDefaultRowHeight : mDefaultColWidth;
    while (index < end)
    {
        const Sint64 used = _NextUsedLine(index, rows);
        if (used != index)
        {
            // A line without a record has the default size, so it is drawn whenever that size is
            // above 0.
            if (defaultSize > 0)
                return index;
            // This may go past end; the loop then stops and end is returned.
            index = used;
            continue;
        }
        if ((rows ? _RowHeight(Sint32(index)) : _ColWidth(Sint32(index))) > 0)
            return index;
        ++index;
    }
    return end;
}

// Embedded windows

void KWWinGrid::_PlaceEmbeddedWindow(const sEmbedded& entry)
{
    // The entry counts only while its cell still holds this very window. If the cell is gone or
    // holds something else, the window is left untouched, neither moved nor hidden.
    KWWinGridCell** found = mCells.Find(entry.col, entry.row);
    if (!found || !*found || (*found)->kind != kKWWinGridCellWindow ||
        (*found)->content != entry.window)
        return;
    KWRect range;
    GetVisibleRange(range);
    // Both ends of the visible range are inclusive, so a window in a partly visible cell is still
    // shown. Before initialization it is hidden whatever its cell.
    if (!IsInitialized() || entry.col < range.left || entry.col > range.right ||
        entry.row < range.top || entry.row > range.bottom)
    {
        entry.window->Hide();
        return;
    }
    KWRect r;
    GetCellRect(entry.col, entry.row, r);
    // The window goes inside the cell's insets: a cell 100 wide with insets of 2 on each side
    // leaves 96. The fit flags below decide for each direction whether the window takes that size
    // or keeps its own.
    r = {GridClamp32(Sint64(r.left) + mCellInset.left), GridClamp32(Sint64(r.top) + mCellInset.top),
         GridClamp32(Sint64(r.right) - mCellInset.right),
         GridClamp32(Sint64(r.bottom) - mCellInset.bottom)};
    entry.window->Show();
    entry.window->MoveTo(r.left, r.top);
    if ((*found)->fitFlags & kKWWinGridFitWidth)
        entry.window->SetWidth(GridClamp32(Sint64(r.right) - r.left));
    if ((*found)->fitFlags & kKWWinGridFitHeight)
        entry.window->SetHeight(GridClamp32(Sint64(r.bottom) - r.top));
}

// Needs the final top-left line, visible counts and scroll bars, since both the visible range and
// the cell rectangles depend on them. RecalcLayout calls it last for that reason.
void KWWinGrid::_PlaceEmbeddedWindows()
{
    for (const sEmbedded& entry : mCellWindows)
        _PlaceEmbeddedWindow(entry);
}
