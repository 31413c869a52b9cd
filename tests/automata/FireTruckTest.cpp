#include "app/cIVYRAnimationTickManager.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRToxicOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cVYRDisasterLayer.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/driver/cVYRSimulator.h"
#include "tests/automata/AirplaneStandIns.h"
#include "tests/automata/EmergencyStandIns.h"
#include "tests/automata/PedestrianStandIns.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/FireDisasterManagerDefaults.h"
#include "tests/networks/TestCityView.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const Float32 kTruckEvent[3] = {88.0f, 0.0f, 20.0f};
// The automata tuning's speed factors for the simulation's three speeds.
constexpr Uint32 kSpeedFactorsProperty = 0x6b42922c;

// The fire kind's manager: how many fires burn in the city is the test's.
class cTruckFires final : public cDisasterManagerDefaults, public cFireDisasterManagerDefaults
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    bool StartFireAtBuilding(cIVYROccupant*) override { return false; }
    bool StartFireInCell(Sint32, Sint32, Uint32, Uint32, Uint32) override { return false; }
    void ForwardToInstance(Uint32) override {}
    Uint32 GetBurningFireCount() override { return burning; }
    Uint32 burning = 0;
};

// The toxic kind's manager: the spills of the city and of the rectangle asked last.
class cTruckSpills final : public cDisasterManagerDefaults, public cIVYRToxicDisasterManager
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRToxicDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRToxicDisasterManager*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    Uint32 GetSpillCount() override { return total; }
    Uint32 GetSpillCountInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override
    {
        rect = {x1, z1, x2, z2};
        return nearby;
    }
    Uint32 total = 0;
    Uint32 nearby = 0;
    std::array<Sint32, 4> rect = {};
};

class cTruckDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        if (kind == kVYRDisasterKindFire)
            return static_cast<cIVYRDisasterManager*>(&fires);
        if (kind == kVYRDisasterKindToxic && withSpills)
            return static_cast<cIVYRDisasterManager*>(&spills);
        return nullptr;
    }
    cTruckFires fires;
    cTruckSpills spills;
    bool withSpills = true;
};

// Fire coverage whose one station has the radius and effectiveness the test gives.
class cTruckProtection final : public cStandIn<cIVYRFireProtectionSimulator>
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    cVYRDepartmentBudget* GetDepartmentBudget() override { return nullptr; }
    bool IsFireStation(cIVYROccupant* occupant) override { return occupant && occupant == station; }
    bool GetStationBudget(cIVYROccupant*, Uint32*, Uint32*) override { return false; }
    bool SetStationFunding(cIVYROccupant*, const Float32*) override { return false; }
    void GetStationEffectiveness(Float32* value, cIVYROccupant*) override { *value = effect; }
    bool IsStriking() override { return false; }
    void GetStrikeChance(Float32*) override {}
    bool StrikeBegin(cIVYROccupant*) override { return false; }
    bool StrikeEnd() override { return false; }
    Uint32 GetStrikeStartDay() override { return 0; }
    Sint32 GetStrikeDays() override { return -1; }
    Sint32 GetStrikingStations(cVYROccupantRefList&) override { return 0; }
    bool IsStationStriking(cIVYROccupant*) override { return false; }
    Float32 GetAverageCoverage() override { return 0.0f; }
    const Float32* GetCoveredFraction() override { return nullptr; }
    bool GetCoverageDistance(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    Sint32 GetStationCount() override { return 1; }
    Float32 GetTruckRadius(cIVYROccupant*) override { return radius; }
    void GetFireStations(cVYROccupantRefList&) override {}
    bool GetStationFunding(cIVYROccupant*, Float32*, Float32*) override { return false; }
    cIVYROccupant* station = nullptr;
    Float32 radius = 32.0f;
    Float32 effect = 0.5f;
};

class cTruckCity : public cEmergencyCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemPedestrianManager:
                return pedestrians;
            case kVYRSubsystemDisasterLayer:
                return disasters;
            case kVYRSubsystemFireProtectionSimulator:
                return protection;
            case kVYRSubsystemEffectsManager:
                return effects;
            case kVYRSubsystemSimulator:
                return simulator;
            default:
                return cEmergencyCity::GetSubsystem(which);
        }
    }
    cIVYRCitySubsystem* simulator = nullptr;
    cIVYRCitySubsystem* pedestrians = nullptr;
    cIVYRCitySubsystem* disasters = nullptr;
    cIVYRCitySubsystem* protection = nullptr;
    cIVYRCitySubsystem* effects = nullptr;
};

// The truck with its position, speeds and states open to the test.
class cTestFireTruck : public cVYRFireTruck
{
public:
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
    }
    void SetSpeeds(Float32 speed, Float32 measured)
    {
        mSpeed = cVYRFader{speed, speed, 0.0f, 0.0f};
        mMeasuredSpeed = measured;
    }
    std::vector<Uint32> StateIds() const
    {
        std::vector<Uint32> ids;
        for (const cVYRAutomatonStateRecord* state : mStates)
            ids.push_back(state->mStateId);
        return ids;
    }
    cVYRFireTruckDriveState* Drive() const
    {
        return static_cast<cVYRFireTruckDriveState*>(FindState(kVYRStateControlled));
    }
};

