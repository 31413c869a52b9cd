/*
 * Checks the conversion between calendar dates and day numbers, using the C library's UTC
 * functions as the reference. Selected dates and then four full centuries are converted both ways,
 * after which arithmetic, comparison and formatting are checked on known days. Day number 0 stands
 * for an impossible date, and the default date is read from a fake clock so that the result does
 * not depend on the day of the run.
 */
#include "util/cPXDate.h"
#include "util/cPXDateValue.h"
#include "util/cPXString.h"

#include "FakeClock.h"

#include <ctime>
#include <gtest/gtest.h>

namespace
{

// The day number of 1 January 1970, where the C library starts counting.
constexpr Sint64 kEpoch = 2440588;

// The day number glibc gives for a UTC calendar date.
Sint64 _GlibcDayNumber(int year, int month, int day)
{
    // The structure starts zeroed, so the time is midnight and the seconds are an exact multiple
    // of 86400. The division is then exact for dates before 1970 too, where truncation toward zero
    // would otherwise give a day too many.
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return static_cast<Sint64>(timegm(&t)) / 86400 + kEpoch;
}

} // namespace

TEST(Date, MatchesGlibcOnLeapDaysAndYearBoundaries)
{
    struct sCase
    {
        int year, month, day;
    };
    // 1700, 1900 and 2100 are divisible by 100 but not by 400, so February has 28 days there;
    // 1600, 2000 and 2400 have the leap day.
    const sCase cases[] = {
        {1970, 1, 1},   {1969, 12, 31}, {1600, 2, 29},  {1700, 2, 28},  {1700, 3, 1},
        {1899, 12, 31}, {1900, 2, 28},  {1900, 3, 1},   {1999, 12, 31}, {2000, 1, 1},
        {2000, 2, 29},  {2000, 3, 1},   {2000, 12, 31}, {2001, 1, 1},   {2004, 2, 29},
        {2038, 1, 19},  {2100, 2, 28},  {2100, 3, 1},   {2400, 2, 29},  {1582, 10, 15},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        const cPXDate date(c.month, c.day, c.year);
        EXPECT_EQ(date.GetDayNumber(), _GlibcDayNumber(c.year, c.month, c.day));
        EXPECT_EQ(date.GetYear(), static_cast<Uint32>(c.year));
        EXPECT_EQ(date.GetMonth(), static_cast<Uint32>(c.month));
        EXPECT_EQ(date.GetDay(), static_cast<Uint32>(c.day));
    }
}

TEST(Date, EveryDayOfFourCenturiesAgreesWithGmtime)
{
    // 1800 to 2200: both directions of the conversion, weekday and day of the year.
    for (Sint64 days = -62091; days <= 84006; ++days)
    {
        // Day -62091 is 1 January 1800 and day 84006 is 1 January 2200.
        const time_t seconds = static_cast<time_t>(days) * 86400;
        tm t{};
        ASSERT_NE(gmtime_r(&seconds, &t), nullptr);
        const cPXDate date(static_cast<Uint32>(days + kEpoch));
        Uint32 year = 0, month = 0, day = 0;
        date.GetDateParts(year, month, day);
        ASSERT_EQ(year, static_cast<Uint32>(t.tm_year + 1900)) << days;
        ASSERT_EQ(month, static_cast<Uint32>(t.tm_mon + 1)) << days;
        ASSERT_EQ(day, static_cast<Uint32>(t.tm_mday)) << days;
        ASSERT_EQ(date.GetDayOfYear(), static_cast<Uint32>(t.tm_yday + 1)) << days;
        // tm_wday counts 0 = Sunday; the library counts 1 = Monday ... 7 = Sunday.
        ASSERT_EQ(date.GetDayOfWeek(), static_cast<Uint32>(t.tm_wday == 0 ? 7 : t.tm_wday));
        ASSERT_EQ(cPXDate::DayNumberFromDate(month, day, year), date.GetDayNumber());
    }
}

TEST(Date, ImpossibleDatesGiveDayNumberZero)
{
    struct sCase
    {
        Uint32 month, day, year;
    };
    const sCase cases[] = {{2, 29, 1900}, {2, 30, 2000}, {13, 1, 2000}, {0, 1, 2000},
                           {4, 31, 2000}, {1, 0, 2000},  {1, 1, 0},     {12, 32, 1999}};
    for (const sCase& c : cases)
    {
        // The date starts out valid, so the zero below proves that a failed change overwrites the
        // old day.
        cPXDateValue date(2451545u);
        EXPECT_FALSE(date.SetDate(c.month, c.day, c.year));
        EXPECT_EQ(date.GetDayNumber(), 0u);
        EXPECT_EQ(cPXDate(c.month, c.day, c.year).GetDayNumber(), 0u);
    }
}

TEST(Date, ValueOfFirstJanuary2000AndArithmetic)
{
    cPXDateValue date(1, 1, 2000);
    EXPECT_EQ(date.GetDayNumber(), 2451545u);
    EXPECT_EQ(date.GetDayOfWeek(), 6u);
    EXPECT_EQ(date.GetDayOfYear(), 1u);

    // 31 days of January and 28 of February make 59, which leads from 1 January to 29 February.
    // One more day is 1 March, day 31 + 29 + 1 = 61 of the year.
    date.AddDays(59);
    EXPECT_EQ(date.GetMonth(), 2u);
    EXPECT_EQ(date.GetDay(), 29u);
    date.AddDay();
    EXPECT_EQ(date.GetMonth(), 3u);
    EXPECT_EQ(date.GetDayOfYear(), 61u);

    const cPXDate start(1, 1, 2000);
    // 2000 has 366 days, so this is 1 January 2001.
    const cPXDate later = start + 366;
    EXPECT_EQ(later.GetYear(), 2001u);
    EXPECT_EQ(later.GetDaysSince(start), 366);
    EXPECT_EQ(start.GetDaysSince(later), -366);
    EXPECT_TRUE(start.IsBefore(later));
    EXPECT_FALSE(later.IsBefore(start));
    EXPECT_TRUE(start < later);
    EXPECT_TRUE(start <= start);
    EXPECT_TRUE(later >= start);
    EXPECT_FALSE(start >= later);
}

TEST(Date, IsBeforeComparesUnsigned)
{
    // Read as a signed number, 0x80000000 would be negative and come before 5.
    EXPECT_TRUE(cPXDate(5u).IsBefore(cPXDate(0x80000000u)));
}

TEST(Date, DefaultDateIsTheClocksLocalDate)
{
    cFakeClock clock;
    // The time must be set before the date is constructed. One second before midnight, any shift
    // forward would show as the 15th.
    clock.SetLocalTime(2003, 7, 14, 23, 59, 59);
    const cPXDate today;
    EXPECT_EQ(today.GetYear(), 2003u);
    EXPECT_EQ(today.GetMonth(), 7u);
    EXPECT_EQ(today.GetDay(), 14u);
    EXPECT_EQ(cPXDateValue().GetDayNumber(), 0u);
}

TEST(Date, FormatIsMonthDayYear)
{
    cPXString text;
    cPXDate(12, 31, 2004).Format(text, 0);
    EXPECT_STREQ(text.c_str(), "12/31/2004");
    cPXDate(7, 4, 776).Format(text);
    // The year is padded with blanks to four places, while month and day are not padded.
    EXPECT_STREQ(text.c_str(), "7/4/ 776");
}
