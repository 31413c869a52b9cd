#include "app/VYRServiceCache.h"
#include "automata/cIVYRAutomaton.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cKWMessage.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryTexts.h"
#include "gameui/query/VYRQueryWindow.h"
#include "gameui/query/cVYRQueryPickFilter.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gameui/query/cVYRQueryWindowController.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/city/FakeApp.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/AirportDeveloperDefaults.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PollutionStandIn.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinText.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cKWVariant.h"

#include "audio/game/cVYRAudioCOMDirector.h"
#include "tests/ui/SoundSystemStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// The hover test stores its texts under these keys in kVYRQueryTextGroup. The tool has to look up
// the same keys, or the view gets no matching text.
constexpr Uint32 kPowerPoleTitle = 0x0a5bb9fd;
constexpr Uint32 kZoneTitle = 0x6a5bbca6;
constexpr Uint32 kResidentialLowText = 0x0a5bbdef;

// An occupant of a type, at the centre of a cell, that stands where the view points.
cKWRefPtr<cTestOccupant> QueryOccupant(Uint32 type, Sint32 cx, Sint32 cz)
{
    // The bounds keep a margin of 4 inside the 16-unit cell, so the occupant never touches a
    // neighbour. Cell 3 gives 52 to 60, around the centre at 56.
    cKWRefPtr<cTestOccupant> occupant(
        new cTestOccupant(cx * 16.0f + 4, cz * 16.0f + 4, cx * 16.0f + 12, cz * 16.0f + 12));
    occupant->SetType(type);
    occupant->SetPosition(cx * 16.0f + 8, 0, cz * 16.0f + 8);
    return occupant;
}

// Holds the tool under test and the props a test has inserted, so that both can be taken down
// while the city of the base fixture still stands. Tests that build their own tool leave the
// member null and do their own shutdown.
class QueryTool : public cToolCityTest
{
protected:
    // Makes a tool of the given mode the view's current one and initialises it. A second call
    // replaces the member without shutting the old tool down, so a test that starts several tools
    // calls Shutdown on each before the next Start.
    cVYRQueryTool& Start(Uint32 mode)
    {
        tool = new cVYRQueryTool(mode, 50);
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // The order matters: the tool shuts down first because that undoes the highlight on its pick,
    // which needs the building alive. The view then drops its pointers, the tool is released, and
    // the props leave the occupant manager before the base fixture takes the city down.
    void TearDown() override
    {
        // The member is null when a test used its own tool or reset this one. Where a test has
        // already shut the tool down, this is a second Shutdown, which the tool has to accept.
        if (tool)
            tool->Shutdown();
        view.current = nullptr;
        view.pointed = nullptr;
        tool.Reset();
        // Covers the props made by MarkedProp. Occupants made by QueryOccupant alone are never
        // inserted; the view just points at them.
        for (const cKWRefPtr<cTestOccupant>& part : parts)
            occupants->RemoveOccupant(part, false, 0);
        parts.clear();
        cToolCityTest::TearDown();
    }
    // A prop on the cell marked as standing for its lot.
    cIVYROccupant* MarkedProp(Sint32 cx, Sint32 cz)
    {
        cKWRefPtr<cTestOccupant> prop = QueryOccupant(kVYROccupantTypeProp, cx, cz);
        SetPropertyBool(prop->GetPropertyHolder(), kVYRPropertyStandsForLot, true);
        // Hovering takes only props with a name.
        SetPropertyUint32(prop->GetPropertyHolder(), kVYRPropertyNameKey, 1);
        EXPECT_TRUE(occupants->InsertOccupant(prop, 0));
        parts.push_back(prop);
        // The caller gets a plain pointer; the reference kept in parts holds the prop until
        // TearDown.
        return prop.get();
    }
    // The hover message as the message server delivers it to the registered tool.
    void Hover()
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageQueryHoverTimer);
        // Callers read the view's texts right after this, so they rely on the message being
        // handled before Send returns. Going through the server also proves that Init registered
        // the tool for the hover message.
        messages->Send(message.get());
    }
    cKWRefPtr<cVYRQueryTool> tool;
    // Only inserted props belong here, since TearDown removes each entry from the occupant
    // manager.
    std::vector<cKWRefPtr<cTestOccupant>> parts;
};

} // namespace

// The mode alone chooses the control and cursor ids. Each round also walks a tool through its
// life: a Shutdown before Init succeeds, Init creates the hidden hover tip, and the last Shutdown
// releases it.
TEST_F(QueryTool, TakesItsIdsByModeAndNeverStacks)
{
    struct sCase
    {
        Uint32 mode;
        Uint32 id;
        Uint32 cursor;
    };
    for (const sCase& c : {sCase{0, kVYRQueryControlID, kVYRQueryCursorID},
                           sCase{1, kVYRTrafficQueryControlID, kVYRTrafficQueryCursorID}})
    {
        cKWRefPtr<cVYRQueryTool> t(new cVYRQueryTool(c.mode, 50));
        EXPECT_TRUE(t->Shutdown()) << "never initialised";
        EXPECT_TRUE(t->Init());
        EXPECT_EQ(t->GetId(), c.id);
        EXPECT_EQ(t->GetCursorID(), c.cursor);
        EXPECT_FALSE(t->IsStackable());
        EXPECT_FALSE(t->OnKeyDown(0x1b, 0)) << "the tool takes no keys";
        EXPECT_EQ(t->GetRouteKindFilter(), 3u);
        // Until the first mouse move the world position is a marker for no position, so callers
        // test it with IsNoPosition before using the coordinates.
        EXPECT_TRUE(cVYRQueryTool::IsNoPosition(t->GetLastWorldPosition()));
        ASSERT_NE(t->GetHoverTip(), nullptr);
        // The gap is given as offsets from the anchor, so left is negative and bottom positive.
        // The tip thus stays 40 away from the cursor on those sides.
        EXPECT_EQ(t->GetHoverTip()->GetAnchorGap().left, -40);
        EXPECT_EQ(t->GetHoverTip()->GetAnchorGap().bottom, 40);
        EXPECT_FALSE(t->GetHoverTip()->IsVisible());
        EXPECT_TRUE(t->Shutdown());
        // After Shutdown there is no tip at all, so code that runs late has to check for null
        // before it touches the tip.
        EXPECT_EQ(t->GetHoverTip(), nullptr);
    }
}

// Runs every kind of occupant through all five filters, so a change to one filter that leaks into
// another shows at once. The label and the filter's index are printed on failure.
TEST_F(QueryTool, ThePickFiltersTakeTheirOccupantTypes)
{
    using F = cVYRQueryPickFilter;
    struct sCase
    {
        const char* what;
        Uint32 type;
        bool named;
        bool excluded;
        Uint32 group;
        // One expected answer per filter, in the order of the filters array below. Both lists and
        // the taken array must change together, because they are matched by index.
        bool query, traffic, click, automaton, groupProp;
    };
    // Buildings and poles are taken without a name, while trees and props need the name key before
    // the query and click filters accept them. The exclusion property stops only the click filter:
    // an excluded building is still hovered by both queries. Vehicles and pedestrians belong to
    // the automaton filter alone, and a prop of group 0x5003 goes to the group filter without any
    // name.
    const sCase cases[] = {
        {"building", kVYROccupantTypeBuilding, false, false, 0, true, true, true, false, false},
        {"excluded building", kVYROccupantTypeBuilding, false, true, 0, true, true, false, false,
         false},
        {"power pole", kVYROccupantTypePowerPole, false, false, 0, true, false, true, false, false},
        {"landfill", kVYROccupantTypeLandfill, false, false, 0, true, false, true, false, false},
        {"tree without a name", kVYROccupantTypeFlora, false, false, 0, false, false, false,
         false, false},
        {"named tree", kVYROccupantTypeFlora, true, false, 0, true, false, true, false, false},
        {"named prop", kVYROccupantTypeProp, true, false, 0, true, false, true, false, false},
        {"group prop", kVYROccupantTypeProp, false, false, 0x5003, false, false, false, false,
         true},
        {"other prop", kVYROccupantTypeProp, false, false, 0x5004, false, false, false, false,
         false},
        {"car", kVYROccupantTypeVehicle, false, false, 0, false, false, false, true, false},
        {"walker", kVYROccupantTypePedestrian, false, false, 0, false, false, false, true, false},
        {"fire", kVYROccupantTypeFire, false, false, 0, false, false, false, false, false},
    };
    const cKWRefPtr<F> filters[] = {new F(F::kQuery), new F(F::kTraffic), new F(F::kClick),
                                    new F(F::kAutomaton), new F(F::kGroupProp)};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant = QueryOccupant(c.type, 1, 1);
        // The properties and the group are set only where the case asks for them, because an
        // absent property is itself one of the conditions under test.
        if (c.named)
            SetPropertyUint32(occupant->GetPropertyHolder(), kVYRPropertyNameKey, 1);
        if (c.excluded)
            SetPropertyBool(occupant->GetPropertyHolder(), kVYRPropertyQueryExcluded, true);
        if (c.group)
            occupant->AddToGroup(c.group);
        const bool taken[] = {c.query, c.traffic, c.click, c.automaton, c.groupProp};
        for (size_t i = 0; i < std::size(filters); ++i)
            EXPECT_EQ(filters[i]->IsOccupantIncluded(occupant), taken[i]) << c.what << " " << i;
    }
    // Networks: the traffic query takes every type but pipes and power lines.
    for (const auto& [types, taken] :
         {std::pair{1u << 0, true}, {1u << 4, false}, {1u << 5, false}, {1u << 12, true}})
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        // The four corners outline one flat cell of 16 by 16 units, which is enough for the piece
        // to initialise.
        const Float32 corners[4][3] = {{0, 0, 0}, {0, 0, 16}, {16, 0, 16}, {16, 0, 0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        // The network types form a bit set, one bit for each type, so the cases pass shifted bits.
        // Bits 4 and 5 are the two that the traffic filter at index 1 refuses; the plain query
        // filter at index 0 takes all four.
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(types);
        EXPECT_EQ(filters[1]->IsOccupantIncluded(piece->AsOccupant()), taken) << types;
        EXPECT_TRUE(filters[0]->IsOccupantIncluded(piece->AsOccupant())) << types;
    }
}

