#pragma once

#include "city/cVYRLotObject.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cIVYRNetworkOccupant;

constexpr Uint32 kVYRNetworkLotIID = 0x89a5ba66;

// The decoration of one network cell: the piece it stands on and the lot objects of its
// configuration.
class cIVYRNetworkLot : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIVYRNetworkOccupant* GetNetworkPiece() const = 0;
    // 0 without a configuration.
    virtual Uint32 GetLotObjectCount() const = 0;
    // Without a configuration, one shared empty list.
    virtual std::vector<cVYRLotObject>& GetLotObjects() = 0;
};
