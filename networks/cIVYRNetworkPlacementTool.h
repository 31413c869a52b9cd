#pragma once

#include "util/cIKWUnknown.h"

#include <vector>

class cIVYRNetworkOccupant;

constexpr Uint32 kVYRNetworkPlacementToolIID = 0x0a74ca15;

// The placement tool of one network type, as far as the network manager drives it: a tool is
// initialised for one job and shut down after it.
class cIVYRNetworkPlacementTool : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Takes the pieces out of the city and mends what they leave; the list is not changed.
    virtual bool DemolishPieces(const std::vector<cIVYRNetworkOccupant*>& pieces) = 0;
};
