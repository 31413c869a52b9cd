/*
 * Drives the water traffic manager step by step against faked lots, terrain and traffic data, and
 * checks what each step leaves in its registries. Inserted buildings become ferry terminals,
 * launch sites or berths; a sync then turns the reported services into route slots on the origin's
 * terminal, and a launch fills those slots with boats. Order matters: a service whose origin is
 * not yet a registered terminal is dropped by the sync. Tests either call the sync and launch
 * steps directly or reach them through ticks and the manager's timers. Removing a boat or a
 * building has to undo the matching slot, berth or terminal entry.
 */
#include "framework/cKWMessage.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "tests/automata/WatercraftFixture.h"
#include "tests/city/FakeSimulator.h"
#include "tests/networks/TestCityView.h"

namespace
{

constexpr Uint32 kManagerTestTerminal = kVYRFerryTerminalProperty;
constexpr Uint32 kManagerTestSite = kVYRLaunchSiteProperty;
constexpr Uint32 kManagerTestBerth = 0x6c183ffb;

// A city view whose current tool the test names.
class cManagerTestView final : public cTestCityView
{
public:
    // Looked up from `tool` on every call, so a test can change the tool between two ticks without
    // installing the view again.
    cVYRViewInputControl* GetCurrentInputControl() const override { return ControlOfId(tool); }
    Uint32 tool = 0;
};

} // namespace

// A terminal pair with one route between them, reported by the traffic simulator.
class WatercraftManager : public cWaterTest
{
protected:
    void SetUp() override
    {
        cWaterTest::SetUp();
        here = lots.Add(10, 10);
        there = lots.Add(40, 40);
        hereBuilding = Building(10, 10, {kManagerTestTerminal});
        // The last argument turns this building by two quarter turns, so its front faces -z while
        // the one at `here` faces +z. The two dock points and headings therefore differ, which
        // lets a test tell at which end a ferry started.
        thereBuilding = Building(40, 40, {kManagerTestTerminal}, 2);
        // Both groups must exist before a launch, since a ferry takes its template from them: a
        // route of kind 1 gives a boat whose template is kVYRFerryGroupKindOne.
        scripts->CreateOccupantGroup(cPXString("ferry"), kVYRFerryGroupOther, true);
        scripts->CreateOccupantGroup(cPXString("kind one ferry"), kVYRFerryGroupKindOne, true);
    }
    void TearDown() override
    {
        // The cached window may point at `view`, a member of this fixture that dies with it, so
        // the pointer is cleared before the base tears down the rest.
        VYRSetCachedView3DWin(nullptr);
        cWaterTest::TearDown();
    }
    sVYRFerryService Route(cIVYRLot* from, cIVYRLot* to, Uint32 kind = 0)
    {
        sVYRFerryService route;
        route.originLot = from;
        route.targetLot = to;
        route.kind = kind;
        // The way out starts beside the lot at (10, 10) and the way back beside the one at (40,
        // 40). They differ in cells and in length, so comparing a dock's path shows which of the
        // two it was given.
        route.route = Path({{11, 11}, {12, 11}, {12, 12}});
        route.reverseRoute = Path({{39, 39}, {38, 39}});
        return route;
    }
    sVYRFerryService EdgeRoute(cIVYRLot* from, Sint16 x, Sint16 z)
    {
        // A route over the city's edge has no target lot; the connection cell takes its place. Two
        // edge routes from one terminal that differ in that cell, such as (0, 12) and (0, 13), get
        // separate slots.
        sVYRFerryService route = Route(from, nullptr);
        route.isLanding = 1;
        route.connX = x;
        route.connZ = z;
        return route;
    }
    // Both terminals registered, the routes reported and read on the next tick.
    void Report(std::initializer_list<sVYRFerryService> routes)
    {
        cTestWaterManager& m = Manager();
        // Calling Report again in the same test is harmless: a building that is already registered
        // does not get a second entry.
        m.OnOccupantInserted(hereBuilding.get());
        m.OnOccupantInserted(thereBuilding.get());
        traffic.services.assign(routes.begin(), routes.end());
        // The direct call reads the services at once, so a test can look at the slots without
        // running a tick.
        m._SyncFerryRoutes();
    }
    sVYRWatercraftTerminal& Terminal(cIVYRLot* lot)
    {
        sVYRWatercraftTerminal* terminal = Manager()._FindTerminal(lot);
        EXPECT_NE(terminal, nullptr);
        return *terminal;
    }
    // Unpaused ticks of the manager until the count is reached.
    void Ticks(int count, Float32 ms)
    {
        // Whether these ticks count as paused depends on the simulator registered with the city,
        // not on this loop.
        for (int i = 0; i < count; ++i)
            Manager().Update(0, ms);
    }

