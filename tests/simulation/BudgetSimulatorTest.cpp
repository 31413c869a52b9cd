#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWLog.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/simulation/BudgetFixture.h"
#include "tests/simulation/KeptLog.h"
#include "tests/simulation/LandValueSimulatorDefaults.h"
#include "tests/simulation/WrappedLot.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace
{

// The largest balance a Sint64 can hold, where adding has to stop instead of wrapping into debt.
constexpr Sint64 kMost = std::numeric_limits<Sint64>::max();

// Adds nothing to the shared fixture; it gives these tests their own suite name and a base for the
// tax and record fixtures below.
class BudgetSimulator : public cBudgetTest
{
};

TEST_F(BudgetSimulator, NewCityStartsWithTheTuningOfItsDifficulty)
{
    for (Uint32 difficulty : {0u, 2u})
    {
        // Has to come before Budget(), because Init picks the entry of the funds and rate arrays
        // by the difficulty.
        city->SetDifficultyLevel(difficulty);
        history.limits.clear();
        history.recorded.clear();
        cVYRBudgetSimulator& b = Budget();
        EXPECT_EQ(b.GetTotalFunds(), difficulty == 0 ? 50000 : 10000);
        EXPECT_EQ(b.GetConfirmedFunds(), b.GetTotalFunds());
        for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        {
            EXPECT_EQ(b.GetTaxRate(g), difficulty == 0 ? 9.0f : 11.0f);
            EXPECT_EQ(b.GetTaxGroup(g).secondRate, 25.0f);
        }
        // One limit is set per tax group, under ids that run on from 0xaabaaa9f, so group 11 has
        // that id plus 11.
        ASSERT_EQ(history.limits.size(), 12u);
        EXPECT_EQ(history.limits[11], std::make_pair(0xaabaaa9fu + 11, 365u));
        // The history takes the funds in thousands: 50000 is recorded as 50 and 10000 as 10.
        ASSERT_EQ(history.recorded.size(), 1u);
        EXPECT_EQ(history.recorded[0],
                  std::make_pair(0x4a5ba3d0u, static_cast<Sint32>(b.GetTotalFunds() / 1000)));
        // Budget() puts a new simulator in place of the old one without shutting it down, and
        // TearDown reaches just the last, so each pass ends its own.
        budget->Shutdown();
        budget.Reset();
    }
}

TEST_F(BudgetSimulator, ShortTuningArraysGiveZeroOrTheDefault)
{
    city->SetDifficultyLevel(2);
    // Difficulty 2 reads the third entry. With a single entry, or none in the rate array, there is
    // nothing at that index and the value is 0.
    SetPropertySint64Array(Tuning(), 0x6a9c7718, {50000});
    SetPropertyFloat32Array(Tuning(), 0x0c032488, {});
    SetPropertyFloat32Array(Tuning(), 0xebff69e7, {5.0f});
    cVYRBudgetSimulator& b = Budget();
    EXPECT_EQ(b.GetTotalFunds(), 0);
    EXPECT_EQ(b.GetTaxRate(0), 0.0f);
    b.SetTaxRate(0, 12.0f);
    EXPECT_EQ(b.GetEstimatedTaxIncome(0), 0);
}

// A change that would leave less money than allowed is refused whole and posts nothing. A negative
// amount turns the call around: adding -500 to 300 fails because it would end at -200, while
// spending -500 ends at 800.
TEST_F(BudgetSimulator, FundsAreNeverSpentPastAndSaturate)
{
    cVYRBudgetSimulator& b = Budget();
    // Adding 1 at the upper limit still succeeds and posts although the balance stays the same,
    // and adding 0 succeeds without a message. The smallest Sint64 has no positive counterpart, so
    // turning it into a spending must not simply negate it.
    struct sCase
    {
        Sint64 start;
        bool add;
        Sint64 amount;
        bool result;
        Sint64 after;
        bool posted;
    } cases[] = {
        {300, true, -500, false, 300, false},
        {300, false, -500, true, 800, true},
        {300, false, 301, false, 300, false},
        {300, false, 300, true, 0, true},
        {300, true, 0, true, 300, false},
        {kMost, true, 1, true, kMost, true},
        {kMost - 5, true, 10, true, kMost, true},
        {-20, false, 1, false, -20, false},
        {-20, true, 25, true, 5, true},
        {10, true, std::numeric_limits<Sint64>::min(), false, 10, false},
    };
    for (const sCase& c : cases)
    {
        // Setting the start may post a message of its own, which is delivered and forgotten before
        // the call under test.
        b.SetTotalFunds(c.start);
        Deliver();
        const bool ok = c.add ? b.AddFunds(c.amount) : b.SpendFunds(c.amount);
        EXPECT_EQ(ok, c.result) << c.start << " " << c.amount;
        EXPECT_EQ(b.GetTotalFunds(), c.after) << c.start << " " << c.amount;
        EXPECT_EQ(b.GetConfirmedFunds(), c.after);
        EXPECT_EQ(Deliver().size(), c.posted ? 1u : 0u) << c.start << " " << c.amount;
    }
}

TEST_F(BudgetSimulator, TheSpendCheckNeverCharges)
{
    cVYRBudgetSimulator& b = Budget();
    b.SetTotalFunds(300);
    Deliver();
    // Amounts of zero or less can be spent whatever the balance; a positive one needs the funds to
    // cover it, the last coin included.
    const std::pair<Sint64, bool> cases[] = {{300, true}, {301, false}, {0, true}, {-5, true}};
    for (const auto& [amount, answer] : cases)
        EXPECT_EQ(b.CanSpendFunds(amount), answer) << amount;
    EXPECT_EQ(b.GetTotalFunds(), 300);
    EXPECT_TRUE(Deliver().empty());
    b.SetTotalFunds(-1);
    EXPECT_FALSE(b.CanSpendFunds(1));
}

TEST_F(BudgetSimulator, FundsChangesCarryTheSimulator)
{
    cVYRBudgetSimulator& b = Budget();
    b.SetTotalFunds(7);
    // Setting the same balance again posts nothing, so two calls make one message.
    b.SetTotalFunds(7);
    const auto posted = Deliver();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kVYRMessageFundsChanged);
    EXPECT_EQ(posted[0].object2, static_cast<cIVYRBudgetSimulator*>(&b));
    // The start of the simulation announces the funds although they have not changed, which gives
    // listeners a first value.
    SendBudget(kVYRMessageZurBegin);
    EXPECT_EQ(Deliver().size(), 1u);
    // After Shutdown the balance can still be set but is no longer announced. TearDown calls
    // Shutdown once more, so a second call has to be harmless.
    b.Shutdown();
    b.SetTotalFunds(9);
    EXPECT_TRUE(Deliver().empty());
}

// ---- Bonds

TEST_F(BudgetSimulator, BondsAreRoundedToTheUnitAndLimited)
{
    cVYRBudgetSimulator& b = Budget();
    // Amounts go down to a whole number of units of 1000, but not below one unit: 1500 becomes
    // 1000, 999 is lifted to 1000 and 10001 becomes 10000. The debt after the three is 12000.
    const std::pair<Uint32, Sint64> raised[] = {{1500, 1000}, {999, 1000}, {10001, 10000}};
    Sint64 debt = 0;
    for (const auto& [amount, principal] : raised)
    {
        const Sint64 funds = b.GetTotalFunds();
        ASSERT_TRUE(b.IssueBond(amount)) << amount;
        EXPECT_EQ(b.GetBondRecords().back().principal, principal);
        debt += principal;
        EXPECT_EQ(b.GetBondDebt(), debt);
        EXPECT_EQ(b.GetTotalFunds(), funds + principal);
    }
    // The message is still in the queue here. Once delivered it comes first, ahead of what the
    // raised funds posted.
    EXPECT_EQ(posts.Count(kVYRMessageBondIssued), 0u);
    EXPECT_EQ(Deliver().front().type, kVYRMessageBondIssued);
    EXPECT_FALSE(b.IssueBond(0));
    // The debt would be 32000, still under the maximum of 50000, so it is not the total that
    // refuses this bond.
    EXPECT_FALSE(b.IssueBond(20000));
    EXPECT_TRUE(b.IssueBond(1000));
    EXPECT_TRUE(b.IssueBond(1000));
    // Five bonds are running with a debt of 14000, so the number of bonds refuses this one and not
    // their sum.
    EXPECT_FALSE(b.IssueBond(1000)) << "a sixth bond";
    EXPECT_EQ(b.GetBondRecords().size(), 5u);
    EXPECT_EQ(b.GetMaximumBondDebt(), 50000);
}

