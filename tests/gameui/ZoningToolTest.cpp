#include "app/cIVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "gameui/tools/cVYRZoningTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/EffectsStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kLeft = cVYRViewInputControl::kFlagLeftButton;

// The tool, with the sounds it plays kept.
class cHeardZoningTool final : public cVYRZoningTool
{
public:
    using cVYRZoningTool::cVYRZoningTool;
    // Records instead of calling the base class. Id 0 means no sound and is dropped, so an empty
    // list proves that a kind is silent.
    void PlaySound(Uint32 id) override
    {
        if (id != 0)
            heard.push_back(id);
    }
    std::vector<Uint32> heard;
};

class ZoningTool : public cToolCityTest
{
protected:
    // Shuts the previous tool down before its reference is replaced, which lets one test run
    // several tools in turn. The Init check is an EXPECT because gtest's ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    cHeardZoningTool& Start(Uint32 kind)
    {
        if (tool)
            tool->Shutdown();
        tool = new cHeardZoningTool(kind);
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        // The view is given a plain pointer, so it is cleared before the last reference held here
        // goes, and all of this comes before the base fixture takes down the city.
        view.current = nullptr;
        tool.Reset();
        cToolCityTest::TearDown();
    }
    void Press(Sint32 x, Sint32 z, Uint32 flags = kLeft)
    {
        tool->OnMouseDown(cToolView::At(x), cToolView::At(z), flags);
    }
    // The left button counts as held unless the caller says otherwise; a move without that flag
    // ends a drag.
    void Move(Sint32 x, Sint32 z, Uint32 flags = kLeft)
    {
        tool->OnMouseMove(cToolView::At(x), cToolView::At(z), flags);
    }
    // The button is already up when a release arrives, hence no flags by default.
    void Release(Sint32 x, Sint32 z, Uint32 flags = 0)
    {
        tool->OnMouseUp(cToolView::At(x), cToolView::At(z), flags);
    }
    // An animation tick that says the milliseconds passed.
    void Tick(Float32 milliseconds)
    {
        cKWRefPtr<cKWMessage> tick(new cKWMessage(kVYRMessageAnimationTick));
        // Message data are 32-bit integers, so the float travels as its raw bits. 400.0f is sent
        // as 0x43c80000; a numeric conversion would send 400, which reads back as a tiny fraction.
        Uint32 bits = 0;
        std::memcpy(&bits, &milliseconds, sizeof(bits));
        tick->SetData(3, bits);
        EXPECT_TRUE(tool->GetMessageTarget()->DoMessage(tick));
    }
    // The cells of the zone in the rectangle.
    int ZonedCells(const KWRect& rect, Sint32 zone) const
    {
        // Both edges count: {10, 10, 12, 11} covers 3 x 2 = 6 cells.
        int count = 0;
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                count += manager->GetZoneType(x, z) == zone ? 1 : 0;
        return count;
    }
    // Outlives the lots that take it.
    cZoneDevConfiguration lotKind{0x77, 2, 2, {}};
    // Empty until Start is called. Press, Move, Release and Tick use it unchecked, so a test must
    // call Start first.
    cKWRefPtr<cHeardZoningTool> tool;
};

} // namespace

TEST_F(ZoningTool, CursorsAndSoundsFollowTheZoneKind)
{
    struct sCase
    {
        Uint32 kind;
        Uint32 cursor;
        bool sounds;
        // Kept apart from the flag because kind 0 has a release sound of its own. The silent kinds
        // expect 0 here as well.
        Uint32 release;
    };
    const sCase cases[] = {
        {0, 0x42e434f7, true, 0x8a5ec5b8},  {1, 0x62e4352b, true, 0x8a5c329d},
        {2, 0x016c4e26, true, 0x8a5c329d},  {7, 0x42e43517, true, 0x8a5c329d},
        {9, 0x22e43512, true, 0x8a5c329d},  {10, 0x02e43524, false, 0},
        {12, 0x62e43531, false, 0},         {13, 0x02e43524, false, 0},
        {14, 0x02e4351e, true, 0x8a5c329d}, {15, 0x02e43524, false, 0},
        {16, 0x02e43524, false, 0},
    };
    for (const sCase& c : cases)
    {
        // Neither Init nor a view is needed: the cursor, id and zone kind must be ready after
        // construction.
        cKWRefPtr<cVYRZoningTool> made(new cVYRZoningTool(c.kind));
        EXPECT_EQ(made->GetCursorID(), c.cursor) << c.kind;
        EXPECT_EQ(made->GetId(), kVYRZoningToolID);
        const Uint32 kind = made->GetZoneKind();
        EXPECT_EQ(cVYRZoningTool::PressSound(kind), c.sounds ? 0xca5c328bu : 0u) << c.kind;
        EXPECT_EQ(cVYRZoningTool::AcceptedSound(kind), c.sounds ? 0x0a5c32abu : 0u) << c.kind;
        EXPECT_EQ(cVYRZoningTool::RefusedSound(kind), c.sounds ? 0x495a6d86u : 0u) << c.kind;
        EXPECT_EQ(cVYRZoningTool::ReleaseSound(kind), c.release) << c.kind;
    }
}

