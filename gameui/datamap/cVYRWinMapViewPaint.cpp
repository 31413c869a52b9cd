/*
 * Paints the chosen data map twice: as an image laid over the minimap and, when the ground overlay
 * is hooked into the renderer, as coloured cells on the terrain. RedrawMap is the entry point: it
 * hooks the overlay, empties its cells, creates a transparent image and passes it to _PaintKind,
 * which picks a simulator grid by mMapKind. The grid's values are turned into palette indices from
 * 0 to 255 and go through _PaintUint8, which draws the image and fills the ground cells. The
 * painters share mGroundOverlay, mbOverlayAdded and the two colour tables, so clearing must come
 * before cells are added.
 */
#include "gameui/datamap/cVYRWinMapView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRZurGrid.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWCOM.h"
#include "gameui/cIVYRCustomView.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "gfx/2d/cIKWBitmap.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRFlammabilitySimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/VYRTrafficTypes.h"
#include "util/PXClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace
{

// The ground overlay's render phase and order among the city renderer's hooks.
constexpr Uint32 kMapPaintOverlayPhase = 5;
constexpr Uint32 kMapPaintOverlayOrder = 1000;

// Turns a simulator grid into rows of palette indices, x first and then z, with each row keeping
// its own length. An empty result stands for both a null grid and an unbuilt one, so callers test
// it before they read the cell size through the same grid pointer.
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

// An incident's icon, a picture of the data set by its whole key; null for a key of none.
cKWRefPtr<cIKWBitmap> MapPaintIcon(const std::array<Uint32, 3>& key)
{
    cKWRefPtr<cIKWBuffer> buffer;
    cKWRefPtr<cIKWBitmap> bitmap;
    // The conditions run left to right, so the manager is checked before it is asked for anything.
    // When a step fails the bitmap stays null, and _DrawCrimeIncidents then draws no icon for that
    // key.
    if (cKWPersistResourceManagerPtr resources;
        resources && key[0] != 0 &&
        resources->GetResource(cKWPersistResourceKey(key[0], key[1], key[2]), kKWBufferIID,
                               buffer.AsPPVoid(), 0, 0) &&
        buffer)
        buffer->QueryBitmap(kKWBitmapIID, bitmap.AsPPVoid());
    return bitmap;
}

} // namespace

// Scales by a 16.16 fixed-point factor and caps at 255. With a scale of 32768, which is one half,
// 300 gives 150 and 600 gives 300, capped to 255. The product is taken in 64 bits so that a large
// scale cannot overflow it.
Uint8 cVYRWinMapView::IndexOfUint16(Uint16 value, Uint64 scale)
{
    return Uint8(std::min<Uint64>(255, (Uint64(value) * scale) >> 16));
}

// Signed values are centred on index 128, so zero always lands there. With a scale of 65536, which
// is one, -10 gives 118 and 200 gives 328, clamped to 255. The shift rounds downwards, so with a
// scale of 256 a value of -1 gives 127 while 1 still gives 128.
Uint8 cVYRWinMapView::IndexOfSint16(Sint16 value, Sint64 scale)
{
    return Uint8(std::clamp<Sint64>(((Sint64(value) * scale) >> 16) + 128, 0, 255));
}

// The fraction is dropped before the low byte is taken: 44.7 gives 44, 300.7 also gives 44, and
// -1.5 gives 255.
Uint8 cVYRWinMapView::IndexOfFloat32(Float32 value)
{
    // Only 0 to 255 mean anything; others (and values that are not finite) take their low
    // byte, or 0, rather than an undefined conversion.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f)
        return 0;
    return Uint8(Sint32(value) & 0xff);
}

// Cells are appended to the overlay one at a time, so a painter calls this before it adds its own;
// otherwise the cells of an earlier paint would stay among the new ones.
void cVYRWinMapView::_ClearGroundCells()
{
    if (!mGroundOverlay)
        return;
    // The colours go with the cells: a list left over would colour the next paint's cells.
    static constexpr Float32 kNoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    mGroundOverlay->ClearCells();
    mGroundOverlay->SetColour(kNoColour);
}

