/*
 * Sets up, schedules, saves and loads the land value pass, and answers land value queries by
 * coordinate. Init reads the tuning, keeps those loaded grids that still fit the city, and picks
 * the stage to begin at. After that, messages drive everything: change messages raise a dirty
 * flag, a month start turns that flag into stage 0, and day and idle messages give Step its time.
 * Read has to come before Init, which uses up the saved flags and digests that Read leaves behind.
 * A digest of each developer's source grid tells the month start whether the last pass still
 * holds.
 */
#include "simulation/landvalue/cVYRLandValueSimulator.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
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
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace
{

constexpr Uint32 kLandValueEvents[] = {kVYRZurBegin, kVYRZurIdle, kVYRZurNewDay, kVYRZurNewMonth};
constexpr Uint32 kLandValueMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                         kVYRMessageWaterHeightsChanged,
                                         kVYRMessageTerrainHeightsChanged, kVYRMessageZoningChange};
const cKWPersistResourceKey kLandValueTuningKey(kKWExemplarType, 0xe7e2c2db, 0xe7e2c8d8);
constexpr Uint32 kLandValueCellSizeProperty = 0x47e2c200;
constexpr Uint32 kLandValueBaseProperty = 0x47e2c300;
constexpr Uint32 kLandValueLevelProperty = 0x47e2c301;
constexpr Uint32 kLandValueWaterProperty = 0x47e2c310;
constexpr Uint32 kLandValueHeightCurveProperty = 0x47e2c320;
constexpr Uint32 kLandValueSourceKeysProperty = 0x47e2c330;
constexpr Uint32 kLandValueSourceWeightsProperty = 0x47e2c331;
constexpr Uint32 kLandValueSourceCurveProperty = 0x47e2c332;

// The elements of a byte array property that it has, in order.
void LandValueReadBytes(const cIKWPropertyHolder* tuning, Uint32 id,
                        std::initializer_list<Uint8*> fields)
{
    // Fields past the end of the property keep the value they had, and surplus bytes are ignored.
    // A base property holding only 30 sets mLandBase to 30 and leaves mSpareTuningByte at 120.
    std::vector<Uint8> values;
    if (!GetPropertyUint8Array(tuning, id, values))
        return;
    size_t i = 0;
    for (Uint8* field : fields)
        if (i < values.size())
            *field = values[i++];
}

// A curve only when the property gives it points.
void LandValueReadCurve(const cIKWPropertyHolder* tuning, Uint32 id,
                        std::optional<cVYRPiecewiseLinearCurve>& curve)
{
    // Clearing first means a property without points leaves no curve at all, not the one from an
    // earlier reading.
    curve.reset();
    cVYRPiecewiseLinearCurve read;
    if (read.SetFromProperty(tuning->GetProperty(id)))
        curve = std::move(read);
}

// The cursor at the first cell of the grid, walking all of it.
void LandValueRewind(VYRCellArea& cursor, const cIVYRZurGrid* grid)
{
    const Sint32 width = grid ? grid->GetWidth() : 0;
    const Sint32 height = grid ? grid->GetHeight() : 0;
    // The bounds are inclusive, so a grid 128 cells wide is walked from 0 to 127. A null grid
    // counts as 0 by 0 and ends up finished below.
    VYRAreaSetBounds(cursor, 0, 0, width - 1, height - 1);
    VYRAreaSetCell(cursor, 0, 0);
    // Bounds raised to the start would still hold a cell that an empty grid lacks.
    if (width <= 0 || height <= 0)
        cursor.state = VYRCellArea::kFinished;
}

} // namespace

// mSources is declared before mEntryCursor and so is already built when its end is taken here.
cVYRLandValueSimulator::cVYRLandValueSimulator() : mEntryCursor(mSources.end()) {}

cVYRLandValueSimulator::~cVYRLandValueSimulator() = default;

