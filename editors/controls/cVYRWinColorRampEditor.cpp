/*
 * Edits a list of position and colour pairs in a grid where row i stands for entry i. SetValue
 * unpacks the words into the entries and BuildControls writes them out as rows, so the value has
 * to be set first. Button presses and clicks in the colour column change entry and row together,
 * while typed texts stay in the grid until _TakeTypedTexts reads them back, on the refresh button
 * or in StoreValue. The grid is looked up by id at each use, and its clicks and cell drawing are
 * handled in DoWinMsg.
 */
#include "editors/controls/cVYRWinColorRampEditor.h"

#include "editors/controls/VYRPointEditorControls.h"
#include "editors/controls/cVYRWinColorWheel.h"
#include "editors/properties/VYREditorControls.h"
#include "framework/cIKWCOM.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/grid/KWWinGridCell.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <new>

namespace
{

// The grid's cell background slot.
constexpr Uint32 kBackSlot = 1;

// The text a cell shows: its own, or its text field's.
cPXString _CellText(const KWWinGridCell* cell)
{
    cPXString text;
    if (!cell || !cell->content)
        return text;
    // The kind decides what content points to, a string or a window, so it must be checked before
    // either cast. A window that is no text edit reads as empty.
    if (cell->kind == kKWWinGridCellText)
        text = *static_cast<const cPXString*>(cell->content);
    else if (cell->kind == kKWWinGridCellWindow)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        if (static_cast<cIKWWin*>(cell->content)
                ->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid()) &&
            edit)
            edit->GetText(text);
    }
    return text;
}

Sint32 _Position(const char* text)
{
    // The decimal reading of atoi, taken modulo 2^32 so that no text is beyond it.
    return static_cast<Sint32>(VYRReadSignedDecimal(text));
}

