#include "simulation/development/cVYRGrowthDeveloper.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cPXRandom.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{

constexpr Uint32 kGrowthRandomSeedMask = 0xac09c0e8;

constexpr Uint32 kGrowthZonedCellsOffset = 0x1000000;
constexpr Uint32 kGrowthWorkingDesirabilityOffset = 0x2100000;
constexpr Uint32 kGrowthDesirabilityOffset = 0x2000000;
constexpr Uint32 kGrowthPopulationOffset = 0x3000000;
constexpr Uint32 kGrowthExistingCapacityOffset = 0x5000000;
constexpr Uint32 kGrowthMaximumCapacityOffset = 0x6000000;

constexpr Uint32 kGrowthDeveloperIdProperty = 0x21;
constexpr Uint32 kGrowthZoneGroupProperty = 0x87cd6300;
constexpr Uint32 kGrowthDemandKeyProperty = 0x87cd6301;
constexpr Uint32 kGrowthTractSizeProperty = 0x87cd6310;
constexpr Uint32 kGrowthWealthProperty = 0x87cd6330;
constexpr Uint32 kGrowthPurposeProperty = 0x87cd6332;
constexpr Uint32 kGrowthLandValueRangeProperty = 0x87cd6333;
constexpr Uint32 kGrowthSecondaryLandValueProperty = 0x87cd633f;
constexpr Uint32 kGrowthBaseDesirabilityProperty = 0x87cd6357;
constexpr Uint32 kGrowthGrowthThresholdProperty = 0x87cd6355;
constexpr Uint32 kGrowthDeclineThresholdProperty = 0x87cd6354;
constexpr Uint32 kGrowthReportUnmetProperty = 0x87cd6356;
constexpr Uint32 kGrowthStageCountProperty = 0x87cd6360;
constexpr Uint32 kGrowthFirstStageCurveProperty = 0x87cd6361;
// In the order the tuning bytes are read: byte 1, then bytes 2 to 4.
constexpr std::pair<Uint32, Uint32> kGrowthTuningByteProperties[] = {
    {0, 0x87cd6373}, {1, 0x87cd6370}, {2, 0x87cd6371}, {3, 0x87cd6372}};
constexpr Uint32 kGrowthLevelFactorsProperty = 0x87cd6380;
constexpr Uint32 kGrowthLockDownProperty = 0x87cd6381;
constexpr Uint32 kGrowthFractionProperty = 0x87cd63a0;
constexpr Uint32 kGrowthIndexedFirstProperty = 0xcab1ce3a;
constexpr Uint32 kGrowthIndexedSecondProperty = 0xcab1ce3c;
// The demand simulator keeps the developers' records under their key plus this.
constexpr Uint32 kGrowthDemandRecordOffset = 0x20000;

// By eVYRDesirabilityEffect.
constexpr Uint32 kGrowthEffectProperties[kVYRDesirabilityEffectCount] = {
    0x87cd6340, 0x87cd6398, 0x87cd6343, 0x87cd6344, 0x87cd6345, 0x87cd6391, 0x87cd6392,
    0x87cd6341, 0x87cd634b, 0x87cd634c, 0x87cd634d, 0x87cd634e, 0x87cd6348, 0x87cd6349,
    0x87cd634a, 0x87cd6347, 0x87cd6346, 0x87cd6399, 0x87cd6397};

constexpr Sint32 kGrowthDefaultDesirability = 80;
constexpr Float32 kGrowthDefaultLevelFactor = 0.2f;
constexpr Uint32 kGrowthMessages[] = {kMessageStateChanged, kVYRMessageZoningChange};
constexpr Uint32 kGrowthEvents[] = {kVYRZurIdle, kVYRZurNewDay};

// Adds to a 16-bit tract value, staying within 0 and its largest value.
Uint16 _GrowthAddCapacity(Uint16 value, Sint32 amount)
{
    const Sint32 sum = static_cast<Sint32>(value) + amount;
    return static_cast<Uint16>(std::clamp<Sint32>(sum, 0, std::numeric_limits<Uint16>::max()));
}

} // namespace