cIKWUnknown* cVYRLandValueSimulator::Create()
{
    return static_cast<cIVYRLandValueSimulator*>(new cVYRLandValueSimulator());
}

// The order matters: the tuning gives the cell size the grids are checked against and the sources
// the digests are matched to, and the cursors take their bounds from the finished grids.
void cVYRLandValueSimulator::_OnInit()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpZoneManager, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpTerrain, kVYRSubsystemTerrain);
    _ReadTuning();
    // The pass walks the byte grids with one cursor over this city: a saved grid of another
    // geometry starts afresh.
    // A loaded city whose grids all stand as saved and whose save ran no pass goes on without
    // one, weighing against what its last pass weighed.
    bool idle =
        mbSavedPending && mbSavedIdle && mpTerrainValueGrid && mpLandValueGrid && mpSlopeGrid;
    // The saved flags are used up here. From now on Write describes the live pass and no longer
    // hands back what was read.
    mbSavedPending = mbSavedIdle = false;
    for (cKWRefPtr<cIVYRZurGridUint8>* grid : {&mpTerrainValueGrid, &mpLandValueGrid})
        if (*grid && ((*grid)->GetCellSize() != mCellSize || !VYRZurGridFitsCity(*grid, mpCity)))
        {
            // With a tuned cell size of 2, a saved grid of cell size 4 is dropped here and made
            // anew below. Its values are lost, so the city can't stay idle and needs a full pass.
            VYRReleaseZurGrid(*grid);
            idle = false;
        }
    // The slope grid is checked apart from the byte grids because its cell size is a constant and
    // doesn't follow the tuning.
    if (mpSlopeGrid &&
        (mpSlopeGrid->GetCellSize() != kSlopeCellSize || !VYRZurGridFitsCity(mpSlopeGrid, mpCity)))
    {
        VYRReleaseZurGrid(mpSlopeGrid);
        idle = false;
    }
    // This runs after the misfits are dropped and before new grids are made, so it looks only at
    // slope cells that are to be kept.
    _ResetSavedCellsOutOfRange();
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpTerrainValueGrid, mCellSize, kTerrainValueGridID);
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpLandValueGrid, mCellSize, kLandValueGridID);
    // The work grid is not part of a save, which is why the idle test above doesn't ask for it.
    VYREnsureZurGrid<cVYRZurGrid<Uint8>>(mpWorkGrid, mCellSize, kWorkGridID);
    VYREnsureZurGrid<cVYRZurGrid<Float32>>(mpSlopeGrid, kSlopeCellSize, kSlopeGridID);
    mStage = idle ? kStageIdle : 0;
    mWeighedDigests.clear();
    // Saved digests are keyed by developer id because the pointers of the saved session mean
    // nothing now. A source without a saved digest gets no entry, so _SourcesChanged reports a
    // change and the next month start begins a pass.
    if (idle)
        for (const auto& [developer, source] : mSources)
        {
            const auto saved = mSavedDigests.find(developer->GetDeveloperId());
            if (saved != mSavedDigests.end())
                mWeighedDigests[developer] = saved->second;
        }
    mSavedDigests.clear();
    _RewindCells();
    _RewindSlopes();
    mHistogramShift = 5;
    // One band at least, so that a city below the first band's top still counts its heights.
    const Sint32 top = mpTerrain ? VYRGridTruncate(mpTerrain->GetMaxAltitude()) : 0;
    // Each band spans 1 << 5 = 32 units of height. A maximum altitude of 1000 gives 1000 >> 5 = 31
    // bands, while 20 gives 0, which is raised to 1.
    mHeightHistogram.assign(static_cast<size_t>(std::max(top >> mHistogramShift, 1)), 0);
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->SetHistoryLength(kAverageSeries, 1);
    // Registration comes last, since a message may run Step, which needs the grids, cursors and
    // stage in place.
    mRegistrations.AddZurEvents(kLandValueEvents, "cVYRLandValueSimulator", kVYRZurModeEstablished);
    mRegistrations.AddMessages(kLandValueMessages);
}

