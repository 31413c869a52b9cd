/*
 * Paints grids onto a test screen and checks them by the colour of chosen pixels and by the texts
 * and draw messages that a recording font and a draw handler note down. The fixture registers the
 * font, Make builds one grid under the root window, and Frame paints it before a test reads
 * anything. A change after the first frame is followed by Invalidate, and where sizes or counts
 * change by UpdateLayout, before the next Frame. Tests that build several grids take the old
 * window off the root and reset the shared reference before the next Make.
 */
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/GridSupport.h"
#include "ui/fonts/cKWFont.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kGridWhite = 0xffffff;
// The same colour as the 10, 20, 30 given to SetFillColor in Make, written as 0xRRGGBB: 10 is
// 0x0a, 20 is 0x14 and 30 is 0x1e.
constexpr Uint32 kGridFill = 0x0a141e;

// A draw handler that answers each custom-draw message as told and notes it.
class cGridDrawHandler final : public KWWin
{
public:
    using KWWin::KWWin;
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        // Precondition: the message is one of the grid's draw messages, whose word2 holds the
        // address of the draw info.
        const auto* info = reinterpret_cast<const KWWinGridDrawInfo*>(msg.word2);
        seen.push_back(std::to_string(msg.type) + " " + std::to_string(info->col) + " " +
                       std::to_string(info->row));
        // The rectangle is copied, as the tests read it after the frame is over. A message that
        // carries none is noted with an empty rectangle.
        drawn.push_back({msg.type, info->col, info->row, info->rect ? *info->rect : KWRect{}});
        // False tells the grid to leave out its own drawing of the cell. Other messages are
        // answered true whatever drawCells holds, so a test can switch off the cells without
        // touching the lines.
        return msg.type == kKWWinGridDrawCell ? drawCells : true;
    }
    struct sDrawn
    {
        Uint32 type;
        Sint32 col, row;
        KWRect rect;
    };
    // Type, column and row as one string, in order of arrival, for tests that compare messages and
    // not places.
    std::vector<std::string> seen;
    std::vector<sDrawn> drawn;
    bool drawCells = true;
};

// Grids of 100 x 50 at the screen's corner, gutters 5, columns 20 wide and rows 10 high, filled
// with kGridFill, text in the recording font.
class GridDraw : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        // The base goes first because the builder that receives the font is part of the world it
        // sets up.
        cControlDrawWorld::SetUp();
        builder->fonts.emplace(kKWFontStyleDefault, font.get());
    }
    void TearDown() override
    {
        // A test that loops over cases has already removed and released its last grid, so the
        // reference may be empty here.
        if (grid)
            root->RemoveChild(grid->GetWin());
        grid.Reset();
        cControlDrawWorld::TearDown();
    }
    KWWinGrid* Make(Uint32 flags)
    {
        // The fixture keeps the reference and the caller gets a borrowed pointer, which must not
        // be used after grid.Reset() or another Make.
        grid = new KWWinGrid(&manager, manager.GetKeyboardState(), flags);
        grid->GetWin()->SetArea(0, 0, 100, 50);
        root->AddChild(grid->GetWin());
        grid->SetDefaultColWidth(20);
        grid->SetDefaultRowHeight(10);
        grid->SetFillColor(10, 20, 30);
        // The 10 is the height of the column headings. It counts once the heading flag is set, and
        // then moves the first row from y 5 to y 15.
        grid->SetHeaderSizes(10, 20);
        return grid.get();
    }

    cKWRefPtr<cGridFont> font{new cGridFont()};
    cKWRefPtr<KWWinGrid> grid;
};

// A grid with these flags paints white cells even while it holds no text, so tests can read cell
// pixels without filling any cell first.
constexpr Uint32 kOpaque =
    kKWWinGridFlagOpaque | kKWWinGridFlagPastLastCol | kKWWinGridFlagPastLastRow;

} // namespace

