/*
 * Checks the monthly books of the pollution simulator: garbage totals and their cost, the wear of
 * facilities, power from burning, and funding. Tests place facilities, set tuning and counters,
 * then advance the simulator with Day, Cycle or Month. During a month the simulator adds to its
 * current counters, and the month's end bills them, moves them to last month's values and sets
 * them back to zero. Capacity is worked out only at a recompute, so most tests get their simulator
 * from Accounting, which triggers the first one.
 */
#include "city/cVYRLot.h"
#include "tests/simulation/PollutionFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// The scan's city of 30 x 30 cells, whose cycle ends with its fifteenth day.
class PollutionAccounts : public cPollutionTest
{
protected:
    void SetUp() override
    {
        cPollutionTest::SetUp();
        // The size is given in world units, 16 to a cell. It is set before the simulator is
        // fetched, so that the simulator meets the final size.
        city->SetCitySize(30 * 16.0f, 30 * 16.0f);
    }
    // Sends the begin message that brings about the first recompute. Before it the capacity
    // multiplier is 0.
    cVYRPollutionSimulator& Accounting()
    {
        cVYRPollutionSimulator& p = Pollution();
        Tell(p, kVYRMessageZurBegin);
        return p;
    }
    // A facility on a lot of its own, known to the lot manager.
    cVYRBuildingOccupant& FacilityOnLot(Sint32 x, Uint32 capacityProperty, Uint32 capacity,
                                        const std::function<void(cIKWPropertyHolder*)>& prepare)
    {
        // The lot gets the same column and row as the facility. ConditionAt relies on that, as it
        // looks lots up in row 20.
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), 20, 1, 1, 0));
        civicLots.lots.emplace_back(lot.get());
        return Inserted(Facility(x, 20, capacityProperty, capacity, prepare));
    }
    static Float32 WearOf(cIVYROccupant& occupant)
    {
        Float32 wear = -1.0f;
        GetPropertyFloat32(occupant.GetPropertyHolder(), cVYRPollutionSimulator::kWearProperty,
                           wear);
        return wear;
    }
    Uint8 ConditionAt(Sint32 x) { return civicLots.GetLot(x, 20, false)->GetCondition(); }
};

TEST_F(PollutionAccounts, TheMonthBillsTheGarbageDisposedAndClosesTheBooks)
{
    SetPropertyFloat32(PollutionTuning(), kTestGarbageCost, 2.0f);
    cVYRPollutionSimulator& p = Accounting();
    Inserted(Facility(20, 20, cVYRPollutionSimulator::kWasteToEnergyCapacity, 50));
    Inserted(Facility(22, 20, cVYRPollutionSimulator::kIncineratorCapacity, 100));
    p.GetEmissionGrid(2)->SetCellValue(3, 3, 4000);
    Cycle();
    p.AddToLandfilled(100);
    // With the cell emptied no more garbage arises, so the second month has nothing to burn and
    // its bill holds the export deal alone.
    p.GetEmissionGrid(2)->SetCellValue(3, 3, 0);
    // Both values are copied before the month closes, because closing it sets the running totals
    // back to zero.
    const cVYRPollutionSimulator::sGarbageTotals month = p.GetThisMonth();
    const Uint32 overflow = p.GetOverflowThisMonth();
    ASSERT_GT(overflow, 0u);
    Month();
    // No deals: the landfilled, the energy and the incinerated garbage at 2 a unit.
    const Sint64 bill = (100 + 50 + 100) * 2;
    EXPECT_EQ(p.GetLastMonthCost(), bill);
    EXPECT_EQ(p.GetDepartment()->GetLineItem(20)->GetIdealCost(), bill);
    EXPECT_EQ(p.GetLastMonthProduced(), 4000);
    EXPECT_EQ(p.GetLastMonthToEnergy(), 50);
    EXPECT_EQ(p.GetLastMonthIncinerated(), 100);
    EXPECT_EQ(p.GetLastMonthLandfilled(), 100);
    EXPECT_EQ(p.GetLastMonthExported(), 0);
    EXPECT_EQ(p.GetOverflowLastMonth(), overflow);
    EXPECT_EQ(p.GetThisMonth().produced, 0);
    EXPECT_EQ(p.GetOverflowThisMonth(), 0u);
    // Only the last seven entries belong to the closing of the month; the cycle may have recorded
    // others before them.
    const std::vector<std::pair<Uint32, Sint32>> recorded(history.recorded.end() - 7,
                                                          history.recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::pair<Uint32, Sint32>>{{0xea110158, 4000},
                                                                {0x8ab2f258, 0},
                                                                {0x6ab2f260, 0},
                                                                {0xea11016f, 0},
                                                                {0xea110197, 100},
                                                                {0xea1101a1, 50},
                                                                {0xea1101aa, 100}}));
    EXPECT_EQ(month.produced, 4000);
    EXPECT_EQ(neighbors.dirtied, 1u);

    // The export deals' quantities are billed too, and every garbage deal starts afresh.
    cTestPowerDeal incoming(kTestGarbageImport, nullptr, 1000);
    cTestPowerDeal outgoing(kTestGarbageExport, nullptr, 300);
    incoming.delivered = 70;
    outgoing.delivered = 30;
    neighbors.deals = {&incoming, &outgoing};
    Month();
    // The bill takes the export deal's agreed 300 units and not the 30 delivered: 300 * 2 = 600.
    // The import deal adds nothing to it.
    EXPECT_EQ(p.GetLastMonthCost(), 300 * 2);
    EXPECT_EQ(incoming.delivered, 0);
    EXPECT_EQ(outgoing.delivered, 0);
    // The deals are local objects, so the list must let go of them before they go out of scope.
    neighbors.deals.clear();
}