// A source that was never weighed counts as changed. Without sources the answer is false. The
// search stops at the first difference, but an unchanged city has every source grid digested, so
// this is asked at month starts and not on each step.
bool cVYRLandValueSimulator::_SourcesChanged() const
{
    return std::any_of(mSources.begin(), mSources.end(),
                       [this](const auto& entry)
                       {
                           const auto weighed = mWeighedDigests.find(entry.first);
                           return weighed == mWeighedDigests.end() ||
                                  weighed->second !=
                                      _Digest(entry.second.developer->GetSourceGrid());
                       });
}

void cVYRLandValueSimulator::_ResetSavedCellsOutOfRange()
{
    // Only grids that came from Read are checked, and only once.
    if (!mbGridsRead)
        return;
    mbGridsRead = false;
    // A slope is a measure of the ground, a number of 0 or more: one that is none would reach
    // every developer's slope effect and the averages.
    Uint32 reset = 0;
    // The finite test is needed beside the sign test because a NaN compares false with 0 and would
    // slip past it.
    if (mpSlopeGrid)
        for (auto& row : mpSlopeGrid->GetRows())
            for (Float32& cell : row)
                if (!std::isfinite(cell) || cell < 0.0f)
                    cell = 0.0f, ++reset;
    // A negative average is kept, unlike a negative slope; only an infinite or NaN one is reset.
    if (!std::isfinite(mAverageHeight))
        mAverageHeight = 0.0f, ++reset;
    if (reset)
        KWLogError("Warning: cVYRLandValueSimulator::Init : Reset saved slope cells and figures "
                   "that held no measure (%08x)\n",
                   reset);
}

void cVYRLandValueSimulator::_OnShutdown()
{
    mpTerrain.Reset();
    mpZoneManager.Reset();
    mpCity.Reset();
    VYRReleaseZurGrid(mpTerrainValueGrid);
    VYRReleaseZurGrid(mpLandValueGrid);
    VYRReleaseZurGrid(mpWorkGrid);
    VYRReleaseZurGrid(mpSlopeGrid);
    mCellCursor = VYRCellArea();
    mSlopeCursor = VYRCellArea();
    mHeightCurve.reset();
    mSourceCurve.reset();
}

// The table is one static array handed out by reference, so a change made through it lasts and
// reaches every city. Stages outside 0 to 8 are clamped: kStageIdle, 9, gets the entry of stage 8.
cVYRZurTimeSliceTuning& cVYRLandValueSimulator::GetStageTuning(Sint32 stage)
{
    static cVYRZurTimeSliceTuning tunings[kStageIdle];
    return tunings[std::clamp(stage, 0, kStageIdle - 1)];
}

void cVYRLandValueSimulator::_ReadTuning()
{
    // The defaults are set before anything is looked up, so a missing exemplar or property leaves
    // these values and not those of an earlier reading.
    mCellSize = 2;
    mLandBase = 20;
    mSpareTuningByte = 120;
    mLowLevelLimit = 50;
    mHighLevelLimit = 75;
    mWaterBonus = 100;
    mWaterRadius = 5;
    mHeightCurve.reset();
    mSourceCurve.reset();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources ||
        !resources->GetResource(kLandValueTuningKey, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar || !exemplar->GetPropertySet())
        return;
    const cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // The value is read into a local so that a rejected one leaves the default. A size of 4 is
    // taken; 0 and 6 are not powers of two, and mCellSize stays 2.
    Uint8 cellSize = 0;
    // The grids read cells through a shift: only a power of two has one.
    if (GetPropertyUint8(tuning, kLandValueCellSizeProperty, cellSize) &&
        std::has_single_bit(cellSize))
        mCellSize = cellSize;
    LandValueReadBytes(tuning, kLandValueBaseProperty, {&mLandBase, &mSpareTuningByte});
    LandValueReadBytes(tuning, kLandValueLevelProperty, {&mLowLevelLimit, &mHighLevelLimit});
    LandValueReadBytes(tuning, kLandValueWaterProperty, {&mWaterBonus, &mWaterRadius});
    LandValueReadCurve(tuning, kLandValueHeightCurveProperty, mHeightCurve);
    LandValueReadCurve(tuning, kLandValueSourceCurveProperty, mSourceCurve);
    _ReadSources(tuning);
}