    // Plain pointers that rely on the faked city to hold the lots. A test that takes a lot out of
    // its cell has to keep a reference of its own.
    cIVYRLot* here = nullptr;
    cIVYRLot* there = nullptr;
    cKWRefPtr<cVYRBuildingOccupant> hereBuilding;
    cKWRefPtr<cVYRBuildingOccupant> thereBuilding;
    cFakeSimulator simulator;
    cManagerTestView view;
};

TEST_F(WatercraftManager, AnswersItsClassAndConfiguresTheBaseForWater)
{
    cTestWaterManager& m = Manager();
    void* self = nullptr;
    ASSERT_TRUE(m.QueryInterface(kVYRWatercraftManagerCID, &self));
    EXPECT_EQ(self, &m);
    // QueryInterface handed out a reference of its own, which is given back here.
    m.Release();
    EXPECT_EQ(m.GetClassID(), kVYRWatercraftManagerCID);
    EXPECT_EQ(m.GetExemplarType(), 25u);
    EXPECT_EQ(m.GetDefaultGroup(), 0x4412u);
    EXPECT_EQ(m.GetDefaultClassId(), kVYRWatercraftCID);
    EXPECT_EQ(m.GetMaxAutomata(), VYRGetAutomataTuning().watercraftLimit) << "the tuning's limit";
    EXPECT_EQ(cVYRWatercraftManager::GetSharedRandom(), &m.GetRandom());
    EXPECT_TRUE(m.AddAutomaton(nullptr));
    EXPECT_EQ(m.GetAutomataCount(), 1u) << "null makes a boat";
    // Null is accepted on removal too and reported as success.
    EXPECT_TRUE(m.RemoveAutomaton(nullptr, true));
    m.Shutdown();
    // The static pointer leads to this manager's own generator, so Shutdown has to clear it or it
    // would outlive its owner.
    EXPECT_EQ(cVYRWatercraftManager::GetSharedRandom(), nullptr);
}

TEST_F(WatercraftManager, PausedTicksAdvanceNoTimerAndTheFirstLaunchWaits35Seconds)
{
    Report({Route(here, there)});
    // Pausing works through this subsystem entry, so it must be in place before `paused` can have
    // an effect.
    city->subsystems[kVYRSubsystemSimulator] = &simulator;
    simulator.paused = true;
    // 100 seconds would carry both timers past their limits of 35 and 60 seconds if paused time
    // counted.
    Ticks(100, 1000.0f);
    EXPECT_EQ(cVYRWatercraftManager::GetFerryLaunchTimer(), 0.0f);
    EXPECT_EQ(cVYRWatercraftManager::GetReservationTimer(), 0.0f);
    EXPECT_EQ(Manager().GetAutomataCount(), 0u);
    simulator.paused = false;
    // The limit is tested before the tick's own time is added. After 35 ticks of 1000 ms the timer
    // reads 35000 with nothing launched; the 36th tick finds it at the limit, launches and leaves
    // it at 0, not 1000.
    Ticks(35, 1000.0f);
    EXPECT_EQ(Manager().GetAutomataCount(), 0u);
    EXPECT_EQ(cVYRWatercraftManager::GetFerryLaunchTimer(), 35000.0f);
    Ticks(1, 1000.0f);
    EXPECT_EQ(Manager().GetAutomataCount(), 1u) << "launched once the timer has reached 35 s";
    EXPECT_EQ(cVYRWatercraftManager::GetFerryLaunchTimer(), 0.0f);
}

