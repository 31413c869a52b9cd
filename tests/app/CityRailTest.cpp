// Rail in a city of the data set: a line laid by the game's commands, and a train of the data
// set put on it by the vehicle manager, as the train station's generator asks for one.
#include "GameCityFixture.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cVYRTrain.h"
#include "city/cIVYROccupantManager.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

namespace
{

constexpr Uint32 kTrainGroup = 0x4215;
constexpr Uint32 kCarGroup = 0x4201;
constexpr Float32 kCell = 16.0f;
// How the generators make their automata.
constexpr Uint32 kGeneratedFlags = 0x2000002;

class CityRail : public cGameCityFixture
{
protected:
    // A frame of the game as the city view draws it: the framework's services, then the
    // animation tick, which moves the automata and their controllers.
    void Tick()
    {
        Frame();
        cKWRefPtr<cIVYRAnimationTickManager> ticks;
        if (KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID,
                               ticks))
            ticks->Tick();
    }
    void Place(const std::string& line) { ASSERT_TRUE(Command(line)) << line; }
    cIVYRAutomataManager* Vehicles()
    {
        return VYRGetCachedCitySubsystemAs<cIVYRAutomataManager>(kVYRSubsystemVehicleManager);
    }
    // The first train of the city; null while none runs.
    cVYRTrain* FirstTrain()
    {
        cIVYRAutomataManager* vehicles = Vehicles();
        std::set<cIVYRAutomaton*> trains;
        if (!vehicles || !vehicles->GetAutomataInGroup(kTrainGroup, trains) || trains.empty())
        {
            if (vehicles)
                vehicles->ReleaseAutomatonSet(trains);
            return nullptr;
        }
        auto* train = dynamic_cast<cVYRTrain*>(*trains.begin());
        vehicles->ReleaseAutomatonSet(trains);
        return train;
    }
    // How many train cars the vehicle manager runs, in a train or not.
    Uint32 CarsInCity()
    {
        std::set<cIVYRAutomaton*> cars;
        Vehicles()->GetAutomataInGroup(kCarGroup, cars);
        const Uint32 count = static_cast<Uint32>(cars.size());
        Vehicles()->ReleaseAutomatonSet(cars);
        return count;
    }
    // Where the first train of the city stands; false while none runs.
    bool TrainAt(Float32 (&at)[3])
    {
        cIVYRAutomataManager* vehicles = Vehicles();
        std::set<cIVYRAutomaton*> trains;
        if (!vehicles || !vehicles->GetAutomataInGroup(kTrainGroup, trains) || trains.empty())
        {
            if (vehicles)
                vehicles->ReleaseAutomatonSet(trains);
            return false;
        }
        (*trains.begin())->GetPosition(at);
        vehicles->ReleaseAutomatonSet(trains);
        return true;
    }
};

} // namespace

