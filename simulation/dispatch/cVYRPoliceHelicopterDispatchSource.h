/*
 * Sets up the general unit source for one unit type: the constants go to the base constructor and
 * no behaviour is overridden here.
 */
#pragma once

#include "simulation/dispatch/cVYRUnitDispatchSource.h"

constexpr Uint32 kVYRPoliceHelicopterDispatchSourceCID = 0x0c0b06e8;

// Serves the police helicopters.
class cVYRPoliceHelicopterDispatchSource final : public cVYRUnitDispatchSource
{
public:
    // Static storage, so it is ready before the base constructor reads it.
    static constexpr sVYRUnitDispatchSourceConstants kConstants = {
        kVYRPoliceHelicopterDispatchSourceCID,
        kVYRDispatchTypePoliceHelicopter,
        0xcc0b0705,
        0xec0b0709,
        0xac0b070e,
        0x4301,
        0,
    };

    cVYRPoliceHelicopterDispatchSource() : cVYRUnitDispatchSource(kConstants) {}
    static cIKWUnknown* Create();
};
