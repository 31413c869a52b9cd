#pragma once

#include "automata/ground/cVYRGroundAutomataManager.h"

// The city subsystem that owns the pedestrians: the ground manager set up for people on foot,
// making plain pedestrians from their record pool, queueing them at completed buildings, and
// answering crowd events by turning the pedestrians around one and posting how many turned.
class cVYRPedestrianManager : public cVYRGroundAutomataManager
{
public:
    cVYRPedestrianManager();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 GetClassID() const override { return kVYRPedestrianManagerCID; }
    bool Init() override;
    bool Shutdown() override;
    // With null, a new pedestrian while the manager is below its limit; false at the limit.
    bool AddAutomaton(cIVYRAutomaton* automaton) override;
    bool ApplyTuning() override;
    // The settings' pedestrian count multiplier and zoom level, when the application has them.
    bool ApplyOptions();
    // Limit = tuning count x multiplier, rounded; minimum zoom = the settings' level - 1.
    void ApplyPedestrianSettings(Float32 countMultiplier, Uint8 zoomLevel);
    // The settings change brings the options in again.
    bool OnTuningChange() override { return ApplyOptions(); }
    // Queues pedestrians of the completed building's automaton groups.
    bool CountOccupantGroups(cIVYROccupant* building) override;
    // No kind gives a layer its curve, so generation kinds 1 and 7 weigh as the others do.
    // Pedestrians gather near attractors: 1 + 0.02 x the attraction while it is switched on.
    Float32 GetDensityFactor(cIVYROccupant* occupant, Uint32 kind) const override;
    bool DoMessage(cIKWMessage* message) override;

    // Turns every pedestrian closer than the radius that heeds attractors; the count of those
    // that turned.
    Uint32 ReactToCrowdEvent(const Float32 (&position)[3], Uint32 reactionKind, Float32 radius);

protected:
    ~cVYRPedestrianManager() override;

    bool _OnCrowdReactionEvent(cIKWMessage* message);
};
