/*
 * Spreads the coverage of stations and active dispatches over a grid, books stations with a
 * department budget and runs their strikes. Coverage takes two steps: RebuildAccumulation sums the
 * sources into a signed grid, then a refresh scales and clamps cells into the published byte grid.
 * Cells around a changed station or target are refreshed at once, the others by OnNewDay, a share
 * each day. That walk also gathers statistics over zoned cells, closed when a pass ends. DoMessage
 * routes the events, and Init must come first because it provides the grids and the daily share.
 */
#include "simulation/protection/cVYRProtectionSimulator.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <emmintrin.h>
#include <type_traits>
#include <vector>

namespace
{

constexpr Uint32 kProtectionMessages[] = {
    kVYRMessageInsertOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessageBuildingOccupantStateChange,
    kMessageTypeFundingPercentageChanged,
    kMessageTypeDispatchBegin,
    kMessageTypeDispatchEnd,
    kMessageTypeDispatchActive,
    kMessageTypeDispatchInactive,
    kKWMessageExemplarChanged,
};
constexpr Uint32 kProtectionEvents[] = {kVYRZurNewDay, kVYRZurNewMonth};
constexpr Uint32 kProtectionEventModes = 2;
constexpr Uint32 kProtectionCoverageGridID = 0;
// Records before version 3 keep the covered fraction as a percentage.
constexpr Uint16 kProtectionFractionVersion = 3;
// The most cells that are filed before the hook and the zone counts take them; it is also the size
// of the array on the stack in OnNewDay.
constexpr Sint32 kProtectionRunCells = 256;

template <typename T>
void _ProtectionReadRef(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& out)
{
    // Starts as null, so a read that sets nothing leaves the reference empty. The cast below is
    // unchecked: iid has to be the interface that T stands for.
    void* raw = nullptr;
    VYRReadObjectRef(stream, iid, &raw, false);
    out.Attach(static_cast<T*>(raw));
}

// Turns a signed sum into the published byte. At a scale of 0.5, 100 gives 50; a sum of -5 gives
// 0, and 600 gives 300, which is cut to 255.
Uint8 ProtectionPublished(Sint16 accumulated, Float32 scale)
{
    return static_cast<Uint8>(
        std::clamp(VYRGridRound(static_cast<Float32>(accumulated) * scale), 0, 255));
}

// Whether any city cell of a coverage cell is zoned, read from the zone grid's rows: a day's
// cells ask it without a call per city cell.
class cProtectionZoneRows
{
public:
    // Keeps a pointer to the zone grid's own rows, not a copy, so an object must not outlive the
    // grid or a change to its layout. OnNewDay makes a new one each day.
    cProtectionZoneRows(const cIVYRZurGridSint8* zones, Sint32 cellSize)
        : mpRows(zones ? &zones->GetRows() : nullptr), mCellSize(cellSize)
    {
        if (!zones)
            return;
        // The width is cut to the rows that really exist, so a grid that reports more columns than
        // it holds is not read past its end.
        mWidth = std::min<Sint64>(zones->GetWidth(), static_cast<Sint64>(mpRows->size()));
        mHeight = zones->GetHeight();
    }
    bool HasZones() const { return mpRows != nullptr; }
    bool IsZoned(Sint32 x, Sint32 z) const
    {
        if (!mpRows)
            return false;
        // With a cell size of 4, coverage cell 3 spans city columns 12 to 15. The products are
        // taken in 64 bits, so a large coordinate cannot overflow before it is cut to the grid.
        const Sint64 x0 = std::max<Sint64>(Sint64(x) * mCellSize, 0);
        const Sint64 x1 = std::min<Sint64>((Sint64(x) + 1) * mCellSize, mWidth);
        for (Sint64 cityX = x0; cityX < x1; ++cityX)
        {
            const cIVYRZurGridSint8::cRow& row = (*mpRows)[static_cast<size_t>(cityX)];
            const Sint64 z0 = std::max<Sint64>(Sint64(z) * mCellSize, 0);
            // Rows are measured one by one, since a row may be shorter than the grid's height.
            const Sint64 z1 = std::min<Sint64>(
                {(Sint64(z) + 1) * mCellSize, mHeight, static_cast<Sint64>(row.size())});
            for (Sint64 cityZ = z0; cityZ < z1; ++cityZ)
                if (row[static_cast<size_t>(cityZ)] != 0)
                    return true;
        }
        return false;
    }

private:
    const cIVYRZurGridSint8::cRows* mpRows;
    Sint32 mCellSize;
    Sint64 mWidth = 0;
    Sint64 mHeight = 0;
};

} // namespace

