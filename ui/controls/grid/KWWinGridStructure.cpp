/*
 * Changes where the grid's cells sit: shifting, deleting, moving, copying and sorting, plus a text
 * search. The cell table maps positions to owned records, and a record repeats its own position,
 * as does the entry of an embedded window in mCellWindows, so a move has to update all three.
 * Deleting lines empties them and then closes the gap through ShiftCells, which works on one row
 * or column at a time by way of _ShiftAlong and _MoveEntry. Positions are gathered before the
 * table changes, since the changes erase nodes of the maps being walked. Cached automatic sizes
 * are reset along the way.
 */
#include "ui/controls/grid/KWWinGrid.h"

#include "ui/controls/grid/KWWinGridMath.h"
#include "ui/controls/grid/KWWinGridStyle.h"
#include "ui/fonts/cIKWFont.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <string_view>

namespace
{

// A copy of a table position and its record, for work that changes the table afterwards. The
// record pointer can be null, as the table may hold an entry without a record.
struct sEntry
{
    Sint32 col;
    Sint32 row;
    KWWinGridCell* cell;
};

} // namespace

Sint32 KWWinGrid::CompareCellTexts(const KWWinGridCell* a, const KWWinGridCell* b)
{
    // A pair in which either side is missing, is not text or has no content counts as equal.
    if (!a || !b || a->kind != kKWWinGridCellText || b->kind != kKWWinGridCellText || !a->content ||
        !b->content)
        return 0;
    const cPXString& left = *static_cast<const cPXString*>(a->content);
    const cPXString& right = *static_cast<const cPXString*>(b->content);
    const Uint32 n = std::min(left.Strlen(), right.Strlen());
    for (Uint32 i = 0; i < n; ++i)
    {
        // tolower is defined only for unsigned char values and EOF, so a plain char above 127
        // needs the cast. "Row" and "ROW" come out equal, and "Row" comes before "rows" because
        // the shorter text wins once the common part matches.
        const int x = std::tolower(static_cast<unsigned char>(left.ToChar()[i]));
        const int y = std::tolower(static_cast<unsigned char>(right.ToChar()[i]));
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (left.Strlen() == right.Strlen())
        return 0;
    return left.Strlen() < right.Strlen() ? -1 : 1;
}

// Moves the entry, record or none, to the position; a position past the last index or not valid
// drops the record, as a fixed count does.
void KWWinGrid::_MoveEntry(Sint32 col, Sint32 row, Sint64 toCol, Sint64 toRow)
{
    // The target comes in 64 bits so that an index plus a shift can run past the 32-bit range and
    // be caught below. Without an entry at the source, the destination is left alone.
    KWWinGridCell* cell = nullptr;
    if (!mCells.Remove(col, row, &cell))
        return;
    if (!GridInRange(toCol) || !GridInRange(toRow) || !IsCellValid(Sint32(toCol), Sint32(toRow)))
    {
        _DeleteRecord(cell, true);
        return;
    }
    if (cell)
    {
        cell->col = Sint32(toCol);
        cell->row = Sint32(toRow);
        if (cell->kind == kKWWinGridCellWindow)
        {
            // The window alone identifies the entry, hence the zeros for its position. The stored
            // position is then updated in place to agree with the record.
            const auto it =
                mCellWindows.find(sEmbedded{static_cast<cIKWWin*>(cell->content), 0, 0});
            if (it != mCellWindows.end())
            {
                it->col = cell->col;
                it->row = cell->row;
            }
        }
    }
    _StoreCell(Sint32(toCol), Sint32(toRow), cell);
}

void KWWinGrid::_DropEntry(Sint32 col, Sint32 row)
{
    KWWinGridCell* cell = nullptr;
    if (mCells.Remove(col, row, &cell))
        _DeleteRecord(cell, true);
}

// Moves the cells of one column (rows true) or one row along it by n, forward (down or right)
// or backward; the positions of the cells are read before the first moves.
void KWWinGrid::_ShiftAlong(Sint32 col, Sint32 row, Sint32 n, bool rows, bool forward)
{
    const Sint32 at = rows ? row : col;
    // Filled from ordered maps, so the indexes are ascending; the walks below rely on this to pick
    // their direction.
    std::vector<Sint32> indexes;
    if (rows)
    {
        for (const auto& [r, columns] : mCells.GetRows())
            if (columns.count(col))
                indexes.push_back(r);
    }
    else if (const auto r = mCells.GetRows().find(row); r != mCells.GetRows().end())
        for (const auto& [c, cell] : r->second)
            indexes.push_back(c);
    // The cell changes what the destination line has to fit, so that line's cached automatic size
    // is reset before the move.
    const auto move = [&](Sint32 from, Sint64 to)
    {
        if (rows)
        {
            if (GridInRange(to))
                _ClearRowAuto(Sint32(to));
            _MoveEntry(col, from, col, to);
        }
        else
        {
            if (GridInRange(to))
                _ClearColAuto(Sint32(to));
            _MoveEntry(from, row, to, row);
        }
    };
    const auto drop = [&](Sint32 index) { rows ? _DropEntry(col, index) : _DropEntry(index, row); };
    // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart.
    const Sint64 size = n < 0 ? -Sint64(n) : n;
    // A positive n opens a gap of n at the position and a negative one closes it. Moving the far
    // end first keeps an entry from landing on one that has yet to move: with entries 5 and 6 and
    // n = 1 at 5, 6 goes to 7 before 5 goes to 6.
    if (forward && n > 0)
    {
        // From the last to the position.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            if (*it >= at)
                move(*it, Sint64(*it) + size);
    }
    else if (forward)
    {
        // Those before the position, the nearest first.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            if (*it < at)
                move(*it, Sint64(*it) + size);
    }
    else if (n > 0)
    {
        // Opens the gap by pushing entries towards 0. With entries 1, 4 and 6, at = 5 and n = 2,
        // the destinations are 1, 2 and 4: 1 is dropped as nothing lies at 3, 4 goes to 2, and 6
        // goes to 4. Positions 5 and 6 end up empty.
        if (indexes.empty())
            return;
        const Sint64 start = std::max<Sint64>(0, Sint64(indexes.front()) - size);
        // Every destination from start to the position receives what lies n further on; only
        // the destinations holding or receiving something need a visit.
        std::vector<Sint64> destinations;
        for (const Sint32 index : indexes)
        {
            if (index >= start && index < at)
                destinations.push_back(index);
            if (index - size >= start && index - size < at)
                destinations.push_back(index - size);
        }
        std::sort(destinations.begin(), destinations.end());
        destinations.erase(std::unique(destinations.begin(), destinations.end()),
                           destinations.end());
        // Ascending order matters: an entry has moved away before its old position comes up as a
        // destination.
        for (const Sint64 d : destinations)
        {
            const Sint64 source = d + size;
            const bool has = rows ? mCells.Find(col, Sint32(source)) != nullptr
                                  : mCells.Find(Sint32(source), row) != nullptr;
            if (GridInRange(source) && has)
                move(Sint32(source), d);
            else
                drop(Sint32(d));
        }
    }
    else
    {
        // Those past the gap, in increasing order.
        for (const Sint32 index : indexes)
            if (Sint64(index) >= Sint64(at) + size)
                move(index, Sint64(index) - size);
    }
}

// Mode 1, also taken for 0, empties the cell without shifting. Modes 2 and 4 shift along the row,
// 3 and 5 along the column; 2 and 3 go towards lower indexes, 4 and 5 towards higher ones. A
// negative n closes a gap instead of opening one.
bool KWWinGrid::ShiftCells(Sint32 col, Sint32 row, Sint32 n, Uint32 shiftMode)
{
    if (shiftMode == 0)
        shiftMode = 1;
    if (shiftMode > 5)
        return false;
    mLayoutDirty = 1;
    if (n == 0)
        return true;
    if (shiftMode == 1)
    {
        if (n > 0)
        {
            _ClearRowAuto(row);
            // The record goes but its entry stays in the table with a null pointer, which must be
            // reset here as the record it named is deleted.
            if (KWWinGridCell** found = mCells.Find(col, row); found && *found)
            {
                _DeleteRecord(*found, true);
                *found = nullptr;
            }
        }
        return true;
    }
    _ClearRowAuto(row);
    switch (shiftMode)
    {
        case 2:
            _ShiftAlong(col, row, n, false, false);
            break;
        case 3:
            _ShiftAlong(col, row, n, true, false);
            break;
        case 4:
            _ShiftAlong(col, row, n, false, true);
            break;
        default:
            _ShiftAlong(col, row, n, true, true);
            break;
    }
    return true;
}

void KWWinGrid::_DeleteLines(Sint32 first, Sint32 count, Uint32 shiftMode, bool rows)
{
    // Summed in 64 bits and cut to the largest index, so a count reaching past the end takes in
    // what is left.
    const Sint32 last = Sint32(std::min<Sint64>(Sint64(first) + count - 1, kGridMaxIndex));
    std::vector<sEntry> doomed;
    for (const auto& [r, columns] : mCells.GetRows())
        for (const auto& [c, cell] : columns)
            if ((rows ? r : c) >= first && (rows ? r : c) <= last)
                doomed.push_back({c, r, cell});
    for (const sEntry& e : doomed)
        _DropEntry(e.col, e.row);
    auto& lines = rows ? mRowLines : mColLines;
    const auto clearAuto = [&](Sint64 from, Sint64 to)
    {
        for (auto& [r, columns] : lines.GetRows())
            for (auto& [c, line] : columns)
                if ((rows ? r : c) >= from && (rows ? r : c) <= to)
                    line.autoSize = -1;
    };
    // The first mode brings later lines back, the second brings earlier ones on. Deleting rows 4
    // and 5 takes row 6 to 4 with mode 3, but row 3 to 5 with mode 5.
    const Uint32 back = rows ? 3 : 2;
    const Uint32 on = rows ? 5 : 4;
    if (shiftMode == 1)
    {
        clearAuto(first, first);
        return;
    }
    clearAuto(shiftMode == back ? first : 0, shiftMode == back ? kGridMaxIndex : first);
    // The crossing lines that hold entries, listed up front because each ShiftCells call below
    // rearranges the table.
    std::vector<Sint32> others;
    if (rows)
    {
        std::set<Sint32> columns;
        for (const auto& [r, cols] : mCells.GetRows())
            for (const auto& [c, cell] : cols)
                columns.insert(c);
        others.assign(columns.begin(), columns.end());
    }
    else
        for (const auto& [r, cols] : mCells.GetRows())
            others.push_back(r);
    for (const Sint32 other : others)
    {
        if (rows)
            ShiftCells(other, first, -count, shiftMode == back ? back : on);
        else
            ShiftCells(first, other, -count, shiftMode == back ? back : on);
    }
}

bool KWWinGrid::DeleteCols(Sint32 firstCol, Sint32 count, Uint32 shiftMode)
{
    if (shiftMode == 0)
        shiftMode = 2;
    // Modes meant for rows, and unknown ones, fall back to clearing the columns without closing
    // the gap.
    if (shiftMode != 1 && shiftMode != 2 && shiftMode != 4)
        shiftMode = 1;
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    _DeleteLines(firstCol, count, shiftMode, false);
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

bool KWWinGrid::DeleteRows(Sint32 firstRow, Sint32 count, Uint32 shiftMode)
{
    if (shiftMode == 0)
        shiftMode = 3;
    if (shiftMode != 1 && shiftMode != 3 && shiftMode != 5)
        shiftMode = 1;
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    _DeleteLines(firstRow, count, shiftMode, true);
    mLayoutDirty = 1;
    _Invalidate();
    return true;
}

bool KWWinGrid::MoveCell(Sint32 fromCol, Sint32 fromRow, Sint32 toCol, Sint32 toRow, bool move)
{
    if (!IsCellValid(fromCol, fromRow))
        return false;
    if (fromCol == toCol && fromRow == toRow)
        return true;
    if (!IsCellValid(toCol, toRow))
    {
        // Moving a cell off the grid loses it, while copying it there does nothing; both count as
        // success.
        if (move)
            ClearCell(fromCol, fromRow);
        return true;
    }
    KWWinGridCell* source = nullptr;
    if (move)
        mCells.Remove(fromCol, fromRow, &source);
    else if (KWWinGridCell** found = mCells.Find(fromCol, fromRow))
        source = *found;
    if (!source)
    {
        // An empty source is carried over as emptiness, so the destination is cleared. _MoveLines
        // counts on this for the gaps in a line.
        ClearCell(toCol, toRow);
        return true;
    }
    if (move)
    {
        // Set only exchanges the pointer kept at the position, so the destination is emptied
        // through _StoreCell before the moved record goes in.
        _StoreCell(toCol, toRow, nullptr);
        source->col = toCol;
        source->row = toRow;
        if (source->kind == kKWWinGridCellWindow)
        {
            const auto it =
                mCellWindows.find(sEmbedded{static_cast<cIKWWin*>(source->content), 0, 0});
            if (it != mCellWindows.end())
            {
                it->col = toCol;
                it->row = toRow;
            }
        }
        mCells.Set(toCol, toRow, source);
        return true;
    }
    KWWinGridCell* target = _MakeCell(toCol, toRow, false);
    if (!target)
        return true;
    // With false the record itself stays usable and only what it held goes, since it is filled
    // again below.
    _DeleteRecord(target, false);
    // A window is registered at one position only, so a copy leaves the target empty.
    if (source->kind == kKWWinGridCellWindow)
        return true;
    target->kind = source->kind;
    target->fitFlags = source->fitFlags;
    if (source->kind == kKWWinGridCellText)
    {
        // Each text cell owns its string, so a copy needs a new one. An image is shared instead,
        // and takes another reference for the second cell.
        cPXString* text = new cPXString();
        if (source->content)
            text->Copy(*static_cast<cPXString*>(source->content));
        target->content = text;
    }
    else if (source->kind == kKWWinGridCellImage && source->content)
    {
        static_cast<cIKWBitmap*>(source->content)->AddRef();
        target->content = source->content;
    }
    if (source->style)
    {
        KWWinGridCell* holder = _MakeCell(toCol, toRow, true);
        if (holder && holder->style)
        {
            *holder->style = *source->style;
            // The assignment copied the font pointer with the rest of the style, so the second
            // holder needs a reference of its own.
            if (holder->style->font)
                holder->style->font->AddRef();
        }
    }
    return true;
}

// Rows of the moved column without a record clear their destination; only their selection
// entries need handling, done by rule in one pass, so that far-apart rows are not walked.
void KWWinGrid::_MoveLines(Sint32 from, Sint32 to, Sint32 count, bool move, bool rows)
{
    const Sint64 shift = Sint64(to) - from;
    const bool backwards = to > from && Sint64(to) < Sint64(from) + count;
    for (Sint64 k = 0; k < count; ++k)
    {
        const Sint64 line = backwards ? Sint64(from) + count - 1 - k : Sint64(from) + k;
        const Sint64 target = line + shift;
        if (!GridInRange(line) || !GridInRange(target))
            continue;
        const Sint32 l = Sint32(line);
        const Sint32 t = Sint32(target);
        const Sint32 first = rows ? mCells.GetFirstColumn(l) : mCells.GetFirstRow(l);
        const Sint32 last = rows ? mCells.GetLastColumn(l) : mCells.GetLastRow(l);
        if (first != KWWinGridCellMap::kNone)
        {
            const auto hasSource = [&](Sint32 cross)
            {
                KWWinGridCell** found = rows ? mCells.Find(cross, l) : mCells.Find(l, cross);
                return found && *found;
            };
            Sint64 sources = 0;
            for (const auto& [r, columns] : mCells.GetRows())
                for (const auto& [c, cell] : columns)
                    if ((rows ? r : c) == l && cell && (rows ? c : r) >= first &&
                        (rows ? c : r) <= last)
                        ++sources;
            // With records in columns 1, 2 and 5, the range has 5 positions but 3 sources, so
            // columns 3 and 4 are open.
            const bool gap = Sint64(last) - first + 1 > sources;
            // A position of the range without a source is cleared, and with it what the
            // selection rule matches there.
            const Uint32 acrossRule = rows ? 0 : 1;
            const Uint32 alongRule = rows ? 1 : 0;
            // Runs before the cells move, while hasSource can still read the source line. When
            // rows move under the column rule, an entry of an open column goes whatever its row;
            // under the row rule, an entry of the target row goes if there is a gap; otherwise
            // both must fit.
            std::erase_if(mSelection,
                          [&](const KWPoint& p)
                          {
                              const Sint32 cross = rows ? p.x : p.y;
                              const Sint32 along = rows ? p.y : p.x;
                              const bool open =
                                  cross >= first && cross <= last && !hasSource(cross);
                              if (mSelRule == acrossRule)
                                  return open;
                              if (mSelRule == alongRule)
                                  return along == t && gap;
                              return along == t && open;
                          });
            // Positions held by either line, so that target cells facing an open source position
            // get cleared. Those outside first to last are skipped and keep their content.
            std::set<Sint32> crosses;
            for (const auto& [r, columns] : mCells.GetRows())
                for (const auto& [c, cell] : columns)
                    if ((rows ? r : c) == l || (rows ? r : c) == t)
                        crosses.insert(rows ? c : r);
            for (const Sint32 cross : crosses)
            {
                if (cross < first || cross > last)
                    continue;
                if (rows)
                {
                    _ClearColAuto(cross);
                    MoveCell(cross, l, cross, t, move);
                }
                else
                {
                    _ClearRowAuto(cross);
                    MoveCell(l, cross, t, cross, move);
                }
            }
        }
        auto& data = rows ? mRowData : mColData;
        if (const auto it = data.find(l); it != data.end())
        {
            data[t] = it->second;
            if (move)
                data.erase(l);
        }
        auto& titles = rows ? mRowTitles : mColTitles;
        // The lookup creates a missing title, so an untitled source leaves the target with an
        // empty one.
        titles[t].Copy(titles[l]);
        if (move)
            titles.erase(l);
    }
    mLayoutDirty = 1;
}

bool KWWinGrid::MoveCols(Sint32 fromCol, Sint32 toCol, Sint32 count, bool move)
{
    if (fromCol == toCol)
        return true;
    _MoveLines(fromCol, toCol, count, move, false);
    return true;
}

bool KWWinGrid::MoveRows(Sint32 fromRow, Sint32 toRow, Sint32 count, bool move)
{
    if (fromRow == toRow)
        return true;
    _MoveLines(fromRow, toRow, count, move, true);
    return true;
}

// Sorting renumbers along one direction: the lines holding a record in the sort line come first
// in their sorted order, the others follow in their old order.
void KWWinGrid::_SortLines(Sint32 line, bool ascending, bool all, KWWinGridCompare compare,
                           bool rows)
{
    if (!compare)
        compare = CompareCellTexts;
    KWRect extent;
    const bool any = GetUsedExtent(extent);
    std::vector<sEntry> entries;
    for (const auto& [r, columns] : mCells.GetRows())
        for (const auto& [c, cell] : columns)
            entries.push_back({c, r, cell});
    const auto keyOf = [&](const sEntry& e) { return rows ? e.row : e.col; };
    const auto lineOf = [&](const sEntry& e) { return rows ? e.col : e.row; };
    std::vector<sEntry> sorted;
    for (const sEntry& e : entries)
        if (lineOf(e) == line && e.cell)
            sorted.push_back(e);
    // Puts equal cells in index order, which the stable sort then keeps. Descending order swaps
    // the arguments instead of negating the result, so ties keep their old order there too.
    std::sort(sorted.begin(), sorted.end(),
              [&](const sEntry& a, const sEntry& b) { return keyOf(a) < keyOf(b); });
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const sEntry& a, const sEntry& b) {
                         return ascending ? compare(a.cell, b.cell) < 0
                                          : compare(b.cell, a.cell) < 0;
                     });
    // Maps an old index to its rank. If rows 2, 5 and 7 hold "b", "a" and "c", then 5 becomes 0, 2
    // becomes 1 and 7 becomes 2: numbering starts at 0, whatever the old rows were.
    std::map<Sint32, Sint32> order;
    for (std::size_t k = 0; k < sorted.size(); ++k)
        order[keyOf(sorted[k])] = Sint32(k);
    // With all set, the crossing lines of the used extent are renumbered too; otherwise only the
    // sort line moves.
    const Sint64 lowest = all && any ? (rows ? extent.left : extent.top) : line;
    const Sint64 highest = all && any ? (rows ? extent.right : extent.bottom) : line;
    const auto moved = [&](Sint32 l) { return l >= lowest && l <= highest; };
    // Per moved line, the next number for what is not in the sorted order.
    std::map<Sint32, Sint64> next;
    std::map<std::pair<Sint32, Sint32>, Sint32> renumbered;
    std::vector<sEntry> taken;
    for (const sEntry& e : entries)
    {
        if (!moved(lineOf(e)))
            continue;
        const auto found = order.find(keyOf(e));
        Sint64 key = 0;
        if (found != order.end())
            key = found->second;
        else
        {
            auto [it, added] = next.try_emplace(lineOf(e), Sint64(sorted.size()));
            key = it->second++;
        }
        renumbered[{lineOf(e), keyOf(e)}] = Sint32(std::min<Sint64>(key, kGridMaxIndex));
        taken.push_back(e);
        // Entries are taken out before any goes back in. If rows 0 and 1 trade places, storing the
        // first at once would replace the second. Until then the records are held only by taken.
        mCells.Remove(e.col, e.row);
    }
    for (sEntry e : taken)
    {
        // Looked up under the old index, so this must come before the entry gets its new one.
        const Sint32 key = renumbered[{lineOf(e), keyOf(e)}];
        (rows ? e.row : e.col) = key;
        if (e.cell)
        {
            e.cell->col = e.col;
            e.cell->row = e.row;
            if (e.cell->kind == kKWWinGridCellWindow)
            {
                const auto it =
                    mCellWindows.find(sEmbedded{static_cast<cIKWWin*>(e.cell->content), 0, 0});
                if (it != mCellWindows.end())
                {
                    it->col = e.col;
                    it->row = e.row;
                }
            }
        }
        mCells.Set(e.col, e.row, e.cell);
    }
    for (KWPoint& p : mSelection)
    {
        const Sint32 l = rows ? p.x : p.y;
        if (!moved(l))
            continue;
        Sint32& key = rows ? p.y : p.x;
        // A selected cell follows its entry. One without an entry takes the rank of its line in
        // the sort order, or else the next free number.
        const auto it = renumbered.find({l, key});
        if (it != renumbered.end())
            key = it->second;
        else if (const auto o = order.find(key); o != order.end())
            key = o->second;
        else
        {
            auto [n, added] = next.try_emplace(l, Sint64(sorted.size()));
            key = Sint32(std::min<Sint64>(n->second++, kGridMaxIndex));
        }
    }
    if (any)
        for (auto& [r, columns] : mRowLines.GetRows())
            for (auto& [c, l] : columns)
                if (r >= extent.top && r <= extent.bottom)
                    l.autoSize = -1;
    mLayoutDirty = 1;
    _Invalidate();
}