cVYRGrowthDeveloper::cVYRGrowthDeveloper() : mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cVYRGrowthDeveloper::~cVYRGrowthDeveloper()
{
    mbGoing = true;
    Shutdown();
    mRegistrations.RemoveAll();
}

cIKWUnknown* cVYRGrowthDeveloper::Create()
{
    return static_cast<cIVYRGrowthDeveloper*>(new cVYRGrowthDeveloper());
}

cPXRandom& cVYRGrowthDeveloper::GetRandom()
{
    static cPXRandom random(PXGetCurrentTime() ^ kGrowthRandomSeedMask);
    return random;
}

bool cVYRGrowthDeveloper::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRGrowthDeveloperIID)
        *out = static_cast<cIVYRGrowthDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRGrowthDeveloper::Release()
{
    // What the shutdown lets go of may count this object down; only the first call frees it.
    if (mbGoing)
        return mRefCount > 0 ? --mRefCount : 0;
    if (mRefCount > 1)
        return --mRefCount;
    mbGoing = true;
    Shutdown();
    delete this;
    return 0;
}

// ---- Life

bool cVYRGrowthDeveloper::Init(cIKWPropertyHolder* tuning)
{
    if (mbInitialised)
        return true;
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpBuildings, kVYRSubsystemBuildingDevelopmentSimulator);
    VYRTakeSubsystem(mpOccupants, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpZones, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpLandValue, kVYRSubsystemLandValueSimulator);
    VYRTakeSubsystem(mpTraffic, kVYRSubsystemTrafficSimulator);
    if (!mpCity || !mpBuildings || !mpOccupants || !mpZones || !mpLandValue || !mpTraffic)
        return false;
    mpTuning = tuning;
    GetPropertyUint32(mpTuning, kGrowthDeveloperIdProperty, mDeveloperId);
    _MakeGrids();
    mCycleStage = 0;
    if (!mpTractScan)
        mpTractScan = std::make_unique<VYRCellArea>();
    _ReadTuning();
    cKWRefPtr<cIKWMessageServer> server;
    if (!GetMessageServer(server))
        return false;
    mRegistrations.AddMessages(kGrowthMessages);
    if (!mRegistrations.AddZurEvents(kGrowthEvents, "cVYRGrowthDeveloper", kVYRZurModeEstablished))
        return false;
    mbInitialised = true;
    return true;
}

bool cVYRGrowthDeveloper::Shutdown()
{
    if (!mbInitialised)
        return true;
    mbInitialised = false;
    mRegistrations.RemoveZurEvents();
    mRegistrations.RemoveMessages();
    mpTractScan.reset();
    _ReleaseGrids();
    mpTuning.Reset();
    mpDemandRecord.Reset();
    mpBuildings.Reset();
    mpLandValue.Reset();
    mpTraffic.Reset();
    mpZones.Reset();
    mpOccupants.Reset();
    mpCity.Reset();
    for (std::unique_ptr<cVYRPiecewiseLinearCurve>& curve : mEffectCurves)
        curve.reset();
    return true;
}

void cVYRGrowthDeveloper::_MakeGrids()
{
    VYREnsureZurGrid<cVYRZurGridUint8>(mpZonedCells, mTractSize,
                                       mDeveloperId + kGrowthZonedCellsOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpWorkingDesirability, mTractSize,
                                        mDeveloperId + kGrowthWorkingDesirabilityOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpDesirability, mTractSize,
                                        mDeveloperId + kGrowthDesirabilityOffset);
    VYREnsureZurGrid<cVYRZurGridSint16>(mpPopulation, mTractSize,
                                        mDeveloperId + kGrowthPopulationOffset);
    VYREnsureZurGrid<cVYRZurGridUint16>(mpExistingCapacity, mTractSize,
                                        mDeveloperId + kGrowthExistingCapacityOffset);
    VYREnsureZurGrid<cVYRZurGridUint16>(mpMaximumCapacity, mTractSize,
                                        mDeveloperId + kGrowthMaximumCapacityOffset);
}

