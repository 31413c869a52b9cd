#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/cIVYR24HourClock.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "render/camera/VYRCameraMessages.h"
#include "tests/advisors/MyPellAutomataStandIns.h"
#include "tests/advisors/MyPellTripFixture.h"
#include "tests/automata/GroundStandIns.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr Uint32 kLegBusStopGroup = 0x1301;
constexpr Uint32 kLegBusType = 0x4200;
constexpr Uint32 kLegCarType = 0x420b;
// The walker without a model. An avatar with a stored model uses group 0x4107 instead.
constexpr Uint32 kLegWalkerType = 0x4149;

class MyPellLegTest : public cPellTripFixture
{
protected:
    void SetUp() override
    {
        // The managers join the city before the base set-up, so that they can be found by whatever
        // that starts.
        city.subsystems.push_back({kVYRSubsystemVehicleManager, &vehicles});
        city.subsystems.push_back({kVYRSubsystemPedestrianManager, &pedestrians});
        occupants = new cVYROccupantManager();
        // A cell is 16 units wide, so this covers 64 by 64 cells, enough for the farthest stop
        // used, at (30, 30).
        occupants->SetSize(64 * 16, 64 * 16);
        occupants->Init();
        city.subsystems.push_back({kVYRSubsystemOccupantManager, occupants.get()});
        cPellTripFixture::SetUp();
        dispatch->SetTuning(10, 2, 5, 0, 5);
    }
    void TearDown() override
    {
        // Takes out what File put in while the manager is still up. Occupants inserted by other
        // means have to be removed by their own test.
        for (const auto& occupant : filed)
            occupants->RemoveOccupant(occupant.get(), false, 0);
        cPellTripFixture::TearDown();
        occupants->Shutdown();
    }
    void Clock(int times)
    {
        for (int i = 0; i < times; ++i)
        {
            // Handed straight to the dispatch, one message for each change of the clock.
            cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageClockTimeChanged));
            dispatch->DoMessage(message.get());
        }
    }
    void Event(cIVYRAutomaton* automaton, Uint32 kind)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAutomataEvent));
        message->SetDataPointer(1, automaton);
        // Word 1 says which automaton it is about and word 2 what happened. The tests send 5 for
        // the end of a route and 9 for a move.
        message->SetData(2, kind);
        dispatch->DoMessage(message.get());
    }
    // The avatar leaves home for work over a route of the codes, and its first leg starts.
    void StartCommute(const std::vector<Uint8>& codes)
    {
        // Naming home as the work place first lets PutAtWork stand the avatar at home; the real
        // work place is set after that.
        dispatch->SetWork(home, false);
        dispatch->PutAtWork();
        dispatch->SetWork(work, false);
        dispatch->QueueDestination(work, 0);
        Tick();
        ASSERT_EQ(dispatch->GetState(), kTripStateInTransit);
        traffic.finder.results = {1};
        traffic.finder.route.clear();
        // The cells run along z = 5 from x = 5. The codes 1, 1, 2, 2 give (5, 5) and (6, 5) by
        // car, then (7, 5) and (8, 5) by bus.
        for (size_t i = 0; i < codes.size(); ++i)
            traffic.finder.route.push_back({static_cast<Uint8>(5 + i), 5, codes[i]});
        // Three ticks take three steps: the first sets the trip going, this one takes the finder's
        // route, and the last starts the leg. An assertion failing here leaves just this helper,
        // so callers check the carrier themselves.
        Tick();
        ASSERT_TRUE(dispatch->HasFlag(kTripRouteComputed));
        Tick();
    }
    cPellAutomaton* Carrier(cPellAutomataManager& manager) const
    {
        // The newest automaton, which after a change of transport is no longer the one that began
        // the trip. Null when the manager has made none.
        return manager.made.empty() ? nullptr : manager.made.back().get();
    }
    // The carrier reports the end of its route at the cell.
    void EndRoute(cPellAutomaton& carrier, Sint32 cellX, Sint32 cellZ)
    {
        carrier.Place(cellX * 16.0f, cellZ * 16.0f);
        // Nothing may be left of the route when the end is reported, and the position comes first
        // because the dispatch judges the end by where the carrier stands.
        carrier.remaining.clear();
        Event(&carrier, 5);
    }
    // An occupant of the group standing at the cell, filed with the occupant manager.
    cVYROccupant* File(Uint32 group, Sint32 cellX, Sint32 cellZ)
    {
        cKWRefPtr<cVYROccupant> occupant(new cPellStation(group, cellX, cellZ));
        EXPECT_TRUE(occupants->InsertOccupant(occupant.get(), 0));
        // Holds a reference until TearDown, which uses this list to take the occupant out again.
        filed.push_back(occupant);
        return occupant.get();
    }
    // The car's leg ends at (6, 5) before a bus leg, with a bus stop at the cell.
    cPellAutomaton* AtTheSwitch(Sint32 stopX, Sint32 stopZ)
    {
        // Two cells by car, (5, 5) and (6, 5), so the car's leg ends where EndRoute puts it, and
        // the bus would go on from (7, 5).
        StartCommute({1, 1, 2, 2});
        cPellAutomaton* car = Carrier(vehicles);
        EXPECT_NE(car, nullptr);
        File(kLegBusStopGroup, stopX, stopZ);
        if (car)
            EndRoute(*car, 6, 5);
        return car;
    }

    // The groups this manager is able to make. A leg whose group is not listed fails, which one
    // test brings about by replacing the list.
    cPellAutomataManager vehicles{{kLegBusType, kLegCarType, 0x4215, 0x4217, 0x422c, 0x422e}};
    cPellAutomataManager pedestrians{{0x4107, kLegWalkerType, 0x414a}};
    cKWRefPtr<cVYROccupantManager> occupants;
    std::vector<cKWRefPtr<cVYROccupant>> filed;
};

