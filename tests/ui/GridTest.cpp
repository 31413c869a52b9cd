/*
 * Drives a real KWWinGrid through its public calls and compares the answers with sums that can be
 * done by hand: columns 100 pixels wide, rows 20 high and characters 6 wide by default. Most tests
 * get an initialised grid from Make, change it and read it back; those about the time before
 * initialisation build the grid themselves. Calls that depend on the area, such as visible counts
 * and scroll bars, are checked after UpdateLayout. Tests that loop over cases take the old grid's
 * window off the target and drop the grid before they make the next one.
 */
#include "tests/ui/GridSupport.h"

#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"

#include <array>
#include <functional>
#include <limits>

namespace
{

using Grid = GridWorld;

// Null means that the grid has no bar of that direction at present, which is how the tests tell
// whether the layout made one.
cIKWWin* _GridBar(cIKWWinGrid* g, Uint32 id)
{
    return g->GetWin()->GetChildByID(id);
}

} // namespace

// The window part is a separate pointer from the grid, so each id is paired with the exact address
// it must give.
TEST_F(Grid, AnswersItsInterfaceAndItsWindowPartButNotItsClassId)
{
    cIKWWinGrid* g = Make(kGridPlain);
    const struct
    {
        Uint32 iid;
        void* expected;
    } cases[] = {
        {kKWWinGridIID, g},        {1, g->GetWin()},         {kKWWinIID, g->GetWin()},
        {0xe98b2f57, g->GetWin()}, {kKWWinGridCID, nullptr}, {0x12345678, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.iid);
        // The pointer starts out holding its own address, a value that no answer can equal, so a
        // refused query that wrote anything, even null, would show.
        void* out = &out;
        const bool answered = g->QueryInterface(c.iid, &out);
        EXPECT_EQ(answered, c.expected != nullptr);
        EXPECT_EQ(out, c.expected ? c.expected : &out) << "an unknown id leaves the pointer";
        // A query that succeeds adds a reference. Without this release the grid would outlive the
        // fixture's pointer.
        if (answered)
            g->Release();
    }
}

TEST_F(Grid, FlagMasksFollowTheirRulesAndTheirSideEffectsHappenAtOnce)
{
    cIKWWinGrid* g = Make(kKWWinGridFlagsDefault, 250, 100, true);
    // A mask with one bit set already changes nothing.
    EXPECT_EQ(g->SetFlags(0x19bff | kKWWinGridFlagGridOutline), kKWWinGridFlagsDefault);
    // The two calls answer different things: SetFlags the whole flag word, here the unchanged
    // default, and ClearFlags the bit it took away.
    EXPECT_EQ(g->ClearFlags(kKWWinGridFlagGridOutline), kKWWinGridFlagGridOutline);
    // An unbounded grid shown past its last row has its vertical bar; clearing the flag removes
    // it before any layout runs.
    ASSERT_NE(_GridBar(g, kKWWinGridVScrollID), nullptr);
    g->SetFlagsWord(g->GetFlags() & ~kKWWinGridFlagVScroll);
    KWRect data;
    // Read without an UpdateLayout in between, so the flag call itself must have widened the area:
    // 250 less the right gutter of 5 is 245. Make was told to keep the gutters for this.
    g->GetDataRect(data);
    EXPECT_EQ(data.right, 245) << "the cell area reaches the gutter once the bar is gone";
    // Drop-down mode holds the mouse capture while it lasts.
    g->EnableDropDown();
    EXPECT_EQ(windows->GetCapture(), g->GetWin());
    g->ClearFlags(kKWWinGridFlagDropDown);
    EXPECT_EQ(windows->GetCapture(), nullptr);
}

