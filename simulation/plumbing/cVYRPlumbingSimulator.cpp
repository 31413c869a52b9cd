/*
 * Holds the state of the city's water supply: one flag byte per cell for pipes, source lots and
 * consumer buildings, two grids of cell values, and the lists of sources and pipes. _OnInit takes
 * subsystems, tuning, registrations and department in that order, then either starts with empty
 * grids or checks a loaded record and rebuilds what does not fit. DoMessage drives the rest: days
 * and idle time advance the cycle through RunCycleStep, while bursts, new months and water deals
 * ask for a restart. Write and Read share one fixed order of values. The queries at the end answer
 * from the flags, the water grid and the source list without changing them.
 */
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "resdb/KWExemplarKinds.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRKeptInRange.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/plumbing/VYRPlumbingValues.h"

#include <algorithm>
#include <limits>
#include <set>

namespace
{

constexpr Uint32 kPlumbingEvents[] = {kVYRZurNewMonth, kVYRZurNewDay, kVYRZurIdle};
constexpr Uint32 kPlumbingMessages[] = {kVYRMessageInsertOccupant,
                                        kVYRMessageRemoveOccupant,
                                        kVYRMessageTypeIngredChangesMade,
                                        kVYRMessagePipeBurst,
                                        kVYRMessageNeighborDealChanged,
                                        kVYRMessageConnectionsReady,
                                        kVYRMessagePreSave};
const cKWPersistResourceKey kPlumbingTuningKey(kKWExemplarType, 0xe7e2c2db, 0xc911e35b);
constexpr Uint32 kPlumbingServiceRingsProperty = 0x68f5436a;
constexpr Uint32 kPlumbingRadius0Property = 0x68f5436b;
constexpr Uint32 kPlumbingRadius1Property = 0x68f5436c;
constexpr Uint32 kPlumbingFarWaterProperty = 0x68f5436d;
constexpr Uint32 kPlumbingPollutionLimitProperty = 0xaa161f81;
constexpr Uint32 kPlumbingBurstFactorProperty = 0x8a235c56;
constexpr Uint32 kPlumbingFundingLimitProperty = 0xea4025a9;
constexpr Uint32 kPlumbingPipeUpkeepProperty = 0x8a84778f;
// The most a pipe's upkeep may be a month.
constexpr Float32 kPlumbingLargestUpkeep = 1.0e9f;
constexpr Uint32 kPlumbingOutputByFundingProperty = 0x6a410bf2;
constexpr Uint32 kPlumbingAgingByFundingProperty = 0x0911e2e8;
constexpr Uint32 kPlumbingAgingByUsageProperty = 0x0911e2e9;
constexpr Uint32 kPlumbingDistressProperty = 0xca7138c4;
constexpr Uint32 kPlumbingCaptionGroup = 0x6a3ff01c;
constexpr Uint32 kPlumbingDepartmentCaption = 0x2a4937d3;
constexpr Uint32 kPlumbingLineCaption = 0x8a75f61e;
constexpr Uint32 kPlumbingPipeLine = 2;
// A saved source: six cells, the capacity and the output, and a reference of four bytes at the
// least.
constexpr Uint32 kPlumbingSourceBytes = 36;
// Without a city to match, the largest side a record may claim.
constexpr Uint32 kPlumbingUnsizedMaxSide = 4096;
// No limit on the occupants a query lists.
constexpr Uint32 kPlumbingNoLimit = 0xffffffff;

// Gives its input back between 0 and 100: 40 stays 40.
const std::vector<cVYRPiecewiseLinearCurve::cPoint> kPlumbingIdentity = {{0.0f, 0.0f},
                                                                         {100.0f, 100.0f}};

// The property's points when the tuning has it; an empty curve is given the identity later.
void PlumbingTakeCurve(cVYRPiecewiseLinearCurve& curve, const cIKWPropertyHolder* tuning,
                       Uint32 property)
{
    // The old points are cleared first, so that a property which yields no points leaves an empty
    // curve for PlumbingEnsurePoints to find, not the former one. An absent property leaves the
    // curve alone.
    if (const cIKWProperty* points = tuning->GetProperty(property))
    {
        curve.SetPoints({});
        curve.SetFromProperty(points);
    }
}

void PlumbingEnsurePoints(cVYRPiecewiseLinearCurve& curve)
{
    if (curve.GetSegments().empty())
        curve.SetPoints(kPlumbingIdentity);
}

} // namespace

cVYRPlumbingSimulator::cVYRPlumbingSimulator()
{
    mOutputByFunding.SetPoints(kPlumbingIdentity);
    // Both ageing curves are flat at 1, so that neither funding nor usage alters the ageing until
    // the tuning says otherwise.
    mAgingByFunding.SetPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
    mAgingByUsage.SetPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
    // Rises by 0.00025 for each unit of funding and so passes from negative to positive at 80:
    // -0.02 + 80 * 0.00025 = 0.
    mDistressByFunding.SetPoints({{0.0f, -0.02f}, {120.0f, 0.01f}});
}