void cVYRLandValueSimulator::_ReadSources(const cIKWPropertyHolder* tuning)
{
    std::vector<Uint32> keys;
    std::vector<Float32> weights;
    // Keys and weights are parallel arrays, so one without the other is of no use and no source is
    // read.
    if (!GetPropertyUint32Array(tuning, kLandValueSourceKeysProperty, keys) ||
        !GetPropertyFloat32Array(tuning, kLandValueSourceWeightsProperty, weights))
        return;
    const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    // The shorter array sets the end: three keys with two weights give two sources. Keys that the
    // development simulator has no developer for are skipped.
    for (size_t i = 0; development && i < keys.size() && i < weights.size(); ++i)
        if (cIVYRGrowthDeveloper* developer = development->GetDeveloper(keys[i]))
        {
            // A key listed twice finds the same entry, and the later weight wins. The entry's
            // reference keeps the developer alive, and with it the raw pointer that serves as map
            // key.
            sSource& source = mSources[developer];
            source.developer = developer;
            source.weight = weights[i];
        }
}

void cVYRLandValueSimulator::_RewindCells()
{
    LandValueRewind(mCellCursor, mpTerrainValueGrid);
}

void cVYRLandValueSimulator::_RewindSlopes()
{
    LandValueRewind(mSlopeCursor, mpSlopeGrid);
}

bool cVYRLandValueSimulator::PeekCell(Sint32& x, Sint32& z) const
{
    // Advancing a copy leaves the real walk where it is, so peeking never makes the pass skip a
    // cell.
    VYRCellArea cursor = mCellCursor;
    return VYRAreaNextCell(cursor, x, z);
}

Uint8 cVYRLandValueSimulator::GetLandValue(Sint32 x, Sint32 z) const
{
    if (!mpLandValueGrid || x < 0 || z < 0)
        return 0;
    // The coordinates are finer than the grid cells. With a cell size of 2 the shift is 1, and (5,
    // 8) reads cell (2, 4). Outside the grid the answer is 0, which a caller can't tell from a
    // real value of 0.
    const Sint32 shift = mpLandValueGrid->GetCellSizeShift();
    return mpLandValueGrid->IsValidCell(x >> shift, z >> shift)
               ? mpLandValueGrid->GetCellValue(x >> shift, z >> shift)
               : 0;
}

Sint32 cVYRLandValueSimulator::GetLandValueLevel(Sint32 x, Sint32 z) const
{
    const Uint8 value = GetLandValue(x, z);
    // Each limit belongs to the level above it. With the defaults of 50 and 75, a value of 49 is
    // level 1, 50 and 74 are level 2, and 75 is level 3.
    if (value < mLowLevelLimit)
        return 1;
    return value < mHighLevelLimit ? 2 : 3;
}

bool cVYRLandValueSimulator::DoMessage(cIKWMessage* message)
{
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
            Step(kDaySliceMilliseconds);
            break;
        case kVYRMessageZurIdle:
            Step(message->GetData(3));
            break;
        case kVYRMessageZurNewMonth:
            // A pass still running finishes first; the change waits for the next month. The
            // developers' grids change with every cycle of theirs, a park or a polluter placed a
            // month ago only then: a pass starts when one differs from what the last weighed.
            if (mStage == kStageIdle && !mbDirty && _SourcesChanged())
                mbDirty = true;
            // The flag is cleared as the pass starts, not as it ends. A change that arrives while
            // the pass runs raises it again and so brings another pass at a later month start.
            if (mbDirty && mStage == kStageIdle)
            {
                mbDirty = false;
                mStage = 0;
            }
            break;
        case kVYRMessageZoningChange:
        case kVYRMessageTerrainHeightsChanged:
        case kVYRMessageWaterHeightsChanged:
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            // Changes only raise the flag, so any number of them within a month cost a single
            // pass.
            mbDirty = true;
            break;
        default:
            break;
    }
    return true;
}

