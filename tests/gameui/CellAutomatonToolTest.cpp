/*
 * Checks a cellular automaton on its own grid and the tool that draws it over the terrain. The
 * grid tests step known patterns and compare sets of live cells. The tool tests send strokes,
 * ticks and keys and compare the grid with the overlay, which must show the same cells. The
 * fixture puts the tick manager and the pointer view in place before the tool's Init, and shuts
 * the tool down before the tick manager.
 */
#include "app/cVYRAnimationTickManager.h"
#include "gameui/tools/cVYRCellAutomatonTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/networks/TestCityView.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{

using tCellSet = std::set<std::pair<Sint32, Sint32>>;

tCellSet LiveCells(const cVYRCellAutomatonGrid& grid)
{
    tCellSet live;
    for (Uint32 z = 0; z < grid.GetDepth(); ++z)
        for (Uint32 x = 0; x < grid.GetWidth(); ++x)
            if (grid.IsLive(Sint32(x), Sint32(z)))
                live.insert({Sint32(x), Sint32(z)});
    return live;
}

// Adds the size and takes the remainder again because % keeps the sign: -1 on a width of 8 gives
// -1 + 8 = 7. On the other side, 7 + 1 gives 0.
tCellSet Shifted(const tCellSet& cells, Sint32 dx, Sint32 dz, Sint32 width, Sint32 depth)
{
    tCellSet out;
    for (const auto& [x, z] : cells)
        out.insert({((x + dx) % width + width) % width, ((z + dz) % depth + depth) % depth});
    return out;
}

// Being a set, the result hides the list's order and any cell listed twice.
tCellSet OverlayCells(const cVYRGridOverlay& overlay)
{
    tCellSet cells;
    for (const cVYRGridOverlay::sCell& cell : overlay.GetCells())
        cells.insert({Sint32(cell.x), Sint32(cell.z)});
    return cells;
}

} // namespace

TEST(CellAutomatonGrid, GenerationsFollowTheRuleOnATorus)
{
    // A glider moves one cell right and down every four generations.
    const tCellSet glider = {{7, 0}, {0, 1}, {6, 2}, {7, 2}, {0, 2}};
    struct sCase
    {
        const char* what;
        Uint32 width, depth;
        tCellSet start;
        int steps;
        tCellSet after;
    };
    // Thirty-two steps are eight shifts by one cell, which on an 8 x 8 torus bring the glider
    // home. The corner blinker and the block lie across opposite edges, so they fail if neighbours
    // aren't counted around them.
    const sCase cases[] = {
        {"blinker turns upright", 8, 8, {{2, 3}, {3, 3}, {4, 3}}, 1, {{3, 2}, {3, 3}, {3, 4}}},
        {"blinker turns back", 8, 8, {{2, 3}, {3, 3}, {4, 3}}, 2, {{2, 3}, {3, 3}, {4, 3}}},
        {"blinker across the corner", 6, 6, {{5, 0}, {0, 0}, {1, 0}}, 1, {{0, 5}, {0, 0}, {0, 1}}},
        {"glider across the right edge", 8, 8, glider, 4, Shifted(glider, 1, 1, 8, 8)},
        {"glider comes round whole", 8, 8, glider, 32, glider},
        {"block stays",
         8,
         8,
         {{0, 0}, {7, 0}, {0, 7}, {7, 7}},
         3,
         {{0, 0}, {7, 0}, {0, 7}, {7, 7}}},
        {"lone cell dies", 8, 8, {{4, 4}}, 1, {}},
        {"a pair dies", 8, 8, {{4, 4}, {5, 4}}, 1, {}},
    };
    for (const sCase& c : cases)
    {
        cVYRCellAutomatonGrid grid;
        grid.Resize(c.width, c.depth, false);
        EXPECT_TRUE(LiveCells(grid).empty()) << c.what;
        for (const auto& [x, z] : c.start)
            grid.SetCell(x, z);
        for (int i = 0; i < c.steps; ++i)
            grid.Step();
        EXPECT_EQ(LiveCells(grid), c.after) << c.what;
    }
}