TEST_F(MyPellLegTest, EachTransportCodeStartsTheAutomatonOfItsKind)
{
    struct sCase
    {
        Uint8 code;
        Uint32 type;
        bool pedestrian;
    };
    const std::vector<sCase> cases = {
        {0, kLegWalkerType, true}, {1, kLegCarType, false}, {2, kLegBusType, false},
        {3, 0x4215, false},        {6, 0x4217, false},      {7, 0x422c, false},
        {8, 0x422e, false},
    };
    for (const sCase& c : cases)
    {
        // Three cells with one code make a single leg, so one automaton carries the avatar the
        // whole way.
        StartCommute({c.code, c.code, c.code});
        // Code 0 goes to the pedestrian manager, and the other codes listed go to the vehicle
        // manager.
        cPellAutomataManager& manager = c.pedestrian ? pedestrians : vehicles;
        cPellAutomaton* carrier = Carrier(manager);
        ASSERT_NE(carrier, nullptr) << int(c.code);
        EXPECT_TRUE(carrier->IsInGroup(c.type)) << int(c.code);
        EXPECT_EQ(manager.createFlags, 0x214042u);
        EXPECT_EQ(manager.createPriority, 255);
        EXPECT_EQ(dispatch->GetTravelMode(), c.code);
        EXPECT_TRUE(dispatch->HasFlag(kTripLegRunning));
        EXPECT_EQ(carrier->listeners.count(dispatch.get()), 1u) << "the dispatch hears it";
        // The whole leg with the appended destination cell.
        ASSERT_EQ(carrier->routes.size(), 1u);
        // The three cells of the route and the destination added behind them, whose x is 20.
        EXPECT_EQ(carrier->routes[0].size(), 4u);
        EXPECT_EQ(carrier->routes[0].back().x, 20);
        EXPECT_TRUE(carrier->TestFlag(0x10000) && carrier->TestFlag(0x200000) &&
                    carrier->TestFlag(0x1000000) && carrier->TestFlag(0x40) &&
                    carrier->TestFlag(0x20));
        EXPECT_FALSE(carrier->TestFlag(0x100));
        EXPECT_EQ(carrier->GetPriority(), 255);
        dispatch->Reset();
        EXPECT_TRUE(carrier->dismissed) << "a reset lets the carrier go";
        // Once dismissed, the carrier must no longer report to the dispatch, or its later events
        // would disturb the next trip.
        EXPECT_EQ(carrier->listeners.count(dispatch.get()), 0u);
        // Set again after the reset, because the next round's commute starts from home.
        ASSERT_TRUE(dispatch->SetHome(home));
    }
}