// A line of rail laid with the game's command gets the rail's own pieces, an end at each end
// and straights between; a train asked of the vehicle manager where a generator would ask for
// it, on the line, stands on its track and runs along it with the cars it couples on, without
// leaving the line's cells.
TEST_F(CityRail, ATrainPutOnLaidRailRunsAlongTheLine)
{
    ASSERT_NE(NewCity(), nullptr);
    Place("PlaceNetwork rail 8 23 24 23");
    // A day for the traffic's map to take the line in, then the clock at its slowest.
    Place("ZurSpeedFast");
    ASSERT_TRUE(RunDays(1));
    Place("ZurSpeedSlow");
    auto* map = VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    ASSERT_NE(map, nullptr);
    for (Sint32 x = 8; x <= 24; ++x)
    {
        SCOPED_TRACE(x);
        cIVYRNetworkOccupant* piece =
            map->FindOccupantAt(x, 23, VYRNetworkTypeBit(kVYRNetworkRail), false);
        ASSERT_NE(piece, nullptr) << "no rail laid";
        EXPECT_EQ(piece->GetTextureId(), x == 8 || x == 24 ? 0x01000300u : 0x01004b00u);
    }
    cIVYRAutomataManager* vehicles = Vehicles();
    ASSERT_NE(vehicles, nullptr);
    // The city view shows the automata from a near zoom on.
    vehicles->SetAutomataVisible(true);
    // In the line's middle: the train heads either way, and one that meets the line's end goes.
    const Float32 spawn[3] = {16.5f * kCell, map->GetSurfaceHeight(16.5f * kCell, 23.5f * kCell),
                              23.5f * kCell};
    cIVYRAutomaton* made = vehicles->CreateAndAddAutomaton(kTrainGroup, spawn, kGeneratedFlags,
                                                           {0, 0, 0}, nullptr, 0, nullptr);
    ASSERT_NE(made, nullptr) << "the data set has no train";
    made->PushState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    Float32 first[3] = {};
    ASSERT_TRUE(TrainAt(first));
    EXPECT_EQ(std::floor(first[2] / kCell), 23.0f) << "not put on the line";
    Float32 later[3] = {};
    bool moved = false;
    bool coupled = false;
    for (int frame = 0; frame < 300 && !(moved && coupled); ++frame)
    {
        Tick();
        ASSERT_TRUE(TrainAt(later)) << "the train went at x " << later[0];
        EXPECT_EQ(std::floor(later[2] / kCell), 23.0f) << "the train left the line";
        moved = std::fabs(later[0] - first[0]) > kCell;
        std::set<cIVYRAutomaton*> cars;
        coupled = vehicles->GetAutomataInGroup(kCarGroup, cars) && !cars.empty();
        vehicles->ReleaseAutomatonSet(cars);
    }
    EXPECT_TRUE(moved) << "the train stood at x " << first[0] << ", then " << later[0];
    EXPECT_TRUE(coupled) << "no car coupled on";
}

// The bus stop and the train station are both in the transit menu's group, and both stand
// beside the rail; only the station gets the generator that sends trains along it.
TEST_F(CityRail, ATrainStationBesideTheRailSendsTrainsAndABusStopNone)
{
    ASSERT_NE(NewCity(), nullptr);
    Place("PlaceNetwork rail 8 23 16 23");
    Place("PlaceLot " + std::to_string(0x6a4e5801) + " 9 24 0");
    Place("PlaceLot " + std::to_string(0x6a4e5802) + " 12 24 0");
    // A frame for the controller manager to take the new buildings in.
    Tick();
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
        kVYRSubsystemAutomataControllerManager);
    ASSERT_TRUE(occupants && controllers);
    for (const auto& [name, x, trains] :
         {std::tuple{"the bus stop", 9, false}, {"the train station", 12, true}})
    {
        SCOPED_TRACE(name);
        cKWRefPtr<cIVYROccupant> building;
        ASSERT_TRUE(occupants->GetOccupantInCellOfType(building.AsOutParam(), x, 24,
                                                       kVYROccupantTypeBuilding));
        ASSERT_TRUE(building);
        EXPECT_TRUE(building->IsInGroup(0x1300)) << "listed by the transit menu";
        EXPECT_EQ(controllers->FindOccupantControllerByName(building.get(), "train_out") != nullptr,
                  trains);
    }
}