// The step that the byte, signed and 16-bit painters all end in. It optionally resamples the grid
// to city cells, optionally averages it over lot footprints, then draws it into the image and, if
// the overlay is hooked, onto the ground. sx and sz are the world size of one grid cell and matter
// only for the ground. An empty grid returns early and leaves both as they were.
void cVYRWinMapView::_PaintUint8(const tVYRMapGridU8& grid, cIKWBitmap* image, Float32 sx,
                                 Float32 sz)
{
    if (grid.empty() || grid.front().empty())
        return;
    cIVYRCity* city = VYRGetCity();
    // Without a city both counts are 0, which switches off smoothing and averaging, and the grid
    // is painted as it came.
    const Sint32 cityX = city ? city->GetCellCountX() : 0;
    const Sint32 cityZ = city ? city->GetCellCountZ() : 0;
    const Sint32 rows = Sint32(grid.size());
    const Sint32 cols = Sint32(grid.front().size());
    if (mbSmoothing && cityX > 0 && cityZ > 0 && (rows < cityX || cols < cityZ))
    {
        // The finer grid has exactly one entry per city cell, so the call below fails the size
        // test above and recurses only once. It passes the city's cell size in place of sx and sz,
        // because the cells are no longer those of the source grid. Footprint averaging then runs
        // inside that call, on the resampled values.
        tVYRMapGridU8 fine(size_t(cityX), std::vector<Uint8>(size_t(cityZ), 0));
        VYRResampleGridU8(fine, grid);
        _PaintUint8(fine, image, city->GetCellSizeX(), city->GetCellSizeZ());
        return;
    }
    tVYRMapGridU8 averaged;
    if (mbFootprintAveraging && cityX > 0 && cityZ > 0)
    {
        VYRAverageFootprintsU8(averaged, grid, _MaskFootprints(), cityX, cityZ, 0);
    }
    // The averaged grid stays empty when averaging is off, and the input is then painted directly.
    const tVYRMapGridU8& painted = averaged.empty() ? grid : averaged;
    // The image takes its colours from mPremultiplied while the ground cells below take theirs
    // from mPalette, so the two tables must be kept in step for both views to agree.
    VYRDrawGridU8(painted, image, mPremultiplied.data());
    if (mbOverlayAdded && mGroundOverlay)
    {
        std::vector<sVYRMapCell> cells;
        std::vector<Uint32> colours;
        VYRCollectOverlayCellsU8(painted, mPalette.data(), 0, cells, colours);
        _ClearGroundCells();
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // Cells and colours are separate lists matched by position, so each cell needs exactly
            // one colour, added in the same order.
            mGroundOverlay->AddCell(Uint32(cells[i].x), Uint32(cells[i].z));
            mGroundOverlay->AddColour(colours[i]);
        }
        mGroundOverlay->GetCellScale().Set(sx, sz);
    }
}

// Shifts the signed range onto the palette without scaling: -128 becomes 0, 0 becomes 128 and 127
// becomes 255.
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

