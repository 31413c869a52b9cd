/*
 * Tests a single ordinance and the simulator that owns the city's ordinances: tuning from
 * exemplars, switching and fees, availability by year, effect queries, messages and save records.
 * A test writes exemplars first, then packs them and creates either a lone ordinance or the
 * simulator, because Init reads the packed exemplars. Months are passed by handing the simulator
 * its message directly, while what the simulator posts waits in the queue until a test collects
 * it. Fees and amounts have opposite signs here: a fee of -500 is money spent, yet switching on
 * adds 500 to the ordinance's amount.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "simulation/ordinances/cVYROrdinanceSimulator.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/BudgetFixture.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace
{

constexpr Uint32 kOrdinanceTestGroup = 0x4a5e2000;
constexpr Uint32 kOrdinanceTestId = 0x28ebbc30;
constexpr Uint32 kOrdinanceTestName = 0x28ebbc32;
constexpr Uint32 kOrdinanceTestFirstYear = 0x28ebbc35;
constexpr Uint32 kOrdinanceTestAuxiliary = 0x28ebbc36;
constexpr Uint32 kOrdinanceTestEnactFee = 0x28ebbc37;
constexpr Uint32 kOrdinanceTestRepealFee = 0x28ebbc38;
constexpr Uint32 kOrdinanceTestBase = 0x28ebbc39;
constexpr Uint32 kOrdinanceTestFactor = 0x28ebbc3a;
constexpr Uint32 kOrdinanceTestGroupFlag = 0x28ebbc3c;
constexpr Uint32 kOrdinanceTestEffect = 0x28ed0380;

class cOrdinanceResidents : public cResidentialStandIn
{
public:
    Sint32 GetPopulation() const override { return population; }
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    Sint32 population = 0;
};

class OrdinanceTest : public cBudgetTest
{
protected:
    void SetUp() override
    {
        cBudgetTest::SetUp();
        dated.year = 2000;
        city->subsystems[kVYRSubsystemResidentialSimulator] = &residents;
        CacheCitySubsystems();
        for (Uint32 type : kOrdinancePosts)
            messages->AddTarget(&seen, type);
    }
    void TearDown() override
    {
        // Shutdown comes before the last reference goes. The queue is then emptied while the
        // recorder is still a target, so no post of this test is left over once the recorder and
        // the base fixture are taken down.
        if (simulator)
            simulator->Shutdown();
        simulator.Reset();
        messages->ProcessQueue(1000000);
        for (Uint32 type : kOrdinancePosts)
            messages->RemoveTarget(&seen, type);
        cBudgetTest::TearDown();
    }
    // An ordinance exemplar of the id, of the plain class unless another instance is given.
    cIKWPropertyHolder* OrdinanceExemplar(Uint32 id, Sint64 enactFee = 0, Sint64 repealFee = 0,
                                          Uint32 instance = kVYROrdinanceSimpleCID,
                                          Uint32 group = kOrdinanceTestGroup)
    {
        // Adding the id to the group gives each ordinance its own key although the instance, which
        // names the class to create, is the same: id 7 lies in group 0x4a5e2007.
        cIKWPropertyHolder* set = Exemplar({kKWExemplarType, group + id, instance}, 0);
        SetPropertyUint32(set, 0x10, cVYROrdinanceSimulator::kOrdinanceExemplarType);
        SetPropertyUint32(set, kOrdinanceTestId, id);
        SetPropertySint64(set, kOrdinanceTestEnactFee, enactFee);
        SetPropertySint64(set, kOrdinanceTestRepealFee, repealFee);
        return set;
    }
    // A plain ordinance over the exemplar, initialised.
    cKWRefPtr<cVYROrdinanceSimple> Ordinance(Uint32 id)
    {
        // The exemplar must have been packed before, under the default group and instance. If
        // there is none, the ordinance is still returned, but untuned.
        cKWRefPtr<cVYROrdinanceSimple> ordinance(new cVYROrdinanceSimple());
        ordinance->SetResourceKey(
            {kKWExemplarType, kOrdinanceTestGroup + id, kVYROrdinanceSimpleCID});
        ordinance->Init();
        return ordinance;
    }
    // Packs the exemplars written so far and starts a simulator on them. Exemplars added later
    // make no ordinance in it. The simulator enters the subsystem table before Init, and the
    // member keeps the reference that the returned one relies on.
    cVYROrdinanceSimulator& Simulator()
    {
        Pack();
        simulator = new cVYROrdinanceSimulator();
        city->subsystems[kVYRSubsystemOrdinanceSimulator] = simulator.get();
        CacheCitySubsystems();
        simulator->Init();
        return *simulator;
    }
    // What was posted since the last call: type, ordinance id and value.
    std::vector<std::tuple<Uint32, Uint32, Uint32>> Posted()
    {
        // What an earlier delivery left is dropped first, so the result holds just what the queue
        // delivers now. Tests also call this for its side effect, to discard posts they do not
        // care about.
        seen.posted.clear();
        messages->ProcessQueue(1000000);
        std::vector<std::tuple<Uint32, Uint32, Uint32>> out;
        for (const auto& post : seen.posted)
            out.emplace_back(post.type, post.words[1], post.words[2]);
        return out;
    }
    void NewMonth()
    {
        // Goes to the simulator directly and not through the queue, so the month is done on
        // return. The date does not move: a test that needs another year sets dated.year itself.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurNewMonth);
        static_cast<cIKWMessageTarget*>(simulator.get())->DoMessage(message);
    }

    // SetUp and TearDown walk the same list, so each type that is registered is also removed.
    static constexpr Uint32 kOrdinancePosts[] = {
        kVYRMessageOrdinanceAvailable, kVYRMessageOrdinanceUpdated,
        cVYROrdinanceSimulator::kMessageTypeZurCycleComplete};
    cOrdinanceResidents residents;
    cBudgetRecorder seen;
    cKWRefPtr<cVYROrdinanceSimulator> simulator;
};

TEST_F(OrdinanceTest, TheExemplarTunesTheOrdinanceAndNamesFallBackToTheId)
{
    cIKWPropertyHolder* named = OrdinanceExemplar(0x77, -500, 200);
    SetPropertyString(named, kOrdinanceTestName, cPXString("Clean Air"));
    SetPropertyUint32(named, kOrdinanceTestFirstYear, 2001);
    // Stored as an integer on purpose; the ordinance gives it back as the float 3.0.
    SetPropertySint32(named, kOrdinanceTestAuxiliary, 3);
    SetPropertySint64(named, kOrdinanceTestBase, -100);
    SetPropertyFloat32(named, kOrdinanceTestFactor, 0.5f);
    SetPropertyBool(named, kOrdinanceTestGroupFlag, true);
    OrdinanceExemplar(0x1234);
    Pack();
    cKWRefPtr<cVYROrdinanceSimple> ordinance = Ordinance(0x77);
    EXPECT_TRUE(ordinance->IsEnabled());
    EXPECT_EQ(ordinance->GetID(), 0x77u);
    EXPECT_STREQ(ordinance->GetName()->ToChar(), "Clean Air");
    // No description was set, so the id stands in for it, as eight hex digits with leading zeros.
    EXPECT_STREQ(ordinance->GetDescription()->ToChar(), "0x00000077");
    EXPECT_EQ(ordinance->GetFirstYear(), 2001u);
    EXPECT_EQ(*ordinance->GetAuxiliaryFactor(), 3.0f);
    EXPECT_EQ(ordinance->GetEnactFee(), -500);
    EXPECT_EQ(ordinance->GetRepealFee(), 200);
    EXPECT_TRUE(ordinance->GetGroupFlag());
    residents.population = 301;
    // 301 * 0.5 is 150.5, and with the base of -100 that makes 50.5, truncated to 50.
    EXPECT_EQ(ordinance->ComputeMonthlyAmount(), -100 + 150);
    cKWRefPtr<cVYROrdinanceSimple> bare = Ordinance(0x1234);
    EXPECT_STREQ(bare->GetName()->ToChar(), "0x00001234");
    EXPECT_FALSE(bare->GetGroupFlag());
    // Without its exemplar the ordinance keeps id 0 and no texts.
    cKWRefPtr<cVYROrdinanceSimple> missing = Ordinance(0x999);
    EXPECT_EQ(missing->GetID(), 0u);
    EXPECT_EQ(missing->GetName()->Strlen(), 0u);
    EXPECT_TRUE(missing->Shutdown());
    EXPECT_FALSE(missing->IsEnabled());
}

TEST_F(OrdinanceTest, SwitchingMovesTheMonthsAmountByTheFeesSizes)
{
    OrdinanceExemplar(1, -500, -200);
    Pack();
    cKWRefPtr<cVYROrdinanceSimple> ordinance = Ordinance(1);
    ordinance->SetOn(true);
    // The fee is -500, but its size is what counts: the amount rises from 0 to 500.
    EXPECT_EQ(ordinance->GetCurrentMonthlyAmount(), 500);
    ordinance->SetOn(true);
    // Switching on what is already on changes nothing, or the amount would be 1000.
    EXPECT_EQ(ordinance->GetCurrentMonthlyAmount(), 500);
    ordinance->SetOn(false);
    // The repeal takes the size of its fee off again: 500 - 200 = 300.
    EXPECT_EQ(ordinance->GetCurrentMonthlyAmount(), 300);
    EXPECT_FALSE(ordinance->GetOnFlag());
    // On but not offered is not on.
    ordinance->SetOnFlag(true);
    // GetOnFlag gives the bare flag, while IsOn also asks for the ordinance to be available.
    EXPECT_FALSE(ordinance->IsOn());
    ordinance->SetAvailable(true);
    EXPECT_TRUE(ordinance->IsOn());
    EXPECT_EQ(ordinance->GetCurrentMonthlyAmount(), 0);
    ordinance->SetCurrentMonthlyAmount(9);
    ordinance->SetAvailable(false);
    // SetAvailable leaves the month's amount at 0 in both directions; here the 9 set just before
    // is gone.
    EXPECT_EQ(ordinance->GetCurrentMonthlyAmount(), 0);
}

TEST_F(OrdinanceTest, TheYearTestNeedsTheFirstYearAndAnEnabledOrdinance)
{
    SetPropertyUint32(OrdinanceExemplar(1), kOrdinanceTestFirstYear, 2000);
    Pack();
    cKWRefPtr<cVYROrdinanceSimple> ordinance = Ordinance(1);
    // Year, enabled, expected answer. The first year itself already counts, the year before does
    // not, and a disabled ordinance fails even in 2005.
    const std::tuple<Uint32, bool, bool> cases[] = {
        {2000, true, true}, {1999, true, false}, {2005, false, false}};
    for (const auto& [year, enabled, holds] : cases)
    {
        dated.year = year;
        ordinance->SetEnabled(enabled);
        EXPECT_EQ(ordinance->CheckAvailability(), holds) << year;
    }
    // Without the subsystem that gives the date there is no year to compare, and the answer is no.
    city->subsystems[kVYRSubsystemSimulator] = nullptr;
    CacheCitySubsystems();
    // The last case left the ordinance disabled. It is enabled again so that the missing date
    // alone explains the refusal.
    ordinance->SetEnabled(true);
    EXPECT_FALSE(ordinance->CheckAvailability());
}

TEST_F(OrdinanceTest, OlderRecordsReadThePercentFactorAndTheGroupFlagOfOneOrdinance)
{
    SetPropertyFloat32(OrdinanceExemplar(cVYROrdinanceSimple::kGroupedOrdinanceID),
                       kOrdinanceTestAuxiliary, 50.0f);
    Pack();
    cKWRefPtr<cVYROrdinanceSimple> ordinance = Ordinance(cVYROrdinanceSimple::kGroupedOrdinanceID);
    ordinance->SetAvailable(true);
    ordinance->SetOn(true);
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*ordinance);
    cKWRefPtr<cVYROrdinanceSimple> loaded(new cVYROrdinanceSimple());
    // With no bytes given, the load reads back the record saved above.
    ASSERT_TRUE(file.LoadRecord(*loaded, nullptr, true));
    EXPECT_EQ(loaded->GetID(), cVYROrdinanceSimple::kGroupedOrdinanceID);
    EXPECT_TRUE(loaded->IsOn());
    EXPECT_EQ(loaded->GetCurrentMonthlyAmount(), 0);
    EXPECT_EQ(*loaded->GetAuxiliaryFactor(), 50.0f);
    EXPECT_EQ(loaded->GetResourceKey(), ordinance->GetResourceKey());

    // Version 3 kept the factor in percent; the exemplar's value wins after the load, so the
    // record's is seen through an ordinance whose exemplar lacks it.
    cKWRefPtr<cVYROrdinanceSimple> plain(new cVYROrdinanceSimple());
    // This ordinance has no exemplar, so its strings are empty and the offsets below hold. A name
    // or description would shift the fields after it.
    std::vector<Uint8> bytes = file.SaveRecord(*plain);
    // The version fills the first two bytes, low byte first, so this makes it version 3.
    bytes[0] = 3;
    // The auxiliary factor follows the version, the flag, the id, two empty strings (a 32-bit
    // length each in a save file) and the first year.
    const size_t factorAt = 2 + 1 + 4 + 2 * 4 + 4;
    const Float32 fifty = 50.0f;
    std::memcpy(bytes.data() + factorAt, &fifty, 4);
    cKWRefPtr<cVYROrdinanceSimple> percent(new cVYROrdinanceSimple());
    ASSERT_TRUE(file.LoadRecord(*percent, &bytes, true));
    // The 50 written into the record is read as 50 percent and comes out as 0.5.
    EXPECT_FLOAT_EQ(*percent->GetAuxiliaryFactor(), 0.5f);

    // Version 1 has no group flag: only one ordinance has it.
    for (const Uint32 id : {cVYROrdinanceSimple::kGroupedOrdinanceID, 0x55u})
    {
        std::vector<Uint8> old = file.SaveRecord(*plain);
        old[0] = 1;
        // The id starts at offset 3, after two bytes of version and one of flag.
        std::memcpy(old.data() + 3, &id, 4);
        // The group flag's byte goes.
        const size_t flagAt = factorAt + 4 + 3 * 8 + 4 + 4 + 3 + 8;
        // With factorAt at 19 the flag sits at offset 66. The byte has to be cut out, not zeroed,
        // because a version 1 reader does not expect it and would read what follows one byte off.
        old.erase(old.begin() + static_cast<long>(flagAt));
        cKWRefPtr<cVYROrdinanceSimple> grouped(new cVYROrdinanceSimple());
        ASSERT_TRUE(file.LoadRecord(*grouped, &old, true)) << id;
        EXPECT_EQ(grouped->GetGroupFlag(), id == cVYROrdinanceSimple::kGroupedOrdinanceID);
    }
}

TEST_F(OrdinanceTest, ANewCityMakesAnOrdinancePerExemplarAndOffersItInItsFirstYear)
{
    SetPropertyUint32(OrdinanceExemplar(7), kOrdinanceTestFirstYear, 2001);
    // The same id again, another instance with no class, and an exemplar of another type.
    OrdinanceExemplar(7, 0, 0, kVYROrdinanceSimpleCID, kOrdinanceTestGroup + 0x100);
    // The instance names the class to create. No class is registered under this one, so the
    // exemplar is passed over.
    OrdinanceExemplar(8, 0, 0, 0x12345678);
    SetPropertyUint32(OrdinanceExemplar(9), 0x10, 3);
    cVYROrdinanceSimulator& ordinances = Simulator();
    // Of the four exemplars one ordinance remains, number 7.
    EXPECT_EQ(ordinances.GetOrdinanceCount(), 1u);
    ASSERT_NE(ordinances.GetOrdinance(7), nullptr);
    EXPECT_FALSE(ordinances.IsOrdinanceAvailable(7));
    NewMonth();
    // The year is 2000 and the first year 2001, so nothing is offered. This also shows which
    // exemplar tunes number 7: the second one has no first year and would have made it available
    // at once.
    EXPECT_EQ(Posted().size(), 1u) << "only the cycle's end";
    dated.year = 2001;
    NewMonth();
    EXPECT_TRUE(ordinances.IsOrdinanceAvailable(7));
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    // The offer is posted before the end of the cycle, with value 1 for available.
    EXPECT_EQ(posted[0], std::make_tuple(kVYRMessageOrdinanceAvailable, 7u, 1u));
}

TEST_F(OrdinanceTest, FeesLandInTheNextMonthsTotals)
{
    struct sCase
    {
        const char* name;
        bool repeal;
        Sint64 pending;
        Sint64 expenses;
    };
    // Pending fees add up with their sign: -500 for enacting, and -500 - 200 = -700 when the
    // repeal follows in the same month. The next month books them as expenses of 500 and 700.
    const sCase cases[] = {{"enacted", false, -500, 500},
                           {"enacted and repealed", true, -700, 700}};
    for (const sCase& c : cases)
    {
        OrdinanceExemplar(1, -500, -200);
        cVYROrdinanceSimulator& ordinances = Simulator();
        // The ordinance becomes available with the first month, and it can be enacted only then.
        NewMonth();
        ASSERT_TRUE(ordinances.CanEnactOrdinance(1)) << c.name;
        EXPECT_TRUE(ordinances.SetOrdinanceOn(1, true));
        if (c.repeal)
            EXPECT_TRUE(ordinances.SetOrdinanceOn(1, false));
        EXPECT_EQ(ordinances.GetPendingFees(), c.pending) << c.name;
        NewMonth();
        // Its own amount: the enact fee's 500 that SetOn added, then the month's, 0.
        EXPECT_EQ(ordinances.GetMonthlyExpenses(), c.expenses) << c.name;
        // The 500 that switching on put into the amount must not show up as income, so the month
        // has to compute the amount anew.
        EXPECT_EQ(ordinances.GetMonthlyIncome(), 0) << c.name;
        // The fees are booked once; left standing, they would be charged again next month.
        EXPECT_EQ(ordinances.GetPendingFees(), 0);
        // The next case starts with a simulator of its own, so this one is shut down and released
        // first.
        simulator->Shutdown();
        simulator.Reset();
    }
}

TEST_F(OrdinanceTest, TheSimulationsStartSumsTheAmountsAsTheyStandAndKeepsTheFees)
{
    OrdinanceExemplar(1, -500, -200);
    cVYROrdinanceSimulator& ordinances = Simulator();
    NewMonth();
    ordinances.SetOrdinanceOn(1, true);
    Posted();
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageZurBegin);
    EXPECT_TRUE(static_cast<cIKWMessageTarget*>(simulator.get())->DoMessage(message));
    // The enact fee's 500 that switching on added to the month's amount, not recomputed.
    EXPECT_EQ(ordinances.GetMonthlyIncome(), 500);
    EXPECT_EQ(ordinances.GetMonthlyExpenses(), 0);
    EXPECT_EQ(ordinances.GetPendingFees(), -500);
    // The start of the simulation only sums; the end of a cycle is not posted, unlike after a new
    // month.
    EXPECT_TRUE(Posted().empty());
}

TEST_F(OrdinanceTest, EnactingTwiceAnnouncesOnceAndAWithdrawalRepealsFirst)
{
    OrdinanceExemplar(1, -500, -200);
    cVYROrdinanceSimulator& ordinances = Simulator();
    // No ordinance has the id 2, and both setters report that with false.
    EXPECT_FALSE(ordinances.SetOrdinanceOn(2, true));
    EXPECT_FALSE(ordinances.SetOrdinanceAvailable(2, true));
    ordinances.SetOrdinanceAvailable(1, true);
    // Throws away the post about the availability, so the next check sees the enactment alone.
    Posted();
    EXPECT_TRUE(ordinances.SetOrdinanceOn(1, true));
    EXPECT_TRUE(ordinances.SetOrdinanceOn(1, true));
    // The second call succeeds as well but charges nothing, or this would be -1000.
    EXPECT_EQ(ordinances.GetPendingFees(), -500);
    EXPECT_EQ(Posted(), (std::vector<std::tuple<Uint32, Uint32, Uint32>>{
                            {kVYRMessageOrdinanceUpdated, 1, 1}}));
    EXPECT_TRUE(ordinances.SetOrdinanceAvailable(1, false));
    // The order matters to listeners: they learn that the ordinance is off before they learn that
    // it is no longer offered.
    EXPECT_EQ(Posted(),
              (std::vector<std::tuple<Uint32, Uint32, Uint32>>{
                  {kVYRMessageOrdinanceUpdated, 1, 0}, {kVYRMessageOrdinanceAvailable, 1, 0}}));
    // A withdrawal costs the repeal fee just as a repeal does: -500 - 200.
    EXPECT_EQ(ordinances.GetPendingFees(), -700);
    EXPECT_FALSE(ordinances.IsOrdinanceOn(1));
}

TEST_F(OrdinanceTest, ListsAreCappedByTheCallersCapacity)
{
    for (Uint32 id : {5u, 3u, 9u, 1u, 7u})
        OrdinanceExemplar(id);
    cVYROrdinanceSimulator& ordinances = Simulator();
    NewMonth();
    Uint32 ids[5] = {};
    // On the way in count is the room in the array, on the way out the number of ids written. The
    // return value is the full number, however little room there is.
    Uint32 count = 2;
    EXPECT_EQ(ordinances.GetAvailableOrdinances(ids, &count), 5u);
    EXPECT_EQ(count, 2u);
    // Ids come in ascending order, not in the order the exemplars were made: 1 and 3 come first
    // out of 5, 3, 9, 1, 7.
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 3u);
    ordinances.SetOrdinanceOn(9, true);
    count = 5;
    EXPECT_EQ(ordinances.GetOnOrdinances(ids, &count), 1u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ids[0], 9u);
    // With no room nothing is written, but the return value still tells a caller how large an
    // array it needs.
    count = 0;
    EXPECT_EQ(ordinances.GetAllOrdinances(ids, &count), 5u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ordinances.GetAvailableOrdinanceCount(), 5u);
    EXPECT_EQ(ordinances.GetOnOrdinanceCount(), 1u);
}

TEST_F(OrdinanceTest, EffectQueriesCountOnlyEnactedOrdinances)
{
    SetPropertyFloat32(OrdinanceExemplar(1), kOrdinanceTestEffect, 0.9f);
    SetPropertyFloat32(OrdinanceExemplar(2), kOrdinanceTestEffect, 0.8f);
    // Never enacted below; if it counted, the product would be 0.36 instead of 0.72.
    SetPropertyFloat32(OrdinanceExemplar(3), kOrdinanceTestEffect, 0.5f);
    SetPropertyUint32Array(OrdinanceExemplar(4), kOrdinanceTestEffect + 1, {10, 20, 30});
    SetPropertySint32(OrdinanceExemplar(5), kOrdinanceTestEffect + 1, -4);
    SetPropertyFloat32Array(OrdinanceExemplar(6), kOrdinanceTestEffect + 2, {2.0f, 3.0f});
    cVYROrdinanceSimulator& ordinances = Simulator();
    // With no ordinance enacted the product is the neutral 1.
    EXPECT_EQ(ordinances.MultiplyOrdinanceProperty(kOrdinanceTestEffect, 0), 1.0f);
    NewMonth();
    for (Uint32 id : {1u, 2u, 4u, 5u, 6u})
        ordinances.SetOrdinanceOn(id, true);
    EXPECT_FLOAT_EQ(ordinances.MultiplyOrdinanceProperty(kOrdinanceTestEffect, 0), 0.72f);
    EXPECT_FLOAT_EQ(ordinances.GetEffectProduct(kOrdinanceTestEffect, 0), 0.72f);
    // The index picks 20 from the array of ordinance 4, while the single value -4 of ordinance 5
    // counts whatever the index is. Together they make 16.
    EXPECT_EQ(ordinances.SumOrdinanceProperty(kOrdinanceTestEffect + 1, 1), 20 - 4);
    // Index 3 lies past the array's three values, so ordinance 4 adds nothing and the -4 remains.
    EXPECT_EQ(ordinances.SumOrdinanceProperty(kOrdinanceTestEffect + 1, 3), -4);
    EXPECT_EQ(ordinances.SumOrdinanceProperty(kOrdinanceTestEffect, 0), 0) << "floats add 0";
    EXPECT_FLOAT_EQ(ordinances.MultiplyOrdinanceProperty(kOrdinanceTestEffect + 2, 1), 3.0f);
    // An index past the end of a float array leaves the product at 1.
    EXPECT_FLOAT_EQ(ordinances.MultiplyOrdinanceProperty(kOrdinanceTestEffect + 2, 2), 1.0f);
    // Integer properties do not multiply, just as floats do not add to a sum.
    EXPECT_FLOAT_EQ(ordinances.MultiplyOrdinanceProperty(kOrdinanceTestEffect + 1, 0), 1.0f);
}

TEST_F(OrdinanceTest, NamesAreFoundWithoutLetterCase)
{
    SetPropertyString(OrdinanceExemplar(4), kOrdinanceTestName, cPXString("Pro Reading"));
    cVYROrdinanceSimulator& ordinances = Simulator();
    EXPECT_EQ(ordinances.GetOrdinanceIDByName(cPXString("PRO READING")), 4u);
    EXPECT_EQ(ordinances.FindOrdinanceByName(cPXString("pro reading")), ordinances.GetOrdinance(4));
    // The whole name has to match. The answer for an unknown name is id 0.
    EXPECT_EQ(ordinances.GetOrdinanceIDByName(cPXString("Pro Readin")), 0u);
}

TEST_F(OrdinanceTest, AddingAnOrdinanceAnnouncesItsStateAgain)
{
    OrdinanceExemplar(1, -500, -200);
    OrdinanceExemplar(2);
    cVYROrdinanceSimulator& ordinances = Simulator();
    // The simulator has already made its own ordinance 1 from the same exemplar. The one added
    // here takes its place under that id.
    cKWRefPtr<cVYROrdinanceSimple> added = Ordinance(1);
    added->SetAvailable(true);
    added->SetOn(true);
    EXPECT_TRUE(ordinances.AddOrdinance(added));
    EXPECT_EQ(ordinances.GetOrdinance(1), added.get());
    EXPECT_EQ(Posted(),
              (std::vector<std::tuple<Uint32, Uint32, Uint32>>{
                  {kVYRMessageOrdinanceAvailable, 1, 1}, {kVYRMessageOrdinanceUpdated, 1, 1}}));
    // The ordinance was switched on before the simulator knew it, yet adding it charges the enact
    // fee.
    EXPECT_EQ(ordinances.GetPendingFees(), -500);
    EXPECT_TRUE(ordinances.RemoveOrdinance(added));
    EXPECT_EQ(ordinances.GetOrdinance(1), nullptr);
    // Removing an enacted ordinance repeals it, which adds the repeal fee of -200.
    EXPECT_EQ(ordinances.GetPendingFees(), -700);
    EXPECT_FALSE(ordinances.RemoveOrdinance(added));
    EXPECT_FALSE(ordinances.AddOrdinance(nullptr));
}

TEST_F(OrdinanceTest, ALoadedCityKeepsItsOrdinancesTunedByTheirCurrentExemplars)
{
    OrdinanceExemplar(1, -500, -200);
    cVYROrdinanceSimulator& ordinances = Simulator();
    NewMonth();
    ordinances.SetOrdinanceOn(1, true);
    cScratchSaveFile file;
    cKWRefPtr<cVYROrdinanceSimulator> loaded = file.RoundTrip(ordinances);
    ASSERT_TRUE(loaded);
    // The mark stays until Init has run. It is what keeps Init from making an ordinance for each
    // exemplar, as it does in a new city.
    EXPECT_TRUE(loaded->IsLoaded());
    EXPECT_EQ(loaded->GetPendingFees(), -500);
    ASSERT_NE(loaded->GetOrdinance(1), nullptr);
    EXPECT_TRUE(loaded->IsOrdinanceOn(1));
    // A new exemplar since the save makes no ordinance; the saved one follows its exemplar.
    cKWRefPtr<cIKWExemplar> tuning;
    ASSERT_TRUE(
        manager->GetResource({kKWExemplarType, kOrdinanceTestGroup + 1, kVYROrdinanceSimpleCID},
                             kKWExemplarIID, tuning.AsPPVoid(), 0, 0));
    SetPropertySint64(tuning->GetPropertySet(), kOrdinanceTestEnactFee, -900);
    OrdinanceExemplar(2);
    Pack();
    cKWRefPtr<cVYROrdinanceSimulator> again = file.RoundTrip(ordinances);
    ASSERT_TRUE(again);
    again->Init();
    EXPECT_EQ(again->GetOrdinanceCount(), 1u);
    EXPECT_EQ(again->GetOrdinance(1)->GetEnactFee(), -900);
    EXPECT_TRUE(again->IsOrdinanceOn(1));
    EXPECT_FALSE(again->IsLoaded());
    again->Shutdown();
    std::vector<Uint8> bytes = file.SaveRecord(ordinances);
    // The first byte is the low byte of the version; version 3 is refused.
    bytes[0] = 3;
    cKWRefPtr<cVYROrdinanceSimulator> refused(new cVYROrdinanceSimulator());
    EXPECT_FALSE(file.LoadRecord(*refused, &bytes));
    // An ordinance count beyond the record.
    bytes[0] = 4;
    const Uint32 huge = 0x7fffffff;
    // The count lies behind the two version bytes and 16 bytes more. The load must fail on it
    // without leaving any ordinance behind.
    std::memcpy(bytes.data() + 2 + 16, &huge, 4);
    EXPECT_FALSE(file.LoadRecord(*refused, &bytes));
    EXPECT_EQ(refused->GetOrdinanceCount(), 0u);
}

} // namespace
