#include "web/http/cPXHTTPMessage.h"

#include "util/PXFileSystem.h"
#include "util/PXMemory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace
{

const char* const kHeaderNames[] = {
    nullptr,
    "Cache-Control",
    "Connection",
    "Date",
    "Pragma",
    "Transfer-Encoding",
    "Upgrade",
    "Via",
    "Accept",
    "Accept-Charset",
    "Accept-Encoding",
    "Accept-Language",
    "Authorization",
    "From",
    "Host",
    "If-Modified-Since",
    "If-Match",
    "If-None-Match",
    "If-Range",
    "If-Unmodified-Since",
    "Max-Forwards",
    "Proxy-Authorization",
    "Range",
    "Referer",
    "User-Agent",
    "Age",
    "Location",
    "Proxy-Authenticate",
    "Public",
    "Retry-After",
    "Server",
    "Vary",
    "Warning",
    "WWW-Authenticate",
    "Allow",
    "Content-Base",
    "Content-Encoding",
    "Content-Language",
    "Content-Length",
    "Content-Location",
    "Content-MD5",
    "Content-Range",
    "Content-Type",
    "ETag",
    "Expires",
    "Last-Modified",
    "Alternates",
    "Content-Version",
    "Derived-From",
    "Link",
    "URI",
    "Keep-Alive",
    "Set-Cookie",
    "Set-Cookie2",
    "Cookie",
};

const char* const kMethodTable[] = {
    nullptr, "OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "PATCH", "LINK", "UNLINK",
};

// Beyond this the status line is no status line a server sends.
constexpr std::size_t kLongestStatusLine = 384;

bool _IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool _IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::vector<std::string> _Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string::npos)
    {
        const std::size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word as a decimal number of at most maxDigits digits.
bool _DateNumber(const std::string& word, std::size_t maxDigits, Uint32& out)
{
    if (word.empty() || word.size() > maxDigits)
        return false;
    out = 0;
    for (const char c : word)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        out = out * 10 + static_cast<Uint32>(c - '0');
    }
    return true;
}

bool _IsLeapYear(Uint32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

Uint32 _DaysInMonth(Uint32 month, Uint32 year)
{
    static const Uint32 kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1] + (month == 2 && _IsLeapYear(year) ? 1 : 0);
}

std::string _Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool _EqualsNoCase(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

} // namespace

cPXHTTPMessage::~cPXHTTPMessage()
{
    if (bodyInFile && !body.IsEmpty())
        PXDeleteFile(body);
}

Uint32 cPXHTTPMessage::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXHTTPMessage::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xffffffffu)
        return count;
    delete this;
    return 0;
}

const char* GetHeaderName(Uint32 id)
{
    return id < std::size(kHeaderNames) ? kHeaderNames[id] : nullptr;
}

bool FindHeaderByName(const cPXHTTPMessage& message, const char* name, cPXString* value, Uint32 n)
{
    Uint32 seen = 0;
    for (const tPXHTTPHeader& header : message.headers)
    {
        if (strcasecmp(header.first.c_str(), name) != 0)
            continue;
        if (seen++ == n)
        {
            if (value != nullptr)
                *value = header.second;
            return true;
        }
    }
    if (value != nullptr)
        value->Clear();
    return false;
}

bool FindHeader(const cPXHTTPMessage& message, Uint32 id, cPXString* value, Uint32 n)
{
    const char* name = GetHeaderName(id);
    if (name == nullptr)
    {
        if (value != nullptr)
            value->Clear();
        return false;
    }
    return FindHeaderByName(message, name, value, n);
}

void AddHeader(cPXHTTPMessage& message, const tPXHTTPHeader& header)
{
    message.headers.push_back(header);
}

bool RemoveHeader(cPXHTTPMessage& message, Uint32 id, Uint32 n)
{
    const char* name = GetHeaderName(id);
    if (name == nullptr)
        return false;
    Uint32 seen = 0;
    for (auto it = message.headers.begin(); it != message.headers.end(); ++it)
    {
        if (strcasecmp(it->first.c_str(), name) == 0 && seen++ == n)
        {
            message.headers.erase(it);
            return true;
        }
    }
    return false;
}