// A train on a loop of rail, saved with its cars and opened again, runs on with every car it
// had: none is left behind on the track, none is dropped. It has four cars, more than the
// tuning gives a new train, so that a count drawn anew on opening would always lose one.
TEST_F(CityRail, ATrainKeepsItsCarsWhenTheCityIsSavedAndOpened)
{
    ASSERT_NE(NewCity(), nullptr);
    Place("PlaceNetwork rail 8 20 16 20");
    Place("PlaceNetwork rail 16 20 16 26");
    Place("PlaceNetwork rail 16 26 8 26");
    Place("PlaceNetwork rail 8 26 8 20");
    Place("ZurSpeedFast");
    ASSERT_TRUE(RunDays(1));
    Place("ZurSpeedSlow");
    auto* map = VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    ASSERT_NE(map, nullptr);
    Vehicles()->SetAutomataVisible(true);
    const Float32 spawn[3] = {12.5f * kCell, map->GetSurfaceHeight(12.5f * kCell, 20.5f * kCell),
                              20.5f * kCell};
    cIVYRAutomaton* made = Vehicles()->CreateAndAddAutomaton(kTrainGroup, spawn, kGeneratedFlags,
                                                             {0, 0, 0}, nullptr, 0, nullptr);
    ASSERT_NE(made, nullptr);
    made->PushState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    ASSERT_NE(FirstTrain(), nullptr);
    FirstTrain()->SetDesiredCarCount(4);
    for (int frame = 0; frame < 600 && FirstTrain() && FirstTrain()->GetCarCount() < 4; ++frame)
        Tick();
    ASSERT_NE(FirstTrain(), nullptr);
    ASSERT_EQ(FirstTrain()->GetCarCount(), 4u);
    ASSERT_EQ(CarsInCity(), 4u);

    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Rail.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(Open(path));
    Place("ZurSpeedSlow");
    Vehicles()->SetAutomataVisible(true);
    cVYRTrain* train = FirstTrain();
    ASSERT_NE(train, nullptr) << "the train was not opened";
    Float32 first[3] = {};
    train->GetPosition(first);
    bool moved = false;
    for (int frame = 0; frame < 200 && !moved; ++frame)
    {
        Tick();
        train = FirstTrain();
        ASSERT_NE(train, nullptr) << "the train went at frame " << frame;
        SCOPED_TRACE(frame);
        ASSERT_EQ(train->GetCarCount(), 4u);
        ASSERT_EQ(train->GetDesiredCarCount(), 4u);
        ASSERT_EQ(CarsInCity(), 4u) << "a car runs apart from its train";
        Float32 now[3] = {};
        train->GetPosition(now);
        moved = std::hypot(now[0] - first[0], now[2] - first[2]) > kCell;
    }
    EXPECT_TRUE(moved) << "the opened train stood still";
}

// A road laid across a loop of rail makes a level crossing, which a train running round the
// loop passes through, on to the track beyond, with its cars.
TEST_F(CityRail, ATrainPassesTheLevelCrossingOfARoadLaidAcrossItsLoop)
{
    ASSERT_NE(NewCity(), nullptr);
    Place("PlaceNetwork rail 8 20 16 20");
    Place("PlaceNetwork rail 16 20 16 26");
    Place("PlaceNetwork rail 16 26 8 26");
    Place("PlaceNetwork rail 8 26 8 20");
    Place("PlaceNetwork road 12 16 12 23");
    Place("ZurSpeedFast");
    ASSERT_TRUE(RunDays(1));
    Place("ZurSpeedSlow");
    auto* map = VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    ASSERT_NE(map, nullptr);
    cIVYRNetworkOccupant* crossing = map->FindOccupantAt(
        12, 20, VYRNetworkTypeBit(kVYRNetworkRail) | VYRNetworkTypeBit(kVYRNetworkRoad), false);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->GetTextureId(), 0x01005c00u) << "no level crossing";
    Vehicles()->SetAutomataVisible(true);
    const Float32 spawn[3] = {9.5f * kCell, map->GetSurfaceHeight(9.5f * kCell, 20.5f * kCell),
                              20.5f * kCell};
    cIVYRAutomaton* made = Vehicles()->CreateAndAddAutomaton(kTrainGroup, spawn, kGeneratedFlags,
                                                             {0, 0, 0}, nullptr, 0, nullptr);
    ASSERT_NE(made, nullptr);
    made->PushState(0, nullptr, -1.0f, false, 0, 0, nullptr);
    // Round the loop, the train comes to the crossing's cell and then leaves it for the track
    // on its other side.
    bool onCrossing = false;
    bool passed = false;
    for (int frame = 0; frame < 2000 && !passed; ++frame)
    {
        Tick();
        Float32 at[3] = {};
        ASSERT_TRUE(TrainAt(at)) << "the train went at frame " << frame;
        const bool there = std::floor(at[0] / kCell) == 12.0f && std::floor(at[2] / kCell) == 20.0f;
        passed = onCrossing && !there;
        onCrossing = onCrossing || there;
    }
    EXPECT_TRUE(passed) << (onCrossing ? "the train stayed on the crossing"
                                       : "the train never came to the crossing");
    ASSERT_NE(FirstTrain(), nullptr);
    EXPECT_GT(FirstTrain()->GetCarCount(), 0u);
}
