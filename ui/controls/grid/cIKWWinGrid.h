#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKW2DDrawContext;
class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;
struct KWWinGridCell;
struct KWWinGridLine;
struct KWWinGridStyle;
template <class tRecord>
class KWWinGridSparseTable;

constexpr Uint32 kKWWinGridCID = 0xdaa6b9bf;
constexpr Uint32 kKWWinGridIID = 0xdaa6b9be;

// Grid flags, named as the layout scripts name them.
constexpr Uint32 kKWWinGridFlagEdit = 0x1;
constexpr Uint32 kKWWinGridFlagHScroll = 0x2;
constexpr Uint32 kKWWinGridFlagVScroll = 0x4;
constexpr Uint32 kKWWinGridFlagColHeading = 0x8;
constexpr Uint32 kKWWinGridFlagRowHeading = 0x10;
constexpr Uint32 kKWWinGridFlagColGrid = 0x20;
constexpr Uint32 kKWWinGridFlagRowGrid = 0x40;
constexpr Uint32 kKWWinGridFlagInsertMode = 0x80;
constexpr Uint32 kKWWinGridFlagOpaque = 0x100;
constexpr Uint32 kKWWinGridFlagOutline = 0x200;
constexpr Uint32 kKWWinGridFlagGridOutline = 0x400;
constexpr Uint32 kKWWinGridFlagCellWrap = 0x800;
constexpr Uint32 kKWWinGridFlagAllowNoSel = 0x1000;
constexpr Uint32 kKWWinGridFlagFixColCount = 0x2000;
constexpr Uint32 kKWWinGridFlagFixRowCount = 0x4000;
constexpr Uint32 kKWWinGridFlagPastLastCol = 0x8000;
constexpr Uint32 kKWWinGridFlagPastLastRow = 0x10000;
constexpr Uint32 kKWWinGridFlagCellOverlap = 0x20000;
constexpr Uint32 kKWWinGridFlagDropDown = 0x40000;
constexpr Uint32 kKWWinGridFlagHighlightData = 0x80000;
// Headers without a title show "Column #%d" and "Row #%d".
constexpr Uint32 kKWWinGridFlagNumberedHeaders = 0x100000;
// What the class factory makes every grid with.
constexpr Uint32 kKWWinGridFlagsDefault = 0x19bff;

// Where a point lies, as HitTest answers.
constexpr Uint32 kKWWinGridPartNone = 0;
constexpr Uint32 kKWWinGridPartOutside = 1;
constexpr Uint32 kKWWinGridPartRowHeader = 2;
constexpr Uint32 kKWWinGridPartColHeader = 3;
constexpr Uint32 kKWWinGridPartCorner = 4;
constexpr Uint32 kKWWinGridPartCell = 5;

// Notifications to the notify target: word1 the grid's interface, word2 the datum.
constexpr Uint32 kKWWinGridNotifySelChange = 0x9a1552d2;
constexpr Uint32 kKWWinGridNotifyClick = 0x9a1552d3;
constexpr Uint32 kKWWinGridNotifyDoubleClick = 0x9a1552d4;
constexpr Uint32 kKWWinGridNotifyKey = 0x9a1552d5;
constexpr Uint32 kKWWinGridNotifyHover = 0x9a1552d6;
constexpr Uint32 kKWWinGridNotifyDropDownCancel = 0x9a1552d7;

// Custom-draw messages to the draw handler: word1 the grid, word2 the KWWinGridDrawInfo. An
// answer of false means the handler drew and the grid's own drawing is skipped.
constexpr Uint32 kKWWinGridDrawColLine = 0xfa785cb0;
constexpr Uint32 kKWWinGridDrawRowLine = 0xfa785cb1;
constexpr Uint32 kKWWinGridDrawCell = 0xfa785cb2;

// The ids of the grid's scroll bars.
constexpr Uint32 kKWWinGridVScrollID = 0x1a7c4511;
constexpr Uint32 kKWWinGridHScrollID = 0x1a7c4510;

// The datum of the click, double-click and hover notifications.
struct KWWinGridHit
{
    Uint32 part = kKWWinGridPartNone;
    Sint32 col = -1;
    Sint32 row = -1;
};

class cIKWWinGrid;

// What the painters and the draw handler receive; rectangles are on the draw surface.
struct KWWinGridDrawInfo
{
    cIKWWinGrid* grid = nullptr;
    Sint32 col = 0;
    Sint32 row = 0;
    const KWRect* rect = nullptr;
    const KWRect* clip = nullptr;
    const KWRect* area = nullptr;
    cIKWBitmap* surface = nullptr;
    cIKW2DDrawContext* context = nullptr;
    const KWWinGridStyle* style = nullptr;
    const KWWinGridCell* content = nullptr;
    Uint8 selected = 0;
    Uint8 enabled = 0;
};