TEST_F(BudgetSimulator, ABondRunsItsTermAndItsLastPaymentSettlesTheRest)
{
    cVYRBudgetSimulator& b = Budget();
    dated.month = 3;
    dated.year = 10;
    ASSERT_TRUE(b.IssueBond(10000));
    // Taken as a copy, because every booked month changes the record and the last one erases it.
    const cVYRBudgetSimulator::sBond issued = b.GetBondRecords().front();
    EXPECT_EQ(issued.endMonth, 3);
    EXPECT_EQ(issued.endYear, 20);
    EXPECT_EQ(issued.monthlyPayment, b.GetBondMonthlyPayment(10000));
    // Ten years make 120 payments. The total is the rounded monthly payment times 120, so it
    // carries the rounding with it.
    EXPECT_EQ(issued.totalRepayment, issued.monthlyPayment * 120);
    std::vector<sVYRBondInfo> bonds;
    b.GetBonds(bonds);
    ASSERT_EQ(bonds.size(), 1u);
    EXPECT_EQ(bonds[0].yearsLeft, 10);
    EXPECT_EQ(bonds[0].monthsLeft, 0);
    Uint32 month = 3;
    Uint32 year = 10;
    Sint64 paid = 0;
    // Books the months from 4 of year 10 to 2 of year 20, which is 119 payments. No other expense
    // exists in this test, so the month's expense is the bond payment itself.
    for (int i = 0; i < 119; ++i)
    {
        month = month % 12 + 1;
        year += month == 1;
        NewMonth(month, year);
        paid += b.GetLastMonthExpense();
    }
    ASSERT_EQ(b.GetBondRecords().size(), 1u);
    const cVYRBudgetSimulator::sBond last = b.GetBondRecords().front();
    // Rounded payments do not add up to the exact debt. For the last month the payment is
    // therefore set to the principal still open, so that nothing is left over.
    EXPECT_EQ(last.monthlyPayment, last.outstandingPrincipal);
    EXPECT_EQ(last.paid, paid);
    Deliver();
    // The 120th payment clears the bond, which then leaves the list, the debt and the queue of
    // future payments together.
    NewMonth(3, 20);
    EXPECT_TRUE(b.GetBondRecords().empty());
    EXPECT_EQ(b.GetBondDebt(), 0);
    EXPECT_EQ(b.GetLastMonthExpense(), last.outstandingPrincipal);
    Deliver();
    EXPECT_EQ(posts.Count(kVYRMessageBondFinished), 1u);
}

// One set of bond tuning with the outcome expected from it; a case that issues no bond has a
// principal of 0.
struct sBondTuningCase
{
    Sint64 unit;
    Float32 ratePercent;
    Uint32 term;
    bool issued;
    Sint64 principal;
    Sint64 payment; // -1: not compared
};

class BondTuning : public cBudgetTest, public ::testing::WithParamInterface<sBondTuningCase>
{
};

// A unit of 0 or less falls back to 1000, since amounts are divided by it. A rate of 0 spreads the
// principal evenly, and a term of 0 allows no bond because there would be no month to pay in.
TEST_P(BondTuning, TuningThatWouldDivideByZeroIsMended)
{
    const sBondTuningCase& c = GetParam();
    SetPropertySint64(Tuning(), 0x490e0aa6, c.unit);
    SetPropertyFloat32(Tuning(), 0x8a3fb98d, c.ratePercent);
    SetPropertyUint32(Tuning(), 0x0a3fb9a8, c.term);
    cVYRBudgetSimulator& b = Budget();
    EXPECT_EQ(b.GetBondUnit(), c.unit > 0 ? c.unit : 1000);
    // IssueBond(0) is refused for its amount alone, so the case without a bond asks for 1000 and
    // the refusal can come from the term.
    ASSERT_EQ(b.IssueBond(static_cast<Uint32>(c.principal > 0 ? c.principal : 1000)), c.issued);
    EXPECT_EQ(b.GetBondDebt(), c.principal);
    if (c.issued)
        EXPECT_EQ(b.GetBondRecords().back().principal, c.principal);
    if (c.issued && c.payment >= 0)
        EXPECT_EQ(b.GetBondRecords().back().monthlyPayment, c.payment);
}

// At 0 percent 3000 over 100 months makes 30 a month; the usual annuity formula would divide zero
// by zero there. The first two cases leave the payment uncompared with -1.
INSTANTIATE_TEST_SUITE_P(Cases, BondTuning,
                         ::testing::Values(sBondTuningCase{0, 8.5f, 120, true, 1000, -1},
                                           sBondTuningCase{-5, 8.5f, 120, true, 1000, -1},
                                           sBondTuningCase{1000, 0.0f, 100, true, 3000, 30},
                                           sBondTuningCase{1000, 8.5f, 0, false, 0, 0}));

TEST_F(BudgetSimulator, TheTotalRepaymentKeepsSixtyFourBits)
{
    // Raises the limit so that a single bond of 4000000000 passes. The amount still fits the
    // Uint32 argument, but its repayment does not fit 32 bits.
    SetPropertySint64(Tuning(), 0x890e0ab4, 4000000000LL);
    cVYRBudgetSimulator& b = Budget();
    ASSERT_TRUE(b.IssueBond(4000000000u));
    const Sint64 total = b.GetBondRecords().back().totalRepayment;
    EXPECT_GT(total, 0xffffffffLL);
    EXPECT_EQ(total, b.GetBondMonthlyPayment(4000000000LL) * 120);
}

// ---- Monthly books

TEST_F(BudgetSimulator, MonthlyBooksTakeEverySourceAndRecordTheMonth)
{
    cVYRBudgetSimulator& b = Budget();
    ordinances.income = 500;
    ordinances.expense = 200;
    deals.income = 100;
    deals.expense = 50;
    history.recorded.clear();
    // A new month books the one that has just ended, so February fills January's entry, index 0.
    // The funds become 50000 + 600 - 250 = 50350, recorded as 50 thousand.
    NewMonth(2, 11);
    EXPECT_EQ(b.GetTotalFunds(), 50350);
    EXPECT_EQ(b.GetLastMonthIncome(), 600);
    EXPECT_EQ(b.GetLastMonthExpense(), 250);
    EXPECT_EQ(b.GetYearIncome(), 600);
    EXPECT_EQ(b.GetOrdinanceIncomeByMonth(0), 500);
    const std::vector<std::pair<Uint32, Sint32>> recorded = {
        {0x6a51178b, 600}, {0xca5ba3fb, 250}, {0x4a5ba3d0, 50}};
    EXPECT_EQ(history.recorded, recorded);
    EXPECT_EQ(b.GetEstimatedMonthlyIncome(), 600);
    EXPECT_EQ(b.GetEstimatedMonthlyExpense(), 250);
    // March is month 3: ten months of the estimate are still to come.
    dated.month = 3;
    // The year has booked 600 so far, and March to December add ten estimates of 600, which makes
    // 6600.
    EXPECT_EQ(b.GetProjectedYearIncome(), 600 + 600 * 10);
    // The year's sums are cleared after December is booked, while the entry by month keeps its
    // 500.
    NewMonth(1, 12);
    EXPECT_EQ(b.GetOrdinanceIncomeByMonth(11), 500);
    EXPECT_EQ(b.GetYearIncome(), 0) << "January books December and ends the year";
    EXPECT_EQ(b.GetYearExpense(), 0);
    EXPECT_EQ(b.GetYearTaxIncome(), 0);
}

TEST_F(BudgetSimulator, TheMonthlyBalanceSaturates)
{
    cVYRBudgetSimulator& b = Budget();
    // 90 of the 100 earned would lie past the limit. Wrapping would turn the richest city into the
    // most indebted one, so the balance stays at the largest value, and at the smallest one in the
    // case below.
    b.SetTotalFunds(kMost - 10);
    ordinances.income = 100;
    NewMonth(5, 11);
    EXPECT_EQ(b.GetTotalFunds(), kMost);
    b.SetTotalFunds(std::numeric_limits<Sint64>::min() + 10);
    ordinances.income = 0;
    ordinances.expense = 100;
    NewMonth(6, 11);
    EXPECT_EQ(b.GetTotalFunds(), std::numeric_limits<Sint64>::min());
}

TEST_F(BudgetSimulator, BankruptcyIsAnnouncedEveryMonthAtTheLimit)
{
    cVYRBudgetSimulator& b = Budget();
    // The limit itself counts: -100000 ends the game and -99999 does not. Two months in a row show
    // that the message is repeated as long as the debt lasts.
    const std::pair<Sint64, size_t> cases[] = {{-100000, 1}, {-99999, 0}, {-200000, 1}};
    for (const auto& [funds, announced] : cases)
        for (Uint32 month : {4u, 5u})
        {
            // The balance is set anew for each month, and the Deliver() after it clears the
            // recorder so that the count belongs to this month.
            b.SetTotalFunds(funds);
            Deliver();
            NewMonth(month, 11);
            Deliver();
            EXPECT_EQ(posts.Count(kVYRMessageEndGameForBudgetFailure), announced) << funds;
        }
}

