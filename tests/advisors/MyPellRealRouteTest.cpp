#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "framework/cKWMessage.h"
#include "tests/advisors/MyPellAutomataStandIns.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/simulation/TrafficRouteFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr Uint32 kRealRouteCarType = 0x420b;
constexpr Uint32 kRealRouteBuildingType = 0x7000;
constexpr Sint32 kRealRouteRoadZ = 10;

// The traffic simulator's own route finder over one road along z = 10, with a home lot beside it
// at x = 5 and a work lot at x = 30; the automata are the trip tests' stand-ins.
class MyPellRealRouteTest : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
        Traffic();
        RoadAlongX(2, 40, kRealRouteRoadZ);
        city->subsystems[kVYRSubsystemTrafficSimulator] =
            static_cast<cIVYRTrafficSimulator*>(traffic.get());
        city->subsystems[kVYRSubsystemVehicleManager] = &vehicles;
        city->subsystems[kVYRSubsystemPedestrianManager] = &pedestrians;
        CacheCitySubsystems();
        home.SetOccupant(Building(5, 11));
        home.stay = 10;
        work.SetOccupant(Building(30, 11));
        work.stay = 30;
        dispatch = new cVYRMyPellDispatch(&owner);
        dispatch->Init();
        dispatch->SetTuning(10, 10, 5, 0, 5);
        ASSERT_TRUE(dispatch->SetHome(home));
        // The avatar starts the day at home.
        dispatch->SetWork(home, false);
        dispatch->PutAtWork();
        ASSERT_TRUE(dispatch->SetWork(work, false));
    }
    void TearDown() override
    {
        dispatch->Shutdown();
        dispatch = nullptr;
        for (eVYRCitySubsystem slot : {kVYRSubsystemTrafficSimulator, kVYRSubsystemVehicleManager,
                                       kVYRSubsystemPedestrianManager})
            city->subsystems[slot] = nullptr;
        CacheCitySubsystems();
        cTrafficRouteTest::TearDown();
    }
    // A building standing in the middle of a new one-cell lot.
    cIVYROccupant* Building(Sint32 x, Sint32 z)
    {
        cVYRBuildingOccupant& building = CivicBuilding(x, kRealRouteBuildingType, 1, z);
        building.SetPosition(x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f);
        return static_cast<cIVYROccupant*>(&building);
    }
    void Send(Uint32 type, cIVYRAutomaton* automaton = nullptr, Uint32 kind = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        if (automaton)
        {
            message->SetDataPointer(1, automaton);
            message->SetData(2, kind);
        }
        dispatch->DoMessage(message.get());
    }
    void Tick() { Send(kVYRMessageAnimationTick); }
    size_t Count(Uint32 id) const
    {
        size_t count = 0;
        for (const sPellNote& note : owner.notes)
            count += note.id == id;
        return count;
    }
    // The car goes cell by cell over the route it was handed, telling its listener of each move,
    // and reports the end of the route where it stops. Answers whether the dispatch saw it
    // approach the destination on the way.
    bool Drive(cPellAutomaton& car)
    {
        bool approached = false;
        for (const cVYRRouteCell& cell : car.routes.back())
        {
            car.Place(cell.x * 16.0f + 8.0f, cell.z * 16.0f + 8.0f);
            Send(kVYRMessageAutomataEvent, &car, 9);
            Tick();
            approached = approached || dispatch->HasFlag(kTripApproaching);
        }
        car.remaining.clear();
        Send(kVYRMessageAutomataEvent, &car, 5);
        return approached;
    }

    cPellAutomataManager vehicles{{0x4200, kRealRouteCarType, 0x4215, 0x4217, 0x422c, 0x422e}};
    cPellAutomataManager pedestrians{{0x4107, 0x4149, 0x414a}};
    cPellTestOwner owner;
    cKWRefPtr<cVYRMyPellDispatch> dispatch;
    cVYRMyPellPlace home;
    cVYRMyPellPlace work;
};