TEST_F(PollutionAccounts, FacilitiesWearByFundingAndUseUpToTheirThresholds)
{
    cVYRPollutionSimulator& p = Accounting();
    // A first threshold of 0 means that none is set, which leaves the facility with the default.
    const auto rated = [](Float32 rate, Float32 first)
    {
        return [=](cIKWPropertyHolder* properties)
        {
            SetPropertyFloat32(properties, cVYRPollutionSimulator::kWearRateProperty, rate);
            if (first > 0.0f)
                SetPropertyFloat32(properties, cVYRPollutionSimulator::kFirstWearThreshold, first);
        };
    };
    cVYRBuildingOccupant& untuned =
        FacilityOnLot(10, cVYRPollutionSimulator::kWaterTreatmentCapacity, 100, {});
    cVYRBuildingOccupant& plain =
        FacilityOnLot(12, cVYRPollutionSimulator::kWaterTreatmentCapacity, 100, rated(10, 0));
    FacilityOnLot(14, cVYRPollutionSimulator::kIncineratorCapacity, 100, rated(10, 50));
    // Nine months at a rate of 10 give a wear of 90. That is past the incinerator's own first
    // threshold of 50, but still below the default 99. The tenth month brings 100 and passes both
    // thresholds.
    for (int month = 1; month <= 9; ++month)
        Month();
    EXPECT_FLOAT_EQ(WearOf(untuned), 0.0f) << "no rate, no wear";
    EXPECT_FLOAT_EQ(WearOf(plain), 90.0f);
    EXPECT_EQ(ConditionAt(12), 0) << "below the default thresholds of 99";
    EXPECT_EQ(ConditionAt(14), 2);
    Month();
    EXPECT_FLOAT_EQ(WearOf(plain), 100.0f);
    EXPECT_EQ(ConditionAt(10), 0);
    EXPECT_EQ(ConditionAt(12), 4);
    EXPECT_EQ(ConditionAt(14), 4);
    // The incinerator is not counted, which leaves the two water treatment plants.
    EXPECT_EQ(p.GetWaterTreatmentCount(), 2u);
}