TEST_F(BudgetSimulator, EachDayRecordsTheRatesTimesTen)
{
    cVYRBudgetSimulator& b = Budget();
    // Both rates land on a half when multiplied by ten, and halves go to the even number: 72.5 is
    // recorded as 72 and 77.5 as 78. Cutting off would give 77 for the second, and rounding up 73
    // for the first.
    b.SetTaxRate(0, 7.25f);
    b.SetTaxRate(1, 7.75f);
    // Groups run from 0 to 11. Setting a rate for 12 changes nothing, and reading it gives 0
    // instead of reaching past the table.
    b.SetTaxRate(12, 99.0f);
    EXPECT_EQ(b.GetTaxRate(12), 0.0f);
    EXPECT_EQ(b.GetTaxBase(12), 0);
    history.recorded.clear();
    SendBudget(kVYRMessageZurNewDay);
    ASSERT_EQ(history.recorded.size(), 12u);
    EXPECT_EQ(history.recorded[0], std::make_pair(0xaabaaa9fu, 72));
    EXPECT_EQ(history.recorded[1], std::make_pair(0xaabaaaa0u, 78));
    EXPECT_EQ(history.recorded[2], std::make_pair(0xaabaaaa1u, 90));
}

TEST_F(BudgetSimulator, FoundingTheCityResetsFundsAndRates)
{
    cVYRBudgetSimulator& b = Budget();
    b.SetTotalFunds(3);
    b.SetTaxRate(4, 1.0f);
    // Funds and rates changed before the founding are thrown away, and the values of the city's
    // difficulty apply again.
    SendBudget(kVYRMessageCityEstablished);
    EXPECT_EQ(b.GetTotalFunds(), 50000);
    EXPECT_EQ(b.GetTaxRate(4), 9.0f);
}

TEST_F(BudgetSimulator, TheBudgetDialogMessageSetsTheFlag)
{
    cVYRBudgetSimulator& b = Budget();
    // One word closes the dialog and the others open it, even one the simulator does not know. The
    // closing word comes last so that it has an open dialog to close.
    const std::pair<Uint32, bool> cases[] = {
        {0x892230f2, true}, {0x12345678, true}, {0xc92230ee, false}};
    for (const auto& [word, open] : cases)
    {
        EXPECT_TRUE(SendBudget(kVYRMessageToggleBudgetDialog, word));
        EXPECT_EQ(b.IsBudgetDialogOpen(), open) << word;
    }
}

// ---- Taxes

class cLandValues : public cStandIn<cLandValueSimulatorDefaults>
{
public:
    // A column listed in byColumn has its own land value and the others share the common one; the
    // row plays no part.
    Uint8 GetLandValue(Sint32 x, Sint32) const override
    {
        const auto it = byColumn.find(x);
        return it != byColumn.end() ? it->second : value;
    }
    Uint8 value = 0;
    std::map<Sint32, Uint8> byColumn;
};

// Buildings by the first cell of their lot.
class cLotBuildings : public cVYROccupantManager
{
public:
    // Looks up nothing but the first cell of the lot, so a building has to be stored under the
    // cell where its lot begins. The rectangle's end and the type are not compared.
    cIVYROccupant* FindOccupantInCellRectOfType(const Sint32* minimum, const Sint32*,
                                                Uint32) override
    {
        const auto it = buildings.find({minimum[0], minimum[1]});
        return it != buildings.end() ? it->second.get() : nullptr;
    }
    std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cVYRBuildingOccupant>> buildings;
};

// The budget fixture with lots, buildings and land values under the test's control. The land value
// is 0 unless a test sets it, so a lot is then taxed on its building value alone.
class BudgetTaxes : public BudgetSimulator
{
protected:
    void SetUp() override
    {
        BudgetSimulator::SetUp();
        city->subsystems[kVYRSubsystemLotManager] = &lots;
        city->subsystems[kVYRSubsystemOccupantManager] = &occupants;
        city->subsystems[kVYRSubsystemLandValueSimulator] = &land;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // Lots and buildings are released while the services of the base fixture still run.
        lots.lots.clear();
        occupants.buildings.clear();
        BudgetSimulator::TearDown();
    }
    // A lot of a new building type at (x, 0) with the purpose, the wealth and the value.
    void Lot(Sint32 x, Uint32 purpose, Uint8 wealth, Sint64 value, Uint8 size = 1,
             Uint8 state = kVYRLotStateOccupied, Sint32 stepBase = 0)
    {
        // Each column has a building type of its own, so the purpose and wealth written for one
        // lot do not change another.
        const Uint32 type = 0x700 + static_cast<Uint32>(x);
        buildings.records[type].purpose = purpose;
        // The building type's wealth less the lot's wealth gives the step that picks a factor. A
        // step base of 1 therefore takes the second factor, and one below 0 or past the last
        // factor pays nothing.
        buildings.records[type].wealth = stepBase + wealth;
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x), 0, size, size, 0));
        lot->SetBuildingTypeId(type);
        lot->SetState(state, wealth, 0);
        lots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // A value of 0 leaves the property unset, so such a building has no value of its own to
        // read.
        if (value != 0)
            SetPropertySint64(building->GetPropertyHolder(), 0xe91a0b5f, value);
        occupants.buildings[{x, 0}] = building;
        // Delivers whatever the new lot and building posted, so that the queue is empty when the
        // taxes are worked out.
        messages->ProcessQueue(1000000);
    }

    cFakeLotMap lots;
    cLotBuildings occupants;
    cLandValues land;
};

TEST_F(BudgetTaxes, EachBuiltLotPaysItsGroup)
{
    struct sCase
    {
        Uint32 purpose;
        Uint8 wealth;
        Sint64 value;
        Uint8 state;
        Sint32 stepBase;
        Sint32 group; // -1: nothing paid
        Sint64 tax;
    } cases[] = {
        {1, 1, 1, kVYRLotStateOccupied, 0, 0, 750},    {1, 3, 2, kVYRLotStateOccupied, 0, 2, 1500},
        {3, 2, 1, kVYRLotStateOccupied, 0, 6, 750},    {5, 1, 4, kVYRLotStateOccupied, 0, 8, 3000},
        {8, 3, 1, kVYRLotStateOccupied, 0, 11, 750},   {1, 0, 1, kVYRLotStateOccupied, 0, -1, 0},
        {0, 2, 1, kVYRLotStateOccupied, 0, -1, 0},     {9, 2, 1, kVYRLotStateOccupied, 0, -1, 0},
        {1, 1, 1, kVYRLotStateConstructing, 0, -1, 0}, {1, 1, 1, kVYRLotStateOccupied, 3, -1, 0},
        {1, 1, 1, kVYRLotStateOccupied, -1, -1, 0},
    };
    cVYRBudgetSimulator& b = Budget();
    // The cases that pay nothing leave out one condition each: a wealth of 0, purposes 0 and 9
    // outside the table, a lot still being built, and steps of 3 and -1 without a factor.
    for (const sCase& c : cases)
    {
        // Lot() appends to the list and the cases share one cell, so the earlier lot and building
        // have to go first.
        lots.lots.clear();
        occupants.buildings.clear();
        Lot(1, c.purpose, c.wealth, c.value, 1, c.state, c.stepBase);
        const Sint64 total = b._ComputeTaxes();
        EXPECT_EQ(total, c.tax) << c.purpose << " " << int(c.wealth);
        // Looking at the other groups too catches a tax that was booked in the wrong place while
        // the total still agrees.
        for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
            EXPECT_EQ(b.GetTaxGroup(g).taxIncome, static_cast<Sint32>(g) == c.group ? c.tax : 0)
                << c.purpose << " " << int(c.wealth) << " group " << g;
    }
}

TEST_F(BudgetTaxes, ManyLotsPayTheSumOfWhatEachPaysAlone)
{
    // Purposes and wealths with their groups; a value v pays 750 v at the default rate.
    const struct
    {
        Uint32 purpose;
        Uint8 wealth;
        Uint32 group;
    } kinds[] = {{1, 1, 0}, {1, 3, 2}, {3, 2, 6}, {5, 1, 8}, {8, 3, 11}};
    cVYRBudgetSimulator& b = Budget();
    Sint64 expected[kVYRTaxGroupCount] = {};
    // Lots the iterator hands out as none, around where the lots are taken in turns.
    const std::set<Sint32> gaps = {0, 15, 16, 30, 31, 32, 64, 65, 97};
    for (Sint32 x = 0; x < 100; ++x)
    {
        // The empty entry is put in ahead of the lot and takes no lot's place, so the sums
        // expected are not touched by it.
        if (gaps.count(x))
            lots.lots.emplace_back(nullptr);
        const auto& kind = kinds[x % std::size(kinds)];
        // Every seventh is still being built; every eleventh has a purpose beyond the table.
        const bool built = x % 7 != 3;
        const Uint32 purpose = x % 11 == 4 ? 9 : kind.purpose;
        Lot(x, purpose, kind.wealth, x + 1, 1,
            built ? kVYRLotStateOccupied : kVYRLotStateConstructing);
        // The value of lot x is x + 1, so a lot that is skipped, counted twice or put in another
        // group changes a sum. With x = 10 the kind is {1, 1, 0} and group 0 gains 750 x 11 =
        // 8250.
        if (built && purpose == kind.purpose)
            expected[kind.group] += 750 * (x + 1);
    }
    Sint64 total = 0;
    for (Sint64 income : expected)
        total += income;
    EXPECT_EQ(b._ComputeTaxes(), total);
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
    {
        EXPECT_EQ(b.GetTaxGroup(g).taxIncome, expected[g]) << "group " << g;
        // At the default rate the income is 750 times the base, so dividing it gives back the sum
        // of the building values.
        EXPECT_EQ(b.GetTaxBase(g), expected[g] / 750) << "group " << g;
    }
}

