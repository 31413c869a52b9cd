#pragma once

#include "city/cIVYRCitySubsystem.h"

class cVYROccupantGroup;

constexpr Uint32 kVYRAutomataScriptSystemIID = 0x8a1b6647;
constexpr Uint32 kVYRAutomataScriptSystemCID = 0x4a1b664e;

// The automata configuration script's registries of occupant groups and controller templates.
class cIVYRAutomataScriptSystem : public cIVYRCitySubsystem
{
public:
    // Without a new reference; null for an id that names no group.
    virtual cVYROccupantGroup* FindOccupantGroupById(Uint32 id) const = 0;
};
