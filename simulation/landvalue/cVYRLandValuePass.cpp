// The land value pass: ten stages that rebuild the land value grid from scratch.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/frame/VYRGridSpreads.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "simulation/landvalue/cVYRLandValueSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// What Weigh adds of one source grid.
struct sLandValueWeighing
{
    // Multiplies the source value, or the curve's answer for it; a negative weight lowers the
    // cell.
    Float32 weight;
    // Null means the source value is weighed as it stands.
    const cVYRPiecewiseLinearCurve* curve;
};

// Every cell a source reaches ends at 1 or more.
void LandValueWeigh(Uint8* cell, Sint32 value, void* context)
{
    // The context must point to an sLandValueWeighing, as it does in _ApplyNextSource. With no
    // curve, a weight of 0.5 and a source value of 40, a cell at 250 reaches 270 and is held at
    // 255; with a weight of -0.5 a cell at 10 reaches -10 and ends at 1.
    const auto& weighing = *static_cast<const sLandValueWeighing*>(context);
    const Float32 source = static_cast<Float32>(value);
    const Float32 f = weighing.curve ? weighing.curve->Evaluate(source) : source;
    *cell = static_cast<Uint8>(
        std::clamp(VYRGridTruncate(f * weighing.weight + static_cast<Float32>(*cell)), 1, 255));
}

// Toward zero, saturated to the Sint32 range; NaN counts 0.
Sint32 LandValueTruncate(Float64 value)
{
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // The clamp comes before the cast, because converting a value outside the Sint32 range is
    // undefined as well.
    return static_cast<Sint32>(std::clamp<Float64>(
        std::trunc(value), std::numeric_limits<Sint32>::min(), std::numeric_limits<Sint32>::max()));
}

// Copies the part both grids cover; destination cells beyond the source's columns or rows keep
// their values.
void LandValueCopyGrid(const cIVYRZurGridUint8& from, cIVYRZurGridUint8& to)
{
    const auto& source = from.GetRows();
    auto& destination = to.GetRows();
    for (size_t x = 0; x < std::min(source.size(), destination.size()); ++x)
        std::copy_n(source[x].begin(), std::min(source[x].size(), destination[x].size()),
                    destination[x].begin());
}

// A budget from a message word within the slice's range.
Sint32 LandValueBudget(Uint32 milliseconds)
{
    // A plain cast would turn large words negative; 0xffffffff becomes 2147483647 here.
    return static_cast<Sint32>(
        std::min<Uint32>(milliseconds, static_cast<Uint32>(std::numeric_limits<Sint32>::max())));
}

} // namespace

// Each call runs one stage, or one time slice of it, and the handler itself moves mStage on. The
// order is 0, 1, 2, 3, 5, 4, 6, 7, 8, then kStageIdle, where calls do nothing.
void cVYRLandValueSimulator::Step(Uint32 budgetMilliseconds)
{
    // The handlers use these four grids without further checks. The stage stays as it is, so the
    // pass goes on once all of them exist.
    if (!mpWorkGrid || !mpTerrainValueGrid || !mpLandValueGrid || !mpSlopeGrid)
        return;
    switch (mStage)
    {
        case 0:
            _RewindCells();
            mStage = 1;
            break;
        case 1:
            _MarkLand(budgetMilliseconds);
            break;
        case 2:
            _AddWaterAndStartStatistics();
            break;
        case 3:
            _GatherHeights(budgetMilliseconds);
            break;
        // Runs before stage 4: _FinishHeights goes from 3 to 5, and _MeasureSlopes from 5 to 4.
        case 5:
            _MeasureSlopes(budgetMilliseconds);
            break;
        case 4:
            _AddHeightValues(budgetMilliseconds);
            break;
        case 6:
            _CopyTerrainValues();
            break;
        case 7:
            _ApplyNextSource();
            break;
        case 8:
            _Average(budgetMilliseconds);
            break;
        default:
            break;
    }
}

