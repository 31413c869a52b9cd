/*
 * Paints the grid window in layers, with OnDraw driving the rest: background, grid lines, headers,
 * cells, the corner between the scrollbars, then the frames. Layout rectangles are local to the
 * window, while cells and headers are drawn in surface coordinates after _ToSurface has added the
 * window's place. A KWWinGridDrawInfo carries each cell or line from the code that walks the range
 * to the code that draws it, and a draw handler can take over a cell or line through _SendDraw.
 * Some drawing goes through the context and some to the surface, so flushes keep the two in order.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/KWWinSelectionFill.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/grid/KWWinGridMath.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinDrawing.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{

KWRect _Intersect(const KWRect& a, const KWRect& b)
{
    KWRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// The sums are made in 64 bits and narrowed afterwards, so an edge near the 32-bit limit cannot
// overflow in the addition.
KWRect _Offset(const KWRect& r, Sint64 dx, Sint64 dy)
{
    return {GridClamp32(r.left + dx), GridClamp32(r.top + dy), GridClamp32(r.right + dx),
            GridClamp32(r.bottom + dy)};
}

// kInheritColor stands for having no colour of its own. Test a colour here before converting or
// filling with it, since the marker is not a colour to draw.
bool _Set(Uint32 color)
{
    return color != KWWinGridStyle::kInheritColor;
}

// Fills a rectangle of the surface inside the bracket that fills need.
void _FillSurface(cIKWBitmap* surface, Uint32 color, const KWRect& r)
{
    if (!surface || r.right <= r.left || r.bottom <= r.top)
        return;
    // A failed lock skips the fill and must not be followed by Unlock.
    if (!surface->Lock(kKWWinLockFill))
        return;
    surface->FillRect(color, &r, nullptr);
    surface->Unlock(kKWWinLockFill);
}

// Lifts the context's origin (the window's corner) while cells are drawn: cells, their fills,
// pictures and text and the draw handler's drawing take the surface's coordinates, and a surface
// that draws through the context would otherwise move them by the window's place a second time.
class cSurfaceCoordinates
{
public:
    explicit cSurfaceCoordinates(cIKW2DDrawContext* context) : mpContext(context)
    {
        if (!mpContext)
            return;
        // Flushing before each change of origin makes queued drawing land with the origin it was
        // issued under. The destructor does the same before it puts the saved origin back.
        mpContext->Flush();
        mpContext->GetOrigin(mOrigin);
        mpContext->SetOrigin({0, 0});
    }
    ~cSurfaceCoordinates()
    {
        if (!mpContext)
            return;
        mpContext->Flush();
        mpContext->SetOrigin({float(mOrigin.x), float(mOrigin.y)});
    }
    // A copy would restore the origin a second time from its own destructor.
    cSurfaceCoordinates(const cSurfaceCoordinates&) = delete;
    cSurfaceCoordinates& operator=(const cSurfaceCoordinates&) = delete;

private:
    cIKW2DDrawContext* mpContext;
    KWPoint mOrigin{};
};

} // namespace

KWRect KWWinGrid::_ToSurface(const KWRect& r) const
{
    return _Offset(r, GetDrawRect().left, GetDrawRect().top);
}

// Returns true when the grid should do its own drawing, which is also the answer without a
// handler. A handler that returns false suppresses the grid's drawing of that cell or line. The
// message holds the address of info, and info points at locals of the caller, so a handler may use
// them only during the call.
bool KWWinGrid::_SendDraw(Uint32 type, const KWWinGridDrawInfo& info)
{
    if (!mDrawHandler)
        return true;
    KWWinMsg msg;
    msg.type = type;
    // The cast to the interface comes before the cast to an integer, because the receiver can only
    // turn the number back into the pointer type it was made from.
    msg.word1 = reinterpret_cast<std::uintptr_t>(static_cast<cIKWWinGrid*>(this));
    msg.word2 = reinterpret_cast<std::uintptr_t>(&info);
    return mDrawHandler->DoWinMsg(msg);
}

// Fills the background alone. Headers use it, and so does the first pass of overlapping cells;
// DrawCell makes its own fill when cells do not overlap.
void KWWinGrid::PaintCellBackground(const KWWinGridDrawInfo& info)
{
    KWRect r = *info.rect;
    // A grid line lies on the left or top edge of the next cell, so the fill starts after it. With
    // a line width of 1 and a column ending at 100, the line is at 100 and the next cell's fill
    // begins at 101. Without this the fills, which come after the lines, would cover them.
    if (TestFlags(kKWWinGridFlagColGrid) && _Set(mColGridColor))
        r.left = GridClamp32(Sint64(r.left) + mColGridWidth);
    if (TestFlags(kKWWinGridFlagRowGrid) && _Set(mRowGridColor))
        r.top = GridClamp32(Sint64(r.top) + mRowGridWidth);
    if (info.clip)
        r = _Intersect(r, *info.clip);
    Uint32 color = info.style->colors[1];
    if (info.selected)
    {
        // With highlighted data, DrawCell puts the selection colour behind the text itself, so the
        // cell gets no fill here.
        if (TestFlags(kKWWinGridFlagHighlightData))
            return;
        color = info.style->colors[5];
        if (_Set(color))
            color = KWWinVisibleFillNative(info.surface, color);
    }
    if (_Set(color))
        _FillSurface(info.surface, color, r);
}

// Turns a style into what DrawTextInRect needs. The box is narrowed vertically to one line of text
// for vAlign 6, keeps its top for 5, and for any other value is moved to end at the bottom. In a
// box from 0 to 30 with a line height of 12, centring gives 9..21 and bottom placement starts at
// 18. A line taller than the box starts above it, and the caller's clip cuts it.
void KWWinGrid::PlaceCellText(const KWWinGridDrawInfo& info, KWRect& box, Uint32& align,
                              Uint32& textColor, Uint32& backColor)
{
    const KWWinGridStyle& style = *info.style;
    align = style.hAlign == 3 ? 1 : style.hAlign == 4 ? 2 : 0;
    const Sint32 h = style.font ? style.font->GetLineHeight() : 0;
    if (style.vAlign == 6)
    {
        box.top = GridClamp32((Sint64(box.top) + box.bottom) / 2 - h / 2);
        box.bottom = GridClamp32(Sint64(box.top) + h);
    }
    else if (style.vAlign != 5)
        box.top = GridClamp32(Sint64(box.bottom) - h);
    // Selection wins over the enabled state, so a selected cell in a disabled grid still takes
    // colours 4 and 5.
    if (info.selected)
    {
        textColor = style.colors[4];
        backColor = style.colors[5];
    }
    else if (info.enabled)
    {
        textColor = style.colors[0];
        backColor = style.colors[1];
    }
    else
    {
        textColor = style.colors[2];
        backColor = style.colors[3];
    }
}

// Draws one cell in surface coordinates: fill, then text or picture. info.style must be set, and
// with overlapping cells info.area too, since content may then run on to the area's right edge.
void KWWinGrid::DrawCell(const KWWinGridDrawInfo& info)
{
    KWRect r = *info.rect;
    if (TestFlags(kKWWinGridFlagColGrid) && _Set(mColGridColor))
        r.left = GridClamp32(Sint64(r.left) + mColGridWidth);
    if (TestFlags(kKWWinGridFlagRowGrid) && _Set(mRowGridColor))
        r.top = GridClamp32(Sint64(r.top) + mRowGridWidth);
    KWRect c = info.clip ? _Intersect(r, *info.clip) : r;
    const bool overlap = TestFlags(kKWWinGridFlagCellOverlap);
    // Overlapping cells had their backgrounds painted in an earlier pass. Filling here would wipe
    // out text that has spread in from a column to the left.
    if (!overlap)
    {
        const Uint32 color = info.selected ? info.style->colors[5] : info.style->colors[1];
        if (_Set(color))
            _FillSurface(info.surface,
                         info.selected ? KWWinVisibleFillNative(info.surface, color) : color, c);
    }
    // The insets move the content only; the fill above has already covered the cell up to its
    // edges.
    KWRect box{GridClamp32(Sint64(r.left) + mCellInset.left),
               GridClamp32(Sint64(r.top) + mCellInset.top),
               GridClamp32(Sint64(r.right) - mCellInset.right),
               GridClamp32(Sint64(r.bottom) - mCellInset.bottom)};
    const KWWinGridCell* cell = info.content;
    // A cell without content still keeps its fill.
    if (!cell)
        return;
    if (cell->kind == kKWWinGridCellText && cell->content && info.style->font)
    {
        // Works on a copy, so that cutting the text to one line leaves the stored string whole.
        cPXString text;
        text.Copy(*static_cast<const cPXString*>(cell->content));
        cIKWFont* font = info.style->font;
        Uint32 align = 0;
        Uint32 textColor = 0;
        Uint32 backColor = 0;
        PlaceCellText(info, box, align, textColor, backColor);
        // The box is widened before the text is cut, so the cut falls at the edge of the cell area
        // and not at the cell's own edge. The clip's left, top and bottom stay as they were.
        if (overlap)
        {
            box.right = info.area->right;
            c.right = info.area->right;
        }
        // A cell that does not wrap keeps its text on its row, cut where it is too long.
        if (!TestFlags(kKWWinGridFlagCellWrap))
            KWWinCutToOneLine(*font, text, box);
        // The width is passed on as unsigned, so a box without positive width has to be kept out:
        // a negative width would turn into a huge one.
        if (TestFlags(kKWWinGridFlagHighlightData) && _Set(backColor) && info.context &&
            box.right > box.left)
        {
            // The highlight covers the extent of each wrapped line of the text.
            const char* at = text.ToChar();
            Uint32 left = text.Strlen();
            info.context->SetColor(KWWinVisibleFillARGB(info.surface, UnmapColor(backColor)));
            while (left > 0)
            {
                Uint32 width = 0;
                // At least one byte is taken each time, or a box too narrow for a single character
                // would keep the loop running forever. The min below stops the unsigned count from
                // wrapping past zero.
                const Uint32 taken = std::max<Uint32>(
                    font->FitLine(at, left, Uint32(box.right - box.left), &width, 2), 1);
                info.context->FillRect(
                    {box.left, box.top, GridClamp32(Sint64(box.left) + width), box.bottom});
                at += std::min(taken, left);
                left -= std::min(taken, left);
            }
            info.context->Flush();
        }
        // The font draws on the surface and not through the context calls used above, so queued
        // work is flushed first and the highlight ends up beneath the text. BeginExternal and
        // EndExternal have to stay paired around the call.
        if (info.context)
        {
            info.context->Flush();
            info.context->BeginExternal();
        }
        font->DrawTextInRect(info.surface, &box, text.ToChar(), text.Strlen(), align, textColor,
                             backColor, &c, nullptr);
        if (info.context)
            info.context->EndExternal();
    }
    else if (cell->kind == kKWWinGridCellImage && cell->content)
    {
        // Pictures keep their own size and are never scaled. In a box from 10 to 50, a centred
        // picture 16 wide goes to 10 + 20 - 8 = 22; one 60 wide starts at 0 and sticks out evenly
        // on both sides until the clip cuts it. Unlike text, a picture goes to the top for any
        // vAlign other than 6 and 7.
        cIKWBitmap* image = static_cast<cIKWBitmap*>(cell->content);
        KWRect source;
        image->GetBounds(source);
        const Sint64 w = Sint64(source.right) - source.left;
        const Sint64 h = Sint64(source.bottom) - source.top;
        Sint64 left = box.left;
        Sint64 top = box.top;
        if (info.style->hAlign == 3)
            left = Sint64(box.left) + (Sint64(box.right) - box.left) / 2 - w / 2;
        else if (info.style->hAlign == 4)
            left = Sint64(box.right) - w;
        if (info.style->vAlign == 6)
            top = Sint64(box.top) + (Sint64(box.bottom) - box.top) / 2 - h / 2;
        else if (info.style->vAlign == 7)
            top = Sint64(box.bottom) - h;
        if (overlap)
            c.right = info.area->right;
        KWRect destination{GridClamp32(left), GridClamp32(top), GridClamp32(left + w),
                           GridClamp32(top + h)};
        if (info.surface && info.surface->Lock(kKWWinLockCopy))
        {
            info.surface->Blit(image, &source, &destination, &c);
            info.surface->Unlock(kKWWinLockCopy);
        }
    }
}

// Draws the lines between cells; endCol and endRow are exclusive. No line follows the last column
// or row of the range: with mLeftCol 0 and endCol 4, column lines are drawn after columns 0, 1 and
// 2. Fewer than two columns give no lines at all.
void KWWinGrid::_DrawGridLines(const KWRect& data, Sint32 endCol, Sint32 endRow)
{
    const bool colGrid = TestFlags(kKWWinGridFlagColGrid) && _Set(mColGridColor);
    const bool rowGrid = TestFlags(kKWWinGridFlagRowGrid) && _Set(mRowGridColor);
    cIKW2DDrawContext* context = GetDrawContext();
    if ((!colGrid && !rowGrid) || endCol - Sint64(mLeftCol) < 2)
        return;
    KWRect extent;
    GetUsedExtent(extent);
    Sint64 bottom = Sint64(data.bottom) - 1;
    // Column lines end with the last row when there is one to end at. With mTopRow 2, a used
    // extent down to row 5 and rows 20 high, end is 6, four rows are summed and the line stops at
    // data.top + 79. When the grid may run past its last row and mRowCount is -1, the line goes on
    // to the bottom of the area.
    if (colGrid && (mRowCount != -1 || !TestFlags(kKWWinGridFlagPastLastRow)))
    {
        const Sint64 end =
            TestFlags(kKWWinGridFlagPastLastRow) ? mRowCount : Sint64(extent.bottom) + 1;
        bottom = std::min(bottom, data.top + _SumRowHeights(mTopRow, end - mTopRow) - 1);
    }
    Sint64 right = Sint64(data.right) - 1;
    if (rowGrid && (mColCount != -1 || !TestFlags(kKWWinGridFlagPastLastCol)))
    {
        const Sint64 end =
            TestFlags(kKWWinGridFlagPastLastCol) ? mColCount : Sint64(extent.right) + 1;
        right = std::min(right, data.left + _SumColWidths(mLeftCol, end - mLeftCol) - 1);
    }
    // Positions are worked out in surface coordinates, which the handler expects, but the context
    // still has its origin at the window's corner here. These offsets take the window's place out
    // again for DrawLine.
    const Sint64 dx = -Sint64(GetDrawRect().left);
    const Sint64 dy = -Sint64(GetDrawRect().top);
    KWWinGridDrawInfo info;
    info.grid = this;
    info.area = &data;
    info.surface = GetDrawSurface();
    info.context = context;
    info.enabled = GetFlag(kKWWinFlagEnabled);
    bool rowsDrawn = false;
    // Lines of columns and rows without a size fall on their neighbours' and are not walked.
    for (Sint64 c = _NextDrawnLine(mLeftCol, Sint64(endCol) - 1, false); c < Sint64(endCol) - 1;
         c = _NextDrawnLine(c + 1, Sint64(endCol) - 1, false))
    {
        KWRect cell;
        // Only the right edge is used, so any row would do.
        GetCellRect(Sint32(c), 0, cell);
        const Sint64 x = Sint64(cell.right) + GetDrawRect().left;
        if (x >= data.right)
            break;
        if (colGrid)
        {
            // The line is handed over as a rectangle without width; row 0 is just a filler.
            const KWRect line{GridClamp32(x), data.top, GridClamp32(x), GridClamp32(bottom)};
            info.col = Sint32(c);
            info.row = 0;
            info.rect = &line;
            info.clip = &data;
            if (_SendDraw(kKWWinGridDrawColLine, info) && context)
            {
                context->SetColor(mColGridColor);
                context->SetLineWidth(float(mColGridWidth));
                context->DrawLine(GridClamp32(x + dx), GridClamp32(data.top + dy),
                                  GridClamp32(x + dx), GridClamp32(bottom + dy));
                // The width goes back to 1 so that later drawing with the context does not inherit
                // the grid's.
                context->SetLineWidth(1.0f);
            }
        }
        if (!rowGrid || rowsDrawn)
            continue;
        // Row lines run across all columns, so one pass is enough. It is made at the first column
        // whose right edge lies inside the area.
        rowsDrawn = true;
        // Each row's offset adds the heights between it and the row before, as the cells' do.
        KWRect local;
        GetDataRect(local);
        const Sint64 from = std::max<Sint64>(mTopRow, 0);
        Sint64 offset = 0;
        Sint64 at = from;
        for (Sint64 r = _NextDrawnLine(mTopRow, Sint64(endRow) - 1, true); r < Sint64(endRow) - 1;
             r = _NextDrawnLine(r + 1, Sint64(endRow) - 1, true))
        {
            const Sint64 to = std::max<Sint64>(r, 0);
            offset += _SumRowHeights(at, to - at);
            at = to;
            const Sint64 top = Sint64(local.top) + offset;
            const Sint64 y = Sint64(GridClamp32(top + _RowHeight(Sint32(r)))) + GetDrawRect().top;
            if (y >= data.bottom)
                break;
            // The handler gets the full width of the area, while the grid's own line stops at
            // right, where the columns may end earlier.
            const KWRect line{data.left, GridClamp32(y), data.right, GridClamp32(y)};
            info.col = 0;
            info.row = Sint32(r);
            info.rect = &line;
            info.clip = &data;
            if (_SendDraw(kKWWinGridDrawRowLine, info) && context)
            {
                context->SetColor(mRowGridColor);
                context->SetLineWidth(float(mRowGridWidth));
                context->DrawLine(GridClamp32(data.left + dx), GridClamp32(y + dy),
                                  GridClamp32(right + dx), GridClamp32(y + dy));
                context->SetLineWidth(1.0f);
            }
        }
    }
}

// Paints column or row headers, background first and then the title. Headers do not go to the draw
// handler; in their info the direction that does not apply is -1.
void KWWinGrid::_DrawHeaders(bool columns)
{
    KWRect range;
    GetVisibleRange(range);
    const Sint32 first = columns ? range.left : range.top;
    const Sint32 last = columns ? range.right : range.bottom;
    auto& titles = columns ? mColTitles : mRowTitles;
    cIKW2DDrawContext* context = GetDrawContext();
    const cSurfaceCoordinates coordinates(context);
    KWRect window;
    GetArea(window);
    // Compared with local positions, not surface ones. The test comes after the drawing, so the
    // first header that starts at or past the edge is still painted before the loop ends.
    const Sint64 far = columns ? GetWidth() : GetHeight();
    for (Sint64 index = _NextDrawnLine(first, Sint64(last) + 1, !columns); index <= last;
         index = _NextDrawnLine(index + 1, Sint64(last) + 1, !columns))
    {
        // A reference into the stored titles: a generated title such as "Column #4" for index 4 is
        // kept there, and is no longer empty on the next draw. It therefore stays even if the
        // numbering flag is cleared later.
        cPXString& title = titles[Sint32(index)];
        if (title.Strlen() == 0 && TestFlags(kKWWinGridFlagNumberedHeaders))
            title.Sprintf(columns ? "Column #%d" : "Row #%d", Sint32(index));
        KWRect local;
        if (columns)
            GetColHeaderRect(Sint32(index), local);
        else
            GetRowHeaderRect(Sint32(index), local);
        const KWRect rect = _ToSurface(local);
        KWWinGridDrawInfo info;
        info.grid = this;
        info.col = columns ? Sint32(index) : -1;
        info.row = columns ? -1 : Sint32(index);
        info.rect = &rect;
        info.clip = &rect;
        info.surface = GetDrawSurface();
        info.context = context;
        info.style = &mHeaderStyle;
        info.enabled = GetFlag(kKWWinFlagEnabled);
        PaintCellBackground(info);
        KWRect box = rect;
        Uint32 align = 0;
        Uint32 textColor = 0;
        Uint32 backColor = 0;
        PlaceCellText(info, box, align, textColor, backColor);
        if (mHeaderStyle.font && title.Strlen() != 0)
        {
            if (context)
            {
                context->Flush();
                context->BeginExternal();
            }
            mHeaderStyle.font->DrawTextInRect(info.surface, &box, title.ToChar(), title.Strlen(),
                                              align, textColor, backColor, &rect, nullptr);
            if (context)
                context->EndExternal();
        }
        // Past the window's far edge nothing more shows.
        if ((columns ? local.left : local.top) >= far)
            break;
    }
}

bool KWWinGrid::OnDraw()
{
    // The rectangles and the visible counts read below come from the layout, so it has to be
    // brought up to date first.
    if (mLayoutDirty)
        RecalcLayout();
    // Cleared before the drawing, so a value set while cells are being drawn is not lost.
    mInvalidatePending = 0;
    cIKW2DDrawContext* context = GetDrawContext();
    cIKWBitmap* surface = GetDrawSurface();
    KWRect local;
    GetDataRect(local);
    const KWRect data = _ToSurface(local);
    KWRect extent;
    const bool any = GetUsedExtent(extent);
    // The visible count may have a fraction, and rounding up takes in the column that shows only
    // in part: mLeftCol 2 with 3.4 visible columns gives an exclusive end of 6. Unless the grid
    // may go past its last column, a used extent ending at column 4 brings that down to 5. An
    // empty grid gets an end of 1. Rows follow the same rule.
    Sint64 endCol = Sint64(mLeftCol) + Sint64(std::ceil(double(mVisibleCols)));
    if (!TestFlags(kKWWinGridFlagPastLastCol) && (any ? extent.right : 0) <= endCol)
        endCol = Sint64(any ? extent.right : 0) + 1;
    Sint64 endRow = Sint64(mTopRow) + Sint64(std::ceil(double(mVisibleRows)));
    if (!TestFlags(kKWWinGridFlagPastLastRow) && (any ? extent.bottom : 0) <= endRow)
        endRow = Sint64(any ? extent.bottom : 0) + 1;
    const KWRect whole{0, 0, GetWidth(), GetHeight()};
    const bool opaque = TestFlags(kKWWinGridFlagOpaque);
    if (opaque && context)
    {
        if (mBackgroundImage)
        {
            KWRect tile;
            mBackgroundImage->GetBounds(tile);
            context->DrawBitmapTiled(mBackgroundImage.get(), tile, whole, 0, 0);
        }
        else
        {
            context->SetColor(0xff000000 | GetFillColorWord());
            context->FillRect(whole);
        }
        context->Flush();
    }
    // Lines come before headers and cells, whose fills leave the lines' width free. The flush puts
    // the lines on the surface before those fills reach it.
    _DrawGridLines(data, GridClamp32(endCol), GridClamp32(endRow));
    if (context)
        context->Flush();
    if (TestFlags(kKWWinGridFlagColHeading))
        _DrawHeaders(true);
    if (TestFlags(kKWWinGridFlagRowHeading))
        _DrawHeaders(false);
    KWWinGridDrawInfo info;
    info.grid = this;
    info.area = &data;
    info.surface = surface;
    info.context = context;
    info.enabled = GetFlag(kKWWinFlagEnabled);
    KWWinGridStyle style;
    // The drawn rows down to the first that starts past the cell area, with their tops, made
    // once a frame: each row's offset adds the heights between it and the row before, so that a
    // frame costs its cells and not the square of its rows. A cell's rectangle is its column's
    // span and its row's, as GetCellRect places them.
    struct sDrawnRow
    {
        Sint32 row;
        Sint64 top;
        Sint32 height;
    };
    std::vector<sDrawnRow> rows;
    // Tells a range without any drawn row from one whose first drawn row already starts past the
    // area; the list is empty in both cases.
    bool anyRow = false;
    {
        const Sint64 from = std::max<Sint64>(mTopRow, 0);
        Sint64 offset = 0;
        Sint64 at = from;
        for (Sint64 r = _NextDrawnLine(mTopRow, endRow, true); r < endRow;
             r = _NextDrawnLine(r + 1, endRow, true))
        {
            anyRow = true;
            const Sint64 to = std::max<Sint64>(r, 0);
            // Only the heights since the previous drawn row are added. With 20-high rows from row
            // 3 and row 5 without a size, the offsets are 0 for row 3, 20 for row 4, and 20 + 20 +
            // 0 = 40 for row 6.
            offset += _SumRowHeights(at, to - at);
            at = to;
            const sDrawnRow drawn{Sint32(r), Sint64(local.top) + offset, _RowHeight(Sint32(r))};
            if (GridClamp32(drawn.top) >= local.bottom)
                break;
            rows.push_back(drawn);
        }
    }
    // The cells of the range, column by column; a column or row starting past the cell area
    // shows nothing, so the walk ends there, and cells without a size are not walked.
    const auto walk = [&](auto&& visit)
    {
        const Sint64 from = std::max<Sint64>(mLeftCol, 0);
        Sint64 offset = 0;
        Sint64 at = from;
        for (Sint64 c = _NextDrawnLine(mLeftCol, endCol, false); c < endCol;
             c = _NextDrawnLine(c + 1, endCol, false))
        {
            // Without a drawn row no cell is visited, whichever way this branch goes.
            if (!anyRow)
            {
                if (endRow > mTopRow)
                    return;
                continue;
            }
            const Sint64 to = std::max<Sint64>(c, 0);
            offset += _SumColWidths(at, to - at);
            at = to;
            const Sint64 left = Sint64(local.left) + offset;
            const Sint64 right = left + _ColWidth(Sint32(c));
            if (GridClamp32(left) >= local.right || rows.empty())
                return;
            for (const sDrawnRow& row : rows)
            {
                const KWRect cellLocal{GridClamp32(left), GridClamp32(row.top), GridClamp32(right),
                                       GridClamp32(row.top + row.height)};
                visit(Sint32(c), row.row, _ToSurface(cellLocal));
            }
        }
    };
    // Cells take the surface's coordinates; the frames after them the window's own.
    std::optional<cSurfaceCoordinates> coordinates(std::in_place, context);
    // Overlapping cells need two passes: every background goes down before any content, so that
    // text can spread over the cells to its right. The handler is not asked in this first pass.
    if (TestFlags(kKWWinGridFlagCellOverlap))
        walk(
            [&](Sint32 c, Sint32 r, const KWRect& rect)
            {
                const KWRect clip = _Intersect(rect, data);
                GetCellStyle(c, r, style);
                info.col = c;
                info.row = r;
                info.rect = &clip;
                info.clip = &clip;
                info.style = &style;
                info.selected = IsSelected(c, r);
                PaintCellBackground(info);
            });
    // Columns are visited from left to right, so where contents overlap, the cell further right is
    // drawn on top.
    walk(
        [&](Sint32 c, Sint32 r, const KWRect& rect)
        {
            const KWRect clip = _Intersect(rect, data);
            GetCellStyle(c, r, style);
            // A position with no stored cell is still offered to the handler, and otherwise gets
            // its background.
            KWWinGridCell** found = mCells.Find(c, r);
            info.col = c;
            info.row = r;
            info.rect = &rect;
            info.clip = &clip;
            info.style = &style;
            info.content = found ? *found : nullptr;
            info.selected = IsSelected(c, r);
            if (_SendDraw(kKWWinGridDrawCell, info))
                DrawCell(info);
        });
    // Puts the window's origin back now instead of at the end of the function, because the corner
    // and frames below are given in window coordinates.
    coordinates.reset();
    // Repaints the square where the two scrollbars meet, over whatever was drawn there. The
    // outline's pixel is left out: in a 200 by 100 window with bars 16 thick, the corner is
    // 184..199 by 84..99.
    if (mVScroll && mHScroll && opaque && context)
    {
        const Sint64 outline = TestFlags(kKWWinGridFlagOutline) ? 1 : 0;
        const KWRect corner{GridClamp32(Sint64(whole.right) - mVScroll->GetWindow()->GetWidth()),
                            GridClamp32(Sint64(whole.bottom) - mHScroll->GetWindow()->GetHeight()),
                            GridClamp32(whole.right - outline),
                            GridClamp32(whole.bottom - outline)};
        if (mBackgroundImage)
        {
            // The image is tiled over the whole window again and only clipped to the corner, so
            // that its pattern lines up with the background already drawn. Popping the state
            // removes the clip.
            context->PushState();
            context->ClipToRect(corner);
            KWRect tile;
            mBackgroundImage->GetBounds(tile);
            context->DrawBitmapTiled(mBackgroundImage.get(), tile, whole, 0, 0);
            context->PopState();
        }
        else
        {
            context->SetColor(0xff000000 | GetFillColorWord());
            context->FillRect(corner);
        }
    }
    // The frames come last so that no fill or content covers them.
    if (context && TestFlags(kKWWinGridFlagGridOutline))
        KWDrawFrameRect(context, &local, UnmapColor(mOutlineColor), 1);
    if (context && TestFlags(kKWWinGridFlagOutline))
        KWDrawFrameRect(context, &whole, UnmapColor(mOutlineColor), 1);
    if (context)
        context->Flush();
    return true;
}