// Berth and queue places are kept by reference to a boat, and the sweep frees those whose boat is
// in no route slot. As with the launch timer, 60 ticks of a second merely fill the timer and the
// 61st does the work.
TEST_F(WatercraftManager, ReservationSweepAfterAMinuteDropsHoldersWithoutARoute)
{
    Report({Route(here, there)});
    cKWRefPtr<cTestBoat> stray = Boat();
    cKWRefPtr<cTestBoat> ferry = Boat();
    Terminal(here).berthHolder = stray.get();
    Terminal(here).queueHolder = ferry.get();
    // The one assignment that makes `ferry` a serving boat; `stray` gets none, and that is the
    // difference the sweep acts on.
    Terminal(here).routes.front().ferry = ferry.get();
    // The terminal at `there` has no slot of its own, yet its berth must stay held: a slot at
    // another terminal is enough to keep the reservation.
    Terminal(there).berthHolder = ferry.get();
    Ticks(60, 1000.0f);
    EXPECT_EQ(Terminal(here).berthHolder.get(), stray.get());
    Ticks(1, 1000.0f);
    EXPECT_EQ(Terminal(here).berthHolder.get(), nullptr);
    EXPECT_EQ(Terminal(here).queueHolder.get(), ferry.get()) << "it serves a route";
    EXPECT_EQ(Terminal(there).berthHolder.get(), ferry.get());
    Terminal(here).routes.front().ferry.Reset();
}

// Where two buildings compete for one lot, the first one inserted keeps the entry. Inserting the
// same building twice changes nothing.
TEST_F(WatercraftManager, BuildingsFillOneEntryPerLotOrBuilding)
{
    cTestWaterManager& m = Manager();
    cKWRefPtr<cVYRBuildingOccupant> second = Building(10, 10, {kManagerTestTerminal});
    cKWRefPtr<cVYRBuildingOccupant> both = Building(20, 20, {kManagerTestSite, kManagerTestBerth});
    cKWRefPtr<cVYRBuildingOccupant> site = Building(20, 20, {kManagerTestSite});
    // Has the terminal and the launch site property and still enters no registry, because of the
    // further properties it carries.
    cKWRefPtr<cVYRBuildingOccupant> ignored =
        Building(30, 30, {kManagerTestTerminal, kManagerTestSite, 0xcc3a1723, 0x029244db});
    lots.Add(20, 20);
    lots.Add(30, 30);
    cKWRefPtr<cIVYROccupant> plain(static_cast<cIVYROccupant*>(cVYROccupant::Create()));
    // The property alone does not make a terminal. This occupant has it but is no building, and it
    // is passed over.
    SetPropertyBool(plain->GetPropertyHolder(), kManagerTestTerminal, true);
    lots.Add(0, 0);
    for (cIVYROccupant* building :
         {static_cast<cIVYROccupant*>(hereBuilding.get()),
          static_cast<cIVYROccupant*>(hereBuilding.get()),
          static_cast<cIVYROccupant*>(second.get()), static_cast<cIVYROccupant*>(both.get()),
          static_cast<cIVYROccupant*>(site.get()), static_cast<cIVYROccupant*>(ignored.get()),
          plain.get()})
        m.OnOccupantInserted(building);
    ASSERT_EQ(m.GetFerryTerminals().size(), 1u) << "one per lot; none without a building face";
    EXPECT_EQ(m.GetFerryTerminals().begin()->second.building.get(), hereBuilding.get());
    EXPECT_EQ(m.GetBerths().size(), 1u);
    ASSERT_EQ(m.GetLaunchSites().size(), 1u);
    EXPECT_EQ(m.GetLaunchSites().begin()->second.building.get(), both.get());

    // Removing a building that never got an entry must leave the other entries as they are.
    m.OnOccupantRemoved(ignored.get());
    // The second site building on this lot was turned away when inserted and does not move up now,
    // so the launch sites end up empty.
    m.OnOccupantRemoved(both.get());
    EXPECT_TRUE(m.GetBerths().empty()) << "a berth that is also a launch site leaves both";
    EXPECT_TRUE(m.GetLaunchSites().empty());
    EXPECT_EQ(m.GetFerryTerminals().size(), 1u);
}

