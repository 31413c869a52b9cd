/*
 * Exercises one neighbour deal at a time, first by calling the deal directly, then through the
 * simulator's monthly evaluation. The fixture's Live puts a deal into the running simulator, a
 * test bends funds, connections, flags or dates, and NextMonth lets the evaluation react. A deal
 * moves from proposed to active. A problem then takes it through grace and probation, back to good
 * standing or out of the list. Outcomes are read from the flag word, the simulator's deal list and
 * the message codes the recorder heard. Prices, funds and limits come from the shared city records
 * and the money and dump objects, so tests set these before the evaluation that should see them.
 */
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/NeighborsFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Starts with ample funds and dump size, so a deal meets a funds or capacity problem only where a
// test brings one about.
class NeighborDeals : public cNeighborsTest
{
protected:
    void SetUp() override
    {
        cNeighborsTest::SetUp();
        money.funds = 1000000;
        dump.total = 1000;
    }
    // A live deal of the type with the east city over a power line, pipe or road to it. A
    // quantity is sent at once, so the simulator evaluates its deals then.
    cKWRefPtr<cIVYRNeighborDeal> Live(Uint32 type, Sint32 quantity = 0)
    {
        // Live may be called several times in one test: the simulator is started once, and the
        // connections are laid once, too.
        if (!simulator->IsInitialised())
            Started();
        // The road is laid last and marks that the whole set is there. A power line that a test
        // has removed is therefore not laid again by a later Live.
        if (!simulator->HasConnection(kVYRConnectionRoad, 64, 30))
        {
            PowerLineEast();
            simulator->AddConnection(kVYRConnectionPipe, 64, 20, false);
            Stored(east, kVYRConnectionPipe, -1, 20);
            simulator->AddConnection(kVYRConnectionRoad, 64, 30, false);
        }
        cKWRefPtr<cIVYRNeighborDeal> deal = Deal(type, east);
        EXPECT_TRUE(simulator->AddDeal(deal));
        // Comes after AddDeal, so the deal is already in the simulator's list when the quantity
        // message sets off an evaluation. With a quantity of 0 nothing is sent, and the deal is
        // still proposed when the test gets it.
        if (quantity != 0)
            deal->SetQuantity(quantity);
        return deal;
    }
    // Takes the date getter as a member pointer and returns a plain day number, so one helper
    // serves start, end, update and notice dates.
    static Uint32 Day(const cIVYRNeighborDeal& deal, void (cIVYRNeighborDeal::*get)(cIPXDate&)
                                                         const)
    {
        cPXDateValue date;
        (deal.*get)(date);
        return date.GetDayNumber();
    }
    // Compares by pointer: a test's own reference keeps a dropped deal alive, so only membership
    // in the simulator's list tells whether it still counts.
    bool IsLive(cIVYRNeighborDeal* deal)
    {
        cVYRNeighborDealList deals;
        simulator->GetDeals(deals);
        return std::find(deals.begin(), deals.end(), deal) != deals.end();
    }
    std::vector<Uint32> HeardCodes()
    {
        // Forgets what was already heard before draining, so the result holds only messages that
        // were still queued. A code delivered at once, such as that of a quantity change, must be
        // read from the recorder directly.
        recorder.heard.clear();
        Drain();
        const std::vector<Uint32> codes = recorder.Codes();
        recorder.heard.clear();
        return codes;
    }
};

TEST_F(NeighborDeals, GraceKeepsTheProblemsOutOfTheFlagWord)
{
    Started();
    cKWRefPtr<cVYRNeighborDeal> deal(new cVYRNeighborDeal());
    EXPECT_EQ(deal->GetFlags(), kVYRDealDetached | kVYRDealProposed) << "born detached, proposed";
    EXPECT_TRUE(deal->SetFlags(kVYRDealGrace, true));
    // Under grace the call drops the problem bits but still applies the others it was given, so
    // the active bit arrives.
    EXPECT_TRUE(deal->SetFlags(kVYRDealProblems | kVYRDealActive, true));
    EXPECT_EQ(deal->GetFlags() & (kVYRDealProblems | kVYRDealActive), kVYRDealActive);
    deal->SetFlags(kVYRDealGrace, false);
    // With grace cleared, the same kind of bit now stays in the word.
    deal->SetFlags(kVYRDealNoFunds, true);
    EXPECT_TRUE(deal->HasAllFlags(kVYRDealNoFunds | kVYRDealActive));
    EXPECT_FALSE(deal->HasAllFlags(kVYRDealNoFunds | kVYRDealCancelled));
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealNoFunds | kVYRDealCancelled));
    EXPECT_TRUE(HeardCodes().empty()) << "a detached deal says nothing";

    deal->SetFlags(kVYRDealDetached, false);
    deal->SetFlags(kVYRDealRenewalDue, true);
    deal->SetFlags(kVYRDealRenewalDue, true);
    // Three calls give two messages: clearing the detached bit and first setting the renewal bit
    // change the word, while setting it a second time does not.
    EXPECT_EQ(HeardCodes(), (std::vector<Uint32>{0, 0})) << "each change of the word once";
}