// Chooses the grid for mMapKind and paints it. The result is false only when a development kind
// has no record; a missing simulator or an empty grid still returns true, so RedrawMap hands over
// the blank image and the previous map does not linger.
bool cVYRWinMapView::_PaintKind(cIKWBitmap* image)
{
    if (mMapKind >= kVYRMapKindDevelopmentFirst &&
        mMapKind < kVYRMapKindDevelopmentFirst + kVYRMapKindDevelopmentCount)
        return _PaintDevelopment(image);
    // Most cases only fill these two: bytes holds the indices and source supplies the cell size,
    // and the shared call after the switch paints them. A case that needs other handling paints
    // for itself and returns before reaching that call.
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
                // The cast gives null if the crime grid does not hold bytes; MapPaintBytes then
                // returns an empty grid and only the incidents are drawn. The incidents come after
                // the grid so that the icons lie on top of its colours.
                const auto* grid = dynamic_cast<const cIVYRZurGridUint8*>(crime->GetCrimeGrid());
                bytes = MapPaintBytes(grid);
                if (grid && !bytes.empty())
                    _PaintUint8(bytes, image, grid->GetCellWorldSizeX(), grid->GetCellWorldSizeZ());
                _DrawCrimeIncidents(*crime, image);
                return true;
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
                // Kind 8 reads pollution grid 0, and kinds 24, 25 and 26 read grids 1, 2 and 3.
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
            {
                const cIVYRZurGridUint8* grid = traffic->GetTrafficGrid();
                bytes = MapPaintBytes(grid);
                if (bytes.empty())
                    return true;
                // This call may also fill the ground with smoothed or averaged cells. The block
                // below replaces them with cells built from the raw grid, so it has to run
                // afterwards.
                _PaintUint8(bytes, image, grid->GetCellWorldSizeX(), grid->GetCellWorldSizeZ());
                // The traffic simulator tells of no incidents, so no cell shows one.
                if (mbOverlayAdded && mGroundOverlay)
                {
                    // The streets' own cells: every cell with traffic, none without.
                    _ClearGroundCells();
                    for (size_t x = 0; x < bytes.size(); ++x)
                        for (size_t z = 0; z < bytes[x].size(); ++z)
                            if (const Uint8 v = bytes[x][z])
                            {
                                mGroundOverlay->AddCell(Uint32(x), Uint32(z));
                                mGroundOverlay->AddColour(mPalette[v]);
                            }
                    mGroundOverlay->GetCellScale().Set(grid->GetCellWorldSizeX(),
                                                       grid->GetCellWorldSizeZ());
                }
                return true;
            }
            break;
        case 10:
            if (auto* plumbing =
                    MapPaintSubsystem<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator))
                bytes = MapPaintBytes(plumbing->GetWaterMap()), source = plumbing->GetWaterMap();
            break;
        case 27:
        case 28:
            if (auto* residential =
                    MapPaintSubsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator))
            {
                // The query hands the grid over with a reference, released after the paint.
                cIVYRZurGridFloat32* made = nullptr;
                Float32 low = 0.0f, high = 0.0f;
                if (mMapKind == 27)
                    residential->CreateAverageEQGrid(&made, &low, &high);
                else
                    residential->CreateAverageHQGrid(&made, &low, &high);
                cKWRefPtr<cIVYRZurGridFloat32> grid;
                // Attach takes over the reference that came with the grid, so it is released when
                // this block ends. If the query made nothing, the pointer is null, bytes stays
                // empty and the grid is not read.
                grid.Attach(made);
                bytes = MapPaintConvert(grid.get(), [](Float32 v) { return IndexOfFloat32(v); });
                if (!bytes.empty())
                    _PaintUint8(bytes, image, grid->GetCellWorldSizeX(), grid->GetCellWorldSizeZ());
                return true;
            }
            break;
        case 29:
            if (auto* weather =
                    MapPaintSubsystem<cIVYRWeatherSimulator>(kVYRSubsystemWeatherSimulator))
            {
                const tVYRMapGridU8* rows = weather->GetMoistureMap();
                cIVYRCity* city = VYRGetCity();
                if (!rows || rows->empty() || rows->front().empty() || !city)
                    return true;
                // The weather cells cover the whole terrain: whole metres per row and column.
                const Float32 sx = std::trunc(city->GetCityWidth() / Float32(rows->size()));
                const Float32 sz = std::trunc(city->GetCityDepth() / Float32(rows->front().size()));
                _PaintUint8(*rows, image, sx, sz);
                return true;
            }
            break;
        case 30:
            if (auto* residential =
                    MapPaintSubsystem<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator))
                bytes = MapPaintBytes(residential->GetAgeGrid()),
                source = residential->GetAgeGrid();
            break;
        case kVYRMapKindTrafficFlow:
            _PaintTrafficFlow(image);
            return true;
        default:
            // Kind 11 and the unlisted kinds hand over an empty image.
            break;
    }
    if (source && !bytes.empty())
        _PaintUint8(bytes, image, source->GetCellWorldSizeX(), source->GetCellWorldSizeZ());
    return true;
}

