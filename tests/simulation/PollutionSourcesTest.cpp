/*
 * Checks how the pollution simulator turns placed and removed buildings into emission grids,
 * facility lists, department bills and effective capacities. Each test takes the simulator from
 * Pollution(), builds an occupant with Source or Facility, passes it through Inserted and reads
 * the simulator back, some again after Remove. Buildings are placed in city cells while Emission
 * reads grid cells two city cells wide, so city cell 10 lies in grid cell 5. The expected numbers
 * are exact and so pin down rounding, truncation and saturation too.
 */
#include "tests/simulation/PollutionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using PollutionSources = cPollutionTest;

// Every cell of the four emission grids, kind by kind.
std::vector<Sint16> EmissionCells(const cVYRPollutionSimulator& simulator)
{
    std::vector<Sint16> cells;
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        const cIVYRZurGridSint16* grid = simulator.GetEmissionGrid(kind);
        for (Sint32 x = 0; x < grid->GetWidth(); ++x)
            for (Sint32 z = 0; z < grid->GetHeight(); ++z)
                cells.push_back(grid->GetCellValue(x, z));
    }
    return cells;
}

TEST_F(PollutionSources, EmissionsAreAddedAndRemovedKindByKind)
{
    cVYRPollutionSimulator& p = Pollution();
    const std::vector<Sint16> empty = EmissionCells(p);
    cVYRBuildingOccupant& first = Inserted(Source(10, 10, 11, 11, {100, 200, 300, 400}));
    // The source stands in grid cell (5, 5); the default radii are 2.5, 1.5, 0.5 and 4 grid
    // cells, and garbage gets a share for each of the four city cells of its footprint.
    struct sCell
    {
        Uint32 kind;
        Sint32 x;
        Sint32 z;
        Sint32 value;
    };
    // The share falls in a straight line from the centre to nothing at the radius and is rounded
    // to the nearest number. Kind 0 at (7, 6) is sqrt(5) = 2.236 cells away, so 100 x (1 - 2.236 /
    // 2.5) = 10.6 gives 11. Kind 2 has 300 from the radial part and 4 x 300 from the footprint,
    // 1500 in all.
    for (const sCell& cell : {sCell{0, 5, 5, 100},
                              {0, 6, 5, 60},
                              {0, 7, 6, 11},
                              {0, 8, 5, 0},
                              {1, 5, 5, 200},
                              {1, 5, 6, 67},
                              {1, 6, 6, 11},
                              {1, 7, 5, 0},
                              {2, 5, 5, 1500},
                              {2, 6, 5, 0},
                              {3, 5, 5, 400},
                              {3, 5, 8, 100},
                              {3, 5, 9, 0}})
        EXPECT_EQ(Emission(p, cell.kind, cell.x, cell.z), cell.value)
            << cell.kind << " at " << cell.x << ", " << cell.z;
    EXPECT_TRUE(p.IsDirty(2));

    cVYRBuildingOccupant& second =
        Inserted(Source(12, 9, 14, 12, {-50, 70, 10, 5}, {3.0f, 2.0f, 1.0f, 1.0f}, {10, 0, 0, 5}));
    // The removals run in insertion order, not in reverse, while the reaches of the two sources
    // overlap and one value is negative; each must take away exactly what its own insertion added.
    Remove(first);
    Remove(second);
    EXPECT_EQ(EmissionCells(p), empty) << "every cell back where it was";
}

TEST_F(PollutionSources, ACellThatSaturatedKeepsWhatItLost)
{
    cVYRPollutionSimulator& p = Pollution();
    cVYRBuildingOccupant& first = Inserted(Source(10, 10, 11, 11, {30000, 0, 0, 0}));
    cVYRBuildingOccupant& second = Inserted(Source(10, 10, 11, 11, {30000, 0, 0, 0}));
    // 30000 + 30000 = 60000 is cut to the Sint16 limit and the excess is not remembered, so the
    // removals count down from 32767: 2767 after the first, -27233 after the second.
    EXPECT_EQ(Emission(p, 0, 5, 5), 32767);
    Remove(first);
    EXPECT_EQ(Emission(p, 0, 5, 5), 2767);
    Remove(second);
    EXPECT_EQ(Emission(p, 0, 5, 5), -27233);
    // GetEmissionValue takes city cells, here (10, 10) for grid cell (5, 5), and does not pass a
    // negative sum on, unlike the raw grid.
    EXPECT_EQ(p.GetEmissionValue(0, 10, 10), 0) << "read as 0";
}

