#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageTarget;
class cIVYROccupant;

constexpr Uint32 kVYRAutomatonIID = 0xa9b40f05;

// An automaton's event: data word 1 the automaton, word 2 the kind, word 3 the value. Kind 7
// reports a new dispatch state (5 working at the target, 0 finished); kind 3 ends the dispatch.
constexpr Uint32 kVYRMessageAutomataEvent = 0x09d92fc3;
constexpr Uint32 kVYRAutomataEventDispatchState = 7;
constexpr Uint32 kVYRAutomataEventDispatchEnded = 3;
constexpr Uint32 kVYRDispatchStateWorking = 5;
constexpr Uint32 kVYRDispatchStateFinished = 0;
constexpr Uint32 kVYRDispatchStateEnRoute = 3;

// A moving simulated agent of the city (a vehicle, pedestrian, aircraft or watercraft) under its
// manager, as its controllers, the dispatch manager and the simulators reach it.
class cIVYRAutomaton : public cIKWUnknown
{
public:
    // Its occupant part, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // Takes it out of the city.
    virtual void Remove(bool flag) = 0;
    virtual Uint16 GetUnitNumber() const = 0;
    virtual void SetUnitNumber(Uint16 number) = 0;
    virtual Uint32 GetDispatchState() const = 0;
    virtual void SetDispatchState(Uint32 state) = 0;
    virtual void SetDispatchId(Uint32 id) = 0;
    virtual void OnDisasterPeriodEnded() = 0;
    // Each of its events goes straight to the target's DoMessage; a target is kept once.
    virtual void AddListener(cIKWMessageTarget* target) = 0;
};