TEST_F(QueryTool, HoveringHighlightsTheBuildingWithTheMarkedPartsOfItsLot)
{
    // Lot rectangles are in cells and include their last row and column, so this lot covers cells
    // 10 to 12 by 10 to 11 and the prop at 11, 11 stands on it.
    cIVYRLot* lot = BuiltLot({10, 10, 12, 11}, kVYRLotStateOccupied);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    // A highlight of 3 before the hover lets the test tell restoring the old value from merely
    // resetting it to 0.
    building->SetHighlight(3, false);
    cIVYROccupant* marked = MarkedProp(11, 11);
    cIVYROccupant* elsewhere = MarkedProp(20, 20);
    cVYRQueryTool& t = Start(0);

    // A marked prop stands for its lot's building.
    view.pointed = marked;
    view.tips[kVYRQueryOverlayTextID] = "old";
    // The view points at the prop, yet the tool picks the building, because the marked prop leads
    // to its lot and the lot to its building. Both then carry the hover highlight.
    EXPECT_TRUE(t.OnMouseMove(cToolView::At(11), cToolView::At(11), 0));
    EXPECT_EQ(t.GetPicked(), building);
    EXPECT_TRUE(t.HasTarget());
    EXPECT_EQ(building->GetHighlight(), cVYRQueryTool::kHoverHighlight);
    EXPECT_EQ(marked->GetHighlight(), cVYRQueryTool::kHoverHighlight);
    EXPECT_EQ(elsewhere->GetHighlight(), 0) << "on no lot of the building";
    // The tool keeps the building's earlier highlight while it hovers, and gives it back when the
    // pick changes.
    EXPECT_EQ(t.GetSavedHighlight(), 3);
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 0u) << "a new pick drops the old text";

    // Moving within the building changes nothing.
    view.tips[kVYRQueryOverlayTextID] = "kept";
    // The view now points at the building itself instead of the prop. Both resolve to the same
    // pick, so the tool must not treat this as a new target: the text stays and the saved 3 is not
    // overwritten by the hover highlight.
    view.pointed = building;
    t.OnMouseMove(cToolView::At(12), cToolView::At(10), 0);
    EXPECT_EQ(t.GetPicked(), building);
    EXPECT_EQ(view.tips[kVYRQueryOverlayTextID], "kept");

    // Off the building onto bare land: the old highlights come back.
    view.pointed = nullptr;
    t.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    EXPECT_EQ(t.GetPicked(), nullptr);
    EXPECT_EQ(building->GetHighlight(), 3);
    EXPECT_EQ(marked->GetHighlight(), 0);
    EXPECT_TRUE(t.HasTarget()) << "mode 0 has a target over any ground";
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 0u);

    // Leaving the view drops the pick too.
    view.pointed = building;
    t.OnMouseMove(cToolView::At(11), cToolView::At(11), 0);
    // Leaving differs from moving to bare ground: the pick and highlight go in both cases, but
    // after leaving there is no target either, even in mode 0.
    EXPECT_TRUE(t.OnMouseLeave());
    EXPECT_EQ(t.GetPicked(), nullptr);
    EXPECT_EQ(building->GetHighlight(), 3);
    EXPECT_FALSE(t.HasTarget());
}

// The view points at no occupant here, so every pick has to come from the ground cell under the
// cursor.
TEST_F(QueryTool, TheGroundReachesBuildingsByMode)
{
    cIVYRLot* lot = BuiltLot({4, 4, 5, 5}, kVYRLotStateOccupied);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    {
        cVYRQueryTool& t = Start(0);
        t.OnMouseMove(cToolView::At(4), cToolView::At(4), 0);
        EXPECT_EQ(t.GetPicked(), nullptr) << "not in the ground group";
        // In mode 0 the ground leads to a building only if the building is in this group. The same
        // lot gave no pick just before.
        building->AddToGroup(cVYRQueryTool::kGroundBuildingGroup);
        // The move goes to another cell of the same lot, because a move to the same point may be
        // taken as no move and would leave the old result standing.
        t.OnMouseMove(cToolView::At(5), cToolView::At(5), 0);
        EXPECT_EQ(t.GetPicked(), building);
        // Shut down while the building is still picked, which is the case in which the highlight
        // has to be undone by Shutdown and not by a later move.
        t.Shutdown();
        EXPECT_EQ(building->GetHighlight(), 0) << "shut down with its highlight undone";
    }
    cVYRQueryTool& traffic = Start(1);
    traffic.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    EXPECT_FALSE(traffic.HasTarget()) << "the traffic query has no target on bare land";
    // The building is still in the ground group from the first half, so this shows that the
    // traffic query picks it from the ground, not that the group is needless there.
    traffic.OnMouseMove(cToolView::At(4), cToolView::At(5), 0);
    EXPECT_EQ(traffic.GetPicked(), building);
    EXPECT_TRUE(traffic.HasTarget());
}

TEST_F(QueryTool, ASmallMoveOverBareLandRemovesTheText)
{
    cVYRQueryTool& t = Start(0);
    // With nothing picked before and after, the pick cannot tell the tool that the cursor moved.
    // It has to compare positions: one unit along x removes the text, while a repeated 100, 100
    // keeps it.
    t.OnMouseMove(100, 100, 0);
    view.tips[kVYRQueryOverlayTextID] = "kept";
    t.OnMouseMove(100, 100, 0);
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 1u) << "the same point";
    t.OnMouseMove(101, 100, 0);
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 0u);
    // The test view maps mouse coordinates to world coordinates one to one, so a mouse x of 101 is
    // a world x of 101.
    EXPECT_EQ(t.GetLastWorldPosition()[0], 101.0f);
}

TEST_F(QueryTool, AClickSuppressesHoverTextsUntilTheRelease)
{
    cKWRefPtr<cTestOccupant> car = QueryOccupant(kVYROccupantTypeVehicle, 1, 1);
    // The vehicle is also set to answer for the automaton interface, so a shift-click can meet it
    // as an automaton and not just as an occupant of that type.
    car->answers.insert(kVYRAutomatonIID);
    struct sCase
    {
        Uint32 mode;
        cIVYROccupant* pointed;
        Uint32 flags;
        bool suppressed;
    };
    // In mode 0 both shift and the car are needed: shift over bare ground and a plain click on the
    // car each leave hover texts on. In mode 1 a click suppresses them with or without an
    // occupant.
    const sCase cases[] = {
        {0, nullptr, 0, false},
        {0, nullptr, cVYRViewInputControl::kFlagShift, false},
        {0, car.get(), cVYRViewInputControl::kFlagShift, true},
        {0, car.get(), 0, false},
        {1, nullptr, 0, true},
        {1, car.get(), cVYRViewInputControl::kFlagShift, true},
    };
    for (const sCase& c : cases)
    {
        // A new tool for each case, so that a suppression left by one click cannot carry over into
        // the next.
        cVYRQueryTool& t = Start(c.mode);
        view.pointed = c.pointed;
        EXPECT_TRUE(t.OnMouseDown(10, 10, c.flags));
        EXPECT_EQ(t.IsHoverSuppressed(), c.suppressed) << c.mode << " " << c.flags;
        // Moves still pick while the button is held, without restarting the hover timer.
        t.OnMouseMove(20, 20, cVYRViewInputControl::kFlagLeftButton);
        EXPECT_TRUE(t.OnMouseUp(10, 10, 0)) << "a release is always taken";
        // The release lifts the suppression whether or not the click had set it, so no state may
        // survive a press and release.
        EXPECT_FALSE(t.IsHoverSuppressed());
        t.Shutdown();
    }
}

TEST_F(QueryTool, TheHoverTextByWhatIsPicked)
{
    PutText(kVYRQueryTextGroup, kPowerPoleTitle, "Power pole");
    PutText(kVYRQueryTextGroup, kZoneTitle, "Zone");
    PutText(kVYRQueryTextGroup, kResidentialLowText, "Low-density homes");
    // The zone covers cells 20 to 21 each way with zone type 1, the one whose text the test
    // expects later. The water cell lies at 30, 30, well outside it.
    Zone({20, 20, 21, 21}, 1);
    terrain.water.insert({30, 30});
    cVYRQueryTool& t = Start(0);

    // A power pole has no icon: its title goes to the view's text list.
    cKWRefPtr<cTestOccupant> pole = QueryOccupant(kVYROccupantTypePowerPole, 2, 2);
    view.pointed = pole.get();
    t.OnMouseMove(cToolView::At(2), cToolView::At(2), 0);
    Hover();
    EXPECT_EQ(view.tips[kVYRQueryOverlayTextID], "") << "the pole has a title, no body";
    // Reading the text with [] gives an empty string even when no entry was there, so the counter
    // is what proves that a text was sent. It runs through the whole test: 1 after the pole, still
    // 1 after the balloon, 3 after the zone and the water, 4 at the end.
    EXPECT_EQ(view.tipsSent, 1);
    EXPECT_FALSE(t.GetHoverTip()->IsVisible());

    // A building with a family icon opens the balloon instead, here with its lot's note.
    PutText(kVYRQueryTextGroup, 0x0a5fbdf2, "Vacant");
    cKWRefPtr<cVYRGrowthDeveloper> developer(new cVYRGrowthDeveloper());
    // The vacancy note needs a developer for the lot. The building type's record gives it a
    // purpose, and the developer table holds the developer that this purpose leads to; without
    // either the balloon would have no note.
    costs.records[1].purpose = 1;
    costs.developers[0] = developer.get();
    cIVYROccupant* house = BuiltLot({3, 3, 3, 3}, kVYRLotStateVacant)->GetBuilding()->GetOccupant();
    // The group list makes the balloon possible: group 0x1001 leads to an icon, and with an icon
    // the balloon opens instead of a line in the view's text list.
    SetPropertyUint32Array(house->GetPropertyHolder(), kVYROccupantGroupsProperty, {0x1001});
    view.pointed = house;
    t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0);
    // A leftover text shows that opening the balloon removes the view's line, so the two never
    // stand side by side.
    view.tips[kVYRQueryOverlayTextID] = "old";
    Hover();
    EXPECT_TRUE(t.GetHoverTip()->IsVisible());
    EXPECT_STREQ(t.GetHoverTip()->GetText().ToChar(), "Vacant");
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 0u);
    EXPECT_EQ(view.tipsSent, 1);
    costs.developers.clear();

    // Zoned land tells its zone; water tells nothing.
    view.pointed = nullptr;
    t.OnMouseMove(cToolView::At(20), cToolView::At(21), 0);
    Hover();
    EXPECT_EQ(view.tips[kVYRQueryOverlayTextID], "Low-density homes");
    // The zone's text is cleared so that the empty text checked below must come from the water
    // cell.
    view.tips.clear();
    t.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    Hover();
    // Water sends a text too, though an empty one: the count rises from 2 to 3.
    EXPECT_EQ(view.tipsSent, 3);
    EXPECT_EQ(view.tips[kVYRQueryOverlayTextID], "") << "an empty text";

    // The city going down stops hover texts.
    cKWRefPtr<cKWMessage> down = KWCreateMessage(kVYRMessagePreCityShutdown);
    messages->Send(down.get());
    // The shutdown message disarms the hover, so a timer message still on its way would no longer
    // produce a text.
    EXPECT_FALSE(t.IsHoverArmed());
    t.OnMouseMove(cToolView::At(20), cToolView::At(20), 1);
    cKWRefPtr<cKWMessage> hover = KWCreateMessage(kVYRMessageQueryHoverTimer);
    // Handed straight to the tool and not through the server, so the result does not depend on
    // whether the tool is still registered after the shutdown message.
    t.DoControlMessage(hover.get());
    EXPECT_EQ(view.tipsSent, 4) << "a later move arms it again";
}

