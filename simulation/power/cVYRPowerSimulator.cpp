/*
 * Keeps a city's power state: per-cell demand, four bit maps of the network and of powered cells,
 * the plants and poles, and the monthly output history. Init takes the subsystems and tuning
 * first, then the city size, then makes empty maps or fits the loaded ones to that size. From then
 * on messages drive it: day and idle events advance a stepwise cycle, while changes to buildings,
 * zones, terrain and trade deals go to their handlers. Write and Read carry the state across a
 * save in one fixed field order. Queries answer from the maps without starting a cycle.
 */
#include "simulation/power/cVYRPowerSimulator.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/KWExemplarKinds.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/power/VYRPowerValues.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>

namespace
{

constexpr Uint32 kPowerEvents[] = {kVYRZurNewMonth, kVYRZurNewDay, kVYRZurIdle};
// Each message here has its own case in DoMessage; one added without a case would fall to the
// default and be ignored. The timed events above are registered separately, through AddZurEvents.
constexpr Uint32 kPowerMessages[] = {kVYRMessageInsertOccupant,
                                     kVYRMessageRemoveOccupant,
                                     kVYRMessageZoningChange,
                                     kVYRMessageTypeIngredChangesMade,
                                     kVYRMessageTerrainHeightsChanged,
                                     kVYRMessageOrdinanceUpdated,
                                     kMessageStateChanged,
                                     kVYRMessageNeighborDealChanged,
                                     kVYRMessageConnectionsReady,
                                     kVYRMessagePostCityInit};
const cKWPersistResourceKey kPowerTuningKey(kKWExemplarType, 0xe7e2c2db, 0xc911e35b);
constexpr Uint32 kPowerMarginProperty = 0xa911e2f1;
constexpr Uint32 kPowerEfficiencyProperty = 0x6911e2df;
constexpr Uint32 kPowerFundingLimitProperty = 0xe911e2d1;
// These three fill the fields of mReportThresholds in order. The first and third are percentages
// scaled to fractions, the second is a plain integer.
constexpr Uint32 kPowerThresholdProperties[] = {0x09122027, 0x2912202e, 0x49122036};
constexpr Uint32 kPowerAgingByFundingProperty = 0x0911e2e8;
constexpr Uint32 kPowerAgingByLoadProperty = 0x0911e2e9;
constexpr Uint32 kPowerPoleDecayProperty = 0xaa713782;
constexpr Uint32 kPowerDemandOrdinanceProperty = 0x0911e117;
constexpr Uint32 kPowerPlantRemovalOrdinance = 0xe0d0722e;
constexpr Uint32 kPowerCaptionGroup = 0x6a3ff01c;
constexpr Uint32 kPowerDepartmentCaption = 0x4a493980;
constexpr Uint32 kPowerLineCaption = 0x2a75f757;
constexpr Uint32 kPowerLine = 1;
// The largest side of a city: its 8 x 8 blocks are numbered in a byte along each axis.
constexpr Uint32 kPowerUnsizedMaxSide = 2048;

// The built-in points go in before the exemplar is consulted, so the curve has points of its own
// to start from on each call, including a reload of the tuning.
void PowerSetCurve(cVYRPiecewiseLinearCurve& curve,
                   std::initializer_list<cVYRPiecewiseLinearCurve::cPoint> points, Uint32 property)
{
    curve.SetPoints(points);
    curve.LoadFromExemplar(kPowerTuningKey, property);
}

} // namespace

// The table is one entry shorter than the number of plant types, so the highest type index lies
// past its end. Don't index it with a type that hasn't been checked.
const Uint32 cVYRPowerSimulator::kPlantSeries[kVYRPowerPlantTypeCount - 1] = {
    0xaa120d5e, 0xaa120d61, 0xaa120d63, 0xaa120d65, 0xaa120d66,
    0xaa120d68, 0xaa120d6a, 0xaa120d6b, 0xaa120d6d};

cVYRPowerSimulator::cVYRPowerSimulator() = default;

cVYRPowerSimulator::~cVYRPowerSimulator() = default;

cIKWUnknown* cVYRPowerSimulator::Create()
{
    // The object is returned without a reference being added here.
    return static_cast<cIVYRPowerSimulator*>(new cVYRPowerSimulator());
}

// ---- Lifecycle