// One dry vertex makes the whole cell land, so a cell is water when all its vertices are wet or
// there is no terrain. Both far edges are included: with a cell size of 4, x = 2 tests vertices 8
// to 12, and neighbouring cells share their border vertices.
bool cVYRLandValueSimulator::_IsLandCell(Sint32 x, Sint32 z) const
{
    if (!mpTerrain)
        return false;
    const Sint64 cs = mpWorkGrid->GetCellSize();
    for (Sint64 vx = x * cs; vx <= x * cs + cs; ++vx)
        for (Sint64 vz = z * cs; vz <= z * cs + cs; ++vz)
            if (mpTerrain->IsVertexDry(static_cast<Uint32>(vx), static_cast<Uint32>(vz)))
                return true;
    return false;
}

// True when at least one city cell in the block has a nonzero zone type. Unlike the vertex test,
// the far edge is left out: with a cell size of 4, x = 2 covers cells 8 to 11.
bool cVYRLandValueSimulator::_IsZonedBlock(Sint32 x, Sint32 z) const
{
    if (!mpZoneManager)
        return false;
    const Sint32 cs = mpWorkGrid->GetCellSize();
    for (Sint32 cx = x * cs; cx < x * cs + cs; ++cx)
        for (Sint32 cz = z * cs; cz < z * cs + cs; ++cz)
            if (mpZoneManager->GetZoneType(cx, cz) != 0)
                return true;
    return false;
}

// Takes the altitude at the cell's centre alone, so relief elsewhere in a large cell does not
// show.
Float32 cVYRLandValueSimulator::_CellHeight(Sint32 x, Sint32 z) const
{
    Float32 worldX = 0.0f;
    Float32 worldZ = 0.0f;
    mpWorkGrid->CellCenterToWorld(x, z, &worldX, &worldZ);
    return mpTerrain ? mpTerrain->GetAltitude(worldX, worldZ) : 0.0f;
}

// The same choice _GatherHeights makes for its sum. mbAllLandCells is settled by the end of stage
// 3, so the value average in stage 8 covers the same kind of cells as the height average.
bool cVYRLandValueSimulator::_IsCountedCell(Sint32 x, Sint32 z) const
{
    return _IsLandCell(x, z) && (mbAllLandCells || _IsZonedBlock(x, z));
}

// Needs mHeightCurve and the spans from _FinishHeights; _AddHeightValues checks the curve before
// calling.
Sint32 cVYRLandValueSimulator::_HeightValue(Float32 height) const
{
    if (height < mMinHeight)
        return 0;
    // Two straight lines that meet at 50 on the reference height. With a minimum of 200, a
    // reference of 300, a maximum of 400 and a peak of 100, a height of 250 scores 25 and one of
    // 350 scores 75. Both spans are at least 1, so neither division is by zero.
    const Float32 t = height < mReferenceHeight ? (height - mMinHeight) / mBelowSpan * 50.0f
                                                : static_cast<Float32>(mPeakValue - 50) /
                                                          mAboveSpan * (height - mReferenceHeight) +
                                                      50.0f;
    const Float32 score = static_cast<Float32>(VYRGridTruncate(t));
    // Only the low byte counts, taken from an integer the curve's answer saturates to.
    return VYRGridTruncate(mHeightCurve->Evaluate(score)) & 0xff;
}

void cVYRLandValueSimulator::_MarkLand(Uint32 budget)
{
    auto& work = mpWorkGrid->GetRows();
    const bool done = VYRRunZurTimeSlice(LandValueBudget(budget), GetStageTuning(1),
                                         [&]
                                         {
                                             Sint32 x = 0;
                                             Sint32 z = 0;
                                             // The cursor is a member, so a slice that runs out of
                                             // budget resumes at the next cell in the following
                                             // call.
                                             if (!VYRAreaNextCell(mCellCursor, x, z))
                                                 return false;
                                             work[static_cast<size_t>(x)][static_cast<size_t>(z)] =
                                                 _IsLandCell(x, z) ? mLandBase : 0;
                                             return true;
                                         });
    if (done)
        mStage = 2;
}