TEST_F(QueryTool, TheGroundProbeNamesTheTerrainAndItsCell)
{
    // With the view's ground probe on, the hover text is the terrain point itself. The probe is
    // set before the tool starts, and the tool must then ask for world position updates.
    view.groundProbe = true;
    cVYRQueryTool& t = Start(1);
    EXPECT_TRUE(t.GetUpdateWorldPosition());
    t.OnMouseMove(40, 170, 0);
    Hover();
    // A cell is the coordinate divided by 16 and cut down: 40 / 16 = 2.5 gives cell 2, and 170 /
    // 16 = 10.6 gives cell 10.
    EXPECT_EQ(view.tips[kVYRQueryOverlayTextID], "x=40.0 y=0.0 z=170.0\ncell x=2 cell z=10");
}

TEST_F(QueryTool, TheTipFollowsTheCursorOnceShown)
{
    // The lot reaches from cell 1 to cell 6, about 16 to 112 units, so the cursor can go from 20,
    // 20 to 70, 80 and stay over one building.
    cIVYRLot* lot = BuiltLot({1, 1, 6, 6}, kVYRLotStateOccupied);
    view.pointed = lot->GetBuilding()->GetOccupant();
    cVYRQueryTool& t = Start(0);
    t.OnMouseMove(20, 20, 0);
    cPXString title("Title");
    cPXString none;
    // A title alone is enough to open the tip; the empty body does not keep it shut.
    t.ShowHoverTip(title, none);
    ASSERT_NE(t.GetHoverTip(), nullptr);
    EXPECT_TRUE(t.GetHoverTip()->IsVisible());
    EXPECT_STREQ(t.GetHoverTip()->GetTitle().ToChar(), "Title");
    t.OnMouseMove(70, 80, 0);
    EXPECT_TRUE(t.GetHoverTip()->IsVisible()) << "still over the same building";
    // The anchor is the cursor position itself. The distance between tip and cursor comes from the
    // anchor gap, not from this point.
    EXPECT_EQ(t.GetHoverTip()->GetAnchor().x, 70);
    EXPECT_EQ(t.GetHoverTip()->GetAnchor().y, 80);
    view.tips[kVYRQueryOverlayTextID] = "x";
    // With neither title nor body the call closes the tip and also removes the view's text line,
    // so nothing of the last hover remains.
    t.ShowHoverTip(none, none);
    EXPECT_FALSE(t.GetHoverTip()->IsVisible());
    EXPECT_EQ(view.tips.count(kVYRQueryOverlayTextID), 0u);
}

TEST(LotEvaluators, RateAContributionAgainstTheThresholds)
{
    // The level is 2 for good, 1 for medium and 0 for bad. The priority is 0 inside the
    // thresholds; past the upper one it is half the value, as in 25 / 2 = 12, and past the lower
    // one it is the value without its sign, as in -7 giving 7.
    struct sCase
    {
        Float64 curve;
        bool lowIsGood;
        Uint32 level;
        Sint32 priority;
    };
    // School (high is good) and crime (low is good) against the defaults -4 and 20.
    const sCase cases[] = {
        {25.0, false, 2, 12},
        {-7.6, false, 0, 7},
        {19.9, false, 1, 0},
        {-4.9, true, 1, 0},
        {-10.0, true, 2, 10},
        {21.0, true, 0, 10},
        // Tuning and plug-ins give curves far out of range, or no number.
        {1e30, false, 2, std::numeric_limits<Sint32>::max() / 2},
        {-1e30, false, 0, std::numeric_limits<Sint32>::max()},
        {std::nan(""), true, 1, 0},
    };
    // The largest cases trace the overflow rules. 1e30 saturates to the largest Sint32 and is then
    // halved. -1e30 saturates to the smallest, whose negation does not fit, so the priority is the
    // largest Sint32. Not-a-number becomes 0, which lies between the thresholds and so rates
    // medium.
    for (const sCase& c : cases)
    {
        // A start value that no case expects shows that the priority is written every time, also
        // when it is 0.
        Sint32 priority = -1;
        // The value is cut toward zero before it is compared. -4.9 becomes -4, which is not below
        // -4, so crime rates medium; rounding down to -5 would have made it good.
        EXPECT_EQ(VYRRateContribution(VYRTruncateSaturating(c.curve), -4, 20, c.lowIsGood,
                                      priority),
                  c.level)
            << c.curve;
        EXPECT_EQ(priority, c.priority) << c.curve;
    }
}

// The direction of the curve tells whether low or high is good. A falling curve makes low values
// good, so -4.5 rates 2 there and 0 on a rising curve. A curve of one point counts as not falling,
// so its 30 rates 2 and its -6 rates 0.
TEST(LotEvaluators, TrafficFollowsTheSlopeOfItsCurve)
{
    struct sCase
    {
        std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
        Uint32 level;
        Sint32 priority;
    };
    // Here the value is compared before it is cut: -4.5 is past -4, though the priority is then 4.
    // The halving also comes before the saturation, so 1e30 gives the full largest Sint32 and not
    // half of it.
    const sCase cases[] = {
        {{{0, -4.5f}, {10, -14.5f}}, 2, 4},
        {{{0, -4.5f}, {10, 5.5f}}, 0, 4},
        {{{0, -6.0f}}, 0, 6},
        {{{0, 30.0f}}, 2, 15},
        {{{0, 30.0f}, {10, 20.0f}}, 0, 15},
        {{{0, 5.0f}}, 1, 0},
        {{{0, 1e30f}}, 2, std::numeric_limits<Sint32>::max()},
        {{{0, std::nanf("")}}, 1, 0},
    };
    for (const sCase& c : cases)
    {
        cVYRPiecewiseLinearCurve curve;
        ASSERT_TRUE(curve.SetPoints(c.points));
        Sint32 priority = -1;
        EXPECT_EQ(VYRRateTraffic(&curve, 0.0f, -4, 20, priority), c.level) << c.points[0].second;
        EXPECT_EQ(priority, c.priority) << c.points[0].second;
    }
    Sint32 priority = -1;
    // No curve at all rates medium with priority 0, the same as a value within the thresholds, so
    // a caller needs no separate check.
    EXPECT_EQ(VYRRateTraffic(nullptr, 0.0f, -4, 20, priority), 1u);
    EXPECT_EQ(priority, 0);
}

TEST(LotEvaluators, ADeveloperWithoutCurvesRatesMedium)
{
    cKWRefPtr<cVYRGrowthDeveloper> developer(new cVYRGrowthDeveloper());
    // Terms -1 and 7 lie just past the ends of 0 to 6. They get the same defaults as the terms
    // inside, so an odd term does not lead to a bad index.
    for (Sint32 term : {-1, 0, 6, 7})
    {
        // Both start at 0, so the -4 and 20 below must have been written by the call.
        Sint32 low = 0, high = 0;
        developer->GetRatingThresholds(term, low, high);
        EXPECT_EQ(low, -4) << term;
        EXPECT_EQ(high, 20) << term;
    }
    // The evaluators share one signature and can be called in a row. The developer has no curves,
    // and each must then return medium with priority 0, so that it adds no weight to a lot's
    // notes.
    for (tVYRLotEvaluator evaluate : {&EvaluatePollution, &EvaluateGarbage, &EvaluateSchool,
                                      &EvaluateHospital, &EvaluateCrime, &EvaluateTraffic,
                                      &EvaluateTripLength})
    {
        Sint32 priority = -1;
        EXPECT_EQ(evaluate(developer.get(), 3, 3, priority), 1u);
        EXPECT_EQ(priority, 0);
    }
}

TEST(QueryTexts, TheFirstThreeNotesByPriorityThenArrival)
{
    // Notes are ordered by their number, smallest first, and equal numbers stay in the order they
    // were added. So vacant at 0 comes first, then polluted and far from schools at 5; crime, also
    // 5 but added later, is past the limit of three, as is marked at 90.
    tVYRLotNotes notes;
    notes.emplace(5, cPXString("polluted"));
    notes.emplace(0, cPXString("vacant"));
    notes.emplace(5, cPXString("far from schools"));
    notes.emplace(5, cPXString("crime"));
    notes.emplace(90, cPXString("marked"));
    // The body is not empty at the start, so the first note needs a line end before it. With an
    // empty body below it must have none.
    cPXString body("Wealth");
    AppendFirstLotNotes(notes, body);
    EXPECT_STREQ(body.ToChar(), "Wealth\nvacant\npolluted\nfar from schools");
    cPXString empty;
    AppendFirstLotNotes({{1, cPXString("only")}}, empty);
    EXPECT_STREQ(empty.ToChar(), "only") << "no line end before the first";
}

