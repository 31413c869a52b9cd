#pragma once

#include "city/cIVYRCitySubsystem.h"

class cIVYROccupant;

constexpr Uint32 kVYRAutomataControllerManagerIID = 0xca14c9fc;

// Puts named automata controllers (scripted crowds, pickets) at occupants.
class cIVYRAutomataControllerManager : public cIVYRCitySubsystem
{
public:
    virtual bool AddController(const char* name, cIVYROccupant* occupant, Uint32 flags) = 0;
    virtual bool RemoveController(const char* name, cIVYROccupant* occupant) = 0;
};