TEST_F(PollutionSources, AKindWithoutAUsableRadiusAddsNothingRadial)
{
    cVYRPollutionSimulator& p = Pollution();
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // One radius per kind: zero, far too large, negative and not a number. None of them spreads
    // anything, not even to the centre cell, which leaves the garbage footprint of 4 x 300.
    Inserted(Source(10, 10, 11, 11, {100, 200, 300, 400}, {0.0f, 1e30f, -1.0f, nan}));
    const std::vector<Sint16> cells = EmissionCells(p);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](Sint16 value) { return value != 0; }),
              1);
    EXPECT_EQ(Emission(p, 2, 5, 5), 1200) << "the footprint only";

    // Values beyond the cells' range saturate; a short array leaves the other kinds at 0.
    Inserted(Source(40, 40, 41, 41, {2000000000, -2000000000}, {1.0f, 1.0f}));
    EXPECT_EQ(Emission(p, 0, 20, 20), 32767);
    EXPECT_EQ(Emission(p, 1, 20, 20), -32768);
    EXPECT_EQ(Emission(p, 1, 21, 20), 0) << "at distance 1 of radius 1";
    EXPECT_EQ(Emission(p, 3, 20, 20), 0);
}

TEST_F(PollutionSources, TheGarbageFootprintCountsTheCityCellsInsideTheCity)
{
    cVYRPollutionSimulator& p = Pollution();
    const std::vector<Float32> noRadius = {0.0f, 0.0f, 0.0f, 0.0f};
    // Corners may lie outside the city, but just the cells inside it count. From (-3, -3) to (1,
    // 1) that leaves x 0 to 1 and z 0 to 1, 4 x 10 = 40; from x 62 to 66 it leaves columns 62 and
    // 63, two cells each, 4 x 20 = 80.
    Inserted(Source(-3, -3, 1, 1, {0, 0, 10, 0}, noRadius));
    Inserted(Source(62, 10, 66, 11, {0, 0, 20, 0}, noRadius));
    // City cells 9 to 11 straddle two grid cells: 9 falls in grid cell 4 and gives 7, while 10 and
    // 11 fall in grid cell 5 and give 14.
    Inserted(Source(9, 20, 11, 20, {0, 0, 7, 0}, noRadius));
    EXPECT_EQ(Emission(p, 2, 0, 0), 40);
    EXPECT_EQ(Emission(p, 2, 1, 0), 0);
    EXPECT_EQ(Emission(p, 2, 31, 5), 80);
    EXPECT_EQ(Emission(p, 2, 4, 10), 7);
    EXPECT_EQ(Emission(p, 2, 5, 10), 14);
}

