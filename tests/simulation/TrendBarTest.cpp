#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/display/VYRCubicKernel.h"
#include "simulation/display/cVYRWinTrendBarModel.h"
#include "tests/simulation/DemandSimulatorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{

// Today's values by series.
class cTodaysHistory : public cFakeHistory
{
public:
    // The date is ignored. A series without an entry answers false and leaves the value untouched,
    // which is how a test asks for the bar's start without history.
    bool GetValueAt(Uint32 key, const cIPXDate&, Float32& value) override
    {
        const auto it = today.find(key);
        if (it == today.end())
            return false;
        value = it->second;
        return true;
    }
    std::map<Uint32, Float32> today;
};

class TrendBar : public cDemandSimulatorTest
{
protected:
    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        city->subsystems[kVYRSubsystemHistoryWarehouse] = &values;
        CacheCitySubsystems();
    }
    // Hands the message straight to the bar, without a queue, and passes on the bar's answer. For
    // a history record, word 1 is the series and word 2 the value.
    static bool Deliver(cVYRWinTrendBarModel& bar, Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, word1);
        message->SetData(2, word2);
        return bar.HandleMessage(*message);
    }
    cTodaysHistory values;
};

TEST_F(TrendBar, SettingAHistoryStartsAtHalfOrAtTodaysValue)
{
    values.today[7] = 75.0f;
    cVYRWinTrendBarModel bar;
    EXPECT_EQ(bar.GetCurrent(), 0.0f);
    EXPECT_TRUE(bar.SetHistoryRange(8, 0.0f, 100.0f));
    EXPECT_EQ(bar.GetHistoryID(), 8u);
    EXPECT_EQ(bar.GetCurrent(), 0.5f);
    // 75 lies halfway between 50 and 100, and three quarters of the way from 0 to 100.
    bar.SetHistoryRange(7, 50.0f, 100.0f);
    EXPECT_FLOAT_EQ(bar.GetCurrent(), 0.5f);
    bar.SetHistoryRange(7, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(bar.GetCurrent(), 0.75f);
    // The step is the new share less the 0.5 shown before the call.
    EXPECT_FLOAT_EQ(bar.GetStep(), 0.25f);
}

TEST_F(TrendBar, TheBarGlidesAHundredthOfTheStepADayAndLandsOnTheTarget)
{
    cVYRWinTrendBarModel bar;
    bar.SetHistoryRange(3, 0.0f, 1.0f);
    bar.SetAtOnce(0.2f);
    EXPECT_TRUE(Deliver(bar, kVYRMessageHistoryRecord, 3, 0));
    // A record of 0 maps to an empty bar: the bar heads down from 0.2.
    EXPECT_FLOAT_EQ(bar.GetStep(), -0.2f);
    bar.SetAtOnce(0.2f);
    bar.SetNewTarget(0.8f);
    EXPECT_FLOAT_EQ(bar.GetStep(), 0.6f);
    // Setting a target already makes the first move, a hundredth of 0.6: 0.2 + 0.006. The first
    // day message then brings 0.212.
    EXPECT_FLOAT_EQ(bar.GetCurrent(), 0.206f);
    EXPECT_EQ(bar.GetRisingLevel(), 3);
    EXPECT_EQ(bar.GetFallingLevel(), 0);
    EXPECT_TRUE(Deliver(bar, kVYRMessageZurNewDay));
    EXPECT_NEAR(bar.GetCurrent(), 0.212f, 1e-6f);
    // A hundred moves cover the whole step, so 200 days would run well past 0.8 if the bar did not
    // stop. The exact comparison also shows that it ends on the target itself and not on a sum of
    // rounded moves.
    for (int day = 0; day < 200; ++day)
        Deliver(bar, kVYRMessageZurNewDay);
    EXPECT_EQ(bar.GetCurrent(), 0.8f);
    // A day on which the bar has nowhere left to go is answered with false.
    EXPECT_FALSE(Deliver(bar, kVYRMessageZurNewDay));
    // The step and its arrows stay until the next record.
    EXPECT_EQ(bar.GetRisingLevel(), 3);
    // The bar follows series 3, so a record of series 4 is refused and moves nothing.
    EXPECT_FALSE(Deliver(bar, kVYRMessageHistoryRecord, 4, 1));
    EXPECT_EQ(bar.GetCurrent(), 0.8f);
}

TEST_F(TrendBar, CurveValuesBeyondTheRangeShowAFullOrEmptyBar)
{
    cVYRWinTrendBarModel bar;
    bar.SetHistoryRange(1, 0.0f, 10.0f);
    // On a range of 10, 25 would be a share of 2.5 and -5 one of -0.5; both are held at the ends.
    const std::pair<Float32, Float32> cases[] = {{25.0f, 1.0f}, {-5.0f, 0.0f}, {5.0f, 0.5f}};
    for (const auto& [value, share] : cases)
    {
        bar.SetAtOnce(value);
        EXPECT_FLOAT_EQ(bar.GetCurrent(), share) << value;
    }
    // A negative record arrives as a signed word.
    bar.SetAtOnce(5.0f);
    Deliver(bar, kVYRMessageHistoryRecord, 1, static_cast<Uint32>(-3));
    // Read as signed, -3 is held at an empty bar, and the step from 0.5 is -0.5. Read as unsigned
    // it would be a huge value, a full bar and a step of +0.5.
    EXPECT_EQ(bar.GetStep(), -0.5f);
}

TEST_F(TrendBar, ArrowLevelsAndTheFillRowFollowTheStepAndTheShare)
{
    struct sCase
    {
        Float32 from;
        Float32 to;
        Sint32 rising;
        Sint32 falling;
    };
    // The sign of the step picks the arrow and its size the level: 0.0005 and 0.005 give 1, 0.015
    // gives 2 and 0.4 gives 3. A step of 0.000005 counts as standing still.
    const sCase cases[] = {{0.5f, 0.5f, 0, 0},   {0.5f, 0.515f, 2, 0}, {0.5f, 0.505f, 1, 0},
                           {0.5f, 0.485f, 0, 2}, {0.5f, 0.1f, 0, 3},   {0.5f, 0.499995f, 0, 0},
                           {0.5f, 0.4995f, 0, 1}};
    for (const sCase& c : cases)
    {
        cVYRWinTrendBarModel bar;
        bar.SetHistoryRange(1, 0.0f, 1.0f);
        bar.SetAtOnce(c.from);
        bar.SetNewTarget(c.to);
        EXPECT_EQ(bar.GetRisingLevel(), c.rising) << c.to;
        EXPECT_EQ(bar.GetFallingLevel(), c.falling) << c.to;
    }
    cVYRWinTrendBarModel bar;
    bar.SetHistoryRange(1, 0.0f, 1.0f);
    const std::pair<Float32, Sint32> rows[] = {{0.0f, 100}, {1.0f, 0}, {0.5f, 50}, {0.25f, 75}};
    for (const auto& [share, row] : rows)
    {
        bar.SetAtOnce(share);
        // Rows count down from the top, so the row is (1 - share) * 100 on a bar of 101 rows: a
        // share of 0.25 starts at row 75.
        EXPECT_EQ(bar.GetFillTopRow(101), row) << share;
    }
}

TEST(CubicKernel, WeighsTheTableOfDistances)
{
    // The weights are exact binary fractions, so they can be compared without a tolerance. From a
    // distance of 2 on the weight must be 0, also for 1e300 and infinity, whose cubes would
    // overflow in the polynomial, and for NaN.
    const std::pair<double, double> cases[] = {{0.0, 1.0},
                                               {-0.0, 1.0},
                                               {0.25, 0.8671875},
                                               {0.5, 0.5625},
                                               {1.25, -0.0703125},
                                               {1.5, -0.0625},
                                               {1.0, 0.0},
                                               {2.0, 0.0},
                                               {2.5, 0.0},
                                               {1e300, 0.0},
                                               {std::numeric_limits<double>::infinity(), 0.0},
                                               {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& [x, weight] : cases)
    {
        EXPECT_EQ(CubicKernelWeight(x), weight) << x;
        EXPECT_EQ(CubicKernelWeight(-x), weight) << -x;
    }
}

TEST(CubicKernel, TheFourTapsOfEveryPhaseAddUpToOne)
{
    for (int p = 0; p < 16; ++p)
    {
        const double offset = p / 16.0;
        // The taps are the four samples around a point that lies the offset past the second one.
        const double taps[4] = {CubicKernelWeight(-1.0 - offset), CubicKernelWeight(-offset),
                                CubicKernelWeight(1.0 - offset), CubicKernelWeight(2.0 - offset)};
        EXPECT_DOUBLE_EQ(taps[0] + taps[1] + taps[2] + taps[3], 1.0) << p;
        // On a sample the distances are 1, 0, 1 and 2, so that sample passes through unchanged.
        if (p == 0)
        {
            EXPECT_EQ(taps[0], 0.0);
            EXPECT_EQ(taps[1], 1.0);
            EXPECT_EQ(taps[2], 0.0);
            EXPECT_EQ(taps[3], 0.0);
        }
        // Halfway between two samples the distances are 1.5, 0.5, 0.5 and 1.5, and the weights
        // mirror each other: 2 * 0.5625 - 2 * 0.0625 = 1.
        if (p == 8)
        {
            EXPECT_EQ(taps[0], -0.0625);
            EXPECT_EQ(taps[1], 0.5625);
            EXPECT_EQ(taps[2], 0.5625);
            EXPECT_EQ(taps[3], -0.0625);
        }
    }
}

} // namespace