class cTruckVehicles : public cEmergencyVehicleManager
{
public:
    cIVYRAutomaton* CreateAutomaton(Uint32, Uint32 flags, const cKWPersistResourceKey&,
                                    const sVYRAutomatonTemplateRecord*, Uint8 priority) override
    {
        cIVYRAutomaton* made = static_cast<cIVYRAutomaton*>(new cTestFireTruck());
        made->AddRef();
        made->SetPriority(priority);
        made->SetFlag(flags, true);
        return made;
    }
};

std::vector<Uint32> TruckDispatchStates(const cAutomataEventRecorder& events)
{
    std::vector<Uint32> states;
    for (const auto& [sender, kind, value] : events.events)
        if (kind == kVYRAutomataEventCategoryCode)
            states.push_back(value);
    return states;
}

// The street block of the emergency vehicles with fires and spills, a pedestrian manager for
// the crews and, when a test sets one, a fire station.
class cFireTruckTest : public cEmergencyFixture
{
protected:
    cFireTruckTest()
    {
        truckCity = new cTruckCity();
        city = truckCity;
        manager = new cTruckVehicles();
    }
    void SetUp() override
    {
        cEmergencyFixture::SetUp();
        occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        occupants->SetSize(256.0f, 256.0f);
        occupants->Init();
        truckCity->occupants = occupants.get();
        truckCity->pedestrians = pedestrians.get();
        truckCity->disasters = &disasters;
        truckCity->effects = &effects;
        VYRGetPedestrianTuning() = sVYRPedestrianTuning{};
    }
    void TearDown() override
    {
        // Marked as the manager marks what it removes: a driven truck stays off the network.
        for (const cKWRefPtr<cTestFireTruck>& truck : trucks)
        {
            truck->SetRemoving(true);
            truck->Shutdown();
        }
        trucks.clear();
        pedestrians->RemoveAllAutomata();
        for (const cKWRefPtr<cTestFire>& fire : fires)
            occupants->RemoveOccupant(fire.get(), false, 0);
        fires.clear();
        occupants->Shutdown();
        cEmergencyFixture::TearDown();
    }
    // A fire occupant filed in the city, burning or out.
    cTestFire& Fire(Float32 x, Float32 z, bool burning = true)
    {
        fires.emplace_back(new cTestFire(x, z, burning));
        EXPECT_TRUE(occupants->InsertOccupant(fires.back().get(), 0));
        return *fires.back();
    }
    // A truck sent from the station as the dispatch manager sends one.
    cTestFireTruck& Send()
    {
        finder.route = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
        const Uint32 none[3] = {};
        cIVYRAutomaton* made =
            manager->CreateAutomatonFrom(0x4202, cVYRAutomatonLocation(station.get()),
                                         cVYRAutomatonLocation(kTruckEvent), 0, 0, none, 255);
        EXPECT_NE(made, nullptr);
        trucks.emplace_back(static_cast<cTestFireTruck*>(made));
        cTestFireTruck& truck = *trucks.back();
        truck.SetTarget(kTruckEvent, station.get());
        truck.SetFlag(kVYRAutomatonFlagSelfControl, true);
        truck.AddListener(&events);
        truck.SetCategoryCode(kVYRDispatchStateEnRoute);
        return truck;
    }
    // A truck that has arrived at its event and is handling it.
    cTestFireTruck& OnScene()
    {
        cTestFireTruck& truck = Send();
        truck.Place(kTruckEvent[0] - 4.0f, kTruckEvent[2]);
        truck.EndTrip();
        EXPECT_EQ(truck.StateIds(), std::vector<Uint32>{kVYREmergencyStateOnScene});
        return truck;
    }
    // The truck driven by the player, standing at the point.
    cTestFireTruck& Driven(Float32 x, Float32 z)
    {
        cTestFireTruck& truck = Send();
        truck.Place(x, z);
        truck.PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
        EXPECT_NE(truck.Drive(), nullptr);
        truck.SetSpeeds(0.0f, 0.0f);
        return truck;
    }
    bool IsManaged(const cVYRZurFireCrew* crew) const
    {
        for (const auto& held : pedestrians->GetAutomata())
            if (held.get() == static_cast<const cIVYRAutomaton*>(crew))
                return true;
        return false;
    }

    cTruckCity* truckCity = nullptr;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cPedManager> pedestrians{new cPedManager()};
    cTruckDisasters disasters;
    cTruckProtection protection;
    cPedEffects effects;
    std::vector<cKWRefPtr<cTestFire>> fires;
    std::vector<cKWRefPtr<cTestFireTruck>> trucks;
};

} // namespace

