/*
 * Checks what an emergency vehicle does to the traffic and sound around it: the pullover mode with
 * its controller and lights, the siren, ordinary vehicles fading out of its way, collisions and
 * its speed on a run. The fixture's vehicle is made directly and not dispatched, so tests set its
 * flags and dispatch state by hand and read the result from the recorded controller log and sound
 * commands. The fading test replaces it with a dispatched one, because it needs a network piece
 * under the vehicle.
 */
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "tests/automata/EmergencyStandIns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

class EmergencyTraffic : public cEmergencyFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, so that its surroundings are in place when the vehicle's
        // Init uses them. TearDown goes the other way round and shuts the vehicle down while they
        // still exist.
        cEmergencyFixture::SetUp();
        vehicle->Init();
    }
    void TearDown() override
    {
        vehicle->Shutdown();
        cEmergencyFixture::TearDown();
    }
    Uint32 Key() const
    {
        // Sound commands name the vehicle by its address cut to 32 bits, so the expected key has
        // to be cut in the same way.
        return static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(vehicle.get()));
    }
    cKWRefPtr<cTestEmergency> vehicle{new cTestEmergency()};
};

} // namespace

TEST_F(EmergencyTraffic, PulloverAttachesOneControllerAndOneLightsModel)
{
    vehicle->SetPullover(false);
    EXPECT_TRUE(controllers.log.empty()) << "off without the mode does nothing";

    vehicle->SetPullover(true);
    // The repeated call must add nothing: one controller is made, and the two loads are the body's
    // and the lights'.
    vehicle->SetPullover(true);
    EXPECT_EQ(controllers.log, std::vector<std::string>{"make automata_pullover"});
    EXPECT_EQ(vehicle->loads, 2) << "the body and the lights";
    EXPECT_EQ(vehicle->ModelCount(), 2u);
    ASSERT_TRUE(vehicle->IsPulloverOn());
    EXPECT_EQ(vehicle->GetPulloverController(), controllers.made[0].get());

    // Enabled by hand, so that the check after switching off shows the flag being cleared and not
    // merely unset from the start.
    controllers.made[0]->flags = kVYRControllerEnabled;
    vehicle->SetPullover(false);
    EXPECT_EQ(controllers.log.back(), "remove 0");
    EXPECT_FALSE(controllers.made[0]->HasFlag(kVYRControllerEnabled));
    EXPECT_EQ(vehicle->GetPulloverController(), nullptr);
    EXPECT_EQ(vehicle->ModelCount(), 1u);
    EXPECT_FALSE(vehicle->IsPulloverOn());

    // Without the template the lights still go on.
    controllers.templateThere = false;
    vehicle->SetPullover(true);
    EXPECT_EQ(controllers.log.back(), "missing automata_pullover");
    EXPECT_TRUE(vehicle->IsPulloverOn());
    EXPECT_EQ(vehicle->GetPulloverController(), nullptr);

    // A controller's chase turns the mode on, and its end off.
    vehicle->SetPullover(false);
    vehicle->PushState(kVYRStateWaitForAutomaton, nullptr, -1.0f, false, 0, 0, nullptr);
    EXPECT_TRUE(vehicle->IsPulloverOn());
    vehicle->PopState();
    EXPECT_FALSE(vehicle->IsPulloverOn());
}

TEST_F(EmergencyTraffic, TheSirenOfTheGroupStartsWithTheRunAndStopsOnEveryOtherState)
{
    // A vehicle in both groups takes the sound of 0x4228, although 0x4202 is listed first. A sound
    // of 0 marks the row that expects no siren.
    const struct
    {
        std::vector<Uint32> groups;
        Uint32 sound;
    } cases[] = {
        {{0x4228}, 0x29de9021}, {{0x4202}, 0x09dc5728}, {{0x4202, 0x4228}, 0x29de9021}, {{}, 0}};
    for (const auto& c : cases)
    {
        vehicle->SetGroups(c.groups);
        sounds->commands.clear();
        // Setting the state a vehicle already has does nothing. Each case ends in the done state,
        // so going en route is a real change in the next one too.
        vehicle->SetCategoryCode(kVYRDispatchStateEnRoute);
        if (c.sound)
        {
            // This has to stop the test on failure, since the next check reads the first command.
            ASSERT_EQ(SoundCount(kVYRSirenStartEvent), 1u);
            EXPECT_EQ(sounds->commands[0],
                      (std::array<Uint32, 5>{kVYRSirenStartEvent, c.sound, Key(), 0, 0}));
        }
        else
            EXPECT_EQ(SoundCount(kVYRSirenStartEvent), 0u);
        // Both states are expected to send a stop, also when the siren is already off or the
        // vehicle has none.
        for (Uint32 state : {kVYRDispatchStateHandlingEvent, kVYRDispatchStateDone})
        {
            sounds->commands.clear();
            vehicle->SetCategoryCode(state);
            EXPECT_EQ(sounds->commands,
                      (std::vector<std::array<Uint32, 5>>{{kVYRSirenStopEvent, Key(), 0, 0, 0}}));
        }
    }
    // The sound follows the vehicle while it runs, siren or not.
    vehicle->SetCategoryCode(kVYRDispatchStateEnRoute);
    // The command carries whole numbers with the fraction cut off: 40.7 becomes 40, where rounding
    // would give 41.
    vehicle->Place(40.7f, 130.2f);
    sounds->commands.clear();
    vehicle->Update(0, 10.0f);
    EXPECT_EQ(sounds->commands,
              (std::vector<std::array<Uint32, 5>>{{kVYRSirenMoveEvent, Key(), 40, 0, 130}}));
    sounds->commands.clear();
    vehicle->Shutdown();
    EXPECT_EQ(SoundCount(kVYRSirenStopEvent), 1u) << "once more at shutdown";
}

