#include "gameui/datamap/cVYRWinMapView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRZurGrid.h"
#include "framework/cIKWCOM.h"
#include "gameui/cIVYRCustomView.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "gfx/2d/cIKWBitmap.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "util/PXClock.h"

#include <algorithm>
#include <cmath>

namespace
{

// The ground overlay's render phase and order among the city renderer's hooks.
constexpr Uint32 kMapPaintOverlayPhase = 5;
constexpr Uint32 kMapPaintOverlayOrder = 1000;

template <typename T, typename Convert>
tVYRMapGridU8 MapPaintConvert(const cIVYRZurGridT<T>* grid, Convert convert)
{
    tVYRMapGridU8 out;
    if (!grid)
        return out;
    const auto& rows = grid->GetRows();
    // A grid its simulator has not built yet paints nothing.
    if (rows.empty() || rows.front().empty())
        return out;
    out.resize(rows.size());
    for (size_t x = 0; x < rows.size(); ++x)
    {
        out[x].resize(rows[x].size());
        for (size_t z = 0; z < rows[x].size(); ++z)
            out[x][z] = convert(rows[x][z]);
    }
    return out;
}

tVYRMapGridU8 MapPaintBytes(const cIVYRZurGridUint8* grid)
{
    return MapPaintConvert(grid, [](Uint8 v) { return v; });
}

template <typename T>
T* MapPaintSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

} // namespace

Uint8 cVYRWinMapView::IndexOfUint16(Uint16 value, Uint64 scale)
{
    return Uint8(std::min<Uint64>(255, (Uint64(value) * scale) >> 16));
}

Uint8 cVYRWinMapView::IndexOfSint16(Sint16 value, Sint64 scale)
{
    return Uint8(std::clamp<Sint64>(((Sint64(value) * scale) >> 16) + 128, 0, 255));
}

Uint8 cVYRWinMapView::IndexOfFloat32(Float32 value)
{
    // Only 0 to 255 mean anything; others (and values that are not finite) take their low
    // byte, or 0, rather than an undefined conversion.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f)
        return 0;
    return Uint8(Sint32(value) & 0xff);
}

void cVYRWinMapView::_ClearGroundCells()
{
    if (!mGroundOverlay)
        return;
    // The colours go with the cells: a list left over would colour the next paint's cells.
    static constexpr Float32 kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    mGroundOverlay->ClearCells();
    mGroundOverlay->SetColour(kNoColour);
}

void cVYRWinMapView::_PaintUint8(const tVYRMapGridU8& grid, cIKWBitmap* image, Float32 sx,
                                 Float32 sz)
{
    if (grid.empty() || grid.front().empty())
        return;
    cIVYRCity* city = VYRGetCity();
    const Sint32 cityX = city ? city->GetCellCountX() : 0;
    const Sint32 cityZ = city ? city->GetCellCountZ() : 0;
    const Sint32 rows = Sint32(grid.size());
    const Sint32 cols = Sint32(grid.front().size());
    if (mbSmoothing && cityX > 0 && cityZ > 0 && (rows < cityX || cols < cityZ))
    {
        tVYRMapGridU8 fine(size_t(cityX), std::vector<Uint8>(size_t(cityZ), 0));
        VYRResampleGridU8(fine, grid);
        _PaintUint8(fine, image, city->GetCellSizeX(), city->GetCellSizeZ());
        return;
    }
    // Waits for gameui/datamap/: the footprints of the mask's lots are averaged here.
    VYRDrawGridU8(grid, image, mPremultiplied.data());
    if (mbOverlayAdded && mGroundOverlay)
    {
        std::vector<sVYRMapCell> cells;
        std::vector<Uint32> colours;
        VYRCollectOverlayCellsU8(grid, mPalette.data(), 0, cells, colours);
        _ClearGroundCells();
        for (size_t i = 0; i < cells.size(); ++i)
        {
            mGroundOverlay->AddCell(Uint32(cells[i].x), Uint32(cells[i].z));
            mGroundOverlay->AddColour(colours[i]);
        }
        mGroundOverlay->GetCellScale().Set(sx, sz);
    }
}

void cVYRWinMapView::_PaintSint8(const tVYRMapGridS8& grid, cIKWBitmap* image, Float32 sx,
                                 Float32 sz)
{
    tVYRMapGridU8 bytes(grid.size());
    for (size_t x = 0; x < grid.size(); ++x)
    {
        bytes[x].resize(grid[x].size());
        for (size_t z = 0; z < grid[x].size(); ++z)
            bytes[x][z] = Uint8((Sint32(grid[x][z]) + 128) & 0xff);
    }
    _PaintUint8(bytes, image, sx, sz);
}