TEST_F(ZoningTool, ADraggedRectangleIsZonedOnReleaseAndPaidFor)
{
    PutText(cVYRZoningTool::kTextGroup, 0xaa711a4e, "Too small");
    // Gives the de-zoning case four zoned cells to clear; the other cases start on unzoned ground.
    Zone({20, 10, 21, 11}, 4);
    struct sCase
    {
        const char* what;
        Uint32 kind;
        KWRect drag;
        bool accepted;
        Sint64 cost;
        // The zone expected in every dragged cell after the release, whether or not it was
        // accepted. A refused drag must leave its cell at 0.
        Sint32 zoneAfter;
        // Null where the drag is good and a cost label is expected in place of a tip.
        const char* tip;
        Uint32 lastSound;
    };
    const sCase cases[] = {
        {"low residential", 1, {10, 10, 12, 11}, true, 6 * kCellCost, 1, nullptr, 0x8a5c329d},
        {"de-zoning", 0, {20, 10, 21, 11}, true, 4 * kCellCost, 0, nullptr,
         0x8a5ec5b8},
        {"one cell is too small", 1, {30, 10, 30, 10}, false, 0, 0, "Too small", 0x495a6d86},
        {"the kind without sounds", 15, {40, 10, 41, 10}, true, 2 * kCellCost, 15, nullptr, 0},
    };
    for (const sCase& c : cases)
    {
        cHeardZoningTool& t = Start(c.kind);
        view.freezes.clear();
        view.labels.clear();
        // Read again for each case, since accepted cases before it have already been charged.
        const Sint64 funds = money.funds;
        Press(c.drag.left, c.drag.top);
        EXPECT_TRUE(t.IsDragging()) << c.what;
        // The press turns the overlay's flag off for the length of the drag.
        EXPECT_FALSE(overlay.flag) << c.what;
        Move(c.drag.right, c.drag.bottom);
        if (c.tip)
            EXPECT_EQ(view.tips[cVYRZoningTool::kToolTipId], c.tip) << c.what;
        else
        {
            ASSERT_FALSE(view.labels.empty()) << c.what;
            // The shown cost is checked against the funds.
            EXPECT_EQ(view.labels.back().amount, static_cast<Uint32>(c.cost)) << c.what;
            EXPECT_EQ(view.labels.back().cost, static_cast<Uint32>(c.cost)) << c.what;
        }
        Release(c.drag.right, c.drag.bottom);
        EXPECT_FALSE(t.IsDragging()) << c.what;
        EXPECT_TRUE(overlay.flag) << c.what << ": the release restores the overlay's flag";
        EXPECT_EQ(view.tips.count(cVYRZoningTool::kToolTipId), 0u) << c.what;
        const int cells = (c.drag.right - c.drag.left + 1) * (c.drag.bottom - c.drag.top + 1);
        EXPECT_EQ(ZonedCells(c.drag, c.zoneAfter), cells) << c.what;
        EXPECT_EQ(money.funds, c.accepted ? funds - c.cost : funds) << c.what;
        ASSERT_FALSE(view.freezes.empty());
        EXPECT_EQ(view.freezes.back(), c.accepted) << c.what;
        // Refused or not, a drag with sounds starts with the press sound and ends with the one for
        // its outcome. For the single cell that is the refusal sound, not the release sound.
        if (c.lastSound)
        {
            ASSERT_FALSE(t.heard.empty());
            EXPECT_EQ(t.heard.front(), cVYRZoningTool::PressSound(c.kind)) << c.what;
            EXPECT_EQ(t.heard.back(), c.lastSound) << c.what;
        }
        else
            EXPECT_TRUE(t.heard.empty()) << c.what;
    }
    // One stop for each of the four drags. The counter is not cleared between the cases, so a
    // second stop in any of them would show.
    EXPECT_EQ(view.keyScrollStops, 4);
}

