/*
 * Exercises the neighbours simulator from Init to Shutdown, largely by delivering game messages
 * and reading back its lists, its dirty marks and the regional records of the cities. The usual
 * course is to call Started, add connections and deals, deliver a message and check what changed.
 * Started(false) leaves the connections not ready, and until the ready message arrives deals are
 * neither evaluated nor proposed. A test that calls Init on a second simulator first puts it in
 * the city's subsystem table and refreshes the cache, then puts the fixture's simulator back in
 * the same way at its end.
 */
#include "framework/cKWReadStreamBase.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/neighbours/VYRNeighborCells.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/NeighborsFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{

class NeighborsSimulator : public cNeighborsTest
{
protected:
    // The driver's table is keyed by the message target pointer. The cast picks that base of the
    // simulator, because a pointer to another of its bases could have a different value and find
    // no entry.
    cIKWMessageTarget* Target() { return static_cast<cIKWMessageTarget*>(simulator.get()); }
};

TEST_F(NeighborsSimulator, SubscribesOnceAtInitAndLetsGoAtShutdown)
{
    EXPECT_TRUE(simulator->Init());
    // A second Init must succeed and add nothing: the count below stays at three and does not
    // become six.
    EXPECT_TRUE(simulator->Init());
    const auto& subscriptions = driver.subscriptions[Target()];
    // An assert and not an expect, because the loop below indexes three entries and must not run
    // on a shorter list.
    ASSERT_EQ(subscriptions.size(), 3u);
    const Uint32 kinds[] = {kVYRZurNewMonth, kVYRZurNewDay, kVYRZurIdle};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(subscriptions[i].kind, kinds[i]);
        EXPECT_EQ(subscriptions[i].name, "cVYRNeighborsSimulator");
        EXPECT_EQ(subscriptions[i].modeMask, kVYRZurModeEstablished);
    }
    SendGameMessage(kVYRMessageConnectionsReady);
    Drain();
    EXPECT_TRUE(simulator->AreConnectionsReady()) << "registered for its messages";
    cKWRefPtr<cIVYRNeighborsSimulator> asked;
    EXPECT_TRUE(simulator->QueryInterface(kVYRNeighborsSimulatorIID, asked.AsPPVoid()));
    EXPECT_EQ(simulator->GetClassID(), 0xc990c0a4u);
    simulator->Shutdown();
    // Either outcome counts as letting go: the entry is gone from the table, or it is there with
    // an empty list. The count is asked first, since indexing would create the entry.
    EXPECT_TRUE(driver.subscriptions.count(Target()) == 0 || driver.subscriptions[Target()].empty());
}

// A changed or re-evaluated deal alters only amounts, so it marks the totals. An activated,
// dropped or renewed deal marks the list. Exactly one of the two marks is set for a code while the
// connections are not ready.
TEST_F(NeighborsSimulator, DealChangesMarkTheTotalsOrTheListAndEvaluate)
{
    const struct
    {
        Uint32 code;
        bool totals;
    } cases[] = {{kVYRDealChanged, true},    {kVYRDealEvaluateAgain, true},
                 {kVYRDealActivated, false}, {kVYRDealDropped, false},
                 {kVYRDealRenewed, false}};
    Started(false);
    for (const auto& c : cases)
    {
        // Idle clears both marks, so what is seen after the next message comes from this code
        // alone and not from the case before it.
        Deliver(kVYRMessageZurIdle);
        ASSERT_FALSE(simulator->AreTotalsDirty() || simulator->AreDealsDirty());
        Deliver(kVYRMessageNeighborDealChanged, c.code);
        EXPECT_EQ(simulator->AreTotalsDirty(), c.totals) << c.code;
        EXPECT_EQ(simulator->AreDealsDirty(), !c.totals) << c.code;
    }
    // From here on the same messages lead to an evaluation at once, which also leaves both marks
    // clear.
    Deliver(kVYRMessageConnectionsReady);
    money.funds = 777;
    for (const auto& c : cases)
    {
        // The evaluation copies the city's funds into its own record. Setting the record to 0 each
        // time shows that the 777 was written for this code and is not left from the previous one.
        own->SetFunds(0);
        Deliver(kVYRMessageNeighborDealChanged, c.code);
        EXPECT_EQ(own->GetFunds(), 777.0) << "evaluated for " << c.code;
        EXPECT_FALSE(simulator->AreTotalsDirty() || simulator->AreDealsDirty()) << c.code;
    }
}

