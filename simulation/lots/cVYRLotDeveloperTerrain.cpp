// The lot developer's terrain questions and the shaping of the ground under lots: levelling,
// foundations and retaining walls.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{

// World units along one cell edge, so a world coordinate divided by this and cut to an integer is
// a cell index: 40 / 16 gives cell 2.
constexpr Float32 kShapingCellSize = 16.0f;
// Lot flags: a levelled base at the lot's height, a foundation with retaining walls, and the bit
// a fitted foundation clears.
constexpr Uint8 kShapingLevelledFlag = 0x01;
constexpr Uint8 kShapingFoundationFlag = 0x02;
constexpr Uint8 kShapingFittedClearedFlag = 0x04;
constexpr Uint8 kShapingBaseFlags = kShapingLevelledFlag | kShapingFoundationFlag;
constexpr Uint32 kShapingAllSides = 0xf;
// Foundation kinds.
constexpr Uint32 kShapingBuildingFoundation = 1;
// The one kind whose removal also clears base flags on a lot; the other kinds leave lot flags
// alone.
constexpr Uint32 kShapingLotFoundation = 2;
constexpr Uint32 kShapingPropFoundation = 3;
constexpr Uint32 kShapingOtherFoundation = 4;
// Read from a building's own properties when its lot configuration names no foundation for it.
constexpr Uint32 kShapingBuildingFoundationProperty = 0x88fcd877;
// A range limit this large never refuses a flattening.
constexpr Float32 kShapingUnlimitedRange = 1000.0f;
// Spacing of the samples along the edges of a world-space area, a quarter of a cell.
constexpr Float32 kShapingAreaStep = 4.0f;
// A change of the terrain that leaves the lot's base as it is.
constexpr Uint32 kShapingKeepBaseReason = 5;

Float32 _ShapingPick(Float32 a, Float32 b, bool wantMinimum)
{
    return wantMinimum ? std::min(a, b) : std::max(a, b);
}

// The foundation interface of a foundation occupant, no reference added.
cIVYRFoundationOccupant* _ShapingFoundation(cIVYROccupant* occupant, Uint32 kind)
{
    // The smart pointer drops its own reference on return, so the caller gets a borrowed pointer
    // and must use it only while something else keeps the occupant alive.
    cKWRefPtr<cIVYRFoundationOccupant> foundation;
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeFoundation ||
        !occupant->QueryInterface(kVYRFoundationOccupantIID, foundation.AsPPVoid()) ||
        !foundation || static_cast<Uint32>(foundation->GetVariant()) != kind)
        return nullptr;
    return foundation.get();
}

// The first foundation of the kind in the list, which goes back to the manager.
cIVYRFoundationOccupant* _ShapingFirstFoundation(cIVYROccupantManager& manager,
                                                 cVYROccupantRefList& occupants, Uint32 kind)
{
    cIVYRFoundationOccupant* found = nullptr;
    // Leaves by break rather than by return, so that the list is handed back below on a hit as
    // well as on a miss. With no match the last assignment leaves found null.
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
        if ((found = _ShapingFoundation(occupant, kind)) != nullptr)
            break;
    manager.ReleaseOccupantList(occupants);
    return found;
}

} // namespace

// ---- Height queries

bool cVYRLotDeveloper::_ClipVertices(const KWRect& rect, KWRect& vertices) const
{
    if (!mpTerrain)
        return false;
    // A row of N cells has N + 1 vertices, numbered 0 to N, so the cell count is itself the last
    // valid vertex index.
    const Sint32 lastX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 lastZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    // A rect's vertices run one past its far cells; computed wide so no bound overflows.
    const Sint64 right = static_cast<Sint64>(rect.right) + 1;
    const Sint64 bottom = static_cast<Sint64>(rect.bottom) + 1;
    // Cells 2 to 4 give vertices 2 to 5. A rect partly off the map is cut to the part on it, and
    // one wholly outside ends with a near bound past its far bound and is refused. On success
    // there is at least one vertex, which the averaging and the extreme searches rely on.
    vertices.left = std::max(rect.left, 0);
    vertices.top = std::max(rect.top, 0);
    vertices.right = static_cast<Sint32>(std::min<Sint64>(right, lastX));
    vertices.bottom = static_cast<Sint32>(std::min<Sint64>(bottom, lastZ));
    return vertices.left <= vertices.right && vertices.top <= vertices.bottom;
}

// Checks neither the terrain pointer nor the range, so callers must have done both;
// GetVertexHeight does so before it asks.
Float32 cVYRLotDeveloper::_WaterSurface(Sint32 x, Sint32 z) const
{
    return mpTerrain->GetWaterSurfaceAltitudeByIndex(
        mpTerrain->GetVertexIndex(static_cast<Uint32>(x), static_cast<Uint32>(z)));
}