TEST_F(GridDraw, FillsTheWindowAndPaintsTheCellsOverIt)
{
    Make(kOpaque);
    Frame();
    EXPECT_EQ(Pixel(2, 2), kGridFill) << "the gutter shows the fill";
    EXPECT_EQ(Pixel(10, 10), kGridWhite) << "cells have the default white background";
    // The cells end at x 95 and y 45, so this point lies in the gutter of the far corner.
    EXPECT_EQ(Pixel(97, 47), kGridFill);
}

TEST_F(GridDraw, GridLinesRunBetweenVisibleColumnsOnly)
{
    KWWinGrid* g = Make(kOpaque | kKWWinGridFlagColGrid | kKWWinGridFlagRowGrid);
    Frame();
    // Column 0 covers x 5 to 24, its line takes x 25 and column 1 starts at 26. Likewise row 0
    // covers y 5 to 14 and its line takes y 15.
    EXPECT_EQ(Pixel(25, 8), 0u) << "the line at column 0's right edge";
    EXPECT_EQ(Pixel(26, 8), kGridWhite) << "the next cell starts past the line";
    EXPECT_EQ(Pixel(10, 15), 0u) << "the line at row 0's bottom edge";
    // One column and no limit on rows. The row lines vanish along with the column lines, yet row 1
    // still starts at y 16, so the fill shows through at y 15.
    g->SetColRowCount(1, -1);
    g->UpdateLayout();
    g->GetWin()->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(25, 8), kGridFill) << "one visible column: no lines at all";
    EXPECT_EQ(Pixel(10, 15), kGridFill) << "the cells still leave the line's room";
}

TEST_F(GridDraw, SelectedCellsAreHighlightedWhollyOrAlongTheirText)
{
    // The text covers x 6 to 17, so x 8 tests the highlight on the text and x 21 tests the rest of
    // the cell, which ends at x 25. The two differ in the overlap case, where the fill is seen
    // past the text and not the cell's white.
    const struct
    {
        const char* name;
        Uint32 flags;
        Uint32 insideText;
        Uint32 pastText;
    } cases[] = {
        {"plain", 0, 0, 0},
        {"highlight of the data alone, no overlap", kKWWinGridFlagHighlightData, 0, 0},
        {"highlight of the data with overlap",
         kKWWinGridFlagHighlightData | kKWWinGridFlagCellOverlap, 0, kGridFill},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KWWinGrid* g = Make(kOpaque | c.flags);
        g->SetCellText(0, 0, "ab", 0, 1, false);
        g->SelectOnly(0, 0);
        Frame();
        // The text box starts one pixel inside the cell; two characters are 12 pixels.
        EXPECT_EQ(Pixel(8, 8), c.insideText);
        EXPECT_EQ(Pixel(21, 8), c.pastText);
        // The window leaves the root before its grid is released, so the next case paints one grid
        // alone.
        root->RemoveChild(grid->GetWin());
        grid.Reset();
    }
}

TEST_F(GridDraw, AHandlerAnsweringFalseSkipsTheCellsOwnDrawing)
{
    KWWinGrid* g = Make(kOpaque | kKWWinGridFlagColGrid);
    cKWRefPtr<cGridDrawHandler> handler(new cGridDrawHandler(&manager, manager.GetKeyboardState()));
    handler->drawCells = false;
    g->SetDrawHandler(handler.get());
    // With a text in the cell, an empty font record proves that the text was skipped and not
    // merely missing.
    g->SetCellText(1, 0, "x", 0, 1, false);
    Frame();
    EXPECT_EQ(Pixel(10, 10), kGridFill) << "no background either";
    EXPECT_TRUE(font->drawn.empty());
    ASSERT_FALSE(handler->seen.empty());
    // Refusing the cells does not stop the line messages, and the one for column 0 comes before
    // any cell's.
    EXPECT_EQ(handler->seen.front(), std::to_string(kKWWinGridDrawColLine) + " 0 0");
}