TEST_F(PollutionSources, FacilitiesAreFiledInEveryListTheyBelongTo)
{
    cVYRPollutionSimulator& p = Pollution();
    cVYRBuildingOccupant& both = Inserted(Facility(
        1, 1, cVYRPollutionSimulator::kIncineratorCapacity, 100,
        [](cIKWPropertyHolder* properties)
        { SetPropertyUint32(properties, cVYRPollutionSimulator::kRecyclingReduction, 40); }));
    cVYRBuildingOccupant& water =
        Inserted(Facility(3, 1, cVYRPollutionSimulator::kWaterTreatmentCapacity, 500));
    cVYRBuildingOccupant& energy = Inserted(
        Facility(5, 1, cVYRPollutionSimulator::kWasteToEnergyCapacity, 80,
                 [](cIKWPropertyHolder* properties)
                 { SetPropertyUint32(properties, cVYRPollutionSimulator::kPowerOutput, 300); }));
    EXPECT_EQ(p.GetIncineratorCount(), 1u);
    EXPECT_EQ(p.GetRecyclingCenterCount(), 1u);
    EXPECT_EQ(p.GetWaterTreatmentCount(), 1u);
    EXPECT_EQ(p.GetWasteToEnergyCount(), 1u);
    EXPECT_EQ(p.GetWasteToEnergyCapacity(), 80u);
    cIKWPropertyHolder* burner = both.GetPropertyHolder();
    EXPECT_TRUE(burner->HasProperty(cVYRPollutionSimulator::kIncineratedNow));
    EXPECT_TRUE(burner->HasProperty(cVYRPollutionSimulator::kIncineratedLast));
    EXPECT_TRUE(water.GetPropertyHolder()->HasProperty(cVYRPollutionSimulator::kWaterTreatedNow));
    EXPECT_EQ(UintOf(energy, cVYRPollutionSimulator::kMaximumPowerOutput), 300u);
    EXPECT_EQ(UintOf(energy, cVYRPollutionSimulator::kPowerOutput), 0u)
        << "no power before a month of burning";
    EXPECT_TRUE(
        energy.GetPropertyHolder()->HasProperty(cVYRPollutionSimulator::kBurnedForEnergyLast));
    cVYROccupantRefList disposal;
    p.GetDisposalFacilities(disposal);
    // The water plant is not a disposal facility: two entries for the burner and one for the
    // energy plant make 3.
    EXPECT_EQ(disposal.size(), 3u) << "the burner once as incinerator, once as recycler";

    Remove(both);
    Remove(energy);
    // The second removal of the same plant finds the capacity at 0 already; a Uint32 would wrap to
    // a huge number if 80 were taken off again.
    Remove(energy);
    EXPECT_EQ(p.GetIncineratorCount(), 0u);
    EXPECT_EQ(p.GetRecyclingCenterCount(), 0u);
    EXPECT_EQ(p.GetWasteToEnergyCapacity(), 0u) << "a removal does not go below 0";
    EXPECT_EQ(p.GetWaterTreatmentCount(), 1u);
}

TEST_F(PollutionSources, APreviewIsIgnoredAndARemovalNeverInsertedStillSubtracts)
{
    cVYRPollutionSimulator& p = Pollution();
    Inserted(Facility(
        1, 1, cVYRPollutionSimulator::kIncineratorCapacity, 100,
        [](cIKWPropertyHolder* properties)
        {
            SetPropertyBool(properties, cVYRPollutionSimulator::kPreviewProperty, true);
            SetPropertySint32Array(properties, cVYRPollutionSimulator::kCentreEmissionProperty,
                                   {100, 0, 0, 0});
        }));
    EXPECT_EQ(p.GetIncineratorCount(), 0u);
    EXPECT_EQ(Emission(p, 0, 0, 0), 0);
    cVYRBuildingOccupant& stranger = Source(10, 10, 11, 11, {100, 0, 0, 0});
    // Removal does not ask whether the source was ever added. The caller has to pair insertions
    // with removals, or 0 - 100 = -100 stays in the grid.
    Remove(stranger);
    EXPECT_EQ(Emission(p, 0, 5, 5), -100);
}

TEST_F(PollutionSources, AFacilityOfTheLineIsBilledThroughTheDepartment)
{
    cVYRPollutionSimulator& p = Pollution();
    cVYRDepartmentBudget* department = p.GetDepartment();
    ASSERT_NE(department, nullptr);
    // Makes a property setup that charges 700 to the test department under the given line. The two
    // plants below differ in nothing but line and place, so the line alone decides who is billed.
    const auto billed = [&](Uint32 line)
    {
        return [this, line](cIKWPropertyHolder* properties)
        {
            Items(properties, {kTestPollutionDepartment}, {line}, {kTestPollutionPurpose}, {700},
                  {100.0f});
        };
    };
    cVYRBuildingOccupant& plant =
        Inserted(Facility(1, 1, cVYRPollutionSimulator::kIncineratorCapacity, 100, billed(10)));
    cVYRBuildingOccupant& other =
        Inserted(Facility(3, 1, cVYRPollutionSimulator::kIncineratorCapacity, 100, billed(20)));
    EXPECT_TRUE(department->HasOccupant(plant.GetPropertyHolder(), kTestPollutionPurpose));
    Sint64 cost = 0;
    EXPECT_TRUE(GetPropertySint64(plant.GetPropertyHolder(),
                                  cVYRPollutionSimulator::kMonthlyCostProperty, cost));
    EXPECT_EQ(cost, 700);
    EXPECT_FALSE(department->HasOccupant(other.GetPropertyHolder(), kTestPollutionPurpose));
    EXPECT_FALSE(
        other.GetPropertyHolder()->HasProperty(cVYRPollutionSimulator::kMonthlyCostProperty));
    Remove(plant);
    EXPECT_FALSE(department->HasOccupant(plant.GetPropertyHolder(), kTestPollutionPurpose));
}

