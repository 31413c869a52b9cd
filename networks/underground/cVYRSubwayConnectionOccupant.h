/*
 * Fits the shared underground connection to the subway by overriding its ids, its style and its
 * test for a layer piece. The class id doubles as the interface id that QueryInterface answers,
 * which is how other code recognises such a connection.
 */
#pragma once

#include "networks/underground/cVYRUndergroundConnectionOccupant.h"

constexpr Uint32 kVYRSubwayConnectionOccupantCID = 0xca15ed6b;
constexpr Uint32 kVYROccupantTypeSubwayConnection = 0x8a13918a;

// Where a building meets the subway: the connection of the subway layer.
class cVYRSubwayConnectionOccupant : public cVYRUndergroundConnectionOccupant
{
public:
    // A connection of count 0.
    static cIKWUnknown* Create();
    static const cVYRConnectionStyle& GetStyle();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;

    Uint32 GetConnectionClassID() const override { return kVYRSubwayConnectionOccupantCID; }
    Uint32 GetPieceClassID() const override;
    Uint32 GetNetworkType() const override;
    bool QueryLayerPiece(cIVYROccupant* occupant, cVYRUndergroundOccupant** out) override;

protected:
    ~cVYRSubwayConnectionOccupant() override = default;
};
