/*
 * These tests cover the fire protection simulator and the daily coverage walk it inherits from its
 * base service. The first part works on stations: numbering, funding, strikes, trucks and the
 * saved record. The second part derives small services from cVYRProtectionSimulator to watch the
 * walk itself. Each day a slice of grid cells is taken in random order, the accumulated sum is
 * scaled, rounded and clamped into the coverage grid, and the result goes to a hook. When the last
 * cell is done the pass publishes its statistics and counts a cycle.
 */
#include "render/markers/cVYRMarkerManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/FireProtectionFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using cFireProtection = cFireTest;

TEST_F(cFireProtection, InitMakesTheDepartmentGridsAndFirePlaneSource)
{
    cVYRDepartmentBudget* department = fire->GetDepartmentBudget();
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(department->GetID(), cVYRFireProtectionSimulator::kDepartmentID);
    EXPECT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
    EXPECT_NE(department->GetLineItem(1), nullptr);
    ASSERT_NE(fire->GetCoverageGrid(), nullptr);
    EXPECT_EQ(fire->GetCoverageGrid()->GetGridID(), 0x49d5b8f9u);
    EXPECT_EQ(fire->GetAccumulationGrid()->GetGridID(), 0x89d5b91au);
    // A coverage cell is two city cells wide, so the 64-cell city gives 32. The daily slice is an
    // integer division: 1024 / 50 = 20, with the remainder left for extra days at the end of a
    // pass.
    EXPECT_EQ(fire->GetCoverageGrid()->GetWidth(), 32);
    EXPECT_EQ(fire->GetCellsPerDay(), 32 * 32 / 50);
    ASSERT_NE(fire->GetFirePlaneSource(), nullptr);
    EXPECT_TRUE(fire->GetFirePlaneSource()->IsInitialised());
    // The cast picks the dispatch source base of an object with several interfaces, so that both
    // sides of the comparison are the same pointer type.
    EXPECT_EQ(manager->GetDispatchSource(kVYRDispatchTypeFireTruck),
              static_cast<cIVYRDispatchSource*>(fire.get()));
    void* out = nullptr;
    for (Uint32 iid : {kKWUnknownIID, kVYRFireProtectionSimulatorIID, kKWMessageTargetIID,
                       kVYRDispatchSourceIID, kKWSerializableObjectIID})
    {
        ASSERT_TRUE(fire->QueryInterface(iid, &out)) << iid;
        // Every answered query has added a reference, which must be returned or the simulator
        // would outlive the test.
        static_cast<cIKWUnknown*>(out)->Release();
    }
}

TEST_F(cFireProtection, EffectivenessFollowsFundingLotAndStrike)
{
    cVYRDepartmentBudget* department = fire->GetDepartmentBudget();
    const Float32 full = 1.2f;
    // Only the department is raised to 120 % while the station's own item stays at 100 %. The 1.1
    // in the third case therefore comes from the department, and a station naming an unknown
    // department falls back to its own fraction.
    department->SetFundingFraction(&full, 0);
    const struct
    {
        bool item;
        Uint32 department;
        bool striking;
        Float32 expected;
    } cases[] = {
        {false, 0, false, 0.0f},                                         // no budget item
        {true, 0x1234, false, 1.0f},                                     // no such department
        {true, cVYRFireProtectionSimulator::kDepartmentID, false, 1.1f}, // the department's 120 %
        {true, 0x1234, true, 0.5f},                                      // striking at 100 %
    };
    for (const auto& c : cases)
    {
        // The stations are never inserted: effectiveness is worked out from the occupant's
        // properties and its budget item alone. Each case uses a new one, so a strike day does not
        // carry over.
        cTestOccupant& station = FireStation(4, 4);
        if (c.item)
            Fund(station, 1.0f, c.department);
        else
            fireBudget.items.erase(station.GetPropertyHolder());
        if (c.striking)
            SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, 7);
        EXPECT_NEAR(Effectiveness(station), c.expected, 1e-5) << c.department;
        EXPECT_EQ(fire->IsStationStriking(&station), c.striking);
    }
}

