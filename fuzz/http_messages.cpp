// Arbitrary text as a server's header block: parsed into pairs, the status code and version read
// from its first line, looked up by name and removed again; the same text as a method name, a
// day or month name, a date, a header value split into fields and a chunked body.
#include "fuzz/WebFuzzing.h"
#include "web/http/cPXHTTPClient.h"
#include "web/http/cPXHTTPMessage.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cPXHTTPMessage message;
    const Uint32 count = ParseHeaderBlock(message, text);
    WebFuzzCheck(count == message.headers.size());
    // Every header holds characters of the text, and line breaks end them.
    for (const tPXHTTPHeader& header : message.headers)
        WebFuzzCheck(header.first.size() + header.second.size() <= size &&
                     header.first.str().find_first_of("\r\n") == std::string::npos);
    WebFuzzCheck(GetStatusCode(message) >= 0);
    Sint32 major = 0;
    Sint32 minor = 0;
    GetVersion(message, major, minor);
    WebFuzzCheck(major >= 0 && major <= 9 && minor >= 0 && minor <= 9);
    cPXString value;
    FindHeader(message, kPXHTTPHeaderSetCookie, &value, 1);
    while (RemoveHeader(message, kPXHTTPHeaderDate, 0))
    {
    }

    GetMethodCode(text.c_str(), static_cast<Uint32>(size));
    GetMethodCode(text.c_str(), 0xFFFFFFFFu);
    ParseDayName(text, true);
    ParseMonthName(text);
    Uint32 weekday = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (BreakDownHTTPDate(text, weekday, day, month, year, hour, minute, second))
        WebFuzzCheck(day >= 1 && day <= 31 && month >= 1 && month <= 12 && hour < 24 &&
                     minute < 60 && second < 60 &&
                     ParseHTTPDate(text) ==
                         HTTPDateToSeconds(weekday, day, month, year, hour, minute, second));
    else
        WebFuzzCheck(ParseHTTPDate(text) == 0);
    std::vector<cPXString> fields;
    WebFuzzCheck(SplitFields(text, fields, 8, true, ',', true) <= 8 && fields.size() <= 8);

    // The same text as a chunked body: its first half already received, the rest arriving a
    // few bytes at a time from a source that then runs dry.
    std::size_t offered = size / 2;
    std::size_t body = 0;
    PXReadChunkedBody(
        text.substr(0, offered),
        [&](std::string& into)
        {
            if (offered >= size)
                return kPXHTTPReadLost;
            const std::size_t piece = std::min<std::size_t>(5, size - offered);
            into.append(text, offered, piece);
            offered += piece;
            return kPXHTTPReadDone;
        },
        [&](const char*, std::size_t bytes)
        {
            body += bytes;
            return true;
        });
    WebFuzzCheck(body <= size);
    return 0;
}