cVYRProtectionSimulator::cVYRProtectionSimulator()
    : mRandom(~0u), mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cVYRProtectionSimulator::~cVYRProtectionSimulator()
{
    // The registrations hold this object as their target, so they have to go before it does.
    mRegistrations.RemoveAll();
}

void cVYRProtectionSimulator::SetDepartment(cVYRDepartmentBudget* department)
{
    mpDepartment = department;
}

// Fetches or creates the department and sets its name, funding limit and line item. Without a
// budget simulator the result is null, so a caller has to test it before handing it on.
cVYRDepartmentBudget* cVYRProtectionSimulator::MakeDepartment(const sVYRDepartmentKeys& keys,
                                                              Uint32 id, Uint32 nameInstance,
                                                              const Float32* maximumFunding) const
{
    cVYRDepartmentBudget* department =
        mpBudgetSimulator ? mpBudgetSimulator->GetOrCreateDepartmentBudget(id, keys.group)
                          : nullptr;
    if (!department)
        return nullptr;
    department->SetNameKey(keys.nameGroup, nameInstance);
    department->SetMaximumFundingFraction(maximumFunding);
    department->CreateLineItem(keys.lineItem, true);
    if (cVYRLineItem* item = department->GetLineItem(keys.lineItem))
        item->SetFlags(1, false);
    return department;
}

// Scales the radius and both values but leaves baseCentreValue alone, which RadiusForShare needs
// as its fixed measure. A factor of 0.5 turns radius 8 and values 100 and 20 into 4, 50 and 10.
void cVYRProtectionSimulator::ScaleCoverage(VYRCoverageInfo& info, Float32 factor)
{
    info.radius *= factor;
    info.centreValue = VYRGridTruncate(static_cast<Float32>(info.centreValue) * factor);
    info.edgeValue = VYRGridTruncate(static_cast<Float32>(info.edgeValue) * factor);
}

// Finds the distance at which coverage has fallen to a share of the unscaled centre value, taking
// the fall from centre to edge as linear. With base and centre 100, edge 20, radius 8 and share
// 0.5, the level is 50 and the result (100 - 50) * 8 / 80 = 5.
Float32 cVYRProtectionSimulator::RadiusForShare(const VYRCoverageInfo& info, Float32 share)
{
    const Sint64 level = static_cast<Sint64>(static_cast<Uint32>(info.baseCentreValue) * share);
    // Coverage scaled down below the level does not reach it even at the centre.
    if (level > info.centreValue)
        return 0.0f;
    if (level < info.edgeValue)
        return info.radius;
    // Flat coverage would divide by zero below. Only a level equal to both values gets this far.
    if (info.centreValue == info.edgeValue)
        return 0.0f;
    return static_cast<Float32>(info.centreValue - level) * info.radius /
           static_cast<Float32>(info.centreValue - info.edgeValue);
}

// Fills in only what is not there yet, so grids, references and a walk that came from Read are
// kept. The grids have to exist before the iterator gets its rectangle, and the passes must be
// above 0 before the daily share is worked out.
bool cVYRProtectionSimulator::Init()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    if (!mpBudgetSimulator)
        mpBudgetSimulator =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!mpZoneManager)
        mpZoneManager = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    // The grid is cleared only when the call reports true; otherwise its present contents stand.
    if (VYREnsureZurGrid<cVYRZurGridUint8>(mpCoverageGrid, mCellSize, kProtectionCoverageGridID))
        mpCoverageGrid->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGridSint16>(mpAccumulationGrid, mCellSize,
                                            kProtectionCoverageGridID))
        mpAccumulationGrid->Fill(0);
    const Sint32 width = mpCoverageGrid->GetWidth();
    const Sint32 height = mpCoverageGrid->GetHeight();
    VYRSetNormalizedRect(mCellIterator, 0, 0, width - 1, height - 1);
    // A new iterator holds no pass yet: start one, so that the first day does not close an
    // empty pass with statistics of 0. A loaded one keeps its place.
    if (mCellIterator.cellCount == 0)
        mCellIterator.Reset(true);
    // Done before messages and dispatches are taken on, so that no unit is looked up by a number
    // that two stations share. The callback stores the new first number and unit mask on the
    // station.
    VYRRenumberClashingStations(*this, mStations, mNextUnitID,
                                [this](cIVYROccupant* station, Uint32 first, Uint32 mask)
                                {
                                    SetAvailableUnits(station, mask);
                                    SetFirstUnitID(station, first);
                                });
    mRegistrations.AddZurEvents(kProtectionEvents, "cVYRProtectionSimulator",
                                kProtectionEventModes);
    mRegistrations.AddMessages(kProtectionMessages);
    if (cIVYRDispatchManager* manager = VYRGetDispatchManager())
        manager->AddDispatchSource(this);
    // Every day divides the grid by the passes: a service that left them at 0 gets the default.
    if (mPassesPerCycle <= 0)
    {
        KWLogError("Error: cVYRProtectionSimulator::Init : No passes per cycle (%08x)\n",
                   static_cast<Uint32>(mPassesPerCycle));
        mPassesPerCycle = kDefaultPassesPerCycle;
    }
    // The cells refreshed each day: a 64 by 64 grid with 30 passes gives 4096 / 30 = 136. The
    // remainder is dropped, which only makes the walk take slightly longer, as its place is kept
    // from day to day.
    mCellsPerDay = width * height / mPassesPerCycle;
    return true;
}

