#include "audio/soundengine/SoundEngineTick.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// What the render loop did: the frames mixed between two ticks, and how far each tick's
// schedule stood behind the exact grid.
struct sMixed
{
    const SndTickSchedule* schedule = nullptr;
    Uint16 rate = 0;
    std::vector<Sint32> chunks;
    std::vector<Uint32> tickBefore; // the engine time when each chunk was mixed
    std::vector<Sint32> lags;

    static void Mix(void* context, Sint32 frames)
    {
        auto* mixed = static_cast<sMixed*>(context);
        const Uint32 tick = gSoundEngine.engineTime;
        if (mixed->schedule && (mixed->tickBefore.empty() || mixed->tickBefore.back() != tick))
            mixed->lags.push_back(mixed->rate * mixed->schedule->mixerTickCount / 100 -
                                  mixed->schedule->framesScheduled);
        mixed->chunks.push_back(frames);
        mixed->tickBefore.push_back(tick);
    }
};

} // namespace

TEST_F(SoundEngineTest, TickIntervalsKeepToTheHundredthsOfASecondInBlocksOf16)
{
    struct sCase
    {
        Uint16 rate;
        Sint32 shorter, longer;
    };
    const sCase cases[] = {{22050, 208, 224}, {44100, 432, 448}, {48000, 480, 480}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.rate);
        UseVoices(0);
        SndTickSchedule schedule;
        sMixed mixed;
        mixed.schedule = &schedule;
        mixed.rate = c.rate;
        // Requests of a size unrelated to the intervals, over some 10 s of output.
        for (int i = 0; i < 3000; ++i)
            SoundEngineMixWithTicks(schedule, c.rate, 100 + i % 3 * 50, sMixed::Mix, &mixed);
        EXPECT_GT(mixed.lags.size(), 900u);
        for (const Sint32 lag : mixed.lags)
        {
            EXPECT_GE(lag, 0);
            EXPECT_LE(lag, 15);
        }
        // Every whole interval, the last one still running left out.
        Sint32 interval = 0;
        for (size_t i = 0; i + 1 < mixed.chunks.size(); ++i)
        {
            interval += mixed.chunks[i];
            if (mixed.tickBefore[i + 1] == mixed.tickBefore[i])
                continue;
            EXPECT_TRUE(interval == c.shorter || interval == c.longer) << i << ": " << interval;
            interval = 0;
        }
    }
}

TEST_F(SoundEngineTest, RequestsAreSplitAtTheTicksAndTheFirstBeginsWithOne)
{
    SndTickSchedule schedule;
    sMixed mixed;
    // Ticks at 0, 208, 432 and 656 frames of 22050 per second.
    SoundEngineMixWithTicks(schedule, 22050, 100, sMixed::Mix, &mixed);
    SoundEngineMixWithTicks(schedule, 22050, 500, sMixed::Mix, &mixed);
    SoundEngineMixWithTicks(schedule, 22050, 56, sMixed::Mix, &mixed);
    EXPECT_EQ(mixed.chunks, (std::vector<Sint32>{100, 108, 224, 168, 56}));
    EXPECT_EQ(mixed.tickBefore, (std::vector<Uint32>{1, 1, 2, 3, 3}));
    EXPECT_EQ(schedule.framesUntilTick, 0);
    EXPECT_EQ(schedule.framesScheduled, 656);

    // The next request begins with the tick that is due.
    SoundEngineMixWithTicks(schedule, 22050, 1, sMixed::Mix, &mixed);
    EXPECT_EQ(mixed.tickBefore.back(), 4u);
    // Nothing asked, nothing done.
    SoundEngineMixWithTicks(schedule, 22050, 0, sMixed::Mix, &mixed);
    SoundEngineMixWithTicks(schedule, 22050, -5, sMixed::Mix, &mixed);
    EXPECT_EQ(mixed.chunks.size(), 6u);
    EXPECT_EQ(gSoundEngine.engineTime, 4u);
}

TEST_F(SoundEngineTest, IntervalsOfNoFramesTickAgainAtOnce)
{
    // At 800 frames per second a hundredth is 8 frames: every other interval rounds to 0.
    SndTickSchedule schedule;
    sMixed mixed;
    SoundEngineMixWithTicks(schedule, 800, 32, sMixed::Mix, &mixed);
    EXPECT_EQ(mixed.chunks, (std::vector<Sint32>{16, 16}));
    EXPECT_EQ(mixed.tickBefore, (std::vector<Uint32>{2, 4}));
}

TEST_F(SoundEngineTest, ScheduleStartsAgainPast30000Ticks)
{
    SndTickSchedule schedule;
    sMixed mixed;
    SoundEngineMixWithTicks(schedule, 48000, 480 * 30000, sMixed::Mix, &mixed);
    EXPECT_EQ(schedule.mixerTickCount, 30000);
    EXPECT_EQ(schedule.framesScheduled, 480 * 30000);
    SoundEngineMixWithTicks(schedule, 48000, 1, sMixed::Mix, &mixed);
    EXPECT_EQ(schedule.mixerTickCount, 0);
    EXPECT_EQ(schedule.framesScheduled, 0);
    EXPECT_EQ(schedule.framesUntilTick, 479);
    SoundEngineMixWithTicks(schedule, 48000, 480, sMixed::Mix, &mixed);
    EXPECT_EQ(schedule.mixerTickCount, 1);
    EXPECT_EQ(schedule.framesScheduled, 480);
    EXPECT_EQ(gSoundEngine.engineTime, 30002u);
}