cVYRPlumbingSimulator::~cVYRPlumbingSimulator() = default;

cIKWUnknown* cVYRPlumbingSimulator::Create()
{
    return static_cast<cIVYRPlumbingSimulator*>(new cVYRPlumbingSimulator());
}

// A function static handed out by reference: every simulator object shares it, and a caller's
// change stays in force. The change walk has one of its own.
cVYRZurTimeSliceTuning& cVYRPlumbingSimulator::GetBuildingWalkTuning()
{
    static cVYRZurTimeSliceTuning tuning;
    return tuning;
}

cVYRZurTimeSliceTuning& cVYRPlumbingSimulator::GetChangeWalkTuning()
{
    static cVYRZurTimeSliceTuning tuning;
    return tuning;
}

// ---- Lifecycle

void cVYRPlumbingSimulator::_OnInit()
{
    // First, because the department needs the budget simulator and the check of a loaded record
    // needs the city.
    _TakeSubsystems();
    mRandom.Seed(cPXRandom::kSeedFromClock);
    // Has to come before _MakeDepartment, which passes on the funding limit read here.
    _ReadTuning();
    mRegistrations.AddZurEvents(kPlumbingEvents, "cVYRPlumbingSimulator", kVYRZurModeEstablished);
    mRegistrations.AddMessages(kPlumbingMessages);
    _MakeDepartment();
    // Read sets this flag and _OnShutdown clears it, so it is false here for a new city and true
    // for a loaded one.
    if (!mbGridsMade)
    {
        mbGridsMade = true;
        _MakeGrids();
        // _MakeGrids clears the flags only when their number changes; this also covers flags that
        // already had the right size.
        std::fill(mCellFlags.begin(), mCellFlags.end(), 0);
        VYRInitCellBounds(mCellCursor);
        // The bounds are inclusive: a city 64 cells wide is walked from 0 to 63.
        VYRAreaSetBounds(mCellCursor, 0, 0, mWidth - 1, mHeight - 1);
        mState = 0;
        mbRestartRequested = true;
    }
    else
    {
        // A loaded record brought its flags and grids; what does not fit the city or its pipes
        // is made again from them, so that no cell is watered that no pipe reaches.
        const bool fits = _LoadedRecordFits();
        // The fit is judged before this call, which takes over the city's size and replaces grids
        // of another size; afterwards the mismatch would no longer show.
        _MakeGrids();
        if (!fits)
            _RebuildFromNetworks();
        // Last, so that it counts from the final flags and grid. After a rebuild the water grid is
        // all 0 and no building counts as watered.
        _CountLoadedBuildings();
    }
}

// Every cell with the consumer flag counts as one building, and as a watered one when the water
// grid has the watered bit there. Also run before a save.
void cVYRPlumbingSimulator::_CountLoadedBuildings()
{
    // The building counts of the last cycle are not saved: they are counted again from the
    // loaded flags and coverage, as that cycle counted them, so that the city opens with them.
    mConsumerBuildings = mWateredBuildings = 0;
    for (Sint32 z = 0; z < mHeight; ++z)
        for (Sint32 x = 0; x < mWidth; ++x)
            if (mCellFlags[_Index(x, z)] & kFlagConsumer)
            {
                ++mConsumerBuildings;
                if (_GridValue(mpWaterGrid.get(), x, z) & kGridWatered)
                    ++mWateredBuildings;
            }
}

// Compares the record with the city's size, then the flags with the pipes and sources in both
// lists. Any mismatch makes _OnInit rebuild the flags.
bool cVYRPlumbingSimulator::_LoadedRecordFits() const
{
    // Without a city there is no size to compare, so only the mismatch noted while reading
    // decides.
    if (!mpCity || mbLoadedFlagsMisfit)
        return !mbLoadedFlagsMisfit;
    const Sint32 width = mpCity->GetCellCountX();
    const Sint32 height = mpCity->GetCellCountZ();
    // Must pass before the loops below, which index the flags by the city's cells.
    if (mWidth != width || mHeight != height ||
        mCellFlags.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    // A missing grid counts as a misfit just as one of the wrong size does.
    for (const cKWRefPtr<cIVYRZurGridUint8>* grid : {&mpWorkGrid, &mpWaterGrid})
        if (!*grid || (*grid)->GetWidth() != width || (*grid)->GetHeight() != height)
            return false;
    // A pipe flag stands where a pipe of the list lies; a burst pipe may have lost its flags.
    std::vector<bool> piped(mCellFlags.size(), false);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& pipe : mPipes)
    {
        cRect rect = {};
        pipe->AsOccupant()->GetCellRect(rect);
        if (!_ClipToCity(rect))
            continue;
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            for (Sint32 z = rect[1]; z <= rect[3]; ++z)
            {
                // Marked before the flag is tested, so that cells of a burst pipe which still have
                // their flags are not taken for stray ones below.
                piped[_Index(x, z)] = true;
                if (!(mCellFlags[_Index(x, z)] & kFlagPipe) && !(pipe->GetFlags() & kPipeBurst))
                    return false;
            }
    }
    // No clipping is needed here: _ReadSource has clipped the lots to the city and dropped those
    // outside it.
    std::vector<bool> sourced(mCellFlags.size(), false);
    for (const sSource& source : mSources)
        for (Sint32 x = source.x1; x <= source.x2; ++x)
            for (Sint32 z = source.z1; z <= source.z2; ++z)
                sourced[_Index(x, z)] = true;
    // The other direction: a pipe or source flag on a cell that no listed pipe or source covers
    // also makes the record unfit.
    for (size_t i = 0; i < mCellFlags.size(); ++i)
        if (((mCellFlags[i] & kFlagPipeBits) && !piped[i]) ||
            ((mCellFlags[i] & kFlagSourceLot) && !sourced[i]))
            return false;
    return true;
}

