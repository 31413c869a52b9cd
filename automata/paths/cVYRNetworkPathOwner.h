#pragma once

#include "automata/paths/cIVYRPathInfo.h"

class cIVYRNetworkOccupant;

// A network piece as the owner its path set is placed on.
class cVYRNetworkPathOwner final : public cIVYRPathOwner
{
public:
    explicit cVYRNetworkPathOwner(cIVYRNetworkOccupant& piece) : mPiece(piece) {}

    Uint32 GetRotation() const override;
    bool IsFlipped() const override;
    void GetPosition(Float32 (&position)[3]) const override;
    Float32 GetHeightAt(Float32 x, Float32 z) const override;
    void AdjustPathPoint(cVYRPathPoint&) const override {}
    // From the city when there is one, else from the standard 16-unit cells.
    void GetCellCentre(Float32& x, Float32& z) const override;
    void GetCellRect(Sint32 (&rect)[4]) const override;
    Uint8 GetRoadSides(Uint32 networkType) const override;
    Uint8 GetOneWaySides(Uint32 networkType) const override;
    // The one-way code: two bits a side, which are the entering- and leaving-blocked bits.
    Uint8 GetOneWayFlags() const override;
    // Row t of the piece's connection table, the entry side's byte, the exit's bit.
    void AddPathConnection(Uint32 type, Uint8 entry, Uint8 exit) override;
    cIVYRPathInfo* GetWorldPathInfo() override;

private:
    cIVYRNetworkOccupant& mPiece;
};