// Vertex indices run up to and including the cell counts. Anything outside, or a missing terrain,
// reads as height 0. Negative values are refused before the casts, which would turn them into huge
// unsigned indices. With includeWater the higher of ground and water surface counts.
Float32 cVYRLotDeveloper::GetVertexHeight(Sint32 x, Sint32 z, bool includeWater)
{
    if (!mpTerrain || x < 0 || z < 0 || x > static_cast<Sint32>(mpTerrain->GetCellCountX()) ||
        z > static_cast<Sint32>(mpTerrain->GetCellCountZ()))
        return 0.0f;
    const Float32 ground =
        mpTerrain->GetVertexAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z));
    return includeWater ? std::max(ground, _WaterSurface(x, z)) : ground;
}

// Visits the vertices of the rect, far edge included. The starting value is the worst possible
// one, so the first height replaces it; a rect off the map returns 0 instead of that starting
// value.
Float32 cVYRLotDeveloper::GetExtremeHeight(const KWRect& rect, bool wantMinimum, bool includeWater)
{
    KWRect vertices;
    if (!_ClipVertices(rect, vertices))
        return 0.0f;
    Float32 extreme = wantMinimum ? FLT_MAX : -FLT_MAX;
    for (Sint32 x = vertices.left; x <= vertices.right; ++x)
        for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
            extreme = _ShapingPick(extreme, GetVertexHeight(x, z, includeWater), wantMinimum);
    return extreme;
}

// The area is x1, z1, x2, z2 in world units, not cells. The result combines the grid vertices
// inside the area with samples along its four edges, because the edges may cut through cells where
// no vertex lies. An area given with its corners reversed returns 0.
Float32 cVYRLotDeveloper::GetExtremeHeightInArea(const Float32 (&area)[4], bool wantMinimum,
                                                 bool includeWater)
{
    if (!mpTerrain)
        return 0.0f;
    // NaN becomes 0 because it would otherwise pass through the clamp into the integer casts
    // below. The upper bound is kept at 0 or more since std::clamp needs its low bound not to
    // exceed its high one.
    const auto clamp = [](Float32 value, Float32 high)
    { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, std::max(high, 0.0f)); };
    const Float32 x1 = clamp(area[0], mTerrainWidth - 0.1f);
    const Float32 z1 = clamp(area[1], mTerrainDepth - 0.1f);
    const Float32 x2 = clamp(area[2], mTerrainWidth - 0.1f);
    const Float32 z2 = clamp(area[3], mTerrainDepth - 0.1f);
    if (x1 > x2 || z1 > z2)
        return 0.0f;
    Float32 extreme = wantMinimum ? FLT_MAX : -FLT_MAX;
    // Rounds inwards to vertices lying within the area: x from 10 to 40 gives ceil(0.625) = 1 and
    // floor(2.5) = 2, the vertices at 16 and 32. An area inside a single cell leaves this rect
    // empty, and the edge samples alone decide.
    const KWRect inner{static_cast<Sint32>(std::ceil(x1 / kShapingCellSize)),
                       static_cast<Sint32>(std::ceil(z1 / kShapingCellSize)),
                       static_cast<Sint32>(std::floor(x2 / kShapingCellSize)),
                       static_cast<Sint32>(std::floor(z2 / kShapingCellSize))};
    for (Sint32 x = inner.left; x <= inner.right; ++x)
        for (Sint32 z = inner.top; z <= inner.bottom; ++z)
            extreme = _ShapingPick(extreme, GetVertexHeight(x, z, includeWater), wantMinimum);
    const auto sample = [&](Float32 x, Float32 z)
    {
        Float32 height = mpTerrain->GetAltitude(x, z);
        if (includeWater)
            height = std::max(height, mpTerrain->GetWaterSurfaceAltitude(x, z));
        extreme = _ShapingPick(extreme, height, wantMinimum);
    };
    // Walks the two edges that run along x, then the two along z. Both loops stop short of their
    // far end.
    for (Float32 x = x1; x < x2; x += kShapingAreaStep)
    {
        sample(x, z1);
        sample(x, z2);
    }
    for (Float32 z = z1; z < z2; z += kShapingAreaStep)
    {
        sample(x1, z);
        sample(x2, z);
    }
    // The far corner is reached by neither loop. It also guarantees one sample when the area has
    // shrunk to a point and both loops are skipped.
    sample(x2, z2);
    return extreme;
}

Float32 cVYRLotDeveloper::GetAverageHeight(const KWRect& rect, bool includeWater)
{
    KWRect vertices;
    if (!_ClipVertices(rect, vertices))
        return 0.0f;
    // Summed in double precision so that a large rect does not lose the small differences between
    // heights. The count cannot be 0, as a successful clip leaves at least one vertex.
    Float64 sum = 0.0;
    Uint32 count = 0;
    for (Sint32 x = vertices.left; x <= vertices.right; ++x)
        for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
        {
            sum += GetVertexHeight(x, z, includeWater);
            ++count;
        }
    return static_cast<Float32>(sum / count);
}