TEST_F(PollutionAccounts, UseAndFundingSetTheWearFactors)
{
    // Both arrays are curves of value pairs. The first gives 2 at a funding of 1, halfway between
    // (0, 0) and (2, 4); the second returns its input unchanged up to 1000, so the wear shows the
    // use directly.
    SetPropertyFloat32Array(PollutionTuning(), 0x0911e2e8, {0.0f, 0.0f, 2.0f, 4.0f});
    SetPropertyFloat32Array(PollutionTuning(), 0x0911e2e9, {0.0f, 0.0f, 1000.0f, 1000.0f});
    residents.population = 100;
    cVYRPollutionSimulator& p = Accounting();
    const auto wearing = [](cIKWPropertyHolder* properties)
    { SetPropertyFloat32(properties, cVYRPollutionSimulator::kWearRateProperty, 1.0f); };
    cVYRBuildingOccupant& plant =
        FacilityOnLot(10, cVYRPollutionSimulator::kWaterTreatmentCapacity, 1000, wearing);
    SetPropertySint32(plant.GetPropertyHolder(), cVYRPollutionSimulator::kWaterTreatedNow, 500);
    const auto centre = [&](Sint32 x) -> cVYRBuildingOccupant&
    {
        return FacilityOnLot(
            x, cVYRPollutionSimulator::kRecyclingReduction, 50,
            [&](cIKWPropertyHolder* properties)
            {
                wearing(properties);
                SetPropertyFloat32(properties, cVYRPollutionSimulator::kRecyclingCapacity, 100.0f);
            });
    };
    cVYRBuildingOccupant& first = centre(12);
    cVYRBuildingOccupant& second = centre(14);
    p.GetEmissionGrid(2)->SetCellValue(3, 3, 400);
    Cycle();
    Cycle();
    ASSERT_NEAR(p.GetThisMonth().recycled, 200.0, 1e-3);
    Month();
    // Funding 1 gives the factor 2; the plant used half its capacity, each centre recycled
    // 200 / 2 units.
    EXPECT_FLOAT_EQ(WearOf(plant), 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(WearOf(first), 2.0f * 100.0f);
    EXPECT_FLOAT_EQ(WearOf(second), 2.0f * 100.0f);
    // Closing the month moves the current amount to last month's property and clears it, so that
    // the next month starts at 0.
    EXPECT_EQ(UintOf(plant, cVYRPollutionSimulator::kWaterTreatedLast), 500u);
    EXPECT_EQ(SintOf(plant, cVYRPollutionSimulator::kWaterTreatedNow), 0);
}

TEST_F(PollutionAccounts, WasteToEnergyPowerFollowsLastMonthsBurning)
{
    cVYRPollutionSimulator& p = Accounting();
    const auto rated = [](Uint32 output)
    {
        return [=](cIKWPropertyHolder* properties)
        { SetPropertyUint32(properties, cVYRPollutionSimulator::kPowerOutput, output); };
    };
    cVYRBuildingOccupant& plant =
        Inserted(Facility(20, 20, cVYRPollutionSimulator::kWasteToEnergyCapacity, 100, rated(400)));
    cVYRBuildingOccupant& empty =
        Inserted(Facility(22, 20, cVYRPollutionSimulator::kWasteToEnergyCapacity, 0, rated(300)));
    // Set after inserting and different from the rated 300, so the check below would notice if the
    // output were worked out again or set to 0.
    SetPropertyUint32(empty.GetPropertyHolder(), cVYRPollutionSimulator::kPowerOutput, 77);
    SetPropertySint32(plant.GetPropertyHolder(), cVYRPollutionSimulator::kBurnedForEnergyNow, 50);
    SetPropertySint32(empty.GetPropertyHolder(), cVYRPollutionSimulator::kBurnedForEnergyNow, 5);
    Month();
    // The output is the rated power times the share of capacity burned: 400 * 50 / 100 = 200.
    EXPECT_EQ(UintOf(plant, cVYRPollutionSimulator::kPowerOutput), 50u * 400u / 100u);
    EXPECT_EQ(UintOf(plant, cVYRPollutionSimulator::kBurnedForEnergyLast), 50u);
    EXPECT_EQ(SintOf(plant, cVYRPollutionSimulator::kBurnedForEnergyNow), 0);
    EXPECT_EQ(UintOf(empty, cVYRPollutionSimulator::kPowerOutput), 77u)
        << "a plant without capacity keeps its output";
    // The first month has used up the burned amount. With nothing added since, the output falls to
    // 0.
    Month();
    EXPECT_EQ(UintOf(plant, cVYRPollutionSimulator::kPowerOutput), 0u) << "nothing burned";
    EXPECT_EQ(p.GetWasteToEnergyCount(), 2u);
}

TEST_F(PollutionAccounts, TheCapacityMultiplierFollowsTheFunding)
{
    // Pairs of funding and capacity in per cent. Half funding lies between (0, 0) and (100, 80)
    // and gives 40 %; the maximum of 120 % gives the whole capacity.
    SetPropertyFloat32Array(PollutionTuning(), kTestFundingCurve,
                            {0.0f, 0.0f, 100.0f, 80.0f, 120.0f, 100.0f});
    cVYRPollutionSimulator& p = Pollution();
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 0.0f) << "none before the first recompute";
    Tell(p, kVYRMessageZurBegin);
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 0.8f);
    const Float32 half = 0.5f;
    // New funding does not change the multiplier by itself. It takes effect with the next
    // recompute, at the end of a cycle or on the begin message.
    p.GetDepartment()->SetFundingFraction(&half, 0);
    Cycle();
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 0.4f) << "at the cycle end";
    const Float32 full = 1.2f;
    p.GetDepartment()->SetFundingFraction(&full, 0);
    Tell(p, kVYRMessageZurBegin);
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 1.0f);

    // Without the curve the capacity stays whole.
    Retune();
    Reload(p);
    p.GetDepartment()->SetFundingFraction(&half, 0);
    Tell(p, kVYRMessageZurBegin);
    EXPECT_FLOAT_EQ(p.GetCapacityMultiplier(), 1.0f);
}

