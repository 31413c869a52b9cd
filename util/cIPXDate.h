#pragma once

#include "util/PXTypes.h"

// A calendar date held as a Julian day number (consecutive days are consecutive numbers,
// 1 January 2000 is 2451545). Day number 0 stands for no valid date.
class cIPXDate
{
public:
    // Sets the Gregorian date; an impossible date gives day number 0 and false.
    virtual bool SetDate(Uint32 month, Uint32 day, Uint32 year) = 0;
    // 1 = Monday ... 7 = Sunday.
    virtual Uint32 GetDayOfWeek() const = 0;
    virtual Uint32 GetYear() const = 0;
    // 1 to 366.
    virtual Uint32 GetDayOfYear() const = 0;
    virtual Uint32 GetDay() const = 0;
    // 1 to 12.
    virtual Uint32 GetMonth() const = 0;
    virtual Uint32 GetDayNumber() const = 0;
    virtual void SetDayNumber(Uint32 dayNumber) = 0;
    virtual void AddDay() = 0;
    virtual void AddDays(Sint32 days) = 0;
    // This date's day number minus the other's.
    virtual Sint32 GetDaysSince(const cIPXDate& other) const = 0;
    // Compares the day numbers, unsigned.
    virtual bool IsBefore(const cIPXDate& other) const = 0;

protected:
    ~cIPXDate() = default;
};
