/*
 * Checks a flat rectangle window by its stored colours, by the pixels of a drawn frame and by what
 * reaches its parent. The base class supplies the window manager, the root window, the screen and
 * a log of received messages. Each test works on one object through two pointers: rect for the
 * window side, such as area and drawing, and part for style, colours and fitting.
 */
#include "tests/ui/ControlDrawWorld.h"

#include "ui/controls/KWWinFlatRect.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class FlatRect : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        rect = new KWWinFlatRect(&manager, manager.GetKeyboardState());
        // A plain pointer into the object that rect holds, so it may be used only until TearDown
        // resets rect.
        part = rect->GetFlatRectInterface();
    }
    void TearDown() override
    {
        rect.Reset();
        cControlDrawWorld::TearDown();
    }
    // Packs the three parts as 0xRRGGBB, so the colour 1, 2, 3 reads as 0x010203.
    Uint32 Edge(Uint32 edge)
    {
        Uint8 r = 0, g = 0, b = 0;
        part->GetEdgeColor(edge, r, g, b);
        return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
    }

    cKWRefPtr<KWWinFlatRect> rect;
    cIKWWinFlatRect* part = nullptr;
};

TEST_F(FlatRect, PresetsTakeTheSchemeColoursAndRaisedWins)
{
    struct Case
    {
        Uint8 style;
        Uint32 expectedStyle;
        Uint32 left, right;
    };
    // The builder holds no scheme colours, so both shades read as black.
    const Case cases[] = {
        {kKWWinFlatRectRaised, 0x1f, 0, 0},
        {kKWWinFlatRectRaised | kKWWinFlatRectSunken, 0x3f, 0, 0},
        {kKWWinFlatRectLeft, 0x01, 0x010203, 0x010203},
    };
    for (const Case& c : cases)
    {
        // Gives the edges a known colour in each round, since a preset overwrites them: raised
        // turns 0x010203 into 0, while a plain left edge leaves it alone.
        part->SetAllEdgeColors(1, 2, 3);
        part->SetStyle(c.style);
        EXPECT_EQ(part->GetStyle(), c.expectedStyle) << int(c.style);
        EXPECT_EQ(Edge(0), c.left) << int(c.style);
        EXPECT_EQ(Edge(2), c.right) << int(c.style);
    }
    // Colours set after a preset stay; another edge number changes nothing.
    part->SetStyle(kKWWinFlatRectRaised);
    // The colour has to follow the style, because setting a preset afterwards would replace it.
    part->SetEdgeColor(3, 9, 9, 9);
    part->SetEdgeColor(4, 7, 7, 7);
    EXPECT_EQ(Edge(3), 0x090909u);
}

TEST_F(FlatRect, DrawsItsFillAndEdgesWithTheBottomLast)
{
    // Right and bottom are exclusive: the last column drawn is 29 and the last row 19. The pixel
    // at 10, 19 belongs to both the left and the bottom edge and shows the colour of the one drawn
    // later.
    rect->SetArea(10, 10, 30, 20);
    root->AddChild(rect.get());
    part->SetFillColor(0x40, 0x50, 0x60);
    part->SetEdgeColor(0, 0x11, 0, 0);
    part->SetEdgeColor(3, 0x33, 0, 0);
    part->SetStyle(kKWWinFlatRectLeft | kKWWinFlatRectBottom);
    Frame();
    EXPECT_EQ(Pixel(15, 15), 0x405060u);
    EXPECT_EQ(Pixel(10, 15), 0x110000u);
    EXPECT_EQ(Pixel(10, 19), 0x330000u);
    EXPECT_EQ(Pixel(29, 19), 0x330000u);
    // No fill and no edges: nothing at all.
    system->screen->Clear(0, nullptr);
    part->SetStyle(kKWWinFlatRectNoFill);
    // Asks for the area to be drawn again, so the black pixel comes from the style and not from a
    // skipped draw.
    rect->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(15, 15), 0u);
}

TEST_F(FlatRect, PassesInputToItsParentInTheParentsCoordinates)
{
    // Without a parent there is nobody to pass the press to, so it counts as not handled.
    EXPECT_FALSE(rect->DoWinMsg({kKWWinMsgLButtonDown, 1, 1, 0}));
    rect->SetArea(10, 20, 30, 40);
    root->AddChild(rect.get());
    log.clear();
    rect->DoWinMsg({kKWWinMsgLButtonDown, 3, 4, 0});
    ASSERT_FALSE(log.empty());
    // The parent sees 3 + 10 and 4 + 20. rfind with position 0 tests only whether the line begins
    // with this text.
    EXPECT_EQ(log.back().rfind("root:ldown 13 24", 0), 0u) << log.back();
}

TEST_F(FlatRect, FitsToTheFrameByItsMode)
{
    struct Case
    {
        Uint8 mode;
        KWRect frame;
        bool result;
        KWRect area;
    };
    // From 10 to 20 both ways, mode 3 moves the right side to the frame, mode 4 the bottom, and
    // mode 5 both left and right. With a frame from 50 to 40, right is held at 50 and the width is
    // zero. Mode 7 is refused and changes nothing.
    const Case cases[] = {
        {0, {0, 0, 100, 100}, true, {10, 10, 20, 20}},
        {3, {0, 0, 100, 100}, true, {10, 10, 100, 20}},
        {4, {0, 0, 100, 100}, true, {10, 10, 20, 100}},
        {5, {4, 0, 96, 100}, true, {4, 10, 96, 20}},
        // A frame narrower than nothing keeps right at left.
        {5, {50, 0, 40, 100}, true, {50, 10, 50, 20}},
        {7, {0, 0, 100, 100}, false, {10, 10, 20, 20}},
    };
    for (const Case& c : cases)
    {
        // Fitting changes the area, so each case starts again from the same one.
        rect->SetArea(10, 10, 20, 20);
        part->SetFitMode(c.mode);
        EXPECT_EQ(part->FitToRect(c.frame), c.result) << int(c.mode);
        KWRect area{};
        rect->GetArea(area);
        EXPECT_EQ(area.left, c.area.left) << int(c.mode);
        EXPECT_EQ(area.right, c.area.right) << int(c.mode);
        EXPECT_EQ(area.bottom, c.area.bottom) << int(c.mode);
    }
}

} // namespace