TEST_F(NeighborDeals, ActivationNeedsAProposalWithoutProblems)
{
    Started();
    cKWRefPtr<cVYRNeighborDeal> deal(new cVYRNeighborDeal());
    deal->SetFlags(kVYRDealNoConnection, true);
    EXPECT_FALSE(deal->Activate());
    deal->SetFlags(kVYRDealNoConnection, false);
    // Unlike a problem, the cancelled bit does not block activation. Activate removes it together
    // with the proposed bit, leaving only active.
    deal->SetFlags(kVYRDealCancelled, true);
    EXPECT_TRUE(deal->Activate());
    EXPECT_EQ(deal->GetFlags() & ~kVYRDealDetached, kVYRDealActive);
    EXPECT_FALSE(deal->Activate()) << "no longer proposed";
    deal->SetQuantity(40);
    // Cancel trades active for cancelled and also sets the quantity to 0.
    deal->Cancel();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealCancelled));
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealActive));
    EXPECT_EQ(deal->GetQuantity(), 0);
}

TEST_F(NeighborDeals, QuantityAndAmountHoldStillUnderWarningAndWithoutTheSimulator)
{
    // A buying deal is priced from the seller's record, hence east here; a selling deal is priced
    // from this city's own.
    east->SetDealTotal4(1, 3.0);
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealBuyPower);
    EXPECT_EQ(deal->GetMonthlyAmount(), 1) << "a price of 0 becomes 1";
    HeardCodes();
    deal->SetQuantity(10);
    // Read without a drain, which is what proves that the message did not wait in the queue.
    EXPECT_EQ(recorder.Codes(), (std::vector<Uint32>{0})) << "sent at once";
    EXPECT_EQ(deal->GetMonthlyAmount(), 60) << "2 x 3 x 10";
    for (Uint32 warning : {kVYRDealGrace, kVYRDealProbation})
    {
        deal->SetFlags(warning, true);
        // Both the new quantity and the new price are ignored during a warning. Had they been
        // taken, the amount would be 2 x 5 x 20 = 200 instead of 60.
        deal->SetQuantity(20);
        east->SetDealTotal4(1, 5.0);
        deal->RecomputeMonthlyAmount();
        EXPECT_EQ(deal->GetQuantity(), 10);
        EXPECT_EQ(deal->GetMonthlyAmount(), 60);
        deal->SetFlags(warning, false);
        // Restores the price, so the second warning starts from the same 60.
        east->SetDealTotal4(1, 3.0);
    }
    // The deal finds the simulator through the cached subsystems, so the cache must be refreshed
    // after each change to the slot.
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = nullptr;
    CacheCitySubsystems();
    deal->SetQuantity(30);
    EXPECT_EQ(deal->GetQuantity(), 10) << "no neighbours simulator";
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = simulator;
    CacheCitySubsystems();
}

