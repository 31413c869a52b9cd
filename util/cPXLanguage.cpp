/*
 * Formats numbers, money, dates and times by the conventions of one language, and compares texts
 * through the platform's collation. SetLanguage gathers the locale, its number format and its date
 * and time patterns, with base data standing in for what is missing, and swaps them in as one set
 * under mLock. The formatters turn their arguments into digits or calendar fields, then hold the
 * lock while they read that set and write the result. The helpers in the unnamed namespace touch
 * no shared state, so they need no lock.
 */
#include "util/cPXLanguage.h"

#include "util/PXFormat.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The base data: the group separator "," and the forms of the program's home locale.
constexpr const char* kBaseDateFormat = "%-m/%-d/%Y";
constexpr const char* kBaseTimeFormat = "%-H:%M:%S";
// Stands in for "%r" when a locale has no AM/PM form of its own.
constexpr const char* kBaseTimeFormatAmPm = "%I:%M:%S %p";

// Sets the texts only; symbol order, spacing and sign positions keep the defaults of
// sPXPlatformNumberFormat.
sPXPlatformNumberFormat _BaseNumbers()
{
    sPXPlatformNumberFormat numbers;
    numbers.decimalPoint = std::string(".");
    numbers.thousandsSeparator = std::string(",");
    numbers.moneyDecimalPoint = std::string(".");
    numbers.moneyThousandsSeparator = std::string(",");
    numbers.currencySymbol = std::string("$");
    numbers.negativeSign = std::string("-");
    return numbers;
}