void cVYRPowerSimulator::_OnInit()
{
    _TakeSubsystems();
    _ReadTuning();
    mRegistrations.AddZurEvents(kPowerEvents, "cVYRPowerSimulator", kVYRZurModeEstablished);
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        for (Uint32 series : kPlantSeries)
            history->SetSeriesLimit(series, 2);
    mRegistrations.AddMessages(kPowerMessages);
    // The size must be known before the demand rows, bit maps and grid are touched, as all of them
    // are measured by mWidth and mHeight.
    _TakeCitySize();
    // This has to come before the resize below, which makes the row count match and so hides the
    // difference. With 128 loaded rows in a city of 256, the flag turns true here, the rows become
    // 256 by 256 zeros, and _FitGridsToCity then knows to rebuild. A mismatch already noted by
    // _ReadDemand is kept.
    mbLoadedMapsMisfit =
        mbLoadedMapsMisfit || (mbGridsMade && mDemand.size() != static_cast<size_t>(mWidth));
    if (mDemand.size() != static_cast<size_t>(mWidth))
    {
        mDemand.resize(static_cast<size_t>(mWidth));
        for (auto& row : mDemand)
            row.assign(static_cast<size_t>(mHeight), 0);
    }
    if (!mbGridsMade)
        _MakeGrids();
    else
        _FitGridsToCity();
    // A loaded city without the department gets one as a new city does.
    _MakeDepartment();
}

void cVYRPowerSimulator::_TakeSubsystems()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpZoneManager, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpDemolition, kVYRSubsystemDemolition);
    VYRTakeSubsystem(mpNeighborsSimulator, kVYRSubsystemNeighborsSimulator);
    VYRTakeSubsystem(mpBudgetSimulator, kVYRSubsystemBudgetSimulator);
    // A department that came with the record is kept; the budget simulator is asked only when none
    // is held. If it has none either, _MakeDepartment creates one at the end of Init.
    if (mpBudgetSimulator && !mpDepartment)
        mpDepartment = mpBudgetSimulator->GetDepartmentBudget(kDepartmentID);
}

void cVYRPowerSimulator::_TakeCitySize()
{
    // The size stays 0 when there is no city or its shape is refused. The maps are then empty, and
    // the cell tests answer false for every cell.
    mWidth = mHeight = 0;
    if (!mpCity)
        return;
    // A side of 256 is accepted; 100 is refused because it isn't a multiple of 32, and 4096
    // because it exceeds the limit. _CitySide applies the same conditions, so the two must change
    // together.
    const Sint32 width = mpCity->GetCellCountX();
    // The bit maps are square, of whole words a row.
    if (width > 0 && width % 32 == 0 && width == mpCity->GetCellCountZ() &&
        static_cast<Uint32>(width) <= kPowerUnsizedMaxSide)
        mWidth = mHeight = width;
}

// Runs at Init and again whenever the tuning resources change. Every value is first put back to
// its default, so a property that has since gone from the exemplar doesn't leave its old value
// behind.
void cVYRPowerSimulator::_ReadTuning()
{
    mConductorMargin = 2;
    mFundingLimit = 1.2f;
    mReportThresholds = {};
    PowerSetCurve(mEfficiencyByFunding, {{100.0f, 100.0f}, {120.0f, 110.0f}},
                  kPowerEfficiencyProperty);
    PowerSetCurve(mAgingByFunding, {{0.0f, 1.0f}, {1.0f, 1.0f}}, kPowerAgingByFundingProperty);
    PowerSetCurve(mAgingByLoad, {{0.0f, 1.0f}, {1.0f, 1.0f}}, kPowerAgingByLoadProperty);
    PowerSetCurve(mPoleDecayByFunding, {{0.0f, -0.02f}, {120.0f, 0.01f}}, kPowerPoleDecayProperty);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources &&
        resources->GetResource(kPowerTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
    {
        const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
        GetPropertyUint32(tuning, kPowerMarginProperty, mConductorMargin);
        // One variable serves three properties. Each use is guarded by its own successful read, so
        // a value left from an earlier property is never applied. A funding limit of 120 becomes
        // 1.2.
        Float32 percent = 0.0f;
        if (GetPropertyFloat32(tuning, kPowerFundingLimitProperty, percent))
            mFundingLimit = percent * 0.01f;
        if (GetPropertyFloat32(tuning, kPowerThresholdProperties[0], percent))
            mReportThresholds.first = percent * 0.01f;
        GetPropertySint32(tuning, kPowerThresholdProperties[1], mReportThresholds.second);
        if (GetPropertyFloat32(tuning, kPowerThresholdProperties[2], percent))
            mReportThresholds.third = percent * 0.01f;
    }
    mDemandMultiplier = _OrdinanceDemandMultiplier();
}

Float32 cVYRPowerSimulator::_OrdinanceDemandMultiplier() const
{
    auto* ordinances =
        VYRGetCachedCitySubsystemAs<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
    // Without an ordinance simulator the factor is 1, which leaves demand unscaled.
    return ordinances ? ordinances->GetEffectProduct(kPowerDemandOrdinanceProperty, 0) : 1.0f;
}

void cVYRPowerSimulator::_MakeDepartment()
{
    // Does nothing when a department was loaded or found, so a city doesn't get a second one.
    if (mpDepartment || !mpBudgetSimulator)
        return;
    mpDepartment = VYRMakeDepartment(*mpBudgetSimulator,
                                     {kDepartmentID, kDepartmentGroup, kPowerCaptionGroup,
                                      kPowerDepartmentCaption, kPowerLine, kPowerLineCaption},
                                     &mFundingLimit);
}

void cVYRPowerSimulator::_MakeGrids()
{
    // Set so that a later Init fits the existing maps and does not empty them again. Read sets the
    // same flag for a loaded city.
    mbGridsMade = true;
    mReservedFlag = 0;
    mbRestartRequested = false;
    mbPlantReviewDue = false;
    mbDirtyRectValid = false;
    _AllocateBits();
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpPowerGrid, 1, kGridID))
        mpPowerGrid->Fill(0);
    // The two-dimensional history is contiguous, so it is cleared as one run of kMonthSlots times
    // kVYRPowerPlantTypeCount values. The totals are cleared with it because they are kept as
    // running sums of its slots.
    std::fill(&mOutputHistory[0][0], &mOutputHistory[0][0] + kMonthSlots * kVYRPowerPlantTypeCount,
              0);
    std::fill(std::begin(mOutputTotals), std::end(mOutputTotals), 0);
    mPhase = kPhaseIdle;
}