Uint32 ParseHeaderBlock(cPXHTTPMessage& message, std::string_view text)
{
    std::string name;
    std::string value;
    bool collectingName = true;
    bool lineStart = true;
    std::size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (lineStart)
        {
            lineStart = false;
            if (_IsBlank(c))
            {
                while (i < text.size() && _IsBlank(text[i]))
                    ++i;
                collectingName = false;
                continue;
            }
        }
        if (_IsLineEnd(c))
        {
            while (i < text.size() && _IsLineEnd(text[i]))
                ++i;
            lineStart = true;
            // Only a space after the break continues the header.
            if (i < text.size() && text[i] == ' ')
                continue;
            if (!name.empty())
                AddHeader(message, {cPXString(name), cPXString(value)});
            name.clear();
            value.clear();
            collectingName = true;
            continue;
        }
        if (c == ':' && value.empty())
        {
            ++i;
            while (i < text.size() && _IsBlank(text[i]))
                ++i;
            collectingName = false;
            continue;
        }
        (collectingName ? name : value).push_back(c);
        ++i;
    }
    if (!name.empty() && !value.empty())
        AddHeader(message, {cPXString(name), cPXString(value)});
    return static_cast<Uint32>(message.headers.size());
}

Sint32 GetStatusCode(const cPXHTTPMessage& message)
{
    if (message.headers.empty())
        return 0;
    const std::string& line = message.headers.front().first.str();
    if (line.size() >= kLongestStatusLine)
        return 0;
    std::size_t p = 0;
    while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p])))
        ++p;
    while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p])))
        ++p;
    if (p >= line.size())
        return 0;
    // Held at the largest signed value: a run of digits never wraps into another status.
    Sint64 code = 0;
    for (; p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])); ++p)
        code = std::min<Sint64>(code * 10 + (line[p] - '0'), 0x7fffffff);
    return static_cast<Sint32>(code);
}

bool GetVersion(cPXHTTPMessage& message, Sint32& major, Sint32& minor)
{
    if (message.versionMajor < 0 || message.versionMinor < 0)
    {
        message.versionMajor = 0;
        message.versionMinor = 0;
        const std::string line =
            message.headers.empty() ? std::string() : message.headers.front().first.str();
        if (line.size() >= 8 && line.compare(0, 4, "HTTP") == 0)
        {
            if (std::isdigit(static_cast<unsigned char>(line[5])))
                message.versionMajor = line[5] - '0';
            if (std::isdigit(static_cast<unsigned char>(line[7])))
                message.versionMinor = line[7] - '0';
        }
    }
    major = message.versionMajor;
    minor = message.versionMinor;
    return true;
}

const char* GetMethodName(Uint32 code)
{
    return code < std::size(kMethodTable) ? kMethodTable[code] : nullptr;
}

Uint32 GetMethodCode(const char* text, Uint32 length)
{
    if (text == nullptr)
        return 0;
    const std::size_t compared = length == 0xFFFFFFFFu ? std::strlen(text) + 1 : length;
    for (Uint32 code = 1; code < std::size(kMethodTable); ++code)
    {
        // The name's terminator takes part, so a whole text must match the whole name.
        if (std::strncmp(text, kMethodTable[code], compared) == 0)
            return code;
    }
    return 0;
}