// Takes bare digits: a sign would be counted as one, and "-123" would become "-,123". Groups are
// of three for every language.
std::string _Grouped(const std::string& digits, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A separator goes before a digit when a multiple of three digits is left: "1234567" gets
        // one at i = 1 (6 left) and at i = 4 (3 left), "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// True for a format of exactly one floating-point conversion, with flags, width and precision
// written out, and any "%%".
bool _IsNumberFormat(const char* format)
{
    if (!format)
        return false;
    int conversions = 0;
    for (const char* at = format; *at; ++at)
    {
        if (*at != '%')
            continue;
        if (*++at == '%')
            continue;
        // strchr also finds the terminating zero, so without the test of *at a format that ends
        // here would be read past its end.
        while (*at && std::strchr("-+ #0", *at))
            ++at;
        // Width and precision must be digits; a "*" would take an argument of its own, which the
        // callers do not pass, and fails at the conversion letter below.
        while (*at >= '0' && *at <= '9')
            ++at;
        if (*at == '.')
            for (++at; *at >= '0' && *at <= '9';)
                ++at;
        if (*at == 'l' || *at == 'L')
            ++at;
        if (!*at || !std::strchr("fFeEgG", *at))
            return false;
        ++conversions;
    }
    // The callers pass one value, so a second conversion would read an argument that is not there.
    return conversions == 1;
}

// The first number of a printf result with its digits grouped and its decimal point replaced.
std::string _Localized(const std::string& text, const std::string& group,
                       const std::string& decimal)
{
    // With "." as group and "," as decimal, "-1234.50" becomes "-" + "1.234" + "," + "50". A
    // result without digits, such as "inf", is returned as it is.
    const size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos)
        return text;
    size_t end = text.find_first_not_of("0123456789", first);
    if (end == std::string::npos)
        end = text.size();
    // Only the digits before the point are grouped; fraction, exponent and following text are
    // copied unchanged.
    std::string out = text.substr(0, first) + _Grouped(text.substr(first, end - first), group);
    if (end < text.size() && text[end] == '.')
    {
        out += decimal;
        ++end;
    }
    return out + text.substr(end);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
Sint64 _DaysFromCivil(Sint64 year, Uint32 month, Uint32 day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives era -1 and yearOfEra 399, keeping yearOfEra within 0 to 399.
    const Sint64 era = (year >= 0 ? year : year - 399) / 400;
    const Sint64 yearOfEra = year - era * 400;
    // The fraction yields the days before a month counted from March: April (1) gives 155 / 5 =
    // 31, May (2) gives 308 / 5 = 61.
    const Sint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const Sint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and dayOfEra is
    // 135080; their sum, 719468, is subtracted to make that day 0.
    return era * 146097 + dayOfEra - 719468;
}

// The part of a time that a conversion prints. None marks text and conversions that stay whichever
// fields are left out.
enum class eTimeField
{
    None,
    Hour,
    Minute,
    Second,
    AmPm
};

// Either one whole conversion, flags and width included, or the run of literal text between two
// conversions.
struct sFormatItem
{
    std::string text;
    bool isConversion = false;
    eTimeField field = eTimeField::None;
};

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop for ever. The searched text must not be empty.
std::string _Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Splits "%H:%M" into "%H", ":" and "%M". Neighbouring text is gathered in one item, so two text
// items never stand side by side and _TimeFormatWithout can drop a whole separator at once.
std::vector<sFormatItem> _TimeFormatItems(const std::string& format)
{
    std::vector<sFormatItem> items;
    for (size_t at = 0; at < format.size();)
    {
        if (format[at] != '%' || at + 1 >= format.size() || format[at + 1] == '%')
        {
            // "%%" is text and is taken as a pair, so that its second "%" does not start a
            // conversion; a lone "%" at the end is one character.
            const size_t length = format[at] == '%' ? std::min<size_t>(2, format.size() - at) : 1;
            if (items.empty() || items.back().isConversion)
                items.push_back({});
            items.back().text.append(format, at, length);
            at += length;
            continue;
        }
        size_t end = at + 1;
        while (end < format.size() && std::strchr("-_0^#", format[end]))
            ++end;
        while (end < format.size() && format[end] >= '0' && format[end] <= '9')
            ++end;
        if (end < format.size() && (format[end] == 'E' || format[end] == 'O'))
            ++end;
        // A conversion cut off before its letter yields no item.
        if (end >= format.size())
            break;
        sFormatItem item{format.substr(at, end + 1 - at), true, eTimeField::None};
        switch (format[end])
        {
            case 'H':
            case 'I':
            case 'k':
            case 'l':
                item.field = eTimeField::Hour;
                break;
            case 'M':
                item.field = eTimeField::Minute;
                break;
            case 'S':
                item.field = eTimeField::Second;
                break;
            case 'p':
            case 'P':
                item.field = eTimeField::AmPm;
                break;
            default:
                break;
        }
        items.push_back(std::move(item));
        at = end + 1;
    }
    return items;
}

// The time format without the fields left out. A format that ends in text writes its units
// after the fields ("%H時%M分"), so a field goes with the text after it; otherwise with the
// separator before it.
std::string _TimeFormatWithout(const std::string& format, bool hour, bool minute, bool second)
{
    std::vector<sFormatItem> items = _TimeFormatItems(format);
    const bool unitsAfter = !items.empty() && !items.back().isConversion;
    std::vector<bool> dropped(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i)
    {
        const eTimeField field = items[i].field;
        // The AM/PM mark means nothing without an hour, so it goes when the hour does.
        const bool drop =
            (field == eTimeField::Hour && !hour) || (field == eTimeField::AmPm && !hour) ||
            (field == eTimeField::Minute && !minute) || (field == eTimeField::Second && !second);
        if (!drop)
            continue;
        dropped[i] = true;
        // Without seconds, "%I:%M:%S %p" loses "%S" and the ":" before it, leaving "%I:%M %p". The
        // first item has nothing before it and takes the text after it: "%H:%M" without the hour
        // is "%M".
        size_t partner = i;
        if (unitsAfter ? i + 1 < items.size() : i == 0)
            partner = i + 1;
        else if (i > 0)
            partner = i - 1;
        // The partner may lie past the end or be another conversion, which must stay unless its
        // own field is left out.
        if (partner < items.size() && !items[partner].isConversion)
            dropped[partner] = true;
    }
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        if (!dropped[i])
            out += items[i].text;
    return out;
}

// Removes the blanks at both ends that a blank-padded hour or a dropped field can leave.
std::string _TrimmedBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// UTF-8 as code points; bytes that do not decode become U+FFFD.
std::wstring _Wide(const cIKWString& text)
{
    const auto* bytes = reinterpret_cast<const Uint8*>(text.ToChar());
    const size_t length = text.Strlen();
    std::wstring out;
    for (size_t at = 0; at < length;)
    {
        const Uint8 lead = bytes[at];
        // The number of continuation bytes; 4 marks a byte that cannot start a sequence, which is
        // 0x80 to 0xBF or 0xF8 and above.
        const size_t trail = lead < 0x80   ? 0
                             : lead < 0xC0 ? 4
                             : lead < 0xE0 ? 1
                             : lead < 0xF0 ? 2
                             : lead < 0xF8 ? 3
                                           : 4;
        // The mask strips the length bits of the lead byte. For 0xC3 0xA9, trail is 1, 0xC3 & 0x1F
        // is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
        Uint32 code = trail == 0 ? lead : lead & (0x3F >> trail);
        bool valid = trail < 4 && at + trail < length;
        for (size_t i = 1; valid && i <= trail; ++i)
        {
            valid = (bytes[at + i] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[at + i] & 0x3F);
        }
        out += static_cast<wchar_t>(valid ? code : 0xFFFD);
        // After a bad sequence only one byte is skipped, so a valid character that begins right
        // behind it is still found.
        at += valid ? trail + 1 : 1;
    }
    return out;
}

} // namespace

