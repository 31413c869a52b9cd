#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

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

private:
    Uint32 mRefCount = 0;
};

// The header's exact name, or null for an id outside the table.
const char* GetHeaderName(Uint32 id);
// The n-th header (0 = first) of that name, compared without regard to case.
bool FindHeaderByName(const cPXHTTPMessage& message, const char* name, cPXString* value, Uint32 n);
bool FindHeader(const cPXHTTPMessage& message, Uint32 id, cPXString* value, Uint32 n);
void AddHeader(cPXHTTPMessage& message, const tPXHTTPHeader& header);