bool cVYRProtectionSimulator::Shutdown()
{
    // Dispatches, messages and events are cut off first, so that none of them arrives while the
    // grids and managers are being released.
    LeaveDispatchManager();
    mRegistrations.RemoveMessages();
    mRegistrations.RemoveZurEvents();
    VYRReleaseZurGrid(mpCoverageGrid);
    VYRReleaseZurGrid(mpAccumulationGrid);
    mpZoneManager.Reset();
    mpBudgetSimulator.Reset();
    mpCity.Reset();
    return true;
}

// Takes world coordinates and turns them into cells: with cells of 128 units the factor is 1/128,
// so x = 300 lands in column 2 and a radius of 256 becomes 2 cells. The caller makes sure that the
// accumulation grid exists.
void cVYRProtectionSimulator::_AddCoverage(const VYRCoverageInfo& info, Float32 x, Float32 z,
                                           Float32 factor)
{
    VYRGridAddRadial(mpAccumulationGrid->GetRows(), mpAccumulationGrid->GetWidth(),
                     mpAccumulationGrid->GetHeight(), VYRGridTruncate(x * factor),
                     VYRGridTruncate(z * factor), info.radius * factor,
                     static_cast<Float32>(info.centreValue), static_cast<Float32>(info.edgeValue));
}

// Sums all sources again from zero instead of subtracting what changed, so a station that moved,
// closed or left needs no record of what it added before. The published grid is not touched: its
// cells follow when they are next refreshed.
void cVYRProtectionSimulator::RebuildAccumulation()
{
    if (!mpAccumulationGrid)
        return;
    const Float32 factor = mpAccumulationGrid->GetInverseCellWorldSizeX();
    mpAccumulationGrid->Fill(0);
    VYRCoverageInfo info;
    for (const auto& station : mStations)
    {
        // Cleared for each station, so one that fills in nothing does not repeat the coverage of
        // the station before it.
        info = {};
        GetStationCoverage(station.get(), info);
        _AddCoverage(info, info.x, info.z, factor);
    }
    cIVYRDispatchManager* manager = VYRGetDispatchManager();
    if (!manager)
        return;
    const Uint32 type = GetDispatchSourceType();
    const Uint32 count = manager->CountDispatches(type);
    // The list is sized from the count first, and the same count is then passed along with the
    // buffer.
    std::vector<Uint32> ids(count);
    manager->GetDispatchIds(type, ids.data(), &count);
    for (Uint32 id : ids)
    {
        cVYRDispatchRecord record;
        // Dispatches that have not become active, or no longer are, add nothing.
        if (!manager->GetDispatchInfo(id, record) || !record.active)
            continue;
        info = {};
        GetDispatchCoverage(record.station.get(), info);
        // A dispatch covers the ground around its target, not around the station it came from.
        _AddCoverage(info, record.target[0], record.target[2], factor);
    }
}

Uint32 cVYRProtectionSimulator::_RefreshCell(Sint32 x, Sint32 z)
{
    const Uint8 published =
        ProtectionPublished(mpAccumulationGrid->GetCellValue(x, z), mCoverageScale);
    mpCoverageGrid->SetCellValue(x, z, published);
    return published;
}

// Publishes a square of cells, both ends included and cut to the grid: centre 1 with r = 3
// refreshes columns 0 to 4. A negative r does nothing, while r = 0 still refreshes the centre
// cell.
void cVYRProtectionSimulator::RefreshSquare(Sint32 cx, Sint32 cz, Sint32 r)
{
    if (!mpCoverageGrid || !mpAccumulationGrid || r < 0)
        return;
    const Sint32 x0 = std::max(cx - r, 0);
    const Sint32 x1 = std::min(cx + r, mpCoverageGrid->GetWidth() - 1);
    const Sint32 z0 = std::max(cz - r, 0);
    const Sint32 z1 = std::min(cz + r, mpCoverageGrid->GetHeight() - 1);
    for (Sint32 x = x0; x <= x1; ++x)
        for (Sint32 z = z0; z <= z1; ++z)
            _RefreshCell(x, z);
}

