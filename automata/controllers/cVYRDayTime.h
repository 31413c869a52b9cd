#pragma once

#include "util/PXTypes.h"

// The controller clock's time: the hour of the day and the weekday.
struct cVYRDayTime
{
    // A NaN hour becomes 0; the hour is brought into [0, 24) and the day into 0..6.
    void Normalise();
    // The hours are first reduced into [0, 24), each 24 moving the day; the rest is added
    // without wrapping.
    void AddHours(Float32 hours);
    void SubtractHours(Float32 hours);
    // a less b, not normalised.
    static cVYRDayTime Difference(const cVYRDayTime& a, const cVYRDayTime& b);
    // Days first, then hours.
    static bool AtLeast(const cVYRDayTime& a, const cVYRDayTime& b);

    Float32 mHour = 0.0f;
    Uint16 mDay = 0;
};