// Draws one icon per incident into the minimap image only; the ground overlay gets none. It does
// nothing without an image, a city with cells or a list of incidents.
void cVYRWinMapView::_DrawCrimeIncidents(cIVYRCrimeSimulator& crime, cIKWBitmap* image)
{
    std::vector<sVYRCrimeIncidentInfo> incidents;
    cIVYRCity* city = VYRGetCity();
    if (!image || !city || city->GetCellCountX() <= 0 || !crime.GetCrimeIncidents(incidents))
        return;
    // Pixels per city cell, taken from the width and used for both axes. An image 128 pixels wide
    // over 64 cells gives 2, so an incident in cell 10 is drawn at pixel 20.
    const Float32 scale = Float32(image->GetWidth()) / Float32(city->GetCellCountX());
    // The minimap turns the overlay with the view: the icons are turned back, to stand upright.
    Sint32 rotation = 0;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        if (const cVYRCameraControl* camera = renderer->GetCameraControl())
            rotation = camera->rotation;
    // Incidents with the same key share one loaded picture. A key that yields no picture is stored
    // as null too, so it is looked up once per paint and not once per incident.
    std::map<std::array<Uint32, 3>, cKWRefPtr<cIKWBitmap>> icons;
    for (const sVYRCrimeIncidentInfo& incident : incidents)
    {
        const std::array<Uint32, 3> key{incident.resourceKey[0], incident.resourceKey[1],
                                        incident.resourceKey[2]};
        auto found = icons.find(key);
        if (found == icons.end())
            found = icons.emplace(key, MapPaintIcon(key)).first;
        if (found->second)
            VYRBlitIcon(image, found->second.get(), Sint32(Float32(incident.cellX) * scale),
                        Sint32(Float32(incident.cellZ) * scale), -rotation);
    }
}

// Collects the cell rectangles of the lots whose zone type has its bit set in mFootprintMask, for
// _PaintUint8 to average over. A mask of 8, for example, selects only zone type 3.
std::vector<KWRect> cVYRWinMapView::_MaskFootprints() const
{
    std::vector<KWRect> footprints;
    cIVYRCity* city = VYRGetCity();
    const auto* lots = MapPaintSubsystem<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!city || !lots)
        return footprints;
    cVYRLotRefList list;
    // The far corner is given as the last cell index, hence the count less one.
    lots->GetLotsInRect(list, 0, 0, city->GetCellCountX() - 1, city->GetCellCountZ() - 1, false);
    for (const cKWRefPtr<cIVYRLot>& lot : list)
    {
        // A null lot is given type 32, which the next test rejects. That test also comes before
        // the shift because shifting a 32-bit value by 32 or more is undefined.
        const Uint32 kind = lot ? lot->GetZoneType() : 32;
        if (kind >= 32 || !(mFootprintMask & (1u << kind)))
            continue;
        KWRect cells;
        lot->GetCellRect(cells.left, cells.top, cells.right, cells.bottom);
        footprints.push_back(cells);
    }
    return footprints;
}

// Accepts a null grid: the conversion then returns nothing, and the grid is not read for its cell
// size.
void cVYRWinMapView::_PaintUint16(const cIVYRZurGridUint16* grid, cIKWBitmap* image)
{
    const Uint64 scale = mScaleU16;
    const tVYRMapGridU8 bytes =
        MapPaintConvert(grid, [scale](Uint16 v) { return IndexOfUint16(v, scale); });
    if (!bytes.empty())
        _PaintUint8(bytes, image, grid->GetCellWorldSizeX(), grid->GetCellWorldSizeZ());
}

void cVYRWinMapView::_PaintSint16(const cIVYRZurGridSint16* grid, cIKWBitmap* image)
{
    const Sint64 scale = mScaleS16;
    const tVYRMapGridU8 bytes =
        MapPaintConvert(grid, [scale](Sint16 v) { return IndexOfSint16(v, scale); });
    if (!bytes.empty())
        _PaintUint8(bytes, image, grid->GetCellWorldSizeX(), grid->GetCellWorldSizeZ());
}