TEST_F(EmergencyTraffic, OrdinaryVehiclesOfItsKindOnItsWayFadeOut)
{
    // The vehicle from SetUp is shut down before its pointer is reused; TearDown then shuts down
    // the dispatched one.
    vehicle->Shutdown();
    vehicle = Dispatch({88.0f, 0.0f, 24.0f});
    ASSERT_TRUE(vehicle);
    cIVYRNetworkOccupant* piece = vehicle->GetNetworkOccupant();
    ASSERT_NE(piece, nullptr);
    // Only the plain vehicle fades out. One on a special route stays, and so does a pedestrian on
    // the same piece.
    const struct
    {
        Uint32 type;
        bool special;
        bool gone;
    } cases[] = {
        {kVYRVehicleOccupantType, false, true},
        {kVYRVehicleOccupantType, true, false},
        {kVYRPedestrianOccupantType, false, false},
    };
    // These references keep the others alive after they are marked for removal, so they can still
    // be checked and taken off the piece.
    std::vector<cKWRefPtr<cGroundKind>> others;
    for (const auto& c : cases)
    {
        others.emplace_back(new cGroundKind());
        others.back()->SetOccupantType(c.type);
        others.back()->SetFlag(kVYRAutomatonFlagSelfControl, true);
        others.back()->SetSpecialRoute(c.special);
        map.AddAutomatonToPiece(static_cast<cIVYRAutomaton*>(others.back().get()), piece);
    }
    vehicle->Update(0, 10.0f);
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(others[i]->IsRemoving(), cases[i].gone) << i;
    for (const auto& other : others)
        map.RemoveAutomatonFromPiece(static_cast<cIVYRAutomaton*>(other.get()), piece, 0);
}

TEST_F(EmergencyTraffic, ItCollidesOnlyWithEmergencyVehiclesInItsWay)
{
    cKWRefPtr<cTestEmergency> other(new cTestEmergency());
    cKWRefPtr<cGroundKind> car(new cGroundKind());
    car->SetFlag(kVYRAutomatonFlagCollide, true);
    other->SetFlag(kVYRAutomatonFlagCollide, true);
    EXPECT_TRUE(vehicle->CanCollideWith(car.get())) << "off a run, as a vehicle";

    vehicle->SetFlag(kVYRAutomatonFlagEmergency, true);
    // A moving emergency vehicle is an obstacle whatever the route. A stopped one counts only near
    // the end of the way: with no route cells left, 2 planned paths collide and 3 do not, and a
    // single remaining cell is enough to pass it. A vehicle not on a run is passed through.
    const struct
    {
        bool emergency;
        bool stopped;
        size_t routeCells;
        size_t planned;
        bool collides;
    } cases[] = {
        {false, false, 0, 0, false}, {true, false, 4, 5, true}, {true, true, 0, 2, true},
        {true, true, 0, 3, false},   {true, true, 1, 0, false},
    };
    for (const auto& c : cases)
    {
        other->SetFlag(kVYRAutomatonFlagEmergency, c.emergency);
        other->SetFlag(kVYRAutomatonFlagStopped, c.stopped);
        // The route and the planned paths are those of the vehicle that is asked, not of the one
        // in its way.
        vehicle->GetCellRoute().assign(c.routeCells, cVYRRouteCell{});
        vehicle->GetPlannedPaths().assign(c.planned, cVYRPlannedPath{});
        EXPECT_EQ(vehicle->CanCollideWith(other.get()), c.collides)
            << c.emergency << c.stopped << c.routeCells << c.planned;
    }
    // The same car collided before the emergency flag was set, so the run alone makes the
    // difference.
    EXPECT_FALSE(vehicle->CanCollideWith(car.get()));
    EXPECT_FALSE(vehicle->CanCollideWith(nullptr));
    EXPECT_FALSE(vehicle->CanCollideWith(vehicle.get()));
    vehicle->GetPlannedPaths().clear();
    other->Shutdown();
}

TEST_F(EmergencyTraffic, StartingOnARunItIsFasterAndLit)
{
    // The tuned 180 is expected as a base speed of 0.05, which is 180 / 3600.
    VYRGetEmergencyTuning().speed = 180;
    const struct
    {
        bool emergency;
        Float32 speed;
    } cases[] = {{true, 0.05f}, {false, 0.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestEmergency> made(new cTestEmergency());
        // Read before Init, which is what applies the run's speed and turns the lights on. The
        // flag therefore has to be set before Init as well, and without it the speed must stay at
        // this value.
        const Float32 cruise = made->GetBaseSpeed();
        made->SetFlag(kVYRAutomatonFlagEmergency, c.emergency);
        ASSERT_TRUE(made->Init());
        EXPECT_FLOAT_EQ(made->GetBaseSpeed(), c.emergency ? c.speed : cruise);
        EXPECT_EQ(made->IsPulloverOn(), c.emergency);
        made->Shutdown();
    }
}