TEST_F(NeighborsSimulator, NothingIsEvaluatedOrProposedBeforeTheConnectionsAreReady)
{
    SetPropertyFloat32(Tuning(), 0xea46932c, 10.0f);
    Started(false);
    PowerLineEast();
    money.funds = 1000000;
    east->SetDealTotal0(1, 500.0);
    cVYRNeighborDealList proposed;
    simulator->ProposeDeals(proposed, false);
    EXPECT_TRUE(proposed.empty());
    cKWRefPtr<cIVYRNeighborDeal> deal = Deal(kNeighborDealBuyPower, east);
    // The deal is accepted before the connections are ready; only its evaluation waits. It
    // therefore keeps its proposed flag through the month that follows.
    ASSERT_TRUE(simulator->AddDeal(deal));
    NextMonth();
    EXPECT_TRUE(deal->HasAnyFlag(kVYRDealProposed)) << "not evaluated";

    Deliver(kVYRMessageConnectionsReady);
    simulator->ProposeDeals(proposed, false);
    EXPECT_EQ(proposed.size(), 0u) << "a deal of the type with the city is live";
    // The same month message that did nothing earlier now turns the proposed deal into an active
    // one, since the connections are ready.
    NextMonth();
    EXPECT_TRUE(deal->HasAllFlags(kVYRDealActive));
    EXPECT_FALSE(deal->HasAnyFlag(kVYRDealProposed));
    // Obliterating the city drops the live deal, which was what kept a second one of its type with
    // the same city from being proposed. The readiness is not lost, so the next call proposes one.
    Deliver(kVYRMessageCityObliterated);
    simulator->ProposeDeals(proposed, false);
    EXPECT_EQ(proposed.size(), 1u) << "once ready";
}

TEST_F(NeighborsSimulator, TerrainChangesLiftTheMarkersInTheirRectangle)
{
    UseMarkers();
    Started();
    // The cells lie just outside a city of 64 by 64, and each marker stands on the nearest cell
    // inside: (-1, 5) gives (0, 5), (64, 5) gives (63, 5) and (20, -1) gives (20, 0).
    simulator->AddConnection(kVYRConnectionRoad, -1, 5, false);
    simulator->AddConnection(kVYRConnectionHighway, 64, 5, false);
    simulator->AddConnection(kVYRConnectionRoad, 20, -1, false);
    ASSERT_EQ(Markers(0, 5).size(), 1u);
    terrain.altitude = 40.0f;
    // x from (0 >> 16) - 1, raised to 0, to 0xFFFF, lowered to the last column; z 5 to 5.
    Deliver(kVYRMessageTerrainHeightsChanged, 0x0000FFFF, (6u << 16) | 5u);
    // Gives the height of the first marker on a cell, or 0 where there is none, since the position
    // is zeroed beforehand.
    const auto height = [this](Sint32 x, Sint32 z)
    {
        cVYROccupantRefList markers = Markers(x, z);
        Float32 position[3] = {};
        if (!markers.empty())
            markers.front()->GetPosition(position);
        return position[1];
    };
    EXPECT_EQ(height(0, 5), 40.0f);
    EXPECT_EQ(height(63, 5), 40.0f + 15.5f) << "a highway's marker stands raised";
    EXPECT_EQ(height(20, 0), 0.0f) << "outside the rectangle";
}

TEST_F(NeighborsSimulator, EstablishingOrObliteratingTheCityDropsEveryDeal)
{
    // Each message gets a simulator started afresh; the Shutdown at the end of the round makes the
    // next Started possible with no deal or connection carried over.
    for (Uint32 message : {kVYRMessageCityEstablished, kVYRMessageCityObliterated})
    {
        Started();
        PowerLineEast();
        ASSERT_TRUE(simulator->AddDeal(Deal(kNeighborDealSellPower, east)));
        cVYRNeighborDealList held;
        east->GetSetAsideDeals(held);
        ASSERT_EQ(held.size(), 1u);
        Deliver(message);
        // One list serves all these calls, so a getter has to replace the contents and not append:
        // the list held one deal before this call and must be empty after it.
        simulator->GetDeals(held);
        EXPECT_TRUE(held.empty());
        east->GetSetAsideDeals(held);
        EXPECT_TRUE(held.empty()) << "the neighbour's record too";
        own->GetSetAsideDeals(held);
        EXPECT_TRUE(held.empty());
        cVYRNeighborConnectionList connections;
        simulator->GetConnections(connections);
        EXPECT_EQ(connections.size(), 1u) << "the connections stay";
        simulator->Shutdown();
    }
}