TEST_F(MyPellRealRouteTest, CommuteToWorkAndHomeAgainDrivesTheRoadTheFinderFinds)
{
    struct sTrip
    {
        std::string what;
        const cVYRMyPellPlace& to;
        Sint32 fromX;
        Sint32 toX;
    };
    const sTrip trips[] = {{"to work", work, 5, 30}, {"home", home, 30, 5}};
    for (const sTrip& trip : trips)
    {
        if (&trip.to == &work)
            ASSERT_TRUE(dispatch->GoTo(work));
        else
        {
            // Thirty minutes at work, five to a clock message; then home by itself.
            for (int i = 0; i < 6; ++i)
                Send(kVYRMessageClockTimeChanged);
            Tick();
            ASSERT_EQ(dispatch->GetState(), kTripStateAtLocation) << "still at work";
            Send(kVYRMessageClockTimeChanged);
        }
        Tick();
        ASSERT_EQ(dispatch->GetState(), kTripStateInTransit) << trip.what;
        ASSERT_TRUE(dispatch->GetDestination() == trip.to) << trip.what;

        // The finder answers at once: by car along the road from the cell beside one lot to the
        // cell beside the other, then the destination lot's own cell and the end.
        Tick();
        ASSERT_TRUE(dispatch->HasFlag(kTripRouteComputed)) << trip.what;
        const cVYRTrafficRouteSteps& path = dispatch->GetPath();
        const Sint32 direction = trip.toX > trip.fromX ? 1 : -1;
        const size_t roadCells = static_cast<size_t>((trip.toX - trip.fromX) * direction + 1);
        ASSERT_EQ(path.size(), roadCells + 2) << trip.what;
        for (size_t i = 0; i < roadCells; ++i)
        {
            EXPECT_EQ(path[i].x, trip.fromX + direction * static_cast<Sint32>(i)) << trip.what;
            EXPECT_EQ(path[i].z, kRealRouteRoadZ) << trip.what;
            EXPECT_EQ(path[i].travelType, 1) << trip.what << " step " << i;
        }
        EXPECT_EQ(path[roadCells].x, trip.toX) << trip.what;
        EXPECT_EQ(path[roadCells].z, 11) << trip.what;
        EXPECT_EQ(path[roadCells].travelType, 1) << trip.what;
        EXPECT_EQ(path.back().travelType, cVYRMyPellDispatch::kRouteEnd) << trip.what;
        EXPECT_EQ(dispatch->GetLegStart(), 0) << trip.what;
        EXPECT_EQ(dispatch->GetLegEnd(), static_cast<Sint32>(roadCells + 1)) << "one car leg";

        const size_t cars = vehicles.made.size();
        Tick();
        ASSERT_EQ(vehicles.made.size(), cars + 1) << trip.what << ": a car of its own";
        cPellAutomaton& car = *vehicles.made.back();
        EXPECT_TRUE(car.IsInGroup(kRealRouteCarType)) << trip.what;
        EXPECT_EQ(dispatch->GetTravelMode(), 1) << trip.what;
        ASSERT_EQ(car.routes.size(), 1u) << trip.what;
        EXPECT_EQ(car.routes[0].size(), roadCells + 1) << trip.what;
        EXPECT_FALSE(dispatch->HasFlag(kTripApproaching)) << trip.what;

        const size_t arrived = Count(kDispatchNotifyArrived);
        EXPECT_TRUE(Drive(car)) << trip.what;
        EXPECT_EQ(dispatch->GetState(), kTripStateAtLocation) << trip.what;
        EXPECT_TRUE(dispatch->GetCurrentPlace() == trip.to) << trip.what;
        EXPECT_EQ(Count(kDispatchNotifyArrived), arrived + 1) << trip.what;
        EXPECT_FALSE(dispatch->HasFlag(kTripApproaching)) << trip.what;
        Tick();
        EXPECT_EQ(dispatch->GetState(), kTripStateAtLocation) << trip.what << ": it stays";
    }
    EXPECT_EQ(Count(kDispatchNotifyTripStarted), 2u);
    EXPECT_EQ(Count(kDispatchNotifyTripEnded), 0u);
}
} // namespace
