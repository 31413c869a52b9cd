/*
 * Keeps the city's air, water, garbage and radiation levels in pairs of emission and pollution
 * grids, along with lists of disposal facilities and running monthly totals. A saved city goes
 * through Read before _OnInit, which then either fits the loaded grids to the city or builds empty
 * ones. After that DoMessage drives the work: days run the scan, months the monthly pass, and
 * occupant messages update the sources. Queries and setters take city cells and convert them to
 * grid cells, and the setters raise a dirty flag for their kind. Kinds are indexed 0 air, 1 water,
 * 2 garbage and 3 radiation throughout.
 */
#include "simulation/pollution/cVYRPollutionSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/pollution/VYRPollutionValues.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kPollutionEvents[] = {kVYRZurNewMonth, kVYRZurNewDay};
constexpr Uint32 kPollutionMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                         kVYRMessagePostCityInit, kVYRMessageTypeIngredChangesMade,
                                         kVYRMessagePreViewLevelChange, kVYRMessagePreSave};
constexpr Uint32 kPollutionCaptionGroup = 0x6a3ff01c;
constexpr Uint32 kPollutionDepartmentCaption = 0xca4938f8;
// Pairs of line item and caption key, walked by _MakeDepartment to create whichever lines the
// department lacks.
constexpr Uint32 kPollutionLineCaptions[][2] = {
    {cVYRPollutionSimulator::kFacilityLine, 0xca57fe96},
    {cVYRPollutionSimulator::kGarbageCostLine, 0x4a57fff0},
    {cVYRPollutionSimulator::kSpareLine, 0x0a580005}};
constexpr Uint32 kPollutionCombinedSeries = 0xea110138;
constexpr Uint32 kPollutionSeriesLength = 2;
// The record keeps the dirty flags of radiation, air, water and garbage in that order.
constexpr Uint32 kPollutionDirtyOrder[] = {3, 0, 1, 2};
// The list of facilities is a count and one 32-bit reference each.
constexpr Uint32 kPollutionReferenceBytes = 4;

// The count goes first because the reader needs it to know how many references follow.
void PollutionWriteList(cIKWWriteStream& stream, const cVYROccupantRefList& list)
{
    stream.WriteUint32(static_cast<Uint32>(list.size()));
    for (const auto& occupant : list)
        VYRWriteObjectRef(stream, occupant.get());
}

// A saved list without the references that no longer resolve.
bool PollutionReadList(cIKWReadStream& stream, cVYROccupantRefList& list)
{
    if (!VYRReadOccupantList(stream, list, "cVYRPollutionSimulator::Read"))
        return false;
    // Dropping the null references here keeps them out of the facility counts and out of the lists
    // handed to callers.
    list.remove_if([](const cKWRefPtr<cIVYROccupant>& occupant) { return !occupant; });
    return true;
}

// Sums kept wide are saved in the record's 32 bits.
Sint32 PollutionSaved(Sint64 value)
{
    // Clamping keeps the sign and size plausible: a sum of 3,000,000,000 is saved as 2,147,483,647
    // instead of wrapping to a negative number.
    return VYRPollutionClamp<Sint32>(value);
}

} // namespace

cVYRPollutionSimulator::cVYRPollutionSimulator() = default;

cVYRPollutionSimulator::~cVYRPollutionSimulator()
{
    // Does nothing after a regular shutdown, which has already emptied the slots; it matters when
    // the object goes away without one.
    _ReleaseEffects();
}

cIKWUnknown* cVYRPollutionSimulator::Create()
{
    // The cast picks the base through which the object is seen as a cIKWUnknown.
    return static_cast<cIVYRPollutionSimulator*>(new cVYRPollutionSimulator());
}

bool cVYRPollutionSimulator::QueryInterface(Uint32 iid, void** out)
{
    // Requests for the wealth requester are answered by a member object, and everything else goes
    // to the frame.
    if (iid != kVYRWealthRequesterIID)
        return cVYRSimulatorFrame::QueryInterface(iid, out);
    *out = static_cast<cIVYRWealthRequester*>(&mConditionSource);
    // The pointer handed out leads into this object, so the reference is counted on the simulator,
    // which must outlive it.
    AddRef();
    return true;
}

// ---- Lifecycle

