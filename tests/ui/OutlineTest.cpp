#include "tests/ui/ControlDrawWorld.h"

#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinOutline.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr Uint32 kOutlineDark = 0x102030;
constexpr Uint32 kOutlineLight = 0xd0e0f0;
constexpr Uint32 kOutlineFill = 0x406080;

// An outline on the 120 x 60 screen with its own dark, light and fill colours.
class Outline : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        outline = new KWWinOutline(&manager, manager.GetKeyboardState());
        part = outline->GetOutlineInterface();
        part->SetColor(0, 0x40, 0x60, 0x80);
        part->SetColor(1, 0x10, 0x20, 0x30);
        part->SetColor(2, 0xd0, 0xe0, 0xf0);
    }
    void TearDown() override
    {
        root->RemoveChild(outline.get());
        outline.Reset();
        cControlDrawWorld::TearDown();
    }
    void Draw()
    {
        system->screen->Clear(0, nullptr);
        root->Invalidate();
        outline->Invalidate();
        Frame();
    }
    void SetTriangle()
    {
        const cIKWWinOutline::sPoint nodes[] = {{0, 10}, {20, 10}, {10, 0}};
        part->SetPoints(3, nodes, true, true);
    }

    cKWRefPtr<KWWinOutline> outline;
    cIKWWinOutline* part = nullptr;
};

TEST(OutlineScheme, TakesItsColoursFromTheBuilderAtConstruction)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWWinBuilder> builder(new cKWWinBuilder);
    frameWork.AddSystemService(builder.get());
    builder->Init();
    builder->SetColor(kKWSchemeColorFrameDark, 1, 2, 3);
    builder->SetColor(kKWSchemeColorFrameLight, 4, 5, 6);
    builder->SetColor(0x68963f6f, 7, 8, 9);
    {
        cKWRefPtr<KWWinOutline> outline(new KWWinOutline(nullptr, nullptr));
        cIKWWinOutline* part = outline->GetOutlineInterface();
        const struct
        {
            Sint32 which;
            Uint8 rgb[3];
        } cases[] = {{0, {7, 8, 9}}, {1, {1, 2, 3}}, {2, {4, 5, 6}}};
        for (const auto& c : cases)
        {
            Uint8 r = 0, g = 0, b = 0;
            part->GetColor(c.which, r, g, b);
            EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.rgb[0], c.rgb[1], c.rgb[2]}))
                << c.which;
        }
        // Another index leaves the outputs alone.
        Uint8 r = 42, g = 42, b = 42;
        part->GetColor(3, r, g, b);
        EXPECT_EQ(r + g + b, 3 * 42);
        EXPECT_EQ(part->GetStyle(), kKWWinOutlineFlat);
    }
    frameWork.RemoveSystemService(builder.get());
    KWSetFrameWork(nullptr);
}

TEST_F(Outline, ARectangleIsAlwaysFramedAndFillOnlyFramesInTheDarkColour)
{
    struct Case
    {
        const char* name;
        Uint32 style;
        Uint32 topLeft, bottomRight, inside;
    };
    const Case cases[] = {
        {"fill only", kKWWinOutlineFill, kOutlineDark, kOutlineDark, kOutlineFill},
        {"flat", kKWWinOutlineFlat, kOutlineDark, kOutlineDark, 0},
        {"sunken and filled", kKWWinOutlineSunken | kKWWinOutlineFill, kOutlineDark, kOutlineLight,
         kOutlineFill},
        {"raised", kKWWinOutlineRaised, kOutlineLight, kOutlineDark, 0},
        {"sunken wins over raised", kKWWinOutlineSunken | kKWWinOutlineRaised, kOutlineDark,
         kOutlineLight, 0},
    };
    outline->SetArea(10, 10, 40, 30);
    root->AddChild(outline.get());
    for (const Case& c : cases)
    {
        part->SetStyle(c.style);
        Draw();
        EXPECT_EQ(Pixel(20, 10), c.topLeft) << c.name << ": top";
        EXPECT_EQ(Pixel(10, 20), c.topLeft) << c.name << ": left";
        EXPECT_EQ(Pixel(39, 20), c.bottomRight) << c.name << ": right";
        EXPECT_EQ(Pixel(20, 29), c.bottomRight) << c.name << ": bottom";
        EXPECT_EQ(Pixel(20, 20), c.inside) << c.name << ": inside";
        EXPECT_EQ(Pixel(41, 20), 0u) << c.name << ": outside";
    }
}