void cVYRPowerSimulator::_AllocateBits()
{
    // One bit a cell: a city of 64 by 64 has 4096 cells and needs 128 words. The division is exact
    // because _TakeCitySize accepts only sides that are multiples of 32.
    mWordCount = static_cast<Uint32>(mWidth) * static_cast<Uint32>(mHeight) / 32;
    for (cBits* bits : {&mNetworkBits, &mConductorBits, &mNextPoweredBits, &mPoweredBits})
        bits->assign(mWordCount, 0);
}

void cVYRPowerSimulator::_FitGridsToCity()
{
    const bool gridFits =
        mpPowerGrid && mpPowerGrid->GetWidth() == mWidth && mpPowerGrid->GetHeight() == mHeight;
    // Init compares only the number of rows, so the length of each row is checked here.
    const bool demandFits =
        std::all_of(mDemand.begin(), mDemand.end(),
                    [this](const auto& row) { return row.size() == static_cast<size_t>(mHeight); });
    if (!mbLoadedMapsMisfit && gridFits && demandFits &&
        mWordCount == static_cast<Uint32>(mWidth) * static_cast<Uint32>(mHeight) / 32)
        return;
    // What the record held belongs to another city size, or is missing: the maps start empty,
    // the consumers' demand is taken from the buildings again, nothing is powered until the
    // next cycle, and the whole city is rebuilt at the next step.
    KWLogWarning("Warning: cVYRPowerSimulator::Init : the saved power maps do not fit the city; "
                 "they are made again from its buildings, lines and zones\n");
    mbLoadedMapsMisfit = false;
    _AllocateBits();
    // Cleared before the buildings are counted, so that no loaded amount survives in a cell that
    // has no consumer.
    for (auto& row : mDemand)
        row.assign(static_cast<size_t>(mHeight), 0);
    _TakeDemandFromBuildings();
    // Only a grid of the wrong size is released. One that fits is kept and set to zero with the
    // rest.
    if (!gridFits)
        VYRReleaseZurGrid(mpPowerGrid);
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpPowerGrid, 1, kGridID))
        mpPowerGrid->Fill(0);
    // With no accepted city size the rectangle would end at -1, so none is added.
    if (mWidth > 0)
        _AddDirtyRect({0, 0, mWidth - 1, mHeight - 1});
    mbRestartRequested = true;
}

void cVYRPowerSimulator::_OnShutdown()
{
    mbGridsMade = false;
    mpCity.Reset();
    mpOccupantManager.Reset();
    mpDemolition.Reset();
    mpZoneManager.Reset();
    mpDepartment.Reset();
    mpBudgetSimulator.Reset();
    mPlants.clear();
    // The poles are disconnected while the list still holds them all, before clearing it drops the
    // references.
    for (const auto& pole : mPoles)
        pole->DisconnectAll(false);
    mPoles.clear();
    mPoleCount = 0;
    mBrokenPoles = 0;
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity
    // allocated.
    for (cBits* bits : {&mNetworkBits, &mConductorBits, &mNextPoweredBits, &mPoweredBits})
        cBits().swap(*bits);
    mWordCount = 0;
    VYRReleaseZurGrid(mpPowerGrid);
    mpNeighborsSimulator.Reset();
    mDemand.clear();
}