// Rows of many heights, one of none, scrolled past the first: every cell of the frame is drawn
// where GetCellRect places it, row after row down to the first that starts past the cells, and
// each row's line lies on its bottom edge.
TEST_F(GridDraw, CellsAndRowLinesLieWhereTheGridPlacesTheirRows)
{
    KWWinGrid* g = Make(kOpaque | kKWWinGridFlagColGrid | kKWWinGridFlagRowGrid);
    const Sint32 heights[] = {4, 7, 0, 3, 12, 5, 1, 9, 6, 2, 8, 4};
    // Rows from 12 on keep the default height of 10, so the grid goes on below the listed ones.
    for (Sint32 r = 0; r < Sint32(std::size(heights)); ++r)
        g->SetRowHeight(r, 1, heights[r]);
    g->UpdateLayout();
    g->SetTopRow(1);
    g->UpdateLayout();
    cKWRefPtr<cGridDrawHandler> handler(new cGridDrawHandler(&manager, manager.GetKeyboardState()));
    g->SetDrawHandler(handler.get());
    Frame();

    KWRect data;
    g->GetDataRect(data);
    // The rows the frame shows: from the top row down to the first starting past the cells.
    std::vector<Sint32> rows;
    // The loop has no limit of its own. It ends because tops grow with the row number until one
    // reaches the bottom of the cells.
    for (Sint32 r = 1;; ++r)
    {
        KWRect cell;
        g->GetCellRect(0, r, cell);
        if (cell.top >= data.bottom)
            break;
        // Row 2 has height 0 and must get no cell message, so it is left out of the expected rows.
        if (cell.bottom > cell.top)
            rows.push_back(r);
    }
    // Rows 1, 3, 4 and 5 are 7, 3, 12 and 5 high, 27 pixels in all, so four rows fit even with a
    // line after each.
    ASSERT_GE(rows.size(), 4u);
    std::map<Sint32, std::vector<Sint32>> cellRows;
    std::vector<Sint32> lineRows;
    // The first cell sets the shift between the grid's coordinates and the surface's, and later
    // cells must match it. A wrong shift shared by all cells would pass here;
    // ARowIsDrawnWhereAClickOnItChoosesIt checks its size.
    std::optional<std::pair<Sint32, Sint32>> cellShift;
    std::optional<Sint32> lineShift;
    for (const auto& d : handler->drawn)
    {
        KWRect expected;
        g->GetCellRect(d.col, d.row, expected);
        if (d.type == kKWWinGridDrawCell)
        {
            cellRows[d.col].push_back(d.row);
            // The same shift into the surface for every cell.
            const std::pair<Sint32, Sint32> shift{d.rect.left - expected.left,
                                                  d.rect.top - expected.top};
            if (!cellShift)
                cellShift = shift;
            EXPECT_EQ(shift, *cellShift) << d.col << "," << d.row;
            EXPECT_EQ(d.rect.right - d.rect.left, expected.right - expected.left);
            EXPECT_EQ(d.rect.bottom - d.rect.top, expected.bottom - expected.top) << d.row;
        }
        else if (d.type == kKWWinGridDrawRowLine)
        {
            lineRows.push_back(d.row);
            const Sint32 shift = d.rect.top - expected.bottom;
            if (!lineShift)
                lineShift = shift;
            EXPECT_EQ(shift, *lineShift) << d.row;
        }
    }
    // Without this check the loop below would pass on no messages at all. Comparing whole lists
    // also catches a row that is drawn twice, missed or out of order.
    ASSERT_FALSE(cellRows.empty());
    for (const auto& [col, drawnRows] : cellRows)
        EXPECT_EQ(drawnRows, rows) << "column " << col;
    ASSERT_FALSE(lineRows.empty());
    EXPECT_EQ(lineRows.front(), rows.front());
}

