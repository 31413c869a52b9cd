/*
 * Turns mouse strokes over the terrain into planted flora and charges the city for each plant. A
 * press, or a move while mbPainting is set, picks the ground point, checks the funds and hands the
 * point to _PlantAt, which places the plant, spends the price and updates the label. Init has to
 * run first, because it fetches the flora simulator and the price those steps use. mStrokeTotal
 * and mbOutOfMoney belong to one stroke and are cleared at release.
 */
#include "gameui/tools/cVYRFloraBrushTool.h"

#include "audio/cISndEventService.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cVYRFloraType.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

namespace
{

// Cells are 16 world units wide.
constexpr Float32 kFloraCellsPerUnit = 0.0625f;

} // namespace

cVYRFloraBrushTool::cVYRFloraBrushTool(Uint32 floraType) : mFloraType(floraType) {}

cVYRFloraBrushTool::~cVYRFloraBrushTool()
{
    // Inside a destructor this call reaches the class's own Shutdown, not an override in a derived
    // class.
    if (IsInitialized())
        Shutdown();
}

bool cVYRFloraBrushTool::Init()
{
    if (IsInitialized())
        return true;
    mControlId = kVYRFloraBrushToolID;
    mCursorId = kCursorId;
    // A window set earlier is kept; the cached 3D view is only the fallback.
    if (!GetWindow())
        SetCursorWindow(VYRGetCachedView3DWin());
    if (!cVYRViewInputControl::Init())
        return false;
    mpFlora = VYRGetCachedCitySubsystemAs<cIVYRFloraSimulator>(kVYRSubsystemFloraSimulator);
    if (mpFlora)
    {
        // A type the simulator does not know gets a price of 0.
        const cVYRFloraType* type = mpFlora->GetFloraType(mFloraType);
        mUnitCost = type ? type->extraValue : 0;
        mStrokeTotal = 0;
        if (cIVYRView3DWin* view = GetView())
            view->ShowAmountLabel(static_cast<Uint32>(mUnitCost));
    }
    mbPainting = false;
    return true;
}

bool cVYRFloraBrushTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpFlora.Reset();
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(true);
    return cVYRViewInputControl::Shutdown();
}

bool cVYRFloraBrushTool::_PickGround(Sint32 x, Sint32 y, Float32 (&point)[3]) const
{
    cIVYRView3DWin* view = GetView();
    return view && view->PickWorldPoint(x, y, point, 0);
}

// Funds equal to the price are enough, and without a budget simulator nothing can be bought. One
// plant's price is compared, not the stroke's total, because earlier plants of the stroke are
// already paid for.
bool cVYRFloraBrushTool::_Affordable() const
{
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    return budget && budget->GetTotalFunds() >= mUnitCost;
}

void cVYRFloraBrushTool::_PlantAt(Float32 (&point)[3])
{
    if (!mpFlora)
        return;
    // Sound, payment, label and aura follow only a successful placement, so a refused plant costs
    // nothing.
    if (mpFlora->PlaceFlora(mFloraType, point, false))
    {
        VYRPlaySoundAt(kPlantSound, point);
        // The funds were checked just before.
        if (auto* budget =
                VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator))
            budget->SpendFunds(mUnitCost);
        mStrokeTotal += mUnitCost;
        if (cIVYRView3DWin* view = GetView())
            view->ShowCostLabel(static_cast<Uint32>(mStrokeTotal), static_cast<Uint32>(mUnitCost));
        if (auto* auras =
                VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator))
            auras->AddTransientEffectOfKind(point[0], point[2], kNewPlantAura);
        return;
    }
    // Refused on water: the cell's corner with the lower coordinates decides.
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    // From world position to vertex index: x = 40 gives 40 * 0.0625 = 2.5, truncated to 2.
    const Float32 vx = std::trunc(point[0] * kFloraCellsPerUnit);
    const Float32 vz = std::trunc(point[2] * kFloraCellsPerUnit);
    // A point off the map's corner has no vertex to ask.
    if (terrain && vx >= 0.0f && vz >= 0.0f && vx < 65536.0f && vz < 65536.0f &&
        terrain->GetVertexWaterDepth(static_cast<Uint32>(vx), static_cast<Uint32>(vz)) > 0.0f)
        PlaySound(kErrorSound);
}

bool cVYRFloraBrushTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    Float32 point[3] = {};
    if (_PickGround(x, y, point))
    {
        if (_Affordable())
            _PlantAt(point);
        // Set even when the first plant could not be paid for or placed, so that the drag goes on
        // trying.
        mbPainting = true;
    }
    if (mbOutOfMoney)
        PlaySound(kErrorSound);
    return true;
}

bool cVYRFloraBrushTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    Float32 point[3] = {};
    if (_PickGround(x, y, point) && mbPainting)
    {
        if (!_Affordable())
            mbOutOfMoney = true;
        else
            _PlantAt(point);
    }
    if (mbOutOfMoney)
        PlaySound(kErrorSound);
    return true;
}

bool cVYRFloraBrushTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    mbPainting = false;
    if (cIVYRView3DWin* view = GetView())
    {
        // A stroke that spent something keeps its total on the label; otherwise the price of one
        // plant is shown again. The total is read here, so it may be cleared only afterwards.
        if (mStrokeTotal > 0)
            view->FreezeCostLabel(true);
        else
            view->ShowCostLabel(static_cast<Uint32>(mUnitCost), static_cast<Uint32>(mUnitCost));
    }
    mbOutOfMoney = false;
    mStrokeTotal = 0;
    return true;
}
