// Arbitrary text as a vyr:// address and as an activated link: a key comes only from the exact
// prefix, and with no resource manager and no city neither reads nor opens anything.
#include "fuzz/WebFuzzing.h"
#include "util/cPXString.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/url/cPXURL.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cPXString text(std::string(reinterpret_cast<const char*>(data), size));

    cKWPersistResourceKey key;
    if (VYRReadURLKey(text, key))
    {
        WebFuzzCheck(std::strncmp(text.ToChar(), "vyr://", 6) == 0);
        WebFuzzCheck(key.type == kVYRLinkResourceType);
    }
    const cKWRefPtr<cVYRURLSchemeHandler> handler(new cVYRURLSchemeHandler());
    cPXURL url(text);
    handler->CanHandle(url);
    cPXString read("untouched");
    WebFuzzCheck(!handler->Load(url, read) && read == cPXString("untouched"));
    WebFuzzCheck(!HandleVYRLink(text));
    return 0;
}
