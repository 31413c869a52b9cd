/*
 * Runs the real neighbours simulator against figures the tests choose, and checks deal prices,
 * tradable quantities, the city's resource record, proposals and the limits of monthly amounts. A
 * test writes its tuning first and then calls Started or Connected, because the simulator takes
 * the tuning up in Init. Figures then sets supply, demand and unit cost for this city and the east
 * one, and the simulator is asked for a result. Table-driven tests call Restart at the top of each
 * pass so that the tuning of one case does not leak into the next.
 */
#include "tests/simulation/NeighborsFixture.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{

// Property ids in the tuning exemplar. A test that leaves one unset runs on the simulator's own
// default for it, and several expected numbers below rest on such defaults.
constexpr Uint32 kSmallestPower = 0xea46932c;
constexpr Uint32 kDemandScale = 0xea4ad2ff;
constexpr Uint32 kUpperFactor = 0xca469346;
constexpr Uint32 kLowerFactor = 0x6a469342;
constexpr Uint32 kShortestTerm = 0xaa46934b;
constexpr Uint32 kLongestTerm = 0xea46934f;
constexpr Uint32 kFundsMargin = 0xea4ae9ef;
constexpr Uint32 kPriceMultiple = 0xca46931f;
constexpr Uint32 kPriceCurve = 0x0a469353;
constexpr Uint32 kGarbageCurve = 0x4b61ffc9;
constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();

class NeighborEconomics : public cNeighborsTest
{
protected:
    // Every connection a deal of any type with the east city needs.
    void Connected()
    {
        // Column 64 is one past the last cell of a city 64 wide, and -1 is one before the
        // neighbour's first. The power line and the pipe get a counterpart on the neighbour's
        // side; the road gets this side alone.
        Started();
        PowerLineEast();
        simulator->AddConnection(kVYRConnectionPipe, 64, 20, false);
        Stored(east, kVYRConnectionPipe, -1, 20);
        simulator->AddConnection(kVYRConnectionRoad, 64, 30, false);
    }
    // The five figures of a city's resource: capacity, consumption, provided, received, cost.
    static void Figures(cIVYRRegionalCity* city, Sint32 kind, Float64 capacity,
                        Float64 consumption, Float64 provided = 0, Float64 received = 0,
                        Float64 unitCost = 0)
    {
        // All five totals are overwritten, so an argument left out resets its total to 0.
        // Figures(own, 1, 30, 50) also clears what was provided, received and charged before.
        city->SetDealTotal0(kind, capacity);
        city->SetDealTotal1(kind, consumption);
        city->SetDealTotal2(kind, provided);
        city->SetDealTotal3(kind, received);
        city->SetDealTotal4(kind, unitCost);
    }
    Float64 Price(Uint32 type, Float64 quantity)
    {
        return simulator->ComputeDealPrice(type, quantity, east);
    }
    // A curve through the points, as the tuning gives it.
    void Curve(Uint32 property, std::vector<Float32> points)
    {
        // The points are a flat list of x, y pairs: {0, 0, 1, 1} runs from 0 to 1 as the identity,
        // and {0, 1, 1, 1} is a constant 1.
        SetPropertyFloat32Array(Tuning(), property, points);
    }
    void SetFloat64(Uint32 id, Float64 value)
    {
        const cKWVariant variant(value);
        Tuning()->AddPropertyValue(id, &variant, false);
    }
    // The next case starts from a simulator that is not running and tuning of its own.
    void Restart()
    {
        // The exemplar stays registered and only its properties go, so Tuning() hands back the
        // same set and the next Init reads what the case has written since. Money and city figures
        // are not touched here; a case sets those it depends on.
        simulator->Shutdown();
        Tuning()->RemoveAllProperties(false);
    }
    Sint32 Recorded(Uint32 series) const
    {
        // The search runs from the newest entry back, so after several updates the last value
        // counts. A series that was never recorded gives -1.
        for (auto it = history.recorded.rbegin(); it != history.recorded.rend(); ++it)
            if (it->first == series)
                return it->second;
        return -1;
    }
};

