/*
 * Feeds keys, mouse events and direct calls to a grid and compares what comes out: the notes its
 * target and sound recorder keep, its selection, its scroll place and its cells' texts. The two
 * fixture names stand for the same GridWorld; GridInput tests cover selection, keys and mouse, and
 * GridStructure tests cover inserting, deleting, moving, sorting and finding. Make puts a grid
 * under the target window, and Texts fills cells with their own coordinates, such as t2_3, so a
 * moved text tells where it came from. Tests that loop over cases remove and release the grid at
 * the end of each round.
 */
#include "tests/ui/GridSupport.h"
#include "tests/util/FakeClock.h"

#include <array>
#include <functional>

namespace
{

using GridInput = GridWorld;
using GridStructure = GridWorld;

// The notes print key codes in decimal, so this one appears as "key 40".
constexpr Uint32 kGridKeyDown = 0x28;
constexpr Uint32 kGridKeyLeft = 0x25;
constexpr Uint32 kGridKeyRight = 0x27;
constexpr Uint32 kGridKeyUp = 0x26;

// Returns the selection as "column row" strings in the grid's own order, which runs down each
// column before the next. The vector is sized from the count first, as GetSelection fills the
// caller's array.
std::vector<std::string> _GridSelection(cIKWWinGrid* g)
{
    std::vector<KWPoint> cells(g->GetSelectionCount());
    Uint32 count = Uint32(cells.size());
    g->GetSelection(cells.data(), count);
    std::vector<std::string> out;
    for (const KWPoint& p : cells)
        out.push_back(std::to_string(p.x) + " " + std::to_string(p.y));
    return out;
}

} // namespace

TEST_F(GridInput, SelectionRulesMatchWholeRowsColumnsOrCells)
{
    cIKWWinGrid* g = Make(kGridPlain);
    // Rule 1 matches by row, 0 by column and 2 by single cell; the second value is the most
    // entries the selection may hold.
    g->SetSelectionRule(1, 0x7fffffff);
    EXPECT_TRUE(g->SetCellSelected(3, 5, true));
    EXPECT_TRUE(g->IsSelected(0, 5)) << "a row rule selects the row";
    EXPECT_FALSE(g->SetCellSelected(9, 5, true)) << "already selected";
    // Column 7 was never named, but under the row rule any cell of row 5 stands for the same
    // entry, so this removes it.
    EXPECT_TRUE(g->SetCellSelected(7, 5, false));
    EXPECT_EQ(g->GetSelectionCount(), 0u);
    g->SetSelectionRule(0, 0x7fffffff);
    g->SetCellSelected(3, 5, true);
    EXPECT_TRUE(g->IsSelected(3, 0));
    EXPECT_FALSE(g->IsSelected(4, 5));
    // The new rule drops the column chosen before. Otherwise that entry would fill the list of one
    // and the next call would fail.
    g->SetSelectionRule(2, 1);
    EXPECT_TRUE(g->SetCellSelected(1, 1, true));
    EXPECT_FALSE(g->SetCellSelected(2, 2, true)) << "the list is full";
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"1 1"}));
    // SelectOnly replaces the old entry, so it works on a full list where SetCellSelected is
    // refused.
    EXPECT_TRUE(g->SelectOnly(2, 2));
    EXPECT_FALSE(g->SelectOnly(2, 2)) << "already the only one";
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"2 2"}));
    // With a limit of 0 not even SelectOnly can choose a cell.
    g->SetSelectionRule(2, 0);
    EXPECT_FALSE(g->SelectOnly(0, 0));
}

