#include "networks/underground/cVYRPipeNetworkTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "networks/underground/cVYRPipeOccupant.h"

cVYRPipeNetworkTool::cVYRPipeNetworkTool() : cVYRUndergroundNetworkTool(kVYRNetworkPipe) {}

Uint32 cVYRPipeNetworkTool::GetPieceClassID() const
{
    return kVYRPipeOccupantCID;
}

cKWRefPtr<cVYRUndergroundOccupant> cVYRPipeNetworkTool::CreatePiece(VYRNetworkCellRecord& record)
{
    const cIVYRCity* city = VYRGetCity();
    const Float32 size = city ? static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeX()))
                              : cVYRUndergroundOccupant::kCellSize;
    Float32 corners[4][3];
    for (Uint32 k = 0; k < 4; ++k)
    {
        corners[k][0] = (record.x + kVYRNetworkCornerDX[k]) * size;
        corners[k][1] = record.cornerHeight[k];
        corners[k][2] = (record.z + kVYRNetworkCornerDZ[k]) * size;
    }
    cKWRefPtr<cVYRPipeOccupant> pipe(new cVYRPipeOccupant());
    record.occupant = static_cast<cIVYRNetworkOccupant*>(pipe.get());
    pipe->SetFlags(record.typeMask);
    pipe->SetTubeTuning(GetDepthOffset(), GetUseGround() ? 1 : 0, GetSurfaceOffset());
    pipe->InitWithCorners(corners);
    return cKWRefPtr<cVYRUndergroundOccupant>(pipe.get());
}