void cVYRPollutionSimulator::_OnInit()
{
    _PrepareStatics();
    // Comes before the grids and the department, since _FitLoadedState measures the grids against
    // mpCity and _MakeDepartment needs the budget simulator.
    _TakeSubsystems();
    // Set by a successful Read. Clearing the grids and the scan state in that case would throw
    // away what the record brought.
    if (!mbLoaded)
    {
        _MakeGrids();
        _ResetScanState();
        if (auto* props =
                VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
            props->AddWealthRequester(&mConditionSource);
    }
    else
        _FitLoadedState();
    _LoadTuning();
    mRegistrations.AddZurEvents(kPollutionEvents, "cVYRPollutionSimulator", kVYRZurModeEstablished);
    mRegistrations.AddMessages(kPollutionMessages);
    _SizeBlocks();
    _MakeDepartment();
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->SetHistoryLength(kPollutionCombinedSeries, kPollutionSeriesLength);
}

void cVYRPollutionSimulator::_TakeSubsystems()
{
    // A city that is already set is kept.
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpEffectsManager, kVYRSubsystemEffectsManager);
    VYRTakeSubsystem(mpOrdinanceSimulator, kVYRSubsystemOrdinanceSimulator);
    VYRTakeSubsystem(mpZoneManager, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpTrafficSimulator, kVYRSubsystemTrafficSimulator);
    VYRTakeSubsystem(mpResidentialSimulator, kVYRSubsystemResidentialSimulator);
    VYRTakeSubsystem(mpNeighborsSimulator, kVYRSubsystemNeighborsSimulator);
    VYRTakeSubsystem(mpPowerSimulator, kVYRSubsystemPowerSimulator);
    VYRTakeSubsystem(mpBudgetSimulator, kVYRSubsystemBudgetSimulator);
    mpLandfillDeveloper =
        VYRGetCachedCitySubsystemAs<cIVYRLandfillDeveloper>(kVYRSubsystemLandfillDeveloper);
}

void cVYRPollutionSimulator::_MakeGrids()
{
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        // Filled only when the call reports true. _FitLoadedState runs this over loaded grids it
        // wants to keep, so their contents depend on a true result meaning a newly made grid.
        // Emission cells span two city cells a side.
        if (VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpEmissionGrids[kind], 2, kEmissionGridIDs[kind]))
            mpEmissionGrids[kind]->Fill(0);
        // Garbage lies in every city cell.
        if (VYREnsureZurGrid<cVYRZurGrid<Sint16>>(mpPollutionGrids[kind], kind == 2 ? 1 : 2,
                                                  kPollutionGridIDs[kind]))
            mpPollutionGrids[kind]->Fill(0);
    }
}

// Puts the scan back to the start of a cycle. _MakeGrids must have run, because the emission grid
// of kind 0 is dereferenced without a check to size the walk.
void cVYRPollutionSimulator::_ResetScanState()
{
    mAirAverage = mWaterAverage = 0;
    mGarbageAverage = 0;
    mCycleAirSum = mCycleWaterSum = mCycleWaterUntreated = mCycleWaterTreated = 0;
    mLastCycleWaterUntreated = mLastCycleWaterTreated = 0;
    mCycleRadiationSum = 0;
    mCycleZonedCells = 0;
    mUncollectedGarbage = 0;
    mIncineratorCapacity = mWasteToEnergyCapacity = 0;
    mOverflowThisMonth = 0;
    mExportAllowance = 0;
    mLandfillContent = mLandfillCapacity = 0;
    mFilledLandfillCells = 0;
    mOverflowLastMonth = 0;
    mLastMonth = {};
    mRecyclingEffect = 0.0f;
    // Taken from the list instead of being zeroed, as the list itself is not cleared here.
    mRecyclingCenterCount = static_cast<Uint32>(mRecyclingCenters.size());
    const cIVYRZurGridSint16& grid = *mpEmissionGrids[0];
    const Uint32 cells =
        static_cast<Uint32>(grid.GetWidth()) * static_cast<Uint32>(grid.GetHeight());
    // Sized so that half a month of days goes through the grid. If kMonthDays is 30, a 64 by 64
    // grid gives 4096 / 15 = 273 cells a day; the division drops the remainder, so 15 days reach
    // 4095 cells.
    mCellsPerDay = cells / (kMonthDays / 2);
    mCellIterator = cVYRRandomCellIterator();
    mCellIterator.mode = cVYRRandomCellIterator::kModeList;
    // The rectangle includes its far corner, hence the minus one. An empty grid would give a
    // corner of -1, so it sets no rectangle.
    if (cells > 0)
        mCellIterator.SetRect(0, 0, grid.GetWidth() - 1, grid.GetHeight() - 1);
    mCellIterator.Reset(true);
    Sint32 x = 0;
    Sint32 z = 0;
    mCellIterator.Next(x, z);
    // The iterator walks grid cells two city cells wide, while the scan position is kept in city
    // cells: grid cell (5, 7) becomes (10, 14).
    mScanCellX = static_cast<Uint32>(x) * 2;
    mScanCellZ = static_cast<Uint32>(z) * 2;
    std::fill(std::begin(mbDirty), std::end(mbDirty), false);
}