TEST_F(MyPellLegTest, AStoredModelWalksTheModelledPedestrian)
{
    const Uint32 key[3] = {1, 2, 3};
    // The words of the key are all different, so the check for instance 3 below proves that the
    // third one is used. The last argument is the animation the walker starts with.
    dispatch->SetModel(1, key, 4);
    StartCommute({0, 0});
    cPellAutomaton* walker = Carrier(pedestrians);
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->IsInGroup(0x4107));
    EXPECT_EQ(pedestrians.createKey.instance, 3u);
    EXPECT_EQ(walker->animations, (std::vector<Uint32>{4}));
    // The walker is already under way, so this has to reach the living automaton and not just the
    // stored model.
    dispatch->SetModelValue(1, 6, true);
    EXPECT_EQ(walker->animations.back(), 6u) << "applied to the walker";
}

TEST_F(MyPellLegTest, LegsThatNoAutomatonCanCarryFailTheTrip)
{
    // A code no manager serves; a manager that refuses to make the car; a car that refuses
    // the route.
    for (int c = 0; c < 3; ++c)
    {
        // Round 0 keeps the car group but asks for code 4, round 1 leaves no group that fits a
        // car, and round 2 makes the car but has it refuse the route.
        vehicles.groups = {c == 1 ? 0u : kLegCarType};
        vehicles.refuseRoutes = c == 2;
        // Emptied so that round 2 can expect exactly one car, and so that Carrier cannot return
        // one from an earlier round.
        vehicles.made.clear();
        dispatch->Reset();
        ASSERT_TRUE(dispatch->SetHome(home));
        owner.notes.clear();
        const Uint8 code = c == 0 ? 4 : 1;
        StartCommute({code, code, code});
        // The route itself is accepted; the failure comes in the last tick of StartCommute, when
        // the leg should start.
        EXPECT_EQ(dispatch->GetState(), kTripStateNone) << c;
        EXPECT_EQ(Count(kDispatchNotifyTripEnded), 1u) << c;
        EXPECT_FALSE(dispatch->HasFlag(kTripLegRunning)) << c;
        if (c == 2)
        {
            // Only this round gets as far as making a car, which then has to be dismissed and no
            // longer listened to.
            ASSERT_EQ(vehicles.made.size(), 1u);
            EXPECT_TRUE(vehicles.made[0]->dismissed) << "the refused car is let go";
            EXPECT_EQ(vehicles.made[0]->listeners.count(dispatch.get()), 0u);
        }
        // The trip has already ended, but the check for being back home comes after one more tick.
        Tick();
        EXPECT_TRUE(dispatch->GetCurrentPlace() == home) << "back home";
    }
}

TEST_F(MyPellLegTest, CarLegEndingAtWorkArrives)
{
    StartCommute({1, 1, 1});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    owner.notes.clear();
    // The car stops at the destination's cell, and the arrival is handled within the event, with
    // no tick in between.
    EndRoute(*car, 20, 20);
    EXPECT_EQ(dispatch->GetState(), kTripStateAtLocation);
    EXPECT_EQ(Count(kDispatchNotifyArrived), 1u);
    EXPECT_EQ(dispatch->GetTravelMode(), cVYRMyPellDispatch::kRouteEnd);
    EXPECT_TRUE(dispatch->HasFlag(kTripPlaced));
    EXPECT_FALSE(dispatch->HasFlag(kTripLegEnded | kTripAtLegEnd));
}

