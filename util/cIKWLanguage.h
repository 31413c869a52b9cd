#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWLanguageIID = 0x0054b7d6;

// One language and the way it writes numbers, money, dates and times, as the language manager
// hands it out (also as the country the language stands for). Texts are UTF-8.
class cIKWLanguage : public cIKWUnknown
{
public:
    virtual Uint32 GetLanguageID() const = 0;
    virtual Uint32 GetCountryID() const = 0;
    // False, leaving out as it is, for a language without a name or folder.
    virtual bool GetName(cIKWString& out) const = 0;
    virtual bool GetFolderName(cIKWString& out) const = 0;
    virtual bool TrafficKeepsRight() const = 0;
    // The driving side: 1 right, 0 left.
    Uint32 GetDrivingSide() const { return TrafficKeepsRight() ? 1 : 0; }

    // The digits in groups of three, the minus sign in front of a negative value.
    virtual bool FormatInteger(Sint64 value, cIKWString& out) const = 0;
    bool FormatGroupedNumber(Sint64 value, cIKWString& out) const
    {
        return FormatInteger(value, out);
    }
    // The value through a printf format of one floating-point conversion ("%.2f"), its digits
    // then grouped and its decimal point the language's. False for any other format.
    virtual bool FormatNumber(Float64 value, const char* format, cIKWString& out) const = 0;
    // Money in the language's money format, with the currency sign given.
    virtual bool FormatMoney(Sint64 amount, cIKWString& out, const cIKWString& currency) const = 0;
    virtual bool FormatMoney(Float64 amount, cIKWString& out, const cIKWString& currency,
                             const char* format) const = 0;
    bool FormatAmount(Sint64 amount, cIKWString& out, const cIKWString& currency) const
    {
        return FormatMoney(amount, out, currency);
    }
    // Money with the language's own currency symbol. No flags are defined: pass 0.
    virtual bool FormatCurrency(Sint64 amount, cIKWString& out, Uint32 flags) const = 0;
    // The short date of the language; style 0 is the only style.
    virtual bool FormatDate(Uint32 month, Uint32 day, Sint32 year, cIKWString& out,
                            Uint32 style) const = 0;
    bool FormatDate(Uint32 month, Uint32 day, Sint32 year, cIKWString& out) const
    {
        return FormatDate(month, day, year, out, 0);
    }
    // The time of day; a field of -1 is left out with its separator. Style 0 only.
    virtual bool FormatTime(Sint32 hour, Sint32 minute, Sint32 second, cIKWString& out,
                            Uint32 style) const = 0;
    bool FormatTime(Sint32 hour, Sint32 minute, Sint32 second, cIKWString& out) const
    {
        return FormatTime(hour, minute, second, out, 0);
    }
    virtual bool GetDecimalSeparator(cIKWString& out) const = 0;
    // The platform's text comparison in the user's own locale: -1, 0 or 1.
    virtual Sint32 CompareText(const cIKWString& a, const cIKWString& b,
                               bool caseSensitive) const = 0;
};
