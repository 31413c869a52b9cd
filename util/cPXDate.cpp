/*
 * Turns calendar dates into a running day number and back. The number is the only state a date
 * holds, so comparing and adding days are plain integer arithmetic, and the year, month and day
 * getters convert it afresh on each call. Zero stands for an impossible date.
 */
#include "util/cPXDate.h"

#include "util/PXClock.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kLatestYear = 999999;

bool _IsLeapYear(Uint32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table unchecked; DayNumberFromDate tests it
// first.
Uint32 _DaysInMonth(Uint32 month, Uint32 year)
{
    static const Uint8 days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && _IsLeapYear(year) ? 29 : days[month - 1];
}

} // namespace

// The day number stays 0 when the clock gives no usable time.
cPXDate::cPXDate()
{
    sPXCalendarTime now;
    if (PXGetClockSource().GetLocalTime(now) && now.year > 0)
        mDayNumber = DayNumberFromDate(now.month, now.day, static_cast<Uint32>(now.year));
}

cPXDate::cPXDate(Uint32 month, Uint32 day, Uint32 year)
    : mDayNumber(DayNumberFromDate(month, day, year))
{
}

Uint32 cPXDate::DayNumberFromDate(Uint32 month, Uint32 day, Uint32 year)
{
    if (month < 1 || month > 12 || year < 1 || year > kLatestYear || day < 1 ||
        day > _DaysInMonth(month, year))
        return 0;
    // The Gregorian day count of Fliegel and Van Flandern, with March as the first month.
    const Sint64 a = (14 - static_cast<Sint64>(month)) / 12;
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. For 1 January 2000, a is 1, y 6799 and m 10, giving 2451545.
    const Sint64 y = static_cast<Sint64>(year) + 4800 - a;
    const Sint64 m = static_cast<Sint64>(month) + 12 * a - 3;
    return static_cast<Uint32>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 -
                               32045);
}

void cPXDate::GetDateParts(Uint32& year, Uint32& month, Uint32& day) const
{
    const Sint64 a = static_cast<Sint64>(mDayNumber) + 32044;
    // Peels off centuries, then years, then months from March. 2451545 gives b 67, c 36465, d 99,
    // e 306 and m 10, which is 1 January 2000 again.
    const Sint64 b = (4 * a + 3) / 146097;
    const Sint64 c = a - 146097 * b / 4;
    const Sint64 d = (4 * c + 3) / 1461;
    const Sint64 e = c - 1461 * d / 4;
    const Sint64 m = (5 * e + 2) / 153;
    day = static_cast<Uint32>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<Uint32>(m + 3 - 12 * (m / 10));
    year = static_cast<Uint32>(100 * b + d - 4800 + m / 10);
}

bool cPXDate::SetDate(Uint32 month, Uint32 day, Uint32 year)
{
    // An impossible date replaces the old value with 0.
    mDayNumber = DayNumberFromDate(month, day, year);
    return mDayNumber != 0;
}

Uint32 cPXDate::GetDayOfWeek() const
{
    // Monday is 1 and Sunday 7: 2451545, a Saturday, gives 6.
    return ((mDayNumber + 1) % 7 + 6) % 7 + 1;
}

Uint32 cPXDate::GetYear() const
{
    Uint32 year = 0, month = 0, day = 0;
    GetDateParts(year, month, day);
    return year;
}

Uint32 cPXDate::GetDayOfYear() const
{
    return mDayNumber - (DayNumberFromDate(1, 1, GetYear()) - 1);
}

Uint32 cPXDate::GetDay() const
{
    Uint32 year = 0, month = 0, day = 0;
    GetDateParts(year, month, day);
    return day;
}

Uint32 cPXDate::GetMonth() const
{
    Uint32 year = 0, month = 0, day = 0;
    GetDateParts(year, month, day);
    return month;
}

Sint32 cPXDate::GetDaysSince(const cIPXDate& other) const
{
    // The unsigned difference wraps and the cast restores its sign, so 5 against 8 gives -3.
    return static_cast<Sint32>(mDayNumber - other.GetDayNumber());
}

void cPXDate::Format(cPXString& out, Uint32 /*style*/) const
{
    // Every style the library knows is month/day/year.
    Uint32 year = 0, month = 0, day = 0;
    GetDateParts(year, month, day);
    out.Sprintf("%u/%u/%4u", month, day, year);
}