TEST_F(GridInput, AListHasItsFlagsItsColumnsAndAFirstRowChosen)
{
    cIKWWinGrid* g = Make(kKWWinGridFlagsDefault | kKWWinGridFlagDropDown | 0x100000);
    EXPECT_TRUE(g->ConfigureAsList(2, 1, false));
    // The low 18 bits of the flags are replaced by the list's own 0x2ba6, while the bits above
    // them and the drop-down flag given to Make are kept.
    EXPECT_EQ(g->GetFlags(),
              (kKWWinGridFlagsDefault & 0xfffc0000) | 0x2ba6u | 0x100000u | kKWWinGridFlagDropDown);
    Sint32 cols = 0;
    Sint32 rows = 0;
    g->GetColRowCount(cols, rows);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"0 0"}));
    // The start values are ones the list does not use, so the checks prove that GetSelectionRule
    // wrote both.
    Uint32 rule = 9;
    Sint32 most = 0;
    g->GetSelectionRule(rule, most);
    EXPECT_EQ(rule, 1u);
    EXPECT_EQ(most, 1);
    // A list that may hold no selection does not get its first row chosen.
    g->ConfigureAsList(2, 0, false);
    EXPECT_EQ(g->GetSelectionCount(), 0u);
    g->ConfigureAsList(3, 1, true);
    EXPECT_TRUE(g->TestFlags(kKWWinGridFlagAllowNoSel));
    EXPECT_EQ(g->GetSelectionCount(), 0u) << "nothing chosen when none is allowed";
}

TEST_F(GridInput, ArrowsMoveTheCurrentCellAndSoundAtTheEnds)
{
    struct sCase
    {
        const char* name;
        Uint32 flags;
        std::vector<std::array<Sint32, 2>> cells;
        std::function<void(cIKWWinGrid*)> before;
        Uint32 key;
        std::vector<std::string> notes;
        std::vector<std::string> selection;
        bool sound;
    };
    // The returned function holds copies of c and r, because it runs long after this call has
    // ended.
    const auto select = [](Sint32 c, Sint32 r)
    { return [=](cIKWWinGrid* g) { g->SetCellSelected(c, r, true); }; };
    // A move that is blocked plays the sound and sends no "sel" note. The case without a column
    // count differs: column 2 is the last one used, so Right chooses the same cell again, notes it
    // and stays silent.
    const sCase cases[] = {
        {"down from nothing",
         kGridPlain,
         {},
         nullptr,
         kGridKeyDown,
         {"sel 0 2", "key 40"},
         {"0 2"},
         false},
        {"left at column 0", kGridPlain, {}, select(0, 3), kGridKeyLeft, {"key 37"}, {"0 3"}, true},
        {"up at row 0", kGridPlain, {}, select(4, 0), kGridKeyUp, {"key 38"}, {"4 0"}, true},
        {"right past the last used column stays",
         0,
         {{0, 0}, {2, 0}},
         select(2, 0),
         kGridKeyRight,
         {"sel 2 0", "key 39"},
         {"2 0"},
         false},
        {"right at a fixed count",
         kGridPlain,
         {},
         select(4, 1),
         kGridKeyRight,
         {"key 39"},
         {"4 1"},
         true},
        {"right",
         kGridPlain,
         {},
         select(1, 1),
         kGridKeyRight,
         {"sel 2 1", "key 39"},
         {"2 1"},
         false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cIKWWinGrid* g = Make(c.flags);
        g->SetSelectionRule(2, 0x7fffffff);
        g->SetSound(2, 0x5150);
        // Five columns make column 4 the last, so Right from there has nowhere to go.
        if (std::string(c.name) == "right at a fixed count")
            g->SetColRowCount(5, -1);
        Texts(c.cells);
        if (c.before)
            c.before(g);
        // Filling and selecting may leave notes of their own, so the record is emptied just before
        // the key.
        target->notes.clear();
        sounds->notes.clear();
        grid->OnKeyDown(c.key, 0);
        EXPECT_EQ(target->notes, c.notes);
        EXPECT_EQ(_GridSelection(g), c.selection);
        // 20816 is the 0x5150 given to SetSound, in decimal.
        EXPECT_EQ(sounds->notes, c.sound ? (std::vector<std::string>{"create 5 20816", "play"})
                                         : std::vector<std::string>{});
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(GridInput, ArrowsScrollTheNewCellIntoViewAndShiftExtends)
{
    // Rows are 20 high, so a height of 100 shows five. Moving from row 4 to row 5 makes row 1 the
    // top one, with rows 1 to 5 in view.
    cIKWWinGrid* g = Make(kGridPlain, 250, 100);
    g->SetSelectionRule(2, 0x7fffffff);
    g->SetCellSelected(0, 4, true);
    grid->OnKeyDown(kGridKeyDown, 0);
    Sint32 col = 0;
    Sint32 row = 0;
    g->GetTopLeft(col, row);
    EXPECT_EQ(row, 1) << "row 5 is the last of five rows shown";
    // Shift keeps the cell the move started from, so both cells end up selected.
    grid->OnKeyDown(kGridKeyRight, kKWWinModShift);
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"0 5", "1 5"}));
}

