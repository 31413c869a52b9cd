// Reads arbitrary bytes as each of the INI rule texts of the network rules: the intersection
// rules, the crossing tables, the tile verifiers and a bridge exemplar list. Whatever cannot be
// used must only be skipped.
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/NetworkTypeRules.h"

#include "util/cPXIniFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cPXIniFile ini;
    ini.SetText(cPXString(std::string(reinterpret_cast<const char*>(data), size)));
    tIntersectionRuleTable rules;
    ReadIntersectionRules(ini, rules);
    for (const auto& [id, rule] : rules)
    {
        for (const auto& [index, info] : rule.cellInfo)
            if (index == 0 || info.cellCode > 0xFFFF)
                __builtin_trap();
        // Four quarter turns and two transposes give the rule back.
        IntersectionRule turned = rule;
        for (int i = 0; i < 4; ++i)
            turned.Rotate(1);
        turned.Transpose();
        turned.Transpose();
        if (turned.footprint != rule.footprint || turned.taggedCells != rule.taggedCells ||
            turned.consGrid != rule.consGrid || turned.cellIndexGrid != rule.cellIndexGrid ||
            turned.minX != rule.minX || turned.maxZ != rule.maxZ ||
            turned.oneWayDirection % 8 != rule.oneWayDirection % 8)
            __builtin_trap();
    }
    ReadIntersectionSolutions(ini);
    Uint32 masks[13] = {};
    ReadAllowedOverrides(ini, masks);
    gRuleOverrides.clear();
    ReadRuleOverrides(ini, "RuleOverrides");
    gTileVerifiers.clear();
    ReadTileVerifiers(ini, "TileVerifiers");
    NetworkTypeRules record;
    ReadBridgeExemplarList(record, ini, "RoadBridgeExemplars", 0x1000, 1);
    return 0;
}