TEST(QueryTexts, ZoneAndDeveloperNames)
{
    struct sCase
    {
        Sint32 zone;
        const char* name;
    };
    // Covers the ends of the name table: 0 and 15 are its first and last tested names, and -1 and
    // 16 on either side give Unknown.
    for (const sCase& c : {sCase{0, "None"}, sCase{3, "R###"}, sCase{9, "Ih"},
                           sCase{14, "Landfill"}, sCase{15, "Plopped Bldg"}, sCase{16, "Unknown"},
                           sCase{-1, "Unknown"}})
        EXPECT_STREQ(VYRZoneTypeName(c.zone), c.name) << c.zone;
    EXPECT_STREQ(VYRDeveloperTypeName(0x3330), "Co$$$");
    EXPECT_STREQ(VYRDeveloperTypeName(0x4400), "Ih");
    // An unknown developer type gives an empty string, unlike an unknown zone, which gives a word.
    // Callers that print either must allow for both.
    EXPECT_STREQ(VYRDeveloperTypeName(0x1011), "");
}

TEST_F(QueryTool, TheCellTextOfALandfillWithoutCapacity)
{
    // The city has no landfill capacity: the share reads 0, not a division by zero.
    const Float32 at[3] = {40.0f, 0.0f, 40.0f};
    // The text holds something beforehand, which shows that the function appends and does not
    // replace.
    cPXString text("> ");
    // The point 40, 40 lies in cell 2, 2. The zone type is passed in as 14, so the line names a
    // landfill although the cell itself was never zoned.
    AppendCellQueryText(14, at, text);
    EXPECT_EQ(std::string(text.ToChar()),
              "> Zoned: Landfill\nLand Value 0:0 ()\nAlt: 0 Flam: 0\nUnpowered\nPollution: Air:0 "
              "Water:0 Garbage:0 Rad?:0Used landfill capacity: 0%\n");
    cPXString demand;
    AppendDemandText(2, 2, demand);
    AppendOccupancyShareText(2, 2, demand);
    EXPECT_STREQ(demand.ToChar(), "") << "unzoned and without a lot";
    // The same cell gets a lot between the two calls. Without one the share text adds nothing at
    // all; with one that has no shares it still adds its line end.
    BuiltLot({2, 2, 2, 2}, kVYRLotStateOccupied);
    AppendOccupancyShareText(2, 2, demand);
    EXPECT_STREQ(demand.ToChar(), "\n") << "a lot without shares ends its line";
}

// The cell text of a lot tells its jobs unless its workers have their jobs on another lot.
TEST_F(QueryTool, TheCellTextTellsALotsJobsOnlyWithoutAJobDestination)
{
    cZoneDevTraffic traffic;
    // The jobs line needs a traffic simulator in the cache. The cache is global and points at this
    // local object, so the entry is reset before the test returns.
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = &traffic;
    const Float32 at[3] = {40.0f, 0.0f, 40.0f};
    // The cast to the concrete lot is needed for SetJobDestinationLot, which the test calls
    // through that type.
    auto& lot = static_cast<cVYRLot&>(*BuiltLot({2, 2, 2, 2}, kVYRLotStateOccupied));
    cIVYRLot* works = BuiltLot({8, 8, 8, 8}, kVYRLotStateOccupied);
    // The null pointer is cast so that both list entries have one type. The first round has no
    // destination and must show the jobs; the second points at the other lot and must not.
    for (cIVYRLot* destination : {static_cast<cIVYRLot*>(nullptr), works})
    {
        lot.SetJobDestinationLot(destination);
        cPXString text;
        AppendCellQueryText(4, at, text);
        EXPECT_EQ(std::string(text.ToChar()).find("Jobs 0:0:0") != std::string::npos,
                  destination == nullptr)
            << text.ToChar();
    }
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = nullptr;
}

// The body prefers the place above the anchor and moves elsewhere when there is no room. Near the
// top it goes below, and close to a side edge it goes beside the anchor, on the side that faces
// into the bounds.
TEST(QueryBalloon, GoesToTheSideWithRoom)
{
    using W = cVYRWinCommonWindow;
    const KWRect bounds{0, 0, 1000, 700};
    const KWRect gap{-28, -28, 28, 28};
    // This point is a size, 100 wide and 40 high, not a position.
    const KWPoint body{100, 40};
    struct sCase
    {
        KWPoint anchor;
        Uint8 tail;
        KWRect rect;
    };
    // Traced for 500, 300: the bottom edge is 300 - 28 = 272, the top 272 - 40 = 232, and the
    // width is centred to 450 and 550. At y 20 the top would be 20 - 28 - 40 = -48, so the body
    // starts at 20 + 28 = 48 instead. An anchor at x 20 still has the body above, but its left
    // edge of -30 is moved to 0.
    const sCase cases[] = {
        {{500, 300}, W::kTailBodyAbove, {450, 232, 550, 272}},
        {{500, 20}, W::kTailBodyBelow, {450, 48, 550, 88}},
        {{5, 300}, W::kTailBodyRight, {33, 280, 133, 320}},
        {{995, 300}, W::kTailBodyLeft, {867, 280, 967, 320}},
        // Kept inside the bounds along the edge.
        {{20, 300}, W::kTailBodyAbove, {0, 232, 100, 272}},
    };
    for (const sCase& c : cases)
    {
        const W::sPlacement p = W::Place(c.anchor, bounds, gap, body, 16);
        EXPECT_EQ(p.tail, c.tail) << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(p.body, c.rect) << c.anchor.x << "," << c.anchor.y;
    }
    cKWRefPtr<W> balloon(new W());
    // The meter is held between 0 and 1, and not-a-number becomes 0, so no figure can draw past
    // the ends of the bar.
    for (const auto& [given, kept] : {std::pair{-0.5f, 0.0f}, {7.0f, 1.0f}, {0.25f, 0.25f},
                                      {std::nanf(""), 0.0f}})
    {
        balloon->SetMeter(nullptr, 1, given);
        EXPECT_EQ(balloon->GetMeterFraction(), kept) << given;
    }
}

namespace
{

// Stands for a power simulator in which the figure and the answer are set apart from each other,
// so a test can have a figure of 0 that still counts as an answer.
class cUtilityPower final : public cPowerStandIn
{
public:
    // The amount is written even when the result is false, so a text that ignored the result would
    // show itself.
    bool GetConsumption(cIVYROccupant*, Uint32& out) const override
    {
        out = consumed;
        return consumes;
    }
    bool GetCapacityAndOutput(cIVYROccupant*, Sint32& capacity, Sint32& output) const override
    {
        capacity = produced;
        output = used;
        return plant;
    }
    bool consumes = false;
    Uint32 consumed = 0;
    bool plant = false;
    Sint32 produced = 0;
    Sint32 used = 0;
};

class cUtilityPollution final : public cPollutionStandIn
{
public:
    bool GetRecyclingReduction(cIVYROccupant*, Float32& out) const override
    {
        out = reduction;
        return recycles;
    }
    bool recycles = false;
    Float32 reduction = 0.0f;
};

// The water figures apply to any occupant asked for. Whether a line appears then depends on the
// building's own properties, not on this class.
class cUtilityPlumbing final : public cPlumbingStandIn
{
public:
    bool IsOccupantWatered(cIVYROccupant*) const override { return watered; }
    Uint32 GetSourceOutput(cIVYROccupant*) const override { return output; }
    bool watered = false;
    Uint32 output = 0;
};

} // namespace

TEST_F(QueryTool, TheUtilityTextGivesEachFigureTheBuildingHas)
{
    cUtilityPower power;
    cUtilityPollution pollution;
    cUtilityPlumbing plumbing;
    // The texts read the global cache, not the city, so the city's table is filled first and then
    // cached. At the end the entries are set to null and cached again, since the three simulators
    // are locals.
    testCity->subsystems[kVYRSubsystemPowerSimulator] = &power;
    testCity->subsystems[kVYRSubsystemPollutionSimulator] = &pollution;
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = &plumbing;
    CacheCitySubsystems();
    struct sCase
    {
        const char* what;
        bool consumes, plant;
        Sint32 produced, used;
        bool recycles;
        Float32 reduction;
        Uint32 water, pump;
        Float32 age;
        const char* text;
    };
    // An amount of 0 is still shown when its simulator answers, as for the consumer and the idle
    // plant. The idle plant leaves out its share, which would divide by 0. The large plant needs
    // 50000000 * 100, more than 32 bits hold, and 83.3 is cut to 83. Recycling is rounded instead,
    // with halves going to the even number: 12.5 gives 12 and 37.5 gives 38.
    const sCase cases[] = {
        {"nothing", false, false, 0, 0, false, 0, 0, 0, 0.0f, ""},
        {"consumer", true, false, 0, 0, false, 0, 3, 0, 0.0f,
         "Power consumed: 0\nWater consumed: 3 (watered)\n"},
        {"idle plant", false, true, 0, 0, false, 0, 0, 0, 0.0f, "Power produced: 0\n"},
        // Amounts times 100 beyond 32 bits.
        {"large plant", false, true, 60000000, 50000000, false, 0, 0, 0, 0.0f,
         "Power produced: 60000000\nPower capacity used: 83%\n"},
        {"third used", false, true, 3, 1, false, 0, 0, 0, 0.0f,
         "Power produced: 3\nPower capacity used: 33%\n"},
        {"recycling down", false, false, 0, 0, true, 0.125f, 0, 0, 0.0f,
         "Recycling center % reduction: 12%\n"},
        {"recycling up", false, false, 0, 0, true, 0.375f, 0, 0, 0.0f,
         "Recycling center % reduction: 38%\n"},
        {"recycling out of range", false, false, 0, 0, true, 1e30f, 0, 0, 0.0f,
         "Recycling center % reduction: 2147483647%\n"},
        {"pump", false, false, 0, 0, false, 0, 0, 40, 0.0f, "Water Produced: 7//40\n"},
        {"aged", false, false, 0, 0, false, 0, 0, 0, 0.0525f, "Age Degradation: 5.25%\n"},
    };
    for (const sCase& c : cases)
    {
        power.consumes = c.consumes;
        power.plant = c.plant;
        power.produced = c.produced;
        power.used = c.used;
        pollution.recycles = c.recycles;
        pollution.reduction = c.reduction;
        // The building counts as watered and the pump output is 7 in every case, so the cases
        // without water lines show that these figures are ignored unless the building has a
        // matching property.
        plumbing.watered = true;
        plumbing.output = 7;
        cKWRefPtr<cTestOccupant> building = QueryOccupant(kVYROccupantTypeBuilding, 3, 3);
        cIKWPropertyHolder* properties = building->GetPropertyHolder();
        // The water property is left off when it is 0, whereas the pump and age properties are set
        // even at 0. So a present pump or age of 0 must also give no line.
        if (c.water)
            SetPropertyUint32(properties, 0xc8ed2d84, c.water);
        SetPropertyUint32(properties, 0x88ed3303, c.pump);
        SetPropertyFloat32(properties, 0xc910b4cf, c.age);
        cPXString text;
        AppendBuildingUtilityText(building.get(), text);
        EXPECT_EQ(std::string(text.ToChar()), c.text) << c.what;
    }
    testCity->subsystems[kVYRSubsystemPowerSimulator] = nullptr;
    testCity->subsystems[kVYRSubsystemPollutionSimulator] = nullptr;
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = nullptr;
    CacheCitySubsystems();
}

