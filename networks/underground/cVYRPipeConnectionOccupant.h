/*
 * Declares the building connection of the pipe layer as a set of overrides on the general
 * underground connection. Create only makes the object; its occupant type and style come with
 * Init, so Init has to run before the connection is used.
 */
#pragma once

#include "networks/underground/cVYRUndergroundConnectionOccupant.h"

constexpr Uint32 kVYRPipeConnectionOccupantCID = 0xea0a5acf;
constexpr Uint32 kVYROccupantTypePipeConnection = 0x2a183167;

// Where a building draws water: the connection of the pipe layer.
class cVYRPipeConnectionOccupant : public cVYRUndergroundConnectionOccupant
{
public:
    // A connection of count 0.
    static cIKWUnknown* Create();
    static const cVYRConnectionStyle& GetStyle();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;

    Uint32 GetConnectionClassID() const override { return kVYRPipeConnectionOccupantCID; }
    Uint32 GetPieceClassID() const override;
    Uint32 GetNetworkType() const override;
    bool QueryLayerPiece(cIVYROccupant* occupant, cVYRUndergroundOccupant** out) override;

protected:
    ~cVYRPipeConnectionOccupant() override = default;
};
