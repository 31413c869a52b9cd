/*
 * Manages a placement tool's grid effect in a slot owned by the caller: acquire fills it, draw
 * moves it, visibility starts or stops it, and release empties it. Apart from acquiring, an empty
 * slot makes each call a no-op, so tools need not check whether the effect was found.
 */
#include "render/view/VYRLocalGrid.h"

#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "render/VYRRenderApp.h"
#include "render/models/cIVYRModelDrawable.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

namespace
{

constexpr Float32 kLocalGridCellSize = 16.0f;
constexpr Uint8 kLocalGridSerial = 2;

cIVYRCity* LocalGridCity()
{
    cIVYRApp* app = VYRRenderApp();
    return app ? app->GetCity() : nullptr;
}

Float32 LocalGridCellSize()
{
    cIVYRCity* city = LocalGridCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetTerrain() : nullptr;
    cKWRefPtr<cITRNTerrain> terrain;
    if (subsystem)
        subsystem->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid());
    const Float32 size = terrain ? terrain->GetCellSize() : 0.0f;
    // Callers divide by this size, so a missing terrain or a zero, negative or non-finite size
    // falls back to 16.
    return size > 0.0f && std::isfinite(size) ? size : kLocalGridCellSize;
}

} // namespace

void VYRAcquireLocalGridOverlay(cKWRefPtr<cIVYREffect>& slot)
{
    if (slot)
        return;
    cIVYRCity* city = LocalGridCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    if (effects)
        effects->CreateEffect("local_grid", slot.AsOutParam());
}

void VYRDrawLocalGridOverlay(cKWRefPtr<cIVYREffect>& slot, const Float32 (&position)[3])
{
    if (!slot)
        return;
    const Float32 s = LocalGridCellSize();
    cVYRModelTransform placement;
    placement.serial = kLocalGridSerial;
    // Floor, unlike truncation, also snaps correctly below zero: with s = 16, x = 37 gives 33 and
    // x = -5 gives -15.
    placement.translation[0] = std::floor(position[0] / s) * s + s * 0.0625f;
    placement.translation[1] = position[1];
    placement.translation[2] = std::floor(position[2] / s) * s + s * 0.0625f;
    placement.scale = s * 16.0f;
    placement.kind = cVYRModelTransform::kTranslationSet;
    if (placement.scale != 1.0f)
        placement.kind |= cVYRModelTransform::kScaleSet;
    slot->Place(placement);
}

void VYRSetOverlayVisible(cKWRefPtr<cIVYREffect>& slot, bool show)
{
    if (!slot)
        return;
    // Checking the running state first makes repeated calls with the same value harmless.
    if (show && !slot->IsRunning())
        slot->Start(0);
    else if (!show && slot->IsRunning())
        slot->Stop(0);
}

void VYRReleaseOverlay(cKWRefPtr<cIVYREffect>& slot)
{
    if (!slot)
        return;
    if (slot->IsRunning())
        slot->Stop(0);
    slot.Reset();
}
