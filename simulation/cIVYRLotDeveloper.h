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
    virtual Uint32 GetKindId() const = 0;
    // (lot, configuration, building id, with construction): builds on a lot just made.
    virtual bool DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 buildingId,
                            bool withConstruction) = 0;
    // What preparing the cells for a placed lot would cost.
    virtual Sint64 EstimateSiteCost(const Sint32 (&rect)[4]) = 0;
    virtual bool DevelopLotWithFamilies(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) = 0;
    virtual void AbandonLot(cIVYRLot*, Uint32) = 0;
    virtual void CompleteConstruction(cIVYRLot*, Uint32) = 0;
    virtual void RebuildLot(cIVYRLot*, Uint32) = 0;
    // Takes the lot's building down and stands the given one in its place.
    virtual void ReplaceBuilding(cIVYRLot* lot, Uint32 buildingId) = 0;
    virtual void ClearProblemIndicator(cIVYRLot*) = 0;
    virtual void ClearLot(cIVYRLot*) = 0;
    virtual void DestroyLot(cIVYRLot*) = 0;
    virtual void WreckLot(cIVYRLot*, bool) = 0;
    // The zone developer is about to remove the lot.
    virtual void OnLotRemoved(cIVYRLot*) = 0;
    // The lot's zone changed under a new layout.
    virtual void OnLotZoneChanged(cIVYRLot*) = 0;
    // Whether lots whose zone changed are redeveloped whatever their state.
    virtual bool RedevelopsRezonedLots() const = 0;

    // Heights in metres; include water takes the higher of ground and water surface.
    virtual Float32 GetVertexHeight(Sint32, Sint32, bool) = 0;
    // The area in metres {x1, z1, x2, z2}.
    virtual Float32 GetExtremeHeightInArea(const Float32 (&)[4], bool, bool) = 0;
    virtual Float32 GetExtremeHeight(const KWRect&, bool, bool) = 0;
    virtual Float32 GetAverageHeight(const KWRect&, bool) = 0;
    // (rect, height (negative: the average), skip water, force, lot): the vertices levelled.
    virtual Uint32 LevelVertices(const KWRect&, Float32, bool, bool, cIVYRLot*) = 0;
    // (rect, height, per vertex, lot): the vertices levelled.
    virtual Uint32 FlattenRect(const KWRect&, Float32, bool, cIVYRLot*) = 0;
    // (rect, maximum range, include water, per vertex, range limit, lot): whether it levelled.
    virtual bool FlattenRectIfModest(const KWRect&, Float32, bool, bool, Float32, cIVYRLot*) = 0;
    virtual void GetOccupantRect(cIVYROccupant*, KWRect&) = 0;
    virtual bool IsRectSpecial(const KWRect&) = 0;
    virtual bool IsLotSpecial(cIVYRLot*) = 0;
    virtual bool IsRectFlat(const KWRect&, bool) = 0;
    virtual bool IsLotFlat(cIVYRLot*, bool) = 0;
    virtual Float32 GetHeightRange(const KWRect&, bool) = 0;
    virtual Float32 GetLotHeightRange(cIVYRLot*, bool) = 0;
    // The steepness of the terrain under the rect.
    virtual Float32 GetSlope(const KWRect& cells, bool includeWater) = 0;
    virtual Float32 GetLotSlope(cIVYRLot* lot, bool includeWater) = 0;
    virtual Float32 GetOccupantSlope(cIVYROccupant*, bool) = 0;
    virtual Sint32 GetSlopeCost(const KWRect&) = 0;

    virtual void RemoveFromBusinessUnit(cIVYRLot*) = 0;
    // The reference names the unit after the review: another one, or none when it dissolved.
    virtual void ReviewBusinessUnit(cKWRefPtr<cIVYRBusinessUnit>&) = 0;
    virtual void RefreshBusinessUnit(cIVYRBusinessUnit*) = 0;
    // (rect, purpose)
    virtual bool FindBusinessUnitPartner(const KWRect&, Uint32) = 0;
    // (lot, reason): the terrain under the lot changed.
    virtual bool RefitLot(cIVYRLot*, Uint32) = 0;

    // No reference added; null when no building stands on the lot.
    virtual cIVYRBuildingOccupant* GetBuildingOnLot(cIVYRLot*) = 0;
    // Where the configuration's object stands on the lot, in world units, and its orientation.
    virtual void GetLotObjectPosition(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                      const cVYRLotObject& object, Float32 (&position)[3],
                                      Sint32& orientation) = 0;
    // The outputs stay as the caller set them when the lot's configuration places no building.
    virtual void GetBuildingPlacement(cIVYRLot*, Float32 (&)[3], Sint32&) = 0;

    // The lot's base texture occupant with a reference for the caller, made when create is set
    // and the lot has none; false, and no object, when there is none.
    virtual bool GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out,
                                   bool create) = 0;
    // (side codes towards z - 1, x + 1, z + 1, x - 1; out texture, rotation, mirror)
    virtual void LookUpBaseTexture(const Uint8 (&)[4], Uint32&, Uint8&, Uint8&) = 0;
    virtual void BuildGenericBaseTexture(cIVYRLot*) = 0;
    virtual void UpdateBaseTextures(cIVYRLot*, cIVYRLotConfiguration*) = 0;
    // Repaints the lot's base texture, of an empty lot with its zone's overlay colour.
    virtual void RefreshBaseTexture(cIVYRLot* lot, bool changed) = 0;
    // Zoned lots wear generic edge textures, which follow the terrain.
    virtual bool AreGenericBaseTextures() const = 0;
    virtual void SetGenericBaseTextures(bool) = 0;

    // Foundations come without a reference. Kinds: 1 under a building, 2 under a whole lot, 3
    // under a prop, 4 under anything else.
    virtual cIVYRFoundationOccupant* GetFoundationUnder(cIVYROccupant*) = 0;
    virtual cIVYRFoundationOccupant* GetFoundationAtCell(Uint32, Sint32, Sint32) = 0;
    virtual cIVYRFoundationOccupant* GetFoundationAtPoint(Uint32, Float32, Float32) = 0;
    virtual cIVYRFoundationOccupant* GetLotFoundation(cIVYRLot*) = 0;
    virtual bool RemoveFoundationAtPoint(Uint32, Float32, Float32) = 0;
    virtual bool RemoveLotFoundationAt(Sint32, Sint32) = 0;
    // (lot, configuration or foundation id, refit, level, walls)
    virtual bool FitLotToTerrain(cIVYRLot*, cIVYRLotConfiguration*, bool, bool, bool) = 0;
    virtual bool FitLotOnFoundation(cIVYRLot*, Uint32, bool, bool, bool) = 0;
    virtual bool IsOccupantTooSteep(cIVYROccupant*) = 0;
    // Two world positions {x, y, z}.
    virtual bool IsAreaTooSteep(const Float32 (&)[3], const Float32 (&)[3]) = 0;
    virtual bool AddBuildingFoundation(cIVYRBuildingOccupant*, cIVYRLotConfiguration*) = 0;
    virtual bool AddFoundationOccupant(cIVYRBuildingOccupant*, Uint32) = 0;
    virtual bool RemoveFoundationUnder(cIVYROccupant*) = 0;
    virtual void RefitFoundation(cIVYRLot*) = 0;
    virtual void UpdateRetainingWalls(cIVYRLot*) = 0;

    // (lot, object index, prop id): the new prop, no reference added, or null.
    virtual cIVYROccupant* CreateLotConfigurationProp(cIVYRLot*, Uint32, Uint32) = 0;
    // (lot, value, out occupant with a reference)
    virtual bool FindOccupantOnLot(cIVYRLot*, Uint32, cIVYROccupant**) = 0;
    // (lot, index of an object of the lot's configuration, out occupant with a reference): the
    // prop or plant that object placed.
    virtual bool GetLotObjectOccupant(cIVYRLot* lot, Uint32 index, cIVYROccupant** out) = 0;
};
