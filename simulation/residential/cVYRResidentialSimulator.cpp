/*
 * Simulates the residents on grids that hold, per cell and wealth class, a head count and two
 * quotients, EQ for education and HQ for health, with one age per cell. A new-month message starts
 * a pass at stage 0, and each new-day message runs StepResidentPass, which works on one stage and
 * resumes where the day before stopped. The pass measures distances, takes over head counts, ages
 * the residents, lets the two services apply coverage and boost, and reports history. Queries read
 * the same live grids. Init gathers subsystems and grids first; Write and Read carry stage and
 * cursor, so a saved pass can go on.
 */
#include "simulation/residential/cVYRResidentialSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRZurGrid.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

const cKWPersistResourceKey kResidentialTuningKey(kKWExemplarType, 0xe7e2c2db, 0x69189c84);
constexpr Uint32 kResidentialEvents[] = {kVYRZurBegin, kVYRZurIdle, kVYRZurNewMonth, kVYRZurNewDay};
constexpr Uint32 kResidentialMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant};
// Milliseconds each new-day message grants the pass. The relaxation stages and the resident walk
// spend it; the other stages run to their end in one call whatever it says.
constexpr Sint32 kResidentialDayBudget = 5;
constexpr Uint32 kResidentialDemand = 0x1000;
// One developer per wealth class: entry w fills mpTrackers[w], whose capacity grid supplies the
// head counts of mpResidentGrids[w].
constexpr Uint32 kResidentialTrackers[] = {0x1010, 0x1020, 0x1030};
constexpr Uint32 kResidentialZoneClass = 1;
// A building that carries this property is ignored by DoMessage, on insertion and on removal
// alike.
constexpr Uint32 kResidentialPreviewProperty = 0x029244db;
// Both properties must be present and above zero for a building to enter mOthers.
constexpr Uint32 kResidentialOtherProperties[] = {0x6a19f6b5, 0xaa19f6ea};

// Listed one by one because these ids do not run in sequence. The resident, EQ and HQ grids below
// use a base id plus the wealth index instead.
constexpr Uint32 kResidentialDistanceGridIDs[] = {0x49d5bcb7, 0x49d5bca6, 0x49d5bc96};
constexpr Uint32 kResidentialResidentGridID = 0x69d5c2a0;
constexpr Uint32 kResidentialAgeGridID = 0x69d5c303;
constexpr Uint32 kResidentialEQGridID = 0x69d5c2d0;
constexpr Uint32 kResidentialHQGridID = 0x69d5c2e0;
constexpr Uint32 kResidentialAverageEQGridID = 0x69d5c351;
constexpr Uint32 kResidentialAverageHQGridID = 0x69d5c360;

// History: the age categories' counts and their average EQ, the share near services, the life
// expectancy and the city figures.
constexpr Uint32 kResidentialAgeCountSeries = 0xca545cab;
// Series k of each kind is the base plus k. The count base lies 0x1f (31) below this one, so more
// than 31 age categories would make the two ranges overlap.
constexpr Uint32 kResidentialAgeEQSeries = 0xca545cca;
constexpr Uint32 kResidentialNearHealthSeries = 0x4a8a3fe2;
constexpr Uint32 kResidentialNearSchoolSeries = 0x4a8a3fe5;
constexpr Uint32 kResidentialLifeSeries = 0x2a5e7009;
constexpr Uint32 kResidentialEQSeries = 0xaa1a2864;
constexpr Uint32 kResidentialHQSeries = 0xaa1a2866;
constexpr Uint32 kResidentialPopulationSeries = 0xaa1a2cca;
constexpr Uint32 kResidentialSeriesLength = 2;

// Base of a run of ids: the curve of age category k is stored under this id plus k.
constexpr Uint32 kResidentialAgeCategoryProperty = 0xea540621;
constexpr Uint32 kResidentialRadiusFactorProperty = 0x6a9f6edd;
constexpr Uint32 kResidentialLifeExpectancyCurve = 0x6941a67f;
constexpr Uint32 kResidentialLifeFactorCurve = 0x4941a92b;
constexpr Uint32 kResidentialNewcomerAgeProperties[] = {0xc929c652, 0x0929cc30, 0x0929cc36};
constexpr Uint8 kResidentialNewcomerAgeDefaults[] = {25, 30, 25};
constexpr Uint32 kResidentialEducationDecayProperty = 0xc929c433;
constexpr Uint32 kResidentialHealthDecayProperty = 0x0929c439;
constexpr Uint32 kResidentialGenerationAgeProperty = 0xca027307;
constexpr Uint32 kResidentialEQKeptProperty = 0xca027325;
constexpr Uint32 kResidentialHQKeptProperty = 0xca027328;
constexpr Uint32 kResidentialNewcomerEQProperties[] = {0xc929cc58, 0x0929cc65, 0x2929cc6b};
constexpr Uint32 kResidentialNewcomerHQProperties[] = {0xc929cc8d, 0x6929cc92, 0x4929cc97};
constexpr Uint32 kResidentialBuzzardsLimitProperty = 0x6ab70da7;
constexpr Uint32 kResidentialBuzzardsHeightProperty = 0x6ab71654;
constexpr Uint32 kResidentialBuzzardsSpreadProperty = 0x4ab71659;
constexpr Uint32 kResidentialBuzzardsChanceProperty = 0x4ab70dac;
constexpr Uint32 kResidentialPollutionCurves[] = {0x6941b022, 0xa941b028, 0xc941b02e};
constexpr const char* kResidentialBuzzardsEffect = "buzzards";

// Stored iterator, life-expectancy sum and population in progress came with these versions.
constexpr Uint16 kResidentialIteratorVersion = 3;
// Records of version 3 have the cursor and the life-expectancy sum but not the population in
// progress, which Read then leaves at 0.
constexpr Uint16 kResidentialProgressVersion = 4;
constexpr Uint16 kResidentialAutoFundingVersion = 7;
constexpr Uint32 kResidentialOldPreRelaxStage = 4;

// Each long stage adapts its own check rate, shared by every simulator.
cVYRZurTimeSliceTuning& ResidentialSliceTuning(Uint32 which)
{
    // Entries 0 to 2 serve the distance relaxation of the three wealth classes and entry 3 the
    // resident walk. The index is not checked, so a further long stage needs a larger array.
    static cVYRZurTimeSliceTuning tunings[4];
    return tunings[which];
}

// True only when the resource manager exists, the lookup succeeds and the exemplar is really
// there, so callers may use out without a further test. The property set taken from it is to be
// used while the reference is held.
bool ResidentialTuning(cKWRefPtr<cIKWExemplar>& out)
{
    cKWPersistResourceManagerPtr resources;
    return resources &&
           resources->GetResource(kResidentialTuningKey, kKWExemplarIID, out.AsPPVoid(), 0, 0) &&
           out;
}

// A stored quotient within its range; NaN counts 0.
Float32 ResidentialQuotient(Float32 value)
{
    // NaN fails the > test and so ends up as 0. std::clamp would not do here: both its comparisons
    // fail for NaN and it would hand the NaN back.
    return value > 0.0f ? std::min(value, cVYRResidentialSimulator::kMaxQuotient) : 0.0f;
}

// Reads a cell and gives zero for an absent grid or a cell outside it, so that sums over wealth
// classes can skip the checks.
template <typename T>
T ResidentialCell(const cIVYRZurGridT<T>* grid, Sint32 x, Sint32 z)
{
    return grid && grid->IsValidCell(x, z) ? grid->GetCellValue(x, z) : T{};
}

// Gives the caller a reference of its own, to be released by the caller. An absent grid is handed
// out as null.
template <typename T>
void ResidentialHandOut(const cKWRefPtr<T>& grid, T** out)
{
    *out = grid.get();
    if (*out)
        (*out)->AddRef();
}

// The combine function of the distance copies: the value goes into the cell.
void ResidentialStoreByte(Uint8* cell, Sint32 value, void*)
{
    *cell = static_cast<Uint8>(value);
}

// Clamps before narrowing: 300 becomes 255 and -5 becomes 0, where a bare cast to a byte would
// wrap 300 round to 44.
Uint8 ResidentialTruncateByte(Float32 value)
{
    return static_cast<Uint8>(std::clamp(VYRGridTruncate(value), 0, 255));
}

} // namespace

// The services are given *this while the simulator is still under construction, so at this point
// they can keep the reference but must not rely on the simulator's other members.
cVYRResidentialSimulator::cVYRResidentialSimulator()
    : mHealth(*this, kVYRResidentialHealth), mEducation(*this, kVYRResidentialEducation)
{
}

cVYRResidentialSimulator::~cVYRResidentialSimulator() = default;