// Paints one of a development record's grids, chosen by mDevelopmentMode. A mode the switch does
// not list paints nothing but still returns true, so the blank image is shown.
bool cVYRWinMapView::_PaintDevelopment(cIKWBitmap* image)
{
    // Indexed by the map kind's offset from kVYRMapKindDevelopmentFirst. The range test in
    // _PaintKind is the only bound on that index, so the table needs at least
    // kVYRMapKindDevelopmentCount entries, in the order of the kinds.
    static constexpr Uint32 kCodes[] = {0x1010, 0x1020, 0x1030, 0x3110, 0x3120, 0x3130,
                                        0x3320, 0x3330, 0x4100, 0x4200, 0x4300, 0x4400};
    const auto* development = MapPaintSubsystem<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    cIVYRGrowthDeveloper* record =
        development ? development->GetDeveloper(kCodes[mMapKind - kVYRMapKindDevelopmentFirst])
                    : nullptr;
    if (!record)
        return false;
    switch (mDevelopmentMode)
    {
        case 2:
            _PaintUint16(record->GetExistingCapacityGrid(), image);
            break;
        case 3:
        case 4:
            _PaintSint16(record->GetDesirabilityGrid(), image);
            break;
        case 5:
        {
            // Population as a percentage of the existing capacity, 0 where there is none.
            const cIVYRZurGridSint16* population = record->GetPopulationGrid();
            const cIVYRZurGridUint16* capacity = record->GetExistingCapacityGrid();
            if (!population || !capacity)
                break;
            // The grid is created on first use and kept for later paints; its rows are resized and
            // zeroed each time, so no old percentages remain.
            if (!mDevelopmentGrid)
            {
                mDevelopmentGrid = new cVYRZurGridSint16();
                mDevelopmentGrid->Init();
                mDevelopmentGrid->SetCellSize(1);
            }
            auto& out = mDevelopmentGrid->GetRows();
            const auto& cells = population->GetRows();
            const auto& divisors = capacity->GetRows();
            out.assign(cells.size(), {});
            for (size_t x = 0; x < cells.size(); ++x)
            {
                out[x].assign(cells[x].size(), 0);
                for (size_t z = 0; z < cells[x].size(); ++z)
                {
                    // A cell that the capacity grid does not cover counts as having no capacity,
                    // so grids of different sizes are not read past their end. A population of 150
                    // against a capacity of 200 gives 75.
                    const Uint16 d =
                        x < divisors.size() && z < divisors[x].size() ? divisors[x][z] : 0;
                    out[x][z] = d == 0 ? 0 : Sint16(Float64(cells[x][z]) * 100.0 / Float64(d));
                }
            }
            _PaintSint16(mDevelopmentGrid.get(), image);
            break;
        }
        case 6:
        {
            // The growth candidates as a signed grid, twelve per stage, painted as they lie.
            const cIVYRZurGridSint16* first = record->GetDesirabilityGrid();
            if (!first)
                break;
            cKWRefPtr<cVYRZurGridSint16> marks(new cVYRZurGridSint16());
            marks->Init();
            marks->SetCellSize(1);
            auto& rows = marks->GetRows();
            rows.assign(first->GetRows().size(), {});
            // Cells without a candidate stay 0, which _PaintSint16 paints as index 128. A
            // candidate at stage 3 is stored as 36 and, with a scale of 65536, is painted as 164.
            // If two entries name the same cell, the later one wins.
            for (size_t x = 0; x < rows.size(); ++x)
                rows[x].assign(first->GetRows()[x].size(), 0);
            if (const std::vector<sVYRGrowthCandidate>* list = record->GetGrowthCandidates())
                for (const sVYRGrowthCandidate& entry : *list)
                    // Entries outside the grid are skipped rather than written past it.
                    if (entry.x >= 0 && size_t(entry.x) < rows.size() && entry.z >= 0 &&
                        size_t(entry.z) < rows[size_t(entry.x)].size())
                        rows[size_t(entry.x)][size_t(entry.z)] = Sint16(Uint16(entry.stage * 12));
            // Smoothing would resample a grid coarser than the city and the marks would not stay
            // in their own cells. The setting is a member shared with every other paint, so it is
            // put back afterwards.
            const bool smoothing = mbSmoothing;
            mbSmoothing = false;
            _PaintSint16(marks.get(), image);
            mbSmoothing = smoothing;
            break;
        }
        default:
            break;
    }
    return true;
}

