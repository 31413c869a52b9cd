#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRAutomatonIID = 0xa9b40f05;

// A moving simulated agent of the city, as its controllers and the simulators that look for the
// nearest one reach it.
class cIVYRAutomaton : public cIKWUnknown
{
};
