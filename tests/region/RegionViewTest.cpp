/*
 * Runs the region view on two small overlapping city pictures and checks picking, scrolling,
 * hovering and the options that force a redraw, then the balloon rules, the renderer hook and the
 * projection on their own. Tiles are plain records that the view refers to by pointer: their run
 * lists decide hits and highlights, and their prepared mark tells whether a picture has to be made
 * again. The view paints through its tile cache, which is a hook of the current renderer between
 * Init and Shutdown. A renderer therefore has to be current before Init if the cache is to be
 * hooked.
 */
#include "region/screen/VYRRegionTileImages.h"
#include "region/screen/cVYRBalloonBouncer.h"
#include "region/screen/cVYRRegionView.h"
#include "render/VYRCurrentView.h"
#include "render/renderer/cVYR3DRender.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/region/RegionTestImages.h"
#include "ui/window/KWWinGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
const VYRImageMaker& kRegionViewMaker = RegionTestImageMaker();

// Transparent outside the columns first to last.
std::shared_ptr<cIKWPixelSurface> RegionViewImage(Uint32 width, Uint32 height, Uint32 value,
                                                  Uint32 first = 0, Uint32 last = 0xFFFF)
{
    // The default last column, 0xFFFF, lies beyond the width of the pictures made here, so leaving
    // it out fills whole rows.
    return MakeRegionTestImage(width, height, [=](Uint32 x, Uint32)
                               { return x >= first && x <= last ? value : 0u; });
}

// A 4 x 4 picture whose top-left corner lies at (left, top) on the region picture, its
// silhouette the columns from first to last of every row.
sVYRTileRecord RegionViewTile(Sint32 left, Sint32 top, Uint32 first, Uint32 last, Uint32 colour)
{
    sVYRTileRecord tile;
    // The anchor marks the picture's lower left corner, and its fractions are dropped. For the
    // front tile it is (2.25, 6.75), which gives left 2 and bottom 6, so top 6 - 4 = 2; rounding
    // 6.75 up would move the picture down a row.
    tile.anchorX = static_cast<float>(left) + 0.25f;
    tile.anchorY = static_cast<float>(top + 4) + 0.75f;
    tile.colourImage = RegionViewImage(4, 4, colour, first, last);
    tile.workImage = RegionViewImage(4, 4, 0);
    for (Uint32 row = 0; row < 4; ++row)
    {
        // Ends are exclusive, hence last + 1. Row 2 of the front tile gives (2 << 16) + 1 and (2
        // << 16) + 4.
        tile.runList0.push_back((row << 16) + first);
        tile.runList0.push_back((row << 16) + last + 1);
        tile.runList8.push_back((row << 16) + first);
        tile.runList8.push_back((row << 16) + last + 1);
        // One strength per pixel follows its pair directly, so this loop has to run once for every
        // column between the two positions pushed above.
        for (Uint32 x = first; x <= last; ++x)
            tile.runList8.push_back(255);
    }
    return tile;
}

class RegionView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view is a member and not on the heap. This reference is never given back, so
        // balanced AddRef and Release calls by others cannot bring the count to zero.
        view.AddRef();
        ASSERT_TRUE(view.Init(300, 200, 32, kRegionViewMaker));
        // The order of adding is the drawing order: the tile added last lies in front and is asked
        // first by the hit test.
        view.AddTile(&behind);
        view.AddTile(&front);
    }
    // The records are declared after the view and so are destroyed before it; shutting the view
    // down here comes before either is gone.
    void TearDown() override { view.Shutdown(); }

    cVYRRegionView view;
    // Behind covers (0..3, 0..3); the front one's picture (2..5, 2..5) is see-through in its
    // first column.
    sVYRTileRecord behind = RegionViewTile(0, 0, 0, 3, 0xFF0000FFu);
    sVYRTileRecord front = RegionViewTile(2, 2, 1, 3, 0xFF00FF00u);
};
} // namespace

