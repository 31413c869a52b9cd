/*
 * Drives the animation tick manager and the screen keep-alive with a fake clock, so that the
 * elapsed time is exactly what a test asks for. The fixture initialises one manager and gives four
 * reference-counted targets a handler that appends what they hear to one shared list. Tests add
 * targets with a priority, advance the clock, call Tick() and read that list, or use Order() when
 * just the sequence of targets matters.
 */
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRScreenKeepAlive.h"
#include "app/cVYRSuspendScope.h"

#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/util/FakeClock.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{

// One tick's word 2 and word 3 as a target saw them.
struct sTick
{
    Uint32 microseconds;
    Float32 milliseconds;
};

class AnimationTickManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ticks->Init();
        for (cKWRefPtr<cTestTarget>& target : targets)
            target->onMessage = [this](cIKWMessage* message)
            {
                // Word 3 carries the bits of a float in an integer, so they are reinterpreted; a
                // numeric conversion would give a different value.
                seen.push_back({message->GetData2(), std::bit_cast<Float32>(message->GetData3())});
                // The cast picks the interface base, whose address may differ from that of the
                // whole object.
                EXPECT_EQ(message->GetDataPointer(1),
                          static_cast<cIVYRAnimationTickManager*>(ticks.get()));
            };
    }
    // The names of the targets in the order the next tick reaches them.
    std::vector<std::string> Order()
    {
        std::vector<std::string> log;
        for (cKWRefPtr<cTestTarget>& target : targets)
            target->log = &log;
        clock.AdvanceMilliseconds(16);
        ticks->Tick();
        // The log is a local, so the targets must drop their pointers to it before the function
        // returns.
        for (cKWRefPtr<cTestTarget>& target : targets)
            target->log = nullptr;
        return log;
    }

    cFakeClock clock;
    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cTestTarget> targets[4] = {new cTestTarget("low"), new cTestTarget("mid"),
                                         new cTestTarget("high"), new cTestTarget("top")};
    std::vector<sTick> seen;
};

} // namespace

TEST_F(AnimationTickManager, PrioritiesFallIntoFourBandsServedHighestFirst)
{
    const struct
    {
        // A band is 64 priorities wide and the highest is band 0: 191 / 64 = 2 gives 3 - 2 = 1,
        // while 192 / 64 = 3 gives 0.
        Uint32 priority;
        Uint32 band;
    } cases[] = {{255, 0}, {192, 0}, {191, 1}, {128, 1}, {127, 2}, {64, 2}, {63, 3}, {0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(cVYRAnimationTickManager::GetBand(c.priority), c.band) << c.priority;

    EXPECT_TRUE(ticks->AddTickTarget(targets[0], 10));
    EXPECT_TRUE(ticks->AddTickTarget(targets[1], 130));
    EXPECT_TRUE(ticks->AddTickTarget(targets[2], 200));
    EXPECT_TRUE(ticks->AddTickTarget(targets[3], 255));
    // 192 and 255 share band 0, so the second entry is refused although the numbers differ.
    EXPECT_FALSE(ticks->AddTickTarget(targets[3], 192)) << "once per band";
    // Inside a band the order of adding decides, not the number: high (200) comes before top
    // (255).
    EXPECT_EQ(Order(), (std::vector<std::string>{"high", "top", "mid", "low"}));

    EXPECT_FALSE(ticks->RemoveTickTarget(targets[1], 10)) << "another band";
    EXPECT_TRUE(ticks->RemoveTickTarget(targets[1], 191));
    // This puts low in band 2 as well as band 3; the removal from all bands must then clear both.
    EXPECT_TRUE(ticks->AddTickTarget(targets[0], 64));
    EXPECT_TRUE(ticks->RemoveTickTarget(targets[0], kVYRAllTickBands));
    EXPECT_EQ(Order(), (std::vector<std::string>{"high", "top"}));
    EXPECT_EQ(ticks->GetCurrentFrame(), 2u);
}

TEST_F(AnimationTickManager, ElapsedTimeIsClampedAndGivenInTwoUnits)
{
    ticks->AddTickTarget(targets[0], 192);
    const struct
    {
        // A step of 500 is raised to the lower bound of 2000, and two seconds are cut to 500000.
        Uint64 advanceMicroseconds;
        Uint32 expected;
    } cases[] = {{16000, 16000}, {500, 2000}, {2000000, 500000}};
    for (const auto& c : cases)
    {
        seen.clear();
        clock.AdvanceNanoseconds(c.advanceMicroseconds * 1000);
        ticks->Tick();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].microseconds, c.expected);
        EXPECT_FLOAT_EQ(seen[0].milliseconds, c.expected * 0.001f);
    }
}

