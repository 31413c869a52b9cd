#pragma once

#include "ui/controls/grid/KWWinGridCell.h"
#include "ui/controls/grid/KWWinGridLine.h"
#include "ui/controls/grid/KWWinGridSparseTable.h"
#include "ui/controls/grid/KWWinGridStyle.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <map>
#include <set>
#include <vector>

class cIKWWinScrollbar;

// The window part of the grid. Its SetArea answers nothing, the grid's answers whether the grid
// took the new area, so both hand the call to one operation of the grid.
class KWWinGridWindowPart : public KWWin
{
public:
    using KWWin::KWWin;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
    {
        SetGridArea(left, top, right, bottom);
    }
    virtual bool SetGridArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;

protected:
    ~KWWinGridWindowPart() override = default;
};

class KWWinGridInterfacePart : public cIKWWinGrid
{
public:
    bool SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
    {
        return SetGridArea(left, top, right, bottom);
    }
    virtual bool SetGridArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;

protected:
    virtual ~KWWinGridInterfacePart() = default;
};

// The toolkit's table: a window showing a sparse table of cells addressed by column and row,
// with optional headers, grid lines and outlines, a selection under a rule, scrolling by whole
// columns and rows with its own scroll bars, sorting and searching. It reports presses, keys,
// hovering and selection changes to its notify target, and as a drop-down menu it holds the
// mouse capture and reports the released cell.
class KWWinGrid : public KWWinGridWindowPart, public KWWinGridInterfacePart
{
public:
    // As its grid interface, with the default flags.
    static cIKWUnknown* Create();
    explicit KWWinGrid(Uint32 flags = kKWWinGridFlagsDefault);
    // Under the given manager (none: the window is not registered).
    KWWinGrid(cIKWWinMgr* manager, cKWKeyboardState* context, Uint32 flags);

    // The grid, and the window part for 1, kKWWinIID and 0xe98b2f57.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;
    bool SetGridArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    // Called on the grid itself, SetArea answers as the grid's.
    using KWWinGridInterfacePart::SetArea;

