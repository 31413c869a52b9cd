#include "resdb/KWPropertyFunctions.h"
#include "tests/simulation/PowerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using PowerSimulator = cPowerTest;

constexpr Uint32 kPlantSeries[] = {0xaa120d5e, 0xaa120d61, 0xaa120d63, 0xaa120d65, 0xaa120d66,
                                   0xaa120d68, 0xaa120d6a, 0xaa120d6b, 0xaa120d6d};

TEST_F(PowerSimulator, InitMakesTheDepartmentAndRegistersOnce)
{
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(kTestPowerDepartment);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(power->GetDepartment(), department);
    EXPECT_EQ(department->GetGroupID(), cVYRPowerSimulator::kDepartmentGroup);
    EXPECT_FLOAT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
    EXPECT_NE(department->GetLineItem(1), nullptr);
    EXPECT_EQ(power->GetDepartmentFunding(), department->GetFundingFraction());

    std::vector<Uint32> kinds;
    for (const auto& subscription : dated.subscriptions)
        if (subscription.name == "cVYRPowerSimulator")
        {
            kinds.push_back(subscription.kind);
            EXPECT_EQ(subscription.mode, 2u);
        }
    EXPECT_EQ(kinds, (std::vector<Uint32>{6, 4, 10}));
    std::vector<std::pair<Uint32, Uint32>> limits;
    for (Uint32 series : kPlantSeries)
        limits.emplace_back(series, 2);
    const std::vector<std::pair<Uint32, Uint32>> last(history.limits.end() - 9,
                                                      history.limits.end());
    EXPECT_EQ(last, limits);
    EXPECT_EQ(power->GetPhase(), 4u);
    EXPECT_FALSE(power->IsRestartRequested());
    ASSERT_NE(power->GetPowerGrid(), nullptr);
    EXPECT_EQ(power->GetPowerGrid()->GetGridID(), cVYRPowerSimulator::kGridID);
    EXPECT_EQ(power->GetPowerGrid()->GetWidth(), 64);

    const size_t subscriptions = dated.subscriptions.size();
    const size_t limitsSet = history.limits.size();
    const Uint32 departmentRefs = department->AddRef() - 1;
    department->Release();
    ASSERT_TRUE(power->Init());
    EXPECT_EQ(department->AddRef() - 1, departmentRefs) << "nothing is taken twice";
    department->Release();
    EXPECT_EQ(dated.subscriptions.size(), subscriptions);
    EXPECT_EQ(history.limits.size(), limitsSet);
}

TEST_F(PowerSimulator, NothingRunsBeforeTheConnectionsAreReady)
{
    cKWRefPtr<cVYRPowerSimulator> waiting(new cVYRPowerSimulator());
    ASSERT_TRUE(waiting->Init());
    Plant(0, 0, 1, 1, 100);
    EXPECT_TRUE(waiting->IsRestartRequested());
    for (int step = 0; step < 6; ++step)
        waiting->RunCycleStep();
    EXPECT_EQ(waiting->GetPhase(), 4u);
    EXPECT_TRUE(waiting->IsRestartRequested());
    cKWRefPtr<cKWMessage> ready(new cKWMessage(kVYRMessageConnectionsReady));
    static_cast<cIKWMessageTarget*>(waiting.get())->DoMessage(ready);
    waiting->RunCycleStep();
    EXPECT_EQ(waiting->GetPhase(), 0u);
    waiting->Shutdown();
}

TEST_F(PowerSimulator, APlantPowersTheBlocksOfItsNetwork)
{
    cVYRBuildingOccupant& plant = Plant(0, 0, 1, 1, 100);
    Consumer(3, 1, 20);
    Consumer(30, 30, 20);
    EXPECT_TRUE(power->IsRestartRequested());
    Cycle();
    EXPECT_EQ(power->GetPhase(), 4u);
    EXPECT_TRUE(power->IsPoweredAt(3, 1));
    EXPECT_TRUE(power->IsPoweredAt(0, 0));
    EXPECT_FALSE(power->IsPoweredAt(30, 30));
    EXPECT_EQ(power->GetPowerGrid()->GetValue(3, 1), 2);
    EXPECT_EQ(power->GetPowerGrid()->GetValue(30, 30), 0) << "not rebuilt, not changed";
    EXPECT_EQ(power->GetCapacity(), 100);
    EXPECT_EQ(power->GetDraw(), 20);
    EXPECT_EQ(power->GetNetworkDemand(), 20);
    EXPECT_EQ(power->GetPoweredConsumerCellCount(), 1);
    EXPECT_EQ(power->GetUnpoweredConsumerCount(), 1);
    Sint32 capacity = 0;
    Sint32 output = 0;
    ASSERT_TRUE(power->GetCapacityAndOutput(&plant, capacity, output));
    EXPECT_EQ(capacity, 100);
    EXPECT_EQ(output, 20);
}

} // namespace
