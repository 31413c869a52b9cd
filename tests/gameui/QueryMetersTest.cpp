// The meters of the query tool's balloon over the buildings of the service and utility
// simulators, each simulator the city's own.

#include "gameui/query/VYRQueryTexts.h"
#include "gameui/query/cVYRQueryTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/FireProtectionFixture.h"
#include "tests/simulation/PlumbingFixture.h"
#include "tests/simulation/PoliceFixture.h"
#include "tests/simulation/PollutionFixture.h"
#include "tests/simulation/ResidentialFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct sQueryMeter
{
    Uint32 icon = 0;
    // The balloon's value before the building gives one.
    Float32 value = 0.5f;
    std::string body;
};

// The meter of the building's balloon when the query tool rests over it.
sQueryMeter QueryMeter(cIVYROccupant& building, const std::vector<Uint32>& groups)
{
    SetPropertyUint32Array(building.GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    cToolView view;
    view.pointed = &building;
    VYRSetCachedView3DWin(&view);
    cKWRefPtr<cVYRQueryTool> tool(new cVYRQueryTool(0, 50));
    view.current = tool.get();
    EXPECT_TRUE(tool->Init());
    tool->OnMouseMove(cToolView::At(1), cToolView::At(1), 0);
    EXPECT_EQ(tool->GetPicked(), &building);
    sQueryMeter meter;
    cPXString title, body;
    Uint32 mainIcon = 0;
    tool->BuildBuildingTip(title, body, mainIcon, meter.icon, meter.value);
    meter.body = body.ToChar();
    tool->Shutdown();
    view.current = nullptr;
    VYRSetCachedView3DWin(nullptr);
    return meter;
}

constexpr Uint32 kPowerMeter = 0x14416218;
constexpr Uint32 kWaterMeter = 0x14416219;
constexpr Uint32 kGarbageMeter = 0x14416217;
constexpr Uint32 kPoliceMeter = 0x14416212;
constexpr Uint32 kFireMeter = 0x14416211;
constexpr Uint32 kSchoolMeter = 0x14416210;
constexpr Uint32 kHospitalMeter = 0x14416216;

} // namespace

class QueryUtilityMeters : public cPlumbingTest
{
protected:
    void SetUp() override
    {
        cPlumbingTest::SetUp();
        city->subsystems[kVYRSubsystemPowerSimulator] =
            static_cast<cIVYRPowerSimulator*>(power.get());
        city->subsystems[kVYRSubsystemPlumbingSimulator] =
            static_cast<cIVYRPlumbingSimulator*>(water.get());
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        city->subsystems[kVYRSubsystemPowerSimulator] = nullptr;
        city->subsystems[kVYRSubsystemPlumbingSimulator] = nullptr;
        CacheCitySubsystems();
        cPlumbingTest::TearDown();
    }
};

// A power plant's meter is the share of its capacity its network draws; a pump's the share of
// its output the city takes.
TEST_F(QueryUtilityMeters, PlantsAndPumpsShowTheShareOfTheirOutputInUse)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Consumer(3, 1, 20);
    cVYRBuildingOccupant& idle = Plant(40, 40, 41, 41, 100);
    cPowerTest::Cycle();
    sQueryMeter meter = QueryMeter(plant, {0x1004, 0x1400});
    EXPECT_EQ(meter.icon, kPowerMeter);
    EXPECT_FLOAT_EQ(meter.value, 0.2f);
    EXPECT_FLOAT_EQ(QueryMeter(idle, {0x1004, 0x1400}).value, 0.0f) << "nothing draws on it";

    cVYRBuildingOccupant& pump = Source(10, 10, 10, 10, 100);
    PipeRow(10, 20, 10);
    WaterUser(10, 11, 25);
    RunWater();
    meter = QueryMeter(pump, {0x1004, 0x1401});
    EXPECT_EQ(meter.icon, kWaterMeter);
    EXPECT_FLOAT_EQ(meter.value, 0.25f);
    EXPECT_EQ(meter.body, "") << "a pump that runs gives no warning";

    // A building the simulators do not count keeps the balloon's value.
    cVYRBuildingOccupant& shed = Consumer(30, 30, 5);
    EXPECT_FLOAT_EQ(QueryMeter(shed, {0x1004, 0x1401}).value, 0.5f);
}

using QueryGarbageMeters = cPollutionTest;

