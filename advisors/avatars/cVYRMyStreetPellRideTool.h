#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIVYRAutomaton;
class cIVYROccupant;
class cIVYRMyStreetPell;

// The city view's tool with which the player picks the car, bus, train or pedestrian that the
// street-level avatar rides along with.
class cVYRMyStreetPellRideTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kControlId = 0xcc23d564;
    static constexpr Uint32 kCursor = 0xebf9c962;
    static constexpr Uint32 kCandidateCursor = kCursor + 15;
    static constexpr Uint32 kToolMode = 2;
    // A carrier whose exemplar holds this property cannot be ridden.
    static constexpr Uint32 kNoRideProperty = 0x1bc42c49;

    cVYRMyStreetPellRideTool();
    ~cVYRMyStreetPellRideTool() override;

    bool Init() override;
    bool Shutdown() override;
    // Runs Init, then holds the avatar's street interface.
    bool SetAvatar(cIVYRMyStreetPell* avatar);
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;

    cIVYRAutomaton* GetCandidate() const { return mpCandidate.get(); }
    // Whether the occupant's automaton may be offered, and among which groups it is looked for.
    static cIVYRAutomaton* RideableAutomaton(cIVYROccupant* occupant, bool pedestriansOnly);

private:
    cKWRefPtr<cIVYRMyStreetPell> mpAvatar;
    cKWRefPtr<cIVYRAutomaton> mpCandidate;
};