// The cast names the interface through which the new object is turned into cIKWUnknown.
cIKWUnknown* cVYRResidentialSimulator::Create()
{
    return static_cast<cIVYRResidentialSimulator*>(new cVYRResidentialSimulator());
}

// Gathers subsystems, registers for messages and events, then hands over to the frame's Init.
// Pointers already held are kept, so after a failed attempt a second call carries on from what was
// found. A repeated call on an initialised simulator returns true and does nothing.
bool cVYRResidentialSimulator::Init()
{
    if (IsInitialised())
        return true;
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpDevelopment, kVYRSubsystemBuildingDevelopmentSimulator);
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    // A wealth class without a developer is tolerated: _UpdateCell then counts 0 residents for it.
    for (Uint32 w = 0; w < kWealths; ++w)
        if (!mpTrackers[w] && mpDevelopment)
            mpTrackers[w] = mpDevelopment->GetDeveloper(kResidentialTrackers[w]);
    if (!mpDemand)
        if (auto* demands =
                VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator))
            mpDemand = demands->GetDemand(kResidentialDemand, 0);
    // The demand object and the message server are indispensable, and their absence ends Init
    // before anything is registered. The development, occupant and budget subsystems may be
    // absent, and code here that uses the development simulator checks for it.
    if (!mpDemand || (!mpMessageServer && !GetMessageServer(mpMessageServer)))
        return false;
    mRegistrations.AddMessages(kResidentialMessages);
    VYRTakeSubsystem(mpBudget, kVYRSubsystemBudgetSimulator);
    if (!mRegistrations.AddZurEvents(kResidentialEvents, "cVYRResidentialSimulator",
                                     kVYRZurModeEstablished))
        return false;
    return cVYRSimulatorFrame::Init();
}

// Builds the working state in order of dependence: cell sizes, tuning, ordinance records, grids,
// budget items, and last the cursor, which needs the width of a grid that exists.
void cVYRResidentialSimulator::_OnInit()
{
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
    {
        for (Uint32 k = 0; k < kAgeCategories; ++k)
        {
            history->SetHistoryLength(kResidentialAgeCountSeries + k, kResidentialSeriesLength);
            history->SetHistoryLength(kResidentialAgeEQSeries + k, kResidentialSeriesLength);
        }
        history->SetHistoryLength(kResidentialNearHealthSeries, kResidentialSeriesLength);
        history->SetHistoryLength(kResidentialNearSchoolSeries, kResidentialSeriesLength);
    }
    // Read sets mbSized, so a loaded simulator keeps its stored cell sizes, population and stage;
    // a new one takes its sizes here and starts at stage 0.
    if (!mbSized)
    {
        // Takes the tracker's cell size because _UpdateCell looks up the tracker's capacity grid
        // with the same x and z as the resident grids. Without a usable tracker grid the sizes
        // stay as they were. The distance grids keep their own cell size.
        const cIVYRZurGridUint16* tracked =
            mpTrackers[0] ? mpTrackers[0]->GetExistingCapacityGrid() : nullptr;
        if (tracked && tracked->GetCellSize() >= 1)
            mResidentCellSize = mQuotientCellSize = tracked->GetCellSize();
        mPopulation = mPopulationInProgress = 0;
        mStage = 0;
        mbSized = true;
    }
    _ReadTuningValues();
    // Comes before _FillPassRecord below, which multiplies the services' decay products into the
    // decay rates.
    mHealth.RebuildOrdinanceRecords();
    mEducation.RebuildOrdinanceRecords();
    _CreateGrids();
    _OpenBudgetItems();
    // Resident grid 0 is used here without a check, so _CreateGrids has to have run. It stands for
    // all resident grids, which share one cell size.
    const Sint32 width = mpResidentGrids[0]->GetWidth();
    const Sint32 height = mpResidentGrids[0]->GetHeight();
    // The bounds are inclusive: a grid 64 cells wide is walked from 0 to 63.
    VYRAreaSetBounds(mCellIterator, 0, 0, width - 1, height - 1);
    // An empty grid gives the bounds 0 to -1; marking the cursor finished keeps the walk from
    // delivering a cell that does not exist.
    if (width <= 0 || height <= 0)
        mCellIterator.state = VYRCellArea::kFinished;
    _FillPassRecord();
    mLifeExpectancySum = 0;
}

// Releases everything Init and _OnInit acquired. The message server goes first, after which
// PostMessage and _PostHistory do nothing. The services are shut down while the occupant manager
// and the city are still held. mbSized, mStage and mPopulation stay as they are, so a later
// _OnInit goes on with them.
void cVYRResidentialSimulator::_OnShutdown()
{
    mpMessageServer.Reset();
    mpBudget.Reset();
    mHealth.Shutdown();
    mEducation.Shutdown();
    for (auto* grids : {&mpEQGrids, &mpHQGrids})
        for (auto& grid : *grids)
            VYRReleaseZurGrid(grid);
    for (auto& grid : mpDistanceGrids)
        VYRReleaseZurGrid(grid);
    for (auto& grid : mpResidentGrids)
        VYRReleaseZurGrid(grid);
    VYRReleaseZurGrid(mpAgeGrid);
    VYRReleaseZurGrid(mpScratchGrid);
    mPendingOthers.clear();
    mOthers.clear();
    for (auto& tracker : mpTrackers)
        tracker.Reset();
    mpDemand.Reset();
    mpDevelopment.Reset();
    mpOccupantManager.Reset();
    mpCity.Reset();
}

void cVYRResidentialSimulator::_ReadTuningValues()
{
    // Holds the exemplar for the length of the method, since tuning points into it. Without an
    // exemplar tuning is null and the defaults have to serve.
    cKWRefPtr<cIKWExemplar> exemplar;
    const cIKWPropertyHolder* tuning =
        ResidentialTuning(exemplar) ? exemplar->GetPropertySet() : nullptr;
    mHealth.ReadTuning(tuning);
    mEducation.ReadTuning(tuning);
    // A category curve gives, for an age, the percentage of the residents of that age that count
    // in the category. By the default points that is the age itself up to 100, then rising more
    // slowly to 110 at 120.
    for (Uint32 k = 0; k < kAgeCategories; ++k)
        VYRResidentialLoadCurve(mAgeCategoryCurves[k], {{0, 0}, {100, 100}, {120, 110}}, tuning,
                                kResidentialAgeCategoryProperty + k);
    // The default is written first and the property, where there is one, overwrites it.
    mCoverageRadiusFactor = 1.1f;
    GetPropertyFloat32(tuning, kResidentialRadiusFactorProperty, mCoverageRadiusFactor);
}

void cVYRResidentialSimulator::_CreateGrids()
{
    // Counts w down from 2 to 0. The test comes before the decrement because w is unsigned, and a
    // condition such as w >= 0 would hold forever. The 255 fill depends on what VYREnsureZurGrid
    // returns; it is the same value from which _SetUpScratchGrid starts.
    for (Uint32 w = kWealths; w-- > 0;)
        if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpDistanceGrids[w], mDistanceCellSize,
                                                 kResidentialDistanceGridIDs[w]))
            mpDistanceGrids[w]->Fill(255);
    for (Uint32 w = 0; w < kWealths; ++w)
        VYREnsureZurGrid<cVYRZurGrid<Uint16>>(mpResidentGrids[w], mResidentCellSize,
                                              kResidentialResidentGridID + w);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpAgeGrid, mResidentCellSize, kResidentialAgeGridID);
    mEducation.EnsureGrids(mResidentCellSize, mQuotientCellSize);
    mHealth.EnsureGrids(mResidentCellSize, mQuotientCellSize);
    // _UpdateCell and _CellAverage address the resident, EQ and HQ grids with one pair of x and z,
    // so mQuotientCellSize has to agree with mResidentCellSize although the two are stored apart.
    for (Uint32 w = 0; w < kWealths; ++w)
        VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpEQGrids[w], mQuotientCellSize,
                                               kResidentialEQGridID + w);
    for (Uint32 w = 0; w < kWealths; ++w)
        VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpHQGrids[w], mQuotientCellSize,
                                               kResidentialHQGridID + w);
}

void cVYRResidentialSimulator::_OpenBudgetItems()
{
    mHealth.OpenBudgetItems(mpBudget);
    mEducation.OpenBudgetItems(mpBudget);
}

// Wealth counts from 1 here, while the arrays count from 0. Any other value, 0 included, yields
// null. The pointer is borrowed: no reference is added for the caller.
cIVYRZurGridUint8* cVYRResidentialSimulator::GetDistanceGrid(Uint32 wealth) const
{
    return wealth >= 1 && wealth <= kWealths ? mpDistanceGrids[wealth - 1].get() : nullptr;
}

// Day 0 stands in when there is no simulator to ask.
Uint32 cVYRResidentialSimulator::GetToday() const
{
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    return driver ? driver->GetDayNumber() : 0;
}

