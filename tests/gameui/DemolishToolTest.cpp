/*
 * Drives the demolish tool with mouse and key events over a small test city and checks its
 * preview, cost, sounds, highlights and what a release removes. A press on the terrain begins a
 * drag, moves rebuild the area with its cost, and a release either pays and demolishes or refuses;
 * in both cases the area is then gone. Tests that loop over cases shut the tool down after each
 * one, because Start() puts a new tool into the same member. City and funds last for the whole
 * test, so what one case demolishes stays gone for the next.
 */
#include "city/cVYRDemolitionOccupantFilter.h"
#include "city/cIVYRPropManager.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYRSignpostOccupant.h"
#include "gameui/tools/cVYRDemolishOccupantFilter.h"
#include "gameui/tools/cVYRDemolishTool.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "render/renderer/cVYR3DRender.h"
#include "tests/city/OccupantFixture.h"
#include "tests/gameui/ToolCityFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

// The tool, with the sounds it plays kept.
class cHeardDemolishTool final : public cVYRDemolishTool
{
public:
    // Kept in the order they are asked for, so back() is the sound an action ended on.
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

class DemolishTool : public cToolCityTest
{
protected:
    // Makes the tool the view's current one before Init(). A tool from an earlier call must have
    // been shut down first, since its reference is replaced here without a Shutdown().
    cHeardDemolishTool& Start()
    {
        tool = new cHeardDemolishTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    void TearDown() override
    {
        // A test that ends its own tool leaves the member null, so there may be nothing to shut
        // down. The view's pointer is cleared before the last reference held here is dropped.
        if (tool)
            tool->Shutdown();
        view.current = nullptr;
        tool.Reset();
        cToolCityTest::TearDown();
    }
    // The set cells of the tool's area.
    int SetCells() const
    {
        // Without a preview the tool has no area, which counts as no cells.
        const cPXRectBitGrid* area = tool->GetArea();
        if (!area)
            return 0;
        int count = 0;
        const KWRect& r = area->GetRect();
        // The rectangle's right and bottom cells belong to it: {10, 10, 11, 11} covers 2 x 2 = 4
        // cells. The count can still be smaller than the rectangle, because cells inside it may be
        // unset.
        for (Sint32 x = r.left; x <= r.right; ++x)
            for (Sint32 z = r.top; z <= r.bottom; ++z)
                count += area->IsSet(x, z) ? 1 : 0;
        return count;
    }
    cKWRefPtr<cHeardDemolishTool> tool;
};

} // namespace

TEST_F(DemolishTool, TheFilterTakesWhatTheBulldozerMayPick)
{
    struct sCase
    {
        const char* what;
        Uint32 type;
        // A mask of network flags. Any value but 0 makes the case build a network piece, while 0
        // makes it a plain occupant of the given type.
        Uint32 networkTypes;
        bool held;
        // Level 3 is the underground view, where a road must be refused and a subway taken; the
        // cases at level 1 look at the surface.
        Uint32 viewLevel;
        bool taken;
    };
    constexpr Uint32 kRoad = 1u << 0;
    constexpr Uint32 kSubway = 1u << 7;
    const sCase cases[] = {
        {"flora", kVYROccupantTypeFlora, 0, false, 1, true},
        {"building", kVYROccupantTypeBuilding, 0, false, 1, true},
        {"held building", kVYROccupantTypeBuilding, 0, true, 1, false},
        {"power pole", kVYROccupantTypePowerPole, 0, false, 1, true},
        {"plain prop", kVYROccupantTypeProp, 0, false, 1, false},
        {"fire", kVYROccupantTypeFire, 0, false, 1, false},
        {"road", kVYROccupantTypeNetwork, kRoad, false, 1, true},
        {"road underground", kVYROccupantTypeNetwork, kRoad, false, 3, false},
        {"subway underground", kVYROccupantTypeNetwork, kSubway, false, 3, true},
        {"held subway", kVYROccupantTypeNetwork, kSubway, true, 3, false},
    };
    cKWRefPtr<cVYRDemolishOccupantFilter> filter(new cVYRDemolishOccupantFilter());
    for (const sCase& c : cases)
    {
        // One filter serves all the cases, so it has to follow the view's level as it changes. The
        // road is taken at level 1 and refused by the same filter at level 3.
        view.level = c.viewLevel;
        cKWRefPtr<cIVYROccupant> occupant;
        if (c.networkTypes)
        {
            cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
            const Float32 corners[4][3] = {{0, 0, 0}, {0, 0, 16}, {16, 0, 16}, {16, 0, 0}};
            EXPECT_TRUE(piece->InitWithCorners(corners));
            static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(c.networkTypes);
            // This reference keeps the piece alive after the local pointer goes out of scope at
            // the end of the block.
            occupant = piece->AsOccupant();
        }
        else
        {
            cKWRefPtr<cTestOccupant> plain(new cTestOccupant());
            plain->SetType(c.type);
            occupant = plain.get();
        }
        // Raising counter 2 is what marks an occupant as held, and the filter must refuse it even
        // when its type would be taken.
        if (c.held)
            occupant->IncrementCounter(2);
        EXPECT_EQ(filter->IsOccupantIncluded(occupant), c.taken) << c.what;
        // The demolition itself leaves the surface networks alone under the ground as well.
        if (c.networkTypes && !c.held)
        {
            // Held pieces are left out of this comparison, because the expected value speaks there
            // only for the tool's own filter.
            cKWRefPtr<cVYRDemolitionOccupantFilter> demolition(new cVYRDemolitionOccupantFilter());
            EXPECT_EQ(demolition->IsOccupantIncluded(occupant), c.taken) << c.what;
        }
    }
    // Of the props only signposts.
    cKWRefPtr<cIVYROccupant> signpost;
    cKWRefPtr<cIKWUnknown> made(cVYRSignpostOccupant::Create());
    ASSERT_TRUE(made->QueryInterface(kVYROccupantIID, signpost.AsPPVoid()));
    // The type is the same as that of the plain prop refused above, so the filter cannot decide by
    // the type alone.
    EXPECT_EQ(signpost->GetOccupantType(), kVYROccupantTypeProp);
    EXPECT_TRUE(filter->IsOccupantIncluded(signpost));
}

TEST_F(DemolishTool, ADragTakesWhatStandsThereAndPaysForIt)
{
    // Lots of 2 x 2 cells with a building each (a building costs 250, a plant 11).
    cIVYRLot* clicked = BuiltLot({10, 10, 11, 11}, kVYRLotStateOccupied);
    // Each lot is used by one case only, so a building demolished in one case is not missing in
    // another.
    BuiltLot({20, 10, 21, 11}, kVYRLotStateOccupied);
    BuiltLot({50, 10, 51, 11}, kVYRLotStateVacant);
    cIVYRLot* held = BuiltLot({60, 10, 61, 11}, kVYRLotStateOccupied);
    held->GetBuilding()->GetOccupant()->IncrementCounter(2);
    // A lot that is only planned is not taken whole by a click.
    cIVYRLot* planned = nullptr;
    // The call hands out a reference, which is given back at once; the case below needs only the
    // lot's place on the map.
    ASSERT_TRUE(developer->CreateLot(40, 20, 2, 2, 0, &planned));
    planned->Release();
    cIVYROccupant* plant = Plant(30, 10);

    struct sCase
    {
        const char* what;
        // Cells, not pixels: cToolView::At() turns each into the pointer position passed to the
        // tool.
        Sint32 fromX, fromZ, toX, toZ;
        KWRect area;
        int setCells;
        Sint64 cost;
        bool possible;
        Uint32 lastSound;
    };
    using T = cVYRDemolishTool;
    // In the cut lot case the drag covers (19, 11) and (20, 11), and the second cell brings in the
    // lot from (20, 10) to (21, 11). The rectangle spans 3 x 2 = 6 cells, but (19, 10) is neither
    // dragged over nor part of the lot, so 5 are set.
    const sCase cases[] = {
        {"a click on a lot takes it whole", 10, 10, 10, 10, {10, 10, 11, 11}, 4, 250, true,
         T::kSoundPress},
        {"a cut lot is taken whole", 19, 11, 20, 11, {19, 10, 21, 11}, 5, 250, true,
         T::kSoundAreaChanged},
        {"a lot inside adds nothing", 49, 9, 52, 12, {49, 9, 52, 12}, 16, 250, true,
         T::kSoundAreaChanged},
        {"a plant goes and is paid for", 29, 9, 31, 11, {29, 9, 31, 11}, 9, kFloraCost, true,
         T::kSoundAreaChanged},
        {"an empty cell costs nothing", 40, 10, 40, 10, {40, 10, 40, 10}, 1, 0, true,
         T::kSoundFree},
        {"a planned lot's cell is taken alone", 40, 20, 40, 20, {40, 20, 40, 20}, 1, 0, true,
         T::kSoundFree},
        {"a held building refuses", 60, 10, 60, 10, {60, 10, 61, 11}, 4, 0, false,
         T::kSoundRefused},
    };
    // The fill colours are gathered over all the cases and judged after the loop, where each set
    // must have come down to a single colour.
    std::set<Uint32> okColours;
    std::set<Uint32> refusedColours;
    for (const sCase& c : cases)
    {
        cHeardDemolishTool& t = Start();
        // Cleared for each case, so that the comparison after the release finds only the entries
        // this case caused.
        view.freezes.clear();
        // Read anew for each case, because the earlier cases have already paid out of the same
        // funds.
        const Sint64 funds = money.funds;
        // The press and the moves of a drag pass 0x10; a move with 0 is mere hovering, as the
        // highlight test shows.
        t.OnMouseDown(cToolView::At(c.fromX), cToolView::At(c.fromZ), 0x10);
        // Stops here if no drag began, because the steps that follow depend on it.
        ASSERT_TRUE(t.IsDragging()) << c.what;
        t.OnMouseMove(cToolView::At(c.toX), cToolView::At(c.toZ), 0x10);
        ASSERT_NE(t.GetArea(), nullptr) << c.what;
        const KWRect r = t.GetArea()->GetRect();
        EXPECT_EQ(r, c.area) << c.what;
        EXPECT_EQ(SetCells(), c.setCells) << c.what;
        EXPECT_EQ(t.GetCost(), c.cost) << c.what;
        EXPECT_EQ(t.IsPossible(), c.possible) << c.what;
        (c.possible ? okColours : refusedColours).insert(t.GetGridOverlay()->GetColour());
        // The cost is shown without a test of the funds.
        ASSERT_FALSE(view.labels.empty());
        EXPECT_EQ(view.labels.back().amount, static_cast<Uint32>(c.cost)) << c.what;
        EXPECT_EQ(view.labels.back().cost, 0u) << c.what;

        EXPECT_TRUE(t.OnMouseUp(cToolView::At(c.toX), cToolView::At(c.toZ), 0));
        EXPECT_FALSE(t.IsDragging());
        // The funds fall by exactly the previewed cost, and a refused release leaves them as they
        // were.
        EXPECT_EQ(money.funds, c.possible ? funds - c.cost : funds) << c.what;
        ASSERT_FALSE(t.heard.empty());
        EXPECT_EQ(std::count(t.heard.begin(), t.heard.end(), T::kSoundPress), 1) << c.what;
        // A paid click on one spot ends on the press sound and a paid drag on the sound of its
        // last change of area. A release that costs nothing or is refused adds a sound of its own.
        EXPECT_EQ(t.heard.back(), c.lastSound) << c.what;
        // Exactly one entry is expected: true when the demolition went through, false when it was
        // refused.
        EXPECT_EQ(view.freezes, std::vector<bool>{c.possible}) << c.what;
        EXPECT_EQ(t.GetArea(), nullptr) << c.what;
        tool->Shutdown();
        tool.Reset();
    }
    EXPECT_FALSE(Stands(plant));
    // One colour for what may go, another for what may not.
    EXPECT_EQ(okColours.size(), 1u);
    EXPECT_EQ(refusedColours.size(), 1u);
    EXPECT_NE(*okColours.begin(), *refusedColours.begin());
    // The first case clicked on this building's lot, and no highlight may be left on it after the
    // preview has ended.
    EXPECT_EQ(clicked->GetBuilding()->GetOccupant()->GetHighlight(), 0);
}

// The preview's outline and fill take the city renderer's colours for what may go and what may
// not, so that a data set's table changes them.
TEST_F(DemolishTool, ThePreviewTakesItsColoursFromTheRenderersTable)
{
    cIVYRLot* held = BuiltLot({60, 10, 61, 11}, kVYRLotStateOccupied);
    held->GetBuilding()->GetOccupant()->IncrementCounter(2);
    cKWRefPtr<cVYR3DRender> renderer(new cVYR3DRender());
    cVYRDrawContext& context = *renderer->GetDrawContext();
    // The four rows all differ, so a mix-up of outline and fill, or of allowed and refused, cannot
    // pass unseen.
    const Float32 table[4][4] = {{0.1f, 0.2f, 0.3f, 1.0f},
                                 {0.4f, 0.5f, 0.6f, 1.0f},
                                 {0.0f, 0.8f, 0.0f, 0.25f},
                                 {0.8f, 0.0f, 0.0f, 0.25f}};
    // Row i of the table goes into palette entry entries[i]. The outline is thus expected from
    // entry 5 where demolition may go ahead and from 6 where it may not, the fill from 9 and 10.
    const Uint32 entries[4] = {5, 6, 9, 10};
    for (int i = 0; i < 4; ++i)
        context.SetPaletteColour(entries[i], table[i]);
    // Set before any tool is started, so that the preview finds this renderer's palette.
    VYRSetCurrent3DRender(renderer.get());
    struct sCase
    {
        const char* what;
        Sint32 x;
        const Float32 (&outline)[4];
        const Float32 (&fill)[4];
    };
    const sCase cases[] = {{"an empty cell may go", 40, table[0], table[2]},
                           {"a held building may not", 60, table[1], table[3]}};
    for (const sCase& c : cases)
    {
        cHeardDemolishTool& t = Start();
        t.OnMouseDown(cToolView::At(c.x), cToolView::At(10), 0x10);
        t.OnMouseMove(cToolView::At(c.x), cToolView::At(10), 0x10);
        EXPECT_EQ(t.GetGridOverlay()->GetOutlineColour(), VYRPackOverlayColour(c.outline))
            << c.what;
        EXPECT_EQ(t.GetGridOverlay()->GetColour(), VYRPackOverlayColour(c.fill)) << c.what;
        // Neither release changes the city: the first cell is empty and the building at 60 is
        // held.
        t.OnMouseUp(cToolView::At(c.x), cToolView::At(10), 0);
        tool->Shutdown();
        tool.Reset();
    }
    // The renderer is a local of this test, so the global pointer to it is cleared before its
    // reference goes.
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(DemolishTool, AClickHighlightsTheLotsBuildingUntilThePreviewEnds)
{
    cIVYRLot* lot = BuiltLot({10, 10, 12, 11}, kVYRLotStateOccupied);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    // A highlight other than 0 is set beforehand, which shows that the tool puts back the earlier
    // value and does not merely clear its own.
    building->SetHighlight(2, false);
    cHeardDemolishTool& t = Start();
    // Hovering previews the click's target: the whole lot and its building.
    EXPECT_TRUE(t.OnMouseMove(cToolView::At(12), cToolView::At(11), 0));
    ASSERT_NE(t.GetArea(), nullptr);
    EXPECT_EQ(t.GetArea()->GetRect(), (KWRect{10, 10, 12, 11}));
    EXPECT_EQ(t.GetHighlighted(), building);
    EXPECT_EQ(building->GetHighlight(), cVYRDemolishTool::kTargetHighlight);
    EXPECT_TRUE(t.heard.empty()) << "hovering is silent";
    // A drag has no single target.
    t.OnMouseDown(cToolView::At(12), cToolView::At(11), 0x10);
    // The drag now runs from cell 12 to 14, so the building loses the tool's highlight and gets
    // its 2 back while the button is still down.
    t.OnMouseMove(cToolView::At(14), cToolView::At(11), 0x10);
    EXPECT_EQ(t.GetHighlighted(), nullptr);
    EXPECT_EQ(building->GetHighlight(), 2);
    // Back on the pressed cell the drag is a click again, and the single target returns.
    t.OnMouseMove(cToolView::At(12), cToolView::At(11), 0x10);
    EXPECT_EQ(building->GetHighlight(), cVYRDemolishTool::kTargetHighlight);
    // Leaving the view ends the preview even in the middle of a drag, and the building's own
    // highlight comes back.
    EXPECT_FALSE(t.OnMouseLeave());
    EXPECT_EQ(building->GetHighlight(), 2);
    EXPECT_EQ(view.freezes.back(), false);
}

TEST_F(DemolishTool, EscapeCancelsOnlyADrag)
{
    BuiltLot({10, 10, 11, 11}, kVYRLotStateOccupied);
    cHeardDemolishTool& t = Start();
    t.OnMouseMove(cToolView::At(10), cToolView::At(10), 0);
    EXPECT_FALSE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, 0)) << "no drag to cancel";
    t.OnMouseDown(cToolView::At(10), cToolView::At(10), 0x10);
    const size_t sounds = t.heard.size();
    // The key counts only for the view's current tool. The drag survives this attempt, since the
    // Escape further down still finds one to cancel.
    view.current = nullptr;
    EXPECT_FALSE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, 0)) << "not the current tool";
    view.current = tool.get();
    EXPECT_FALSE(t.OnKeyDown('A', 0));
    EXPECT_TRUE(t.OnKeyDown(cVYRViewInputControl::kKeyEscape, 0));
    EXPECT_FALSE(t.IsDragging());
    EXPECT_EQ(t.GetArea(), nullptr);
    EXPECT_EQ(t.heard.size(), sounds) << "a cancel is silent";
    EXPECT_EQ(view.freezes.back(), false);
    // The release of the cancelled drag demolishes nothing.
    const Sint64 funds = money.funds;
    // The button comes up after the cancel, so the release must find no drag and answer false.
    EXPECT_FALSE(t.OnMouseUp(cToolView::At(10), cToolView::At(10), 0));
    EXPECT_EQ(money.funds, funds);
    EXPECT_TRUE(t.IsInitialized()) << "the tool stays";
}

