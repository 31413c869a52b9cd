/*
 * Builds small trees through the cTreeViewWorld fixture and checks what they show, mostly pixel by
 * pixel. Where pixels or node rectangles matter, a test adds its nodes, sets styles and calls Draw
 * before it reads anything. Two coordinate systems meet here: CanvasPixel and the node rectangles
 * count from the canvas's corner, while Pixel reads the screen and NodeAtPoint takes window
 * points, which lie 3 pixels of margin further right and down. Red lines on a white ground let a
 * test tell lines from background by colour alone.
 */
#include "tests/ui/TreeViewWorld.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinScrollbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using TreeViewDraw = cTreeViewWorld;

constexpr Uint32 kTreeRed = 0xff0000;
constexpr Uint32 kTreeWhite = 0xffffff;

// Takes canvas coordinates and drops the top byte, so the result compares directly with 24-bit
// colours such as kTreeRed. The canvas is used without a null check, so the tree must have been
// drawn first.
Uint32 CanvasPixel(KWWinTreeView& tree, Sint32 x, Sint32 y)
{
    return tree.GetCanvas()->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
}

TEST_F(TreeViewDraw, DisplayRowsFollowTheRootStyleAndExpansion)
{
    struct Case
    {
        bool showRoot;
        bool expandA;
        const char* rows;
    };
    const Case cases[] = {
        {false, false, "a b"},
        {true, false, "All a b"},
        {false, true, "a a1 b"},
        {true, true, "All a a1 b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        Make();
        // Node 0 is the root under which the other nodes hang; its text turns up in the rows only
        // with kKWTreeShowRoot.
        tree->SetNodeText(0, cPXString("All"));
        const Uint32 a = Add(0, "a");
        Add(a, "a1");
        Add(0, "b");
        tree->SetStyle(kKWTreeShowRoot, c.showRoot);
        tree->SetNodeExpanded(a, c.expandA);
        EXPECT_EQ(Rows(), c.rows);
    }
    // Without rows the canvas is one pixel and only the background shows.
    Make({10, 10, 60, 40});
    // The screen gets a colour the tree does not use, so the pixel at 9,9 proves that drawing
    // stopped at the window's edge. The window covers 10 to 59 across and 10 to 39 down.
    system->screen->Clear(0x123456, nullptr);
    Draw();
    ASSERT_NE(tree->GetCanvas(), nullptr);
    EXPECT_EQ(tree->GetCanvas()->GetWidth(), 1u);
    EXPECT_EQ(tree->GetCanvas()->GetHeight(), 1u);
    for (Uint32 y = 10; y < 40; ++y)
        for (Uint32 x = 10; x < 60; ++x)
            ASSERT_EQ(Pixel(x, y), kTreeWhite) << x << "," << y;
    EXPECT_EQ(Pixel(9, 9), 0x123456u) << "nothing outside the window";
}

TEST_F(TreeViewDraw, BoxSignsAreCentredByTheirLength)
{
    struct Case
    {
        Uint32 box;
        Sint32 length;
        Sint32 start;
    };
    // The start is (box - length) / 2 rounded down. A box of 10 with a sign of 5 starts at 2 and
    // covers offsets 2 to 6; a box of 11 with a sign of 4 starts at 3 and covers 3 to 6.
    const Case cases[] = {{10, 5, 2}, {9, 4, 2}, {11, 4, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        Make();
        tree->SetMinMaxBoxSize(c.box);
        tree->SetLineStyle(tree->MapColor(255, 0, 0), 1);
        const Uint32 p = Add(0, "p");
        Add(p, "child");
        Draw();
        const KWRect box = tree->FindNode(p)->boxRect;
        ASSERT_EQ(box.right - box.left, Sint32(c.box));
        const Sint32 middle = Sint32(c.box) / 2;
        // The first and last offsets are left out because the outline there is red too and would
        // be taken for the sign.
        for (Sint32 i = 1; i < Sint32(c.box) - 1; ++i)
        {
            const bool onSign = i >= c.start && i < c.start + c.length;
            EXPECT_EQ(CanvasPixel(*tree, box.left + i, box.top + middle) == kTreeRed, onSign)
                << "minus at " << i;
            EXPECT_EQ(CanvasPixel(*tree, box.left + middle, box.top + i) == kTreeRed, onSign)
                << "plus at " << i;
        }
        EXPECT_EQ(CanvasPixel(*tree, box.left, box.top), kTreeRed) << "the outline";
        tree->SetNodeExpanded(p, true);
        Draw();
        // This is the topmost pixel of the plus's upright. It lies above the middle row in all
        // three cases (2 against 5, 2 against 4, 3 against 5), so the minus cannot colour it.
        EXPECT_NE(CanvasPixel(*tree, box.left + middle, box.top + c.start), kTreeRed)
            << "an expanded box shows a minus only";
    }
}

TEST_F(TreeViewDraw, TheFirstRowHasNoLineAboveItsStubWithoutTheRoot)
{
    for (bool showRoot : {false, true})
    {
        SCOPED_TRACE(showRoot);
        Make();
        tree->SetStyle(kKWTreeShowRoot, showRoot);
        tree->SetLineStyle(tree->MapColor(255, 0, 0), 1);
        Add(0, "a");
        Add(0, "b");
        Draw();
        const Sint32 rowHeight = Sint32(tree->GetRowHeight());
        // The built-in images are 11 wide, the box 9: the rows sit one pixel in.
        const Sint32 stub = 1 + 9 / 2;
        // A shown root takes row 0 and pushes the first leaf down to row 1, so there is something
        // above it for the line to join.
        const Sint32 firstLeaf = showRoot ? 1 : 0;
        const Sint32 top = firstLeaf * rowHeight;
        EXPECT_EQ(CanvasPixel(*tree, stub, top) == kTreeRed, showRoot)
            << "the line above the first leaf";
        EXPECT_EQ(CanvasPixel(*tree, stub, top + rowHeight), kTreeRed)
            << "the next sibling's line joins from above";
        // The box height of 9 is centred in the row and 4 more pixels reach its middle: a row of
        // 15 gives 3 + 4 = 7.
        EXPECT_EQ(CanvasPixel(*tree, stub, top + (rowHeight - 9) / 2 + 4), kTreeRed) << "the stub";
    }
}

TEST_F(TreeViewDraw, StateImagesAreBuiltInWhenMissing)
{
    Make();
    const struct
    {
        Uint32 index;
        Uint32 mark;
        bool triangle;
    } cases[] = {
        {0, 0x000096, false}, {1, 0xdc0000, false}, {2, 0x000096, true}, {3, 0xdc0000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        cIKWBitmap* image = nullptr;
        KWRect part;
        ASSERT_TRUE(tree->GetImage(c.index, image, part));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(part.right - part.left, 11);
        EXPECT_EQ(part.bottom - part.top, 11);
        EXPECT_EQ(image->GetPixel(5, 1) & 0xffffff, c.mark);
        // Pixel 0,10 is the lower left corner of the 11 by 11 image. The plain images carry their
        // mark colour there, the triangles the key colour, which reads as 0.
        EXPECT_EQ(image->GetPixel(0, 10) & 0xffffff, c.triangle ? 0u : c.mark)
            << "the triangle leaves its lower corners to the colour key";
        EXPECT_EQ(image->IsColorKeyPixel(0, 10), c.triangle);
    }
    // Images of the owner's own are kept.
    cKWRefPtr<cIKWBitmap> own;
    ASSERT_TRUE(system->CreateBitmap(own.AsOutParam()));
    ASSERT_TRUE(own->Create(4, 4, cKWPixelFormat(1)));
    EXPECT_TRUE(tree->SetStateImage(1, own.get(), nullptr));
    // Index 4 is refused, as the state images run from 0 to 3.
    EXPECT_FALSE(tree->SetStateImage(4, own.get(), nullptr));
    cIKWBitmap* image = nullptr;
    KWRect part;
    ASSERT_TRUE(tree->GetImage(1, image, part));
    EXPECT_EQ(image, own.get());
}

TEST_F(TreeViewDraw, TextIsDrawnInTheNodesColoursAndShownInsideTheMargins)
{
    for (bool selected : {false, true})
    {
        SCOPED_TRACE(selected);
        Make();
        tree->SetStyle(kKWTreeShowLines | kKWTreeShowNodeIcons, false);
        const Uint32 id = Add(0, "Alpha");
        if (selected)
            tree->SelectNode(id, true);
        Draw();
        const KWRect text = tree->FindNode(id)->textRect;
        cIKWBitmap* canvas = tree->GetCanvas();
        cKWRefPtr<cIKWBitmap> reference;
        // The reference has the canvas's size, so the same coordinates address the same pixel in
        // both. Filling the text's rectangle and drawing the text 3 pixels in and 1 down must
        // reproduce the tree's own output exactly.
        ASSERT_TRUE(service->CreateContextBitmap(reference.AsOutParam(), canvas->GetWidth(),
                                                 canvas->GetHeight(), 1));
        const Uint32 ink = selected ? kTreeWhite : 0;
        const Uint32 paper = selected ? 0 : kTreeWhite;
        reference->Clear(kTreeWhite, nullptr);
        reference->FillRect(paper, &text, nullptr);
        font->BeginDraw(reference.get());
        font->DrawText(reference.get(), text.left + 3, text.top + 1, "Alpha", 5, ink, paper,
                       nullptr, nullptr);
        font->EndDraw(reference.get());
        // Guards against an empty success: if neither bitmap held any text, or the rectangle were
        // empty, the comparisons below would still pass.
        bool inked = false;
        for (Sint32 y = text.top; y < text.bottom; ++y)
            for (Sint32 x = text.left; x < text.right; ++x)
            {
                const Uint32 drawn = CanvasPixel(*tree, x, y);
                ASSERT_EQ(drawn, reference->GetPixel(Uint32(x), Uint32(y)) & 0xffffff)
                    << x << "," << y;
                inked = inked || drawn != paper;
                ASSERT_EQ(Pixel(Uint32(x + 3), Uint32(y + 3)), drawn) << "shown at the margins";
            }
        EXPECT_TRUE(inked);
    }
}

TEST_F(TreeViewDraw, ATargetBetweenRowsShowsAHalfToneAndABandAtItsTop)
{
    Make();
    Add(0, "first");
    const Uint32 second = Add(0, "second");
    Draw();
    const Sint32 rowHeight = Sint32(tree->GetRowHeight());
    // The drag image's top-left a quarter row above the second row: its upper half.
    tree->TrackDropTarget(3, 3 + rowHeight - rowHeight / 4 + 1);
    ASSERT_EQ(tree->GetFirstSelectedId(), second);
    Draw();
    const KWRect text = tree->FindNode(second)->textRect;
    // A quarter of the row, rounded to the nearest pixel, below the text's top. With a row height
    // of 16 and a top of 16 this is 82 / 4 = 20, so the band covers 16 to 19.
    const Sint32 bandBottom = (4 * text.top + rowHeight + 2) / 4;
    // Left of the text, between the image and the text.
    const Sint32 gap = text.left - 1;
    EXPECT_EQ(CanvasPixel(*tree, gap, text.top), 0u) << "the band spans the row";
    EXPECT_EQ(CanvasPixel(*tree, gap, bandBottom - 1), 0u);
    EXPECT_EQ(CanvasPixel(*tree, gap, bandBottom), kTreeWhite);
    // Halfway between white and black is 255 / 2 = 127, or 0x7f in each channel. The last pixel of
    // the rectangle lies below the band, so it shows the half-tone alone.
    EXPECT_EQ(CanvasPixel(*tree, text.right - 1, text.bottom - 1), 0x7f7f7fu)
        << "the half-tone of the background and the highlight";
    // In the lower half the target is shown as selected.
    tree->TrackDropTarget(3, 3 + rowHeight + rowHeight / 2 - rowHeight / 4 + 1);
    Draw();
    EXPECT_EQ(CanvasPixel(*tree, text.right - 1, text.bottom - 1), 0u);
    EXPECT_EQ(CanvasPixel(*tree, gap, text.top), kTreeWhite);
}

TEST_F(TreeViewDraw, ScrollBarsAppearWhenTheRowsOverflow)
{
    struct Case
    {
        const char* name;
        Uint32 rows;
        // The width beyond the content and the margins; none keeps the screen's width.
        Sint32 room;
        bool vertical, horizontal;
    };
    const Sint32 keep = -1;
    const Case cases[] = {
        {"rows that fit", 2, keep, false, false},
        {"rows that overflow", 12, keep, true, false},
        {"content exactly as wide as the view", 12, 0, true, true},
        {"room left for the bar", 12, 16, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make();
        for (Uint32 i = 0; i < c.rows; ++i)
            Add(0, "row");
        tree->Layout();
        if (c.room != keep)
        {
            const Sint32 content = Sint32(tree->GetCanvas()->GetWidth());
            // The 6 is the margin of 3 on both sides. With no further room the vertical bar takes
            // width the content needs, which brings in the horizontal bar as well; 16 more pixels
            // are enough for the vertical bar alone.
            tree->SetArea(0, 0, content + 6 + c.room, 60);
            tree->Layout();
        }
        EXPECT_EQ(tree->GetChildByID(kKWWinTreeViewVScrollID) != nullptr, c.vertical);
        EXPECT_EQ(tree->GetChildByID(kKWWinTreeViewHScrollID) != nullptr, c.horizontal);
    }
}

TEST_F(TreeViewDraw, ScrollReportsAndTheWheelMoveTheFirstRow)
{
    Make();
    std::vector<Uint32> ids;
    for (const char* text : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"})
        ids.push_back(Add(0, text));
    Draw();
    cKWRefPtr<cIKWWinScrollbar> bar;
    ASSERT_TRUE(tree->GetChildByIDAs(kKWWinTreeViewVScrollID, kKWWinScrollbarIID, bar.AsPPVoid()));
    bar->SetValue(2);
    EXPECT_EQ(tree->GetFirstRow(), 2u);
    ASSERT_NE(tree->NodeAtPoint(10, 4), nullptr);
    EXPECT_EQ(tree->NodeAtPoint(10, 4)->id, ids[2]);
    const auto wheel = [this](Sint32 delta)
    {
        // The delta travels as 16 bits, so -120 is sent as 0xff88 and the tree has to read it back
        // as a signed value.
        tree->DoWinMsg({kKWWinMsgMouseWheel, 10, 10, std::uintptr_t(Uint16(delta))});
        return tree->GetFirstRow();
    };
    EXPECT_EQ(wheel(-120), 3u) << "one row down per message";
    EXPECT_EQ(wheel(120), 2u);
    for (int i = 0; i < 5; ++i)
        wheel(120);
    EXPECT_EQ(tree->GetFirstRow(), 0u);
    // Twenty steps are more than ten rows can use, so the position must stop where the first row
    // plus the fully visible rows make exactly 10.
    for (int i = 0; i < 20; ++i)
        wheel(-120);
    EXPECT_EQ(Uint64(tree->GetFirstRow()) + tree->GetRowsFullyVisible(), 10u)
        << "no further than the last row";

    // Below the last row of a short tree nothing is hit.
    Make();
    Add(0, "only");
    Add(0, "two");
    Draw();
    const Sint32 rowHeight = Sint32(tree->GetRowHeight());
    // The last pixel of the second row. With a row height of 16 it is 34, and 35 is already below
    // the rows.
    EXPECT_NE(tree->NodeAtPoint(10, 3 + 2 * rowHeight - 1), nullptr);
    EXPECT_EQ(tree->NodeAtPoint(10, 3 + 2 * rowHeight), nullptr);
    EXPECT_EQ(tree->NodeAtPoint(1, 4), nullptr) << "in the margin";
}

} // namespace
