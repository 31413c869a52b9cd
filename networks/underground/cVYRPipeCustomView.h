#pragma once

#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRUndergroundCustomView.h"

constexpr Uint32 kVYRPipeCustomViewCID = 0x6a19bdd8;

// The custom view of the pipe map.
class cVYRPipeCustomView : public cVYRUndergroundCustomView
{
public:
    cVYRPipeCustomView();
    // A view of count 0.
    static cIKWUnknown* Create();
};
