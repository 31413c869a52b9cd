#pragma once

#include "city/cIVYRBuildingOccupant.h"
#include "util/cIKWUnknown.h"

class cIVYRLot;
class cIVYROccupant;

constexpr Uint32 kVYRConstructionOccupantIID = 0x496e7636;
constexpr Uint32 kVYRConstructionOccupantCID = 0xa97f909e;
constexpr Uint32 kVYROccupantGroupConstruction = 0x5007;

// Object 2 the site's occupant, data word 1 = 1: a one-shot construction sound.
constexpr Uint32 kVYRMessageConstructionWorkBurst = 0x49e7b1e2;
// Object 2 the site's occupant, data word 1 = 1 starts and 0 stops the looping sound.
constexpr Uint32 kVYRMessageConstructionSiteSound = 0xc9e7b1e8;

// The building exemplar's crane placement (Uint8).
constexpr Uint32 kVYRBuildingCraneModeProperty = 0xaa83558f;

// The construction site on a lot while its building is being built.
class cIVYRConstructionOccupant : public cIKWUnknown
{
public:
    // The same object's occupant interface, without a new reference.
    virtual cIVYROccupant* GetOccupant() = 0;
    // Binds the site to the lot and starts building the lot's building.
    virtual void SetLot(cIVYRLot* lot) = 0;
    // How far the building has come: 0 the base, 1 the scaffold, 2 the building, 3 the scaffold
    // coming down, 4 done.
    virtual Uint32 GetStage() const = 0;
};
