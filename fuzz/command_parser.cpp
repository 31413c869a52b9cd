// Feeds arbitrary block command files, line by line, to a parser with every built-in command.
// It must fail only with parse errors.
#include "fuzz/CommandFuzzing.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cKWRefPtr<cKWCommandParser> parser(new vh_fuzz::cBudgetedParser());
    parser->Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        try
        {
            parser->ParseLine(text.substr(start, end - start).c_str());
        }
        catch (const cParseError&)
        {
        }
        start = end + 1;
    }
    parser->Shutdown();
    return 0;
}