// ---- Messages

bool cVYRPowerSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageConnectionsReady:
            mbConnectionsReady = true;
            break;
        case kVYRMessageZurNewDay:
        case kVYRMessageZurIdle:
            RunCycleStep();
            break;
        case kVYRMessageZurNewMonth:
            _OnNewMonth();
            break;
        case kVYRMessageZoningChange:
            // Argument 2 carries the changed cells as a bit grid, but only its bounding rectangle
            // is passed on. A null pointer ends the case with nothing done.
            if (const auto* cells = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2)))
            {
                const KWRect& rect = cells->GetRect();
                _OnZoningChange({rect.left, rect.top, rect.right, rect.bottom},
                                message->GetData(3));
            }
            break;
        case kVYRMessagePostCityInit:
            _CheckPolesAfterCityInit();
            break;
        case kVYRMessageTerrainHeightsChanged:
            _OnTerrainMessage(*message);
            break;
        case kVYRMessageTypeIngredChangesMade:
            _ReadTuning();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            // Insertions and removals share the unpacking. An occupant that carries the preview
            // property is ignored both ways, so it never enters the plants, poles or demand
            // through these messages.
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant ||
                VYRPowerHasProperty(occupant, kPreviewProperty))
                break;
            if (message->GetType() == kVYRMessageInsertOccupant)
                _OnOccupantInserted(occupant);
            else
                _OnOccupantRemoved(occupant);
            break;
        }
        case kVYRMessageOrdinanceUpdated:
            // Only the plant removal ordinance matters here, and only when argument 3 is nonzero;
            // other ordinance updates are ignored.
            if (message->GetData(2) == kPowerPlantRemovalOrdinance && message->GetData(3) != 0)
                _OnOrdinanceUpdated();
            break;
        case kMessageStateChanged:
        {
            cKWRefPtr<cIVYRLot> lot;
            if (message->GetObject(2, kVYRLotIID, lot.AsPPVoid()) && lot)
                _OnLotStateChanged(lot);
            break;
        }
        case kVYRMessageNeighborDealChanged:
            if (VYRIsTradeDealChange(*message, kNeighborDealBuyPower, kNeighborDealSellPower))
            {
                // A changed power deal drops the position the cycle had reached and asks for a
                // restart, so that figures worked out under the old deal aren't carried on.
                mPhase = kPhaseIdle;
                mbRestartRequested = true;
            }
            break;
        default:
            break;
    }
    return true;
}

void cVYRPowerSimulator::_OnTerrainMessage(const cIKWMessage& message)
{
    const Uint32 kind = message.GetData(4);
    // The width is tested because the clamps below would otherwise give an upper bound of -1.
    if (kind == 4 || kind == 5 || mWidth <= 0)
        return;
    // Each range packs its first cell in the upper 16 bits and its last in the lower 16. For
    // 0x000A0014 that is 10 to 20, and the rectangle covers 9 to 20: the low side is widened by
    // one cell, the high side is not. Both ends are then clamped to the city.
    const Uint32 xRange = message.GetData(1);
    const Uint32 zRange = message.GetData(2);
    const cRect cells = {
        std::max(static_cast<Sint32>(xRange >> 16) - 1, 0),
        std::max(static_cast<Sint32>(zRange >> 16) - 1, 0),
        std::min(static_cast<Sint32>(xRange & 0xFFFF), mWidth - 1),
        std::min(static_cast<Sint32>(zRange & 0xFFFF), mHeight - 1),
    };
    _OnTerrainChanged(cells);
}

// ---- Record

