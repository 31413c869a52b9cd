#pragma once

// The vehicle's header names the generator without declaring it.
class cPXMersenneTwister;

#include "automata/ground/cVYRVehicle.h"

constexpr Uint32 kVYRBusCID = 0xaa9f4a3d;

// The city bus: a timed stop lets one waiting pedestrian board per frame until none is left.
class cVYRBus : public cVYRVehicle
{
public:
    static cIKWUnknown* Create();

    Uint32 GetClassID() const override { return kVYRBusCID; }
    // Braking at a signal is every ground automaton's; a timed stop boards pedestrians.
    bool UpdateBrakingState(Float32 dt) override;
    // Of the pedestrians within a cell around the bus that wait in state 4, the first not yet
    // leaving is removed; false when none was.
    bool BoardOnePedestrian();

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
};
