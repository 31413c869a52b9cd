#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <vector>

class cIVYROccupant;
class cVYRFloraType;

constexpr Uint32 kVYRFloraSimulatorCID = 0xc990c034;
constexpr Uint32 kVYRFloraSimulatorIID = 0x06c66177;

// The flora simulator, as lot templates and the city's detail pass ask it.
class cIVYRFloraSimulator : public cIVYRCitySubsystem
{
public:
    virtual bool IsFlora(Uint32 floraId) const = 0;
    virtual bool IsFloraOrFamily(Uint32 id) const = 0;
    // The radius of the flora's record in metres; false without a record.
    virtual bool GetFloraRadius(Uint32 floraId, Float32& radius) const = 0;
    // Appends the members of the flora family with that id.
    virtual void GetFloraForId(Uint32 familyId, std::vector<Uint32>& out) const = 0;
    // What demolishing the flora occupant costs.
    virtual Sint64 GetFloraDemolitionCost(cIVYROccupant* flora) const = 0;
    // (flora id, position, force): the new flora's occupant, no reference added, or null. The
    // position may be moved onto the ground.
    virtual cIVYROccupant* PlaceFlora(Uint32, Float32 (&)[3], bool) = 0;
    // (occupant, ignored)
    virtual bool RemoveFloraOccupant(cIVYROccupant*, Uint32) = 0;
    // The record of a registered type, no reference added; null for any other id.
    virtual cVYRFloraType* GetFloraType(Uint32) const = 0;
    // Every flora of the inclusive cell rectangle {x min, z min, x max, z max}; false when a
    // removal failed.
    virtual bool RemoveFloraInCellRect(const Sint32 (&)[4]) = 0;
    // The ground of the inclusive cell rectangle {x min, z min, x max, z max} changed: flora
    // that stands too far off it goes, the rest follows it.
    virtual void OnTerrainChanged(const Sint32 (&)[4]) = 0;
    // The fire has reached the flora: it stands burnt until the daily clearing takes it.
    virtual bool BurnFlora(cIVYROccupant*) = 0;
    // Empties the vector, then appends the registered type ids in the order they were added.
    virtual void GetFloraTypeIDs(std::vector<Uint32>& out) const = 0;
    // Empties the vector, then appends the ids of the flora families in the order they were
    // added.
    virtual void GetFloraFamilyIDs(std::vector<Uint32>& out) const = 0;
};