bool cVYRPowerSimulator::Write(cIKWWriteStream& stream)
{
    // _ReadBody takes the fields back in exactly this order and width. A field added or moved must
    // change in both places, with a higher kVersion and a branch for older records.
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, static_cast<cIKWSerializableObject*>(mpDepartment.get()));
    for (Sint32 value : {mMonthSlot, mCapacitySum, mDrawSum})
        stream.WriteSint32(value);
    stream.WriteFloat32(mSpareRatio);
    for (Sint32 value : {mConsumerCount, mPoweredConsumerCells, mUnpoweredConsumers, mTotalDemand})
        stream.WriteSint32(value);
    stream.WriteSint64(mPoleUpkeepSum);
    for (Sint32 value : {mCapacity, mDraw, mImported, mExported, mNetworkDemand})
        stream.WriteSint32(value);
    VYRWriteObjectRef(stream, mpPowerGrid.get());
    const Uint32 rows = static_cast<Uint32>(mDemand.size());
    // Taken from the first row. Shorter rows are filled out with zeros below, so the number of
    // cells always equals rows times columns.
    const Uint32 columns = mDemand.empty() ? 0 : static_cast<Uint32>(mDemand.front().size());
    stream.WriteUint32(rows);
    stream.WriteUint32(columns);
    // Every row is written with the first row's length, which is how a load reads them.
    for (const auto& row : mDemand)
        for (Uint32 z = 0; z < columns; ++z)
            stream.WriteSint16(z < row.size() ? static_cast<Sint16>(row[z]) : 0);
    for (const auto& row : mOutputHistory)
        for (Sint32 value : row)
            stream.WriteSint32(value);
    for (Sint32 value : mOutputTotals)
        stream.WriteSint32(value);
    // This count tells the reader how many plant entries follow the per-type counts, so
    // mPlantCount must equal the size of mPlants whenever a record is written.
    stream.WriteSint32(mPlantCount);
    for (Sint32 value : mPlantsOfType)
        stream.WriteSint32(value);
    for (const sPlant& plant : mPlants)
    {
        stream.WriteUint32(plant.state);
        VYRWriteObjectRef(stream, plant.occupant.get());
    }
    stream.WriteUint32(static_cast<Uint32>(mPoles.size()));
    stream.WriteUint32(mBrokenPoles);
    for (const auto& pole : mPoles)
        VYRWriteObjectRef(stream, pole.get());
    stream.WriteUint32(mWordCount);
    // The record puts the powered map before the next powered one, unlike the lists in
    // _AllocateBits and _OnShutdown. _ReadBits uses the same order; changing only one side would
    // swap the two maps on load.
    for (const cBits* bits : {&mNetworkBits, &mConductorBits, &mPoweredBits, &mNextPoweredBits})
        for (Uint32 i = 0; i < mWordCount; ++i)
            stream.WriteUint32(i < bits->size() ? (*bits)[i] : 0);
    stream.WriteUint8(mReservedFlag);
    // A filler byte, which the reader takes and discards to stay aligned with the fields after it.
    stream.WriteUint8(0);
    stream.WriteSint32(mReferenceDay);
    stream.WriteUint8(mbRestartRequested ? 1 : 0);
    stream.WriteUint8(mbPlantReviewDue ? 1 : 0);
    stream.WriteUint32(mPhase);
    return !stream.IsFailed();
}

bool cVYRPowerSimulator::Read(cIKWReadStream& stream)
{
    // Marks the maps as loaded, so Init goes to _FitGridsToCity. _MakeGrids would wipe the output
    // history, the totals and the phase that are about to be read.
    mbGridsMade = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVersion)
        return false;
    if (!_ReadBody(stream, version) || stream.IsFailed())
        return false;
    // A damaged save's cycle position starts the cycle again.
    if (mMonthSlot < 0 || mMonthSlot >= static_cast<Sint32>(kMonthSlots) || mPhase > kPhaseIdle)
    {
        // The slot indexes mOutputHistory in _AdvanceMonthSlot, so a value outside the range would
        // reach beyond the array. kPhaseIdle is the highest phase accepted.
        mMonthSlot = 0;
        mPhase = kPhaseIdle;
        mbRestartRequested = true;
    }
    return true;
}