TEST_F(NeighborsSimulator, IdleAndNewDayWriteTheDirtyListToTheRecords)
{
    Started();
    PowerLineEast();
    cKWRefPtr<cIVYRNeighborDeal> deal = Deal(kNeighborDealSellPower, east);
    ASSERT_TRUE(simulator->AddDeal(deal));
    // Adding the deal has already written it to the neighbour's record. Emptying the record makes
    // a later write visible.
    east->TakeCurrentCityDeals({});
    for (Uint32 event : {kVYRMessageZurIdle, kVYRMessageZurNewDay})
    {
        east->TakeCurrentCityDeals({});
        // With a clean list the event must leave the record alone. If it wrote regardless, the
        // deal would be back here already.
        Deliver(event);
        cVYRNeighborDealList held;
        east->GetSetAsideDeals(held);
        EXPECT_TRUE(held.empty()) << "nothing dirty";
        simulator->MarkDealsDirty();
        Deliver(event);
        east->GetSetAsideDeals(held);
        ASSERT_EQ(held.size(), 1u);
        // The record holds the very deal object the simulator has, not a copy of it.
        EXPECT_EQ(held[0].get(), deal.get());
        EXPECT_FALSE(simulator->AreDealsDirty());
    }
}

TEST_F(NeighborsSimulator, ADealMadeHereIsReadBackFromTheNeighboursRecord)
{
    Started();
    PowerLineEast();
    cKWRefPtr<cIVYRNeighborDeal> made = Deal(kNeighborDealBuyPower, east);
    made->SetValueA(7);
    made->SetStartDate(cPXDateValue(900));
    made->SetEndDate(cPXDateValue(1900));
    made->SetLastUpdateDate(cPXDateValue(990));
    made->SetNoticeDate(cPXDateValue(950));
    ASSERT_TRUE(simulator->AddDeal(made));
    simulator->Shutdown();

    // The east city is loaded next, 100 days on in its own calendar.
    app.regionalCity = static_cast<cIVYRRegionalCity*>(east.get());
    // Forgets earlier reloads, so that the list compared below holds just those made by the new
    // simulator's Init.
    region->reloaded.clear();
    driver.date.SetDayNumber(5090);
    cKWRefPtr<cVYRNeighborsSimulator> next(new cVYRNeighborsSimulator());
    // The new simulator has to be in the table, and the cache refreshed, before Init runs, so that
    // code asking the city for this subsystem finds it and not the one shut down above.
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = next;
    CacheCitySubsystems();
    next->Init();
    EXPECT_EQ(region->reloaded, std::vector<cIVYRRegionalCity*>{own.get()})
        << "the neighbour's record is read again first";
    cVYRNeighborDealList imported;
    next->GetDeals(imported);
    ASSERT_EQ(imported.size(), 1u);
    cIVYRNeighborDeal* seen = imported[0];
    // The import makes a deal of its own, seen from the other side: what one city buys the other
    // sells, and the partner is now the city that made the deal.
    EXPECT_NE(seen, made.get());
    EXPECT_EQ(seen->GetDealType(), kNeighborDealSellPower);
    Sint32 x = 0;
    Sint32 z = 0;
    seen->GetOwnTile(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(2, 1));
    EXPECT_EQ(seen->GetPartnerCity(), static_cast<cIVYRRegionalCity*>(own.get()));
    EXPECT_EQ(seen->GetValueA(), 7);
    EXPECT_FALSE(seen->HasAnyFlag(kVYRDealDetached));
    cPXDateValue date;
    const auto day = [&](void (cIVYRNeighborDeal::*get)(cIPXDate&) const)
    {
        (seen->*get)(date);
        return date.GetDayNumber();
    };
    // All four dates move by the same distance, the new city's day less the day of the last
    // update: 5090 - 990 = 4100. So 900 becomes 5000, 1900 becomes 6000, 950 becomes 5050 and 990
    // becomes 5090, and the spans between them are kept.
    EXPECT_EQ(day(&cIVYRNeighborDeal::GetStartDate), 5000u);
    EXPECT_EQ(day(&cIVYRNeighborDeal::GetEndDate), 6000u);
    EXPECT_EQ(day(&cIVYRNeighborDeal::GetNoticeDate), 5050u);
    EXPECT_EQ(day(&cIVYRNeighborDeal::GetLastUpdateDate), 5090u);
    cVYRNeighborDealList held;
    own->GetSetAsideDeals(held);
    ASSERT_EQ(held.size(), 1u) << "the import is written back";
    EXPECT_EQ(held[0].get(), seen);
    next->Shutdown();
    // The fixture's simulator returns to the table, so that nothing later reaches the one that has
    // just been shut down.
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = simulator;
    CacheCitySubsystems();
}

