// Table layout: every cell is measured at its natural width, the line's width is shared among
// the columns by how much each could still grow, the cells are laid out again at their shares
// until no column's minimum grows, and each cell is finally placed in its column-by-row
// rectangle.

#include "web/html/cKWHTMLElements.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <algorithm>

namespace
{

// A page may nest tables deeply; each table lays its cells out several times, so without the
// cells' measures kept for one outermost layout the work would grow with a power of the depth.
thread_local Uint32 tHTMLTableDepth = 0;
// Stamps the measures kept in cells. It changes when an outermost table layout starts, so measures
// from an earlier one no longer match.
thread_local Uint32 tHTMLTableGeneration = 0;

// The loop ends by itself once no minimum grows; this only bounds what a page can ask.
constexpr Uint32 kHTMLTableMaxPasses = 64;

Sint32 HTMLTableClamp(Sint64 value)
{
    // Two values within this range can be added or subtracted without overflowing 32 bits.
    return static_cast<Sint32>(std::clamp<Sint64>(value, -kHTMLMarginForever, kHTMLMarginForever));
}

// Margin entries that expire (floats beside the table) make a measure depend on where it is.
bool HTMLHasExpiringFloats(const cKWHTMLLayoutContext& context)
{
    for (const cKWHTMLLayoutContext::LeftEntry& entry : context.leftStack)
        if (entry.isFloat && entry.untilY < kHTMLMarginForever)
            return true;
    for (const cKWHTMLLayoutContext::RightEntry& entry : context.rightStack)
        if (entry.untilY < kHTMLMarginForever)
            return true;
    return false;
}

Sint32 HTMLWidthOf(const KWRect& rect)
{
    return HTMLTableClamp(Sint64(rect.right) - rect.left);
}

Sint32 HTMLHeightOf(const KWRect& rect)
{
    return HTMLTableClamp(Sint64(rect.bottom) - rect.top);
}

// Counts the table layouts running inside one another on this thread and steps back on every way
// out. The outermost one takes the depth from 0 to 1 and starts a new generation; a nested table
// goes from 1 to 2 and keeps it, so its cells can reuse their measures.
class cHTMLTableDepth
{
public:
    cHTMLTableDepth()
    {
        if (tHTMLTableDepth++ == 0)
            ++tHTMLTableGeneration;
    }
    ~cHTMLTableDepth() { --tHTMLTableDepth; }
    cHTMLTableDepth(const cHTMLTableDepth&) = delete;
    cHTMLTableDepth& operator=(const cHTMLTableDepth&) = delete;
};

} // namespace

// Treats a pixel width as a minimum: bounds are widened to it but never narrowed.
void cKWHTMLCellElement::ApplyPixelWidth(const cKWHTMLLayoutContext& context)
{
    if (width.kind != kHTMLLength_Pixels)
        return;
    // A cell without valid bounds gets one pixel at the pen to widen from, so an empty cell of
    // width 80 measures 80 by 1.
    if (!IsBoundsValid())
        SetBounds(context.RectToDocument(
            KWRect{context.penX, context.penY, context.penX + 1, context.penY + 1}));
    const KWRect& bounds = GetBounds();
    if (HTMLWidthOf(bounds) < width.value)
        SetBounds(KWRect{bounds.left, bounds.top, HTMLTableClamp(Sint64(bounds.left) + width.value),
                         bounds.bottom});
}

void cKWHTMLCellElement::Layout(cKWHTMLLayoutContext& context)
{
    // Laying out on a copy leaves the caller's pen, margins and pending items unchanged.
    cKWHTMLLayoutContext copy = context;
    LayoutChildren(copy);
    copy.FlushLine(true);
    // Bounds from an earlier layout must not pass for this one's; Measure reads invalid bounds as
    // size 0.
    SetBoundsValid(false);
    cKWHTMLContainer::FinishLayout();
    ApplyPixelWidth(copy);
    SetPlaced(true);
}

// Without expiring floats the size depends on the room and the pen's offset from the left margin,
// not on the position, so these two and the generation form the key. A reused measure skips
// Layout, so the children stay where their last layout put them until Place runs.
void cKWHTMLCellElement::Measure(cKWHTMLLayoutContext& context, Sint32& w, Sint32& h)
{
    const Sint32 room = HTMLTableClamp(Sint64(context.right) - context.left);
    const Sint32 penOffset = HTMLTableClamp(Sint64(context.penX) - context.left);
    const bool keep = !HTMLHasExpiringFloats(context);
    if (keep)
        for (const Measured& measured : mMeasured)
            if (measured.generation == tHTMLTableGeneration && measured.room == room &&
                measured.penOffset == penOffset)
            {
                w = measured.width;
                h = measured.height;
                return;
            }
    Layout(context);
    w = IsBoundsValid() ? HTMLWidthOf(GetBounds()) : 0;
    h = IsBoundsValid() ? HTMLHeightOf(GetBounds()) : 0;
    if (!keep)
        return;
    // Older entries are cleared before a push, so all entries share one generation and checking
    // the first is enough.
    if (!mMeasured.empty() && mMeasured.front().generation != tHTMLTableGeneration)
        mMeasured.clear();
    mMeasured.push_back(Measured{tHTMLTableGeneration, room, penOffset, w, h});
}

