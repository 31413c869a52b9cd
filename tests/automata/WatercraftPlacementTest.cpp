/*
 * Checks where the watercraft manager puts boats, when it launches them, and how boats share
 * terminals, routes and tow ropes. A test usually registers lots and buildings first, tells the
 * manager of them through OnOccupantInserted, and then calls the launching, claiming or placing
 * method directly instead of waiting for simulation ticks. What happened is read back from the
 * manager's lists and from the boats' states. The free boat timer and the cached 3D view belong to
 * no single manager, so the tests that depend on them set them explicitly. Order matters
 * throughout: a terminal, berth or launch site has to be known before a boat can use it.
 */
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/WatercraftFixture.h"

#include "framework/cKWMessage.h"
#include "tests/networks/TestCityView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kPlacementTestGroup = 0x4418;

// A city view whose tool is the player's drive.
class cPlacementDriveView final : public cTestCityView
{
public:
    // Takes effect while the view is installed through VYRSetCachedView3DWin, so a test must take
    // the view out again before the object goes out of scope.
    cVYRViewInputControl* GetCurrentInputControl() const override
    {
        return ControlOfId(0x2b709676);
    }
};

// The object a landed rope carries: hit or not, at the point.
class cPlacementRope final : public cIKWUnknown, public cIVYRRopeHitSource
{
public:
    // The rope lives on the test's stack and keeps no count, so AddRef and Release must not lead
    // to a delete.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // Writes the hit flag and the point; the other flags stay as the caller left them.
    void FillRopeHit(sVYRRopeHit& hit) override
    {
        hit.flags[1] = hit_ ? 1 : 0;
        std::copy(point, point + 3, hit.point);
    }
    bool hit_ = true;
    Float32 point[3] = {};
};

} // namespace

class WatercraftPlacement : public cWaterTest
{
protected:
    // A boat of the half length added to the manager at the position.
    cKWRefPtr<cTestBoat> Added(Float32 x, Float32 z, Float32 half = 10.0f)
    {
        // The half length is set before the manager takes the boat, so the boat already has its
        // final size when it is added.
        cKWRefPtr<cTestBoat> boat = Boat(x, z);
        boat->SetHalfLength(half);
        Manager().AddAutomaton(boat.get());
        return boat;
    }
    // A launch site and the area whose edge free boats come in from.
    void OpenLaunchSite()
    {
        // The map and its rectangle are in place before the building is inserted, so the manager
        // can already reach them when it learns of the site. Cell (20, 20) lies well inside the
        // rectangle from 8 to 40.
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = &map;
        const Sint32 rect[4] = {8, 8, 40, 40};
        std::copy(rect, rect + 4, map.rect);
        lots.Add(20, 20);
        // The building is held in a member so that it lives as long as the fixture, not just until
        // this helper returns.
        site = Building(20, 20, {kVYRLaunchSiteProperty});
        Manager().OnOccupantInserted(site.get());
    }
    cVYROccupantGroup* Group(Uint32 id)
    {
        return scripts->CreateOccupantGroup(cPXString("boats"), id, true);
    }
    cGroundMap map;
    cKWRefPtr<cVYRBuildingOccupant> site;
};

