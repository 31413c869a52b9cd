#pragma once

#include "util/PXTypes.h"

// The controller clock's time: the hour of the day and the day count.
struct cVYRDayTime
{
    Float32 mHour = 0.0f;
    Uint16 mDay = 0;
};