cPXLanguage::cPXLanguage(Uint32 language, cIKWUnknown* owner) : mpOwner(owner)
{
    SetLanguage(language);
}

cPXLanguage::~cPXLanguage() = default;

// Loads everything into locals and takes the lock only for the swap, so other threads keep
// formatting with the old set meanwhile and never meet a mixture of two languages.
void cPXLanguage::SetLanguage(Uint32 language)
{
    const sPXLanguageInfo* info = PXFindLanguage(language);
    auto locale = std::make_unique<cPXPlatformLocale>(info ? info->localeName : "C");
    // An unknown language counts as having no locale data, even though the "C" locale was created
    // for it.
    const bool localeData = info && locale->IsLoaded();
    if (!localeData)
        locale = std::make_unique<cPXPlatformLocale>("C");

    sPXPlatformNumberFormat numbers = _BaseNumbers();
    std::string dateFormat = kBaseDateFormat;
    std::string timeFormat = kBaseTimeFormat;
    if (localeData)
    {
        numbers = locale->GetNumberFormat();
        // An empty decimal point would turn 1.5 into "15". The number's point is settled first
        // because the money point falls back on it.
        if (numbers.decimalPoint.empty())
            numbers.decimalPoint = std::string(".");
        if (numbers.moneyDecimalPoint.empty())
            numbers.moneyDecimalPoint = numbers.decimalPoint;
        if (numbers.negativeSign.empty())
            numbers.negativeSign = std::string("-");
        const std::string amPm = locale->GetTimeFormatAmPm();
        dateFormat = locale->GetDateFormat();
        timeFormat = locale->GetTimeFormat();
        // The composite forms are spelt out so that single fields can be left out of them.
        for (int round = 0; round < 3; ++round)
        {
            // A replacement can bring in another composite form, which a later line or the next
            // round expands. The fixed number of rounds ends the work even when a form contains
            // itself.
            timeFormat = _Replaced(timeFormat, "%X", locale->GetTimeFormat());
            timeFormat = _Replaced(timeFormat, "%r", amPm.empty() ? kBaseTimeFormatAmPm : amPm);
            timeFormat = _Replaced(timeFormat, "%T", "%H:%M:%S");
            timeFormat = _Replaced(timeFormat, "%R", "%H:%M");
        }
        if (dateFormat.empty())
            dateFormat = kBaseDateFormat;
        if (timeFormat.empty())
            timeFormat = kBaseTimeFormat;
    }

    // The formatters use mpLocale with this lock held, so none is using the old locale when it is
    // replaced.
    cPXCriticalSectionLock lock(mLock);
    // Kept as asked for even when unknown: GetLanguageID then returns it while GetCountryID gives
    // 0 and GetName fails.
    mLanguage = language;
    mpInfo = info;
    mpLocale = std::move(locale);
    mbLocaleData = localeData;
    mNumbers = std::move(numbers);
    mDateFormat = std::move(dateFormat);
    mTimeFormat = std::move(timeFormat);
}

bool cPXLanguage::HasLocaleData() const
{
    cPXCriticalSectionLock lock(mLock);
    return mbLocaleData;
}

// Success adds a reference that the caller has to release; for another interface, the out pointer
// is left untouched.
bool cPXLanguage::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLanguageIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWLanguage*>(this);
    AddRef();
    return true;
}

// With an owner, both counting methods pass the call on and mRefCount stays unused, so the object
// and its owner share one lifetime.
Uint32 cPXLanguage::AddRef()
{
    if (mpOwner)
        return mpOwner->AddRef();
    cPXCriticalSectionLock lock(mLock);
    return ++mRefCount;
}

Uint32 cPXLanguage::Release()
{
    if (mpOwner)
        return mpOwner->Release();
    cPXCriticalSectionLock lock(mLock);
    // The count stops at zero, and reaching zero deletes nothing here.
    return mRefCount > 0 ? --mRefCount : 0;
}

Uint32 cPXLanguage::GetLanguageID() const
{
    cPXCriticalSectionLock lock(mLock);
    return mLanguage;
}