// Clears the flags and sets them again from the pipe list, the source list and the buildings the
// occupant manager finds. Needs _MakeGrids to have run, as that gives the flags their size.
void cVYRPlumbingSimulator::_RebuildFromNetworks()
{
    KWLogWarning("Warning: cVYRPlumbingSimulator::Init : the saved water grids do not fit the "
                 "city or its pipes; they are made again from its pipes, pumps and buildings\n");
    mbLoadedFlagsMisfit = false;
    std::fill(mCellFlags.begin(), mCellFlags.end(), 0);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& pipe : mPipes)
    {
        cRect rect = {};
        pipe->AsOccupant()->GetCellRect(rect);
        // A burst pipe cuts its network until it is mended.
        if (!_ClipToCity(rect) || (pipe->GetFlags() & kPipeBurst))
            continue;
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            for (Sint32 z = rect[1]; z <= rect[3]; ++z)
                mCellFlags[_Index(x, z)] |= _PipeBits(pipe);
    }
    for (const sSource& source : mSources)
        _MarkSourceLot(source, true);
    // The demand that came with the record must not carry over into the count made anew from the
    // buildings.
    mDemand = 0;
    if (mpOccupantManager && mWidth > 0 && mHeight > 0)
    {
        const Sint32 minimum[2] = {0, 0};
        const Sint32 maximum[2] = {mWidth - 1, mHeight - 1};
        cVYROccupantRefList buildings;
        mpOccupantManager->GetOccupantsInCellRectOfType(buildings, minimum, maximum,
                                                        kVYROccupantTypeBuilding,
                                                        kPlumbingNoLimit);
        // A building that is listed more than once is marked only the first time. The set holds
        // plain pointers, which the references in the list keep valid until it is released.
        std::set<cIVYROccupant*> seen;
        for (const cKWRefPtr<cIVYROccupant>& building : buildings)
            if (building && seen.insert(building.get()).second &&
                !VYRPowerHasProperty(building, kPreviewProperty))
                _MarkConsumer(building, true);
        mpOccupantManager->ReleaseOccupantList(buildings);
    }
    // Nothing is watered until the next cycle has flooded the pipes.
    for (cIVYRZurGridUint8* grid : {mpWorkGrid.get(), mpWaterGrid.get()})
        if (grid)
            grid->Fill(0);
    // The saved cursor and current source belong to the discarded flags, so the walk begins again
    // over the whole city with no source chosen.
    VYRInitCellBounds(mCellCursor);
    VYRAreaSetBounds(mCellCursor, 0, 0, mWidth - 1, mHeight - 1);
    mCurrentSource = -1;
    mState = 0;
    mbRestartRequested = true;
}

void cVYRPlumbingSimulator::_TakeSubsystems()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpPollutionSimulator, kVYRSubsystemPollutionSimulator);
    VYRTakeSubsystem(mpNeighborsSimulator, kVYRSubsystemNeighborsSimulator);
    VYRTakeSubsystem(mpBudgetSimulator, kVYRSubsystemBudgetSimulator);
}