// Stations a, b and c take trucks 1 to 4, 5 to 6 and 7 to 9, so the next number is 10. Removing b
// opens a gap of two. A station with two trucks fits at 5 and leaves 10 as the next number; one
// with three does not fit and gets 10 to 12, which moves the next number to 13.
TEST_F(cFireProtection, StationsGetTruckNumbersAndAddTheirCoverage)
{
    cTestOccupant& a = FireStation(2, 2, 100, 20, 64.0f, 4);
    cTestOccupant& b = FireStation(10, 10, 100, 20, 64.0f, 2);
    cTestOccupant& c = FireStation(20, 20, 100, 20, 64.0f, 3);
    for (cTestOccupant* station : {&a, &b, &c})
        Insert(*station);
    fire->OccupantRemoved(&b);
    const struct
    {
        Uint32 trucks;
        Uint32 first;
        Uint32 next;
    } cases[] = {{2, 5, 10}, {3, 10, 13}};
    for (const auto& k : cases)
    {
        const Uint32 before = fire->GetNextUnitID();
        cTestOccupant& d = FireStation(30, 30, 100, 20, 64.0f, k.trucks);
        Insert(d);
        EXPECT_EQ(Property(d, kTestTruckFirst), k.first);
        EXPECT_EQ(Property(d, kTestTruckMask), (1u << k.trucks) - 1);
        // The next number does not fall back when a station leaves, so the expected value is the
        // larger of the old one and the one in the table.
        EXPECT_EQ(fire->GetNextUnitID(), std::max(before, k.next));
        fire->OccupantRemoved(&d);
    }
    EXPECT_EQ(fire->GetStationCount(), 2);
    // Station a stands at world (48, 48): coverage cell (1, 1) of the 2-cell grid.
    EXPECT_EQ(fire->GetAccumulationGrid()->GetCellValue(1, 1), 100);
    EXPECT_EQ(fire->GetCoverageGrid()->GetCellValue(1, 1), 100);
    // This cell was in reach of the last station d, which stood at (496, 496) with a radius of 64.
    // Zero here means that its removal took back exactly what its insertion had added.
    EXPECT_EQ(fire->GetAccumulationGrid()->GetCellValue(16, 16), 0);

    cTestOccupant& notStation = FireStation(40, 40);
    // Without a radius the building is no fire station, and inserting it must change nothing.
    notStation.GetPropertyHolder()->RemoveProperty(kTestFireRadius, false);
    Insert(notStation);
    EXPECT_EQ(fire->GetStationCount(), 2);
    EXPECT_FALSE(fire->IsFireStation(&notStation));
    EXPECT_TRUE(fire->IsFireStation(&a));
}

TEST_F(cFireProtection, StationFundingGivesTheItemsCostAndOwnFraction)
{
    const struct
    {
        bool station;
        bool item;
        Float32 fraction;
        bool answered;
        Float32 cost;
        Float32 funding;
    } cases[] = {
        {true, true, 0.4f, true, 7.0f, 0.4f},     // the cost's low 32 bits
        {true, false, 0.4f, true, 0.0f, 1.0f},    // without an item: fully funded
        {false, true, 0.4f, false, -1.0f, -1.0f}, // no station: outputs untouched
    };
    for (const auto& c : cases)
    {
        cTestOccupant& occupant = FireStation(4, 4);
        Fund(occupant, c.fraction);
        if (!c.item)
            fireBudget.items.erase(occupant.GetPropertyHolder());
        if (!c.station)
            occupant.GetPropertyHolder()->RemoveProperty(kTestFireRadius, false);
        // The -1 in both outputs reveals whether the call wrote to them, which it must not do for
        // an occupant that is no station.
        Float32 cost = -1.0f;
        Float32 funding = -1.0f;
        EXPECT_EQ(fire->GetStationFunding(&occupant, &cost, &funding), c.answered) << c.station;
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(funding, c.funding);
        // Both outputs may be null; the answer depends on the occupant alone.
        EXPECT_EQ(fire->GetStationFunding(&occupant, nullptr, nullptr), c.answered);
    }
}

TEST_F(cFireProtection, FireStationsAreAppendedWithAReferenceEach)
{
    cTestOccupant& a = FireStation(2, 2);
    cTestOccupant& b = FireStation(10, 10);
    cTestOccupant& c = FireStation(20, 20);
    for (cTestOccupant* station : {&a, &b, &c})
        Insert(*station);
    fire->OccupantRemoved(&b);
    cTestOccupant& kept = FireStation(30, 30);
    cVYROccupantRefList list{&kept};
    // Taking a reference and releasing it at once returns the current count without changing it.
    const auto refs = [](cTestOccupant& occupant)
    {
        occupant.AddRef();
        return occupant.Release();
    };
    const Uint32 before = refs(a);
    fire->GetFireStations(list);
    // The list already holds one station that was never inserted, and it must stay in front:
    // results are added behind existing entries, in order of insertion, without the removed b.
    const std::vector<cIVYROccupant*> expected{&kept, &a, &c};
    std::vector<cIVYROccupant*> got;
    for (const auto& station : list)
        got.push_back(station.get());
    EXPECT_EQ(got, expected);
    // The list holds a reference of its own to each station it received, so the count rises by
    // exactly one.
    EXPECT_EQ(refs(a), before + 1);
}

// With no stations the chance is 0. For two unfunded stations 0.36 equals 1 - 0.8 * 0.8, which
// fits a chance of 0.2 at each, combined as the chance that at least one strikes. A strike under
// way makes it 1.
TEST_F(cFireProtection, StrikeChanceCombinesTheStations)
{
    Float32 chance = -1.0f;
    fire->GetStrikeChance(&chance);
    EXPECT_EQ(chance, 0.0f);
    for (Sint32 i = 0; i < 2; ++i)
    {
        cTestOccupant& station = FireStation(4 * i, 4);
        Fund(station, 0.0f);
        Insert(station);
    }
    fire->GetStrikeChance(&chance);
    EXPECT_NEAR(chance, 0.36f, 1e-6);
    EXPECT_TRUE(fire->StrikeBegin(nullptr));
    fire->GetStrikeChance(&chance);
    EXPECT_EQ(chance, 1.0f);
}

