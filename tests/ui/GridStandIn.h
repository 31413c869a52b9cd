#pragma once

// Defaults for stand-ins of the grid: every operation answers false, 0 or null and changes
// nothing, so that a stand-in writes only what its test looks at.
#include "ui/controls/grid/cIKWWinGrid.h"

class cTestGridDefaults : public cIKWWinGrid
{
public:
    bool Init() override { return false; }
    bool Shutdown() override { return false; }
    // Code under test that calls through the grid's window needs an override here, because the
    // default pointer is null and cannot be dereferenced.
    cIKWWin* GetWin() override { return nullptr; }
    bool UpdateLayout() override { return false; }
    bool SetArea(Sint32, Sint32, Sint32, Sint32) override { return false; }
    // The rectangle keeps what the caller put in it. A caller that ignores the answer therefore
    // works with its own old numbers, not with an empty area.
    bool GetGridRect(KWRect&) override { return false; }
    bool GetDataRect(KWRect&) override { return false; }
    // The flag methods agree with one another: 0 from the three that change flags, 0 from GetFlags
    // and false from TestFlags describe a grid with no flag set, even right after SetFlags.
    Uint32 SetFlags(Uint32) override { return 0; }
    Uint32 SetFlagsWord(Uint32) override { return 0; }
    Uint32 ClearFlags(Uint32) override { return 0; }
    bool TestFlags(Uint32) override { return false; }
    Uint32 GetFlags() override { return 0; }
    // The font is neither stored nor referenced, so GetFont goes on answering null and the
    // caller's reference count is unchanged.
    void SetFont(cIKWFont*) override {}
    cIKWFont* GetFont() override { return nullptr; }
    bool SetColor(Uint32, Uint32) override { return false; }
    bool GetColor(Uint32&, Uint32) override { return false; }
    bool SetColColor(Uint32, Uint32, Sint32, Sint32) override { return false; }
    bool SetRowColor(Uint32, Uint32, Sint32, Sint32) override { return false; }
    bool SetTextWrapping(bool) override { return false; }
    bool GetTextWrapping() override { return false; }
    bool GetGutters(Sint32&, Sint32&, Sint32&, Sint32&) override { return false; }
    bool SetGutters(Sint32, Sint32, Sint32, Sint32) override { return false; }
    bool GetCellInset(Sint32&, Sint32&, Sint32&, Sint32&) override { return false; }
    bool SetCellInset(Sint32, Sint32, Sint32, Sint32) override { return false; }
    Uint32 SetOutline(bool, Uint32) override { return 0; }
    Uint32 GetOutlineColor() override { return 0; }
    // Locking and unlocking both answer 0, so no nesting depth builds up. A test of balanced locks
    // must count in its own override.
    Sint32 LockLayout(bool) override { return 0; }
    bool ConfigureAsList(Sint32, Sint32, bool) override { return false; }
    bool ScrollRows(Sint32) override { return false; }
    bool ScrollCols(Sint32) override { return false; }
    bool ScrollRowSteps(Sint32) override { return false; }
    bool ScrollColSteps(Sint32) override { return false; }
    bool SetLeftCol(Sint32) override { return false; }
    bool SetTopRow(Sint32) override { return false; }
    bool ScrollTo(Sint32, Sint32) override { return false; }
    bool GetSelectionRule(Uint32&, Sint32&) override { return false; }
    bool SetSelectionRule(Uint32, Sint32) override { return false; }
    Uint32 GetSelectionCount() override { return 0; }
    // Neither the buffer nor the count reference is written. A caller that passes its buffer's
    // size in the count still finds that size afterwards, so it must look at the answer or at
    // GetSelectionCount, which is 0.
    bool GetSelection(KWPoint*, Uint32&) override { return false; }
    bool GetFirstSelected(Sint32&, Sint32&) override { return false; }
    bool SelectOnly(Sint32, Sint32) override { return false; }
    bool SetCellSelected(Sint32, Sint32, bool) override { return false; }
    bool IsSelected(Sint32, Sint32) override { return false; }
    bool ClearSelection() override { return false; }
    bool SetFixedCounts(bool, bool) override { return false; }
    bool SetColRowCount(Sint32, Sint32) override { return false; }
    bool GetColRowCount(Sint32&, Sint32&) override { return false; }
    bool GetUsedExtent(KWRect&) override { return false; }
    bool GetVisibleRange(KWRect&) override { return false; }
    // Index 0 is invalid too, here and in the next two checks. Code that checks an index before it
    // writes will stop at this point unless the test overrides the check.
    bool IsColValid(Sint32) override { return false; }
    bool IsRowValid(Sint32) override { return false; }
    bool IsCellValid(Sint32, Sint32) override { return false; }
    bool GetLastSetCell(Sint32&, Sint32&) override { return false; }
    bool SetBackColor(Uint32) override { return false; }
    bool SetBackgroundImage(cIKWBitmap*) override { return false; }
    bool SetGridColors(Uint32, Uint32) override { return false; }
    bool GetGridColors(Uint32&, Uint32&) override { return false; }
    bool SetTextAlign(Uint32) override { return false; }
    bool SetColAlign(Sint32, Sint32, Uint8) override { return false; }
    bool SetRowAlign(Sint32, Sint32, Uint8) override { return false; }
    Uint32 GetTextAlign() override { return 0; }
    Sint32 SetDefaultColWidth(Sint32) override { return 0; }
    bool SetColWidth(Sint32, Sint32, Sint32) override { return false; }
    Sint32 SetDefaultRowHeight(Sint32) override { return 0; }
    bool SetRowHeight(Sint32, Sint32, Sint32) override { return false; }
    // The sizes from here to GetRowsHeight are 0. Code that divides an area by a column width or
    // row height needs an override with a nonzero size.
    Sint32 GetDefaultColWidth() override { return 0; }
    Sint32 GetDefaultRowHeight() override { return 0; }
    Sint32 GetColsWidth(Sint32, Sint32) override { return 0; }
    Sint32 GetRowsHeight(Sint32, Sint32) override { return 0; }
    bool GetColHeaderRect(Sint32, KWRect&) override { return false; }
    bool GetRowHeaderRect(Sint32, KWRect&) override { return false; }
    bool EnableHeaders(bool, bool) override { return false; }
    bool GetHeaderSizes(Sint32&, Sint32&) override { return false; }
    bool SetHeaderSizes(Sint32, Sint32) override { return false; }
    bool SetHeaderStyle(const KWWinGridStyle&) override { return false; }
    bool GetColTitle(Sint32, cIKWString&) override { return false; }
    bool SetColTitle(Sint32, const cIKWString&) override { return false; }
    bool GetRowTitle(Sint32, cIKWString&) override { return false; }
    bool SetRowTitle(Sint32, const cIKWString&) override { return false; }
    bool ClearRowTitles() override { return false; }
    bool ClearColTitles() override { return false; }
    bool GetCellStyle(Sint32, Sint32, KWWinGridStyle&) override { return false; }
    bool SetCellStyle(Sint32, Sint32, const KWWinGridStyle&) override { return false; }
    bool ClearCellStyle(Sint32, Sint32) override { return false; }
    // The line pointer is not set to null. A caller has to initialise it or check the answer
    // before it dereferences the pointer; the same holds for the next two methods.
    bool GetColStyle(Sint32, KWWinGridLine*&) override { return false; }
    bool GetRowStyle(Sint32, KWWinGridLine*&) override { return false; }
    bool GetColOrRowStyle(Sint32, Sint32, KWWinGridLine*&) override { return false; }
    bool SetCellFont(Sint32, Sint32, cIKWFont*) override { return false; }
    bool SetCellColor(Sint32, Sint32, Uint32, Uint32) override { return false; }
    bool SetCellStyleFlags(Sint32, Sint32, Uint8) override { return false; }
    bool SetCellAlign(Sint32, Sint32, Uint8, Uint8) override { return false; }
    bool SetCellAux(Sint32, Sint32, Uint8, Uint32) override { return false; }
    bool GetCellKind(Sint32, Sint32, Uint32&) override { return false; }
    bool ClearCell(Sint32, Sint32) override { return false; }
    bool ClearRange(Sint32, Sint32, Sint32, Sint32) override { return false; }
    bool ClearAll() override { return false; }
    bool Reserved(Sint32, Sint32, Sint32, Sint32) override { return false; }
    bool DeleteCols(Sint32, Sint32, Uint32) override { return false; }
    bool DeleteRows(Sint32, Sint32, Uint32) override { return false; }
    bool MoveCols(Sint32, Sint32, Sint32, bool) override { return false; }
    bool MoveRows(Sint32, Sint32, Sint32, bool) override { return false; }
    bool IsCellInView(Sint32, Sint32) override { return false; }
    bool EnsureCellVisible(Sint32, Sint32) override { return false; }
    bool GetCellRect(Sint32, Sint32, KWRect&) override { return false; }
    bool GetTopLeft(Sint32&, Sint32&) override { return false; }
    bool SetTopLeft(Sint32, Sint32) override { return false; }
    bool GetVisibleCounts(float&, float&) override { return false; }
    // The part is left as it was. The real grid differs: for a point it refuses, GridTest expects
    // false together with kKWWinGridPartNone written to the part.
    bool HitTest(Sint32, Sint32, Uint32&, KWPoint&) override { return false; }
    bool GetCellText(Sint32, Sint32, cIKWString&) override { return false; }
    // This is the method to override for recording texts. The fourth argument is a length, and
    // GridTest passes 0 with a terminated string and reads the whole text back, so a recording
    // override must not take 0 for an empty text.
    bool SetCellText(Sint32, Sint32, const char*, Sint32, Uint32, bool) override { return false; }
    bool GetCellImage(Sint32, Sint32, cIKWBitmap*&) override { return false; }
    bool SetCellImage(Sint32, Sint32, cIKWBitmap*, Uint32) override { return false; }
    bool GetCellWindow(Sint32, Sint32, cIKWWin*&) override { return false; }
    bool SetCellWindow(Sint32, Sint32, cIKWWin*, bool, bool, Uint32) override { return false; }
    // Both position pointers may be null, as GridTest passes them when it only asks whether a
    // window is there. An override that answers true must check each before writing through it.
    bool FindCellWindow(cIKWWin*, Uint32, Sint32*, Sint32*) override { return false; }
    void FitColsToWindows(Sint32, Sint32) override {}
    bool SetCellData(Sint32, Sint32, Uint32) override { return false; }
    // A 0 cannot be told from a missing word: the real grid also answers 0 for a column that holds
    // none.
    Uint32 GetCellData(Sint32, Sint32) override { return 0; }
    bool SetColData(Sint32, Uint32) override { return false; }
    Uint32 GetColData(Sint32) override { return 0; }
    bool SetRowData(Sint32, Uint32) override { return false; }
    Uint32 GetRowData(Sint32) override { return 0; }
    bool SetGridData(Uint32) override { return false; }
    Uint32 GetGridData() override { return 0; }
    // No object is handed out, so the caller has no reference to release.
    bool QueryCellDataObject(Sint32, Sint32, Uint32, void**) override { return false; }
    // The object's reference count is not raised, so the caller stays responsible for its own
    // reference alone.
    bool SetCellDataObject(Sint32, Sint32, cIKWUnknown*) override { return false; }
    bool QueryGridDataObject(Uint32, void**) override { return false; }
    bool SetGridDataObject(cIKWUnknown*) override { return false; }
    // The comparison function is not called, so a test that counts comparisons sees none.
    void SortRows(Sint32, bool, bool, KWWinGridCompare) override {}
    void SortCols(Sint32, bool, bool, KWWinGridCompare) override {}
    // The two position references stay unwritten, which reads as "not found" to a caller that
    // checks the answer first.
    bool FindText(const char*, Sint32, Sint32, Sint32, Sint32, Sint32, Sint32&, Sint32&,
                  bool) override
    {
        return false;
    }
    bool SetDrawHandler(cIKWWin*) override { return false; }
    bool GetDrawTarget(cIKWBitmap*&, KWRect&) override { return false; }
    bool SetVScrollImage(cIKWBitmap*) override { return false; }
    bool SetHScrollImage(cIKWBitmap*) override { return false; }
    bool SetSound(Uint32, Uint32) override { return false; }
    // No mouse capture is taken, unlike in the real grid.
    bool EnableDropDown() override { return false; }
};