TEST_F(NeighborDeals, ValidationChecksFundsOnlyForTheBuyingTypes)
{
    east->SetDealTotal4(1, 1.0);
    cKWRefPtr<cIVYRNeighborDeal> buying = Live(kNeighborDealBuyPower, 50);
    cKWRefPtr<cIVYRNeighborDeal> selling = Live(kNeighborDealSellPower, 50);
    // The amount is 2 x 1 x 50 = 100, so 99 falls just short. Validate looks at the city record,
    // not at money.funds, which still holds a million.
    own->SetFunds(99.0);
    buying->Validate();
    EXPECT_TRUE(buying->HasAnyFlag(kVYRDealNoFunds)) << "100 a month";
    own->SetFunds(0.0);
    east->SetFunds(0.0);
    selling->Validate();
    EXPECT_FALSE(selling->HasAnyFlag(kVYRDealProblems)) << "the partner pays; not checked here";

    simulator->RemoveConnectionsOfKind(kVYRConnectionPowerLine);
    selling->Validate();
    EXPECT_TRUE(selling->HasAnyFlag(kVYRDealNoConnection));
    cKWRefPtr<cIVYRNeighborDeal> nowhere(new cVYRNeighborDeal());
    nowhere->SetDealType(kNeighborDealSellWater);
    // No city stands on this tile, and Validate reports that as a missing connection.
    nowhere->SetPartnerTile(7, 7);
    nowhere->Validate();
    EXPECT_TRUE(nowhere->HasAnyFlag(kVYRDealNoConnection)) << "no partner city";
}

TEST_F(NeighborDeals, TheMirrorIsTheDealSeenFromTheOtherCity)
{
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealExportGarbage, 12);
    deal->SetValueA(1);
    deal->SetValueB(2);
    deal->SetValueC(3);
    deal->SetValueD(4);
    deal->SetDelivered(5);
    deal->SetNoticeDate(cPXDateValue(77));
    cKWRefPtr<cIVYRNeighborDeal> mirror;
    ASSERT_TRUE(deal->CreateMirror(mirror.AsOutParam(), true));
    EXPECT_EQ(mirror->GetDealType(), kNeighborDealExportGarbage) << "seen from the current city";
    EXPECT_TRUE(mirror->HasAnyFlag(kVYRDealDetached));
    EXPECT_EQ(mirror->GetQuantity(), 12);
    EXPECT_EQ(mirror->GetDelivered(), 5);
    // A and C are copied, 1 + 3 = 4. Had B and D come along, the next sum would be 2 + 4 = 6.
    EXPECT_EQ(mirror->GetValueA() + mirror->GetValueC(), 4);
    EXPECT_EQ(mirror->GetValueB() + mirror->GetValueD(), 0) << "B and D stay behind";
    EXPECT_EQ(Day(*mirror, &cIVYRNeighborDeal::GetNoticeDate), 77u);

    // The current city decides the side the mirror is seen from. With east current, export becomes
    // import, and the own and partner tiles change places.
    app.regionalCity = static_cast<cIVYRRegionalCity*>(east.get());
    ASSERT_TRUE(deal->CreateMirror(mirror.AsOutParam(), false));
    EXPECT_EQ(mirror->GetDealType(), kNeighborDealImportGarbage);
    EXPECT_FALSE(mirror->HasAnyFlag(kVYRDealDetached));
    Sint32 x = 0;
    Sint32 z = 0;
    mirror->GetOwnTile(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 1));
    mirror->GetPartnerTile(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(1, 1));
    app.regionalCity = static_cast<cIVYRRegionalCity*>(own.get());

    // A missing partner still yields a mirror, but a cancelled one; the deal it was made from
    // keeps its flags.
    deal->SetPartnerTile(9, 9);
    ASSERT_TRUE(deal->CreateMirror(mirror.AsOutParam(), true));
    EXPECT_TRUE(mirror->HasAnyFlag(kVYRDealCancelled)) << "the partner's tile holds no city";
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealCancelled));
}

