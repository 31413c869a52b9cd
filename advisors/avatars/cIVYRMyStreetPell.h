#pragma once

#include "util/cIKWUnknown.h"

class cIVYRAutomaton;

constexpr Uint32 kVYRMyStreetPellCID = 0x0bf606a5;
constexpr Uint32 kVYRMyStreetPellIID = 0x0bf61276;
// Answered with the street-level avatar object itself.
constexpr Uint32 kVYRMyStreetPellObjectIID = 0x0bf6069f;
// The advice subject id under which the advisor system keeps the street-level avatar.
constexpr Sint32 kVYRMyStreetPellSubjectId = 30;
// The city view's command that lets the player pick a carrier to ride along with.
constexpr Uint32 kVYRCommandStreetPellRide = 0xebf9e342;

// A resident avatar that rides along with an automaton the player picks in the city view.
class cIVYRMyStreetPell : public cIKWUnknown
{
public:
    // Ends the current trip first; a null automaton only ends it. Always true.
    virtual bool BeginStreetTrip(cIVYRAutomaton* automaton) = 0;
    virtual bool EndStreetTrip() = 0;
    // Makes a ride tool the city view's current input control.
    virtual bool StartRideTool() = 0;
};

// The city view's handling of its ride command: the advisor system's subject 30 starts its ride
// tool when it is a street-level avatar. False when there is none or the tool did not start.
bool VYRStartStreetPellRide();