// Drops the message silently when there is no server or none can be created. A building goes along
// both as a data pointer and as an object; word 3 is written only on request, so that a message
// that does not use it keeps what KWCreateMessage gave it.
void cVYRResidentialSimulator::PostMessage(Uint32 type, cIVYROccupant* building, Uint32 word2,
                                           Uint32 word3, bool withWord3) const
{
    cKWRefPtr<cKWMessage> message = mpMessageServer ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    if (building)
    {
        message->SetDataPointer(1, building);
        message->SetObject2(building);
    }
    message->SetData(2, word2);
    if (withWord3)
        message->SetData(3, word3);
    mpMessageServer->Post(message, false);
}

// Slot 1 holds the series and slot 2 the value. The cast to unsigned keeps the bits, so a negative
// value survives if the receiver reads it as signed.
void cVYRResidentialSimulator::_PostHistory(Uint32 series, Sint32 value) const
{
    cKWRefPtr<cKWMessage> message =
        mpMessageServer ? KWCreateMessage(kVYRMessageHistoryRecord) : nullptr;
    if (!message)
        return;
    message->SetData(1, series);
    message->SetData(2, static_cast<Uint32>(value));
    mpMessageServer->Send(message);
}

// Messages and events

bool cVYRResidentialSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        // A month starts a new pass only when the last one is done. If it comes in mid-pass, the
        // pass is not restarted but runs on, and the month is merely noted in mbPending.
        case kVYRMessageZurNewMonth:
            if (mStage == kStageDone)
            {
                mbPending = false;
                mStage = 0;
            }
            else
                mbPending = true;
            return true;
        case kVYRMessageZurNewDay:
            // Before initialisation the day counts as handled. Otherwise the result is that of the
            // pass: false means that the time ran out with work left in the current stage.
            return !IsInitialised() || StepResidentPass(kResidentialDayBudget);
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            cKWRefPtr<cIVYRBuildingOccupant> building;
            // Requires both the occupant and the building interface; anything else is acknowledged
            // and ignored. The two references are released when the block ends.
            if (message->GetData(3) != kVYROccupantTypeBuilding ||
                !message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) ||
                !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
                return true;
            const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
            if (properties && !properties->HasProperty(kResidentialPreviewProperty))
                _OnBuilding(occupant, message->GetType() == kVYRMessageInsertOccupant);
            return true;
        }
        default:
            return true;
    }
}

void cVYRResidentialSimulator::_OnBuilding(cIVYROccupant* building, bool inserted)
{
    // A missing budget line ends the handling of the building, the education part included.
    if (!mHealth.OnBuilding(building, inserted) || !mEducation.OnBuilding(building, inserted))
        return;
    _FileOther(building, inserted);
}

// Files a building with both properties above zero. Insertion puts it in the pending list, from
// which stage 0 moves it to mOthers, so the main list does not grow in mid-pass. Buildings that
// fail the test return early and leave mbPending alone.
void cVYRResidentialSimulator::_FileOther(cIVYROccupant* building, bool inserted)
{
    const cIKWPropertyHolder* properties = building->GetPropertyHolder();
    for (Uint32 id : kResidentialOtherProperties)
    {
        Float32 value = 0.0f;
        // Written as !(value > 0) rather than value <= 0 so that NaN is turned away as well.
        if (!GetPropertyFloat32(properties, id, value) || !(value > 0.0f))
            return;
    }
    // A removed building may still be waiting in the pending list, so both lists are searched. One
    // entry is erased and the search stops there, which drops one reference.
    if (inserted)
        mPendingOthers.emplace_back(building);
    else
        for (cVYROccupantRefList* list : {&mOthers, &mPendingOthers})
        {
            const auto it = std::find(list->begin(), list->end(), building);
            if (it != list->end())
            {
                list->erase(it);
                break;
            }
        }
    mbPending = true;
}

// The monthly pass

bool cVYRResidentialSimulator::StepResidentPass(Sint32 milliseconds)
{
    // Runs one stage, or a slice of it, per call. The stages follow in the order 0, 13, 1, 14, 2,
    // 15, 3, 11, 4, 12, 5, 6, 7, 8, 9, done. The numbers do not rise with the order, but they are
    // written to saves, so they must keep their meaning; a new stage needs a number of its own.
    switch (mStage)
    {
        // Brings the building lists and ordinance records up to date before any other stage uses
        // them. The counters are cleared here so that they gather the boost of one pass.
        case 0:
            mEducation.ClearBoostCounter();
            mHealth.ClearBoostCounter();
            mEducation.ScanStrikes();
            mHealth.ScanStrikes();
            mHealth.RebuildOrdinanceRecords();
            mEducation.RebuildOrdinanceRecords();
            mEducation.MovePendingBuildings();
            mHealth.MovePendingBuildings();
            // Splicing moves the entries without touching their reference counts and leaves the
            // pending list empty.
            mOthers.splice(mOthers.end(), mPendingOthers);
            mStage = 13;
            return true;
        case 13:
            _SetUpScratchGrid(0);
            mStage = 1;
            return true;
        case 1:
            return _RelaxScratchGrid(0, 14, milliseconds);
        case 14:
            _SetUpScratchGrid(1);
            mStage = 2;
            return true;
        case 2:
            return _RelaxScratchGrid(1, 15, milliseconds);
        case 15:
            _SetUpScratchGrid(2);
            mStage = 3;
            return true;
        case 3:
            return _RelaxScratchGrid(2, 11, milliseconds);
        case 11:
            // Clears the sums in a stage of its own because stage 4 may take many calls: clearing
            // them there would wipe out the cells already counted. Dropping mbPassRecordReady
            // makes the walk read its tuning afresh.
            std::fill(std::begin(mAgeCounts), std::end(mAgeCounts), 0u);
            std::fill(std::begin(mAgeEQSums), std::end(mAgeEQSums), 0u);
            mLifeExpectancySum = 0;
            mPopulationInProgress = 0;
            mbPassRecordReady = false;
            mStage = 4;
            return true;
        case 4:
            return _ResidentsStage(milliseconds);
        case 12:
            // Rewinds the cursor now that the walk is over, so that next month's stage 4 begins at
            // the first cell again.
            VYRAreaSetCell(mCellIterator, 0, 0);
            _PostAgeStatistics();
            mStage = 5;
            return true;
        case 5:
            // Coverage comes before boost for each service. Both follow the walk, so the month's
            // decay is already in the quotients when the boost is applied.
            mEducation.CoverageStep();
            mStage = 6;
            return true;
        case 6:
            mEducation.BoostStep();
            mStage = 7;
            return true;
        case 7:
            mHealth.CoverageStep();
            mStage = 8;
            return true;
        case 8:
            mHealth.BoostStep();
            mStage = 9;
            return true;
        case 9:
            // Last, so that the averages it reports already contain this month's boost.
            _PostCityFigures();
            mStage = kStageDone;
            return true;
        // A finished pass stays here and has nothing to do until a month resets the stage to 0.
        default:
            return true;
    }
}

// Prepares the seeds for one wealth class's distance field. The index counts from 0 and the
// purpose code from 1, hence the + 1 below. The grid is created on first use and reused for the
// next class.
void cVYRResidentialSimulator::_SetUpScratchGrid(Uint32 wealth)
{
    if (!mpScratchGrid)
    {
        mpScratchGrid = new cVYRZurGrid<Uint8>();
        mpScratchGrid->Init();
    }
    mpScratchGrid->SetCellSize(mDistanceCellSize);
    // Without the developers' grid no cell holds the code.
    mpScratchGrid->Fill(255);
    if (!mpDevelopment)
        return;
    // The high-wealth variant seeds alike: its further pass looks for the code in a grid that
    // holds only 0 and 255.
    VYRGridBuildMask(mpScratchGrid, mpDevelopment->GetBuildingGrid(),
                     mpDevelopment->MakePurposeWealthCode(kResidentialZoneClass, wealth + 1));
}

// Relaxes the distance field until it settles or the time is up. On false the stage stays the same
// and the half-relaxed scratch grid waits for the next day.
bool cVYRResidentialSimulator::_RelaxScratchGrid(Uint32 wealth, Uint32 next, Sint32 milliseconds)
{
    // A loaded stage comes without its grid: it is set up again first.
    if (!mpScratchGrid)
        _SetUpScratchGrid(wealth);
    if (!VYRRunZurTimeSlice(milliseconds, ResidentialSliceTuning(wealth),
                            [this] { return VYRGridRelaxDistanceField(*mpScratchGrid); }))
        return false;
    // Copied only once the field is complete, so GetDistanceGrid shows last month's distances
    // until then and not a half-finished field.
    if (mpDistanceGrids[wealth])
        VYRGridForEachCellUint8To8(*mpDistanceGrids[wealth], *mpScratchGrid, ResidentialStoreByte,
                                   nullptr);
    // Stage 11 follows the last wealth class, after which the scratch grid is no longer needed.
    // After the first two classes it is kept for the next set-up.
    if (next == 11)
        VYRReleaseZurGrid(mpScratchGrid);
    mStage = next;
    return true;
}