TEST_F(NeighborDeals, RecordKeepsEveryFieldButBAndD)
{
    cKWRefPtr<cIVYRNeighborDeal> made = Live(kNeighborDealSellWater, 33);
    auto& deal = static_cast<cVYRNeighborDeal&>(*made);
    deal.SetValueA(-4);
    deal.SetValueB(8);
    deal.SetValueC(16);
    deal.SetValueD(32);
    deal.SetDelivered(9);
    deal.SetStartDate(cPXDateValue(100));
    deal.SetEndDate(cPXDateValue(465));
    deal.SetLastUpdateDate(cPXDateValue(200));
    deal.SetNoticeDate(cPXDateValue(300));
    SetPropertyUint32(deal.GetPropertyHolder(), 0x99, 3);
    cScratchSaveFile file;
    cKWRefPtr<cVYRNeighborDeal> back = file.RoundTrip(deal);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDealType(), kNeighborDealSellWater);
    EXPECT_EQ(back->GetQuantity(), 33);
    EXPECT_EQ(back->GetMonthlyAmount(), deal.GetMonthlyAmount());
    EXPECT_EQ(back->GetFlags(), deal.GetFlags());
    EXPECT_EQ(back->GetValueA(), -4);
    EXPECT_EQ(back->GetValueC(), 16);
    EXPECT_EQ(back->GetValueB() + back->GetValueD(), 0);
    EXPECT_EQ(back->GetDelivered(), 9);
    EXPECT_EQ(Day(*back, &cIVYRNeighborDeal::GetStartDate), 100u);
    EXPECT_EQ(Day(*back, &cIVYRNeighborDeal::GetEndDate), 465u);
    EXPECT_EQ(Day(*back, &cIVYRNeighborDeal::GetLastUpdateDate), 200u);
    EXPECT_EQ(Day(*back, &cIVYRNeighborDeal::GetNoticeDate), 300u);
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(back->GetPropertyHolder(), 0x99, value) && value == 3);
    // The raw bytes are needed as well, so that single fields of the record can be altered below.
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    ASSERT_TRUE(deal.Write(*out));
    const std::vector<Uint8> bytes = out->bytes;

    // The record is passed by value, so each read starts at the beginning of its own copy.
    const auto read = [](std::vector<Uint8> record, cVYRNeighborDeal& into)
    {
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(std::move(record), true));
        return into.Read(*in);
    };
    // A version 4 record: no notice date after the property set.
    std::vector<Uint8> older(bytes.begin(), bytes.end() - 4);
    // The first byte holds the version. It has to match the shortened record, from which the four
    // bytes of the notice date were cut off the end.
    older[0] = 4;
    cKWRefPtr<cVYRNeighborDeal> four(new cVYRNeighborDeal());
    // Remembers the new deal's own notice date, since reading an older record must leave that date
    // untouched.
    const Uint32 noticeBefore = Day(*four, &cIVYRNeighborDeal::GetNoticeDate);
    ASSERT_TRUE(read(older, *four));
    EXPECT_EQ(Day(*four, &cIVYRNeighborDeal::GetNoticeDate), noticeBefore);
    EXPECT_EQ(four->GetQuantity(), 33);

    // Offset 0 changes the version, offsets 2 and 5 change bytes of the deal type. Read must
    // refuse each by returning false.
    const struct
    {
        const char* what;
        size_t at;
        Uint8 value;
    } refused[] = {{"version 6", 0, 6}, {"a type that is no deal type", 2, 0xe6},
                   {"a type of another family", 5, 0x12}};
    for (const auto& r : refused)
    {
        std::vector<Uint8> damaged = bytes;
        damaged[r.at] = r.value;
        cKWRefPtr<cVYRNeighborDeal> into(new cVYRNeighborDeal());
        EXPECT_FALSE(read(damaged, *into)) << r.what;
    }
    std::vector<Uint8> cut(bytes.begin(), bytes.begin() + 40);
    cKWRefPtr<cVYRNeighborDeal> into(new cVYRNeighborDeal());
    EXPECT_FALSE(read(cut, *into)) << "cut short";
}

TEST_F(NeighborDeals, AProposalBecomesActiveAtTheNextEvaluation)
{
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealBuyPower);
    ASSERT_TRUE(deal->HasAnyFlag(kVYRDealProposed));
    NextMonth();
    EXPECT_TRUE(deal->HasAllFlags(kVYRDealActive));
    // A month here is 30 days: the first evaluation falls on day 1030, the next on 1060, then
    // 1090.
    EXPECT_EQ(Day(*deal, &cIVYRNeighborDeal::GetLastUpdateDate), 1030u);
    const std::vector<Uint32> codes = HeardCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), kVYRDealChanged) << "added: no longer detached";
    EXPECT_NE(std::find(codes.begin(), codes.end(), kVYRDealActivated), codes.end());
}