TEST_F(RegionView, HitTestFollowsTheSilhouettesFrontFirst)
{
    struct Case
    {
        Sint32 x, y;
        const sVYRTileRecord* tile;
    };
    const Case cases[] = {
        {2, 2, &behind}, // the front picture's transparent column
        {3, 3, &front},  // both silhouettes: the later tile wins
        {5, 5, &front},  // the last column of a run
        {1, 1, &behind},
        {6, 2, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.HitTest(c.x, c.y), c.tile) << c.x << "," << c.y;
    // A view point is the region point minus the scroll offset: (1, 1) now means (2, 2), the front
    // picture's transparent column, and (2, 2) means (3, 3).
    view.SetScrollOffset(1, 1);
    EXPECT_EQ(view.HitTest(1, 1), &behind) << "view coordinates follow the scroll";
    EXPECT_EQ(view.HitTest(2, 2), &front);
    sVYRIntRect rect;
    view.GetTileRect(front, rect);
    // The rectangle is in region coordinates, so the scroll offset of 1 does not change it, and
    // its right edge is exclusive: 2 + 4 = 6.
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 6);
}

TEST_F(RegionView, ScrollingTouchesTheCacheOnlyWhenItMoves)
{
    cKWMemoryPixelSurface frame;
    ASSERT_TRUE(frame.Create(300, 200, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    cVYRRegionTileCache& cache = view.GetTileCache();
    // Drawing first clears the dirty marks, so that the next check sees only what the scroll call
    // itself does.
    cache.DrawHook(frame);
    view.SetScrollOffset(0, 0);
    EXPECT_FALSE(cache.IsDirty(0, 0));
    // A scroll by 256 pixels moves the cache's origin on by one column. The last column then shows
    // a part of the region it did not hold before and has to be drawn.
    view.SetScrollOffset(256, 0);
    EXPECT_EQ(cache.GetOriginTileX(), 1);
    EXPECT_TRUE(cache.IsDirty(cache.GetColumns() - 1, 0));
    cache.DrawHook(frame);
    // The same offset again must not mark anything, or a view at rest would be redrawn without
    // end.
    view.SetScrollOffset(256, 0);
    EXPECT_FALSE(cache.IsDirty(cache.GetColumns() - 1, 0));
}

TEST_F(RegionView, HoverHighlightsTheTileUnderThePointer)
{
    cKWMemoryPixelSurface frame;
    ASSERT_TRUE(frame.Create(300, 200, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    // Region point (4, 4) is column 2 of the front picture and inside its silhouette. The hover is
    // set before drawing because the highlight is painted into the cache's tiles.
    view.Hover(4, 4);
    EXPECT_EQ(view.GetHoveredTile(), &front);
    view.GetTileCache().DrawHook(frame);
    EXPECT_EQ(frame.GetArea().GetPixel(0, 0), 0xFF0000FFu) << "the city behind, not highlighted";
    // The front picture's see-through column is softened toward its opaque neighbour: alpha 253
    // green over the blue behind.
    EXPECT_EQ(frame.GetArea().GetPixel(2, 2), 0xFF00FD02u);
    EXPECT_EQ(frame.GetArea().GetPixel(1, 3), 0xFF0000FFu);
    // Red rises from 0 to 255 x 255 / 256 = 254, and green is 255 already.
    EXPECT_EQ(frame.GetArea().GetPixel(4, 4), 0xFFFEFF00u) << "highlighted by 255/256 of yellow";
    EXPECT_EQ(frame.GetArea().GetPixel(10, 10), 0u) << "no background: black";
    view.Hover(100, 100);
    EXPECT_EQ(view.GetHoveredTile(), nullptr);
    view.Hover(0, 0);
    EXPECT_EQ(view.GetHoveredTile(), &behind);
    view.ClearHover();
    EXPECT_EQ(view.GetHoveredTile(), nullptr);
    view.RemoveAllTiles();
    EXPECT_EQ(view.HitTest(0, 0), nullptr);
    EXPECT_EQ(front.prepared + behind.prepared, 0) << "drawn anew when handed over again";
}

TEST_F(RegionView, DrawingOptionsRedrawEveryPicture)
{
    // Set by hand to stand for pictures already made. Each option below must bring the mark back
    // to 0, so it is set again before the next one.
    front.prepared = behind.prepared = 1;
    view.SetShowBorders(false);
    EXPECT_FALSE(view.GetShowBorders());
    EXPECT_EQ(front.prepared + behind.prepared, 0);
    front.prepared = 1;
    view.SetNameOptions(true, true);
    EXPECT_TRUE(view.GetNames() && view.GetNameWhenHovered());
    EXPECT_EQ(front.prepared, 0);
    front.prepared = 1;
    view.SetIconMode(2);
    EXPECT_EQ(view.GetIconMode(), 2);
    EXPECT_EQ(front.prepared, 0);
    front.prepared = 1;
    // The mark is still 1 from the line above and must survive these three calls, as balloons are
    // no part of the pictures.
    view.SetBalloonOptions(false, true);
    view.SetSpecialBalloon(false);
    view.SetBalloonLayout(7, 9);
    EXPECT_FALSE(view.GetBalloonsForAll());
    EXPECT_TRUE(view.GetBalloonsForEmpty());
    EXPECT_FALSE(view.GetSpecialBalloon());
    EXPECT_EQ(view.GetBalloonLayout(), 7u);
    EXPECT_EQ(view.GetBalloonWindowId(), 9u);
    EXPECT_EQ(front.prepared, 1) << "balloon options do not redraw";
}

TEST(RegionViewBalloons, ChoiceFollowsLayoutHoverAndTheTutorialCity)
{
    struct Case
    {
        const char* name;
        sVYRBalloonChoice choice;
        eVYRBalloonKind kind;
    };
    const auto choose = [](bool tutorialFlag, bool isTutorialCity, bool hovered, Uint32 layout,
                           bool forAll, bool forEmpty, bool hasCity, bool established)
    {
        // The values go in by position, five of them as neighbouring bool fields, so this order
        // must match the order of the structure's members.
        return sVYRBalloonChoice{tutorialFlag, isTutorialCity, hovered, layout,
                                 forAll,       forEmpty,       hasCity, established};
    };
    // The special balloon needs the flag, the tutorial city and no hover, and then ignores layout
    // 0 and a city not yet established. An ordinary balloon needs a layout other than 0, and
    // either the option for all or the pointer over the tile; after that a tile with a city must
    // be established, and one without needs the option for empty tiles.
    const Case cases[] = {
        {"founded city, for all", choose(true, false, false, 5, true, false, true, true), eVYRBalloonKind::Normal},
        {"layout 0", choose(true, false, false, 0, true, false, true, true), eVYRBalloonKind::None},
        {"layout 0, tutorial city", choose(true, true, false, 0, true, false, true, false), eVYRBalloonKind::Special},
        {"tutorial city hovered", choose(true, true, true, 0, true, false, true, true), eVYRBalloonKind::None},
        {"tutorial flag off", choose(false, true, false, 0, true, false, true, true), eVYRBalloonKind::None},
        {"hovered only", choose(true, false, false, 5, false, false, true, true), eVYRBalloonKind::None},
        {"hovered", choose(true, false, true, 5, false, false, true, true), eVYRBalloonKind::Normal},
        {"not established", choose(true, false, false, 5, true, false, true, false), eVYRBalloonKind::None},
        {"empty tile", choose(true, false, false, 5, true, false, false, false), eVYRBalloonKind::None},
        {"empty tile, for empty", choose(true, false, false, 5, true, true, false, false), eVYRBalloonKind::Normal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VYRChooseBalloon(c.choice), c.kind) << c.name;
}

TEST(RegionViewBalloons, FundsAuraAndBounce)
{
    const struct
    {
        Float64 funds;
        Uint32 child;
        Sint64 value;
    } funds[] = {
        {0.0, kVYRBalloonFundsChild, 0},
        {1234.9, kVYRBalloonFundsChild, 1234},
        {-0.5, kVYRBalloonDebtChild, 0},
        {-20.7, kVYRBalloonDebtChild, -20},
        {1e300, kVYRBalloonFundsChild, std::numeric_limits<Sint64>::max()},
        {-1e300, kVYRBalloonDebtChild, std::numeric_limits<Sint64>::min()},
        {std::nan(""), kVYRBalloonDebtChild, 0},
    };
    for (const auto& c : funds)
    {
        EXPECT_EQ(VYRBalloonFundsChild(c.funds), c.child) << c.funds;
        EXPECT_EQ(VYRBalloonFundsValue(c.funds), c.value) << c.funds;
    }
    // The byte holds a signed value from -100 to 100, mapped by (value + 100) / 200. -100 arrives
    // as 156 and must be read as signed to give 0. When the first argument is false, 100 gives the
    // middle as well.
    EXPECT_FLOAT_EQ(VYRBalloonGaugeValue(true, static_cast<Uint8>(-100)), 0.0f);
    EXPECT_FLOAT_EQ(VYRBalloonGaugeValue(true, 0), 0.5f);
    EXPECT_FLOAT_EQ(VYRBalloonGaugeValue(true, 100), 1.0f);
    EXPECT_FLOAT_EQ(VYRBalloonGaugeValue(false, 100), 0.5f);
    const struct
    {
        Uint32 now, start;
        Sint32 offset;
    } bounces[] = {
        {1000, 1000, 80}, {1375, 1000, 0}, {1125, 1000, 40}, {2500, 1000, 80},
        {0x100, 0xFFFFFF00u, 0}, // 512 ms after a wrapped start: 1 - |sin(2pi 512/1500)|
    };
    for (const auto& c : bounces)
    {
        // Unsigned subtraction wraps, so 0x100 - 0xFFFFFF00 is 0x200, or 512 ms. The result, about
        // 12.8, is cut to 12.
        const Sint32 expected =
            c.now == 0x100 ? static_cast<Sint32>(80.0 * (1.0 - std::abs(std::sin(2.0 * std::numbers::pi * 512.0 / 1500.0))))
                           : c.offset;
        EXPECT_EQ(VYRBalloonBounceOffset(c.now, c.start, 100, 20), expected) << c.now;
    }
}

// The bouncer takes the bouncing child when a generic window takes it as its handler, moves it
// down by the bounce offset before each draw (letting the window draw), and lets go of it when
// the window drops the handler.
TEST(RegionViewBalloons, TheBouncerMovesTheChildWhileItIsAttached)
{
    cKWRefPtr<KWWinGen> balloon(new KWWinGen(nullptr, nullptr));
    balloon->SetArea(0, 0, 150, 100);
    cKWRefPtr<KWWin> child(new KWWin(nullptr, nullptr));
    // The bouncer finds its child by this ID when it is attached, so the ID and AddChild must come
    // before SetMsgHandler.
    child->SetID(kVYRBalloonBouncingChild);
    child->SetArea(0, 0, 30, 20);
    balloon->AddChild(child.get());
    Uint32 now = 5000;
    cKWRefPtr<cVYRBalloonBouncer> bouncer(new cVYRBalloonBouncer());
    // The clock reads the local by reference, which lets the test move time. The bounce starts
    // from the value at attaching, 5000.
    bouncer->SetClock([&now] { return now; });
    cKWRefPtr<cIKWWinGen> generic;
    ASSERT_TRUE(balloon->QueryInterface(kKWWinGenIID, generic.AsPPVoid()));
    generic->SetMsgHandler(bouncer.get());
    EXPECT_EQ(bouncer->GetChild(), static_cast<cIKWWin*>(child.get()));
    for (const auto& [elapsed, top] : {std::pair{0u, 80}, {375u, 0}, {125u, 40}, {1500u, 80}})
    {
        now = 5000 + elapsed;
        EXPECT_FALSE(bouncer->HandleMsgFields(generic.get(), kKWWinGenMsgPreDraw, 0, 0, 0))
            << "the window still draws";
        EXPECT_EQ(child->GetTop(), top) << elapsed;
        EXPECT_EQ(child->GetLeft(), 0);
    }
    EXPECT_FALSE(bouncer->HandleMsgFields(generic.get(), 0x12345678, 0, 0, 0));
    generic->SetMsgHandler(nullptr);
    EXPECT_EQ(bouncer->GetChild(), nullptr);
    // 375 ms after the start the offset would be 0, so a top still at 80 shows that the child was
    // not moved.
    now = 5375;
    bouncer->HandleMsgFields(generic.get(), kKWWinGenMsgPreDraw, 0, 0, 0);
    EXPECT_EQ(child->GetTop(), 80) << "a detached bouncer moves nothing";
}

// The view's tile cache draws from the current renderer's first hook list at priority 1000,
// between hooks of lower and higher priority, from the view's Init to its Shutdown.
TEST(RegionViewHook, TheCacheIsAHookOfTheCurrentRendererWhileTheViewRuns)
{
    // Two more hooks around it; they outlive the renderer.
    cVYRRegionTileCache beforeHook;
    cVYRRegionTileCache afterHook;
    cIVYRRenderLayer* before = &beforeHook;
    cIVYRRenderLayer* after = &afterHook;
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    ASSERT_TRUE(render->Init());
    // The priorities lie one below and one above the cache's 1000, and the hooks are expected back
    // in the order of their priorities.
    render->AddRenderHook(before, kVYRRenderHookBeforeStatic, 999);
    render->AddRenderHook(after, kVYRRenderHookBeforeStatic, 1001);
    // Set before the view's Init, which hooks the cache to whichever renderer is current at that
    // moment.
    VYRSetCurrent3DRender(render.get());
    {
        cVYRRegionView view;
        view.AddRef();
        ASSERT_TRUE(view.Init(300, 200, 32, kRegionViewMaker));
        cIVYRRenderLayer* cache = &view.GetTileCache();
        EXPECT_EQ(render->GetRenderHooks(kVYRRenderHookBeforeStatic),
                  (std::vector<cIVYRRenderLayer*>{before, cache, after}));
        for (Uint32 phase :
             {kVYRRenderHookAfterStatic, kVYRRenderHookBeforeDynamic, kVYRRenderHookAfterDynamic})
            EXPECT_TRUE(render->GetRenderHooks(phase).empty()) << phase;
        void* layer = nullptr;
        EXPECT_TRUE(view.GetTileCache().QueryInterface(kVYRRenderLayerIID, &layer));
        // The result must be the address of the layer base, since the caller gets an untyped
        // pointer and will use it as exactly that interface.
        EXPECT_EQ(layer, static_cast<void*>(cache));
        // A successful QueryInterface adds a reference, and the plain pointer above does not give
        // it back by itself.
        view.GetTileCache().Release();
        view.Shutdown();
        EXPECT_FALSE(render->IsRenderHook(cache)) << "the renderer lets go before the view goes";
        // A second Init after a Shutdown has to hook the cache again. The view then leaves the
        // scope without a Shutdown call of its own.
        ASSERT_TRUE(view.Init(300, 200, 32, kRegionViewMaker));
        EXPECT_TRUE(render->IsRenderHook(cache));
    }
    EXPECT_EQ(render->GetRenderHooks(kVYRRenderHookBeforeStatic),
              (std::vector<cIVYRRenderLayer*>{before, after}))
        << "a view that goes shuts down first";
    // Cleared before the renderer goes, so that the global does not keep pointing at it.
    VYRSetCurrent3DRender(nullptr);
    render->Shutdown();
}

TEST(RegionViewIcons, ProjectionRoundsTiesToEven)
{
    const struct
    {
        Float32 x, y, z;
        Sint32 pictureX, pictureY;
    } cases[] = {
        {1024.0f, 0.0f, 0.0f, 91, 19},  // 90.51, 18.75
        {0.0f, 0.0f, 1024.0f, -37, 45}, // -37.49, 45.25
        {6726.0f, 0.0f, 0.0f, 594, 123},   // 594.5 exactly
        {20178.0f, 0.0f, 0.0f, 1784, 369}, // 1783.5 exactly
        {0.0f, 100.0f, 0.0f, 0, -8},
    };
    for (const auto& c : cases)
    {
        Sint32 x = 0, y = 0;
        VYRProjectToRegionPicture(c.x, c.y, c.z, x, y);
        EXPECT_EQ(x, c.pictureX) << c.x << "," << c.z;
        EXPECT_EQ(y, c.pictureY) << c.x << "," << c.z;
    }
}