TEST_F(GridInput, PressesWithin499MillisecondsOnOneCellAreADoubleClick)
{
    cFakeClock clock;
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetSelectionRule(2, 0x7fffffff);
    // The time is what passes since the press before, not since the start of the test.
    const auto press = [&](Sint32 x, Sint32 y, Uint64 afterMs)
    {
        clock.AdvanceMilliseconds(afterMs);
        grid->OnMouseDownL(x, y, 0);
    };
    // The second press comes after 499 ms and makes a double click. The third follows 100 ms later
    // but counts as a single click, since the double used up the pair. The fourth is 500 ms after
    // it, just too late, and the fifth is quick but on another cell. A "sel" note comes only when
    // the selection changes.
    press(150, 30, 0);
    press(150, 30, 499);
    press(150, 30, 100);
    press(150, 30, 500);
    press(50, 30, 10);
    EXPECT_EQ(target->notes,
              (std::vector<std::string>{"click 5 1 1", "sel 1 1", "double 5 1 1", "click 5 1 1",
                                        "click 5 1 1", "click 5 0 1", "sel 0 1"}));
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"0 1"}));
}

TEST_F(GridInput, ModifiersToggleOrExtendTheSelection)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetSelectionRule(2, 0x7fffffff);
    grid->OnMouseDownL(50, 10, 0);
    // Shift selects the block between the cell pressed before, 0 0, and this one, 1 2: two columns
    // by three rows.
    grid->OnMouseDownL(150, 50, kKWWinModShift);
    EXPECT_EQ(_GridSelection(g),
              (std::vector<std::string>{"0 0", "0 1", "0 2", "1 0", "1 1", "1 2"}));
    // Ctrl toggles the single cell under the pointer, here one that was selected, and leaves the
    // others alone.
    grid->OnMouseDownL(150, 50, kKWWinModControl);
    EXPECT_FALSE(g->IsSelected(1, 2));
    grid->OnMouseDownL(50, 10, kKWWinModControl | kKWWinModShift);
    EXPECT_TRUE(g->IsSelected(0, 0)) << "Shift with Ctrl changes nothing";
}

TEST_F(GridInput, KeysWheelAndHomeScrollAndInsertTogglesItsFlag)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->ScrollTo(2, 3);
    // The steps share one grid, so each starts where the last one stopped, and changing their
    // order changes the expected places.
    const struct
    {
        std::function<void()> input;
        Sint32 col;
        Sint32 row;
    } steps[] = {
        {[&] { grid->OnMouseWheel(0, 0, 0, 120); }, 2, 2},
        {[&] { grid->OnMouseWheel(0, 0, 0, 50); }, 2, 2},
        {[&] { grid->OnMouseWheel(0, 0, 0, -250); }, 2, 4},
        {[&] { grid->OnKeyDown(0x22, 0); }, 2, 9},
        {[&] { grid->OnKeyDown(0x22, kKWWinModAlt); }, 4, 9},
        {[&] { grid->OnKeyDown(0x24, 0); }, 0, 0},
    };
    g->SetCellSelected(1, 1, true);
    for (const auto& s : steps)
    {
        s.input();
        Sint32 col = 0;
        Sint32 row = 0;
        g->GetTopLeft(col, row);
        EXPECT_EQ(col, s.col);
        EXPECT_EQ(row, s.row);
    }
    EXPECT_TRUE(g->IsSelected(1, 1)) << "scrolling keeps the selection";
    grid->OnKeyDown(0x2d, 0);
    EXPECT_TRUE(g->TestFlags(kKWWinGridFlagInsertMode));
    grid->OnKeyDown(0x2d, 0);
    EXPECT_FALSE(g->TestFlags(kKWWinGridFlagInsertMode));
    target->notes.clear();
    // This key reaches the target as a plain press as well as a "key" note, whereas the arrow keys
    // leave no "down" note.
    grid->OnKeyDown(0x1b, 0);
    grid->OnKeyUp(0x1b, 0);
    EXPECT_EQ(target->notes, (std::vector<std::string>{"down 27", "key 27", "up 27"}));
    grid->GetWin()->SetFlag(kKWWinFlagEnabled, false);
    target->notes.clear();
    grid->OnKeyDown(kGridKeyDown, 0);
    EXPECT_TRUE(target->notes.empty()) << "a disabled grid takes no keys";
}