TEST_F(cFireTruckTest, OnSceneItFightsTheFireNearItIsDoneAndGoesHomeWhenTheCityHasNone)
{
    cTestFire& near = Fire(kTruckEvent[0], kTruckEvent[2] + 6.0f);
    Fire(200.0f, 200.0f);
    Fire(kTruckEvent[0] + 2.0f, kTruckEvent[2], false);
    disasters.fires.burning = 2;
    cTestFireTruck& truck = OnScene();
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
    cVYRZurFireCrew* crew = truck.GetCrew();
    ASSERT_NE(crew, nullptr) << "a burning occupant within 16 metres";
    EXPECT_TRUE(IsManaged(crew));
    EXPECT_EQ(crew->GetVehicle(), static_cast<cIVYRAutomaton*>(&truck));
    EXPECT_EQ(crew->GetLevel(), 0u) << "full strength without a station";

    Uint32 count = 0;
    Uint32 nearby = 0;
    truck.CountFireWork(count, nearby);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(nearby, 1u) << "neither the far fire nor the one that is out";

    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent) << "still burning";
    near.target.Reset();
    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone);
    EXPECT_EQ(truck.GetCrew(), nullptr);
    EXPECT_TRUE(crew->IsRemoving()) << "the crew fades out";

    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone) << "a fire burns elsewhere";
    // A new fire near the truck brings it back to work with a new crew.
    Fire(kTruckEvent[0] - 10.0f, kTruckEvent[2]);
    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
    ASSERT_NE(truck.GetCrew(), nullptr);
    EXPECT_NE(truck.GetCrew(), crew);

    fires.back()->target.Reset();
    truck.Update(0, 100.0f);
    disasters.fires.burning = 0;
    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateReturningHome);
    EXPECT_EQ(truck.StateIds(), std::vector<Uint32>{kVYREmergencyStateReturn});
    EXPECT_EQ(TruckDispatchStates(events), (std::vector<Uint32>{3, 5, 2, 5, 2, 6}));
}

// Sent to a burning house, the truck's route ends beside the house, past it or short of it,
// driving either way along the road, the house on either side of it, and the player's click on
// the house a little off its middle. The truck leaves the road for its scene, its crew takes
// the fire on, the fire of the city's own disaster layer gives way step by step until it is
// out with the house standing, and with no fire left in the city the truck goes home.
TEST_F(cFireTruckTest, ItsCrewPutsOutTheHouseFireWhereverOnTheRoadTheTruckStops)
{
    cKWRefPtr<cVYRDisasterLayer> layer(static_cast<cVYRDisasterLayer*>(
        static_cast<cIVYRDisasterLayer*>(cVYRDisasterLayer::Create())));
    ASSERT_TRUE(layer->Init());
    truckCity->disasters = layer.get();
    CacheCitySubsystems();
    cKWRefPtr<cIVYRDisasterManager> held;
    held.Attach(layer->GetDisasterManager(kVYRDisasterKindFire));
    auto& fires = *static_cast<cVYRFireDisasterManager*>(held.get());
    sVYRFireTuning tuning;
    tuning.stepMilliseconds = 0.0f;
    fires.SetTuning(tuning);
    cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
    tick->SetData(3, std::bit_cast<Uint32>(5000.0f));
    // The station's engines work ten cells round them, at full strength.
    truckCity->protection = &protection;
    protection.station = station.get();
    protection.radius = 160.0f;
    protection.effect = 1.0f;

    // The road runs along row 1: east on the lane at z 20, west on the lane at z 28; the house
    // stands on cell 5 of row 0 (north) or of row 2 (south).
    const struct
    {
        const char* stop;
        bool east;
        Sint32 lastPiece;
        bool south;
    } cases[] = {
        {"beside", true, 5, false},  {"past", true, 7, false},  {"short", true, 3, false},
        {"beside", true, 5, true},   {"past", true, 7, true},   {"short", true, 3, true},
        {"beside", false, 5, false}, {"past", false, 3, false}, {"short", false, 6, false},
        {"beside", false, 5, true},  {"past", false, 3, true},  {"short", false, 6, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stop << (c.east ? ", heading east" : ", heading west")
                                        << (c.south ? ", the house south" : ", the house north"));
        const Float32 houseZ = c.south ? 40.0f : 8.0f;
        cKWRefPtr<cTestOccupant> house(
            new cTestOccupant(80.0f, houseZ - 8.0f, 96.0f, houseZ + 8.0f));
        house->SetType(kVYROccupantTypeBuilding);
        house->SetPosition(88.0f, 0.0f, houseZ);
        ASSERT_TRUE(occupants->InsertOccupant(house.get(), 0));
        ASSERT_TRUE(fires.StartFireAtBuilding(house.get()));
        ASSERT_EQ(fires.GetBurningFireCount(), 1u);
        // Where the player clicked: on the house, towards its corner nearer the station.
        const Float32 click[3] = {84.0f, 0.0f, houseZ + (c.south ? 4.0f : -4.0f)};

        cTestFireTruck& truck = Send();
        truck.SetTarget(click, station.get());
        const Float32 lane = c.east ? 20.0f : 28.0f;
        const Uint32 key = c.east ? PathKey(kGroundCar, 0, 2) : PathKey(kGroundCar, 2, 0);
        const Sint32 before = c.east ? c.lastPiece - 1 : c.lastPiece + 1;
        truck.Place(16.0f * static_cast<Float32>(c.east ? c.lastPiece : c.lastPiece + 1), lane);
        truck.SetFlag(kVYRAutomatonFlagSpecialRoute, true);
        truck.GetCellRoute().clear();
        truck.SetPath(&Piece(before, 1), key, nullptr, true);
        truck.GetPlannedPaths().push_back({&Piece(c.lastPiece, 1), key, 1});
        ASSERT_TRUE(truck.NextPath());
        ASSERT_TRUE(truck.TestFlag(kVYRGroundFlagIgnorePaths)) << "it leaves the road";
        for (int frame = 0; frame < 200 && truck.GetCategoryCode() == kVYRDispatchStateEnRoute;
             ++frame)
            truck.Update(0, 50.0f);
        ASSERT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
        const cKWRefPtr<cVYRZurFireCrew> crew(truck.GetCrew());
        ASSERT_TRUE(crew) << "a fire within its work radius";

        Uint32 steps = 0;
        for (; fires.GetBurningFireCount() > 0 && steps < 10; ++steps)
        {
            crew->Update(0, 10.0f);
            fires.DoMessage(tick.get());
        }
        EXPECT_EQ(steps, 2u) << "the crew's weight, 80 a step, against the fire's 100";
        EXPECT_TRUE(occupants->ContainsOccupant(house.get(), true, nullptr, nullptr)) << "saved";

        crew->Update(0, 10.0f);
        EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone);
        truck.Update(0, 100.0f);
        EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateReturningHome);
        occupants->RemoveOccupant(house.get(), false, 0);
    }
    layer->Shutdown();
    truckCity->disasters = &disasters;
    CacheCitySubsystems();
}

