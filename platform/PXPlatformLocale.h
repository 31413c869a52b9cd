#pragma once

#include <string>

// The system's locale data, as thin calls over the C library's named locales.

// How a locale writes numbers and money (the C library's numeric and monetary data).
struct sPXPlatformNumberFormat
{
    std::string decimalPoint;
    std::string thousandsSeparator;
    std::string moneyDecimalPoint;
    std::string moneyThousandsSeparator;
    std::string currencySymbol;
    std::string positiveSign;
    std::string negativeSign;
    // For positive and negative amounts: whether the symbol precedes the value, how a space
    // separates symbol, sign and value (0 to 2) and where the sign goes (0 to 4), by the C
    // library's rules.
    bool positiveSymbolPrecedes = true;
    bool negativeSymbolPrecedes = true;
    int positiveSpacing = 0;
    int negativeSpacing = 0;
    int positiveSignPosition = 1;
    int negativeSignPosition = 1;
};

// The fields a date or time format may show; month 1-12, week day 0-6 from Sunday, year day
// 0-365.
struct sPXPlatformCalendarFields
{
    int year = 0;
    int month = 1;
    int day = 1;
    int weekDay = 0;
    int yearDay = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// One locale by name ("de_DE.UTF-8"); "C" always loads. Locales stay loaded for the process,
// so objects of the same name share one.
class cPXPlatformLocale
{
public:
    explicit cPXPlatformLocale(const char* name);
    ~cPXPlatformLocale();
    cPXPlatformLocale(const cPXPlatformLocale&) = delete;
    cPXPlatformLocale& operator=(const cPXPlatformLocale&) = delete;

    bool IsLoaded() const { return mpLocale != nullptr; }
    sPXPlatformNumberFormat GetNumberFormat() const;
    std::string GetDateFormat() const;
    std::string GetTimeFormat() const;
    // The 12-hour time format that "%r" stands for.
    std::string GetTimeFormatAmPm() const;
    // The fields through a strftime format, in this locale's words; empty when not loaded.
    std::string FormatCalendar(const char* format, const sPXPlatformCalendarFields& fields) const;

private:
    void* mpLocale = nullptr;
};

// Compares two texts by the collation of the user's own locale (the one the environment names,
// else "C"): negative, 0 or positive. With ignoreCase the texts are compared lower-cased.
int PXPlatformCollate(const std::wstring& a, const std::wstring& b, bool ignoreCase);