TEST_F(BudgetTaxes, LotsOfAnotherClassPayAsTheCityOwnLotsDo)
{
    cVYRBudgetSimulator& b = Budget();
    land.byColumn = {{2, 255}, {9, 51}};
    // The lots mix eight purposes, wealths 0 to 3, two sizes and vacant lots, so that the ways of
    // paying and of not paying both occur.
    for (Sint32 x = 0; x < 70; ++x)
        Lot(x, 1 + static_cast<Uint32>(x) % 8, static_cast<Uint8>(x % 4), 3 * x + 1,
            static_cast<Uint8>(1 + x % 2), x % 9 == 5 ? kVYRLotStateVacant : kVYRLotStateOccupied);
    // This copy of the list holds its own references and keeps the lots alive while the manager's
    // list is emptied below.
    const cVYRLotRefList own = lots.lots;
    // If nobody paid, the comparisons that follow would hold for empty results too.
    ASSERT_GT(b._ComputeTaxes(), 0);
    Sint64 bases[kVYRTaxGroupCount];
    Sint64 incomes[kVYRTaxGroupCount];
    // The comma joins both assignments into the single statement of the loop, so the two belong to
    // the same group.
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        bases[g] = b.GetTaxBase(g), incomes[g] = b.GetTaxGroup(g).taxIncome;
    // Every lot, or every second or third, of the other class: both kinds within one run.
    for (const size_t every : {1u, 2u, 3u})
    {
        lots.lots.clear();
        // With every = 1 all lots are wrapped; with 2 and 3 the wrapped ones stand among plain
        // lots, so the result may not depend on the class of the neighbour in the list.
        for (size_t i = 0; i < own.size(); ++i)
            lots.lots.emplace_back(i % every == 0
                                       ? new cWrappedLot(static_cast<cVYRLot*>(own[i].get()))
                                       : own[i].get());
        b._ComputeTaxes();
        for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
        {
            EXPECT_EQ(b.GetTaxBase(g), bases[g]) << "every " << every << ", group " << g;
            EXPECT_EQ(b.GetTaxGroup(g).taxIncome, incomes[g])
                << "every " << every << ", group " << g;
        }
    }
}

// The simulator may read the value property by a shorter way than the property functions, but the
// outcome has to agree with GetPropertySint64 for each stored type. The expected number is
// therefore asked from that function and not written down.
TEST_F(BudgetTaxes, ABuildingValueCountsAsThePropertyFunctionsReadIt)
{
    const struct
    {
        const char* name;
        void (*set)(cIKWPropertyHolder*);
    } cases[] = {
        {"Sint64", [](cIKWPropertyHolder* h) { SetPropertySint64(h, 0xe91a0b5f, 41); }},
        {"negative Sint64", [](cIKWPropertyHolder* h) { SetPropertySint64(h, 0xe91a0b5f, -6); }},
        {"Sint32", [](cIKWPropertyHolder* h) { SetPropertySint32(h, 0xe91a0b5f, 17); }},
        {"Uint8", [](cIKWPropertyHolder* h) { SetPropertyUint8(h, 0xe91a0b5f, 200); }},
        {"Uint32", [](cIKWPropertyHolder* h) { SetPropertyUint32(h, 0xe91a0b5f, 900); }},
        {"Float32", [](cIKWPropertyHolder* h) { SetPropertyFloat32(h, 0xe91a0b5f, 12.75f); }},
        {"text", [](cIKWPropertyHolder* h) { SetPropertyString(h, 0xe91a0b5f, cPXString("23")); }},
        {"Sint64 array",
         [](cIKWPropertyHolder* h) {
             SetPropertySint64Array(h, 0xe91a0b5f, {8, 9});
         }},
        {"none", [](cIKWPropertyHolder*) {}},
    };
    cVYRBudgetSimulator& b = Budget();
    for (const auto& c : cases)
    {
        lots.lots.clear();
        occupants.buildings.clear();
        Lot(1, 1, 1, 0);
        cIKWPropertyHolder* properties = occupants.buildings[{1, 0}]->GetPropertyHolder();
        c.set(properties);
        Sint64 value = 0;
        // A property that is absent or cannot be converted counts as 0, so such a building pays
        // nothing instead of stopping the pass.
        if (!GetPropertySint64(properties, 0xe91a0b5f, value))
            value = 0;
        // A value v pays 750 v at the default rate.
        EXPECT_EQ(b._ComputeTaxes(), 750 * value) << c.name;
        EXPECT_EQ(b.GetTaxBase(0), value) << c.name;
    }
}

// A building of a class of its own, whose properties are a set apart from the occupant's.
class cOtherBuilding final : public cVYRBuildingOccupant
{
public:
    // Answers with its own set in place of the occupant's. A reader that took the base class's set
    // directly would find other values.
    cIKWPropertyHolder* GetPropertyHolder() override { return &own; }
    cKWPropertyHolder own;
};

TEST_F(BudgetTaxes, BuildingsOfAnyKindPayTheValueTheirSetGives)
{
    cVYRBudgetSimulator& b = Budget();
    const struct
    {
        const char* name;
        // Makes the building inside the loop, so each case starts with new sets.
        std::function<cKWRefPtr<cVYRBuildingOccupant>()> make;
        Sint64 value;
    } cases[] = {
        {"a set never made",
         [] { return cKWRefPtr<cVYRBuildingOccupant>(new cVYRBuildingOccupant()); }, 0},
        {"the exemplar's value",
         []
         {
             cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
             cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
             SetPropertySint64(exemplar->GetPropertySet(), 0xe91a0b5f, 12);
             cKWRefPtr<cIKWInheritingPropertyHolder> holder;
             building->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                           holder.AsPPVoid());
             // The building's set holds no value itself; a look-up passes on to the exemplar and
             // finds 12.
             holder->SetParent(exemplar);
             return building;
         },
         12},
        {"another class's own set",
         []
         {
             cKWRefPtr<cOtherBuilding> building(new cOtherBuilding());
             SetPropertySint64(&building->own, 0xe91a0b5f, 5);
             // The qualified call goes past the override to the base class's set. Its 99 is a
             // trap, since the tax has to use the 5 that the virtual call leads to.
             SetPropertySint64(building->cVYRBuildingOccupant::GetPropertyHolder(), 0xe91a0b5f, 99);
             return cKWRefPtr<cVYRBuildingOccupant>(building.get());
         },
         5},
    };
    for (const auto& c : cases)
    {
        lots.lots.clear();
        occupants.buildings.clear();
        Lot(1, 1, 1, 0);
        // Replaces the building that Lot() placed on this cell, while the lot itself stays.
        occupants.buildings[{1, 0}] = c.make();
        // A value v pays 750 v at the default rate.
        EXPECT_EQ(b._ComputeTaxes(), 750 * c.value) << c.name;
        EXPECT_EQ(b.GetTaxBase(0), c.value) << c.name;
    }
}

