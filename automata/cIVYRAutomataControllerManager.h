#pragma once

#include "city/cIVYRCitySubsystem.h"

class cIVYRAutomataController;
class cIVYROccupant;

constexpr Uint32 kVYRAutomataControllerManagerIID = 0xca14c9fc;

// Puts named automata controllers (scripted crowds, pickets) at occupants.
class cIVYRAutomataControllerManager : public cIVYRCitySubsystem
{
public:
    virtual bool AddController(const char* name, cIVYROccupant* occupant, Uint32 flags) = 0;
    virtual bool RemoveController(const char* name, cIVYROccupant* occupant) = 0;
    // The attractor acting on the occupant, with its pull, distance and strength; none when no
    // attractor reaches it. Without a new reference.
    virtual cIVYRAutomataController* FindAttractor(cIVYROccupant* occupant, Float32 (&pull)[3],
                                                   Float32& distance, Float32& strength) = 0;
    // A controller that has just turned active; a manager that keeps no order of activation
    // has nothing to do.
    virtual void OnControllerActivated(cIVYRAutomataController*) {}
};
