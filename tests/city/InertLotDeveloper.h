/*
 * Overrides the lot developer interface of whichever base class it is given with answers that
 * leave the city alone. Queries return zero, false or null, flatness checks return true to agree
 * with the zero slopes and heights, and actions have empty bodies. One method forwards to another,
 * so a derived class can watch replacements and rebuilds in one place. Nothing here holds state,
 * so a derived class adds the fields it needs and overrides just the calls it studies. Because the
 * methods are marked override, the base must declare each one virtual with the same signature, or
 * the instantiation fails to compile.
 */
#pragma once

#include "simulation/cIVYRLotDeveloper.h"

// A lot developer that builds nothing and finds flat, bare ground, no lot objects, foundations
// or business units: the base of stand-ins that answer only what their test or benchmark looks at.
template <typename tBase>
class tInertLotDeveloper : public tBase
{
public:
    // Goes through the virtual RebuildLot with the same lot and id, so a derived class that
    // overrides RebuildLot also receives replacements. If it must tell the two apart, it has to
    // override this method as well.
    void ReplaceBuilding(cIVYRLot* lot, Uint32 id) override { this->RebuildLot(lot, id); }
    // The occupant pointer is left as the caller set it, not cleared, so a caller must look at the
    // result before using it.
    bool GetLotObjectOccupant(cIVYRLot*, Uint32, cIVYROccupant**) override { return false; }
    bool DevelopLot(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) override { return false; }
    Sint64 EstimateSiteCost(const Sint32 (&)[4]) override { return 0; }
    Float32 GetSlope(const KWRect&, bool) override { return 0.0f; }
    Float32 GetLotSlope(cIVYRLot*, bool) override { return 0.0f; }
    // Writes neither output. A caller that reads the position afterwards sees whatever it stored
    // there before the call.
    void GetLotObjectPosition(cIVYRLot*, cIVYRLotConfiguration*, const cVYRLotObject&,
                              Float32 (&)[3], Sint32&) override
    {
    }
    bool GetLotBaseTexture(cIVYRLot*, cIVYRLotBaseTextureOccupant**, bool) override
    {
        return false;
    }
    void RefreshBaseTexture(cIVYRLot*, bool) override {}
    Uint32 GetKindId() const override { return 0; }
    bool DevelopLotWithFamilies(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) override
    {
        return false;
    }
    void AbandonLot(cIVYRLot*, Uint32) override {}
    void CompleteConstruction(cIVYRLot*, Uint32) override {}
    void RebuildLot(cIVYRLot*, Uint32) override {}
    void ClearProblemIndicator(cIVYRLot*) override {}
    void ClearLot(cIVYRLot*) override {}
    void DestroyLot(cIVYRLot*) override {}
    void WreckLot(cIVYRLot*, bool) override {}
    void OnLotRemoved(cIVYRLot*) override {}
    void OnLotZoneChanged(cIVYRLot*) override {}
    bool RedevelopsRezonedLots() const override { return false; }
    Float32 GetVertexHeight(Sint32, Sint32, bool) override { return 0.0f; }
    Float32 GetExtremeHeightInArea(const Float32 (&)[4], bool, bool) override { return 0.0f; }
    Float32 GetExtremeHeight(const KWRect&, bool, bool) override { return 0.0f; }
    Float32 GetAverageHeight(const KWRect&, bool) override { return 0.0f; }
    Uint32 LevelVertices(const KWRect&, Float32, bool, bool, cIVYRLot*) override { return 0; }
    Uint32 FlattenRect(const KWRect&, Float32, bool, cIVYRLot*) override { return 0; }
    bool FlattenRectIfModest(const KWRect&, Float32, bool, bool, Float32, cIVYRLot*) override
    {
        return false;
    }
    // The rectangle keeps the caller's values, as there is no result to say that nothing was
    // filled in.
    void GetOccupantRect(cIVYROccupant*, KWRect&) override {}
    bool IsRectSpecial(const KWRect&) override { return false; }
    bool IsLotSpecial(cIVYRLot*) override { return false; }
    // True here and in IsLotFlat goes with the 0 from the slope and height range queries; a
    // derived class that overrides one of them should keep the others in step.
    bool IsRectFlat(const KWRect&, bool) override { return true; }
    bool IsLotFlat(cIVYRLot*, bool) override { return true; }
    Float32 GetHeightRange(const KWRect&, bool) override { return 0.0f; }
    Float32 GetLotHeightRange(cIVYRLot*, bool) override { return 0.0f; }
    Float32 GetOccupantSlope(cIVYROccupant*, bool) override { return 0.0f; }
    Sint32 GetSlopeCost(const KWRect&) override { return 0; }
    void RemoveFromBusinessUnit(cIVYRLot*) override {}
    void ReviewBusinessUnit(cKWRefPtr<cIVYRBusinessUnit>&) override {}
    void RefreshBusinessUnit(cIVYRBusinessUnit*) override {}
    bool FindBusinessUnitPartner(const KWRect&, Uint32) override { return false; }
    // Reports success without doing anything, unlike the other actions with a bool result, which
    // report failure.
    bool RefitLot(cIVYRLot*, Uint32) override { return true; }
    cIVYRBuildingOccupant* GetBuildingOnLot(cIVYRLot*) override { return nullptr; }
    void GetBuildingPlacement(cIVYRLot*, Float32 (&)[3], Sint32&) override {}
    // None of the three outputs is written, so they need values before the call.
    void LookUpBaseTexture(const Uint8 (&)[4], Uint32&, Uint8&, Uint8&) override {}
    void BuildGenericBaseTexture(cIVYRLot*) override {}
    void UpdateBaseTextures(cIVYRLot*, cIVYRLotConfiguration*) override {}
    bool AreGenericBaseTextures() const override { return false; }
    void SetGenericBaseTextures(bool) override {}
    cIVYRFoundationOccupant* GetFoundationUnder(cIVYROccupant*) override { return nullptr; }
    cIVYRFoundationOccupant* GetFoundationAtCell(Uint32, Sint32, Sint32) override
    {
        return nullptr;
    }
    cIVYRFoundationOccupant* GetFoundationAtPoint(Uint32, Float32, Float32) override
    {
        return nullptr;
    }
    cIVYRFoundationOccupant* GetLotFoundation(cIVYRLot*) override { return nullptr; }
    bool RemoveFoundationAtPoint(Uint32, Float32, Float32) override { return false; }
    bool RemoveLotFoundationAt(Sint32, Sint32) override { return false; }
    bool FitLotToTerrain(cIVYRLot*, cIVYRLotConfiguration*, bool, bool, bool) override
    {
        return false;
    }
    bool FitLotOnFoundation(cIVYRLot*, Uint32, bool, bool, bool) override { return false; }
    bool IsOccupantTooSteep(cIVYROccupant*) override { return false; }
    bool IsAreaTooSteep(const Float32 (&)[3], const Float32 (&)[3]) override { return false; }
    bool AddBuildingFoundation(cIVYRBuildingOccupant*, cIVYRLotConfiguration*) override
    {
        return false;
    }
    bool AddFoundationOccupant(cIVYRBuildingOccupant*, Uint32) override { return false; }
    bool RemoveFoundationUnder(cIVYROccupant*) override { return false; }
    void RefitFoundation(cIVYRLot*) override {}
    void UpdateRetainingWalls(cIVYRLot*) override {}
    cIVYROccupant* CreateLotConfigurationProp(cIVYRLot*, Uint32, Uint32) override
    {
        return nullptr;
    }
    // Reports that nothing was found and leaves the output pointer untouched.
    bool FindOccupantOnLot(cIVYRLot*, Uint32, cIVYROccupant**) override { return false; }
};