TEST_F(cFireProtection, StrikesBeginOnceAndCountTheirDays)
{
    cTestOccupant& station = FireStation(4, 4);
    simulator.day = 1000;
    EXPECT_EQ(fire->GetStrikeDays(), -1);
    EXPECT_TRUE(fire->StrikeBegin(&station));
    // A second begin is refused and posts nothing, so one strike gives one message. The end below
    // follows the same rule.
    EXPECT_FALSE(fire->StrikeBegin(&station));
    EXPECT_EQ(PostedCount(kMessageTypeStrikeBegin), 1u);
    // Only the calendar moves here. The strike's length is the difference to its start day, 1012 -
    // 1000 = 12, while -1 stands for no strike, since 0 would mean one that began today.
    simulator.day = 1012;
    EXPECT_EQ(fire->GetStrikeStartDay(), 1000u);
    EXPECT_EQ(fire->GetStrikeDays(), 12);
    EXPECT_TRUE(fire->StrikeEnd());
    EXPECT_FALSE(fire->StrikeEnd());
    EXPECT_EQ(fire->GetStrikeDays(), -1);
    EXPECT_EQ(PostedCount(kMessageTypeStrikeEnd), 1u);
}

TEST_F(cFireProtection, TheMonthlyCheckEndsLongOrFundedStrikes)
{
    simulator.day = 5000;
    const struct
    {
        Uint32 start;
        Float32 funding;
        bool ends;
    } cases[] = {
        {5000 - 61, 0.1f, true}, // longer than the strike length, whatever the funding
        {5000 - 60, 0.1f, false},
        {5000 - 10, 0.9f, true}, // funded again
        {5000 - 10, 0.89f, false},
    };
    for (const auto& c : cases)
    {
        cTestOccupant& station = FireStation(4, 4);
        Fund(station, c.funding);
        // The strike is started by writing its first day straight into the station, so no picket
        // is added and the log later shows nothing but the two removals.
        SetPropertyUint32(station.GetPropertyHolder(), kTestStrikeDay, c.start);
        EXPECT_EQ(fire->CheckStationStrike(&station), c.ends) << c.start;
        EXPECT_EQ(fire->IsStationStriking(&station), !c.ends) << c.start;
    }
    EXPECT_EQ(pickets.log, std::vector<std::string>(2, "remove striking_fire"));

    // A newly striking station (chance 100 % at full funding) starts the department's strike.
    cTestOccupant& striker = FireStation(8, 8);
    Insert(striker);
    // This call empties the queue, so the count after the monthly check covers that check alone.
    PostedCount(kMessageTypeStrikeBegin);
    fire->OnNewMonth();
    EXPECT_EQ(Property(striker, kTestStrikeDay), 5000u);
    EXPECT_TRUE(fire->IsStriking());
    EXPECT_EQ(pickets.at[&striker], "striking_fire");
    EXPECT_EQ(PostedCount(kMessageTypeStrikeBegin), 1u);
    // Funded again, it ends; no station strikes, so the department's strike ends too.
    Fund(striker, 1.0f);
    // By now the strike is 100 days old, so it is over the 60-day limit as well as fully funded.
    simulator.day = 5100;
    fire->OnNewMonth();
    EXPECT_FALSE(fire->IsStationStriking(&striker));
    EXPECT_FALSE(fire->IsStriking());
}

// Coverage falls in a straight line from 100 at the centre to 20 at the radius of 80, so at
// distance d it is 100 - d. A fraction of 0.6 asks for 60 and gives 40. A fraction below the edge
// value, such as 0.1, is held at the full radius, and one of 1 or more gives 0.
TEST_F(cFireProtection, CoverageDistanceFindsWhereTheCoverageFallsToAFraction)
{
    cTestOccupant& station = FireStation(4, 4, 100, 20, 80.0f);
    const struct
    {
        Float32 fraction;
        Float32 distance;
    } cases[] = {{0.1f, 80.0f}, {1.5f, 0.0f}, {0.6f, 40.0f}, {1.0f, 0.0f}, {0.2f, 80.0f}};
    for (const auto& c : cases)
    {
        Float32 distance = -1.0f;
        Float32 radius = -1.0f;
        EXPECT_TRUE(fire->GetCoverageDistance(&station, &c.fraction, &distance, &radius));
        EXPECT_NEAR(distance, c.distance, 1e-4) << c.fraction;
        EXPECT_EQ(radius, 80.0f);
    }
    station.GetPropertyHolder()->RemoveProperty(kTestFireCentre, false);
    Float32 distance = -1.0f;
    const Float32 half = 0.5f;
    // Without a centre value the call fails but still sets the distance to 0. The radius output
    // may be null.
    EXPECT_FALSE(fire->GetCoverageDistance(&station, &half, &distance, nullptr));
    EXPECT_EQ(distance, 0.0f);
}

