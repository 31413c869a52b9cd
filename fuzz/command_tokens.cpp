// Feeds arbitrary lines to the block command tokenizer. It must stay inside the line, fail only
// with a parse error, and count what it splits.
#include "script/KWCommandTokens.h"
#include "script/cParseError.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cPXString line(reinterpret_cast<const char*>(data), static_cast<Sint32>(size));
    cKWTokenList tokens;
    try
    {
        const Uint32 count = Tokenize(tokens, line);
        if (count != tokens.size() || count != CountTokens(line))
            abort();
    }
    catch (const cParseError&)
    {
    }
    return 0;
}
