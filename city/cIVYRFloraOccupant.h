#pragma once

#include "util/cIKWUnknown.h"

class cIVYROccupant;
class cVYRFloraType;

constexpr Uint32 kVYRFloraOccupantIID = 0xc83dd057;
constexpr Uint32 kVYRFloraOccupantCID = 0xa9c05c85;

// A tree, bush or other plant of the city: its type, days, growth stage and turn, planted and
// grown by the flora simulator.
class cIVYRFloraOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    virtual Uint32 GetTypeID() const = 0;
    virtual void SetTypeID(Uint32 typeId) = 0;
    virtual Uint32 GetPlantedDay() const = 0;
    virtual void SetPlantedDay(Uint32 day) = 0;
    virtual Uint32 GetLastSeedDay() const = 0;
    virtual void SetLastSeedDay(Uint32 day) = 0;
    virtual Sint32 GetGrowthStage() const = 0;
    virtual void SetGrowthStage(Sint8 stage) = 0;
    // Quarter turns of the model; any value is kept.
    virtual Uint8 GetOrientation() const = 0;
    virtual void SetOrientation(Uint8 orientation) = 0;
    // Holds the record and makes its exemplar the parent of the plant's properties.
    virtual void SetTypeRecord(cVYRFloraType* record) = 0;
    // The object id of the lot object that placed the plant; false when none did.
    virtual bool GetLotObjectId(Uint32& out) const = 0;
    virtual void SetLotObjectId(Uint32 id) = 0;
};
