#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYROccupant;
struct sVYRBuildingRecord;

constexpr Uint32 kVYRBuildingOccupantIID = 0x87dda3a9;
constexpr Uint32 kVYRBuildingOccupantCID = 0xa9bd882d;

// Follow the occupant messages of a building with its content.
constexpr Uint32 kVYRMessageInsertBuildingOccupant = 0x8b8b2ced;
constexpr Uint32 kVYRMessageRemoveBuildingOccupant = 0x8b8b2cee;
// Object 2 the occupant face of the building whose lit state changed.
constexpr Uint32 kVYRMessageBuildingVisualStateChange = 0x09d8e0b6;
// A building's construction progressed: data word 1 the building, object 2 the building.
constexpr Uint32 kVYRMessageBuildingCompletionChange = 0x2977ae2f;

// The name the player gave a building (string).
constexpr Uint32 kVYRBuildingCustomNameProperty = 0x899afbad;
// The resource key of a building's localised name.
constexpr Uint32 kVYRBuildingNameKeyProperty = 0x8a416a99;
// The exemplar's own name (string).
constexpr Uint32 kVYRExemplarNameProperty = 0x20;

// One building in the city: its box, quarter turns, construction completion, lit state, names
// and the key of its record in the building development simulator.
class cIVYRBuildingOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual Uint32 GetBuildingKey() const = 0;
    virtual void SetBuildingKey(Uint32 key) = 0;
    virtual Uint32 ReservedQuery() const = 0;
    virtual void ReservedSet(Uint32 value) = 0;
    virtual void SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3]) = 0;
    // 1 is complete.
    virtual const Float32& GetCompletion() const = 0;
    virtual void SetCompletion(const Float32& completion) = 0;
    // Without the building development simulator: empty values that live as long as the program.
    virtual const sVYRBuildingRecord& GetBuildingRecord() const = 0;
    virtual const cIKWString& GetBuildingDisplayName() const = 0;
    virtual const cIKWString& GetBuildingExemplarName() const = 0;
    virtual Sint32 GetOrientation() const = 0;
    // Clamps to 0..3.
    virtual bool SetOrientation(Sint32 quarterTurns) = 0;
    virtual bool IsLit() const = 0;
    virtual void SetLit(bool lit) = 0;
    virtual void SetCustomName(const cIKWString& name) = 0;
    // The custom name, else the localised name, else the exemplar name; false when none is there.
    virtual bool GetName(cIKWString& out) = 0;
};