// The first match in the tool's own table decides, not the first group on the building. A building
// with 0x1004 before 0x1000 gets the icon of 0x1000, so reordering the table changes what such
// buildings show.
TEST_F(QueryTool, TheBuildingTipTakesTheFirstGroupOfItsTable)
{
    struct sCase
    {
        std::vector<Uint32> groups;
        Uint32 mainIcon;
        Uint32 meterIcon;
        // A transport building without a traffic record shows an empty meter.
        Float32 meter = 0.5f;
    };
    // The main icon and the meter icon are looked up separately, and a building may have the first
    // without the second. A group the table does not know still gives a general icon, 0x14416200,
    // while a building without any group list gets 0.
    const sCase cases[] = {
        {{0x1004, 0x1000}, 0x14416208, 0},
        {{0x1003, 0x1300, 0x1307}, 0x14416209, 0x1441621c, 0.0f},
        {{0x1003, 0x1301}, 0x14416209, 0x1441621a, 0.0f},
        {{0x1003, 0x1509, 0x1307}, 0x14416209, 0x14416215},
        {{0x1004, 0x1401}, 0x1441620a, 0x14416219},
        {{0x1500, 0x1501}, 0x14416207, 0x14416212},
        {{0x1507}, 0x14416201, 0x14416216},
        {{0x1006}, 0x14416204, 0},
        {{0x2222}, 0x14416200, 0},
    };
    cVYRQueryTool& t = Start(0);
    for (const sCase& c : cases)
    {
        cKWRefPtr<cTestOccupant> building = QueryOccupant(kVYROccupantTypeBuilding, 3, 3);
        SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty,
                               c.groups);
        view.pointed = building.get();
        // BuildBuildingTip takes no building and works on the tool's current pick, so the move has
        // to come first.
        t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0);
        ASSERT_EQ(t.GetPicked(), building.get());
        cPXString title, body;
        Uint32 mainIcon = 0, meterIcon = 0;
        // The starting 0.5 matches the default in the cases: where no simulator supplies a figure,
        // the call must leave the meter alone.
        Float32 meter = 0.5f;
        t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
        EXPECT_EQ(mainIcon, c.mainIcon) << std::hex << c.groups[0];
        EXPECT_EQ(meterIcon, c.meterIcon) << std::hex << c.groups[0];
        EXPECT_EQ(meter, c.meter) << "without a figure the caller's value stays";
        view.pointed = nullptr;
        // The tool lets go of its pick before the next round, in which another building appears at
        // the same cell.
        t.OnMouseLeave();
    }
    // Without a group list: no icon at all.
    cKWRefPtr<cTestOccupant> plain = QueryOccupant(kVYROccupantTypeBuilding, 3, 3);
    view.pointed = plain.get();
    t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0);
    cPXString title, body;
    Uint32 mainIcon = 0, meterIcon = 0;
    Float32 meter = 0.5f;
    t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
    EXPECT_EQ(mainIcon, 0u);
}

namespace
{

// An airport or seaport developer that tells its use of every lot as set.
class cPortUse final : public cStandIn<cAirportDeveloperDefaults>
{
public:
    Uint32 GetTotalUsage() const override { return 1; }
    // Both figures are written whatever the result, and a null lot is answered with false. So the
    // meter can move only if the building really stands on a lot and the result is respected.
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity) override
    {
        usage = used;
        capacity = room;
        return answers && lot != nullptr;
    }
    bool answers = true;
    Uint32 used = 0;
    Uint32 room = 0;
};

} // namespace

// An airport's and a seaport's meter is the headroom of the port's use of the building's lot;
// without an answer the caller's value stays.
TEST_F(QueryTool, APortsMeterIsTheHeadroomOfItsLotsUse)
{
    cPortUse airport, seaport;
    gVYRCachedCitySubsystems[kVYRSubsystemAirportDeveloper] = &airport;
    gVYRCachedCitySubsystems[kVYRSubsystemSeaportDeveloper] = &seaport;
    struct sCase
    {
        Uint32 group;
        bool answers;
        Uint32 used;
        Uint32 room;
        Float32 meter;
    };
    // The meter is not the plain share left free: with 90 of 100 used it is at half, and with 50
    // of 100 used already full. A capacity of 0 reads as empty without a division. In the last
    // case an answer would have given 0, so the 0.5 is the caller's own value.
    const sCase cases[] = {
        {0x1508, true, 90, 100, 0.5f},  {0x1508, true, 50, 100, 1.0f},
        {0x1509, true, 100, 100, 0.0f}, {0x1509, true, 3, 0, 0.0f},
        {0x1508, false, 90, 100, 0.5f}, {0x1509, false, 0, 0, 0.5f},
    };
    cVYRQueryTool& t = Start(0);
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        cPortUse& port = c.group == 0x1508 ? airport : seaport;
        cPortUse& other = c.group == 0x1508 ? seaport : airport;
        port.answers = c.answers;
        port.used = c.used;
        port.room = c.room;
        // The other port is answering and full, so a meter read from the wrong developer would
        // come out empty.
        other.answers = true;
        other.used = 100;
        other.room = 100;
        // Each case needs a real lot, because the developer is asked about the lot and not the
        // building. Moving x on by 2 leaves a free column between the lots.
        cIVYROccupant* building = BuiltLot({x, 30, x, 30}, kVYRLotStateOccupied)
                                      ->GetBuilding()
                                      ->GetOccupant();
        SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty,
                               {0x1003, c.group});
        view.pointed = building;
        t.OnMouseMove(cToolView::At(x), cToolView::At(30), 0);
        ASSERT_EQ(t.GetPicked(), building);
        cPXString title, body;
        Uint32 mainIcon = 0, meterIcon = 0;
        Float32 meter = 0.5f;
        t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
        EXPECT_FLOAT_EQ(meter, c.meter) << std::hex << c.group << std::dec << " " << c.used;
        view.pointed = nullptr;
        t.OnMouseLeave();
        x += 2;
    }
    gVYRCachedCitySubsystems[kVYRSubsystemAirportDeveloper] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemSeaportDeveloper] = nullptr;
}

namespace
{

// A transit stop's record at every cell, as set.
class cStopTraffic final : public cZoneDevTraffic
{
public:
    // The record is copied out even when no stop is found, so the empty meter of the first case
    // must come from the result and not from the figures.
    bool GetTransitStopInfo(Sint32, Sint32, sVYRTransitStopInfo& out) override
    {
        out = record;
        return found;
    }
    bool found = true;
    sVYRTransitStopInfo record;
};

} // namespace

// A transport building's meter is its stop's effective capacity over its last load, at most
// full: empty without a record or an effective capacity, full without a load.
TEST_F(QueryTool, ATransportBuildingsMeterIsItsStopsCapacityOverItsLoad)
{
    cStopTraffic traffic;
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = &traffic;
    struct sCase
    {
        bool found;
        Uint32 effective;
        Uint32 load;
        Float32 meter;
    };
    // The share is effective capacity over load: 50 / 100 gives 0.5, and 300 / 100 would give 3
    // and is held at 1. A load of 0 is taken as full before any division, and the largest Uint32
    // over a load of 1 must also end at 1.
    const sCase cases[] = {
        {false, 50, 100, 0.0f}, {true, 0, 100, 0.0f},  {true, 50, 0, 1.0f},
        {true, 50, 100, 0.5f},  {true, 300, 100, 1.0f}, {true, 0xffffffffu, 1, 1.0f},
    };
    cVYRQueryTool& t = Start(0);
    for (const sCase& c : cases)
    {
        traffic.found = c.found;
        traffic.record.effectiveCapacity = c.effective;
        traffic.record.lastLoad = c.load;
        // The station is a plain occupant without a lot, since its figure comes from the stop and
        // not from a lot as a port's does.
        cKWRefPtr<cTestOccupant> station = QueryOccupant(kVYROccupantTypeBuilding, 3, 3);
        SetPropertyUint32Array(station->GetPropertyHolder(), kVYROccupantGroupsProperty,
                               {0x1003, 0x1300});
        view.pointed = station.get();
        t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0);
        ASSERT_EQ(t.GetPicked(), station.get());
        cPXString title, body;
        Uint32 mainIcon = 0, meterIcon = 0;
        Float32 meter = 0.5f;
        t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
        EXPECT_FLOAT_EQ(meter, c.meter) << c.found << " " << c.effective << " " << c.load;
        view.pointed = nullptr;
        t.OnMouseLeave();
    }
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = nullptr;
}