void cKWHTMLCellElement::Place(cKWHTMLLayoutContext& context, const KWRect& rect)
{
    LayoutChildren(context);
    context.FlushLine(true);
    cKWHTMLContainer::FinishLayout();
    // The cell takes the whole column-by-row rectangle, whatever its content needed. A larger
    // pixel width can still extend it afterwards.
    SetBounds(context.RectToDocument(rect));
    ApplyPixelWidth(context);
    SetPlaced(true);
}

// Works in three ways: a natural measure that finds the column limits, a measure at the current
// column shares, and the final placement. Placing needs the column positions, and the final pass
// also the row tops, so Layout must have computed them first.
void cKWHTMLTableElement::RowPass(Uint32 r, cKWHTMLLayoutContext& context, bool placeMode,
                                  bool final)
{
    cKWHTMLRowElement* row = rows[r];
    const Sint32 dx = context.area.left - context.view.left;
    const Sint32 dy = context.area.top - context.view.top;
    if (placeMode)
        row->SetBoundsValid(false);
    for (Uint32 i = 0; i < row->cells.size(); ++i)
    {
        cKWHTMLCellElement* cell = row->cells[i];
        Column& column = mColumns[i];
        // Each cell starts from the same context, so one cell's margins and pen do not reach the
        // next.
        cKWHTMLLayoutContext copy = context;
        Sint32 w = 0;
        Sint32 h = 0;
        if (!placeMode)
        {
            // A pixel-width cell is measured between margins that far apart, and its result also
            // raises the column's minimum. Other cells raise only the maximum here: text 300 wide
            // gives minimum 0 and maximum 300, leaving 300 to shrink.
            const bool pixels = cell->width.kind == kHTMLLength_Pixels;
            if (pixels)
            {
                const Sint32 x0 = dx;
                copy.PushLeftFloat(x0, kHTMLMarginForever);
                copy.PushRightFloat(HTMLTableClamp(Sint64(x0) + cell->width.value),
                                    kHTMLMarginForever);
                copy.penX = x0;
            }
            cell->Measure(copy, w, h);
            mRowHeights[r] = std::max(mRowHeights[r], h);
            column.max = std::max(column.max, w);
            if (pixels)
                column.min = std::max(column.min, w);
            // Keeps the maximum at or above the minimum, so the slack taken from them is never
            // negative.
            column.max = std::max(column.max, column.min);
            continue;
        }
        const Sint32 left = HTMLTableClamp(Sint64(column.x) + dx);
        const Sint32 right = HTMLTableClamp(Sint64(mColumns[i + 1].x) + dx);
        copy.PushLeftFloat(left, kHTMLMarginForever);
        copy.PushRightFloat(right, kHTMLMarginForever);
        if (final)
        {
            cell->Place(copy, KWRect{left, HTMLTableClamp(Sint64(mRowTops[r]) + dy), right,
                                     HTMLTableClamp(Sint64(mRowTops[r + 1]) + dy)});
            w = HTMLWidthOf(cell->GetBounds());
            h = HTMLHeightOf(cell->GetBounds());
        }
        else
            cell->Measure(copy, w, h);
        mRowHeights[r] = std::max(mRowHeights[r], h);
        // Content that cannot shrink to its column, such as a long word, raises the minimum;
        // Layout sees the growth and shares the width again.
        if (w > right - left)
        {
            column.min = std::max(column.min, w);
            column.max = std::max(column.max, column.min);
        }
        // Only the final pass leaves the cells where the row's bounds can see them.
        if (final && cell->IsBoundsValid())
        {
            const KWRect& bounds = cell->GetBounds();
            if (!row->IsBoundsValid())
                row->SetBounds(bounds);
            else
            {
                const KWRect& own = row->GetBounds();
                row->SetBounds(
                    KWRect{std::min(own.left, bounds.left), std::min(own.top, bounds.top),
                           std::max(own.right, bounds.right), std::max(own.bottom, bounds.bottom)});
            }
        }
    }
    row->SetPlaced(true);
}