// The unit price is the seller's cost times 1 + factor, where the curve picks the factor between
// the lower and the upper one. With 0.5 and 3 and a cost of 4, ten units cost 1.5 x 4 x 10 = 60 at
// the low end and 4 x 4 x 10 = 160 at the high end. With both factors absent the multiplier is 2
// whatever the curve says, which gives 80.
TEST_F(NeighborEconomics, PriceLiesBetweenTheFactorsOfTheSellersUnitCost)
{
    const struct
    {
        const char* what;
        bool factors;
        std::vector<Float32> curve;
        Float64 quantity;
        Float64 price;
    } cases[] = {
        {"both factors absent", false, {}, 10.0, 2 * 4.0 * 10},
        {"both factors absent, whatever the curve", false, {0, 1, 1, 1}, 10.0, 2 * 4.0 * 10},
        {"the low end with an empty curve", true, {}, 10.0, 1.5 * 4.0 * 10},
        {"the high end with a curve at 1", true, {0, 1, 1, 1}, 10.0, 4.0 * 4.0 * 10},
        {"quantity 0", false, {}, 0.0, 0.0},
        {"below the least quantity", false, {}, 0.000000001, 0.0},
        {"no number", false, {}, std::nan(""), 0.0},
    };
    for (const auto& c : cases)
    {
        // This must come before the factors and the curve are written, as it would wipe them, and
        // Started must come after them.
        Restart();
        if (c.factors)
        {
            SetFloat64(kLowerFactor, 0.5);
            SetFloat64(kUpperFactor, 3.0);
        }
        if (!c.curve.empty())
            Curve(kPriceCurve, c.curve);
        Started();
        Figures(east, 1, 100, 0, 0, 0, 4.0);
        EXPECT_DOUBLE_EQ(Price(kNeighborDealBuyPower, c.quantity), c.price) << c.what;
    }
    // Without a partner or with an unknown deal type there is no seller to take a cost from, and
    // the price is 0.
    EXPECT_EQ(simulator->ComputeDealPrice(kNeighborDealBuyPower, 10.0, nullptr), 0.0)
        << "no partner";
    EXPECT_EQ(simulator->ComputeDealPrice(0x12345678, 10.0, east), 0.0) << "no deal type";
}

TEST_F(NeighborEconomics, TheCurveWeighsTheBuyersNeedAndTheSellersRoom)
{
    // With factors 0 and 1 the markup is simply the mean of the two curve values, so the expected
    // prices can be worked out by hand.
    SetFloat64(kLowerFactor, 0.0);
    SetFloat64(kUpperFactor, 1.0);
    Curve(kPriceCurve, {0, 0, 1, 1});
    Started();
    // Buyer: P = 50, R = 30, so T = -19; seller: Q = 20, S = 100.
    Figures(own, 1, 30, 50);
    // T is 1 - (50 - 30) = -19, and divided by the quantity 10 it gives -1.9, which the curve
    // holds at its first point, 0. The room is what the seller keeps after this deal: 1 - (20 +
    // 10) / 100 = 0.7. The mean of 0 and 0.7 is the 0.35 used below.
    Figures(east, 1, 100, 20, 0, 0, 10.0);
    // c1 = curve(-1.9) = 0, c2 = curve(0.7) = 0.7: 10 + 0.35 x 10 a unit.
    EXPECT_NEAR(Price(kNeighborDealBuyPower, 10.0), 135.0, 1e-4);
    // Selling, this city is the seller: its own figures give the room.
    Figures(own, 1, 100, 20, 0, 0, 10.0);
    // The same figures with the cities swapped must give the same price, since only the roles of
    // buyer and seller count.
    Figures(east, 1, 30, 50);
    EXPECT_NEAR(Price(kNeighborDealSellPower, 10.0), 135.0, 1e-4);

    // A seller with neither capacity nor anything received: S counts as 0.00000001. With a
    // live deal of 10, Q = -10 and the room is curve(S / S) = 1 rather than no number at all.
    PowerLineEast();
    cKWRefPtr<cIVYRNeighborDeal> existing = Deal(kNeighborDealBuyPower, east);
    ASSERT_TRUE(simulator->AddDeal(existing));
    // The quantity is set before the figures, so that the numbers written next stand whatever the
    // live deal has put into the totals.
    existing->SetQuantity(10);
    Figures(own, 1, 30, 50);
    Figures(east, 1, 0, 0, 0, 0, 10.0);
    // The ten units already bought are taken off the buyer's capacity, 30 - 10 = 20. With c1 = 0
    // and c2 = 1 the markup is one half, so a unit costs 15 and ten cost 150.
    const Float64 price = Price(kNeighborDealBuyPower, 10.0);
    EXPECT_TRUE(std::isfinite(price));
    // T = 1 - (50 - (30 - 10)) = -29: c1 = 0.
    EXPECT_NEAR(price, 150.0, 1e-4);
}

