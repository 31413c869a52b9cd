/*
 * Binds the shared underground tool to the subway by naming its piece class and creating its
 * pieces.
 */
#pragma once

#include "networks/underground/cVYRUndergroundNetworkTool.h"

// Lays subway tunnels.
class cVYRSubwayNetworkTool : public cVYRUndergroundNetworkTool
{
public:
    cVYRSubwayNetworkTool();

    Uint32 GetPieceClassID() const override;
    cKWRefPtr<cVYRUndergroundOccupant> CreatePiece(VYRNetworkCellRecord& record) override;
};