// The accumulation must be rebuilt before the square is published, or the cells would get their
// old values again. Cells outside the square wait for the daily walk.
void cVYRProtectionSimulator::RefreshAround(Float32 x, Float32 z, Float32 radius)
{
    if (!mpCoverageGrid)
        return;
    Sint32 cx = 0;
    Sint32 cz = 0;
    mpCoverageGrid->WorldToCell(x, z, &cx, &cz);
    // The radius is cut to whole cells: 300 world units with cells of 128 give 2.
    const Sint32 r = VYRGridTruncate(radius * mpCoverageGrid->GetInverseCellWorldSizeX());
    RebuildAccumulation();
    RefreshSquare(cx, cz, r);
}

// Refreshes mCellsPerDay cells, going on from where the last day stopped. A day may finish one
// pass and begin the next, so the statistics can be closed in the middle of it.
void cVYRProtectionSimulator::OnNewDay(Uint32)
{
    if (!mpCoverageGrid || !mpAccumulationGrid)
        return;
    // The day's cells go through the grids' rows, which hold width rows of height cells.
    const cIVYRZurGridSint16::cRows& accumulation = mpAccumulationGrid->GetRows();
    cIVYRZurGridUint8::cRows& coverage = mpCoverageGrid->GetRows();
    // A loaded walk may give cells beyond the grids: they are used up unrefreshed.
    const Uint32 width = static_cast<Uint32>(
        std::min({mpAccumulationGrid->GetWidth(), mpCoverageGrid->GetWidth(),
                  static_cast<Sint32>(std::min(accumulation.size(), coverage.size()))}));
    const Uint32 height =
        static_cast<Uint32>(std::min(mpAccumulationGrid->GetHeight(), mpCoverageGrid->GetHeight()));
    // Without a zone manager or grid no cell counts as zoned, and both averages come out as 0 when
    // the pass ends.
    const cProtectionZoneRows zones(mpZoneManager ? mpZoneManager->GetZoneGrid() : nullptr,
                                    mCellSize);
    const cIVYRZurGridSint16::cRow* accumulationRows = accumulation.data();
    cIVYRZurGridUint8::cRow* coverageRows = coverage.data();
    const Float32 scale = mCoverageScale;
    // The hook takes the cells a run at a time: a call per cell would cost more than the cell.
    VYRRefreshedCell run[kProtectionRunCells];
    Sint32 filled = 0;
    // Refreshes a cell inside the grids and files it for the hook and the counts, when either
    // takes it. The grids' rows and the scale are read once a day, not once a cell; a walk inside
    // the grids skips the check of each cell. The captures are copies: a byte store could change
    // a captured variable for all the compiler knows, and it would load them again every cell.
    const auto refresh = [accumulationRows, coverageRows, width, height, &run,
                          &filled](Sint64 x, Sint64 z, auto publish, auto checked, auto filed)
    {
        // Cast to unsigned, a negative coordinate becomes huge, so a single comparison per axis
        // catches both ends. The check disappears at compile time for a walk known to stay inside.
        if (decltype(checked)::value &&
            ((static_cast<Uint64>(x) >= width) | (static_cast<Uint64>(z) >= height)))
            return;
        const Uint32 value =
            publish(accumulationRows[static_cast<size_t>(x)][static_cast<size_t>(z)]);
        coverageRows[static_cast<size_t>(x)][static_cast<size_t>(z)] = static_cast<Uint8>(value);
        if (decltype(filed)::value)
            run[filled++] = {static_cast<Sint32>(x), static_cast<Sint32>(z), value};
    };
    const auto walk = [&](Sint32 wanted, auto publish, auto filed)
    {
        // Chosen once for each run of cells: the two calls differ only in whether refresh tests
        // the bounds of each cell.
        if (mCellIterator.IsWalkWithin(static_cast<Sint32>(width), static_cast<Sint32>(height)))
            return mCellIterator.VisitCells(wanted, [refresh, publish, filed](Sint64 x, Sint64 z)
                                            { refresh(x, z, publish, std::false_type(), filed); });
        return mCellIterator.VisitCells(wanted, [refresh, publish, filed](Sint64 x, Sint64 z)
                                        { refresh(x, z, publish, std::true_type(), filed); });
    };
    // Filing a cell costs about as much as refreshing it: cells nobody takes are not filed.
    const bool filing = mbCellHooksUsed || zones.HasZones();
    const auto visit = [&](Sint32 wanted, auto publish)
    {
        return filing ? walk(wanted, publish, std::true_type())
                      : walk(wanted, publish, std::false_type());
    };
    // A scale of 1 publishes the accumulation itself, clamped: no rounding to do.
    const auto clamped = [](Sint16 accumulated)
    {
        // One saturating pack, where compare-and-select takes a handful of instructions a cell.
        // Only the low word is set: the low four packed bytes are the value and three zeros.
        const __m128i wide = _mm_cvtsi32_si128(static_cast<Uint16>(accumulated));
        // The pack reads the word as signed and saturates it to a byte: -5 gives 0, 100 stays 100
        // and 300 gives 255, as the clamp in ProtectionPublished would.
        return static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(wide, wide)));
    };
    const auto scaled = [scale](Sint16 accumulated)
    { return Uint32{ProtectionPublished(accumulated, scale)}; };
    bool cellSincePass = true;
    // Counts the cells the iterator gives, including those outside the grids. With filing, 600
    // cells a day go in runs of 256, 256 and 88.
    for (Sint32 done = 0; done < mCellsPerDay;)
    {
        // Unfiled cells need no run: the day's go in one walk.
        const Sint32 wanted =
            filing ? std::min(mCellsPerDay - done, kProtectionRunCells) : mCellsPerDay - done;
        // Each run starts empty, and filled may end below the number given, since cells outside
        // the grids are not filed.
        filled = 0;
        const Sint32 given = scale == 1.0f ? visit(wanted, clamped) : visit(wanted, scaled);
        // The run's zoned cells count, apart from the walk: it keeps its values in registers.
        for (Sint32 i = 0; zones.HasZones() && i < filled; ++i)
            if (zones.IsZoned(run[i].x, run[i].z))
            {
                ++mPassZonedCells;
                mPassCoverageSum += run[i].value;
                if (run[i].value != 0)
                    ++mPassCoveredCells;
            }
        if (mbCellHooksUsed && filled > 0)
            CellRunCoverageRefreshed(run, filled);
        done += given;
        if (given > 0)
            cellSincePass = true;
        // Fewer cells than wanted means that the pass has ended. What follows closes its
        // statistics and starts a new pass for the rest of the day's cells.
        if (given == wanted)
            continue;
        // A pass that yields no cell at all would never use the day's cells up.
        if (!cellSincePass)
            break;
        cellSincePass = false;
        const bool zoned = mPassZonedCells > 0;
        // Both figures are over zoned cells only. Three zoned cells with values 100, 50 and 0 give
        // an average of 50 and a covered fraction of 2/3. A pass without zoned cells gives 0
        // rather than a division by zero.
        mAverageCoverage =
            zoned ? static_cast<Float32>(mPassCoverageSum) / static_cast<Float32>(mPassZonedCells)
                  : 0.0f;
        mCoveredFraction =
            zoned ? static_cast<Float32>(mPassCoveredCells) / static_cast<Float32>(mPassZonedCells)
                  : 0.0f;
        mPassZonedCells = mPassCoverageSum = mPassCoveredCells = 0;
        // Called after the averages are set and the counters cleared, but before the iterator
        // starts over, so the hook sees the finished pass's figures.
        CoverageCycleComplete();
        mCellIterator.Reset(true);
    }
}