Uint32 ParseDayName(std::string_view text, bool longNames)
{
    static const char* const kShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kLong[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    const char* const* names = longNames ? kLong : kShort;
    for (Uint32 i = 0; i < 7; ++i)
    {
        if (_EqualsNoCase(text, names[i]))
            return i + 1;
    }
    return 0;
}

Uint32 ParseMonthName(std::string_view text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (Uint32 i = 0; i < 12; ++i)
    {
        if (_EqualsNoCase(text, kMonths[i]))
            return i + 1;
    }
    return 0;
}

bool BreakDownHTTPDate(std::string_view text, Uint32& weekday, Uint32& day, Uint32& month,
                       Uint32& year, Uint32& hour, Uint32& minute, Uint32& second)
{
    if (text.size() >= 48)
        return false;
    std::string date(text);
    const std::size_t comma = date.find(',');
    const auto blank = [&date](std::size_t at)
    {
        if (at >= date.size())
            return false;
        date[at] = ' ';
        return true;
    };
    std::vector<std::string> words;
    bool longDay = false;
    if (comma == 3 && date.size() == 29)
    {
        std::string dashes = date;
        dashes[7] = ' ';
        dashes[11] = ' ';
        if (_Words(date).size() != 6 && _Words(dashes).size() != 6)
            return false;
        for (const std::size_t at : {3, 7, 11, 19, 22})
            blank(at);
        words = _Words(date);
        if (words.size() != 8)
            return false;
    }
    else if (comma != std::string::npos && comma != 3 && date.size() >= 30 && date.size() <= 35)
    {
        const std::vector<std::string> parts = _Words(date);
        if (parts.size() != 4 || (parts[1].size() != 9 && parts[1].size() != 11))
            return false;
        const std::size_t colon = parts[1].size() == 9 ? comma + 14 : comma + 16;
        for (const std::size_t at : {comma, comma + 4, comma + 8, colon, colon + 3})
        {
            if (!blank(at))
                return false;
        }
        words = _Words(date);
        if (words.size() != 8)
            return false;
        longDay = true;
    }
    else if (comma == std::string::npos && date.size() == 24 && _Words(date).size() == 5)
    {
        const std::size_t colon = date.find(':');
        if (colon == std::string::npos || !blank(colon) || !blank(colon + 3))
            return false;
        words = _Words(date);
        if (words.size() != 7)
            return false;
        // Weekday, month, day, the time and the year last.
        words = {words[0], words[2], words[1], words[6], words[3], words[4], words[5]};
    }
    else
        return false;
    weekday = ParseDayName(words[0], longDay);
    month = ParseMonthName(words[2]);
    if (weekday == 0 || month == 0 || !_DateNumber(words[1], 2, day) ||
        !_DateNumber(words[3], 4, year) || !_DateNumber(words[4], 2, hour) ||
        !_DateNumber(words[5], 2, minute) || !_DateNumber(words[6], 2, second))
        return false;
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    return day >= 1 && day <= _DaysInMonth(month, year) && hour < 24 && minute < 60 && second < 60;
}

Uint32 HTTPDateToSeconds(Uint32, Uint32 day, Uint32 month, Uint32 year, Uint32 hour, Uint32 minute,
                         Uint32 second)
{
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > _DaysInMonth(month, year) ||
        hour > 23 || minute > 59 || second > 59)
        return 0;
    // Past the last second 32 bits hold: saturated, never wrapped into an early date.
    if (year > 2106)
        return 0xFFFFFFFFu;
    Sint64 days = 0;
    for (Uint32 y = 1970; y < year; ++y)
        days += _IsLeapYear(y) ? 366 : 365;
    for (Uint32 m = 1; m < month; ++m)
        days += _DaysInMonth(m, year);
    days += day - 1;
    const Sint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<Uint32>(seconds);
}

Uint32 ParseHTTPDate(std::string_view text)
{
    Uint32 weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!BreakDownHTTPDate(text, weekday, day, month, year, hour, minute, second))
        return 0;
    return HTTPDateToSeconds(weekday, day, month, year, hour, minute, second);
}

Uint32 SplitFields(std::string_view text, std::vector<cPXString>& fields, Uint32 limit, bool quotes,
                   char separator, bool trim)
{
    fields.clear();
    if (limit == 0)
        return 0;
    const auto close = [&](std::string field)
    {
        if (trim)
            field = _Trimmed(field);
        if (quotes && field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = field.substr(1, field.size() - 2);
        fields.emplace_back(field);
    };
    std::string current;
    bool quoted = false;
    for (const char c : text)
    {
        if (quotes && c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == separator && !quoted)
        {
            close(current);
            current.clear();
            if (fields.size() == limit)
                return limit;
            continue;
        }
        current.push_back(c);
    }
    if (!current.empty())
        close(current);
    if (fields.empty() && !text.empty())
        fields.emplace_back(trim ? _Trimmed(std::string(text)) : std::string(text));
    else
        return static_cast<Uint32>(fields.size());
    return 0;
}
