/*
 * Checks the conversion between local calendar time and the UTC seconds that cPXTime stores. Two
 * process-wide settings steer it: a bias in seconds that is added to local time to reach UTC, and
 * a switch for the summer hour. The tests set both before building times, then compare with
 * seconds worked out independently by the C library. Current time is taken from a fake clock, and
 * the last test derives the settings from the TZ variable.
 */
#include "util/cPXDate.h"
#include "util/cPXTime.h"

#include "FakeClock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Keeps the process-wide time-zone settings of one test from leaking into the next.
class TimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mBias = cPXTime::GetTimeZoneBias();
        mbCorrection = cPXTime::GetDaylightSavingCorrection();
    }
    void TearDown() override
    {
        cPXTime::SetTimeZoneBias(mBias);
        cPXTime::SetDaylightSavingCorrection(mbCorrection);
    }

    // Takes the month as 1 to 12 and the full year, and shifts both to what tm expects. timegm
    // reads the fields as UTC, so the result does not depend on the machine's time zone.
    static Uint32 Utc(int year, int month, int day, int hour, int minute, int second)
    {
        tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return static_cast<Uint32>(timegm(&t));
    }

private:
    Sint32 mBias = 0;
    bool mbCorrection = false;
};

} // namespace

// Sees the initial values only if nothing earlier in the process has changed them without putting
// them back.
TEST_F(TimeTest, BiasIs28800AndCorrectionOnUntilSet)
{
    EXPECT_EQ(cPXTime::GetTimeZoneBias(), 28800);
    EXPECT_TRUE(cPXTime::GetDaylightSavingCorrection());
}

TEST_F(TimeTest, DaylightSavingPeriodBounds)
{
    cPXTime::SetTimeZoneBias(0);
    cPXTime::SetDaylightSavingCorrection(true);
    struct sCase
    {
        Uint32 seconds;
        bool inPeriod;
    };
    // With a bias of 0 the bounds read as local standard time, which is why the period ends at
    // 01:00 and not at 02:00 summer time. 1974 and 1975 start on their own dates, 6 January and 23
    // February.
    const sCase cases[] = {
        // 8 April 2000 is a Saturday: the period starts on Sunday 2 April at 02:00.
        {Utc(2000, 4, 2, 1, 59, 59), false},
        {Utc(2000, 4, 2, 2, 0, 0), true},
        {Utc(2000, 7, 1, 12, 0, 0), true},
        // 31 October 2000 is a Tuesday: it ends on Sunday 29 October at 01:00.
        {Utc(2000, 10, 29, 0, 59, 59), true},
        {Utc(2000, 10, 29, 1, 0, 0), false},
        {Utc(2000, 1, 15, 12, 0, 0), false},
        // 8 April 2001 is itself a Sunday.
        {Utc(2001, 4, 8, 2, 0, 0), true},
        {Utc(2001, 4, 8, 1, 59, 59), false},
        {Utc(1974, 1, 6, 1, 59, 59), false},
        {Utc(1974, 1, 6, 2, 0, 0), true},
        {Utc(1975, 2, 23, 1, 59, 59), false},
        {Utc(1975, 2, 23, 2, 0, 0), true},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cPXTime::IsDaylightSaving(c.seconds), c.inPeriod) << c.seconds;

    // The bounds are local, so a bias of one hour moves the start from 02:00 to 03:00 UTC.
    cPXTime::SetTimeZoneBias(3600);
    EXPECT_FALSE(cPXTime::IsDaylightSaving(Utc(2000, 4, 2, 2, 59, 59)));
    EXPECT_TRUE(cPXTime::IsDaylightSaving(Utc(2000, 4, 2, 3, 0, 0)));

    cPXTime::SetDaylightSavingCorrection(false);
    EXPECT_FALSE(cPXTime::IsDaylightSaving(Utc(2000, 7, 1, 12, 0, 0)));
}

TEST_F(TimeTest, ConstructionAddsTheBiasAndTakesOffTheSummerHour)
{
    cPXTime::SetTimeZoneBias(28800);
    cPXTime::SetDaylightSavingCorrection(false);
    const cPXDate winter(1, 15, 2001);
    EXPECT_EQ(cPXTime(winter, 13, 45, 30).GetSeconds(), Utc(2001, 1, 15, 13, 45, 30) + 28800);

    cPXTime::SetDaylightSavingCorrection(true);
    const cPXDate summer(7, 1, 2001);
    const cPXTime noon(summer, 12, 0, 0);
    // Noon plus 8 hours of bias less the summer hour is 19:00 UTC.
    EXPECT_EQ(noon.GetSeconds(), Utc(2001, 7, 1, 12, 0, 0) + 28800 - 3600);
    EXPECT_EQ(cPXTime(winter, 13, 45, 30).GetSeconds(), Utc(2001, 1, 15, 13, 45, 30) + 28800);

    // A zero date gives zero seconds, without the bias or the time of day.
    EXPECT_EQ(cPXTime(cPXDate(0u), 12, 0, 0).GetSeconds(), 0u);
}

