#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;
class cIVYRPropOccupant;

constexpr Uint32 kVYRPropOccupantAutomataControllerIID = 0x8a401788;
constexpr Uint32 kVYRPropOccupantAutomataControllerCID = 0x2a4017a0;

// A prop bound to a named automata controller, one controller per prop state.
class cIVYRPropOccupantAutomataController : public cIKWUnknown
{
public:
    // The same object's interfaces, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual cIVYRPropOccupant* GetPropOccupant() = 0;
    // A new name (compared case-sensitively) replaces the controller.
    virtual void SetControllerName(const char* name) = 0;
    // Switches the controller on or off; answers on.
    virtual bool SetActive(bool on) = 0;
};
