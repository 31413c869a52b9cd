/*
 * Sets up the flammability simulator, routes its messages, and saves and restores its state.
 * _OnInit loads the tuning, subscribes to events, takes the subsystems it depends on and prepares
 * two grids, keeping restored ones whose geometry still fits the city. After that the work is
 * driven by messages: a new day advances the sweep, a season or ordinance change renews the
 * city-wide factor, and changes to occupants or lots weigh single buildings again. Write and Read
 * must agree on field order, and progress within a sweep is not part of the record.
 */
#include "simulation/flammability/cVYRFlammabilitySimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRWeatherSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr Uint32 kFlammabilityEvents[] = {kVYRZurNewDay};
constexpr Uint32 kFlammabilityMessages[] = {kVYRMessageInsertOccupant,   kVYRMessageRemoveOccupant,
                                            kVYRMessageChangeOccupant,   kVYRMessageSeasonChange,
                                            kVYRMessageOrdinanceUpdated, kMessageConditionChanged};
const cKWPersistResourceKey kFlammabilityTuningKey(kKWExemplarType, 0xe7e2c2db, 0xa8f41ee3);
constexpr Uint32 kFlammabilitySeasonProperty = 0xc9b40128;
constexpr Uint32 kFlammabilityConditionProperty = 0x29b40134;
constexpr Uint32 kFlammabilityUnwateredProperty = 0x29b4013b;
// The hot threshold, the cluster distance and the smallest spot, together.
constexpr Uint32 kFlammabilitySpotProperty = 0x29b4013c;
constexpr Uint32 kFlammabilityFireCurveProperty = 0x29b4013d;
constexpr Uint32 kFlammabilityRandomFireProperty = 0x29b4013e;
// A spot's three words.
constexpr Uint32 kFlammabilitySpotBytes = 12;

Sint32 FlammabilitySint32(Uint32 value)
{
    // Clamps before the cast so that a large tuning value stays large: 0xFFFFFFFF becomes
    // 2147483647 and not -1.
    return static_cast<Sint32>(
        std::min<Uint32>(value, static_cast<Uint32>(std::numeric_limits<Sint32>::max())));
}

} // namespace

cVYRFlammabilitySimulator::cVYRFlammabilitySimulator() = default;

cVYRFlammabilitySimulator::~cVYRFlammabilitySimulator() = default;

cIKWUnknown* cVYRFlammabilitySimulator::Create()
{
    return static_cast<cIVYRFlammabilitySimulator*>(new cVYRFlammabilitySimulator());
}

void cVYRFlammabilitySimulator::_OnInit()
{
    _ReadTuning();
    // This mode flag ties the new-day event to an established city: in cVYRZurEventTable, a record
    // carrying only that bit is disabled when the city is not established.
    mRegistrations.AddZurEvents(kFlammabilityEvents, "cVYRFlammabilitySimulator",
                                kVYRZurModeEstablished);
    mRegistrations.AddMessages(kFlammabilityMessages);
    if (!mpCity)
        mpCity = VYRGetCity();
    // Without a city both counts are 0, which makes IsFlammable refuse each cell and the filter at
    // the end of this method drop each saved spot.
    mCellsX = mpCity ? mpCity->GetCellCountX() : 0;
    mCellsZ = mpCity ? mpCity->GetCellCountZ() : 0;
    VYRTakeSubsystem(mpOrdinances, kVYRSubsystemOrdinanceSimulator);
    VYRTakeSubsystem(mpWeather, kVYRSubsystemWeatherSimulator);
    VYRTakeSubsystem(mpPlumbing, kVYRSubsystemPlumbingSimulator);
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpLotManager, kVYRSubsystemLotManager);
    VYRTakeSubsystem(mpZoneManager, kVYRSubsystemZoneManager);
    // Cells are read at city coordinates: a saved grid of another geometry starts afresh.
    for (cKWRefPtr<cIVYRZurGridUint8>* grid : {&mpFlammabilityGrid, &mpBaseGrid})
        if (*grid &&
            ((*grid)->GetCellSize() != mGridCellSize || !VYRZurGridFitsCity(*grid, mpCity)))
            VYRReleaseZurGrid(*grid);
    // This must follow the loop that discards unfit grids and precede the sweep set-up, which uses
    // mpFlammabilityGrid without a null test.
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpFlammabilityGrid, mGridCellSize,
                                             kFlammabilityGridID))
        mpFlammabilityGrid->Fill(0);
    if (VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpBaseGrid, mGridCellSize, kBaseGridID))
        mpBaseGrid->Fill(0);
    const Sint32 width = mpFlammabilityGrid->GetWidth();
    const Sint32 height = mpFlammabilityGrid->GetHeight();
    // Multiplying before dividing keeps the loss to a fraction of one cell. If kSweepDays were 30,
    // a 64 by 64 grid would give 4096 / 30 = 136 cells a day, with 16 left over after 30 days.
    mCellsPerDay = width * height / kSweepDays;
    // The bounds are inclusive, hence the - 1. The cursor is not saved, so a loaded city begins a
    // new sweep, and the sum and count restart with it so that the average covers only cells
    // visited by that sweep.
    VYRSetNormalizedRect(mSweepCursor, 0, 0, width - 1, height - 1);
    mSweepSum = 0;
    mSweepCount = 0;
    // A saved spot outside this city names no cell of it.
    std::erase_if(mHotSpots, [this](const sVYRFlammabilitySpot& spot)
                  { return spot.x < 0 || spot.z < 0 || spot.x >= mCellsX || spot.z >= mCellsZ; });
}