TEST_F(MyPellLegTest, ALegEndingFarFromTheDestinationStopsShortAndIdles)
{
    StartCommute({1, 1, 1});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    owner.notes.clear();
    // Ten cells away from (20, 20) on both axes. The trip is not given up: the state stays in
    // transit, and the avatar idles where it was set down.
    EndRoute(*car, 10, 10);
    EXPECT_EQ(Count(kDispatchNotifyStoppedShort), 1u);
    EXPECT_TRUE(dispatch->HasFlag(kTripIdle));
    EXPECT_EQ(dispatch->GetState(), kTripStateInTransit);
    EXPECT_EQ(dispatch->GetTravelMode(), cVYRMyPellDispatch::kRouteEnd);
    // The idle avatar stands at its place as a walker.
    Tick();
    cPellAutomaton* walker = Carrier(pedestrians);
    ASSERT_NE(walker, nullptr);
    // The walker is made by the tick, not by the event that ended the car's leg.
    EXPECT_EQ(walker->GetCurrentStateId(), 7u);
    EXPECT_TRUE(walker->TestFlag(0x100)) << "following, not routed";
    EXPECT_TRUE(car->dismissed);
}

TEST_F(MyPellLegTest, AnIdleAvatarStandsOnlyWhereARoadIsNear)
{
    for (const bool nearRoad : {false, true})
    {
        SCOPED_TRACE(nearRoad);
        // Lives for one round, so the dispatch has to be shut down and the city has to drop the
        // pointer before the round ends.
        cGroundMap map;
        city.subsystems.push_back({kVYRSubsystemTrafficNetworkMap, &map});
        // The commute's own cells are streets; (10, 10), where the car stops, is not.
        cGroundPiece street[3] = {{5, 5}, {6, 5}, {7, 5}};
        for (cGroundPiece& piece : street)
            map.Add(piece);
        // One cell beside (10, 10), where the car stops. In the first round this road is left out
        // of the map's answer.
        cGroundPiece road(11, 10);
        if (nearRoad)
            map.near = {&road};
        // The dispatch from SetUp was started without a map in the city, so a new one is started
        // now that there is one. It needs the tuning and the home again.
        dispatch->Shutdown();
        dispatch = new cVYRMyPellDispatch(&owner);
        dispatch->Init();
        dispatch->SetTuning(10, 2, 5, 0, 5);
        ASSERT_TRUE(dispatch->SetHome(home));
        StartCommute({1, 1, 1});
        cPellAutomaton* car = Carrier(vehicles);
        ASSERT_NE(car, nullptr);
        EndRoute(*car, 10, 10);
        ASSERT_TRUE(dispatch->HasFlag(kTripIdle));
        owner.notes.clear();
        // Walkers from the earlier round are still in the list, so the growth is compared and not
        // the total.
        const size_t walkers = pedestrians.made.size();
        Tick();
        EXPECT_EQ(pedestrians.made.size(), walkers + (nearRoad ? 1 : 0));
        // Without a road the trip ends instead of leaving the avatar idle in the open.
        EXPECT_EQ(Count(kDispatchNotifyTripEnded), nearRoad ? 0u : 1u);
        if (!nearRoad)
            EXPECT_EQ(dispatch->GetState(), kTripStateNone) << "no road to stand on";
        dispatch->Shutdown();
        // Removes the map, which is the last entry because nothing was added after it.
        city.subsystems.pop_back();
        // Leaves a started dispatch behind, as the next round and the base tear-down expect to
        // find one.
        dispatch = new cVYRMyPellDispatch(&owner);
        dispatch->Init();
    }
}