// A deal counts when it is active and not short of funds. A renewal that is due does not take it
// out, while a proposed or cancelled deal adds nothing. Buying types go to the expense and the
// others to the income.
TEST_F(NeighborsSimulator, IncomeAndExpenseSumTheDealsInGoodStanding)
{
    Started();
    PowerLineEast();
    simulator->AddConnection(kVYRConnectionPipe, 64, 20, false);
    const struct
    {
        Uint32 type;
        Uint32 flags;
        bool counts;
    } deals[] = {{kNeighborDealSellPower, kVYRDealActive, true},
                 {kNeighborDealSellWater, kVYRDealActive, true},
                 {kNeighborDealSellPower, kVYRDealProposed, false},
                 {kNeighborDealSellPower, kVYRDealActive | kVYRDealNoFunds, false},
                 {kNeighborDealSellPower, kVYRDealActive | kVYRDealRenewalDue, true},
                 {kNeighborDealBuyPower, kVYRDealActive, true},
                 {kNeighborDealBuyPower, kVYRDealCancelled, false}};
    Sint64 income = 0;
    Sint64 expense = 0;
    for (const auto& d : deals)
    {
        cKWRefPtr<cIVYRNeighborDeal> deal(new cVYRNeighborDeal());
        deal->SetDealType(d.type);
        deal->SetPartnerTile(2, 1);
        // Clears every flag first, so that the deal carries exactly the flags of its row and none
        // set by its constructor.
        deal->SetFlags(~0u, false);
        deal->SetFlags(d.flags, true);
        simulator->AddDeal(deal);
        // The expected sums are built from each deal's own amount, read after it was added, so the
        // test does not depend on particular rates.
        if (d.counts)
            (VYRIsBuyingDealType(d.type) ? expense : income) += deal->GetMonthlyAmount();
    }
    EXPECT_EQ(simulator->GetMonthlyDealIncome(), income);
    EXPECT_EQ(simulator->GetMonthlyDealExpense(), expense);
    EXPECT_EQ(simulator->GetMonthlyIncome(), income) << "the budget's name for it";
}

TEST_F(NeighborsSimulator, RecordHoldsTheConnectionsAndRefusesOtherVersions)
{
    Started();
    simulator->AddConnection(kVYRConnectionRoad, -1, 3, false);
    simulator->AddConnection(kVYRConnectionPipe, 10, 64, false);
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRNeighborsSimulator> back = file.RoundTrip(*simulator, &bytes);
    ASSERT_TRUE(back);
    cVYRNeighborConnectionList connections;
    back->GetConnections(connections);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1]->GetKind(), kVYRConnectionPipe);
    back->Shutdown();

    // Feeds handmade bytes to Read. A record begins with a version in two bytes and a count in
    // four, low byte first: 2, 0, ff, ff, ff, 7f is version 2 with a count of 0x7fffffff. No
    // entries follow that count, so Read has to fail.
    const auto read = [](std::vector<Uint8> record, cVYRNeighborsSimulator& into)
    {
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(std::move(record), true));
        return into.Read(*in);
    };
    cKWRefPtr<cVYRNeighborsSimulator> fresh(new cVYRNeighborsSimulator());
    EXPECT_FALSE(read({3, 0, 0, 0, 0, 0}, *fresh)) << "version 3";
    EXPECT_FALSE(read({1, 0, 0, 0, 0, 0}, *fresh)) << "version 1";
    EXPECT_FALSE(read({2, 0, 0xff, 0xff, 0xff, 0x7f}, *fresh)) << "a count beyond the record";
    EXPECT_TRUE(read({2, 0, 0, 0, 0, 0}, *back)) << "none";
    back->GetConnections(connections);
    EXPECT_EQ(connections.size(), 2u) << "a count of 0 leaves the list";
}

