#pragma once

#include "util/PXTypes.h"

#include <vector>

class cVYRNetworkPlacementTool;

// What a tile rule asks of the cells around one centre cell while the placement tool plans a
// network: their edge words for one network type and whether a piece may go there. Built on the
// stack for one lookup; each neighbour's word is fetched once.
class cVYRTileRuleQuery
{
public:
    // The tool's cell records answer; without a tool every cell is one without a record.
    // ignoreOtherTypes lets pieces go where other networks lie.
    cVYRTileRuleQuery(Sint32 x, Sint32 z, const cVYRNetworkPlacementTool* tool, Uint32 type,
                      bool ignoreOtherTypes);
    virtual ~cVYRTileRuleQuery() = default;

    // Cells are neighbourhood indexes 0-24.
    virtual bool CanPlacePieceAt(Uint8 cell);
    virtual void GetEdgeWord(Uint8 cell, Uint32& out);

    // GetEdgeWord through the cache.
    Uint32 CachedEdgeWord(Uint8 cell);

    struct CachedWord
    {
        Uint8 cell;
        Uint32 word;
    };

    // The centre cell's edge word for the query's type; 0 when it has no record.
    Uint32 centreWord = 0;
    std::vector<CachedWord> cache;
    Sint32 x = 0;
    Sint32 z = 0;
    const cVYRNetworkPlacementTool* tool = nullptr;
    Uint32 networkType = 0;
    Uint32 forbiddenTypes = 0;
};