// Checks a loaded state against the city. Grids that match are kept with their contents, and the
// others are released and made anew.
void cVYRPollutionSimulator::_FitLoadedState()
{
    const Sint32 width = mpCity ? mpCity->GetCellCountX() : 0;
    const Sint32 height = mpCity ? mpCity->GetCellCountZ() : 0;
    bool refitted = false;
    // A grid the record did not bring, or one of another city or resolution, starts empty.
    const auto fit = [&](cKWRefPtr<cIVYRZurGridSint16>& grid, Sint32 cellSize)
    {
        // A city 256 cells wide needs 128 grid cells at cell size 2 and 256 at cell size 1.
        // Without a city both dimensions count as 0.
        const Sint32 shift = cellSize == 2 ? 1 : 0;
        if (grid && grid->GetCellSize() == cellSize && grid->GetWidth() == width >> shift &&
            grid->GetHeight() == height >> shift)
            return;
        // Released so that _MakeGrids finds the slot empty and fills it with a grid of the right
        // size.
        VYRReleaseZurGrid(grid);
        refitted = true;
    };
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        fit(mpEmissionGrids[kind], 2);
        fit(mpPollutionGrids[kind], kind == 2 ? 1 : 2);
    }
    _MakeGrids();
    // One replaced grid is enough to restart the scan, because the saved sums, averages and
    // iterator describe the old set of grids. This has to follow _MakeGrids, which supplies the
    // grid the reset measures.
    if (refitted)
        _ResetScanState();
}

// Finds the department in three steps: the one Read restored, then one the budget simulator
// already has, and last a new one. Without a budget simulator nothing is made.
void cVYRPollutionSimulator::_MakeDepartment()
{
    if (!mpBudgetSimulator)
        return;
    if (!mpDepartment)
        mpDepartment = mpBudgetSimulator->GetDepartmentBudget(kDepartmentID);
    if (!mpDepartment)
    {
        mpDepartment =
            mpBudgetSimulator->GetOrCreateDepartmentBudget(kDepartmentID, kDepartmentGroup);
        if (!mpDepartment)
            return;
        // Name and funding limit are set only on a department created here; one that was found
        // keeps its own.
        mpDepartment->SetNameKey(kPollutionCaptionGroup, kPollutionDepartmentCaption);
        mpDepartment->SetMaximumFundingFraction(&mFundingLimit);
    }
    // Existing lines are left alone, so a repeated call or a loaded department does not end up
    // with duplicates. The second argument of CreateLineItem is true for the facility line only.
    for (const auto& [id, caption] : kPollutionLineCaptions)
        if (!mpDepartment->GetLineItem(id))
            if (cVYRLineItem* line = mpDepartment->CreateLineItem(id, id == kFacilityLine))
                line->SetNameKey(kPollutionCaptionGroup, caption);
}

// Lets go of whatever _OnInit and Read collected.
void cVYRPollutionSimulator::_OnShutdown()
{
    mpLandfillDeveloper = nullptr;
    mpOrdinanceSimulator.Reset();
    mpZoneManager.Reset();
    mpTrafficSimulator.Reset();
    mpResidentialSimulator.Reset();
    mpNeighborsSimulator.Reset();
    mpPowerSimulator.Reset();
    mpDepartment.Reset();
    mpBudgetSimulator.Reset();
    for (cVYROccupantRefList* list :
         {&mWaterTreatmentPlants, &mIncinerators, &mWasteToEnergyPlants, &mRecyclingCenters})
        list->clear();
    // Cleared along with the list it counts.
    mRecyclingCenterCount = 0;
    // Running effects are stopped while the effects manager is still held; its reference goes on
    // the next line.
    _ReleaseEffects();
    mpEffectsManager.Reset();
    mpCity.Reset();
    for (Uint32 kind = 0; kind < kVYRPollutionKindCount; ++kind)
    {
        VYRReleaseZurGrid(mpEmissionGrids[kind]);
        VYRReleaseZurGrid(mpPollutionGrids[kind]);
    }
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper))
        props->RemoveWealthRequester(&mConditionSource);
}

void cVYRPollutionSimulator::_ReleaseEffects()
{
    for (auto& slots : mEffects)
    {
        // Only running effects are stopped, but all slots are cleared, which makes a second call
        // harmless.
        for (auto& effect : slots)
            if (effect && effect->IsRunning())
                effect->Stop(1);
        slots.clear();
    }
}