namespace
{

// A source of the data set, as its builder reads it.
std::string DataSource(const std::string& relative)
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

} // namespace

// At each of the three speeds, with the days and the time scale the simulation driver gives them
// and the data set's tunings of the automata and the fires, a house catches fire at the far end
// of the road and the station at its other end sends an engine at once. The city runs tick by
// tick and day by day: the engine drives the road, its crew takes the fire on while it is short
// of its spreading stage, sooner than even the fire's quickest steps could have brought it
// there, and puts it out; the engine goes home.
TEST_F(cFireTruckTest, AnEngineFromTheFarEndOfTheRoadPutsTheFireOutBeforeItCanSpreadAtEverySpeed)
{
    cExemplarServices data(frameWork);
    for (const auto& [key, file] :
         {std::pair{cKWPersistResourceKey{kKWExemplarType, cVYRFireDisasterManager::kTuningGroup,
                                          cVYRFireDisasterManager::kTuningInstance},
                    "exemplars/fire-tuning.txt"},
          {{kKWExemplarType, kVYRAutomataTuningGroup, kVYRAutomataTuningInstance},
           "exemplars/automata/tuning.txt"}})
    {
        const std::string text = DataSource(file);
        ASSERT_FALSE(text.empty()) << file;
        data.segment->Put(key, TextBytes(text));
    }
    const cKWRefPtr<cIKWExemplar> automata = cVYRAutomataManager::FindTuningExemplar();
    ASSERT_TRUE(automata);
    VYRGetGroundTuning().Read(automata->GetPropertySet());
    VYRGetEmergencyTuning().Read(automata->GetPropertySet());
    // The automata's speed factors by the simulation's speed are their own: the data set gives
    // none that the managers' tuning would take in.
    ASSERT_FALSE(automata->GetPropertySet()->HasProperty(kSpeedFactorsProperty));
    cKWRefPtr<cVYRSimulator> driver(new cVYRSimulator());
    ASSERT_TRUE(driver->Init());
    truckCity->simulator = driver.get();
    cKWRefPtr<cVYRDisasterLayer> layer(static_cast<cVYRDisasterLayer*>(
        static_cast<cIVYRDisasterLayer*>(cVYRDisasterLayer::Create())));
    ASSERT_TRUE(layer->Init());
    truckCity->disasters = layer.get();
    truckCity->protection = &protection;
    protection.station = station.get();
    protection.radius = 160.0f;
    protection.effect = 1.0f;
    CacheCitySubsystems();
    cKWRefPtr<cIVYRDisasterManager> held;
    held.Attach(layer->GetDisasterManager(kVYRDisasterKindFire));
    auto& fires = *static_cast<cVYRFireDisasterManager*>(held.get());
    const sVYRFireTuning& tuning = fires.GetTuning();
    // The fire's quickest way to its spreading stage: every step at the step time.
    const Uint32 spreadAt = tuning.stageIntensity[tuning.spreadStage];
    const Uint32 quickestSteps =
        (spreadAt - cVYRFireDisasterManager::kDefaultStrength + tuning.growth - 1) / tuning.growth;
    const Float32 quickest = static_cast<Float32>(quickestSteps) * tuning.stepMilliseconds;

    // The road runs on along row 1 to cell 15; the house stands north of its cell 14.
    for (Sint32 x = 8; x < 16; ++x)
        for (Sint32 z = 0; z < 4; ++z)
        {
            pieces.push_back(std::make_unique<cGroundPiece>(x, z));
            map.Add(*pieces.back());
        }
    for (Sint32 x = 8; x < 16; ++x)
    {
        const Float32 at = 16.0f * static_cast<Float32>(x);
        Piece(x, 1).Path(PathKey(kGroundCar, 0, 2), {{at, 0, 20}, {at + 16, 0, 20}});
        Piece(x, 1).Path(PathKey(kGroundCar, 2, 0), {{at + 16, 0, 28}, {at, 0, 28}});
    }
    // The player watches the station's end of the road: the crew works out of view.
    std::fill(std::begin(pedestrians->mViewRect), std::end(pedestrians->mViewRect), 0.0f);
    constexpr Float32 kFrameMs = 1000.0f / 30.0f;
    cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
    tick->SetData(3, std::bit_cast<Uint32>(kFrameMs));
    cKWRefPtr<cKWMessage> newDay = KWCreateMessage(kVYRMessageZurNewDay);

    // The last row sends no engine: the fire reaches its spreading stage, then burns down.
    const struct
    {
        Sint32 speed;
        const char* name;
        bool sent;
    } cases[] = {{0, "slow", true}, {1, "medium", true}, {2, "fast", true}, {0, "unfought", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(driver->SetZurSpeed(c.speed));
        // Like every building of the data set, the house gives no highest fire stage of its own.
        cKWRefPtr<cTestOccupant> house(new cTestOccupant(224.0f, 0.0f, 240.0f, 16.0f));
        house->SetType(kVYROccupantTypeBuilding);
        house->SetPosition(232.0f, 0.0f, 8.0f);
        ASSERT_TRUE(occupants->InsertOccupant(house.get(), 0));
        ASSERT_TRUE(fires.StartFireAtBuilding(house.get()));
        const Uint32 lit = fires.GetStopwatch();
        cVYROccupantRefList burning;
        const Float32 corner[2][3] = {{0.0f, -1.0e9f, 0.0f}, {256.0f, 1.0e9f, 256.0f}};
        occupants->GetOccupantsInBoxOfType(burning, corner[0], corner[1], kVYROccupantTypeFire,
                                           0xffffffffu);
        ASSERT_EQ(burning.size(), 1u);
        cKWRefPtr<cIVYRFireOccupant> fire;
        burning.front()->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid());
        occupants->ReleaseOccupantList(burning);
        ASSERT_TRUE(fire);

        // Sent as the dispatch manager sends one, to the player's click on the house.
        cTestFireTruck* truck = nullptr;
        if (c.sent)
        {
            finder.route.clear();
            for (Uint8 x = 0; x <= 14; ++x)
                finder.route.push_back({x, 1, 0});
            const Float32 click[3] = {228.0f, 0.0f, 12.0f};
            const Uint32 none[3] = {};
            cIVYRAutomaton* made =
                manager->CreateAutomatonFrom(0x4202, cVYRAutomatonLocation(station.get()),
                                             cVYRAutomatonLocation(click), 0, 0, none, 255);
            ASSERT_NE(made, nullptr);
            trucks.emplace_back(static_cast<cTestFireTruck*>(made));
            truck = trucks.back().get();
            truck->SetTarget(click, station.get());
            truck->SetFlag(kVYRAutomatonFlagSelfControl, true);
            truck->SetCategoryCode(kVYRDispatchStateEnRoute);
        }

        // Ten minutes of play at the most, a frame at a time; a new day at each day's length.
        const auto frame = [&]
        {
            manager->Update(0, kFrameMs);
            pedestrians->Update(0, kFrameMs);
            fires.DoMessage(tick.get());
        };
        Float32 day = 0.0f;
        Sint32 highest = fire->GetStage();
        Uint32 engaged = 0;
        for (Float32 ms = 0.0f; fires.GetBurningFireCount() > 0 && ms < 600000.0f; ms += kFrameMs)
        {
            frame();
            day += kFrameMs;
            if (day >= static_cast<Float32>(driver->GetDayInterval()))
            {
                day = 0.0f;
                fires.DoMessage(newDay.get());
            }
            highest = std::max(highest, fire->GetStage());
            if (!engaged && fire->GetResponderWeight() > 0)
                engaged = fires.GetStopwatch() - lit;
        }
        EXPECT_EQ(fires.GetBurningFireCount(), 0u);
        if (c.sent)
        {
            EXPECT_GT(engaged, 0u) << "the crew never took the fire on";
            EXPECT_LT(static_cast<Float32>(engaged), quickest)
                << "the fire could have spread first";
            EXPECT_LT(highest, static_cast<Sint32>(tuning.spreadStage));
            EXPECT_EQ(fire->GetIntensity(), 0u) << "burnt down, not put out";
            for (int i = 0; i < 100 && truck->GetCategoryCode() != kVYRDispatchStateReturningHome;
                 ++i)
                frame();
            EXPECT_EQ(truck->GetCategoryCode(), kVYRDispatchStateReturningHome);
            truck->SetRemoving(true);
            truck->Shutdown();
        }
        else
        {
            EXPECT_GE(highest, static_cast<Sint32>(tuning.spreadStage)) << "it could never spread";
            EXPECT_GT(fire->GetIntensity(), 0u) << "burnt down";
        }
        occupants->RemoveOccupant(house.get(), false, 0);
        manager->RemoveAllAutomata();
        pedestrians->RemoveAllAutomata();
    }
    layer->Shutdown();
    driver->Shutdown();
    truckCity->simulator = nullptr;
    truckCity->disasters = &disasters;
    CacheCitySubsystems();
    // Without a simulator the automata go at their full speed again, as the other tests take
    // them, and with the tunings they start with.
    cVYRAutomataManager::ComputeSpeedFactor();
    VYRGetGroundTuning() = sVYRGroundTuning{};
    VYRGetEmergencyTuning() = sVYREmergencyTuning{};
}