TEST_F(Outline, NodesStartAtTheTopmostPointSizeTheWindowAndFillBetweenCrossings)
{
    outline->SetArea(10, 10, 11, 11);
    root->AddChild(outline.get());
    SetTriangle();
    std::vector<cIKWWinOutline::sPoint> points(3);
    ASSERT_EQ(part->GetPointCount(), 3);
    part->GetPoints(points.data());
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[0].y, 0);
    // The order of the given sequence is kept from there.
    EXPECT_EQ(points[1].x, 0);
    EXPECT_EQ(points[2].x, 20);
    EXPECT_EQ(outline->GetWidth(), 20);
    EXPECT_EQ(outline->GetHeight(), 10);
    EXPECT_EQ(outline->GetRowCrossings(5), (std::vector<Sint32>{5, 15}));
    KWRect bounds{};
    part->GetBounds(bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.bottom, 10);

    part->SetStyle(kKWWinOutlinePolygon | kKWWinOutlineFill);
    Draw();
    EXPECT_EQ(Pixel(10 + 10, 10 + 5), kOutlineFill);
    EXPECT_EQ(Pixel(10 + 5, 10 + 5), kOutlineFill);
    EXPECT_EQ(Pixel(10 + 4, 10 + 5), 0u) << "left of the crossing";
    EXPECT_EQ(Pixel(10 + 16, 10 + 5), 0u) << "right of the crossing";
}

TEST_F(Outline, PolygonEdgesTakeTheirColourFromTheirDirection)
{
    outline->SetArea(10, 10, 50, 40);
    root->AddChild(outline.get());
    // A square walked clockwise: right along the top, down the right, left along the bottom.
    const cIKWWinOutline::sPoint square[] = {{0, 0}, {30, 0}, {30, 20}, {0, 20}};
    part->SetPoints(4, square, false, true);
    struct Case
    {
        Uint32 style;
        Uint32 top, right, bottom;
    };
    // Going down or leftwards is a top-left edge.
    const Case cases[] = {
        {kKWWinOutlineSunken, kOutlineLight, kOutlineDark, kOutlineDark},
        {kKWWinOutlineRaised, kOutlineDark, kOutlineLight, kOutlineLight},
        {kKWWinOutlineFlat, kOutlineDark, kOutlineDark, kOutlineDark},
    };
    for (const Case& c : cases)
    {
        part->SetStyle(kKWWinOutlinePolygon | c.style);
        Draw();
        EXPECT_EQ(Pixel(10 + 15, 10), c.top) << c.style;
        EXPECT_EQ(Pixel(10 + 30, 10 + 10), c.right) << c.style;
        EXPECT_EQ(Pixel(10 + 15, 10 + 20), c.bottom) << c.style;
    }
}

TEST_F(Outline, SetStyleLeavesPolygonModeForTheRectangle)
{
    outline->SetArea(10, 10, 11, 11);
    root->AddChild(outline.get());
    SetTriangle();
    part->SetStyle(kKWWinOutlineSunken);
    EXPECT_EQ(part->GetPointCount(), 4);
    std::vector<cIKWWinOutline::sPoint> corners(4);
    part->GetPoints(corners.data());
    EXPECT_EQ(corners[2].x, 20);
    EXPECT_EQ(corners[2].y, 10);
    Draw();
    // The rectangle's corner, outside the triangle, is framed now.
    EXPECT_EQ(Pixel(10, 10), kOutlineDark);
    EXPECT_EQ(Pixel(10 + 19, 10 + 5), kOutlineLight);
}

TEST_F(Outline, AWindowWithoutHeightBuildsNoRowsAndDrawsNothing)
{
    outline->SetArea(10, 10, 40, 10);
    root->AddChild(outline.get());
    const cIKWWinOutline::sPoint nodes[] = {{0, 10}, {20, 10}, {10, 0}};
    part->SetPoints(3, nodes, false, true);
    part->SetStyle(kKWWinOutlinePolygon | kKWWinOutlineFill | kKWWinOutlineFlat);
    Draw();
    EXPECT_TRUE(outline->GetRowCrossings(5).empty());
    EXPECT_EQ(Pixel(20, 10), 0u);
}

TEST_F(Outline, ScriptSizedWindowsAndFarNodesStayBounded)
{
    // A window as tall as code may make it, with nodes near the ends of the number range: a
    // crossing is computed without overflow, and a row is found only when it is asked for.
    outline->SetArea(0, 0, 100, 0x7fff0000);
    const cIKWWinOutline::sPoint nodes[] = {{0x7ffffff0, 0}, {-0x7ffffff0, 40}, {0x7ffffff0, 80}};
    part->SetPoints(3, nodes, false, true);
    const std::vector<Sint32> crossings = outline->GetRowCrossings(20);
    ASSERT_EQ(crossings.size(), 2u);
    EXPECT_EQ(crossings[0], 0);
    EXPECT_EQ(crossings[1], 0x7ffffff0);
    EXPECT_TRUE(outline->GetRowCrossings(1000).empty());
}

TEST_F(Outline, InputGoesToTheParentInItsCoordinates)
{
    cKWRefPtr<cNotingWin> parent(new cNotingWin(&manager, &log, "parent"));
    parent->SetArea(5, 5, 100, 50);
    root->AddChild(parent.get());
    outline->SetArea(10, 20, 40, 40);
    parent->AddChild(outline.get());
    log.clear();
    EXPECT_TRUE(outline->DoWinMsg({kKWWinMsgLButtonDown, 3, 4, 0}));
    EXPECT_TRUE(outline->DoWinMsg({kKWWinMsgKeyDown, 65, 0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"parent:ldown 13 24", "parent:keydown 65"}));
    parent->RemoveChild(outline.get());
    root->RemoveChild(parent.get());
}

} // namespace