bool cVYRLotDeveloper::IsRectFlat(const KWRect& rect, bool includeWater)
{
    KWRect vertices;
    // A rect with nothing on the map counts as flat, so a caller that needs a real site must check
    // the bounds itself.
    if (!_ClipVertices(rect, vertices))
        return true;
    const Float32 first = GetVertexHeight(vertices.left, vertices.top, true);
    for (Sint32 x = vertices.left; x <= vertices.right; ++x)
        for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
            if (std::fabs(GetVertexHeight(x, z, includeWater) - first) > mTuning.flatnessTolerance)
                return false;
    return true;
}

Float32 cVYRLotDeveloper::GetHeightRange(const KWRect& rect, bool includeWater)
{
    KWRect vertices;
    if (!_ClipVertices(rect, vertices))
        return 0.0f;
    return GetExtremeHeight(rect, false, includeWater) - GetExtremeHeight(rect, true, includeWater);
}

// Gives the rise per cell between the lowest and the highest vertex, not the steepest step between
// two neighbours. The distance is in cells, so a result of 8 is 8 world units of height over one
// cell of 16.
Float32 cVYRLotDeveloper::GetSlope(const KWRect& rect, bool includeWater)
{
    KWRect vertices;
    if (!_ClipVertices(rect, vertices))
        return 0.0f;
    Float32 lowest = FLT_MAX;
    Float32 highest = -FLT_MAX;
    Sint32 low[2] = {0, 0};
    Sint32 high[2] = {0, 0};
    for (Sint32 x = vertices.left; x <= vertices.right; ++x)
        for (Sint32 z = vertices.top; z <= vertices.bottom; ++z)
        {
            const Float32 height = GetVertexHeight(x, z, includeWater);
            // Strict comparisons keep the first vertex met at each extreme. On level ground both
            // extremes therefore stay at the same vertex and the distance is 0, which is caught
            // before the divisions.
            if (height < lowest)
            {
                lowest = height;
                low[0] = x;
                low[1] = z;
            }
            if (height > highest)
            {
                highest = height;
                high[0] = x;
                high[1] = z;
            }
        }
    const Float32 dx = static_cast<Float32>(high[0] - low[0]);
    const Float32 dz = static_cast<Float32>(high[1] - low[1]);
    Float32 d = std::sqrt(dx * dx + dz * dz);
    if (d == 0.0f)
        return 0.0f;
    // Long distances count for less, so that a wide lot is not judged by its whole fall.
    if (d > 6.0f)
        d *= 0.25f;
    // The tests run in sequence on the already reduced distance, so more than one can apply. A
    // distance of 8 becomes 2 and passes the rest, giving rise / 2; 24 becomes 6, then 1.8; 20
    // becomes 5, which fails this strict test and is divided as 5 * 0.35 = 1.75.
    if (d > 5.0f)
        d *= 0.3f;
    if (d > 4.0f)
        return (highest - lowest) / (d * 0.35f);
    if (d > 3.0f)
        d *= 0.4f;
    return (highest - lowest) / d;
}

// Evaluates the tuning curve at the slope as rise over run, hence the division by the cell size,
// and multiplies by the number of cells. The whole rect is counted, even cells off the map. A
// curve value of 10.5 over 2 by 3 cells costs 63.
Sint32 cVYRLotDeveloper::GetSlopeCost(const KWRect& rect)
{
    const Float32 cells = static_cast<Float32>(static_cast<Sint64>(rect.right) - rect.left + 1) *
                          static_cast<Float32>(static_cast<Sint64>(rect.bottom) - rect.top + 1);
    const Float32 cost =
        std::trunc(mTuning.slopeCurve.Evaluate(GetSlope(rect, true) / kShapingCellSize) * cells);
    // Casting NaN or an out-of-range float to an integer is undefined, so both are dealt with
    // first. The upper bound is the largest float below 2^31; 2147483647 itself would round up to
    // 2^31 and overflow.
    return std::isnan(cost) ? 0
                            : static_cast<Sint32>(std::clamp(cost, -2147483648.0f, 2147483520.0f));
}

Sint64 cVYRLotDeveloper::EstimateSiteCost(const Sint32 (&rect)[4])
{
    // A placed lot's site costs the shaping of its slope.
    if (rect[0] > rect[2] || rect[1] > rect[3])
        return 0;
    return GetSlopeCost(KWRect{rect[0], rect[1], rect[2], rect[3]});
}

// The bounds are cells and both ends are inclusive, so a lot one cell wide has left equal to
// right. The lot must not be null; the public wrappers check that first.
KWRect cVYRLotDeveloper::_LotRect(cIVYRLot* lot)
{
    KWRect rect;
    lot->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
    return rect;
}

