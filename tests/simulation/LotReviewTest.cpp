// The daily review of the lots: its daily share, the tests of power, water, transport and
// desirability over a lot's history, the conditions and the power refresh.
#include "city/cIVYRBusinessUnit.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr Uint32 kReviewHouse = 0x7201;
constexpr Uint32 kReviewPlain = 0x7202;
constexpr Uint32 kReviewFarm = 0x7203;
constexpr Uint32 kReviewFactory = 0x7204;

class cLotReview : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        cyclesPerMillisecond = VYRGetZurCyclesPerMillisecond();
        // A slice that does not run out unless a test wants it to.
        VYRSetZurCyclesPerMillisecond(1.0e9f);
        driver.day = 1000;
        PutBuilding(kReviewHouse, 1, 1);
        PutBuilding(kReviewPlain, 0, 0);
        PutBuilding(kReviewFarm, 5, 1);
        PutBuilding(kReviewFactory, 7, 1);
        PutDeveloper(1, "0x1010", 1);
        PutDeveloper(2, "0x4100", 5);
        CityDeveloper();
        // Desirable everywhere unless a test says otherwise.
        for (Uint32 key : {0x1010u, 0x4100u})
            simulator->GetDeveloper(key)->GetDesirabilityGrid()->Fill(100);
    }
    void TearDown() override
    {
        VYRSetZurCyclesPerMillisecond(cyclesPerMillisecond);
        cLotDeveloperTest::TearDown();
    }
    void PutDeveloper(Uint32 instance, const std::string& key, Uint32 purpose)
    {
        PutExemplar({kKWExemplarType, 0x3333, instance},
                    {ExemplarLine(0x10, "Uint32", 0, "4"), ExemplarLine(0x21, "Uint32", 0, key),
                     ExemplarLine(0x87cd6332, "Uint8", 0, std::to_string(purpose))});
    }
    // A developed house with its building, powered, on a road with trips that reach.
    cAccessLot& House(Uint8 x, Uint8 z, Uint32 id = kReviewHouse)
    {
        cAccessLot& lot = Developed(x, z, id, true);
        lot.needsPower = 1;
        power.powered.insert({x, z});
        traffic.trips.insert({&lot, 0});
        traffic.reach = 1;
        return lot;
    }
    static Uint32 Counter(cIVYRLot& lot, Uint32 property)
    {
        Uint32 value = 0;
        GetPropertyUint32(lot.GetPropertyHolder(), property, value);
        return value;
    }
    static bool HasCounter(cIVYRLot& lot, Uint32 property)
    {
        Uint32 value = 0;
        return GetPropertyUint32(lot.GetPropertyHolder(), property, value);
    }
    // How many lots the review has looked at: each review of a plain building tests power.
    Uint32 Reviewed() const
    {
        Uint32 count = 0;
        for (const cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            count += HasCounter(*lot, kVYRLotNoPowerCounterProperty) ? 1 : 0;
        return count;
    }
    void PlainLots(Uint32 count)
    {
        developer->Shutdown();
        lotMap.lots.clear();
        for (Uint32 i = 0; i < count; ++i)
        {
            cAccessLot& lot =
                AddLot(static_cast<Uint8>(i % 16 * 2), static_cast<Uint8>(i / 16 * 2), 1, 1, 0, 0);
            lot.SetBuildingTypeId(kReviewPlain);
        }
        ASSERT_TRUE(developer->Init());
    }

    Float32 cyclesPerMillisecond = 1.0f;
};

} // namespace