// Compares as numbers, so 9 comes before 10, which a text comparison would turn round. The two are
// compared rather than subtracted because a difference of far apart positions could overflow.
Sint32 _ComparePositions(const KWWinGridCell* a, const KWWinGridCell* b)
{
    const Sint32 left = _Position(_CellText(a).ToChar());
    const Sint32 right = _Position(_CellText(b).ToChar());
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace

cIKWUnknown* cVYRWinColorRampEditor::Create()
{
    return static_cast<cIVYRPropertyValueEditor*>(new (std::nothrow) cVYRWinColorRampEditor);
}

void cVYRWinColorRampEditor::SetValue(const cKWVariant& value)
{
    cVYRWinValueEditor::SetValue(value);
    // Cleared before the type check, so an unsuitable value leaves an empty ramp and not the
    // entries of the previous one.
    mEntries.clear();
    const Uint16 type = value.GetType();
    if ((type != 0x8006 && type != (cKWVariant::kTypeSint32 | cKWVariant::kTypeArray)) ||
        !value.GetArrayData())
        return;
    const Uint32* words = static_cast<const Uint32*>(value.GetArrayData());
    // Testing i + 1 drops a last word without a partner: five words give two entries. It also
    // holds for a count of 0, where count - 1 would wrap round.
    for (Uint32 i = 0; i + 1 < value.GetCount(); i += 2)
        mEntries.push_back({static_cast<Sint32>(words[i]), words[i + 1]});
}

void cVYRWinColorRampEditor::StoreValue(cKWVariant& out)
{
    // What was typed into the rows is taken over as Refresh takes it, not lost; the rows keep
    // their order.
    _TakeTypedTexts(false);
    std::vector<Uint32> words;
    for (const sEntry& entry : mEntries)
        words.insert(words.end(), {static_cast<Uint32>(entry.position), entry.colour});
    // The value becomes an unsigned array here even when SetValue took a signed one.
    mValue.SetUint32Array(words.data(), static_cast<Uint32>(words.size()));
    out = mValue;
}

void cVYRWinColorRampEditor::BuildControls()
{
    // A row of buttons, each sized to its caption, with the gap the other value editors leave
    // between theirs: edge to edge, the three read as one word.
    VYRAddButtonRow(
        this,
        {{kVYRRampAddID, "Add"}, {kVYRRampDeleteID, "Delete"}, {kVYRRampRefreshID, "Refresh"}}, 5,
        5, 5);
    cIKWWin* add = GetChildByID(kVYRRampAddID);
    // The grid starts right under the buttons, or at y 5 when the add button is missing.
    const Sint32 bottom = add ? add->GetBottom() : 5;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWWinGrid> grid;
    // Without a grid the buttons remain and still work on the entries, as _RefreshRow and
    // _TakeTypedTexts return early on a null grid.
    if (!com || !com->GetClassObject(kKWWinGridCID, kKWWinGridIID, grid.AsPPVoid()) || !grid)
        return;
    cIKWWin* window = grid->GetWin();
    window->SetID(kVYRRampGridID);
    grid->SetArea(5, bottom, GetWidth() - 5, GetHeight() - 23);
    const Uint32 black = MapColor(0, 0, 0);
    grid->SetFlags(kKWWinGridFlagColHeading);
    grid->ClearFlags(kKWWinGridFlagRowHeading);
    grid->SetFlags(kKWWinGridFlagEdit);
    grid->SetColor(black, 0);
    grid->SetColor(MapColor(255, 255, 255), 1);
    grid->SetGridColors(black, black);
    grid->SetBackColor(MapColor(224, 224, 224));
    grid->SetSelectionRule(2, 1);
    grid->SetColTitle(0, cPXString("Position"));
    grid->SetColTitle(1, cPXString("Value"));
    grid->SetColTitle(2, cPXString("Color"));
    // Target and handler are set before the rows are written; DoWinMsg answers both kinds of
    // message.
    window->SetNotifyTarget(this);
    grid->SetDrawHandler(this);
    AddChild(window);
    for (size_t i = 0; i < mEntries.size(); ++i)
        _RefreshRow(grid, static_cast<Sint32>(i));
}

// The result is empty when BuildControls could not make the grid, so callers have to check it.
cKWRefPtr<cIKWWinGrid> cVYRWinColorRampEditor::_Grid()
{
    cKWRefPtr<cIKWWinGrid> grid;
    GetChildByIDAs(kVYRRampGridID, kKWWinGridIID, grid.AsPPVoid());
    return grid;
}

void cVYRWinColorRampEditor::_RefreshRow(cIKWWinGrid* grid, Sint32 row)
{
    // Rows and entries share one index, so a row without an entry has nothing to show.
    if (!grid || row < 0 || static_cast<size_t>(row) >= mEntries.size())
        return;
    const sEntry& entry = mEntries[static_cast<size_t>(row)];
    cPXString text;
    text.Sprintf("%d", entry.position);
    // The position and the colour's digits are text fields, to be typed into.
    grid->SetCellText(0, row, text.ToChar(), -1, 0, true);
    text.Sprintf("%08x", entry.colour);
    grid->SetCellText(1, row, text.ToChar(), -1, 0, true);
    grid->SetCellText(2, row, "", -1, 0, false);
    // The background takes only red, green and blue. The alpha shows in the swatch that DoWinMsg
    // draws for this column.
    grid->SetCellColor(2, row, kBackSlot,
                       MapColor(static_cast<Uint8>(entry.colour >> 16),
                                static_cast<Uint8>(entry.colour >> 8),
                                static_cast<Uint8>(entry.colour)));
}

Sint32 cVYRWinColorRampEditor::_ChangeableRow(cIKWWinGrid* grid, Sint32* col) const
{
    Sint32 c = 0;
    Sint32 row = -1;
    if (!grid || !grid->GetFirstSelected(c, row) || row < 0 ||
        static_cast<size_t>(row) >= mEntries.size() || mEntries.size() < 2)
        return -1;
    // Written only on success; on -1 the caller's column keeps its old value.
    if (col)
        *col = c;
    return row;
}

bool cVYRWinColorRampEditor::OnButton(Uint32 buttonId)
{
    cKWRefPtr<cIKWWinGrid> grid = _Grid();
    switch (buttonId)
    {
        case kVYRRampAddID:
        {
            // The new entry goes right after the selected one, or at the end without a selection.
            // With three entries and row 0 selected, p is 0, the copy lands at index 1 and rows 1
            // to 3 are written again. In an empty ramp last is -1, so p is -1 too and the
            // insertion point is the beginning.
            const Sint32 last = static_cast<Sint32>(mEntries.size()) - 1;
            Sint32 col = 0;
            Sint32 p = last;
            if (grid && grid->GetFirstSelected(col, p) && p >= 0)
                p = std::min(p, last);
            else
                p = last;
            // An empty ramp gains an opaque black at position 0.
            const sEntry copy = p >= 0 ? mEntries[static_cast<size_t>(p)] : sEntry{0, 0xff000000};
            // The copy is a separate value because the insertion may move the vector's elements.
            mEntries.insert(mEntries.begin() + (p + 1), copy);
            // Every entry from the new one on has moved down a row, so all of these rows are
            // rewritten.
            for (size_t i = static_cast<size_t>(p + 1); i < mEntries.size(); ++i)
                _RefreshRow(grid, static_cast<Sint32>(i));
            return true;
        }
        case kVYRRampDeleteID:
        {
            const Sint32 row = _ChangeableRow(grid, nullptr);
            if (row < 0)
                return true;
            // Entry and row go together, or the later rows would name the wrong entries.
            mEntries.erase(mEntries.begin() + row);
            grid->DeleteRows(row, 1, 3);
            return true;
        }
        case kVYRRampRefreshID:
            _TakeTypedTexts(true);
            return true;
        default:
            return true;
    }
}

void cVYRWinColorRampEditor::_TakeTypedTexts(bool sort)
{
    cKWRefPtr<cIKWWinGrid> grid = _Grid();
    if (!grid)
        return;
    // Sorting has to come before the reading. Both fields of every entry are then overwritten from
    // the rows in their new order, which sorts the entries without moving them.
    if (sort)
        grid->SortRows(0, true, true, _ComparePositions);
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        const Sint32 row = static_cast<Sint32>(i);
        cPXString text;
        grid->GetCellText(0, row, text);
        mEntries[i].position = _Position(text.ToChar());
        // Emptied so that the position's digits cannot be taken for a colour if the second cell
        // gives no text.
        text.FromChar("");
        grid->GetCellText(1, row, text);
        // Read as hexadecimal up to the first character that does not fit; a text without digits
        // gives 0. Typing "ff8000" gives 0x00ff8000, whose alpha is 0, and the row then shows
        // "00ff8000".
        mEntries[i].colour = static_cast<Uint32>(std::strtoul(text.ToChar(), nullptr, 16));
        _RefreshRow(grid, row);
    }
}