// Leaves the output untouched when there is no occupant or city, so the caller's rect must already
// hold something usable.
void cVYRLotDeveloper::GetOccupantRect(cIVYROccupant* occupant, KWRect& out)
{
    if (!occupant || !mpCity)
        return;
    Float32 minimum[3];
    Float32 maximum[3];
    occupant->GetBoundingBox(minimum, maximum);
    // Pulls the box in by 0.05 on each side, so that one ending exactly on a cell border does not
    // claim the cell beyond. A box from 16 to 32 is read at 16.05 and 31.95, both in cell 1.
    mpCity->WorldToCell(minimum[0] + 0.05f, minimum[2] + 0.05f, out.left, out.top);
    mpCity->WorldToCell(maximum[0] - 0.05f, maximum[2] - 0.05f, out.right, out.bottom);
}

bool cVYRLotDeveloper::IsLotSpecial(cIVYRLot* lot)
{
    return lot && IsRectSpecial(_LotRect(lot));
}

// A null lot counts as flat here, while the range and slope queries answer 0 for it.
bool cVYRLotDeveloper::IsLotFlat(cIVYRLot* lot, bool includeWater)
{
    return !lot || IsRectFlat(_LotRect(lot), includeWater);
}

Float32 cVYRLotDeveloper::GetLotHeightRange(cIVYRLot* lot, bool includeWater)
{
    return lot ? GetHeightRange(_LotRect(lot), includeWater) : 0.0f;
}

Float32 cVYRLotDeveloper::GetLotSlope(cIVYRLot* lot, bool includeWater)
{
    return lot ? GetSlope(_LotRect(lot), includeWater) : 0.0f;
}

Float32 cVYRLotDeveloper::GetOccupantSlope(cIVYROccupant* occupant, bool includeWater)
{
    if (!occupant)
        return 0.0f;
    KWRect rect;
    GetOccupantRect(occupant, rect);
    return GetSlope(rect, includeWater);
}

bool cVYRLotDeveloper::IsOccupantTooSteep(cIVYROccupant* occupant)
{
    return GetOccupantSlope(occupant, true) > mTuning.slopeLimit;
}

// Uses the x and z of two world points; the first must be the near corner and the second the far
// one. In the wrong order the rect can clip to nothing, whose slope of 0 counts as not steep.
bool cVYRLotDeveloper::IsAreaTooSteep(const Float32 (&a)[3], const Float32 (&b)[3])
{
    if (!mpCity)
        return false;
    KWRect rect;
    mpCity->WorldToCell(a[0], a[2], rect.left, rect.top);
    mpCity->WorldToCell(b[0], b[2], rect.right, rect.bottom);
    // Takes in one more cell on the far sides, so ground just past the area also affects the
    // answer.
    ++rect.right;
    ++rect.bottom;
    return GetSlope(rect, true) > mTuning.slopeLimit;
}

// ---- Levelling

Uint32 cVYRLotDeveloper::LevelVertices(const KWRect& rect, Float32 height, bool skipWater,
                                       bool force, cIVYRLot* lot)
{
    if (std::isnan(height) || !mpDemolition || !mpTerrain)
        return 0;
    // A negative height asks for the rect's own average, water included, as the target.
    if (height < 0.0f)
        height = GetAverageHeight(rect, true);
    KWRect vertices;
    if (!_ClipVertices(rect, vertices))
        return 0;
    // The inner vertices only: the rect's edge is shared with its neighbours.
    const Sint32 left = std::max(vertices.left, rect.left + 1);
    const Sint32 top = std::max(vertices.top, rect.top + 1);
    const Sint32 right = std::min(vertices.right, rect.right);
    const Sint32 bottom = std::min(vertices.bottom, rect.bottom);
    Uint32 levelled = 0;
    // For cells 2 to 4 the rect has vertices 2 to 5 and this visits 3 and 4. A rect one cell wide
    // in either direction has no inner vertex and yields 0.
    for (Sint32 x = left; x <= right; ++x)
        for (Sint32 z = top; z <= bottom; ++z)
        {
            if (skipWater && mpTerrain->IsVertexWet(static_cast<Uint32>(x), static_cast<Uint32>(z)))
                continue;
            // Without force, a vertex is changed only if it, or the water over it, stands above
            // the target by more than the tuned step. Lower vertices are not filled.
            if (!force && !(GetVertexHeight(x, z, true) - height > mTuning.minimumLevellingStep))
                continue;
            // One call per vertex, as the tests above can leave out single vertices in the middle
            // of the rect. The count returned is of the calls made, not of what they changed.
            mpDemolition->LevelTerrain(true, false, x, z, x, z, height, lot, 0, 0);
            ++levelled;
        }
    return levelled;
}

// Unlike LevelVertices this covers the edge vertices too, so neighbouring lots that share them are
// affected. The result is whatever the demolition interface reports, or 0 if nothing was asked of
// it.
Uint32 cVYRLotDeveloper::FlattenRect(const KWRect& rect, Float32 height, bool perVertex,
                                     cIVYRLot* lot)
{
    KWRect vertices;
    if (std::isnan(height) || !mpDemolition || !_ClipVertices(rect, vertices))
        return 0;
    return mpDemolition->LevelTerrain(true, perVertex, vertices.left, vertices.top, vertices.right,
                                      vertices.bottom, height, lot, 0, 0);
}

