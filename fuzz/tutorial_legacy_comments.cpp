// Parses arbitrary text as a tutorial text's legacy comments.
#include "advisors/tutorial/VYRTutorialLegacy.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const sVYRLegacySetting& setting : VYRParseLegacyComments(text.c_str()))
        if (setting.key.IsEmpty() || setting.key.Find('=') >= 0)
            std::abort();
    return 0;
}
