/*
 * Binds the general underground network tool to pipes by overriding the piece class and piece
 * creation.
 */
#pragma once

#include "networks/underground/cVYRUndergroundNetworkTool.h"

// Lays water pipes.
class cVYRPipeNetworkTool : public cVYRUndergroundNetworkTool
{
public:
    cVYRPipeNetworkTool();

    Uint32 GetPieceClassID() const override;
    cKWRefPtr<cVYRUndergroundOccupant> CreatePiece(VYRNetworkCellRecord& record) override;
};
