#pragma once

#include "util/cIPXDate.h"

class cPXString;

// The library's date value. The default constructor takes the local date of the program's clock.
class cPXDate : public cIPXDate
{
public:
    cPXDate();
    explicit cPXDate(Uint32 dayNumber) : mDayNumber(dayNumber) {}
    cPXDate(Uint32 month, Uint32 day, Uint32 year);
    cPXDate(const cPXDate& other) = default;
    explicit cPXDate(const cIPXDate& other) : mDayNumber(other.GetDayNumber()) {}
    cPXDate& operator=(const cPXDate& other) = default;
    virtual ~cPXDate() = default;

    bool SetDate(Uint32 month, Uint32 day, Uint32 year) override;
    Uint32 GetDayOfWeek() const override;
    Uint32 GetYear() const override;
    Uint32 GetDayOfYear() const override;
    Uint32 GetDay() const override;
    Uint32 GetMonth() const override;
    Uint32 GetDayNumber() const override { return mDayNumber; }
    void SetDayNumber(Uint32 dayNumber) override { mDayNumber = dayNumber; }
    void AddDay() override { ++mDayNumber; }
    void AddDays(Sint32 days) override { mDayNumber += static_cast<Uint32>(days); }
    Sint32 GetDaysSince(const cIPXDate& other) const override;
    bool IsBefore(const cIPXDate& other) const override
    {
        return mDayNumber < other.GetDayNumber();
    }

    // The date as text; style 0 counts as style 1, month/day/year ("%u/%u/%4u").
    void Format(cPXString& out, Uint32 style = 1) const;

    // Year, month and day of the day number, in one conversion.
    void GetDateParts(Uint32& year, Uint32& month, Uint32& day) const;

    // The day number of a Gregorian date, or 0 when the date is impossible.
    static Uint32 DayNumberFromDate(Uint32 month, Uint32 day, Uint32 year);

    cPXDate operator+(Sint32 days) const { return cPXDate(mDayNumber + static_cast<Uint32>(days)); }

protected:
    Uint32 mDayNumber = 0;
};

inline bool operator==(const cPXDate& a, const cPXDate& b)
{
    return a.GetDayNumber() == b.GetDayNumber();
}
inline bool operator!=(const cPXDate& a, const cPXDate& b)
{
    return !(a == b);
}
inline bool operator<(const cPXDate& a, const cPXDate& b)
{
    return a.GetDayNumber() < b.GetDayNumber();
}
inline bool operator<=(const cPXDate& a, const cPXDate& b)
{
    return a.GetDayNumber() <= b.GetDayNumber();
}
inline bool operator>=(const cPXDate& a, const cPXDate& b)
{
    return a.GetDayNumber() >= b.GetDayNumber();
}
inline bool operator>(const cPXDate& a, const cPXDate& b)
{
    return a.GetDayNumber() > b.GetDayNumber();
}