// Works in passes: count volume and net flow per city cell, colour the ground from the volume,
// overwrite some cells with moving dots, then paint the minimap. The ground pass must precede the
// dots because both use the same volume grid.
void cVYRWinMapView::_PaintTrafficFlow(cIKWBitmap* image)
{
    cIVYRCity* city = VYRGetCity();
    auto* traffic = MapPaintSubsystem<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (!city || !traffic)
        return;
    const Sint32 width = city->GetCellCountX(), height = city->GetCellCountZ();
    if (width <= 0 || height <= 0)
        return;
    const size_t cellsX = size_t(width), cellsZ = size_t(height);
    std::vector<std::vector<Uint16>> volume(cellsX, std::vector<Uint16>(cellsZ, 0));
    std::vector<std::vector<Sint16>> flowX(cellsX, std::vector<Sint16>(cellsZ, 0));
    std::vector<std::vector<Sint16>> flowZ = flowX;
    // In 64 bits: a range near 2^32 must not wrap the cap or the base.
    const Uint64 range = mValueRange;
    // With a range of 1000 the cap is 996, so no counted volume reaches 1000, the value that marks
    // a dot further down. The base is 1383 / 256, or 5, which lifts a cell with little traffic to
    // index 1 on the ground instead of 0.
    const Uint64 cap = range * 255 / 256;
    const Uint64 base = (range + 383) / 256;
    // The phase runs from 0 to 15 and wraps, advancing once per paint, so the dots move only as
    // often as the map is redrawn.
    sTrafficFlowPhase = (sTrafficFlowPhase + 1) & 15;
    // The traffic simulator lists no trips: every traffic view counts the cells' own records.
    for (Sint32 x = 0; x < width; ++x)
        for (Sint32 z = 0; z < height; ++z)
        {
            Uint64 sum = 0;
            Sint64 fx = 0, fz = 0;
            for (const Uint8 type : mTrafficTypes)
            {
                // The type is used as an index into kVYRTravelTypeClass on the next line, so
                // values outside the table are dropped first.
                if (type >= kVYRTravelTypeCount)
                    continue;
                if (GetTrafficAmount(*traffic, kVYRTravelTypeClass[type], x, z) <= 0.0)
                    continue;
                // The base is added once per cell, when the first type with traffic is met, and
                // not once per type. Cells without traffic keep 0, which the ground pass skips.
                if (sum == 0)
                    sum = base;
                const sVYRCellModeRecord& record =
                    traffic->GetCellModeRecord(x, z, type, mTrafficCountMode != 0);
                // Word k of the record is the turn k (from side x 4 + to side), so the same-side
                // words 0, 5, 10 and 15 count for neither flow; the total follows the turns.
                const auto w = [&record](Uint32 k) { return Sint64(record.publishedTurns[k]); };
                sum += record.publishedTotal;
                // Net flow along x and z, built from the turns. Side 0 lies towards lower x, 2
                // towards higher x, 1 towards lower z and 3 towards higher z. A straight crossing
                // counts 2 on its axis and a corner turn counts 1 on each. Word 2, from side 0 to
                // side 2, adds 2 to fx, while word 3, from side 0 to side 3, adds 1 to both. Equal
                // traffic in opposite directions cancels out.
                fx += 2 * (w(2) - w(8)) - w(4) - w(9) - w(12) - w(11) + w(3) + w(1) + w(6) + w(14);
                fz += 2 * (w(7) - w(13)) - w(9) - w(12) - w(1) - w(14) + w(4) + w(3) + w(11) + w(6);
            }
            volume[size_t(x)][size_t(z)] = Uint16(std::min(sum, cap));
            flowX[size_t(x)][size_t(z)] = Sint16(std::clamp<Sint64>(fx, -32768, 32767));
            flowZ[size_t(x)][size_t(z)] = Sint16(std::clamp<Sint64>(fz, -32768, 32767));
        }
    // The index in floating point, capped before it is converted (a range of 0 paints 255).
    const auto indexOf = [range](Uint16 v)
    { return Uint8(std::min(255.0, std::floor(Float64(v) * 255.0 / Float64(range)))); };
    if (mbOverlayAdded && mGroundOverlay)
    {
        _ClearGroundCells();
        for (Sint32 x = 0; x < width; ++x)
            for (Sint32 z = 0; z < height; ++z)
                if (const Uint16 v = volume[size_t(x)][size_t(z)])
                {
                    mGroundOverlay->AddCell(Uint32(x), Uint32(z));
                    mGroundOverlay->AddColour(mPalette[indexOf(v)]);
                }
        mGroundOverlay->GetCellScale().Set(city->GetCellSizeX(), city->GetCellSizeZ());
    }
    // The moving dots: white, stepping one cell along the flow on every paint.
    mPalette[255] = 0xCFFFFFFF;
    mPremultiplied[255] = 0xFFFFFFFF;
    for (Sint32 x = 0; x < width; ++x)
        for (Sint32 z = 0; z < height; ++z)
        {
            const Uint16 v = volume[size_t(x)][size_t(z)];
            // Cells with a volume of 10 or less get no dot, which also keeps zero out of the
            // divisions below.
            if (v <= 10)
                continue;
            const Float64 ax = Float64(flowX[size_t(x)][size_t(z)]) / v;
            const Float64 az = Float64(flowZ[size_t(x)][size_t(z)]) / v;
            // The separate flag is needed because -1 is also a real key: it is ~0, a backward flow
            // in cell 0.
            Sint32 key = -1;
            bool keyed = false;
            // Dots need a clear direction: the stronger axis must have a net flow above 0.9 of the
            // volume. A volume of 105 with a flow of 200 gives about 1.9 and qualifies, while a
            // street with balanced traffic both ways gives about 0 and shows no dot.
            if (std::fabs(ax) > std::fabs(az))
            {
                if (ax > 0.9)
                    key = x, keyed = true;
                else if (ax < -0.9)
                    key = ~x, keyed = true;
            }
            else if (az > 0.9)
                key = z, keyed = true;
            else if (az < -0.9)
                key = ~z, keyed = true;
            // One cell in sixteen along the street is lit. At phase 3 a forward flow lights x = 3,
            // 19 and 35, and the next paint lights 4, 20 and 36. The inverted key makes a backward
            // flow light x = 12 and 28, then 11 and 27, so the dots run the other way.
            if (keyed && Uint32(key & 15) == sTrafficFlowPhase)
                volume[size_t(x)][size_t(z)] = Uint16(range);
        }
    tVYRMapGridU8 bytes(cellsX, std::vector<Uint8>(cellsZ, 0));
    for (Sint32 x = 0; x < width; ++x)
        for (Sint32 z = 0; z < height; ++z)
        {
            const Uint16 v = volume[size_t(x)][size_t(z)];
            // A dot is the range itself, which the scale would send short of 255 when the
            // range does not fit 16 bits.
            bytes[size_t(x)][size_t(z)] =
                v != 0 && v == Uint16(range) ? 255 : IndexOfUint16(v, mScaleU16);
        }
    // The ground keeps the volume's cells; the dots go only into the minimap.
    const bool overlay = mbOverlayAdded;
    // Clearing the flag makes _PaintUint8 leave the ground alone. It must be restored, since
    // RedrawMap reads false as not hooked and would add the render hook again.
    mbOverlayAdded = false;
    _PaintUint8(bytes, image, city->GetCellSizeX(), city->GetCellSizeZ());
    mbOverlayAdded = overlay;
}

