/*
 * Tracks which cells conduct power and what buildings, poles and plants add to the totals, as
 * occupants, zoning, terrain and lots change. Additions take effect at once: they set bits in
 * mConductorBits and add to the demand map, the plant and pole lists and the running sums.
 * Removals undo the lists and sums at once but leave the bits alone, because another conductor may
 * cover the same cells; they widen a single dirty rectangle instead. _RebuildConductors then works
 * such a region out from the occupants in and around it and the zoning inside it. Counted plants,
 * poles, lines and network pieces also set mbRestartRequested when they come or go.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cIVYRZurGrid.h"
#include "networks/VYRBitGrid.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/power/cIVYRPowerLineOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/power/VYRPowerValues.h"
#include "simulation/power/cVYRPowerSimulator.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace
{

// The network type of the power line.
constexpr Uint32 kPowerLineNetworkType = 5;
constexpr Uint32 kPowerAnyCount = std::numeric_limits<Uint32>::max();

// The result of QueryInterface is ignored: a failed query shows as a null pointer, which callers
// must test. T has to be the interface that iid names, since the pointer passes through void** and
// the compiler cannot check the match.
template <typename T>
cKWRefPtr<T> PowerQuery(cIVYROccupant* occupant, Uint32 iid)
{
    cKWRefPtr<T> out;
    occupant->QueryInterface(iid, out.AsPPVoid());
    return out;
}

} // namespace

// ---- Rectangles and bits

bool cVYRPowerSimulator::_ExpandedRect(const cRect& cells, Sint64 margin, cRect& out) const
{
    // The sums are made in 64 bits so that a large margin or a cell near the Sint32 limits cannot
    // overflow before it is clamped. In a city 64 cells wide, cells 62 to 63 with a margin of 3
    // become 59 to 63.
    const Sint64 x1 = std::max<Sint64>(Sint64{cells[0]} - margin, 0);
    const Sint64 z1 = std::max<Sint64>(Sint64{cells[1]} - margin, 0);
    const Sint64 x2 = std::min<Sint64>(Sint64{cells[2]} + margin, Sint64{mWidth} - 1);
    const Sint64 z2 = std::min<Sint64>(Sint64{cells[3]} + margin, Sint64{mHeight} - 1);
    // A rectangle wholly outside ends up reversed: cells 70 to 72 in a 64-cell city give x1 = 70
    // and x2 = 63. A width or height of 0 makes the upper limit -1 and fails in the same way. On
    // false, out is left untouched.
    if (x1 > x2 || z1 > z2)
        return false;
    out[0] = static_cast<Sint32>(x1);
    out[1] = static_cast<Sint32>(z1);
    out[2] = static_cast<Sint32>(x2);
    out[3] = static_cast<Sint32>(z2);
    return true;
}

// A building conducts over its whole footprint, the other types from a single cell. The
// mConductorMargin is then added on every side and the result clipped to the city.
bool cVYRPowerSimulator::_ConductorRect(cIVYROccupant* occupant, cRect& out) const
{
    cRect cells = {};
    Sint64 margin = mConductorMargin;
    switch (occupant->GetOccupantType())
    {
        case kVYROccupantTypeBuilding:
            occupant->GetCellRect(cells);
            break;
        case kVYROccupantTypePowerPole:
            if (auto pole = PowerQuery<cIVYRPowerPoleOccupant>(occupant, kVYRPowerPoleOccupantIID))
                pole->GetCell(cells[0], cells[1]);
            else
                return false;
            break;
        case kVYROccupantTypePowerLine:
            if (auto line = PowerQuery<cIVYRPowerLineOccupant>(occupant, kVYRPowerLineOccupantIID))
                line->GetCell(cells[0], cells[1]);
            else
                return false;
            break;
        case kVYROccupantTypeNetwork:
            if (auto piece = PowerQuery<cIVYRNetworkOccupant>(occupant, kVYRNetworkOccupantIID))
                piece->GetCell(cells[0], cells[1]);
            else
                return false;
            // A network piece conducts on its own cell only, so the margin that widens buildings,
            // poles and lines is dropped.
            margin = 0;
            break;
        default:
            return false;
    }
    if (occupant->GetOccupantType() != kVYROccupantTypeBuilding)
    {
        // GetCell filled only the first corner; copying it makes an inclusive one-cell rectangle.
        cells[2] = cells[0];
        cells[3] = cells[1];
    }
    return _ExpandedRect(cells, margin, out);
}

void cVYRPowerSimulator::_SetBits(cBits& bits, const cRect& rect) const
{
    // With no words allocated there is nothing to write to. The rectangle is not checked here, so
    // it must already be clipped to the city, as _ExpandedRect leaves it.
    if (mWordCount > 0)
        SetBitsInRect(bits.data(), static_cast<Uint32>(mWidth), rect);
}

void cVYRPowerSimulator::_SetConductorRect(cIVYROccupant* occupant)
{
    cRect rect = {};
    if (_ConductorRect(occupant, rect))
        _SetBits(mConductorBits, rect);
}

void cVYRPowerSimulator::_AddConductorToDirtyRect(cIVYROccupant* occupant)
{
    cRect rect = {};
    if (_ConductorRect(occupant, rect))
        _AddDirtyRect(rect);
}

void cVYRPowerSimulator::_AddDirtyRect(const cRect& rect)
{
    // The first rectangle is copied rather than merged, because the old contents of mDirtyRect
    // mean nothing while the flag is false. It is also the one that asks for the restart.
    if (!mbDirtyRectValid)
    {
        std::copy(std::begin(rect), std::end(rect), std::begin(mDirtyRect));
        mbDirtyRectValid = true;
        mbRestartRequested = true;
        return;
    }
    // Later rectangles grow the region to the box around both, so cells between them are rebuilt
    // too: {2, 2, 4, 4} and {10, 3, 12, 8} give {2, 2, 12, 8}.
    mDirtyRect[0] = std::min(mDirtyRect[0], rect[0]);
    mDirtyRect[1] = std::min(mDirtyRect[1], rect[1]);
    mDirtyRect[2] = std::max(mDirtyRect[2], rect[2]);
    mDirtyRect[3] = std::max(mDirtyRect[3], rect[3]);
}

// Takes the middle of the bounding box on the ground plane (elements 0 and 2) and divides it by
// the cell size: a box from 32 to 64 with cells of 16 gives 48 / 16 = cell 3. Without a city the
// size counts as 1. The cell is written even when it lies outside and the result is false.
bool cVYRPowerSimulator::_CentreCell(cIVYROccupant* building, Sint32& x, Sint32& z) const
{
    Float32 minimum[3] = {};
    Float32 maximum[3] = {};
    building->GetBoundingBox(minimum, maximum);
    const Float32 sizeX = mpCity ? mpCity->GetCellSizeX() : 1.0f;
    const Float32 sizeZ = mpCity ? mpCity->GetCellSizeZ() : 1.0f;
    x = VYRPowerTruncate(((minimum[0] + maximum[0]) * 0.5f) / sizeX);
    z = VYRPowerTruncate(((minimum[2] + maximum[2]) * 0.5f) / sizeZ);
    return _IsInCity(x, z);
}

// ---- Occupants

void cVYRPowerSimulator::_OnOccupantInserted(cIVYROccupant* occupant)
{
    if (!IsInitialised())
        return;
    if (occupant->GetOccupantType() == kVYROccupantTypeBuilding)
    {
        _InsertBuilding(occupant);
        return;
    }
    cKWRefPtr<cIVYRPowerPoleOccupant> pole;
    if (!_IsCountedConductor(occupant, pole))
        return;
    // The bits can be set straight away, because a new conductor only adds cells and no rebuild of
    // the area is needed.
    _SetConductorRect(occupant);
    if (pole)
    {
        mPoleUpkeepSum =
            VYRBudgetAdd(mPoleUpkeepSum, VYRPowerSint64(occupant, kPoleUpkeepProperty));
        mPoles.push_back(std::move(pole));
        ++mPoleCount;
    }
    mbRestartRequested = true;
}

void cVYRPowerSimulator::_OnOccupantRemoved(cIVYROccupant* occupant)
{
    if (!IsInitialised())
        return;
    if (occupant->GetOccupantType() == kVYROccupantTypeBuilding)
    {
        _RemoveBuilding(occupant);
        return;
    }
    cKWRefPtr<cIVYRPowerPoleOccupant> pole;
    if (!_IsCountedConductor(occupant, pole))
        return;
    // The bits are not cleared here, since a neighbouring pole, building or zoned cell may still
    // cover them; the area is marked for rebuilding instead.
    _AddConductorToDirtyRect(occupant);
    if (pole)
    {
        const auto it = std::find(mPoles.begin(), mPoles.end(), pole);
        if (it != mPoles.end())
        {
            mPoles.erase(it);
            --mPoleCount;
        }
        mPoleUpkeepSum =
            VYRBudgetAdd(mPoleUpkeepSum, -VYRPowerSint64(occupant, kPoleUpkeepProperty));
    }
    mbRestartRequested = true;
}

// On true, a null pole means a line or a network piece, which is how callers decide whether to
// touch the pole list and upkeep. An excluded pole is still handed back with a false result, so
// test the result first.
bool cVYRPowerSimulator::_IsCountedConductor(cIVYROccupant* occupant,
                                             cKWRefPtr<cIVYRPowerPoleOccupant>& pole) const
{
    switch (occupant->GetOccupantType())
    {
        case kVYROccupantTypePowerPole:
            pole = PowerQuery<cIVYRPowerPoleOccupant>(occupant, kVYRPowerPoleOccupantIID);
            return pole && !pole->IsExcludedFromPower();
        case kVYROccupantTypePowerLine:
        {
            auto line = PowerQuery<cIVYRPowerLineOccupant>(occupant, kVYRPowerLineOccupantIID);
            return line && !line->IsExcludedFromPower();
        }
        case kVYROccupantTypeNetwork:
            return _CarriesPowerLine(occupant, true);
        default:
            return false;
    }
}

bool cVYRPowerSimulator::_CarriesPowerLine(cIVYROccupant* occupant, bool skipPreview) const
{
    auto piece = PowerQuery<cIVYRNetworkOccupant>(occupant, kVYRNetworkOccupantIID);
    return piece && piece->CarriesNetworkType(kPowerLineNetworkType) &&
           !(skipPreview && piece->HasAnyFlag(kVYRNetworkFlagPreview));
}

// A building that both uses and makes power belongs to the larger side: consumption 30 with
// capacity 100 is a plant, and equal values are neither. The full consumption is given back, not
// the difference, and it is written even when the result is false.
bool cVYRPowerSimulator::_IsConsumer(cIVYROccupant* building, Uint32& consumption) const
{
    consumption = VYRPowerUint32(building, kConsumptionProperty);
    return consumption > 0 && consumption > VYRPowerUint32(building, kCapacityProperty);
}

bool cVYRPowerSimulator::_IsPlant(cIVYROccupant* building) const
{
    const Uint32 capacity = VYRPowerUint32(building, kCapacityProperty);
    return capacity > 0 && capacity > VYRPowerUint32(building, kConsumptionProperty);
}

bool cVYRPowerSimulator::_AddConsumer(cIVYROccupant* building, Sint32& x, Sint32& z)
{
    Uint32 consumption = 0;
    if (!_IsConsumer(building, consumption))
        return false;
    // The demand map is indexed x first, then z. Its sizes are tested as well as the city bounds,
    // so a map that is empty or smaller than the city is not written past its end.
    const bool inside = _CentreCell(building, x, z) && static_cast<size_t>(x) < mDemand.size() &&
                        static_cast<size_t>(z) < mDemand[static_cast<size_t>(x)].size();
    // A centre outside the city records no demand; the building still counts.
    if (inside)
        mDemand[static_cast<size_t>(x)][static_cast<size_t>(z)] +=
            static_cast<Uint16>(consumption);
    mConsumerCount = VYRPowerAdd(mConsumerCount, 1);
    mTotalDemand = VYRPowerAdd(mTotalDemand, consumption);
    return inside;
}

// Resets the count and the total but not mDemand, to which _AddConsumer adds, so the map must hold
// zeros before the call or the old demand is counted twice.
void cVYRPowerSimulator::_TakeDemandFromBuildings()
{
    mConsumerCount = 0;
    mTotalDemand = 0;
    if (!mpOccupantManager || mWidth <= 0)
        return;
    const Sint32 minimum[2] = {0, 0};
    const Sint32 maximum[2] = {mWidth - 1, mHeight - 1};
    cVYROccupantRefList buildings;
    mpOccupantManager->GetOccupantsInCellRectOfType(buildings, minimum, maximum,
                                                    kVYROccupantTypeBuilding, kPowerAnyCount);
    // A building listed more than once would add its demand each time; the set lets only its first
    // appearance through.
    std::set<cIVYROccupant*> seen;
    for (const cKWRefPtr<cIVYROccupant>& building : buildings)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        if (building && seen.insert(building.get()).second &&
            !VYRPowerHasProperty(building, kPreviewProperty))
            _AddConsumer(building, x, z);
    }
    mpOccupantManager->ReleaseOccupantList(buildings);
}

void cVYRPowerSimulator::_InsertBuilding(cIVYROccupant* building)
{
    _SetConductorRect(building);
    Sint32 x = 0;
    Sint32 z = 0;
    // The cycle publishes cells whose power changed, so a consumer placed on a cell that already
    // has power would see no change. Its lot is therefore flagged here.
    if (_AddConsumer(building, x, z) && IsPoweredAt(x, z))
    {
        const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        if (cIVYRLot* lot = lots ? lots->GetLotAtOccupant(building) : nullptr)
            lot->SetFlag4(true);
    }
    // A plant starts in state 0, not reached by a network, and the restart lets the cycle find it.
    // A type outside the table still counts in mPlantCount but in no per-type figure.
    if (_IsPlant(building))
    {
        mPlants.push_back({0, cKWRefPtr<cIVYROccupant>(building)});
        mPlantCount = VYRPowerAdd(mPlantCount, 1);
        const Sint32 type = VYRPowerSint32(building, kPlantTypeProperty);
        if (type >= 0 && type < static_cast<Sint32>(kVYRPowerPlantTypeCount))
            ++mPlantsOfType[type];
        mbRestartRequested = true;
        _RegisterPlantBudget(building);
    }
}

void cVYRPowerSimulator::_RemoveBuilding(cIVYROccupant* building)
{
    Uint32 consumption = 0;
    if (_IsConsumer(building, consumption))
    {
        Sint32 x = 0;
        Sint32 z = 0;
        // Takes back what _AddConsumer added, using the same centre cell and the same Uint16 cast.
        // The two cancel only while the building's box and consumption stay unchanged between
        // insertion and removal.
        if (_CentreCell(building, x, z) && static_cast<size_t>(x) < mDemand.size() &&
            static_cast<size_t>(z) < mDemand[static_cast<size_t>(x)].size())
            mDemand[static_cast<size_t>(x)][static_cast<size_t>(z)] -=
                static_cast<Uint16>(consumption);
        mConsumerCount = std::max(mConsumerCount - 1, 0);
        mTotalDemand = std::max(VYRPowerAdd(mTotalDemand, -Sint64{consumption}), 0);
    }
    _AddConductorToDirtyRect(building);
    _UnregisterPlantBudget(building);
    // The plant is looked up in the list rather than judged by _IsPlant, so the counts fall only
    // for a building that was recorded as a plant.
    const auto it =
        std::find_if(mPlants.begin(), mPlants.end(),
                     [building](const sPlant& plant) { return plant.occupant.get() == building; });
    if (it == mPlants.end())
        return;
    // The type is read before the erase, which drops the list's reference to the building; the
    // building is not touched afterwards.
    const Sint32 type = VYRPowerSint32(building, kPlantTypeProperty);
    mPlants.erase(it);
    if (type >= 0 && type < static_cast<Sint32>(kVYRPowerPlantTypeCount))
        --mPlantsOfType[type];
    --mPlantCount;
    mbRestartRequested = true;
}

// ---- Rebuilding

void cVYRPowerSimulator::_RebuildConductors(const cRect& rect)
{
    // Conductor bits are only set in this method, never cleared, so a stale bit in the region
    // survives unless it was cleared before the call.
    cRect area = {};
    if (!_ExpandedRect(rect, 0, area))
        return;
    if (mpOccupantManager)
    {
        // Occupants outside the area can conduct into it. With a margin of 3 and an area starting
        // at cell 10, a pole at cell 8 covers 5 to 11, so the search starts at 10 - 6 = 4. The
        // limits are computed in 64 bits and may lie outside the city.
        const Sint64 reach = Sint64{2} * mConductorMargin;
        const Sint32 minimum[2] = {VYRPowerSaturate(Sint64{area[0]} - reach),
                                   VYRPowerSaturate(Sint64{area[1]} - reach)};
        const Sint32 maximum[2] = {VYRPowerSaturate(Sint64{area[2]} + reach),
                                   VYRPowerSaturate(Sint64{area[3]} + reach)};
        cVYROccupantRefList occupants;
        mpOccupantManager->GetOccupantsInCellRect(occupants, minimum, maximum, nullptr,
                                                  kPowerAnyCount);
        for (cIVYROccupant* occupant : occupants)
        {
            if (!occupant || VYRPowerHasProperty(occupant, kPreviewProperty))
                continue;
            const Uint32 type = occupant->GetOccupantType();
            if (type == kVYROccupantTypeNetwork && !_CarriesPowerLine(occupant, false))
                continue;
            _SetConductorRect(occupant);
        }
    }
    for (Sint32 x = area[0]; x <= area[2]; ++x)
        for (Sint32 z = area[1]; z <= area[3]; ++z)
            if (_IsZoned(x, z))
            {
                // Zoned land conducts without any building on it, and spreads by the same margin
                // as a building does.
                cRect cell = {};
                if (_ExpandedRect({x, z, x, z}, mConductorMargin, cell))
                    _SetBits(mConductorBits, cell);
            }
    if (!mpPowerGrid)
        return;
    // Comes after both passes above, so that _GridValueAt is asked only once the conductor bits of
    // the area have been set.
    for (Sint32 x = area[0]; x <= area[2]; ++x)
        for (Sint32 z = area[1]; z <= area[3]; ++z)
            mpPowerGrid->SetCellValue(x, z, _GridValueAt(x, z));
}

bool cVYRPowerSimulator::_IsZoned(Sint32 x, Sint32 z) const
{
    return mpZoneManager && mpZoneManager->GetZoneType(x, z) > 0;
}

void cVYRPowerSimulator::_OnZoningChange(const cRect& rect, Uint32 value)
{
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    cKWRefPtr<cIVYRNetworkPlacementTool> handler(
        networks ? networks->GetNetworkHandler(kPowerLineNetworkType, false) : nullptr);
    // The power line handler's update stays open around the whole change; EndUpdate below depends
    // on the same test, so the two calls remain paired.
    if (handler)
        handler->BeginUpdate();
    cRect expanded = {};
    if (_ExpandedRect(rect, mConductorMargin, expanded))
    {
        // Only the first corner is tested, so the rectangle is taken to have one zoning
        // throughout. New zoning conducts at once; removed zoning sets no bits and relies on the
        // dirty rectangle, which is added in both cases.
        if (_IsZoned(rect[0], rect[1]))
            _SetBits(mConductorBits, expanded);
        _AddDirtyRect(expanded);
    }
    if (handler)
    {
        handler->OnZoningChange(rect[0], rect[1], rect[2], rect[3], value);
        handler->EndUpdate();
    }
}

void cVYRPowerSimulator::_OnTerrainChanged(const cRect& cells)
{
    if (!mpOccupantManager)
        return;
    cVYROccupantRefList occupants;
    mpOccupantManager->GetOccupantsInCellRect(occupants, &cells[0], &cells[2], nullptr,
                                              kPowerAnyCount);
    // Each entry is a wire, named by the poles at its two ends. The references keep both poles
    // alive until the wires are cut.
    std::vector<std::pair<cKWRefPtr<cIVYRPowerPoleOccupant>, cKWRefPtr<cIVYRPowerPoleOccupant>>>
        spans;
    for (cIVYROccupant* occupant : occupants)
    {
        if (!occupant)
            continue;
        if (occupant->GetOccupantType() == kVYROccupantTypePowerPole)
        {
            auto pole = PowerQuery<cIVYRPowerPoleOccupant>(occupant, kVYRPowerPoleOccupantIID);
            Sint32 x = 0;
            Sint32 z = 0;
            if (!pole)
                continue;
            pole->GetCell(x, z);
            // The query can return poles whose own cell lies outside the changed cells; those stay
            // standing.
            if (x < cells[0] || x > cells[2] || z < cells[1] || z > cells[3])
                continue;
            // The wires go first, while the pole is still in the city. The occupant list holds its
            // own references, so a removed pole stays valid for the rest of this loop and the
            // next.
            pole->DisconnectAll(true);
            mpOccupantManager->RemoveOccupant(occupant, true, 0);
        }
    }
    for (cIVYROccupant* occupant : occupants)
    {
        if (!occupant || occupant->GetOccupantType() != kVYROccupantTypePowerLine)
            continue;
        auto line = PowerQuery<cIVYRPowerLineOccupant>(occupant, kVYRPowerLineOccupantIID);
        if (!line)
            continue;
        cKWRefPtr<cIVYRPowerPoleOccupant> first;
        cKWRefPtr<cIVYRPowerPoleOccupant> second;
        bool flag = false;
        line->GetPoles(first.AsOutParam(), second.AsOutParam(), &flag);
        if (!first || !second)
            continue;
        // One wire can have several line occupants in the changed cells. Five of them between the
        // same two poles make one entry, so the wire is cut once.
        const bool seen = std::any_of(spans.begin(), spans.end(),
                                      [&](const auto& span)
                                      { return span.first == first && span.second == second; });
        if (!seen)
            spans.emplace_back(std::move(first), std::move(second));
    }
    // Cutting waits until all pairs are known, so no wire is removed while the line occupants are
    // still being read.
    for (const auto& span : spans)
        span.first->RemoveWireTo(span.second, false);
}

void cVYRPowerSimulator::_OnLotStateChanged(cIVYRLot* lot)
{
    if (lot->GetState() != 1)
        return;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    // The middle is rounded down after a 64-bit sum: corners 4 and 7 give 11 / 2 = 5. This one
    // cell stands for the whole lot in the power test.
    const Sint32 x = static_cast<Sint32>((Sint64{x1} + x2) / 2);
    const Sint32 z = static_cast<Sint32>((Sint64{z1} + z2) / 2);
    if (!IsPoweredAt(x, z))
        return;
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // The lot is looked up again by cell, so the flag goes to whichever lot holds the middle cell,
    // or to none.
    if (cIVYRLot* here = lots ? lots->GetLot(x, z, false) : nullptr)
        here->SetFlag4(true);
}

void cVYRPowerSimulator::_CheckPolesAfterCityInit()
{
    for (auto it = mPoles.begin(); it != mPoles.end();)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        // Drops poles whose occupant lacks the filed flag; a pole that gives no occupant interface
        // is kept. Erase returns the next element, so the iterator advances only in the other
        // branch.
        if ((*it)->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) && occupant &&
            !occupant->TestFlags(kVYROccupantFlagFiled))
        {
            it = mPoles.erase(it);
            --mPoleCount;
        }
        else
            ++it;
    }
    Uint32 sum = 0;
    for (const auto& pole : mPoles)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        if (pole->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
            sum += static_cast<Uint32>(VYRPowerSint64(occupant, kPoleUpkeepProperty));
    }
    // The sum is taken anew from the remaining poles and replaces the stored one. If the stored
    // sum was 120 and the poles left add up to 100, the cycle is asked to restart and 100 is kept.
    if (Sint64{sum} != mPoleUpkeepSum)
        mbRestartRequested = true;
    mPoleUpkeepSum = sum;
}
