// Arbitrary text as a URL: parsed by both kinds of record, composed, resolved against a fixed
// base, and its path folded, unescaped and made a local path. Folding and unescaping never make
// a text longer.
#include "fuzz/WebFuzzing.h"
#include "web/url/cPXURL.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cPXString text(std::string(reinterpret_cast<const char*>(data), size));

    cPXURL fromText(text);
    fromText.GetSchemeCode();
    fromText.Compose();
    cPXURL again(fromText.GetText());
    again.GetHost();

    cPXURL hostFirst;
    hostFirst.SetText(text, true);
    if (hostFirst.Parse(text))
        hostFirst.Compose();

    const cPXString base("http://user:pw@base.example:8080/a/b/c.html;p?q#f");
    cPXURL resolved;
    resolved.SetRelative(text, &base);
    resolved.GetPath();
    cPXURL baseRecord(base);
    cPXURL resolvedByRecord;
    resolvedByRecord.SetRelative(text, baseRecord);

    cPXString path(text);
    PXFoldURLPath(path);
    WebFuzzCheck(path.size() <= text.size());
    cPXString decoded;
    PXDecodePercent(text, decoded);
    WebFuzzCheck(decoded.size() <= text.size());
    cPXString local;
    PXURLToFilePath(text, local);
    WebFuzzCheck(local.size() <= text.size());
    return 0;
}