bool cVYRLotDeveloper::FlattenRectIfModest(const KWRect& rect, Float32, bool includeWater,
                                           bool perVertex, Float32 rangeLimit, cIVYRLot* lot)
{
    const Float32 height = GetAverageHeight(rect, includeWater);
    // FLT_MAX stands for the tuned limit. A limit of 1000 or more skips the slope test altogether,
    // so the rect is flattened to its average whatever its slope.
    const Float32 limit = rangeLimit == FLT_MAX ? mTuning.maximumHeightRange : rangeLimit;
    if (limit < kShapingUnlimitedRange && GetSlope(rect, includeWater) > limit)
        return false;
    return FlattenRect(rect, height, perVertex, lot) > 0;
}

// ---- Foundations

cIVYRFoundationOccupant* cVYRLotDeveloper::GetFoundationAtCell(Uint32 kind, Sint32 x, Sint32 z)
{
    if (!mpOccupantManager)
        return nullptr;
    const Sint32 cell[2] = {x, z};
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupantsInCellRectOfType(occupants, cell, cell,
                                                    kVYROccupantTypeFoundation, 0xffffffffu);
    return _ShapingFirstFoundation(*mpOccupantManager, occupants, kind);
}

cIVYRFoundationOccupant* cVYRLotDeveloper::GetFoundationAtPoint(Uint32 kind, Float32 x, Float32 z)
{
    if (!mpOccupantManager)
        return nullptr;
    // A thin column 0.1 wide around the point with no limit in height, so a foundation is found by
    // x and z alone however far the ground or its building has moved vertically.
    const Float32 minimum[3] = {x - 0.05f, -FLT_MAX, z - 0.05f};
    const Float32 maximum[3] = {x + 0.05f, FLT_MAX, z + 0.05f};
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupantsInBoxOfType(occupants, minimum, maximum,
                                               kVYROccupantTypeFoundation, 0xffffffffu);
    return _ShapingFirstFoundation(*mpOccupantManager, occupants, kind);
}

// The type of the occupant picks the kind to look for: building, prop, or the catch-all for the
// rest. The lot's own foundation never matches here; GetLotFoundation is the way to that one.
cIVYRFoundationOccupant* cVYRLotDeveloper::GetFoundationUnder(cIVYROccupant* occupant)
{
    if (!occupant)
        return nullptr;
    const Uint32 type = occupant->GetOccupantType();
    const Uint32 kind = type == kVYROccupantTypeBuilding ? kShapingBuildingFoundation
                        : type == kVYROccupantTypeProp   ? kShapingPropFoundation
                                                         : kShapingOtherFoundation;
    Float32 position[3];
    occupant->GetPosition(position);
    return GetFoundationAtPoint(kind, position[0], position[2]);
}

cIVYRFoundationOccupant* cVYRLotDeveloper::GetLotFoundation(cIVYRLot* lot)
{
    if (!lot)
        return nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    return GetFoundationAtCell(kShapingLotFoundation, x, z);
}

// Drops the levelled and foundation bits and keeps the rest, so flags of 0x07 become 0x04. Without
// these bits neighbours no longer take the lot's elevation into account.
void cVYRLotDeveloper::_ClearFoundationFlags(cIVYRLot* lot)
{
    if (lot)
        lot->SetFlags(lot->GetFlags() & static_cast<Uint8>(~kShapingBaseFlags));
}

bool cVYRLotDeveloper::RemoveLotFoundationAt(Sint32 x, Sint32 z)
{
    cIVYRFoundationOccupant* foundation = GetFoundationAtCell(kShapingLotFoundation, x, z);
    if (!foundation || !mpOccupantManager)
        return false;
    mpOccupantManager->RemoveOccupant(foundation->GetOccupant(), true, 0);
    // Reached only if a foundation was really found, so a lot without one keeps its flags. Code
    // that removes a foundation to replace it must set them again, as FitLotOnFoundation does.
    if (mpLotManager)
        _ClearFoundationFlags(mpLotManager->GetLot(x, z, false));
    return true;
}

bool cVYRLotDeveloper::RemoveFoundationAtPoint(Uint32 kind, Float32 x, Float32 z)
{
    cIVYRFoundationOccupant* foundation = GetFoundationAtPoint(kind, x, z);
    if (!foundation || !mpOccupantManager)
        return false;
    mpOccupantManager->RemoveOccupant(foundation->GetOccupant(), true, 0);
    // The base flags describe the lot's own platform, so removing a building's or prop's
    // foundation must not clear them.
    if (kind == kShapingLotFoundation && mpLotManager)
        _ClearFoundationFlags(mpLotManager->GetLot(static_cast<Sint32>(x / kShapingCellSize),
                                                   static_cast<Sint32>(z / kShapingCellSize),
                                                   false));
    return true;
}

