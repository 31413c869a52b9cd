// Splits arbitrary text into a command line and asks it for switches and numbers.
#include "util/cPXCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cPXCommandLine line(text.c_str());
    cPXString value;
    // Runs one index past the last argument, so both getters must also cope with an index equal to
    // the count.
    for (Uint32 i = 0; i <= line.GetArgumentCount(); ++i)
    {
        const cPXString& argument = line.GetArgument(i);
        line.GetArgumentAsUint32(i);
        if (argument.str().size() > 1)
        {
            // Drops the first character and stops before the first colon: "-name:value" gives
            // "name". Without a colon the length is huge and the rest is taken.
            const std::string name = argument.str().substr(1, argument.str().find(':') - 1);
            if (!line.HasOption(name) && line.GetOptionValue(name, value, true))
                std::abort();
        }
    }
    // Ends only if each removal at index 0 lowers the count.
    while (line.GetArgumentCount() > 0)
        line.RemoveArgument(0);
    return 0;
}