void cKWHTMLTableElement::Layout(cKWHTMLLayoutContext& context)
{
    const cHTMLTableDepth depth;
    // Text still waiting for its line is placed first, so the table starts below it.
    context.FlushLine(true);
    const Sint32 dx = context.area.left - context.view.left;
    const Sint32 dy = context.area.top - context.view.top;
    const Sint32 startX = HTMLTableClamp(Sint64(context.penX) - dx);
    const Sint32 startY = HTMLTableClamp(Sint64(context.penY) - dy);
    std::size_t columns = 0;
    for (const cKWHTMLRowElement* row : rows)
        columns = std::max(columns, row->cells.size());
    const Uint32 rowCount = static_cast<Uint32>(rows.size());
    mRowHeights.assign(rowCount, 0);
    mRowTops.assign(rowCount + 1, 0);
    // The extra entry holds the right edge of the last column, just as the extra row top holds the
    // bottom. It also gives a table without cells an entry to take its bounds from.
    mColumns.assign(columns + 1, Column{0, 0, 0, 0, 0});

    for (Uint32 r = 0; r < rowCount; ++r)
        RowPass(r, context, false, false);

    const auto stackRows = [&]()
    {
        Sint64 y = startY;
        for (Uint32 r = 0; r < rowCount; ++r)
        {
            mRowTops[r] = HTMLTableClamp(y);
            y += mRowHeights[r];
        }
        mRowTops[rowCount] = HTMLTableClamp(y);
    };

    for (Uint32 pass = 0; pass < kHTMLTableMaxPasses; ++pass)
    {
        Sint64 totalMin = 0;
        Sint64 totalSlack = 0;
        for (std::size_t i = 0; i < columns; ++i)
        {
            Column& column = mColumns[i];
            column.slack = column.max - column.min;
            // Remembered so that growth during this pass can be told apart afterwards.
            column.passMin = column.min;
            totalMin += column.min;
            totalSlack += column.slack;
        }
        const Sint64 available = Sint64(context.right) - context.left;
        // All the width beyond the minimums is handed out, even past the columns' maximums, so a
        // table with any slack fills the line.
        Sint64 extra = std::max<Sint64>(available - totalMin, 0);
        // In 64 bits: slack times extra overflows 32 bits for wide cells.
        Sint64 remaining = totalSlack;
        Sint64 x = startX;
        for (std::size_t i = 0; i < columns; ++i)
        {
            Column& column = mColumns[i];
            Sint64 share = 0;
            if (column.slack > 0 && remaining > 0)
            {
                // Rounding up against what remains makes the shares add up exactly: 100 extra over
                // three columns of slack 1 gives 34, 33 and 33.
                share = (Sint64(column.slack) * extra + remaining - 1) / remaining;
                remaining -= column.slack;
                extra -= share;
            }
            column.x = HTMLTableClamp(x);
            x += column.min + share;
        }
        mColumns[columns].x = HTMLTableClamp(x);
        stackRows();
        // When the minimums alone overflow the line, or no column can grow, another pass is not
        // tried. The columns and rows are already positioned for the placement below.
        if (totalMin > available || totalSlack == 0)
            break;
        for (Uint32 r = 0; r < rowCount; ++r)
            RowPass(r, context, true, false);
        if (columns == 0)
            break;
        // Minimums only rise. If a column given 40 holds a word of 60, its minimum becomes 60 and
        // the others share less on the next pass.
        bool grew = false;
        for (std::size_t i = 0; i < columns; ++i)
            grew = grew || mColumns[i].min > mColumns[i].passMin;
        if (!grew)
            break;
    }

    // Heights only grow within a pass, so those measured at earlier widths are cleared first. The
    // rows are then measured at the settled columns, stacked, and only then placed, because each
    // cell's rectangle needs the top of the next row.
    std::fill(mRowHeights.begin(), mRowHeights.end(), 0);
    for (Uint32 r = 0; r < rowCount; ++r)
        RowPass(r, context, true, false);
    stackRows();
    for (Uint32 r = 0; r < rowCount; ++r)
    {
        // The cells copy this context, so the pen must stand at their row's top before they are
        // placed.
        context.penY = HTMLTableClamp(Sint64(mRowTops[r]) + dy);
        RowPass(r, context, true, true);
    }
    // Content after the table continues below its last row.
    context.penY = HTMLTableClamp(Sint64(mRowTops[rowCount]) + dy);
    SetBounds(KWRect{mColumns[0].x, mRowTops[0], mColumns[columns].x, mRowTops[rowCount]});
    SetPlaced(true);
}

void cKWHTMLTableElement::Draw(cKWHTMLLayoutContext& context)
{
    if (!IsPlaced())
        Layout(context);
    DrawChildren(context);
}