TEST_F(cFireProtection, WorkingTrucksAddCoverageAtTheirTarget)
{
    cTestOccupant& station = FireStation(2, 2);
    SetPropertySint32(station.GetPropertyHolder(), kTestTruckCentre, 50);
    SetPropertySint32(station.GetPropertyHolder(), kTestTruckEdge, 10);
    SetPropertyFloat32(station.GetPropertyHolder(), kTestTruckRadius, 32.0f);
    Insert(station);
    EXPECT_EQ(fire->GetTruckRadius(&station), 32.0f);
    cTestAutomataManager trucks;
    trucks.groups = {0x4202};
    testCity->subsystems[kVYRSubsystemVehicleManager] = &trucks;
    const Uint32 id = manager->Dispatch(kVYRDispatchTypeFireTruck, 500, 500);
    ASSERT_NE(id, 0u);
    // Sending the first of two trucks clears bit 0, so the mask goes from 0b11 to 0b10.
    EXPECT_EQ(Property(station, kTestTruckMask), 0b10u);
    trucks.automata.back()->Report(kVYRAutomataEventCategoryCode, 5);
    cKWRefPtr<cKWMessage> active = KWCreateMessage(kMessageTypeDispatchActive);
    // The message names the dispatch by type and id, and coverage at the target is added when the
    // simulator handles it.
    active->SetData1(kVYRDispatchTypeFireTruck);
    active->SetData2(id);
    EXPECT_TRUE(fire->DoMessage(active));
    // The target (500, 500) lies in coverage cell (15, 15).
    EXPECT_EQ(fire->GetAccumulationGrid()->GetCellValue(15, 15), 50);
    // The station is more than 600 units away and reaches 64, so the 50 is the truck's own centre
    // value. It is published at once, without waiting for the daily walk.
    EXPECT_EQ(fire->GetCoverageGrid()->GetCellValue(15, 15), 50);
    trucks.automata.back()->Report(kVYRAutomataEventCategoryCode, 0);
    EXPECT_EQ(Property(station, kTestTruckMask), 0b11u);
    // The vehicle manager is a local object, so the city must let go of its address before the
    // test returns.
    testCity->subsystems[kVYRSubsystemVehicleManager] = nullptr;
    // The truck's fading marker and the dispatch messages still posted hold the truck, which goes
    // with this test.
    manager->GetMarkerManager()->Shutdown();
    Delivered();
}

// No truck serves ground that is not above the sea, and the dispatch says so.
TEST_F(cFireProtection, NoTruckServesGroundThatIsNotAboveTheSea)
{
    Insert(FireStation(2, 2));
    // The ground stands at 10.
    terrain.seaLevel = 10.0f;
    // Ground exactly at sea level counts as water: with both at 10 the dispatch is refused, and
    // half a unit of height is enough to allow it.
    EXPECT_FALSE(fire->CanDispatchAt(500, 500, nullptr));
    EXPECT_EQ(manager->Dispatch(kVYRDispatchTypeFireTruck, 500, 500), 0u);
    EXPECT_EQ(manager->GetRefusal(), kVYRDispatchRefusedWater);
    terrain.seaLevel = 9.5f;
    EXPECT_TRUE(fire->CanDispatchAt(500, 500, nullptr));
}

TEST_F(cFireProtection, RecordKeepsTheFieldsAndRefusesANewerVersion)
{
    ASSERT_TRUE(VYRRegisterTestOccupantClass());
    Insert(FireStation(4, 4));
    fire->StrikeBegin(nullptr);
    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRFireProtectionSimulator> loaded = file.RoundTrip(*fire, &out);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsLoaded());
    EXPECT_TRUE(loaded->IsStriking());
    EXPECT_EQ(loaded->GetNextUnitID(), fire->GetNextUnitID());
    ASSERT_NE(loaded->GetCoverageGrid(), nullptr) << "the grids come back";
    EXPECT_EQ(loaded->GetCoverageGrid()->GetRows(), fire->GetCoverageGrid()->GetRows());
    std::vector<Uint8> newer = out;
    // The record begins with the low byte of its version, and a 4 there is more than the reader
    // accepts.
    newer[0] = 4;
    cKWRefPtr<cVYRFireProtectionSimulator> refused(new cVYRFireProtectionSimulator());
    EXPECT_FALSE(file.LoadRecord(*refused, &newer));
}