// Walks the grid cell by cell in time slices; the member cursor remembers the place between calls.
bool cVYRResidentialSimulator::_ResidentsStage(Sint32 milliseconds)
{
    // Filled on the first slice and then kept, so that the cells are treated by the same tuning
    // and ordinances even when the walk takes many days. A load also clears the flag, since the
    // record is not saved.
    if (!mbPassRecordReady)
    {
        _FillPassRecord();
        mbPassRecordReady = true;
    }
    // Stays 0 without a simulator, and then nobody ages, because ageing happens in month 12.
    Uint32 month = 0;
    if (const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        driver->GetDateParts(nullptr, &month, nullptr, nullptr, nullptr);
    const bool complete = VYRRunZurTimeSlice(milliseconds, ResidentialSliceTuning(3),
                                             [this, month]
                                             {
                                                 Sint32 x = 0;
                                                 Sint32 z = 0;
                                                 // The step returns false when no cell is left, which
                                                 // completes the slice, and true while there is more
                                                 // to do.
                                                 if (!VYRAreaNextCell(mCellIterator, x, z))
                                                     return false;
                                                 _UpdateCell(x, z, month);
                                                 return true;
                                             });
    if (complete)
        mStage = 12;
    return complete;
}

// Collects what the walk needs from the tuning, so that properties are not looked up for each
// cell. Defaults go in first and stored properties replace them.
void cVYRResidentialSimulator::_FillPassRecord()
{
    sVYRResidentsPassRecord& p = mPassRecord;
    p.educationDecay = p.healthDecay = 1.0f;
    const Sint16 ages[] = {25, 30, 35};
    const Float32 eqs[] = {4.0f, 6.0f, 8.0f};
    for (Uint32 w = 0; w < kWealths; ++w)
    {
        p.newcomerAge[w] = ages[w];
        p.newcomerEQ[w] = eqs[w];
        p.newcomerHQ[w] = 0.0f;
    }
    p.generationAge = 40;
    p.eqKept = p.hqKept = 0.7f;
    // Zeros switch the effect off: HQ is floored at 0 and so cannot lie below a limit of 0.
    p.buzzardsLimit = p.buzzardsHeight = p.buzzardsSpread = p.buzzardsChance = 0.0f;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (ResidentialTuning(exemplar))
    {
        const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
        GetPropertyFloat32(tuning, kResidentialEducationDecayProperty, p.educationDecay);
        GetPropertyFloat32(tuning, kResidentialHealthDecayProperty, p.healthDecay);
        for (Uint32 w = 0; w < kWealths; ++w)
        {
            GetPropertySint16(tuning, kResidentialNewcomerAgeProperties[w], p.newcomerAge[w]);
            GetPropertyFloat32(tuning, kResidentialNewcomerEQProperties[w], p.newcomerEQ[w]);
            GetPropertyFloat32(tuning, kResidentialNewcomerHQProperties[w], p.newcomerHQ[w]);
            // Turns a mean pollution load into a loss of HQ. With the default points a load of
            // 3200 costs 10 and the full 100 is reached at 32000.
            VYRResidentialLoadCurve(p.pollutionCurves[w], {{0, 0}, {32000, 100}}, tuning,
                                    kResidentialPollutionCurves[w]);
        }
        GetPropertyUint8(tuning, kResidentialGenerationAgeProperty, p.generationAge);
        GetPropertyAsFloat(tuning, kResidentialEQKeptProperty, p.eqKept);
        GetPropertyAsFloat(tuning, kResidentialHQKeptProperty, p.hqKept);
        GetPropertyFloat32(tuning, kResidentialBuzzardsLimitProperty, p.buzzardsLimit);
        GetPropertyFloat32(tuning, kResidentialBuzzardsHeightProperty, p.buzzardsHeight);
        GetPropertyFloat32(tuning, kResidentialBuzzardsSpreadProperty, p.buzzardsSpread);
        GetPropertyFloat32(tuning, kResidentialBuzzardsChanceProperty, p.buzzardsChance);
    }
    // Must come after the properties are read, which would otherwise overwrite the product. A
    // decay of 1.0 with a service product of 0.5 takes 0.5 off the quotient per pass.
    p.educationDecay *= mEducation.GetDecayProduct();
    p.healthDecay *= mHealth.GetDecayProduct();
}

// Mean emission over the city cells that one resident cell spans. The divisor is the full cell
// area even at the city's edge: with a size of 4, eight cells inside at 200 each give 1600 / 16 =
// 100. It needs a cell size of at least 1. Without a pollution simulator the load is 0.
Uint32 cVYRResidentialSimulator::_PollutionLoad(Uint32 kind, Sint32 x, Sint32 z) const
{
    auto* pollution =
        VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    if (!pollution)
        return 0;
    // In 64 bits so that the products of coordinate and cell size cannot overflow.
    const Sint64 cs = mResidentCellSize;
    // Cells beyond the city add nothing, so that a damaged cell size costs no more than the city.
    const Sint64 cityX = mpCity ? mpCity->GetCellCountX() : 0;
    const Sint64 cityZ = mpCity ? mpCity->GetCellCountZ() : 0;
    const Sint64 x0 = x * cs;
    const Sint64 z0 = z * cs;
    Uint64 sum = 0;
    // Negative emissions count as 0 and so cannot offset polluted neighbours.
    for (Sint64 i = x0; i < std::min(x0 + cs, cityX); ++i)
        for (Sint64 j = z0; j < std::min(z0 + cs, cityZ); ++j)
            sum += static_cast<Uint64>(std::max<Sint16>(
                pollution->GetEmissionValue(kind, static_cast<Sint32>(i), static_cast<Sint32>(j)),
                0));
    return static_cast<Uint32>(std::min<Uint64>(sum / static_cast<Uint64>(cs * cs), 0xFFFFFFFFu));
}

// Works one cell through the month: decay, new head counts, mixing in newcomers, ageing, change of
// generation, statistics. The order matters, since each step reads what the ones before it wrote
// to the grids.
void cVYRResidentialSimulator::_UpdateCell(Sint32 x, Sint32 z, Uint32 month)
{
    const sVYRResidentsPassRecord& p = mPassRecord;
    // If any grid is absent or does not reach this cell, the cell is left untouched and uncounted.
    // The code below uses the grids unchecked and relies on this.
    for (Uint32 w = 0; w < kWealths; ++w)
        if (!mpResidentGrids[w] || !mpResidentGrids[w]->IsValidCell(x, z) || !mpEQGrids[w] ||
            !mpEQGrids[w]->IsValidCell(x, z) || !mpHQGrids[w] || !mpHQGrids[w]->IsValidCell(x, z))
            return;
    if (!mpAgeGrid || !mpAgeGrid->IsValidCell(x, z))
        return;
    Uint32 r[kWealths] = {};
    for (Uint32 w = 0; w < kWealths; ++w)
        r[w] = ResidentialCell(mpTrackers[w] ? mpTrackers[w]->GetExistingCapacityGrid() : nullptr,
                               x, z);
    // Health suffers from its own decay and from three kinds of pollution together. With a decay
    // of 1 and the default curves, loads of 3200, 0 and 6400 make 1 + 10 + 0 + 20 = 31.
    Float32 healthLoss = p.healthDecay;
    for (Uint32 kind = 0; kind < 3; ++kind)
        healthLoss +=
            p.pollutionCurves[kind].Evaluate(static_cast<Float32>(_PollutionLoad(kind, x, z)));
    Float32 eq[kWealths];
    Float32 hq[kWealths];
    bool buzzards = false;
    for (Uint32 w = 0; w < kWealths; ++w)
    {
        eq[w] = std::max(0.0f,
                         ResidentialQuotient(mpEQGrids[w]->GetCellValue(x, z)) - p.educationDecay);
        hq[w] = std::max(0.0f, ResidentialQuotient(mpHQGrids[w]->GetCellValue(x, z)) - healthLoss);
        // At most one effect per cell and pass. The resident grid still holds last month's count
        // here, so the test asks whether anybody lived in the cell before the update. The chance
        // is a percentage, and a number is drawn only once the other conditions hold.
        if (!buzzards && hq[w] < p.buzzardsLimit && mpResidentGrids[w]->GetCellValue(x, z) != 0 &&
            mRandom.RangeDouble(0.0, 100.0) < static_cast<Float64>(p.buzzardsChance))
            buzzards = _StartBuzzards(x, z);
    }
    Uint32 old[kWealths] = {};
    Uint32 arrived[kWealths] = {};
    Uint32 total = 0;
    bool movedIn = false;
    for (Uint32 w = 0; w < kWealths; ++w)
    {
        // The old count has to be read before the next line replaces it, because the number of
        // arrivals is the difference.
        old[w] = mpResidentGrids[w]->GetCellValue(x, z);
        mpResidentGrids[w]->SetCellValue(x, z, static_cast<Uint16>(r[w]));
        // Added as unsigned, since signed overflow would be undefined behaviour.
        mPopulationInProgress =
            static_cast<Sint32>(static_cast<Uint32>(mPopulationInProgress) + r[w]);
        total += r[w];
        // Only growth changes the quotients; when residents leave, those who stay keep theirs. rw
        // cannot be 0 here, as it exceeds the old count.
        if (old[w] < r[w])
        {
            arrived[w] = r[w] - old[w];
            const Float32 n = static_cast<Float32>(arrived[w]);
            const Float32 o = static_cast<Float32>(old[w]);
            const Float32 rw = static_cast<Float32>(r[w]);
            // A newcomer brings the mean of the cell's quotient and the newcomer value, or just
            // the newcomer value when the cell stands at 0. With 100 residents at EQ 50 and 50
            // arrivals at newcomer EQ 4, each arrival counts (50 + 4) / 2 = 27, and the cell
            // becomes (5000 + 1350) / 150, about 42.3.
            const Float32 eqShare = eq[w] > 0.0f ? 2.0f : 1.0f;
            const Float32 hqShare = hq[w] > 0.0f ? 2.0f : 1.0f;
            eq[w] =
                std::min(kMaxQuotient, (o * eq[w] + n * (eq[w] + p.newcomerEQ[w]) / eqShare) / rw);
            hq[w] =
                std::min(kMaxQuotient, (o * hq[w] + n * (hq[w] + p.newcomerHQ[w]) / hqShare) / rw);
            movedIn = true;
        }
        // Clears the quotients of a deserted class, so that whoever moves in later starts from the
        // newcomer value and not from what former residents left.
        if (r[w] == 0)
            eq[w] = hq[w] = 0.0f;
        mpEQGrids[w]->SetCellValue(x, z, eq[w]);
        mpHQGrids[w]->SetCellValue(x, z, hq[w]);
    }
    Uint8 age = mpAgeGrid->GetCellValue(x, z);
    // An empty cell has age 0. Residents grow a year older once a year, in the pass of month 12.
    if (total == 0)
        age = 0;
    else if (month == 12)
        age = static_cast<Uint8>(age + 1);
    if (movedIn)
    {
        Sint64 weighted = static_cast<Sint64>(age) * (Sint64{old[0]} + old[1] + old[2]);
        for (Uint32 w = 0; w < kWealths; ++w)
            weighted += static_cast<Sint64>(arrived[w]) * p.newcomerAge[w];
        age = static_cast<Uint8>(total ? weighted / static_cast<Sint64>(total) : 0);
    }
    // Takes city coordinates, hence the multiplication. It averages the HQ and resident grids for
    // this cell, so it has to follow the loop that stored the new values.
    const Uint8 life = GetLifeExpectancy(x * mResidentCellSize, z * mResidentCellSize);
    // Past the life expectancy the next generation takes over: the head count stays, the age falls
    // back and part of the quotients is kept. With the defaults, age 81 against a life of 80
    // becomes 40, and an EQ of 100 becomes 70.
    if (age > life)
    {
        age = p.generationAge;
        for (Uint32 w = 0; w < kWealths; ++w)
        {
            mpEQGrids[w]->SetCellValue(x, z, mpEQGrids[w]->GetCellValue(x, z) * p.eqKept);
            mpHQGrids[w]->SetCellValue(x, z, mpHQGrids[w]->GetCellValue(x, z) * p.hqKept);
        }
    }
    mpAgeGrid->SetCellValue(x, z, age);
    // Weighted by residents, so that _PostAgeStatistics can divide by the population. Empty cells
    // add nothing.
    mLifeExpectancySum += static_cast<Sint64>(life) * total;
    // Buckets are three years wide: ages 20 to 22 fall into bucket 0 and 23 to 25 into bucket 1. A
    // result outside the table goes to the last bucket, which keeps the index within the arrays.
    Sint32 bucket = (static_cast<Sint32>(age) - 20) / 3;
    if (bucket < 0 || bucket >= static_cast<Sint32>(kAgeBuckets))
        bucket = kAgeBuckets - 1;
    for (Uint32 w = 0; w < kWealths; ++w)
    {
        const Uint32 residents = mpResidentGrids[w]->GetCellValue(x, z);
        mAgeCounts[bucket] += residents;
        mAgeEQSums[bucket] += static_cast<Uint32>(VYRGridTruncate(
                                  ResidentialQuotient(mpEQGrids[w]->GetCellValue(x, z)))) *
                              residents;
    }
}

// Places the effect over the middle of a cell. False means that none was started, and _UpdateCell
// may then try again for the next wealth class.
bool cVYRResidentialSimulator::_StartBuzzards(Sint32 x, Sint32 z)
{
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    cKWRefPtr<cIVYREffect> effect;
    if (!effects || !effects->CreateEffect(kResidentialBuzzardsEffect, effect.AsOutParam()) ||
        !effect)
        return false;
    cVYRModelTransform placement;
    placement.kind = cVYRModelTransform::kTranslationSet | cVYRModelTransform::kScaleSet;
    // Half a cell is added to reach the centre: x = 3 with cells 64 units wide gives 3.5 * 64 =
    // 224. EQ grid 0 is certain to exist here because _UpdateCell has checked it.
    placement.translation[0] = (static_cast<Float32>(x) + 0.5f) * mpEQGrids[0]->GetCellWorldSizeX();
    placement.translation[2] = (static_cast<Float32>(z) + 0.5f) * mpEQGrids[0]->GetCellWorldSizeZ();
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const Float32 ground =
        terrain ? terrain->GetAltitude(placement.translation[0], placement.translation[2]) : 0.0f;
    // The height varies by up to this much either way, so that effects do not all hover at one
    // level. Without terrain the ground counts as 0.
    const Float32 spread = mPassRecord.buzzardsSpread;
    placement.translation[1] = ground + mPassRecord.buzzardsHeight +
                               static_cast<Float32>(mRandom.RangeDouble(-spread, spread));
    effect->SetTransform(placement);
    effect->Start(0);
    return true;
}

void cVYRResidentialSimulator::_PostAgeStatistics()
{
    // The public population changes only here, after a complete walk, so that readers do not see a
    // partial count.
    mPopulation = mPopulationInProgress;
    // The sum holds life expectancy times residents, so this is the average per resident. The test
    // avoids a division by zero in an empty city.
    _PostHistory(kResidentialLifeSeries,
                 mPopulation > 0 ? static_cast<Sint32>(mLifeExpectancySum / mPopulation) : 0);
    Float32 averageEQ[kAgeBuckets] = {};
    for (Uint32 i = 0; i < kAgeBuckets; ++i)
        if (mAgeCounts[i])
            averageEQ[i] =
                static_cast<Float32>(mAgeEQSums[i]) / static_cast<Float32>(mAgeCounts[i]);
    for (Uint32 k = 0; k < kAgeCategories; ++k)
    {
        Sint64 total = 0;
        Sint64 weighted = 0;
        for (Uint32 i = 0; i < kAgeBuckets; ++i)
        {
            if (mAgeCounts[i] == 0)
                continue;
            // The middle year of the bucket stands for its residents: 21 for ages 20 to 22, 24 for
            // the next. It has to match the bucket formula in _UpdateCell. With the default curve,
            // 1000 residents in bucket 0 add 21 percent, or 210, to the category.
            const Float32 age = static_cast<Float32>(21 + 3 * i);
            const Sint32 c = VYRGridTruncate(mAgeCategoryCurves[k].Evaluate(age) *
                                             static_cast<Float32>(mAgeCounts[i]) * 0.01f);
            total += c;
            // Sums EQ times counted residents, which is divided by the total below to give the
            // category's average.
            weighted = VYRGridTruncate(static_cast<Float32>(c) * averageEQ[i] +
                                       static_cast<Float32>(weighted));
        }
        // Brings the 64-bit sums into the range of a history value by limiting them, not by
        // cutting off bits.
        const auto narrow = [](Sint64 v)
        { return static_cast<Sint32>(std::clamp<Sint64>(v, INT32_MIN, INT32_MAX)); };
        _PostHistory(kResidentialAgeCountSeries + k, narrow(total));
        _PostHistory(kResidentialAgeEQSeries + k, total > 0 ? narrow(weighted / total) : 0);
    }
}

void cVYRResidentialSimulator::_PostCityFigures()
{
    _PostHistory(kResidentialEQSeries, VYRGridTruncate(GetCityAverageEQ()));
    _PostHistory(kResidentialHQSeries, VYRGridTruncate(GetCityAverageHQ()));
    _PostHistory(kResidentialPopulationSeries, mPopulation);
    if (mPopulation > 0)
    {
        // The shares are reported in thousandths: 250 residents near a school out of 1000 give
        // 250. They are rounded, while the averages above are truncated.
        const Float32 population = static_cast<Float32>(mPopulation);
        _PostHistory(kResidentialNearSchoolSeries,
                     VYRGridRound(static_cast<Float32>(mEducation.GetResidentsNear()) / population *
                                  1000.0f));
        _PostHistory(
            kResidentialNearHealthSeries,
            VYRGridRound(static_cast<Float32>(mHealth.GetResidentsNear()) / population * 1000.0f));
    }
    else
    {
        // An empty city still reports, with shares of 0, so that the series get an entry for this
        // pass too.
        _PostHistory(kResidentialNearHealthSeries, 0);
        _PostHistory(kResidentialNearSchoolSeries, 0);
    }
}

// Quotient queries

Float32 cVYRResidentialSimulator::_CellAverage(bool education, Sint32 x, Sint32 z,
                                               bool& populated) const
{
    // Average of the wealth classes weighted by their residents: 100 at 40 and 50 at 70 give (4000
    // + 3500) / 150 = 50. populated tells a true average of 0 from a cell where nobody lives.
    Sint64 residents = 0;
    Float32 weighted = 0.0f;
    for (Uint32 w = 0; w < kWealths; ++w)
    {
        const Uint16 count = ResidentialCell<Uint16>(mpResidentGrids[w], x, z);
        residents += count;
        weighted +=
            static_cast<Float32>(count) *
            ResidentialQuotient(ResidentialCell<Float32>(GetQuotientGrid(education, w), x, z));
    }
    populated = residents > 0;
    return populated ? weighted / static_cast<Float32>(residents) : 0.0f;
}

// Takes city cells and finds the grid cell by division: with a size of 4, city cell 7 lies in grid
// cell 1. Negative coordinates are refused first, because -1 / 4 is 0 and would read the first
// cell.
Float32 cVYRResidentialSimulator::_AverageAt(bool education, Sint32 x, Sint32 z) const
{
    if (x < 0 || z < 0 || mQuotientCellSize < 1)
        return 0.0f;
    bool populated = false;
    return _CellAverage(education, x / mQuotientCellSize, z / mQuotientCellSize, populated);
}

// Goes through the whole grid on each call, so it is not cheap. It divides by the population of
// the last complete walk, which matches the grids once the walk is over, as it is when
// _PostCityFigures asks.
Float32 cVYRResidentialSimulator::_CityAverage(bool education) const
{
    if (mPopulation == 0 || !mpResidentGrids[0])
        return 0.0f;
    Float32 sum = 0.0f;
    for (Sint32 x = 0; x < mpResidentGrids[0]->GetWidth(); ++x)
        for (Sint32 z = 0; z < mpResidentGrids[0]->GetHeight(); ++z)
            for (Uint32 w = 0; w < kWealths; ++w)
                sum += static_cast<Float32>(ResidentialCell<Uint16>(mpResidentGrids[w], x, z)) *
                       ResidentialQuotient(
                           ResidentialCell<Float32>(GetQuotientGrid(education, w), x, z));
    return sum / static_cast<Float32>(mPopulation);
}

Float32 cVYRResidentialSimulator::GetAverageEQAt(Sint32 x, Sint32 z) const
{
    return _AverageAt(true, x, z);
}

Float32 cVYRResidentialSimulator::GetAverageHQAt(Sint32 x, Sint32 z) const
{
    return _AverageAt(false, x, z);
}

// Wealth counts from 1. This returns the stored value of one class as it is, without the limits
// the averages apply; bad arguments give 0.
Float32 cVYRResidentialSimulator::GetEQAt(Sint32 x, Sint32 z, Uint32 wealth) const
{
    if (wealth < 1 || wealth > kWealths || x < 0 || z < 0 || mQuotientCellSize < 1)
        return 0.0f;
    return ResidentialCell<Float32>(mpEQGrids[wealth - 1], x / mQuotientCellSize,
                                    z / mQuotientCellSize);
}

Float32 cVYRResidentialSimulator::GetHQAt(Sint32 x, Sint32 z, Uint32 wealth) const
{
    if (wealth < 1 || wealth > kWealths || x < 0 || z < 0 || mQuotientCellSize < 1)
        return 0.0f;
    return ResidentialCell<Float32>(mpHQGrids[wealth - 1], x / mQuotientCellSize,
                                    z / mQuotientCellSize);
}

Float32 cVYRResidentialSimulator::GetCityAverageEQ() const
{
    return _CityAverage(true);
}

Float32 cVYRResidentialSimulator::GetCityAverageHQ() const
{
    return _CityAverage(false);
}

// Builds a new grid of truncated cell averages. The caller receives a reference and must release
// it; the local one goes when the method returns. Cells without residents hold 0 and take part in
// the minimum, unlike in _FindExtremes.
void cVYRResidentialSimulator::_CreateAverageGrid(bool education, cIVYRZurGridFloat32** out,
                                                  Float32* minimum, Float32* maximum) const
{
    cKWRefPtr<cVYRZurGrid<Float32>> grid(new cVYRZurGrid<Float32>());
    grid->Init();
    grid->SetCellSize(mQuotientCellSize);
    grid->SetGridID(education ? kResidentialAverageEQGridID : kResidentialAverageHQGridID);
    Float32 low = 255.0f;
    Float32 high = 0.0f;
    for (Sint32 x = 0; x < grid->GetWidth(); ++x)
        for (Sint32 z = 0; z < grid->GetHeight(); ++z)
        {
            bool populated = false;
            const Float32 value =
                static_cast<Float32>(VYRGridTruncate(_CellAverage(education, x, z, populated)));
            grid->SetCellValue(x, z, value);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    // Either limit may be left out by passing null.
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    *out = grid.get();
    (*out)->AddRef();
}

void cVYRResidentialSimulator::CreateAverageEQGrid(cIVYRZurGridFloat32** out, Float32* minimum,
                                                   Float32* maximum)
{
    _CreateAverageGrid(true, out, minimum, maximum);
}

void cVYRResidentialSimulator::CreateAverageHQGrid(cIVYRZurGridFloat32** out, Float32* minimum,
                                                   Float32* maximum)
{
    _CreateAverageGrid(false, out, minimum, maximum);
}

// Finds the populated cells with the lowest and highest average. Each output is written in either
// case, so none may be null; without a population they are 0 and the result is false.
bool cVYRResidentialSimulator::_FindExtremes(bool education, Sint32* minX, Sint32* minZ,
                                             Sint32* maxX, Sint32* maxZ, Float32* minimum,
                                             Float32* maximum) const
{
    Sint32 cells[4] = {};
    Float32 low = 0.0f;
    Float32 high = 0.0f;
    const bool found = mPopulation != 0 && mpResidentGrids[0];
    if (found)
    {
        low = kMaxQuotient;
        high = -kMaxQuotient;
        const Sint32 size = mQuotientCellSize;
        for (Sint32 x = 0; x < mpResidentGrids[0]->GetWidth(); ++x)
            for (Sint32 z = 0; z < mpResidentGrids[0]->GetHeight(); ++z)
            {
                bool populated = false;
                const Float32 value = _CellAverage(education, x, z, populated);
                if (!populated)
                    continue;
                // Strict comparison: among equal cells the first one met wins, in order of x and
                // then z.
                if (value < low)
                {
                    low = value;
                    // Converts to the city cell in the middle of the grid cell: x = 3 with a size
                    // of 4 gives 12 + 2 = 14.
                    cells[0] = x * size + size / 2;
                    cells[1] = z * size + size / 2;
                }
                if (value > high)
                {
                    high = value;
                    cells[2] = x * size + size / 2;
                    cells[3] = z * size + size / 2;
                }
            }
    }
    *minX = cells[0];
    *minZ = cells[1];
    *maxX = cells[2];
    *maxZ = cells[3];
    *minimum = low;
    *maximum = high;
    return found;
}

bool cVYRResidentialSimulator::FindEQExtremes(Sint32* minX, Sint32* minZ, Sint32* maxX,
                                              Sint32* maxZ, Float32* minimum, Float32* maximum)
{
    return _FindExtremes(true, minX, minZ, maxX, maxZ, minimum, maximum);
}

bool cVYRResidentialSimulator::FindHQExtremes(Sint32* minX, Sint32* minZ, Sint32* maxX,
                                              Sint32* maxZ, Float32* minimum, Float32* maximum)
{
    return _FindExtremes(false, minX, minZ, maxX, maxZ, minimum, maximum);
}

// Loads the exemplar and the curve afresh on each call and gives 0 when there is no tuning. The
// two properties differ in their default points: life expectancy maps HQ one to one up to 200, the
// life factor maps a life of 200 to 100.
Float32 cVYRResidentialSimulator::_LifeCurve(Uint32 property, Float32 at, bool& found) const
{
    cKWRefPtr<cIKWExemplar> exemplar;
    found = ResidentialTuning(exemplar);
    if (!found)
        return 0.0f;
    cVYRPiecewiseLinearCurve curve;
    if (property == kResidentialLifeExpectancyCurve)
        VYRResidentialLoadCurve(curve, {{0, 0}, {200, 200}}, exemplar->GetPropertySet(), property);
    else
        VYRResidentialLoadCurve(curve, {{0, 0}, {200, 100}}, exemplar->GetPropertySet(), property);
    return curve.Evaluate(at);
}

Uint8 cVYRResidentialSimulator::_LifeExpectancyFor(Float32 hq) const
{
    bool found = false;
    return ResidentialTruncateByte(_LifeCurve(kResidentialLifeExpectancyCurve, hq, found));
}

// Goes by the HQ average of the cell over its wealth classes. The result is a whole number from 0
// to 255.
Uint8 cVYRResidentialSimulator::GetLifeExpectancy(Sint32 x, Sint32 z)
{
    return _LifeExpectancyFor(GetAverageHQAt(x, z));
}

Uint8 cVYRResidentialSimulator::GetCityLifeExpectancy()
{
    return _LifeExpectancyFor(GetCityAverageHQ());
}

// Chains both curves: HQ gives the life expectancy, and that gives a percentage, scaled to a
// fraction. By the default points an HQ of 80 means a life of 80, a curve value of 40 and a factor
// of 0.4.
void cVYRResidentialSimulator::GetLifeFactor(Float32* out, Sint32 x, Sint32 z)
{
    bool found = false;
    *out = _LifeCurve(kResidentialLifeFactorCurve, GetLifeExpectancy(x, z), found) * 0.01f;
}

void cVYRResidentialSimulator::GetCityLifeFactor(Float32* out)
{
    bool found = false;
    *out = _LifeCurve(kResidentialLifeFactorCurve, GetCityLifeExpectancy(), found) * 0.01f;
}

// Wealth counts from 1, and anything out of range returns 0.
Uint8 cVYRResidentialSimulator::GetNewcomerAge(Uint32 wealth)
{
    if (wealth < 1 || wealth > kWealths)
        return 0;
    Uint8 age = kResidentialNewcomerAgeDefaults[wealth - 1];
    cKWRefPtr<cIKWExemplar> exemplar;
    if (ResidentialTuning(exemplar))
        GetPropertyUint8(exemplar->GetPropertySet(), kResidentialNewcomerAgeProperties[wealth - 1],
                         age);
    return age;
}

// Hands out the grids in order of wealth, each with a reference that the caller has to release.
// The HQ and resident versions below work alike.
void cVYRResidentialSimulator::GetEQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                                          cIVYRZurGridFloat32** g3)
{
    ResidentialHandOut(mpEQGrids[0], g1);
    ResidentialHandOut(mpEQGrids[1], g2);
    ResidentialHandOut(mpEQGrids[2], g3);
}

void cVYRResidentialSimulator::GetHQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                                          cIVYRZurGridFloat32** g3)
{
    ResidentialHandOut(mpHQGrids[0], g1);
    ResidentialHandOut(mpHQGrids[1], g2);
    ResidentialHandOut(mpHQGrids[2], g3);
}