// ---- Messages

bool cVYRPollutionSimulator::DoMessage(cIKWMessage* message)
{
    // The message is dereferenced unchecked, so callers must pass one. Types without a case are
    // ignored and still return true.
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
            _RunDailyScan();
            break;
        case kVYRMessageZurNewMonth:
            _RunMonthlyPass();
            break;
        case kVYRMessageZurBegin:
            _RecomputeCapacityMultiplier();
            break;
        case kVYRMessagePostCityInit:
        // The worst blocks of a city opened again are those of its grids as they were saved:
        // the city being saved takes them from the same grids, so that it shows what it will
        // show again.
        case kVYRMessagePreSave:
            RebuildEffects();
            break;
        case kVYRMessagePreViewLevelChange:
            _OnViewLevelChange(*message);
            break;
        case kVYRMessageInsertOccupant:
        // Insertion and removal share one handler, which tells them apart by the flag.
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(*message, message->GetType() == kVYRMessageInsertOccupant);
            break;
        case kVYRMessageTypeIngredChangesMade:
            _LoadTuning();
            break;
        default:
            break;
    }
    return true;
}

void cVYRPollutionSimulator::_OnOccupantMessage(cIKWMessage& message, bool inserted)
{
    // The occupant travels in field 2 of the message. A field that does not yield an occupant
    // interface is ignored.
    cKWRefPtr<cIVYROccupant> occupant;
    if (message.GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) && occupant)
        _UpdateSource(occupant, inserted);
}

void cVYRPollutionSimulator::_OnViewLevelChange(const cIKWMessage& message)
{
    // Field 2 holds a pointer to the new level, not the level itself.
    const auto* level = static_cast<const Uint32*>(message.GetDataPointer(2));
    if (!level)
        return;
    // Effects are shown at level 1 alone, and only a change of that answer rebuilds them: going
    // from 1 to 2 does, going from 2 to 3 does not.
    const bool show = *level == 1;
    if (show == mbShowEffects)
        return;
    mbShowEffects = show;
    RebuildEffects();
}

// ---- Record

bool cVYRPollutionSimulator::Write(cIKWWriteStream& stream)
{
    // The order and widths below are the format. _ReadBody repeats them step by step, so a field
    // added here needs the same place there and a version test for older records.
    stream.WriteUint16(kVersion);
    for (const auto& grid : mpEmissionGrids)
        VYRWriteObjectRef(stream, grid.get());
    for (const auto& grid : mpPollutionGrids)
        VYRWriteObjectRef(stream, grid.get());
    stream.WriteUint32(mScanCellX);
    stream.WriteUint32(mScanCellZ);
    for (const cVYROccupantRefList* list :
         {&mWaterTreatmentPlants, &mIncinerators, &mWasteToEnergyPlants, &mRecyclingCenters})
        PollutionWriteList(stream, *list);
    for (Uint32 value : {mRecyclingCenterCount, mAirAverage, mWaterAverage})
        stream.WriteUint32(value);
    // These four sums are 64 bits wide in memory and 32 bits in the record.
    for (Sint64 value : {mCycleAirSum, mCycleWaterSum, mCycleWaterUntreated, mCycleWaterTreated})
        stream.WriteSint32(PollutionSaved(value));
    stream.WriteSint32(mLastCycleWaterUntreated);
    stream.WriteSint32(mLastCycleWaterTreated);
    stream.WriteUint32(mCycleZonedCells);
    stream.WriteUint16(mGarbageAverage);
    stream.WriteUint32(mIncineratorCapacity);
    stream.WriteUint32(mWasteToEnergyCapacity);
    stream.WriteFloat32(mRecyclingEffect);
    stream.WriteUint8(mHasUncollectedGarbage);
    stream.WriteUint32(mUncollectedGarbage);
    stream.WriteSint64(mReserved64);
    stream.WriteSint64(mLastMonthCost);
    stream.WriteUint32(mOverflowLastMonth);
    // Last month comes before this month. The recycled amount is a Float64 between two groups of
    // whole numbers, so each block needs two loops.
    for (const sGarbageTotals* totals : {&mLastMonth, &mThisMonth})
    {
        for (Sint64 value : {totals->produced, totals->imported, totals->exported})
            stream.WriteSint64(value);
        stream.WriteFloat64(totals->recycled);
        for (Sint64 value : {totals->incinerated, totals->toEnergy, totals->landfilled})
            stream.WriteSint64(value);
    }
    stream.WriteUint32(mOverflowThisMonth);
    stream.WriteSint32(mExportAllowance);
    stream.WriteUint32(mFilledLandfillCells);
    stream.WriteUint32(mCellsPerDay);
    VYRWriteRandomCellIterator(stream, mCellIterator);
    for (Uint32 kind : kPollutionDirtyOrder)
        stream.WriteUint8(mbDirty[kind] ? 1 : 0);
    stream.WriteFloat32(mCapacityMultiplier);
    stream.WriteSint32(mLandfillContent);
    stream.WriteSint32(mLandfillCapacity);
    VYRWriteObjectRef(stream, static_cast<cIKWSerializableObject*>(mpDepartment.get()));
    // Single writes are not checked; a failure of any of them is expected to show in the stream's
    // state here.
    return !stream.IsFailed();
}