TEST_F(GridInput, ADropDownListPicksTheReleasedCellAndCancelsOutside)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->EnableDropDown();
    ASSERT_TRUE(grid->HasMouseCapture());
    // The point lies outside the grid, which sees it because it has captured the mouse. The target
    // is told to cancel, and the grid still answers the events that follow.
    grid->OnMouseDownL(300, 30, 0);
    EXPECT_EQ(target->notes, (std::vector<std::string>{"cancel"}));
    // While the list is dropped down, moving over a cell selects it without a press.
    grid->OnMouseMove(150, 50, 0);
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"1 2"}));
    target->notes.clear();
    grid->OnMouseDownL(150, 50, 0);
    EXPECT_TRUE(target->notes.empty()) << "a press inside only starts the choice";
    // The choice is reported on release, so the pointer can still move to another cell after the
    // press.
    grid->OnMouseUpL(150, 50, 0);
    EXPECT_EQ(target->notes, (std::vector<std::string>{"click 5 1 2"}));
}

TEST_F(GridInput, HoveringNotifiesEachNewCell)
{
    cIKWWinGrid* g = Make(kGridPlain);
    static_cast<void>(g);
    grid->OnMouseMove(10, 10, 0);
    // Still inside cell 0 0, so no second note; at x 120 the pointer is in column 1.
    grid->OnMouseMove(20, 12, 0);
    grid->OnMouseMove(120, 12, 0);
    EXPECT_EQ(target->notes, (std::vector<std::string>{"hover 5 0 0", "hover 5 1 0"}));
}