// The fields of a building's window over its real lot: the wealth bar keeps its right edge and
// its laid-out left edge over repeated fills, the airport bar shows the headroom of the lot's
// use, a capacity of none leaves the layout's text and gives an occupancy of 0 %, the stop's
// fields show its record; the clean-up takes every attachment off.
TEST_F(QueryTool, TheWindowsFieldsOverTheBuildingsLot)
{
    cPortUse airport;
    // 90 of 100 in use is the headroom case that gives half a bar, as in the port test above.
    airport.used = 90;
    airport.room = 100;
    gVYRCachedCitySubsystems[kVYRSubsystemAirportDeveloper] = &airport;
    cStopTraffic traffic;
    traffic.record.effectiveCapacity = 30;
    traffic.record.capacity = 200;
    traffic.record.lastLoad = 50;
    traffic.record.budgetAmount = 75;
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = &traffic;
    cIVYRLot* lot = BuiltLot({6, 6, 6, 6}, kVYRLotStateOccupied);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    // Without a type of its own the lot's wealth is its level.
    lot->SetBuildingTypeId(0);
    // The lot passes through vacant and is then occupied at level 2. With the type id at 0 that
    // level is the wealth which the bar below shows.
    lot->SetState(kVYRLotStateVacant, 0, 0);
    lot->SetState(kVYRLotStateOccupied, 2, 0);

    cKWRefPtr<KWWin> root(new KWWin());
    root->SetArea(0, 0, 200, 100);
    // The walk finds its fields by window id, so a child must have its id and area before the
    // fill. Each id below stands for one field of the query window.
    const auto add = [&](cIKWWin* child, Uint32 id, const KWRect& area)
    {
        child->SetID(id);
        child->SetArea(area.left, area.top, area.right, area.bottom);
        root->AddChild(child);
    };
    cKWRefPtr<KWWinBMP> wealth(new KWWinBMP()), port(new KWWinBMP());
    cKWRefPtr<KWWinText> capacity(new KWWinText()), occupancy(new KWWinText());
    // The width of 90 is chosen to divide by three, one part for each wealth class.
    add(wealth.get(), 0x1053, {10, 0, 100, 10});
    add(port.get(), 0x1011, {10, 20, 100, 30});
    add(capacity.get(), 0x1052, {10, 40, 100, 50});
    add(occupancy.get(), 0x105c, {10, 60, 100, 70});
    cKWRefPtr<KWWinBMP> stop(new KWWinBMP());
    cKWRefPtr<KWWinText> load(new KWWinText()), stopCapacity(new KWWinText());
    add(stop.get(), 0x1041, {110, 0, 190, 10});
    add(load.get(), 0x1042, {110, 20, 190, 30});
    add(stopCapacity.get(), 0x1045, {110, 40, 190, 50});
    // The text from the layout must survive the fill, because this lot has no capacity to show.
    capacity->SetCaption(cPXString("layout"));
    // Reads the bar value attached to a window. It returns -1 when nothing is attached or the
    // object is not a variant, which no real fill can equal.
    const auto bar = [](cIKWWin* window)
    {
        cKWRefPtr<cIKWUnknown> held;
        cKWRefPtr<cKWVariant> value;
        Float32 fill = -1.0f;
        if (window->GetAttachedObject(kVYRQueryBarValueKey, held.AsOutParam()) && held &&
            held->QueryInterface(kKWVariantIID, value.AsPPVoid()))
            value->GetFloat32(fill);
        return fill;
    };
    // Filled twice because the wealth bar moves its own left edge. The second fill must start from
    // the remembered edge at 10; starting from 39 it would cut a third off the remaining 61 and
    // land near 59.
    for (int fill = 0; fill < 2; ++fill)
    {
        VYRWalkQueryFields(root.get(), &FillQueryFields, building);
        KWRect area{};
        wealth->GetArea(area);
        // Two of three wealth classes: a third of the 90 pixels goes, in floats just under 30.
        EXPECT_EQ(area.left, 10 + 29) << "fill " << fill;
        EXPECT_EQ(area.right, 100);
        // The wealth bar shows its class through its narrowed window, so the fill inside it is
        // full.
        EXPECT_FLOAT_EQ(bar(wealth.get()), 1.0f);
        EXPECT_FLOAT_EQ(bar(port.get()), 0.5f);
        EXPECT_EQ(std::string(capacity->GetCaption().ToChar()), "layout");
        EXPECT_EQ(std::string(occupancy->GetCaption().ToChar()), "0");
        // The stop at the building's cell: 30 of a load of 50, 50 of a capacity of 200.
        EXPECT_FLOAT_EQ(bar(stop.get()), 0.6f);
        EXPECT_EQ(std::string(load->GetCaption().ToChar()), "25%");
        EXPECT_EQ(std::string(stopCapacity->GetCaption().ToChar()), "200");
    }
    const cKWRefPtr<cVYRQueryBarFilter> filter(new cVYRQueryBarFilter());
    // The filter is attached here so that the clean-up has one to take off as well as the values
    // the fills left behind.
    AttachFieldFilter(root.get(), filter.get());
    ClearFieldState(root.get(), filter.get());
    // Both keys are checked on both bars. The remembered left edge must go too, or a later fill
    // would start from the edge of an earlier layout.
    for (cIKWWin* window : {static_cast<cIKWWin*>(wealth.get()), static_cast<cIKWWin*>(port.get())})
        for (const Uint32 key : {kVYRQueryBarValueKey, kVYRQueryLeftEdgeKey})
        {
            cKWRefPtr<cIKWUnknown> held;
            EXPECT_FALSE(window->GetAttachedObject(key, held.AsOutParam())) << std::hex << key;
        }
    root->RemoveChild(wealth.get());
    root->RemoveChild(port.get());
    root->RemoveChild(capacity.get());
    root->RemoveChild(occupancy.get());
    root->RemoveChild(stop.get());
    root->RemoveChild(load.get());
    root->RemoveChild(stopCapacity.get());
    gVYRCachedCitySubsystems[kVYRSubsystemAirportDeveloper] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemTrafficSimulator] = nullptr;
}

TEST_F(QueryTool, TheLotNotesComeByPriorityThreeAtMost)
{
    constexpr Uint32 kVacant = 0x0a5fbdf2, kBuilt = 0x4a5fbdc4, kPoorer = 0x6a5fbed8,
                     kMarked = 0x0a5bba2a;
    PutText(kVYRQueryTextGroup, kVacant, "Vacant");
    PutText(kVYRQueryTextGroup, kBuilt, "Being built");
    PutText(kVYRQueryTextGroup, kPoorer, "Poorer tenants");
    PutText(kVYRQueryTextGroup, kMarked, "Marked");
    cKWRefPtr<cVYRGrowthDeveloper> developer(new cVYRGrowthDeveloper());
    // Purpose and wealth belong to the building type shared by all the lots here, so each lot's
    // building has wealth 2 and the same developer.
    costs.records[1].purpose = 1;
    costs.records[1].wealth = 2;
    costs.developers[0] = developer.get();
    struct sCase
    {
        Uint8 state;
        // The wealth of the tenants, below the building's 2 at 1.
        Uint8 level;
        bool marked;
        const char* body;
    };
    // The poorer-tenants note appears when an occupied lot's level is below the building's 2:
    // level 1 gives it and level 2 does not. The vacant lot has level 1 as well but must not get
    // it. The mark comes last in both cases that have it.
    const sCase cases[] = {
        // The tenants of a vacant lot count at the building's wealth.
        {kVYRLotStateVacant, 1, true, "Vacant\nMarked"},
        {kVYRLotStateConstructing, 0, false, "Being built"},
        {kVYRLotStateOccupied, 1, true, "Poorer tenants\nMarked"},
        {kVYRLotStateOccupied, 2, false, ""},
    };
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        // The lots are two cells wide, so stepping x by 3 keeps one free column between them.
        cIVYRLot* lot = BuiltLot({x, 2, x + 1, 3}, kVYRLotStateEmpty);
        lot->SetState(c.state, c.level, 0);
        // The lot's wealth is the building's 2 in every case, even where the tenants' level is 0
        // or 1. The two must not be confused when notes are chosen.
        EXPECT_EQ(GetLotWealth(lot), 2u);
        EXPECT_EQ(GetLotDeveloperRecord(lot), developer.get());
        // The mark is a property of the lot itself, not of its building.
        if (c.marked)
            SetPropertyUint32(lot->GetPropertyHolder(), 0x8999b20b, 1);
        cPXString body;
        AppendLotNotes(lot->GetBuilding()->GetOccupant(), body);
        EXPECT_STREQ(body.ToChar(), c.body) << int(c.state);
        x += 3;
    }
    // A lot whose building type has no family has no developer, so no notes.
    costs.records[1].purpose = 0;
    // Lots share the record by type, so setting the purpose to 0 affects this new one. It is
    // vacant and would otherwise get the vacancy note.
    cIVYRLot* lot = BuiltLot({20, 2, 20, 2}, kVYRLotStateVacant);
    EXPECT_EQ(GetLotDeveloperRecord(lot), nullptr);
    cPXString none;
    AppendLotNotes(lot->GetBuilding()->GetOccupant(), none);
    EXPECT_STREQ(none.ToChar(), "");
    costs.developers.clear();
}

namespace
{

// A cell's capacities by network class and volumes by travel mode and leg.
class cCellTraffic final : public cZoneDevTraffic
{
public:
    // The leg picks the first index and the mode the second; the cell is ignored. The result is a
    // reference into this object, so it must outlive the text call.
    const sVYRCellModeRecord& GetCellModeRecord(Sint32, Sint32, Uint32 mode,
                                                bool leg) const override
    {
        return records[leg ? 1 : 0][mode];
    }
    Float32 GetCellClassCapacity(Uint32 networkClass, Sint32, Sint32) const override
    {
        return capacity[networkClass];
    }
    sVYRCellModeRecord records[2][9];
    Float32 capacity[6] = {};
};

} // namespace