TEST_F(Grid, StylesSetBeforeInitSurviveItAndUnsetOnesGetTheDefaults)
{
    // Built by hand because Make adds the window to the target at once, and the colour has to be
    // set before that.
    grid = new KWWinGrid(kGridPlain);
    const Uint32 red = grid->MapColor(255, 0, 0);
    grid->SetColor(red, 1);
    // Initialises the grid. Slot 1 is already set and must stay red; the other five slots get
    // their defaults now.
    target->AddChild(grid->GetWin());
    const struct
    {
        Uint32 slot;
        Uint32 expected;
    } cases[] = {
        {0, grid->MapColor(0, 0, 0)},       {1, red},
        {2, grid->MapColor(192, 192, 192)}, {3, grid->MapColor(255, 255, 255)},
        {4, grid->MapColor(255, 255, 255)}, {5, grid->MapColor(0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        Uint32 color = 0;
        EXPECT_TRUE(grid->GetColor(color, c.slot));
        EXPECT_EQ(color, c.expected) << "slot " << c.slot;
    }
    Uint32 color = 0;
    // Slots run from 0 to 5, so 6 is the first one refused.
    EXPECT_FALSE(grid->GetColor(color, 6));
    EXPECT_EQ(grid->GetFont(), font.get());
}

// Each field is looked up on its own, so one cell can take its font, colours and alignments from
// different levels.
TEST_F(Grid, StyleFieldsInheritDefaultThenRowThenColumnThenCell)
{
    cIKWWinGrid* g = Make(kGridPlain);
    cKWRefPtr<cGridFont> cellFont(new cGridFont());
    // The argument orders differ: row and column calls take colour, slot, first index and count,
    // while SetCellColor takes column, row, slot and colour. Slot 1 is set on both the row and the
    // column, and slot 2 on both the column and the cell, so that each pair has a winner.
    g->SetRowColor(11, 0, 3, 1);
    g->SetRowColor(12, 1, 3, 1);
    g->SetColColor(21, 1, 2, 1);
    g->SetColColor(22, 2, 2, 1);
    g->SetCellFont(2, 3, cellFont.get());
    g->SetCellColor(2, 3, 2, 32);
    // The 0 for the vertical alignment means "not set here", so that field falls through to the
    // default of 5 while the horizontal one is 4.
    g->SetCellAlign(2, 3, 4, 0);
    KWWinGridStyle style;
    g->GetCellStyle(2, 3, style);
    EXPECT_EQ(style.font, cellFont.get());
    EXPECT_EQ(style.colors[0], 11u) << "the row's";
    EXPECT_EQ(style.colors[1], 21u) << "the column's over the row's";
    EXPECT_EQ(style.colors[2], 32u) << "the cell's over the column's";
    EXPECT_EQ(style.hAlign, 4);
    EXPECT_EQ(style.vAlign, 5) << "the default";
    g->GetCellStyle(2, 4, style);
    EXPECT_EQ(style.colors[0], g->GetWin()->MapColor(0, 0, 0)) << "another row keeps the default";
    EXPECT_EQ(style.colors[1], 21u);
    // Slot 6 is out of range in both calls, although it is the third argument here and the second
    // in the next.
    EXPECT_FALSE(g->SetCellColor(2, 3, 6, 1));
    EXPECT_FALSE(g->SetColColor(1, 6, 0, 1));
    // Replacing a row's style puts its height back to the default.
    g->SetRowHeight(6, 1, 40);
    // A column of -1 addresses the style of the whole row 6. The height belongs to the same
    // record, so the 40 set before is lost and the row is 20 high again.
    g->SetCellStyle(-1, 6, KWWinGridStyle());
    EXPECT_EQ(g->GetRowsHeight(6, 1), 20);
}

TEST_F(Grid, CellsOutsideTheKeyRangeOrTheCountsAreRefused)
{
    cIKWWinGrid* g = Make(kGridPlain);
    // The smallest Sint32 lies outside the range of cell keys, even on a grid without counts.
    const Sint32 none = std::numeric_limits<Sint32>::min();
    Uint32 kind = 9;
    g->SetCellText(none, 0, "x", 1, 1, false);
    g->SetCellText(0, none, "x", 1, 1, false);
    EXPECT_FALSE(g->GetCellKind(none, 0, kind));
    EXPECT_FALSE(g->GetCellKind(0, none, kind));
    KWRect extent;
    // No extent at all shows that the two writes above were dropped and not stored at some other
    // position.
    EXPECT_FALSE(g->GetUsedExtent(extent));
    // With counts of 3 the valid indexes are 0 to 2, so 3 is the first one refused in either
    // direction.
    g->SetColRowCount(3, 3);
    EXPECT_FALSE(g->SetCellImage(3, 0, nullptr, 1));
    EXPECT_FALSE(g->SetCellData(0, 3, 1));
    EXPECT_FALSE(g->SetRowData(-1, 1));
    // The answer is not looked at here; the missing kind on the next line proves that the text was
    // dropped.
    g->SetCellText(0, 3, "x", 1, 1, false);
    EXPECT_FALSE(g->GetCellKind(0, 3, kind));
}

// An index of 0x7fffffff in a write asks for the next free position. It is resolved from the cells
// of that one row or column, not from the extent of the whole grid.
TEST_F(Grid, NextFreePositionsResolveFromTheCellsThere)
{
    const struct
    {
        const char* name;
        std::vector<std::array<Sint32, 2>> cells;
        Sint32 col;
        Sint32 row;
        std::array<Sint32, 2> written;
    } cases[] = {
        {"one past the row's last column", {{0, 2}, {4, 2}}, 0x7fffffff, 2, {5, 2}},
        {"an empty row starts at 0", {{0, 1}}, 0x7fffffff, 2, {0, 2}},
        {"one past the column's last row", {{1, 0}, {1, 6}}, 1, 0x7fffffff, {1, 7}},
        {"both: the largest column, then its next row",
         {{1, 0}, {3, 2}, {0, 5}},
         0x7fffffff,
         0x7fffffff,
         {3, 3}},
        {"both on an empty grid", {}, 0x7fffffff, 0x7fffffff, {0, 0}},
    };
    // In the case with both open, the cells are (1,0), (3,2) and (0,5). The largest column is 3
    // and its last row is 2, so the text goes to (3,3), although row 5 is in use elsewhere.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cIKWWinGrid* g = Make(kGridPlain);
        Texts(c.cells);
        g->SetCellText(c.col, c.row, "new", 0, 1, false);
        Sint32 col = 0;
        Sint32 row = 0;
        // The caller passed no real position, so this is how it learns where the text went.
        EXPECT_TRUE(g->GetLastSetCell(col, row));
        EXPECT_EQ((std::array<Sint32, 2>{col, row}), c.written);
        EXPECT_EQ(Text(c.written[0], c.written[1]), "new");
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

// The first open write resolves to 0x7ffffffe + 1 = 0x7fffffff, the last index there is. The
// second would need one more, which Sint32 cannot hold, so the cell is dropped and the text "last"
// stays.
TEST_F(Grid, ANextFreePositionPastTheLastIndexDropsTheCell)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetCellText(0x7ffffffe, 4, "a", 0, 1, false);
    g->SetCellText(0x7fffffff, 4, "last", 0, 1, false);
    g->SetCellText(0x7fffffff, 4, "past", 0, 1, false);
    KWRect extent;
    g->GetUsedExtent(extent);
    EXPECT_EQ(extent.right, 0x7fffffff);
    // In a read, 0x7fffffff is the plain index and not a request for the next free position.
    EXPECT_EQ(Text(0x7fffffff, 4), "last");
    EXPECT_FALSE(g->SetCellImage(0x7fffffff, 4, nullptr, 1));
    Uint32 kind = 0;
    EXPECT_FALSE(g->GetCellKind(std::numeric_limits<Sint32>::min(), 4, kind)) << "no wrap-around";
}

TEST_F(Grid, ContentKindsReadBackAndClearingAlsoUnselects)
{
    cIKWWinGrid* g = Make(kGridPlain);
    cKWRefPtr<cIKWBitmap> image(ValueCellStrip(1, 1, 4, 6).get());
    cKWRefPtr<KWWin> child(new KWWin(windows.get(), windows->GetKeyboardState()));
    child->SetID(0x99);
    g->SetCellText(0, 0, "abc", -1, 0, false);
    g->SetCellImage(1, 0, image.get(), 0);
    EXPECT_TRUE(g->SetCellWindow(2, 0, child.get(), false, false, 0));
    // The child already sits in column 2, so a second cell is refused rather than the window being
    // moved.
    EXPECT_FALSE(g->SetCellWindow(3, 0, child.get(), false, false, 0)) << "one grid per window";
    Uint32 kind = 0;
    const std::array<Uint32, 3> kinds = {2, 4, 1};
    for (Sint32 c = 0; c < 3; ++c)
    {
        EXPECT_TRUE(g->GetCellKind(c, 0, kind));
        EXPECT_EQ(kind, kinds[c]);
    }
    cIKWBitmap* got = nullptr;
    EXPECT_TRUE(g->GetCellImage(1, 0, got));
    EXPECT_EQ(got, image.get());
    Sint32 col = 0;
    Sint32 row = 0;
    // With a null window the search goes by id instead.
    EXPECT_TRUE(g->FindCellWindow(nullptr, 0x99, &col, &row));
    EXPECT_EQ(col, 2);
    EXPECT_TRUE(g->GetWin()->IsChild(child.get()));
    g->SetSelectionRule(2, 10);
    // Selected first, so that clearing the cell has a selection to take away along with its
    // window.
    g->SetCellSelected(2, 0, true);
    g->ClearCell(2, 0);
    EXPECT_FALSE(g->IsSelected(2, 0));
    EXPECT_FALSE(g->GetWin()->IsChild(child.get()));
    // The second search goes by pointer and asks for no position, so both outputs are null.
    EXPECT_FALSE(g->FindCellWindow(child.get(), 0, nullptr, nullptr));
    g->ClearAll();
    KWRect extent;
    EXPECT_FALSE(g->GetUsedExtent(extent));
}

// An editor cell counts as a window cell, yet GetCellText still reads the text held by the editor.
TEST_F(Grid, AnEditorCellTakesItsTextThroughTheEmbeddedTextEdit)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetCellText(1, 1, "edit me", 0, 1, true);
    Uint32 kind = 0;
    ASSERT_TRUE(g->GetCellKind(1, 1, kind));
    EXPECT_EQ(kind, kKWWinGridCellWindow);
    EXPECT_EQ(Text(1, 1), "edit me");
    cIKWWin* editor = nullptr;
    ASSERT_TRUE(g->GetCellWindow(1, 1, editor));
    // Writing with the editor flag again must reuse the window. A new one would lose whatever
    // state the old editor had, and the pointer comparison would show it.
    g->SetCellText(1, 1, "again", 0, 1, true);
    cIKWWin* same = nullptr;
    g->GetCellWindow(1, 1, same);
    EXPECT_EQ(same, editor) << "the editor there takes the new text";
    EXPECT_EQ(Text(1, 1), "again");
    // Without the flag the editor gives way to a plain text, so the kind changes as well.
    g->SetCellText(1, 1, "plain", 0, 1, false);
    g->GetCellKind(1, 1, kind);
    EXPECT_EQ(kind, kKWWinGridCellText);
}

TEST_F(Grid, DataWordsMakeRecordsOnlyForWhatTheyKeepAndPlainWordsAreNeverReleased)
{
    cIKWWinGrid* g = Make(kGridPlain);
    Uint32 kind = 0;
    // Storing 0 succeeds but leaves the cell empty, since a missing word reads as 0 anyway.
    EXPECT_TRUE(g->SetCellData(0, 0, 0));
    EXPECT_FALSE(g->GetCellKind(0, 0, kind)) << "a zero word makes no record";
    EXPECT_TRUE(g->SetCellData(0, 0, 5));
    EXPECT_TRUE(g->GetCellKind(0, 0, kind));
    EXPECT_EQ(g->GetCellData(0, 0), 5u);
    g->SetColData(1, 7);
    EXPECT_EQ(g->GetColData(2), 0u);
    EXPECT_EQ(g->GetColData(1), 7u);
    // A plain grid word is not an object: replacing it by one must not release it.
    g->SetGridData(0x1234);
    // The font serves only as a counted object here. The test's own pointer is reference 1, the
    // grid's makes 2 and the cell's 3; clearing the cell brings the count back to 2.
    cKWRefPtr<cGridFont> object(new cGridFont());
    EXPECT_TRUE(g->SetGridDataObject(object.get()));
    EXPECT_EQ(object->refs, 2u);
    EXPECT_TRUE(g->SetCellDataObject(3, 3, object.get()));
    EXPECT_EQ(object->refs, 3u);
    g->ClearCell(3, 3);
    EXPECT_EQ(object->refs, 2u);
}

// At 250 pixels two columns take 200 and the third shows 50 of its 100, giving 2.5. At 202 the
// third shows only 2 of 100, or 0.02, which is under one twentieth and counts as nothing.
TEST_F(Grid, ColumnWidthsInTheirAreaGiveFractionsAboveAOneTwentiethOnly)
{
    const struct
    {
        Sint32 width;
        float visible;
    } cases[] = {{250, 2.5f}, {210, 2.1f}, {202, 2.0f}, {300, 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        cIKWWinGrid* g = Make(kGridPlain, c.width, 100);
        // A count of -1 leaves that direction unbounded; here only the columns are limited.
        g->SetColRowCount(3, -1);
        g->UpdateLayout();
        float cols = 0;
        float rows = 0;
        g->GetVisibleCounts(cols, rows);
        EXPECT_FLOAT_EQ(cols, c.visible);
        // The area is 100 high and the rows are 20, hence 5.
        EXPECT_FLOAT_EQ(rows, 5.0f);
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(Grid, SizesAreExplicitAutomaticOrDefault)
{
    cIKWWinGrid* g = Make(kGridPlain, 250, 200);
    KWWinGridLine* line = nullptr;
    EXPECT_EQ(g->GetColsWidth(4, 1), 100);
    // A getter that made a record would let mere reading fill the grid with empty columns.
    EXPECT_FALSE(g->GetColStyle(4, line)) << "reading an empty column makes no record";
    // Sets columns 1 and 2, so the four columns from 0 add up to 100 + 0 + 0 + 100 = 200.
    g->SetColWidth(1, 2, -5);
    EXPECT_EQ(g->GetColsWidth(0, 4), 200) << "a negative width is 0";
    // Rows of a fixed count share the area; a text row is as high as its lines and insets.
    g->SetColRowCount(-1, 10);
    g->SetCellText(0, 0, "one", 0, 1, false);
    // At 16 characters a line, 21 characters need two lines: 1 + 10 + 10 + 1 = 22, more than the
    // default of 20.
    g->SetCellText(5, 1, "twenty-one characters", 0, 1, false);
    g->SetTextWrapping(false);
    EXPECT_EQ(g->GetRowsHeight(2, 1), 20) << "an empty row";
    EXPECT_EQ(g->GetRowsHeight(0, 1), 20) << "the larger of 20 and 1 + 10 + 1";
    EXPECT_EQ(g->GetRowsHeight(1, 1), 22) << "126 pixels of text in 100: two lines";
    g->SetCellInset(1, 30, 1, 1);
    // The default drops to 5 so that it cannot hide the automatic height, which is now 30 + 10 + 1
    // = 41 from the new insets and one line.
    g->SetDefaultRowHeight(5);
    g->SetCellText(0, 3, "x", 0, 1, false);
    EXPECT_EQ(g->GetRowsHeight(3, 1), 41);
}

// GetCellRect keeps the rows' tops between calls; after each change a cell must stand where the
// plain sums from the top row put it, including rows above the top row and far below it.
TEST_F(Grid, CellRectanglesFollowEveryChangeOfTheRowsAboveThem)
{
    cIKWWinGrid* g = Make(kGridPlain, 250, 200);
    g->SetTextWrapping(false);
    Texts({{0, 0}, {0, 1}, {1, 2}, {0, 4}, {2, 6}});
    // Applies one change and then compares a spread of rows with sums made afresh by
    // GetRowsHeight. Each step starts from the state the one before it left, so the order of the
    // steps is part of the test.
    const auto step = [&](const char* change, const std::function<void()>& apply)
    {
        SCOPED_TRACE(change);
        apply();
        KWRect data;
        g->GetDataRect(data);
        Sint32 left = 0;
        Sint32 top = 0;
        g->GetTopLeft(left, top);
        // The row before the top one checks placing upwards, and the last entry makes the grid sum
        // thousands of rows, past the one at 4000 that gets its own height later.
        for (const Sint32 row : {top - 1, top, top + 1, top + 2, top + 3, top + 4, top + 5, top + 6,
                                 top + 7, top + 5000})
        {
            // A row before the first is placed as the first.
            if (row < 0)
                continue;
            SCOPED_TRACE(row);
            KWRect cell;
            ASSERT_TRUE(g->GetCellRect(0, row, cell));
            // Rows below the top add the heights in between; a row above it is placed at a
            // negative distance. With top row 2, row 1 stands one height of row 1 above the data
            // area.
            const Sint32 above =
                row >= top ? g->GetRowsHeight(top, row - top) : -g->GetRowsHeight(row, top - row);
            EXPECT_EQ(cell.top, data.top + above);
            EXPECT_EQ(cell.bottom - cell.top, g->GetRowsHeight(row, 1));
        }
    };
    step("the first rows", [] {});
    step("a row's own height", [&] { g->SetRowHeight(3, 1, 35); });
    // Texts appends "0_5", which makes 28 characters. At 16 a line they need two lines.
    step("a long text wraps to two lines", [&] { Texts({{0, 5}}, "a text of many characters"); });
    step("the default height", [&] { g->SetDefaultRowHeight(9); });
    step("a cleared cell", [&] { g->ClearCell(0, 4); });
    step("a deleted row", [&] { g->DeleteRows(1, 1, 1); });
    // The same long text, now one row higher after the deletion, fits only 6 characters to a line,
    // so a change of column width must also move the rows below it.
    step("a narrower column", [&] { g->SetColWidth(0, 1, 40); });
    step("scrolled down", [&] { g->SetTopRow(2); });
    // Row 0 is above the top row 2, so the visible rows must stay where they are while row 1 keeps
    // its place above them.
    step("a height above the top row", [&] { g->SetRowHeight(0, 1, 50); });
    step("a height far below", [&] { g->SetRowHeight(4000, 1, 70); });
    step("scrolled back", [&] { g->SetTopRow(0); });
}

TEST_F(Grid, SumsOfFarIndexesCountTheRestAtTheDefaultAndSaturate)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetColWidth(5, 1, 7);
    EXPECT_EQ(g->GetColsWidth(0, 10), 9 * 100 + 7);
    EXPECT_EQ(g->GetColsWidth(0, 0x7fffffff), 0x7fffffff) << "saturated, not wrapped";
    // A negative default is kept for rows, and its sum stops at the smallest Sint32 in the same
    // way.
    g->SetDefaultRowHeight(-5);
    EXPECT_EQ(g->GetRowsHeight(0, 0x7fffffff), std::numeric_limits<Sint32>::min());
}

TEST_F(Grid, RunsOfColumnAndRowRecordsAreClippedAndLongOnesRefused)
{
    cIKWWinGrid* g = Make(kGridPlain);
    // The grid has no row count, so nothing shortens the run.
    EXPECT_FALSE(g->SetRowHeight(0, 0x7fffffff, 5)) << "two billion records are refused";
    KWWinGridLine* line = nullptr;
    // The refusal comes before any record is made: not even row 0 has one.
    EXPECT_FALSE(g->GetRowStyle(0, line));
    // Without a column count the start of -3 is not clipped away, so the run counts as 65539 and
    // is refused, while 65536 from column 0 is the longest that passes.
    EXPECT_FALSE(g->SetColColor(9, 0, -3, 65536 + 3));
    EXPECT_TRUE(g->SetColColor(9, 0, 0, 65536));
    EXPECT_TRUE(g->GetColStyle(65535, line));
    g->SetColRowCount(4, 10);
    EXPECT_TRUE(g->SetRowHeight(-5, 0x7fffffff, 5)) << "clipped to the ten rows";
    EXPECT_TRUE(g->GetRowStyle(9, line));
    EXPECT_FALSE(g->GetRowStyle(10, line));
    EXPECT_FALSE(g->GetRowStyle(-1, line));
    // Columns 2 and 3 are all that is left of this run once it is clipped to the count of 4.
    EXPECT_TRUE(g->SetColAlign(2, 0x7fffffff, 3));
    ASSERT_TRUE(g->GetColStyle(3, line));
    EXPECT_EQ(line->style.hAlign, 3);
    // Column 4 still has the record from the long colour run, so the call succeeds, but its
    // alignment was not touched.
    ASSERT_TRUE(g->GetColStyle(4, line));
    EXPECT_EQ(line->style.hAlign, 0) << "past the column count";
}

TEST_F(Grid, ScrollingFillsTheLastPageOfABoundedGrid)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetColRowCount(10, -1);
    g->UpdateLayout();
    // The steps build on one another. The area shows two and a half columns, so the last page of
    // ten starts at column 7; from there -2 gives 5, -100 stops at 0, and 3 and 1 lead to 4.
    const struct
    {
        Sint32 delta;
        Sint32 leftCol;
    } steps[] = {{100, 7}, {-2, 5}, {-100, 0}, {3, 3}, {1, 4}};
    for (const auto& s : steps)
    {
        g->ScrollCols(s.delta);
        Sint32 col = 0;
        Sint32 row = 0;
        g->GetTopLeft(col, row);
        EXPECT_EQ(col, s.leftCol) << "after " << s.delta;
    }
    // A bar's report is taken as it is, past the rows too.
    g->GetWin()->DoWinMsg({kKWWinMsgNotify, kKWSliderChanged, kKWWinGridHScrollID, 0});
    Sint32 col = 0;
    Sint32 row = 0;
    g->GetTopLeft(col, row);
    EXPECT_EQ(col, 4) << "without a bar the report is not taken";
}

// With sizes of 0 or below, adding up columns does not reach the edge of the area, so the layout
// and the scrolling must end in some other way than by filling it.
TEST_F(Grid, SizeZeroAndNegativeDefaultsEndTheLayoutAndTheScrolling)
{
    for (const Sint32 size : {0, -5})
    {
        SCOPED_TRACE(size);
        cIKWWinGrid* g = Make(kGridPlain);
        g->SetDefaultColWidth(size);
        g->SetDefaultRowHeight(size);
        g->SetColWidth(3, 1, 40);
        g->SetCellText(1, 2, "x", 0, 1, false);
        g->UpdateLayout();
        float cols = 0;
        float rows = 0;
        g->GetVisibleCounts(cols, rows);
        EXPECT_GT(cols, 1e9f) << "every column fits";
        Uint32 part = 0;
        KWPoint cell;
        EXPECT_TRUE(g->HitTest(10, 10, part, cell));
        // At size 0, column 3 spans 0 to 40. At -5 the three columns before it add up to -15, so
        // it ends at 25, still past the point at 10.
        EXPECT_EQ(cell.x, 3) << "the first column reaching past the point";
        // Bounded by a huge count: the last page is looked for from the last column back.
        g->SetColRowCount(0x7fffffff, 0x7fffffff);
        // Column 3 alone now covers the 250 pixels. At size 0, going back from the last column
        // reaches it with a sum of 300, so the page starts there; at -5 the sum is far below zero
        // by then and the page starts at 0.
        g->SetColWidth(3, 1, 300);
        g->ScrollCols(0x7fffffff);
        g->ScrollRows(0x7fffffff);
        Sint32 col = 0;
        Sint32 row = 0;
        g->GetTopLeft(col, row);
        EXPECT_EQ(col, size == 0 ? 3 : 0) << "back to the column that fills the page";
        // The only row with content is a single line high and cannot fill 100 pixels, so the
        // search goes back to the first row.
        EXPECT_EQ(row, 0);
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(Grid, HitTestsNameThePartsAndTheirCell)
{
    cIKWWinGrid* g = Make(kGridPlain | kKWWinGridFlagColHeading | kKWWinGridFlagRowHeading);
    // The first size is the height of the column headings and the second the width of the row
    // headings. Cells therefore start at (80, 20), and the point (185, 45) lies 105 and 25 pixels
    // in, which is column 1, row 1.
    g->SetHeaderSizes(20, 80);
    g->UpdateLayout();
    const struct
    {
        Sint32 x;
        Sint32 y;
        Uint32 part;
        KWPoint cell;
        bool result;
    } cases[] = {
        {85, 19, kKWWinGridPartColHeader, {0, 0}, true},
        {185, 19, kKWWinGridPartColHeader, {1, 0}, true},
        {5, 45, kKWWinGridPartRowHeader, {0, 1}, true},
        {5, 5, kKWWinGridPartCorner, {0, 0}, true},
        {185, 45, kKWWinGridPartCell, {1, 1}, true},
        {300, 5, kKWWinGridPartOutside, {0, 0}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Both outputs start at 9, which no case expects, so a value left unwritten would fail.
        Uint32 part = 9;
        KWPoint cell{9, 9};
        EXPECT_EQ(g->HitTest(c.x, c.y, part, cell), c.result);
        EXPECT_EQ(part, c.part);
        EXPECT_EQ(cell.x, c.cell.x);
        EXPECT_EQ(cell.y, c.cell.y);
    }
    // A strip alone answers no part.
    g->ClearFlags(kKWWinGridFlagRowHeading);
    Uint32 part = 9;
    KWPoint cell;
    EXPECT_FALSE(g->HitTest(85, 19, part, cell));
    EXPECT_EQ(part, kKWWinGridPartNone);
}

TEST_F(Grid, SetAreaBeforeInitMovesTheWindowButAnswersFalse)
{
    grid = new KWWinGrid(kGridPlain);
    // The arguments are edges, not sizes: 53 - 3 = 50 is the width the window must have although
    // the call answers false.
    EXPECT_FALSE(grid->SetArea(3, 4, 53, 44));
    EXPECT_EQ(grid->GetWin()->GetWidth(), 50);
    target->AddChild(grid->GetWin());
    EXPECT_TRUE(grid->SetArea(3, 4, 103, 44));
}

TEST_F(Grid, ScrollBarsComeWhenTheContentNeedsThemAndReportBack)
{
    cIKWWinGrid* g = Make(kKWWinGridFlagVScroll | kKWWinGridFlagHScroll, 250, 100);
    EXPECT_EQ(_GridBar(g, kKWWinGridVScrollID), nullptr) << "one cell fits";
    // Twelve rows of 20 need 240 pixels and the area has 100. A single column still fits, so no
    // horizontal bar is expected.
    for (Sint32 r = 0; r < 12; ++r)
        g->SetCellText(0, r, "r", 0, 1, false);
    g->UpdateLayout();
    cIKWWin* bar = _GridBar(g, kKWWinGridVScrollID);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(_GridBar(g, kKWWinGridHScrollID), nullptr);
    EXPECT_EQ(bar->GetRight(), 250);
    cKWRefPtr<cIKWWinScrollbar> scroll;
    ASSERT_TRUE(bar->QueryInterface(kKWWinScrollbarIID, scroll.AsPPVoid()));
    Sint32 low = 0;
    Sint32 high = 0;
    scroll->GetRange(low, high);
    // Five rows fit, so the top row can go up to 7, which then shows rows 7 to 11.
    EXPECT_EQ(high, 12 - 5);
    // 40 is past the end of the range, so the test compares the top row with the value the bar
    // reports and not with 40.
    scroll->SetValue(40);
    // The message is sent by hand in the form a bar's change takes, with the bar's id telling the
    // grid which direction to scroll.
    g->GetWin()->DoWinMsg({kKWWinMsgNotify, kKWSliderChanged, kKWWinGridVScrollID, 0});
    Sint32 col = 0;
    Sint32 row = 0;
    g->GetTopLeft(col, row);
    EXPECT_EQ(row, scroll->GetValue());
    // Disabling the grid's window must reach the bar, or it could still be dragged.
    g->GetWin()->SetFlag(kKWWinFlagEnabled, false);
    EXPECT_FALSE(bar->IsEnabled());
}

TEST_F(Grid, EmbeddedWindowsArePlacedInTheirCellOrHidden)
{
    cIKWWinGrid* g = Make(kGridPlain, 250, 100);
    cKWRefPtr<KWWin> near(new KWWin(windows.get(), windows->GetKeyboardState()));
    cKWRefPtr<KWWin> far(new KWWin(windows.get(), windows->GetKeyboardState()));
    near->SetArea(0, 0, 10, 10);
    // The first flag fits the window to the width of the cell; the second, being false, leaves its
    // height of 10 alone.
    g->SetCellWindow(1, 1, near.get(), true, false, 1);
    g->SetCellWindow(1, 30, far.get(), false, false, 1);
    g->UpdateLayout();
    // Cell (1,1) covers 100 to 200 across and starts at 20 down. One pixel of inset on each side
    // gives 101 to 199, and the height of 10 gives 21 to 31.
    EXPECT_EQ(ValueRect(*near->GetAreaRef()), (tValueRect{101, 21, 199, 31}));
    // Row 30 would start at 600, far below the 100 pixels shown, so its window is hidden.
    EXPECT_FALSE(far->IsVisible());
    g->FitColsToWindows(1, 1);
    EXPECT_EQ(g->GetColsWidth(1, 1), 100) << "no window is wider than the column";
}