// A pass over many lots may reuse what it worked out for an earlier one. The test adds up what 40
// lots pay one by one and compares that with a single pass over them together, where a wrongly
// shared result would show.
TEST_F(BudgetTaxes, LotsSharingTypesAndLandValuesPayWhatEachPaysAlone)
{
    // With a step base of 2, wealth 1 takes the second factor, 2 the first and 3 none.
    SetPropertyFloat32Array(Tuning(), 0x8a480df7, {1.0f, 0.5f});
    cVYRBudgetSimulator& b = Budget();
    // Land value 255 gives 10 a cell, 51 gives 2.
    land.byColumn = {{0, 255}, {1, 255}, {2, 51}, {3, 255}, {4, 51}, {5, 255}, {6, 255}};
    // Types a pass keeps in one place (their low bits agree), at several wealths each, and type
    // 0, which has no building type of its own even where a record of type 0 exists.
    const std::pair<Uint32, Uint32> purposes[] = {
        {0, 1}, {0x700, 1}, {0x710, 3}, {0x720, 5}, {0x705, 8}};
    for (const auto& [type, purpose] : purposes)
    {
        buildings.records[type].purpose = purpose;
        // The step is this wealth of 2 less the lot's: wealth 1 gives step 1 and factor 0.5,
        // wealth 2 gives step 0 and factor 1, and wealth 3 gives -1 and no tax.
        buildings.records[type].wealth = 2;
    }
    const struct
    {
        Uint32 type;
        Uint8 wealth;
        Uint8 size;
    } kinds[] = {{0x700, 1, 1}, {0x710, 2, 2}, {0x700, 2, 3}, {0, 1, 1},     {0x720, 3, 1},
                 {0x710, 1, 1}, {0x700, 1, 2}, {0x705, 2, 1}, {0x720, 1, 2}, {0x710, 3, 1}};
    // Holds the lots apart from the manager's list, which is filled first with one at a time and
    // then with the whole set.
    std::vector<cKWRefPtr<cIVYRLot>> made;
    for (Sint32 x = 0; x < 40; ++x)
    {
        const auto& kind = kinds[static_cast<size_t>(x) % std::size(kinds)];
        cKWRefPtr<cVYRLot> lot(new cVYRLot(static_cast<Uint8>(x % 7), static_cast<Uint8>(x / 7),
                                           kind.size, kind.size, 0));
        lot->SetBuildingTypeId(kind.type);
        lot->SetState(kVYRLotStateOccupied, kind.wealth, 0);
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        SetPropertySint64(building->GetPropertyHolder(), 0xe91a0b5f, x + 1);
        // Stored under the same first cell as the lot, since the lookup knows a building by
        // nothing else. The 40 lots lie in rows of seven.
        occupants.buildings[{x % 7, x / 7}] = building;
        made.push_back(lot.get());
    }
    messages->ProcessQueue(1000000);
    Sint64 bases[kVYRTaxGroupCount] = {};
    Sint64 incomes[kVYRTaxGroupCount] = {};
    Sint64 total = 0;
    for (size_t i = 0; i < made.size(); ++i)
    {
        lots.lots.assign(1, made[i]);
        const Sint64 alone = b._ComputeTaxes();
        const auto& kind = kinds[i % std::size(kinds)];
        // Three kinds pay nothing: type 0, wealth 3 with its step of -1, and type 0x710 at wealth
        // 1, because purpose 3 has no tax group for that wealth. Naming them keeps the sums from
        // agreeing on zeros.
        EXPECT_EQ(alone == 0,
                  kind.type == 0 || kind.wealth == 3 || (kind.type == 0x710 && kind.wealth == 1))
            << "lot " << i;
        total += alone;
        for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
            bases[g] += b.GetTaxBase(g), incomes[g] += b.GetTaxGroup(g).taxIncome;
    }
    lots.lots.assign(made.begin(), made.end());
    EXPECT_EQ(b._ComputeTaxes(), total);
    for (Uint32 g = 0; g < kVYRTaxGroupCount; ++g)
    {
        EXPECT_EQ(b.GetTaxBase(g), bases[g]) << "group " << g;
        EXPECT_EQ(b.GetTaxGroup(g).taxIncome, incomes[g]) << "group " << g;
    }
}

TEST_F(BudgetTaxes, LandValueWeightsAndStepsMakeTheBase)
{
    SetPropertyFloat32(Tuning(), 0xa9188ef5, 2.0f);
    SetPropertyFloat32Array(Tuning(), 0x8a480df7, {1.0f, 0.5f});
    cVYRBudgetSimulator& b = Budget();
    // The default curve gives 10 a cell at 255. The first lot's base is 10 x 4 x 2 = 80 and pays
    // 80 x 750 = 60000; the second's is (3 + 10) / 2, cut to 6, and pays 4500.
    land.value = 255;
    // 10 a cell over four cells, doubled by the weight of group 0.
    Lot(1, 1, 1, 0, 2);
    // The second step halves 3 + 10 into 6.
    Lot(3, 2, 1, 3, 1, kVYRLotStateOccupied, 1);
    b._ComputeTaxes();
    EXPECT_EQ(b.GetTaxBase(0), 80);
    EXPECT_EQ(b.GetTaxBase(3), 6);
    EXPECT_EQ(b.GetTaxGroup(0).taxIncome, 60000);
    EXPECT_EQ(b.GetEstimatedTaxIncome(0), 60000);
    // The estimate follows the new rate at once, from the base of the last pass: twice the default
    // 9 percent makes 120000.
    b.SetTaxRate(0, 18.0f);
    EXPECT_EQ(b.GetEstimatedTaxIncome(0), 120000);
    // The month is booked at the rate now in force, so the income is 124500 and not the 64500 of
    // the pass above.
    NewMonth(4, 11);
    EXPECT_EQ(b.GetLastMonthTaxIncome(), 120000 + 4500) << "at the rate of 18 percent";
    EXPECT_EQ(b.GetYearTaxIncome(), 120000 + 4500);
}

TEST_F(BudgetTaxes, EachLotTakesTheCurveAtItsOwnLandValue)
{
    cVYRBudgetSimulator& b = Budget();
    // The default curve gives 10 at 255 and 2 at 51; land value 255 comes twice.
    land.byColumn = {{1, 255}, {3, 0}, {5, 51}, {7, 255}};
    // The purpose, wealth and building value are the same for the four lots, so the land value
    // alone makes the difference. The repeated 255 has to count a second time after other values
    // came between.
    for (const Sint32 x : {1, 3, 5, 7})
        Lot(x, 1, 1, 0);
    b._ComputeTaxes();
    EXPECT_EQ(b.GetTaxBase(0), 10 + 0 + 2 + 10);
}

// ---- Cheat codes and Lua

class cRecordingCheatCodes : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString& word) override
    {
        codes[id] = word.ToChar();
        return true;
    }
    // True when the code was registered before, so an unregistration without its registration can
    // be told apart.
    bool UnregisterCheatCode(Uint32 id) override { return codes.erase(id) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 id) override
    {
        targets[id] = target;
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 id) override
    {
        return targets.erase(id) > 0;
    }
    std::map<Uint32, std::string> codes;
    std::map<Uint32, cIKWMessageTarget*> targets;
};

class cCheatDisaster : public cDisasterManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool StartDisasterAt(Sint32 x, Sint32 z) override
    {
        starts.emplace_back(x, z);
        return true;
    }
    // Counts references held outside; a test expects 0 at the end, which shows that the simulator
    // released what it was given.
    Uint32 refs = 0;
    std::vector<std::pair<Sint32, Sint32>> starts;
};

class cCheatDisasters : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        asked.push_back(kind);
        // The manager is handed out with a reference of the caller's own, which the caller has to
        // release.
        manager.AddRef();
        return &manager;
    }
    cCheatDisaster manager;
    std::vector<Uint32> asked;
};

TEST_F(BudgetSimulator, CheatCodesAreRegisteredWhileItRuns)
{
    cRecordingCheatCodes codes;
    // Set before Budget(), because the codes are registered while the simulator starts.
    VYRSetCachedCheatCodeManager(&codes);
    cVYRBudgetSimulator& b = Budget();
    const std::map<Uint32, std::string> registered = {{0xffa82050, "BoldDollar"},
                                                      {0x8ec62013, "CopperRivets"}};
    EXPECT_EQ(codes.codes, registered);
    EXPECT_EQ(codes.targets[0xffa82050], static_cast<cIKWMessageTarget*>(&b));
    // Both the codes and the notification targets have to go. A target left behind would be a
    // pointer to a simulator that no longer exists.
    b.Shutdown();
    EXPECT_TRUE(codes.codes.empty());
    EXPECT_TRUE(codes.targets.empty());
    VYRSetCachedCheatCodeManager(nullptr);
}

TEST_F(BudgetSimulator, CheatCodesAddMoney)
{
    cVYRBudgetSimulator& b = Budget();
    const cPXString bucksy("Bucksy 123456");
    const cPXString alone("Bucksy");
    // This code adds 1000 to the 50000 the city started with.
    EXPECT_TRUE(SendBudget(kVYRMessageCheatCode, 0x8ec62013));
    EXPECT_EQ(b.GetTotalFunds(), 51000);
    // The typed text travels as the message's second data word. The number in it becomes the
    // balance and is not added to it: 51000 turns into 123456.
    EXPECT_TRUE(
        SendBudget(kVYRMessageCheatCode, 0x745e0ca8, static_cast<const cIKWString*>(&bucksy)));
    EXPECT_EQ(b.GetTotalFunds(), 123456);
    // Without a number there is no amount to set, so the message is left unhandled and the funds
    // stay as they are.
    EXPECT_FALSE(
        SendBudget(kVYRMessageCheatCode, 0x745e0ca8, static_cast<const cIKWString*>(&alone)));
    EXPECT_FALSE(SendBudget(kVYRMessageCheatCode, 0x12345678));
    EXPECT_EQ(b.GetTotalFunds(), 123456);
    // BoldDollar waits for the city to be founded.
    EXPECT_TRUE(SendBudget(kVYRMessageCheatCode, 0xffa82050));
    EXPECT_EQ(b.GetTotalFunds(), 123456);
}