bool cVYRPowerSimulator::_ReadBody(cIKWReadStream& stream, Uint16 version)
{
    static constexpr const char* kCaller = "cVYRPowerSimulator::Read";
    if (!VYRReadRef(stream, kVYRDepartmentBudgetIID, mpDepartment))
        return false;
    for (Sint32* value : {&mMonthSlot, &mCapacitySum, &mDrawSum})
        stream.ReadSint32(value);
    // Records before version 6 hold the ratio as a whole percentage: 25 is read as 0.25. Both
    // forms take four bytes, but the bits mean different things.
    if (version >= 6)
        stream.ReadFloat32(&mSpareRatio);
    else
    {
        Sint32 percent = 0;
        stream.ReadSint32(&percent);
        mSpareRatio = static_cast<Float32>(percent) * 0.01f;
    }
    for (Sint32* value :
         {&mConsumerCount, &mPoweredConsumerCells, &mUnpoweredConsumers, &mTotalDemand})
        stream.ReadSint32(value);
    stream.ReadSint64(&mPoleUpkeepSum);
    for (Sint32* value : {&mCapacity, &mDraw, &mImported, &mExported, &mNetworkDemand})
        stream.ReadSint32(value);
    if (!VYRReadZurGridRef(stream, mpPowerGrid))
        return false;
    if (!_ReadDemand(stream))
        return false;
    for (auto& row : mOutputHistory)
        for (Sint32& value : row)
            stream.ReadSint32(&value);
    for (Sint32& value : mOutputTotals)
        stream.ReadSint32(&value);
    Uint32 plantCount = 0;
    // A record's plant holds a state and a reference of at least four bytes.
    if (!VYRReadRecordCount(stream, plantCount, 8, kCaller) ||
        plantCount > static_cast<Uint32>(std::numeric_limits<Sint32>::max()))
        return false;
    for (Sint32& value : mPlantsOfType)
        stream.ReadSint32(&value);
    mPlants.clear();
    for (Uint32 i = 0; i < plantCount && !stream.IsFailed(); ++i)
    {
        sPlant plant;
        stream.ReadUint32(&plant.state);
        if (!VYRReadRef(stream, kVYROccupantIID, plant.occupant))
            return false;
        // A reference that did not resolve names no plant.
        if (plant.occupant)
            mPlants.push_back(std::move(plant));
    }
    // Recounted from the plants that were kept, since unresolved references were dropped. If 5
    // were recorded and one didn't resolve, the count is 4 and the next Write stays consistent.
    mPlantCount = static_cast<Sint32>(mPlants.size());
    Uint32 poleCount = 0;
    // A pole is a reference of four bytes.
    if (!VYRReadRecordCount(stream, poleCount, 4, kCaller))
        return false;
    stream.ReadUint32(&mBrokenPoles);
    if (!VYRReadNamedRefs(stream, kVYRPowerPoleOccupantIID, poleCount, mPoles))
        return false;
    mPoleCount = static_cast<Uint32>(mPoles.size());
    // Keeps the broken poles from outnumbering the poles held: 7 recorded as broken with 5 poles
    // loaded becomes 5.
    mBrokenPoles = std::min(mBrokenPoles, mPoleCount);
    if (!_ReadBits(stream))
        return false;
    Uint8 byte = 0;
    stream.ReadUint8(&mReservedFlag);
    stream.ReadUint8(&byte);
    stream.ReadSint32(&mReferenceDay);
    stream.ReadUint8(&byte);
    mbRestartRequested = byte != 0;
    stream.ReadUint8(&byte);
    mbPlantReviewDue = byte != 0;
    stream.ReadUint32(&mPhase);
    return true;
}

bool cVYRPowerSimulator::_ReadDemand(cIKWReadStream& stream)
{
    Uint32 rows = 0;
    Uint32 columns = 0;
    stream.ReadUint32(&rows);
    stream.ReadUint32(&columns);
    if (stream.IsFailed())
        return false;
    // Both sides are bounded before anything is allocated, and either both or neither may be zero.
    if (rows > kPowerUnsizedMaxSide || columns > kPowerUnsizedMaxSide ||
        (columns == 0) != (rows == 0))
        return false;
    // Maps of another city's size are read as they stand and made again once the city starts.
    const Sint32 side = _CitySide();
    // When the city size isn't known yet, side is 0 and nothing is flagged. Init and
    // _FitGridsToCity compare the sizes again later.
    mbLoadedMapsMisfit =
        side > 0 && (rows != static_cast<Uint32>(side) || columns != static_cast<Uint32>(side));
    Uint64 left = 0;
    // Each cell takes two bytes, so 256 by 256 cells need 131072 bytes. A record too short for its
    // claimed size is refused before the memory is taken. The test is skipped when the stream
    // can't tell how much is left.
    if (VYRGetBytesLeft(stream, left) && Uint64{rows} * columns * 2 > left)
        return false;
    mDemand.assign(rows, std::vector<Uint16>(columns, 0));
    for (auto& row : mDemand)
        for (Uint16& cell : row)
        {
            Sint16 value = 0;
            stream.ReadSint16(&value);
            cell = static_cast<Uint16>(value);
        }
    return !stream.IsFailed();
}

bool cVYRPowerSimulator::_ReadBits(cIKWReadStream& stream)
{
    Uint32 words = 0;
    stream.ReadUint32(&words);
    // Counted in 64 bits so that the products can't wrap. Demand rows of 256 by 256 give 65536
    // cells, which calls for exactly 2048 words. _ReadDemand must therefore have run first.
    const Uint64 cells = mDemand.empty() ? 0 : Uint64{mDemand.size()} * mDemand.front().size();
    // The maps cover the cells the demand rows do.
    if (stream.IsFailed() || Uint64{words} * 32 != cells)
        return false;
    Uint64 left = 0;
    // Sixteen bytes for each word: four maps of four bytes.
    if (VYRGetBytesLeft(stream, left) && Uint64{words} * 16 > left)
        return false;
    mWordCount = words;
    for (cBits* bits : {&mNetworkBits, &mConductorBits, &mPoweredBits, &mNextPoweredBits})
    {
        bits->assign(words, 0);
        for (Uint32& word : *bits)
            stream.ReadUint32(&word);
    }
    // The maps answer for the cells they cover until Init fits them to the city.
    const size_t side = mDemand.size();
    // Later, Init replaces this size with the city's own through _TakeCitySize.
    if (side > 0 && side == mDemand.front().size() && side % 32 == 0)
        mWidth = mHeight = static_cast<Sint32>(side);
    return !stream.IsFailed();
}