bool cVYRPollutionSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // A record newer than this code is refused, since its layout cannot be known. Older ones are
    // read with the version tests in _ReadBody.
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    if (!_ReadBody(stream, version) || stream.IsFailed())
        return false;
    // Set only after a complete read, so that _OnInit starts afresh after a failed one even though
    // some members may have been overwritten.
    mbLoaded = true;
    return true;
}

// Reads the fields in the order Write puts them, with branches for older layouts. A false return
// can leave the members partly filled.
bool cVYRPollutionSimulator::_ReadBody(cIKWReadStream& stream, Uint16 version)
{
    for (auto& grid : mpEmissionGrids)
        if (!VYRReadZurGridRef(stream, grid))
            return false;
    for (auto& grid : mpPollutionGrids)
        if (!VYRReadZurGridRef(stream, grid))
            return false;
    stream.ReadUint32(&mScanCellX);
    stream.ReadUint32(&mScanCellZ);
    for (cVYROccupantRefList* list :
         {&mWaterTreatmentPlants, &mIncinerators, &mWasteToEnergyPlants, &mRecyclingCenters})
        if (!PollutionReadList(stream, *list))
            return false;
    for (Uint32* value : {&mRecyclingCenterCount, &mAirAverage, &mWaterAverage})
        stream.ReadUint32(value);
    for (Sint64* value :
         {&mCycleAirSum, &mCycleWaterSum, &mCycleWaterUntreated, &mCycleWaterTreated})
    {
        // Read into a signed 32-bit value first, so that widening keeps the sign of a negative
        // sum.
        Sint32 saved = 0;
        stream.ReadSint32(&saved);
        *value = saved;
    }
    stream.ReadSint32(&mLastCycleWaterUntreated);
    stream.ReadSint32(&mLastCycleWaterTreated);
    stream.ReadUint32(&mCycleZonedCells);
    // Records up to version 2 hold a string here. It is read and dropped to bring the stream to
    // the next field.
    if (version <= 2)
    {
        cPXString discarded;
        if (!stream.ReadString(discarded))
            return false;
    }
    stream.ReadUint16(&mGarbageAverage);
    stream.ReadUint32(&mIncineratorCapacity);
    stream.ReadUint32(&mWasteToEnergyCapacity);
    stream.ReadFloat32(&mRecyclingEffect);
    stream.ReadUint8(&mHasUncollectedGarbage);
    stream.ReadUint32(&mUncollectedGarbage);
    stream.ReadSint64(&mReserved64);
    stream.ReadSint64(&mLastMonthCost);
    // Records before version 4 lack this number, so the member keeps the value it had.
    if (version >= 4)
        stream.ReadUint32(&mOverflowLastMonth);
    for (sGarbageTotals* totals : {&mLastMonth, &mThisMonth})
    {
        for (Sint64* value : {&totals->produced, &totals->imported, &totals->exported})
            stream.ReadSint64(value);
        stream.ReadFloat64(&totals->recycled);
        for (Sint64* value : {&totals->incinerated, &totals->toEnergy, &totals->landfilled})
            stream.ReadSint64(value);
    }
    stream.ReadUint32(&mOverflowThisMonth);
    stream.ReadSint32(&mExportAllowance);
    stream.ReadUint32(&mFilledLandfillCells);
    stream.ReadUint32(&mCellsPerDay);
    // Earlier reads are not checked one by one, so the stream is tested before the iterator is
    // rebuilt from it.
    if (stream.IsFailed() || !VYRReadRandomCellIterator(stream, mCellIterator))
        return false;
    for (Uint32 kind : kPollutionDirtyOrder)
    {
        Uint8 dirty = 0;
        stream.ReadUint8(&dirty);
        mbDirty[kind] = dirty != 0;
    }
    // Another field found only in records up to version 2, skipped to keep the position right.
    if (version <= 2)
    {
        Uint32 discarded = 0;
        stream.ReadUint32(&discarded);
    }
    stream.ReadFloat32(&mCapacityMultiplier);
    stream.ReadSint32(&mLandfillContent);
    stream.ReadSint32(&mLandfillCapacity);
    mpDepartment.Reset();
    void* raw = nullptr;
    // The reference comes back as an untyped pointer, so the interface asked for has to match the
    // type in the cast below. If no department comes of it, _MakeDepartment looks one up or
    // creates it.
    if (stream.IsFailed() || !VYRReadObjectRef(stream, kVYRDepartmentBudgetIID, &raw, false))
        return false;
    mpDepartment.Attach(static_cast<cVYRDepartmentBudget*>(raw));
    return true;
}