TEST_F(BudgetSimulator, BoldDollarMayStrikeBackInTheMiddleOfTheCity)
{
    cCheatDisasters disasters;
    city->subsystems[kVYRSubsystemDisasterLayer] = &disasters;
    CacheCitySubsystems();
    city->SetEstablished(true);
    cVYRBudgetSimulator& b = Budget();
    // Whether a disaster follows is drawn at random; a set seed makes the 40 tries come out the
    // same on every run.
    PXGetRandom().Seed(7);
    Sint64 expected = b.GetTotalFunds();
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_TRUE(SendBudget(kVYRMessageCheatCode, 0xffa82050));
        // The money is paid in each try, with or without a disaster.
        expected += 10000;
        EXPECT_EQ(b.GetTotalFunds(), expected);
    }
    // If no try had started a disaster, the loops below would pass without checking a place.
    ASSERT_FALSE(disasters.manager.starts.empty());
    for (Uint32 kind : disasters.asked)
        EXPECT_EQ(kind, 0x42963812u);
    for (const auto& [x, z] : disasters.manager.starts)
    {
        // Both coordinates lie in a band of 256 cells around 512, from 384 up to but not including
        // 640.
        EXPECT_GE(x, 384);
        EXPECT_LT(x, 640);
        EXPECT_GE(z, 384);
        EXPECT_LT(z, 640);
    }
    EXPECT_EQ(disasters.manager.refs, 0u);
}

TEST_F(BudgetSimulator, TheLuaTableReadsAndChangesTheFunds)
{
    cVYRBudgetSimulator& b = Budget();
    cLuaUniverse lua;
    EXPECT_EQ(lua.Eval("vyrgame.budget.total_funds()"), "50000");
    EXPECT_EQ(lua.Run("vyrgame.budget.deposit_funds(250)"), 0);
    EXPECT_EQ(b.GetTotalFunds(), 50250);
    // Without an argument deposit_funds succeeds and adds nothing, while total_funds without one
    // reads the balance and with one sets it.
    EXPECT_EQ(lua.Run("vyrgame.budget.deposit_funds()"), 0);
    EXPECT_EQ(b.GetTotalFunds(), 50250);
    EXPECT_EQ(lua.Run("vyrgame.budget.total_funds(1234)"), 0);
    EXPECT_EQ(b.GetTotalFunds(), 1234);
    // Lua numbers are floating point. NaN, the infinities and 1e30, which is past the Sint64 range
    // of about 9.2e18, have no whole amount to stand for them and must raise an error before the
    // funds change.
    for (const char* bad :
         {"vyrgame.budget.total_funds(0/0)", "vyrgame.budget.total_funds(1/0)",
          "vyrgame.budget.total_funds(1e30)", "vyrgame.budget.deposit_funds(-1/0)",
          "vyrgame.budget.deposit_funds(0/0)", "vyrgame.budget.deposit_funds('many')"})
    {
        EXPECT_NE(lua.Run(bad), 0) << bad;
        EXPECT_EQ(b.GetTotalFunds(), 1234) << bad;
    }
}

// ---- Records

TEST_F(BudgetSimulator, RecordsKeepTheBooks)
{
    cVYRBudgetSimulator& b = Budget();
    b.SetTaxRate(3, 4.5f);
    ASSERT_TRUE(b.IssueBond(2000));
    // Month 4 books March, so the income of 10 lands at index 2, where it is looked for after
    // loading.
    ordinances.income = 10;
    NewMonth(4, 10);
    b.SetAuxiliaryValueA(11);
    b.SetAuxiliaryValueB(12);
    cVYRDepartmentBudget* department = b.GetOrCreateDepartmentBudget(0x77, 0x5);
    department->CreateLineItem(0x9, false)->SetIdealCost(400);
    cScratchSaveFile file;
    const cKWPersistResourceKey root{0x1234, 0x5678, 1};
    file.SaveRoot(root, {static_cast<cIKWSerializableObject*>(&b)});
    std::vector<void*> loaded = file.LoadRoot(root, kVYRBudgetSimulatorIID, 1);
    ASSERT_NE(loaded[0], nullptr);
    cKWRefPtr<cVYRBudgetSimulator> read;
    // The void pointer holds the interface asked for by id, so it is cast to cIVYRBudgetSimulator
    // before the class; the two addresses may differ.
    read.Attach(static_cast<cVYRBudgetSimulator*>(static_cast<cIVYRBudgetSimulator*>(loaded[0])));
    EXPECT_EQ(read->GetTotalFunds(), b.GetTotalFunds());
    EXPECT_EQ(read->GetTaxRate(3), 4.5f);
    EXPECT_EQ(read->GetBondDebt(), 2000);
    ASSERT_EQ(read->GetBondRecords().size(), 1u);
    EXPECT_EQ(read->GetBondRecords().front().outstandingPrincipal,
              b.GetBondRecords().front().outstandingPrincipal);
    EXPECT_EQ(read->GetOrdinanceIncomeByMonth(2), 10);
    EXPECT_EQ(read->GetAuxiliaryValueA(), 11);
    EXPECT_EQ(read->GetAuxiliaryValueB(), 12);
    EXPECT_EQ(read->GetYearIncome(), 0) << "not saved";
    cVYRDepartmentBudget* again = read->GetDepartmentBudget(0x77);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetLineItem(0x9), nullptr);
    EXPECT_EQ(again->GetLineItem(0x9)->GetIdealCost(), 400);
    // The line item's pointer to its department must lead to the loaded one, since an address from
    // the saved simulator would mean nothing here.
    EXPECT_EQ(again->GetLineItem(0x9)->GetDepartment(), again);
    std::vector<sVYRBudgetGroupInfo> groups;
    read->GetBudgetGroups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].groupId, 0x5u);
    EXPECT_EQ(groups[0].expense, 400);
    // Init gives starting funds to a new city. For a loaded one it must leave the balance alone,
    // or each load would hand out the money again.
    read->Init();
    EXPECT_EQ(read->GetTotalFunds(), b.GetTotalFunds()) << "a loaded city keeps its funds";
    // The fixture's TearDown knows just the simulator in budget, so this second one is shut down
    // here.
    read->Shutdown();
}

// ---- Occupant budget items and the departments' occupants in a city's file

// A building whose budget items come from its exemplar, as a placed building's do.
cKWRefPtr<cVYRBuildingOccupant> BuildingOf(cKWExemplar* exemplar)
{
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    cKWRefPtr<cIKWInheritingPropertyHolder> holder;
    building->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                  holder.AsPPVoid());
    // The building's set stays empty and its reads fall through to the exemplar until something is
    // written to the building itself.
    holder->SetParent(exemplar);
    return building;
}

// Two buildings share one exemplar. Changing the first one's item has to write to its own set, or
// the second building and the exemplar would change with it.
TEST_F(BudgetSimulator, RewrittenItemsAreTheOccupantsOwnAndLeaveItsExemplar)
{
    cVYRBudgetSimulator& b = Budget();
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    Items(exemplar->GetPropertySet(), {0x77}, {0}, {0x5}, {100}, {100.0f});
    cKWRefPtr<cVYRBuildingOccupant> first = BuildingOf(exemplar);
    cKWRefPtr<cVYRBuildingOccupant> second = BuildingOf(exemplar);
    cIKWPropertyHolder* holder = first->GetPropertyHolder();
    // The three calls change the line item, the cost and the share of item 0. What was inherited
    // has to be copied to the building before a single entry can differ.
    b.SetOccupantBudgetLineItem(holder, 0, 0x9);
    b.SetOccupantBudgetCost(holder, 0, 60);
    const Float32 half = 0.5f;
    b.SetOccupantBudgetPercent(holder, 0, &half);
    cKWRefPtr<cVYRBuildingOccupant> copy(new cVYRBuildingOccupant());
    cKWRefPtr<cIKWInheritingPropertyHolder> copied;
    copy->GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID, copied.AsPPVoid());
    copied->SetParent(exemplar);
    // The copy has the same exemplar as parent, so its rewritten values can have come from this
    // call alone.
    b.CopyOccupantBudgetProperties(holder, copy->GetPropertyHolder());
    const struct
    {
        const char* name;
        const cIKWPropertyHolder* set;
        Uint32 lineItem;
        Sint64 cost;
        Float32 fraction;
    } cases[] = {
        {"the occupant rewritten", holder, 0x9, 60, 0.5f},
        {"the copy of its items", copy->GetPropertyHolder(), 0x9, 60, 0.5f},
        {"another of its kind", second->GetPropertyHolder(), 0, 100, 1.0f},
        {"the exemplar", exemplar->GetPropertySet(), 0, 100, 1.0f},
    };
    for (const auto& c : cases)
    {
        std::vector<sVYRBudgetItem> items;
        ASSERT_TRUE(b.GetOccupantBudgetItems(c.set, items)) << c.name;
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].lineItemId, c.lineItem) << c.name;
        EXPECT_EQ(items[0].cost, c.cost) << c.name;
        EXPECT_FLOAT_EQ(items[0].fraction, c.fraction) << c.name;
    }
}

