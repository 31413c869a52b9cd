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
