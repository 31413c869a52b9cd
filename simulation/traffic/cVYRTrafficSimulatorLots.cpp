/*
 * Registers and unregisters lots that matter to traffic, and answers queries about their cost,
 * load and ferry terminals. Adding a lot turns its building's properties into a record, stores the
 * record under a fresh key and writes that key into the lot's grid cells, through which removal
 * and stop queries find it again. Ferry lots instead, or in addition, enter a terminal list with
 * routes between terminals of one kind. Removal undoes the additions from the lot's own
 * properties, the grids and the cell flags, so these must stay unchanged while the lot stands.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr Uint32 kLotTransferPoints = 0xe90e25a1;
constexpr Uint32 kLotWeightFactor = 0xe90e25a2;
constexpr Uint32 kLotCapacity = 0xe90e25a3;
constexpr Uint32 kLotCrossingCost = 0x0bfc0a4c;
constexpr Uint32 kLotCountsAsJunction = 0x4bfc47b0;
constexpr Uint32 kLotSubwayAccessType = 0x8a13918a;
constexpr Uint32 kLotFerryKind = 0x0bd86fd3;
constexpr Uint32 kLotStaggerBucket = 0x691c863c;
constexpr Uint32 kLotRandomByte = 0x4a611773;
constexpr Uint32 kLotTransitItem = 0xca550301;
constexpr Uint32 kLotOtherItem = 0x0c3bf549;
constexpr Uint8 kLotExitPoint = 0x82;
constexpr Uint32 kLotFerryEntryProp = 0x2c520000;
constexpr Uint32 kLotFerryExitProp = 0x2c530000;
constexpr Uint32 kLotFerryDockProp = 0x2c540000;
// Checked by AddFerryTerminal against the count of the terminal's own kind, so each of the two
// kinds has its own limit.
constexpr Uint32 kLotMaxTerminalsPerKind = 16;
// No route affords this.
constexpr Float32 kLotImpassable = 1.7014117e38f;

// The lot's edges j = 0..3 in the city's frame, by orientation.
constexpr Uint8 kLotEdgeTurn[4][4] = {{2, 3, 0, 1}, {1, 2, 3, 0}, {0, 1, 2, 3}, {3, 0, 1, 2}};

// Yields null when the building or its occupant is missing, so callers test one pointer for the
// whole chain.
cIKWPropertyHolder* _LotBuildingSet(cIVYRBuildingOccupant* building)
{
    cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr;
    return occupant ? occupant->GetPropertyHolder() : nullptr;
}

// A property that cannot be read counts as 0. For a lot's capacity this has a consequence: with a
// load of zero or more, GetLotTransferCost then returns kLotImpassable.
Float32 _LotFloat(const cIKWPropertyHolder* set, Uint32 id)
{
    Float32 value = 0.0f;
    return GetPropertyFloat32(set, id, value) ? value : 0.0f;
}

cIVYRBudgetSimulator* _LotBudget()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
}

cIVYRZoneDeveloper* _LotZones()
{
    return VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// The amount times the department's funding, as a whole unsigned word.
Uint32 _LotFundedAmount(const sVYRBudgetItem& item)
{
    cIVYRBudgetSimulator* budget = _LotBudget();
    cVYRDepartmentBudget* department =
        budget ? budget->GetDepartmentBudget(item.departmentId) : nullptr;
    const Float32* funding = department ? department->GetFundingFraction() : nullptr;
    if (!funding)
        return 0;
    // The product is taken in double precision and its fraction dropped: a cost of 250 at a
    // funding of 0.5 gives 125. A missing budget, department or funding value has already returned
    // 0.
    const Float64 value = static_cast<Float64>(item.cost) * *funding;
    // Written as a negated comparison so that NaN gives 0 as well as negative amounts; converting
    // either to an unsigned word would be undefined.
    if (!(value > 0.0))
        return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<Uint32>(value);
}

// Ridership sums amounts from building exemplars: it stops at the ends of its range.
Sint64 _LotAddRidership(Sint64 total, Sint64 amount)
{
    Sint64 sum = 0;
    if (!__builtin_add_overflow(total, amount, &sum))
        return sum;
    // A sum can overflow only when both operands have the same sign, so the sign of the amount
    // tells which end was passed.
    return amount > 0 ? std::numeric_limits<Sint64>::max() : std::numeric_limits<Sint64>::min();
}

// Turns a float into a whole word, dropping the fraction: 12.7 gives 12. Zero, negative values and
// NaN give 0, and values too large for 32 bits give the highest word, because an out-of-range
// conversion is undefined.
Uint32 _LotWord(Float32 value)
{
    if (!(value > 0.0f))
        return 0;
    // As a float this limit rounds to 4294967296, so any float that gets past the test fits into
    // the word.
    return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<Uint32>(value);
}

} // namespace

// The pointer leads into mLotRecords itself and must not be kept past the erase in
// RemoveTrafficLot. An unknown key gives null.
const sVYRTrafficLotRecord* cVYRTrafficSimulator::FindLotRecord(Uint32 key) const
{
    const auto it = mLotRecords.find(key);
    return it == mLotRecords.end() ? nullptr : &it->second;
}

sVYRTrafficLotRecord* cVYRTrafficSimulator::FindLotRecordForUpdate(Uint32 key)
{
    const auto it = mLotRecords.find(key);
    return it == mLotRecords.end() ? nullptr : &it->second;
}

// Overwrites the flags of a cell rectangle, ends included; earlier bits are not kept. The flag
// table has a border one cell wide around the city, so cell -1 is stored at index 0 and cell
// mCellCountX at index mCellCountX + 1. Parts of the rectangle beyond the border are clipped.
void cVYRTrafficSimulator::_SetLotCellFlags(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, Uint8 bits)
{
    for (Sint32 x = std::max(x0, -1); x <= std::min(x1, mCellCountX); ++x)
        for (Sint32 z = std::max(z0, -1); z <= std::min(z1, mCellCountZ); ++z)
            mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)] = bits;
}

// Reads the raw transfer table from the building and hands it to ReadTransferPoints with the
// facing of the lot under the building's first cell. If building, zone subsystem or lot cannot be
// found, it returns with entryOutTypeMask at 0 and the record's points as they were.
void cVYRTrafficSimulator::BuildLotTransferPoints(sVYRTrafficLotRecord& record)
{
    cIKWPropertyHolder* set = _LotBuildingSet(record.building.get());
    std::vector<Uint8> bytes;
    if (set)
        GetPropertyUint8Array(set, kLotTransferPoints, bytes);
    record.entryOutTypeMask = 0;
    cIVYROccupant* occupant = record.building ? record.building->GetOccupant() : nullptr;
    cIVYRZoneDeveloper* zones = _LotZones();
    if (!occupant || !zones)
        return;
    Sint32 rect[4] = {};
    occupant->GetCellRect(rect);
    cIVYRLot* lot = zones->GetLot(rect[0], rect[1], false);
    if (!lot)
        return;
    ReadTransferPoints(bytes, static_cast<Uint8>(lot->GetFacing() & 3), record);
}

// Decodes a table of four-byte entries: point kind, edge bits, travel type in, travel type out.
// For orientation 0, the bytes 0x82, 0x80, 6, 7 make an exit point open on edge 2 that turns type
// 6 into type 7. Bytes left over after the last full group are ignored, and the old points are
// replaced.
void cVYRTrafficSimulator::ReadTransferPoints(const std::vector<Uint8>& bytes, Uint8 orientation,
                                              sVYRTrafficLotRecord& record)
{
    record.transferPoints.clear();
    // Keeps the row index into kLotEdgeTurn within 0 to 3 for any caller.
    orientation &= 3;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        sVYRLotTransferPoint point;
        point.isExit = bytes[at] == kLotExitPoint ? 1 : 0;
        // The edges sit in the top four bits, bit 7 for j = 0 down to bit 4 for j = 3. The table
        // turns j into the city's edge: with orientation 1, bit 7 opens edge 1 and bit 4 opens
        // edge 0.
        for (Uint32 j = 0; j < 4; ++j)
            point.allowedEdges[kLotEdgeTurn[orientation][j]] = (bytes[at + 1] >> (7 - j)) & 1;
        point.travelTypeIn = bytes[at + 2];
        point.travelTypeOut = bytes[at + 3];
        // An exemplar's byte beyond the travel types marks none: the point is left out.
        if (point.travelTypeOut >= kVYRTravelTypeCount)
            continue;
        record.transferPoints.push_back(point);
    }
    DeriveTransferMasks(record);
}

// Rebuilds both masks from the record's points, so it has to run again whenever these change.
// Entry points alone feed entryOutTypeMask, while entries and exits both feed transferMask. A lone
// exit from type 6 to type 7 gives transferMask 0x48 and entryOutTypeMask 0.
void cVYRTrafficSimulator::DeriveTransferMasks(sVYRTrafficLotRecord& record)
{
    record.entryOutTypeMask = 0;
    record.transferMask = 0;
    for (const sVYRLotTransferPoint& point : record.transferPoints)
    {
        if (!point.isExit)
            record.entryOutTypeMask =
                static_cast<Uint16>(record.entryOutTypeMask | (1u << point.travelTypeOut));
        // Outgoing types 2, 3, 6, 7 and 8 map to bits 0 to 4; other types leave no mark here.
        // AddTrafficLot relies on bit 0x04, outgoing type 6, to decide whether the lot gets a
        // subway cell.
        switch (point.travelTypeOut)
        {
            case 2:
                record.transferMask |= 0x01;
                break;
            case 3:
                record.transferMask |= 0x02;
                break;
            case 6:
                record.transferMask |= 0x04;
                break;
            case 7:
                record.transferMask |= 0x08;
                break;
            case 8:
                record.transferMask |= 0x10;
                break;
            default:
                break;
        }
        // Marks a change between types 6 and 7 in either direction. It needs both halves in the
        // same point; one point with 6 and another with 7 does not set the bit.
        if ((point.travelTypeIn == 6 && point.travelTypeOut == 7) ||
            (point.travelTypeIn == 7 && point.travelTypeOut == 6))
            record.transferMask |= 0x40;
    }
}

// Registers a lot in steps that build on each other: record and grids first, then ferry terminal
// and cell connections, then refresh bucket, budget and capacity counts. A lot without a building,
// or with a transfer table whose length is not a multiple of four, returns before any state has
// changed.
void cVYRTrafficSimulator::AddTrafficLot(cIVYRLot* lot)
{
    cKWRefPtr<cIVYRBuildingOccupant> building(lot->GetBuilding());
    if (!building)
        return;
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    lot->GetCellRect(x0, z0, x1, z1);
    cIVYRZoneDeveloper* zones = _LotZones();
    cIVYRLot* zoneLot = zones ? zones->GetLot(x0, z0, false) : nullptr;
    cIKWPropertyHolder* set = _LotBuildingSet(building.get());
    std::vector<Uint8> points;
    bool isTrafficLot = false;
    if (set && set->HasProperty(kLotTransferPoints))
    {
        GetPropertyUint8Array(set, kLotTransferPoints, points);
        if (points.size() % 4 != 0)
            return;
        sVYRTrafficLotRecord record;
        record.building = building;
        record.weightFactor = _LotFloat(set, kLotWeightFactor);
        record.capacity = _LotFloat(set, kLotCapacity);
        record.crossingCost = _LotFloat(set, kLotCrossingCost);
        bool junction = false;
        GetPropertyBool(set, kLotCountsAsJunction, junction);
        record.countsAsJunction = junction ? 1 : 0;
        BuildLotTransferPoints(record);
        // Types 6 lots also need one cell to stand for the underground side. It is the cell of the
        // first subway access occupant found in the lot, or else the first cell of the building's
        // rectangle.
        if (record.transferMask & 0x04)
        {
            const Sint32 minimum[2] = {x0, z0};
            const Sint32 maximum[2] = {x1, z1};
            auto* occupants =
                VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
            cVYROccupantRefList accesses;
            Sint32 cellX = 0;
            Sint32 cellZ = 0;
            if (occupants && mpCity &&
                occupants->GetOccupantsInCellRectOfType(accesses, minimum, maximum,
                                                        kLotSubwayAccessType, 0) &&
                !accesses.empty() && accesses.front())
            {
                Float32 position[3] = {};
                accesses.front()->GetPosition(position);
                mpCity->WorldToCell(position[0], position[2], cellX, cellZ);
            }
            else
            {
                Sint32 rect[4] = {};
                building->GetOccupant()->GetCellRect(rect);
                cellX = rect[0];
                cellZ = rect[1];
            }
            record.subwayCellX = static_cast<Uint8>(cellX);
            record.subwayCellZ = static_cast<Uint8>(cellZ);
            record.hasSubwayCell = 1;
        }
        // Collects the incoming types of the entry points, one bit per type: entries for types 0
        // and 3 give 0x09. Types from 8 up would not fit into the byte. The test of the outgoing
        // type matches ReadTransferPoints, so points left out of the record do not appear in the
        // grid either.
        Uint8 entryTypes = 0;
        for (size_t at = 0; at + 4 <= points.size(); at += 4)
            if (points[at] != kLotExitPoint && points[at + 2] < 8 &&
                points[at + 3] < kVYRTravelTypeCount)
                entryTypes = static_cast<Uint8>(entryTypes | (1u << points[at + 2]));
        // Cells outside the city are skipped. The key written here is the one the record is stored
        // under just below, so mNextLotKey may advance only after both steps.
        for (Sint32 x = std::max(x0, 0); x <= std::min(x1, mMaxCellX); ++x)
            for (Sint32 z = std::max(z0, 0); z <= std::min(z1, mMaxCellZ); ++z)
            {
                mpLotKeyGrid->SetCellValue(x, z, mNextLotKey);
                mpLotEntryTypeGrid->SetCellValue(x, z, entryTypes);
            }
        mLotRecords.reserve(mLotRecords.size() + 1);
        mLotRecords.emplace(mNextLotKey, std::move(record));
        ++mNextLotKey;
        isTrafficLot = true;
    }
    if (set && set->HasProperty(kLotFerryKind))
    {
        // The terminal is entered before the connections are rebuilt. The branch does not depend
        // on a transfer table, so a lot can be a ferry terminal without having a record.
        AddFerryTerminal(lot);
        RebuildCellConnections(x0, z0, x1, z1);
    }
    else if (isTrafficLot)
        RebuildCellConnections(x0, z0, x1, z1);
    if (zoneLot)
    {
        // Deals the lots out to the refresh buckets in turn: with a slice count of 4 they get 0,
        // 1, 2, 3, 0 and so on. The number is also stored in the lot's properties, from where
        // RemoveTrafficLot reads it to find the entry.
        const Uint32 bucket = mNextStaggerBucket;
        mNextStaggerBucket = bucket + 1 >= mRefreshSliceCount ? 0 : bucket + 1;
        cIKWPropertyHolder* lotSet = zoneLot->GetPropertyHolder();
        SetPropertyUint32(lotSet, kLotStaggerBucket, bucket);
        Sint32 ax = 0;
        Sint32 az = 0;
        zoneLot->GetAnchor(ax, az);
        mStaggeredLots.emplace(bucket,
                               std::make_pair(static_cast<Uint8>(ax), static_cast<Uint8>(az)));
        SetPropertyUint8(lotSet, kLotRandomByte,
                         static_cast<Uint8>(mpRandom ? mpRandom->Uniform(100) : 0));
    }
    cIKWPropertyHolder* lotSet = lot->GetPropertyHolder();
    if (cIVYRBudgetSimulator* budget = _LotBudget(); budget && set && zoneLot)
    {
        sVYRBudgetItem item;
        // The item is looked up in the building's properties but copied to and applied on the
        // lot's, where RemoveTrafficLot later searches. Transit items take precedence over the
        // other kind and are the ones that count towards ridership.
        if (budget->FindOccupantBudgetItem(set, kLotTransitItem, item))
        {
            budget->CopyOccupantBudgetProperties(set, lotSet);
            budget->ApplyOccupantBudgetItem(lotSet, item.index);
            mTransitRidership = _LotAddRidership(mTransitRidership, item.cost);
        }
        else if (budget->FindOccupantBudgetItem(set, kLotOtherItem, item))
        {
            budget->CopyOccupantBudgetProperties(set, lotSet);
            budget->ApplyOccupantBudgetItem(lotSet, item.index);
        }
    }
    if (mStage != 10)
    {
        // One bit for each kind of capacity the lot has: capacity for kinds 0 and 2 gives 0x05.
        // The same bits go into the cell flags, from which RemoveTrafficLot learns which counts to
        // lower.
        Uint8 kinds = 0;
        for (Uint32 k = 0; k < 4; ++k)
            if (GetLotCapacity(lotSet, k) != 0)
            {
                kinds = static_cast<Uint8>(kinds | (1u << k));
                ++mCapacityLotCounts[k];
            }
        _SetLotCellFlags(x0, z0, x1, z1, kinds);
    }
}

// Takes back what AddTrafficLot and AddFerryTerminal entered. The cell flags are cleared last
// because the capacity counts are lowered according to them.
void cVYRTrafficSimulator::RemoveTrafficLot(cIVYRLot* lot)
{
    cIKWPropertyHolder* lotSet = lot->GetPropertyHolder();
    Uint32 bucket = 0;
    if (GetPropertyUint32(lotSet, kLotStaggerBucket, bucket))
    {
        Sint32 ax = 0;
        Sint32 az = 0;
        lot->GetAnchor(ax, az);
        const auto anchor = std::make_pair(static_cast<Uint8>(ax), static_cast<Uint8>(az));
        // Several lots share a bucket, so the anchor cell picks out the right entry. The loop must
        // stop after the erase, which invalidates its iterator.
        auto [first, last] = mStaggeredLots.equal_range(bucket);
        for (auto it = first; it != last; ++it)
            if (it->second == anchor)
            {
                mStaggeredLots.erase(it);
                break;
            }
    }
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    lot->GetCellRect(x0, z0, x1, z1);
    // Key 0 stands for a cell without a record, which also covers a lot whose first cell lies
    // outside the city.
    const Uint32 key = IsInsideCity(x0, z0) ? mpLotKeyGrid->GetValue(x0, z0) : 0;
    if (auto it = mLotRecords.find(key); key != 0 && it != mLotRecords.end())
    {
        mLotRecords.erase(it);
        for (Sint32 x = std::max(x0, 0); x <= std::min(x1, mMaxCellX); ++x)
            for (Sint32 z = std::max(z0, 0); z <= std::min(z1, mMaxCellZ); ++z)
            {
                mpLotKeyGrid->SetCellValue(x, z, 0);
                mpLotEntryTypeGrid->SetCellValue(x, z, 0);
            }
        // Runs after record and grid cells are gone, and reaches one cell beyond the lot on each
        // side so that the bordering cells are rebuilt too.
        RebuildCellConnections(x0 - 1, z0 - 1, x1 + 1, z1 + 1);
    }
    if (cIVYRBudgetSimulator* budget = _LotBudget())
    {
        sVYRBudgetItem item;
        if (budget->FindOccupantBudgetItem(lotSet, kLotTransitItem, item))
        {
            budget->RevokeOccupantBudgetItem(lotSet, item.index);
            // Subtracts by adding the negated amount. The lowest 64-bit value has no positive
            // counterpart, so the highest value takes its place.
            mTransitRidership =
                _LotAddRidership(mTransitRidership, item.cost == std::numeric_limits<Sint64>::min()
                                                        ? std::numeric_limits<Sint64>::max()
                                                        : -item.cost);
        }
        else if (budget->FindOccupantBudgetItem(lotSet, kLotOtherItem, item))
            budget->RevokeOccupantBudgetItem(lotSet, item.index);
    }
    // The first cell is used as an index directly, so it must lie in the table including its
    // border: -1 up to the cell count. One cell is enough because AddTrafficLot gives all cells of
    // a lot the same bits.
    if (mStage != 10 && x0 >= -1 && z0 >= -1 && x0 <= mCellCountX && z0 <= mCellCountZ)
    {
        const Uint8 kinds = mCellFlags[static_cast<size_t>(x0 + 1)][static_cast<size_t>(z0 + 1)];
        for (Uint32 k = 0; k < 4; ++k)
            if ((kinds & (1u << k)) && mCapacityLotCounts[k] > 0)
                --mCapacityLotCounts[k];
    }
    for (auto it = mFerryTerminals.begin(); it != mFerryTerminals.end();)
    {
        if (it->lotX < x0 || it->lotX > x1 || it->lotZ < z0 || it->lotZ > z1)
        {
            ++it;
            continue;
        }
        Sint32& count = mFerryTerminalCounts[it->kind & 1];
        count = std::max(count - 1, 0);
        const Uint16 entryKey = VYRTrafficCellKey(it->entryX, it->entryZ);
        // Routes are held at both ends. Before the terminal goes, its partners must drop the
        // routes that lead to its entry cell, or they would keep a target that no longer exists.
        for (const sVYRFerryTerminalRoute& route : it->terminalRoutes)
        {
            const auto target = mFerryTerminalsByEntry.find(route.targetKey);
            if (target != mFerryTerminalsByEntry.end())
                target->second->terminalRoutes.remove_if([entryKey](const sVYRFerryTerminalRoute& r)
                                                         { return r.targetKey == entryKey; });
        }
        mFerryTerminalsByEntry.erase(entryKey);
        mFerryTerminalsByExit.erase(VYRTrafficCellKey(it->exitX, it->exitZ));
        // A pass under way goes on with the next terminal.
        const auto next = std::next(it);
        // Erasing the terminal invalidates iterators to it, so both saved positions have to move
        // on first. When the outer one moves, the phase restarts at 0 for the new terminal.
        if (mFerryPassInner == it)
            mFerryPassInner = next;
        if (mFerryPassOuter == it)
        {
            mFerryPassOuter = next;
            mFerryPassPhase = 0;
        }
        it = mFerryTerminals.erase(it);
    }
    _SetLotCellFlags(x0, z0, x1, z1, 0);
}

// Builds a ferry terminal from the props standing in the lot and connects it. Nothing is stored
// unless the kind is 0 or 1, its limit is not reached, and entry cell, exit cell and an adjoining
// water cell are all found.
void cVYRTrafficSimulator::AddFerryTerminal(cIVYRLot* lot)
{
    cKWRefPtr<cIVYRBuildingOccupant> building(lot->GetBuilding());
    cIKWPropertyHolder* set = _LotBuildingSet(building.get());
    Uint8 kind = 0;
    // The range test on the kind has to come before the kind is used as an index into the counts.
    if (!set || !GetPropertyUint8(set, kLotFerryKind, kind) || kind > 1 ||
        mFerryTerminalCounts[kind] >= static_cast<Sint32>(kLotMaxTerminalsPerKind))
        return;
    sVYRFerryTerminal terminal;
    terminal.kind = kind;
    // Kind 0 carries travel type bit 0, kind 1 carries bits 0 and 1.
    terminal.travelTypeMask = kind == 0 ? 0x0001 : 0x0003;
    Sint32 ax = 0;
    Sint32 az = 0;
    lot->GetAnchor(ax, az);
    terminal.lotX = static_cast<Uint8>(ax);
    terminal.lotZ = static_cast<Uint8>(az);
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    lot->GetCellRect(x0, z0, x1, z1);
    const Sint32 minimum[2] = {x0, z0};
    const Sint32 maximum[2] = {x1, z1};
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    cVYROccupantRefList props;
    if (!occupants || !mpCity ||
        !occupants->GetOccupantsInCellRectOfType(props, minimum, maximum, kVYROccupantTypeProp, 0))
        return;
    // Tracks entry, exit and water cell in this order. Cell 0 is a valid coordinate, so the fields
    // themselves cannot show whether they were set.
    bool found[3] = {};
    for (const auto& occupant : props)
    {
        cKWRefPtr<cIVYRPropOccupant> prop;
        if (!occupant || !occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()) || !prop)
            continue;
        Float32 position[3] = {};
        occupant->GetPosition(position);
        Sint32 x = 0;
        Sint32 z = 0;
        mpCity->WorldToCell(position[0], position[2], x, z);
        switch (prop->GetPropID())
        {
            case kLotFerryEntryProp:
                terminal.entryX = static_cast<Uint8>(x);
                terminal.entryZ = static_cast<Uint8>(z);
                found[0] = true;
                break;
            case kLotFerryExitProp:
                terminal.exitX = static_cast<Uint8>(x);
                terminal.exitZ = static_cast<Uint8>(z);
                found[1] = true;
                break;
            case kLotFerryDockProp:
            {
                // Takes the first neighbour that lies outside the lot, inside the city and has
                // water. In a lot covering x 10 to 12 and z 20 to 22, a dock at (12, 21) skips
                // (11, 21) and (12, 20) as lot cells and tries (13, 21) next.
                const Sint32 around[4][2] = {{x - 1, z}, {x, z - 1}, {x + 1, z}, {x, z + 1}};
                for (const auto& cell : around)
                {
                    const bool inLot =
                        cell[0] >= x0 && cell[0] <= x1 && cell[1] >= z0 && cell[1] <= z1;
                    if (inLot || !IsInsideCity(cell[0], cell[1]) || !terrain ||
                        !terrain->CellHasWater(static_cast<Uint32>(cell[0]),
                                               static_cast<Uint32>(cell[1])))
                        continue;
                    terminal.waterX = static_cast<Uint8>(cell[0]);
                    terminal.waterZ = static_cast<Uint8>(cell[1]);
                    found[2] = true;
                    break;
                }
                break;
            }
            default:
                break;
        }
    }
    if (!found[0] || !found[1] || !found[2])
        return;
    // The terminal is moved into the shared state first, and the routes are then made on the
    // stored element. The address comparison keeps it from being connected to itself.
    sVYRFerryTerminal& added = EnterFerryTerminal(std::move(terminal));
    for (sVYRFerryTerminal& other : mFerryTerminals)
        if (&other != &added && other.kind == added.kind)
            ConnectTerminals(added, other);
    for (const auto& [cx, cz] : mWaterConnections)
        ConnectToWaterConnection(added, cx, cz);
}

// Fills info for the stop at a cell and returns false if there is none. A nonzero lot key leads to
// the record; otherwise the lot at the cell is matched against the ferry terminals. During a
// strike load and effective capacity stay at their reset values, while the budget amount is still
// given.
bool cVYRTrafficSimulator::GetTransitStopInfo(Sint32 x, Sint32 z, sVYRTransitStopInfo& info)
{
    info = {};
    if (!IsInsideCity(x, z) || !mpLotKeyGrid)
        return false;
    const bool strike = mTransitStrikeState == 1;
    cIVYRBudgetSimulator* budget = _LotBudget();
    sVYRBudgetItem item;
    if (const Uint32 key = mpLotKeyGrid->GetValue(x, z))
    {
        const sVYRTrafficLotRecord* record = FindLotRecord(key);
        if (record)
        {
            info.capacity = _LotWord(record->capacity);
            if (!strike)
            {
                info.effectiveCapacity = info.capacity;
                info.lastLoad = _LotWord(record->lastLoad);
                info.loadRatio = record->loadRatio;
            }
            if (budget && budget->FindOccupantBudgetItem(_LotBuildingSet(record->building.get()),
                                                         kLotTransitItem, item))
                info.budgetAmount = _LotFundedAmount(item);
        }
        return true;
    }
    cIVYRZoneDeveloper* zones = _LotZones();
    cIVYRLot* lot = zones ? zones->GetLot(x, z, false) : nullptr;
    if (!lot)
        return false;
    Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    lot->GetCellRect(x0, z0, x1, z1);
    // A terminal belongs to the lot if its stored anchor cell lies within the lot's rectangle, so
    // any cell of the lot finds it.
    const auto terminal =
        std::find_if(mFerryTerminals.begin(), mFerryTerminals.end(),
                     [&](const sVYRFerryTerminal& t)
                     { return t.lotX >= x0 && t.lotX <= x1 && t.lotZ >= z0 && t.lotZ <= z1; });
    if (terminal == mFerryTerminals.end())
        return false;
    if (!strike)
    {
        // A terminal has no capacity figure of its own here: the last passenger count serves as
        // capacity and as load, which makes the ratio 1.
        info.effectiveCapacity = info.capacity = info.lastLoad = terminal->lastPassengers;
        info.loadRatio = 1.0f;
    }
    cKWRefPtr<cIVYRBuildingOccupant> building(lot->GetBuilding());
    if (budget && building &&
        budget->FindOccupantBudgetItem(_LotBuildingSet(building.get()), kLotTransitItem, item))
        info.budgetAmount = _LotFundedAmount(item);
    return true;
}

Float32 cVYRTrafficSimulator::GetLotTransferCost(Uint32 key) const
{
    const sVYRTrafficLotRecord* record = FindLotRecord(key);
    if (!record)
        return kLotImpassable;
    // At a capacity of 100, a load of 300 gives 3.0 and is priced, while 500 gives 5.0 and is
    // impassable. With zero capacity the ratio is infinite, or NaN for an empty lot, and the
    // negated comparison turns both away.
    const Float32 ratio = record->load / record->capacity;
    if (!(ratio < 5.0f))
        return kLotImpassable;
    return EvaluateCongestionSpeed(ratio) * mTransitFundingFactor * record->weightFactor;
}

// A kind other than 0 or 1 gives 0 instead of reading past the two counts.
Uint32 cVYRTrafficSimulator::GetFerryTerminalCount(Uint32 kind) const
{
    return kind < 2 ? static_cast<Uint32>(mFerryTerminalCounts[kind]) : 0;
}
