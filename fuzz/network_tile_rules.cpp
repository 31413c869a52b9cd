// Reads arbitrary bytes as a tile-rule text and looks up every rule it kept: codes and cells out
// of range must drop their rule, never reach past the neighbourhood.
#include "networks/rules/cVYRTileRuleQuery.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cVYRTransmogrifyRuleSet set;
    set.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [key, rule] : set.GetRules())
    {
        cVYRTileRuleQuery query(3, 3, nullptr, 0, false);
        query.centreWord = key;
        const std::vector<TransmogrifyPiece>* pieces = nullptr;
        set.FindRule(query, pieces);
        for (const TransmogrifyCheck& check : rule.checks)
            if (check.cell >= 25)
                __builtin_trap();
        for (const TransmogrifyPiece& piece : rule.pieces)
            if (piece.cell >= 25)
                __builtin_trap();
    }
    return 0;
}
