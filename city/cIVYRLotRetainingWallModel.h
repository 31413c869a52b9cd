#pragma once

#include "util/cIKWUnknown.h"

class cVYRLotRetainingWallModel;

constexpr Uint32 kVYRLotRetainingWallModelIID = 0xa9e2831e;

// The wall along one side of a levelled lot.
class cIVYRLotRetainingWallModel : public cIKWUnknown
{
public:
    // The model itself, without a new reference.
    virtual cVYRLotRetainingWallModel* GetModel() = 0;
};