TEST_F(AnimationTickManager, PauseStopsTheClockAndAStepAdvancesItByOneStep)
{
    ticks->AddTickTarget(targets[0], 0);
    ticks->SetPaused(true);
    EXPECT_TRUE(ticks->IsPaused());
    clock.AdvanceMilliseconds(100);
    ticks->Tick();
    EXPECT_TRUE(seen.empty());
    const Uint64 stopped = ticks->GetAnimationClock();

    ticks->SetStepTime(40000);
    ticks->RequestStep();
    clock.AdvanceMilliseconds(100);
    ticks->Tick();
    // The second tick shows that the first used up the step request. The 100 ms that passed do not
    // count: the step is the 40000 set above.
    ticks->Tick();
    ASSERT_EQ(seen.size(), 1u) << "one step, one tick";
    EXPECT_EQ(seen[0].microseconds, 40000u);
    EXPECT_EQ(ticks->GetAnimationClock(), stopped + 40000);

    ticks->SetPaused(false);
    seen.clear();
    clock.AdvanceMilliseconds(10);
    ticks->Tick();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].microseconds, 10000u) << "the pause does not count as elapsed time";

    // Suspensions are counted, so two of them need two resumes before ticks arrive again.
    ticks->Suspend(true);
    ticks->Suspend(true);
    ticks->Suspend(false);
    ticks->Tick();
    EXPECT_EQ(seen.size(), 1u) << "one suspension is left";
    ticks->Suspend(false);
    ticks->Tick();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(AnimationTickManager, ChangesDuringATickWaitForItsEnd)
{
    ticks->AddTickTarget(targets[0], 0);
    // Replaces the fixture's handler with one that changes the list being served. The first tick
    // still reaches low alone, and the second reaches mid alone.
    targets[0]->onMessage = [this](cIKWMessage*)
    {
        ticks->AddTickTarget(targets[1], 0);
        ticks->RemoveTickTarget(targets[0], 0);
    };
    EXPECT_EQ(Order(), (std::vector<std::string>{"low"}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"mid"}));
}

TEST_F(AnimationTickManager, SuspendScopePausesTheServiceAndResumesWhatItNamed)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(ticks));
    {
        cVYRSuspendScope scope(true, true, true, true);
        EXPECT_TRUE(ticks->IsPaused());
    }
    EXPECT_FALSE(ticks->IsPaused());
    {
        cVYRSuspendScope other(true, false, true, true);
        EXPECT_FALSE(ticks->IsPaused()) << "animation was not named";
    }
    {
        // Apply() called directly leaves nothing for the destructor to undo, unlike the scopes
        // built with arguments above.
        cVYRSuspendScope lasting;
        lasting.mbAnimation = true;
        lasting.Apply(true);
    }
    EXPECT_TRUE(ticks->IsPaused()) << "applied alone, it stays";
    frameWork.RemoveSystemService(ticks);
    KWSetFrameWork(nullptr);
    // Names the animation while no framework is set, so there is no service to find.
    cVYRSuspendScope withoutService(false, true, false, false);
}

TEST(ScreenKeepAlive, RefreshesOnlyOnceTheIntervalHasPassed)
{
    cFakeClock clock;
    cVYRScreenKeepAlive keepAlive(1000);
    clock.AdvanceMilliseconds(999);
    EXPECT_FALSE(keepAlive.Poll());
    clock.AdvanceMilliseconds(1);
    EXPECT_TRUE(keepAlive.Poll());
    clock.AdvanceMilliseconds(500);
    EXPECT_FALSE(keepAlive.Poll()) << "the interval starts again at each refresh";
    clock.AdvanceMilliseconds(500);
    EXPECT_TRUE(keepAlive.Poll());
}