    // Window overrides.
    bool DoWinMsg(const KWWinMsg& msg) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    bool OnDraw() override;
    void SetFillColorNative(Uint32 pixel) override;
    bool OnChar(Uint8) override { return false; }
    bool OnKeyDown(Uint32 key, Uint32 modifiers) override;
    bool OnKeyUp(Uint32 key, Uint32 modifiers) override;
    bool OnFocusGained(cIKWWin* previous) override;
    bool OnFocusLost(cIKWWin* next) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 modifiers) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 modifiers, Sint32 delta) override;

    // The grid interface.
    cIKWWin* GetWin() override { return this; }
    bool UpdateLayout() override;
    bool GetGridRect(KWRect& out) override;
    bool GetDataRect(KWRect& out) override;
    Uint32 SetFlags(Uint32 mask) override;
    Uint32 SetFlagsWord(Uint32 flags) override;
    Uint32 ClearFlags(Uint32 mask) override;
    bool TestFlags(Uint32 mask) override { return (mGridFlags & mask) != 0; }
    Uint32 GetFlags() override { return mGridFlags; }
    void SetFont(cIKWFont* font) override;
    cIKWFont* GetFont() override { return mCellStyle.font; }
    bool SetColor(Uint32 color, Uint32 slot) override;
    bool GetColor(Uint32& color, Uint32 slot) override;
    bool SetColColor(Uint32 color, Uint32 slot, Sint32 firstCol, Sint32 count) override;
    bool SetRowColor(Uint32 color, Uint32 slot, Sint32 firstRow, Sint32 count) override;
    bool SetTextWrapping(bool on) override;
    bool GetTextWrapping() override { return TestFlags(kKWWinGridFlagCellWrap); }
    bool GetGutters(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) override;
    bool SetGutters(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool GetCellInset(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) override;
    bool SetCellInset(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetOutline(bool on, Uint32 color) override;
    Uint32 GetOutlineColor() override { return mOutlineColor; }
    Sint32 LockLayout(bool lock) override;
    bool ConfigureAsList(Sint32 columns, Sint32 maxSelection, bool allowNoSelection) override;
    bool ScrollRows(Sint32 delta) override;
    bool ScrollCols(Sint32 delta) override;
    bool ScrollRowSteps(Sint32 steps) override;
    bool ScrollColSteps(Sint32 steps) override;
    bool SetLeftCol(Sint32 col) override;
    bool SetTopRow(Sint32 row) override;
    bool ScrollTo(Sint32 col, Sint32 row) override;
    bool GetSelectionRule(Uint32& rule, Sint32& maximum) override;
    bool SetSelectionRule(Uint32 rule, Sint32 maximum) override;
    Uint32 GetSelectionCount() override { return Uint32(mSelection.size()); }
    bool GetSelection(KWPoint* cells, Uint32& count) override;
    bool GetFirstSelected(Sint32& col, Sint32& row) override;
    bool SelectOnly(Sint32 col, Sint32 row) override;
    bool SetCellSelected(Sint32 col, Sint32 row, bool select) override;
    bool IsSelected(Sint32 col, Sint32 row) override;
    bool ClearSelection() override;
    bool SetFixedCounts(bool fixedCols, bool fixedRows) override;
    bool SetColRowCount(Sint32 cols, Sint32 rows) override;
    bool GetColRowCount(Sint32& cols, Sint32& rows) override;
    bool GetUsedExtent(KWRect& out) override;
    bool GetVisibleRange(KWRect& out) override;
    bool IsColValid(Sint32 col) override;
    bool IsRowValid(Sint32 row) override;
    bool IsCellValid(Sint32 col, Sint32 row) override { return IsColValid(col) && IsRowValid(row); }
    bool GetLastSetCell(Sint32& col, Sint32& row) override;
    bool SetBackColor(Uint32 pixel) override;
    bool SetBackgroundImage(cIKWBitmap* image) override;
    bool SetGridColors(Uint32 colPixel, Uint32 rowPixel) override;
    bool GetGridColors(Uint32& col, Uint32& row) override;
    bool SetTextAlign(Uint32 value) override;
    bool SetColAlign(Sint32 firstCol, Sint32 count, Uint8 hAlign) override;
    bool SetRowAlign(Sint32 firstRow, Sint32 count, Uint8 hAlign) override;
    Uint32 GetTextAlign() override { return mTextAlign; }
    Sint32 SetDefaultColWidth(Sint32 width) override { return mDefaultColWidth = width; }
    bool SetColWidth(Sint32 firstCol, Sint32 count, Sint32 width) override;
    Sint32 SetDefaultRowHeight(Sint32 height) override { return mDefaultRowHeight = height; }
    bool SetRowHeight(Sint32 firstRow, Sint32 count, Sint32 height) override;
    Sint32 GetDefaultColWidth() override { return mDefaultColWidth; }
    Sint32 GetDefaultRowHeight() override { return mDefaultRowHeight; }
    Sint32 GetColsWidth(Sint32 firstCol, Sint32 count) override;
    Sint32 GetRowsHeight(Sint32 firstRow, Sint32 count) override;
    bool GetColHeaderRect(Sint32 col, KWRect& out) override;
    bool GetRowHeaderRect(Sint32 row, KWRect& out) override;
    bool EnableHeaders(bool colHeader, bool rowHeader) override;
    bool GetHeaderSizes(Sint32& colHeaderHeight, Sint32& rowHeaderWidth) override;
    bool SetHeaderSizes(Sint32 colHeaderHeight, Sint32 rowHeaderWidth) override;
    bool SetHeaderStyle(const KWWinGridStyle& style) override;
    bool GetColTitle(Sint32 col, cIKWString& out) override;
    bool SetColTitle(Sint32 col, const cIKWString& title) override;
    bool GetRowTitle(Sint32 row, cIKWString& out) override;
    bool SetRowTitle(Sint32 row, const cIKWString& title) override;
    bool ClearRowTitles() override;
    bool ClearColTitles() override;
    bool GetCellStyle(Sint32 col, Sint32 row, KWWinGridStyle& out) override;
    bool SetCellStyle(Sint32 col, Sint32 row, const KWWinGridStyle& style) override;
    bool ClearCellStyle(Sint32 col, Sint32 row) override;
    bool GetColStyle(Sint32 col, KWWinGridLine*& out) override;
    bool GetRowStyle(Sint32 row, KWWinGridLine*& out) override;
    bool GetColOrRowStyle(Sint32 col, Sint32 row, KWWinGridLine*& out) override;
    bool SetCellFont(Sint32 col, Sint32 row, cIKWFont* font) override;
    bool SetCellColor(Sint32 col, Sint32 row, Uint32 slot, Uint32 color) override;
    bool SetCellStyleFlags(Sint32 col, Sint32 row, Uint8 value) override;
    bool SetCellAlign(Sint32 col, Sint32 row, Uint8 hAlign, Uint8 vAlign) override;
    bool SetCellAux(Sint32 col, Sint32 row, Uint8 auxByte, Uint32 auxColor) override;
    bool GetCellKind(Sint32 col, Sint32 row, Uint32& kind) override;
    bool ClearCell(Sint32 col, Sint32 row) override;
    bool ClearRange(Sint32 col, Sint32 row, Sint32 cols, Sint32 rows) override;
    bool ClearAll() override;
    bool Reserved(Sint32, Sint32, Sint32, Sint32) override { return false; }
    bool DeleteCols(Sint32 firstCol, Sint32 count, Uint32 shiftMode) override;
    bool DeleteRows(Sint32 firstRow, Sint32 count, Uint32 shiftMode) override;
    bool MoveCols(Sint32 fromCol, Sint32 toCol, Sint32 count, bool move) override;
    bool MoveRows(Sint32 fromRow, Sint32 toRow, Sint32 count, bool move) override;
    bool IsCellInView(Sint32 col, Sint32 row) override;
    bool EnsureCellVisible(Sint32 col, Sint32 row) override;
    bool GetCellRect(Sint32 col, Sint32 row, KWRect& out) override;
    bool GetTopLeft(Sint32& col, Sint32& row) override;
    bool SetTopLeft(Sint32 col, Sint32 row) override;
    bool GetVisibleCounts(float& cols, float& rows) override;
    bool HitTest(Sint32 x, Sint32 y, Uint32& part, KWPoint& cell) override;
    bool GetCellText(Sint32 col, Sint32 row, cIKWString& out) override;
    bool SetCellText(Sint32 col, Sint32 row, const char* text, Sint32 length, Uint32 shiftMode,
                     bool asEditor) override;
    bool GetCellImage(Sint32 col, Sint32 row, cIKWBitmap*& out) override;
    bool SetCellImage(Sint32 col, Sint32 row, cIKWBitmap* image, Uint32 shiftMode) override;
    bool GetCellWindow(Sint32 col, Sint32 row, cIKWWin*& out) override;
    bool SetCellWindow(Sint32 col, Sint32 row, cIKWWin* window, bool fitWidth, bool fitHeight,
                       Uint32 shiftMode) override;
    bool FindCellWindow(cIKWWin* window, Uint32 id, Sint32* col, Sint32* row) override;
    void FitColsToWindows(Sint32 firstCol, Sint32 count) override;
    bool SetCellData(Sint32 col, Sint32 row, Uint32 value) override;
    Uint32 GetCellData(Sint32 col, Sint32 row) override;
    bool SetColData(Sint32 col, Uint32 value) override;
    Uint32 GetColData(Sint32 col) override;
    bool SetRowData(Sint32 row, Uint32 value) override;
    Uint32 GetRowData(Sint32 row) override;
    bool SetGridData(Uint32 value) override;
    Uint32 GetGridData() override { return Uint32(mGridData); }
    bool QueryCellDataObject(Sint32 col, Sint32 row, Uint32 iid, void** out) override;
    bool SetCellDataObject(Sint32 col, Sint32 row, cIKWUnknown* object) override;
    bool QueryGridDataObject(Uint32 iid, void** out) override;
    bool SetGridDataObject(cIKWUnknown* object) override;
    void SortRows(Sint32 col, bool ascending, bool allCols, KWWinGridCompare compare) override;
    void SortCols(Sint32 row, bool ascending, bool allRows, KWWinGridCompare compare) override;
    bool FindText(const char* text, Sint32 length, Sint32 firstCol, Sint32 cols, Sint32 firstRow,
                  Sint32 rows, Sint32& col, Sint32& row, bool wholeCell) override;
    bool SetDrawHandler(cIKWWin* handler) override;
    bool GetDrawTarget(cIKWBitmap*& surface, KWRect& rect) override;
    bool SetVScrollImage(cIKWBitmap* image) override;
    bool SetHScrollImage(cIKWBitmap* image) override;
    bool SetSound(Uint32 index, Uint32 soundId) override;
    bool EnableDropDown() override;

    // The grid's own operations after its interface.
    virtual bool GetCellMap(KWWinGridCellMap*& out);
    virtual bool PlaySound(Uint32 index);

    // Works out the sizes, what fits and which scroll bars are needed.
    void RecalcLayout();
    // Moves one cell, or copies it when move is false.
    bool MoveCell(Sint32 fromCol, Sint32 fromRow, Sint32 toCol, Sint32 toRow, bool move);
    // Makes room for n cells at the position (n > 0) or closes a gap of -n.
    bool ShiftCells(Sint32 col, Sint32 row, Sint32 n, Uint32 shiftMode);
    // The default text comparison: letter case folded by the current locale.
    static Sint32 CompareCellTexts(const KWWinGridCell* a, const KWWinGridCell* b);

protected:
    ~KWWinGrid() override;

    void PaintCellBackground(const KWWinGridDrawInfo& info);
    void PlaceCellText(const KWWinGridDrawInfo& info, KWRect& box, Uint32& align, Uint32& textColor,
                       Uint32& backColor);
    void DrawCell(const KWWinGridDrawInfo& info);

private:
    struct sEmbedded
    {
        cIKWWin* window;
        mutable Sint32 col;
        mutable Sint32 row;
        bool operator<(const sEmbedded& other) const { return window < other.window; }
    };

    void _Invalidate();
    Sint32 _ColWidth(Sint32 col);
    Sint32 _RowHeight(Sint32 row);
    Sint32 _ContentHeight(const KWWinGridCell* cell, Sint32 col);
    // Sums of sizes from first for count lines, in 64 bits: the lines with a record or cells,
    // and the rest at the default size.
    Sint64 _SumColWidths(Sint64 first, Sint64 count);
    Sint64 _SumRowHeights(Sint64 first, Sint64 count);
    // The offset of the row below the top row and its height from the kept tops; false for a
    // row above the top row or too far below it, which is summed instead.
    bool _FindRowTop(Sint32 row, Sint64& below, Sint64& height);
    Sint32 _FindLineAt(Sint64 offset, Sint64 first, Sint64 end, bool rows);
    Sint64 _NextUsedLine(Sint64 index, bool rows);
    Sint64 _NextDrawnLine(Sint64 index, Sint64 end, bool rows);
    KWWinGridLine& _ColLine(Sint32 col);
    KWWinGridLine& _RowLine(Sint32 row);
    void _ClearColAuto(Sint32 col);
    void _ClearRowAuto(Sint32 row);
    // The column and row limits as used by the layout walk.
    Sint64 _ColLimit();
    Sint64 _RowLimit();
    bool _ColsUnboundedPastLast();
    bool _RowsUnboundedPastLast();
    void _CreateScrollbars(bool vertical, bool horizontal);
    void _RemoveScrollbars(bool vertical, bool horizontal);
    void _UpdateScrollbars();
    void _PositionScrollbars();
    void _PlaceEmbeddedWindows();
    void _PlaceEmbeddedWindow(const sEmbedded& entry);
    // The record at the cell, made when missing; a style too when asked.
    KWWinGridCell* _MakeCell(Sint32 col, Sint32 row, bool withStyle);
    // Releases the record's content, style and data word; frees the record when asked.
    void _DeleteRecord(KWWinGridCell* cell, bool free);
    void _ResolvePosition(Sint32& col, Sint32& row);
    bool _StoreCell(Sint32 col, Sint32 row, KWWinGridCell* cell);
    bool _SetRun(Sint32 first, Sint32 count, bool columns, void (*apply)(KWWinGridLine&, Uint32),
                 Uint32 value);
    bool _IsMatch(const KWPoint& entry, Sint32 col, Sint32 row) const;
    bool _Notify(Uint32 code, std::uintptr_t datum);
    bool _SendDraw(Uint32 type, const KWWinGridDrawInfo& info);
    void _ArrowKey(Uint32 key, Uint32 modifiers);
    // Drop-down mode: hands a mouse record to a scroll bar under the point; false when none.
    bool _DropToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 modifiers, bool& result);
    void _DrawGridLines(const KWRect& data, Sint32 endCol, Sint32 endRow);
    void _DrawHeaders(bool columns);
    void _SortLines(Sint32 line, bool ascending, bool all, KWWinGridCompare compare, bool rows);
    void _MoveLines(Sint32 from, Sint32 to, Sint32 count, bool move, bool rows);
    void _DeleteLines(Sint32 first, Sint32 count, Uint32 shiftMode, bool rows);
    void _MoveEntry(Sint32 col, Sint32 row, Sint64 toCol, Sint64 toRow);
    void _DropEntry(Sint32 col, Sint32 row);
    void _ShiftAlong(Sint32 col, Sint32 row, Sint32 n, bool rows, bool forward);
    KWRect _ToSurface(const KWRect& r) const;

    Uint32 mGridFlags;
    Uint32 mLanguageValue = 0;
    Uint8 mLayoutDirty = 1;
    Sint32 mLayoutLock = 0;
    Uint8 mInvalidatePending = 0;
    KWRect mGutters{5, 5, 5, 5};
    KWRect mCellInset{1, 1, 1, 1};
    Sint32 mColHeaderHeight = 20;
    Sint32 mRowHeaderWidth = 80;
    KWPoint mGridSize{1, 1};
    KWPoint mDataSize{1, 1};
    Sint32 mLeftCol = 0;
    Sint32 mTopRow = 0;
    float mVisibleCols = 1.0f;
    float mVisibleRows = 1.0f;
    Sint32 mColCount = -1;
    Sint32 mRowCount = -1;
    Sint32 mDefaultColWidth = 100;
    Sint32 mDefaultRowHeight = 20;
    Uint32 mOutlineColor = 0;
    Uint32 mColGridColor = 0;
    Uint32 mRowGridColor = 0;
    Sint32 mColGridWidth = 1;
    Sint32 mRowGridWidth = 1;
    KWPoint mLastSetCell{-1, -1};
    // Set by _ResolvePosition when a next-free position would pass the last index.
    bool mResolvedPastEnd = false;
    cKWRefPtr<cIKWBitmap> mBackgroundImage;
    cKWRefPtr<cIKWWin> mDrawHandler;
    cPXTimer mClickTimer{cPXTimer::kMilliseconds};
    Uint32 mDataMode = 0;
    Uint32 mSelRule = 1;
    Sint32 mMaxSelCount = 0x7fffffff;
    std::vector<KWPoint> mSelection;
    Uint32 mTextAlign = 2;
    KWWinGridSparseTable<KWWinGridLine> mColLines;
    KWWinGridSparseTable<KWWinGridLine> mRowLines;
    KWWinGridCellMap mCells;
    KWWinGridStyle mCellStyle;
    std::set<sEmbedded> mCellWindows;
    KWWinGridHit mPressed;
    KWWinGridHit mHover;
    std::map<Sint32, Uint32> mRowData;
    std::map<Sint32, Uint32> mColData;
    std::uintptr_t mGridData = 0;
    bool mGridDataObject = false;
    cKWRefPtr<cIKWWinScrollbar> mVScroll;
    cKWRefPtr<cIKWWinScrollbar> mHScroll;
    cKWRefPtr<cIKWBitmap> mVScrollImage;
    cKWRefPtr<cIKWBitmap> mHScrollImage;
    Uint32 mSounds[3] = {};
    std::map<Sint32, cPXString> mColTitles;
    std::map<Sint32, cPXString> mRowTitles;
    KWWinGridStyle mHeaderStyle;
    // The tops of the rows from the top row down, as GetCellRect sums them: a frame asks for
    // every visible cell, and summing each from the top row would cost the square of the rows.
    // They hold while the lines, the cells, the default height and the top row stay as they were.
    static constexpr Sint64 kRowTopsKept = 4096;
    struct sRowTops
    {
        Uint64 lineChanges = 0;
        Uint64 cellChanges = 0;
        Sint32 topRow = 0;
        Sint32 defaultHeight = 0;
        std::vector<Sint64> tops;
    };
    sRowTops mRowTops;
};
