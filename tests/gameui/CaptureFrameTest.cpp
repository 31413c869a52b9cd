// The recorder's capture frame under the window manager: which part of it a press takes, how a
// drag moves and sizes it, and what it shows.

#include "gameui/screens/cVYRWinCaptureFrame.h"
#include "tests/ui/WinMgrSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class CaptureFrame : public WinMgrFixture
{
protected:
    void TearDown() override
    {
        if (frame)
        {
            manager->GetMainWindow()->RemoveChild(frame.get());
            frame.Reset();
        }
        WinMgrFixture::TearDown();
    }
    // A frame of the main window at the area.
    cVYRWinCaptureFrame& Make(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        if (frame)
            manager->GetMainWindow()->RemoveChild(frame.get());
        frame = new cVYRWinCaptureFrame(manager.get(), manager->GetKeyboardState());
        frame->SetArea(left, top, right, bottom);
        manager->GetMainWindow()->AddChild(frame.get());
        return *frame;
    }
    KWRect Area()
    {
        KWRect area;
        frame->GetArea(area);
        return area;
    }

    cKWRefPtr<cVYRWinCaptureFrame> frame;
};

} // namespace

// Four pixels either side of an edge take it; corners before sides, left before right and top
// before bottom; each zone has its cursor.
TEST_F(CaptureFrame, APressTakesTheEdgeWithinFourPixelsAndCornersFirst)
{
    struct sCase
    {
        Sint32 width, height, x, y;
        Uint32 zone, cursor;
    };
    const sCase cases[] = {
        {100, 50, -4, 25, cVYRWinCaptureFrame::kZoneLeft, kVYRCaptureCursorWestEast},
        {100, 50, -5, 25, cVYRWinCaptureFrame::kZoneInside, kVYRCaptureCursorMove},
        {100, 50, 4, 25, cVYRWinCaptureFrame::kZoneLeft, kVYRCaptureCursorWestEast},
        {100, 50, 5, 25, cVYRWinCaptureFrame::kZoneInside, kVYRCaptureCursorMove},
        {100, 50, 104, 25, cVYRWinCaptureFrame::kZoneRight, kVYRCaptureCursorWestEast},
        {100, 50, 105, 25, cVYRWinCaptureFrame::kZoneInside, kVYRCaptureCursorMove},
        {100, 50, 50, -4, cVYRWinCaptureFrame::kZoneTop, kVYRCaptureCursorNorthSouth},
        {100, 50, 50, 54, cVYRWinCaptureFrame::kZoneBottom, kVYRCaptureCursorNorthSouth},
        {100, 50, 0, 0, cVYRWinCaptureFrame::kZoneTopLeft, kVYRCaptureCursorNorthWest},
        {100, 50, 100, 0, cVYRWinCaptureFrame::kZoneTopRight, kVYRCaptureCursorNorthEast},
        {100, 50, 0, 50, cVYRWinCaptureFrame::kZoneBottomLeft, kVYRCaptureCursorNorthEast},
        {100, 50, 100, 50, cVYRWinCaptureFrame::kZoneBottomRight, kVYRCaptureCursorNorthWest},
        // Narrower than the tolerance: left and top win.
        {6, 6, 3, 3, cVYRWinCaptureFrame::kZoneTopLeft, kVYRCaptureCursorNorthWest},
        {6, 40, 3, 20, cVYRWinCaptureFrame::kZoneLeft, kVYRCaptureCursorWestEast},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " wide at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        cVYRWinCaptureFrame& f = Make(10, 10, 10 + c.width, 10 + c.height);
        Uint32 zone = 99, cursor = 0;
        EXPECT_TRUE(f.HitTestEdge(c.x, c.y, zone, cursor));
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(cursor, c.cursor);
    }
}