TEST_F(cFireTruckTest, SpillsAroundItsCellAreWorkAndItsStationSetsRadiusAndStrength)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const struct
    {
        bool station;
        Float32 radius;
        Float32 workRadius;
        Sint32 reach;
        Uint8 level;
    } cases[] = {
        {false, 32.0f, 16.0f, 3, 0}, {true, 32.0f, 32.0f, 6, 2},   {true, 100.0f, 100.0f, 18, 2},
        {true, nan, nan, 0, 2},      {true, -16.0f, -16.0f, 0, 2},
    };
    truckCity->protection = &protection;
    disasters.spills.total = 1;
    disasters.spills.nearby = 1;
    for (const auto& c : cases)
    {
        protection.station = c.station ? station.get() : nullptr;
        protection.radius = c.radius;
        cTestFireTruck& truck = OnScene();
        if (std::isnan(c.workRadius))
            EXPECT_TRUE(std::isnan(truck.GetWorkRadius()));
        else
            EXPECT_EQ(truck.GetWorkRadius(), c.workRadius);
        // The truck stands at (84, 20): cell (5, 1).
        EXPECT_EQ(disasters.spills.rect,
                  (std::array<Sint32, 4>{5 - c.reach, 1 - c.reach, 5 + c.reach, 1 + c.reach}))
            << c.radius;
        ASSERT_NE(truck.GetCrew(), nullptr) << "a spill nearby";
        EXPECT_EQ(truck.GetCrew()->GetLevel(), c.level) << "an effectiveness of 0.5";
        truck.Shutdown();
    }

    // Without a toxic manager the spills count 0.
    disasters.withSpills = false;
    cTestFireTruck& truck = OnScene();
    Uint32 spills = 9;
    Uint32 nearby = 9;
    truck.CountToxicWork(spills, nearby);
    EXPECT_EQ(spills + nearby, 0u);
    EXPECT_EQ(truck.GetCrew(), nullptr);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone);
    truck.Update(0, 100.0f);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateReturningHome);
}