bool cVYRLandValueSimulator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpTerrainValueGrid);
    VYRWriteObjectRef(stream, mpLandValueGrid);
    VYRWriteObjectRef(stream, mpSlopeGrid);
    // A pass cut short by the save is stored as pending work, because its stage is not written.
    // Between Read and Init the stage is idle, so this gives back the byte that was read.
    stream.WriteUint8(mbDirty || mStage != kStageIdle ? 1 : 0);
    stream.WriteUint8(mAverageLandValue);
    stream.WriteFloat32(mAverageHeight);
    // Before Init the digests pass through as read. After it mSavedDigests is empty, and the live
    // ones are turned from developer pointers into ids that a later session can look up.
    std::map<Uint32, Uint64> digests = mSavedDigests;
    if (!mbSavedPending)
        for (const auto& [developer, digest] : mWeighedDigests)
            digests[developer->GetDeveloperId()] = digest;
    stream.WriteUint8((mbSavedPending ? mbSavedIdle : mStage == kStageIdle) ? 1 : 0);
    stream.WriteUint32(static_cast<Uint32>(digests.size()));
    for (const auto& [id, digest] : digests)
    {
        stream.WriteUint32(id);
        stream.WriteUint64(digest);
    }
    return !stream.IsFailed();
}

// The fields must be read in exactly the order Write puts them. Everything goes into locals first,
// so a stream that fails partway leaves the members untouched.
bool cVYRLandValueSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < 1 || version > kVersion)
        return false;
    cKWRefPtr<cIVYRZurGridUint8> terrainValues;
    cKWRefPtr<cIVYRZurGridUint8> landValues;
    cKWRefPtr<cIVYRZurGridFloat32> slopes;
    Uint8 pending = 0;
    Uint8 average = 0;
    Float32 height = 0.0f;
    VYRReadZurGridRef(stream, terrainValues);
    VYRReadZurGridRef(stream, landValues);
    VYRReadZurGridRef(stream, slopes);
    stream.ReadUint8(&pending);
    stream.ReadUint8(&average);
    stream.ReadFloat32(&height);
    Uint8 idle = 0;
    std::map<Uint32, Uint64> digests;
    // For version 1 idle stays 0 and the digests stay empty, which makes Init start at stage 0.
    if (version >= 2)
    {
        Uint32 count = 0;
        stream.ReadUint8(&idle);
        // A developer id and its digest each.
        if (!VYRReadRecordCount(stream, count, 12, "cVYRLandValueSimulator::Read"))
            return false;
        // The failure test ends the loop early when the stream gives out before count records are
        // read.
        for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        {
            Uint32 id = 0;
            Uint64 digest = 0;
            stream.ReadUint32(&id);
            stream.ReadUint64(&digest);
            digests[id] = digest;
        }
    }
    if (stream.IsFailed())
        return false;
    // The stage is not stored: Init starts a pass again, and until then none runs.
    mStage = kStageIdle;
    mpTerrainValueGrid = terrainValues;
    mpLandValueGrid = landValues;
    mpSlopeGrid = slopes;
    mbDirty = pending != 0;
    mAverageLandValue = average;
    mAverageHeight = height;
    // Has Init check the slope cells and the average height, which are taken here unchecked.
    mbGridsRead = true;
    mbSavedPending = true;
    mbSavedIdle = idle != 0;
    mSavedDigests = std::move(digests);
    return true;
}
