#include "automata/controllers/cVYRDayTime.h"

#include <cmath>

namespace
{

// Brings the hours into [0, 24) and answers the whole days taken out; an infinite value stays
// as it is rather than looping.
Sint32 DayTimeReduce(Float32& hours)
{
    if (!std::isfinite(hours))
        return 0;
    Sint32 days = 0;
    while (hours < 0.0f)
    {
        hours += 24.0f;
        --days;
    }
    while (hours >= 24.0f)
    {
        hours -= 24.0f;
        ++days;
    }
    return days;
}

} // namespace

void cVYRDayTime::Normalise()
{
    if (std::isnan(mHour))
        mHour = 0.0f;
    // The day is signed while it is brought back into the week.
    Sint32 day = static_cast<Sint16>(mDay) + DayTimeReduce(mHour);
    while (day < 0)
        day += 7;
    mDay = static_cast<Uint16>(day % 7);
}

void cVYRDayTime::AddHours(Float32 hours)
{
    mDay = static_cast<Uint16>(mDay + DayTimeReduce(hours));
    mHour += hours;
}

void cVYRDayTime::SubtractHours(Float32 hours)
{
    mDay = static_cast<Uint16>(mDay - DayTimeReduce(hours));
    mHour -= hours;
}

cVYRDayTime cVYRDayTime::Difference(const cVYRDayTime& a, const cVYRDayTime& b)
{
    cVYRDayTime result = a;
    result.SubtractHours(b.mHour);
    result.mDay = static_cast<Uint16>(result.mDay - b.mDay);
    return result;
}

bool cVYRDayTime::AtLeast(const cVYRDayTime& a, const cVYRDayTime& b)
{
    // A difference may carry a negative day.
    const Sint16 dayA = static_cast<Sint16>(a.mDay);
    const Sint16 dayB = static_cast<Sint16>(b.mDay);
    if (dayA != dayB)
        return dayA > dayB;
    return a.mHour >= b.mHour;
}