TEST_F(MyPellLegTest, CarThenBusWaitsAtTheStopAndBoardsThePassingBus)
{
    StartCommute({1, 1, 2, 2});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    // Two cells beyond (6, 5), where the car's leg ends, and still near enough to be found.
    cVYROccupant* stop = File(kLegBusStopGroup, 8, 5);
    EndRoute(*car, 6, 5);
    EXPECT_TRUE(dispatch->HasFlag(kTripAtTransitSwitch));
    EXPECT_TRUE(car->dismissed) << "the avatar leaves the car";
    owner.notes.clear();
    Tick();
    // The stop becomes the avatar's place in the tick after the switch, together with the notice
    // and the minute of arrival.
    EXPECT_EQ(dispatch->GetCurrentPlace().occupant.get(), stop);
    EXPECT_EQ(owner.Last(kDispatchNotifyAtTransitSwitch).id, kDispatchNotifyAtTransitSwitch);
    EXPECT_EQ(dispatch->TransitArrivalMinute(), dispatch->GetMinutes());
    EXPECT_FALSE(dispatch->HasFlag(kTripFailed));

    // No bus yet: it waits.
    const size_t made = vehicles.made.size();
    Tick();
    EXPECT_EQ(dispatch->GetTravelMode(), 1) << "still off the car";
    // A bus passes the stop's cell: the avatar boards it.
    cKWRefPtr<cPellAutomaton> bus(new cPellAutomaton(kLegBusType));
    // The 4 units put the bus inside the cell and not on its edge: 8 * 16 + 4 = 132, which is
    // still cell 8.
    bus->Place(8 * 16.0f + 4.0f, 5 * 16.0f + 4.0f);
    // The dispatch finds a passing bus among the occupants, so it is filed there and not with the
    // vehicle manager.
    ASSERT_TRUE(occupants->InsertOccupant(bus->GetOccupant(), 0));
    Tick();
    EXPECT_EQ(vehicles.made.size(), made) << "no new bus is made";
    EXPECT_EQ(bus->listeners.count(dispatch.get()), 1u);
    EXPECT_EQ(bus->routes.size(), 1u);
    EXPECT_EQ(dispatch->GetTravelMode(), 2);
    EXPECT_TRUE(dispatch->HasFlag(kTripLegRunning));
    EXPECT_FALSE(dispatch->HasFlag(kTripAtTransitSwitch));
    // The bus is not in the fixture's list of filed occupants, so it has to be taken out here.
    occupants->RemoveOccupant(bus->GetOccupant(), false, 0);
}

TEST_F(MyPellLegTest, AfterTheWaitAtTheStopTheLegStartsWithoutABus)
{
    AtTheSwitch(7, 6);
    Tick();
    ASSERT_NE(dispatch->GetCurrentPlace().occupant.get(), nullptr);
    // Two changes of the clock are enough to end the wait; the tick after them starts the leg.
    Clock(2);
    Tick();
    // The newest vehicle is now a bus made for the avatar, where before it was the car.
    EXPECT_TRUE(Carrier(vehicles)->IsInGroup(kLegBusType));
    EXPECT_EQ(dispatch->GetTravelMode(), 2);
}

TEST_F(MyPellLegTest, NoStopNearTheSwitchFailsTheTrip)
{
    // The stop is 24 and 25 cells away from the switch at (6, 5), too far to count as near.
    AtTheSwitch(30, 30);
    Tick();
    EXPECT_TRUE(dispatch->HasFlag(kTripFailed));
}

TEST_F(MyPellLegTest, PlayerDrivesTheCarThroughTheSituationManager)
{
    cPellSituations situations;
    city.subsystems.push_back({kVYRSubsystemCitySituationManager, &situations});
    StartCommute({1, 1, 1});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(dispatch->CanTakeControl());
    EXPECT_TRUE(dispatch->TakeControl());
    EXPECT_EQ(situations.driven, car);
    // The dispatch names itself as the one to call back, which is how it learns that the player
    // has let go.
    EXPECT_EQ(situations.drivenCallback, static_cast<cIKWMessageTarget*>(dispatch.get()));
    EXPECT_TRUE(dispatch->HasFlag(kTripPlayerDriving));

    cKWRefPtr<cKWMessage> ended(new cKWMessage(kVYRMessagePlayerDriveControlCallback));
    // Word 2 tells the callbacks apart: 0 leaves the player driving, 1 ends the control.
    ended->SetData(2, 0);
    dispatch->DoMessage(ended.get());
    EXPECT_TRUE(dispatch->HasFlag(kTripPlayerDriving)) << "only an end of control counts";
    ended->SetData(2, 1);
    dispatch->DoMessage(ended.get());
    EXPECT_FALSE(dispatch->HasFlag(kTripPlayerDriving));
    EXPECT_TRUE(car->dismissed);
    EXPECT_EQ(car->listeners.count(dispatch.get()), 0u);
    // The trip is not resumed after the drive: the car is let go and the avatar is back home.
    EXPECT_EQ(dispatch->GetState(), kTripStateNone);
    EXPECT_TRUE(dispatch->GetCurrentPlace() == home);
}

