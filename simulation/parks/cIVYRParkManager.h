#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRParkManagerIID = 0xaa3fe6bc;

// The city's parks and zoos, as the city holds them.
class cIVYRParkManager : public cIVYRCitySubsystem
{
};