void cVYRGrowthDeveloper::_ReleaseGrids()
{
    VYRReleaseZurGrid(mpZonedCells);
    VYRReleaseZurGrid(mpWorkingDesirability);
    VYRReleaseZurGrid(mpDesirability);
    VYRReleaseZurGrid(mpPopulation);
    VYRReleaseZurGrid(mpExistingCapacity);
    VYRReleaseZurGrid(mpMaximumCapacity);
}

// ---- Tuning

void cVYRGrowthDeveloper::_ReadTuning()
{
    const cIKWPropertyHolder* tuning = mpTuning;
    mBaseDesirability = kGrowthDefaultDesirability;
    mGrowthThreshold = kGrowthDefaultDesirability;
    mbUseSecondaryLandValue = false;
    mbReportUnmetCapacity = false;
    mLockDownDays = 1;
    for (Sint32 key = 1; key <= 3; ++key)
        mLevelFactors[key] = kGrowthDefaultLevelFactor;

    GetPropertyUint32(tuning, kGrowthDeveloperIdProperty, mDeveloperId);
    Uint8 byte = 0;
    if (GetPropertyUint8(tuning, kGrowthZoneGroupProperty, byte))
        mZoneGroup = byte;
    Uint32 demandKey = 0;
    if (GetPropertyUint32(tuning, kGrowthDemandKeyProperty, demandKey))
    {
        auto* demands =
            VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
        mpDemandRecord =
            demands ? demands->GetDemand(demandKey, kGrowthDemandRecordOffset) : nullptr;
    }
    if (GetPropertyUint8(tuning, kGrowthTractSizeProperty, byte))
        SetTractSize(byte);
    if (GetPropertyUint8(tuning, kGrowthWealthProperty, byte))
        mWealth = byte;
    if (GetPropertyUint8(tuning, kGrowthPurposeProperty, byte))
        mPurpose = byte;
    std::vector<Uint8> range;
    if (GetPropertyUint8Array(tuning, kGrowthLandValueRangeProperty, range) && range.size() >= 2)
    {
        mLandValueMin = range[0];
        mLandValueMax = range[1];
    }
    GetPropertyBool(tuning, kGrowthSecondaryLandValueProperty, mbUseSecondaryLandValue);
    _ReadEffectCurves();
    GetPropertySint32(tuning, kGrowthBaseDesirabilityProperty, mBaseDesirability);
    GetPropertySint32(tuning, kGrowthGrowthThresholdProperty, mGrowthThreshold);
    mDeclineThreshold = mGrowthThreshold;
    GetPropertySint32(tuning, kGrowthDeclineThresholdProperty, mDeclineThreshold);
    GetPropertyBool(tuning, kGrowthReportUnmetProperty, mbReportUnmetCapacity);

    Uint8 stages = 0;
    GetPropertyUint8(tuning, kGrowthStageCountProperty, stages);
    mStageCurves.assign(stages, cVYRPiecewiseLinearCurve());
    for (Uint32 i = 0; i < stages; ++i)
    {
        const cIKWProperty* property =
            tuning ? tuning->GetProperty(kGrowthFirstStageCurveProperty + i) : nullptr;
        if (!property)
            mStageCurves[i].SetPoints({{0.0f, 0.0f}});
        else
            mStageCurves[i].SetFromProperty(property);
    }

    for (const auto& [index, id] : kGrowthTuningByteProperties)
        GetPropertyUint8(tuning, id, mTuningBytes[index]);
    std::vector<Float32> factors;
    if (GetPropertyFloat32Array(tuning, kGrowthLevelFactorsProperty, factors) &&
        factors.size() >= 3)
        for (Sint32 key = 1; key <= 3; ++key)
            mLevelFactors[key] = factors[key - 1];
    if (GetPropertyUint8(tuning, kGrowthLockDownProperty, byte))
        mLockDownDays = byte;
    mFractionTable.clear();
    std::vector<Uint32> pairs;
    GetPropertyUint32Array(tuning, kGrowthFractionProperty, pairs);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        mFractionTable[pairs[i]] = static_cast<Float32>(pairs[i + 1]) * 0.01f;
    GetPropertyUint32Array(tuning, kGrowthIndexedFirstProperty, mIndexedFirst);
    GetPropertyUint32Array(tuning, kGrowthIndexedSecondProperty, mIndexedSecond);
}

