/*
 * Drives transit strikes one month at a time and judges them by the messages the simulator posts
 * and by its strike state. The state rests at 2, goes to 0 when a strike is threatened, and the
 * month after a threat either calls it off or begins the strike. Funding and ridership are changed
 * between months to steer that decision. The tests depend on the fixture having listened for the
 * four strike messages before the first month runs.
 */
#include "tests/simulation/TrafficFixture.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{

class TrafficStrike : public cTrafficTest
{
protected:
    static constexpr Uint32 kStrikeMessages[] = {kMsgTransitStrikeCalledOff, kMsgTransitStrikeBegin,
                                                 kMsgTransitStrikeFinished,
                                                 kMsgTransitStrikeThreatened};

    // The hundred riders let a threat grow into a strike, since one without riders is called off.
    // The last Deliver() throws away what was posted during setup, so the first Month() sees its
    // own messages only.
    void SetUp() override
    {
        cTrafficTest::SetUp();
        for (Uint32 type : kStrikeMessages)
            messages->AddTarget(&posts, type);
        Traffic().SetTransitRidership(100);
        Deliver();
    }
    void TearDown() override
    {
        for (Uint32 type : kStrikeMessages)
            messages->RemoveTarget(&posts, type);
        cTrafficTest::TearDown();
    }
    // One month; the strike messages it posted.
    std::vector<Uint32> Month()
    {
        EXPECT_TRUE(SendTraffic(kVYRMessageZurNewMonth));
        std::vector<Uint32> types;
        for (const auto& posted : Deliver())
        {
            // Messages of other types are skipped, so that callers can compare the result with an
            // exact list.
            if (std::find(std::begin(kStrikeMessages), std::end(kStrikeMessages), posted.type) ==
                std::end(kStrikeMessages))
                continue;
            types.push_back(posted.type);
            EXPECT_EQ(posted.object2, static_cast<cIVYRTrafficSimulator*>(traffic.get()));
        }
        return types;
    }
    // Months until a strike is threatened, at most a hundred.
    bool Threaten()
    {
        // On success the threat is still pending, and the caller's next Month() decides what
        // becomes of it.
        for (int month = 0; month < 100; ++month)
            if (Month() == std::vector<Uint32>{kMsgTransitStrikeThreatened})
                return true;
        return false;
    }
};

} // namespace

TEST_F(TrafficStrike, NoThreatAboveTheThresholdAndOneInFiveAtHalfFunding)
{
    SetTransitFunding(0.75f);
    for (int month = 0; month < 24; ++month)
        EXPECT_TRUE(Month().empty());
    EXPECT_EQ(traffic->GetTransitStrikeState(), 2u);
    SetTransitFunding(0.5f);
    // The draws of a reseeded generator decide, a threat whenever one falls below the chance.
    traffic->GetRandom().Seed(1234);
    // This generator has the same seed as the simulator's and stays in step only while the
    // simulator draws exactly once a month. The loop ends with the first threat, which moves the
    // state from 2 to 0.
    cPXMersenneTwister draws(1234);
    for (int month = 0; month < 40 && traffic->GetTransitStrikeState() == 2; ++month)
    {
        const bool threat = draws.NextDouble() < 0.2;
        EXPECT_EQ(Month().size(), threat ? 1u : 0u) << month;
        EXPECT_NEAR(traffic->GetTransitStrikeChance(), 0.2f, 1e-6f);
    }
    EXPECT_EQ(traffic->GetTransitStrikeState(), 0u);
}

TEST_F(TrafficStrike, AThreatWithoutRidersIsCalledOff)
{
    SetTransitFunding(0.0f);
    ASSERT_TRUE(Threaten());
    traffic->SetTransitRidership(0);
    EXPECT_EQ(Month(), std::vector<Uint32>{kMsgTransitStrikeCalledOff});
    EXPECT_EQ(traffic->GetTransitStrikeState(), 2u);
    EXPECT_FALSE(traffic->IsTransitStrikeActive());
}

TEST_F(TrafficStrike, AStrikeRunsWhileUnderfundedAndEndsWithFullFunding)
{
    SetTransitFunding(0.0f);
    ASSERT_TRUE(Threaten());
    // Funding of 0.99 would not raise a threat, yet it does not stop one already made: anything
    // short of full funding lets the strike begin and go on.
    SetTransitFunding(0.99f);
    EXPECT_EQ(Month(), std::vector<Uint32>{kMsgTransitStrikeBegin});
    EXPECT_TRUE(traffic->IsTransitStrikeActive());
    // The month that begins the strike is not counted, so the first month after it reads 1.
    for (Uint32 month = 1; month <= 5; ++month)
    {
        EXPECT_TRUE(Month().empty());
        EXPECT_EQ(traffic->GetTransitStrikeMonths(), month);
    }
    SetTransitFunding(1.0f);
    EXPECT_EQ(Month(), std::vector<Uint32>{kMsgTransitStrikeFinished});
    EXPECT_FALSE(traffic->IsTransitStrikeActive());
    EXPECT_EQ(traffic->GetTransitStrikeState(), 2u);
}

TEST_F(TrafficStrike, AStrikeLastsAtMostTwentyFiveMonths)
{
    SetTransitFunding(0.0f);
    ASSERT_TRUE(Threaten());
    EXPECT_EQ(Month(), std::vector<Uint32>{kMsgTransitStrikeBegin});
    // Funding stays at 0, so only the time limit can end this strike: the opening month, 24 silent
    // months, then the finish in the next.
    for (int month = 1; month <= 24; ++month)
        EXPECT_TRUE(Month().empty()) << month;
    EXPECT_EQ(Month(), std::vector<Uint32>{kMsgTransitStrikeFinished});
}