void cVYRPlumbingSimulator::_ReadTuning()
{
    // Also run when the tuning changes in a running city. These three curves go back to their
    // defaults first, so a property that is gone does not leave its old curve behind; the counts
    // and mOutputByFunding keep their last values.
    mAgingByFunding.SetPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
    mAgingByUsage.SetPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
    mDistressByFunding.SetPoints({{0.0f, -0.02f}, {120.0f, 0.01f}});
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cIKWPropertyHolder* tuning = nullptr;
    if (resources &&
        resources->GetResource(kPlumbingTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
        tuning = exemplar->GetPropertySet();
    if (tuning)
    {
        VYRPlumbingReadCount(tuning, kPlumbingServiceRingsProperty, mServiceRings);
        VYRPlumbingReadCount(tuning, kPlumbingRadius0Property, mNearWaterRadius0);
        VYRPlumbingReadCount(tuning, kPlumbingRadius1Property, mNearWaterRadius1);
        VYRPlumbingReadCount(tuning, kPlumbingFarWaterProperty, mFarWaterPercent);
        VYRPlumbingReadCount(tuning, kPlumbingPollutionLimitProperty, mPollutionLimit);
        GetPropertyFloat32(tuning, kPlumbingBurstFactorProperty, mBurstFactor);
        GetPropertyAsFloat(tuning, kPlumbingFundingLimitProperty, mFundingLimit);
        // The pipes' upkeep is booked every month: a plug-in's number that is none is kept in
        // range.
        const Float32 upkeep = mPipeUpkeep;
        // The value held so far was copied first because this read overwrites it; VYRKeptInRange
        // gets it along with the limits 0 and 1.0e9.
        if (GetPropertyFloat32(tuning, kPlumbingPipeUpkeepProperty, mPipeUpkeep))
            mPipeUpkeep =
                VYRKeptInRange(mPipeUpkeep, 0.0f, kPlumbingLargestUpkeep, upkeep,
                               "cVYRPlumbingSimulator::_ReadTuning", kPlumbingPipeUpkeepProperty);
        PlumbingTakeCurve(mOutputByFunding, tuning, kPlumbingOutputByFundingProperty);
        PlumbingTakeCurve(mAgingByFunding, tuning, kPlumbingAgingByFundingProperty);
        PlumbingTakeCurve(mAgingByUsage, tuning, kPlumbingAgingByUsageProperty);
        PlumbingTakeCurve(mDistressByFunding, tuning, kPlumbingDistressProperty);
        PlumbingEnsurePoints(mAgingByFunding);
        PlumbingEnsurePoints(mAgingByUsage);
    }
    // Outside the block, so that this curve has points even when no tuning was found.
    PlumbingEnsurePoints(mOutputByFunding);
}

// Reuses the department that Read brought, or makes one through the budget simulator. With
// neither, mpDepartment stays null and _FundingFraction answers 1.
void cVYRPlumbingSimulator::_MakeDepartment()
{
    if (mpDepartment)
    {
        // A loaded city's department comes back into use.
        mpDepartment->SetActive(true);
        return;
    }
    if (!mpBudgetSimulator)
        return;
    mpDepartment =
        VYRMakeDepartment(*mpBudgetSimulator,
                          {kDepartmentID, kDepartmentGroup, kPlumbingCaptionGroup,
                           kPlumbingDepartmentCaption, kPlumbingPipeLine, kPlumbingLineCaption},
                          &mFundingLimit);
}

// Brings the size, flags, visited bits and grids into line with the city while keeping loaded
// contents that already fit. Without a city the present width and height stand.
void cVYRPlumbingSimulator::_MakeGrids()
{
    if (mpCity)
    {
        mWidth = mpCity->GetCellCountX();
        mHeight = mpCity->GetCellCountZ();
    }
    mSide = static_cast<Uint32>(std::max(mWidth, mHeight));
    const size_t cells = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
    // Flags of the right number are left alone; clearing them here would wipe those of a loaded
    // city.
    if (mCellFlags.size() != cells)
        mCellFlags.assign(cells, 0);
    // One bit per cell of a square on the longer side, rounded up to whole words: a side of 64
    // takes 4096 / 32 = 128 words, a side of 5 takes one word for its 25 bits.
    mVisited.assign((static_cast<size_t>(mSide) * mSide + 31) / 32, 0);
    for (auto* grid : {&mpWorkGrid, &mpWaterGrid})
        // A loaded grid of another size is made again.
        if (*grid && ((*grid)->GetWidth() != mWidth || (*grid)->GetHeight() != mHeight))
            VYRReleaseZurGrid(*grid);
    // The fill hangs on the result of the call: filling every time would wipe loaded grid values,
    // which _CountLoadedBuildings reads afterwards.
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpWorkGrid, 1, kWorkGridID))
        mpWorkGrid->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpWaterGrid, 1, kWaterGridID))
        mpWaterGrid->Fill(0);
}

void cVYRPlumbingSimulator::_OnShutdown()
{
    // The grids and flags go: a later Init makes them again.
    mbGridsMade = false;
    mpCity.Reset();
    mpOccupantManager.Reset();
    mpPollutionSimulator.Reset();
    mpNeighborsSimulator.Reset();
    mpDepartment.Reset();
    mpBudgetSimulator.Reset();
    VYRReleaseZurGrid(mpWorkGrid);
    VYRReleaseZurGrid(mpWaterGrid);
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<Uint8>().swap(mCellFlags);
    std::vector<Uint32>().swap(mVisited);
    mSources.clear();
    // An index into mSources, so it must not outlive the list just cleared.
    mCurrentSource = -1;
    mCellCursor = VYRCellArea();
    mPipes.clear();
    mPipeCount = mDistressedPipes = mBurstPipes = mPollutedSources = 0;
    mDiscoveryQueue.Clear();
    mServiceQueue.Clear();
}