void cVYRResidentialSimulator::GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                                                cIVYRZurGridUint16** g3)
{
    ResidentialHandOut(mpResidentGrids[0], g1);
    ResidentialHandOut(mpResidentGrids[1], g2);
    ResidentialHandOut(mpResidentGrids[2], g3);
}

// Searches the services' grids and the EQ and HQ grids. The result is borrowed, without an added
// reference. The average grids are not found here, as they are made on request and not kept.
cIVYRZurGridFloat32* cVYRResidentialSimulator::GetFloatGridByID(Uint32 id)
{
    for (cIVYRZurGridFloat32* grid : {mEducation.GetServiceGrid(), mHealth.GetServiceGrid()})
        if (grid && grid->GetGridID() == id)
            return grid;
    for (Uint32 w = 0; w < kWealths; ++w)
        for (cIVYRZurGridFloat32* grid : {mpEQGrids[w].get(), mpHQGrids[w].get()})
            if (grid && grid->GetGridID() == id)
                return grid;
    return nullptr;
}

namespace
{

// Every resident travels to work, in every cell.
constexpr Float32 kWorkforceShare = 1.0f;

} // namespace

Float32* cVYRResidentialSimulator::GetWorkforceShare(Float32& out, Sint32, Sint32)
{
    // Fills the caller's variable and returns its address, so the pointer lives as long as that
    // variable. The coordinates play no part.
    out = kWorkforceShare;
    return &out;
}

