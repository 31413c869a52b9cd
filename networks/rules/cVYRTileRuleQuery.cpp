#include "networks/rules/cVYRTileRuleQuery.h"

#include "networks/placement/VYRNetworkCellRecord.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/VYREdgeWords.h"

namespace
{

// The tool's record of the cell; none without a tool and for a cell left of or above the city,
// which no cell key can hold.
VYRNetworkCellRecord* TileRuleQueryRecord(cVYRNetworkPlacementTool* tool, Sint32 x, Sint32 z)
{
    if (!tool || x < 0 || z < 0)
        return nullptr;
    return tool->GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
}

} // namespace

cVYRTileRuleQuery::cVYRTileRuleQuery(Sint32 cellX, Sint32 cellZ,
                                     cVYRNetworkPlacementTool* placementTool, Uint32 type,
                                     bool ignoreOtherTypes)
    : x(cellX), z(cellZ), tool(placementTool), networkType(type),
      forbiddenTypes(ignoreOtherTypes ? 0 : 0x1FFFu ^ VYRNetworkTypeBit(type))
{
    const VYRNetworkCellRecord* record = TileRuleQueryRecord(tool, x, z);
    centreWord = record && type < kVYRNetworkTypeCount ? record->edges[type] : 0;
}

bool cVYRTileRuleQuery::CanPlacePieceAt(Uint8 cell)
{
    Sint32 dx = 0, dz = 0;
    GetNeighbourOffset(cell, dx, dz);
    const VYRNetworkCellRecord* record = TileRuleQueryRecord(tool, x + dx, z + dz);
    return !record || (record->typeMask & forbiddenTypes) == 0;
}

void cVYRTileRuleQuery::GetEdgeWord(Uint8 cell, Uint32& out)
{
    Sint32 dx = 0, dz = 0;
    GetNeighbourOffset(cell, dx, dz);
    const VYRNetworkCellRecord* record = TileRuleQueryRecord(tool, x + dx, z + dz);
    out = record && networkType < kVYRNetworkTypeCount ? record->edges[networkType] : 0;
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