// An incinerator's or waste-to-energy plant's meter is the garbage it takes against its
// capacity as the pollution simulator scales it; one that takes nothing shows empty, and one
// without power, whose capacity is nothing, shows full as soon as it takes any.
TEST_F(QueryGarbageMeters, DisposalPlantsShowTheirUseOfTheirCapacity)
{
    struct sCase
    {
        const char* what;
        Uint32 capacityProperty, usedProperty;
        Uint32 capacity, used;
        bool powered;
        Float32 meter;
    };
    const sCase cases[] = {
        {"incinerator", 0xa8ebcf0c, 0xe8ecf641, 200, 50, true, 0.25f},
        {"idle incinerator", 0xa8ebcf0c, 0xe8ecf641, 200, 0, true, 0.0f},
        {"overloaded incinerator", 0xa8ebcf0c, 0xe8ecf641, 200, 300, true, 1.0f},
        {"waste to energy", 0x48ebd0b1, 0x88ecf76c, 100, 60, true, 0.6f},
        {"incinerator without power", 0xa8ebcf0c, 0xe8ecf641, 200, 50, false, 1.0f},
        {"no disposal at all", 0x12345678, 0xe8ecf641, 200, 50, true, 0.0f},
    };
    // The day's recompute of the capacities, whole without a funding curve.
    Tell(Pollution(), kVYRMessageZurBegin);
    for (const sCase& c : cases)
    {
        cVYRBuildingOccupant& plant =
            Building(4, 4, 5, 5,
                     [&](cIKWPropertyHolder* properties)
                     {
                         SetPropertyUint32(properties, c.capacityProperty, c.capacity);
                         SetPropertyUint32(properties, c.usedProperty, c.used);
                     });
        if (!c.powered)
            power.unpowered.insert(&plant);
        const sQueryMeter meter = QueryMeter(plant, {0x1004, 0x1402});
        EXPECT_EQ(meter.icon, kGarbageMeter) << c.what;
        EXPECT_FLOAT_EQ(meter.value, c.meter) << c.what;
        power.unpowered.clear();
    }
}

// The developer text of a disposal, treatment or recycling building gives each capacity as the
// pollution simulator scales it, the share of it used in whole percent (past 42,949,672 as
// well), and the building's own recycling reduction; a building without power has no capacity.
TEST_F(QueryGarbageMeters, TheUtilityTextGivesEachScaledCapacityAndItsUse)
{
    Tell(Pollution(), kVYRMessageZurBegin);
    struct sCase
    {
        const char* what;
        std::vector<std::pair<Uint32, Uint32>> properties;
        bool powered;
        const char* text;
    };
    const sCase cases[] = {
        {"incinerator",
         {{0xa8ebcf0c, 200}, {0xa8fcdba8, 50}},
         true,
         "Incinerator Capacity: 200\nIncinerator capacity used: 25%\n"},
        {"incinerator of untold use", {{0xa8ebcf0c, 200}}, true, "Incinerator Capacity: 200\n"},
        {"incinerator without power",
         {{0xa8ebcf0c, 200}, {0xa8fcdba8, 50}},
         false,
         "Incinerator Capacity: 0\n"},
        {"waste to energy",
         {{0x48ebd0b1, 300}, {0x28fcdbb0, 100}, {0x08fd1613, 4000}},
         true,
         "Waste to energy capacity: 300\nWaste to energy capacity used: 33%\n"
         "Max power generated: 4000\n"},
        {"large water treatment",
         {{0xc8ebd131, 60000000}, {0x08fcdb69, 50000000}},
         true,
         "Water treatment capacity: 60000000\nWater treatment capacity used: 83%\n"},
        {"recycling centre", {{0x88ed1059, 25}}, true, "Recycling center % reduction: 25%\n"},
        {"plain building", {}, true, ""},
    };
    for (const sCase& c : cases)
    {
        cVYRBuildingOccupant& building = Building(4, 4, 5, 5,
                                                  [&](cIKWPropertyHolder* properties)
                                                  {
                                                      for (const auto& [id, value] : c.properties)
                                                          SetPropertyUint32(properties, id, value);
                                                  });
        if (!c.powered)
            power.unpowered.insert(&building);
        cPXString text;
        AppendBuildingUtilityText(&building, text);
        EXPECT_EQ(std::string(text.ToChar()), c.text) << c.what;
        power.unpowered.clear();
    }
}

class QueryPoliceMeters : public cPoliceTest
{
protected:
    void SetUp() override
    {
        cPoliceTest::SetUp();
        testCity->subsystems[kVYRSubsystemPoliceSimulator] =
            static_cast<cIVYRPoliceSimulator*>(police.get());
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        testCity->subsystems[kVYRSubsystemPoliceSimulator] = nullptr;
        CacheCitySubsystems();
        cPoliceTest::TearDown();
    }
    // The prisoners of a period of that many arrests in a well covered cell.
    void Jailed(Uint32 arrests)
    {
        const Sint32 shift = police->GetCoverageGrid()->GetCellSizeShift();
        police->GetCoverageGrid()->SetCellValue(40 >> shift, 40 >> shift, 200);
        for (Uint32 i = 0; i < arrests; ++i)
            police->CrimeCommittedAt(40, 40);
        police->EndPeriod();
    }
};

