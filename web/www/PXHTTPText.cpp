#include "web/www/PXHTTPText.h"

#include <cctype>
#include <cstring>
#include <string>

Uint32 PXSplitText(const cPXString& text, std::vector<cPXString>& parts, Uint32 maximum,
                   bool quoting, char separator, bool trim)
{
    parts.clear();
    if (maximum == 0)
        return 0;
    std::string current;
    bool quoted = false;
    auto finish = [&]() {
        cPXString part(current);
        if (trim)
            part.Trim();
        parts.push_back(part);
        current.clear();
    };
    for (char c : text.str())
    {
        if (quoting && c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == separator && !quoted && parts.size() + 1 < maximum)
        {
            finish();
            continue;
        }
        current.push_back(c);
    }
    finish();
    if (parts.back().IsEmpty())
        parts.pop_back();
    return static_cast<Uint32>(parts.size());
}

Uint32 PXReadDecimalSaturated(std::string_view text)
{
    Uint64 value = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + static_cast<Uint64>(c - '0');
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<Uint32>(value);
}

namespace
{

// A cursor over the date text; every read fails rather than running past the end.
struct sDateReader
{
    const std::string& text;
    std::size_t position = 0;

    bool Char(char expected)
    {
        if (position < text.size() && text[position] == expected)
        {
            ++position;
            return true;
        }
        return false;
    }
    void Spaces()
    {
        while (position < text.size() && text[position] == ' ')
            ++position;
    }
    std::string Letters()
    {
        std::string word;
        while (position < text.size() && std::isalpha(static_cast<unsigned char>(text[position])))
            word.push_back(text[position++]);
        return word;
    }
    // Between minDigits and maxDigits digits; false for any other count.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& out, std::size_t* count = nullptr)
    {
        std::size_t digits = 0;
        out = 0;
        while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])))
        {
            if (++digits > maxDigits)
                return false;
            out = out * 10 + (text[position++] - '0');
        }
        if (count != nullptr)
            *count = digits;
        return digits >= minDigits;
    }
};

bool _IsDayName(const std::string& word)
{
    static const char* const kDays[][2] = {{"Mon", "Monday"},   {"Tue", "Tuesday"},
                                           {"Wed", "Wednesday"}, {"Thu", "Thursday"},
                                           {"Fri", "Friday"},   {"Sat", "Saturday"},
                                           {"Sun", "Sunday"}};
    for (const auto& day : kDays)
        if (word == day[0] || word == day[1])
            return true;
    return false;
}

int _Month(const std::string& word)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (word == kMonths[i])
            return i + 1;
    return 0;
}

bool _Time(sDateReader& reader, int& hour, int& minute, int& second)
{
    return reader.Number(2, 2, hour) && reader.Char(':') && reader.Number(2, 2, minute) &&
           reader.Char(':') && reader.Number(2, 2, second);
}

bool _IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

Sint64 _DaysSince1970(int year, int month, int day)
{
    static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    Sint64 days = 0;
    for (int y = 1970; y < year; ++y)
        days += _IsLeap(y) ? 366 : 365;
    days += kBefore[month - 1] + (month > 2 && _IsLeap(year) ? 1 : 0);
    return days + day - 1;
}

} // namespace

Uint32 PXParseHTTPDate(const cPXString& text)
{
    const std::string& source = text.str();
    sDateReader reader{source};
    reader.Spaces();
    if (!_IsDayName(reader.Letters()))
        return 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (reader.Char(','))
    {
        reader.Spaces();
        if (!reader.Number(1, 2, day))
            return 0;
        if (reader.Char('-'))
        {
            std::size_t digits = 0;
            month = _Month(reader.Letters());
            if (!reader.Char('-') || !reader.Number(2, 4, year, &digits) || digits == 3)
                return 0;
            if (digits == 2)
                year += year < 70 ? 2000 : 1900;
        }
        else
        {
            if (!reader.Char(' '))
                return 0;
            month = _Month(reader.Letters());
            if (!reader.Char(' ') || !reader.Number(4, 4, year))
                return 0;
        }
        if (!reader.Char(' ') || !_Time(reader, hour, minute, second) || !reader.Char(' '))
            return 0;
        const std::string zone = reader.Letters();
        if (zone != "GMT" && zone != "UTC")
            return 0;
    }
    else
    {
        if (!reader.Char(' '))
            return 0;
        month = _Month(reader.Letters());
        reader.Spaces();
        if (!reader.Number(1, 2, day) || !reader.Char(' ') || !_Time(reader, hour, minute, second) ||
            !reader.Char(' ') || !reader.Number(4, 4, year))
            return 0;
    }
    reader.Spaces();
    if (reader.position != source.size())
        return 0;

    static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 0 || year < 1970 || hour > 23 || minute > 59 || second > 59 || day < 1)
        return 0;
    const int length = kLengths[month - 1] + (month == 2 && _IsLeap(year) ? 1 : 0);
    if (day > length)
        return 0;
    const Sint64 seconds =
        _DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<Uint32>(seconds);
}