TEST_F(GridStructure, ShiftModesMakeRoomInTheirDirection)
{
    struct sCase
    {
        const char* name;
        Sint32 rowCount;
        std::vector<std::array<Sint32, 2>> cells;
        Uint32 mode;
        std::vector<std::pair<std::array<Sint32, 2>, std::string>> expected;
    };
    // The text always goes in at 2 3, and the mode says which way the texts there give way: 5
    // down, 3 up, 4 right, 2 left, and 0 overwrites. Moving down takes t2_3 to row 4 and t2_4 to
    // row 5, which a grid of five rows does not have, so it is lost. Moving up or left pushes out
    // what stood in row 0 or column 0, and cells on the other side of 2 3 stay put, such as t5_3
    // in the left case.
    const sCase cases[] = {
        {"down",
         -1,
         {{2, 2}, {2, 3}, {2, 4}},
         5,
         {{{2, 2}, "t2_2"}, {{2, 3}, "new"}, {{2, 4}, "t2_3"}, {{2, 5}, "t2_4"}}},
        {"down with five rows drops the last",
         5,
         {{2, 2}, {2, 3}, {2, 4}},
         5,
         {{{2, 2}, "t2_2"}, {{2, 3}, "new"}, {{2, 4}, "t2_3"}, {{2, 5}, "-"}}},
        {"up loses row 0",
         -1,
         {{2, 0}, {2, 3}},
         3,
         {{{2, 0}, "-"}, {{2, 2}, "t2_3"}, {{2, 3}, "new"}}},
        {"right",
         -1,
         {{1, 3}, {2, 3}, {4, 3}},
         4,
         {{{1, 3}, "t1_3"}, {{2, 3}, "new"}, {{3, 3}, "t2_3"}, {{5, 3}, "t4_3"}}},
        {"left",
         -1,
         {{0, 3}, {1, 3}, {2, 3}, {5, 3}},
         2,
         {{{0, 3}, "t1_3"}, {{1, 3}, "t2_3"}, {{2, 3}, "new"}, {{5, 3}, "t5_3"}}},
        {"none replaces", -1, {{2, 3}, {2, 4}}, 0, {{{2, 3}, "new"}, {{2, 4}, "t2_4"}}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cIKWWinGrid* g = Make(kGridPlain);
        g->SetColRowCount(-1, c.rowCount);
        Texts(c.cells);
        g->SetCellText(2, 3, "new", 0, c.mode, false);
        for (const auto& [cell, text] : c.expected)
            EXPECT_EQ(Text(cell[0], cell[1]), text) << cell[0] << "," << cell[1];
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(GridStructure, ShiftsNearTheLastIndexDropWhatWouldPassIt)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetCellText(0, 0x7ffffffe, "a", 0, 1, false);
    // The same index as above, so "a" moves down to 0x7fffffff, the largest a Sint32 can hold.
    g->SetCellText(0, 0x7fffffff - 1, "b", 0, 5, false);
    EXPECT_EQ(Text(0, 0x7fffffff), "a");
    EXPECT_EQ(Text(0, 0x7ffffffe), "b");
    // "b" now takes the last index, and "a" has none left to move to, so it is dropped.
    g->SetCellText(0, 0x7ffffffe, "c", 0, 5, false);
    EXPECT_EQ(Text(0, 0x7fffffff), "b");
    KWRect extent;
    g->GetUsedExtent(extent);
    // An index that overflowed would turn negative and pull the top of the used extent far up.
    EXPECT_EQ(extent.top, 0x7ffffffe) << "nothing wrapped round to the lowest rows";
}

TEST_F(GridStructure, DeletingRowsOrColumnsClosesTheGapOrLeavesIt)
{
    const struct
    {
        const char* name;
        bool rows;
        Uint32 mode;
        std::vector<std::string> column1;
    } cases[] = {
        {"rows up", true, 3, {"t1_0", "t1_1", "t1_3", "t1_4", "-"}},
        {"rows left as a gap", true, 1, {"t1_0", "t1_1", "-", "t1_3", "t1_4"}},
        {"rows down", true, 5, {"-", "t1_0", "t1_1", "t1_3", "t1_4"}},
        {"columns left", false, 2, {"t2_0", "t2_1", "t2_2", "t2_3", "t2_4"}},
        {"columns right", false, 4, {"t0_0", "t0_1", "t0_2", "t0_3", "t0_4"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cIKWWinGrid* g = Make(kGridPlain);
        for (Sint32 col = 0; col < 3; ++col)
            for (Sint32 row = 0; row < 5; ++row)
                Texts({{col, row}});
        if (c.rows)
            EXPECT_TRUE(g->DeleteRows(2, 1, c.mode));
        else
            EXPECT_TRUE(g->DeleteCols(1, 1, c.mode));
        std::vector<std::string> column1;
        for (Sint32 row = 0; row < 5; ++row)
            column1.push_back(Text(1, row));
        EXPECT_EQ(column1, c.column1);
        // A negative count is refused, and the call reports that nothing was deleted.
        EXPECT_FALSE(g->DeleteRows(0, -1, 3));
        target->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(GridStructure, MovingAndCopyingColumnsTakesCellsDataAndTitles)
{
    cIKWWinGrid* g = Make(kGridPlain);
    cKWRefPtr<KWWin> child(new KWWin(windows.get(), windows->GetKeyboardState()));
    // The text at 5 1 is there to be overwritten: the copy of column 0 brings a window cell to
    // that place, and the old text must not survive.
    Texts({{0, 0}, {0, 2}, {5, 1}});
    g->SetCellWindow(0, 1, child.get(), false, false, 1);
    g->SetColData(0, 44);
    g->SetColTitle(0, cPXString("Name"));
    EXPECT_TRUE(g->MoveCols(0, 5, 1, false));
    EXPECT_EQ(Text(5, 0), "t0_0");
    EXPECT_EQ(Text(5, 2), "t0_2");
    // A value that is not the expected kind's by accident, so the check proves that GetCellKind
    // wrote it.
    Uint32 kind = 9;
    ASSERT_TRUE(g->GetCellKind(5, 1, kind));
    EXPECT_EQ(kind, kKWWinGridCellEmpty) << "a window is not copied; the cell there is emptied";
    Sint32 col = 0;
    Sint32 row = 0;
    EXPECT_TRUE(g->FindCellWindow(child.get(), 0, &col, &row));
    EXPECT_EQ(col, 0) << "the window stays where it was";
    EXPECT_EQ(g->GetColData(5), 44u);
    cPXString title;
    g->GetColTitle(5, title);
    EXPECT_STREQ(title.ToChar(), "Name");
    // The last argument moves the column where false copied it, so the texts, the window and the
    // column's data all leave column 0.
    EXPECT_TRUE(g->MoveCols(0, 1, 1, true));
    EXPECT_EQ(Text(1, 0), "t0_0");
    EXPECT_EQ(Text(0, 0), "-");
    EXPECT_TRUE(g->FindCellWindow(child.get(), 0, &col, &row));
    EXPECT_EQ(col, 1) << "a moved window goes with its cell";
    EXPECT_EQ(g->GetColData(0), 0u);
}

TEST_F(GridStructure, SortsAreStableWithLetterCaseFolded)
{
    cIKWWinGrid* g = Make(kGridPlain);
    const char* letters[] = {"b", "A", "c", "a"};
    for (Sint32 row = 0; row < 4; ++row)
    {
        g->SetCellText(0, row, letters[row], 0, 1, false);
        g->SetCellText(1, row, std::to_string(row).c_str(), 0, 1, false);
    }
    // Column 0 is empty in this row, so the sort puts it after the lettered ones. It lands in row
    // 4, as the unused row between is closed up.
    g->SetCellText(1, 5, "loose", 0, 1, false);
    g->SetSelectionRule(2, 0x7fffffff);
    g->SetCellSelected(1, 2, true);
    // A and a compare as equal and keep their order, which the numbers in column 1 show: 1 before
    // 3. The third argument takes whole rows along, so the selected cell goes with "c" from row 2
    // to row 3.
    g->SortRows(0, true, true, nullptr);
    std::vector<std::string> sorted;
    for (Sint32 row = 0; row < 5; ++row)
        sorted.push_back(Text(0, row) + Text(1, row));
    EXPECT_EQ(sorted, (std::vector<std::string>{"A1", "a3", "b0", "c2", "-loose"}));
    EXPECT_EQ(_GridSelection(g), (std::vector<std::string>{"1 3"}))
        << "the selection follows its row";
    // In descending order equal texts still keep their order, A before a. Column 1 keeps the 1, 3,
    // 0, 2 of the first sort because column 0 moves by itself.
    g->SortRows(0, false, false, nullptr);
    sorted.clear();
    for (Sint32 row = 0; row < 4; ++row)
        sorted.push_back(Text(0, row) + Text(1, row));
    EXPECT_EQ(sorted, (std::vector<std::string>{"c1", "b3", "A0", "a2"})) << "column 0 alone";
    // Compares the texts of row 0 and swaps that row's cells alone; the digit comes before the
    // letter.
    g->SortCols(0, true, false, nullptr);
    EXPECT_EQ(Text(0, 0), "1");
    EXPECT_EQ(Text(1, 0), "c");
}

TEST_F(GridStructure, FindTextMatchesPartsOrWholeCellsInMapOrder)
{
    cIKWWinGrid* g = Make(kGridPlain);
    g->SetCellText(3, 0, "abc", 0, 1, false);
    g->SetCellText(1, 2, "ab", 0, 1, false);
    g->SetCellText(0, 2, "xab", 0, 1, false);
    // The search goes row by row and from left to right within a row. So "ab" is first found
    // inside "abc" at 3 0, a whole match skips to 1 2, and the first two columns alone give "xab"
    // at 0 2. Column 2 holds no text, and a failed search leaves column and row at 0.
    const struct
    {
        const char* text;
        Sint32 firstCol;
        Sint32 cols;
        bool whole;
        bool found;
        Sint32 col;
        Sint32 row;
    } cases[] = {
        {"ab", 0, 0x7fffffff, false, true, 3, 0},
        {"ab", 0, 0x7fffffff, true, true, 1, 2},
        {"ab", 0, 2, false, true, 0, 2},
        {"ab", 2, 1, false, false, 0, 0},
        {"abcd", 0, 0x7fffffff, false, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.whole ? " whole" : ""));
        Sint32 col = 0;
        Sint32 row = 0;
        EXPECT_EQ(g->FindText(c.text, -1, c.firstCol, c.cols, 0, 0x7fffffff, col, row, c.whole),
                  c.found);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
    }
    Sint32 col = 0;
    Sint32 row = 0;
    // A null text finds nothing and does not count as a match for any cell.
    EXPECT_FALSE(g->FindText(nullptr, 0, 0, 1, 0, 1, col, row, false));
}
