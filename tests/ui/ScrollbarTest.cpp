/*
 * Drives a scrollbar control through its scrollbar interface, its mouse handlers and its drawing,
 * and checks values, geometry, notifications and pixels. The fixture builds a bar that reports to
 * a recording target; most geometry follows from a vertical bar of 100 pixels with square arrows
 * of 16. Held buttons repeat from OnDraw, so those tests advance a fake clock and draw by hand.
 * Tests that add the bar to the root window remove it again before the fixture is torn down.
 */
#include "tests/ui/ValueControlSupport.h"
#include "tests/util/FakeClock.h"

#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

class ScrollbarControl : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        target = new cValueNoteWin(&manager);
        bar = new KWWinScrollbar(&manager, manager.GetKeyboardState());
        bar->SetID(5);
        bar->SetNotifyTarget(target.get());
        part = bar->GetScrollbarInterface();
    }
    void TearDown() override
    {
        // The bar goes before the target it notifies, and both before the base fixture, whose
        // manager they were built with. After this, part points at nothing usable.
        bar.Reset();
        target.Reset();
        cControlDrawWorld::TearDown();
    }
    // A vertical bar 16 x 100 over 0..100 without image: arrows and thumb 16 x 16.
    void MakeVertical()
    {
        bar->SetArea(0, 0, 16, 100);
        part->SetRange(0, 100);
    }

    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinScrollbar> bar;
    cIKWWinScrollbar* part = nullptr;
};

TEST_F(ScrollbarControl, DefaultStepsAndTheGeometryBetweenTheArrows)
{
    Uint32 lines = 0, pages = 0;
    part->GetLinePageCount(lines, pages);
    EXPECT_EQ(lines, 32u);
    EXPECT_EQ(pages, 32u);
    EXPECT_EQ(part->GetLineSize(), 1u);
    EXPECT_EQ(part->GetPageSize(), 1u);

    MakeVertical();
    EXPECT_EQ(bar->GetArrowWidth(), 16);
    EXPECT_EQ(bar->GetTrackStart(), 16);
    // The track end is the thumb's last top position, not the edge of the arrow: 100 - 16 for the
    // arrow - 16 for the thumb = 68.
    EXPECT_EQ(bar->GetTrackEnd(), 68);
    EXPECT_EQ(bar->GetThumbRect().top, 16);
    KWRect limits;
    ASSERT_TRUE(part->GetSizeLimits(limits));
    EXPECT_EQ(ValueRect(limits), (tValueRect{16, 48, 16, 0xffff}));
    // An unknown direction is stored as 0, for which there are no size limits.
    part->SetDirection(9);
    EXPECT_EQ(part->GetDirection(), 0);
    EXPECT_FALSE(part->GetSizeLimits(limits));
}

TEST_F(ScrollbarControl, LineAndPageSizesAndCounts)
{
    MakeVertical();
    struct Case
    {
        const char* what;
        void (*set)(cIKWWinScrollbar*);
        Uint32 lines, pages, lineSize, pageSize;
    };
    // The cases build on each other, so their order matters. Over a width of 100, a page size of
    // 10 gives 10 pages and a line size of 3 gives 33 lines, the remainder dropped. The default 32
    // lines over 101 values make a line size of 3.
    const Case cases[] = {
        {"page size 10", [](cIKWWinScrollbar* p) { EXPECT_TRUE(p->SetPageSize(10)); }, 32, 10, 3,
         10},
        {"line size 3", [](cIKWWinScrollbar* p) { EXPECT_TRUE(p->SetLineSize(3)); }, 33, 10, 3, 10},
        {"sizes 0 refused",
         [](cIKWWinScrollbar* p)
         {
             EXPECT_FALSE(p->SetLineSize(0));
             EXPECT_FALSE(p->SetPageSize(0));
         },
         33, 10, 3, 10},
        // One page reaches the other end.
        {"counts 0, 0", [](cIKWWinScrollbar* p) { p->SetLinePageCount(0, 0); }, 100, 1, 1, 101},
    };
    for (const Case& c : cases)
    {
        c.set(part);
        Uint32 lines = 0, pages = 0;
        part->GetLinePageCount(lines, pages);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(pages, c.pages) << c.what;
        EXPECT_EQ(part->GetLineSize(), c.lineSize) << c.what;
        EXPECT_EQ(part->GetPageSize(), c.pageSize) << c.what;
    }
    // A page of 101 is larger than the range, so the step is cut at the maximum.
    bar->PageUp();
    EXPECT_EQ(part->GetValue(), 100);
}