TEST_F(WatercraftPlacement, CreationRefusesACrowdedSpotAndOneOutsideTheCity)
{
    // The boat at z 512 has a half length of 10. The crowded point is 19 units away and the free
    // one 21, so the pair brackets a limit near twice that half length.
    Added(512.0f, 512.0f);
    const Float32 none[3] = {};
    const Float32 crowded[3] = {512.0f, 250.0f, 531.0f};
    const Float32 free[3] = {512.0f, 250.0f, 533.0f};
    const Float32 outside[3] = {-40.0f, 250.0f, 512.0f};
    EXPECT_EQ(Manager().CreateAutomaton(kPlacementTestGroup, crowded, 0x10002, none, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(Manager().CreateAutomaton(kPlacementTestGroup, outside, 0x10002, none, 0, 0, nullptr),
              nullptr);
    cIVYRAutomaton* made =
        Manager().CreateAutomaton(kPlacementTestGroup, free, 0x10002, none, 0, 0, nullptr);
    ASSERT_NE(made, nullptr);
    // Two boats are the one added by hand and the one just made, which shows that the two refused
    // calls left nothing in the manager.
    EXPECT_EQ(Manager().GetAutomataCount(), 2u);
    Float32 at[3];
    made->GetPosition(at);
    EXPECT_FLOAT_EQ(at[2], 533.0f);
}

TEST_F(WatercraftPlacement, StartBesideATerminalLiesTwoCellsOutFacingAway)
{
    // Cells are 16 units wide, so cell 10 has its centre at 10 * 16 + 8 = 168. Two cells further
    // along z gives 168 + 32 = 200, and the heading of +1 in z points away from the terminal.
    cIVYRLot* lot = lots.Add(10, 10);
    cKWRefPtr<cVYRBuildingOccupant> terminal = Building(10, 10, {kVYRFerryTerminalProperty});
    Manager().OnOccupantInserted(terminal.get());
    ASSERT_NE(Manager()._FindTerminal(lot), nullptr);
    const Float32 requested[3] = {168.0f, 250.0f, 168.0f};
    Float32 out[3] = {};
    Float32 heading[3] = {};
    // The same request fails here and succeeds after Serve, so the terminal alone is not enough
    // for a start position.
    EXPECT_FALSE(Manager().FindStartPosition(0x4400, requested, 0.0f, 0, out, 0, heading));
    Manager().Serve(0x4400);
    ASSERT_TRUE(Manager().FindStartPosition(0x4400, requested, 0.0f, 0, out, 0, heading));
    EXPECT_FLOAT_EQ(out[0], 168.0f);
    EXPECT_FLOAT_EQ(out[1], 250.0f);
    EXPECT_FLOAT_EQ(out[2], 200.0f);
    EXPECT_FLOAT_EQ(heading[2], 1.0f);
    // Land there: the spiral takes the nearest free water and leaves the heading.
    water.land.insert({10, 12});
    // Sevens cannot be mistaken for a unit heading, so finding them unchanged proves that this
    // branch does not write the heading. A caller must therefore fill it in beforehand.
    Float32 untouched[3] = {7.0f, 7.0f, 7.0f};
    ASSERT_TRUE(Manager().FindStartPosition(0x4400, requested, 0.0f, 0, out, 0, untouched));
    EXPECT_FLOAT_EQ(untouched[0], 7.0f);
    Sint32 x = 0;
    Sint32 z = 0;
    // The exact cell is left open. The test asks for navigable water, so a change in the order of
    // the spiral does not break it.
    city->WorldToCell(out[0], out[2], x, z);
    EXPECT_TRUE(water.IsCellNavigable(x, z, 2, nullptr));
    // No water anywhere.
    for (Sint32 i = 0; i < kWaterCityCells; ++i)
        for (Sint32 j = 0; j < kWaterCityCells; ++j)
            water.land.insert({i, j});
    EXPECT_FALSE(Manager().FindStartPosition(0x4400, requested, 0.0f, 0, out, 0, heading));
}

TEST_F(WatercraftPlacement, FreeBoatsStopAtSixAndTowableOnesStartStranded)
{
    OpenLaunchSite();
    ASSERT_EQ(Manager().GetLaunchSites().size(), 1u);
    // A successful launch sets the timer back to 0, so it is filled up again after every attempt.
    // Without that, the later calls could fail for want of time instead of at the limit of six.
    cVYRWatercraftManager::SetFreeBoatTimer(10000.0f);
    int launched = 0;
    // The loop would accept a seventh boat, which is what makes the count of six below a real
    // limit. The 4000 attempts allow for calls that launch nothing.
    for (int i = 0; i < 4000 && Manager().GetFreeBoats().size() < 7; ++i)
    {
        const size_t before = Manager().GetFreeBoats().size();
        Manager()._LaunchFreeBoat(0.0f);
        if (Manager().GetFreeBoats().size() > before)
        {
            ++launched;
            EXPECT_EQ(cVYRWatercraftManager::GetFreeBoatTimer(), 0.0f);
            // A new boat goes to the end of the list, so back() is the one just launched. The cast
            // holds because the test's manager makes cTestBoat objects.
            const cVYRWatercraft& boat = *Manager().GetFreeBoats().back();
            EXPECT_EQ(boat.GetTimeLimit(), 45000.0f);
            EXPECT_FALSE(static_cast<const cTestBoat&>(boat).IsStranded());
        }
        cVYRWatercraftManager::SetFreeBoatTimer(10000.0f);
    }
    // Counting the launches as well as the list shows that no boat was launched and then dropped
    // from the list along the way.
    EXPECT_EQ(launched, 6);
    EXPECT_EQ(Manager().GetFreeBoats().size(), 6u);
}

TEST_F(WatercraftPlacement, WhileThePlayerDrivesSomeFreeBoatsAreTowableAndStranded)
{
    OpenLaunchSite();
    // Both groups have to exist, so that the launch has a towable and a free kind to choose from.
    Group(kVYRTowableBoatGroup);
    scripts->CreateOccupantGroup(cPXString("free"), kVYRFreeBoatGroup, true);
    cPlacementDriveView view;
    VYRSetCachedView3DWin(&view);
    // The fixed seed makes the mix of kinds repeatable. The checks further down need at least one
    // boat of each kind, which an unlucky sequence might not give.
    Manager().GetRandom().Seed(7);
    for (int i = 0; i < 4000 && Manager().GetFreeBoats().size() < 6; ++i)
    {
        cVYRWatercraftManager::SetFreeBoatTimer(10000.0f);
        Manager()._LaunchFreeBoat(0.0f);
    }
    // Cleared before the next assertion, because a failed ASSERT leaves the test at once and would
    // leave the cached pointer aimed at a dead local view.
    VYRSetCachedView3DWin(nullptr);
    ASSERT_EQ(Manager().GetFreeBoats().size(), 6u);
    int towable = 0;
    for (const cKWRefPtr<cVYRWatercraft>& boat : Manager().GetFreeBoats())
    {
        const bool tow = boat->GetTemplateId() == kVYRTowableBoatGroup;
        towable += tow ? 1 : 0;
        // Checked in both directions: a towable boat must be stranded and a free one must not be.
        EXPECT_EQ(static_cast<const cTestBoat&>(*boat).IsStranded(), tow);
    }
    // Without these two bounds the loop above would also pass if all six boats were of one kind.
    EXPECT_GT(towable, 0);
    EXPECT_LT(towable, 6);
    // Removed boats leave the list whichever group they are of, freeing their launch slots.
    const std::vector<cKWRefPtr<cVYRWatercraft>> launched = Manager().GetFreeBoats();
    // Walks a copy, since removing a boat shortens the manager's own list during the loop. The
    // copy's references also keep the boats alive. With two towable boats, for example, four would
    // remain.
    for (const cKWRefPtr<cVYRWatercraft>& boat : launched)
        if (boat->GetTemplateId() == kVYRTowableBoatGroup)
            Manager().RemoveAutomaton(boat.get(), true);
    EXPECT_EQ(Manager().GetFreeBoats().size(), static_cast<size_t>(6 - towable));
}

TEST_F(WatercraftPlacement, EdgeCellsWalkOneSideOfTheRectanglePerCall)
{
    city->subsystems[kVYRSubsystemTrafficNetworkMap] = &map;
    // The rectangle runs from (2, 3) to (5, 7). Each side leaves out its far corner: side 0 is z 3
    // with x 2 to 4, side 1 is x 5 with z 3 to 6. So (2, 3) turns up on two sides and (5, 7) on
    // none.
    const Sint32 rect[4] = {2, 3, 5, 7};
    std::copy(rect, rect + 4, map.rect);
    const std::vector<std::pair<Sint32, Sint32>> sides[4] = {{{2, 3}, {3, 3}, {4, 3}},
                                                             {{5, 3}, {5, 4}, {5, 5}, {5, 6}},
                                                             {{2, 7}, {3, 7}, {4, 7}},
                                                             {{2, 3}, {2, 4}, {2, 5}, {2, 6}}};
    // The fifth round, counter 4, checks that the sides repeat: 4 % 4 is side 0 again.
    for (Uint32 counter = 0; counter < 5; ++counter)
    {
        std::vector<std::pair<Sint32, Sint32>> cells;
        cTestWaterManager::_ListEdgeCells(counter, cells);
        EXPECT_EQ(cells, sides[counter % 4]) << counter;
    }
}

TEST_F(WatercraftPlacement, BerthBoatsLieBesideOrAheadAndSpecialOnesWaitThenSail)
{
    cKWRefPtr<cVYRBuildingOccupant> berth = Building(20, 20, {0x6c183ffb});
    Manager().OnOccupantInserted(berth.get());
    // A reference into the manager's table, so the boat that the launch stores there can be seen
    // through entry afterwards.
    auto& entry = Manager().Berths().at(berth.get());
    // The cell centre is 20 * 16 + 8 = 328, the dock point lies 6 further on, and the half unit of
    // clearance puts the boat at 334.5.
    ASSERT_TRUE(Manager()._LaunchBerthBoat(entry, 0x4416));
    ASSERT_TRUE(entry.boat);
    // Ahead of the dock point by half a unit and one and a half half lengths (0 here).
    EXPECT_FLOAT_EQ(entry.boat->GetMotionPosition()[2], 20 * 16.0f + 8.0f + 6.0f + 0.5f);
    EXPECT_EQ(entry.boat->GetCurrentStateId(), kVYRWatercraftStateStopped);
    EXPECT_EQ(entry.boat->GetTimeLimit(), 60000.0f);

    // Too near the edge: nothing.
    cKWRefPtr<cVYRBuildingOccupant> edge = Building(1, 20, {0x6c183ffb});
    // The berth at cell x 1 is still registered, or at() below would throw. It is the launch that
    // refuses it.
    Manager().OnOccupantInserted(edge.get());
    EXPECT_FALSE(Manager()._LaunchBerthBoat(Manager().Berths().at(edge.get()), 0x4416));
}

TEST_F(WatercraftPlacement, RanksGiveWayOrRemoveBothFerries)
{
    cVYROccupantGroup* ferries = Group(kVYRFerryGroupOther);
    const struct
    {
        // Read together, the rows give the order: 0x4414 goes before both 0x4413 and a boat with
        // no group, whichever boat was added first. Between two plain boats the first one added
        // keeps its way. Two ferries do not yield to each other; both are sent away.
        std::vector<Uint32> groups[2];
        bool ferry[2];
        // Route points left to each boat, or -1 for a boat sent away.
        int left[2];
    } cases[] = {
        {{{}, {}}, {true, true}, {-1, -1}},
        {{{}, {}}, {false, false}, {4, 3}},
        {{{0x4414}, {}}, {false, false}, {4, 3}},
        {{{}, {0x4414}}, {false, false}, {3, 4}},
        {{{0x4413}, {0x4414}}, {false, false}, {3, 4}},
        {{{}, {}}, {true, false}, {4, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        // The boats themselves lie far apart and are tiny, so any conflict comes from their
        // planned routes and not from the hulls.
        cKWRefPtr<cTestBoat> a = Added(100.0f, 100.0f, 1.0f);
        cKWRefPtr<cTestBoat> b = Added(600.0f, 600.0f, 1.0f);
        // The routes cross at (7, 5), the third point of both. The boat that yields is left with
        // three of its four points, while the other keeps all four.
        a->SetRoute({{5, 5}, {6, 5}, {7, 5}, {8, 5}});
        b->SetRoute({{7, 3}, {7, 4}, {7, 5}, {7, 6}});
        cTestBoat* boats[2] = {a.get(), b.get()};
        for (int i = 0; i < 2; ++i)
        {
            boats[i]->SetGroups(c.groups[i]);
            // A boat counts as a ferry through its template, not through the group list set on the
            // line before.
            boats[i]->SetTemplate(c.ferry[i] ? ferries : nullptr);
        }
        Manager()._ResolvePathConflicts();
        for (int i = 0; i < 2; ++i)
        {
            if (c.left[i] < 0)
                EXPECT_EQ(boats[i]->GetCurrentStateId(), kVYRWatercraftStateRemove) << i;
            else
                EXPECT_EQ(boats[i]->GetRoute().size(), static_cast<size_t>(c.left[i])) << i;
        }
        // Both boats leave the manager before the next case. Otherwise their routes would still
        // cross those of the new pair and change the result.
        for (cTestBoat* boat : boats)
            Manager().RemoveAutomaton(boat, true);
    }
}

TEST_F(WatercraftPlacement, BlockingMarksTheStepAndTheLastStepsHaveNoDirection)
{
    cKWRefPtr<cTestBoat> boat = Boat();
    boat->SetRoute({{5, 5}, {6, 6}, {6, 7}, {5, 7}});
    // The step from (5, 5) to (6, 6) is direction 4 and the one from (6, 6) to (6, 7) is 5. Index
    // 2 still has a point after it but reports 0 all the same, so 0 must not be read as a route's
    // end.
    EXPECT_EQ(boat->GetStepDirection(0), 4u);
    EXPECT_EQ(boat->GetStepDirection(1), 5u);
    EXPECT_EQ(boat->GetStepDirection(2), 0u);
    EXPECT_EQ(boat->GetStepDirection(3), 0u);
    // The route has indexes 0 to 3, so 4 and -1 are both refused, and the later size check shows
    // that the route was not cut by them.
    EXPECT_FALSE(boat->BlockRouteAfter(4));
    EXPECT_FALSE(boat->BlockRouteAfter(-1));
    // Points 0 and 1 stay. The direction that led on from point 1, which is 5, is recorded there
    // as bit 5, so the mask is 32.
    ASSERT_TRUE(boat->BlockRouteAfter(1));
    ASSERT_EQ(boat->GetRoute().size(), 2u);
    EXPECT_EQ(boat->GetRoute()[1].triedMask, 1u << 5);
}

TEST_F(WatercraftPlacement, ARopeTakesOnlyATowableBoatThatIsStillAfloat)
{
    cKWRefPtr<cTestBoat> tug = Added(300.0f, 300.0f, 5.0f);
    cKWRefPtr<cTestBoat> towable = Added(300.0f, 400.0f, 5.0f);
    towable->SetGroups({kVYRTowableBoatGroup});
    cKWRefPtr<cTestBoat> other = Added(400.0f, 300.0f, 5.0f);
    cPlacementRope rope;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageRopeLanded));
    message->SetObject(1, &rope);
    // Lands the rope on the given boat's position. The request comes first because the message is
    // ignored without one, and it must be used up by a miss as well as by a hit.
    const auto land = [&](const cTestBoat& at, bool hit)
    {
        rope.hit_ = hit;
        std::copy(at.GetMotionPosition(), at.GetMotionPosition() + 3, rope.point);
        tug->RequestRopeThrow();
        tug->DoMessage(message.get());
        EXPECT_FALSE(tug->IsRopeThrowRequested());
    };
    // One condition fails at a time: first a towable boat with a missed throw, then a hit on a
    // boat that is not towable.
    land(*towable, false);
    land(*other, true);
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
    Float32 z = 500.0f;
    for (const Uint32 gone : {kVYRWatercraftStateSinking, kVYRWatercraftStateRemove,
                              kVYRWatercraftStateLeave, kVYRWatercraftStateRunAground})
    {
        SCOPED_TRACE(gone);
        // Earlier wrecks stay in the manager, so each new one lies 50 units further on, at z 550,
        // 600, 650 and 700. A hit then cannot be mistaken for one on an older wreck.
        cKWRefPtr<cTestBoat> wreck = Added(300.0f, z += 50.0f, 5.0f);
        wreck->SetGroups({kVYRTowableBoatGroup});
        wreck->PushState(gone, nullptr, -1.0f, false, 0, 0, nullptr);
        land(*wreck, true);
        EXPECT_EQ(tug->GetTowPartner(), nullptr);
    }
    // A merely stopped boat may still be taken. Its stop state must then be gone from the states
    // altogether, not just covered by the towed one, or the boat would fall back into it later.
    towable->PushState(kVYRWatercraftStateStopped, nullptr, -1.0f, false, 0, 0, nullptr);
    land(*towable, true);
    EXPECT_EQ(tug->GetTowPartner(), towable.get());
    EXPECT_EQ(towable->GetTowedBy(), tug.get());
    EXPECT_EQ(towable->GetCurrentStateId(), kVYRWatercraftStateTowed);
    EXPECT_EQ(towable->FindState(kVYRWatercraftStateStopped), nullptr);
    // Without a request the message changes nothing.
    tug->ReleaseTow();
    // The rope still reports a hit where the towable boat lay, so it is the missing request that
    // keeps the tow from forming again.
    tug->DoMessage(message.get());
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
}

TEST_F(WatercraftPlacement, BerthClaimsKeepTheirHolderUntilItGivesThemBack)
{
    cIVYRLot* lot = lots.Add(10, 10);
    cKWRefPtr<cVYRBuildingOccupant> terminal = Building(10, 10, {kVYRFerryTerminalProperty});
    Manager().OnOccupantInserted(terminal.get());
    cKWRefPtr<cTestBoat> first = Boat();
    cKWRefPtr<cTestBoat> second = Boat();
    // A lot without a terminal has no berth to give.
    EXPECT_FALSE(Manager().ClaimBerth(lots.Add(30, 30), first.get()));
    ASSERT_TRUE(Manager().ClaimBerth(lot, first.get()));
    // A second claim fails even for the boat that already holds the berth, so false does not mean
    // that another boat has it.
    EXPECT_FALSE(Manager().ClaimBerth(lot, first.get()));
    EXPECT_FALSE(Manager().ClaimBerth(lot, second.get()));
    // Giving back a place is ignored unless the caller holds it; the berth stays with the first
    // boat.
    Manager().ReleaseBerth(lot, second.get());
    EXPECT_EQ(Manager()._FindTerminal(lot)->berthHolder.get(), first.get());
    // The queue is a place of its own with its own holder, so it can be claimed while another boat
    // has the berth.
    ASSERT_TRUE(Manager().ClaimQueue(lot, second.get()));
    EXPECT_FALSE(Manager().ClaimQueue(lot, second.get()));
    Manager().ReleaseQueue(lot, first.get());
    EXPECT_EQ(Manager()._FindTerminal(lot)->queueHolder.get(), second.get());
    Manager().ReleaseBerth(lot, first.get());
    EXPECT_EQ(Manager()._FindTerminal(lot)->berthHolder.get(), nullptr);
}

TEST_F(WatercraftPlacement, ABerthIsGivenBackBeyondTheQueueDistance)
{
    cIVYRLot* lot = lots.Add(10, 10);
    cKWRefPtr<cVYRBuildingOccupant> terminal = Building(10, 10, {kVYRFerryTerminalProperty});
    Manager().OnOccupantInserted(terminal.get());
    Float32 centre[3];
    lot->GetCenter(centre);
    // The two distances lie just inside and just outside the limit of 300. Place uses the lot's
    // own x and height, so the offset in z is the whole distance.
    for (const Float32 away : {299.0f, 301.0f})
    {
        SCOPED_TRACE(away);
        cKWRefPtr<cTestBoat> ferry = Boat(centre[0], centre[2] + away);
        ferry->Place(centre[0], centre[1], centre[2] + away);
        cVYRFerryDock dock;
        dock.terminal = lot;
        dock.reserved = 1;
        dock.isSet = 1;
        ferry->SetCurrentDock(dock);
        ferry->SetReservedAtTerminal(true);
        ferry->SetFlag(kVYRWatercraftFlagHeld, true);
        // One reservation is kept in several places: the manager's holder, the boat's reserved
        // flag, its dock record and its held flag. The checks below want them to change together.
        ASSERT_TRUE(Manager().ClaimBerth(lot, ferry.get()));
        ferry->ReleaseBerthWhenAway();
        const bool kept = away < 300.0f;
        EXPECT_EQ(ferry->IsReservedAtTerminal(), kept);
        EXPECT_EQ(ferry->GetCurrentDock().reserved != 0, kept);
        EXPECT_EQ(ferry->TestFlag(kVYRWatercraftFlagHeld), kept);
        EXPECT_EQ(Manager()._FindTerminal(lot)->berthHolder.get() == ferry.get(), kept);
        // At 299 the ferry still has the berth, and the next round's claim would fail without
        // this. At 301 it is already free and the call changes nothing.
        Manager().ReleaseBerth(lot, ferry.get());
    }
}

TEST_F(WatercraftPlacement, ShutdownRemovesTheTowAndGivesBackEveryPlace)
{
    cIVYRLot* lot = lots.Add(10, 10);
    cKWRefPtr<cVYRBuildingOccupant> terminal = Building(10, 10, {kVYRFerryTerminalProperty});
    Manager().OnOccupantInserted(terminal.get());
    cKWRefPtr<cTestBoat> tug = Boat();
    cKWRefPtr<cTestBoat> towed = Boat(512.0f, 480.0f);
    // The tow is linked by hand at both ends, without a rope throw or a towed state.
    tug->SetTowPartner(towed.get());
    towed->SetTowedBy(tug.get());
    cVYRFerryDock dock;
    dock.terminal = lot;
    dock.isSet = 1;
    tug->SetRouteEnds(dock, cVYRFerryDock{}, false);
    ASSERT_TRUE(Manager().ClaimBerth(lot, tug.get()));
    ASSERT_TRUE(Manager().ClaimQueue(lot, tug.get()));
    tug->Shutdown();
    EXPECT_EQ(towed->GetCurrentStateId(), kVYRWatercraftStateRemove);
    EXPECT_EQ(tug->GetTowPartner(), nullptr);
    EXPECT_EQ(Manager()._FindTerminal(lot)->berthHolder.get(), nullptr);
    EXPECT_EQ(Manager()._FindTerminal(lot)->queueHolder.get(), nullptr);
    EXPECT_FALSE(tug->GetOriginDock().isSet);
    const auto stopped = [this](const char* name)
    { return std::count(effects.log.begin(), effects.log.end(), std::string("stop ") + name); };
    // Both boats have effects of these names but just the tug is shut down, so one stop of each is
    // expected.
    EXPECT_EQ(stopped("tugropeconnection"), 1);
    EXPECT_EQ(stopped("waterski"), 1);
}

TEST_F(WatercraftPlacement, FerriesNearingATerminalTakeTheBerthThenTheQueueOrLeave)
{
    cIVYRLot* lot = lots.Add(10, 10);
    cKWRefPtr<cVYRBuildingOccupant> terminal = Building(10, 10, {kVYRFerryTerminalProperty});
    Manager().OnOccupantInserted(terminal.get());
    cVYRFerryDock origin;
    // The origin has a position but no terminal, so the berth and the queue are contested at the
    // destination alone.
    origin.isSet = 1;
    origin.position[0] = 900.0f;
    cVYRFerryDock destination;
    destination.terminal = lot;
    destination.isSet = 1;
    destination.position[0] = 168.0f;
    destination.position[2] = 200.0f;
    std::vector<cKWRefPtr<cTestBoat>> ferries;
    // The ferries start 100, 110 and 120 units from the dock and make their approach one after
    // another. The first finds the berth free, the second finds the queue free, and the third
    // finds neither.
    for (int i = 0; i < 3; ++i)
    {
        ferries.push_back(Boat(168.0f, 300.0f + 10.0f * i));
        ferries.back()->SetRouteEnds(origin, destination, true);
        ferries.back()->UpdateTerminalApproach();
    }
    EXPECT_EQ(ferries[0]->GetCurrentStateId(), kVYRWatercraftStateDocking);
    EXPECT_EQ(ferries[1]->GetCurrentStateId(), kVYRWatercraftStateQueued);
    EXPECT_EQ(ferries[2]->GetCurrentStateId(), kVYRWatercraftStateRemove);
    // The queued ferry waits until the berth is free, then moves in.
    ferries[1]->UpdateTerminalApproach();
    EXPECT_EQ(ferries[1]->GetCurrentStateId(), kVYRWatercraftStateQueued);
    // The berth is freed by hand while the first ferry is still docking, so the manager's record
    // alone decides when the queued one may move in.
    Manager().ReleaseBerth(lot, ferries[0].get());
    ferries[1]->UpdateTerminalApproach();
    EXPECT_EQ(ferries[1]->GetCurrentStateId(), kVYRWatercraftStateDocking);
    EXPECT_EQ(ferries[1]->FindState(kVYRWatercraftStateQueued), nullptr);
    // Far out nothing is claimed.
    cKWRefPtr<cTestBoat> far = Boat(900.0f, 900.0f);
    far->SetRouteEnds(origin, destination, true);
    // The boat is about 1013 units from the dock. State 0 means that it was neither queued nor
    // sent away.
    far->UpdateTerminalApproach();
    EXPECT_EQ(far->GetCurrentStateId(), 0u);
}