// Without moving, the inside starts nothing but an edge still sizes; without sizing nothing
// starts at all.
TEST_F(CaptureFrame, OnlyASizeableFrameDragsAndOnlyAMovableOneMoves)
{
    cVYRWinCaptureFrame& f = Make(100, 100, 200, 150);
    f.SetInteraction(true, false);
    EXPECT_TRUE(f.OnMouseDownL(50, 25, 0)) << "handled in every case";
    EXPECT_FALSE(f.IsDragging());
    EXPECT_TRUE(f.OnMouseDownL(0, 25, 0));
    EXPECT_TRUE(f.IsDragging());
    EXPECT_EQ(f.GetDragZone(), cVYRWinCaptureFrame::kZoneLeft);
    EXPECT_TRUE(f.OnMouseUpL(0, 25, 0));
    EXPECT_FALSE(f.IsDragging());
    f.SetInteraction(false, true);
    Uint32 zone = 0, cursor = 0;
    EXPECT_FALSE(f.HitTestEdge(0, 25, zone, cursor));
    f.OnMouseDownL(0, 25, 0);
    EXPECT_FALSE(f.IsDragging());
}

// Edges follow the mouse; a frame pushed below 8 x 8 gives way at its left and top edges; the
// inside moves the frame without sizing it.
TEST_F(CaptureFrame, DragsSizeAndMoveTheFrameNeverBelowEightByEight)
{
    struct sCase
    {
        const char* name;
        Sint32 pressX, pressY, moveX, moveY;
        KWRect area;
    };
    const sCase cases[] = {
        {"right edge out", 100, 25, 130, 40, {100, 100, 230, 150}},
        {"bottom right corner", 100, 50, 120, 70, {100, 100, 220, 170}},
        {"top left corner in", 0, 0, 10, 20, {110, 120, 200, 150}},
        {"right edge past the left", 100, 25, -50, 25, {42, 100, 50, 150}},
        {"top edge past the bottom", 50, 0, 50, 80, {100, 142, 200, 150}},
        {"the inside moves", 50, 25, 60, 30, {110, 105, 210, 155}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRWinCaptureFrame& f = Make(100, 100, 200, 150);
        f.OnMouseDownL(c.pressX, c.pressY, 0);
        ASSERT_TRUE(f.IsDragging());
        EXPECT_TRUE(f.OnMouseMove(c.moveX, c.moveY, 0));
        const KWRect area = Area();
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
        f.OnMouseUpL(c.moveX, c.moveY, 0);
        EXPECT_FALSE(f.IsDragging());
        EXPECT_EQ(f.GetDragZone(), cVYRWinCaptureFrame::kZoneInside);
    }
}

// Hovering shows each zone's cursor; the colour says whether the frame is dragged, interactive
// or locked; the size text gives the inside of the outline.
TEST_F(CaptureFrame, HoverCursorsColoursAndTheSizeText)
{
    cVYRWinCaptureFrame& f = Make(10, 10, 172, 132);
    cPXString size;
    f.FormatSizeText(size);
    EXPECT_STREQ(size.ToChar(), "160 x 120");
    f.OnMouseMove(0, 60, 0);
    EXPECT_EQ(f.GetHoverCursor(), kVYRCaptureCursorWestEast);
    f.OnMouseMove(80, 60, 0);
    EXPECT_EQ(f.GetHoverCursor(), kVYRCaptureCursorMove);

    EXPECT_EQ(f.GetOutlineColor(), 0x000000u);
    f.OnMouseDownL(80, 60, 0);
    EXPECT_EQ(f.GetOutlineColor(), 0xffffffu);
    // Locked for a recording in the middle of a drag: the drag ends.
    f.SetInteraction(false, false);
    EXPECT_FALSE(f.IsDragging());
    EXPECT_FALSE(f.HasMouseCapture());
    EXPECT_EQ(f.GetHoverCursor(), 0u);
    EXPECT_EQ(f.GetOutlineColor(), 0xc80000u);
    const Uint8 colours[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.SetColors(colours);
    EXPECT_EQ(f.GetOutlineColor(), 0x070809u);
}