TEST(QueryTexts, TheCellTrafficByNetworkClassAndTravelMode)
{
    struct sCase
    {
        const char* what;
        std::vector<std::pair<Uint32, Uint16>> volumes;
        std::vector<std::pair<Uint32, Float32>> capacities;
        const char* text;
    };
    // For the road, 30 cars and 10 trucks give a volume of 40, and 40 / 80 is a congestion of 0.5.
    // The 5 buses still get their own entry but are not in the 40. Without a capacity the class
    // part is left out, so there is no division by 0, and the mode's volume alone remains.
    const sCase cases[] = {
        {"nothing", {}, {}, " "},
        // Cars and trucks fill the road; buses count toward no class; walking has no class.
        {"road",
         {{1, 30}, {4, 10}, {2, 5}, {0, 2}},
         {{1, 80.0f}},
         " Rd: cap(80) vol(40) cong(0.5) Wk: 2 Ca: 30 Bu: 5 Tr: 10 "},
        {"no capacity", {{8, 7}}, {}, " Mo: 7 "},
        {"rail", {{5, 3}, {3, 1}}, {{2, 10.0f}}, " Rl: cap(10) vol(4) cong(0.4) Pt: 1 Ft: 3 "},
    };
    for (const sCase& c : cases)
    {
        cCellTraffic traffic;
        // An odd volume is split unevenly, 5 into 3 and 2, so that the two legs still add up to
        // the exact number.
        for (const auto& [mode, volume] : c.volumes)
        {
            // The two legs add up.
            traffic.records[0][mode].publishedTotal = volume - volume / 2;
            traffic.records[1][mode].publishedTotal = volume / 2;
        }
        for (const auto& [networkClass, capacity] : c.capacities)
            traffic.capacity[networkClass] = capacity;
        cPXString text;
        AppendCellTrafficText(traffic, 1, 1, text);
        EXPECT_EQ(std::string(text.ToChar()), c.text) << c.what;
    }
}

TEST_F(QueryTool, EveryTenthDayRefreshesTheOpenQueryWindowOnce)
{
    cKWRefPtr<KWWin> window(new KWWin(nullptr, nullptr));
    ASSERT_TRUE(window->Init());
    for (Uint32 id : {0x1001u, 0x1002u})
    {
        cKWRefPtr<KWWin> field(new KWWin(nullptr, nullptr));
        field->SetID(id);
        ASSERT_TRUE(window->AddChild(field.get()));
    }
    // Static, because the walk callback below captures nothing and can reach only a variable of
    // static life. It is emptied first, since it would keep its entries if the test ran again in
    // the same process.
    static std::vector<std::pair<Uint32, void*>> walked;
    walked.clear();
    int first = 1, second = 2;
    sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
    registry.window = window.get();
    // Replaces the real fill of a field by a record of the id and data it was called with, so the
    // test can count the visits.
    registry.walk = [](cIKWWin*, Uint32 id, cIKWWin*, void* data) {
        walked.emplace_back(id, data);
        return true;
    };
    registry.firstData = &first;
    registry.secondData = &second;
    Start(0);
    // Only 20 is a multiple of ten; 19 and 21 guard against a refresh a day early or late. The
    // date is set before the message goes out, as the simulator's date has to be the new one when
    // the tool handles it.
    for (Uint32 day : {19u, 20u, 21u})
    {
        simulator.date.SetDayNumber(day);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewDay);
        messages->Send(message.get());
    }
    // Each field once with each data, on day 20 alone.
    EXPECT_EQ(walked.size(), 4u);
    for (const auto& [id, data] : walked)
        EXPECT_TRUE(id == 0x1001u || id == 0x1002u) << std::hex << id;
    EXPECT_EQ(std::count_if(walked.begin(), walked.end(),
                            [&](const auto& w) { return w.second == &second; }),
              2);
    // Without the second data only the first walks.
    walked.clear();
    // A null second pointer means there is no second walk, not a walk with null, so the next tenth
    // day gives 2 visits.
    registry.secondData = nullptr;
    simulator.date.SetDayNumber(30);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewDay);
    messages->Send(message.get());
    EXPECT_EQ(walked.size(), 2u);
    // The registry is global and holds pointers to the local window and the two integers, so it is
    // emptied before the window is taken down.
    registry = sVYRQueryDialogRegistry();
    window->DestroyAllChildren();
    window->Shutdown();
}

namespace
{

// The query tool with the sounds it plays kept.
class cHeardQueryTool final : public cVYRQueryTool
{
public:
    cHeardQueryTool() : cVYRQueryTool(0, 50) {}
    // Only records the id and does not call the base class. It sees the sounds played as interface
    // sounds; a sound posted to the event service does not pass here.
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

} // namespace

TEST_F(QueryTool, TheQuerySoundFollowsTheLotsCondition)
{
    constexpr Uint32 kAbandoned = 0x0a902434, kDistressed = 0xaa905ab9, kPlain = 0xaa1dd397;
    struct sCase
    {
        Uint8 condition;
        std::vector<Uint32> properties;
        std::vector<Uint32> heard;
    };
    // Condition 4 looks for its own sound and then falls back to the plain one, skipping the
    // distressed sound even if the building has it. Conditions 2 and 3 use the distressed sound,
    // and 0 uses the plain one. A building without any of the properties stays silent.
    const sCase cases[] = {
        {4, {kAbandoned, kDistressed, kPlain}, {kAbandoned}},
        {3, {kAbandoned, kDistressed, kPlain}, {kDistressed}},
        {2, {kDistressed, kPlain}, {kDistressed}},
        {4, {kDistressed, kPlain}, {kPlain}},
        {0, {kAbandoned, kPlain}, {kPlain}},
        {4, {}, {}},
    };
    // The test owns this tool and Start is not used, so TearDown knows nothing of it. It must shut
    // it down and clear the view's pointer itself.
    cKWRefPtr<cHeardQueryTool> t(new cHeardQueryTool());
    view.current = t.get();
    ASSERT_TRUE(t->Init());
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        cIVYRLot* lot = BuiltLot({x, 30, x, 30}, kVYRLotStateOccupied);
        lot->SetCondition(c.condition);
        cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
        // Each property holds its own id as its value, so the sound heard also tells which
        // property it was read from.
        for (Uint32 id : c.properties)
            SetPropertyUint32(building->GetPropertyHolder(), id, id);
        t->heard.clear();
        t->PlayQuerySound(building);
        EXPECT_EQ(t->heard, c.heard) << int(c.condition) << " " << c.properties.size();
        x += 2;
    }
    t->heard.clear();
    t->PlayQuerySound(nullptr);
    EXPECT_TRUE(t->heard.empty());
    t->Shutdown();
    view.current = nullptr;
}

// With the sound system's event service the query sound starts under a new handle and is
// placed where the building stands, so it sounds from its place.
TEST_F(QueryTool, TheQuerySoundComesFromTheBuildingsPlace)
{
    constexpr Uint32 kPlain = 0xaa1dd397;
    class cSoundLog final : public cSoundServiceStandInBase
    {
    public:
        bool PostEventData(Uint32 id, Uint32 a, Uint32 b, Uint32 c, Uint32 d) override
        {
            // Events of id 1 are accepted but not logged, so the count of two below is about the
            // start and the placing alone.
            if (id != 1)
                posted.push_back({id, a, b, c, d});
            return true;
        }
        std::vector<std::vector<Uint32>> posted;
    };
    cKWRefPtr<cSoundLog> sounds(new cSoundLog());
    // The service is added before the tool is initialised and removed at the end, since the
    // framework is shared with the rest of the fixture.
    frameWork.AddSystemService(sounds);
    cKWRefPtr<cHeardQueryTool> t(new cHeardQueryTool());
    view.current = t.get();
    ASSERT_TRUE(t->Init());
    cIVYRLot* lot = BuiltLot({6, 20, 6, 20}, kVYRLotStateOccupied);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    SetPropertyUint32(building->GetPropertyHolder(), kPlain, kPlain);
    Float32 at[3] = {};
    building->GetPosition(at);
    t->PlayQuerySound(building);
    EXPECT_TRUE(t->heard.empty()) << "not as an interface sound";
    // Starting comes first and placing second, because the placing refers to the handle that the
    // start introduced. A handle of 0 is not accepted.
    ASSERT_EQ(sounds->posted.size(), 2u);
    const Uint32 handle = sounds->posted[0][2];
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(sounds->posted[0], (std::vector<Uint32>{kVYRSoundEventStart, kPlain, handle, 0, 0}));
    // Coordinates travel as unsigned numbers but are converted through a signed one first. A
    // negative float turned directly into an unsigned integer is undefined in C++, while the
    // signed step keeps its bits.
    EXPECT_EQ(sounds->posted[1],
              (std::vector<Uint32>{kVYRSoundEventPlace, handle, Uint32(Sint32(at[0])),
                                   Uint32(Sint32(at[1])), Uint32(Sint32(at[2]))}));
    // At the origin the placing would look the same as one whose coordinates were never filled in.
    EXPECT_GT(at[0], 0.0f) << "the building stands away from the origin";
    t->Shutdown();
    view.current = nullptr;
    frameWork.RemoveSystemService(sounds);
}

// A click on a building plays its query sound. A house whose exemplar names no query window
// then plays the plain query sound; one that names a window that cannot be had opens nothing
// and plays nothing more; a click beside every building plays nothing.
TEST_F(QueryTool, AClickPlaysTheBuildingsSoundAndThePlainOneWithoutAWindow)
{
    constexpr Uint32 kHouseSound = 0xaa1dd397;
    cKWRefPtr<cHeardQueryTool> t(new cHeardQueryTool());
    view.current = t.get();
    ASSERT_TRUE(t->Init());
    struct sCase
    {
        bool names;
        std::vector<Uint32> heard;
    };
    // The order counts as well as the content: the house's own sound comes first, then the plain
    // query sound when no window is named. With a window named but not to be had, the first sound
    // stays the only one.
    const sCase cases[] = {
        {false, {kHouseSound, kVYRQueryPlainSoundID}},
        {true, {kHouseSound}},
    };
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        cIVYRLot* lot = BuiltLot({x, 30, x, 30}, kVYRLotStateOccupied);
        cIVYROccupant* house = lot->GetBuilding()->GetOccupant();
        SetPropertyUint32(house->GetPropertyHolder(), kHouseSound, kHouseSound);
        if (c.names)
            SetPropertyUint32(house->GetPropertyHolder(), kVYRPropertyQueryWindowLayout,
                              0x2a4a5fff);
        view.pointed = house;
        t->heard.clear();
        // The click goes to the middle of the cell, for row 30 at 30 * 16 + 8 = 488.
        EXPECT_TRUE(t->OnMouseDown(x * 16 + 8, 30 * 16 + 8, 0));
        EXPECT_EQ(t->heard, c.heard) << c.names;
        EXPECT_FALSE(t->IsHoverSuppressed());
        x += 2;
    }
    view.pointed = nullptr;
    t->heard.clear();
    EXPECT_TRUE(t->OnMouseDown(40 * 16 + 8, 40 * 16 + 8, 0));
    EXPECT_TRUE(t->heard.empty());
    // None of the clicks may have left a window in the global registry, neither the failed opening
    // nor the click on bare ground.
    EXPECT_EQ(VYRQueryDialogRegistry().window, nullptr);
    t->Shutdown();
    view.current = nullptr;
}