// City cell (5, 7) falls in coverage cell (2, 3), near the station. The strip from 9 to 30 falls
// in cells 4 to 15 of row 10, which is 12 cells, and (63, 63) in cell (31, 31). That gives 14
// zoned cells, some covered and some not.
TEST_F(cFireProtection, ThePassCountsTheCoverageOfCellsWithAZonedCityCell)
{
    Insert(FireStation(4, 4));
    // A lone city cell, a strip across coverage cells and the far corner.
    cIVYRZurGridSint8* zones = Manager().GetZoneGrid();
    ASSERT_NE(zones, nullptr);
    zones->SetCellValue(5, 7, 1);
    for (Sint32 x = 9; x <= 30; ++x)
        zones->SetCellValue(x, 21, 4);
    zones->SetCellValue(63, 63, 2);
    // At 20 cells a day, 51 days refresh 1020 of the 1024 cells. Day 52 does the last four and
    // publishes the counts.
    for (Uint32 day = 1; day <= 52; ++day)
        fire->OnNewDay(day);
    // Coverage cell (x, z) holds city cells 2x .. 2x + 1 by 2z .. 2z + 1.
    const cIVYRZurGridUint8* coverage = fire->GetCoverageGrid();
    Sint32 zoned = 0, sum = 0, covered = 0;
    for (Sint32 x = 0; x < 32; ++x)
        for (Sint32 z = 0; z < 32; ++z)
        {
            bool any = false;
            for (Sint32 cx = 2 * x; cx <= 2 * x + 1; ++cx)
                for (Sint32 cz = 2 * z; cz <= 2 * z + 1; ++cz)
                    any = any || zones->GetCellValue(cx, cz) != 0;
            // A coverage cell counts once however many of its four city cells are zoned, and
            // unzoned cells stay out of both the sum and the divisor.
            if (!any)
                continue;
            const Uint8 value = coverage->GetCellValue(x, z);
            ++zoned, sum += value, covered += value != 0;
        }
    ASSERT_EQ(zoned, 1 + 12 + 1);
    ASSERT_GT(covered, 0);
    ASSERT_LT(covered, zoned);
    EXPECT_FLOAT_EQ(fire->GetAverageCoverage(), static_cast<Float32>(sum) / zoned);
    EXPECT_FLOAT_EQ(*fire->GetCoveredFraction(), static_cast<Float32>(covered) / zoned);
}

class cLargeFireProtection : public cFireTest
{
protected:
    void SetUp() override
    {
        // The size must be set first, because the base SetUp builds the city and Init sizes the
        // grids by it.
        citySize = 128;
        cFireTest::SetUp();
    }
};

TEST_F(cLargeFireProtection, ADailySliceOf81CellsCompletesTheCycleOnDay51)
{
    // The grid has 64 * 64 = 4096 cells, and 4096 / 50 gives 81. Fifty days handle 4050 of them,
    // so the remaining 46 fall to day 51, and the message must not come earlier.
    EXPECT_EQ(fire->GetCellsPerDay(), 81);
    PostedCount(kMessageTypeZurCycleComplete);
    for (Uint32 day = 1; day <= 50; ++day)
        fire->OnNewDay(day);
    EXPECT_TRUE(PostedCount(kMessageTypeZurCycleComplete) == 0);
    fire->OnNewDay(51);
    EXPECT_EQ(PostedCount(kMessageTypeZurCycleComplete), 1u);
    // No zoned cells: the statistics are 0.
    EXPECT_EQ(fire->GetAverageCoverage(), 0.0f);
    EXPECT_EQ(*fire->GetCoveredFraction(), 0.0f);
}

} // namespace

namespace
{

// A service that leaves its passes per cycle at 0 and has no stations of its own.
class cUntunedProtection : public cVYRProtectionSimulator
{
public:
    // The cell size is needed before Init, which makes the grids. The passes per cycle are left
    // alone on purpose, so that Init has to supply them.
    cUntunedProtection() { mCellSize = 2; }
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // The tests keep these services on the stack, so a count of zero must not delete the object.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Start() { return Init(); }
    bool Stop() { return Shutdown(); }
    Sint32 Passes() const { return mPassesPerCycle; }
    // What a damaged record may load: a walk over more cells than the grid has, or a list of
    // cells beyond it.
    void StretchWalk() { mCellIterator.cellCount *= 4; }
    void ListCellsBeyond()
    {
        mCellIterator.mode = cVYRRandomCellIterator::kModeList;
        // Each entry packs the two coordinates into a byte each. Only 0x0101, cell (1, 1), lies in
        // the 32 by 32 grid; 0x20 is 32, the first value beyond it.
        mCellIterator.cells = {0xffff, 0x0101, 0x20ff, 0xff20};
        mCellIterator.cellCount = 4;
        mCellIterator.index = 0;
        mCellIterator.state = cVYRRandomCellIterator::kStateRunning;
    }
    bool HandlesType(Uint32 type) override { return type == 9; }
    bool GetStationUnits(cIVYROccupant*, Uint32*, Uint32*, Uint32*) override { return false; }
    bool GetDispatchParameters(cIVYROccupant*, Uint32*, Uint32 (&)[3], Uint32*,
                               Float32 (&)[3]) override
    {
        return false;
    }
    void SetAvailableUnits(cIVYROccupant*, Uint32) override {}
    bool GetStationCost(cIVYROccupant*, Uint32*) override { return false; }
    bool GetDispatchCoverage(cIVYROccupant*, VYRCoverageInfo&) override { return false; }
    Uint32 GetDispatchSourceType() override { return 9; }
    bool GetStationCoverage(cIVYROccupant*, VYRCoverageInfo&) override { return false; }
    void SetFirstUnitID(cIVYROccupant*, Uint32) override {}
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override {}
    void CoverageCycleComplete() override { ++cycles; }
    bool Write(cIKWWriteStream&) override { return true; }
    bool Read(cIKWReadStream&) override { return true; }
    Uint32 GetClassID() const override { return 0; }