// Hands a run on cell by cell, in the order the walk visited them.
void cVYRProtectionSimulator::CellRunCoverageRefreshed(const VYRRefreshedCell* cells, Sint32 count)
{
    for (Sint32 i = 0; i < count; ++i)
        CellCoverageRefreshed(cells[i].x, cells[i].z, cells[i].value);
}

// Adds the station to its department's books or takes it off again. The department is found
// through the station's own budget item, so a station without such an item, or with an unknown
// department, is left unbooked.
void cVYRProtectionSimulator::_BookStation(cIVYROccupant* station, bool add)
{
    cIKWPropertyHolder* set = station->GetPropertyHolder();
    sVYRBudgetItem item;
    if (!mpBudgetSimulator || !set ||
        !mpBudgetSimulator->FindOccupantBudgetItem(set, mBudgetItemType, item))
        return;
    cVYRDepartmentBudget* department = mpBudgetSimulator->GetDepartmentBudget(item.departmentId);
    if (!department)
        return;
    if (add)
        department->AddOccupant(set, mBudgetItemType);
    else
        department->RemoveOccupant(set, mBudgetItemType);
}

// Takes in a building only if it gives station coverage and is not listed yet, so a repeated
// message does not list or book a station twice.
void cVYRProtectionSimulator::OccupantInserted(cIVYROccupant* occupant)
{
    VYRCoverageInfo info;
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding ||
        VYRFindListedStation(mStations, occupant) != mStations.end() ||
        !GetStationCoverage(occupant, info))
        return;
    Uint32 count = 0;
    if (!GetStationUnits(occupant, nullptr, nullptr, &count))
        count = 0;
    count = VYRCapUnitCount(count);
    // The numbers are assigned while the newcomer is still outside mStations, so that only the
    // other stations' blocks are in the list it is given.
    const Uint32 first = VYRAssignUnitBlock(*this, mStations, count, mNextUnitID);
    mStations.push_back(cKWRefPtr<cIVYROccupant>(occupant));
    SetAvailableUnits(occupant, VYRUnitMask(count));
    SetFirstUnitID(occupant, first);
    _BookStation(occupant, true);
    // Comes last, because the rebuild inside it goes through mStations and must find the new
    // station there.
    RefreshAround(info.x, info.z, info.radius);
}