void cVYRWinMapView::_PaintKind(cIKWBitmap* image)
{
    const cIVYRZurGrid* source = nullptr;
    tVYRMapGridU8 bytes;
    switch (mMapKind)
    {
        case 1:
            if (auto* aura = MapPaintSubsystem<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator))
            {
                const cIVYRZurGridSint8* grid = aura->GetAuraGrid();
                source = grid;
                bytes =
                    MapPaintConvert(grid, [](Sint8 v) { return Uint8((Sint32(v) + 128) & 0xff); });
            }
            break;
        case 2:
            if (auto* land =
                    MapPaintSubsystem<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator))
                bytes = MapPaintBytes(land->GetLandValueGrid()), source = land->GetLandValueGrid();
            break;
        case 3:
            if (auto* police =
                    MapPaintSubsystem<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator))
                bytes = MapPaintBytes(police->GetCoverageGrid()),
                source = police->GetCoverageGrid();
            break;
        case 4:
            if (auto* crime = MapPaintSubsystem<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator))
            {
                const auto* grid = dynamic_cast<const cIVYRZurGridUint8*>(crime->GetCrimeGrid());
                bytes = MapPaintBytes(grid), source = grid;
            }
            break;
        case 5:
            if (auto* fire = MapPaintSubsystem<cIVYRFireProtectionSimulator>(
                    kVYRSubsystemFireProtectionSimulator))
                bytes = MapPaintBytes(fire->GetCoverageGrid()), source = fire->GetCoverageGrid();
            break;
        case 6:
            if (auto* flammability = MapPaintSubsystem<cIVYRFlammabilitySimulator>(
                    kVYRSubsystemFlammabilitySimulator))
                bytes = MapPaintBytes(flammability->GetFlammabilityGrid()),
                source = flammability->GetFlammabilityGrid();
            break;
        case 7:
            if (auto* power = MapPaintSubsystem<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator))
                bytes = MapPaintBytes(power->GetPowerGrid()), source = power->GetPowerGrid();
            break;
        case 8:
        case 24:
        case 25:
        case 26:
            if (auto* pollution =
                    MapPaintSubsystem<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator))
            {
                const Uint32 kind = mMapKind == 8 ? 0 : mMapKind - 23;
                const cIVYRZurGridSint16* grid = pollution->GetPollutionGrid(kind);
                const Sint64 scale = mScaleS16;
                bytes =
                    MapPaintConvert(grid, [scale](Sint16 v) { return IndexOfSint16(v, scale); });
                source = grid;
            }
            break;
        case 9:
            if (auto* traffic =
                    MapPaintSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator))
                bytes = MapPaintBytes(traffic->GetTrafficGrid()),
                source = traffic->GetTrafficGrid();
            break;
        case 10:
            if (auto* plumbing =
                    MapPaintSubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator))
                bytes = MapPaintBytes(plumbing->GetWaterMap()), source = plumbing->GetWaterMap();
            break;
        default:
            // Waits for gameui/datamap/: the development, residential, weather and traffic flow
            // kinds are painted here; until then they hand over an empty image.
            break;
    }
    if (source && !bytes.empty())
        _PaintUint8(bytes, image, source->GetCellWorldSizeX(), source->GetCellWorldSizeZ());
}

void cVYRWinMapView::RedrawMap()
{
    if (!mbCityReady)
        return;
    mbDirty = false;
    if (mbOverlayEnabled && mGroundOverlay && !mbOverlayAdded)
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        {
            // Its draw state comes from the renderer, which the window may have preceded.
            mGroundOverlay->ReleaseCachedInterface();
            mGroundOverlay->EnsureBuilt();
            mbOverlayAdded = renderer->AddRenderHook(mGroundOverlay.get(), kMapPaintOverlayPhase,
                                                     kMapPaintOverlayOrder);
        }
    _ClearGroundCells();
    cKWRefPtr<cIVYRWinMiniMap> target = _MapTarget();
    cIKWWin* window = target ? target->GetWindow() : nullptr;
    if (target && window)
    {
        if (mMapKind == 0)
            target->SetOverlayImage(nullptr);
        else
        {
            cKWRefPtr<cIKWBitmap> image;
            const Sint32 w = window->GetWidth(), h = window->GetHeight();
            if (cIKWCOM* com = KWGetCOM())
                com->GetClassObject(kKWBitmapCID, kKWBitmapIID, image.AsPPVoid());
            if (image && w > 0 && h > 0 &&
                image->Create(Uint32(w), Uint32(h), cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
            {
                image->Clear(0, nullptr);
                _PaintKind(image.get());
                // Waits for gameui/datamap/: the highlighted buildings' footprints and rings are
                // drawn over the grid here.
                target->SetOverlayImage(image.get());
                if (mMapKind == kVYRMapKindTrafficFlow)
                    target->Refresh();
            }
        }
    }
    if (mViewLink)
        mViewLink->Update();
    mLastRedraw = PXTickCount();
}
