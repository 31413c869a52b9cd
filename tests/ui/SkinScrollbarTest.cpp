/*
 * Drives a skinned scrollbar through window messages and its bar interface, and checks its
 * position, layout, notes to the target, timed repeats and drawn pixels. The fixture supplies a
 * fake clock and a timer server, so time passes when a test calls Wait, which also delivers the
 * messages the timers posted. Mouse tests usually call MakePlain first, and their coordinates rest
 * on its layout of 18 pixels per arrow around a 60 pixel track. Range sets limits one after the
 * other, and a test then sets the position it needs.
 */
#include "tests/ui/ClockCallbackServer.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/util/FakeClock.h"

#include "ui/controls/KWWinSkinScrollbar.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

// The widest limits, for cases where a difference or product no longer fits 32 bits.
constexpr Sint32 kSkinIntMin = std::numeric_limits<Sint32>::min();
constexpr Sint32 kSkinIntMax = std::numeric_limits<Sint32>::max();

// A bar under the drawing world's stand-in manager, noting what it tells its target.
class SkinScrollbar : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        // The timer service is there before the bar is made and goes after the bar is released, so
        // the bar never outlives it.
        frameWork.AddSystemService(timers.get());
        target = new cValueNoteWin(&manager);
        bar = new KWWinSkinScrollbar(&manager, manager.GetKeyboardState());
        // This ID comes back as the third value of each note.
        bar->SetID(7);
        bar->SetNotifyTarget(target.get());
        part = bar->GetBarInterface();
    }
    void TearDown() override
    {
        // Drawing tests put the bar under the root window, so it's taken out again before it is
        // shut down and released. The raw pointer in part must not be used after that.
        if (bar->GetParent())
            bar->GetParent()->RemoveChild(bar.get());
        bar->Shutdown();
        bar.Reset();
        target.Reset();
        frameWork.RemoveSystemService(timers.get());
        cControlDrawWorld::TearDown();
    }
    // Vertical, without images, 18 x 96: arrows 18, track 60, caps 4.
    void MakePlain(Sint32 length = 96)
    {
        // A failed assertion leaves this helper but not the test that called it. The width of 40
        // is more than the bar accepts; SetArea cuts it to 18.
        ASSERT_TRUE(bar->Init());
        bar->SetArea(0, 0, 40, length);
    }
    void Press(Sint32 x, Sint32 y) { bar->DoWinMsg({kKWWinMsgLButtonDown, Word(x), Word(y), 0}); }
    void Move(Sint32 x, Sint32 y) { bar->DoWinMsg({kKWWinMsgMouseMove, Word(x), Word(y), 0}); }
    void Release(Sint32 x, Sint32 y) { bar->DoWinMsg({kKWWinMsgLButtonUp, Word(x), Word(y), 0}); }
    // Packs a signed coordinate into 16 bits, the way the message carries it: -280 becomes 0xFEE8
    // and not a word with all upper bits set. Drags beyond the top of the bar depend on this.
    static std::uintptr_t Word(Sint32 v) { return Uint16(Sint16(v)); }
    // Lets the clock run and delivers what the repeat timer posted.
    void Wait(Uint64 ms)
    {
        // The clock jumps the whole time at once and the due timers run once afterwards. To see
        // several repeats, a test waits one period at a time.
        clock.AdvanceMilliseconds(ms);
        timers->RunDue();
        // The list is taken out before delivery because a handler may post again, which would
        // disturb the loop. Such messages stay for the next call. The clear gives the moved-from
        // vector a known state.
        auto posted = std::move(manager.posted);
        manager.posted.clear();
        for (auto& [window, msg] : posted)
            window->DoWinMsg(msg);
    }
    Sint32 Position() { return part->GetPositionValue(); }
    void Range(Sint32 minimum, Sint32 maximum, Sint32 page)
    {
        // Each setter may clamp the current position against a half-changed range, so callers set
        // the position afterwards.
        part->SetMinimum(minimum);
        part->SetMaximum(maximum);
        part->SetPageSize(page);
    }
    Uint32 BarWord()
    {
        // Notes carry the window as a 32-bit value. The cast to the window interface comes first,
        // because its address within the object may differ from that of the object itself.
        return Uint32(reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(bar.get())));
    }

    cFakeClock clock;
    cKWRefPtr<cClockCallbackServer> timers{new cClockCallbackServer};
    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinSkinScrollbar> bar;
    cIKWWinSkinScrollbar* part = nullptr;
};