void cVYRProtectionSimulator::OccupantRemoved(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding)
        return;
    const auto it = VYRFindListedStation(mStations, occupant);
    if (it == mStations.end())
        return;
    // The list may hold the last reference, so this one keeps the occupant alive through the
    // budget and coverage calls after the erase.
    const cKWRefPtr<cIVYROccupant> held(occupant);
    // Taken out before the refresh, so that the rebuilt accumulation no longer includes this
    // station while the square it used to cover is published again.
    mStations.erase(it);
    _BookStation(occupant, false);
    VYRCoverageInfo info;
    GetStationCoverage(occupant, info);
    RefreshAround(info.x, info.z, info.radius);
}

void cVYRProtectionSimulator::BuildingStateChanged(cIVYROccupant* occupant)
{
    if (!occupant || occupant->GetOccupantType() != kVYROccupantTypeBuilding ||
        VYRFindListedStation(mStations, occupant) == mStations.end())
        return;
    VYRCoverageInfo info;
    GetStationCoverage(occupant, info);
    // The rebuild asks each station for its coverage afresh, which is how the new state reaches
    // the grid.
    RefreshAround(info.x, info.z, info.radius);
}

// The early returns leave allBusy as it was; only the last call is given it. A caller that reads
// it after a false result should set it beforehand.
bool cVYRProtectionSimulator::CanDispatchAt(Float32 x, Float32 z, bool* allBusy)
{
    const auto* terrain = mpCity ? static_cast<cITRNTerrain*>(mpCity->GetTerrain()) : nullptr;
    if (GetUnitCount() <= 0 || !terrain)
        return false;
    // A point whose ground is not above the sea cannot be served.
    if (terrain->GetAltitude(x, z) <= terrain->GetSeaLevel())
        return false;
    return VYRCanSourceDispatch(GetDispatchSourceType(), GetUnitCount(), allBusy);
}

bool cVYRProtectionSimulator::GetStations(cVYROccupantRefList& out)
{
    out.clear();
    for (const auto& station : mStations)
        out.push_back(station);
    return !mStations.empty();
}

// Doubt counts in the station's favour: without a lot manager, a city or a lot under it, the
// station passes. Only a lot that reports no access fails it.
bool cVYRProtectionSimulator::StationLotPasses(cIVYROccupant* station) const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots || !mpCity)
        return true;
    Float32 position[3] = {};
    station->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    cIVYRLot* lot = lots->GetLot(x, z, false);
    return !lot || lot->HasAccess(0);
}

// Gives 0 without a simulator. Strike days use 0 for no strike, so no station strike can begin
// then: the new day would equal the old one.
Uint32 cVYRProtectionSimulator::Today() const
{
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    return driver ? driver->GetDayNumber() : 0;
}

// The day a station's strike began is kept in its own property set, and a missing property or a 0
// means that it is working.
bool cVYRProtectionSimulator::IsStationStrikingNow(cIVYROccupant* station)
{
    Uint32 start = 0;
    const cIKWPropertyHolder* set = station ? station->GetPropertyHolder() : nullptr;
    return set && GetPropertyUint32(set, kStrikeDayProperty, start) && start != 0;
}

Float32 cVYRProtectionSimulator::OwnFunding(cIVYROccupant* station) const
{
    Float32 funding = 1.0f;
    StationBudgetValues(station, nullptr, &funding);
    return funding;
}

// Either output pointer may be null. A station without a budget item costs 0 and counts as fully
// funded at 1.0, which also keeps its strike chance at the full-funding end of the curve.
void cVYRProtectionSimulator::StationBudgetValues(cIVYROccupant* station, Float32* cost,
                                                  Float32* funding) const
{
    const cIKWPropertyHolder* set = station ? station->GetPropertyHolder() : nullptr;
    sVYRBudgetItem item;
    const bool found = set && mpBudgetSimulator &&
                       mpBudgetSimulator->FindOccupantBudgetItem(set, mBudgetItemType, item);
    if (cost)
        *cost = found ? static_cast<Float32>(static_cast<Uint32>(item.cost)) : 0.0f;
    if (funding)
        *funding = found ? item.fraction : 1.0f;
}