void cVYRFlammabilitySimulator::_OnShutdown()
{
    mFireChanceCurve.reset();
    VYRReleaseZurGrid(mpFlammabilityGrid);
    VYRReleaseZurGrid(mpBaseGrid);
    mpOrdinances.Reset();
    mpWeather.Reset();
    mpPlumbing.Reset();
    // _OnInit asks for the city only when this pointer is empty, so it has to be cleared for a
    // later start to pick up the current city.
    mpCity.Reset();
    mpOccupantManager.Reset();
    mpLotManager.Reset();
    mpZoneManager.Reset();
}

void cVYRFlammabilitySimulator::_ReadTuning()
{
    // The defaults come first so that an early return, when the tuning resource is missing, still
    // leaves a full set of values, and so that nothing lingers from an earlier call.
    mSeasonMultiplier = 1.2f;
    mConditionMultiplier = 1.1f;
    mUnwateredMultiplier = 1.1f;
    mClusterDistance = 8;
    mHotThreshold = 196;
    mMinSpotCells = 16;
    mRandomFireChance = 0.01f;
    // While the curve is empty, TryStartFire starts no fire from hot spots; random fires remain
    // possible.
    mFireChanceCurve.reset();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kFlammabilityTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0,
                                0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // The answers of these calls are not tested: a default stands wherever a call leaves its
    // argument alone.
    GetPropertyFloat32(tuning, kFlammabilitySeasonProperty, mSeasonMultiplier);
    GetPropertyFloat32(tuning, kFlammabilityConditionProperty, mConditionMultiplier);
    GetPropertyFloat32(tuning, kFlammabilityUnwateredProperty, mUnwateredMultiplier);
    std::vector<Uint32> spots;
    // The three go together or not at all.
    if (GetPropertyUint32Array(tuning, kFlammabilitySpotProperty, spots) && spots.size() == 3)
    {
        mHotThreshold = FlammabilitySint32(spots[0]);
        mClusterDistance = FlammabilitySint32(spots[1]);
        mMinSpotCells = FlammabilitySint32(spots[2]);
    }
    GetPropertyFloat32(tuning, kFlammabilityRandomFireProperty, mRandomFireChance);
    cVYRPiecewiseLinearCurve curve;
    // The curve is built in a local and moved over only on success, so a missing or malformed
    // property leaves the member empty, not half filled. Its values are percentages, as
    // TryStartFire compares them with a draw from 0 to 100.
    if (curve.SetFromProperty(tuning->GetProperty(kFlammabilityFireCurveProperty)))
        mFireChanceCurve = std::move(curve);
}

