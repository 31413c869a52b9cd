#pragma once

#include "simulation/cIVYRPortDeveloper.h"

constexpr Uint32 kVYRAirportDeveloperIID = 0xea20548d;
constexpr Uint32 kVYRAirportDeveloperCID = 0xaa2049a1;

// Told to the advisor system when an airport of a size class and level may grow.
constexpr Uint32 kVYRMessageGrowSmallAirport1 = 0xea394b74;
constexpr Uint32 kVYRMessageGrowSmallAirport2 = 0xcb3be815;
constexpr Uint32 kVYRMessageGrowMediumAirport1 = 0xeb3be415;
constexpr Uint32 kVYRMessageGrowMediumAirport2 = 0x2b3be44a;
constexpr Uint32 kVYRMessageGrowLargeAirport1 = 0x6b3be6d8;
constexpr Uint32 kVYRMessageGrowLargeAirport2 = 0x0b3be81a;

// The airport developer: the city's airports, their use and their growth.
class cIVYRAirportDeveloper : public cIVYRPortDeveloper
{
public:
    // Size class 0: every airport.
    virtual Uint32 GetPortCount(Uint32) = 0;
};