// Decides whether a station's strike begins, goes on or ends, and returns true only if that
// changed. Property and pickets are touched only on a change, so a strike that goes on keeps its
// first day.
bool cVYRProtectionSimulator::UpdateStationStrike(cIVYROccupant* station,
                                                  const sVYRStrikeRules& rules)
{
    cIKWPropertyHolder* set = station ? station->GetPropertyHolder() : nullptr;
    if (!set)
        return false;
    const Uint32 today = Today();
    Uint32 start = 0;
    GetPropertyUint32(set, kStrikeDayProperty, start);
    const Float32 funding = OwnFunding(station);
    Uint32 next = start;
    if (start != 0)
    {
        // A strike ends after more than maxDays, or as soon as funding reaches endFunding. With
        // maxDays 10, one begun on day 100 lasts through day 110 and ends on day 111.
        if (today - start > static_cast<Uint32>(rules.maxDays) || funding >= rules.endFunding)
            next = 0;
    }
    else if (mRandom.RangeDouble(0.0, 100.0) < rules.chanceCurve->Evaluate(funding * 100.0f))
        next = today;
    if (next == start)
        return false;
    SetPropertyUint32(set, kStrikeDayProperty, next);
    if (auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
            kVYRSubsystemAutomataControllerManager))
    {
        if (next != 0)
            controllers->CreateControllerByName(station, rules.picketController, nullptr);
        else
            controllers->DetachControllerByName(station, rules.picketController);
    }
    return true;
}

void cVYRProtectionSimulator::RunStationStrikes(const sVYRStrikeRules& rules)
{
    bool changed = false;
    Sint32 striking = 0;
    // Walks a copy of the list, so that a station leaving mStations meanwhile does not break the
    // loop.
    const cVYROccupantRefList stations = mStations;
    for (const auto& station : stations)
    {
        // The call stands to the left of the ||, so it is made for each station even after changed
        // has become true.
        changed = UpdateStationStrike(station.get(), rules) || changed;
        if (IsStationStrikingNow(station.get()))
        {
            ++striking;
            // BeginServiceStrike does nothing while a strike is on, so several striking stations
            // still send one message.
            if (changed)
                BeginServiceStrike(station.get(), rules);
        }
    }
    if (!changed)
        return;
    // The service's strike ends only when no station is striking any more, not when a single
    // station goes back to work.
    if (striking == 0 && mbOnStrike)
        EndServiceStrike(rules);
    // Only the accumulation is renewed here. The published cells take up the change as the daily
    // walk reaches them.
    RebuildAccumulation();
}

bool cVYRProtectionSimulator::BeginServiceStrike(cIVYROccupant* cause, const sVYRStrikeRules& rules)
{
    if (mbOnStrike)
        return false;
    mbOnStrike = true;
    mStrikeStartDay = Today();
    PostMessage(rules.beginMessage, cause, cause);
    return true;
}

bool cVYRProtectionSimulator::EndServiceStrike(const sVYRStrikeRules& rules)
{
    if (!mbOnStrike)
        return false;
    mbOnStrike = false;
    mStrikeStartDay = 0;
    PostMessage(rules.endMessage, nullptr, nullptr);
    return true;
}

// The chance that at least one station strikes, with the stations taken as independent. Chances of
// 20% and 50% give 0.2 + 0.5 - 0.1 = 0.6. A strike already on makes it 1, and no stations make it
// 0.
Float32 cVYRProtectionSimulator::CombinedStrikeChance(const sVYRStrikeRules& rules) const
{
    if (mbOnStrike)
        return 1.0f;
    Float32 p = 0.0f;
    for (const auto& station : mStations)
    {
        const Float32 v = rules.chanceCurve->Evaluate(OwnFunding(station.get()) * 100.0f) * 0.01f;
        p = p + v - p * v;
    }
    return p;
}

Uint32 cVYRProtectionSimulator::ServiceStrikeDays() const
{
    // The largest Uint32 stands for no strike, since 0 is a real answer on the day a strike
    // begins.
    return mStrikeStartDay == 0 ? 0xffffffffu : Today() - mStrikeStartDay;
}

Uint32 cVYRProtectionSimulator::AppendStrikingStations(cVYROccupantRefList& out) const
{
    Uint32 count = 0;
    for (const auto& station : mStations)
        if (IsStationStrikingNow(station.get()))
        {
            out.push_back(station);
            ++count;
        }
    return count;
}

// Does nothing without a message server. Data goes along as a bare address and object separately,
// and either may be null, as both are when a strike ends.
void cVYRProtectionSimulator::PostMessage(Uint32 type, const void* data, cIKWUnknown* object)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    if (data)
        message->SetDataPointer(1, data);
    if (object)
        message->SetObject2(object);
    server->MessagePost(message, false);
}