bool cVYRWinColorRampEditor::OnNotification(Uint32 code, Uint32 data)
{
    if (code != kKWWinBtnMsgClicked)
        return false;
    return OnButton(data);
}

bool cVYRWinColorRampEditor::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kKWWinGridNotifyClick:
        {
            cKWRefPtr<cIKWWinGrid> grid = _Grid();
            Sint32 col = 0;
            // _ChangeableRow also asks for a second entry, so the colour of a lone entry is not
            // opened for picking.
            const Sint32 row = _ChangeableRow(grid, &col);
            if (row >= 0 && col == 2)
            {
                sEntry& entry = mEntries[static_cast<size_t>(row)];
                // PickColor runs a modal dialog, so this call returns only after that has closed.
                entry.colour = (mPicker ? mPicker : PickColor)(entry.colour);
                _RefreshRow(grid, row);
            }
            return true;
        }
        case kKWWinGridDrawColLine:
        case kKWWinGridDrawRowLine:
            return true;
        case kKWWinGridDrawCell:
        {
            const auto* info = reinterpret_cast<const KWWinGridDrawInfo*>(msg.word2);
            // Other columns and rows beyond the entries get no swatch.
            if (!info || !info->rect || info->col != 2 || info->row < 0 ||
                static_cast<size_t>(info->row) >= mEntries.size())
                return true;
            // Leaves the cell's first pixel column and first pixel row uncovered.
            const KWRect inner{info->rect->left + 1, info->rect->top + 1, info->rect->right,
                               info->rect->bottom};
            VYRDrawColorSwatch(info->surface, inner,
                               mEntries[static_cast<size_t>(info->row)].colour);
            return false;
        }
        default:
            return cVYRWinValueEditor::DoWinMsg(msg);
    }
}