// The ratio is the share of the residents that travel to work, the
// workforce share, which is the same in every cell, and a new record's 0.5 without residents.
const Float32* cVYRResidentialSimulator::GetResidentialRatio() const
{
    // The pointer leads to a member that the next call writes again, so a caller that wants to
    // keep the value has to copy it.
    mResidentialRatio = mPopulation > 0 ? kWorkforceShare : 0.5f;
    return &mResidentialRatio;
}

// Buildings

cVYRResidentialService* cVYRResidentialSimulator::_ServiceOf(cIVYROccupant* building)
{
    // Education is asked first, so a building with both capacities counts as a school. A building
    // with neither has no service, and the result is null.
    if (mEducation.HasCapacityProperty(building))
        return &mEducation;
    return mHealth.HasCapacityProperty(building) ? &mHealth : nullptr;
}

void cVYRResidentialSimulator::ApplyAutoFunding(cIVYROccupant* building, const Float32* fundingA,
                                                const Float32* fundingB, bool school)
{
    (school ? mEducation : mHealth).ApplyAutoFunding(building, fundingA, fundingB);
}

void cVYRResidentialSimulator::GetBuildingFunding(cIVYROccupant* building, Float32* lineA,
                                                  Float32* lineB, bool school)
{
    (school ? mEducation : mHealth).GetBuildingFunding(building, lineA, lineB);
}

