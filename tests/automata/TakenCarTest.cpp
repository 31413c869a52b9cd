// The data set's car taken over by the player: its group's handling comes from the data set's
// automata configuration script, the real drive control takes the car and turns keys into its
// controls, and the real vehicle drives by them.
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/drive/cVYRPlayerDriveControl.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYRDriveParams.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "networks/VYRNetworkTypes.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "script/VYRLuaUtilities.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

constexpr Uint32 kTakenVehicleGroup = 0x4002;
constexpr Uint32 kTakenPedestrianGroup = 0x4001;
constexpr Uint32 kTakenVehicleClass = 0x896e714a;
// The keys the test gives the drive's controls, as the data set's key table does.
constexpr Uint32 kTakenUp = 0x26;
constexpr Uint32 kTakenLeft = 0x25;
constexpr Float32 kTakenTick = 33.0f;
constexpr Uint32 kTakenStreet = 1u << kVYRNetworkHighway;

std::string TakenConfigScript()
{
    std::ifstream file(VH_SOURCE_DIR "/data/automata/_config.lua", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The fixtures' city with the data set's automata configuration as its script system.
class cTakenCity : public cGroundCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemAutomataScriptSystem ? scripts
                                                          : cGroundCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* scripts = nullptr;
};

// A road vehicle of the manager the test gives; everything else is the vehicle's own.
class cTakenCar : public cVYRVehicle
{
public:
    cVYRGroundAutomataManager* GetManager() const override { return manager; }
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
        mDirection[0] = 1.0f;
        mDirection[1] = 0.0f;
        mDirection[2] = 0.0f;
    }
    void SetLength(Float32 length) { mRadius = length; }
    const Float32* Heading() const { return mDirection; }
    Float32 X() const { return mPosition[0]; }
    Float32 Z() const { return mPosition[2]; }
    cVYRGroundAutomataManager* manager = nullptr;
};

// A street along +x on the cells (1, 1) to (4, 1), one lane at z 24, in a city whose script
// system has run the data set's configuration script; the car is of the data set's vehicle
// group, and the drive control has the keys for forward and for steering left.
class cTakenCarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        ASSERT_TRUE(resources->RegisterFactory(kKWRawDataResourceFactoryCID, kKWRawDataResourceType,
                                               factory));
        ASSERT_TRUE(resources->AddSegment(segment));
        ASSERT_TRUE(frameWork.AddSystemService(extensions));
        extensions->Init();
        const std::string config = TakenConfigScript();
        ASSERT_FALSE(config.empty()) << "the data set's configuration script";
        segment->Put({kVYRLuaScriptResourceType, cVYRAutomataScriptSystem::kConfigScriptGroup,
                      VYRLuaScriptInstance("_config")},
                     cBytes(config.begin(), config.end()));
        ASSERT_TRUE(scripts->Init());
        scripts->SetDriveKey(kTakenUp, 0);
        scripts->SetDriveKey(kTakenLeft, 2);

        UseGroundCity(*city, map);
        city->scripts = scripts.get();
        CacheCitySubsystems();
        for (size_t i = 0; i < 4; ++i)
        {
            const Float32 x = 16.0f * static_cast<Float32>(i + 1);
            street[i].Path(PathKey(kGroundCar, 0, 2), {{x, 0, 24}, {x + 16, 0, 24}});
            map.Add(street[i]);
        }
        car->manager = manager.get();
        car->SetLength(4.0f);
        car->ApplyTemplate(scripts->FindOccupantGroupById(kTakenVehicleGroup));
        control->Init();
    }
    void TearDown() override
    {
        control->Shutdown();
        car->SetPath(nullptr, 0, nullptr, false);
        car->ClearStates();
        manager->RemoveAllAutomata();
        ClearCitySubsystemCache();
        ClearVYRCity(city);
        scripts->Shutdown();
        extensions->Shutdown();
        frameWork.RemoveSystemService(extensions);
        resources->Shutdown();
        frameWork.RemoveSystemService(resources);
        KWSetFrameWork(nullptr);
    }
    // Ticks of the game's length; false at the first tick the car does not take.
    bool Drive(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            if (!car->Update(0, kTakenTick) || car->IsRemoving() ||
                control->GetDrivenAutomaton() != car.get())
                return false;
        return true;
    }
    const cVYRAutomatonControlledState* Record() const
    {
        return static_cast<const cVYRAutomatonControlledState*>(
            car->FindState(kVYRStateControlled));
    }
    Float32 HeadingAngle() const { return std::atan2(car->Heading()[2], car->Heading()[0]); }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager};
    cKWRefPtr<cKWRawDataResourceFactory> factory{new cKWRawDataResourceFactory};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cGroundMap map;
    cGroundPiece street[4] = {
        {1, 1, kTakenStreet}, {2, 1, kTakenStreet}, {3, 1, kTakenStreet}, {4, 1, kTakenStreet}};
    cKWRefPtr<cTakenCity> city{new cTakenCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
    cKWRefPtr<cTakenCar> car{new cTakenCar()};
    cKWRefPtr<cVYRPlayerDriveControl> control{new cVYRPlayerDriveControl()};
};

} // namespace

