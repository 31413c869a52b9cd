#include "web/http/cPXHTTPMessage.h"

#include "util/PXFileSystem.h"
#include "util/PXMemory.h"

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