bool cVYRProtectionSimulator::DoMessage(cIKWMessage* message)
{
    const Uint32 type = message->GetType();
    switch (type)
    {
        case kVYRMessageZurBegin:
            return true;
        case kVYRMessageZurNewDay:
            OnNewDay(message->GetData1());
            return true;
        case kVYRMessageZurNewMonth:
            OnNewMonth();
            return true;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        case kVYRMessageBuildingOccupantStateChange:
        {
            cIVYROccupant* occupant = VYRServiceOccupant(message);
            if (!occupant)
                return true;
            if (type == kVYRMessageInsertOccupant)
                OccupantInserted(occupant);
            else if (type == kVYRMessageRemoveOccupant)
                OccupantRemoved(occupant);
            else
                BuildingStateChanged(occupant);
            return true;
        }
        case kMessageTypeFundingPercentageChanged:
            // Only the own department's funding matters. The accumulation is rebuilt at once, and
            // the published grid follows with the daily walk.
            if (mpDepartment && message->GetData2() == mpDepartment->GetID() && !mStations.empty())
                RebuildAccumulation();
            return true;
        case kMessageTypeDispatchBegin:
            return true;
        case kMessageTypeDispatchActive:
        case kMessageTypeDispatchInactive:
        case kMessageTypeDispatchEnd:
        {
            cIVYRDispatchManager* manager = VYRGetDispatchManager();
            cVYRDispatchRecord record;
            // Dispatch messages of other services have another source type and are passed over, as
            // are dispatches whose record can no longer be fetched.
            if (message->GetData1() != GetDispatchSourceType() || !manager ||
                !manager->GetDispatchInfo(message->GetData2(), record))
                return true;
            if (type == kMessageTypeDispatchEnd)
            {
                // The end of a dispatch only frees its unit. Coverage is refreshed by the active
                // and inactive messages.
                ReleaseUnit(record.station.get(), record.unitNumber);
                return true;
            }
            VYRCoverageInfo info;
            GetDispatchCoverage(record.station.get(), info);
            // The square lies around the target. The rebuild inside skips dispatches that are not
            // active, so one call serves both to add the coverage and to take it away.
            RefreshAround(record.target[0], record.target[2], info.radius);
            return true;
        }
        default:
            return false;
    }
}

// Read takes the fields in exactly this order and these widths, so a change here needs the same
// change there and a new kVersion.
bool cVYRProtectionSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpDepartment.get());
    VYRWriteRandomCellIterator(stream, mCellIterator);
    VYRWriteObjectRef(stream, mpCoverageGrid.get());
    VYRWriteObjectRef(stream, mpAccumulationGrid.get());
    VYRWriteList(stream, mStations);
    stream.WriteSint32(mPassZonedCells);
    stream.WriteSint32(mPassCoverageSum);
    stream.WriteSint32(mPassCoveredCells);
    stream.WriteFloat32(mAverageCoverage);
    stream.WriteFloat32(mCoveredFraction);
    stream.WriteUint8(mbOnStrike ? 1 : 0);
    stream.WriteUint32(mStrikeStartDay);
    stream.WriteUint32(mNextUnitID);
    return !stream.IsFailed();
}

bool cVYRProtectionSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Records newer than this code knows are refused, while older ones are accepted and converted
    // below where they differ.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    _ProtectionReadRef(stream, kVYRDepartmentBudgetIID, mpDepartment);
    if (!VYRReadRandomCellIterator(stream, mCellIterator))
        return false;
    _ProtectionReadRef(stream, kVYRZurGridIID, mpCoverageGrid);
    _ProtectionReadRef(stream, kVYRZurGridIID, mpAccumulationGrid);
    // A false return here leaves the fields before it already replaced, so an object that failed
    // to load is only partly filled.
    if (!VYRReadStationList(stream, mStations, "cVYRProtectionSimulator::Read"))
        return false;
    Uint8 onStrike = 0;
    stream.ReadSint32(&mPassZonedCells);
    stream.ReadSint32(&mPassCoverageSum);
    stream.ReadSint32(&mPassCoveredCells);
    stream.ReadFloat32(&mAverageCoverage);
    stream.ReadFloat32(&mCoveredFraction);
    // An old record's 75 becomes 0.75, the form in which OnNewDay stores the fraction.
    if (version < kProtectionFractionVersion)
        mCoveredFraction *= 0.01f;
    stream.ReadUint8(&onStrike);
    stream.ReadUint32(&mStrikeStartDay);
    stream.ReadUint32(&mNextUnitID);
    mbOnStrike = onStrike != 0;
    // The single reads above are not tested one by one; a failure in any of them is meant to show
    // here.
    return !stream.IsFailed();
}
