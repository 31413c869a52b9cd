/*
 * Answers a path set's questions about its place by passing them on to one network occupant. It
 * keeps only a reference to that piece, which must outlive it, and caches nothing, so each answer
 * is the piece's present one.
 */
#include "automata/paths/cVYRNetworkPathOwner.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "networks/cIVYRNetworkOccupant.h"

namespace
{

constexpr Float32 kOwnerCellSize = 16.0f;

} // namespace

Uint32 cVYRNetworkPathOwner::GetRotation() const
{
    // The mask keeps the result within 0 to 3, the four quarter turns.
    return mPiece.GetRotation() & 3;
}

bool cVYRNetworkPathOwner::IsFlipped() const
{
    return mPiece.IsMirrored();
}

void cVYRNetworkPathOwner::GetPosition(Float32 (&position)[3]) const
{
    mPiece.AsOccupant()->GetPosition(position);
}

Float32 cVYRNetworkPathOwner::GetHeightAt(Float32 x, Float32 z) const
{
    return mPiece.GetHeightAt(x, z);
}

void cVYRNetworkPathOwner::GetCellCentre(Float32& x, Float32& z) const
{
    Sint32 cellX = 0, cellZ = 0;
    mPiece.GetCell(cellX, cellZ);
    if (const cIVYRCity* city = VYRGetCity())
    {
        city->CellCenterToWorld(cellX, cellZ, x, z);
        return;
    }
    // Without a city, cell 2 has its centre at 2.5 * 16 = 40.
    x = (Float32(cellX) + 0.5f) * kOwnerCellSize;
    z = (Float32(cellZ) + 0.5f) * kOwnerCellSize;
}

void cVYRNetworkPathOwner::GetCellRect(Sint32 (&rect)[4]) const
{
    mPiece.AsOccupant()->GetCellRect(rect);
}

Uint8 cVYRNetworkPathOwner::GetRoadSides(Uint32 networkType) const
{
    return mPiece.GetEdgeMask(Uint8(networkType)) & 0x0f;
}

Uint8 cVYRNetworkPathOwner::GetOneWaySides(Uint32 networkType) const
{
    return mPiece.GetEdgeMask(Uint8(networkType)) & 0x0f;
}

Uint8 cVYRNetworkPathOwner::GetOneWayFlags() const
{
    return mPiece.GetOneWayCode();
}

void cVYRNetworkPathOwner::AddPathConnection(Uint32 type, Uint8 entry, Uint8 exit)
{
    mPiece.AddConnection(type, entry, exit);
}

cIVYRPathInfo* cVYRNetworkPathOwner::GetWorldPathInfo()
{
    // The pointer is handed on without a reference, so a caller that keeps it must add its own.
    return mPiece.GetPathInfo();
}
