#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/CitySituationStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/networks/TestCityView.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/cTestBudgetSimulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// A limousine with a drive table of its own.
class cTestLimo : public cVYRMayorLimo
{
public:
    cTestLimo()
    {
        table.MaxSpeed = 0.05f;
        table.HitPoints = 100.0f;
    }
    // Hands out the limousine's own member, so the tests depend on no loaded tuning data and the
    // pointer lives exactly as long as the limousine.
    const cVYRPlayerDriveParams* _FindDriveTable() const override { return &table; }
    cVYRAutomatonControlledState* Drive() const
    {
        // The cast holds because the state is asked for by the controlled kind, and the fixture
        // pushes that state before a test body runs.
        return static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    }
    cVYRPlayerDriveParams table;
};

class cLimoBudget final : public cTestBudgetSimulator
{
public:
    Sint64 GetTotalFunds() const override { return funds; }
    // Accepts any amount, even one that takes the funds below zero, so a refusal seen in a test
    // comes from the limousine's own check of the funds and not from the budget.
    bool SpendFunds(Sint64 amount) override
    {
        spent.push_back(amount);
        funds -= amount;
        return true;
    }
    Sint64 funds = 0;
    std::vector<Sint64> spent;
};

class cMayorLimoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundCity(*city, map);
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = &budget;
        gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = &aura;
        VYRSetCachedView3DWin(&view);
        // A failed push is fatal here, so no test body goes on to dereference the missing record.
        ASSERT_TRUE(limo->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    }
    void TearDown() override
    {
        VYRSetCachedView3DWin(nullptr);
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = nullptr;
        gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = nullptr;
        ClearVYRCity(city);
    }

    cGroundMap map;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cLimoBudget budget;
    cSituationAura aura;
    cTestCityView view;
    // Declared last and therefore released first, while the map, city and simulators above still
    // exist.
    cKWRefPtr<cTestLimo> limo{new cTestLimo()};
};

} // namespace

TEST_F(cMayorLimoTest, TheActionNeedsTheControlHeldBeyondASecond)
{
    budget.funds = 1000;
    const struct
    {
        Float32 held;
        bool acts;
    } cases[] = {{-1.0f, false}, {999.0f, false}, {1000.0f, false}, {1000.5f, true}};
    cVYRAutomatonControlledState& record = *limo->Drive();
    for (const auto& c : cases)
    {
        budget.spent.clear();
        record.mControls[7].mOnTime = c.held;
        // Zero elapsed time leaves the held time as the row set it, so 1000.0 stays just short of
        // acting and 1000.5 is over.
        limo->UpdateControls(&record, 0.0f);
        EXPECT_EQ(budget.spent.size(), c.acts ? 1u : 0u) << c.held;
        EXPECT_FLOAT_EQ(record.mControls[7].mOnTime, c.acts ? 0.0f : c.held) << c.held;
    }
    // Held through 33 ms ticks, the count restarts each time: an action every 1023 ms.
    budget.spent.clear();
    record.mControls[7].mOnTime = 0.0f;
    int firstAt = 0;
    for (int tick = 1; tick <= 64; ++tick)
    {
        limo->UpdateDriven(33.0f);
        if (!budget.spent.empty() && firstAt == 0)
            firstAt = tick;
    }
    // 30 ticks make 990 ms, still short; the 31st makes 1023. Counting again from zero, the second
    // action falls on tick 62, within the 64 run here.
    EXPECT_EQ(firstAt, 31);
    EXPECT_EQ(budget.spent.size(), 2u);
}

