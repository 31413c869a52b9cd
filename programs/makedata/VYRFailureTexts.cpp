/*
 * Answers which refusal codes lack a text by looking up each listed code as a {group, code} pair,
 * so the result keeps the list's order and is empty when none is missing.
 */
#include "programs/makedata/VYRFailureTexts.h"

#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"

const std::vector<Uint32>& VYRNetworkFailureCodes()
{
    // Built on the first call and kept, so the reference stays valid. A code left out here is not
    // looked for.
    static const std::vector<Uint32> codes = {
        kVYRNetworkFailStartInWater, kVYRNetworkFailBlocked,       kVYRNetworkFailWaterBridge,
        kVYRNetworkFailTunnel,       kVYRNetworkFailRuleLayout,    kVYRNetworkFailVertexHeights,
        kVYRNetworkFailPieces,       kVYRNetworkFailCornerHeights, kVYRNetworkFailNoBridge,
        kVYRPowerLineFailZoned,      kVYRPowerLineFailBuilding,    kVYRPowerLineFailNetwork,
        kVYRPowerLineZonedEndText};
    return codes;
}

std::vector<Uint32> VYRMissingFailureTexts(const std::set<std::pair<Uint32, Uint32>>& texts)
{
    std::vector<Uint32> missing;
    for (const Uint32 code : VYRNetworkFailureCodes())
        if (!texts.contains({kVYRNetworkFailureTextGroup, code}))
            missing.push_back(code);
    return missing;
}