// A police station's meter is its strength by its funding and strikes; a jail's the room left
// in it by the city's jails' fill: full up to four fifths, then falling to empty.
TEST_F(QueryPoliceMeters, StationsShowTheirStrengthAndJailsTheirRoom)
{
    const Float32 forty = 0.4f;
    police->GetDepartment()->SetFundingFraction(&forty, 0);
    cTestOccupant& station = PoliceStation(4, 4);
    Fund(station, cVYRPoliceSimulator::kStationItemType, 1.0f, cVYRPoliceSimulator::kDepartmentID);
    sQueryMeter meter = QueryMeter(station, {0x1500});
    EXPECT_EQ(meter.icon, kPoliceMeter);
    EXPECT_NEAR(meter.value, 0.4f, 1e-6);
    SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 7);
    EXPECT_NEAR(QueryMeter(station, {0x1500}).value, 0.2f, 1e-6) << "on strike";

    cTestOccupant& jail = Jail(10, 10, 100);
    Insert(jail);
    EXPECT_FLOAT_EQ(QueryMeter(jail, {0x1500, 0x1501}).value, 1.0f) << "empty";
    Jailed(50);
    EXPECT_FLOAT_EQ(QueryMeter(jail, {0x1501}).value, 1.0f) << "half full";
    Jailed(40);
    ASSERT_EQ(police->GetPrisonersInJails(), 90);
    EXPECT_NEAR(QueryMeter(jail, {0x1501}).value, 0.5f, 1e-6) << "nine tenths full";
    Jailed(30);
    EXPECT_FLOAT_EQ(QueryMeter(jail, {0x1501}).value, 0.0f) << "overcrowded";
}

class QueryFireMeters : public cFireTest
{
protected:
    void SetUp() override
    {
        cFireTest::SetUp();
        testCity->subsystems[kVYRSubsystemFireProtectionSimulator] =
            static_cast<cIVYRFireProtectionSimulator*>(fire.get());
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        testCity->subsystems[kVYRSubsystemFireProtectionSimulator] = nullptr;
        CacheCitySubsystems();
        cFireTest::TearDown();
    }
};

// A fire station's meter is its effectiveness, which funding above the full amount lifts past
// what the meter shows.
TEST_F(QueryFireMeters, StationsShowTheirEffectiveness)
{
    const Float32 full = 1.2f;
    fire->GetDepartmentBudget()->SetFundingFraction(&full, 0);
    struct sCase
    {
        const char* what;
        bool item;
        Uint32 department;
        bool striking;
        Float32 meter;
    };
    const sCase cases[] = {
        {"no budget item", false, 0, false, 0.0f},
        {"the department's 120 %", true, cVYRFireProtectionSimulator::kDepartmentID, false, 1.0f},
        {"striking at 100 %", true, 0x1234, true, 0.5f},
    };
    for (const sCase& c : cases)
    {
        cTestOccupant& station = FireStation(4, 4);
        if (c.item)
            Fund(station, 1.0f, c.department);
        else
            fireBudget.items.erase(station.GetPropertyHolder());
        if (c.striking)
            SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 7);
        const sQueryMeter meter = QueryMeter(station, {0x1502});
        EXPECT_EQ(meter.icon, kFireMeter) << c.what;
        EXPECT_NEAR(meter.value, c.meter, 1e-5) << c.what;
    }
}

class QueryCareMeters : public cResidentialTest
{
protected:
    void SetUp() override
    {
        cResidentialTest::SetUp();
        Residential();
        city->subsystems[kVYRSubsystemResidentialSimulator] =
            static_cast<cIVYRResidentialSimulator*>(residential.get());
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        city->subsystems[kVYRSubsystemResidentialSimulator] = nullptr;
        CacheCitySubsystems();
        cResidentialTest::TearDown();
    }
    // A school or hospital the simulator takes in, with the service level it keeps on it.
    cVYRBuildingOccupant& Service(Sint32 x, bool school, Float32 level)
    {
        cVYRBuildingOccupant& building = ServiceBuilding(x, 2, {school ? kGradeSchool : kClinic});
        cIKWPropertyHolder* properties = building.GetPropertyHolder();
        SetPropertyUint32(properties, school ? kSchoolCapacity : kHealthCapacity, 100);
        SetPropertyFloat32(properties, school ? kSchoolRadius : kHealthRadius, 50.0f);
        BudgetItems(building, school);
        EXPECT_TRUE(Insert(building));
        SetPropertyFloat32(properties, school ? kSchoolLevel : kHealthLevel, level);
        return building;
    }
};

// A school's and a hospital's meter is the service level the residential simulator keeps for
// it; a building the simulator does not know keeps the balloon's value.
TEST_F(QueryCareMeters, SchoolsAndHospitalsShowTheirServiceLevel)
{
    sQueryMeter meter = QueryMeter(Service(2, true, 0.375f), {0x1504});
    EXPECT_EQ(meter.icon, kSchoolMeter);
    EXPECT_FLOAT_EQ(meter.value, 0.375f);
    meter = QueryMeter(Service(4, false, 0.75f), {0x1507});
    EXPECT_EQ(meter.icon, kHospitalMeter);
    EXPECT_FLOAT_EQ(meter.value, 0.75f);
    // A hospital in a school's group has no school record.
    EXPECT_FLOAT_EQ(QueryMeter(Service(6, false, 0.75f), {0x1503}).value, 0.5f);
    EXPECT_FLOAT_EQ(QueryMeter(ServiceBuilding(8, 2, {}), {0x1506}).value, 0.5f);
}
