#pragma once

#include "util/cPXDate.h"

// A date value handed where a date interface is expected and filled by a date setter. Unlike
// cPXDate it starts empty (day number 0) rather than at today.
class cPXDateValue : public cPXDate
{
public:
    cPXDateValue() : cPXDate(0u) {}
    explicit cPXDateValue(Uint32 dayNumber) : cPXDate(dayNumber) {}
    cPXDateValue(Uint32 month, Uint32 day, Uint32 year) : cPXDate(month, day, year) {}
    explicit cPXDateValue(const cIPXDate& other) : cPXDate(other) {}
};