void cVYRLandValueSimulator::_AddWaterAndStartStatistics()
{
    // The grid is both the source searched for 0 and the target of the bonus, so this must run
    // before other values are added. It also relies on mLandBase not being 0, or land would count
    // as water.
    auto& work = mpWorkGrid->GetRows();
    // Water cells are the ones the land stage left at 0.
    VYRGridAddDistanceFalloff(work, mpWorkGrid->GetWidth(), mpWorkGrid->GetHeight(), work, 0,
                              static_cast<Float32>(mWaterRadius), static_cast<Float32>(mWaterBonus),
                              0.0f);
    // The running minimum starts high and the maximum low.
    mMinHeight = mpTerrain ? mpTerrain->GetMaxAltitude() : 0.0f;
    mMaxHeight = mpTerrain ? mpTerrain->GetMinAltitude() : 0.0f;
    _RewindCells();
    mPassSum = 0;
    mPassCount = 0;
    // Each pass starts by counting zoned land; _FinishHeights switches to all land when there is
    // none.
    mbAllLandCells = false;
    std::fill(mHeightHistogram.begin(), mHeightHistogram.end(), 0);
    mStage = 3;
}

void cVYRLandValueSimulator::_GatherHeights(Uint32 budget)
{
    const Sint32 lastBand = static_cast<Sint32>(mHeightHistogram.size()) - 1;
    const bool done =
        VYRRunZurTimeSlice(LandValueBudget(budget), GetStageTuning(3),
                           [&]
                           {
                               Sint32 x = 0;
                               Sint32 z = 0;
                               if (!VYRAreaNextCell(mCellCursor, x, z))
                                   return false;
                               // Returning true skips the cell and carries on; false would end the
                               // walk.
                               if (!_IsLandCell(x, z))
                                   return true;
                               const Float32 h = _CellHeight(x, z);
                               // The extremes are taken before the zoning test, so they span all
                               // land, while the sum, count and histogram below cover counted
                               // cells.
                               mMinHeight = std::min(mMinHeight, h);
                               mMaxHeight = std::max(mMaxHeight, h);
                               if (!mbAllLandCells && !_IsZonedBlock(x, z))
                                   return true;
                               // Each addition is truncated: the sum is an integer.
                               mPassSum = LandValueTruncate(static_cast<Float64>(mPassSum) + h);
                               ++mPassCount;
                               // Each band is 2^mHistogramShift high: with a shift of 4, a height
                               // of 37 falls in band 2. Negative heights go to band 0 and those
                               // past the end to the last band.
                               const Sint32 band =
                                   std::clamp(VYRGridTruncate(h) >> mHistogramShift, 0, lastBand);
                               ++mHeightHistogram[static_cast<size_t>(band)];
                               return true;
                           });
    if (done)
        _FinishHeights();
}