Uint32 cPXLanguage::GetCountryID() const
{
    cPXCriticalSectionLock lock(mLock);
    return mpInfo ? mpInfo->country : 0;
}

bool cPXLanguage::GetName(cIKWString& out) const
{
    cPXCriticalSectionLock lock(mLock);
    if (!mpInfo)
        return false;
    out.FromChar(mpInfo->name);
    return true;
}

bool cPXLanguage::GetFolderName(cIKWString& out) const
{
    cPXCriticalSectionLock lock(mLock);
    // For an unknown language the output keeps its old contents.
    if (!mpInfo)
        return false;
    out.FromChar(mpInfo->folderName);
    return true;
}

bool cPXLanguage::TrafficKeepsRight() const
{
    cPXCriticalSectionLock lock(mLock);
    return !mpInfo || mpInfo->trafficKeepsRight;
}

bool cPXLanguage::FormatInteger(Sint64 value, cIKWString& out) const
{
    // Negating in unsigned arithmetic also works for the smallest Sint64, whose magnitude,
    // 9223372036854775808, does not fit the signed type.
    const Uint64 magnitude = value < 0 ? 0 - static_cast<Uint64>(value) : value;
    cPXCriticalSectionLock lock(mLock);
    const std::string digits = _Grouped(std::to_string(magnitude), mNumbers.thousandsSeparator);
    PXStdStringToString(value < 0 ? mNumbers.negativeSign + digits : digits, out);
    return true;
}

bool cPXLanguage::FormatNumber(Float64 value, const char* format, cIKWString& out) const
{
    // The format is checked before PXFormat sees it, because its conversion must match the single
    // Float64 passed.
    if (!_IsNumberFormat(format))
        return false;
    std::string text;
    PXFormat(text, format, value);
    cPXCriticalSectionLock lock(mLock);
    PXStdStringToString(_Localized(text, mNumbers.thousandsSeparator, mNumbers.decimalPoint), out);
    return true;
}

// The amount is in whole units and gets no decimal part. An empty currency leaves the symbol out,
// along with its space.
bool cPXLanguage::FormatMoney(Sint64 amount, cIKWString& out, const cIKWString& currency) const
{
    const Uint64 magnitude = amount < 0 ? 0 - static_cast<Uint64>(amount) : amount;
    cPXCriticalSectionLock lock(mLock);
    const std::string quantity =
        _Grouped(std::to_string(magnitude), mNumbers.moneyThousandsSeparator);
    PXStdStringToString(_Money(quantity, amount < 0, currency.ToChar()), out);
    return true;
}

bool cPXLanguage::FormatMoney(Float64 amount, cIKWString& out, const cIKWString& currency,
                              const char* format) const
{
    if (!_IsNumberFormat(format))
        return false;
    std::string text;
    PXFormat(text, format, amount);
    // The sign is taken from the printed text and cut off, since _Money places it by the
    // language's rules. A value of -0.001 printed with "%.2f" is "-0.00" and so counts as
    // negative.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+'))
        text.erase(0, 1);
    cPXCriticalSectionLock lock(mLock);
    const std::string quantity =
        _Localized(text, mNumbers.moneyThousandsSeparator, mNumbers.moneyDecimalPoint);
    PXStdStringToString(_Money(quantity, negative, currency.ToChar()), out);
    return true;
}

bool cPXLanguage::FormatCurrency(Sint64 amount, cIKWString& out, Uint32 flags) const
{
    if (flags != 0)
        return false;
    // The symbol is copied in a scope of its own, so the lock is released before FormatMoney takes
    // it.
    std::string symbol;
    {
        cPXCriticalSectionLock lock(mLock);
        symbol = mNumbers.currencySymbol;
    }
    return FormatMoney(amount, out, cPXString(symbol));
}

