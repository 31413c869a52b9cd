#pragma once

#include "simulation/cIVYRPortDeveloper.h"

constexpr Uint32 kVYRAirportDeveloperIID = 0xea20548d;
constexpr Uint32 kVYRAirportDeveloperCID = 0xaa2049a1;

// The airport developer: the city's airports, their use and their growth.
class cIVYRAirportDeveloper : public cIVYRPortDeveloper
{
public:
    // Size class 0: every airport.
    virtual Uint32 GetPortCount(Uint32) { return 0; }
};