    Uint32 refs = 1;
    Uint32 cycles = 0;
};

// A zero taken literally would be a divisor of zero for the daily slice. With the default the
// slice is 1024 / 50 = 20 cells, and 52 days complete exactly one cycle.
TEST_F(cFireProtection, PassesPerCycleOfZeroKeepTheDefault)
{
    cUntunedProtection service;
    ASSERT_TRUE(service.Start());
    EXPECT_EQ(service.Passes(), cVYRProtectionSimulator::kDefaultPassesPerCycle);
    EXPECT_EQ(service.GetCellsPerDay(), 32 * 32 / cVYRProtectionSimulator::kDefaultPassesPerCycle);
    for (Uint32 day = 1; day <= 52; ++day)
        service.OnNewDay(day);
    EXPECT_EQ(service.cycles, 1u);
    // The service is stopped while it still exists, since it is about to go out of scope and the
    // city lives on.
    service.Stop();
}

TEST_F(cFireProtection, DailyCellsBeyondTheGridAreUsedUpUnrefreshed)
{
    for (const bool list : {false, true})
    {
        cUntunedProtection service;
        ASSERT_TRUE(service.Start());
        if (list)
            service.ListCellsBeyond();
        else
            service.StretchWalk();
        // The sums are written directly, as there are no stations. A refreshed cell then shows 40
        // in the coverage grid.
        service.GetAccumulationGrid()->Fill(40);
        // The stretched walk gives every cell of the grid among four times as many.
        for (Uint32 day = 1; day <= 4 * 52; ++day)
            service.OnNewDay(day);
        // The stretched walk has 4096 steps and needs 205 days at 20 a day, so 208 suffice. Cells
        // outside the grid use up their share of the day without being written; if they did not
        // count, the walk could not reach its end.
        EXPECT_GE(service.cycles, 1u) << list;
        EXPECT_EQ(service.GetCoverageGrid()->GetCellValue(1, 1), 40) << list;
        service.Stop();
    }
}

// Records the cells and values the daily step hands its hook, under a chosen scale.
class cRecordingProtection final : public cUntunedProtection
{
public:
    // Starts publishing at the scale, with each cell accumulated as value(x, z) says.
    template <typename tValue>
    bool StartFilled(Float32 scale, tValue value)
    {
        // Start comes first because the grids filled below exist only after it.
        if (!Start())
            return false;
        mCoverageScale = scale;
        cIVYRZurGridSint16& accumulation = *GetAccumulationGrid();
        for (Sint32 x = 0; x < accumulation.GetWidth(); ++x)
            for (Sint32 z = 0; z < accumulation.GetHeight(); ++z)
                accumulation.SetCellValue(x, z, value(x, z));
        return true;
    }
    const cVYRRandomCellIterator& Walk() const { return mCellIterator; }
    void CellCoverageRefreshed(Sint32 x, Sint32 z, Uint32 value) override
    {
        hooked.push_back({x, z, value});
    }