TEST_F(ScrollbarControl, CountsOfHugeRangesAndIndicesOfEmptyOnes)
{
    // Widths near 2^32 are computed in 64 bits.
    part->SetRange(std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::max());
    EXPECT_TRUE(part->SetPageSize(2));
    EXPECT_TRUE(part->SetLineSize(1));
    Uint32 lines = 0, pages = 0;
    part->GetLinePageCount(lines, pages);
    EXPECT_EQ(lines, 0xffffffffu);
    EXPECT_EQ(pages, 0x7fffffffu);
    part->SetValue(std::numeric_limits<Sint32>::max());
    // Adding a page to the largest Sint32 would overflow in 32 bits; the value has to stay put.
    bar->PageUp();
    EXPECT_EQ(part->GetValue(), std::numeric_limits<Sint32>::max());

    // An empty range has only index 0; a single line or page too.
    part->SetRange(7, 7);
    EXPECT_EQ(bar->GetLineIndex(), 0);
    EXPECT_EQ(bar->GetPageIndex(), 0);
    part->SetRange(0, 100);
    // Eleven pages have indices 0 to 10, so 100 maps to 10 and index 3 to 3 * 100 / 10 = 30. With
    // a single line, each index maps to the minimum.
    part->SetLinePageCount(1, 11);
    for (Sint32 value : {0, 37, 100})
    {
        part->SetValue(value);
        EXPECT_EQ(bar->GetLineIndex(), 0) << value;
    }
    EXPECT_EQ(bar->GetPageIndex(), 10);
    EXPECT_EQ(bar->PageIndexToValue(3), 30);
    EXPECT_EQ(bar->LineIndexToValue(3), 0);
}

TEST_F(ScrollbarControl, HitTestNamesEachPart)
{
    MakeVertical();
    part->SetValue(50);
    // Thumb at 16 + trunc(52 * 0.5) = 42.
    ASSERT_EQ(bar->GetThumbRect().top, 42);
    struct Case
    {
        Sint32 y;
        Uint32 part;
    };
    // The samples are the first and last row of each part: 1 and 2 are the top and bottom arrows,
    // 3 and 4 the track above and below the thumb, 5 the thumb. An end row belongs to the next
    // part, as 58 = 42 + 16 shows.
    const Case cases[] = {{0, 1}, {15, 1}, {16, 3}, {41, 3}, {42, 5}, {57, 5},
                          {58, 4}, {83, 4}, {84, 2}, {99, 2}};
    for (const Case& c : cases)
    {
        Uint32 hit = 9;
        EXPECT_TRUE(bar->HitTest(hit, 8, c.y));
        EXPECT_EQ(hit, c.part) << c.y;
    }
    // The 9 must be overwritten with 0 even when the point is outside.
    Uint32 hit = 9;
    EXPECT_FALSE(bar->HitTest(hit, 8, 100));
    EXPECT_EQ(hit, 0u);
}

TEST_F(ScrollbarControl, PressingStepsAtOnceThenRepeatsWhileHeldOverThePart)
{
    cFakeClock clock;
    MakeVertical();
    part->SetLineSize(3);
    root->AddChild(bar.get());
    bar->Init();
    // The line-up arrow at the bottom.
    EXPECT_TRUE(bar->OnMouseDownL(8, 90, 0));
    EXPECT_EQ(part->GetValue(), 3);
    struct Step
    {
        Uint32 advanceMs;
        Sint32 value;
    };
    // More than 200 ms after the last step.
    const Step steps[] = {{150, 3}, {50, 3}, {1, 6}, {200, 6}, {1, 9}};
    // The draws fall 150, 200 and 201 ms after the press. Exactly 200 is not enough; 201 steps,
    // and the wait starts afresh, so the next step comes at 402.
    for (const Step& s : steps)
    {
        clock.AdvanceMilliseconds(s.advanceMs);
        bar->OnDraw();
        EXPECT_EQ(part->GetValue(), s.value);
    }
    // Off the arrow the repeat stops, back on it resumes.
    EXPECT_TRUE(bar->OnMouseMove(8, 50, 0));
    clock.AdvanceMilliseconds(500);
    bar->OnDraw();
    EXPECT_EQ(part->GetValue(), 9);
    EXPECT_TRUE(bar->OnMouseMove(8, 95, 0));
    // The wait ran out while the pointer was away, so the first draw steps at once, but just once
    // for the whole 500 ms.
    bar->OnDraw();
    EXPECT_EQ(part->GetValue(), 12);
    EXPECT_TRUE(bar->OnMouseUpL(8, 95, 0));
    EXPECT_EQ(bar->GetPressedPart(), 0u);
    clock.AdvanceMilliseconds(500);
    bar->OnDraw();
    EXPECT_EQ(part->GetValue(), 12);
    // Every step was one changed notification and no release was reported.
    EXPECT_EQ(target->notes,
              std::vector<tValueNote>(4, tValueNote{kKWWinMsgNotify, kKWSliderChanged, 5, 0}));
    root->RemoveChild(bar.get());
}