TEST_F(NeighborDeals, WarningsRunThroughGraceAndProbationBackToGoodStanding)
{
    money.funds = 1000;
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealSellPower);
    NextMonth();
    ASSERT_TRUE(deal->HasAllFlags(kVYRDealActive));
    simulator->RemoveConnectionsOfKind(kVYRConnectionPowerLine);
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealGrace));
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealProblems)) << "the problem gives way to the grace";
    EXPECT_EQ(Day(*deal, &cIVYRNeighborDeal::GetNoticeDate), 1060u);
    // The connection must be back before probation is evaluated, because a problem found then ends
    // the deal instead of letting it recover.
    PowerLineEast();
    // Grace and probation of 0 days: one evaluation each.
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealProbation));
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealGrace));
    NextMonth();
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealProbation | kVYRDealGrace | kVYRDealProblems));
    EXPECT_TRUE(IsLive(deal));
}

TEST_F(NeighborDeals, GraceLastsItsDaysAndAProblemOnProbationEndsTheDeal)
{
    // First the days of grace, then those of probation. Grace begins on day 1060, so 45.9
    // truncated to 45 ends it on day 1105, not 1106.
    SetPropertyFloat32(Tuning(), 0x6b588fad, 45.9f);
    SetPropertyFloat32(Tuning(), 0x8b58c59e, 30.0f);
    money.funds = 1000;
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealSellPower);
    NextMonth();
    simulator->RemoveConnectionsOfKind(kVYRConnectionPowerLine);
    NextMonth();
    ASSERT_TRUE(deal->HasAnyFlag(kVYRDealGrace));
    NextMonth(44);
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealGrace)) << "44 of 45 days";
    NextMonth(1);
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealProbation)) << "the days are truncated";
    HeardCodes();
    // The line is still missing, so the deal ends one day into its 30 days of probation: a problem
    // does not wait for them to run out.
    NextMonth(1);
    EXPECT_FALSE(IsLive(deal)) << "a problem on probation ends it";
    EXPECT_EQ(deal->GetQuantity(), 0);
    const std::vector<Uint32> codes = HeardCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), kVYRDealEndedNoConnection), codes.end());
    cVYRNeighborDealList held;
    east->GetSetAsideDeals(held);
    EXPECT_TRUE(held.empty()) << "the records lose it too";
}

TEST_F(NeighborDeals, EndingsCarryTheirCodes)
{
    const struct
    {
        const char* what;
        Uint32 problem;
        Uint32 code;
    } cases[] = {{"cancelled", kVYRDealCancelled, kVYRDealDropped},
                 {"no funds on probation", kVYRDealNoFunds, kVYRDealEndedNoFunds},
                 {"over capacity on probation", kVYRDealOverCapacity, kVYRDealEndedOverCapacity}};
    money.funds = 1000;
    for (const auto& c : cases)
    {
        cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealSellPower);
        NextMonth();
        // A cancelled deal is dropped from any standing, while the other two problems end a deal
        // only on probation. Probation, unlike grace, lets problem bits into the word, so the
        // order of these two calls works.
        if (c.problem != kVYRDealCancelled)
            deal->SetFlags(kVYRDealProbation, true);
        deal->SetFlags(c.problem, true);
        HeardCodes();
        NextMonth();
        EXPECT_FALSE(IsLive(deal)) << c.what;
        const std::vector<Uint32> codes = HeardCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << c.what;
        // The dropped deal's quantity change is sent while the evaluation runs.
        EXPECT_EQ(std::find(codes.begin(), codes.end(), kVYRDealEvaluateAgain) != codes.end(),
                  c.problem == kVYRDealCancelled)
            << c.what;
    }
    // A deal neither proposed nor active is cancelled, then dropped.
    cKWRefPtr<cIVYRNeighborDeal> idle = Live(kNeighborDealSellPower);
    // Leaves the deal with neither bit. It takes two evaluations to go: the first only marks it
    // cancelled, the second removes it.
    idle->SetFlags(kVYRDealProposed, false);
    NextMonth();
    EXPECT_TRUE(idle->HasAnyFlag(kVYRDealCancelled));
    NextMonth();
    EXPECT_FALSE(IsLive(idle));
}

