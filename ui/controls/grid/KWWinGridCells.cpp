/*
 * Keeps the content, styles and data words of the grid's cells, and of its columns and rows, in
 * sparse tables where a cell gets a record only once something is set on it. Content setters
 * resolve the position, shift what is there, build a fresh record and hand it to _StoreCell, and
 * _DeleteRecord is the counterpart that gives back what a record holds. Styles are read in layers
 * from grid, row, column and cell. Changes that can affect sizes set mLayoutDirty. Embedded
 * windows are also listed in mCellWindows, which has to agree with the records.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "framework/KWLog.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/grid/KWWinGridMath.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cPXFixedPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{

// Passed as a column or row, this asks for the place after the last used one. _ResolvePosition
// turns it into a real index.
constexpr Sint32 kNextFree = 0x7fffffff;
// A run of column or row records longer than this is refused rather than made one by one.
constexpr Sint64 kMaxRun = 65536;

// Records and styles of every grid come from two pools for the whole program. They are never
// destroyed, so that a grid that goes during the program's exit still gives its blocks back.
cPXFixedPool& _CellPool()
{
    static cPXFixedPool* const pool = new cPXFixedPool(sizeof(KWWinGridCell));
    return *pool;
}

cPXFixedPool& _StylePool()
{
    static cPXFixedPool* const pool = new cPXFixedPool(sizeof(KWWinGridStyle));
    return *pool;
}

// The new record is empty and not yet in the map, so the caller must store it or free it. Null
// when the pool gives no block.
KWWinGridCell* _NewCell(Sint32 col, Sint32 row)
{
    void* block = _CellPool().Allocate();
    if (!block)
        return nullptr;
    KWWinGridCell* cell = new (block) KWWinGridCell();
    cell->col = col;
    cell->row = row;
    return cell;
}

// Gives back the block alone. Content, style and data word must be released before, which is the
// work of _DeleteRecord.
void _FreeCell(KWWinGridCell* cell)
{
    cell->~KWWinGridCell();
    _CellPool().Free(cell);
}

KWWinGridStyle* _NewStyle()
{
    void* block = _StylePool().Allocate();
    return block ? new (block) KWWinGridStyle() : nullptr;
}

// _DeleteRecord and ClearCellStyle release the style's font before they call this.
void _FreeStyle(KWWinGridStyle* style)
{
    style->~KWWinGridStyle();
    _StylePool().Free(style);
}

// Lays S over the result field by field where S does not inherit.
void _ApplyStyle(KWWinGridStyle& out, const KWWinGridStyle& s)
{
    // Every field has a value of its own that means inherit: null for the font, kInheritColor for
    // colours, 255 for the flags and 0 for the alignments and the aux byte. A layer therefore
    // cannot force such a value: an alignment of 0 on a cell leaves the 2 of its column standing.
    // The font pointer is copied without a reference.
    if (s.font)
        out.font = s.font;
    for (Uint32 slot = 0; slot < KWWinGridStyle::kColorSlots; ++slot)
        if (s.colors[slot] != KWWinGridStyle::kInheritColor)
            out.colors[slot] = s.colors[slot];
    if (s.auxColor != KWWinGridStyle::kInheritColor)
        out.auxColor = s.auxColor;
    if (s.styleFlags < 255)
        out.styleFlags = s.styleFlags;
    if (s.hAlign != 0)
        out.hAlign = s.hAlign;
    if (s.vAlign != 0)
        out.vAlign = s.vAlign;
    if (s.auxByte != 0)
        out.auxByte = s.auxByte;
}

// The new font gets its reference before the old one is released, so setting the same font again
// cannot destroy it in between. Null takes the font away.
void _SetStyleFont(KWWinGridStyle& style, cIKWFont* font)
{
    if (font)
        font->AddRef();
    if (style.font)
        style.font->Release();
    style.font = font;
}

// Empty for a null window and for one that does not answer the text edit interface, which is how
// the callers tell editors from other embedded windows.
cKWRefPtr<cIKWWinTextEdit> _TextEdit(cIKWWin* window)
{
    cKWRefPtr<cIKWWinTextEdit> edit;
    if (window)
        window->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid());
    return edit;
}

} // namespace

// Records

KWWinGridCell* KWWinGrid::_MakeCell(Sint32 col, Sint32 row, bool withStyle)
{
    KWWinGridCell** found = mCells.Find(col, row);
    KWWinGridCell* cell = found ? *found : nullptr;
    if (!cell)
    {
        cell = _NewCell(col, row);
        if (!cell)
            return nullptr;
        // A record the map refused has no content, style or data yet, so returning its block is
        // enough.
        if (!mCells.Set(col, row, cell))
        {
            _FreeCell(cell);
            return nullptr;
        }
    }
    // The style can still be missing after this when its pool gives no block, so callers that ask
    // for one test both the record and its style.
    if (withStyle && !cell->style)
        cell->style = _NewStyle();
    return cell;
}

// Does not touch the map: the caller has to remove or replace the entry that points to the record,
// or it is left pointing to a freed block.
void KWWinGrid::_DeleteRecord(KWWinGridCell* cell, bool free)
{
    if (!cell)
        return;
    switch (cell->kind)
    {
        case kKWWinGridCellWindow:
        {
            cIKWWin* window = static_cast<cIKWWin*>(cell->content);
            // The reference on the window belongs to its entry in the list, so it is released only
            // when an entry was really erased. Entries compare by window alone, which is why the
            // zeros for column and row do not matter.
            if (mCellWindows.erase(sEmbedded{window, 0, 0}) != 0)
            {
                // The window leaves the children before its release, as the reference given back
                // may be the last one.
                RemoveChild(window);
                window->Release();
            }
            break;
        }
        case kKWWinGridCellText:
            delete static_cast<cPXString*>(cell->content);
            break;
        case kKWWinGridCellImage:
            if (cell->content)
                static_cast<cIKWBitmap*>(cell->content)->Release();
            break;
        default:
            break;
    }
    // A record that is kept is left empty here, so a second pass over it releases nothing twice.
    cell->content = nullptr;
    cell->kind = kKWWinGridCellEmpty;
    if (cell->style)
    {
        if (cell->style->font)
            cell->style->font->Release();
        _FreeStyle(cell->style);
        cell->style = nullptr;
    }
    // The flag decides, as a plain number in the data word must not be called as an object.
    if (cell->dataObject && cell->data)
        reinterpret_cast<cIKWUnknown*>(cell->data)->Release();
    cell->data = 0;
    cell->dataObject = 0;
    if (free)
        _FreeCell(cell);
}

// Takes the record over in either case: when the map refuses it, it is deleted with all it holds.
// The caller must not use it after a false answer.
bool KWWinGrid::_StoreCell(Sint32 col, Sint32 row, KWWinGridCell* cell)
{
    KWWinGridCell* old = nullptr;
    if (!mCells.Set(col, row, cell, &old))
    {
        _DeleteRecord(cell, true);
        return false;
    }
    // Storing a record over itself must not delete it.
    if (old && old != cell)
        _DeleteRecord(old, true);
    return true;
}

// Hands out the grid's own map, not a copy. Changes made through it bypass the release of records
// and the marking of the layout.
bool KWWinGrid::GetCellMap(KWWinGridCellMap*& out)
{
    out = &mCells;
    return true;
}

// Style inheritance

bool KWWinGrid::GetCellStyle(Sint32 col, Sint32 row, KWWinGridStyle& out)
{
    // Later layers win, so the order is the rule: grid, row, column, cell. With a horizontal
    // alignment of 1 on the row, 3 on the column and 0 on the cell, the result is 3. A cell
    // without a record gets the style of its lines, and the font in the result is borrowed.
    out = mCellStyle;
    if (const KWWinGridLine* line = mRowLines.Find(0, row))
        _ApplyStyle(out, line->style);
    if (const KWWinGridLine* line = mColLines.Find(col, 0))
        _ApplyStyle(out, line->style);
    if (KWWinGridCell** cell = mCells.Find(col, row); cell && *cell && (*cell)->style)
        _ApplyStyle(out, *(*cell)->style);
    return true;
}

void KWWinGrid::SetFont(cIKWFont* font)
{
    if (font == mCellStyle.font)
        return;
    _SetStyleFont(mCellStyle, font);
    mLayoutDirty = 1;
    _Invalidate();
}

bool KWWinGrid::SetColor(Uint32 color, Uint32 slot)
{
    if (slot >= KWWinGridStyle::kColorSlots)
        return false;
    mCellStyle.colors[slot] = color;
    return true;
}

bool KWWinGrid::GetColor(Uint32& color, Uint32 slot)
{
    if (slot >= KWWinGridStyle::kColorSlots)
        return false;
    color = mCellStyle.colors[slot];
    return true;
}

// Column records are filed under (col, 0) and row records under (0, row), each in a table of its
// own, so the arguments of Find and Set swap places between the two.
KWWinGridLine& KWWinGrid::_ColLine(Sint32 col)
{
    if (KWWinGridLine* line = mColLines.Find(col, 0))
        return *line;
    mColLines.Set(col, 0, KWWinGridLine());
    return *mColLines.Find(col, 0);
}

KWWinGridLine& KWWinGrid::_RowLine(Sint32 row)
{
    if (KWWinGridLine* line = mRowLines.Find(0, row))
        return *line;
    mRowLines.Set(0, row, KWWinGridLine());
    return *mRowLines.Find(0, row);
}

// The run is clipped to the valid indexes; what is left must be short enough to make one record
// per index, as a script's count is not to be trusted.
bool KWWinGrid::_SetRun(Sint32 first, Sint32 count, bool columns,
                        void (*apply)(KWWinGridLine&, Uint32), Uint32 value)
{
    if (count <= 0)
        return true;
    // A count above zero limits the indexes to 0 up to count - 1. Otherwise the grid is open in
    // that direction and negative indexes are accepted too.
    const Sint32 fixed = columns ? mColCount : mRowCount;
    Sint64 begin = std::max<Sint64>(first, -kGridMaxIndex);
    // The end is exclusive and summed in 64 bits, so a large count cannot wrap. A run from -3 for
    // 10 lines ends at 7, and in a grid of 5 columns it is cut to 0 up to 4.
    Sint64 end = std::min<Sint64>(Sint64(first) + count, kGridMaxIndex + 1);
    if (fixed > 0)
    {
        begin = std::max<Sint64>(begin, 0);
        end = std::min<Sint64>(end, fixed);
    }
    if (end <= begin)
        return true;
    // The length is tested after the clipping and before anything is changed. A run of 70000
    // columns is refused in an open grid, but in a grid of 100 columns it shrinks to 100 and goes
    // through.
    if (end - begin > kMaxRun)
    {
        KWLogError("Error: KWWinGrid::_SetRun : A run of %lld %s is refused (%08x)\n",
                   static_cast<long long>(end - begin), columns ? "columns" : "rows",
                   Uint32(first));
        return false;
    }
    for (Sint64 i = begin; i < end; ++i)
    {
        if (columns)
        {
            // An index whose record cannot be made is passed over and the run goes on, so the
            // answer stays true.
            if (mColLines.Find(Sint32(i), 0) || mColLines.Set(Sint32(i), 0, KWWinGridLine()))
                apply(*mColLines.Find(Sint32(i), 0), value);
        }
        else if (mRowLines.Find(0, Sint32(i)) || mRowLines.Set(0, Sint32(i), KWWinGridLine()))
            apply(*mRowLines.Find(0, Sint32(i)), value);
    }
    return true;
}

namespace
{

// The callback of _SetRun takes just a line and one value, so the slot has to be part of the
// function itself.
template <Uint32 kSlot>
void _ApplyColor(KWWinGridLine& line, Uint32 color)
{
    line.style.colors[kSlot] = color;
}

using ApplyLine = void (*)(KWWinGridLine&, Uint32);
// Indexed by slot. SetColColor and SetRowColor check the slot against kColorSlots before they read
// it.
const ApplyLine kApplyColor[KWWinGridStyle::kColorSlots] = {
    _ApplyColor<0>, _ApplyColor<1>, _ApplyColor<2>, _ApplyColor<3>, _ApplyColor<4>, _ApplyColor<5>};

void _ApplyAlign(KWWinGridLine& line, Uint32 align)
{
    line.style.hAlign = Uint8(align);
}

// The size travels through the callback as an unsigned word and is read as signed again here. It
// is then held to what 16 bits can store: 40000 becomes 32767, and a negative value becomes 0.
Sint16 _StoredSize(Uint32 size)
{
    const Sint32 value = Sint32(size);
    return Sint16(std::clamp<Sint32>(value, 0, 32767));
}

void _ApplySize(KWWinGridLine& line, Uint32 size)
{
    line.size = _StoredSize(size);
}

} // namespace

bool KWWinGrid::SetColColor(Uint32 color, Uint32 slot, Sint32 firstCol, Sint32 count)
{
    if (slot >= KWWinGridStyle::kColorSlots)
        return false;
    return _SetRun(firstCol, count, true, kApplyColor[slot], color);
}

bool KWWinGrid::SetRowColor(Uint32 color, Uint32 slot, Sint32 firstRow, Sint32 count)
{
    if (slot >= KWWinGridStyle::kColorSlots)
        return false;
    return _SetRun(firstRow, count, false, kApplyColor[slot], color);
}

bool KWWinGrid::SetColAlign(Sint32 firstCol, Sint32 count, Uint8 hAlign)
{
    return _SetRun(firstCol, count, true, _ApplyAlign, hAlign);
}

bool KWWinGrid::SetRowAlign(Sint32 firstRow, Sint32 count, Uint8 hAlign)
{
    return _SetRun(firstRow, count, false, _ApplyAlign, hAlign);
}

bool KWWinGrid::SetColWidth(Sint32 firstCol, Sint32 count, Sint32 width)
{
    return _SetRun(firstCol, count, true, _ApplySize, Uint32(std::max(width, 0)));
}

bool KWWinGrid::SetRowHeight(Sint32 firstRow, Sint32 count, Sint32 height)
{
    return _SetRun(firstRow, count, false, _ApplySize, Uint32(std::max(height, 0)));
}

bool KWWinGrid::GetColStyle(Sint32 col, KWWinGridLine*& out)
{
    out = mColLines.Find(col, 0);
    return out != nullptr;
}

bool KWWinGrid::GetRowStyle(Sint32 row, KWWinGridLine*& out)
{
    out = mRowLines.Find(0, row);
    return out != nullptr;
}

// The column goes first, and the row is asked only when the column has no record. With neither,
// the result is null and the answer false.
bool KWWinGrid::GetColOrRowStyle(Sint32 col, Sint32 row, KWWinGridLine*& out)
{
    return GetColStyle(col, out) || GetRowStyle(row, out);
}

// An index of -1 stands for the whole direction: both -1 set the style of the grid, a column of -1
// the style of the row, and a row of -1 the style of the column.
bool KWWinGrid::SetCellStyle(Sint32 col, Sint32 row, const KWWinGridStyle& style)
{
    if (col == -1 && row == -1)
    {
        // The assignment copies the font pointer without counting it. The old font is put back
        // first so that _SetStyleFont can release it and take a reference on the new one.
        cIKWFont* font = mCellStyle.font;
        mCellStyle = style;
        mCellStyle.font = font;
        _SetStyleFont(mCellStyle, style.font);
        return true;
    }
    if (col == -1 || row == -1)
    {
        KWWinGridLine* line = nullptr;
        if (col == -1)
            line = mRowLines.Find(0, row) || mRowLines.Set(0, row, KWWinGridLine())
                       ? mRowLines.Find(0, row)
                       : nullptr;
        else
            line = mColLines.Find(col, 0) || mColLines.Set(col, 0, KWWinGridLine())
                       ? mColLines.Find(col, 0)
                       : nullptr;
        if (line)
        {
            line->style = style;
            // A style for a whole line also replaces the size kept with it. A width from
            // SetColWidth is lost here, so the style has to be set before the width.
            line->size = -1;
            line->autoSize = -1;
        }
        return true;
    }
    if (!IsCellValid(col, row))
        return false;
    KWWinGridCell* cell = _MakeCell(col, row, true);
    if (!cell || !cell->style)
        return false;
    // Compared before the copy below overwrites the old style. An unchanged style without a font
    // then causes a redraw but no new layout.
    const bool changed = std::memcmp(cell->style, &style, sizeof(style)) != 0;
    cIKWFont* font = cell->style->font;
    *cell->style = style;
    cell->style->font = font;
    _SetStyleFont(*cell->style, style.font);
    if (changed || style.font)
        mLayoutDirty = 1;
    _Invalidate();
    return true;
}

bool KWWinGrid::ClearCellStyle(Sint32 col, Sint32 row)
{
    KWWinGridCell** found = mCells.Find(col, row);
    KWWinGridCell* cell = found ? *found : nullptr;
    if (cell && cell->style)
    {
        bool dirty = false;
        if (cell->style->font)
        {
            cell->style->font->Release();
            dirty = true;
        }
        _FreeStyle(cell->style);
        cell->style = nullptr;
        // A record without content is dropped altogether, as GetUsedExtent counts every record and
        // a bare one would keep the used area larger. That can change the extent, so the layout is
        // marked.
        if (!cell->content)
        {
            mCells.Remove(col, row);
            _DeleteRecord(cell, true);
            dirty = true;
        }
        if (dirty)
            mLayoutDirty = 1;
    }
    _Invalidate();
    return true;
}

bool KWWinGrid::SetCellFont(Sint32 col, Sint32 row, cIKWFont* font)
{
    if (!IsCellValid(col, row))
        return false;
    KWWinGridCell* cell = _MakeCell(col, row, true);
    if (!cell || !cell->style)
        return false;
    // Read before the font is replaced. Going from no font to no font changes no sizes and needs
    // neither layout nor redraw.
    const bool hadFont = cell->style->font != nullptr;
    _SetStyleFont(*cell->style, font);
    if (font || hadFont)
    {
        mLayoutDirty = 1;
        _Invalidate();
    }
    return true;
}

bool KWWinGrid::SetCellColor(Sint32 col, Sint32 row, Uint32 slot, Uint32 color)
{
    // Both checks come before _MakeCell, so a refused call leaves no empty record behind.
    if (slot >= KWWinGridStyle::kColorSlots || !IsCellValid(col, row))
        return false;
    KWWinGridCell* cell = _MakeCell(col, row, true);
    if (!cell || !cell->style)
        return false;
    cell->style->colors[slot] = color;
    _Invalidate();
    return true;
}

bool KWWinGrid::SetCellStyleFlags(Sint32 col, Sint32 row, Uint8 value)
{
    KWWinGridCell* cell = IsCellValid(col, row) ? _MakeCell(col, row, true) : nullptr;
    if (!cell || !cell->style)
        return false;
    // A value of 255 hands the flags back to the column, row or grid, as _ApplyStyle skips it.
    cell->style->styleFlags = value;
    _Invalidate();
    return true;
}

bool KWWinGrid::SetCellAlign(Sint32 col, Sint32 row, Uint8 hAlign, Uint8 vAlign)
{
    KWWinGridCell* cell = IsCellValid(col, row) ? _MakeCell(col, row, true) : nullptr;
    if (!cell || !cell->style)
        return false;
    // An alignment of 0 inherits, separately for each direction.
    cell->style->hAlign = hAlign;
    cell->style->vAlign = vAlign;
    _Invalidate();
    return true;
}

bool KWWinGrid::SetCellAux(Sint32 col, Sint32 row, Uint8 auxByte, Uint32 auxColor)
{
    KWWinGridCell* cell = IsCellValid(col, row) ? _MakeCell(col, row, true) : nullptr;
    if (!cell || !cell->style)
        return false;
    cell->style->auxByte = auxByte;
    cell->style->auxColor = auxColor;
    _Invalidate();
    return true;
}

// Content

// Next-free positions that would pass 0x7fffffff land on the invalid position past it, which
// the setters treat as they treat any other invalid position.
void KWWinGrid::_ResolvePosition(Sint32& col, Sint32& row)
{
    // The place after the last used index, or 0 when there is none. Summed in 64 bits, as the last
    // index may be the largest a Sint32 holds.
    const auto next = [](Sint32 last) -> Sint64
    { return last == KWWinGridCellMap::kNone ? 0 : Sint64(last) + 1; };
    Sint64 c = col;
    Sint64 r = row;
    // With both open, the cell goes below the last one in the rightmost used column. With cells at
    // (0,0), (2,0) and (2,1) the largest column is 2 and its last row is 1, which gives (2,2). An
    // empty grid gives (0,0).
    if (col == kNextFree && row == kNextFree)
    {
        Sint32 largest = 0;
        bool any = false;
        for (const auto& [index, columns] : mCells.GetRows())
        {
            largest = any ? std::max(largest, columns.rbegin()->first) : columns.rbegin()->first;
            any = true;
        }
        c = any ? largest : 0;
        r = next(mCells.GetLastRow(Sint32(c)));
    }
    else if (col == kNextFree)
        c = next(mCells.GetLastColumn(row));
    else if (row == kNextFree)
        r = next(mCells.GetLastRow(col));
    // Noted before the clamping below, after which an overrun could no longer be told from a real
    // position.
    mResolvedPastEnd = c > kGridMaxIndex || r > kGridMaxIndex;
    col = Sint32(std::min<Sint64>(c, kGridMaxIndex));
    row = Sint32(std::min<Sint64>(r, kGridMaxIndex));
}

// The answer is true on every path, even where the position is refused or no record can be made,
// so it does not tell whether the text was stored.
bool KWWinGrid::SetCellText(Sint32 col, Sint32 row, const char* text, Sint32 length,
                            Uint32 shiftMode, bool asEditor)
{
    KWWinGridCell** found = mCells.Find(col, row);
    KWWinGridCell* cell = found ? *found : nullptr;
    cIKWWin* held =
        cell && cell->kind == kKWWinGridCellWindow ? static_cast<cIKWWin*>(cell->content) : nullptr;
    if (asEditor)
    {
        // An editor already in the cell is kept and only its text changes. The cell is not shifted
        // and the last set cell stays as it was.
        if (const cKWRefPtr<cIKWWinTextEdit> edit = _TextEdit(held))
        {
            edit->SetText(text, length < 0 ? Uint32(text ? std::strlen(text) : 0) : Uint32(length),
                          false);
            return true;
        }
        if (held)
            ClearCell(col, row);
        // The local reference keeps the editor alive until SetCellWindow has taken its own, and
        // ends with this block.
        cKWRefPtr<KWWinTextEdit> editor(new KWWinTextEdit(kKWWinTextEditDefaultFlags));
        const Uint32 measured = text ? Uint32(std::strlen(text)) : 0;
        editor->SetText(text, length <= 0 ? measured : Uint32(length), false);
        SetCellWindow(col, row, editor->GetWindow(), true, true, 1);
        return true;
    }
    if (held)
        ClearCell(col, row);
    _ResolvePosition(col, row);
    if (mResolvedPastEnd || !IsCellValid(col, row))
    {
        // After an overrun the position is only the clamped one, not the one asked for, so
        // clearing it could remove an unrelated cell.
        if (!mResolvedPastEnd)
            ClearCell(col, row);
        return true;
    }
    if (!text)
        ClearCell(col, row);
    else
    {
        // A length of zero or less means the text ends at its null character and is measured.
        const Uint32 size = length <= 0 ? Uint32(std::strlen(text)) : Uint32(length);
        cPXString* string = new cPXString();
        string->FromChar(text, size);
        // The shift comes before the store, as _StoreCell deletes whatever record is still at the
        // position.
        ShiftCells(col, row, 1, shiftMode);
        KWWinGridCell* record = _NewCell(col, row);
        if (!record)
        {
            // No record owns the string yet, so it has to be deleted here.
            delete string;
            return true;
        }
        record->kind = kKWWinGridCellText;
        record->content = string;
        _StoreCell(col, row, record);
        mLayoutDirty = 1;
        _Invalidate();
    }
    mLastSetCell = {col, row};
    return true;
}

bool KWWinGrid::GetCellText(Sint32 col, Sint32 row, cIKWString& out)
{
    KWWinGridCell** found = mCells.Find(col, row);
    KWWinGridCell* cell = found ? *found : nullptr;
    if (!cell)
        return false;
    if (cell->kind == kKWWinGridCellText && cell->content)
    {
        // The text is copied, so the result does not depend on the cell afterwards. An editor is
        // asked for its current text below, and other content answers false with the result
        // untouched.
        out.Copy(*static_cast<cPXString*>(cell->content));
        return true;
    }
    if (cell->kind == kKWWinGridCellWindow)
    {
        if (const cKWRefPtr<cIKWWinTextEdit> edit = _TextEdit(static_cast<cIKWWin*>(cell->content)))
        {
            edit->GetText(out);
            return true;
        }
    }
    return false;
}

bool KWWinGrid::SetCellImage(Sint32 col, Sint32 row, cIKWBitmap* image, Uint32 shiftMode)
{
    _ResolvePosition(col, row);
    if (mResolvedPastEnd)
        return false;
    if (!IsCellValid(col, row))
    {
        ClearCell(col, row);
        return false;
    }
    if (!image)
        ClearCell(col, row);
    else
    {
        ShiftCells(col, row, 1, shiftMode);
        KWWinGridCell* record = _NewCell(col, row);
        if (!record)
            return false;
        // This reference belongs to the record and is released by _DeleteRecord. It is taken after
        // the record exists, so the failure above has nothing to give back.
        image->AddRef();
        record->kind = kKWWinGridCellImage;
        record->content = image;
        _StoreCell(col, row, record);
        mLayoutDirty = 1;
        _Invalidate();
    }
    mLastSetCell = {col, row};
    return true;
}

bool KWWinGrid::GetCellImage(Sint32 col, Sint32 row, cIKWBitmap*& out)
{
    KWWinGridCell** found = mCells.Find(col, row);
    if (!found || !*found || (*found)->kind != kKWWinGridCellImage)
        return false;
    // Handed out without a further reference: the cell still owns the image, and clearing or
    // replacing the cell may end it.
    out = static_cast<cIKWBitmap*>((*found)->content);
    return true;
}

bool KWWinGrid::GetCellWindow(Sint32 col, Sint32 row, cIKWWin*& out)
{
    KWWinGridCell** found = mCells.Find(col, row);
    if (!found || !*found || (*found)->kind != kKWWinGridCellWindow)
        return false;
    out = static_cast<cIKWWin*>((*found)->content);
    return true;
}

bool KWWinGrid::SetCellWindow(Sint32 col, Sint32 row, cIKWWin* window, bool fitWidth,
                              bool fitHeight, Uint32 shiftMode)
{
    // A window can sit in one cell at a time, as the list of embedded windows is keyed by the
    // window.
    if (FindCellWindow(window, 0, nullptr, nullptr))
        return false;
    _ResolvePosition(col, row);
    if (mResolvedPastEnd)
        return false;
    if (!IsCellValid(col, row))
    {
        ClearCell(col, row);
        return false;
    }
    if (!window)
    {
        ClearCell(col, row);
        return true;
    }
    // Keeps the window alive while cells are shifted and the old record is replaced.
    cKWRefPtr<cIKWWin> hold(window);
    ShiftCells(col, row, 1, shiftMode);
    KWWinGridCell* record = _NewCell(col, row);
    if (!record)
        return false;
    record->kind = kKWWinGridCellWindow;
    record->content = window;
    record->fitFlags = (fitWidth ? kKWWinGridFitWidth : 0) | (fitHeight ? kKWWinGridFitHeight : 0);
    // The entry and the reference must exist before the store. If the store fails, _DeleteRecord
    // finds the entry, erases it and releases that reference, and nothing is left over.
    mCellWindows.insert(sEmbedded{window, col, row});
    window->AddRef();
    if (!_StoreCell(col, row, record))
        return false;
    window->SetFlag(kKWWinFlagSortable, false);
    AddChild(window);
    _PlaceEmbeddedWindow(sEmbedded{window, col, row});
    mLayoutDirty = 1;
    _Invalidate();
    mLastSetCell = {col, row};
    return true;
}

bool KWWinGrid::FindCellWindow(cIKWWin* window, Uint32 id, Sint32* col, Sint32* row)
{
    for (const sEmbedded& entry : mCellWindows)
    {
        // A given window is matched by pointer and the id is then ignored. A null window searches
        // by id and takes the first match.
        if (window ? entry.window != window : entry.window->GetID() != id)
            continue;
        if (col)
            *col = entry.col;
        if (row)
            *row = entry.row;
        return true;
    }
    return false;
}

bool KWWinGrid::GetCellKind(Sint32 col, Sint32 row, Uint32& kind)
{
    KWWinGridCell** found = mCells.Find(col, row);
    if (!found || !*found)
        return false;
    kind = (*found)->kind;
    return true;
}

bool KWWinGrid::GetLastSetCell(Sint32& col, Sint32& row)
{
    col = mLastSetCell.x;
    row = mLastSetCell.y;
    return col != -1;
}

// The bounds are inclusive and cover every record, also those with just a style or data. Rows are
// ordered, so top and bottom are the ends of the map, while left and right need a pass over all
// rows. Cells at (2,1), (5,1) and (0,4) give columns 0 to 5 and rows 1 to 4. This relies on the
// table holding no row without cells.
bool KWWinGrid::GetUsedExtent(KWRect& out)
{
    out = {};
    const auto& rows = mCells.GetRows();
    if (rows.empty())
        return false;
    out.top = rows.begin()->first;
    out.bottom = rows.rbegin()->first;
    out.left = rows.begin()->second.begin()->first;
    out.right = rows.begin()->second.rbegin()->first;
    for (const auto& [row, columns] : rows)
    {
        out.left = std::min(out.left, columns.begin()->first);
        out.right = std::max(out.right, columns.rbegin()->first);
    }
    return true;
}

// Data words

bool KWWinGrid::SetCellData(Sint32 col, Sint32 row, Uint32 value)
{
    mDataMode = 1;
    if (!IsCellValid(col, row))
        return false;
    KWWinGridCell** found = mCells.Find(col, row);
    KWWinGridCell* cell = found ? *found : nullptr;
    if (!cell)
    {
        // A missing record already reads as 0, so none is made, which would also widen the used
        // extent.
        if (value == 0)
            return true;
        cell = _MakeCell(col, row, false);
        if (!cell)
            return false;
    }
    // An object kept here before has to be released, as the plain word overwrites the only pointer
    // to it.
    if (cell->dataObject && cell->data)
        reinterpret_cast<cIKWUnknown*>(cell->data)->Release();
    cell->data = value;
    cell->dataObject = 0;
    return true;
}

Uint32 KWWinGrid::GetCellData(Sint32 col, Sint32 row)
{
    KWWinGridCell** found = mCells.Find(col, row);
    return found && *found ? Uint32((*found)->data) : 0;
}

// Column and row words live in maps of their own, apart from the cells, so ClearAll leaves them as
// they are.
bool KWWinGrid::SetColData(Sint32 col, Uint32 value)
{
    mDataMode = 1;
    if (!IsColValid(col))
        return false;
    mColData[col] = value;
    return true;
}

Uint32 KWWinGrid::GetColData(Sint32 col)
{
    return mColData[col];
}

bool KWWinGrid::SetRowData(Sint32 row, Uint32 value)
{
    mDataMode = 1;
    if (!IsRowValid(row))
        return false;
    mRowData[row] = value;
    return true;
}

Uint32 KWWinGrid::GetRowData(Sint32 row)
{
    return mRowData[row];
}

// Each word knows whether it holds an object: a grid that mixes plain words and objects releases
// only the objects.
bool KWWinGrid::SetGridData(Uint32 value)
{
    mDataMode = 1;
    if (mGridDataObject && mGridData)
        reinterpret_cast<cIKWUnknown*>(mGridData)->Release();
    mGridData = value;
    mGridDataObject = false;
    return true;
}

bool KWWinGrid::SetGridDataObject(cIKWUnknown* object)
{
    // The reference comes first, as the new object may be the one already kept and the release
    // below could otherwise destroy it.
    if (object)
        object->AddRef();
    if (mGridDataObject && mGridData)
        reinterpret_cast<cIKWUnknown*>(mGridData)->Release();
    mDataMode = 2;
    mGridData = reinterpret_cast<std::uintptr_t>(object);
    mGridDataObject = true;
    return true;
}

bool KWWinGrid::QueryGridDataObject(Uint32 iid, void** out)
{
    // A plain word is refused even when it is not zero, as it is no address to call through.
    if (mGridData == 0 || !mGridDataObject)
        return false;
    return reinterpret_cast<cIKWUnknown*>(mGridData)->QueryInterface(iid, out);
}

bool KWWinGrid::SetCellDataObject(Sint32 col, Sint32 row, cIKWUnknown* object)
{
    if (!IsCellValid(col, row))
        return false;
    KWWinGridCell* cell = _MakeCell(col, row, false);
    if (!cell)
        return false;
    if (object)
        object->AddRef();
    if (cell->dataObject && cell->data)
        reinterpret_cast<cIKWUnknown*>(cell->data)->Release();
    // A null object is stored as 0 with the flag set. The release code and QueryCellDataObject
    // test the word as well, so it counts as no object.
    cell->data = reinterpret_cast<std::uintptr_t>(object);
    cell->dataObject = 1;
    mDataMode = 2;
    return true;
}

bool KWWinGrid::QueryCellDataObject(Sint32 col, Sint32 row, Uint32 iid, void** out)
{
    KWWinGridCell** found = mCells.Find(col, row);
    mDataMode = 2;
    if (!found || !*found || !(*found)->dataObject || (*found)->data == 0)
        return false;
    return reinterpret_cast<cIKWUnknown*>((*found)->data)->QueryInterface(iid, out);
}

// Removing

bool KWWinGrid::ClearCell(Sint32 col, Sint32 row)
{
    // The selection is dropped even where the cell has no record, and that alone is enough for a
    // redraw.
    bool changed = SetCellSelected(col, row, false);
    KWWinGridCell* cell = nullptr;
    // The record leaves the map before it is deleted, so no lookup during its release can find it.
    if (mCells.Remove(col, row, &cell))
    {
        _DeleteRecord(cell, true);
        mLayoutDirty = 1;
        changed = true;
    }
    if (changed)
        _Invalidate();
    return true;
}

// The same as clearing every position of the range one by one, without visiting the empty ones:
// the selection entries a clear of a position in the range would match go, then the records.
bool KWWinGrid::ClearRange(Sint32 col, Sint32 row, Sint32 cols, Sint32 rows)
{
    if (cols < 1 || rows < 1)
        return true;
    KWRect extent;
    if (!GetUsedExtent(extent))
        return true;
    const Sint64 left = std::max<Sint64>(extent.left, col);
    // The last column is inclusive and computed in 64 bits. From column 2 for 4 columns the range
    // ends at 5, or at 3 when no record lies further right.
    const Sint64 right = std::min<Sint64>(extent.right, Sint64(col) + cols - 1);
    const Sint64 top = std::max<Sint64>(extent.top, row);
    const Sint64 bottom = std::min<Sint64>(extent.bottom, Sint64(row) + rows - 1);
    if (right < left || bottom < top)
        return true;
    const auto inCols = [&](Sint32 c) { return c >= left && c <= right; };
    const auto inRows = [&](Sint32 r) { return r >= top && r <= bottom; };
    std::erase_if(mSelection,
                  [&](const KWPoint& p)
                  {
                      // Under rule 0 only the column of an entry counts and under rule 1 only its
                      // row. Clearing rows 3 and 4 under rule 1 thus drops an entry at (9,3)
                      // whatever columns the range has.
                      if (mSelRule == 0)
                          return inCols(p.x);
                      if (mSelRule == 1)
                          return inRows(p.y);
                      return inCols(p.x) && inRows(p.y);
                  });
    // The positions are collected first, as removing cells changes the maps this loop walks
    // through.
    std::vector<KWPoint> doomed;
    for (auto r = mCells.GetRows().lower_bound(Sint32(top));
         r != mCells.GetRows().end() && r->first <= bottom; ++r)
        for (auto c = r->second.lower_bound(Sint32(left));
             c != r->second.end() && c->first <= right; ++c)
            doomed.push_back({c->first, r->first});
    // The map yields them row by row. Sorted like this, the records are released column by column
    // and from top to bottom within each.
    std::sort(doomed.begin(), doomed.end(),
              [](const KWPoint& a, const KWPoint& b)
              { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    for (const KWPoint& p : doomed)
    {
        KWWinGridCell* cell = nullptr;
        if (mCells.Remove(p.x, p.y, &cell))
            _DeleteRecord(cell, true);
        mLayoutDirty = 1;
    }
    _Invalidate();
    return true;
}

bool KWWinGrid::ClearAll()
{
    if (!mCells.HasContent())
        return true;
    for (auto& [row, columns] : mCells.GetRows())
        for (auto& [col, cell] : columns)
            _DeleteRecord(cell, true);
    // Must follow the loop directly, as until then the map still holds pointers to freed records.
    mCells.Clear();
    mLayoutDirty = 1;
    ClearSelection();
    _Invalidate();
    return true;
}
