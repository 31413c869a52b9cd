#include "gameui/tools/cVYRTerrainLevelTool.h"
#include "tests/gameui/ToolCityFixture.h"

#include <gtest/gtest.h>

namespace
{

class TerrainLevelTool : public cToolCityTest
{
protected:
    cVYRTerrainLevelTool& Start()
    {
        // An earlier tool is not shut down here, so a loop over cases has to do that itself before
        // the next call.
        tool = new cVYRTerrainLevelTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        view.current = nullptr;
        tool.Reset();
        cToolCityTest::TearDown();
    }
    cKWRefPtr<cVYRTerrainLevelTool> tool;
};

} // namespace

TEST_F(TerrainLevelTool, TheReleaseBringsTheRectangleToTheStartCornersHeight)
{
    struct sCase
    {
        const char* what;
        Sint32 fromX, fromZ, toX, toZ;
        // Cells have vertices on both sides, so right and bottom are one more than the last cell:
        // cells 10 to 12 give 10 to 13. Dragging back from 20 to 18 keeps the start cell and gives
        // 18 to 21. Past the edge, the limit is vertex 64.
        KWRect vertices;
    };
    const sCase cases[] = {
        {"dragged towards larger cells", 10, 10, 12, 11, {10, 10, 13, 12}},
        {"dragged back over the start", 20, 20, 18, 19, {18, 19, 21, 21}},
        {"one cell", 30, 5, 30, 5, {30, 5, 31, 6}},
        {"past the far edges", 62, 63, 66, 70, {62, 63, 64, 64}},
    };
    for (const sCase& c : cases)
    {
        // Only the start cell's corner gets this height, so finding it elsewhere later means it
        // was carried there.
        terrain.heights[{static_cast<Uint32>(c.fromX), static_cast<Uint32>(c.fromZ)}] = 37.5f;
        terrain.flattened.clear();
        cVYRTerrainLevelTool& t = Start();
        EXPECT_TRUE(t.OnMouseDown(cToolView::At(c.fromX), cToolView::At(c.fromZ), 0x10));
        EXPECT_TRUE(t.IsDragging());
        EXPECT_FALSE(overlay.flag) << c.what;
        EXPECT_TRUE(t.OnMouseMove(cToolView::At(c.toX), cToolView::At(c.toZ), 0x10));
        if (c.fromX != c.toX)
        {
            // The rectangle shows while dragging, and nothing is levelled yet.
            ASSERT_FALSE(overlay.refused.empty()) << c.what;
            EXPECT_EQ(overlay.refusedColour, cVYRTerrainLevelTool::kHighlightKind);
            EXPECT_TRUE(terrain.flattened.empty()) << c.what;
        }
        EXPECT_TRUE(t.OnMouseUp(cToolView::At(c.toX), cToolView::At(c.toZ), 0));
        EXPECT_FALSE(t.IsDragging());
        ASSERT_EQ(terrain.flattened.size(), 1u) << c.what;
        EXPECT_EQ(terrain.flattened[0].first, c.vertices) << c.what;
        // Right and bottom are themselves levelled, so the far corner must have the new height
        // too.
        const std::pair<Uint32, Uint32> corner{static_cast<Uint32>(c.vertices.right),
                                               static_cast<Uint32>(c.vertices.bottom)};
        EXPECT_EQ(terrain.heights[corner], 37.5f) << c.what;
        EXPECT_TRUE(overlay.flag) << c.what;
        EXPECT_TRUE(overlay.refused.empty()) << c.what;
        tool->Shutdown();
        tool.Reset();
    }
}

TEST_F(TerrainLevelTool, AReleaseOffTheTerrainLevelsTheLastCell)
{
    cVYRTerrainLevelTool& t = Start();
    EXPECT_FALSE(t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0)) << "no drag";
    EXPECT_FALSE(t.OnMouseUp(cToolView::At(3), cToolView::At(3), 0));
    EXPECT_FALSE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_TRUE(t.OnMouseDown(-3, -3, 0x10)) << "a press off the terrain is taken";
    EXPECT_FALSE(t.IsDragging());
    t.OnMouseDown(cToolView::At(5), cToolView::At(5), 0x10);
    t.OnMouseMove(cToolView::At(7), cToolView::At(6), 0x10);
    // Leaving the terrain keeps cell (7, 6) as the end, hence the vertices up to 8 and 7 below.
    t.OnMouseMove(-1, -1, 0x10);
    EXPECT_TRUE(t.OnMouseUp(-1, -1, 0));
    ASSERT_EQ(terrain.flattened.size(), 1u);
    EXPECT_EQ(terrain.flattened[0].first, (KWRect{5, 5, 8, 7}));
}

TEST_F(TerrainLevelTool, ShuttingDownMidDragLevelsNothingAndRestoresTheOverlay)
{
    cVYRTerrainLevelTool& t = Start();
    t.OnMouseDown(cToolView::At(5), cToolView::At(5), 0x10);
    t.OnMouseMove(cToolView::At(9), cToolView::At(9), 0x10);
    ASSERT_FALSE(overlay.flag);
    // Unlike a release, this drops the rectangle without levelling it.
    t.Shutdown();
    EXPECT_TRUE(overlay.flag);
    EXPECT_TRUE(overlay.refused.empty());
    EXPECT_TRUE(terrain.flattened.empty());
}