Sint32 cVYRPowerSimulator::_CitySide() const
{
    // A size already taken wins; otherwise the city is asked, which lets a record be checked
    // before Init has run.
    if (mWidth > 0)
        return mWidth;
    const cIVYRCity* city = mpCity ? mpCity.get() : VYRGetCity();
    if (!city)
        return 0;
    const Sint32 width = city->GetCellCountX();
    return width > 0 && width % 32 == 0 && width == city->GetCellCountZ() &&
                   static_cast<Uint32>(width) <= kPowerUnsizedMaxSide
               ? width
               : 0;
}

// ---- Queries

void cVYRPowerSimulator::WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const
{
    const Float32 sizeX = mpCity ? mpCity->GetCellSizeX() : 1.0f;
    const Float32 sizeZ = mpCity ? mpCity->GetCellSizeZ() : 1.0f;
    // Truncation goes toward zero. With cells of 16, a position of 40 is 2.5 and gives cell 2,
    // while -8 is -0.5 and gives cell 0, not -1.
    cellX = VYRPowerTruncate(x * (1.0f / sizeX));
    cellZ = VYRPowerTruncate(z * (1.0f / sizeZ));
}

void cVYRPowerSimulator::CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const
{
    x = (mpCity ? mpCity->GetCellSizeX() : 1.0f) * static_cast<Float32>(cellX);
    z = (mpCity ? mpCity->GetCellSizeZ() : 1.0f) * static_cast<Float32>(cellZ);
}

void cVYRPowerSimulator::CellToGridCell(Sint32 x, Sint32 z, Sint32& gridX, Sint32& gridZ) const
{
    // The power grid has one cell for each city cell, so both conversions pass the coordinates
    // through unchanged.
    gridX = x;
    gridZ = z;
}

void cVYRPowerSimulator::GridCellToCell(Sint32 x, Sint32 z, Sint32& cellX, Sint32& cellZ) const
{
    cellX = x;
    cellZ = z;
}

Sint32 cVYRPowerSimulator::GetRecentOutput() const
{
    // Added up in 64 bits and saturated only at the end, so large totals can't wrap.
    Sint64 sum = 0;
    for (Sint32 value : mOutputTotals)
        sum += value;
    return VYRPowerSaturate(sum);
}

Sint32 cVYRPowerSimulator::GetRecentOutputOfType(Uint32 type) const
{
    return type < kVYRPowerPlantTypeCount ? mOutputTotals[type] : 0;
}

Sint32 cVYRPowerSimulator::GetPlantCountOfType(Uint32 type) const
{
    return type < kVYRPowerPlantTypeCount ? mPlantsOfType[type] : 0;
}

Sint32 cVYRPowerSimulator::GetDemandAt(Sint32 x, Sint32 z) const
{
    if (x < 0 || z < 0 || static_cast<size_t>(x) >= mDemand.size() ||
        static_cast<size_t>(z) >= mDemand[static_cast<size_t>(x)].size())
        return 0;
    // Stored unsigned but read as signed, matching the 16-bit values in the record: a stored 65535
    // is returned as -1. The first index is x and the second is z, and cells outside the map give
    // 0.
    return static_cast<Sint16>(mDemand[static_cast<size_t>(x)][static_cast<size_t>(z)]);
}

bool cVYRPowerSimulator::IsPoweredAt(Sint32 x, Sint32 z)
{
    // The cast selects the const overload. Without it this method would call itself without end.
    return static_cast<const cVYRPowerSimulator*>(this)->IsPoweredAt(x, z);
}

bool cVYRPowerSimulator::IsPoweredAt(Sint32 x, Sint32 z) const
{
    return _TestBit(mPoweredBits, x, z);
}

bool cVYRPowerSimulator::IsConductorAt(Sint32 x, Sint32 z) const
{
    return _TestBit(mConductorBits, x, z);
}

bool cVYRPowerSimulator::_IsInCity(Sint32 x, Sint32 z) const
{
    return x >= 0 && z >= 0 && x < mWidth && z < mHeight;
}