// ---- Cells

bool cVYRPollutionSimulator::_IsCityCell(Sint32 x, Sint32 z) const
{
    // Without a city no cell counts as inside.
    return mpCity && x >= 0 && z >= 0 && x < mpCity->GetCellCountX() && z < mpCity->GetCellCountZ();
}

bool cVYRPollutionSimulator::_CityCellOf(const Float32 (&position)[3], Sint32& x, Sint32& z) const
{
    // An infinite or NaN coordinate has no cell and is refused before the division.
    if (!mpCity || !std::isfinite(position[0]) || !std::isfinite(position[2]))
        return false;
    // Rounds down, not toward zero: with cells 16 wide, position -3 gives -0.1875 and so cell -1,
    // which is rejected, where truncation would give cell 0. The outputs are written even when the
    // result is false.
    x = VYRPollutionTruncate<Sint32>(std::floor(position[0] / mpCity->GetCellSizeX()));
    z = VYRPollutionTruncate<Sint32>(std::floor(position[2] / mpCity->GetCellSizeZ()));
    return _IsCityCell(x, z);
}

// Reads one city cell from either grid of a kind. An unknown kind, a missing grid and a cell
// outside the grid all give 0, so callers need no checks of their own.
Sint16 cVYRPollutionSimulator::_ValueAt(Uint32 kind, bool emission, Sint32 x, Sint32 z) const
{
    const cIVYRZurGridSint16* grid =
        kind < kVYRPollutionKindCount
            ? (emission ? mpEmissionGrids[kind] : mpPollutionGrids[kind]).get()
            : nullptr;
    if (!grid || x < 0 || z < 0)
        return 0;
    // The shift maps city cells to grid cells: on a grid with two city cells a side, x = 7 reads
    // column 3.
    const Sint32 shift = grid->GetCellSizeShift();
    const Sint32 gridX = x >> shift;
    const Sint32 gridZ = z >> shift;
    if (gridX >= grid->GetWidth() || gridZ >= grid->GetHeight())
        return 0;
    return grid->GetCellValue(gridX, gridZ);
}

void cVYRPollutionSimulator::_SetValueAt(const cKWRefPtr<cIVYRZurGridSint16>& grid, Sint32 x,
                                         Sint32 z, Sint16 value)
{
    // Writes outside the grid are dropped silently. On a grid two city cells a side, one write
    // covers four city cells: (6, 7) and (7, 6) both land in (3, 3).
    if (!grid || x < 0 || z < 0)
        return;
    const Sint32 shift = grid->GetCellSizeShift();
    const Sint32 gridX = x >> shift;
    const Sint32 gridZ = z >> shift;
    if (gridX < grid->GetWidth() && gridZ < grid->GetHeight())
        grid->SetCellValue(gridX, gridZ, value);
}

// True means only that the coordinates were finite. The cell is not checked against the grid's
// size, and truncation toward zero turns a result of -0.5 into cell 0.
bool cVYRPollutionSimulator::_GridCellOf(const cIVYRZurGridSint16& grid, Float32 x, Float32 z,
                                         Sint32& gridX, Sint32& gridZ)
{
    if (!std::isfinite(x) || !std::isfinite(z))
        return false;
    gridX = VYRPollutionTruncate<Sint32>(static_cast<Float64>(x) * grid.GetInverseCellWorldSizeX());
    gridZ = VYRPollutionTruncate<Sint32>(static_cast<Float64>(z) * grid.GetInverseCellWorldSizeZ());
    return true;
}

// ---- Queries

cIVYRZurGridSint16* cVYRPollutionSimulator::GetPollutionGrid(Uint32 kind)
{
    // Radiation levels are read from the emission grid, as IsRadioactive does.
    // GetStoredPollutionGrid returns the pollution grid for this kind as well.
    if (kind == 3)
        return mpEmissionGrids[3].get();
    return kind < kVYRPollutionKindCount ? mpPollutionGrids[kind].get() : nullptr;
}