TEST_F(cLotReview, ADayReviewsItsShareAndTheSliceOrTheSweepEndIsContinued)
{
    const std::pair<Uint32, Uint32> quotas[] = {{27, 1}, {28, 2}, {56, 3}};
    for (const auto& [lots, quota] : quotas)
    {
        PlainLots(lots);
        EXPECT_TRUE(developer->ReviewStep());
        EXPECT_EQ(Reviewed(), quota) << lots;
        EXPECT_EQ(developer->GetSweepState(), 1u);
    }

    PlainLots(3);
    VYRSetZurCyclesPerMillisecond(0.0f);
    EXPECT_FALSE(developer->ReviewStep()) << "the slice ran out at once";
    EXPECT_EQ(Reviewed(), 0u);
    VYRSetZurCyclesPerMillisecond(1.0e9f);
    EXPECT_TRUE(developer->ReviewStep());
    EXPECT_EQ(Reviewed(), 1u);
    EXPECT_TRUE(developer->ReviewStep());
    EXPECT_TRUE(developer->ReviewStep());
    EXPECT_EQ(Reviewed(), 3u);
    EXPECT_FALSE(developer->ReviewStep()) << "the sweep ran out of lots";
    EXPECT_EQ(developer->GetSweepState(), 3u);
    EXPECT_TRUE(developer->ReviewStep()) << "the next sweep starts on the repeated day";
    EXPECT_EQ(developer->GetSweepState(), 1u);

    PlainLots(0);
    EXPECT_TRUE(developer->ReviewStep());
    EXPECT_EQ(developer->GetSweepState(), 3u);
}

TEST_F(cLotReview, HistoriesOfADevelopedLot)
{
    struct sReview
    {
        bool powered;
        bool road;
        Uint8 state;
        Uint8 reason;
    };
    const std::vector<std::vector<sReview>> histories = {
        // Two reviews of grace, then abandoned for the power.
        {{false, true, 3, 0}, {false, true, 3, 0}, {false, true, 4, 2}},
        // One powered review starts the count again.
        {{false, true, 3, 0},
         {false, true, 3, 0},
         {true, true, 3, 0},
         {false, true, 3, 0},
         {false, true, 3, 0}},
        // Power and the road fail together: the road, tested last, gives the reason.
        {{false, false, 3, 0}, {false, false, 3, 0}, {false, false, 4, 4}},
    };
    Uint8 x = 4;
    for (const std::vector<sReview>& history : histories)
    {
        cAccessLot& lot = House(x, 4);
        Uint32 review = 0;
        for (const sReview& r : history)
        {
            ++review;
            if (r.powered)
                power.powered.insert({x, 4});
            else
                power.powered.erase({x, 4});
            lot.access = r.road;
            developer->ReviewLot(&lot);
            EXPECT_EQ(lot.GetState(), r.state) << int(x) << " review " << review;
            if (r.state == kVYRLotStateVacant)
                EXPECT_EQ(lot.GetReason(), r.reason) << int(x);
        }
        x += 4;
    }
}

TEST_F(cLotReview, UndesirableLotsGoAfterTheirOwnToleranceAndFarmsNever)
{
    for (Uint32 key : {0x1010u, 0x4100u})
        simulator->GetDeveloper(key)->GetDesirabilityGrid()->Fill(10);
    cAccessLot& farm = House(10, 10, kReviewFarm);
    cAccessLot& house = House(3, 5);
    for (Uint32 i = 0; i < 12; ++i)
        EXPECT_TRUE(developer->CheckDesirability(&farm, 10, 10));
    // The same anchor tolerates as many reviews every time.
    std::vector<Uint32> goneAt;
    for (Uint32 round = 0; round < 2; ++round)
    {
        SetPropertyUint32(house.GetPropertyHolder(), kVYRLotDesirabilityCounterProperty, 0);
        Uint32 review = 1;
        while (review < 20 && developer->CheckDesirability(&house, 3, 5))
            ++review;
        goneAt.push_back(review);
    }
    EXPECT_EQ(goneAt[0], goneAt[1]);
    EXPECT_GE(goneAt[0], 3u);
    EXPECT_LE(goneAt[0], 9u);

    simulator->GetDeveloper(0x1010)->GetDesirabilityGrid()->Fill(25);
    EXPECT_TRUE(developer->CheckDesirability(&house, 3, 5));
    EXPECT_EQ(Counter(house, kVYRLotDesirabilityCounterProperty), 0u);
}