TEST_F(cFireTruckTest, EveryDispatchChangeTakesTheCrewBackAndABlockedTruckSendsItOnFoot)
{
    Fire(kTruckEvent[0], kTruckEvent[2]);
    disasters.fires.burning = 1;
    cTestFireTruck& truck = OnScene();
    cKWRefPtr<cVYRZurFireCrew> first(truck.GetCrew());
    ASSERT_TRUE(first);
    truck.SetCategoryCode(kVYRDispatchStateHandlingEvent);
    ASSERT_NE(truck.GetCrew(), nullptr);
    EXPECT_NE(truck.GetCrew(), first.get()) << "the same state again replaces the crew";
    EXPECT_TRUE(first->IsRemoving());
    truck.SetCategoryCode(kVYRDispatchStateEnRoute);
    EXPECT_EQ(truck.GetCrew(), nullptr);

    // The road ends short of the event: the crew walks from the truck.
    cTestFireTruck& blocked = Send();
    blocked.Place(8.0f, 20.0f);
    blocked.EndTrip();
    EXPECT_EQ(blocked.GetCategoryCode(), kVYRDispatchStateRouteBlocked);
    ASSERT_NE(blocked.GetCrew(), nullptr);
    EXPECT_TRUE(IsManaged(blocked.GetCrew()));
    blocked.Shutdown();
    EXPECT_EQ(blocked.GetCrew(), nullptr);
    EXPECT_EQ(blocked.GetBurningFilter(), nullptr);
}