TEST_F(PollutionSources, TheEffectiveCapacityFollowsPowerFundingAndAge)
{
    // The curve has 50 at both ends, so the multiplier comes out as 0.5 at whatever funding lies
    // between them.
    SetPropertyFloat32Array(PollutionTuning(), kTestFundingCurve, {0.0f, 50.0f, 200.0f, 50.0f});
    cVYRPollutionSimulator& p = Pollution();
    cVYRBuildingOccupant& plant = Inserted(Facility(
        1, 1, cVYRPollutionSimulator::kIncineratorCapacity, 101,
        [](cIKWPropertyHolder* properties)
        {
            SetPropertyFloat32Array(properties, cVYRPollutionSimulator::kAgeCurveProperty,
                                    {0.0f, 1.0f, 1.0f, 0.5f});
            SetPropertyFloat32(properties, cVYRPollutionSimulator::kWearProperty, 0.5f);
            SetPropertyUint32(properties, cVYRPollutionSimulator::kRecyclingReduction, 50);
            SetPropertySint32(properties, cVYRPollutionSimulator::kFacilityValueProperty, -7);
        }));
    Uint32 capacity = 99;
    EXPECT_TRUE(
        p.GetEffectiveCapacity(cVYRPollutionSimulator::kIncineratorCapacity, &plant, capacity));
    EXPECT_EQ(capacity, 0u) << "no multiplier before the first recompute";
    // The multiplier is worked out when this message arrives and not when a capacity is asked for,
    // so it has to be sent before the expectations below can hold.
    Tell(p, kVYRMessageZurBegin);
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 0.5f);
    // 101 x 0.5 truncated to 50, then x 0.75 rounded to even.
    p.GetIncineratorCapacityOf(&plant, capacity);
    EXPECT_EQ(capacity, 38u);
    Float32 factor = 0.0f;
    EXPECT_TRUE(p.GetAgeFactor(&plant, factor));
    // Wear 0.5 lies halfway along the curve from (0, 1.0) to (1, 0.5), which gives 0.75. The
    // capacity factor is that times the multiplier, 0.75 x 0.5 = 0.375.
    EXPECT_FLOAT_EQ(factor, 0.75f);
    EXPECT_TRUE(p.GetCapacityFactor(&plant, factor));
    EXPECT_FLOAT_EQ(factor, 0.375f);
    power.unpowered.insert(&plant);
    p.GetIncineratorCapacityOf(&plant, capacity);
    EXPECT_EQ(capacity, 0u);
    EXPECT_FALSE(p.GetCapacityFactor(&plant, factor));
    EXPECT_FLOAT_EQ(factor, 0.0f);
    EXPECT_FALSE(
        p.GetEffectiveCapacity(cVYRPollutionSimulator::kWaterTreatmentCapacity, &plant, capacity));
    EXPECT_EQ(capacity, 0u);

    EXPECT_TRUE(p.GetRecyclingReduction(&plant, factor));
    EXPECT_FLOAT_EQ(factor, 0.5f);
    p.GetRecyclingReductionValue(&plant, factor);
    EXPECT_FLOAT_EQ(factor, 50.0f);
    EXPECT_EQ(p.GetFacilityValue(&plant), -7);
    // A building with none of the facility properties gets neutral answers: age factor 1.0,
    // reduction 0.0, value 0 and used 0, written even where the call returns false.
    cVYRBuildingOccupant& bare = Building(3, 3, 3, 3);
    EXPECT_FALSE(p.GetAgeFactor(&bare, factor));
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_FALSE(p.GetRecyclingReduction(&bare, factor));
    EXPECT_FLOAT_EQ(factor, 0.0f);
    EXPECT_EQ(p.GetFacilityValue(&bare), 0);
    Uint32 used = 5;
    p.GetIncineratorUsed(&bare, used);
    EXPECT_EQ(used, 0u);
    p.GetIncineratorUsed(&plant, used);
    EXPECT_EQ(used, 0u);
}

} // namespace