TEST_F(cLotReview, ACommuteThatDoesNotReachWarnsFromTheThirdReviewAndFailsFromTheSeventh)
{
    cAccessLot& lot = House(6, 6);
    traffic.reach = 0;
    Uint32 code = 0;
    for (Uint32 review = 1; review <= 7; ++review)
    {
        developer->ReviewLot(&lot);
        code = Counter(lot, kVYRLotProblemCodeProperty);
        EXPECT_EQ(code, review >= 3 ? kVYRLotProblemCommute : 0u) << review;
        EXPECT_EQ(lot.GetState(), review >= 7 ? kVYRLotStateVacant : kVYRLotStateOccupied)
            << review;
    }
    EXPECT_EQ(lot.GetReason(), kVYRVacancyTerribleCommute);

    cAccessLot& fine = House(10, 6);
    developer->ReviewLot(&fine);
    traffic.reach = 1;
    developer->ReviewLot(&fine);
    EXPECT_EQ(Counter(fine, kVYRLotTransportCounterProperty), 0u) << "a working commute resets";
}

// A home's trips are of its residents' wealth: a routed trip of any of the three wealths is a
// working commute, and a home without one is left for its commute after its two reviews of grace.
TEST_F(cLotReview, AHomeOfEveryWealthWithARoutedTripKeepsItsCommute)
{
    const struct
    {
        Uint32 kind;
        bool routed;
        Uint8 state;
    } homes[] = {{0, true, kVYRLotStateOccupied},
                 {1, true, kVYRLotStateOccupied},
                 {2, true, kVYRLotStateOccupied},
                 {2, false, kVYRLotStateVacant}};
    Uint8 x = 2;
    for (const auto& home : homes)
    {
        cAccessLot& lot = House(x, 12);
        traffic.trips.erase({&lot, 0});
        if (home.routed)
            traffic.trips.insert({&lot, home.kind});
        for (Uint32 review = 0; review < 3; ++review)
            developer->ReviewLot(&lot);
        EXPECT_EQ(lot.GetState(), home.state) << "trip kind " << home.kind;
        if (home.state == kVYRLotStateVacant)
            EXPECT_EQ(lot.GetReason(), kVYRVacancyTerribleCommute);
        x += 4;
    }
}

TEST_F(cLotReview, VacantLotsHaveTheirPowerTestedOnAPatternOfAnchors)
{
    struct sCase
    {
        Uint8 x;
        Uint8 z;
        Uint8 zone;
        bool sampled;
    };
    const sCase cases[] = {
        {1, 3, 2, true}, {1, 2, 2, false}, {8, 12, 8, true}, {8, 14, 8, false}, {12, 12, 0, false}};
    for (const sCase& c : cases)
    {
        cAccessLot& lot = AddLot(c.x, c.z, 1, 1, 0, c.zone);
        lot.SetState(kVYRLotStateEmpty, 0, 0);
        developer->ReviewLot(&lot);
        EXPECT_EQ(Counter(lot, kVYRLotProblemCodeProperty), c.sampled ? kVYRLotProblemNoPower : 0u)
            << int(c.x) << "," << int(c.z);
    }
}

TEST_F(cLotReview, ConditionsFollowTheWealthGapOccupancyAndTheDelay)
{
    struct sCase
    {
        Uint8 state;
        Uint8 condition;
        Uint32 days;
        Float32 occupancy;
        Uint32 unpowered;
        Uint8 expected;
    };
    const sCase cases[] = {
        {3, 0, 10, 0.3f, 0, 0}, // not yet looked at
        {3, 0, 91, 0.3f, 0, 2}, // too empty after the delay
        {3, 0, 91, 0.5f, 0, 0}, // full enough
        {3, 0, 91, 0.5f, 1, 1}, // lately without power
        {3, 3, 10, 0.5f, 0, 2}, // declining and not full: one level better than it was
        {3, 3, 10, 0.7f, 0, 0}, // declining but full
        {4, 0, 10, 0.0f, 1, 1}, // abandoned without power: unpowered
        {4, 0, 10, 0.0f, 0, 0}, // abandoned with power: not unpowered
        {4, 1, 10, 0.0f, 0, 0}, // power came back to the abandoned lot
        {4, 1, 10, 0.0f, 2, 1}, {4, 0, 91, 0.0f, 0, 2}, {4, 1, 91, 0.0f, 3, 2},
        {4, 3, 91, 0.0f, 0, 4}, {4, 4, 91, 0.0f, 0, 4},
    };
    Uint8 x = 2;
    for (const sCase& c : cases)
    {
        driver.day = 1000;
        cAccessLot& lot = House(x, 20);
        lot.SetState(c.state, 0, 0);
        lot.SetCondition(c.condition);
        lot.occupancy = c.occupancy;
        SetPropertyUint32(lot.GetPropertyHolder(), kVYRLotNoPowerCounterProperty, c.unpowered);
        driver.day = 1000 + c.days;
        EXPECT_EQ(developer->ComputeCondition(&lot, x, 20), c.expected) << int(x);
        x += 2;
    }
}