TEST_F(SkinScrollbar, StartsAsAFocuslessVerticalBarOverTheDefaultRange)
{
    EXPECT_FALSE(bar->GetFlag(kKWWinFlagAcceptFocus));
    EXPECT_EQ(ValueRect(*bar->GetAreaRef()), (tValueRect{0, 0, 32, 96}));
    Uint32 orientation = 9;
    // Each variable starts with something other than the expected value, so a getter that writes
    // nothing is noticed.
    Sint32 minimum = 1, maximum = 0, page = 0, overlap = 0, step = 0;
    EXPECT_TRUE(part->GetOrientation(orientation));
    EXPECT_TRUE(part->GetMinimum(minimum));
    EXPECT_TRUE(part->GetMaximum(maximum));
    EXPECT_TRUE(part->GetPageSize(page));
    EXPECT_TRUE(part->GetPageOverlap(overlap));
    EXPECT_TRUE(part->GetLineStep(step));
    EXPECT_EQ(orientation, kKWSkinScrollbarVertical);
    EXPECT_EQ((std::array<Sint32, 5>{minimum, maximum, page, overlap, step}),
              (std::array<Sint32, 5>{0, 256, 16, 1, 1}));

    // Other orientations are ignored; negative steps and pages count as 0.
    EXPECT_TRUE(part->SetOrientation(2));
    // The setter returned true although it ignored the value, so only reading back shows that the
    // bar is still vertical.
    part->GetOrientation(orientation);
    EXPECT_EQ(orientation, kKWSkinScrollbarVertical);
    part->SetPageOverlap(-5);
    part->SetLineStep(-5);
    part->SetPageSize(-5);
    part->GetPageOverlap(overlap);
    part->GetLineStep(step);
    part->GetPageSize(page);
    EXPECT_EQ((std::array<Sint32, 3>{overlap, step, page}), (std::array<Sint32, 3>{0, 0, 0}));
}