TEST_F(WatercraftManager, BerthBoatGroupsFollowTheBuildingsProperties)
{
    // The properties have a rank that does not depend on their order: 0x6c36283c gives 0x4411 even
    // when 0xcc3a1723 stands before it. A building with neither falls back to 0x4416.
    const struct
    {
        std::vector<Uint32> properties;
        Uint32 group;
    } cases[] = {{{0x6c36283c}, 0x4411},
                 {{0xcc3a1723, 0x6c36283c}, 0x4411},
                 {{0xcc3a1723}, 0x4419},
                 {{0x4c18336d}, 0x4416},
                 {{}, 0x4416}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRBuildingOccupant> berth = Building(5, 5, c.properties);
        EXPECT_EQ(cVYRWatercraftManager::ChooseBerthBoatGroup(berth.get()), c.group)
            << c.properties.size();
    }
}

TEST_F(WatercraftManager, RemovedTerminalSendsItsFerriesAwayUntilInsertedAgain)
{
    Report({Route(here, there), EdgeRoute(here, 0, 12)});
    cTestWaterManager& m = Manager();
    // Called directly, so the 35 second launch timer plays no part.
    m._LaunchFerries();
    ASSERT_EQ(Terminal(here).routes.size(), 2u);
    // The reference keeps the boat within reach after its slot has vanished together with the
    // terminal.
    cKWRefPtr<cVYRWatercraft> ferry = Terminal(here).routes[0].ferry;
    ASSERT_TRUE(ferry);
    m.OnOccupantRemoved(hereBuilding.get());
    EXPECT_EQ(m._FindTerminal(here), nullptr);
    EXPECT_TRUE(ferry->FindState(kVYRWatercraftStateRemove));
    // The services are still reported, but a sync attaches routes to registered terminals and does
    // not create a terminal for them.
    m._SyncFerryRoutes();
    EXPECT_EQ(m._FindTerminal(here), nullptr) << "no routes come back for a removed terminal";
    m.OnOccupantInserted(hereBuilding.get());
    m._SyncFerryRoutes();
    EXPECT_EQ(Terminal(here).routes.size(), 2u);
    m.RemoveAutomaton(ferry.get(), true);
}

// With false as the second argument the boat is not taken away at once but enters its removing
// phase. Its effects have to stop at that moment, or the wake would go on running behind a boat
// that is fading out.
TEST_F(WatercraftManager, AFadingBoatsAttachedEffectsAreStopped)
{
    cTestWaterManager& m = Manager();
    cKWRefPtr<cTestBoat> boat = BoatWithEffects({{"fx_wake", "SMLWake"}});
    cWaterEffect* wake = effects.Find("SMLWake");
    ASSERT_NE(wake, nullptr);
    wake->Start(0);
    m.RemoveAutomaton(boat.get(), false);
    EXPECT_FALSE(wake->running);
    EXPECT_TRUE(boat->IsRemoving());
    // No tick runs the fade to its end here, so the boat is shut down by hand.
    boat->Shutdown();
}

