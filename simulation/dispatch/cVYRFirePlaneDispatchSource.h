/*
 * Adapts the general unit source to one unit type purely by constants; messages, reservations and
 * saving run in the base.
 */
#pragma once

#include "simulation/dispatch/cVYRUnitDispatchSource.h"

constexpr Uint32 kVYRFirePlaneDispatchSourceCID = 0x4c0ae114;

// Serves the fire-fighting aircraft.
class cVYRFirePlaneDispatchSource final : public cVYRUnitDispatchSource
{
public:
    // Static, so the reference given to the base constructor never dangles.
    static constexpr sVYRUnitDispatchSourceConstants kConstants = {
        kVYRFirePlaneDispatchSourceCID,
        kVYRDispatchTypeFirePlane,
        0x0c0afdd7,
        0xcc0afddb,
        0x0c0aff3f,
        0x4303,
        1,
    };

    cVYRFirePlaneDispatchSource() : cVYRUnitDispatchSource(kConstants) {}
    static cIKWUnknown* Create();
};