TEST_F(ScrollbarControl, PagesBesideTheThumbAndDragsIt)
{
    MakeVertical();
    part->SetPageSize(10);
    // At value 0 the thumb covers rows 16 to 31, so row 60 is below it and pages up.
    EXPECT_TRUE(bar->OnMouseDownL(8, 60, 0));
    EXPECT_EQ(part->GetValue(), 10);
    EXPECT_TRUE(bar->OnMouseUpL(8, 60, 0));
    // Thumb at 16 + trunc(52 * 0.1) = 21; above it pages down.
    EXPECT_TRUE(bar->OnMouseDownL(8, 18, 0));
    EXPECT_EQ(part->GetValue(), 0);
    EXPECT_TRUE(bar->OnMouseUpL(8, 18, 0));
    // The thumb follows the pointer by its centre: 68 + 8 is the far end.
    EXPECT_TRUE(bar->OnMouseDownL(8, 20, 0));
    EXPECT_EQ(bar->GetPressedPart(), 5u);
    EXPECT_TRUE(bar->OnMouseMove(8, 76, 0));
    EXPECT_EQ(part->GetValue(), 100);
    // The release also places the thumb: its top goes to 50 - 8 = 42, which is 26 of 52 track
    // pixels, or half the range.
    EXPECT_TRUE(bar->OnMouseUpL(8, 50, 0));
    EXPECT_EQ(part->GetValue(), 50);
}

TEST_F(ScrollbarControl, DrawsArrowsTrackAndThumbPlainOrFromTheCells)
{
    part->SetDirection(1);
    bar->SetArea(0, 0, 100, 10);
    part->SetRange(0, 100);
    bar->SetFillColorWord(0x336699);
    root->AddChild(bar.get());
    bar->Init();
    Frame();
    const Uint32 fill = 0x336699, complement = 0xcc9966;
    // Arrows and thumb are 10 wide here, so column 15 is the thumb at value 0 and column 50 bare
    // track.
    EXPECT_EQ(Pixel(5, 5), fill);
    EXPECT_EQ(Pixel(15, 5), fill);
    EXPECT_EQ(Pixel(50, 5), complement);
    EXPECT_EQ(Pixel(95, 5), fill);

    // Twelve 10 x 10 cells; the horizontal set is the first six.
    const cKWRefPtr<cKWBitmap> strip = ValueCellStrip(12, 1, 10, 10);
    part->SetImage(nullptr, strip.get(), 0);
    EXPECT_EQ(bar->GetHeight(), 10);
    // The press also steps the value by a line of 3, moving the thumb to 10 + trunc(70 * 0.03) =
    // 12, so column 12 is its first.
    EXPECT_TRUE(bar->OnMouseDownL(95, 5, 0));
    Frame();
    EXPECT_EQ(Pixel(5, 5), ValueCellColor(0));
    EXPECT_EQ(Pixel(12, 5), ValueCellColor(2));
    EXPECT_EQ(Pixel(50, 5), ValueCellColor(3));
    // The pressed line-up arrow.
    EXPECT_EQ(Pixel(95, 5), ValueCellColor(5));
    EXPECT_TRUE(bar->OnMouseUpL(95, 5, 0));
    Frame();
    EXPECT_EQ(Pixel(95, 5), ValueCellColor(4));
    root->RemoveChild(bar.get());
}

TEST_F(ScrollbarControl, AnswersBothInterfacesAndTheWindow)
{
    void* out = nullptr;
    // A successful query adds a reference, which the Release on the bar drops again; the
    // interfaces share the bar's count.
    ASSERT_TRUE(bar->QueryInterface(kKWWinScrollbarIID, &out));
    EXPECT_EQ(out, static_cast<void*>(part));
    bar->Release();
    ASSERT_TRUE(part->QueryInterface(kKWWinSliderIID, &out));
    EXPECT_EQ(out, static_cast<void*>(part->GetSlider()));
    bar->Release();
    EXPECT_EQ(part->GetWindow(), static_cast<cIKWWin*>(bar.get()));
    cKWRefPtr<cIKWUnknown> made;
    made.Attach(KWWinScrollbar::Create());
    made->AddRef();
    void* asBar = nullptr;
    ASSERT_TRUE(made->QueryInterface(kKWWinScrollbarIID, &asBar));
    EXPECT_EQ(asBar, static_cast<void*>(made.get()));
    made->Release();
}

} // namespace