TEST_F(TimeTest, SkippedSpringHourGivesZeroAndRepeatedAutumnHourStaysStandard)
{
    cPXTime::SetTimeZoneBias(0);
    cPXTime::SetDaylightSavingCorrection(true);
    // Clocks jump from 02:00 to 03:00 on this day, so 02:30 does not exist and gives 0, while
    // 03:30 is 02:30 standard time.
    EXPECT_EQ(cPXTime(cPXDate(4, 2, 2000), 2, 30, 0).GetSeconds(), 0u);
    EXPECT_EQ(cPXTime(cPXDate(4, 2, 2000), 3, 30, 0).GetSeconds(), Utc(2000, 4, 2, 2, 30, 0));
    EXPECT_EQ(cPXTime(cPXDate(10, 29, 2000), 0, 30, 0).GetSeconds(), Utc(2000, 10, 28, 23, 30, 0));
    // 01:30 occurs twice on this day; the later, standard one is taken, so no hour comes off.
    EXPECT_EQ(cPXTime(cPXDate(10, 29, 2000), 1, 30, 0).GetSeconds(), Utc(2000, 10, 29, 1, 30, 0));
}

TEST_F(TimeTest, LocalSecondsInvertTheConstruction)
{
    cPXTime::SetTimeZoneBias(18000);
    cPXTime::SetDaylightSavingCorrection(true);
    const cPXTime afternoon(cPXDate(8, 20, 2002), 14, 5, 9);
    EXPECT_EQ(afternoon.GetLocalSeconds(), Utc(2002, 8, 20, 14, 5, 9));
    EXPECT_EQ(afternoon.GetHour(), 14u);
    EXPECT_EQ(afternoon.GetMinute(), 5u);
}

TEST_F(TimeTest, LocalTimeOfDayEastOfUtc)
{
    cPXTime::SetTimeZoneBias(-3600);
    cPXTime::SetDaylightSavingCorrection(false);
    // This is 23:59:59 UTC; an hour further east it is already 00:59:59 on the next day.
    const cPXTime lateEvening(86399);
    EXPECT_EQ(lateEvening.GetHour(), 0u);
    EXPECT_EQ(lateEvening.GetMinute(), 59u);
}

TEST_F(TimeTest, CurrentTimeComesFromTheClock)
{
    cPXTime::SetTimeZoneBias(28800);
    cPXTime::SetDaylightSavingCorrection(true);
    cFakeClock clock;
    clock.SetLocalTime(2000, 6, 15, 12, 34, 56);
    const Uint32 expected = Utc(2000, 6, 15, 12, 34, 56) + 28800 - 3600;
    EXPECT_EQ(PXGetCurrentTime(), expected);
    Uint32 out = 0;
    PXGetCurrentTime(out);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(cPXTime(out).GetHour(), 12u);
    EXPECT_EQ(cPXTime(out).GetMinute(), 34u);
}

TEST_F(TimeTest, CurrentTimeWithoutALocalTimeIsZero)
{
    // No local time is set on this clock, and the result is a plain 0 with no bias added.
    cFakeClock clock;
    EXPECT_EQ(PXGetCurrentTime(), 0u);
}

TEST_F(TimeTest, PlatformTimeZoneSetsTheBiasAndTheCorrection)
{
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. From here on the
    // pointer only tells whether TZ was set.
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "EST5EDT", 1);
    cPXTime::UsePlatformTimeZone();
    EXPECT_EQ(cPXTime::GetTimeZoneBias(), 18000);
    EXPECT_TRUE(cPXTime::GetDaylightSavingCorrection());
    // POSIX zone strings count west as positive, so -9 is nine hours east and the bias is -32400.
    setenv("TZ", "JST-9", 1);
    cPXTime::UsePlatformTimeZone();
    EXPECT_EQ(cPXTime::GetTimeZoneBias(), -32400);
    EXPECT_FALSE(cPXTime::GetDaylightSavingCorrection());
    // The fixture does not restore TZ, so it is done here. The checks above are EXPECTs, which
    // carry on after a failure and let this line run.
    saved ? setenv("TZ", savedZone.c_str(), 1) : unsetenv("TZ");
    tzset();
}