TEST_F(NeighborEconomics, AZeroDemandScaleIsKeptOffZero)
{
    SetPropertyFloat32(Tuning(), kSmallestPower, 10.0f);
    SetPropertyFloat32(Tuning(), kDemandScale, 0.0f);
    Curve(kPriceCurve, {0, 0, 1, 1});
    Started();
    Figures(east, 1, 100, 0, 0, 0, 2.0);
    EXPECT_TRUE(std::isfinite(Price(kNeighborDealBuyPower, 5.0)));
    const Float64 available = simulator->GetAvailableDealQuantity(kNeighborDealBuyPower, east);
    EXPECT_TRUE(std::isfinite(available));
    EXPECT_NEAR(available, 10.0, 1e-6) << "0.00000001 x (10 / 0.00000001 + 1)";
}

TEST_F(NeighborEconomics, TheTradableQuantityIsTheLesserOfNeedAndRoom)
{
    const struct
    {
        const char* what;
        // Multiplies the buyer's consumption before its capacity is taken off: 2 x 50 - 30 = 70,
        // which is below the seller's room of 500 - 20 = 480.
        Float32 scale;
        Float64 ownCapacity;
        Float64 eastCapacity;
        Float64 eastConsumption;
        // The lesser of the buyer's need and the seller's room, never below 0. With need 50 - 30 =
        // 20, a room of 35 - 20 = 15 wins, and 10 - 20 counts as no room. An infinite capacity
        // counts as 0: a seller then has nothing to give, while a buyer needs its full 50.
        Float64 available;
    } cases[] = {
        {"the buyer's need", 1.0f, 30, 100, 20, 20},      {"the seller's room", 1.0f, 30, 35, 20, 15},
        {"no room", 1.0f, 30, 10, 20, 0},                 {"a larger scale", 2.0f, 30, 500, 20, 70},
        {"a seller's capacity that is no number", 1.0f, 30, kInfinity, 0, 0},
        {"a buyer's capacity that is no number", 1.0f, kInfinity, 100, 0, 50},
    };
    for (const auto& c : cases)
    {
        Restart();
        SetPropertyFloat32(Tuning(), kDemandScale, c.scale);
        Started();
        Figures(own, 1, c.ownCapacity, 50);
        Figures(east, 1, c.eastCapacity, c.eastConsumption);
        EXPECT_DOUBLE_EQ(simulator->GetAvailableDealQuantity(kNeighborDealBuyPower, east),
                         c.available)
            << c.what;
    }
    EXPECT_EQ(simulator->GetAvailableDealQuantity(kNeighborDealBuyPower, nullptr), 0.0);
}

