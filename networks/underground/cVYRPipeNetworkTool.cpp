/*
 * Supplies the underground network tool with its pipe parts: the network type, the piece class and
 * the making of a pipe for a cell.
 */
#include "networks/underground/cVYRPipeNetworkTool.h"

#include "networks/underground/cVYRPipeOccupant.h"

cVYRPipeNetworkTool::cVYRPipeNetworkTool() : cVYRUndergroundNetworkTool(kVYRNetworkPipe) {}

Uint32 cVYRPipeNetworkTool::GetPieceClassID() const
{
    return kVYRPipeOccupantCID;
}

cKWRefPtr<cVYRUndergroundOccupant> cVYRPipeNetworkTool::CreatePiece(VYRNetworkCellRecord& record)
{
    Float32 corners[4][3];
    CornersOf(record, corners);
    cKWRefPtr<cVYRPipeOccupant> pipe(new cVYRPipeOccupant());
    record.occupant = static_cast<cIVYRNetworkOccupant*>(pipe.get());
    pipe->SetFlags(record.typeMask);
    pipe->SetTubeTuning(GetDepthOffset(), GetUseGround() ? 1 : 0, GetSurfaceOffset());
    // Comes last, so that the type flags and the tube tuning are in place when the piece is
    // initialised.
    pipe->InitWithCorners(corners);
    return cKWRefPtr<cVYRUndergroundOccupant>(pipe.get());
}