void cVYRLandValueSimulator::_FinishHeights()
{
    // The second condition stops the retry from repeating: a map with no land at all counts
    // nothing the second time too, and must go on. The stage remains 3, so the next Step gathers
    // again. The extremes need no reset, since they already cover all land.
    if (mPassCount == 0 && !mbAllLandCells)
    {
        // No zoned land: count every land cell instead, for the rest of the pass.
        _RewindCells();
        mPassSum = 0;
        mPassCount = 0;
        mbAllLandCells = true;
        std::fill(mHeightHistogram.begin(), mHeightHistogram.end(), 0);
        return;
    }
    mAverageHeight =
        mPassCount ? static_cast<Float32>(static_cast<Float64>(mPassSum) / mPassCount) : 0.0f;
    // The fullest band, the lowest on ties.
    const auto fullest = std::max_element(mHeightHistogram.begin(), mHeightHistogram.end());
    const Sint32 band = static_cast<Sint32>(fullest - mHeightHistogram.begin());
    // The middle of the fullest band: with a shift of 4 and band 2, 8 + 32 = 40. The shift must be
    // at least 1.
    Float32 typical = static_cast<Float32>((1 << (mHistogramShift - 1)) +
                                           static_cast<Sint64>(band) * (1 << mHistogramShift));
    // The middle of a band can lie outside the real heights. If all land lies between 33 and 36,
    // the 40 from band 2 becomes 36.
    if (typical < mMinHeight)
        typical = mMinHeight;
    if (typical > mMaxHeight)
        typical = mMaxHeight;
    mTypicalHeight = typical;
    // The lower of the typical and average heights, so a few high peaks that lift the average do
    // not raise the reference.
    mReferenceHeight = mTypicalHeight < mAverageHeight ? mTypicalHeight : mAverageHeight;
    // The floor of 1 keeps _HeightValue from dividing by zero on flat land.
    mBelowSpan = std::max(mReferenceHeight - mMinHeight, 1.0f);
    mAboveSpan = std::max(mMaxHeight - mReferenceHeight, 1.0f);
    mPeakValue = 100;
    if (mAboveSpan > 100.0f)
    {
        const Float32 top = mpTerrain ? mpTerrain->GetMaxAltitude() : 0.0f;
        // The peak grows with the span above the reference, up to 150. With a top altitude of 300,
        // a span of 150 gives 50 / 200 * 100 + 100 = 125.
        mPeakValue = std::min(
            VYRGridTruncate((mAboveSpan - 100.0f) / (top - 100.0f) * 100.0f + 100.0f), 150);
    }
    // The slope grid has its own cell size and cursor, apart from the one the other stages share.
    _RewindSlopes();
    mStage = 5;
}

void cVYRLandValueSimulator::_MeasureSlopes(Uint32 budget)
{
    const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    cIVYRLotDeveloper* lots = development ? development->GetLotDeveloper() : nullptr;
    const Sint32 s = mpSlopeGrid->GetCellSizeShift();
    auto& slopes = mpSlopeGrid->GetRows();
    const bool done = VYRRunZurTimeSlice(
        LandValueBudget(budget), GetStageTuning(5),
        [&]
        {
            Sint32 x = 0;
            Sint32 z = 0;
            if (!VYRAreaNextCell(mSlopeCursor, x, z))
                return false;
            // Without a lot developer the walk still finishes, and the slopes keep their earlier
            // values.
            if (lots)
            {
                // The rectangle is in city cells with inclusive ends: with a shift of 2, x = 3
                // covers 12 to 15.
                const KWRect cells{x << s, z << s, ((x + 1) << s) - 1, ((z + 1) << s) - 1};
                slopes[static_cast<size_t>(x)][static_cast<size_t>(z)] =
                    lots->GetSlope(cells, true);
            }
            return true;
        });
    if (!done)
        return;
    _RewindCells();
    mStage = 4;
}

void cVYRLandValueSimulator::_AddHeightValues(Uint32 budget)
{
    // Without a height curve the stage writes nothing.
    if (mHeightCurve)
    {
        auto& work = mpWorkGrid->GetRows();
        auto& values = mpTerrainValueGrid->GetRows();
        const bool done =
            VYRRunZurTimeSlice(LandValueBudget(budget), GetStageTuning(4),
                               [&]
                               {
                                   Sint32 x = 0;
                                   Sint32 z = 0;
                                   if (!VYRAreaNextCell(mCellCursor, x, z))
                                       return false;
                                   const auto i = static_cast<size_t>(x);
                                   const auto j = static_cast<size_t>(z);
                                   // The work grid holds the land base and water bonus by now. The
                                   // sum is made in int and capped before narrowing, so 200 + 80
                                   // stores 255 rather than wrapping to 24.
                                   values[i][j] = static_cast<Uint8>(
                                       std::min(255, work[i][j] + _HeightValue(_CellHeight(x, z))));
                                   return true;
                               });
        if (!done)
            return;
    }
    _RewindCells();
    mStage = 6;
}

