/*
 * Answers questions about cells, lots and ground for the zone developer: which lot holds a cell,
 * which lots border a rectangle, how high a spot is, and whether a lot can stand there. Lot
 * lookups end in GetLot, which reads mLotGrid and yields null outside it. GetCellStatus rates one
 * cell and GetAreaStatus keeps the lowest rating over a rectangle, while CheckLotConfigurationFit
 * also weighs slope, water and the network pieces a configuration accepts. While mbCommit is
 * false, the cell ratings also take account of mPlannedCells, mFreedCells and pieces pending in
 * the street tools.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLotObject.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "simulation/lots/VYRLotObjectPlacement.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace
{

// Covers type bits 0 to 3, 6 and 8 to 12, so a piece carrying only type 4, 5 or 7 is not an
// obstacle in these queries.
constexpr Uint32 kQuerySurfaceNetworks = 0x1f4f;
constexpr Uint32 kQueryNetworkTypeBits = 0x1fff;
constexpr Uint32 kQueryLastNetworkType = 12;
constexpr Uint32 kQuerySpecialAccessFlag = 0x200000;
constexpr Uint32 kQueryBlockingNeighbourFlags = 0x600000;
constexpr Float32 kQueryCellSize = 16.0f;

// Counts only lots that are new to the list, so a caller can pass the same list through several
// queries without duplicates. The search is linear in the length of the list.
void QueryAppendOnce(cVYRLotRefList& list, cIVYRLot* lot, Uint32& added)
{
    if (std::find(list.begin(), list.end(), lot) != list.end())
        return;
    list.emplace_back(lot);
    ++added;
}

} // namespace

// With no current area set, every cell passes, even one outside the city, which is why
// GetCellStatus tests _InCity separately.
bool cVYRZoneDeveloper::_InCurrentArea(Sint32 x, Sint32 z) const
{
    return !mpCurrentArea || mpCurrentArea->IsSet(x, z);
}

// Bit 0 of the lot flags decides whether the lot's elevation replaces the terrain height. Null
// gives false, so a GetLot result can be passed straight in.
bool cVYRZoneDeveloper::_IsLevelled(const cIVYRLot* lot) const
{
    return lot && (lot->GetFlags() & 1) != 0;
}

cIVYRZurGridUint16* cVYRZoneDeveloper::GetZoneStatusGrid() const
{
    return mpStatusGrid;
}

// Only indices 0 and 2 of the position are used. Without a city, or for a point outside it, the
// result is null.
cIVYRLot* cVYRZoneDeveloper::GetLotAtPosition(const Float32 (&position)[3]) const
{
    if (!mpCity || !mpCity->IsPointInCity(position[0], position[2]))
        return nullptr;
    Sint32 x = 0, z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    return GetLot(x, z, false);
}

// With anchorOnly a lot is reported only from its anchor cell, so a scan over many cells meets it
// once. The second index is checked against the length of its own column, so an unsized grid gives
// null rather than a bad read.
cIVYRLot* cVYRZoneDeveloper::GetLot(Sint32 x, Sint32 z, bool anchorOnly) const
{
    // The grid has the city's size once sized, and a loaded grid before Init.
    if (x < 0 || z < 0 || static_cast<size_t>(x) >= mLotGrid.size() ||
        static_cast<size_t>(z) >= mLotGrid[x].size())
        return nullptr;
    cIVYRLot* lot = mLotGrid[x][z];
    if (lot && anchorOnly)
    {
        Sint32 ax = 0, az = 0;
        lot->GetAnchor(ax, az);
        if (ax != x || az != z)
            return nullptr;
    }
    return lot;
}

// The rectangle is inclusive and is clipped to the city; if nothing is left, the loops do not run
// and 0 comes back. With anchorsOnly a lot counts only when its anchor lies inside, otherwise one
// shared cell is enough.
Uint32 cVYRZoneDeveloper::GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2,
                                        Sint32 z2, bool anchorsOnly) const
{
    x1 = std::max(x1, 0);
    z1 = std::max(z1, 0);
    x2 = std::min(x2, mCellsX - 1);
    z2 = std::min(z2, mCellsZ - 1);
    Uint32 added = 0;
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            cIVYRLot* lot = GetLot(x, z, anchorsOnly);
            if (!lot)
                continue;
            // A lot met before in this column or at this row of the previous column is skipped.
            if (!anchorsOnly && ((z > z1 && GetLot(x, z - 1, false) == lot) ||
                                 (x > x1 && GetLot(x - 1, z, false) == lot)))
                continue;
            // The neighbour test above merely saves searches. A lot that the caller's list held
            // from the start, or one met again elsewhere, is caught here.
            QueryAppendOnce(list, lot, added);
        }
    return added;
}

Uint32 cVYRZoneDeveloper::GetNeighbourLotsOfCell(Sint32 x, Sint32 z, Uint32 sides,
                                                 cVYRLotRefList& list) const
{
    cIVYRLot* lot = GetLot(x, z, false);
    return lot ? GetNeighbourLots(lot, sides, list) : 0;
}

Uint32 cVYRZoneDeveloper::GetNeighbourLots(cIVYRLot* lot, Uint32 sides, cVYRLotRefList& list) const
{
    KWRect rect;
    lot->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
    return GetLotsAroundRect(rect, sides, list);
}

// Sides are bits: 1 for the row above (z - 1), 2 for the column at right (x + 1), 4 for the row
// below, 8 for the column at left. Only the one-cell ring around the rectangle is searched, and a
// side lying on the city border is dropped first.
Uint32 cVYRZoneDeveloper::GetLotsAroundRect(const KWRect& rect, Uint32 sides,
                                            cVYRLotRefList& list) const
{
    if (rect.top < 1)
        sides &= ~1u;
    if (rect.right >= mCellsX - 1)
        sides &= ~2u;
    if (rect.bottom >= mCellsZ - 1)
        sides &= ~4u;
    if (rect.left < 1)
        sides &= ~8u;
    const Sint32 x1 = std::max(rect.left - 1, 0), z1 = std::max(rect.top - 1, 0);
    const Sint32 x2 = std::min(rect.right + 1, mCellsX - 1);
    const Sint32 z2 = std::min(rect.bottom + 1, mCellsZ - 1);
    Uint32 added = 0;
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            // A corner cell of the ring gets two bits and is taken if either side was asked for.
            // For cells 4,4 to 5,5 and side 1, the row z = 3 is searched from x = 3 to 6, so lots
            // touching only diagonally are included.
            Uint32 cellSides = 0;
            if (z == rect.top - 1)
                cellSides |= 1;
            if (x == rect.right + 1)
                cellSides |= 2;
            if (z == rect.bottom + 1)
                cellSides |= 4;
            if (x == rect.left - 1)
                cellSides |= 8;
            if (!(cellSides & sides))
                continue;
            cIVYRLot* lot = GetLot(x, z, false);
            if (!lot)
                continue;
            Sint32 lx1, lz1, lx2, lz2;
            lot->GetCellRect(lx1, lz1, lx2, lz2);
            if (lx1 >= rect.left && lx2 <= rect.right && lz1 >= rect.top && lz2 <= rect.bottom)
                continue;
            QueryAppendOnce(list, lot, added);
        }
    return added;
}

void cVYRZoneDeveloper::GetRectEdge(const KWRect& cells, Uint32 side, KWRect& vertices) const
{
    const Sint32 x1 = cells.left, z1 = cells.top, x2 = cells.right, z2 = cells.bottom;
    if (side == 1)
        vertices = {x1, z1, x2 + 1, z1};
    else if (side == 2)
        vertices = {x2 + 1, z1, x2 + 1, z2 + 1};
    else if (side == 4)
        vertices = {x1, z2 + 1, x2 + 1, z2 + 1};
    else if (side == 8)
        vertices = {x1, z1, x1, z2 + 1};
}

// Yields the cells just outside one side, without the corners that GetLotsAroundRect includes. The
// strip starts out empty, with left above right, and stays so at the city border or for an unknown
// side; the return value reports exactly that.
bool cVYRZoneDeveloper::GetRectNeighbourStrip(const KWRect& cells, Uint32 side, KWRect& strip) const
{
    strip = {0, 0, -1, -1};
    const Sint32 x1 = cells.left, z1 = cells.top, x2 = cells.right, z2 = cells.bottom;
    if (side == 1 && z1 >= 1)
        strip = {x1, z1 - 1, x2, z1 - 1};
    else if (side == 2 && x2 < mCellsX - 1)
        strip = {x2 + 1, z1, x2 + 1, z2};
    else if (side == 4 && z2 < mCellsZ - 1)
        strip = {x1, z2 + 1, x2, z2 + 1};
    else if (side == 8 && x1 >= 1)
        strip = {x1 - 1, z1, x1 - 1, z2};
    return strip.left <= strip.right;
}

// Picks random cells, not random lots, so a lot covering more cells is more likely to be chosen.
// After 999 misses it gives up, so null can come back for a sparse city that does have lots. Each
// try draws twice from mRandom and so advances its sequence.
cIVYRLot* cVYRZoneDeveloper::GetRandomLot()
{
    if (mCellsX <= 0 || mCellsZ <= 0)
        return nullptr;
    for (int tries = 0; tries < 999; ++tries)
    {
        const Sint32 x = static_cast<Sint32>(mRandom.Uniform(static_cast<Uint32>(mCellsX)));
        const Sint32 z = static_cast<Sint32>(mRandom.Uniform(static_cast<Uint32>(mCellsZ)));
        if (cIVYRLot* lot = GetLot(x, z, false))
            return lot;
    }
    return nullptr;
}

cIVYRLot* cVYRZoneDeveloper::GetLotAtOccupant(cIVYROccupant* occupant) const
{
    if (!occupant)
        return nullptr;
    Float32 position[3];
    occupant->GetPosition(position);
    // The floor matters for negative positions: -3 / 16 becomes cell -1, which GetLot rejects,
    // where a plain cast would give cell 0.
    const Sint32 x = static_cast<Sint32>(std::floor(position[0] / 16.0f));
    const Sint32 z = static_cast<Sint32>(std::floor(position[2] / 16.0f));
    return GetLot(x, z, false);
}

// ---- Altitudes

Float32 cVYRZoneDeveloper::GetCellAltitude(Sint32 x, Sint32 z, bool* onLot) const
{
    const cIVYRLot* lot = GetLot(x, z, false);
    if (_IsLevelled(lot))
    {
        *onLot = true;
        return lot->GetElevation();
    }
    *onLot = false;
    // Without a levelled lot the terrain is sampled at the cell's centre, so cell 3 is read at 56.
    // The onLot pointer is written on both paths and must not be null.
    return mpTerrain ? mpTerrain->GetAltitude((x + 0.5f) * 16.0f, (z + 0.5f) * 16.0f) : 0.0f;
}

// Unlike GetCellAltitude, this samples the terrain at the exact position given. Only the cell used
// for the lot lookup is clamped, so a point just beyond the border still takes the height of a
// levelled lot in the border cell.
Float32 cVYRZoneDeveloper::GetAltitude(Float32 wx, Float32 wz, bool* onLot) const
{
    // Subtracting just under a half before rounding acts almost like a floor: 16 gives 0.501 and
    // cell 1, while 15.9 gives about 0.495 and cell 0.
    const Sint32 x = std::clamp(static_cast<Sint32>(std::lround(wx * 0.0625f - 0.499f)), 0,
                                std::max(mCellsX - 1, 0));
    const Sint32 z = std::clamp(static_cast<Sint32>(std::lround(wz * 0.0625f - 0.499f)), 0,
                                std::max(mCellsZ - 1, 0));
    const cIVYRLot* lot = GetLot(x, z, false);
    if (_IsLevelled(lot))
    {
        *onLot = true;
        return lot->GetElevation();
    }
    *onLot = false;
    return mpTerrain ? mpTerrain->GetAltitude(wx, wz) : 0.0f;
}

// A vertex touches up to four cells, and the first levelled lot among them, in the order of the
// table below, sets the height. Passing lotToIgnore asks what the vertex would be without that
// lot. Terrain is used only when no such lot is found, and negative vertices then give 0.
Float32 cVYRZoneDeveloper::GetVertexAltitude(Sint32 vx, Sint32 vz, const cIVYRLot* lotToIgnore,
                                             bool* onLot) const
{
    *onLot = true;
    const Sint32 cells[4][2] = {{vx - 1, vz - 1}, {vx, vz - 1}, {vx - 1, vz}, {vx, vz}};
    for (const auto& cell : cells)
    {
        const cIVYRLot* lot = GetLot(cell[0], cell[1], false);
        if (lot != lotToIgnore && _IsLevelled(lot))
            return lot->GetElevation();
    }
    *onLot = false;
    if (!mpTerrain || vx < 0 || vz < 0)
        return 0.0f;
    return mpTerrain->GetVertexAltitude(static_cast<Uint32>(vx), static_cast<Uint32>(vz));
}

// FLT_MAX stands for no limit. One lot with a state above 1 in the four cells around the vertex is
// enough to cap both directions at 32.
void cVYRZoneDeveloper::GetVertexChangeLimits(Sint32 vx, Sint32 vz, Float32* up,
                                              Float32* down) const
{
    *up = *down = FLT_MAX;
    cVYRLotRefList around;
    GetLotsInRect(around, vx - 1, vz - 1, vx, vz, false);
    for (const cKWRefPtr<cIVYRLot>& lot : around)
        if (lot->GetState() > 1)
            *up = *down = 32.0f;
}

// ---- Cell tests

bool cVYRZoneDeveloper::IsCellZoneOK(Sint32 x, Sint32 z) const
{
    if (!mpZoneManager)
        return false;
    const Sint32 zone = mpZoneManager->GetZoneType(x, z);
    // A current zone type of 0 accepts any RCI zone. The sign is tested first because a negative
    // zone type would turn into a huge number in the cast.
    if (mCurrentZoneType == 0)
        return zone >= 0 && mpZoneManager->IsRCIZoneType(static_cast<Uint32>(zone));
    return zone == mCurrentZoneType;
}

// While planning, a lot on a freed cell no longer counts, but a planned cell does, even if it was
// freed too. When committing, only the lot grid decides.
bool cVYRZoneDeveloper::IsCellTaken(Sint32 x, Sint32 z) const
{
    if (GetLot(x, z, false) && (mbCommit || !mFreedCells.count({x, z})))
        return true;
    return !mbCommit && mPlannedCells.count({x, z}) > 0;
}

// The first failing test names the status, so a wet cell with a network reports water. The zone is
// compared only when committing.
Sint32 cVYRZoneDeveloper::GetCellStatus(Sint32 x, Sint32 z, bool ignoreZone, bool ignoreWater)
{
    if (!_InCity(x, z) || !_InCurrentArea(x, z))
        return kVYRZoneCellOutside;
    if (!ignoreWater && CellHasWater(x, z))
        return kVYRZoneCellWater;
    if (mbCommit && !ignoreZone && !IsCellZoneOK(x, z))
        return kVYRZoneCellWrongZone;
    if (HasNetwork(x, z, kQuerySurfaceNetworks))
        return kVYRZoneCellNetwork;
    return IsCellTaken(x, z) ? kVYRZoneCellTaken : kVYRZoneCellFree;
}

// Combines the cells by taking the smallest status, so it depends on the numeric order of the
// status constants. The scan stops as soon as a cell is outside, since nothing can change the
// answer after that.
Sint32 cVYRZoneDeveloper::GetAreaStatus(Sint32 x, Sint32 z, Sint32 w, Sint32 d, bool ignoreZone,
                                        bool ignoreWater, cIVYRLotConfiguration* configuration)
{
    // A configuration with water objects may stand in water.
    if (!ignoreWater && configuration &&
        configuration->HasObjectOfType(kVYRLotObjectWaterConstraint))
        ignoreWater = true;
    Sint32 result = kVYRZoneCellFree;
    for (Sint32 cx = x; cx < x + w && result > kVYRZoneCellOutside; ++cx)
        for (Sint32 cz = z; cz < z + d && result > kVYRZoneCellOutside; ++cz)
            result = std::min(result, GetCellStatus(cx, cz, ignoreZone, ignoreWater));
    return result;
}

// Compares only those bytes of the value for which the pattern is non-zero; a zero byte in the
// pattern means "don't care". Each byte is expected to hold a value from 0 to 15.
bool cVYRZoneDeveloper::MatchNibbleMask(Uint32 pattern, Uint32 value)
{
    // Adding 0x0f to a byte of 1 to 15 carries into bit 4, and the multiplication widens that bit
    // to a 0x0f mask. Pattern 0x00020003 gives 0x000f000f, so value 0x01020003 matches while
    // 0x00020001 does not.
    const Uint32 used = ((((pattern + 0x0f0f0f0fu) >> 4) & 0x01010101u) * 15u);
    return (used & (pattern ^ value)) == 0;
}

cVYRZoneDeveloper::sLotObjectCell
cVYRZoneDeveloper::GetLotObjectCell(const KWRect& lot, const cVYRLotObject& object,
                                    Sint32 orientation) const
{
    const Uint32 facing = static_cast<Uint32>(orientation) & 3u;
    const Float32 extent[4] = {static_cast<Float32>(lot.left) * kQueryCellSize,
                               static_cast<Float32>(lot.top) * kQueryCellSize,
                               static_cast<Float32>(lot.right + 1) * kQueryCellSize,
                               static_cast<Float32>(lot.bottom + 1) * kQueryCellSize};
    const sVYRLotObjectPlacement placed = VYRPlaceLotObject(extent, facing, object);
    sLotObjectCell out;
    _WorldToCell(placed.x, placed.z, out.x, out.z);
    // The footprint's edges are rounded to the nearest cell line; a footprint narrower than a
    // cell still covers the cell the object stands on.
    Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    const Float32 half = kQueryCellSize * 0.5f;
    _WorldToCell(std::min(placed.cornerA[0], placed.cornerB[0]) + half,
                 std::min(placed.cornerA[1], placed.cornerB[1]) + half, x1, z1);
    _WorldToCell(std::max(placed.cornerA[0], placed.cornerB[0]) + half,
                 std::max(placed.cornerA[1], placed.cornerB[1]) + half, x2, z2);
    out.cells = {std::min(x1, out.x), std::min(z1, out.z), std::max(x2 - 1, out.x),
                 std::max(z2 - 1, out.z)};
    const Uint32 turns = (object.rotation + facing) & 3u;
    out.facing = turns;
    if (object.type == kVYRLotObjectNetworkNode)
    {
        // Missing ids read as 0. A required mask of 0 demands no connection, while an allowed mask
        // of 0 permits none.
        const auto id = [&object](size_t i) { return i < object.ids.size() ? object.ids[i] : 0u; };
        out.networkType = id(0);
        // Each byte of a mask belongs to one side, so a quarter turn moves every byte up by one
        // and wraps the last round to the first.
        out.requiredMask = std::rotl(id(1), static_cast<int>(8 * turns));
        out.allowedMask = std::rotl(id(2), static_cast<int>(8 * turns));
    }
    return out;
}

// Land objects need every cell of their footprint dry; water objects need every cell wet with no
// dry corner, and must lie wholly inside the city. The configuration is used without a null check,
// so callers must test it first.
Sint32 cVYRZoneDeveloper::CheckLotObjects(const KWRect& lot, Sint32 orientation,
                                          cIVYRLotConfiguration* configuration)
{
    bool waterFailed = false;
    bool landFailed = false;
    for (const cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type != kVYRLotObjectWaterConstraint &&
            object.type != kVYRLotObjectTerrainConstraint)
            continue;
        const KWRect r = GetLotObjectCell(lot, object, orientation).cells;
        // Cells outside the city hold no water; the walk keeps to the city.
        if (object.type == kVYRLotObjectWaterConstraint && !(_InCity(r.left, r.top) &&
                                                             _InCity(r.right, r.bottom)))
            waterFailed = true;
        for (Sint32 x = std::max(r.left, 0); x <= std::min(r.right, mCellsX - 1); ++x)
            for (Sint32 z = std::max(r.top, 0); z <= std::min(r.bottom, mCellsZ - 1); ++z)
            {
                const bool wet = CellHasWater(x, z);
                if (object.type == kVYRLotObjectTerrainConstraint)
                    landFailed |= wet;
                else
                    waterFailed |= !wet || (mpTerrain && _InCity(x, z) &&
                                            mpTerrain->CellHasDryCorner(static_cast<Uint32>(x),
                                                                        static_cast<Uint32>(z)));
            }
        // A docking object needs open water two cells deep beyond its facing edge.
        if (object.type == kVYRLotObjectWaterConstraint && !object.ids.empty() &&
            object.ids[0] == 1 && !_HasOpenWaterBeyond(r, (object.rotation + orientation + 2) & 3))
            waterFailed = true;
    }
    // Both kinds of failure are collected over all objects, and a wet land object takes precedence
    // over a dry water object.
    if (landFailed)
        return kVYRZoneCellLandObjectWet;
    return waterFailed ? kVYRZoneCellWaterObjectDry : kVYRZoneCellFree;
}

// Side numbers are 0 for -z, 1 for +x, 2 for +z and 3 for -x. Every cell of the two-cell strip
// must be navigable; a strip that leaves the city or a missing water subsystem counts as no open
// water.
bool cVYRZoneDeveloper::_HasOpenWaterBeyond(const KWRect& cells, Uint32 side) const
{
    KWRect strip = cells;
    if (side == 0)
        strip = {cells.left, cells.top - 2, cells.right, cells.top - 1};
    else if (side == 1)
        strip = {cells.right + 1, cells.top, cells.right + 2, cells.bottom};
    else if (side == 2)
        strip = {cells.left, cells.bottom + 1, cells.right, cells.bottom + 2};
    else
        strip = {cells.left - 2, cells.top, cells.left - 1, cells.bottom};
    if (!_InCity(strip.left, strip.top) || !_InCity(strip.right, strip.bottom))
        return false;
    cKWRefPtr<cITRNSurfaceWater> water;
    cIVYRCitySubsystem* subsystem = mpCity ? mpCity->GetSurfaceWater() : nullptr;
    if (!subsystem || !subsystem->QueryInterface(kTRNSurfaceWaterIID, water.AsPPVoid()))
        return false;
    for (Sint32 x = strip.left; x <= strip.right; ++x)
        for (Sint32 z = strip.top; z <= strip.bottom; ++z)
            if (!water->IsCellNavigable(x, z, 0, nullptr))
                return false;
    return true;
}

// Before a city is set, the fallback divides by the 16-unit cell size, rounding down.
void cVYRZoneDeveloper::_WorldToCell(Float32 wx, Float32 wz, Sint32& x, Sint32& z) const
{
    if (mpCity)
    {
        mpCity->WorldToCell(wx, wz, x, z);
        return;
    }
    x = static_cast<Sint32>(std::floor(wx / kQueryCellSize));
    z = static_cast<Sint32>(std::floor(wz / kQueryCellSize));
}

// Looks for a network object of the configuration on this very cell that accepts the existing
// piece. The piece must carry exactly one network type, the object's, so a crossing of two types
// is refused.
bool cVYRZoneDeveloper::_NetworkObjectAllowsPiece(const KWRect& lot, Sint32 orientation,
                                                  cIVYRLotConfiguration* configuration,
                                                  Sint32 x, Sint32 z,
                                                  cIVYRNetworkOccupant* piece) const
{
    const Uint32 types = piece->GetFlags() & kQueryNetworkTypeBits;
    for (const cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type != kVYRLotObjectNetworkNode)
            continue;
        const sLotObjectCell cell = GetLotObjectCell(lot, object, orientation);
        // The bound on networkType also keeps the shift within the tested type bits.
        if (cell.x != x || cell.z != z || cell.networkType > kQueryLastNetworkType ||
            types != (1u << cell.networkType))
            continue;
        const Uint32 code = piece->GetEdgeWord(static_cast<Uint8>(cell.networkType));
        // The two calls work in opposite directions: each connection the object requires must be
        // on the piece with the same value, and each connection on the piece must appear in the
        // allowed mask.
        if (MatchNibbleMask(cell.requiredMask, code) && MatchNibbleMask(code, cell.allowedMask))
            return true;
    }
    return false;
}

// Rejects a lot whose required connection would lead out to a piece carrying a blocking flag.
// Sides that lead to a cell inside the lot or outside the city are not examined.
bool cVYRZoneDeveloper::_NetworkObjectsBlocked(const KWRect& lot, Sint32 orientation,
                                               cIVYRLotConfiguration* configuration) const
{
    // Network side order: -x, -z, +x, +z, one byte of the required mask each.
    static constexpr Sint32 kSideDx[4] = {-1, 0, 1, 0};
    static constexpr Sint32 kSideDz[4] = {0, -1, 0, 1};
    for (const cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type != kVYRLotObjectNetworkNode)
            continue;
        const sLotObjectCell cell = GetLotObjectCell(lot, object, orientation);
        for (Uint32 side = 0; side < 4; ++side)
        {
            if (((cell.requiredMask >> (8 * side)) & 0xffu) == 0)
                continue;
            const Sint32 nx = cell.x + kSideDx[side];
            const Sint32 nz = cell.z + kSideDz[side];
            if (!_InCity(nx, nz) ||
                (nx >= lot.left && nx <= lot.right && nz >= lot.top && nz <= lot.bottom))
                continue;
            cIVYRNetworkOccupant* piece = GetNetworkOccupantAt(nx, nz, kQuerySurfaceNetworks);
            if (piece && piece->HasAnyFlag(kQueryBlockingNeighbourFlags))
                return true;
        }
    }
    return false;
}

// Tests run from whole lot to single cells: objects, then slope, then each cell, with the lowest
// cell status winning. Existing lots are not examined here; GetAreaStatus covers them through
// IsCellTaken.
Sint32 cVYRZoneDeveloper::CheckLotConfigurationFit(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                                   Sint32 orientation,
                                                   cIVYRLotConfiguration* configuration)
{
    if (!configuration)
        return kVYRZoneCellOutside;
    const KWRect lot{x1, z1, x2, z2};
    const bool hasObjects = configuration->HasObjectOfType(kVYRLotObjectWaterConstraint) ||
                            configuration->HasObjectOfType(kVYRLotObjectTerrainConstraint);
    if (hasObjects)
    {
        const Sint32 objects = CheckLotObjects(lot, orientation, configuration);
        if (objects != kVYRZoneCellFree)
            return objects;
    }
    // The slope query gets the rectangle clipped to the city, whereas the cell loop walks the full
    // one, so overhanging cells are still reported as outside.
    const KWRect rect{std::max(x1, 0), std::max(z1, 0), std::min(x2, mCellsX - 1),
                      std::min(z2, mCellsZ - 1)};
    if (mpLotDeveloper && configuration->GetMaxSlope() < mpLotDeveloper->GetSlope(rect, hasObjects))
        return kVYRZoneCellTooSteep;
    Sint32 result = kVYRZoneCellFree;
    for (Sint32 x = x1; x <= x2; ++x)
        for (Sint32 z = z1; z <= z2; ++z)
        {
            Sint32 cell = kVYRZoneCellFree;
            // When the configuration has water or land objects, CheckLotObjects has already judged
            // the water, so wet cells are not rejected again here.
            if (!_InCity(x, z) || !_InCurrentArea(x, z))
                cell = kVYRZoneCellOutside;
            else if (!hasObjects && CellHasWater(x, z))
                cell = kVYRZoneCellWater;
            else if (cIVYRNetworkOccupant* piece =
                         GetNetworkOccupantAt(x, z, kQuerySurfaceNetworks))
                cell = !piece->HasAnyFlag(kQuerySpecialAccessFlag) &&
                               _NetworkObjectAllowsPiece(lot, orientation, configuration, x, z,
                                                         piece)
                           ? kVYRZoneCellFree
                           : kVYRZoneCellNetwork;
            else
            {
                const Sint32 zone = mpZoneManager ? mpZoneManager->GetZoneType(x, z) : 0;
                // Zone types below 10 pass, 10 to 14 count as taken, and 15 upwards count as a
                // network. Without a zone manager the type is 0 and the cell is free.
                cell = zone < 10   ? kVYRZoneCellFree
                       : zone < 15 ? kVYRZoneCellTaken
                                   : kVYRZoneCellNetwork;
            }
            result = std::min(result, cell);
        }
    if (result == kVYRZoneCellFree && _NetworkObjectsBlocked(lot, orientation, configuration))
        result = kVYRZoneCellNetwork;
    return result;
}