    std::vector<std::tuple<Sint32, Sint32, Uint32>> hooked;
};

TEST_F(cFireProtection, TheDailyStepHandsEveryCellToTheHookInWalkOrder)
{
    // 0.5 and 2.5 meet ties of both parities; negative and large sums meet the clamps.
    for (const Float32 scale : {1.0f, 0.5f, 2.5f})
    {
        cRecordingProtection service;
        ASSERT_TRUE(
            service.StartFilled(scale, [](Sint32 x, Sint32 z)
                                { return static_cast<Sint16>((x * 37 + z * 11) % 400 - 100); }));
        // The sums run from -100 to 299, so at a scale of 1 some fall below 0 and others exceed
        // 255.
        const cIVYRZurGridSint16& accumulation = *service.GetAccumulationGrid();
        const Sint32 side = accumulation.GetWidth();
        // Every day of the first pass, which a copy of the walk gives cell by cell.
        cVYRRandomCellIterator walk = service.Walk();
        // With 20 cells a day this gives 1024 / 20 - 1 = 50 days, or 1000 cells. Stopping before
        // the end keeps every day a full slice and the copied walk within its first pass.
        const Sint32 days = side * side / service.GetCellsPerDay() - 1;
        for (Sint32 day = 1; day <= days; ++day)
            service.OnNewDay(static_cast<Uint32>(day));
        ASSERT_EQ(service.hooked.size(), static_cast<size_t>(days * service.GetCellsPerDay()))
            << scale;
        for (const auto& [x, z, value] : service.hooked)
        {
            Sint32 wx = -1;
            Sint32 wz = -1;
            // The copy was taken after the service started and before its first day, so it
            // advances on its own and yields the same cells in the same order.
            ASSERT_TRUE(walk.Next(wx, wz));
            ASSERT_EQ(std::make_pair(x, z), std::make_pair(wx, wz)) << scale;
            // Under the default rounding mode nearbyint sends ties to the even neighbour: a sum of
            // 1 at scale 0.5 gives 0.5 and becomes 0, while 3 gives 1.5 and becomes 2. The clamp
            // has to follow the rounding.
            const Sint32 expected = std::clamp(
                static_cast<Sint32>(std::nearbyint(accumulation.GetCellValue(x, z) * scale)), 0,
                255);
            EXPECT_EQ(value, static_cast<Uint32>(expected)) << scale << " " << x << "," << z;
            EXPECT_EQ(service.GetCoverageGrid()->GetCellValue(x, z), expected) << scale;
        }
        service.Stop();
    }
}

TEST_F(cFireProtection, TheDailyStepPublishesTheEndsOfTheAccumulationClamped)
{
    // The ends of the 16-bit range and both sides of each clamp, with what the two ways of
    // publishing (a scale of 1 and any other) make of them.
    struct sCase
    {
        Sint16 accumulated;
        Uint8 atOne;
        Uint8 atHalf;
    };
    // At half scale 127 gives 63.5 and rounds to the even 64, and 255 gives 127.5 and rounds to
    // 128. A sum of 511 gives 255.5, which rounds to 256 and is then clamped to 255; without the
    // clamp a byte would wrap to 0.
    constexpr sCase kCases[] = {
        {-32768, 0, 0},  {-32767, 0, 0},  {-256, 0, 0},    {-255, 0, 0},
        {-1, 0, 0},      {0, 0, 0},       {1, 1, 0},       {127, 127, 64},
        {128, 128, 64},  {254, 254, 127}, {255, 255, 128}, {256, 255, 128},
        {510, 255, 255}, {511, 255, 255}, {512, 255, 255}, {32767, 255, 255},
    };
    constexpr Sint32 kCount = static_cast<Sint32>(std::size(kCases));
    for (const Float32 scale : {1.0f, 0.5f})
    {
        cRecordingProtection service;
        const Sint32 side = 32;
        // Sixteen cases laid out along z fill a side of 32 exactly twice, so each case appears in
        // 64 cells of the grid.
        ASSERT_TRUE(service.StartFilled(scale, [&](Sint32 x, Sint32 z)
                                        { return kCases[(x * side + z) % kCount].accumulated; }));
        ASSERT_EQ(service.GetAccumulationGrid()->GetWidth(), side);
        ASSERT_EQ(service.GetAccumulationGrid()->GetHeight(), side);
        // A whole pass refreshes every cell.
        for (Uint32 day = 1; service.cycles == 0 && day <= 100; ++day)
            service.OnNewDay(day);
        // The loop stops when the cycle ends, and its bound of 100 days turns a walk that never
        // finishes into a failure here instead of a hang.
        ASSERT_EQ(service.cycles, 1u) << scale;
        for (Sint32 x = 0; x < side; ++x)
            for (Sint32 z = 0; z < side; ++z)
            {
                const sCase& expected = kCases[(x * side + z) % kCount];
                EXPECT_EQ(service.GetCoverageGrid()->GetCellValue(x, z),
                          scale == 1.0f ? expected.atOne : expected.atHalf)
                    << scale << " " << expected.accumulated;
            }
        // The hook gets the value after rounding and clamping, so it must agree with the byte
        // stored in the grid.
        for (const auto& [x, z, value] : service.hooked)
            EXPECT_EQ(value, service.GetCoverageGrid()->GetCellValue(x, z)) << scale;
        service.Stop();
    }
}

// Takes the daily step's cells a run at a time instead of cell by cell.
class cRunRecordingProtection final : public cUntunedProtection
{
public:
    void CellRunCoverageRefreshed(const VYRRefreshedCell* cells, Sint32 count) override
    {
        // Each call opens a new run, which keeps the boundaries between runs visible to the test.
        runs.emplace_back();
        for (Sint32 i = 0; i < count; ++i)
            runs.back().emplace_back(cells[i].x, cells[i].z, cells[i].value);
    }
    // The base run hook is what passes cells on one by one. It is replaced above and not called,
    // so this count has to stay at zero.
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override { ++cellCalls; }