// ---- Messages

bool cVYRPlumbingSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageConnectionsReady:
            mbConnectionsReady = true;
            break;
        case kVYRMessagePreSave:
            // The counts a city opens with are counted from its saved flags and coverage: the
            // city being saved shows the same, not the last cycle's, which missed the buildings
            // built since.
            _CountLoadedBuildings();
            break;
        case kVYRMessageZurNewDay:
            // The step's own result is returned here and for idle time, where the others end in
            // true. A day has a fixed budget; idle time brings its budget in data word 3.
            return RunCycleStep(kDayBudget);
        case kVYRMessageZurIdle:
            return RunCycleStep(static_cast<Sint32>(message->GetData(3)));
        case kVYRMessageZurNewMonth:
            _OnNewMonth();
            break;
        case kVYRMessageTypeIngredChangesMade:
            _ReadTuning();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            // One handler serves both messages; the flag tells an insertion from a removal.
            _OnOccupantMessage(*message, message->GetType() == kVYRMessageInsertOccupant);
            break;
        case kVYRMessagePipeBurst:
            _OnPipeBurst(message->GetData(1), message->GetData(2));
            break;
        case kVYRMessageNeighborDealChanged:
            if (VYRIsTradeDealChange(*message, kNeighborDealBuyWater, kNeighborDealSellWater))
            {
                // A changed trade ends the running cycle; the next step starts a new one.
                mState = kStateIdle;
                mbRestartRequested = true;
            }
            break;
        default:
            break;
    }
    return true;
}

// Sorts the occupant into building or pipe. Nothing is done before initialisation, for a message
// without an occupant, or for a preview.
void cVYRPlumbingSimulator::_OnOccupantMessage(cIKWMessage& message, bool inserted)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!IsInitialised() || !message.GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) ||
        !occupant || VYRPowerHasProperty(occupant, kPreviewProperty))
        return;
    const Uint32 type = occupant->GetOccupantType();
    if (type == kVYROccupantTypeBuilding)
    {
        _OnBuildingChanged(occupant, inserted);
        return;
    }
    // Asking for the pipe class is the type test: other network occupants do not answer it. A pipe
    // can be marked as a preview by its network flags as well as by the property tested above.
    cKWRefPtr<cIVYRNetworkOccupant> pipe;
    if (type == kVYROccupantTypeNetwork &&
        occupant->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid()) && pipe &&
        !pipe->HasAllFlags(kVYRNetworkFlagPreview))
        _OnPipeChanged(pipe, inserted);
}

// Takes the pipe bits off the burst cell, so that its flags no longer join the pipes on either
// side.
void cVYRPlumbingSimulator::_OnPipeBurst(Uint32 x, Uint32 z)
{
    const Sint32 cellX = static_cast<Sint32>(x);
    const Sint32 cellZ = static_cast<Sint32>(z);
    // A data word too large for a signed cell, such as 0xffffffff, turns into -1 and is refused
    // here. Only the pipe bits go; a source lot or consumer flag on the cell stays.
    if (_IsInCity(cellX, cellZ))
        mCellFlags[_Index(cellX, cellZ)] &= static_cast<Uint8>(~kFlagPipeBits);
    mbRestartRequested = true;
}

void cVYRPlumbingSimulator::_OnNewMonth()
{
    mbRestartRequested = true;
    mbMonthPending = true;
    // Pipe wear is worked out at once from the current funding, while the month itself is only
    // marked as pending.
    UpdatePipeWear(_FundingFraction());
}

// ---- Record

void cVYRPlumbingSimulator::_WriteSource(cIKWWriteStream& stream, const sSource* source) const
{
    // A null source is written as a default one, so that the record has the same layout whether or
    // not a source is current.
    const sSource none;
    const sSource& s = source ? *source : none;
    for (Sint32 value : {s.x, s.z, s.x1, s.z1, s.x2, s.z2})
        stream.WriteSint32(value);
    stream.WriteUint32(s.ratedCapacity);
    stream.WriteUint32(s.output);
    VYRWriteObjectRef(stream, s.occupant.get());
}