// The script adds the handling to the built-in group of road vehicles and keeps what the group
// stands for, so the city's traffic is made as before; the pedestrians' group is left alone.
TEST_F(cTakenCarTest, TheConfigurationGivesTheVehiclesGroupItsHandling)
{
    const cVYROccupantGroup* vehicles = scripts->FindOccupantGroupById(kTakenVehicleGroup);
    ASSERT_NE(vehicles, nullptr);
    EXPECT_EQ(scripts->FindAutomataGroup("vehicle"), vehicles);
    EXPECT_EQ(vehicles->GetClassId(), kTakenVehicleClass);
    EXPECT_EQ(vehicles->mSpeedRange[0], 0.0f) << "the traffic's own speeds stay";
    const cVYRPlayerDriveParams* drive = vehicles->FindPlayerDriveParams();
    ASSERT_NE(drive, nullptr);
    EXPECT_GT(drive->MaxSpeed, 0.0f);
    EXPECT_GT(drive->AccelPerSecond, 0.0f);
    EXPECT_GT(drive->DecelPerSecond, 0.0f);
    EXPECT_GT(drive->OffRoadSpeedModifier, 0.0f) << "it moves off the road too";
    EXPECT_LT(drive->MinSpeed, 0.0f) << "and backs up there";
    EXPECT_GT(drive->DecaySpeedPerSec, 0.0f);
    EXPECT_GT(drive->TurnPerSec, 0.0f);
    EXPECT_GT(drive->OffRoadTurnAngleMin, 0.0f);
    EXPECT_GT(drive->OffRoadTurnAngleMax, 0.0f);
    EXPECT_GT(drive->MaxTurnAngle, 0.0f);
    EXPECT_GT(drive->GripPercentage, 0.0f);
    EXPECT_GT(drive->RelativeDensity, 0.0f) << "contacts divide by it";
    EXPECT_GT(drive->HitPoints, 0.0f);
    EXPECT_LE(drive->MinZoom, 6u) << "zoom levels count from 1 to 6";
    EXPECT_EQ(drive->StartingZoom, 0u) << "the view starts at the player's zoom";
    const cVYROccupantGroup* walkers = scripts->FindOccupantGroupById(kTakenPedestrianGroup);
    ASSERT_NE(walkers, nullptr);
    EXPECT_EQ(walkers->FindPlayerDriveParams(), nullptr);
    EXPECT_EQ(walkers->GetClassId(), 0x896e75afu);
}

// Taken on the street, the car stays under the player, runs along its lane with Up held up to
// its top speed, and once the key is let go rolls to a stop and stays there.
TEST_F(cTakenCarTest, OnTheStreetUpDrivesTheCarAlongItsLaneAndItStays)
{
    car->SetPath(&street[0], PathKey(kGroundCar, 0, 2), nullptr, false);
    control->TakeControl(car.get());
    ASSERT_EQ(control->GetDrivenAutomaton(), car.get());
    ASSERT_NE(Record(), nullptr);
    const cVYRPlayerDriveParams* drive =
        scripts->FindOccupantGroupById(kTakenVehicleGroup)->FindPlayerDriveParams();
    ASSERT_NE(drive, nullptr);
    const Float32 top = drive->MaxSpeed;
    EXPECT_FLOAT_EQ(control->GetMaxSpeed(), top);
    // The first tick sets the body on its lane.
    ASSERT_TRUE(Drive(1));
    const Float32 start = car->X();
    ASSERT_TRUE(Drive(10)) << "the car stays while it stands";
    EXPECT_FLOAT_EQ(car->X(), start) << "no pedal, no motion";

    control->OnKeyDown(kTakenUp, 0);
    ASSERT_TRUE(Drive(60)) << "two seconds with Up held";
    control->OnKeyUp(kTakenUp, 0);
    EXPECT_GT(car->X(), start + 8.0f) << "half a cell on at least";
    EXPECT_NEAR(car->Z(), 24.0f, 0.5f) << "on its lane";
    EXPECT_EQ(Record()->mOffRoad, 0);
    EXPECT_GT(car->GetSpeed(), 0.0f);
    EXPECT_LE(car->GetSpeed(), top + 1e-6f);

    ASSERT_TRUE(Drive(150)) << "coasting";
    EXPECT_EQ(car->GetSpeed(), 0.0f) << "the car rolls to a stop";
    const Float32 stopped = car->X();
    EXPECT_LT(stopped, 80.0f) << "before the street's end";
    ASSERT_TRUE(Drive(30)) << "and stays where it stopped";
    EXPECT_FLOAT_EQ(car->X(), stopped);
}

// Off any road the car drives at the slower pace over open ground, and Left held with Up swings
// it round: its heading turns, one way only, by more than a quarter of a right angle in a second.
TEST_F(cTakenCarTest, OverOpenGroundUpDrivesAndLeftTurnsTheCar)
{
    car->Place(160.0f, 160.0f);
    control->TakeControl(car.get());
    control->OnKeyDown(kTakenUp, 0);
    ASSERT_TRUE(Drive(45));
    EXPECT_NE(Record()->mOffRoad, 0);
    EXPECT_GT(car->X(), 166.0f) << "on over the ground";
    EXPECT_NEAR(car->Z(), 160.0f, 0.5f) << "straight ahead";
    EXPECT_NEAR(HeadingAngle(), 0.0f, 0.01f);

    control->OnKeyDown(kTakenLeft, 0);
    ASSERT_TRUE(Drive(30)) << "turning";
    const Float32 turned = HeadingAngle();
    EXPECT_GT(std::fabs(turned), 0.4f) << turned;
    ASSERT_TRUE(Drive(5));
    EXPECT_GT(std::fabs(HeadingAngle()), std::fabs(turned)) << "and on round the same way";
    EXPECT_EQ(std::signbit(HeadingAngle()), std::signbit(turned));
    control->OnKeyUp(kTakenLeft, 0);
    control->OnKeyUp(kTakenUp, 0);
}