TEST(CellAutomatonGrid, SizesPaintingAndCallbacks)
{
    struct sSize
    {
        Uint32 width, depth, wantWidth, wantDepth;
    };
    // A zero falls back to 16 for that side alone.
    const sSize sizes[] = {{0, 0, 16, 16}, {0, 5, 16, 5}, {7, 0, 7, 16}, {3, 4, 3, 4}};
    for (const sSize& s : sizes)
    {
        cVYRCellAutomatonGrid grid;
        grid.Resize(s.width, s.depth, true);
        EXPECT_EQ(grid.GetWidth(), s.wantWidth) << s.width << " x " << s.depth;
        EXPECT_EQ(grid.GetDepth(), s.wantDepth) << s.width << " x " << s.depth;
    }
    cVYRCellAutomatonGrid grid;
    grid.Resize(4, 4, false);
    // Cells outside the grid, left of or above it too, are ignored.
    for (const auto& [x, z] : std::vector<std::pair<Sint32, Sint32>>{
             {-1, 0}, {0, -1}, {4, 0}, {0, 4}, {-2147483647 - 1, 2}, {2147483647, 2}})
        grid.SetCell(x, z);
    EXPECT_TRUE(LiveCells(grid).empty());
    grid.SetCell(1, 1);
    grid.SetPaintMode(cVYRCellAutomatonGrid::kPaintErase);
    grid.SetCell(1, 1);
    EXPECT_TRUE(LiveCells(grid).empty());
    // Every cell of a step reaches one callback.
    grid.SetPaintMode(cVYRCellAutomatonGrid::kPaintDraw);
    for (Sint32 x = 0; x < 3; ++x)
        grid.SetCell(x, 1);
    struct sHeard
    {
        tCellSet live;
        int dead = 0;
    } heard;
    // Set after the painting, so only the step's calls are heard. The row of three on a 4 x 4
    // torus turns upright, which leaves 3 live cells and 16 - 3 = 13 dead ones. The lambdas
    // capture nothing and reach the record through the data pointer.
    grid.SetCallbacks(
        [](Sint32 x, Sint32 z, void* data) {
            static_cast<sHeard*>(data)->live.insert({x, z});
        },
        [](Sint32, Sint32, void* data) { ++static_cast<sHeard*>(data)->dead; }, &heard);
    grid.Step();
    EXPECT_EQ(heard.live, LiveCells(grid));
    EXPECT_EQ(heard.dead, 16 - int(heard.live.size()));
}

namespace
{

class CellAutomatonTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        // Has to come before the tool's Init, which sizes the grid from the terrain.
        terrain.cellsX = 20;
        frameWork.AddSystemService(ticks.get());
        ticks->Init();
        // A view whose window manager keeps the mouse capture.
        VYRSetCachedView3DWin(&pointerView);
        tool = new cVYRCellAutomatonTool();
        tool->SetCursorWindow(&pointerView);
        pointerView.current = tool.get();
        ASSERT_TRUE(tool->Init());
        // Init leaves a random pattern, but the tests need a known start. Clearing changes the
        // grid, so the overlay is rebuilt to match.
        tool->GetGrid().Clear();
        tool->RebuildOverlay();
    }
    void TearDown() override
    {
        // The view holds the tool as its current control, so that is undone before the tool is
        // shut down and released.
        pointerView.current = nullptr;
        if (tool)
            tool->Shutdown();
        tool.Reset();
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks.get());
        cToolCityTest::TearDown();
    }
    // The middle of a cell 16 units wide: cell 2 gives 40.
    static Sint32 At(Sint32 cell) { return cell * 16 + 8; }
    tCellSet Live() { return LiveCells(tool->GetGrid()); }

    cTestCityView pointerView;
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cVYRCellAutomatonTool> tool;
};

} // namespace

TEST_F(CellAutomatonTool, StartsOnTheTerrainsCellsDrawnGreen)
{
    cVYRCellAutomatonGrid& grid = tool->GetGrid();
    EXPECT_EQ(grid.GetWidth(), 20u);
    EXPECT_EQ(grid.GetDepth(), 20u);
    ASSERT_NE(tool->GetOverlay(), nullptr);
    const Float32 green[4] = {0.0f, 0.8f, 0.2f, 0.7f};
    EXPECT_EQ(tool->GetOverlay()->GetColour(), VYRPackOverlayColour(green));
    EXPECT_FALSE(overlay.flag) << "the terrain's own cell highlight is off";
    // Each start brings a new random pattern.
    tool->Shutdown();
    ASSERT_TRUE(tool->Init());
    EXPECT_FALSE(Live().empty());
    EXPECT_EQ(OverlayCells(*tool->GetOverlay()), Live());
}

