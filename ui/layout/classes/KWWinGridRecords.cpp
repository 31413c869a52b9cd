/*
 * Applies the cell, column and row records of a layout to a grid and keeps a copy of each in
 * sparse tables attached to the window. The writer builds the records again from those tables
 * alone, so reading must come first; without a table it writes nothing. Each kind has its own key,
 * and its table is made when the first usable record turns up. What could not be applied, such as
 * an image that did not load, is still kept and written back.
 */
#include "ui/layout/classes/KWWinGridRecords.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/grid/KWWinGridStyle.h"
#include "ui/controls/grid/KWWinGridSparseTable.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/PXFields.h"
#include "util/PXNumbers.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <limits>
#include <memory>
#include <string>

namespace
{

// Where the window keeps the tables of the records.
constexpr Uint32 kGridCellTableKey = 0x287a7136;
// Columns and rows use the same holder type, so only these keys tell their tables apart.
constexpr Uint32 kGridColumnTableKey = 0xc88ccb6d;
constexpr Uint32 kGridRowTableKey = 0xc88ccb6e;

// Cell flags.
constexpr Uint32 kGridCellStyled = 0x1000;
constexpr Uint32 kGridCellImage = 0x2000;
constexpr Uint32 kGridCellTextResource = 0x10000;
constexpr Uint32 kGridCellText = 0x40000;
constexpr Uint32 kGridCellEditable = 0x80000;
constexpr Uint32 kGridCellStyleFlagsOn = 0x100000;

// Column, row, flags and text make the smallest record, 4 fields. The largest is a styled cell
// with a key: column, row, flags, group, instance, font name and five numbers, 11 in all.
constexpr Uint32 kGridCellMinFields = 4;
constexpr Uint32 kGridCellMaxFields = 11;
// Colour, horizontal and vertical alignment, second switch byte and its colour word.
constexpr Uint32 kGridStyleNumbers = 5;

// A cell record as a script gave it: the text of a text cell, the key of any other.
struct KWWinGridCellRecord
{
    // A text cell leaves group and instance at 0, and any other cell leaves the text empty. The
    // font id and the style numbers are filled only for a styled cell.
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 flags = 0;
    std::string text;
    Uint32 fontId = 0;
    Uint32 style[kGridStyleNumbers] = {};
};

// A column or row record's three numbers as read.
struct KWWinGridBandRecord
{
    // For a column: its index, a number that is kept but not applied, and the width. For a row:
    // the first row, the last row and the height.
    Sint32 numbers[3] = {};
};

// Keeps a table on the window inside an object variant; the table goes with the holder's last
// reference.
template <class tRecord>
class KWWinGridTableHolder final : public cKWRefCountOf<cIKWUnknown>
{
public:
    KWWinGridTableHolder() { mbHeap = true; }

    // Answers to the base interface only; the table is reached by a cast in _KeptGridTable
    // instead. On success the caller owns the added reference, and on refusal the out pointer is
    // not touched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }

    KWWinGridSparseTable<tRecord>& table() { return *mpTable; }

private:
    std::unique_ptr<KWWinGridSparseTable<tRecord>> mpTable =
        std::make_unique<KWWinGridSparseTable<tRecord>>();
};

// A new table on the window under the key, replacing the one an earlier reading left there.
template <class tRecord>
cKWRefPtr<KWWinGridTableHolder<tRecord>> _NewGridTable(cIKWWin* window, Uint32 key)
{
    // The holder is attached while its table is still empty. The caller fills it through the
    // returned reference, and the records are then on the window without a second call.
    cKWRefPtr<KWWinGridTableHolder<tRecord>> holder(new KWWinGridTableHolder<tRecord>());
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetUnknown(holder.get());
    window->SetAttachedObject(key, value.get());
    return holder;
}

template <class tRecord>
cKWRefPtr<KWWinGridTableHolder<tRecord>> _KeptGridTable(cIKWWin* window, Uint32 key)
{
    const cKWRefPtr<cKWVariant> value = GetKeptValue(window, key);
    // Nothing under the key, or a value of another type, gives an empty reference, and so does an
    // object of another class through the dynamic_cast. Callers must test the result before they
    // use the table.
    if (!value || value->GetType() != cKWVariant::kTypeObject)
        return {};
    return cKWRefPtr<KWWinGridTableHolder<tRecord>>(
        dynamic_cast<KWWinGridTableHolder<tRecord>*>(value->GetUnknown()));
}

void _ApplyGridCellContent(cIKWWinGrid* grid, Sint32 column, Sint32 row,
                           const KWWinGridCellRecord& record)
{
    const bool editable = (record.flags & kGridCellEditable) != 0;
    // Only one kind of content is applied, with text before image and image before text resource:
    // flags 0x42000 hold both text and image and set the text. With none of the three the cell's
    // content is left alone.
    if (record.flags & kGridCellText)
    {
        grid->SetCellText(column, row, record.text.c_str(), Sint32(record.text.size()), 1,
                          editable);
    }
    else if (record.flags & kGridCellImage)
    {
        cKWRefPtr<cIKWBitmap> image;
        // Attach takes over the reference the loader returns, so no further one is added here.
        image.Attach(LoadLayoutImage(record.group, record.instance));
        if (image)
            grid->SetCellImage(column, row, image.get(), 1);
    }
    else if (record.flags & kGridCellTextResource)
    {
        cPXString text;
        if (LoadLayoutText(record.group, record.instance, text))
            grid->SetCellText(column, row, text.ToChar(), Sint32(text.Strlen()), 1, editable);
    }
}

// The style fields start at next: the font name, then the five numbers.
void _ApplyGridCellStyle(cIKWWinGrid* grid, Sint32 column, Sint32 row, const cPXString* next,
                         KWWinGridCellRecord& record)
{
    // Reads six fields from next on, so the array must reach that far. The caller starts at field
    // 4 or 5, which ends at 9 or 10, within the 11 it has.
    record.fontId = KWLayoutFontIdForName(next[0].ToChar());
    // The record keeps all 32 bits of each number although the grid gets some of them as single
    // bytes below, so that the writer can give back what was read.
    for (Uint32 i = 0; i < kGridStyleNumbers; ++i)
        record.style[i] = PXStrToUint32(next[1 + i].ToChar());
    KWWinGridStyle style;
    // Id 0 sets no font, and the style keeps the one it was made with.
    if (record.fontId != 0)
        style.font = KWLayoutFontForId(record.fontId);
    style.colors[0] = record.style[0];
    if (record.flags & kGridCellStyleFlagsOn)
        style.styleFlags = 1;
    style.hAlign = Uint8(record.style[1]);
    style.vAlign = Uint8(record.style[2]);
    style.auxByte = Uint8(record.style[3]);
    style.auxColor = record.style[4];
    grid->SetCellStyle(column, row, style);
}

void _ReadGridCells(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes)
{
    cKWRefPtr<KWWinGridTableHolder<KWWinGridCellRecord>> cells;
    KWWinForEachStringAttr(
        attributes, kKWWinAttrGridCell,
        [&](const cPXString& value)
        {
            cPXString fields[kGridCellMaxFields];
            // Goes in as the room in the array and comes back as the number of fields found, so it
            // has to be set anew for each record.
            Uint32 count = kGridCellMaxFields;
            PXSplitQuotedFields(value.ToChar(), value.Strlen(), ',', fields, count);
            // "2,5,00040000,Total" is just long enough: text "Total" at column 2, row 5, without
            // style. Anything shorter is neither applied nor kept.
            if (count < kGridCellMinFields)
                return;
            const Sint32 column = Sint32(PXStrToUint32(fields[0].ToChar()));
            const Sint32 row = Sint32(PXStrToUint32(fields[1].ToChar()));
            KWWinGridCellRecord record;
            // The flags are hexadecimal without a prefix, as the writer prints them: "00041000" is
            // a styled text cell.
            record.flags = PXHexToUint32(fields[2].ToChar());
            const bool isText = (record.flags & kGridCellText) != 0;
            if (isText)
            {
                record.text = fields[3].ToChar();
            }
            else
            {
                cPXString key;
                // The two halves of the key are joined again so that one scan reads both; a number
                // that cannot be read stays 0.
                key.Sprintf("%s,%s", fields[3].ToChar(), fields[4].ToChar());
                KWScanText(key.ToChar(), "%x,%x", {&record.group, &record.instance});
            }
            if (!cells)
                cells = _NewGridTable<KWWinGridCellRecord>(window, kGridCellTableKey);
            _ApplyGridCellContent(grid, column, row, record);
            // Text fills one field and a key two, so the style starts at field 4 or at field 5.
            if (record.flags & kGridCellStyled)
                _ApplyGridCellStyle(grid, column, row, &fields[isText ? 4 : 5], record);
            // Has to come after the style, because _ApplyGridCellStyle fills in the record's font
            // id and numbers. Stored earlier, the copy would lack them and the writer would lose
            // the style.
            cells->table().Set(column, row, record);
        });
}

// Columns give one column its width; rows give a run of rows from the first to the last their
// height.
void _ReadGridBands(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes, bool rows)
{
    cKWRefPtr<KWWinGridTableHolder<KWWinGridBandRecord>> bands;
    KWWinForEachStringAttr(
        attributes, rows ? kKWWinAttrGridRow : kKWWinAttrGridColumn,
        [&](const cPXString& value)
        {
            KWWinGridBandRecord record;
            Sint32* n = record.numbers;
            // A record with fewer than three numbers is skipped before a table is made for it.
            if (KWScanText(value.ToChar(), "%d,%d,%d", {&n[0], &n[1], &n[2]}) != 3)
                return;
            if (!bands)
                bands = _NewGridTable<KWWinGridBandRecord>(window, rows ? kGridRowTableKey
                                                                        : kGridColumnTableKey);
            if (!rows)
            {
                // Columns are filed under their index in row 0, rows under their first row in
                // column 0. "3,3,80" gives column 3 a width of 80.
                bands->table().Set(n[0], 0, record);
                grid->SetColWidth(n[0], 1, n[2]);
                return;
            }
            // "4,6,18" covers 6 - 4 + 1 = 3 rows, so rows 4, 5 and 6 get a height of 18. The
            // record is filed before the count is checked and is written back even if no height is
            // set.
            bands->table().Set(0, n[0], record);
            // Far-apart rows make a count that 32 bits cannot hold: such a run sets no height.
            const Sint64 count = Sint64(n[1]) - Sint64(n[0]) + 1;
            if (count >= std::numeric_limits<Sint32>::min() &&
                count <= std::numeric_limits<Sint32>::max())
                grid->SetRowHeight(n[0], Sint32(count), n[2]);
        });
}

// Mirrors the field order of _ReadGridCells; a change to one needs the same change in the other.
cPXString _GridCellText(Sint32 column, Sint32 row, const KWWinGridCellRecord& record)
{
    cPXString part;
    if (record.flags & kGridCellText)
        part = record.text;
    else
        part.Sprintf("%08x,%08x", record.group, record.instance);
    cPXString text;
    // Without the styled flag the record ends after its content, with four fields for text or five
    // for a key, both enough for the reader.
    if (!(record.flags & kGridCellStyled))
    {
        text.Sprintf("%d,%d,%08x,%s", column, row, record.flags, part.ToChar());
        return text;
    }
    // An id without a name gives null, and "NONAME" then holds the font's place so that the five
    // numbers stay in their fields.
    const cIKWString* font = KWLayoutFontNameForId(record.fontId);
    // The reader takes digits without "0x" as decimal, so the style numbers carry it.
    const Uint32* s = record.style;
    text.Sprintf("%d,%d,%08x,%s,%s,0x%08x,0x%08x,0x%08x,0x%08x,0x%08x", column, row, record.flags,
                 part.ToChar(), font ? font->ToChar() : "NONAME", s[0], s[1], s[2], s[3], s[4]);
    return text;
}

void _WriteGridBands(cIKWWin* window, Uint32 key, const char* name, cPXString& out)
{
    const auto bands = _KeptGridTable<KWWinGridBandRecord>(window, key);
    if (!bands)
        return;
    // The table's own row and column are not written: the record's first number already holds the
    // index it was filed under.
    for (const auto& [row, columns] : bands->table().GetRows())
    {
        for (const auto& [column, record] : columns)
        {
            cPXString text;
            text.Sprintf("%d,%d,%d ", record.numbers[0], record.numbers[1], record.numbers[2]);
            WriteAttrString(out, name, text.ToChar());
        }
    }
}

} // namespace

void ReadKWWinGridRecords(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes)
{
    _ReadGridCells(window, grid, attributes);
    _ReadGridBands(window, grid, attributes, false);
    _ReadGridBands(window, grid, attributes, true);
}

// Writes cells, columns and rows in the same order as they are read.
void WriteKWWinGridRecords(cIKWWin* window, cPXString& out)
{
    if (const auto cells = _KeptGridTable<KWWinGridCellRecord>(window, kGridCellTableKey))
    {
        for (const auto& [row, columns] : cells->table().GetRows())
        {
            for (const auto& [column, record] : columns)
                WriteAttrString(out, "wingridcell", _GridCellText(column, row, record).ToChar());
        }
    }
    _WriteGridBands(window, kGridColumnTableKey, "wingridcol", out);
    _WriteGridBands(window, kGridRowTableKey, "wingridrow", out);
}