TEST_F(NeighborDeals, ATermRenewsWhenThePayerCanPay)
{
    money.funds = 1000;
    east->SetDealTotal4(2, 1.0);
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealBuyWater, 10);
    NextMonth();
    deal->SetStartDate(cPXDateValue(900));
    // The term runs 160 days, from 900 to 1060. Day 1060 makes the renewal due, and day 1090
    // starts the new term, which ends on 1090 + 160 = 1250.
    deal->SetEndDate(cPXDateValue(1060));
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealRenewalDue));
    NextMonth();
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealRenewalDue));
    EXPECT_EQ(Day(*deal, &cIVYRNeighborDeal::GetStartDate), 1090u);
    EXPECT_EQ(Day(*deal, &cIVYRNeighborDeal::GetEndDate), 1250u) << "a term of the same length";
    const std::vector<Uint32> codes = HeardCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), kVYRDealRenewed), codes.end());

    // The renewal's new price is more than the payer has: a warning follows.
    deal->SetEndDate(cPXDateValue(1100));
    NextMonth();
    ASSERT_TRUE(deal->HasAnyFlag(kVYRDealRenewalDue));
    money.funds = 1000;
    // The new amount is 2 x 100 x 10 = 2000 against funds of 1000. The deal takes the new amount
    // but keeps its old end date, and grace starts only at the evaluation after that.
    east->SetDealTotal4(2, 100.0);
    NextMonth();
    EXPECT_EQ(deal->GetMonthlyAmount(), 2000);
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealNoFunds));
    EXPECT_EQ(Day(*deal, &cIVYRNeighborDeal::GetEndDate), 1100u);
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealGrace));
}

TEST_F(NeighborDeals, ASellingDealRenewsOnlyWhenThePartnerCanPay)
{
    money.funds = 0;
    own->SetDealTotal4(1, 1.0);
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealSellPower, 10);
    NextMonth();
    ASSERT_TRUE(deal->HasAllFlags(kVYRDealActive)) << "this city's funds do not matter";
    // Already past, so the next evaluation makes the renewal due, and the one after it tries to
    // renew.
    deal->SetEndDate(cPXDateValue(1000));
    NextMonth();
    // Comparisons with NaN are false, so a bare test for funds below the amount of 20 would let
    // this partner through.
    east->SetFunds(std::numeric_limits<Float64>::quiet_NaN());
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealNoFunds)) << "funds that are no number count nothing";
}

TEST_F(NeighborDeals, GarbageTakenBeyondTheLimitIsOverCapacity)
{
    SetPropertyFloat32(Tuning(), 0xea46934f, 1.0f);
    cKWRefPtr<cIVYRNeighborDeal> first = Live(kNeighborDealImportGarbage, 30);
    cKWRefPtr<cIVYRNeighborDeal> second = Live(kNeighborDealImportGarbage, 30);
    NextMonth();
    ASSERT_TRUE(first->HasAllFlags(kVYRDealActive));
    // Taken 60 against a limit of 0 + 0 + 12 x (1 - 1 / 12.000107).
    dump.total = 12;
    // The limit comes to about 11. Both deals together take 60, and one alone still takes 30, so
    // neither fits and both get a warning.
    NextMonth();
    EXPECT_TRUE(first->HasAnyFlag(kVYRDealGrace));
    EXPECT_TRUE(second->HasAnyFlag(kVYRDealGrace)) << "30 still above the limit after the first";
    dump.total = 100;
    // Added while the first two are in grace; the three together take no more than 90.
    cKWRefPtr<cIVYRNeighborDeal> third = Live(kNeighborDealImportGarbage, 30);
    NextMonth();
    EXPECT_FALSE(third->HasAnyFlag(kVYRDealOverCapacity | kVYRDealGrace)) << "within the limit";
}

TEST_F(NeighborDeals, DetachedDealsInTheListArePassedBy)
{
    money.funds = 1000;
    cKWRefPtr<cIVYRNeighborDeal> deal = Live(kNeighborDealSellPower);
    // The deal stays in the simulator's list, but the evaluation skips it, so it remains proposed.
    deal->SetFlags(kVYRDealDetached, true);
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealProposed));
    // Suspended before the detached bit is cleared, so that suspension alone now keeps the deal
    // from becoming active.
    simulator->SetDealsSuspended(true);
    deal->SetFlags(kVYRDealDetached, false);
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealProposed)) << "suspended";
    // The evaluation copies money.funds into the city's record even while deals are suspended.
    EXPECT_EQ(own->GetFunds(), 1000.0) << "the records are still refreshed";
    simulator->SetDealsSuspended(false);
    NextMonth();
    EXPECT_TRUE(deal->HasAllFlags(kVYRDealActive));
}

} // namespace