TEST_F(WatercraftManager, RemovedBoatLeavesItsSlotAndItsBerth)
{
    Report({Route(here, there)});
    cTestWaterManager& m = Manager();
    m._LaunchFerries();
    cKWRefPtr<cVYRWatercraft> ferry = Terminal(here).routes[0].ferry;
    ASSERT_TRUE(ferry);
    // The slot is freed as soon as the fade begins, not when the boat is finally gone, so the
    // route can be served again.
    m.RemoveAutomaton(ferry.get(), false);
    EXPECT_FALSE(Terminal(here).routes[0].ferry);

    cKWRefPtr<cVYRBuildingOccupant> berth = Building(20, 20, {kManagerTestBerth});
    m.OnOccupantInserted(berth.get());
    cKWRefPtr<cTestBoat> moored = Boat();
    moored->AddToGroup(0x4416);
    // The berths are readable from outside through a const accessor, hence the cast to moor a boat
    // by hand. The berth must be registered first, as the later checks look it up by its building.
    const_cast<cVYRWatercraftManager::cBerths&>(m.GetBerths())[berth.get()].boat = moored.get();
    m.RemoveAutomaton(moored.get(), true);
    EXPECT_FALSE(m.GetBerths().at(berth.get()).boat);
    moored = Boat();
    const_cast<cVYRWatercraftManager::cBerths&>(m.GetBerths())[berth.get()].boat = moored.get();
    // The boat is found through the berth's entry. It is sent off by the remove state rather than
    // dropped on the spot, so it is still there to be asked.
    m.OnOccupantRemoved(berth.get());
    EXPECT_TRUE(moored->FindState(kVYRWatercraftStateRemove)) << "its building went";
}

TEST_F(WatercraftManager, NoFerriesWhileThePlayerDrives)
{
    Report({Route(here, there)});
    VYRSetCachedView3DWin(&view);
    view.tool = 0x2b709676;
    // 80 seconds are more than two launch periods, so the empty count comes from the driving tool
    // and not from a timer that is still short.
    Ticks(80, 1000.0f);
    EXPECT_EQ(Manager().GetAutomataCount(), 0u);
    view.tool = 0;
    // A full period and one tick: the launch falls due within it whatever the timer held while the
    // tool was active.
    Ticks(36, 1000.0f);
    EXPECT_EQ(Manager().GetAutomataCount(), 1u);
}

TEST_F(WatercraftManager, FerryDataMessageResyncsOnTheNextTick)
{
    Report({});
    traffic.services = {Route(here, there)};
    // The sync inside Report has already asked the traffic simulator, so the count starts again to
    // show what the message alone causes.
    traffic.asked = 0;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageFerryRoutesChanged);
    EXPECT_TRUE(Manager().DoMessage(message.get()));
    EXPECT_TRUE(Manager().IsFerryDataChanged());
    // The message merely sets a flag. The simulator is asked in the next tick, and 10 ms are
    // enough because the resync waits for no timer.
    EXPECT_EQ(traffic.asked, 0);
    Ticks(1, 10.0f);
    EXPECT_EQ(traffic.asked, 1);
    EXPECT_FALSE(Manager().IsFerryDataChanged());
    EXPECT_EQ(Terminal(here).routes.size(), 1u);
}

// ---- The ferry service

using FerryService = WatercraftManager;