// Answers for the occupants it holds as a city's occupant manager does.
class cHeldOccupants : public cVYROccupantManager
{
public:
    // Membership is all that counts here; the two position results are left unwritten.
    bool ContainsOccupant(cIVYROccupant* occupant, bool, Sint32*, Sint32*) override
    {
        return held.count(occupant) > 0;
    }
    bool GetOccupantsInBoxOfType(cVYROccupantRefList& list, const Float32*, const Float32*,
                                 Uint32 type, Uint32) override
    {
        // The box is ignored and the occupant type selects, so a search over an area finds each
        // held building of the type.
        for (cIVYROccupant* occupant : held)
            if (occupant->GetOccupantType() == type)
                list.push_back(cKWRefPtr<cIVYROccupant>(occupant));
        return true;
    }
    // Plain pointers without references; readOccupants keeps the objects alive for as long as they
    // are listed here.
    std::set<cIVYROccupant*> held;
};

class BudgetOccupantRecords : public BudgetSimulator
{
protected:
    void SetUp() override
    {
        BudgetSimulator::SetUp();
        city->subsystems[kVYRSubsystemOccupantManager] = &occupants;
        CacheCitySubsystems();
        KWSetLogService(&log);
    }
    void TearDown() override
    {
        // The log is a member of the fixture, so the service lets go of it before the fixture is
        // destroyed.
        KWSetLogService(nullptr);
        occupants.held.clear();
        BudgetSimulator::TearDown();
    }
    // A building charged to the department's per-occupant line item.
    cKWRefPtr<cVYRBuildingOccupant> Charged(cVYRDepartmentBudget& department, Sint64 cost)
    {
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        Items(building->GetPropertyHolder(), {0x77}, {0x9}, {0x5}, {cost}, {100.0f});
        // The department is given the building's property set and not the building, so the caller
        // holds on to the returned pointer for as long as the department may use it.
        EXPECT_TRUE(department.AddOccupant(building->GetPropertyHolder(), 0x5));
        return building;
    }
    // The budget read back from its saved record with the buildings saved beside it, started
    // in a city that holds the buildings read back where keep says so.
    cKWRefPtr<cVYRBudgetSimulator> ReadBack(std::initializer_list<cIKWUnknown*> saved,
                                            const std::vector<bool>& keep)
    {
        const cKWPersistResourceKey root{0x1234, 0x5678, 1};
        file.SaveRoot(root, saved);
        // The objects come back in the order they were saved: the budget first, then the
        // buildings.
        std::vector<void*> loaded = file.LoadRoot(root, kKWSerializableObjectIID, saved.size());
        cKWRefPtr<cVYRBudgetSimulator> read;
        for (size_t i = 0; i < loaded.size(); ++i)
        {
            cKWRefPtr<cIKWSerializableObject> object;
            object.Attach(static_cast<cIKWSerializableObject*>(loaded[i]));
            if (i == 0)
            {
                cKWRefPtr<cIVYRBudgetSimulator> found;
                if (object && object->QueryInterface(kVYRBudgetSimulatorIID, found.AsPPVoid()))
                    read = static_cast<cVYRBudgetSimulator*>(found.get());
                continue;
            }
            cKWRefPtr<cIVYROccupant> occupant;
            // The budget takes index 0, so building i has its flag at i - 1. A building whose flag
            // is false was read from the file but is not placed in the city.
            if (object && object->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) &&
                keep[i - 1])
            {
                occupants.held.insert(occupant);
                readOccupants.push_back(occupant);
            }
        }
        return read;
    }
    bool Logged(const std::string& text) const
    {
        // Looks for part of a log line, so a test need not repeat the whole text.
        return std::any_of(log.texts.begin(), log.texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    cHeldOccupants occupants;
    cKeptLog log;
    cScratchSaveFile file;
    std::vector<cKWRefPtr<cIVYROccupant>> readOccupants;
};

TEST_F(BudgetOccupantRecords, TheDepartmentsOccupantsComeBackAndCharge)
{
    cVYRBudgetSimulator& b = Budget();
    cVYRDepartmentBudget* department = b.GetOrCreateDepartmentBudget(0x77, 0x5);
    department->CreateLineItem(0x9, true);
    cKWRefPtr<cVYRBuildingOccupant> first = Charged(*department, 30);
    cKWRefPtr<cVYRBuildingOccupant> second = Charged(*department, 70);
    cKWRefPtr<cVYRBudgetSimulator> read = ReadBack({static_cast<cIKWSerializableObject*>(&b),
                                                    static_cast<cIVYROccupant*>(first.get()),
                                                    static_cast<cIVYROccupant*>(second.get())},
                                                   {true, true});
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(readOccupants.size(), 2u);
    // Init looks the saved occupants up in the city, which is why ReadBack fills the occupant
    // manager before this call.
    read->Init();
    cVYRDepartmentBudget* again = read->GetDepartmentBudget(0x77);
    ASSERT_NE(again, nullptr);
    for (const cKWRefPtr<cIVYROccupant>& occupant : readOccupants)
        EXPECT_TRUE(again->HasOccupant(occupant->GetPropertyHolder(), 0x5));
    again->ReconcileFunding();
    // 30 and 70 charged at full funding make 100. The log staying empty shows that neither
    // building was dropped or found by a detour.
    EXPECT_EQ(again->GetMonthlyExpense(), 100) << "both charge in full";
    EXPECT_FLOAT_EQ(*again->GetFundingFraction(), 1.0f);
    EXPECT_TRUE(log.texts.empty());
    read->Shutdown();
}

// Two losses are told apart. The loose set has no object in the file and is noticed while reading;
// the second building is in the file but not in the city and is noticed in Init. Neither may keep
// the rest of the department from charging.
TEST_F(BudgetOccupantRecords, OccupantsGoneFromTheFileOrTheCityAreDroppedAndLogged)
{
    cVYRBudgetSimulator& b = Budget();
    cVYRDepartmentBudget* department = b.GetOrCreateDepartmentBudget(0x77, 0x5);
    department->CreateLineItem(0x9, true);
    department->CreateLineItem(0x3, false)->SetIdealCost(40);
    cKWRefPtr<cVYRBuildingOccupant> kept = Charged(*department, 30);
    cKWRefPtr<cVYRBuildingOccupant> gone = Charged(*department, 50);
    // A property set of no occupant is saved as no object at all.
    cTestHolder loose;
    Items(&loose, {0x77}, {0x9}, {0x5}, {20}, {100.0f});
    ASSERT_TRUE(department->AddOccupant(&loose, 0x5));
    cKWRefPtr<cVYRBudgetSimulator> read =
        ReadBack({static_cast<cIKWSerializableObject*>(&b), static_cast<cIVYROccupant*>(kept.get()),
                  static_cast<cIVYROccupant*>(gone.get())},
                 {true, false});
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(Logged("An occupant of department 00000077 is not in the file"));
    read->Init();
    EXPECT_TRUE(Logged("An occupant (278128a0) of department 00000077 is not in the city"));
    cVYRDepartmentBudget* again = read->GetDepartmentBudget(0x77);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->HasOccupant(readOccupants.at(0)->GetPropertyHolder(), 0x5));
    // The rest charges as it did: the one left and the item of its own.
    EXPECT_EQ(again->GetLineItem(0x9)->GetIdealCost(), 30);
    // Of the per-occupant costs 30, 50 and 20 the first remains, and with the item of 40 that
    // needs no occupant the month costs 70.
    again->ReconcileFunding();
    EXPECT_FLOAT_EQ(*again->GetFundingFraction(), 1.0f);
    EXPECT_EQ(again->GetMonthlyExpense(), 70);
    read->Shutdown();
    // The loose set is a local, so the department has to forget it before it goes out of scope.
    department->RemoveOccupant(&loose, 0x5);
}