TEST_F(ZoningTool, DezoningMarksTheCellsAndTheBuildingsItWouldTake)
{
    // Only the %d is to be filled in. The %s has no argument to go with it, so handing this text
    // to a printf-style call would read one that does not exist; %% must still come out as a
    // single percent sign.
    PutText(cVYRZoningTool::kTextGroup, cVYRZoningTool::kTouchedFormat, "%s takes %d lots%%");
    Zone({10, 10, 13, 11}, 1);
    // The lot covers the left half of the 4 x 2 zone, so a drag can shrink from the right and
    // still hold the whole building.
    cIVYRLot* lot = BuiltLot({10, 10, 11, 11}, kVYRLotStateOccupied);
    lot->SetLotConfiguration(&lotKind);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    cHeardZoningTool& t = Start(0);
    Press(10, 10);
    Move(13, 11);
    EXPECT_EQ(t.GetAffectedLotCount(), 1u);
    EXPECT_EQ(building->GetHighlight(), 5);
    // The data's other conversions stay text.
    EXPECT_EQ(view.tips[cVYRZoningTool::kToolTipId], "%s takes 1 lots%");
    // Every cell of the rectangle carries the zone overlay's decal.
    std::set<std::pair<Sint32, Sint32>> marked;
    for (const cToolCellOverlay::sDecal& decal : overlay.decals)
    {
        EXPECT_EQ(decal.instance, 0x5150u);
        EXPECT_EQ(decal.mode, 4u);
        EXPECT_EQ(decal.value, 0x60);
        marked.insert({decal.x, decal.z});
    }
    EXPECT_EQ(marked.size(), 8u);
    // The price holds the building's demolition.
    EXPECT_EQ(view.labels.back().amount, 8 * kCellCost + costs.buildingCost);
    // Too little money refuses de-zoning, and its cost still shows, unchecked.
    money.funds = 10;
    // Shrinks the drag to 3 x 2 = 6 cells. The building's lot is still inside, so its demolition
    // cost stays in the price.
    Move(12, 11);
    EXPECT_EQ(view.labels.back().amount, 6 * kCellCost + costs.buildingCost);
    EXPECT_EQ(view.labels.back().cost, 0u);
    EXPECT_EQ(overlay.refused.size(), 1u);
    EXPECT_EQ(overlay.refusedColour, 0u);
    // Ends the drag without a release: the building must lose its highlight and the lot count must
    // fall back to 0.
    t.Deactivate();
    EXPECT_EQ(building->GetHighlight(), 0);
    EXPECT_EQ(t.GetAffectedLotCount(), 0u);
}

TEST_F(ZoningTool, HoldingStillFloodsTheCellsAroundThePress)
{
    // A built lot in reach is no candidate.
    BuiltLot({12, 12, 12, 12}, kVYRLotStateOccupied);
    cHeardZoningTool& t = Start(1);
    Press(10, 10);
    // The wait is longer than 400 ms and over by 800 ms, so the second tick of 400 starts the
    // fill.
    Tick(400.0f);
    EXPECT_EQ(t.GetFillRegion(), nullptr) << "not yet";
    Tick(400.0f);
    ASSERT_NE(t.GetFillRegion(), nullptr);
    const KWRect fill = t.GetFillRegion()->GetRect();
    // The fill reaches at most 7 cells from the press on each side: 10 - 7 = 3 and 10 + 7 = 17.
    EXPECT_GE(fill.left, 3);
    EXPECT_GE(fill.top, 3);
    EXPECT_LE(fill.right, 17);
    EXPECT_LE(fill.bottom, 17);
    EXPECT_FALSE(t.GetFillRegion()->IsSet(12, 12));
    // Bigger than the largest rectangle the size check lets through.
    EXPECT_GT(fill.right - fill.left + 1, 12);
    // Moving off the press cell forgets the region, and coming back starts the wait again.
    Move(11, 10);
    EXPECT_EQ(t.GetFillRegion(), nullptr);
    Move(10, 10);
    EXPECT_EQ(t.GetHoverTime(), 0.0f);
    Tick(800.0f);
    ASSERT_NE(t.GetFillRegion(), nullptr);
    // A copy, so the cells can still be compared after the release, whatever the tool does with
    // its own region. The rectangle below refers to this copy.
    const cPXRectBitGrid region = *t.GetFillRegion();
    const KWRect& r = region.GetRect();
    int cells = 0;
    for (Sint32 x = r.left; x <= r.right; ++x)
        for (Sint32 z = r.top; z <= r.bottom; ++z)
            cells += region.IsSet(x, z) ? 1 : 0;
    const Sint64 funds = money.funds;
    Release(10, 10);
    // The region is zoned and paid for whole; the developer's streets then take their cells.
    int zoned = 0;
    // The scan goes one cell past the region on each side, to catch zoning that spills over its
    // edge.
    for (Sint32 x = r.left - 1; x <= r.right + 1; ++x)
        for (Sint32 z = r.top - 1; z <= r.bottom + 1; ++z)
            if (manager->GetZoneType(x, z) == 1)
            {
                EXPECT_TRUE(region.IsSet(x, z)) << x << "," << z;
                ++zoned;
            }
    // The number left zoned depends on where the streets go, so it is only checked to be above 0;
    // the charge below is exact because it counts the whole region.
    EXPECT_GT(zoned, 0);
    EXPECT_GT(developer->GetLotCount(), 1u);
    EXPECT_EQ(money.funds, funds - cells * kCellCost);
    EXPECT_EQ(manager->GetZoneType(12, 12), 0);
}