bool cVYRFlammabilitySimulator::IsFlammable(Sint32 x, Sint32 z) const
{
    // Takes city cells. The tests run from left to right, so the grid is known to exist and to
    // hold the cell before its value is read; coordinates outside the city answer false.
    return x >= 0 && z >= 0 && x < mCellsX && z < mCellsZ && mpFlammabilityGrid &&
           mpFlammabilityGrid->IsValidCell(x, z) && mpFlammabilityGrid->GetCellValue(x, z) > 0;
}

bool cVYRFlammabilitySimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
            SweepDay();
            break;
        case kVYRMessageSeasonChange:
        case kVYRMessageOrdinanceUpdated:
            // Only the shared factor is renewed here; the grids are not touched by this case.
            mCityFactor = ComputeCityFactor();
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageChangeOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
                break;
            const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
            // Occupants with the preview property are ignored on insertion, change and removal
            // alike, so that one never counted in is not taken out later. An occupant without a
            // property holder is still processed.
            if (properties && properties->HasProperty(kPreviewProperty))
                break;
            // Insertion and change pass true, removal passes false.
            UpdateOccupant(occupant, message->GetType() != kVYRMessageRemoveOccupant);
            break;
        }
        case kMessageConditionChanged:
        {
            // The building on the lot is weighed again with the lot's new condition.
            cKWRefPtr<cIVYRLot> lot;
            if (!message->GetObject(2, kVYRLotIID, lot.AsPPVoid()) || !lot)
                break;
            // A lot without a building has nothing to weigh and is passed over.
            if (cIVYRBuildingOccupant* building = lot->GetBuilding())
                UpdateOccupant(building->GetOccupant(), false);
            break;
        }
        default:
            break;
    }
    // The event table repeats a delivery that answers false, so a false here would run SweepDay
    // more than once for the same day.
    return true;
}

bool cVYRFlammabilitySimulator::Write(cIKWWriteStream& stream)
{
    // The version leads the record because Read rejects any other number before it interprets the
    // rest. A change to the fields or their order needs a new version and a matching change in
    // Read.
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpFlammabilityGrid);
    VYRWriteObjectRef(stream, mpBaseGrid);
    stream.WriteFloat32(mCityFactor);
    stream.WriteUint8(mAverageFlammability);
    stream.WriteUint32(static_cast<Uint32>(mHotSpots.size()));
    for (const sVYRFlammabilitySpot& spot : mHotSpots)
        for (Sint32 value : {spot.x, spot.z, spot.count})
            stream.WriteSint32(value);
    return !stream.IsFailed();
}

bool cVYRFlammabilitySimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    // Everything is read into locals and handed to the members only after the last check, so a
    // failed read leaves the simulator as it was.
    cKWRefPtr<cIVYRZurGridUint8> flammability;
    cKWRefPtr<cIVYRZurGridUint8> base;
    Float32 factor = 0.0f;
    Uint8 average = 0;
    VYRReadZurGridRef(stream, flammability);
    VYRReadZurGridRef(stream, base);
    stream.ReadFloat32(&factor);
    stream.ReadUint8(&average);
    Uint32 count = 0;
    // The record size lets the count be checked against the data left: 10 spots need 120 bytes.
    if (!VYRReadRecordCount(stream, count, kFlammabilitySpotBytes,
                            "cVYRFlammabilitySimulator::Read"))
        return false;
    // Grown as the spots read: a stream that cannot tell its length bounds the count only
    // loosely.
    std::vector<sVYRFlammabilitySpot> spots;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        sVYRFlammabilitySpot spot;
        for (Sint32* value : {&spot.x, &spot.z, &spot.count})
            stream.ReadSint32(value);
        spots.push_back(spot);
    }
    // The loop can push a spot whose words were only partly read before it notices the failure;
    // returning here discards it with the rest.
    if (stream.IsFailed())
        return false;
    mpFlammabilityGrid = flammability;
    mpBaseGrid = base;
    mCityFactor = factor;
    mAverageFlammability = average;
    mHotSpots.insert(mHotSpots.end(), spots.begin(), spots.end());
    return true;
}
