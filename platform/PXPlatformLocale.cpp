/*
 * Reads number, money, date and time conventions from the C library's named locales and compares
 * texts by the user's collation. A cPXPlatformLocale only borrows its handle from a table that
 * _Loaded fills, and its getters query that handle without touching the global locale. The date
 * and time formats they return are strftime patterns that FormatCalendar can take.
 * PXPlatformCollate works apart from these objects, with one locale taken from the environment.
 */
#include "platform/PXPlatformLocale.h"

#include <clocale>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <mutex>

namespace
{

locale_t _Handle(void* locale)
{
    return static_cast<locale_t>(locale);
}

std::string _Info(locale_t locale, nl_item item)
{
    const char* text = nl_langinfo_l(item, locale);
    return text ? text : "";
}

// A one-byte number of the monetary data; CHAR_MAX (unknown) becomes the fallback.
int _Number(locale_t locale, nl_item item, int fallback)
{
    const char* text = nl_langinfo_l(item, locale);
    if (!text)
        return fallback;
    // The byte itself is the number, not a digit character. CHAR_MAX is 127 where char is signed
    // and 255 where it is not, so both count as unknown.
    const int value = static_cast<unsigned char>(text[0]);
    return value == 127 || value == 255 ? fallback : value;
}

// The user's collation, made once and kept for the process.
locale_t _UserLocale()
{
    // The character type data is loaded along with the collation because _Lowered needs it.
    static const locale_t locale = []
    {
        locale_t made = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", nullptr);
        return made ? made : newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}

std::wstring _Lowered(std::wstring text, locale_t locale)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
    return text;
}

// Each name is loaded once and kept for the process: loading is slow, and the C library loses a
// little memory on every load from a private locale folder.
void* _Loaded(const std::string& name)
{
    static std::mutex lock;
    // Allocated and never deleted, so the handles outlive static destruction at exit.
    static auto* loaded = new std::map<std::string, locale_t>();
    // Held during newlocale too, so two threads cannot load the same name twice.
    std::lock_guard guard(lock);
    const auto found = loaded->find(name);
    if (found != loaded->end())
        return found->second;
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    // A failed load is kept as null, so that name is not tried again in this process.
    loaded->emplace(name, locale);
    return locale;
}

} // namespace

cPXPlatformLocale::cPXPlatformLocale(const char* name) : mpLocale(_Loaded(name ? name : "C")) {}

// Other objects of the same name share the handle, so it must not be freed here.
cPXPlatformLocale::~cPXPlatformLocale() = default;

sPXPlatformNumberFormat cPXPlatformLocale::GetNumberFormat() const
{
    sPXPlatformNumberFormat format;
    if (!mpLocale)
        return format;
    const locale_t locale = _Handle(mpLocale);
    format.decimalPoint = _Info(locale, RADIXCHAR);
    format.thousandsSeparator = _Info(locale, THOUSEP);
    format.moneyDecimalPoint = _Info(locale, MON_DECIMAL_POINT);
    format.moneyThousandsSeparator = _Info(locale, MON_THOUSANDS_SEP);
    format.currencySymbol = _Info(locale, CURRENCY_SYMBOL);
    format.positiveSign = _Info(locale, POSITIVE_SIGN);
    format.negativeSign = _Info(locale, NEGATIVE_SIGN);
    format.positiveSymbolPrecedes = _Number(locale, P_CS_PRECEDES, 1) != 0;
    format.negativeSymbolPrecedes = _Number(locale, N_CS_PRECEDES, 1) != 0;
    format.positiveSpacing = _Number(locale, P_SEP_BY_SPACE, 0);
    format.negativeSpacing = _Number(locale, N_SEP_BY_SPACE, 0);
    format.positiveSignPosition = _Number(locale, P_SIGN_POSN, 1);
    format.negativeSignPosition = _Number(locale, N_SIGN_POSN, 1);
    return format;
}

std::string cPXPlatformLocale::GetDateFormat() const
{
    return mpLocale ? _Info(_Handle(mpLocale), D_FMT) : std::string();
}

std::string cPXPlatformLocale::GetTimeFormat() const
{
    return mpLocale ? _Info(_Handle(mpLocale), T_FMT) : std::string();
}

std::string cPXPlatformLocale::GetTimeFormatAmPm() const
{
    return mpLocale ? _Info(_Handle(mpLocale), T_FMT_AMPM) : std::string();
}

std::string cPXPlatformLocale::FormatCalendar(const char* format,
                                              const sPXPlatformCalendarFields& fields) const
{
    if (!mpLocale || !format || !*format)
        return std::string();
    std::tm time{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. Week day and
    // year day are used as given, not worked out from the date.
    time.tm_year = fields.year - 1900;
    time.tm_mon = fields.month - 1;
    time.tm_mday = fields.day;
    time.tm_wday = fields.weekDay;
    time.tm_yday = fields.yearDay;
    time.tm_hour = fields.hour;
    time.tm_min = fields.minute;
    time.tm_sec = fields.second;
    time.tm_isdst = -1;
    // strftime cannot tell an empty result from a short buffer: grow until it fits.
    for (size_t size = 128; size <= 8192; size *= 2)
    {
        std::string out(size, '\0');
        const size_t length = strftime_l(out.data(), size, format, &time, _Handle(mpLocale));
        if (length > 0)
        {
            out.resize(length);
            return out;
        }
    }
    // Reached after seven tries, from 128 to 8192 bytes, when the text is empty or does not fit.
    return std::string();
}

int PXPlatformCollate(const std::wstring& a, const std::wstring& b, bool ignoreCase)
{
    const locale_t locale = _UserLocale();
    if (!locale)
        return a.compare(b);
    // The lowered copies are temporaries that live until the call returns. wcscoll_l stops at a
    // zero character, so text after one is not compared.
    if (ignoreCase)
        return wcscoll_l(_Lowered(a, locale).c_str(), _Lowered(b, locale).c_str(), locale);
    return wcscoll_l(a.c_str(), b.c_str(), locale);
}