bool cVYRLotDeveloper::RemoveFoundationUnder(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    Float32 position[3];
    occupant->GetPosition(position);
    return RemoveFoundationAtPoint(kShapingBuildingFoundation, position[0], position[2]);
}

bool cVYRLotDeveloper::AddBuildingFoundation(cIVYRBuildingOccupant* building,
                                             cIVYRLotConfiguration* configuration)
{
    if (!building)
        return false;
    Uint32 id = 0;
    const cVYRLotObject* object = configuration ? configuration->GetBuildingObject() : nullptr;
    // The id comes from the configuration's building object if that is not 0, then from the
    // building's property, then from the tuning. A property lookup that succeeds with 0 does not
    // fall back to the tuning: the id stays 0 and no foundation is added.
    if (object && object->value != 0)
        id = object->value;
    else if (!GetPropertyUint32(building->GetOccupant()->GetPropertyHolder(),
                                kShapingBuildingFoundationProperty, id))
        id = mTuning.buildingFoundationId;
    return id != 0 && AddFoundationOccupant(building, id);
}

bool cVYRLotDeveloper::AddFoundationOccupant(cIVYRBuildingOccupant* building, Uint32 foundationId)
{
    if (!building || !mpDevelopment)
        return false;
    Float32 minimum[3];
    Float32 maximum[3];
    building->GetOccupant()->GetBoundingBox(minimum, maximum);
    // The foundation's top carries the building; its base is found under the box.
    const Float32 top[3] = {(minimum[0] + maximum[0]) / 2, minimum[1],
                            (minimum[2] + maximum[2]) / 2};
    // Width and depth are the building's bounding box, measured along the world axes.
    return mpDevelopment->PlaceFoundation(foundationId, kShapingBuildingFoundation, top,
                                          maximum[0] - minimum[0], maximum[2] - minimum[2],
                                          static_cast<Uint32>(building->GetOrientation()),
                                          -1.0f) != nullptr;
}

// ---- Fitting lots

Float32 cVYRLotDeveloper::_NeighbourPlatformHeight(cIVYRLot* lot)
{
    // Starts from the lot's lowest vertex and goes down to the lowest platform beside it, so the
    // foundation reaches a lower neighbour. With own ground at 12, a fitted neighbour at 10 and an
    // unfitted one at 8, the result is 10.
    Float32 base = GetExtremeHeight(_LotRect(lot), true, true);
    if (!mpLotManager)
        return base;
    cVYRLotRefList neighbours;
    mpLotManager->GetNeighbourLots(lot, kShapingAllSides, neighbours);
    for (const cKWRefPtr<cIVYRLot>& neighbour : neighbours)
        if (neighbour && (neighbour->GetFlags() & kShapingBaseFlags) != 0)
            base = std::min(base, neighbour->GetElevation());
    return base;
}

// Neighbours derive their foundation's base from this lot's elevation and flags, so both must be
// up to date before the call. RefitFoundation passes walls as false, and that keeps the refitting
// from spreading on from neighbour to neighbour.
void cVYRLotDeveloper::_RefitNeighbourFoundations(cIVYRLot* lot)
{
    if (!mpLotManager)
        return;
    cVYRLotRefList neighbours;
    mpLotManager->GetNeighbourLots(lot, kShapingAllSides, neighbours);
    for (const cKWRefPtr<cIVYRLot>& neighbour : neighbours)
        if (neighbour && (neighbour->GetFlags() & kShapingBaseFlags) != 0)
            RefitFoundation(neighbour);
}

void cVYRLotDeveloper::_UpdateNeighbourWalls(cIVYRLot* lot)
{
    RefreshNeighbourRetainingWalls(lot);
}

void cVYRLotDeveloper::_ResetLot(cIVYRLot* lot)
{
    UpdateLotRetainingWall(lot, false);
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    // Comes before the neighbours are refitted: removing the foundation clears the base flags, so
    // the neighbours stop counting this lot's platform when they work out their own base.
    RemoveLotFoundationAt(x, z);
    _RefitNeighbourFoundations(lot);
    _UpdateNeighbourWalls(lot);
    lot->SetFlag6(false);
    lot->SetState(kVYRLotStateEmpty, 0, 0);
    lot->SetBuildingTypeId(0);
    lot->SetLotConfiguration(nullptr);
    BuildGenericBaseTexture(lot);
}