void cVYRGrowthDeveloper::_ReadEffectCurves()
{
    const cIKWPropertyHolder* tuning = mpTuning;
    for (Uint32 effect = 0; effect < kVYRDesirabilityEffectCount; ++effect)
    {
        const cIKWProperty* property =
            tuning ? tuning->GetProperty(kGrowthEffectProperties[effect]) : nullptr;
        std::unique_ptr<cVYRPiecewiseLinearCurve>& curve = mEffectCurves[effect];
        if (!property)
        {
            curve.reset();
            continue;
        }
        if (!curve)
            curve = std::make_unique<cVYRPiecewiseLinearCurve>();
        curve->SetFromProperty(property);
    }
}

void cVYRGrowthDeveloper::SetTractSize(Uint8 size)
{
    if (size == mTractSize)
        return;
    // A side that is no power of two has no shift: the tracts would not tile the city.
    if (size == 0 || (size & (size - 1)) != 0)
    {
        KWLogError("Error: cVYRGrowthDeveloper::SetTractSize : Refused tract size (%08x)\n",
                   static_cast<Uint32>(size));
        return;
    }
    mTractSize = size;
    for (cIVYRZurGrid* grid :
         std::initializer_list<cIVYRZurGrid*>{mpZonedCells, mpWorkingDesirability, mpDesirability,
                                              mpPopulation, mpExistingCapacity, mpMaximumCapacity})
        if (grid)
            grid->SetCellSize(size);
    _ResetTractScan();
}

void cVYRGrowthDeveloper::_ResetTractScan()
{
    if (!mpTractScan)
        mpTractScan = std::make_unique<VYRCellArea>();
    const Sint32 width = mpWorkingDesirability ? mpWorkingDesirability->GetWidth() : 0;
    const Sint32 height = mpWorkingDesirability ? mpWorkingDesirability->GetHeight() : 0;
    *mpTractScan = VYRCellArea();
    VYRAreaSetBounds(*mpTractScan, 0, 0, width - 1, height - 1);
    VYRAreaSetCell(*mpTractScan, 0, 0);
    if (width <= 0 || height <= 0)
        mpTractScan->state = VYRCellArea::kFinished;
}

// ---- Queries

sVYRSiteDescription* cVYRGrowthDeveloper::GetSiteDescription(sVYRSiteDescription* out) const
{
    Sint32 category = 0;
    if (mZoneGroup == 1)
        category = 1;
    else if (mZoneGroup == 2)
        category = 4;
    else if (mZoneGroup == 3 && mPurpose == 5)
        category = 7;
    else if (mZoneGroup == 3 && mPurpose >= 6 && mPurpose <= 8)
        category = 8;
    out->zoneCategory = category;
    out->reserved = static_cast<Sint32>(mReservedValue);
    out->wealth = static_cast<Sint32>(mWealth);
    out->purpose = static_cast<Sint32>(mPurpose);
    out->landValueMin = mLandValueMin;
    out->landValueMax = mLandValueMax;
    return out;
}

void cVYRGrowthDeveloper::StartCycle()
{
    if (mCycleStage == 0)
        mCycleStage = 1;
}

void cVYRGrowthDeveloper::SetCycleState(Uint32 stage, Uint32 startDay)
{
    mCycleStage = stage;
    mCycleStartDay = startDay;
}

void cVYRGrowthDeveloper::GetIndexedPair(Sint32 index, Uint32* first, Uint32* second) const
{
    const auto at = [index](const std::vector<Uint32>& values, Uint32 outside)
    { return index >= 0 && static_cast<size_t>(index) < values.size() ? values[index] : outside; };
    *first = at(mIndexedFirst, 0xfffffffc);
    *second = at(mIndexedSecond, 20);
}

