// Feeds the words of a script command line, as scripts, typed lines and the net command
// generator give them, to the key names, the synthetic input events (of a set without an input
// target), the city commands' rectangle collector and the joining of command words: the
// input's parts between blanks and line ends are the words. The cells collected stay
// within the city's, however far the rectangles reach, and the joined text keeps every word.
#include "framework/cKWCommandParameters.h"
#include "gameui/commands/cVYRCityCommands.h"
#include "gameui/commands/cVYRDebugCommands.h"
#include "gameui/commands/cVYRWinAutomationCommands.h"
#include "util/cKWVariant.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    std::string word;
    for (const char c : text + '\n')
    {
        if (c == ' ' || c == '\n' || c == '\r')
        {
            words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    cKWRefPtr<cKWCommandParameters> input(new cKWCommandParameters());
    for (size_t i = 0; i < words.size() && i < 512; ++i)
        input->SetValue(static_cast<Uint32>(i), cKWVariant(words[i].c_str()));

    static cKWRefPtr<cVYRWinAutomationCommands> automation(new cVYRWinAutomationCommands());
    for (size_t i = 0; i < words.size(); ++i)
    {
        const Uint32 code = cVYRWinAutomationCommands::KeyNameToCode(words[i]);
        automation->GenerateInputEvent(static_cast<Uint32>(i % 7), static_cast<Uint32>(i % 6),
                                       static_cast<Sint32>(code),
                                       static_cast<Sint32>(words.size() - i), code & 7);
    }

    const KWRect city{0, 0, 255, 255};
    for (Uint32 first : {0u, 1u})
        if (const auto cells = cVYRCityCommands::CollectCells(input, first, city))
        {
            const KWRect& r = cells->GetRect();
            if (r.left < city.left || r.top < city.top || r.right > city.right ||
                r.bottom > city.bottom || r.right < r.left || r.bottom < r.top)
                std::abort();
        }

    cPXString joined;
    VYRJoinCommandWords(VYRCollectCommandWords(input, 0), joined);
    const std::string out(joined.ToChar());
    for (size_t i = 0; i < words.size() && i < 512; ++i)
    {
        cPXString stored;
        input->GetValue(static_cast<Uint32>(i)).GetString(stored);
        if (out.find(stored.ToChar()) == std::string::npos)
            std::abort();
    }
    return 0;
}