// Chooses the foundation id and leaves the fitting to FitLotOnFoundation. The configuration's
// object overrides the tuned default, with its single value or with a random pick from its list,
// so repeated calls may choose different foundations. An id of 0 means none and returns false.
bool cVYRLotDeveloper::FitLotToTerrain(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                       bool refit, bool level, bool walls)
{
    if (!lot || !configuration)
        return false;
    Uint32 id = mTuning.lotFoundationId;
    if (const cVYRLotObject* object = configuration->GetFoundationObject())
        id = object->ids.empty()
                 ? object->value
                 : object->ids[GetRandom().Uniform(static_cast<Uint32>(object->ids.size()))];
    return id != 0 && FitLotOnFoundation(lot, id, refit, level, walls);
}

bool cVYRLotDeveloper::FitLotOnFoundation(cIVYRLot* lot, Uint32 foundationId, bool refit,
                                          bool level, bool walls)
{
    if (!lot || !mpDevelopment)
        return false;
    // Keeps the lot alive through the calls below, which reach into other managers.
    cKWRefPtr<cIVYRLot> hold(lot);
    Float32 centre[3];
    lot->GetCenter(centre);
    const KWRect rect = _LotRect(lot);
    // The mask keeps the facing between 0 and 3, as it indexes the four corners below.
    const Uint32 orientation = lot->GetFacing() & 3u;
    const Float32 width = static_cast<Float32>(rect.right - rect.left + 1) * kShapingCellSize;
    const Float32 depth = static_cast<Float32>(rect.bottom - rect.top + 1) * kShapingCellSize;
    // Base and top are both read before any levelling. Flattening brings the ground to the
    // platform, and a top read afterwards could no longer show that the ground had stood above it
    // and needed a wall.
    const Float32 base = _NeighbourPlatformHeight(lot);
    const Float32 top = GetExtremeHeight(rect, false, true);

    Float32 platform = 0.0f;
    bool overWater = false;
    const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    // A refit keeps the stored height, so only the foundation is rebuilt and the platform does not
    // drift as the terrain around it changes.
    if (refit)
        platform = lot->GetElevation();
    else
    {
        // Only configurations with this option look for water. The search stops at the first wet
        // cell and puts the platform 0.5 above its surface, so a surface at 250 gives 250.5. If no
        // cell is wet, the front edge decides as for other lots.
        if (configuration && configuration->GetOptionFlagA() && mpTerrain && mpCity)
            for (Sint32 x = std::max(rect.left, 0); x <= rect.right && !overWater; ++x)
                for (Sint32 z = std::max(rect.top, 0); z <= rect.bottom && !overWater; ++z)
                    if (x < static_cast<Sint32>(mpTerrain->GetCellCountX()) &&
                        z < static_cast<Sint32>(mpTerrain->GetCellCountZ()) &&
                        mpTerrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z)))
                    {
                        Float32 wx = 0.0f;
                        Float32 wz = 0.0f;
                        mpCity->CellToWorld(x, z, wx, wz);
                        platform = mpTerrain->GetWaterSurfaceAltitude(wx, wz) + 0.5f;
                        overWater = true;
                    }
        if (!overWater)
        {
            // Halfway up the lot's front edge.
            const Float32 corners[4] = {GetVertexHeight(rect.left, rect.top, true),
                                        GetVertexHeight(rect.right + 1, rect.top, true),
                                        GetVertexHeight(rect.right + 1, rect.bottom + 1, true),
                                        GetVertexHeight(rect.left, rect.bottom + 1, true)};
            // The corners go round the lot, so facing 0 takes the top edge, 1 the right, 2 the
            // bottom and 3 the left, where the modulo wraps back to the first corner. Edge heights
            // of 10 and 14 give a platform at 12.
            const Float32 a = corners[orientation];
            const Float32 b = corners[(orientation + 1) % 4];
            platform = std::min(a, b) + (std::max(a, b) - std::min(a, b)) * 0.5f;
        }
    }
    if (level)
    {
        // Needs at least three cells each way. High ground inside the lot is first cut to 0.5
        // below the platform, passing over wet vertices if the configuration has the water option;
        // then the whole rect is flattened, edges included.
        if (rect.right - rect.left > 1 && rect.bottom - rect.top > 1)
            LevelVertices(rect, platform - 0.5f, configuration && configuration->GetOptionFlagA(),
                          false, lot);
        FlattenRect(rect, platform, true, lot);
    }
    const Float32 position[3] = {centre[0], platform, centre[2]};
    const bool placed =
        mpDevelopment->PlaceFoundation(foundationId, kShapingLotFoundation, position, width, depth,
                                       orientation, base) != nullptr;
    // Elevation and flags are set whether or not a foundation was placed, and before the
    // neighbours are refitted, since they read both. Flags of 0x04 become 0x03.
    lot->SetElevation(platform);
    lot->SetFlags(
        static_cast<Uint8>((lot->GetFlags() & ~kShapingFittedClearedFlag) | kShapingBaseFlags));
    // A wall is wanted only where the former ground stood above the platform. The neighbours
    // follow, as their bases and walls depend on this lot's new height.
    if (walls && platform < top)
    {
        UpdateLotRetainingWall(lot, true);
        _RefitNeighbourFoundations(lot);
        _UpdateNeighbourWalls(lot);
    }
    return placed;
}