TEST_F(PollutionAccounts, TheAgedCostFollowsTheWearAndReachesTheBudget)
{
    cVYRPollutionSimulator& p = Accounting();
    cVYRBuildingOccupant& plant = Inserted(
        Facility(20, 20, cVYRPollutionSimulator::kIncineratorCapacity, 100,
                 [this](cIKWPropertyHolder* properties)
                 {
                     // The base cost is 700. A wear of 0.5 lies halfway between the curve points
                     // (0, 1) and (1, 2), which gives the factor 1.5 and a cost of 1050.
                     Items(properties, {kTestPollutionDepartment}, {10}, {kTestPollutionPurpose},
                           {700}, {100.0f});
                     SetPropertyFloat32(properties, cVYRPollutionSimulator::kWearProperty, 0.5f);
                     SetPropertyFloat32Array(properties, cVYRPollutionSimulator::kCostCurveProperty,
                                             {0.0f, 1.0f, 1.0f, 2.0f});
                 }));
    Sint64 cost = 0;
    EXPECT_TRUE(p.GetAgedMonthlyCost(&plant, cost));
    EXPECT_EQ(cost, 1050);
    // The query above only works the cost out. It is the daily tick that writes it to the
    // building's budget item and to the department.
    Day();
    sVYRBudgetItem item;
    ASSERT_TRUE(
        budget->FindOccupantBudgetItem(plant.GetPropertyHolder(), kTestPollutionPurpose, item));
    EXPECT_EQ(item.cost, 1050);
    EXPECT_EQ(p.GetDepartment()->GetOccupantCost(plant.GetPropertyHolder(), kTestPollutionPurpose),
              1050);

    cVYRBuildingOccupant& unworn = Facility(
        22, 20, cVYRPollutionSimulator::kIncineratorCapacity, 100,
        [](cIKWPropertyHolder* properties)
        { SetPropertySint64(properties, cVYRPollutionSimulator::kMonthlyCostProperty, 900); });
    // False means that no ageing was applied, not that there is no answer: the output still gets
    // the plain monthly cost, or 0 for a building that is no facility.
    EXPECT_FALSE(p.GetAgedMonthlyCost(&unworn, cost));
    EXPECT_EQ(cost, 900) << "the unaged cost";
    EXPECT_FALSE(p.GetAgedMonthlyCost(&Building(24, 20, 24, 20), cost));
    EXPECT_EQ(cost, 0);
}

} // namespace