TEST_F(CellAutomatonTool, StrokesDrawOrEraseByTheirFirstCell)
{
    struct sStroke
    {
        const char* what;
        std::vector<Sint32> xs;
        tCellSet after;
    };
    // The strokes build on one grid. The repeated cell 3 isn't toggled back, and the second
    // stroke, begun on a live cell, leaves the dead cell 5 dead. Cells 20 and 21 lie outside the
    // map, which is 20 wide, and don't wrap to 0 and 1 as neighbours do in a step.
    const sStroke strokes[] = {
        {"a press on a dead cell draws", {2, 3, 3, 3, 4}, {{2, 5}, {3, 5}, {4, 5}}},
        {"a press on a live cell erases", {3, 4, 5}, {{2, 5}}},
        {"painting stops at the edge", {19, 20, 21}, {{2, 5}, {19, 5}}},
    };
    for (const sStroke& s : strokes)
    {
        ASSERT_TRUE(tool->OnMouseDown(At(s.xs[0]), At(5), 0x10)) << s.what;
        for (size_t i = 1; i < s.xs.size(); ++i)
            EXPECT_TRUE(tool->OnMouseMove(At(s.xs[i]), At(5), 0x10)) << s.what;
        EXPECT_TRUE(tool->OnMouseUp(At(s.xs.back()), At(5), 0)) << s.what;
        EXPECT_EQ(Live(), s.after) << s.what;
        EXPECT_EQ(OverlayCells(*tool->GetOverlay()), s.after) << s.what;
    }
    // Without the capture a move paints nothing, and a press left of the map draws nothing.
    EXPECT_TRUE(tool->OnMouseMove(At(8), At(8), 0));
    // The press is still reported as handled, though it falls in column -3.
    EXPECT_TRUE(tool->OnMouseDown(-3 * 16, At(8), 0x10));
    tool->OnMouseUp(-3 * 16, At(8), 0);
    EXPECT_EQ(Live(), (tCellSet{{2, 5}, {19, 5}}));
}

TEST_F(CellAutomatonTool, TicksStepTheGenerationsAlsoWhileCovered)
{
    for (Sint32 x : {4, 5, 6})
    {
        tool->OnMouseDown(At(x), At(9), 0x10);
        tool->OnMouseUp(At(x), At(9), 0);
    }
    const tCellSet lying = {{4, 9}, {5, 9}, {6, 9}};
    const tCellSet upright = {{5, 8}, {5, 9}, {5, 10}};
    ASSERT_EQ(Live(), lying);
    ticks->Tick();
    EXPECT_EQ(Live(), upright);
    EXPECT_EQ(OverlayCells(*tool->GetOverlay()), upright);
    // Another control over it: the ticks go on.
    pointerView.current = nullptr;
    ticks->Tick();
    EXPECT_EQ(Live(), lying);
    EXPECT_EQ(OverlayCells(*tool->GetOverlay()), lying);
    pointerView.current = tool.get();

    struct sKey
    {
        Uint32 key;
        bool used;
        bool empty;
    };
    // 'R' comes before each later clearing key so that there is something to clear, 'Q' leaves the
    // pattern as it was, and the last key leaves the grid empty for the tick below.
    const sKey keys[] = {{'Q', false, false}, {'C', true, true},  {'R', true, false},
                         {0x2e, true, true},  {'R', true, false}, {0x08, true, true}};
    for (const sKey& k : keys)
    {
        EXPECT_EQ(tool->OnKeyDown(k.key, 0), k.used) << k.key;
        EXPECT_EQ(Live().empty(), k.empty) << k.key;
        EXPECT_EQ(OverlayCells(*tool->GetOverlay()), Live()) << k.key;
    }
    ticks->Tick();
    EXPECT_TRUE(Live().empty()) << "an empty grid stays empty";
    EXPECT_TRUE(tool->GetOverlay()->GetCells().empty());
}