TEST_F(ZoningTool, TheFloodStaysInsideTheCityAndItsReach)
{
    struct sCase
    {
        Uint32 kind;
        Sint32 x, z;
        // The region's bounding rectangle. At 0,0 the reach of 7 is cut by the city's edge and
        // gives 0 to 7; at 63,63 it gives 56 to 63.
        KWRect expected;
    };
    // Kind 0 gathers zoned cells but airports, seaports and plopped buildings.
    PaintZone({40, 40, 49, 44}, 2);
    // This column cuts the block from top to bottom. Cells 45 to 48 are zoned and within 7 of 41,
    // yet they stay out: the flood must get there through neighbouring cells.
    PaintZone({44, 40, 44, 44}, 11);
    PaintZone({40, 43, 43, 44}, 15);
    PaintZone({40, 42, 40, 42}, 12);
    const sCase cases[] = {
        {1, 0, 0, {0, 0, 7, 7}},
        {1, 63, 63, {56, 56, 63, 63}},
        {1, 30, 30, {23, 23, 37, 37}},
        {0, 41, 41, {40, 40, 43, 42}},
    };
    for (const sCase& c : cases)
    {
        cHeardZoningTool& t = Start(c.kind);
        const auto region = t.FloodFill(c.x, c.z);
        ASSERT_NE(region, nullptr) << c.x;
        EXPECT_EQ(region->GetRect(), c.expected) << c.kind << " at " << c.x << "," << c.z;
    }
    cHeardZoningTool& dezone = Start(0);
    EXPECT_FALSE(dezone.FloodFill(44, 42)) << "an airport cell starts nothing";
    EXPECT_FALSE(dezone.FloodFill(40, 42));
    EXPECT_FALSE(dezone.FloodFill(70, 0)) << "outside the city";
    const auto zoned = dezone.FloodFill(41, 41);
    ASSERT_NE(zoned, nullptr);
    // Cell 40,42 lies inside the bounding rectangle, so only its bit shows that it was left out.
    EXPECT_FALSE(zoned->IsSet(40, 42));
    EXPECT_TRUE(zoned->IsSet(41, 42));
}

TEST_F(ZoningTool, ModifierKeysDuringADragReachTheDeveloper)
{
    cHeardZoningTool& t = Start(1);
    bool swap = true, streets = false, single = true;
    // No button is down: a plain hover move already passes its flags to the developer, unlike the
    // key press at the end of this test.
    t.OnMouseMove(cToolView::At(5), cToolView::At(5), cVYRViewInputControl::kFlagShift);
    developer->GetLayoutOptions(swap, streets, single);
    EXPECT_FALSE(streets) << "shift lays no streets";
    Press(10, 10, kLeft);
    Move(12, 12);
    developer->GetLayoutOptions(swap, streets, single);
    EXPECT_FALSE(swap);
    EXPECT_TRUE(streets);
    EXPECT_FALSE(single);
    // Evaluations are counted by their sounds, so this relies on a kind that has them.
    const size_t evaluations = t.heard.size();
    // False although the key had an effect: the tool acts on the change and still lets others see
    // the key. Both options change on one key code, so they follow the flags.
    EXPECT_FALSE(t.OnKeyDown(0x12, kLeft | cVYRViewInputControl::kFlagAlt |
                                       cVYRViewInputControl::kFlagControl));
    developer->GetLayoutOptions(swap, streets, single);
    EXPECT_TRUE(swap);
    EXPECT_TRUE(single);
    EXPECT_FALSE(t.OnKeyUp(0x12, kLeft));
    developer->GetLayoutOptions(swap, streets, single);
    EXPECT_FALSE(swap);
    EXPECT_EQ(t.heard.size(), evaluations + 2) << "each change re-evaluates";
    // Not while hovering.
    Release(12, 12);
    EXPECT_FALSE(t.OnKeyDown(0x12, cVYRViewInputControl::kFlagAlt));
    developer->GetLayoutOptions(swap, streets, single);
    EXPECT_FALSE(swap);
}