TEST_F(GridDraw, TextsArePlacedByTheirVerticalAlignment)
{
    KWWinGrid* g = Make(kOpaque | kKWWinGridFlagColHeading | 0x100000);
    g->SetDefaultRowHeight(30);
    g->SetCellText(0, 0, "top", 0, 1, false);
    g->SetCellText(1, 0, "bottom", 0, 1, false);
    // 4 and 7 mean right and bottom. The box ends at 15 + 30 - 1 = 44, and a line of 10 pixels
    // puts the text at y 34. Its x stays at the box's left edge, 26, since the font gets the
    // horizontal alignment as align 2.
    g->SetCellAlign(1, 0, 4, 7);
    g->SetColTitle(0, cPXString("Head"));
    Frame();
    // Cells start below the 10-pixel header at y 15; each box is inset by 1.
    const std::vector<std::string> expected = {
        "Head at 5,5 align 0",       "Column #1 at 25,5 align 0", "Column #2 at 45,5 align 0",
        "Column #3 at 65,5 align 0", "Column #4 at 85,5 align 0", "top at 6,16 align 0",
        "bottom at 26,34 align 2"};
    std::vector<std::string> placed;
    // The colours are cut off, as this test is about places. A line without " colour" would be
    // kept whole.
    for (const std::string& line : font->drawn)
        placed.push_back(line.substr(0, line.find(" colour")));
    EXPECT_EQ(placed, expected);
    cPXString title;
    g->GetColTitle(2, title);
    EXPECT_STREQ(title.ToChar(), "Column #2") << "the numbered title is kept";
}

TEST_F(GridDraw, ADisabledGridDrawsTextsInTheDisabledColour)
{
    KWWinGrid* g = Make(kOpaque);
    g->SetCellText(0, 0, "x", 0, 1, false);
    g->GetWin()->SetFlag(kKWWinFlagEnabled, false);
    Frame();
    ASSERT_EQ(font->drawn.size(), 1u);
    const Uint32 grey = g->MapColor(192, 192, 192);
    const Uint32 white = g->MapColor(255, 255, 255);
    EXPECT_EQ(font->drawn[0],
              "x at 6,6 align 0 colour " + std::to_string(grey) + " on " + std::to_string(white));
    EXPECT_EQ(Pixel(10, 10), kGridWhite) << "the background keeps the normal colour";
}

TEST_F(GridDraw, OutlinesFrameTheWindowAndTheCellArea)
{
    Make(kOpaque | kKWWinGridFlagOutline | kKWWinGridFlagGridOutline);
    Frame();
    EXPECT_EQ(Pixel(0, 20), 0u);
    EXPECT_EQ(Pixel(99, 20), 0u);
    // The outline is drawn over the first pixel column of the cells and does not widen the gutter,
    // so x 2 keeps the fill.
    EXPECT_EQ(Pixel(5, 20), 0u) << "the cell area's outline";
    EXPECT_EQ(Pixel(2, 20), kGridFill);
}

TEST_F(GridDraw, DejaVuTextLandsInTheInsetBoxOfItsCell)
{
    cKWRefPtr<cKWFont> dejaVu(new cKWFont);
    dejaVu->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    dejaVu->SetSize(12);
    dejaVu->SetEncoding(8);
    ASSERT_TRUE(dejaVu->Open());
    dejaVu->SetRenderMode(3);
    // Reads 120 x 60 pixels, more than the 100 x 50 grid, so ink that spills past its right or
    // bottom edge also shows up as a difference.
    const auto screen = [&]()
    {
        std::vector<Uint32> pixels;
        for (Uint32 y = 0; y < 60; ++y)
            for (Uint32 x = 0; x < 120; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    };
    // Column 1 spans 25 to 45 and row 0 spans 5 to 25; one pixel less on each side gives the box.
    // For bottom alignment the box's top is 24 - 13 = 11, which holds while the line height is 13,
    // as asserted below.
    const struct
    {
        const char* name;
        Uint8 hAlign;
        Uint8 vAlign;
        KWRect box;
        Uint32 align;
    } cases[] = {
        {"top left", 0, 0, {26, 6, 44, 24}, 0},
        {"bottom right", 4, 7, {26, 24 - 13, 44, 24}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KWWinGrid* g = Make(kOpaque);
        g->SetFont(dejaVu.get());
        g->SetDefaultRowHeight(20);
        const Uint32 red = g->MapColor(200, 0, 0);
        g->SetColor(red, 0);
        g->SetCellText(1, 0, "Hi", 0, 1, false);
        g->SetCellAlign(1, 0, c.hAlign, c.vAlign);
        Frame();
        const std::vector<Uint32> drawn = screen();
        // The grid is painted again without the text, then the font draws the same text straight
        // onto the screen. Both pictures must agree pixel for pixel.
        g->SetCellText(1, 0, nullptr, 0, 1, false);
        g->GetWin()->Invalidate();
        Frame();
        ASSERT_EQ(dejaVu->GetLineHeight(), 13);
        // The clip is the whole cell and not the inset box, so glyph edges may reach into the
        // one-pixel margin.
        const KWRect clip{25, 5, 45, 25};
        dejaVu->BeginDraw(system->screen.get());
        dejaVu->DrawTextInRect(system->screen.get(), &c.box, "Hi", 2, c.align, red,
                               g->MapColor(255, 255, 255), &clip, nullptr);
        dejaVu->EndDraw(system->screen.get());
        EXPECT_EQ(drawn, screen());
        // Two pictures without any text would also be equal, so this looks for ink. White fails on
        // its blue of 0xff and the fill on its red of 0x0a, which leaves the text's red.
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                [](Uint32 p) { return (p >> 16) > 0x80 && (p & 0xff) < 0x80; }))
            << "red ink is there";
        root->RemoveChild(grid->GetWin());
        grid.Reset();
        system->screen->Clear(0, nullptr);
    }
}