TEST_F(cFireTruckTest, TheCrewWithNothingToSprayReportsAndTheTruckIsDone)
{
    Fire(kTruckEvent[0], kTruckEvent[2]);
    disasters.fires.burning = 1;
    cTestFireTruck& truck = OnScene();
    cKWRefPtr<cVYRZurFireCrew> crew(truck.GetCrew());
    ASSERT_TRUE(crew);
    // The fire is no occupant the crew can take on: it reports at once.
    crew->Update(0, 10.0f);
    EXPECT_EQ(truck.GetCrew(), nullptr);
    EXPECT_TRUE(crew->IsRemoving());
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone);

    // While the player drives, the report changes nothing.
    cTestFireTruck& driven = Driven(40.0f, 20.0f);
    EXPECT_TRUE(driven.SetControl(kVYRFireTruckCrewInput, true));
    ASSERT_NE(driven.GetCrew(), nullptr);
    driven.OnCrewDone();
    EXPECT_NE(driven.GetCrew(), nullptr);
    EXPECT_EQ(driven.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
}

TEST_F(cFireTruckTest, WhileDrivenInputsSevenAndEightDeployAndRecallTheCrew)
{
    cTestFireTruck& truck = Driven(40.0f, 20.0f);
    events.events.clear();
    truck.SetSpeeds(0.002f, 0.0f);
    truck.SetControl(kVYRFireTruckCrewInput, true);
    EXPECT_EQ(truck.GetCrew(), nullptr) << "not while it moves";
    truck.SetSpeeds(-0.0005f, 0.0f);
    truck.SetControl(kVYRFireTruckCrewInput, true);
    ASSERT_NE(truck.GetCrew(), nullptr);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateHandlingEvent);
    EXPECT_EQ(truck.GetCrew()->GetLevel(), 0u);
    truck.SetControl(kVYRFireTruckCrewInput, false);
    EXPECT_NE(truck.GetCrew(), nullptr) << "the release does nothing";
    truck.SetControl(kVYRFireTruckCrewInput, true);
    EXPECT_EQ(truck.GetCrew(), nullptr);
    EXPECT_EQ(truck.GetCategoryCode(), kVYRDispatchStateDone);
    EXPECT_EQ(TruckDispatchStates(events), (std::vector<Uint32>{5, 2}));

    // Input 8 alone, pressed or released, puts the crew down while the truck stands.
    const struct
    {
        bool on;
        Float32 measured;
        bool deploys;
    } cases[] = {{true, 0.0f, true}, {false, 0.0005f, true}, {true, 0.002f, false}};
    for (const auto& c : cases)
    {
        truck.SetSpeeds(0.0f, c.measured);
        truck.SetControl(kVYRFireTruckHoseInput, c.on);
        EXPECT_EQ(truck.GetCrew() != nullptr, c.deploys) << c.measured;
        // Inputs 0 and 1 take it back in.
        truck.SetControl(c.on ? 0 : 1, true);
        EXPECT_EQ(truck.GetCrew(), nullptr);
    }

    // Leaving the drive state takes the crew back too.
    truck.SetControl(kVYRFireTruckCrewInput, true);
    cKWRefPtr<cVYRZurFireCrew> crew(truck.GetCrew());
    ASSERT_TRUE(crew);
    truck.PopState();
    EXPECT_EQ(truck.GetCrew(), nullptr);
    EXPECT_TRUE(crew->IsRemoving());
}