TEST_F(SkinScrollbar, PositionIsClampedIntoTheRangeLessAPage)
{
    ASSERT_TRUE(bar->Init());
    // The highest position is maximum - page, but never below the minimum: 256 - 16 = 240, while
    // 10 - 16 = -6 gives 0.
    const struct
    {
        Sint32 minimum, maximum, page, asked, expected;
    } cases[] = {
        {0, 256, 16, 300, 240},
        {0, 256, 16, -3, 0},
        {10, 20, 4, 15, 15},
        // Empty and inverted ranges stay at the minimum.
        {5, 5, 0, 9, 5},
        {50, 10, 0, 30, 50},
        {0, 10, 16, 5, 0},
        // The range and the page are taken in 64 bits.
        {kSkinIntMin, kSkinIntMax, 16, kSkinIntMax, kSkinIntMax - 16},
        {kSkinIntMin, kSkinIntMax, kSkinIntMax, kSkinIntMax, 0},
        {kSkinIntMax, kSkinIntMin, 0, 0, kSkinIntMax},
    };
    for (const auto& c : cases)
    {
        Range(c.minimum, c.maximum, c.page);
        // Passing false moves the bar without a note to the target.
        part->SetPosition(c.asked, false);
        EXPECT_EQ(Position(), c.expected) << c.minimum << ".." << c.maximum << " page " << c.page;
        Sint32 out = 0;
        EXPECT_TRUE(part->GetPosition(out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(SkinScrollbar, RangeChangesClampAgainAndTellTheTarget)
{
    part->SetPosition(200, true);
    EXPECT_TRUE(target->notes.empty()) << "not initialised yet";
    ASSERT_TRUE(bar->Init());
    // The first of these calls is noted. The second changes nothing and the third asks for no
    // note, so neither adds one.
    part->SetPosition(100, true);
    part->SetPosition(100, true);
    part->SetPosition(120, false);
    part->SetMaximum(256);
    // Each change below lowers or raises the limit past the current position: 100 - 16 = 84, then
    // 100 - 30 = 70, then the new minimum of 90. The SetMaximum(256) above keeps the old value and
    // stays silent.
    part->SetMaximum(100);
    part->SetPageSize(30);
    part->SetMinimum(90);
    const std::vector<tValueNote> expected = {
        {kKWSkinScrollbarPosChanged, BarWord(), 7, 100},
        {kKWSkinScrollbarPosChanged, BarWord(), 7, 84},
        {kKWSkinScrollbarPosChanged, BarWord(), 7, 70},
        {kKWSkinScrollbarPosChanged, BarWord(), 7, 90},
    };
    EXPECT_EQ(target->notes, expected);
}

TEST_F(SkinScrollbar, PlainPartSizesAndTheThicknessForcedBySetArea)
{
    Sint32 size[2] = {};
    ASSERT_TRUE(bar->Init());
    EXPECT_TRUE(part->GetPreferredSize(size));
    EXPECT_EQ(size[0], 18);
    // Two arrows of 18 and another 18 between them.
    EXPECT_EQ(size[1], 54);
    bar->SetArea(5, 6, 60, 100);
    // The numbers are edges, not sizes: the right edge moves from 60 to 5 + 18 = 23, and the
    // length stays as asked.
    EXPECT_EQ(ValueRect(*bar->GetAreaRef()), (tValueRect{5, 6, 23, 100}));
    EXPECT_EQ(bar->GetArrowLength(), 18);
    EXPECT_EQ(bar->GetThumbCapLength(), 4);
    EXPECT_EQ(bar->GetTrackCapLength(), 0);

    // Without images a horizontal bar keeps the height it is given.
    part->SetOrientation(kKWSkinScrollbarHorizontal);
    part->GetPreferredSize(size);
    EXPECT_EQ(size[0], 54);
    // A thickness of 0 means that none is preferred, so SetArea has nothing to force.
    EXPECT_EQ(size[1], 0);
    bar->SetArea(0, 0, 100, 33);
    EXPECT_EQ(ValueRect(*bar->GetAreaRef()), (tValueRect{0, 0, 100, 33}));
}

TEST_F(SkinScrollbar, PartSizesComeFromTheThreeStripsInEitherOrientation)
{
    // Horizontal strips: arrows 2 x 4 cells of 20 x 16, track 32 x 12, thumb 24 x 4 rows of 12.
    const cKWRefPtr<cKWBitmap> arrows = ValueCellStrip(2, 4, 20, 16);
    const cKWRefPtr<cKWBitmap> track = ValueCellStrip(1, 1, 32, 12);
    const cKWRefPtr<cKWBitmap> thumb = ValueCellStrip(1, 4, 24, 12);
    // The same turned for a vertical bar.
    const cKWRefPtr<cKWBitmap> arrowsV = ValueCellStrip(4, 2, 16, 20);
    const cKWRefPtr<cKWBitmap> trackV = ValueCellStrip(1, 1, 12, 32);
    const cKWRefPtr<cKWBitmap> thumbV = ValueCellStrip(4, 1, 12, 24);
    const struct
    {
        Uint32 orientation;
        cIKWBitmap *arrow, *track, *thumb;
        tValueRect area;
    } cases[] = {
        {kKWSkinScrollbarHorizontal, arrows.get(), track.get(), thumb.get(), {0, 0, 200, 16}},
        {kKWSkinScrollbarVertical, arrowsV.get(), trackV.get(), thumbV.get(), {0, 0, 16, 50}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        part->SetOrientation(c.orientation);
        part->SetArrowImage(c.arrow);
        part->SetTrackImage(c.track);
        part->SetThumbImage(c.thumb);
        EXPECT_EQ(part->GetArrowImage(), c.arrow);
        Sint32 size[2] = {};
        part->GetPreferredSize(size);
        const bool horizontal = c.orientation == kKWSkinScrollbarHorizontal;
        // Thickness max(64 / 4, 12, 48 / 4); length max(2 x 8, 2 x 6) + 2 x 20.
        EXPECT_EQ(size[0], horizontal ? 56 : 16);
        EXPECT_EQ(size[1], horizontal ? 16 : 56);
        EXPECT_EQ(bar->GetArrowLength(), 20);
        // A cap is a quarter of its strip's length: 32 / 4 = 8 for the track and 24 / 4 = 6 for
        // the thumb.
        EXPECT_EQ(bar->GetTrackCapLength(), 8);
        EXPECT_EQ(bar->GetThumbCapLength(), 6);
        // Both sides are larger than the thickness of 16, so the result shows which one was cut:
        // the height of a horizontal bar and the width of a vertical one.
        bar->SetArea(0, 0, 200, 50);
        EXPECT_EQ(ValueRect(*bar->GetAreaRef()), c.area);
    }
}

TEST_F(SkinScrollbar, ThumbGeometryByItsFormula)
{
    // The size is page x track / range, at least two caps of 4 and at most the whole track: 50 x
    // 60 / 100 = 30. The offset shares out the free pixels: (position - minimum) x free / (maximum
    // - page - minimum), so position 25 gives 25 x 30 / 50 = 15. A length of 46 leaves a track of
    // 10, where no thumb is shown; 47 leaves 11, which is enough.
    const struct
    {
        const char* what;
        Sint32 length, minimum, maximum, page, position;
        Sint32 offset, size;
    } cases[] = {
        // Track 60: 16 x 60 / 256 = 3, at least two caps.
        {"at the minimum", 96, 0, 256, 16, 0, 0, 8},
        {"half way, rounded", 96, 0, 256, 16, 120, 26, 8},
        {"at the end", 96, 0, 256, 16, 240, 52, 8},
        {"a large page", 96, 0, 100, 50, 25, 15, 30},
        {"range not above the page fills the track", 96, 0, 10, 16, 5, 0, 60},
        {"an empty range fills the track", 96, 3, 3, 0, 3, 0, 60},
        {"a track of 2 caps + 2 has no thumb", 46, 0, 256, 16, 0, 0, 0},
        {"one pixel more has one", 47, 0, 256, 16, 0, 0, 8},
        // (position - minimum) x free and maximum - minimum overflow 32 bits.
        {"full int range, middle", 96, kSkinIntMin, kSkinIntMax, 1 << 20, 0, 26, 8},
        {"full int range, end", 96, kSkinIntMin, kSkinIntMax, 1 << 20, kSkinIntMax, 52, 8},
        {"full int range, start", 96, kSkinIntMin, kSkinIntMax, 1 << 20, kSkinIntMin, 0, 8},
    };
    ASSERT_TRUE(bar->Init());
    for (const auto& c : cases)
    {
        // The length comes first, since the track that the thumb is measured against is what the
        // two arrows leave of it.
        bar->SetArea(0, 0, 18, c.length);
        Range(c.minimum, c.maximum, c.page);
        part->SetPosition(c.position, false);
        EXPECT_EQ(bar->GetThumbOffset(), c.offset) << c.what;
        EXPECT_EQ(bar->GetThumbSize(), c.size) << c.what;
    }
}

TEST_F(SkinScrollbar, HitPartsAlongTheBar)
{
    MakePlain();
    part->SetPosition(120, false); // thumb at 18 + 26, 8 long
    // Both sides of each border are tried. A part includes its first pixel and not its end: the
    // thumb covers 44 to 51 and the second arrow starts at 96 - 18 = 78. The bar's own right and
    // bottom edges, 18 and 96, are already outside.
    const struct
    {
        Sint32 x, y;
        Uint8 part;
    } cases[] = {
        {5, 0, kKWSkinPartFirstArrow},   {5, 17, kKWSkinPartFirstArrow},
        {5, 18, kKWSkinPartTrackBefore}, {5, 43, kKWSkinPartTrackBefore},
        {5, 44, kKWSkinPartThumb},       {5, 51, kKWSkinPartThumb},
        {5, 52, kKWSkinPartTrackAfter},  {5, 77, kKWSkinPartTrackAfter},
        {5, 78, kKWSkinPartSecondArrow}, {17, 95, kKWSkinPartSecondArrow},
        {18, 50, kKWSkinPartNone},       {5, 96, kKWSkinPartNone},
        {-1, 5, kKWSkinPartNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bar->HitPart(c.x, c.y), c.part) << c.x << "," << c.y;

    // A horizontal bar runs along x.
    part->SetOrientation(kKWSkinScrollbarHorizontal);
    bar->SetArea(0, 0, 96, 18);
    EXPECT_EQ(bar->HitPart(0, 5), kKWSkinPartFirstArrow);
    // The position of 120 survived the turn, so the thumb again covers 44 to 51, now along x.
    EXPECT_EQ(bar->HitPart(46, 5), kKWSkinPartThumb);
    EXPECT_EQ(bar->HitPart(90, 5), kKWSkinPartSecondArrow);
}

TEST_F(SkinScrollbar, ClicksStepByLinesAndPagesLessTheOverlap)
{
    MakePlain();
    // An arrow moves by the line step, the track by page - overlap but at least 1: 16 - 1 = 15,
    // and an overlap of 16 or 40 still gives 1. At position 0 the thumb covers 18 to 25, so a
    // press at 20 grabs it and moves nothing. At 200 it lies further down, and 20 hits the track
    // before it.
    const struct
    {
        const char* what;
        Sint32 overlap, step, start, y, expected;
    } cases[] = {
        {"first arrow", 1, 3, 100, 5, 97},
        {"second arrow", 1, 3, 100, 90, 103},
        {"track after the thumb", 1, 1, 0, 60, 15},
        {"track before the thumb", 1, 1, 200, 20, 185},
        {"overlap as large as the page still moves", 16, 1, 0, 60, 1},
        {"overlap above the page", 40, 1, 200, 20, 199},
        {"the thumb does not move it", 1, 1, 0, 20, 0},
    };
    for (const auto& c : cases)
    {
        part->SetPageOverlap(c.overlap);
        part->SetLineStep(c.step);
        part->SetPosition(c.start, false);
        Press(5, c.y);
        EXPECT_EQ(Position(), c.expected) << c.what;
        EXPECT_EQ(manager.capture, bar.get()) << c.what;
        // The release has to end both the capture and the repeat timer, or the next case would
        // start with a part still held.
        Release(5, c.y);
        EXPECT_EQ(manager.capture, nullptr) << c.what;
        EXPECT_FALSE(bar->IsRepeating()) << c.what;
    }
}

TEST_F(SkinScrollbar, AHeldArrowRepeatsAfter300MsThenEvery70WhileOverIt)
{
    MakePlain();
    part->SetPosition(100, false);
    Press(5, 90);
    EXPECT_EQ(Position(), 101) << "once at once";
    // One millisecond short of the first delay, so a repeat that comes early is caught. The 69
    // below does the same for the later period.
    Wait(299);
    EXPECT_EQ(Position(), 101);
    Wait(1);
    EXPECT_EQ(Position(), 102) << "after 300 ms";
    Wait(69);
    EXPECT_EQ(Position(), 102);
    Wait(1);
    EXPECT_EQ(Position(), 103) << "then every 70 ms";
    Wait(70);
    EXPECT_EQ(Position(), 104);

    // Off the arrow the repetition pauses, back on it goes on.
    Move(5, 60);
    // Two periods pass off the arrow without a step. They aren't made up later, and the return
    // doesn't start the 300 ms delay again: one period of 70 ms gives one step.
    Wait(140);
    EXPECT_EQ(Position(), 104);
    Move(5, 85);
    Wait(70);
    EXPECT_EQ(Position(), 105);

    Release(5, 85);
    // Time for ten more steps, had the timer survived the release.
    Wait(700);
    EXPECT_EQ(Position(), 105) << "the release stops the timer";
    EXPECT_TRUE(timers->entries.empty());
}

TEST_F(SkinScrollbar, TheDraggedThumbReachesExactlyBothEnds)
{
    const struct
    {
        Sint32 minimum, maximum, page;
    } ranges[] = {{0, 256, 16},
                  {-1000, 7, 3},
                  {kSkinIntMin, kSkinIntMax, 1 << 20},
                  {kSkinIntMin, kSkinIntMax, 0}};
    MakePlain();
    for (const auto& r : ranges)
    {
        SCOPED_TRACE(std::to_string(r.minimum) + ".." + std::to_string(r.maximum));
        Range(r.minimum, r.maximum, r.page);
        // Starting at the minimum puts the thumb at offset 0, so the distance to drag is the whole
        // free track.
        part->SetPosition(r.minimum, false);
        // Two pixels into the thumb, behind the arrow of 18. The drag has to keep this distance
        // instead of jumping the thumb to the mouse.
        const Sint32 grab = 18 + bar->GetThumbOffset() + 2;
        Press(5, grab);
        ASSERT_EQ(bar->GetPressedPart(), kKWSkinPartThumb);
        // The thumb has its least size of 8 in each of these ranges, which leaves 52 pixels of
        // travel.
        const Sint32 free = 60 - bar->GetThumbSize();
        // After the last free pixel the position must be exactly maximum - page, even where one
        // pixel stands for some 80 million positions and rounding could miss it. For the first
        // range, 52 pixels lead to 240.
        Move(5, grab + free);
        EXPECT_EQ(Sint64(Position()), Sint64(r.maximum) - r.page);
        // Going on past the end must not push the position further, and likewise beyond the start
        // below.
        Move(5, grab + free + 300);
        EXPECT_EQ(Sint64(Position()), Sint64(r.maximum) - r.page);
        Move(5, grab - 1);
        EXPECT_EQ(Position(), r.minimum);
        Move(5, grab - 300);
        EXPECT_EQ(Position(), r.minimum);
        // Lets go of the thumb, so the next range starts with a new press.
        Release(5, grab);
    }
    // Every move reported the new position.
    ASSERT_FALSE(target->notes.empty());
    EXPECT_EQ(target->notes.back()[0], kKWSkinScrollbarPosChanged);
}

TEST_F(SkinScrollbar, DefaultImagesComeFromTheBuilderByOrientation)
{
    // Indexed by the orientation value itself, so the rows must stay in the order horizontal,
    // vertical.
    const Uint32 ids[2][3] = {
        {kKWSkinScrollHorzArrowsImage, kKWSkinScrollHorzTrackImage, kKWSkinScrollHorzThumbImage},
        {kKWSkinScrollVertArrowsImage, kKWSkinScrollVertTrackImage, kKWSkinScrollVertThumbImage},
    };
    for (Uint32 orientation : {kKWSkinScrollbarHorizontal, kKWSkinScrollbarVertical})
    {
        // Leaves just the three images of this orientation, so asking for one of the other set
        // finds nothing.
        builder->builderImages.clear();
        for (Uint32 i = 0; i < 3; ++i)
            builder->builderImages[ids[orientation][i]] = ValueCellStrip(4, 4, 4 + i, 4).get();
        cKWRefPtr<KWWinSkinScrollbar> made(new KWWinSkinScrollbar(&manager, nullptr));
        // The orientation has to be set before Init, which is when the images are fetched.
        made->GetBarInterface()->SetOrientation(orientation);
        ASSERT_TRUE(made->Init());
        // Hides the fixture's bar within the loop; the checks after the loop use the fixture's
        // again.
        cIKWWinSkinScrollbar* bar = made->GetBarInterface();
        EXPECT_EQ(bar->GetArrowImage(), builder->builderImages[ids[orientation][0]].get());
        EXPECT_EQ(bar->GetTrackImage(), builder->builderImages[ids[orientation][1]].get());
        EXPECT_EQ(bar->GetThumbImage(), builder->builderImages[ids[orientation][2]].get());
        made->Shutdown();
        EXPECT_EQ(bar->GetArrowImage(), nullptr) << "let go at shutdown";
    }
    // An image of the bar's own keeps the builder's away.
    const cKWRefPtr<cKWBitmap> own = ValueCellStrip(4, 2, 4, 4);
    // One image is enough to keep out all three: the builder still has the vertical track image
    // from the last round, yet the track stays empty.
    part->SetArrowImage(own.get());
    ASSERT_TRUE(bar->Init());
    EXPECT_EQ(part->GetArrowImage(), own.get());
    EXPECT_EQ(part->GetTrackImage(), nullptr);
}

TEST_F(SkinScrollbar, ArrowAndThumbFramesFollowTheirStates)
{
    // Vertical strips: arrows 4 states x 2 arrows of 18 x 18; thumb 4 states of 18 wide, caps 4.
    const cKWRefPtr<cKWBitmap> arrows = ValueCellStrip(4, 2, 18, 18);
    const cKWRefPtr<cKWBitmap> thumb = ValueCellStrip(4, 1, 18, 16);
    part->SetArrowImage(arrows.get());
    part->SetThumbImage(thumb.get());
    // A length of 60 leaves a track of 24 between the arrows. The thumb has its least size of 8
    // and covers 18 to 25, and the second arrow starts at 42.
    MakePlain(60);
    root->AddChild(bar.get());
    // Arrow cells: state s of the first arrow is cell s, of the second 4 + s; thumb cells 0..3.
    const struct
    {
        const char* what;
        std::function<void()> act;
        Uint32 first, second, thumb;
    } cases[] = {
        {"normal", [] {}, 1, 5, 1},
        {"over the first arrow", [&] { Move(5, 5); }, 2, 5, 1},
        {"first arrow pressed", [&] { Press(5, 5); }, 3, 5, 1},
        {"pressed, moved off", [&] { Move(5, 30); }, 1, 5, 1},
        {"released over the second", [&] { Release(5, 50); }, 1, 6, 1},
        {"over the thumb", [&] { Move(5, 20); }, 1, 5, 2},
        {"thumb pressed, the mouse anywhere", [&] { Press(5, 20), Move(30, 20); }, 1, 5, 3},
        {"disabled", [&] { Release(30, 20), bar->SetFlag(kKWWinFlagEnabled, false); }, 0, 4, 0},
    };
    for (const auto& c : cases)
    {
        c.act();
        // Asks for a redraw in every case, so the pixels show the current state whether or not the
        // action caused one.
        bar->Invalidate();
        Frame();
        // The three pixels lie inside the first arrow, the second arrow and the thumb at offset 0.
        EXPECT_EQ(Pixel(9, 9), ValueCellColor(c.first)) << c.what;
        EXPECT_EQ(Pixel(9, 50), ValueCellColor(c.second)) << c.what;
        EXPECT_EQ(Pixel(9, 21), ValueCellColor(c.thumb)) << c.what;
    }
}

TEST_F(SkinScrollbar, PlainShapesPointAlongTheBar)
{
    // The color of the arrows' triangles; the one below it is the color of the bare track.
    const Uint32 mark = 0x646482;
    const Uint32 track = 0x9696be;
    MakePlain(60);
    root->AddChild(bar.get());
    Frame();
    // The first arrow's triangle points up: narrow near the top, wide near the bottom.
    EXPECT_EQ(Pixel(9, 6), mark);
    EXPECT_NE(Pixel(6, 6), mark);
    EXPECT_EQ(Pixel(6, 12), mark);
    // The second points down.
    EXPECT_EQ(Pixel(6, 48), mark);
    EXPECT_NE(Pixel(6, 53), mark);
    EXPECT_EQ(Pixel(9, 53), mark);
    // Below the thumb, which ends at 25, and above the second arrow at 42.
    EXPECT_EQ(Pixel(5, 35), track);

    // A horizontal bar's first arrow points left and its second right.
    part->SetOrientation(kKWSkinScrollbarHorizontal);
    // Without images the height isn't forced, so the 18 has to be given here to get the same
    // layout turned on its side.
    bar->SetArea(0, 0, 60, 18);
    bar->Invalidate();
    // Wipes the vertical bar's pixels, which could otherwise pass for those of the turned one.
    system->screen->Clear(0, nullptr);
    Frame();
    // The same shape tests with x and y exchanged: the tip lies on the middle line at y = 9, and a
    // pixel off that line is marked only near the wide end.
    EXPECT_EQ(Pixel(6, 9), mark);
    EXPECT_NE(Pixel(6, 6), mark);
    EXPECT_EQ(Pixel(12, 6), mark);
    EXPECT_EQ(Pixel(53, 9), mark);
    EXPECT_NE(Pixel(53, 6), mark);
    EXPECT_EQ(Pixel(47, 6), mark);
    EXPECT_EQ(Pixel(35, 9), track);
}

} // namespace
