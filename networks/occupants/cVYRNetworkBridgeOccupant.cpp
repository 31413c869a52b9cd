/*
 * Ties the effects of a bridge piece's model to the depth of the water below it. When a model is
 * made, OnModelCreated binds the effect set to it and starts the effects if IsOverDeepWater
 * agrees. The answer is kept in a flag and taken again with the next model, so a later change of
 * water level does not reach it. Shutdown unbinds the set before the base class shuts down.
 */
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"

#include "city/VYRCityGlobals.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

cVYRNetworkBridgeOccupant::cVYRNetworkBridgeOccupant()
{
    mNetworkFlags |= kVYRNetworkFlagPreBuiltModel | kVYRNetworkFlagReannounce;
}

cIKWUnknown* cVYRNetworkBridgeOccupant::Create()
{
    return static_cast<cIVYRNetworkOccupant*>(new cVYRNetworkBridgeOccupant());
}

cIVYROccupant* cVYRNetworkBridgeOccupant::CreateBridgeOccupant()
{
    return new cVYRNetworkBridgeOccupant();
}

bool cVYRNetworkBridgeOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRNetworkBridgeOccupantCID)
        return cVYRNetworkOccupantWithPreBuiltModel::QueryInterface(iid, out);
    *out = static_cast<cIVYRNetworkOccupant*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkBridgeOccupant::Shutdown()
{
    // A piece that is not initialised has nothing to undo, so a repeated call succeeds without
    // effect.
    if (!IsInitialized())
        return true;
    if (mEffects.GetOwner())
        mEffects.Clear();
    mbEffectsPlaying = false;
    return cVYRNetworkOccupantWithPreBuiltModel::Shutdown();
}

bool cVYRNetworkBridgeOccupant::IsOverDeepWater() const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return false;
    Float32 position[3];
    GetPosition(position);
    // The terrain gives the water surface at its vertices: the one nearest the point answers.
    const Float32 vx = std::floor(position[0] / 16.0f + 0.5f);
    const Float32 vz = std::floor(position[2] / 16.0f + 0.5f);
    // Tested before the unsigned conversion below, which a negative value must not reach. A value
    // equal to the cell count passes, since a row has one vertex more than cells.
    if (vx < 0 || vz < 0 || vx > terrain->GetCellCountX() || vz > terrain->GetCellCountZ())
        return false;
    // With 64 cells in a row, x = 50 and z = 33 round to vertex (3, 2), index 2 * 65 + 3 = 133.
    const Uint32 index =
        static_cast<Uint32>(vz) * (terrain->GetCellCountX() + 1) + static_cast<Uint32>(vx);
    // The surface comes from the nearest vertex but the ground from the exact position.
    const Float32 depth = terrain->GetWaterSurfaceAltitudeByIndex(index) -
                          terrain->GetAltitude(position[0], position[2]);
    return depth > kEffectWaterDepth;
}

void cVYRNetworkBridgeOccupant::OnModelCreated(cIKWUnknown* model)
{
    if (mEffects.GetOwner())
        mEffects.Clear();
    cKWRefPtr<cIVYRModelDrawable> drawable;
    // A model that is no drawable leaves the pointer null, and the set is then bound to nothing.
    if (model && !model->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()))
        drawable.Reset();
    mEffects.SetOwner(drawable.get());
    if (!model)
    {
        mbEffectsPlaying = false;
        return;
    }
    mEffects.Refresh();
    mbEffectsPlaying = IsOverDeepWater();
    if (mbEffectsPlaying)
    {
        mEffects.StartAll(0);
        mEffects.UpdateEffects();
    }
}