    std::vector<std::vector<std::tuple<Sint32, Sint32, Uint32>>> runs;
    Uint32 cellCalls = 0;
};

TEST_F(cFireProtection, RunsOfTheDailyStepHoldTheCellsTheCellHookGets)
{
    cRecordingProtection cells;
    cRunRecordingProtection runs;
    for (cUntunedProtection* service :
         {static_cast<cUntunedProtection*>(&cells), static_cast<cUntunedProtection*>(&runs)})
    {
        // The same seed before each start gives both services the same random walk; with different
        // orders their records could not be compared.
        std::srand(5);
        ASSERT_TRUE(service->Start());
        cIVYRZurGridSint16& accumulation = *service->GetAccumulationGrid();
        for (Sint32 x = 0; x < accumulation.GetWidth(); ++x)
            for (Sint32 z = 0; z < accumulation.GetHeight(); ++z)
                accumulation.SetCellValue(x, z, static_cast<Sint16>(x * 9 - z * 4));
        // Past the end of the first pass, where a run ends early.
        for (Uint32 day = 1; day <= 60; ++day)
            service->OnNewDay(day);
        service->Stop();
    }
    // Sixty days reach past the end of the first pass, which day 52 closes with the four cells
    // that are left, so a run shorter than a full slice is among those recorded.
    ASSERT_GE(runs.cycles, 1u);
    EXPECT_EQ(runs.cellCalls, 0u);
    std::vector<std::tuple<Sint32, Sint32, Uint32>> joined;
    for (const auto& run : runs.runs)
    {
        // A hook is not called with nothing to report, even where a pass ends.
        EXPECT_FALSE(run.empty());
        joined.insert(joined.end(), run.begin(), run.end());
    }
    EXPECT_EQ(joined, cells.hooked);
}

// Counts the calls of both cell hooks, which it may declare unused, and may do without zones.
class cHookCountingProtection final : public cUntunedProtection
{
public:
    cHookCountingProtection(bool hooksUsed, bool zoned) : mbZoned(zoned)
    {
        // The flag tells the base service whether its hooks matter. When it is false the walk may
        // skip both of them, but must publish the same grid and counts.
        mbCellHooksUsed = hooksUsed;
    }
    bool StartFilled()
    {
        if (!Start())
            return false;
        // The zone manager is dropped after Start and before the first day, so the whole pass runs
        // without zones.
        if (!mbZoned)
            mpZoneManager.Reset();
        cIVYRZurGridSint16& accumulation = *GetAccumulationGrid();
        for (Sint32 x = 0; x < accumulation.GetWidth(); ++x)
            for (Sint32 z = 0; z < accumulation.GetHeight(); ++z)
                accumulation.SetCellValue(x, z, static_cast<Sint16>(x * 13 - z * 5 - 40));
        return true;
    }
    void CellRunCoverageRefreshed(const VYRRefreshedCell* cells, Sint32 count) override
    {
        ++runCalls;
        // Passing the run on to the base keeps the cell hook in use, so that both counters move
        // when hooks are used.
        cUntunedProtection::CellRunCoverageRefreshed(cells, count);
    }
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override { ++cellCalls; }

    Uint32 runCalls = 0;
    Uint32 cellCalls = 0;

private:
    bool mbZoned;
};

TEST_F(cFireProtection, UnusedCellHooksChangeNeitherTheGridNorThePassCounts)
{
    // Zoned cells here and there, so that the counts see covered and uncovered cells.
    cIVYRZurGridSint8* zones = Manager().GetZoneGrid();
    ASSERT_NE(zones, nullptr);
    for (Sint32 x = 0; x < 64; x += 3)
        zones->SetCellValue(x, (x * 7) % 64, 1);
    for (const bool zoned : {true, false})
    {
        // What each service left: its coverage grid, average and covered fraction.
        std::vector<std::tuple<std::vector<Uint8>, Float32, Float32>> results;
        for (const bool hooksUsed : {true, false})
        {
            cHookCountingProtection service(hooksUsed, zoned);
            // With the same seed for both settings, the flag is the one difference between the two
            // runs.
            std::srand(9);
            ASSERT_TRUE(service.StartFilled());
            // Past the end of the first pass, whose counts are then published.
            for (Uint32 day = 1; day <= 60; ++day)
                service.OnNewDay(day);
            // The first pass ends on day 52 and the eight days after it begin the second, so
            // exactly one cycle is complete and its statistics stand.
            EXPECT_EQ(service.cycles, 1u) << zoned << hooksUsed;
            EXPECT_EQ(service.cellCalls > 0, hooksUsed) << zoned;
            EXPECT_EQ(service.runCalls > 0, hooksUsed) << zoned;
            const cIVYRZurGridUint8& coverage = *service.GetCoverageGrid();
            std::vector<Uint8> cells;
            for (Sint32 x = 0; x < coverage.GetWidth(); ++x)
                for (Sint32 z = 0; z < coverage.GetHeight(); ++z)
                    cells.push_back(coverage.GetCellValue(x, z));
            results.emplace_back(cells, service.GetAverageCoverage(),
                                 *service.GetCoveredFractionPointer());
            service.Stop();
        }
        const auto& [cells, average, covered] = results.front();
        // The sums run from -195 at (0, 31) to 363 at (31, 0), so both ends of the clamp must show
        // up in the published grid.
        EXPECT_NE(std::count(cells.begin(), cells.end(), 0), 0) << zoned;
        EXPECT_NE(std::count(cells.begin(), cells.end(), 255), 0) << zoned;
        if (zoned)
        {
            EXPECT_GT(covered, 0.0f);
            EXPECT_LT(covered, 1.0f);
            EXPECT_GT(average, 0.0f);
        }
        // Grid, average and covered fraction are compared exactly, with no tolerance: leaving out
        // the hooks may not change even the last bit.
        EXPECT_EQ(results.back(), results.front()) << zoned;
    }
}

} // namespace