// The order of the values is the format: _ReadBody takes them in the same sequence, so a change
// here needs the same change there and a new version.
bool cVYRPlumbingSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpWorkGrid.get());
    VYRWriteObjectRef(stream, mpWaterGrid.get());
    stream.WriteUint32(static_cast<Uint32>(mWidth));
    stream.WriteUint32(static_cast<Uint32>(mHeight));
    const size_t cells = static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
    // Writes exactly width times height bytes, with 0 where a flag is lacking, because the reader
    // works out the length from the two sizes alone.
    for (size_t i = 0; i < cells; ++i)
        stream.WriteUint8(i < mCellFlags.size() ? mCellFlags[i] : 0);
    stream.WriteSint32(mCycleCount);
    stream.WriteUint32(mSourcePollution);
    stream.WriteSint64(mUsageCostSum);
    stream.WriteUint32(static_cast<Uint32>(mSources.size()));
    stream.WriteUint32(mPollutedSources);
    for (const sSource& source : mSources)
        _WriteSource(stream, &source);
    // Saved as a whole source and not as an index, since entries can be dropped on loading and the
    // indices would shift.
    _WriteSource(stream, mCurrentSource >= 0 ? &mSources[static_cast<size_t>(mCurrentSource)]
                                             : nullptr);
    stream.WriteSint8(static_cast<Sint8>(mCellCursor.state));
    stream.WriteSint32(mCellCursor.x);
    stream.WriteSint32(mCellCursor.z);
    stream.WriteUint32(static_cast<Uint32>(mCellCursor.step));
    for (Sint32 bound : {mCellCursor.xMin, mCellCursor.zMin, mCellCursor.xMax, mCellCursor.zMax})
        stream.WriteSint32(bound);
    stream.WriteSint64(mDemand);
    // Has to equal the size of mPipes: the reader takes this many references after the two counts
    // below. A null pipe still writes one reference to keep the number right.
    stream.WriteUint32(mPipeCount);
    stream.WriteUint32(mDistressedPipes);
    stream.WriteUint32(mBurstPipes);
    for (const auto& pipe : mPipes)
        VYRWriteObjectRef(stream, pipe ? pipe->AsOccupant() : nullptr);
    VYRWriteObjectRef(stream, static_cast<cIKWSerializableObject*>(mpDepartment.get()));
    for (Sint64 value : {mProduction, mConsumed, mImported, mExported})
        stream.WriteSint64(value);
    return true;
}

bool cVYRPlumbingSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    if (!_ReadBody(stream) || stream.IsFailed())
        return false;
    // The side and the visited bits are not saved; they follow from the size just read.
    mSide = static_cast<Uint32>(std::max(mWidth, mHeight));
    mVisited.resize((static_cast<size_t>(mSide) * mSide + 31) / 32, 0);
    // Tells _OnInit that a record was loaded, so that it checks the flags instead of clearing
    // them. The state is not saved, and the cycle starts from 0.
    mbGridsMade = true;
    mState = 0;
    return true;
}

bool cVYRPlumbingSimulator::_ReadBody(cIKWReadStream& stream)
{
    static constexpr const char* kCaller = "cVYRPlumbingSimulator::Read";
    // The flags come before the sources and the cursor because they set mWidth and mHeight, to
    // which both are clipped.
    if (!VYRReadZurGridRef(stream, mpWorkGrid) || !VYRReadZurGridRef(stream, mpWaterGrid) ||
        !_ReadCellFlags(stream))
        return false;
    stream.ReadSint32(&mCycleCount);
    stream.ReadUint32(&mSourcePollution);
    stream.ReadSint64(&mUsageCostSum);
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kPlumbingSourceBytes, kCaller))
        return false;
    stream.ReadUint32(&mPollutedSources);
    mSources.clear();
    for (Uint32 i = 0; i < count; ++i)
    {
        sSource source;
        if (!_ReadSource(stream, source))
            return false;
        // A reference that did not resolve, or a cell outside the city, names no source.
        if (source.occupant)
            mSources.push_back(std::move(source));
    }
    sSource current;
    if (!_ReadSource(stream, current))
        return false;
    // Found again by its occupant in the list as loaded. It stays -1 when none was current or its
    // source was dropped.
    mCurrentSource = -1;
    for (size_t i = 0; i < mSources.size() && current.occupant; ++i)
        if (mSources[i].occupant == current.occupant)
        {
            mCurrentSource = static_cast<Sint32>(i);
            break;
        }
    Sint8 state = 0;
    Uint32 step = 0;
    VYRCellArea cursor;
    stream.ReadSint8(&state);
    stream.ReadSint32(&cursor.x);
    stream.ReadSint32(&cursor.z);
    // The step and the four bounds are read only to keep the place in the stream; the bounds come
    // from the city below.
    stream.ReadUint32(&step);
    for (Sint32* bound : {&cursor.xMin, &cursor.zMin, &cursor.xMax, &cursor.zMax})
        stream.ReadSint32(bound);
    // The walks index the flags by the cursor: it keeps to the city whatever the record says.
    VYRInitCellBounds(mCellCursor);
    VYRAreaSetBounds(mCellCursor, 0, 0, mWidth - 1, mHeight - 1);
    VYRAreaSetCell(mCellCursor, cursor.x, cursor.z);
    // The saved state is taken only if it is one of the cursor's known states, and it does not
    // reopen a cursor that setting the cell has left finished.
    if (state >= VYRCellArea::kNotStarted && state <= VYRCellArea::kFinished &&
        mCellCursor.state != VYRCellArea::kFinished)
        mCellCursor.state = static_cast<Uint8>(state);
    stream.ReadSint64(&mDemand);
    if (!_ReadPipes(stream))
        return false;
    if (!VYRReadRef(stream, kVYRDepartmentBudgetIID, mpDepartment))
        return false;
    for (Sint64* value : {&mProduction, &mConsumed, &mImported, &mExported})
        stream.ReadSint64(value);
    return true;
}

