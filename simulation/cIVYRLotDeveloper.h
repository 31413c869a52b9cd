#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIVYRBuildingOccupant;
class cIVYRBusinessUnit;
class cIVYRFoundationOccupant;
class cIVYRLot;
class cIVYRLotBaseTextureOccupant;
class cIVYRLotConfiguration;
class cIVYROccupant;
struct cVYRLotObject;
struct KWRect;

constexpr Uint32 kVYRLotDeveloperCID = 0xa990bfe0;
constexpr Uint32 kVYRLotDeveloperIID = 0x4818e5d2;
// Sent at once about a lot (object 2): data word 1 is 1 when the lot shows that it lacks road
// access, 2 when that problem is cleared.
constexpr Uint32 kMessageType_LotDeveloperNotification = 0x4c04de69;

// The lot developer, as the other developers, zones and lots ask it. A "rect" is an inclusive
// cell rectangle {x1, z1, x2, z2}; its vertices run from x1 to x2 + 1 and z1 to z2 + 1. What a
// developer does not know yet answers false, null or nothing.
class cIVYRLotDeveloper : public cIVYRCitySubsystem
{
public:
    virtual Uint32 GetKindId() const { return 0; }
    // (lot, configuration, building id, with construction): builds on a lot just made.
    virtual bool DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 buildingId,
                            bool withConstruction) = 0;
    // What preparing the cells for a placed lot would cost.
    virtual Sint64 EstimateSiteCost(const Sint32 (&rect)[4]) = 0;
    virtual bool DevelopLotWithFamilies(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool)
    {
        return false;
    }
    virtual void AbandonLot(cIVYRLot*, Uint32) {}
    virtual void CompleteConstruction(cIVYRLot*, Uint32) {}
    virtual void RebuildLot(cIVYRLot*, Uint32) {}
    // Takes the lot's building down and stands the given one in its place.
    virtual void ReplaceBuilding(cIVYRLot* lot, Uint32 buildingId) = 0;
    virtual void ClearProblemIndicator(cIVYRLot*) {}
    virtual void ClearLot(cIVYRLot*) {}
    virtual void DestroyLot(cIVYRLot*) {}
    virtual void WreckLot(cIVYRLot*, bool) {}
    // The zone developer is about to remove the lot.
    virtual void OnLotRemoved(cIVYRLot*) {}
    // The lot's zone changed under a new layout.
    virtual void OnLotZoneChanged(cIVYRLot*) {}
    // Whether lots whose zone changed are redeveloped whatever their state.
    virtual bool RedevelopsRezonedLots() const { return false; }

    // Heights in metres; include water takes the higher of ground and water surface.
    virtual Float32 GetVertexHeight(Sint32, Sint32, bool) { return 0.0f; }
    // The area in metres {x1, z1, x2, z2}.
    virtual Float32 GetExtremeHeightInArea(const Float32 (&)[4], bool, bool) { return 0.0f; }
    virtual Float32 GetExtremeHeight(const KWRect&, bool, bool) { return 0.0f; }
    virtual Float32 GetAverageHeight(const KWRect&, bool) { return 0.0f; }
    // (rect, height (negative: the average), skip water, force, lot): the vertices levelled.
    virtual Uint32 LevelVertices(const KWRect&, Float32, bool, bool, cIVYRLot*) { return 0; }
    // (rect, height, per vertex, lot): the vertices levelled.
    virtual Uint32 FlattenRect(const KWRect&, Float32, bool, cIVYRLot*) { return 0; }
    // (rect, maximum range, include water, per vertex, range limit, lot): whether it levelled.
    virtual bool FlattenRectIfModest(const KWRect&, Float32, bool, bool, Float32, cIVYRLot*)
    {
        return false;
    }
    virtual void GetOccupantRect(cIVYROccupant*, KWRect&) {}
    virtual bool IsRectSpecial(const KWRect&) { return false; }
    virtual bool IsLotSpecial(cIVYRLot*) { return false; }
    virtual bool IsRectFlat(const KWRect&, bool) { return true; }
    virtual bool IsLotFlat(cIVYRLot*, bool) { return true; }
    virtual Float32 GetHeightRange(const KWRect&, bool) { return 0.0f; }
    virtual Float32 GetLotHeightRange(cIVYRLot*, bool) { return 0.0f; }
    // The steepness of the terrain under the rect.
    virtual Float32 GetSlope(const KWRect& cells, bool includeWater) = 0;
    virtual Float32 GetLotSlope(cIVYRLot* lot, bool includeWater) = 0;
    virtual Float32 GetOccupantSlope(cIVYROccupant*, bool) { return 0.0f; }
    virtual Sint32 GetSlopeCost(const KWRect&) { return 0; }

    virtual void RemoveFromBusinessUnit(cIVYRLot*) {}
    // The reference names the unit after the review: another one, or none when it dissolved.
    virtual void ReviewBusinessUnit(cKWRefPtr<cIVYRBusinessUnit>&) {}
    virtual void RefreshBusinessUnit(cIVYRBusinessUnit*) {}
    // (rect, purpose)
    virtual bool FindBusinessUnitPartner(const KWRect&, Uint32) { return false; }
    // (lot, reason): the terrain under the lot changed.
    virtual bool RefitLot(cIVYRLot*, Uint32) { return true; }

    // No reference added; null when no building stands on the lot.
    virtual cIVYRBuildingOccupant* GetBuildingOnLot(cIVYRLot*) { return nullptr; }
    // Where the configuration's object stands on the lot, in world units, and its orientation.
    virtual void GetLotObjectPosition(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                      const cVYRLotObject& object, Float32 (&position)[3],
                                      Sint32& orientation) = 0;
    // The outputs stay as the caller set them when the lot's configuration places no building.
    virtual void GetBuildingPlacement(cIVYRLot*, Float32 (&)[3], Sint32&) {}

    // The lot's base texture occupant with a reference for the caller, made when create is set
    // and the lot has none; false, and no object, when there is none.
    virtual bool GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out,
                                   bool create) = 0;
    // (side codes towards z - 1, x + 1, z + 1, x - 1; out texture, rotation, mirror)
    virtual void LookUpBaseTexture(const Uint8 (&)[4], Uint32&, Uint8&, Uint8&) {}
    virtual void BuildGenericBaseTexture(cIVYRLot*) {}
    virtual void UpdateBaseTextures(cIVYRLot*, cIVYRLotConfiguration*) {}
    // Repaints the lot's base texture, of an empty lot with its zone's overlay colour.
    virtual void RefreshBaseTexture(cIVYRLot* lot, bool changed) = 0;
    // Zoned lots wear generic edge textures, which follow the terrain.
    virtual bool AreGenericBaseTextures() const { return false; }
    virtual void SetGenericBaseTextures(bool) {}

    // Foundations come without a reference. Kinds: 1 under a building, 2 under a whole lot, 3
    // under a prop, 4 under anything else.
    virtual cIVYRFoundationOccupant* GetFoundationUnder(cIVYROccupant*) { return nullptr; }
    virtual cIVYRFoundationOccupant* GetFoundationAtCell(Uint32, Sint32, Sint32) { return nullptr; }
    virtual cIVYRFoundationOccupant* GetFoundationAtPoint(Uint32, Float32, Float32)
    {
        return nullptr;
    }
    virtual cIVYRFoundationOccupant* GetLotFoundation(cIVYRLot*) { return nullptr; }
    virtual bool RemoveFoundationAtPoint(Uint32, Float32, Float32) { return false; }
    virtual bool RemoveLotFoundationAt(Sint32, Sint32) { return false; }
    // (lot, configuration or foundation id, refit, level, walls)
    virtual bool FitLotToTerrain(cIVYRLot*, cIVYRLotConfiguration*, bool, bool, bool)
    {
        return false;
    }
    virtual bool FitLotOnFoundation(cIVYRLot*, Uint32, bool, bool, bool) { return false; }
    virtual bool IsOccupantTooSteep(cIVYROccupant*) { return false; }
    // Two world positions {x, y, z}.
    virtual bool IsAreaTooSteep(const Float32 (&)[3], const Float32 (&)[3]) { return false; }
    virtual bool AddBuildingFoundation(cIVYRBuildingOccupant*, cIVYRLotConfiguration*)
    {
        return false;
    }
    virtual bool AddFoundationOccupant(cIVYRBuildingOccupant*, Uint32) { return false; }
    virtual bool RemoveFoundationUnder(cIVYROccupant*) { return false; }
    virtual void RefitFoundation(cIVYRLot*) {}
    virtual void UpdateRetainingWalls(cIVYRLot*) {}

    // (lot, object index, prop id): the new prop, no reference added, or null.
    virtual cIVYROccupant* CreateLotConfigurationProp(cIVYRLot*, Uint32, Uint32) { return nullptr; }
    // (lot, value, out occupant with a reference)
    virtual bool FindOccupantOnLot(cIVYRLot*, Uint32, cIVYROccupant**) { return false; }
    // (lot, index of an object of the lot's configuration, out occupant with a reference): the
    // prop or plant that object placed.
    virtual bool GetLotObjectOccupant(cIVYRLot* lot, Uint32 index, cIVYROccupant** out) = 0;
};
