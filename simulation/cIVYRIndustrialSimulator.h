#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

constexpr Uint32 kVYRIndustrialSimulatorIID = 0x477a9e7d;
constexpr Uint32 kVYRIndustrialSimulatorCID = 0xa990c022;

// Industrial growth's place among the city's subsystems; it keeps no state of its own.
class cIVYRIndustrialSimulator : public cIVYRCitySubsystem
{
};