TEST_F(FerryService, RoutesApplyBySlotAndAnEmptyListSendsEveryFerryAway)
{
    cIVYRLot* elsewhere = lots.Add(50, 20);
    sVYRFerryService updated = Route(here, there);
    updated.outboundCount = 7;
    // Five services leave three slots: the first and third share origin and target and merge, the
    // second starts at a lot without a terminal and is dropped, and the two edge routes differ in
    // their connection cell.
    Report({Route(here, there), Route(elsewhere, there), updated, EdgeRoute(here, 0, 12),
            EdgeRoute(here, 0, 13)});
    ASSERT_EQ(Terminal(here).routes.size(), 3u) << "the same route twice keeps one slot";
    EXPECT_EQ(Terminal(here).routes[0].route.outboundCount, 7) << "updated by the later one";
    EXPECT_EQ(Terminal(here).routes[0].startAtOrigin, 0);
    // A slot belongs to the terminal where the route starts. The target terminal gets none,
    // although ferries call there.
    EXPECT_TRUE(Terminal(there).routes.empty());
    EXPECT_EQ(Manager()._FindTerminal(elsewhere), nullptr) << "an origin that is no terminal";

    Manager()._LaunchFerries();
    // Holds the ferries beyond the clearing of the slots, so that their states can still be
    // checked at the end.
    std::vector<cKWRefPtr<cVYRWatercraft>> ferries;
    for (cIVYRLot* lot : {here, there})
        for (const sVYRFerryRouteSlot& slot : Terminal(lot).routes)
            if (slot.ferry)
                ferries.push_back(slot.ferry);
    ASSERT_EQ(ferries.size(), 3u) << "one berth test for every slot of the terminal";
    // New paths reach the running ferry's two ends; its current leg stays.
    const cVYRTrafficPathRecord leg = ferries[0]->GetCurrentDock().path;
    sVYRFerryService repathed = Route(here, there);
    repathed.route = Path({{11, 11}, {11, 12}});
    repathed.reverseRoute = Path({{39, 39}, {39, 38}});
    traffic.services = {repathed, EdgeRoute(here, 0, 12), EdgeRoute(here, 0, 13)};
    Manager()._SyncFerryRoutes();
    ASSERT_EQ(Terminal(here).routes.size(), 3u);
    EXPECT_EQ(Terminal(here).routes[0].ferry.get(), ferries[0].get());
    EXPECT_EQ(ferries[0]->GetOriginDock().path, repathed.route);
    EXPECT_EQ(ferries[0]->GetDestinationDock().path, repathed.reverseRoute);
    EXPECT_EQ(ferries[0]->GetCurrentDock().path, leg);
    EXPECT_FALSE(ferries[0]->FindState(kVYRWatercraftStateRemove));

    // An empty list is a valid answer meaning that no route is left, so slots are cleared and
    // their ferries are told to leave. It is not taken as missing data.
    traffic.services.clear();
    Manager()._SyncFerryRoutes();
    EXPECT_TRUE(Terminal(here).routes.empty());
    EXPECT_TRUE(Terminal(there).routes.empty());
    for (const auto& ferry : ferries)
    {
        EXPECT_TRUE(ferry->FindState(kVYRWatercraftStateRemove));
        Manager().RemoveAutomaton(ferry.get(), true);
    }
}