namespace
{

// An application with the developer flag on. The flag alone does not give the debug tip: the first
// round below has it and still expects the ordinary one.
class cDebugApp final : public cFakeAppBase
{
public:
    bool GetDeveloperFlag() const override { return true; }
};

} // namespace

TEST_F(QueryTool, ADebugHoverShowsTheDeveloperFiguresWithoutNotes)
{
    PutText(kVYRQueryTextGroup, 0x0a5fbdf2, "Vacant");
    cKWRefPtr<cVYRGrowthDeveloper> developer(new cVYRGrowthDeveloper());
    costs.records[1].purpose = 1;
    costs.records[1].wealth = 2;
    costs.developers[0] = developer.get();
    cIVYRLot* lot = BuiltLot({6, 6, 6, 6}, kVYRLotStateVacant);
    cIVYROccupant* building = lot->GetBuilding()->GetOccupant();
    cPXString name("Cottage small");
    SetPropertyString(building->GetPropertyHolder(), 0x20, name);
    SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty, {0x1000});
    // The keyboard state is handed to the window and the window to the view, which is how the tool
    // can learn what is held down.
    cKWKeyboardState keys;
    cKWRefPtr<KWWin> window(new KWWin(nullptr, &keys));
    view.window = window.get();
    cDebugApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    cVYRQueryTool& t = Start(0);
    view.pointed = building;
    t.OnMouseMove(cToolView::At(6), cToolView::At(6), 0);
    // The ordinary tip comes first, with its icon and the vacancy note. With all three keys down
    // the same pick gives no icon, the exemplar's name as title and the cell text in place of the
    // note.
    for (const bool debug : {false, true})
    {
        // Releasing keys that are already up in the first round makes the state plain for each
        // value of debug.
        for (Uint32 key : {0x10u, 0x11u, 0x12u})
            debug ? keys.KeyDown(key) : keys.KeyUp(key);
        cPXString title, body;
        Uint32 mainIcon = 0, meterIcon = 0;
        Float32 meter = 0.5f;
        t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
        const std::string text = body.ToChar();
        if (!debug)
        {
            EXPECT_EQ(mainIcon, 0x14416208u);
            EXPECT_EQ(text, "Vacant");
            continue;
        }
        EXPECT_EQ(mainIcon, 0u);
        EXPECT_STREQ(title.ToChar(), "Cottage small") << "the exemplar's name";
        EXPECT_EQ(text.find("Vacant"), std::string::npos) << "no lot notes";
        // The occupancy line, then the cell text of the lot's centre.
        EXPECT_EQ(text.rfind("\nZoned: None\nLand Value 0:0 ()\nAlt: 0 Flam: 0\nUnpowered\n", 0),
                  0u)
            << text;
    }
    // The tool goes first, while the window and keyboard it may read still exist. The view and the
    // service cache then drop what they point at, the system services are cached again for the
    // fixture, and the local application is taken out last.
    t.Shutdown();
    tool.Reset();
    view.window = nullptr;
    VYRClearServiceCache();
    CacheSystemServices();
    KWSetApplication(nullptr);
    costs.developers.clear();
}

// A shift-click on a crossing barrier or traffic light switches the junction it stands on
// in the city's traffic network map; a plain click, or a shift-click on another prop, leaves
// the junction as it was.
TEST_F(QueryTool, AShiftClickOnASignalPropSwitchesItsJunction)
{
    auto* road = static_cast<cIVYRNetworkOccupant*>(&Piece(10, 10, 1u << kVYRNetworkRoad, 0xf));
    ASSERT_TRUE(network->InsertCellRecord(10, 10, road));
    // A reference into the traffic network map, used through all the cases, so the same junction
    // is set up afresh each time instead of being added again.
    cVYRTrafficSignal& junction = network->AddJunction(road);
    struct sCase
    {
        const char* what;
        Uint32 group;
        Uint32 flags;
        bool switched;
    };
    const sCase cases[] = {
        {"plain click", 0x5003, 0, false},
        {"other prop", 0x5004, cVYRViewInputControl::kFlagShift, false},
        {"barrier", 0x5003, cVYRViewInputControl::kFlagShift, true},
        {"light", 0x5002, cVYRViewInputControl::kFlagShift, true},
    };
    for (const sCase& c : cases)
    {
        // Both approaches are set back for every case, since an earlier case may have switched
        // them. One has a light and the other a crossing, so the test sees that a single
        // shift-click switches both kinds.
        junction.approach[0] = {kVYRSignalLight, 1, 0, 5, 7, 1};
        junction.approach[2] = {kVYRSignalCrossing, 1, 0, 0, 0, 0};
        cKWRefPtr<cVYRPropOccupant> prop(new cVYRPropOccupant());
        prop->AddToGroup(c.group);
        // The prop stands at 168, 163, inside cell 10, 10. The tool has to get from this position
        // to the junction of the road piece on that cell.
        prop->SetPosition(10 * 16 + 8, 0, 10 * 16 + 3);
        prop->SetState(1);
        // The junction needs the prop in its waiting list to pass a changed state on to it.
        // Assigning replaces the prop of the case before.
        junction.waiting.assign(1, cKWRefPtr<cIVYRPropOccupant>(prop.get()));
        cVYRQueryTool& t = Start(0);
        view.pointed = prop->GetOccupant();
        EXPECT_TRUE(t.OnMouseDown(cToolView::At(10), cToolView::At(10), c.flags));
        EXPECT_TRUE(t.OnMouseUp(cToolView::At(10), cToolView::At(10), 0));
        EXPECT_EQ(junction.approach[0].phase, c.switched ? 0 : 1) << c.what;
        EXPECT_EQ(junction.approach[2].phase, c.switched ? 0 : 1) << c.what;
        // The closed crossing shows on the barrier itself.
        EXPECT_EQ(prop->GetState(), c.switched && c.group == 0x5003 ? 3 : 1) << c.what;
        view.pointed = nullptr;
        // The tool is shut down and released within the round, because its pick is the prop that
        // goes away with the round.
        t.Shutdown();
        tool.Reset();
    }
    // The last prop is still in the junction's list and is let go before the fixture removes the
    // network.
    junction.waiting.clear();
}

namespace
{

// A water source that pollution may have shut down.
class cShutDownPump final : public cPlumbingStandIn
{
public:
    // The two unnamed outputs are left as the caller had them, so a caller that reads them must
    // have given them a value beforehand.
    bool GetSourceInfo(cIVYROccupant*, Uint32* output, Uint32*, Float32*, bool* shut,
                       Uint32* delivered) const override
    {
        *output = 40;
        *delivered = 0;
        *shut = shutDown;
        return true;
    }
    bool shutDown = false;
};

// A police station of a strength as set, however odd.
class cOddStation final : public cPoliceStandIn
{
public:
    // Fills the caller's variable and also returns its address, so the caller may use either.
    Float32* GetStationStrength(Float32* out, cIVYROccupant*) override
    {
        *out = strength;
        return out;
    }
    Float32 strength = 0.0f;
};

} // namespace

// A pump that pollution shut down says so in its balloon; a station strength past the meter's
// ends, or not a number at all, shows a full or an empty meter.
TEST_F(QueryTool, AShutDownPumpWarnsAndOddFiguresStayOnTheMeter)
{
    PutText(kVYRQueryTextGroup, 0x4a5fb66a, "Shut down by polluted water");
    cShutDownPump pump;
    cOddStation police;
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = &pump;
    testCity->subsystems[kVYRSubsystemPoliceSimulator] = &police;
    CacheCitySubsystems();
    cVYRQueryTool& t = Start(0);
    // Builds the balloon for a new building of the given groups and returns its meter. It also
    // releases the pick again, so the calls can follow each other at the same cell.
    const auto tip = [&](const std::vector<Uint32>& groups, std::string* text = nullptr)
    {
        cKWRefPtr<cTestOccupant> building = QueryOccupant(kVYROccupantTypeBuilding, 3, 3);
        SetPropertyUint32Array(building->GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
        view.pointed = building.get();
        t.OnMouseMove(cToolView::At(3), cToolView::At(3), 0);
        cPXString title, body;
        Uint32 mainIcon = 0, meterIcon = 0;
        Float32 meter = 0.5f;
        t.BuildBuildingTip(title, body, mainIcon, meterIcon, meter);
        if (text)
            *text = body.ToChar();
        view.pointed = nullptr;
        t.OnMouseLeave();
        return meter;
    };
    std::string body;
    // Delivering 0 of 40 already gives an empty meter without any warning. With the shutdown flag
    // set the meter stays the same and only the text appears, so the flag and not the low figure
    // decides.
    EXPECT_FLOAT_EQ(tip({0x1004, 0x1401}, &body), 0.0f);
    EXPECT_EQ(body, "");
    pump.shutDown = true;
    EXPECT_FLOAT_EQ(tip({0x1004, 0x1401}, &body), 0.0f);
    EXPECT_EQ(body, "Shut down by polluted water");
    // Both infinity and 2 end at full and -0.5 at empty. Not-a-number needs its own treatment,
    // since every comparison with it is false and a plain limit to 0 and 1 could let it through.
    for (const auto& [strength, meter] :
         {std::pair{std::numeric_limits<Float32>::quiet_NaN(), 0.0f},
          {-0.5f, 0.0f},
          {2.0f, 1.0f},
          {std::numeric_limits<Float32>::infinity(), 1.0f}})
    {
        police.strength = strength;
        EXPECT_FLOAT_EQ(tip({0x1500}), meter) << strength;
    }
    // The pump and the station are locals, so the city's table is emptied and cached again before
    // they go.
    testCity->subsystems[kVYRSubsystemPlumbingSimulator] = nullptr;
    testCity->subsystems[kVYRSubsystemPoliceSimulator] = nullptr;
    CacheCitySubsystems();
}