// Any building that is not a school goes to the health service, without the check that
// GetBuildingCoverage makes through _ServiceOf.
void cVYRResidentialSimulator::GetBuildingStaffing(cIVYROccupant* building, Uint32* served,
                                                   Uint32* staff)
{
    (mEducation.HasCapacityProperty(building) ? mEducation : mHealth)
        .GetStaffing(building, served, staff);
}

bool cVYRResidentialSimulator::GetBuildingCoverage(cIVYROccupant* building, const Float32* level,
                                                   Float32* reach, Float32* radius)
{
    cVYRResidentialService* service = _ServiceOf(building);
    return service && service->GetCoverage(building, level, reach, radius);
}

bool cVYRResidentialSimulator::FindFundingForLoad(cIVYROccupant* building, Float32* out)
{
    // The calls with null serve only to find out which service knows the building; if neither
    // does, the result is false.
    if (mEducation.GetBuildingInfo(building, nullptr))
        return mEducation.FindFundingForLoad(building, out);
    return mHealth.GetBuildingInfo(building, nullptr) && mHealth.FindFundingForLoad(building, out);
}

// Reads the switch of a single building, stored among its own properties. It is separate from the
// service-wide setting that GetAutoFunding returns and Write saves. A building without the
// property counts as off.
bool cVYRResidentialSimulator::GetBuildingAutoFunding(cIVYROccupant* building)
{
    bool on = false;
    GetPropertyBool(building ? building->GetPropertyHolder() : nullptr,
                    cVYRResidentialService::kAutoFundingProperty, on);
    return on;
}

void cVYRResidentialSimulator::SetBuildingAutoFunding(cIVYROccupant* building, bool on)
{
    SetPropertyBool(building ? building->GetPropertyHolder() : nullptr,
                    cVYRResidentialService::kAutoFundingProperty, on);
}

// Appends to out without clearing it. Pending buildings are included, so a newly inserted one
// shows up before the next pass files it.
void cVYRResidentialSimulator::GetOtherBuildings(cVYROccupantRefList* out)
{
    for (const cVYROccupantRefList* list : {&mOthers, &mPendingOthers})
        out->insert(out->end(), list->begin(), list->end());
}

// Save record

