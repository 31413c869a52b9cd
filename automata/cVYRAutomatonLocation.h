#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;

// Where an automaton starts or heads for: an occupant (none meaning where the automaton is now)
// or a point.
struct cVYRAutomatonLocation
{
    static constexpr Uint32 kOccupant = 0;
    static constexpr Uint32 kPoint = 1;

    explicit cVYRAutomatonLocation(cIVYROccupant* where = nullptr) : occupant(where) {}
    explicit cVYRAutomatonLocation(const Float32 (&point)[3])
        : kind(kPoint), x(point[0]), y(point[1]), z(point[2])
    {
    }

    Uint32 kind = kOccupant;
    cIVYROccupant* occupant = nullptr;
    Float32 x = 0.0f;
    Float32 y = 0.0f;
    Float32 z = 0.0f;
};
