#pragma once

#include "city/cIVYRCitySubsystem.h"

class cIVYRAutomataController;
class cIVYROccupant;
struct cVYRDayTime;
struct cVYROccupantApproach;

constexpr Uint32 kVYRAutomataControllerManagerIID = 0xca14c9fc;
constexpr Uint32 kVYRAutomataControllerManagerCID = 0xca14ca03;
// Data word 1: the controller about to go; sent before it is shut down.
constexpr Uint32 kVYRMessageRemoveAutomataController = 0xea298d50;

// The city's automata controllers (generators and attractors): made from their templates at
// occupants or points, driven each tick, found by place.
class cIVYRAutomataControllerManager : public cIVYRCitySubsystem
{
public:
    // The controller of the named template at the occupant, or at the position without one;
    // null when no template has the name or the controller is refused. The manager keeps the
    // reference.
    virtual cIVYRAutomataController*
    CreateControllerByName(cIVYROccupant* occupant, const char* name, const Float32* position) = 0;
    // Sends kVYRMessageRemoveAutomataController, then lets go of it; false when it is not the
    // manager's.
    virtual bool RemoveController(cIVYRAutomataController*) = 0;
    // Removes every controller of the occupant whose template has the name.
    virtual bool DetachControllerByName(cIVYROccupant* occupant, const char* name) = 0;
    // The controller of the named template attached to the occupant; none without one.
    virtual cIVYRAutomataController* FindOccupantControllerByName(cIVYROccupant*,
                                                                  const char*) const = 0;
    // The controllers of every template of the named occupant group at the occupant, and their
    // removal; false when nothing is done.
    virtual bool AttachControllerGroupByName(const char*, cIVYROccupant*, const Float32*) = 0;
    virtual bool DetachControllerGroupByName(const char*, cIVYROccupant*) = 0;
    // A controller that has just turned active; a manager that keeps no order of activation
    // has nothing to do.
    virtual bool OnControllerActivated(cIVYRAutomataController*) = 0;
    // The attractor acting on the occupant, with its pull, distance and strength; none when no
    // attractor reaches it. Without a new reference.
    virtual cIVYRAutomataController* FindAttractor(cIVYROccupant* occupant, Float32 (&pull)[3],
                                                   Float32& distance, Float32& strength) = 0;
    // Where automata queue at the occupant, made when asked to; none without one.
    virtual cVYROccupantApproach* GetOccupantApproach(cIVYROccupant*, bool) = 0;
    // Places a record that is not valid again.
    virtual void RefreshApproach(cIVYROccupant*, cVYROccupantApproach&) = 0;
    // Registers the occupant as an attractor of the named kind at the position; a manager that
    // keeps no such registrations refuses.
    virtual bool AddAttractor(const char* name, cIVYROccupant* occupant,
                              const Float32 (&position)[3]) = 0;
    // Takes the occupant's registered attractors away, and its behaviours with them.
    virtual void RemoveAttractors(cIVYROccupant* occupant) = 0;
    // The manager's weekday clock; none while it keeps none.
    virtual const cVYRDayTime* GetDayTime() const = 0;
    // How strongly the running attractors in range pull at the occupant.
    virtual Float32 GetTotalAttraction(cIVYROccupant*) const = 0;
};