bool cVYRPowerSimulator::_TestBit(const cBits& bits, Sint32 x, Sint32 z) const
{
    if (!_IsInCity(x, z))
        return false;
    // Bits run row by row along x. With a width of 64, cell (37, 2) is bit 165, which lies in word
    // 5 at bit 5. Using x % 32 for the bit works only because the width is a multiple of 32.
    const size_t index = (static_cast<size_t>(z) * static_cast<size_t>(mWidth) + x) / 32;
    return index < bits.size() && (bits[index] >> (x % 32) & 1) != 0;
}

void cVYRPowerSimulator::GetPowerPlants(cVYROccupantRefList& list) const
{
    for (const sPlant& plant : mPlants)
        list.emplace_back(plant.occupant);
}

bool cVYRPowerSimulator::IsOccupantPowered(cIVYROccupant* occupant) const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const cIVYRLot* lot = lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
    if (!lot)
        return false;
    // False needs Flag3 set and Flag4 clear; a lot with neither flag counts as powered. An
    // occupant without a lot was already answered with false.
    return lot->GetFlag4() || !lot->GetFlag3();
}

bool cVYRPowerSimulator::GetConsumption(cIVYROccupant* occupant, Uint32& out) const
{
    // When the property is absent, out is left as it was, so callers must check the result before
    // using it.
    if (!VYRPowerHasProperty(occupant, kConsumptionProperty))
        return false;
    out = VYRPowerUint32(occupant, kConsumptionProperty);
    return true;
}

bool cVYRPowerSimulator::GetCapacityAndOutput(cIVYROccupant* occupant, Sint32& capacity,
                                              Sint32& output) const
{
    if (!VYRPowerHasProperty(occupant, kCapacityProperty))
        return false;
    // The capacity goes through _UsableCapacity, whereas GetRatedCapacity returns the property's
    // figure directly. The output is read straight from its property.
    capacity = _UsableCapacity(occupant);
    output = VYRPowerSint32(occupant, kOutputProperty);
    return true;
}

bool cVYRPowerSimulator::GetRatedCapacity(cIVYROccupant* occupant, Uint32& out) const
{
    if (!VYRPowerHasProperty(occupant, kCapacityProperty))
        return false;
    out = VYRPowerUint32(occupant, kCapacityProperty);
    return true;
}

Sint32 cVYRPowerSimulator::GetDaysSinceReference() const
{
    // Day 0 stands for no reference day and is answered with -1.
    if (mReferenceDay == 0)
        return -1;
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Sint64 today = driver ? driver->GetDayNumber() : 0;
    return VYRPowerSaturate(today - mReferenceDay);
}

const Float32* cVYRPowerSimulator::GetDepartmentFunding() const
{
    return mpDepartment ? mpDepartment->GetFundingFraction() : nullptr;
}

bool cVYRPowerSimulator::GetDirtyRect(cRect& out) const
{
    if (!mbDirtyRectValid)
        return false;
    std::copy(std::begin(mDirtyRect), std::end(mDirtyRect), std::begin(out));
    return true;
}

void cVYRPowerSimulator::_UpdateSpareRatio(bool monthly)
{
    // The monthly call records only a shortfall, the other call only a surplus. With a capacity of
    // 1000, a draw of 1250 gives -0.25 monthly and 0 otherwise, while a draw of 750 gives 0.25
    // otherwise and 0 monthly. The test for zero capacity also guards the division.
    const bool set = mCapacitySum != 0 && (monthly ? mDrawSum > mCapacitySum && mCapacitySum > 0
                                                   : mCapacitySum > mDrawSum);
    mSpareRatio = set ? static_cast<Float32>(static_cast<Float64>(Sint64{mCapacitySum} - mDrawSum) /
                                             mCapacitySum)
                      : 0.0f;
}

void cVYRPowerSimulator::_AdvanceMonthSlot()
{
    // The slots form a ring, and after the last one comes slot 0. The slot being entered holds the
    // oldest month, so its output leaves the totals before it is cleared. In the other order the
    // old amount would stay in the totals for good.
    mMonthSlot = mMonthSlot + 1 >= static_cast<Sint32>(kMonthSlots) ? 0 : mMonthSlot + 1;
    for (Uint32 type = 0; type < kVYRPowerPlantTypeCount; ++type)
    {
        // Widened before the sign is changed, because the negation of the lowest Sint32 doesn't
        // fit in 32 bits.
        mOutputTotals[type] =
            VYRPowerAdd(mOutputTotals[type], -Sint64{mOutputHistory[mMonthSlot][type]});
        mOutputHistory[mMonthSlot][type] = 0;
    }
}