void cVYRLandValueSimulator::_CopyTerrainValues()
{
    // The sources are added to this copy, which leaves mpTerrainValueGrid holding the terrain's
    // share alone.
    LandValueCopyGrid(*mpTerrainValueGrid, *mpWorkGrid);
    // The iterator is kept between Step calls, so the entry it points to must stay in mSources
    // until the cursor has moved past it.
    mEntryCursor = mSources.begin();
    mStage = 7;
}

Uint64 cVYRLandValueSimulator::_Digest(const cIVYRZurGridSint16* grid)
{
    if (!grid)
        return 0;
    // FNV-1a over the shape and every cell.
    Uint64 digest = 0xcbf29ce484222325ull;
    // Mixes a whole value at a time, not a byte, so the results differ from a bytewise FNV-1a.
    // Multiplying after each step makes the order of cells count.
    const auto mix = [&digest](Uint64 value)
    {
        digest ^= value;
        digest *= 0x100000001b3ull;
    };
    // With the shape mixed in, a 2 by 3 grid and a 3 by 2 grid with the same run of cells start
    // from different digests.
    mix(static_cast<Uint32>(grid->GetWidth()));
    mix(static_cast<Uint32>(grid->GetHeight()));
    for (const auto& row : grid->GetRows())
        for (const Sint16 cell : row)
            mix(static_cast<Uint16>(cell));
    return digest;
}

void cVYRLandValueSimulator::_ApplyNextSource()
{
    // One source per call, whatever the budget, because a source grid is applied whole.
    if (mEntryCursor != mSources.end())
    {
        const sSource& source = mEntryCursor->second;
        cIVYRZurGridSint16* grid = source.developer->GetSourceGrid();
        // Records the grid's contents as they were when weighed; a developer without a grid gets
        // 0.
        mWeighedDigests[mEntryCursor->first] = _Digest(grid);
        if (grid)
        {
            // Lives on the stack, which is enough as long as ApplySourceGrid uses it during the
            // call.
            sLandValueWeighing weighing{source.weight, mSourceCurve ? &*mSourceCurve : nullptr};
            ApplySourceGrid(*mpWorkGrid, *grid, LandValueWeigh, &weighing);
        }
        ++mEntryCursor;
        return;
    }
    // The stages write mpLandValueGrid here alone, so it keeps the previous values until every
    // source is in. With no sources, this happens on the first call of stage 7.
    LandValueCopyGrid(*mpWorkGrid, *mpLandValueGrid);
    _RewindCells();
    mPassSum = 0;
    mPassCount = 0;
    mStage = 8;
}

void cVYRLandValueSimulator::_Average(Uint32 budget)
{
    const auto& values = mpLandValueGrid->GetRows();
    const bool done =
        VYRRunZurTimeSlice(LandValueBudget(budget), GetStageTuning(8),
                           [&]
                           {
                               Sint32 x = 0;
                               Sint32 z = 0;
                               if (!VYRAreaNextCell(mCellCursor, x, z))
                                   return false;
                               // Cells left out still return true below, so the walk goes on past
                               // them.
                               if (_IsCountedCell(x, z))
                               {
                                   mPassSum +=
                                       values[static_cast<size_t>(x)][static_cast<size_t>(z)];
                                   ++mPassCount;
                               }
                               return true;
                           });
    if (!done)
        return;
    // Integer division drops the fraction: a sum of 1001 over 4 cells gives 250. The mean of byte
    // cells fits a Uint8, and no counted cells gives 0.
    mAverageLandValue = static_cast<Uint8>(mPassCount ? mPassSum / mPassCount : 0);
    if (auto* history =
            VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse))
        history->AddHistoryValue(kAverageSeries, mAverageLandValue);
    // Set before the message is posted, so a listener finds the pass finished and the new average
    // in place.
    mStage = kStageIdle;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    // Without a server no message is created, and the pass still ends.
    if (cKWRefPtr<cKWMessage> message =
            server ? KWCreateMessage(kMessageTypeLandValueMapChanged) : nullptr)
        server->Post(message, false);
}