using KWWinGridCellMap = KWWinGridSparseTable<KWWinGridCell*>;
// Negative when a comes before b.
using KWWinGridCompare = Sint32 (*)(const KWWinGridCell* a, const KWWinGridCell* b);

// The grid control's interface in its slot order. Colours are native pixel values of the grid's
// window unless said otherwise; cells are addressed by column and row; 0x7fffffff as a position
// of the content setters means the next free one. Windows, fonts and images answered carry no
// reference.
class cIKWWinGrid : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWWin* GetWin() = 0;
    virtual bool UpdateLayout() = 0;
    // False before Init, which still moves the window.
    virtual bool SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    virtual bool GetGridRect(KWRect& out) = 0;
    virtual bool GetDataRect(KWRect& out) = 0;

    // Sets the mask's bits only when none of them is set yet.
    virtual Uint32 SetFlags(Uint32 mask) = 0;
    virtual Uint32 SetFlagsWord(Uint32 flags) = 0;
    // Clears the mask's bits only when one of them is set.
    virtual Uint32 ClearFlags(Uint32 mask) = 0;
    // True when any bit of the mask is set; false for 0.
    virtual bool TestFlags(Uint32 mask) = 0;
    virtual Uint32 GetFlags() = 0;

    // The default cell style's font; the grid keeps a reference.
    virtual void SetFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetFont() = 0;
    // A colour slot of the default cell style, 0 the text colour; false from slot 6 on.
    virtual bool SetColor(Uint32 color, Uint32 slot) = 0;
    virtual bool GetColor(Uint32& color, Uint32 slot) = 0;
    virtual bool SetColColor(Uint32 color, Uint32 slot, Sint32 firstCol, Sint32 count) = 0;
    virtual bool SetRowColor(Uint32 color, Uint32 slot, Sint32 firstRow, Sint32 count) = 0;
    // Text wrapping is the flag kKWWinGridFlagCellWrap.
    virtual bool SetTextWrapping(bool on) = 0;
    virtual bool GetTextWrapping() = 0;
    virtual bool GetGutters(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) = 0;
    virtual bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    virtual bool GetCellInset(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) = 0;
    virtual bool SetCellInset(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Sets or clears kKWWinGridFlagOutline itself, past SetFlags and ClearFlags; answers the
    // colour.
    virtual Uint32 SetOutline(bool on, Uint32 color) = 0;
    virtual Uint32 GetOutlineColor() = 0;
    // Answers the new lock count; the layout is not worked out while it is above 0.
    virtual Sint32 LockLayout(bool lock) = 0;
    // A list of rows: the given columns, unbounded rows, one selection rule for rows.
    virtual bool ConfigureAsList(Sint32 columns, Sint32 maxSelection, bool allowNoSelection) = 0;
    virtual bool ScrollRows(Sint32 delta) = 0;
    virtual bool ScrollCols(Sint32 delta) = 0;
    // Four rows or columns a step.
    virtual bool ScrollRowSteps(Sint32 steps) = 0;
    virtual bool ScrollColSteps(Sint32 steps) = 0;
    virtual bool SetLeftCol(Sint32 col) = 0;
    virtual bool SetTopRow(Sint32 row) = 0;
    virtual bool ScrollTo(Sint32 col, Sint32 row) = 0;

    // Rule 0 selects columns, 1 rows, any other cells.
    virtual bool GetSelectionRule(Uint32& rule, Sint32& maximum) = 0;
    virtual bool SetSelectionRule(Uint32 rule, Sint32 maximum) = 0;
    virtual Uint32 GetSelectionCount() = 0;
    // Lowers count to the entries there are and copies that many when cells is not null.
    virtual bool GetSelection(KWPoint* cells, Uint32& count) = 0;
    virtual bool GetFirstSelected(Sint32& col, Sint32& row) = 0;
    virtual bool SelectOnly(Sint32 col, Sint32 row) = 0;
    // True when the selection changed.
    virtual bool SetCellSelected(Sint32 col, Sint32 row, bool select) = 0;
    virtual bool IsSelected(Sint32 col, Sint32 row) = 0;
    virtual bool ClearSelection() = 0;

    virtual bool SetFixedCounts(bool fixedCols, bool fixedRows) = 0;
    // -1 or 0 leaves the columns or rows unbounded.
    virtual bool SetColRowCount(Sint32 cols, Sint32 rows) = 0;
    virtual bool GetColRowCount(Sint32& cols, Sint32& rows) = 0;
    // False, and all 0, without cells.
    virtual bool GetUsedExtent(KWRect& out) = 0;
    virtual bool GetVisibleRange(KWRect& out) = 0;
    virtual bool IsColValid(Sint32 col) = 0;
    virtual bool IsRowValid(Sint32 row) = 0;
    virtual bool IsCellValid(Sint32 col, Sint32 row) = 0;
    virtual bool GetLastSetCell(Sint32& col, Sint32& row) = 0;

    virtual bool SetBackColor(Uint32 pixel) = 0;
    virtual bool SetBackgroundImage(cIKWBitmap* image) = 0;
    // The grid keeps the lines' colours as 0xffrrggbb.
    virtual bool SetGridColors(Uint32 colPixel, Uint32 rowPixel) = 0;
    virtual bool GetGridColors(Uint32& col, Uint32& row) = 0;
    // Kept for clients; the drawing aligns by the styles.
    virtual bool SetTextAlign(Uint32 value) = 0;
    virtual bool SetColAlign(Sint32 firstCol, Sint32 count, Uint8 hAlign) = 0;
    virtual bool SetRowAlign(Sint32 firstRow, Sint32 count, Uint8 hAlign) = 0;
    virtual Uint32 GetTextAlign() = 0;
    virtual Sint32 SetDefaultColWidth(Sint32 width) = 0;
    // Negative sizes become 0; sizes are kept in 16 bits.
    virtual bool SetColWidth(Sint32 firstCol, Sint32 count, Sint32 width) = 0;
    virtual Sint32 SetDefaultRowHeight(Sint32 height) = 0;
    virtual bool SetRowHeight(Sint32 firstRow, Sint32 count, Sint32 height) = 0;
    virtual Sint32 GetDefaultColWidth() = 0;
    virtual Sint32 GetDefaultRowHeight() = 0;
    virtual Sint32 GetColsWidth(Sint32 firstCol, Sint32 count) = 0;
    virtual Sint32 GetRowsHeight(Sint32 firstRow, Sint32 count) = 0;
    // -1 asks for the whole strip; false without the header.
    virtual bool GetColHeaderRect(Sint32 col, KWRect& out) = 0;
    virtual bool GetRowHeaderRect(Sint32 row, KWRect& out) = 0;
    // Sets or clears the heading flags; answers false.
    virtual bool EnableHeaders(bool colHeader, bool rowHeader) = 0;
    virtual bool GetHeaderSizes(Sint32& colHeaderHeight, Sint32& rowHeaderWidth) = 0;
    virtual bool SetHeaderSizes(Sint32 colHeaderHeight, Sint32 rowHeaderWidth) = 0;
    virtual bool SetHeaderStyle(const KWWinGridStyle& style) = 0;
    virtual bool GetColTitle(Sint32 col, cIKWString& out) = 0;
    virtual bool SetColTitle(Sint32 col, const cIKWString& title) = 0;
    virtual bool GetRowTitle(Sint32 row, cIKWString& out) = 0;
    virtual bool SetRowTitle(Sint32 row, const cIKWString& title) = 0;
    virtual bool ClearRowTitles() = 0;
    virtual bool ClearColTitles() = 0;

    // The effective style: the default, then the row's, the column's and the cell's own.
    virtual bool GetCellStyle(Sint32 col, Sint32 row, KWWinGridStyle& out) = 0;
    // Column -1 with row -1 replaces the default style, column -1 a row's, row -1 a column's.
    virtual bool SetCellStyle(Sint32 col, Sint32 row, const KWWinGridStyle& style) = 0;
    virtual bool ClearCellStyle(Sint32 col, Sint32 row) = 0;
    virtual bool GetColStyle(Sint32 col, KWWinGridLine*& out) = 0;
    virtual bool GetRowStyle(Sint32 row, KWWinGridLine*& out) = 0;
    virtual bool GetColOrRowStyle(Sint32 col, Sint32 row, KWWinGridLine*& out) = 0;
    virtual bool SetCellFont(Sint32 col, Sint32 row, cIKWFont* font) = 0;
    virtual bool SetCellColor(Sint32 col, Sint32 row, Uint32 slot, Uint32 color) = 0;
    virtual bool SetCellStyleFlags(Sint32 col, Sint32 row, Uint8 value) = 0;
    virtual bool SetCellAlign(Sint32 col, Sint32 row, Uint8 hAlign, Uint8 vAlign) = 0;
    virtual bool SetCellAux(Sint32 col, Sint32 row, Uint8 auxByte, Uint32 auxColor) = 0;
    virtual bool GetCellKind(Sint32 col, Sint32 row, Uint32& kind) = 0;
    virtual bool ClearCell(Sint32 col, Sint32 row) = 0;
    virtual bool ClearRange(Sint32 col, Sint32 row, Sint32 cols, Sint32 rows) = 0;
    virtual bool ClearAll() = 0;
    // Kept for the slot order; always false.
    virtual bool Reserved(Sint32 a, Sint32 b, Sint32 c, Sint32 d) = 0;
    // Shift modes: 1 none, 2 left, 3 up, 4 right, 5 down.
    virtual bool DeleteCols(Sint32 firstCol, Sint32 count, Uint32 shiftMode) = 0;
    virtual bool DeleteRows(Sint32 firstRow, Sint32 count, Uint32 shiftMode) = 0;
    // move false copies.
    virtual bool MoveCols(Sint32 fromCol, Sint32 toCol, Sint32 count, bool move) = 0;
    virtual bool MoveRows(Sint32 fromRow, Sint32 toRow, Sint32 count, bool move) = 0;
    virtual bool IsCellInView(Sint32 col, Sint32 row) = 0;
    virtual bool EnsureCellVisible(Sint32 col, Sint32 row) = 0;
    // Window-local.
    virtual bool GetCellRect(Sint32 col, Sint32 row, KWRect& out) = 0;
    virtual bool GetTopLeft(Sint32& col, Sint32& row) = 0;
    virtual bool SetTopLeft(Sint32 col, Sint32 row) = 0;
    virtual bool GetVisibleCounts(float& cols, float& rows) = 0;
    // A window-local point; part and cell are always written.
    virtual bool HitTest(Sint32 x, Sint32 y, Uint32& part, KWPoint& cell) = 0;

    virtual bool GetCellText(Sint32 col, Sint32 row, cIKWString& out) = 0;
    // A length of 0 or -1 measures the text; shift mode 0 counts as 1; asEditor puts the text
    // into an embedded text edit.
    virtual bool SetCellText(Sint32 col, Sint32 row, const char* text, Sint32 length,
                             Uint32 shiftMode, bool asEditor) = 0;
    virtual bool GetCellImage(Sint32 col, Sint32 row, cIKWBitmap*& out) = 0;
    virtual bool SetCellImage(Sint32 col, Sint32 row, cIKWBitmap* image, Uint32 shiftMode) = 0;
    virtual bool GetCellWindow(Sint32 col, Sint32 row, cIKWWin*& out) = 0;
    virtual bool SetCellWindow(Sint32 col, Sint32 row, cIKWWin* window, bool fitWidth,
                               bool fitHeight, Uint32 shiftMode) = 0;
    // A null window looks for the embedded window with the id.
    virtual bool FindCellWindow(cIKWWin* window, Uint32 id, Sint32* col, Sint32* row) = 0;
    virtual void FitColsToWindows(Sint32 firstCol, Sint32 count) = 0;
    virtual bool SetCellData(Sint32 col, Sint32 row, Uint32 value) = 0;
    virtual Uint32 GetCellData(Sint32 col, Sint32 row) = 0;
    virtual bool SetColData(Sint32 col, Uint32 value) = 0;
    virtual Uint32 GetColData(Sint32 col) = 0;
    virtual bool SetRowData(Sint32 row, Uint32 value) = 0;
    virtual Uint32 GetRowData(Sint32 row) = 0;
    virtual bool SetGridData(Uint32 value) = 0;
    virtual Uint32 GetGridData() = 0;
    virtual bool QueryCellDataObject(Sint32 col, Sint32 row, Uint32 iid, void** out) = 0;
    virtual bool SetCellDataObject(Sint32 col, Sint32 row, cIKWUnknown* object) = 0;
    virtual bool QueryGridDataObject(Uint32 iid, void** out) = 0;
    virtual bool SetGridDataObject(cIKWUnknown* object) = 0;
    // Stable; null compares texts with letter case folded.
    virtual void SortRows(Sint32 col, bool ascending, bool allCols, KWWinGridCompare compare) = 0;
    virtual void SortCols(Sint32 row, bool ascending, bool allRows, KWWinGridCompare compare) = 0;
    // A count of 0x7fffffff leaves the columns or rows unbounded.
    virtual bool FindText(const char* text, Sint32 length, Sint32 firstCol, Sint32 cols,
                          Sint32 firstRow, Sint32 rows, Sint32& col, Sint32& row,
                          bool wholeCell) = 0;
    // The handler is a window whose DoWinMsg receives the custom-draw messages.
    virtual bool SetDrawHandler(cIKWWin* handler) = 0;
    virtual bool GetDrawTarget(cIKWBitmap*& surface, KWRect& rect) = 0;
    virtual bool SetVScrollImage(cIKWBitmap* image) = 0;
    virtual bool SetHScrollImage(cIKWBitmap* image) = 0;
    // Index 2 plays when an arrow key cannot move.
    virtual bool SetSound(Uint32 index, Uint32 soundId) = 0;
    virtual bool EnableDropDown() = 0;
};