TEST_F(NeighborEconomics, TheRecordCarriesTheCitysFiguresAndFunds)
{
    // Every input gets a value of its own, so that a figure stored in the wrong place shows up.
    // The net income expected below is 300 - 120 = 180.
    money.funds = 5000;
    money.income = 300;
    money.expense = 120;
    power.capacity = 200;
    power.demand = 150;
    water.production = 80;
    water.demand = 90;
    pollution.recycled = 10;
    pollution.overflow = 5;
    pollution.wasteToEnergy = 20;
    pollution.incinerators = 30;
    pollution.produced = 40;
    dump.total = 1300;
    dump.used = 100;
    Started();
    // Plants a stale amount received, which the update has to replace by the sum over the deals,
    // here 0.
    own->SetDealTotal3(1, 7.0);
    simulator->UpdateRegionalResourceRecord(testCity);
    EXPECT_EQ(own->GetFunds(), 5000.0);
    EXPECT_EQ(own->GetAuxDouble(), 180.0);
    EXPECT_EQ(own->GetDealTotal0(1), 200.0);
    EXPECT_EQ(own->GetDealTotal1(1), 150.0);
    EXPECT_EQ(own->GetDealTotal3(1), 0.0) << "the totals follow the deals: none";
    EXPECT_EQ(own->GetDealTotal0(2), 80.0);
    EXPECT_EQ(own->GetDealTotal1(2), 90.0);
    // Landfill: 1200 free over 12 x 5 months, the longest term's default.
    EXPECT_FLOAT_EQ(own->GetDealTotal0(3), 10 + 5 + 20 + 30 + 20.0);
    EXPECT_EQ(own->GetDealTotal1(3), 40.0);
    // Without a department the unit cost is a tiny positive number and not 0.
    for (Sint32 kind : {1, 2, 3})
        EXPECT_DOUBLE_EQ(own->GetDealTotal4(kind), 0.00001) << "no department";
    // The history gets the same garbage figures as the record: 10 + 5 + 20 + 30 + 20 = 85 for the
    // capacity and 40 for the amount produced.
    EXPECT_EQ(Recorded(0x4b54f333), 85);
    EXPECT_EQ(Recorded(0xeb54f32e), 40);
    EXPECT_EQ(Recorded(0xaa11f837), 0);

    // Another city than the loaded one is left alone.
    money.funds = 1;
    // The loaded city is set again after the second one is built, so the check does not depend on
    // what building it does to that setting. Had either update gone through, the funds would read
    // 1.
    cKWRefPtr<cVYRCity> other(new cVYRCity());
    SetVYRCity(testCity);
    simulator->UpdateRegionalResourceRecord(other);
    simulator->UpdateRegionalResourceRecord(nullptr);
    EXPECT_EQ(own->GetFunds(), 5000.0);
}

TEST_F(NeighborEconomics, UnitCostsComeFromTheDepartmentsAndTheBoughtDeals)
{
    // The identity has to reach beyond the garbage cost of 1500 worked out below. A curve ending
    // at 1 would cut that cost down to 1.
    Curve(kPriceCurve, {0, 0, 10000, 10000});
    // The cost divisor adds 1 to the supply, so 199 and 99 make round divisors of 200 and 100
    // before anything is bought.
    power.capacity = 199;
    water.production = 99;
    // This line item has an id of its own because its cost is counted twice: in the power
    // department's expense and again in the garbage cost. The other two departments use the
    // default item id.
    money.Department(kNeighborsDepartmentPower, 1000, 0x1f470000);
    money.Department(kNeighborsDepartmentWater, 300);
    money.Department(kNeighborsDepartmentGarbage, 500);
    money.funds = 1000000;
    Connected();
    Figures(east, 1, 1000, 0, 0, 0, 5.0);
    cKWRefPtr<cIVYRNeighborDeal> bought = Deal(kNeighborDealBuyPower, east);
    ASSERT_TRUE(simulator->AddDeal(bought));
    bought->SetQuantity(10);
    const Sint64 sp = bought->GetMonthlyAmount();
    // Ten units at a cost of 5, doubled because both price factors are absent: 10 x 5 x 2 = 100.
    // This amount goes into the power cost below.
    ASSERT_EQ(sp, 100);
    simulator->UpdateRegionalResourceRecord(testCity);
    const Float64 received = own->GetDealTotal3(1);
    EXPECT_EQ(received, 10.0) << "bought, so received";
    // Works out as 1100 / 210, about 5.24: what is paid for the deal joins the department's cost,
    // and what is received joins the supply.
    EXPECT_DOUBLE_EQ(own->GetDealTotal4(1), (1000.0 + 100) / (received + 199 + 1));
    EXPECT_DOUBLE_EQ(own->GetDealTotal4(2), 300.0 / (0 + 99 + 1));
    // Garbage: its department, the power item and nothing sent, through the identity curve.
    EXPECT_NEAR(own->GetDealTotal4(3), (500.0 + 1000) / (0 + 0 + 1), 1e-3);
    EXPECT_EQ(Recorded(0xaa11f837), 10);

    // The garbage curve, once there, replaces the price curve.
    Curve(kGarbageCurve, {0, 3, 1, 3});
    // The new curve is picked up by the update itself, without another Init, and stays in the
    // simulator afterwards, as the last check shows.
    simulator->UpdateRegionalResourceRecord(testCity);
    EXPECT_FLOAT_EQ(own->GetDealTotal4(3), 3.0f);
    EXPECT_FLOAT_EQ(simulator->GetPriceCurve().Evaluate(0.5f), 3.0f);
}

