/*
 * Snaps the terrain point under the mouse to the centre of its cell and marks that cell with an
 * outline effect and a cell overlay. InitNetworkInput fetches the cell size, the terrain's overlay
 * object and the effect, and ShutdownNetworkInput lets the last two go. Snap remembers its last
 * point so that callers can tell a real move from a repeat. The outline calls do nothing while
 * there is no effect.
 */
#include "networks/placement/cVYRNetworkInputControl.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

cVYRNetworkInputControl::cVYRNetworkInputControl() = default;

cVYRNetworkInputControl::~cVYRNetworkInputControl() = default;

bool cVYRNetworkInputControl::Snap(Sint32 x, Sint32 y, Float32 (&point)[3], bool& moved)
{
    moved = false;
    cIVYRView3DWin* view = GetView();
    if (!view || !view->PickWorldPoint(x, y, point, 0))
        return false;
    // Floor and a half cell give the centre: with cells of 16, an x of 37 becomes 32 + 8 = 40. The
    // height stays the one picked under the mouse, not the one at the centre.
    for (Uint32 axis : {0u, 2u})
        point[axis] = std::floor(point[axis] / mCellSize) * mCellSize + mCellSize * 0.5f;
    // Height takes part too, so another height inside the same cell also counts as a move.
    for (Uint32 axis = 0; axis < 3; ++axis)
        moved = moved || std::fabs(point[axis] - mLastPoint[axis]) >= kMoveEpsilon;
    std::copy(std::begin(point), std::end(point), mLastPoint);
    return true;
}

void cVYRNetworkInputControl::InitNetworkInput()
{
    if (const cIVYRCity* city = VYRGetCity())
        mCellSize = static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeX()));
    if (const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
        mpTerrainOverlay = terrain->GetCellOverlay();
    HideCellOverlay();
    if (!mpOutline)
        mpOutline = CreateEffect(kOutlineEffectName);
}

void cVYRNetworkInputControl::ShutdownNetworkInput()
{
    HideCellOverlay();
    mpTerrainOverlay.Reset();
    StopOutline();
    mpOutline.Reset();
}

void cVYRNetworkInputControl::ShowOverlayAt(const Float32 (&point)[3])
{
    // Without a terrain overlay object nothing asks to hide the control's overlay, so it shows.
    PlaceCellOverlay(point, !mpTerrainOverlay || !mpTerrainOverlay->HidesControlOverlay());
}

void cVYRNetworkInputControl::PlaceOutline(const Float32 (&point)[3], Float32 scale)
{
    if (!mpOutline)
        return;
    cVYRModelTransform transform;
    transform.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kScaleSet;
    std::copy(std::begin(point), std::end(point), transform.translation);
    transform.scale = scale;
    mpOutline->Place(transform);
    StartOutline();
}

void cVYRNetworkInputControl::StartOutline()
{
    if (mpOutline && !mpOutline->IsRunning())
        mpOutline->Start(0);
}

void cVYRNetworkInputControl::StopOutline()
{
    if (mpOutline)
        mpOutline->Stop(0);
}

void cVYRNetworkInputControl::ClearTooltip(Uint32 tooltipId)
{
    if (cIVYRView3DWin* view = GetView())
    {
        view->RemoveToolTip(tooltipId);
        view->FreezeCostLabel(false);
    }
}

cKWRefPtr<cIVYREffect> cVYRNetworkInputControl::CreateEffect(const std::string& name)
{
    cKWRefPtr<cIVYREffect> effect;
    if (auto* effects =
            VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager))
        effects->CreateEffect(name.c_str(), effect.AsOutParam());
    return effect;
}