// Reads the size and the flag bytes, and refuses sizes that cannot be real before any memory is
// taken for them.
bool cVYRPlumbingSimulator::_ReadCellFlags(cIKWReadStream& stream)
{
    Uint32 width = 0;
    Uint32 height = 0;
    stream.ReadUint32(&width);
    stream.ReadUint32(&height);
    if (stream.IsFailed())
        return false;
    if (width > kPlumbingUnsizedMaxSide || height > kPlumbingUnsizedMaxSide)
        return false;
    // In 64 bits; the limit above keeps it to 4096 * 4096 = 16777216 cells at most.
    const Uint64 cells = Uint64{width} * height;
    Uint64 left = 0;
    // Each cell takes one byte, so a record claiming more cells than there are bytes left cannot
    // be whole. When the number left is unknown, the test is passed over.
    if (VYRGetBytesLeft(stream, left) && cells > left)
        return false;
    // mpCity is taken in _OnInit and may still be null while a record is read.
    const cIVYRCity* city = mpCity ? mpCity.get() : VYRGetCity();
    mbLoadedFlagsMisfit =
        city && (width != static_cast<Uint32>(city->GetCellCountX()) ||
                 height != static_cast<Uint32>(city->GetCellCountZ()));
    if (mbLoadedFlagsMisfit)
    {
        // A record of another city's size: its flags are passed over, and the city's are made
        // again from its pipes once it starts.
        for (Uint64 i = 0; i < cells; ++i)
        {
            Uint8 skipped = 0;
            stream.ReadUint8(&skipped);
        }
        mWidth = city->GetCellCountX();
        mHeight = city->GetCellCountZ();
        mCellFlags.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0);
        // Every flag byte was read, so the stream stands at the value after the flags, just as
        // with a fitting record.
        return !stream.IsFailed();
    }
    mWidth = static_cast<Sint32>(width);
    mHeight = static_cast<Sint32>(height);
    mCellFlags.assign(static_cast<size_t>(cells), 0);
    for (Uint8& flags : mCellFlags)
    {
        stream.ReadUint8(&flags);
        // The top bit is not taken from the record and starts clear in every cell: 0xc1 becomes
        // 0x41.
        flags &= 0x7f;
    }
    return !stream.IsFailed();
}

// Returns false only for a failed read. A source outside the city comes back without its occupant,
// so that the caller drops it and goes on with the next.
bool cVYRPlumbingSimulator::_ReadSource(cIKWReadStream& stream, sSource& source) const
{
    for (Sint32* value : {&source.x, &source.z, &source.x1, &source.z1, &source.x2, &source.z2})
        stream.ReadSint32(value);
    stream.ReadUint32(&source.ratedCapacity);
    stream.ReadUint32(&source.output);
    if (!VYRReadRef(stream, kVYROccupantIID, source.occupant))
        return false;
    cRect rect = {source.x1, source.z1, source.x2, source.z2};
    // A lot partly outside is cut to the city: columns 60 to 66 become 60 to 63 when the width is
    // 64.
    if (!_IsInCity(source.x, source.z) || !_ClipToCity(rect))
        source.occupant.Reset();
    source.x1 = rect[0];
    source.z1 = rect[1];
    source.x2 = rect[2];
    source.z2 = rect[3];
    return !stream.IsFailed();
}

bool cVYRPlumbingSimulator::_ReadPipes(cIKWReadStream& stream)
{
    static constexpr const char* kCaller = "cVYRPlumbingSimulator::Read";
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, 4, kCaller))
        return false;
    Uint32 distressed = 0;
    Uint32 burst = 0;
    stream.ReadUint32(&distressed);
    stream.ReadUint32(&burst);
    if (!VYRReadNamedRefs(stream, kVYRPipeOccupantCID, count, mPipes))
        return false;
    // Counted from the list as loaded and not from the record. The other two are capped by it: 12
    // distressed among 10 pipes become 10.
    mPipeCount = static_cast<Uint32>(mPipes.size());
    mDistressedPipes = std::min(distressed, mPipeCount);
    mBurstPipes = std::min(burst, mPipeCount);
    return !stream.IsFailed();
}

// ---- Queries

bool cVYRPlumbingSimulator::_IsInCity(Sint32 x, Sint32 z) const
{
    return x >= 0 && z >= 0 && x < mWidth && z < mHeight;
}

// Cuts the inclusive rectangle to the city and returns whether a cell is left. In a width of 64,
// columns 70 to 72 become 70 to 63, which is empty; the rectangle is changed in that case too.
bool cVYRPlumbingSimulator::_ClipToCity(cRect& rect) const
{
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], mWidth - 1);
    rect[3] = std::min(rect[3], mHeight - 1);
    return rect[0] <= rect[2] && rect[1] <= rect[3];
}