cIVYRZurGridSint16* cVYRPollutionSimulator::GetEmissionGrid(Uint32 kind) const
{
    return kind < kVYRPollutionKindCount ? mpEmissionGrids[kind].get() : nullptr;
}

cIVYRZurGridSint16* cVYRPollutionSimulator::GetStoredPollutionGrid(Uint32 kind) const
{
    return kind < kVYRPollutionKindCount ? mpPollutionGrids[kind].get() : nullptr;
}

Sint16 cVYRPollutionSimulator::GetEmissionValue(Uint32 kind, Sint32 x, Sint32 z)
{
    // A negative emission reads as 0 here; the grid itself still shows it.
    return std::max<Sint16>(_ValueAt(kind, true, x, z), 0);
}

void cVYRPollutionSimulator::GetAirPollution(Sint32 x, Sint32 z, Sint32& out) const
{
    out = _ValueAt(0, false, x, z);
}

void cVYRPollutionSimulator::GetWaterPollution(Sint32 x, Sint32 z, Sint32& out) const
{
    out = _ValueAt(1, false, x, z);
}

void cVYRPollutionSimulator::GetGarbage(Sint32 x, Sint32 z, Sint32& out) const
{
    // The garbage cell also carries the landfill mark as a bit, which is masked off. Going through
    // an unsigned type keeps a set top bit from turning the amount negative.
    out = static_cast<Uint16>(_ValueAt(2, false, x, z)) & ~kLandfillMark;
}

bool cVYRPollutionSimulator::IsAirPolluted(Sint32 x, Sint32 z) const
{
    Sint32 value = 0;
    GetAirPollution(x, z, value);
    // Reaching the threshold is enough. A cell outside the grid reads 0.
    return static_cast<Uint32>(value) >= Tuning().airThreshold;
}

bool cVYRPollutionSimulator::IsWaterPolluted(Sint32 x, Sint32 z) const
{
    Sint32 value = 0;
    GetWaterPollution(x, z, value);
    return static_cast<Uint32>(value) >= Tuning().waterThreshold;
}

bool cVYRPollutionSimulator::IsGarbageOverThreshold(Sint32 x, Sint32 z) const
{
    Sint32 value = 0;
    GetGarbage(x, z, value);
    // The mark has been removed by GetGarbage, so a marked landfill cell is judged by its garbage
    // alone.
    return static_cast<Uint32>(value) >= Tuning().garbageThreshold;
}

bool cVYRPollutionSimulator::IsRadioactive(Sint32 x, Sint32 z) const
{
    return _ValueAt(3, true, x, z) != 0;
}

void cVYRPollutionSimulator::GetHighestAir(Uint16& x, Uint16& z, Uint32& value) const
{
    // Returns the peak as last stored; nothing is searched here. The peaks are not part of the
    // saved record.
    x = mHighestAir.x;
    z = mHighestAir.z;
    value = mHighestAir.value;
}

void cVYRPollutionSimulator::GetHighestWater(Uint16& x, Uint16& z, Uint32& value) const
{
    x = mHighestWater.x;
    z = mHighestWater.z;
    value = mHighestWater.value;
}

void cVYRPollutionSimulator::GetHighestGarbage(Uint16& x, Uint16& z, Uint32& value) const
{
    x = mHighestGarbage.x;
    z = mHighestGarbage.z;
    value = mHighestGarbage.value;
}

Sint32 cVYRPollutionSimulator::GetLandfillContent()
{
    // Corrects the member itself, which is why the method is not const. AddToLandfill never leaves
    // a negative content, but Read takes the saved number as it is.
    mLandfillContent = std::max(mLandfillContent, 0);
    return mLandfillContent;
}

void cVYRPollutionSimulator::SetRadiationEmission(Sint32 x, Sint32 z, Uint8 value)
{
    // The byte widens to 0 through 255 in the signed grid. The dirty flag below is raised even if
    // the cell lay outside.
    _SetValueAt(mpEmissionGrids[3], x, z, value);
    mbDirty[3] = true;
}

void cVYRPollutionSimulator::SetAirPollution(Sint32 x, Sint32 z, Sint16 value)
{
    _SetValueAt(mpPollutionGrids[0], x, z, value);
    mbDirty[0] = true;
}

void cVYRPollutionSimulator::SetWaterPollution(Sint32 x, Sint32 z, Sint16 value)
{
    _SetValueAt(mpPollutionGrids[1], x, z, value);
    mbDirty[1] = true;
}