bool cVYRResidentialSimulator::Write(cIKWWriteStream& stream)
{
    // The record has no field names, so Read must take each value in this very order. A new value
    // belongs at the end, under a higher kVersion and with a version test in Read.
    stream.WriteUint16(kVersion);
    stream.WriteSint32(mDistanceCellSize);
    for (const auto& grid : mpDistanceGrids)
        VYRWriteObjectRef(stream, grid);
    stream.WriteSint32(mResidentCellSize);
    for (const auto& grid : mpResidentGrids)
        VYRWriteObjectRef(stream, grid);
    VYRWriteObjectRef(stream, mpAgeGrid);
    mEducation.WriteCoverageGrids(stream);
    mHealth.WriteCoverageGrids(stream);
    VYRWriteObjectRef(stream, mEducation.GetServiceGrid());
    VYRWriteObjectRef(stream, mHealth.GetServiceGrid());
    stream.WriteSint32(mQuotientCellSize);
    for (const auto* grids : {&mpEQGrids, &mpHQGrids})
        for (const auto& grid : *grids)
            VYRWriteObjectRef(stream, grid);
    stream.WriteFloat32(mReserved[0]);
    stream.WriteFloat32(mReserved[1]);
    stream.WriteUint32(mStage);
    // Also set when a pass is under way, so a save made in mid-pass is marked as having work left.
    stream.WriteUint8(mbPending || mStage != kStageDone ? 1 : 0);
    stream.WriteSint32(mPopulation);
    // Health precedes education here, while the grids, lists and auto-funding flags are written
    // with education first. Read follows the same alternation.
    mHealth.WriteRecord(stream);
    mEducation.WriteRecord(stream);
    VYRWriteList(stream, mEducation.GetPending());
    VYRWriteList(stream, mHealth.GetPending());
    VYRWriteList(stream, mPendingOthers);
    mEducation.WriteTypeLists(stream);
    mHealth.WriteTypeLists(stream);
    VYRWriteList(stream, mOthers);
    // The cursor goes out whole, so that a walk cut short by a save can go on from its cell.
    stream.WriteSint8(static_cast<Sint8>(mCellIterator.state));
    stream.WriteSint32(mCellIterator.x);
    stream.WriteSint32(mCellIterator.z);
    stream.WriteUint32(static_cast<Uint32>(mCellIterator.step));
    stream.WriteSint32(mCellIterator.xMin);
    stream.WriteSint32(mCellIterator.zMin);
    stream.WriteSint32(mCellIterator.xMax);
    stream.WriteSint32(mCellIterator.zMax);
    stream.WriteUint64(static_cast<Uint64>(mLifeExpectancySum));
    stream.WriteSint32(mPopulationInProgress);
    stream.WriteUint8(mEducation.GetAutoFunding() ? 1 : 0);
    stream.WriteUint8(mHealth.GetAutoFunding() ? 1 : 0);
    return !stream.IsFailed();
}

// Reads the record in the order of Write, then repairs the stage and the cursor. When it returns
// false the members may already be partly overwritten.
bool cVYRResidentialSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A newer record may hold values this code does not know, so it is refused. Older ones are
    // accepted, and what they lack is filled in below.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRResidentialSimulator::Read : Unknown record version (%08x)\n",
                   static_cast<Uint32>(version));
        return false;
    }
    // From here each read depends on the one before: after the first failure && skips the rest, so
    // nothing is taken from a wrong position in the stream.
    bool read = stream.ReadSint32(&mDistanceCellSize);
    for (auto& grid : mpDistanceGrids)
        read = read && VYRReadZurGridRef(stream, grid);
    read = read && stream.ReadSint32(&mResidentCellSize);
    for (auto& grid : mpResidentGrids)
        read = read && VYRReadZurGridRef(stream, grid);
    read =
        read && VYRReadZurGridRef(stream, mpAgeGrid) && mEducation.ReadCoverageGrids(stream) &&
        mHealth.ReadCoverageGrids(stream) && VYRReadZurGridRef(stream, mEducation.ServiceGrid()) &&
        VYRReadZurGridRef(stream, mHealth.ServiceGrid()) && stream.ReadSint32(&mQuotientCellSize);
    for (auto* grids : {&mpEQGrids, &mpHQGrids})
        for (auto& grid : *grids)
            read = read && VYRReadZurGridRef(stream, grid);
    Uint8 pending = 0;
    read = read && stream.ReadFloat32(&mReserved[0]) && stream.ReadFloat32(&mReserved[1]) &&
           stream.ReadUint32(&mStage) && stream.ReadUint8(&pending) &&
           stream.ReadSint32(&mPopulation) && mHealth.ReadRecord(stream, version) &&
           mEducation.ReadRecord(stream, version) &&
           VYRReadOccupantList(stream, mEducation.Pending(), "cVYRResidentialSimulator::Read") &&
           VYRReadOccupantList(stream, mHealth.Pending(), "cVYRResidentialSimulator::Read") &&
           VYRReadOccupantList(stream, mPendingOthers, "cVYRResidentialSimulator::Read") &&
           mEducation.ReadTypeLists(stream) && mHealth.ReadTypeLists(stream) &&
           VYRReadOccupantList(stream, mOthers, "cVYRResidentialSimulator::Read");
    if (!read)
        return false;
    mbPending = pending != 0;
    // Grids of cells smaller than one city cell do not exist.
    if (mDistanceCellSize < 1 || mResidentCellSize < 1 || mQuotientCellSize < 1)
    {
        KWLogError("Error: cVYRResidentialSimulator::Read : Refused cell size (%08x)\n",
                   static_cast<Uint32>(
                       std::min({mDistanceCellSize, mResidentCellSize, mQuotientCellSize})));
        return false;
    }
    // Starting values for records too old to carry them.
    mLifeExpectancySum = 0;
    mPopulationInProgress = 0;
    if (version >= kResidentialIteratorVersion)
    {
        Sint8 state = 0;
        Uint32 step = 0;
        Sint32 bounds[4] = {};
        Uint64 sum = 0;
        if (!stream.ReadSint8(&state) || !stream.ReadSint32(&mCellIterator.x) ||
            !stream.ReadSint32(&mCellIterator.z) || !stream.ReadUint32(&step) ||
            !stream.ReadSint32(&bounds[0]) || !stream.ReadSint32(&bounds[1]) ||
            !stream.ReadSint32(&bounds[2]) || !stream.ReadSint32(&bounds[3]) ||
            !stream.ReadUint64(&sum))
            return false;
        mCellIterator.state = static_cast<Uint8>(state);
        mCellIterator.step = static_cast<Sint32>(step);
        VYRAreaSetBoundsFromRect(mCellIterator, bounds);
        mLifeExpectancySum = static_cast<Sint64>(sum);
        if (version >= kResidentialProgressVersion && !stream.ReadSint32(&mPopulationInProgress))
            return false;
    }
    else
    {
        // Older records have no cursor, so the walk starts at the first cell. If it was under way,
        // it starts by way of stage 11, which clears the sums that such a record cannot supply.
        VYRAreaSetCell(mCellIterator, 0, 0);
        if (mStage == kResidentialOldPreRelaxStage)
            mStage = 11;
    }
    // Stays zero for records before version 7, so auto funding is off after loading them.
    Uint8 autoFunding[2] = {};
    if (version >= kResidentialAutoFundingVersion &&
        (!stream.ReadUint8(&autoFunding[0]) || !stream.ReadUint8(&autoFunding[1])))
        return false;
    mEducation.SetAutoFunding(autoFunding[0] != 0);
    mHealth.SetAutoFunding(autoFunding[1] != 0);
    // A damaged stage or cursor starts the pass again; the scratch grid of stages 1 to 3 is
    // not saved, so they start from its set-up.
    const VYRCellArea& cursor = mCellIterator;
    const bool walking =
        cursor.state == VYRCellArea::kNotStarted || cursor.state == VYRCellArea::kWalking;
    // Matters only while the cursor is walking or about to; a finished cursor may lie beyond the
    // bounds.
    const bool outside = cursor.x < cursor.xMin || cursor.x > cursor.xMax ||
                         cursor.z < cursor.zMin || cursor.z > cursor.zMax;
    // Otherwise stages 1 to 3 are moved on by 12 to their set-ups 13 to 15: stage 2 becomes 14,
    // which seeds wealth index 1 again and leads back to 2.
    if (mStage >= kStageCount || cursor.step != 1 || cursor.state > VYRCellArea::kFinished ||
        (walking && outside))
    {
        mStage = 0;
        mCellIterator.step = 1;
        VYRAreaSetCell(mCellIterator, 0, 0);
    }
    else if (mStage >= 1 && mStage <= 3)
        mStage += 12;
    // The pass record is not part of the save, so the next slice of the walk has to fill it.
    mbPassRecordReady = false;
    // Tells _OnInit to keep the sizes, population and stage just read.
    mbSized = true;
    return !stream.IsFailed();
}