TEST_F(ZoningTool, EveryEndOfADragLeavesTheCityAndTheOverlayAsTheyWere)
{
    enum eEnd
    {
        kEscape,
        kEndInput,
        kShutdown,
        kMoveWithoutButton,
    };
    for (const eEnd end : {kEscape, kEndInput, kShutdown, kMoveWithoutButton})
    {
        cHeardZoningTool& t = Start(1);
        // Every round starts with the flag on, so that the press has to clear it and the end of
        // the drag has to bring it back.
        overlay.flag = true;
        Press(10, 10);
        Move(12, 11);
        ASSERT_FALSE(overlay.flag);
        const Sint64 funds = money.funds;
        switch (end)
        {
            case kEscape:
                // Escape is consumed while dragging, whereas the hovering tool at the end of this
                // test returns false for it.
                EXPECT_TRUE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, kLeft));
                break;
            case kEndInput:
                t.Deactivate();
                break;
            // Start or TearDown shuts this tool down once more later on, so Shutdown has to bear a
            // second call.
            case kShutdown:
                t.Shutdown();
                break;
            case kMoveWithoutButton:
                // A move without the left button flag means the release was missed; it cancels the
                // drag and does not zone.
                EXPECT_TRUE(t.OnMouseMove(cToolView::At(13), cToolView::At(11), 0));
                break;
        }
        EXPECT_FALSE(t.IsDragging()) << end;
        EXPECT_TRUE(overlay.flag) << end;
        EXPECT_TRUE(overlay.decals.empty()) << end;
        EXPECT_EQ(view.freezes.back(), false) << end;
        // The late release must do nothing, even on a tool that has been shut down.
        Release(12, 11);
        // Includes column 13, which the last kind of ending moves onto: 4 x 2 = 8 cells, all still
        // unzoned.
        EXPECT_EQ(ZonedCells({10, 10, 13, 11}, 0), 8) << end;
        EXPECT_EQ(money.funds, funds) << end;
    }
    // Escape while hovering is passed on.
    cHeardZoningTool& t = Start(1);
    EXPECT_FALSE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
}

TEST_F(ZoningTool, TheTileOutlineFollowsThePointerWhileNotDragging)
{
    cRecordingEffects effects;
    testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
    // The subsystem pointers are cached, so they are fetched again before Start makes a tool that
    // looks for the effects manager.
    CacheCitySubsystems();
    cHeardZoningTool& t = Start(1);
    ASSERT_EQ(effects.names, std::vector<std::string>{"local_tile_outline"});
    cBuzzardsEffect& outline = *effects.made.front();
    // Hovering: the outline sits on the centre of the cell under the pointer.
    t.OnMouseMove(cToolView::At(6) + 5, cToolView::At(9) - 7, 0);
    EXPECT_TRUE(outline.running);
    EXPECT_EQ(outline.transform.translation[0], 6 * 16.0f + 8.0f);
    EXPECT_EQ(outline.transform.translation[2], 9 * 16.0f + 8.0f);
    EXPECT_EQ(outline.transform.scale, 16.0f);
    EXPECT_EQ(outline.transform.kind, cVYRModelTransform::kTranslationSet |
                                          cVYRModelTransform::kScaleSet);
    // A drag hides it; the release shows it again.
    Press(6, 9);
    EXPECT_FALSE(outline.running);
    Move(8, 9);
    EXPECT_FALSE(outline.running);
    Release(8, 9);
    EXPECT_TRUE(outline.running);
    EXPECT_TRUE(t.OnMouseLeave());
    EXPECT_FALSE(outline.running);
    // Done here rather than in TearDown because the effects are local to this test and would be
    // gone by then. The city's pointer to them is cleared below for the same reason.
    tool->Shutdown();
    tool.Reset();
    EXPECT_EQ(outline.refs, 0u) << "the tool lets the effect go";
    testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
}
