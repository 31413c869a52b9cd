/*
 * Gives each overridden operation a fixed refusal: null for a lookup, false for an action, nothing
 * for a notice. A derived class overrides just the answers it needs.
 */
#pragma once

#include "simulation/cIVYRFloraSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cFloraSimulatorDefaults : public cIVYRFloraSimulator
{
public:
    cIVYROccupant* PlaceFlora(Uint32, Float32 (&)[3], bool) override { return nullptr; }
    bool RemoveFloraOccupant(cIVYROccupant*, Uint32) override { return false; }
    cVYRFloraType* GetFloraType(Uint32) const override { return nullptr; }
    bool RemoveFloraInCellRect(const Sint32 (&)[4]) override { return false; }
    void OnTerrainChanged(const Sint32 (&)[4]) override {}
    bool BurnFlora(cIVYROccupant*) override { return false; }
    // Clears the caller's list, so ids from an earlier query cannot remain.
    void GetFloraTypeIDs(std::vector<Uint32>& out) const override { out.clear(); }
};