// The lookup by kind and cell is kept beside the list: it must answer as the list does after
// every change of it, a load and the drop at Init included.
TEST_F(NeighborsSimulator, LookupsAnswerAsTheListThroughEveryChange)
{
    Started();
    // Asks for four fixed keys and returns one answer for each, in the order listed. A connection
    // that is found must also have the kind and cell asked for, so a lookup leading to the wrong
    // entry fails here even though something was found.
    const auto holds = [](cVYRNeighborsSimulator& simulator)
    {
        std::vector<bool> held;
        for (const auto& [kind, x, z] : std::vector<std::tuple<Uint32, Sint32, Sint32>>{
                 {kVYRConnectionRoad, -1, 3},
                 {kVYRConnectionRoad, -1, 4},
                 {kVYRConnectionPipe, 10, 64},
                 {kVYRConnectionRoad, 5, 5}})
        {
            cIVYRNeighborConnection* found = simulator.FindConnection(kind, x, z);
            Sint32 cx = 0;
            Sint32 cz = 0;
            if (found)
                found->GetCell(cx, cz);
            EXPECT_TRUE(!found || (found->GetKind() == kind && cx == x && cz == z));
            held.push_back(found != nullptr);
        }
        return held;
    };
    using tHeld = std::vector<bool>;
    EXPECT_EQ(holds(*simulator), (tHeld{false, false, false, false}));
    simulator->AddConnection(kVYRConnectionRoad, -1, 3, false);
    simulator->AddConnection(kVYRConnectionPipe, 10, 64, false);
    simulator->AddConnection(kVYRConnectionRoad, -1, 4, false);
    EXPECT_EQ(holds(*simulator), (tHeld{true, true, true, false}));
    // Takes out the connection added first, while the two added after it must still be found under
    // their own keys.
    simulator->RemoveConnection(kVYRConnectionRoad, -1, 3);
    EXPECT_EQ(holds(*simulator), (tHeld{false, true, true, false}));
    simulator->AddConnection(kVYRConnectionRoad, -1, 3, false);
    // Cell (5, 5) lies inside the city, where no connection belongs. AddConnection takes it all
    // the same; the check comes at Init, further down.
    simulator->AddConnection(kVYRConnectionRoad, 5, 5, false);
    EXPECT_EQ(holds(*simulator), (tHeld{true, true, true, true}));
    // Removes all three roads in one call and leaves the pipe. Adding two roads again afterwards
    // shows that no stale key stands in the way.
    simulator->RemoveConnectionsOfKind(kVYRConnectionRoad);
    EXPECT_EQ(holds(*simulator), (tHeld{false, false, true, false}));
    simulator->AddConnection(kVYRConnectionRoad, -1, 4, false);
    simulator->AddConnection(kVYRConnectionRoad, 5, 5, false);
    EXPECT_EQ(holds(*simulator), (tHeld{false, true, true, true}));

    cScratchSaveFile file;
    cKWRefPtr<cVYRNeighborsSimulator> loaded = file.RoundTrip(*simulator);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(holds(*loaded), (tHeld{false, true, true, true})) << "as read";
    simulator->Shutdown();
    EXPECT_EQ(holds(*simulator), (tHeld{false, false, false, false})) << "shut down";
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = loaded;
    CacheCitySubsystems();
    // Init drops the road at (5, 5), and the lookup has to forget it together with the list.
    loaded->Init();
    EXPECT_EQ(holds(*loaded), (tHeld{false, true, true, false})) << "out of place, dropped";
    loaded->RemoveConnection(kVYRConnectionPipe, 10, 64);
    EXPECT_EQ(holds(*loaded), (tHeld{false, true, false, false}));
    loaded->Shutdown();
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = simulator;
    CacheCitySubsystems();
}

