#pragma once

#include "resdb/VYRStreamHelpers.h"
#include "util/cIKWUnknown.h"

class cIVYROccupant;

constexpr Uint32 kVYRDispatchSourceIID = 0xc9c00435;
// An occupant with this property takes no part in the dispatch sources' station lists.
constexpr Uint32 kVYRDispatchIgnoredOccupantProperty = 0x029244db;

// The dispatch types of the game's emergency units; one registered source serves each.
constexpr Uint32 kVYRDispatchTypePoliceCar = 0;
constexpr Uint32 kVYRDispatchTypeFireTruck = 1;
constexpr Uint32 kVYRDispatchTypeFirePlane = 5;
constexpr Uint32 kVYRDispatchTypePoliceHelicopter = 6;
constexpr Uint32 kVYRDispatchTypeNone = 8;

// What serves one dispatch type: its stations, each owning a block of numbered units, and which
// of them are at home. Station data lives in the stations' own property sets.
class cIVYRDispatchSource : public cIKWUnknown
{
public:
    virtual bool HandlesType(Uint32 type) = 0;
    // False when the source cannot serve at all; allBusy tells whether every unit is out.
    virtual bool CanDispatchAt(Float32 x, Float32 z, bool* allBusy) = 0;
    virtual Sint32 GetUnitCount() = 0;
    // Appends the stations with new references; true when there is at least one.
    virtual bool GetStations(cVYROccupantRefList& out) = 0;
    // Bit i of the mask: unit first + i is at home. Null outputs are skipped; false when the
    // station lacks a value asked for.
    virtual bool GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                                 Uint32* count) = 0;
    // The station to send from, with the unit reserved there; none when no unit is free.
    virtual cIVYROccupant* FindStation(Float32 x, Float32 z, Uint32* number) = 0;
    // Number 0 asks for the lowest free unit and returns its number.
    virtual bool ReserveUnit(cIVYROccupant* station, Uint32* number) = 0;
    virtual bool ReleaseUnit(cIVYROccupant* station, Uint32 number) = 0;
    // The automata group, three further words and the flags of the unit's vehicle; the target
    // may be moved.
    virtual bool GetDispatchParameters(cIVYROccupant* station, Uint32* group, Uint32 (&extra)[3],
                                       Uint32* flags, Float32 (&target)[3]) = 0;
};