void KWWinGrid::SortRows(Sint32 col, bool ascending, bool allCols, KWWinGridCompare compare)
{
    _SortLines(col, ascending, allCols, compare, true);
}

void KWWinGrid::SortCols(Sint32 row, bool ascending, bool allRows, KWWinGridCompare compare)
{
    _SortLines(row, ascending, allRows, compare, false);
}

bool KWWinGrid::FindText(const char* text, Sint32 length, Sint32 firstCol, Sint32 cols,
                         Sint32 firstRow, Sint32 rows, Sint32& col, Sint32& row, bool wholeCell)
{
    if (!text)
        return false;
    // A positive length limits the text, which then needs no terminator; otherwise it is read up
    // to its terminating zero.
    const std::string_view wanted(text, length <= 0 ? std::strlen(text) : std::size_t(length));
    for (const auto& [r, columns] : mCells.GetRows())
    {
        // 0x7fffffff means no limit. Other counts span a half-open range: firstRow 2 with rows 3
        // searches rows 2, 3 and 4. The first match by row, then column, wins.
        if (r < firstRow || (rows != 0x7fffffff && Sint64(r) >= Sint64(firstRow) + rows))
            continue;
        for (const auto& [c, cell] : columns)
        {
            if (c < firstCol || (cols != 0x7fffffff && Sint64(c) >= Sint64(firstCol) + cols))
                continue;
            if (!cell || cell->kind != kKWWinGridCellText || !cell->content)
                continue;
            const cPXString& string = *static_cast<const cPXString*>(cell->content);
            const std::string_view have(string.ToChar(), string.Strlen());
            if (have.find(wanted) == std::string_view::npos)
                continue;
            // The text is already known to contain the wanted one, so equal lengths mean that the
            // two are identical.
            if (wholeCell && have.size() != wanted.size())
                continue;
            col = c;
            row = r;
            return true;
        }
    }
    return false;
}