TEST_F(FerryService, LaunchesAlternateEndsAndStartAtTheDockPoints)
{
    Report({Route(here, there, 1)});
    cTestWaterManager& m = Manager();
    // The reference is used across several launches. That works because no sync comes in between
    // that could rebuild the slots.
    sVYRFerryRouteSlot& slot = Terminal(here).routes.front();
    Float32 hereDock[3];
    Float32 hereHeading[3];
    Float32 thereDock[3];
    Float32 thereHeading[3];
    ASSERT_TRUE(m._GetDockPoint(hereBuilding.get(), hereDock, hereHeading, 0));
    ASSERT_TRUE(m._GetDockPoint(thereBuilding.get(), thereDock, thereHeading, 0));
    // A fresh slot has startAtOrigin at 0, which puts the first ferry at the destination; each
    // launch then switches ends, giving there, here, there.
    for (const bool atOrigin : {false, true, false})
    {
        SCOPED_TRACE(atOrigin);
        // Frees both berths by hand, so a holder left from the round before cannot stand in the
        // way of this launch.
        Terminal(here).berthHolder.Reset();
        Terminal(there).berthHolder.Reset();
        m._LaunchFerries();
        cKWRefPtr<cVYRWatercraft> ferry = slot.ferry;
        ASSERT_TRUE(ferry);
        EXPECT_EQ(ferry->GetTemplateId(), kVYRFerryGroupKindOne);
        // The boat's centre lies one radius beyond the dock point along the heading, which leaves
        // the stern at the dock. At `here` the dock is at z = 168 + 6 = 174, so the centre is at
        // 174 plus the radius.
        const Float32 half = ferry->GetRadius();
        const Float32* dock = atOrigin ? hereDock : thereDock;
        const Float32* heading = atOrigin ? hereHeading : thereHeading;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(ferry->GetMotionPosition()[i], dock[i] + heading[i] * half) << i;
        EXPECT_EQ(ferry->GetCurrentDock().terminal.get(), atOrigin ? here : there);
        EXPECT_EQ(ferry->GetOriginDock().path,
                  atOrigin ? slot.route.route : slot.route.reverseRoute);
        EXPECT_EQ(ferry->GetTargetTerminal().terminal.get(), atOrigin ? there : here);
        EXPECT_EQ(Terminal(atOrigin ? here : there).berthHolder.get(), ferry.get());
        EXPECT_TRUE(ferry->IsReservedAtTerminal());
        m.RemoveAutomaton(ferry.get(), true);
    }

    // The flag picks the end: 1 starts at the origin. Setting it by hand shows that a launch obeys
    // the stored value.
    slot.startAtOrigin = 1;
    Terminal(there).berthHolder.Reset();
    m._LaunchFerries();
    ASSERT_TRUE(slot.ferry);
    EXPECT_EQ(slot.ferry->GetCurrentDock().terminal.get(), here) << "a slot read from a save";
    m.RemoveAutomaton(slot.ferry.get(), true);
}