TEST_F(NeighborEconomics, WithoutAHorizonTheLandfillAddsNothing)
{
    // The free landfill space is spread over 12 months for each year of the longest term. With 0
    // years there is nothing to divide by, and the 1000 free units add 0.
    SetPropertyFloat32(Tuning(), kLongestTerm, 0.0f);
    dump.total = 1000;
    Started();
    simulator->UpdateRegionalResourceRecord(testCity);
    EXPECT_EQ(own->GetDealTotal0(3), 0.0);
    // Once there is a department its cost goes through the curve, and without one in the tuning
    // the result is 0, not the tiny cost of a city with no department.
    money.Department(kNeighborsDepartmentGarbage, 500);
    simulator->UpdateRegionalResourceRecord(testCity);
    EXPECT_EQ(own->GetDealTotal4(3), 0.0) << "an empty curve answers 0";
}

TEST_F(NeighborEconomics, ProposalsStartAtNothingWhenThePayerCanAffordTheSmallest)
{
    SetPropertyFloat32(Tuning(), kSmallestPower, 10.0f);
    money.funds = 1000;
    Started();
    PowerLineEast();
    Figures(east, 1, 500, 0, 0, 0, 4.0);
    // Deals where this city sells are paid by the neighbour, so empty funds there rule out selling
    // power. Water and garbage drop out because only a power line is connected.
    east->SetFunds(0);
    cVYRNeighborDealList proposed;
    simulator->ProposeDeals(proposed, false);
    ASSERT_EQ(proposed.size(), 1u) << "buying power only: the east city cannot pay for any";
    cIVYRNeighborDeal* deal = proposed[0];
    EXPECT_EQ(deal->GetDealType(), kNeighborDealBuyPower);
    // The available 11 are the smallest quantity 10 plus one at the default scale of 1. They
    // decide whether a deal is proposed, not where its quantity starts.
    EXPECT_EQ(deal->GetQuantity(), 0) << "though 11 are available";
    // The least monthly amount is 1, even at quantity 0.
    EXPECT_EQ(deal->GetMonthlyAmount(), 1);
    EXPECT_TRUE(deal->HasAllFlags(kVYRDealDetached | kVYRDealProposed));
    cVYRNeighborDealList live;
    simulator->GetDeals(live);
    EXPECT_TRUE(live.empty()) << "not published";

    // With true the proposal is published: it loses the detached flag, joins the live deals and is
    // stored with the neighbour. It then blocks another of its type with that city, so the last
    // call returns an empty list.
    simulator->ProposeDeals(proposed, true);
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_FALSE(proposed[0]->HasAnyFlag(kVYRDealDetached));
    simulator->GetDeals(live);
    ASSERT_EQ(live.size(), 1u);
    cVYRNeighborDealList held;
    east->GetSetAsideDeals(held);
    EXPECT_EQ(held.size(), 1u) << "written to the neighbour's record";
    simulator->ProposeDeals(proposed, true);
    EXPECT_TRUE(proposed.empty()) << "one live deal of a type with a city";
}

// Ten units at a cost of 4 are priced 2 x 4 x 10 = 80 against funds of 1000. Twelve times that is
// 960 and passes, thirteen times is 1040 and fails. At a cost of 50 the price equals the funds
// exactly and is refused, so the funds must exceed it.
TEST_F(NeighborEconomics, ProposalsWaitForThePayersMargin)
{
    const struct
    {
        const char* what;
        Float32 margin;
        Float32 multiple;
        Float64 unitCost;
        size_t proposals;
    } cases[] = {{"affordable", 0, 1, 4.0, 1},
                 {"funds at the margin", 1000, 1, 4.0, 0},
                 {"the price itself", 0, 1, 50.0, 0},
                 {"a multiple of the price", 0, 13, 4.0, 0},
                 {"just within the multiple", 0, 12, 4.0, 1}};
    for (const auto& c : cases)
    {
        Restart();
        SetPropertyFloat32(Tuning(), kSmallestPower, 10.0f);
        SetPropertyFloat32(Tuning(), kFundsMargin, c.margin);
        SetPropertyFloat32(Tuning(), kPriceMultiple, c.multiple);
        money.funds = 1000;
        Started();
        PowerLineEast();
        Figures(east, 1, 500, 0, 0, 0, c.unitCost);
        cVYRNeighborDealList proposed;
        simulator->ProposeDeals(proposed, false);
        EXPECT_EQ(proposed.size(), c.proposals) << c.what;
    }
    Restart();
    // Money and connections are in place here, so the missing city is the one reason left for an
    // empty list.
    east->SetEstablished(0);
    SetPropertyFloat32(Tuning(), kSmallestPower, 10.0f);
    money.funds = 1000;
    Connected();
    Figures(east, 1, 500, 0);
    cVYRNeighborDealList proposed;
    simulator->ProposeDeals(proposed, false);
    EXPECT_TRUE(proposed.empty()) << "a neighbour without a city";
}