TEST_F(GridDraw, AScrollBarTheBuilderCannotMakeClearsItsFlag)
{
    KWWinGrid* g = Make(kOpaque | kKWWinGridFlagVScroll | kKWWinGridFlagHScroll);
    g->UpdateLayout();
    EXPECT_FALSE(g->TestFlags(kKWWinGridFlagVScroll));
    EXPECT_FALSE(g->TestFlags(kKWWinGridFlagHScroll));
    KWRect data;
    g->GetDataRect(data);
    // 95 is the window's width of 100 less the gutter of 5, so no room is kept for the missing
    // bar.
    EXPECT_EQ(data.right, 95) << "the grid works on without the bars";
}

// A grid away from its parent's corner, as in the editors' windows made in code: the surface
// draws through the context, whose origin is the grid's corner, and the rows must still show
// where the pointer finds them.
TEST_F(GridDraw, ARowIsDrawnWhereAClickOnItChoosesIt)
{
    KWWinGrid* g = Make(kOpaque);
    constexpr Sint32 kLeft = 16;
    constexpr Sint32 kTop = 12;
    g->GetWin()->SetArea(kLeft, kTop, kLeft + 100, kTop + 45);
    g->SetSelectionRule(1, 1);
    for (Sint32 row = 0; row < 3; ++row)
        g->SetCellText(0, row, "ab", 0, 1, false);
    g->SelectOnly(0, 2);
    Frame();
    // The selected row's black band down the first column, in the screen's rows.
    std::vector<Sint32> band;
    // Row 2 starts at 5 + 2 * 10 = 25 inside the grid, so its band should begin at screen row 12 +
    // 25 = 37. Were the grid's own place added twice, it would begin 12 rows lower.
    for (Sint32 y = kTop; y < kTop + 45; ++y)
        if (Pixel(kLeft + 10, Uint32(y)) == 0)
            band.push_back(y);
    ASSERT_FALSE(band.empty()) << "the selected row shows";
    KWRect cell;
    g->GetCellRect(0, 2, cell);
    const Sint32 shift = band.front() - (kTop + cell.top);
    EXPECT_EQ(shift, 0) << "the grid's own place counted once";
    EXPECT_LT(band.back(), kTop + cell.bottom);
    ASSERT_FALSE(font->drawn.empty());
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix "ab at 22,", from 16 + 5 + 1.
    EXPECT_EQ(font->drawn.back().rfind("ab at " + std::to_string(kLeft + cell.left + 1) + ",", 0),
              0u)
        << font->drawn.back();
    // A click in the middle of the band where each row is drawn chooses that row.
    g->ClearSelection();
    // The selection was cleared first, so row 2 cannot pass on its earlier choice. Clicks are in
    // the grid's own coordinates: with shift 0 they fall at y 10, 20 and 30.
    for (Sint32 row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        g->GetCellRect(0, row, cell);
        grid->OnMouseDownL(10, cell.top + shift + (cell.bottom - cell.top) / 2, 0);
        EXPECT_TRUE(g->IsSelected(0, row));
    }
}