TEST_F(DemolishTool, APressOffTheTerrainStartsNothing)
{
    cHeardDemolishTool& t = Start();
    // The press is answered true and heard although no cell lies under it; only the drag is not
    // begun. The release then has nothing to finish and answers false.
    EXPECT_TRUE(t.OnMouseDown(-5, -5, 0x10));
    EXPECT_FALSE(t.IsDragging());
    EXPECT_EQ(t.heard, std::vector<Uint32>{cVYRDemolishTool::kSoundPress});
    EXPECT_TRUE(t.OnMouseMove(-5, -5, 0));
    EXPECT_EQ(t.GetArea(), nullptr);
    EXPECT_FALSE(t.OnMouseUp(-5, -5, 0));
    // The terrain overlay's flag is switched off while the tool is installed.
    EXPECT_FALSE(overlay.flag);
}

TEST_F(DemolishTool, ASignpostGoesAloneThroughTheProps)
{
    cKWRefPtr<cIVYRPropManager> props;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPropManagerCID, kVYRPropManagerIID,
                                                   props.AsPPVoid()));
    // The subsystem table is changed first and then cached again, both here and at the end, so
    // that the cached pointers match the table.
    testCity->subsystems[kVYRSubsystemPropManager] = props;
    CacheCitySubsystems();
    ASSERT_TRUE(props->Init());
    cKWRefPtr<cIKWUnknown> made(cVYRSignpostOccupant::Create());
    cKWRefPtr<cIVYROccupant> sign;
    ASSERT_TRUE(made->QueryInterface(kVYROccupantIID, sign.AsPPVoid()));
    // The middle of cell 15 on both axes: 15 * 16 + 8 = 248.
    sign->SetPosition(15 * 16.0f + 8, 0, 15 * 16.0f + 8);
    sign->Init();
    ASSERT_TRUE(props->InsertProp(sign));
    // A lot beside it stays.
    cIVYRLot* lot = BuiltLot({16, 15, 17, 16}, kVYRLotStateOccupied);
    // The view reports the sign as what lies under the pointer, so the press is aimed at the sign
    // itself and not only at the cell.
    view.pointed = sign;

    cHeardDemolishTool& t = Start();
    t.OnMouseDown(cToolView::At(15), cToolView::At(15), 0x10);
    // The sign's area holds the cells under its board, around the cell it stands on (and the
    // lot beside, which the board reaches over, whole).
    Float32 at[3] = {};
    sign->GetPosition(at);
    Sint32 cellX = -1, cellZ = -1;
    testCity->WorldToCell(at[0], at[2], cellX, cellZ);
    Sint32 cells[4] = {};
    // Filled as left, top, right and bottom, with the last two included, as the loops below use
    // them.
    sign->GetCellRect(cells);
    EXPECT_TRUE(cells[0] <= cellX && cellX <= cells[2] && cells[1] <= cellZ && cellZ <= cells[3]);
    // The press alone has built the area; no move came before this check.
    ASSERT_NE(t.GetArea(), nullptr);
    for (Sint32 x = cells[0]; x <= cells[2]; ++x)
        for (Sint32 z = cells[1]; z <= cells[3]; ++z)
            EXPECT_TRUE(t.GetArea()->IsSet(x, z)) << x << " " << z;
    // The lot lies on the other side, so this neighbour shows that the area does not simply spread
    // all round the sign.
    EXPECT_FALSE(t.GetArea()->IsSet(cells[0] - 1, cellZ));
    EXPECT_EQ(t.GetHighlighted(), sign.get());
    EXPECT_EQ(sign->GetHighlight(), cVYRDemolishTool::kTargetHighlight);
    EXPECT_TRUE(t.IsPossible());
    const Sint64 funds = money.funds;
    t.OnMouseUp(cToolView::At(15), cToolView::At(15), 0);
    EXPECT_FALSE(Stands(sign));
    // The lot's cells may be part of the area, yet its building must stand: with a single target
    // only that target is demolished.
    EXPECT_TRUE(Stands(lot->GetBuilding()->GetOccupant()));
    EXPECT_EQ(money.funds, funds);
    EXPECT_EQ(t.heard.back(), cVYRDemolishTool::kSoundFree) << "nothing to pay";

    // The tool is ended before the prop manager it worked with. The slot is then emptied and
    // cached again, so the base TearDown() does not meet a manager that is already shut down.
    view.pointed = nullptr;
    tool->Shutdown();
    tool.Reset();
    props->Shutdown();
    testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(DemolishTool, ALotIsTakenWholeOnlyWhenTheViewShowsItsBuilding)
{
    BuiltLot({10, 10, 11, 11}, kVYRLotStateOccupied);
    struct sCase
    {
        const char* what;
        Uint32 shownType;
        KWRect target;
        Sint64 cost;
    };
    // The demolition too leaves a building the view hides standing.
    const sCase cases[] = {
        {"buildings shown", kVYROccupantTypeBuilding, {10, 10, 11, 11}, 250},
        {"only flora shown", kVYROccupantTypeFlora, {11, 11, 11, 11}, 0},
    };
    for (const sCase& c : cases)
    {
        view.filter = new cVYROccupantTypeFilter(c.shownType);
        cHeardDemolishTool& t = Start();
        // Hovering with no button down demolishes nothing, so the second case finds the same
        // building. The pointer is on the lot's far corner: with buildings shown the area grows
        // back to (10, 10), with only flora shown it stays the one cell.
        t.OnMouseMove(cToolView::At(11), cToolView::At(11), 0);
        ASSERT_NE(t.GetArea(), nullptr) << c.what;
        EXPECT_EQ(t.GetArea()->GetRect(), c.target) << c.what;
        EXPECT_EQ(t.GetCost(), c.cost) << c.what;
        tool->Shutdown();
        tool.Reset();
    }
    view.filter.Reset();
}