TEST_F(MyPellLegTest, WalkersCannotBeDriven)
{
    StartCommute({0, 0, 0});
    EXPECT_FALSE(dispatch->CanTakeControl());
    // TakeControl makes the check itself and does not count on the caller having asked
    // CanTakeControl first.
    EXPECT_FALSE(dispatch->TakeControl());
}

TEST_F(MyPellLegTest, MovesOfTheCarrierTrackTheApproach)
{
    StartCommute({1, 1, 1});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    struct sCase
    {
        Sint32 cellX;
        bool approaching;
    };
    // Ten cells is the approach distance; the test is strict.
    for (const sCase& c : {sCase{5, false}, sCase{14, true}, sCase{10, false}})
    {
        // The destination is at x = 20 and z is equal, so the cells lie 15, 6 and 10 away. The
        // last comes after an approaching one, which shows that the flag is cleared again.
        car->Place(c.cellX * 16.0f, 20 * 16.0f);
        Event(car, 9);
        EXPECT_EQ(dispatch->HasFlag(kTripApproaching), c.approaching) << c.cellX;
        EXPECT_EQ(dispatch->GetCurrentPlace().cellX, c.cellX);
    }
    cKWRefPtr<cPellAutomaton> stranger(new cPellAutomaton(kLegCarType));
    // Cell 19 would count as approaching and would change the avatar's place if the sender were
    // not compared with the carrier.
    stranger->Place(19 * 16.0f, 20 * 16.0f);
    Event(stranger.get(), 9);
    EXPECT_EQ(dispatch->GetCurrentPlace().cellX, 10) << "another automaton's move is not ours";
}

TEST_F(MyPellLegTest, GoToOfAnEndingCarrierSearchesAfresh)
{
    StartCommute({1, 1, 1});
    cPellAutomaton* car = Carrier(vehicles);
    ASSERT_NE(car, nullptr);
    // Marks the car as about to go, so its present route is no use as a start for the new
    // destination.
    car->SetFlag(kVYRAutomatonFlagRemove, true);
    const int searches = traffic.finder.searches;
    EXPECT_TRUE(dispatch->GoTo(home));
    // The request is accepted, but the old route is dropped instead of being marked for a change.
    EXPECT_FALSE(dispatch->HasFlag(kTripRouteComputed | kTripReroute));
    EXPECT_EQ(traffic.finder.searches, searches) << "the next tick searches";
}

TEST_F(MyPellLegTest, CameraFollowsTheCarrierUntilThePlayerMovesTheView)
{
    StartCommute({1, 1, 1});
    struct sCase
    {
        bool cameraMoving;
        bool driving;
        bool keeps;
    };
    for (const sCase& c : {sCase{true, false, true}, sCase{false, true, true},
                           sCase{false, false, false}})
    {
        // Switched on anew in each round, since the message may have ended it.
        dispatch->SetFollow(true);
        vehicles.cameraMoving = c.cameraMoving;
        vehicles.driving = c.driving;
        // Cleared after SetFollow, so that just the effect of the message is recorded.
        vehicles.followed.clear();
        cKWRefPtr<cKWMessage> turn(new cKWMessage(kVYRMessageViewTChange2));
        dispatch->DoMessage(turn.get());
        EXPECT_EQ(dispatch->IsFollowing(), c.keeps);
        // The single null entry is the dispatch telling the manager to follow nothing. When
        // following goes on, the manager hears nothing at all.
        EXPECT_EQ(vehicles.followed, c.keeps ? std::vector<cIVYRAutomaton*>{}
                                             : std::vector<cIVYRAutomaton*>{nullptr});
    }
}
} // namespace
