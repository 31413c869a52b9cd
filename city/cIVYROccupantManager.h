#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYROccupantManagerCID = 0x098f964d;
constexpr Uint32 kVYROccupantManagerIID = 0xc6bb8334;

// The occupant manager, as far as the city sizes it: a new manager learns the city's size in
// metres before anything else.
class cIVYROccupantManager : public cIVYRCitySubsystem
{
public:
    virtual void SetSize(Float32 width, Float32 depth) = 0;
};