TEST_F(NeighborEconomics, TermsAreWholeYearsBetweenTheShortestAndTheLongest)
{
    const struct
    {
        Float32 shortest;
        Float32 longest;
        // The draw runs from the shortest term up to the longest. A longest term below the
        // shortest, as in 3 to 2, gives the shortest.
        std::set<Uint32> years;
    } cases[] = {{1, 5, {1, 2, 3, 4}}, {3, 2, {3}}, {2, 2, {2}}};
    for (const auto& c : cases)
    {
        Restart();
        SetPropertyFloat32(Tuning(), kShortestTerm, c.shortest);
        SetPropertyFloat32(Tuning(), kLongestTerm, c.longest);
        money.funds = 1000;
        Connected();
        std::set<Uint32> seen;
        // Two hundred rounds make it practically certain that each of the four common terms turns
        // up. Nothing is published, so no live deal blocks the next round.
        for (int i = 0; i < 200; ++i)
        {
            cVYRNeighborDealList proposed;
            simulator->ProposeDeals(proposed, false);
            for (const cKWRefPtr<cIVYRNeighborDeal>& deal : proposed)
            {
                cPXDateValue start;
                cPXDateValue end;
                deal->GetStartDate(start);
                deal->GetEndDate(end);
                EXPECT_EQ(start.GetDayNumber(), 1000u);
                // A year counts as 365 days with no leap days, so a term of 3 years ends on day
                // 1000 + 1095 = 2095.
                const Uint32 days = end.GetDayNumber() - start.GetDayNumber();
                EXPECT_EQ(days % 365, 0u);
                seen.insert(days / 365);
            }
        }
        // Five years need a draw in the last thousandth of the range.
        seen.erase(5);
        // Five was taken out of the set above, so that a rare draw cannot make the result vary
        // from run to run.
        EXPECT_EQ(seen, c.years) << c.shortest << " to " << c.longest;
    }
}

TEST_F(NeighborEconomics, AnAmountBeyondTheRangeSaturates)
{
    money.funds = 1000;
    Connected();
    Figures(east, 1, 1e6, 0, 0, 0, 1e30);
    cKWRefPtr<cIVYRNeighborDeal> deal = Deal(kNeighborDealSellPower, east);
    ASSERT_TRUE(simulator->AddDeal(deal));
    // The figures are written again before each step that computes an amount, so that the huge
    // unit cost is in place whatever the calls before it did to the totals.
    Figures(own, 1, 1e6, 0, 0, 0, 1e30);
    deal->SetFlags(kVYRDealProposed, false);
    deal->SetFlags(kVYRDealActive, true);
    deal->SetQuantity(1000);
    Figures(own, 1, 1e6, 0, 0, 0, 1e30);
    // A thousand units at 1e30 each come to at least 1e33, far beyond the 9.2e18 or so that a
    // Sint64 holds. The amount must stop at the maximum.
    deal->RecomputeMonthlyAmount();
    EXPECT_EQ(deal->GetMonthlyAmount(), std::numeric_limits<Sint64>::max());
    // A second active deal at the maximum makes the total overflow too. The income has to stay at
    // the limit and not wrap to a negative number.
    cKWRefPtr<cIVYRNeighborDeal> second = Deal(kNeighborDealSellWater, east);
    ASSERT_TRUE(simulator->AddDeal(second));
    Figures(own, 2, 1e6, 0, 0, 0, 1e30);
    second->SetFlags(kVYRDealProposed, false);
    second->SetFlags(kVYRDealActive, true);
    second->SetQuantity(1000);
    Figures(own, 2, 1e6, 0, 0, 0, 1e30);
    second->RecomputeMonthlyAmount();
    EXPECT_EQ(simulator->GetMonthlyDealIncome(), std::numeric_limits<Sint64>::max());
}

} // namespace
