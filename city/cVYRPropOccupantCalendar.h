#pragma once

#include "util/PXTypes.h"

#include <optional>

// What the daily calendar step of a prop reads and writes, kept together so that the step over
// many props reads one short stretch of each.
class cVYRPropOccupantCalendar
{
protected:
    // Kept inside the prop, so that a timed prop costs no heap block of its own; the days are
    // Julian day numbers.
    struct sTiming
    {
        sTiming() : intervalDays(0), durationDays(1), start(0), end(0) {}
        Uint32 intervalDays;
        Uint32 durationDays;
        Uint32 start;
        Uint32 end;
    };

    std::optional<sTiming> mTiming;
    Uint8 mConditions = 0;
};