Uint8 cVYRPlumbingSimulator::GetCellFlags(Sint32 x, Sint32 z) const
{
    // The number of flags is tested as well, because _OnShutdown frees them but leaves the width
    // and height.
    return _IsInCity(x, z) && mCellFlags.size() > _Index(x, z) ? mCellFlags[_Index(x, z)] : 0;
}

// Bounded by the grid's own size and not the city's; a missing grid or an outside cell reads as 0.
Uint8 cVYRPlumbingSimulator::_GridValue(const cIVYRZurGridUint8* grid, Sint32 x, Sint32 z) const
{
    if (!grid || x < 0 || z < 0 || x >= grid->GetWidth() || z >= grid->GetHeight())
        return 0;
    return grid->GetCellValue(x, z);
}

Uint8 cVYRPlumbingSimulator::GetWaterValue(Sint32 x, Sint32 z) const
{
    return _GridValue(mpWaterGrid.get(), x, z);
}

bool cVYRPlumbingSimulator::IsBuildingCellWatered(Sint32 x, Sint32 z) const
{
    // Both bits are required: a cell that is watered but lacks the building bit fails here, though
    // HasWater accepts it.
    const Uint8 both = kGridWatered | kGridWaterBuilding;
    return (GetWaterValue(x, z) & both) == both;
}

bool cVYRPlumbingSimulator::HasWater(Sint32 x, Sint32 z) const
{
    return (GetWaterValue(x, z) & kGridWatered) != 0;
}

void cVYRPlumbingSimulator::_ReferenceCell(cIVYROccupant* occupant, Sint32& x, Sint32& z) const
{
    Float32 position[3] = {};
    occupant->GetPosition(position);
    // Uses the grid's own conversion when there is a grid; otherwise a cell is 16 units wide, so
    // that a position of 40 gives 2.5 and falls in cell 2.
    if (mpWaterGrid)
        mpWaterGrid->WorldToCell(position[0], position[2], &x, &z);
    else
    {
        x = VYRPowerTruncate(position[0] / 16.0f);
        z = VYRPowerTruncate(position[2] / 16.0f);
    }
}

// Judges a building by its reference cell alone, whatever its other cells hold. A null occupant is
// not watered.
bool cVYRPlumbingSimulator::IsOccupantWatered(cIVYROccupant* occupant) const
{
    if (!occupant)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    _ReferenceCell(occupant, x, z);
    return IsBuildingCellWatered(x, z);
}

Uint32 cVYRPlumbingSimulator::GetUnwateredBuildingCount() const
{
    // The counts are unsigned: with 3 consumers and 5 watered the plain difference would wrap, so
    // the answer is 0.
    return mConsumerBuildings > mWateredBuildings ? mConsumerBuildings - mWateredBuildings : 0;
}

// Searches the list in order. The pointer leads into mSources and is good only until that list
// changes.
const cVYRPlumbingSimulator::sSource* cVYRPlumbingSimulator::_FindSource(
    cIVYROccupant* occupant) const
{
    if (!occupant)
        return nullptr;
    for (const sSource& source : mSources)
        if (source.occupant == occupant)
            return &source;
    return nullptr;
}

Uint32 cVYRPlumbingSimulator::GetSourceOutput(cIVYROccupant* occupant) const
{
    const sSource* source = _FindSource(occupant);
    return source ? source->output : 0;
}

// Each output pointer may be null, and its value is then skipped. For an occupant that is no
// source the result is false and no output is written.
bool cVYRPlumbingSimulator::GetSourceInfo(cIVYROccupant* occupant, Uint32* output, Uint32* rated,
                                          Float32* factor, bool* shutDown,
                                          Uint32* delivered) const
{
    const sSource* source = _FindSource(occupant);
    if (!source)
        return false;
    if (output)
        *output = source->output;
    if (rated)
        *rated = source->ratedCapacity;
    if (factor)
        *factor = source->outputFactor;
    if (shutDown)
        *shutDown = source->pollutionShutdown;
    // Read from a property of the building itself; the other values come from the source entry.
    if (delivered)
        *delivered = VYRPowerUint32(occupant, kDeliveredProperty);
    return true;
}

// Appends to the caller's list without clearing it.
void cVYRPlumbingSimulator::GetWaterSources(cVYROccupantRefList& list) const
{
    for (const sSource& source : mSources)
        list.emplace_back(source.occupant);
}

Float32 cVYRPlumbingSimulator::_FundingFraction() const
{
    // Without a department the pipes and sources are taken as fully funded.
    const Float32* funding = mpDepartment ? mpDepartment->GetFundingFraction() : nullptr;
    // A department that gives no fraction is treated like a missing one.
    return funding ? *funding : 1.0f;
}
