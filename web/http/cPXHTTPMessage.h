#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string_view>
#include <utility>
#include <vector>

// Header ids of the fixed header table.
constexpr Uint32 kPXHTTPHeaderCacheControl = 1;
constexpr Uint32 kPXHTTPHeaderDate = 3;
constexpr Uint32 kPXHTTPHeaderPragma = 4;
constexpr Uint32 kPXHTTPHeaderExpires = 44;
constexpr Uint32 kPXHTTPHeaderSetCookie = 52;
constexpr Uint32 kPXHTTPHeaderSetCookie2 = 53;
constexpr Uint32 kPXHTTPHeaderCookie = 54;

// Method codes.
constexpr Uint32 kPXHTTPMethodGet = 2;
constexpr Uint32 kPXHTTPMethodPost = 4;
constexpr Uint32 kPXHTTPMethodPut = 5;

using tPXHTTPHeader = std::pair<cPXString, cPXString>;

// One HTTP request or response. A message whose body was spooled holds the spool file's path as
// its body and deletes that file when it goes.
class cPXHTTPMessage
{
public:
    cPXHTTPMessage() = default;
    virtual ~cPXHTTPMessage();
    cPXHTTPMessage(const cPXHTTPMessage&) = delete;
    cPXHTTPMessage& operator=(const cPXHTTPMessage&) = delete;

    Uint32 AddRef();
    Uint32 Release();

    cPXString method;
    cPXString url;
    cPXString firstUrl;
    cPXString rawText;
    std::vector<tPXHTTPHeader> headers;
    bool bodyInFile = false;
    cPXString body;
    Uint32 redirectCount = 0;
    // Every redirect followed to reach it was a permanent one (301).
    bool movedPermanently = false;
    // The response's protocol version; -1 until GetVersion first reads it.
    Sint32 versionMajor = -1;
    Sint32 versionMinor = -1;

private:
    Uint32 mRefCount = 0;
};

// The header's exact name, or null for an id outside the table.
const char* GetHeaderName(Uint32 id);
// The n-th header (0 = first) of that name, compared without regard to case.
bool FindHeaderByName(const cPXHTTPMessage& message, const char* name, cPXString* value, Uint32 n);
bool FindHeader(const cPXHTTPMessage& message, Uint32 id, cPXString* value, Uint32 n);
void AddHeader(cPXHTTPMessage& message, const tPXHTTPHeader& header);
// Removes the n-th header (0 = first) of the id's name; false when there is none.
bool RemoveHeader(cPXHTTPMessage& message, Uint32 id, Uint32 n);
// Appends the header lines of the text; a line without a colon (the status line) is a header
// with an empty value, and a line that begins with a space continues the one before it.
// Answers the number of headers afterwards.
Uint32 ParseHeaderBlock(cPXHTTPMessage& message, std::string_view text);
// The number of the status line's second word; 0 without one.
Sint32 GetStatusCode(const cPXHTTPMessage& message);
// The version of the status line "HTTP/m.n", 0 and 0 when it has none; read once, then kept.
bool GetVersion(cPXHTTPMessage& message, Sint32& major, Sint32& minor);

// The method's name, or null for a code outside the table.
const char* GetMethodName(Uint32 code);
// The first code whose name matches the first length characters (all ones: the whole text),
// with regard to case; 0 when none does.
Uint32 GetMethodCode(const char* text, Uint32 length);
// 1 (Monday) to 7 from the short or, with longNames, the long day names; 1 (January) to 12
// from the month names; letter case aside, the whole word; 0 when unknown.
Uint32 ParseDayName(std::string_view text, bool longNames);
Uint32 ParseMonthName(std::string_view text);

// The fields of an HTTP date in one of its forms ("Sun, 06 Nov 1994 08:49:37 GMT", also with
// dashes, "Sunday, 06-Nov-94 08:49:37 GMT", "Sunday, 06-Nov-1994 08:49:37 GMT", "Sun Nov  6
// 08:49:37 1994"); a two-digit year below 50 is in this century, one from 50 in the last. False
// for anything else, a field outside its range included.
bool BreakDownHTTPDate(std::string_view text, Uint32& weekday, Uint32& day, Uint32& month,
                       Uint32& year, Uint32& hour, Uint32& minute, Uint32& second);
// The UTC instant as seconds since 1970: 0 before 1970 or for fields outside their ranges,
// 0xFFFFFFFF from 2106 on. The weekday takes no part.
Uint32 HTTPDateToSeconds(Uint32 weekday, Uint32 day, Uint32 month, Uint32 year, Uint32 hour,
                         Uint32 minute, Uint32 second);
// 0 when the text is no HTTP date.
Uint32 ParseHTTPDate(std::string_view text);

// Splits the text at the separator into at most limit fields; with quotes a double quote
// toggles quoting (and is dropped) and a separator inside quotes does not split; with trim,
// spaces and tabs leave both ends of each field. A trailing empty field is not counted, and a
// text that yields no field is placed whole in field 0 with the count still 0. A limit of 0
// writes nothing.
Uint32 SplitFields(std::string_view text, std::vector<cPXString>& fields, Uint32 limit, bool quotes,
                   char separator, bool trim);
