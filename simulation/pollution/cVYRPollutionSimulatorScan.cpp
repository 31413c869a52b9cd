/*
 * Runs the pollution simulation a slice of the map at a time. A daily scan opens the day's
 * facility capacity, books garbage deals and reads ordinance factors, and then visits a set number
 * of grid cells, stepping their air and water towards the current emissions and sending their
 * garbage through _Dispose. Those draws lower shared day counters, which are written back to the
 * facilities only after the last cell and the landfill excess are done. When the cell walk runs
 * out, possibly in the middle of a day, _EndCycle turns the running sums into averages, history
 * records and change messages and starts the sums over.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWMessages.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/pollution/VYRPollutionValues.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{

// Cells of this zone type collect no garbage and are left out of the zone factors.
constexpr Sint32 kScanLandfillZone = 14;
constexpr Uint32 kScanZoneTypes = 16;
// Share of a deal's full quantity that moves in one daily scan: a deal of 500 moves 50.
constexpr Float32 kScanDealShare = 0.1f;
constexpr Uint32 kScanAirMultiplier = 0x08f79b8e;
constexpr Uint32 kScanWaterMultiplier = 0xe8f79c8b;
constexpr Uint32 kScanGarbageMultiplier = 0xe8f79c90;
constexpr Uint32 kScanTrafficMultiplier = 0x8a67e378;
// The air, water and garbage factors of each zone type.
constexpr Uint32 kScanZoneFactors[] = {0x8a67e373, 0x8a67e374, 0x8a67e376};
constexpr Uint32 kScanAirSeries = 0x0a1100e8;
constexpr Uint32 kScanWaterSeries = 0xea110130;
constexpr Uint32 kScanGarbageSeries = 0xea110134;
constexpr Uint32 kScanRadiationSeries = 0xea110137;
constexpr Uint32 kScanCombinedSeries = 0xea110138;
// The change messages in the order they are sent, with the kind whose flag sends each.
constexpr std::pair<Uint32, Uint32> kScanChanges[] = {{3, kVYRMessagePollutionRadiationChange},
                                                      {0, kVYRMessagePollutionAirChange},
                                                      {1, kVYRMessagePollutionWaterChange},
                                                      {2, kVYRMessagePollutionGarbageChange}};

// The cell moved towards the target by at most the step.
Sint32 ScanStep(Sint32 current, Sint32 target, Uint32 step)
{
    // The minimum is taken in 64 bits because the step is unsigned. From 10 towards 25 by 8 the
    // results are 18 and then 25, never past the target.
    if (current < target)
        return current + static_cast<Sint32>(std::min<Sint64>(target - current, step));
    if (current > target)
        return current - static_cast<Sint32>(std::min<Sint64>(current - target, step));
    return current;
}

// Adds x to a month total, as the totals take the truncated sum.
void ScanAddTotal(Sint64& total, Float64 x)
{
    // The fraction is lost on each call and not carried over: 10 plus 2.9 gives 12.
    total = VYRPollutionTruncate<Sint64>(static_cast<Float64>(total) + x);
}

} // namespace

void cVYRPollutionSimulator::_RunDailyScan()
{
    // The trailing zeros clear the day's counters, which _StartFacilityDay adds to. Until that has
    // run, _TreatWater and _Dispose would find no capacity.
    mWaterDay = {&mWaterTreatmentPlants, kWaterTreatmentCapacity, kWaterTreatedNow, 0, 0};
    mBurnDay = {&mIncinerators, kIncineratorCapacity, kIncineratedNow, 0, 0};
    mEnergyDay = {&mWasteToEnergyPlants, kWasteToEnergyCapacity, kBurnedForEnergyNow, 0, 0};
    _StartFacilityDay(mWaterDay);
    _StartFacilityDay(mBurnDay);
    _StartFacilityDay(mEnergyDay);
    Float64 imported = 0.0;
    _TakeGarbageDeals(imported);
    // Imports are disposed of before the scan reaches a cell, so they have first claim on the
    // day's capacity. What _Dispose cannot place goes to the landfill.
    AddToLandfill(VYRPollutionTruncate<Sint32>(imported - _Dispose(imported)));
    // Has to precede the cells, as _ScanCell multiplies by the factors stored here.
    _ReadOrdinanceEffects();
    // Without this grid the number of visits is 0, so the loop does not touch the null pointer.
    const cIVYRZurGridSint16* grid = mpEmissionGrids[0].get();
    const Uint64 cells =
        grid ? static_cast<Uint64>(grid->GetWidth()) * static_cast<Uint64>(grid->GetHeight()) : 0;
    // A saved count beyond the grid visits no cell twice a day.
    const Uint64 visits = std::min<Uint64>(mCellsPerDay, cells);
    for (Uint64 i = 0; i < visits; ++i)
    {
        // A saved position or cell list may lie beyond the grid: such a cell is passed by.
        if ((mScanCellX >> 1) < static_cast<Uint32>(grid->GetWidth()) &&
            (mScanCellZ >> 1) < static_cast<Uint32>(grid->GetHeight()))
            _ScanCell(static_cast<Sint32>(mScanCellX & ~1u), static_cast<Sint32>(mScanCellZ & ~1u));
        // The cell is scanned before the walk moves on, so the stored position is the next one due
        // and carries over to the following day. False means that even a restarted walk has no
        // cell.
        if (!_NextScanCell())
            break;
    }
    // Comes after the cells, so the excess gets only the capacity they left over.
    _DisposeLandfillExcess();
    // Written back after the last call that can draw on the day's capacity; usage added later
    // would not reach the facilities.
    for (const sFacilityDay* day : {&mWaterDay, &mBurnDay, &mEnergyDay})
        if (day->starting != day->remaining)
            _DistributeUsage(*day);
    for (const cVYROccupantRefList* list :
         {&mWaterTreatmentPlants, &mIncinerators, &mRecyclingCenters})
        _UpdateFacilityCosts(*list);
}

void cVYRPollutionSimulator::_StartFacilityDay(sFacilityDay& day)
{
    Uint64 capacities = 0;
    for (const auto& facility : *day.list)
    {
        Uint32 capacity = 0;
        Sint32 used = 0;
        if (!GetEffectiveCapacity(day.capacityProperty, facility, capacity))
            continue;
        capacities += capacity;
        // A facility used beyond its capacity adds nothing, where the unsigned difference would
        // wrap. A capacity of 500 with 120 used adds 380. The capacity total above counts the full
        // 500.
        if (GetPropertySint32(VYRPollutionProperties(facility), day.usedProperty, used) &&
            capacity >= static_cast<Uint32>(used))
            day.remaining += capacity - static_cast<Uint32>(used);
    }
    // The difference between starting and remaining is later the day's usage, which
    // _DistributeUsage spreads over the facilities.
    day.starting = day.remaining;
    if (day.list == &mIncinerators)
        mIncineratorCapacity = VYRPollutionClamp<Uint32>(static_cast<Sint64>(capacities));
    else if (day.list == &mWasteToEnergyPlants)
        mWasteToEnergyCapacity = VYRPollutionClamp<Uint32>(static_cast<Sint64>(capacities));
}

void cVYRPollutionSimulator::_TakeGarbageDeals(Float64& imported)
{
    if (!mpNeighborsSimulator)
        return;
    cVYRNeighborDealList deals;
    mpNeighborsSimulator->GetDealsOfType(kNeighborDealImportGarbage, deals);
    for (const auto& deal : deals)
    {
        const Sint32 quantity = deal->GetQuantity();
        const Sint64 delivered = deal->GetDelivered();
        // A deal that has delivered its quantity is passed over.
        if (quantity - delivered <= 0)
            continue;
        const Sint32 amount =
            VYRPollutionRound<Sint32>(static_cast<Float32>(quantity) * kScanDealShare);
        deal->SetDelivered(VYRPollutionClamp<Sint32>(delivered + amount));
        mThisMonth.imported = VYRBudgetAdd(mThisMonth.imported, amount);
        imported += amount;
    }
    mpNeighborsSimulator->GetDealsOfType(kNeighborDealExportGarbage, deals);
    for (const auto& deal : deals)
    {
        const Sint64 quantity = deal->GetQuantity();
        const Sint64 delivered = deal->GetDelivered();
        const Sint64 rest = quantity - delivered;
        if (rest <= 0)
            continue;
        // The last delivery is cut to the rest: a quantity of 200 with 195 delivered gives 5, not
        // 20.
        const Sint64 amount = std::min<Sint64>(
            rest, VYRPollutionRound<Sint32>(static_cast<Float32>(quantity) * kScanDealShare));
        deal->SetDelivered(VYRPollutionClamp<Sint32>(delivered + amount));
        // The allowance piles up from day to day. _Dispose compares it with the month's exported
        // total and does not lower it.
        mExportAllowance = VYRPollutionClamp<Sint32>(mExportAllowance + amount);
    }
}

void cVYRPollutionSimulator::_ReadOrdinanceEffects()
{
    cIVYROrdinanceSimulator* ordinances = mpOrdinanceSimulator.get();
    // Without the simulator every factor is the neutral 1.
    const auto effect = [ordinances](Uint32 id, Uint32 index)
    { return ordinances ? ordinances->GetEffectProduct(id, index) : 1.0f; };
    mTrafficMultiplier = effect(kScanTrafficMultiplier, 0);
    mAirMultiplier = effect(kScanAirMultiplier, 0);
    mWaterMultiplier = effect(kScanWaterMultiplier, 0);
    mGarbageMultiplier = effect(kScanGarbageMultiplier, 0);
    // Stored once a day for each type, so that a cell needs only a table lookup.
    for (Uint32 factor = 0; factor < 3; ++factor)
        for (Uint32 type = 0; type < kScanZoneTypes; ++type)
            mZoneFactors[factor][type] = effect(kScanZoneFactors[factor], type);
}

// Takes the even city coordinates of a grid cell, which covers 2 by 2 city cells. The four
// emission grids and the air and water pollution grids must exist. Air and water end as steps of
// the pollution grids, garbage is handed to the city cells one by one, and radiation is only
// summed.
void cVYRPollutionSimulator::_ScanCell(Sint32 x, Sint32 z)
{
    const Sint32 gridX = x >> 1;
    const Sint32 gridZ = z >> 1;
    Sint32 emission[kVYRPollutionKindCount] = {};
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
        emission[kind] = std::max<Sint32>(mpEmissionGrids[kind]->GetCellValue(gridX, gridZ), 0);
    Sint32 air = VYRPollutionTruncate<Sint32>(static_cast<Float32>(emission[0]) * mAirMultiplier);
    Sint32 water =
        VYRPollutionTruncate<Sint32>(static_cast<Float32>(emission[1]) * mWaterMultiplier);
    Sint32 garbage =
        VYRPollutionTruncate<Sint32>(static_cast<Float32>(emission[2]) * mGarbageMultiplier);

    // The zone factors of the city cells that are not landfill.
    Sint32 types[4] = {};
    Float32 factors[3] = {};
    Sint32 count = 0;
    bool zoned = false;
    for (Sint32 i = 0; i < 4; ++i)
    {
        // Bit 0 of i is the x offset and bit 1 the z offset, so i = 2 is the cell at (x, z + 1).
        const Sint32 type =
            mpZoneManager ? mpZoneManager->GetZoneType(x + (i & 1), z + (i >> 1)) : 0;
        types[i] = type;
        if (type == kScanLandfillZone)
            continue;
        // A type outside the table weighs 1 and so leaves the emission alone.
        for (Uint32 f = 0; f < 3; ++f)
            factors[f] += type >= 0 && static_cast<Uint32>(type) < kScanZoneTypes
                              ? mZoneFactors[f][static_cast<Uint32>(type)]
                              : 1.0f;
        ++count;
        // Type 0 and landfill do not make the grid cell count as zoned.
        zoned = zoned || type != 0;
    }
    // This count is the divisor of the cycle's averages, though the sums also take in cells
    // without zones.
    if (zoned)
        ++mCycleZonedCells;
    // Scales by the mean factor of the cells counted. With one landfill cell and factors 1, 1 and
    // 0.5, an air value of 120 becomes 120 * 2.5 / 3 = 100. If all four are landfill nothing is
    // scaled, and the division by 0 is avoided.
    if (count > 0)
    {
        const Float32 n = static_cast<Float32>(count);
        air = VYRPollutionTruncate<Sint32>(static_cast<Float32>(air) * factors[0] / n);
        water = VYRPollutionTruncate<Sint32>(static_cast<Float32>(water) * factors[1] / n);
        garbage = VYRPollutionTruncate<Sint32>(static_cast<Float32>(garbage) * factors[2] / n);
    }
    const Float32 trafficFactor = mTrafficMultiplier * Tuning().trafficAirFactor;
    for (Sint32 i = 0; i < 4; ++i)
    {
        const Sint32 cellX = x + (i & 1);
        const Sint32 cellZ = z + (i >> 1);
        // Added after the zone factors, so these do not scale traffic. The value is cut to a whole
        // number after each of the four cells.
        air = VYRPollutionTruncate<Sint32>(static_cast<Float32>(air) +
                                           static_cast<Float32>(_TrafficAt(cellX, cellZ)) *
                                               trafficFactor);
        // Skipping landfill also means that count is at least 1 whenever _CollectGarbage divides
        // by it.
        if (types[i] != kScanLandfillZone)
            _CollectGarbage(cellX, cellZ, garbage, count);
    }
    // The untreated sum has to be taken before the treatment and the other one after it.
    // _TreatWater uses the first to work out its share in the next cycle.
    mCycleWaterUntreated += water;
    water = _TreatWater(water);
    mCycleWaterSum += water;
    mCycleAirSum += air;
    mCycleRadiationSum += emission[3];
    // Only the values for the grids are clamped, as these hold 16 bits; the sums above took the
    // full ones.
    _StepAirAndWater(x, z, std::clamp(air, 0, kMaxCellValue), std::clamp(water, 0, kMaxCellValue));
}

// Takes the grid cell's garbage and the number of city cells that split it, which must not be 0.
// The new share, less recycling, joins what already lies in the cell, _Dispose takes what it can,
// and the rest goes back to the cell or on to the landfill.
void cVYRPollutionSimulator::_CollectGarbage(Sint32 x, Sint32 z, Sint32 garbage, Sint32 count)
{
    Sint32 lying = 0;
    GetGarbage(x, z, lying);
    Float64 share = static_cast<Float64>(garbage) / count;
    mThisMonth.produced = VYRBudgetAdd(mThisMonth.produced, VYRPollutionRound<Sint64>(share));
    // Only the new share is recycled, not what was lying. The minimum keeps an effect above 1 from
    // recycling more than there is.
    if (mRecyclingEffect > 0.0f && share > 0.0)
    {
        const Float64 recycled = std::min(share * mRecyclingEffect, share);
        mThisMonth.recycled += recycled;
        share -= recycled;
    }
    const Float64 total = lying + share;
    // The cell and the city-wide count both give up the old garbage here; the end of the method
    // books back what is left. If nothing is left the cell stays empty.
    SetGarbage(x, z, 0);
    // The check keeps the unsigned count from wrapping below 0.
    if (mUncollectedGarbage >= static_cast<Uint32>(lying))
        mUncollectedGarbage -= static_cast<Uint32>(lying);
    const Float64 rest = total - _Dispose(total);
    if (!(rest > 0.0))
        return;
    Float64 left = rest;
    if (rest > kMaxCellValue)
    {
        // The cell is filled to its limit and the surplus goes to the landfill, whatever room that
        // has.
        left = kMaxCellValue;
        AddToLandfill(VYRPollutionTruncate<Sint32>(rest - kMaxCellValue));
    }
    else if (static_cast<Sint64>(mLandfillCapacity) - mLandfillContent < 0 && rest < kMaxCellValue)
    {
        // The landfill holds more than it may: the cell takes some of it back.
        const Sint64 over = static_cast<Sint64>(mLandfillContent) - mLandfillCapacity;
        const Sint64 quota = VYRPollutionRound<Sint64>(static_cast<Float64>(garbage) / count);
        // Takes back no more than the cell's own share for the day, or 1 where nothing is
        // produced. With 30 over and a share of 20 it moves 20; with 12 over it moves 12.
        Sint64 move = over <= quota ? over : (garbage != 0 ? quota : 1);
        // The cell must not pass its limit through what it takes back.
        if (static_cast<Float64>(move) + rest > kMaxCellValue)
            move = VYRPollutionTruncate<Sint64>(kMaxCellValue - rest);
        AddToLandfill(VYRPollutionClamp<Sint32>(-move));
        left = static_cast<Float64>(move) + rest;
    }
    SetGarbage(x, z, VYRPollutionTruncate<Uint16>(left));
    mUncollectedGarbage =
        VYRPollutionTruncate<Uint32>(static_cast<Float64>(mUncollectedGarbage) + left);
}

// Returns the water pollution that stays after treatment and draws the treated part from the day's
// capacity.
Sint32 cVYRPollutionSimulator::_TreatWater(Sint32 water)
{
    Uint64& remaining = mWaterDay.remaining;
    if (remaining == 0 || water <= 0)
        return water;
    const Sint64 room =
        static_cast<Sint64>(std::min<Uint64>(remaining, static_cast<Uint64>(water)));
    // By default the cell is treated as far as capacity goes. In the short case below, a last
    // cycle with 1000 untreated and 400 treated gives a cell with 50 a share of 20, so that the
    // first cells do not use up the capacity. The share is at least 1 and at most the room.
    Sint64 amount = room;
    // While capacity runs short, each cell gets the share the last cycle could treat.
    if (mLastCycleWaterUntreated > 0 && mLastCycleWaterTreated > 0 &&
        remaining <= static_cast<Uint64>(mLastCycleWaterTreated))
        amount =
            std::min<Sint64>(std::max<Sint64>(VYRPollutionRound<Sint64>(
                                                  static_cast<Float64>(mLastCycleWaterTreated) /
                                                  mLastCycleWaterUntreated * water),
                                              1),
                             room);
    mCycleWaterTreated += amount;
    remaining -= static_cast<Uint64>(amount);
    return water - static_cast<Sint32>(amount);
}

void cVYRPollutionSimulator::_StepAirAndWater(Sint32 x, Sint32 z, Sint32 air, Sint32 water)
{
    const Sint32 gridX = x >> 1;
    const Sint32 gridZ = z >> 1;
    cIVYRZurGridSint16& airGrid = *mpPollutionGrids[0];
    const Sint32 airNow = airGrid.GetCellValue(gridX, gridZ);
    // The grid moves by a limited step a visit, so a sudden change of emission shows only
    // gradually.
    const Sint32 airNext = ScanStep(airNow, air, Tuning().airStep);
    if (airNext != airNow)
    {
        airGrid.SetCellValue(gridX, gridZ, static_cast<Sint16>(airNext));
        // The flag is set on a real change only; _EndCycle sends the message for it and clears it.
        mbDirty[0] = true;
    }
    cIVYRZurGridSint16& waterGrid = *mpPollutionGrids[1];
    const Sint32 waterNow = waterGrid.GetCellValue(gridX, gridZ);
    Sint32 waterNext = ScanStep(waterNow, water, Tuning().waterStep);
    if (waterNext == 0 && waterNow > 0)
    {
        // Water that has a polluted neighbour keeps a trace. The bounds compare city cells with
        // the grid's size, as the neighbours to the right and below lie in this very cell.
        const Sint32 width = mpEmissionGrids[0]->GetWidth();
        const Sint32 height = mpEmissionGrids[0]->GetHeight();
        // Asks for more than 1, so that cells with a mere trace cannot keep each other's trace
        // alive.
        const auto above1 = [this](Sint32 cellX, Sint32 cellZ)
        { return _ValueAt(1, false, cellX, cellZ) > 1; };
        if ((x > 0 && above1(x - 1, z)) || (z > 0 && above1(x, z - 1)) ||
            (x < width - 1 && above1(x + 1, z)) || (z < height - 1 && above1(x, z + 1)))
            waterNext = 1;
    }
    if (waterNext != waterNow)
    {
        waterGrid.SetCellValue(gridX, gridZ, static_cast<Sint16>(waterNext));
        mbDirty[1] = true;
    }
}

bool cVYRPollutionSimulator::_NextScanCell()
{
    Sint32 x = 0;
    Sint32 z = 0;
    if (!mCellIterator.Next(x, z))
    {
        // The last cell of the walk has been scanned by now, so the cycle can be closed before the
        // first cell of the next one is fetched.
        mCellIterator.Reset(true);
        _EndCycle();
        if (!mCellIterator.Next(x, z))
            return false;
    }
    // The walk yields grid cells, while the scan position is kept in city cells: grid cell 7
    // becomes 14.
    mScanCellX = static_cast<Uint32>(x) * 2;
    mScanCellZ = static_cast<Uint32>(z) * 2;
    return true;
}

Uint8 cVYRPollutionSimulator::_TrafficAt(Sint32 x, Sint32 z) const
{
    const cIVYRZurGridUint8* traffic =
        mpTrafficSimulator ? mpTrafficSimulator->GetTrafficGrid() : nullptr;
    if (!traffic)
        return 0;
    const Sint32 shift = traffic->GetCellSizeShift();
    if ((x >> shift) >= traffic->GetWidth() || (z >> shift) >= traffic->GetHeight())
        return 0;
    // This call takes city cells, unlike GetCellValue, which is given grid cells elsewhere. The
    // shifted values above serve only the bounds check.
    return traffic->GetValue(x, z);
}

// ---- Disposal

Float64 cVYRPollutionSimulator::_Dispose(Float64 amount)
{
    // The negated test also turns away NaN.
    if (!(amount > 0.0))
        return 0.0;
    // Offers the amount to each outlet in a fixed order: exports, waste to energy, incineration,
    // landfill and the overflow allowance. Each takes what it can from what the one before left.
    // The result is at most the amount, and the caller has to place the rest.
    Float64 left = amount;
    Float64 disposed = 0.0;
    const auto take = [&](Float64 x)
    {
        left -= x;
        disposed += x;
    };
    // With an allowance of 50 and 20 exported this month, 30 may still go.
    const Sint64 exportRoom = static_cast<Sint64>(mExportAllowance) - mThisMonth.exported;
    if (exportRoom > 0)
    {
        const Float64 x = std::min(left, static_cast<Float64>(exportRoom));
        ScanAddTotal(mThisMonth.exported, x);
        take(x);
    }
    // The pairs hold pointers, so the loop lowers the day's counters and raises the month's totals
    // in place.
    for (auto [remaining, total] : {std::pair(&mEnergyDay.remaining, &mThisMonth.toEnergy),
                                    std::pair(&mBurnDay.remaining, &mThisMonth.incinerated)})
    {
        if (*remaining == 0)
            continue;
        Float64 x = 0.0;
        if (static_cast<Float64>(*remaining) > left)
        {
            // Whole units only leave the counter: 100 remaining and 30.6 left over gives 70.
            x = left;
            *remaining -= static_cast<Uint64>(std::floor(left));
        }
        else
        {
            x = static_cast<Float64>(*remaining);
            *remaining = 0;
        }
        ScanAddTotal(*total, x);
        take(x);
    }
    take(_DisposeToLandfill(left));
    // The allowance is measured against a running count, so calls share it. What it takes counts
    // as disposed of without going to a facility or the landfill.
    const Sint64 overflowRoom =
        static_cast<Sint64>(Tuning().overflowAllowance) - mOverflowThisMonth;
    if (overflowRoom > 0)
    {
        const Float64 x = std::min(left, static_cast<Float64>(overflowRoom));
        mOverflowThisMonth =
            VYRPollutionTruncate<Uint32>(static_cast<Float64>(mOverflowThisMonth) + x);
        take(x);
    }
    return disposed;
}

Float64 cVYRPollutionSimulator::_DisposeToLandfill(Float64 amount)
{
    if (!mpLandfillDeveloper || !(amount > 0.0))
        return 0.0;
    Uint32 used = 0;
    Uint32 total = 0;
    mpLandfillDeveloper->GetLandfillCapacity(used, total);
    const Sint64 available = static_cast<Sint64>(total) - used;
    const Float32 intake =
        VYRPollutionEvaluate(SharedCurve(kLandfillCurve),
                             static_cast<Float32>(mpLandfillDeveloper->GetLandfillSize())) *
        mCapacityMultiplier;
    const Sint64 limit = VYRPollutionRound<Sint64>(intake) - mLandfillContent;
    // Two limits apply, and the smaller wins. With 1000 in total and 900 used there is room for
    // 100; with an intake of 700 and a content of 640 only 60 may go in. An amount of 80 then
    // leaves 20 to the caller. An overfull landfill makes the limit negative and takes nothing.
    const Sint64 taken = std::min(limit, available);
    if (taken <= 0)
        return 0.0;
    if (amount <= static_cast<Float64>(taken))
    {
        AddToLandfill(VYRPollutionRound<Sint32>(amount));
        return amount;
    }
    AddToLandfill(VYRPollutionClamp<Sint32>(taken));
    return static_cast<Float64>(taken);
}

void cVYRPollutionSimulator::_DisposeLandfillExcess()
{
    if (mLandfillContent <= mLandfillCapacity)
        return;
    const Sint64 over = static_cast<Sint64>(mLandfillContent) - mLandfillCapacity;
    Sint64 taken = VYRPollutionTruncate<Sint64>(_Dispose(static_cast<Float64>(over)));
    const Sint64 allowance = Tuning().landfillExcessAllowance;
    // Whatever the outlets took, the content ends no higher than capacity plus allowance. With 100
    // over, 30 disposed of and an allowance of 40, taken rises to 60 and 40 stay over.
    if (over - taken > allowance)
        taken = over - allowance;
    AddToLandfill(VYRPollutionClamp<Sint32>(-taken));
}

void cVYRPollutionSimulator::_DistributeUsage(const sFacilityDay& day)
{
    const Uint64 count = day.list->size();
    // The last test keeps the unsigned subtraction below from wrapping.
    if (day.starting == 0 || count == 0 || day.starting <= day.remaining)
        return;
    Uint64 left = day.starting - day.remaining;
    Uint64 share = left / count;
    Uint64 visited = 0;
    for (const auto& facility : *day.list)
    {
        ++visited;
        if (left == 0)
            break;
        cIKWPropertyHolder* properties = VYRPollutionProperties(facility);
        Uint32 capacity = 0;
        Sint32 used = 0;
        if (!GetEffectiveCapacity(day.capacityProperty, facility, capacity) ||
            !GetPropertySint32(properties, day.usedProperty, used))
            continue;
        // Computed in 64 bits and held at 0, as a facility may be used beyond its capacity.
        const Uint64 room = static_cast<Uint64>(std::max<Sint64>(Sint64{capacity} - used, 0));
        const Uint64 taken = std::min({share, room, left});
        SetPropertySint32(properties, day.usedProperty,
                          VYRPollutionClamp<Sint32>(used + static_cast<Sint64>(taken)));
        left -= taken;
        // A facility that could not take its share passes the shortfall on. With 90 over three
        // facilities the share is 30; if the first has room for 10, the other two get 80 / 2 = 40
        // each.
        if (room < share && visited < count)
            share = left / (count - visited);
    }
}

void cVYRPollutionSimulator::_UpdateFacilityCosts(const cVYROccupantRefList& list)
{
    if (!mpBudgetSimulator)
        return;
    for (const auto& facility : list)
    {
        cIKWPropertyHolder* properties = VYRPollutionProperties(facility);
        Sint64 cost = 0;
        sVYRBudgetItem item;
        // Budget entries are written only when the cost has changed. A facility without a known
        // cost or a budget item is passed over.
        if (!GetAgedMonthlyCost(facility, cost) ||
            !mpBudgetSimulator->FindOccupantBudgetItem(properties, kBudgetPurpose, item) ||
            item.cost == cost)
            continue;
        if (cVYRDepartmentBudget* department =
                mpBudgetSimulator->GetDepartmentBudget(item.departmentId))
            department->SetOccupantCost(properties, kBudgetPurpose, cost);
        mpBudgetSimulator->SetOccupantBudgetCost(properties, item.index, cost);
    }
}

// ---- Cycle end

void cVYRPollutionSimulator::_EndCycle()
{
    // Sets the recycling effect that _CollectGarbage applies throughout the next cycle.
    _RecomputeRecyclingEffect();
    mHasUncollectedGarbage = mUncollectedGarbage != 0 ? 1 : 0;
    const Uint32 n = mCycleZonedCells;
    Sint64 radiationPercent = 0;
    mAirAverage = mWaterAverage = 0;
    mGarbageAverage = 0;
    if (n > 0)
    {
        // A negative sum, which only damaged grids give, averages 0.
        mAirAverage = VYRPollutionClamp<Uint32>(std::max<Sint64>(mCycleAirSum, 0) / n);
        mWaterAverage = VYRPollutionClamp<Uint32>(std::max<Sint64>(mCycleWaterSum, 0) / n);
        // The uncollected garbage is a running count for the whole city, kept up by
        // _CollectGarbage. That is why it is not zeroed with the cycle sums below.
        mGarbageAverage = VYRPollutionClamp<Uint16>(mUncollectedGarbage / n);
        // Multiplied before the division to keep two decimal places: a sum of 30 over 200 cells
        // gives 15.
        radiationPercent = std::max<Sint64>(mCycleRadiationSum, 0) * 100 / n;
    }
    // Kept before the sums are cleared, as _TreatWater shares out scarce capacity by these two.
    mLastCycleWaterUntreated = VYRPollutionClamp<Sint32>(mCycleWaterUntreated);
    mLastCycleWaterTreated = VYRPollutionClamp<Sint32>(mCycleWaterTreated);
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        history->RecordValue(kScanAirSeries, VYRPollutionClamp<Sint32>(mAirAverage));
        history->RecordValue(kScanWaterSeries, VYRPollutionClamp<Sint32>(mWaterAverage));
        history->RecordValue(kScanGarbageSeries, mGarbageAverage);
        history->RecordValue(kScanRadiationSeries, VYRPollutionClamp<Sint32>(mCycleRadiationSum));
        history->RecordValue(kScanCombinedSeries,
                             VYRPollutionClamp<Sint32>(mAirAverage + radiationPercent));
    }
    mCycleRadiationSum = 0;
    mCycleZonedCells = 0;
    mCycleAirSum = mCycleWaterSum = mCycleWaterUntreated = mCycleWaterTreated = 0;
    // However many cells changed during the cycle, a kind sends one message here.
    for (const auto& [kind, change] : kScanChanges)
        if (mbDirty[kind])
        {
            SendGameMessage(change);
            mbDirty[kind] = false;
        }
    _RecomputeCapacityMultiplier();
    SendGameMessage(kVYRMessageNeighborDealChanged, kVYRDealEvaluateAgain);
}

void cVYRPollutionSimulator::_RecomputeRecyclingEffect()
{
    // With a population of 0 no centre is counted below and the effect is 0.
    const Float64 population = mpResidentialSimulator ? mpResidentialSimulator->GetPopulation() : 0;
    // By reduction, greatest first; a stable order keeps a new centre, filed at the front,
    // before the older ones of its reduction.
    std::vector<std::tuple<Float32, bool, cKWRefPtr<cIVYROccupant>>> centres;
    for (const auto& centre : mRecyclingCenters)
    {
        Float32 reduction = 0.0f;
        // A centre whose reduction is not known still uses up capacity in the sum but adds no
        // weight.
        const bool known = GetRecyclingReduction(centre, reduction);
        centres.emplace_back(reduction, known, centre);
    }
    std::stable_sort(centres.begin(), centres.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    // The references in centres keep the occupants alive while the member list is emptied and
    // refilled in sorted order.
    mRecyclingCenters.clear();
    Float64 capacitySum = 0.0;
    Float64 weighted = 0.0;
    for (const auto& [reduction, known, centre] : centres)
    {
        mRecyclingCenters.push_back(centre);
        // Once the capacity covers the population, weaker centres stay in the list but no longer
        // count.
        if (!(capacitySum < population))
            continue;
        Float32 capacity = 0.0f;
        GetPropertyFloat32(VYRPollutionProperties(centre), kRecyclingCapacity, capacity);
        capacitySum += capacity;
        if (known)
            weighted += static_cast<Float64>(reduction) * capacity;
    }
    // Dividing by the larger of the two counts people without a centre as recycling nothing. For
    // 1000 people, a centre of 600 at 0.2 gives 120 / 1000 = 0.12; a second of 600 at 0.1 gives
    // 180 / 1200 = 0.15.
    mRecyclingEffect = capacitySum > 0.0
                           ? static_cast<Float32>(weighted / std::max(capacitySum, population))
                           : 0.0f;
}
