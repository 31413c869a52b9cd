/*
 * Turns a cell record into a subway piece: corners, tube tuning, ground heights and the edge word
 * are passed on in turn, and the record is pointed at the new piece.
 */
#include "networks/underground/cVYRSubwayNetworkTool.h"

#include "networks/underground/cVYRSubwayOccupant.h"

cVYRSubwayNetworkTool::cVYRSubwayNetworkTool() : cVYRUndergroundNetworkTool(kVYRNetworkSubway) {}

Uint32 cVYRSubwayNetworkTool::GetPieceClassID() const
{
    return kVYRSubwayOccupantCID;
}

cKWRefPtr<cVYRUndergroundOccupant> cVYRSubwayNetworkTool::CreatePiece(VYRNetworkCellRecord& record)
{
    Float32 corners[4][3];
    CornersOf(record, corners);
    // A new piece has count 0, so this reference keeps it alive through the set-up until the
    // returned pointer holds its own.
    cKWRefPtr<cVYRSubwayOccupant> subway(new cVYRSubwayOccupant());
    record.occupant = static_cast<cIVYRNetworkOccupant*>(subway.get());
    subway->SetFlags(record.typeMask);
    subway->InitWithCorners(corners);
    subway->SetTubeTuning(GetDepthOffset(), GetUseGround() ? 1 : 0, GetSurfaceOffset());
    Float32 ground[4];
    GroundOf(record.x, record.z, ground);
    subway->SetGroundHeights(ground);
    const Uint32 type = GetNetworkType();
    subway->SetEdgeWord(static_cast<Uint8>(type), record.edges[type]);
    return cKWRefPtr<cVYRUndergroundOccupant>(subway.get());
}