TEST_F(NeighborsSimulator, ConnectionsReadOutOfPlaceAreDroppedAtInit)
{
    // A stored connection is sound when its kind is known and its cell lies one step outside
    // exactly one side: one coordinate is -1 or 64 and the other is from 0 to 63. So (64, 63)
    // passes, the corners (-1, -1) and (-1, 64) fail, and -2 and 70 are too far out.
    const struct
    {
        Uint32 kind;
        Sint32 x;
        Sint32 z;
        bool sound;
    } cases[] = {{kVYRConnectionRoad, -1, 3, true},     {kVYRConnectionRoad, 64, 63, true},
                 {kVYRConnectionRail, 0, -1, true},     {kVYRConnectionGroundHighway, 63, 64, true},
                 {0, -1, 3, false},                     {13, -1, 3, false},
                 {kVYRConnectionRoad, 5, 5, false},     {kVYRConnectionRoad, -1, -1, false},
                 {kVYRConnectionRoad, 70, 5, false},    {kVYRConnectionRoad, -1, 64, false},
                 {kVYRConnectionRoad, -2, 5, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRNeighborConnection> connection(new cVYRNeighborConnection(c.kind, c.x, c.z));
        EXPECT_EQ(VYRIsSoundStoredConnection(connection, 64, 64), c.sound)
            << c.kind << " at " << c.x << ", " << c.z;
    }

    Started();
    simulator->AddConnection(kVYRConnectionRoad, -1, 3, false);
    // Stored on purpose with a cell inside the city, to show that Read keeps it and Init removes
    // it.
    simulator->AddConnection(kVYRConnectionRoad, 5, 5, false);
    cScratchSaveFile file;
    cKWRefPtr<cVYRNeighborsSimulator> loaded = file.RoundTrip(*simulator);
    ASSERT_TRUE(loaded);
    cVYRNeighborConnectionList connections;
    loaded->GetConnections(connections);
    ASSERT_EQ(connections.size(), 2u) << "the record reads as it is";
    simulator->Shutdown();
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = loaded;
    CacheCitySubsystems();
    loaded->Init();
    loaded->GetConnections(connections);
    ASSERT_EQ(connections.size(), 1u);
    Sint32 x = 0;
    Sint32 z = 0;
    connections[0]->GetCell(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(-1, 3));
    loaded->Shutdown();
    testCity->subsystems[kVYRSubsystemNeighborsSimulator] = simulator;
    CacheCitySubsystems();
}

} // namespace

namespace
{

TEST_F(NeighborsSimulator, RegionalRecordsKeepTheirConnectionsAndTheDealsThatRead)
{
    Started();
    PowerLineEast();
    cKWRefPtr<cIVYRNeighborDeal> good = Deal(kNeighborDealSellPower, east);
    ASSERT_TRUE(simulator->AddDeal(good));
    cKWRefPtr<cIVYRNeighborDeal> odd = Deal(kNeighborDealSellPower, east);
    // The type is changed before the deal is added. Neither AddDeal nor the record in memory
    // objects to it; the deal is lost only when the record is read back.
    odd->SetDealType(0x12345678);
    ASSERT_TRUE(simulator->AddDeal(odd));
    cVYRConnectionRefList stored;
    east->GetConnections(stored);
    ASSERT_EQ(stored.size(), 2u) << "ours and its own";
    cVYRNeighborDealList aside;
    east->GetSetAsideDeals(aside);
    ASSERT_EQ(aside.size(), 2u);

    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
    ASSERT_TRUE(east->Write(*out));
    // The result of Create is taken as the interface first and then as the class, because a
    // pointer to a base and one to the whole object may differ in value.
    cKWRefPtr<cVYRRegionalCity> copy(static_cast<cVYRRegionalCity*>(
        static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(out->bytes, true));
    ASSERT_TRUE(copy->Read(*in));
    copy->GetConnections(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->GetKind(), kVYRConnectionPowerLine);
    const cVYRNeighborDealList& deals = copy->GetDeals();
    ASSERT_EQ(deals.size(), 1u) << "the deal of no deal type is dropped";
    EXPECT_EQ(deals[0]->GetDealType(), kNeighborDealSellPower);
    // Deals that were read come back detached and are found through GetDeals, while the set-aside
    // list of the copy stays empty.
    EXPECT_TRUE(deals[0]->HasAnyFlag(kVYRDealDetached));
    copy->GetSetAsideDeals(aside);
    EXPECT_TRUE(aside.empty());
}

} // namespace