bool cPXLanguage::FormatDate(Uint32 month, Uint32 day, Sint32 year, cIKWString& out,
                             Uint32 style) const
{
    if (style != 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const Sint64 days = _DaysFromCivil(year, month, day);
    sPXPlatformCalendarFields fields;
    fields.year = year;
    fields.month = static_cast<int>(month);
    fields.day = static_cast<int>(day);
    // Sunday is 0 and day 0 was a Thursday, hence the 4. The second step keeps earlier dates in
    // range: for day -5, -1 % 7 is -1, and adding 7 gives 6, Saturday.
    fields.weekDay = static_cast<int>(((days + 4) % 7 + 7) % 7);
    // Counted from 0: 1 February is 31.
    fields.yearDay = static_cast<int>(days - _DaysFromCivil(year, 1, 1));
    cPXCriticalSectionLock lock(mLock);
    PXStdStringToString(mpLocale->FormatCalendar(mDateFormat.c_str(), fields), out);
    return true;
}

bool cPXLanguage::FormatTime(Sint32 hour, Sint32 minute, Sint32 second, cIKWString& out,
                             Uint32 style) const
{
    // A field of -1 is left out of the result; it is set to 0 below only to keep the calendar
    // fields valid.
    if (style != 0 || hour < -1 || hour > 23 || minute < -1 || minute > 59 || second < -1 ||
        second > 59)
        return false;
    sPXPlatformCalendarFields fields;
    fields.year = 2000;
    fields.hour = hour < 0 ? 0 : hour;
    fields.minute = minute < 0 ? 0 : minute;
    fields.second = second < 0 ? 0 : second;
    cPXCriticalSectionLock lock(mLock);
    // With second = -1, the base format "%-H:%M:%S" shrinks to "%-H:%M", and 9:05 prints as
    // "9:05".
    const std::string format = _TimeFormatWithout(mTimeFormat, hour >= 0, minute >= 0, second >= 0);
    PXStdStringToString(_TrimmedBlanks(mpLocale->FormatCalendar(format.c_str(), fields)), out);
    return true;
}

bool cPXLanguage::GetDecimalSeparator(cIKWString& out) const
{
    cPXCriticalSectionLock lock(mLock);
    PXStdStringToString(mNumbers.decimalPoint, out);
    return true;
}

Sint32 cPXLanguage::CompareText(const cIKWString& a, const cIKWString& b, bool caseSensitive) const
{
    const int order = PXPlatformCollate(_Wide(a), _Wide(b), !caseSensitive);
    // Callers get exactly -1, 0 or 1, whatever size of number the collation returns.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Puts sign, symbol and quantity together. The caller must hold mLock, since mNumbers is read here
// without taking it, and must pass the quantity without its sign.
std::string cPXLanguage::_Money(const std::string& quantity, bool negative,
                                const std::string& symbol) const
{
    const bool precedes =
        negative ? mNumbers.negativeSymbolPrecedes : mNumbers.positiveSymbolPrecedes;
    const int spacing = negative ? mNumbers.negativeSpacing : mNumbers.positiveSpacing;
    const int position = negative ? mNumbers.negativeSignPosition : mNumbers.positiveSignPosition;
    const std::string sign = negative ? mNumbers.negativeSign : mNumbers.positiveSign;

    // The pieces in the order the sign position gives: S sign, C currency, V value.
    const char* order;
    // The positions are those of the C library's localeconv: 0 parentheses, 1 sign first, 2 sign
    // last, 3 sign right before the symbol, 4 right after it. The default case serves 1 and
    // unknown values.
    switch (position)
    {
        case 0:
            order = precedes ? "CV" : "VC";
            break;
        case 2:
            order = precedes ? "CVS" : "VCS";
            break;
        case 3:
            order = precedes ? "SCV" : "VSC";
            break;
        case 4:
            order = precedes ? "CSV" : "VCS";
            break;
        default:
            order = precedes ? "SCV" : "SVC";
            break;
    }
    // Empty pieces are removed before the spacing is worked out, so no space is left beside a
    // missing sign or symbol.
    std::string kinds;
    for (const char* at = order; *at; ++at)
        if ((*at != 'S' || !sign.empty()) && (*at != 'C' || !symbol.empty()))
            kinds += *at;
    const bool signBySymbol =
        kinds.find("SC") != std::string::npos || kinds.find("CS") != std::string::npos;

    std::string out;
    for (size_t i = 0; i < kinds.size(); ++i)
    {
        if (i > 0)
        {
            // Spacing 1 parts the value from the symbol, or from sign and symbol when these are
            // adjacent; spacing 2 parts the sign from the symbol when adjacent, otherwise from the
            // value. For "SCV", 1 gives "-$ 5" and 2 gives "- $5".
            const std::string pair = kinds.substr(i - 1, 2);
            const bool space = (spacing == 1 && (signBySymbol ? pair.find('V') != std::string::npos
                                                              : pair == "CV" || pair == "VC")) ||
                               (spacing == 2 && (signBySymbol ? pair == "SC" || pair == "CS"
                                                              : pair == "SV" || pair == "VS"));
            if (space)
                out += ' ';
        }
        out += kinds[i] == 'S' ? sign : kinds[i] == 'C' ? symbol : quantity;
    }
    // At position 0 the order has no sign, so the parentheses alone show a negative amount:
    // "($5)".
    return position == 0 && negative ? "(" + out + ")" : out;
}