// A home left for its commute, reviewed with and without power: its condition says "unpowered"
// exactly while the power test finds no power at it, as the cell report's power line does.
TEST_F(cLotReview, AnAbandonedHomesConditionSaysUnpoweredOnlyWhileItHasNoPower)
{
    cAccessLot& lot = House(6, 24);
    traffic.trips.erase({&lot, 0});
    for (Uint32 review = 0; review < 3; ++review)
        developer->ReviewLot(&lot);
    ASSERT_EQ(lot.GetState(), kVYRLotStateVacant);
    ASSERT_EQ(lot.GetReason(), kVYRVacancyTerribleCommute);
    EXPECT_EQ(lot.GetCondition(), 0) << "powered and abandoned";
    power.powered.erase({6, 24});
    developer->ReviewLot(&lot);
    EXPECT_EQ(lot.GetCondition(), 1) << "the power went";
    developer->ReviewLot(&lot);
    EXPECT_EQ(lot.GetCondition(), 1);
    power.powered.insert({6, 24});
    developer->ReviewLot(&lot);
    EXPECT_EQ(lot.GetCondition(), 0) << "the power came back";
    // A lot kept as unpowered with its power flag already set, as an older game saved it.
    lot.SetCondition(1);
    developer->ReviewLot(&lot);
    EXPECT_EQ(lot.GetCondition(), 0);
}

TEST_F(cLotReview, APowerChangeRefreshesTheLotsOfItsRectangle)
{
    cAccessLot& inside = House(4, 4);
    cAccessLot& outside = House(20, 20);
    inside.SetFlag4(true);
    outside.SetFlag4(true);
    power.powered.clear();
    cKWRefPtr<cKWMessage> change(new cKWMessage(kMessageTractPowerChanged));
    change->SetData(1, 0);
    change->SetData(2, 0);
    change->SetData(3, 8);
    change->SetData(4, 8);
    developer->DoMessage(change);
    EXPECT_FALSE(inside.GetFlag4());
    EXPECT_EQ(inside.GetCondition(), 1) << "losing power runs the building down";
    EXPECT_EQ(Counter(inside, kVYRLotProblemCodeProperty), kVYRLotProblemNoPower);
    EXPECT_FALSE(HasCounter(inside, kVYRLotNoPowerCounterProperty)) << "no review counted";
    EXPECT_TRUE(outside.GetFlag4());

    power.powered.insert({4, 4});
    developer->DoMessage(change);
    EXPECT_TRUE(inside.GetFlag4());
    EXPECT_EQ(inside.GetCondition(), 0);
    EXPECT_EQ(Counter(inside, kVYRLotProblemCodeProperty), 0u);
}

TEST_F(cLotReview, TheReviewJoinsAFactoryWithoutRoadToItsNeighbour)
{
    cAccessLot& road = Developed(10, 10, kReviewFactory, true);
    cAccessLot& works = Developed(11, 10, kReviewFactory, true);
    cAccessLot& mill = Developed(12, 10, kReviewFactory, false);
    for (cAccessLot* lot : {&road, &works, &mill})
        lot->families = {7};
    developer->ReviewLot(&mill);
    ASSERT_NE(mill.GetBusinessUnit(), nullptr);
    EXPECT_EQ(mill.GetBusinessUnit(), works.GetBusinessUnit());
    cKWRefPtr<cIVYRBusinessUnit> unit(mill.GetBusinessUnit());
    developer->ReviewLot(&works);
    EXPECT_EQ(works.GetBusinessUnit(), unit.get()) << "the unit is refreshed, not left";
}