void cVYRLotDeveloper::RefitFoundation(cIVYRLot* lot)
{
    if (!lot || (lot->GetFlags() & kShapingBaseFlags) == 0)
        return;
    cKWRefPtr<cIVYRLot> hold(lot);
    if (cIVYRFoundationOccupant* foundation = GetLotFoundation(lot))
    {
        // The id is read before the foundation is removed and then used again, so a refit keeps
        // the same foundation rather than drawing a new one from the configuration's list.
        const Uint32 id = foundation->GetOwnerID();
        Sint32 x = 0;
        Sint32 z = 0;
        lot->GetAnchor(x, z);
        // This also clears the base flags; FitLotOnFoundation sets them again.
        RemoveLotFoundationAt(x, z);
        FitLotOnFoundation(lot, id, true, false, false);
    }
    else
        FitLotToTerrain(lot, lot->GetLotConfiguration(), true, false, false);
}

void cVYRLotDeveloper::UpdateRetainingWalls(cIVYRLot* lot)
{
    if (lot && (lot->GetFlags() & kShapingLevelledFlag) != 0)
        RefreshLotRetainingWall(lot);
}

// Brings a lot into line with changed terrain and returns true in every case. A lot that already
// has a base is rebuilt at its stored height; another gets one only if its slope now exceeds the
// configuration's limit and the reason allows it. Created and empty lots are left alone.
bool cVYRLotDeveloper::RefitLot(cIVYRLot* lot, Uint32 reason)
{
    if (!lot || lot->GetState() == kVYRLotStateCreated || lot->GetState() == kVYRLotStateEmpty)
        return true;
    cKWRefPtr<cIVYRLot> hold(lot);
    bool changed = false;
    if ((lot->GetFlags() & kShapingBaseFlags) != 0)
    {
        RefitFoundation(lot);
        UpdateRetainingWalls(lot);
    }
    else if (cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
             reason != kShapingKeepBaseReason && configuration)
    {
        const Float32 slope = GetLotSlope(lot, configuration->GetOptionFlagA());
        if (slope > configuration->GetAngleLimit())
        {
            FitLotToTerrain(lot, configuration, configuration->TestCondition(7), false, true);
            changed = true;
        }
        // A slope above 0.25 moves the occupants even if it stayed within the angle limit and no
        // foundation was added.
        if (std::fabs(slope) > 0.25f)
            _RefitLotOccupants(lot);
    }
    RefreshBaseTexture(lot, changed);
    lot->RefreshSlope();
    return true;
}

void cVYRLotDeveloper::_RefitLotOccupants(cIVYRLot* lot)
{
    if (!mpOccupantManager || !mpTerrain)
        return;
    cVYROccupantRefList occupants;
    lot->GetOccupants(occupants);
    cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        if (!occupant)
            continue;
        const Uint32 type = occupant->GetOccupantType();
        if (type != kVYROccupantTypeBuilding && type != kVYROccupantTypeProp &&
            type != kVYROccupantTypeFlora)
            continue;
        Float32 position[3];
        occupant->GetPosition(position);
        // Ground height is the default. An occupant that matches a configuration object takes the
        // height worked out for that object instead.
        Float32 wanted = mpTerrain->GetAltitude(position[0], position[2]);
        if (const cVYRLotObject* object =
                configuration ? lot->FindConfigurationObject(occupant) : nullptr)
        {
            Float32 placed[3] = {};
            Sint32 orientation = 0;
            GetLotObjectPosition(lot, configuration, *object, placed, orientation);
            wanted = placed[1];
        }
        // Differences of up to 0.1 are ignored. Written as a negated test so that a NaN height is
        // skipped as well.
        if (!(std::fabs(wanted - position[1]) > 0.1f))
            continue;
        occupant->SetPosition(position[0], wanted, position[2]);
        // Follows the position change so that the manager takes note of the new place.
        mpOccupantManager->MoveOccupant(occupant, true);
        if (type != kVYROccupantTypeBuilding)
            continue;
        cKWRefPtr<cIVYRBuildingOccupant> building;
        if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building)
            continue;
        Uint32 noted = 0;
        if (cIVYRFoundationOccupant* foundation = GetFoundationUnder(occupant))
        {
            // Noted before removal so that the same foundation can be put back. The lookup ignores
            // height, so it still finds the foundation although the building has just been moved.
            noted = foundation->GetOwnerID();
            RemoveFoundationUnder(occupant);
        }
        // Judged at the new position. On gentle ground the old foundation stays removed; on steep
        // ground the noted one is rebuilt at the new height, or one is chosen afresh if there was
        // none.
        if (IsOccupantTooSteep(occupant))
        {
            if (noted == 0)
                AddBuildingFoundation(building, configuration);
            else
                AddFoundationOccupant(building, noted);
        }
    }
}
