/*
 * Checks, on a clock the tests advance by hand, how a holder that is ticked from outside paces its
 * animation and keeps its target. A probe derived from the holder overrides the two hooks and
 * records what they receive, so the tests read back the milliseconds passed on and the order of
 * the refreshes. Time moves only between calls, so the tests that measure it alternate advancing
 * and ticking.
 */
#include "automata/pedestrians/cVYRTimedAdviceHolder.h"
#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Records the animation steps and refreshes the holder's base is asked for.
class cAdviceProbe : public cVYRTimedAdviceHolder
{
public:
    cAdviceProbe() : cVYRTimedAdviceHolder(nullptr) {}
    void Animate(Float32 ms) override { steps.push_back(ms); }
    void Refresh(bool active) override { refreshes.push_back(active); }
    std::vector<Float32> steps;
    std::vector<bool> refreshes;
};

// Counts references without deleting itself at zero, so a test can keep it on the stack. The count
// starts at 0, so 1 after Init means one reference is held.
class cAdviceTarget final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    Uint32 refs = 0;
};

} // namespace

TEST(TimedAdviceHolder, StepsTheAnimationAtMostEvery25MillisecondsOfRealTime)
{
    cFakeClock clock;
    cAdviceProbe holder;
    holder.SetActive(true);
    EXPECT_EQ(holder.refreshes, std::vector<bool>{true});
    holder.SetActive(true);
    EXPECT_EQ(holder.refreshes.size(), 1u) << "already on";

    clock.AdvanceMilliseconds(25);
    holder.Tick();
    ASSERT_EQ(holder.steps.size(), 1u);
    EXPECT_NEAR(holder.steps[0], 25.0f, 1.0f);

    clock.AdvanceMilliseconds(10);
    holder.Tick();
    clock.AdvanceMilliseconds(10);
    holder.Tick();
    EXPECT_EQ(holder.steps.size(), 1u) << "two ticks 10 ms apart";
    // Waits add up across ticks that did not step: 10 + 10 + 10 = 30 passes 25, and the whole 30
    // is handed on.
    clock.AdvanceMilliseconds(10);
    holder.Tick();
    ASSERT_EQ(holder.steps.size(), 2u);
    EXPECT_NEAR(holder.steps[1], 30.0f, 1.0f) << "the real time since the last step";
}

TEST(TimedAdviceHolder, TimeBeforeASwitchOffStillCounts)
{
    cFakeClock clock;
    cAdviceProbe holder;
    holder.SetActive(true);
    clock.AdvanceMilliseconds(15);
    holder.SetActive(false);
    clock.AdvanceMilliseconds(1000);
    holder.Tick();
    EXPECT_TRUE(holder.steps.empty()) << "a switched-off second does not count";
    holder.SetActive(true);
    // 15 ms before the switch-off and 15 after it make 30; neither part alone would reach 25.
    clock.AdvanceMilliseconds(15);
    holder.Tick();
    ASSERT_EQ(holder.steps.size(), 1u);
    EXPECT_NEAR(holder.steps[0], 30.0f, 1.0f);
    EXPECT_EQ(holder.refreshes, (std::vector<bool>{true, false, true}));
}

TEST(TimedAdviceHolder, ASecondInitKeepsTheFirstTarget)
{
    cAdviceTarget first;
    cAdviceTarget second;
    cAdviceProbe holder;
    EXPECT_TRUE(holder.Init(&first));
    EXPECT_TRUE(holder.Init(&second));
    EXPECT_EQ(holder.GetTarget(), &first);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 0u);
}