// ---- Messages

bool cVYRGrowthDeveloper::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZoningChange:
            if (const auto* cells = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2)))
            {
                const KWRect& rect = cells->GetRect();
                RecountZoning(rect.left, rect.top, rect.right, rect.bottom);
            }
            return true;
        case kVYRMessageZurNewDay:
            return _OnNewDay();
        case kMessageStateChanged:
            _OnStateChanged(*message);
            return true;
        default:
            return true;
    }
}

bool cVYRGrowthDeveloper::_OnNewDay()
{
    // A cycle fallen behind holds the next day back until it has caught up.
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Uint32 today = driver ? driver->GetDayNumber() : 0;
    return mCycleStage == 0 || mCycleStage >= today - mCycleStartDay;
}

void cVYRGrowthDeveloper::_OnStateChanged(cIKWMessage& message)
{
    const Uint8 before = static_cast<Uint8>(message.GetData(1));
    const Uint8 after = static_cast<Uint8>(message.GetData(2));
    const Uint32 buildingId = message.GetData(3);
    if (message.GetData(4) != mWealth ||
        VYRLotStateIsActive(before) == VYRLotStateIsActive(after) || buildingId == 0)
        return;
    cKWRefPtr<cIVYRLot> lot;
    if (message.GetObject(2, kVYRLotIID, lot.AsPPVoid()) && lot)
        CountLotCapacity(*lot, buildingId, VYRLotStateIsActive(after));
}

// ---- Zoning and lots

void cVYRGrowthDeveloper::RecountZoning(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mpMaximumCapacity || !mpZonedCells || !mpZones || !mpBuildings)
        return;
    const Sint32 shift = mpMaximumCapacity->GetCellSizeShift();
    const Sint32 lastX = mpMaximumCapacity->GetWidth() - 1;
    const Sint32 lastZ = mpMaximumCapacity->GetHeight() - 1;
    if (lastX < 0 || lastZ < 0)
        return;
    const Sint32 tx1 = std::max(std::min(x1 >> shift, lastX), 0);
    const Sint32 tz1 = std::max(std::min(z1 >> shift, lastZ), 0);
    const Sint32 tx2 = std::max(std::min(x2 >> shift, lastX), tx1);
    const Sint32 tz2 = std::max(std::min(z2 >> shift, lastZ), tz1);
    sVYRSiteDescription site;
    const Sint32 category = GetSiteDescription(&site)->zoneCategory;
    const Sint32 side = 1 << shift;
    for (Sint32 tz = tz1; tz <= tz2; ++tz)
        for (Sint32 tx = tx1; tx <= tx2; ++tx)
        {
            Uint32 count = 0;
            Float32 capacity = 0.0f;
            for (Sint32 z = tz * side; z < (tz + 1) * side; ++z)
                for (Sint32 x = tx * side; x < (tx + 1) * side; ++x)
                {
                    const Sint32 zone = static_cast<Sint8>(mpZones->GetZoneType(x, z));
                    if (!VYRZoneAccepts(zone, category))
                        continue;
                    ++count;
                    capacity += mpBuildings->GetMaxDensity(zone, mPurpose, mWealth);
                }
            // A tract of more than 255 cells keeps counting at 255, never wrapping to none.
            mpZonedCells->SetCellValue(tx, tz, static_cast<Uint8>(std::min<Uint32>(count, 255)));
            const Float32 rounded = std::nearbyint(capacity);
            mpMaximumCapacity->SetCellValue(
                tx, tz,
                static_cast<Uint16>(std::clamp(
                    rounded, 0.0f, static_cast<Float32>(std::numeric_limits<Uint16>::max()))));
        }
}