void cVYRPollutionSimulator::SetGarbage(Sint32 x, Sint32 z, Uint16 value)
{
    // The old value is fetched for its landfill mark alone. The amount is replaced, and a mark bit
    // in the new value is ignored, so only MarkLandfillCell can change the mark.
    const Uint16 old = static_cast<Uint16>(_ValueAt(2, false, x, z));
    _SetValueAt(mpPollutionGrids[2], x, z,
                static_cast<Sint16>((old & kLandfillMark) | (value & ~kLandfillMark)));
    mbDirty[2] = true;
}

void cVYRPollutionSimulator::AddToLandfill(Sint32 delta)
{
    // Summed in 64 bits so that the clamp sees the true result: 100 plus -250 ends at 0, and a sum
    // beyond the Sint32 range stays at its maximum.
    const Sint64 sum = static_cast<Sint64>(mLandfillContent) + delta;
    mLandfillContent =
        static_cast<Sint32>(std::clamp<Sint64>(sum, 0, std::numeric_limits<Sint32>::max()));
}

void cVYRPollutionSimulator::AddToLandfilled(Sint32 delta)
{
    // Counts toward this month's total only; the standing content is changed by AddToLandfill.
    mThisMonth.landfilled = VYRBudgetAdd(mThisMonth.landfilled, delta);
}

Sint64 cVYRPollutionSimulator::GetLastMonthRecycled() const
{
    // Recycled amounts are kept as fractions and cut toward zero here: 12.9 reports 12, and NaN
    // reports 0.
    return VYRPollutionTruncate<Sint64>(mLastMonth.recycled);
}

Uint32 cVYRPollutionSimulator::GetIncineratorCount() const
{
    return static_cast<Uint32>(mIncinerators.size());
}

Uint32 cVYRPollutionSimulator::GetWasteToEnergyCount() const
{
    return static_cast<Uint32>(mWasteToEnergyPlants.size());
}

Uint32 cVYRPollutionSimulator::GetRecyclingCenterCount() const
{
    // Counts the live list, not mRecyclingCenterCount, which is saved as a field of its own.
    return static_cast<Uint32>(mRecyclingCenters.size());
}

Uint32 cVYRPollutionSimulator::GetWaterTreatmentCount() const
{
    return static_cast<Uint32>(mWaterTreatmentPlants.size());
}

void cVYRPollutionSimulator::GetDisposalFacilities(cVYROccupantRefList& out) const
{
    // Appends without clearing, so whatever the caller's list held stays in front. Water treatment
    // plants are not included.
    for (const cVYROccupantRefList* list :
         {&mIncinerators, &mWasteToEnergyPlants, &mRecyclingCenters})
        out.insert(out.end(), list->begin(), list->end());
}

Sint32 cVYRPollutionSimulator::GetFacilityValue(cIVYROccupant* occupant) const
{
    // Stays 0 unless the property supplies a value.
    Sint32 value = 0;
    GetPropertySint32(VYRPollutionProperties(occupant), kFacilityValueProperty, value);
    return value;
}

bool cVYRPollutionSimulator::IsLandfillCellFilled(Sint32 x, Sint32 z) const
{
    return (static_cast<Uint16>(_ValueAt(2, false, x, z)) & kLandfillMark) != 0;
}

void cVYRPollutionSimulator::MarkLandfillCell(Sint32 x, Sint32 z, bool mark)
{
    // Marking requires zone type 14, but clearing is allowed in any city cell, so a mark can still
    // be removed after the zone has changed.
    if (!_IsCityCell(x, z) || (mark && (!mpZoneManager || mpZoneManager->GetZoneType(x, z) != 14)))
        return;
    const Uint16 old = static_cast<Uint16>(_ValueAt(2, false, x, z));
    // A cell already in the wanted state ends here, which keeps the count from moving twice for
    // one cell and lets the XOR below act as a plain set or clear.
    if (((old & kLandfillMark) != 0) == mark)
        return;
    _SetValueAt(mpPollutionGrids[2], x, z, static_cast<Sint16>(old ^ kLandfillMark));
    // The count is unsigned, so it is held at 0 instead of wrapping if the saved number was lower
    // than the marks in the grid.
    if (mark)
        ++mFilledLandfillCells;
    else if (mFilledLandfillCells > 0)
        --mFilledLandfillCells;
    mbDirty[2] = true;
}

bool cVYRPollutionSimulator::IsDirty(Uint32 kind) const
{
    // An unknown kind is reported as not dirty, and the range test also guards the array access.
    return kind < kVYRPollutionKindCount && mbDirty[kind];
}

void cVYRPollutionSimulator::GetScanCell(Uint32& x, Uint32& z) const
{
    // In city cells, so a position set by the reset is even on both axes.
    x = mScanCellX;
    z = mScanCellZ;
}
