#include "networks/rules/cVYRTileRuleQuery.h"

cVYRTileRuleQuery::cVYRTileRuleQuery(Sint32 cellX, Sint32 cellZ,
                                     const cVYRNetworkPlacementTool* placementTool, Uint32 type,
                                     bool ignoreOtherTypes)
    : x(cellX), z(cellZ), tool(placementTool), networkType(type),
      forbiddenTypes(ignoreOtherTypes ? 0 : 0x1FFFu ^ (1u << (type & 31)))
{
    // Waits for networks/placement/: the centre word from the tool's cell record at (x, z).
}

bool cVYRTileRuleQuery::CanPlacePieceAt(Uint8)
{
    // Waits for networks/placement/: a cell with a record takes a piece only when its type mask
    // has no forbidden type.
    return true;
}

void cVYRTileRuleQuery::GetEdgeWord(Uint8, Uint32& out)
{
    // Waits for networks/placement/: the edge word of the tool's cell record at the neighbour.
    out = 0;
}

Uint32 cVYRTileRuleQuery::CachedEdgeWord(Uint8 cell)
{
    for (const CachedWord& cached : cache)
        if (cached.cell == cell)
            return cached.word;
    Uint32 word = 0;
    GetEdgeWord(cell, word);
    cache.push_back({cell, word});
    return word;
}