// The sync accepts every route in the table and gives it a slot; the checks belong to the launch.
// A refused route therefore keeps an empty slot, which is what the test reads.
TEST_F(FerryService, LotConditionsAndGoneOrOutsideRoutesLaunchNothing)
{
    cIVYRLot* edge = lots.Add(2, 30);
    cKWRefPtr<cVYRBuildingOccupant> edgeBuilding = Building(2, 30, {kManagerTestTerminal});
    const struct
    {
        const char* what;
        Uint8 originCondition;
        Uint8 destinationCondition;
        bool toEdge;
        bool outside;
        bool launches;
    } cases[] = {
        {"both good", 0, 0, false, false, true},
        {"origin in bad condition", 3, 0, false, false, false},
        {"destination in bad condition", 0, 1, false, false, false},
        {"edge route checks the origin only", 0, 1, true, false, true},
        {"path outside the city", 0, 0, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sVYRFerryService route = c.toEdge ? EdgeRoute(here, 0, 12) : Route(here, there);
        // Only the way back leaves the map, and one such path is enough to hold the ferry back.
        if (c.outside)
            route.reverseRoute = Path({{39, 39}, {200, 39}});
        Report({route});
        // Set after Report, so the launch has to read the condition afresh. Zero is good; the
        // table uses 3 and 1 as bad values.
        here->SetCondition(c.originCondition);
        there->SetCondition(c.destinationCondition);
        Manager()._LaunchFerries();
        cKWRefPtr<cVYRWatercraft> ferry = Terminal(here).routes.front().ferry;
        EXPECT_EQ(ferry != nullptr, c.launches);
        if (ferry)
            Manager().RemoveAutomaton(ferry.get(), true);
        Terminal(here).berthHolder.Reset();
        Terminal(there).berthHolder.Reset();
        here->SetCondition(0);
        there->SetCondition(0);
    }

    Report({Route(here, there)});
    // Keeps the lot alive once its cell is empty, because the route and `there` still point at it.
    // The launch has to notice that the city no longer has the lot, not merely that a pointer is
    // set.
    cKWRefPtr<cIVYRLot> gone = lots.cells[{40, 40}];
    lots.cells.erase({40, 40});
    Manager()._LaunchFerries();
    EXPECT_FALSE(Terminal(here).routes.front().ferry) << "its destination lot has gone";

    Manager().OnOccupantInserted(edgeBuilding.get());
    traffic.services = {Route(edge, here)};
    Manager()._SyncFerryRoutes();
    Manager()._LaunchFerries();
    EXPECT_FALSE(Terminal(edge).routes.front().ferry) << "three cells from the city's edge";
}

// The front point lies at the edge of the footprint, 6 units from the centre along z or 8 along x,
// depending on the turn. Side 1 moves the point to the right by two thirds of that distance, 6 *
// 2/3 = 4 or 8 * 2/3 = 16/3, and leaves the heading alone.
TEST_F(FerryService, DockPointLiesOnTheBuildingsFrontOrItsRight)
{
    const struct
    {
        Sint32 turns;
        Uint8 side;
        Float32 dx;
        Float32 dz;
        Float32 hx;
        Float32 hz;
    } cases[] = {
        {0, 0, 0.0f, 6.0f, 0.0f, 1.0f},   {1, 0, -8.0f, 0.0f, -1.0f, 0.0f},
        {2, 0, 0.0f, -6.0f, 0.0f, -1.0f}, {3, 0, 8.0f, 0.0f, 1.0f, 0.0f},
        {0, 1, 4.0f, 0.0f, 0.0f, 1.0f},   {1, 1, 0.0f, 16.0f / 3.0f, -1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRBuildingOccupant> building = Building(20, 20, {}, c.turns);
        Float32 position[3];
        Float32 heading[3];
        ASSERT_TRUE(Manager()._GetDockPoint(building.get(), position, heading, c.side));
        SCOPED_TRACE(testing::Message() << c.turns << " " << int(c.side));
        // The centre of cell 20 is 20 * 16 + 8 = 328.
        EXPECT_NEAR(position[0], 328.0f + c.dx, 1e-4f);
        EXPECT_FLOAT_EQ(position[1], terrain.seaLevel);
        EXPECT_NEAR(position[2], 328.0f + c.dz, 1e-4f);
        EXPECT_FLOAT_EQ(heading[0], c.hx);
        EXPECT_FLOAT_EQ(heading[2], c.hz);
    }
    Float32 position[3];
    Float32 heading[3];
    // Null and an occupant that is no building are refused by the return value, so a caller must
    // check it before using the two arrays.
    EXPECT_FALSE(Manager()._GetDockPoint(nullptr, position, heading, 0));
    cKWRefPtr<cIVYROccupant> plain(static_cast<cIVYROccupant*>(cVYROccupant::Create()));
    EXPECT_FALSE(Manager()._GetDockPoint(plain.get(), position, heading, 0));
}

TEST_F(FerryService, ARouteToAnUnregisteredTerminalHasTwoEqualEnds)
{
    cIVYRLot* unregistered = lots.Add(30, 30);
    Report({Route(here, unregistered)});
    cVYRFerryDock a;
    cVYRFerryDock b;
    // Without a terminal at the target there is no second dock to compute, so the origin's end is
    // used twice. Both ends count as set, and later code finds a usable position in either.
    Manager()._ComputeRouteEnds(Terminal(here), Terminal(here).routes.front(), a, b);
    EXPECT_EQ(a.isSet, 1);
    EXPECT_EQ(b.isSet, 1);
    EXPECT_EQ(b.terminal.get(), here);
    EXPECT_EQ(std::vector<Float32>(b.position, b.position + 3),
              std::vector<Float32>(a.position, a.position + 3));
    EXPECT_EQ(a.heading[2], 1.0f);
    EXPECT_FLOAT_EQ(a.position[2], 168.0f + 6.0f + 1.0f) << "the dock point one unit out";
}