// An earlier build saved the property set of a department's entry as no object at all, and its
// buildings' own items as their exemplars give them, naming no line item. The department takes
// back each of the city's buildings whose item of a lost purpose names it and a line item it
// has (the building's own by its building key where the item names none) and charges it at the
// department's funding; a building of another department or purpose, or of a line item the
// department lacks, stays out.
TEST_F(BudgetOccupantRecords, BuildingsWhoseEntriesTheFileLostAreChargedAgain)
{
    // Serves both as the building key and as the id of a line item, which lets a building without
    // a named line find its own.
    constexpr Uint32 kPlantKey = 0x5a4e5001;
    cVYRBudgetSimulator& b = Budget();
    cVYRDepartmentBudget* department = b.GetOrCreateDepartmentBudget(0x77, 0x5);
    department->CreateLineItem(0x9, true);
    department->CreateLineItem(kPlantKey, true);
    const Float32 half = 0.5f;
    // Half funding is set before saving, so that a building taken back can be seen to join at 0.5
    // and not at full cost.
    department->SetFundingFraction(&half, 0);
    // The buildings with the items their exemplars give them.
    const auto building = [this](Uint32 key, std::vector<Uint32> line, std::vector<Uint32> purpose,
                                 std::vector<Uint32> departments)
    {
        cKWRefPtr<cVYRBuildingOccupant> made(new cVYRBuildingOccupant());
        made->SetBuildingKey(key);
        // Each department named gets a cost of 200. The percentages are left out, as an item that
        // is not yet charged has none.
        Items(made->GetPropertyHolder(), departments, line, purpose,
              std::vector<Sint64>(departments.size(), 200), {});
        return made;
    };
    cKWRefPtr<cVYRBuildingOccupant> plant = building(kPlantKey, {0}, {0x5}, {0x77});
    cKWRefPtr<cVYRBuildingOccupant> school = building(0x5a4e5006, {0x9}, {0x5}, {0x77});
    cKWRefPtr<cVYRBuildingOccupant> other = building(0x5a4e5003, {0x9}, {0x6}, {0x77});
    cKWRefPtr<cVYRBuildingOccupant> stranger = building(0x5a4e5004, {0x9}, {0x5}, {0x78});
    cKWRefPtr<cVYRBuildingOccupant> unlined = building(0x5a4e5002, {0x2}, {0x5}, {0x77});
    // What the earlier build's department held: entries whose sets are saved as no object.
    cTestHolder lostPlant;
    cTestHolder lostSchool;
    Items(&lostPlant, {0x77}, {kPlantKey}, {0x5}, {200}, {});
    Items(&lostSchool, {0x77}, {0x9}, {0x5}, {200}, {});
    // These entries give the department something to save under purpose 0x5, while their sets
    // leave no object in the file. That is the gap the loaded department fills from the city.
    ASSERT_TRUE(department->AddOccupant(&lostPlant, 0x5));
    ASSERT_TRUE(department->AddOccupant(&lostSchool, 0x5));
    cKWRefPtr<cVYRBudgetSimulator> read = ReadBack(
        {static_cast<cIKWSerializableObject*>(&b), static_cast<cIVYROccupant*>(plant.get()),
         static_cast<cIVYROccupant*>(school.get()), static_cast<cIVYROccupant*>(other.get()),
         static_cast<cIVYROccupant*>(stranger.get()), static_cast<cIVYROccupant*>(unlined.get())},
        {true, true, true, true, true});
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(readOccupants.size(), 5u);
    EXPECT_TRUE(Logged("its item of purpose 00000005 is looked for among the city's buildings"));
    read->Init();
    cVYRDepartmentBudget* again = read->GetDepartmentBudget(0x77);
    ASSERT_NE(again, nullptr);
    // In the order of saving: the plant and the school are taken back, the other three stay out.
    const bool taken[] = {true, true, false, false, false};
    for (size_t i = 0; i < std::size(taken); ++i)
        EXPECT_EQ(again->HasOccupant(readOccupants[i]->GetPropertyHolder(), 0x5), taken[i]) << i;
    EXPECT_TRUE(Logged("A building (278128a0) that the file lost is charged to department "
                       "00000077 again for its item of purpose 00000005"));
    std::vector<sVYRBudgetItem> items;
    ASSERT_TRUE(read->GetOccupantBudgetItems(readOccupants[0]->GetPropertyHolder(), items));
    EXPECT_EQ(items.at(0).lineItemId, kPlantKey)
        << "the plant's item names its line as placing did";
    EXPECT_FLOAT_EQ(items.at(0).fraction, 0.5f) << "at the department's funding";
    EXPECT_EQ(again->GetLineItem(kPlantKey)->GetIdealCost(), 200);
    EXPECT_EQ(again->GetLineItem(0x9)->GetIdealCost(), 200);
    again->ReconcileFunding();
    // Two costs of 200 make 400, and half funding brings the month to 200.
    EXPECT_EQ(again->GetMonthlyExpense(), 200) << "both charge, at half";
    EXPECT_FLOAT_EQ(*again->GetFundingFraction(), 0.5f);
    read->Shutdown();
    // Both sets are locals and are taken out of the saved department before the test ends.
    department->RemoveOccupant(&lostPlant, 0x5);
    department->RemoveOccupant(&lostSchool, 0x5);
}

TEST_F(BudgetOccupantRecords, ADepartmentNotInTheFileIsDroppedAndLogged)
{
    cVYRBudgetSimulator& b = Budget();
    b.GetOrCreateDepartmentBudget(0x66, 0x5)->CreateLineItem(0x1, false)->SetIdealCost(25);
    b.GetOrCreateDepartmentBudget(0x77, 0x5)->CreateLineItem(0x9, false)->SetIdealCost(40);
    std::vector<Uint8> bytes = file.SaveRecord(b);
    // The first department's entry: its id after the version, four sums and the count, then a
    // reference of an object id and a class id. A reference to no object is a zero id alone.
    constexpr size_t kReference = 2 + 4 * 8 + 4 + 4;
    // The reference starts at 2 + 32 + 4 + 4 = 42, and its two ids take eight bytes, which have to
    // exist before they are edited.
    ASSERT_GT(bytes.size(), kReference + 8);
    // A zero object id says that there is no object. Its class id is then not stored, so the next
    // four bytes are cut out; left in, they would be read as the start of the next entry.
    std::fill(bytes.begin() + kReference, bytes.begin() + kReference + 4, 0);
    bytes.erase(bytes.begin() + kReference + 4, bytes.begin() + kReference + 8);
    cKWRefPtr<cVYRBudgetSimulator> read(new cVYRBudgetSimulator());
    ASSERT_TRUE(file.LoadRecord(*read, &bytes, true));
    EXPECT_TRUE(Logged("The department 00000066 is not in the file"));
    EXPECT_EQ(read->GetDepartmentBudget(0x66), nullptr);
    ASSERT_NE(read->GetDepartmentBudget(0x77), nullptr);
    read->Init();
    // Department 0x66 takes its 25 with it, which leaves the 40 of department 0x77.
    EXPECT_EQ(read->GetEstimatedMonthlyExpense(), 40) << "the other keeps charging";
    read->Shutdown();
}

// A record of the version without departments, bonds or groups.
std::vector<Uint8> BudgetRecord(Uint16 version, Float32 rate8, Uint32 departments = 0,
                                Uint32 bonds = 0)
{
    cBytesWriteStream out;
    out.WriteUint16(version);
    // The opening sums are 777, so a reader that lands on the right bytes reports a balance of
    // 777.
    for (int i = 0; i < 4; ++i)
        out.WriteSint64(777);
    out.WriteUint32(departments);
    // Each group has its two rates and fifteen sums. Group 8 alone takes the rate of the caller,
    // and the others have 6, so a rate read from the wrong group shows.
    for (Uint32 g = 0; g < 12; ++g)
    {
        out.WriteFloat32(g == 8 ? rate8 : 6.0f);
        out.WriteFloat32(25.0f);
        for (int i = 0; i < 15; ++i)
            out.WriteSint64(0);
    }
    for (int i = 0; i < 2 + 24 + 1 + 5; ++i)
        out.WriteSint64(0);
    // The bond count is written as given, but no bonds follow it, so a count other than 0 claims
    // more than the record holds. The same goes for the departments above.
    out.WriteUint32(bonds);
    for (int i = 0; i < 5; ++i)
        out.WriteSint64(0);
    out.WriteUint32(0);
    return out.bytes;
}

TEST_F(BudgetSimulator, AnOlderRecordWithoutAResourceRateTakesTheDefault)
{
    // In version 4 a rate of 0 for group 8 means that none was saved, and the default of 9
    // applies, while 3 is kept. In version 5 a 0 is a real rate. Versions 3 and 6 are not read.
    struct sCase
    {
        Uint16 version;
        Float32 rate8;
        bool read;
        Float32 after;
    } cases[] = {
        {4, 0.0f, true, 9.0f},  {4, 3.0f, true, 3.0f},  {5, 0.0f, true, 0.0f},
        {3, 3.0f, false, 0.0f}, {6, 3.0f, false, 0.0f},
    };
    // Budget() is not used here, so the tuning that supplies the default rate is made and packed
    // by hand before Init needs it.
    Tuning();
    Pack();
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRBudgetSimulator> read(new cVYRBudgetSimulator());
        cBytesReadStream in(BudgetRecord(c.version, c.rate8));
        ASSERT_EQ(read->Read(in), c.read) << c.version;
        if (!c.read)
            continue;
        read->Init();
        EXPECT_EQ(read->GetTotalFunds(), 777);
        EXPECT_EQ(read->GetTaxRate(8), c.after) << c.version << " " << c.rate8;
        // Group 7 keeps its saved 6, which shows that the default touches group 8 alone.
        EXPECT_EQ(read->GetTaxRate(7), 6.0f);
        read->Shutdown();
    }
}

TEST_F(BudgetSimulator, SavedCountsBeyondTheRecordAreRefused)
{
    // Each pair has one count of 268435456 and the other at 0, so both checks are tried by
    // themselves. Read has to compare the count with the bytes left before it makes room for that
    // many entries.
    for (const auto& [departments, bonds] :
         {std::pair<Uint32, Uint32>{0x10000000, 0}, std::pair<Uint32, Uint32>{0, 0x10000000}})
    {
        cKWRefPtr<cVYRBudgetSimulator> read(new cVYRBudgetSimulator());
        cBytesReadStream in(BudgetRecord(5, 1.0f, departments, bonds));
        EXPECT_FALSE(read->Read(in)) << departments << " " << bonds;
    }
}

} // namespace
