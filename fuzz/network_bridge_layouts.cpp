// Reads arbitrary bytes as a bridge layout text for two bridges, at one and at two pieces a
// step: references to themselves and long repetitions must stop the text, not grow it.
#include "networks/rules/NetworkTypeRules.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Uint32 piecesPerStep : {1u, 2u})
    {
        std::vector<BridgeEntry> entries(2);
        entries[0].id = 1;
        entries[0].minLength = 2;
        entries[0].maxLength = 50;
        entries[1].id = 2;
        entries[1].minLength = 4;
        ReadBridgeLayouts(entries, text, piecesPerStep, "fuzz");
    }
    return 0;
}