// Sums over a whole class and not a single type, so in _PaintTrafficFlow a type passes the test
// when any type of its class has trips in the cell.
Float64 cVYRWinMapView::GetTrafficAmount(const cIVYRTrafficSimulator& traffic, Uint32 query,
                                         Sint32 x, Sint32 z)
{
    // The trips of every travel type of the query's class that the last pass sent through.
    Float64 amount = 0.0;
    for (Uint32 type = 0; type < kVYRTravelTypeCount; ++type)
        if (kVYRTravelTypeClass[type] == query)
            amount += traffic.GetCellTripRate(type, x, z);
    return amount;
}

// Redraws everything from the current settings. Before the city is ready it returns with mbDirty
// untouched, so a pending request is not lost.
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
            // The flag takes the result of the call, so if there is no renderer or the hook is
            // refused, the next redraw tries again.
            mbOverlayAdded = renderer->AddRenderHook(mGroundOverlay.get(), kMapPaintOverlayPhase,
                                                     kMapPaintOverlayOrder);
        }
    // Done whatever follows, so kind 0, an empty grid or a missing minimap leaves no cells of the
    // previous map on the ground.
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
                // Zero is fully transparent in this pixel format, so whatever the painters leave
                // untouched shows the minimap beneath.
                image->Clear(0, nullptr);
                // A development kind without its record hands nothing over and keeps the
                // last redraw's time.
                if (!_PaintKind(image.get()))
                    return;
                // Drawn after the map so that the highlights are not painted over.
                _DrawHighlights(image.get());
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