void cVYRGrowthDeveloper::CountLotCapacity(cIVYRLot& lot, Uint32 buildingId, bool active)
{
    if (!mpBuildings || !mpExistingCapacity)
        return;
    if (mpBuildings->GetBuildingRecord(buildingId).purpose != mPurpose)
        return;
    const Sint32 capacity = lot.GetTypeCapacity(mDeveloperId, true);
    const Sint32 amount = active ? capacity : -capacity;
    Uint8 width = 0;
    Uint8 depth = 0;
    lot.GetSize(width, depth);
    const Sint32 cells = static_cast<Sint32>(width) * depth;
    const Sint32 per = cells > 0 ? amount / cells : 0;
    const Sint32 rest = amount - per * cells;
    const Sint32 shift = mpExistingCapacity->GetCellSizeShift();
    const auto add = [&](Sint32 x, Sint32 z, Sint32 value)
    {
        const Sint32 tx = x >> shift;
        const Sint32 tz = z >> shift;
        if (mpExistingCapacity->IsValidCell(tx, tz))
            mpExistingCapacity->SetCellValue(
                tx, tz, _GrowthAddCapacity(mpExistingCapacity->GetCellValue(tx, tz), value));
    };
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot.GetCellRect(x1, z1, x2, z2);
    for (Sint32 z = z1; z <= z2; ++z)
        for (Sint32 x = x1; x <= x2; ++x)
            add(x, z, per);
    Sint32 anchorX = 0;
    Sint32 anchorZ = 0;
    lot.GetAnchor(anchorX, anchorZ);
    add(anchorX, anchorZ, rest);
    mExistingCapacityTotal = static_cast<Sint32>(static_cast<Uint32>(mExistingCapacityTotal) +
                                                 static_cast<Uint32>(amount));
}

// ---- Record

bool cVYRGrowthDeveloper::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVYRGrowthDeveloperVersion);
    stream.WriteSint32(mReportedUnmetCapacity);
    stream.WriteUint32(static_cast<Uint32>(mExistingCapacityTotal));
    for (cIVYRZurGrid* grid : std::initializer_list<cIVYRZurGrid*>{
             mpZonedCells, mpDesirability, mpPopulation, mpExistingCapacity, mpMaximumCapacity})
        VYRWriteObjectRef(stream, grid);
    return !stream.IsFailed();
}

bool cVYRGrowthDeveloper::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVYRGrowthDeveloperVersion)
        return false;
    Sint32 unmet = 0;
    Uint32 total = 0;
    stream.ReadSint32(&unmet);
    stream.ReadUint32(&total);
    cKWRefPtr<cIVYRZurGridUint8> zoned;
    cKWRefPtr<cIVYRZurGridSint16> desirability;
    cKWRefPtr<cIVYRZurGridSint16> population;
    cKWRefPtr<cIVYRZurGridUint16> existing;
    cKWRefPtr<cIVYRZurGridUint16> maximum;
    VYRReadZurGridRef(stream, zoned);
    VYRReadZurGridRef(stream, desirability);
    VYRReadZurGridRef(stream, population);
    VYRReadZurGridRef(stream, existing);
    VYRReadZurGridRef(stream, maximum);
    if (stream.IsFailed())
        return false;
    // The tract developer reads these grids over the whole city: one that does not cover it
    // would be read past its end.
    const cIVYRCity* city = VYRGetCity();
    if (!VYRZurGridFitsCity(zoned, city) || !VYRZurGridFitsCity(desirability, city) ||
        !VYRZurGridFitsCity(population, city) || !VYRZurGridFitsCity(existing, city) ||
        !VYRZurGridFitsCity(maximum, city))
    {
        KWLogError("Error: cVYRGrowthDeveloper::Read : A tract grid does not cover the city "
                   "(%08x)\n",
                   mDeveloperId);
        return false;
    }
    mReportedUnmetCapacity = unmet;
    mExistingCapacityTotal = static_cast<Sint32>(total);
    mpZonedCells = zoned;
    mpDesirability = desirability;
    mpPopulation = population;
    mpExistingCapacity = existing;
    mpMaximumCapacity = maximum;
    return true;
}
