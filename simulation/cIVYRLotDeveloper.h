#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

class cIVYRLot;
class cIVYRLotBaseTextureOccupant;
class cIVYRLotConfiguration;
struct cVYRLotObject;
struct KWRect;

constexpr Uint32 kVYRLotDeveloperIID = 0x4818e5d2;

// The lot developer, as zones and lots ask it.
class cIVYRLotDeveloper : public cIVYRCitySubsystem
{
public:
    // The steepness of the terrain under an inclusive cell rectangle.
    virtual Float32 GetSlope(const KWRect& cells, bool includeWater) = 0;
    virtual Float32 GetLotSlope(cIVYRLot* lot, bool includeWater) = 0;
    // Repaints the lot's base texture, of an empty lot with its zone's overlay colour.
    virtual void RefreshBaseTexture(cIVYRLot* lot, bool changed) = 0;
    // Where the configuration's object stands on the lot, in world units, and its orientation.
    virtual void GetLotObjectPosition(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                      const cVYRLotObject& object, Float32 (&position)[3],
                                      Sint32& orientation) = 0;
    // The lot's base texture occupant with a reference for the caller, made when create is set
    // and the lot has none; false, and no object, when there is none.
    virtual bool GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out,
                                   bool create) = 0;
};