TEST_F(cMayorLimoTest, FundsAboveTheCostPayForTheActionAndTheAuraComesEitherWay)
{
    const struct
    {
        const char* what;
        bool hasBudget;
        Sint64 funds;
        bool spends;
    } cases[] = {
        {"funds above the cost", true, 51, true},
        {"funds equal to the cost", true, 50, false},
        {"no budget", false, 1000, false},
    };
    const Float32 ahead[3] = {1, 0, 0};
    limo->MoveTo(std::array<Float32, 3>{40.0f, 0.0f, 72.0f}.data(), ahead);
    for (const auto& c : cases)
    {
        gVYRCachedCitySubsystems[kVYRSubsystemBudgetSimulator] = c.hasBudget ? &budget : nullptr;
        budget.funds = c.funds;
        budget.spent.clear();
        aura.effects.clear();
        view.shownCost = 0;
        view.costPlaces.clear();
        cVYRAutomatonControlledState& record = *limo->Drive();
        record.mEffectEnabled[7] = 1;
        record.mControls[7].mOnTime = 1500.0f;
        EXPECT_TRUE(limo->UpdateControls(&record, 0.0f)) << c.what;
        EXPECT_EQ(budget.spent, c.spends ? std::vector<Sint64>{50} : std::vector<Sint64>{})
            << c.what;
        EXPECT_EQ(view.shownCost, c.spends ? 50 : 0) << c.what;
        EXPECT_EQ(view.costPlaces.size(), c.spends ? 1u : 0u) << "at the limousine: " << c.what;
        if (!view.costPlaces.empty())
            EXPECT_EQ(view.costPlaces[0], (std::array<Float32, 3>{40.0f, 0.0f, 72.0f}));
        // The effect was switched on above; an action that could not be paid for switches it off
        // again.
        EXPECT_EQ(record.mEffectEnabled[7], c.spends ? 1 : 0) << c.what;
        ASSERT_EQ(aura.effects.size(), 1u) << c.what;
        // The entries are the x and z of the limousine, then the default radius 48 and strength
        // 10; the height is left out.
        EXPECT_EQ(aura.effects[0], (std::vector<Float32>{40.0f, 72.0f, 48.0f, 10.0f})) << c.what;
    }
}

TEST_F(cMayorLimoTest, TheConfigurationPropertySetsTheFieldsItHolds)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 endless = std::numeric_limits<Float32>::infinity();
    const struct
    {
        const char* what;
        std::vector<Float32> values;
        Sint32 cost;
        Float32 radius;
        Float32 strength;
    } cases[] = {
        {"two elements", {75.9f, 60.0f}, 75, 60.0f, 10.0f},
        {"three elements", {-20.7f, 1.0f, 2.0f}, -20, 1.0f, 2.0f},
        {"values that are not numbers", {nan, endless, nan}, 50, 48.0f, 10.0f},
        {"a cost beyond the field", {3.0e9f, 5.0f}, 50, 5.0f, 10.0f},
        {"a cost below it", {-3.0e9f}, 50, 48.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        // A new limousine for each row, since a value set by one row would otherwise hide a
        // default expected in the next.
        cKWRefPtr<cTestLimo> configured(new cTestLimo());
        SetPropertyFloat32Array(configured->GetPropertyHolder(), kVYRMayorLimoConfigProperty,
                                c.values);
        configured->ReadConfiguration();
        EXPECT_EQ(configured->GetActionCost(), c.cost) << c.what;
        EXPECT_FLOAT_EQ(configured->GetAuraRadius(), c.radius) << c.what;
        EXPECT_FLOAT_EQ(configured->GetAuraStrength(), c.strength) << c.what;
    }
    cKWRefPtr<cTestLimo> plain(new cTestLimo());
    plain->ReadConfiguration();
    EXPECT_EQ(plain->GetActionCost(), 50) << "without the property";
}

TEST_F(cMayorLimoTest, ItsRecordIsVersionOneBeforeTheVehicles)
{
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(false));
    ASSERT_TRUE(limo->Write(*out));
    ASSERT_GE(out->bytes.size(), 4u);
    // Versions are two bytes with the high byte first: 0, 1 for the limousine, then 0, 2 for the
    // vehicle.
    EXPECT_EQ(out->bytes[0], 0);
    EXPECT_EQ(out->bytes[1], 1);
    EXPECT_EQ(out->bytes[2], 0);
    EXPECT_EQ(out->bytes[3], 2) << "the vehicle's version follows";
    EXPECT_EQ(limo->GetClassID(), 0x4c0dd224u);

    std::vector<Uint8> other = out->bytes;
    // Only the low byte of the first version changes, so the rest of the record would still read;
    // the version alone causes the refusal.
    other[1] = 2;
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(other, false));
    cKWRefPtr<cTestLimo> loaded(new cTestLimo());
    EXPECT_FALSE(loaded->Read(*in));
    EXPECT_EQ(in->position, 2u) << "nothing read past the version";
}