TEST_F(cFireTruckTest, TheHoseAimsWithinItsRangeAndTheCityAndTheCrewSpraysThere)
{
    cTestCityView view;
    view.height = 3.0f;
    VYRSetCachedView3DWin(&view);
    VYRGetEmergencyTuning().fireHoseRange = 50.0f;
    cTestFireTruck& truck = Driven(100.0f, 100.0f);
    cVYRFireTruckDriveState& drive = *truck.Drive();
    Float32 aim[3];
    EXPECT_FALSE(truck.GetHoseTarget(aim)) << "input 8 released";
    const struct
    {
        Sint32 cursor[2];
        Float32 range;
        Float32 aim[2];
    } cases[] = {
        {{120, 110}, 50.0f, {120.0f, 110.0f}},
        {{200, 100}, 50.0f, {149.985f, 100.0f}},
        {{-40, 100}, 500.0f, {0.0f, 100.0f}},
        {{100, 300}, 500.0f, {100.0f, 255.0f}},
        {{130, 100}, -5.0f, {100.0f, 100.0f}},
        {{130, 100}, std::numeric_limits<Float32>::quiet_NaN(), {100.0f, 100.0f}},
    };
    drive.mControls[kVYRFireTruckHoseInput].mOnTime = 0.0f;
    for (const auto& c : cases)
    {
        VYRGetEmergencyTuning().fireHoseRange = c.range;
        drive.mMouse[0] = c.cursor[0];
        drive.mMouse[1] = c.cursor[1];
        truck.UpdateControls(&drive, 10.0f);
        ASSERT_TRUE(truck.GetHoseTarget(aim));
        EXPECT_NEAR(aim[0], c.aim[0], 0.01f) << c.cursor[0];
        EXPECT_NEAR(aim[2], c.aim[1], 0.01f) << c.cursor[1];
        const Float32 d[3] = {aim[0] - 100.0f, aim[1], aim[2] - 100.0f};
        EXPECT_LE(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]),
                  (c.range > 0.0f ? c.range : 0.0f) + 1e-3f);
    }

    // A failed pick keeps the aim; the crew sprays at it.
    VYRGetEmergencyTuning().fireHoseRange = 50.0f;
    drive.mMouse[0] = 120;
    drive.mMouse[1] = 110;
    truck.UpdateControls(&drive, 10.0f);
    view.picks = false;
    drive.mMouse[0] = 10;
    truck.UpdateControls(&drive, 10.0f);
    ASSERT_TRUE(truck.GetHoseTarget(aim));
    EXPECT_EQ(aim[0], 120.0f);
    truck.SetControl(kVYRFireTruckCrewInput, true);
    cVYRZurFireCrew* crew = truck.GetCrew();
    ASSERT_NE(crew, nullptr);
    crew->Update(0, 10.0f);
    EXPECT_EQ(crew->GetAimPoint()[0], 120.0f);
    EXPECT_EQ(crew->GetAimPoint()[2], 110.0f);
    EXPECT_NE(crew->GetStream(), nullptr) << "the hose point is sprayed without a target";

    drive.mControls[kVYRFireTruckHoseInput].mOnTime = -1.0f;
    EXPECT_FALSE(truck.GetHoseTarget(aim));
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(cFireTruckTest, InRangeAtTheRouteEndItLeavesTheRoadForTheFarthestPathMiddle)
{
    cTestFireTruck& truck = Send();
    truck.Place(80.0f, 20.0f);
    truck.SetFlag(kVYRAutomatonFlagSpecialRoute, true);
    truck.GetCellRoute().clear();
    truck.SetPath(&Piece(4, 1), PathKey(kGroundCar, 0, 2), nullptr, true);
    // A last piece without paths leaves the truck on the road.
    truck.GetPlannedPaths().push_back({&Piece(5, 2), 0, 1});
    ASSERT_TRUE(truck.NextPath());
    EXPECT_FALSE(truck.TestFlag(kVYRGroundFlagIgnorePaths));
    EXPECT_EQ(truck.GetNetworkOccupant(), &Piece(4, 1));
    truck.GetPlannedPaths().clear();
    truck.GetPlannedPaths().push_back({&Piece(5, 1), PathKey(kGroundCar, 0, 2), 1});
    ASSERT_TRUE(truck.NextPath());
    EXPECT_TRUE(truck.TestFlag(kVYRGroundFlagIgnorePaths));
    EXPECT_FALSE(truck.HasReachedDestination());
    EXPECT_EQ(truck.GetNetworkOccupant(), &Piece(5, 1));
    EXPECT_EQ(truck.GetCurrentPath(), nullptr);
    Float32 scene[3];
    truck.GetDestination(scene);
    EXPECT_EQ(scene[0], 88.0f);
    EXPECT_EQ(scene[2], 28.0f) << "the lane farther from the event";
}

TEST_F(cFireTruckTest, RecordIsVersionTwoWithTheFilterAndALoadedTruckStillCountsFires)
{
    // The stored filter is made by the game's classes as a loading city makes it.
    cVYRDirectorCOM com;
    cIKWCOM* before = KWGetCOM();
    KWSetCOM(&com);
    cScratchSaveFile file;
    cTestFireTruck& truck = Send();
    truck.SetShortCode(12);
    const std::vector<Uint8> saved = file.SaveRecord(truck);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    EXPECT_EQ(saved[2] | saved[3] << 8, 2) << "the emergency record follows";

    trucks.emplace_back(new cTestFireTruck());
    cTestFireTruck& back = *trucks.back();
    ASSERT_TRUE(file.LoadRecord(back, &saved, true));
    EXPECT_EQ(back.GetShortCode(), 12u);
    ASSERT_NE(back.GetBurningFilter(), nullptr) << "the truck's own filter stays";
    Fire(kTruckEvent[0], kTruckEvent[2]);
    back.Place(kTruckEvent[0], kTruckEvent[2]);
    Uint32 count = 0;
    Uint32 nearby = 0;
    back.CountFireWork(count, nearby);
    EXPECT_EQ(nearby, 1u);

    for (const Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = saved;
        other[0] = version;
        cKWRefPtr<cTestFireTruck> refused(new cTestFireTruck());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << +version;
        EXPECT_EQ(refused->GetShortCode(), 0u) << "nothing further read";
        refused->Shutdown();
    }
    std::vector<Uint8> badEmergency = saved;
    badEmergency[2] = 7;
    cKWRefPtr<cTestFireTruck> refused(new cTestFireTruck());
    EXPECT_FALSE(file.LoadRecord(*refused, &badEmergency));
    refused->Shutdown();
    KWSetCOM(before);
}

TEST(FireTruckTuning, ReadsTheHoseRangeOverItsDefault)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    sVYREmergencyTuning tuning;
    EXPECT_EQ(tuning.fireHoseRange, 75.0f);
    SetPropertyFloat32(exemplar->GetPropertySet(), 0xc9ee640c, 40.0f);
    tuning.Read(exemplar->GetPropertySet());
    EXPECT_EQ(tuning.fireHoseRange, 40.0f);
}
