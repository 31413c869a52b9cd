/*
 * Runs whole-city stages of the traffic simulator in slices. The scanning stages share one cursor,
 * mpScanCursor, which walks the city cells row by row; _ScanCells hands the next cell to the
 * stage's visitor and reports when the walk has ended. A finished cursor yields nothing more, so
 * ResetScanCursor has to run between one scan and the next. A stage interrupted between slices
 * goes on from the cell where the cursor stands. The stages publish byte grids, roll lot capacity
 * use over, zero turn counts, close the trip statistics and mark which cells offer capacity.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cVYRZurGrid.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

// Each stage keeps its own cadence for the life of the program.
cVYRZurTimeSliceTuning gStagePublishTuning;
cVYRZurTimeSliceTuning gStageResetUseTuning;
cVYRZurTimeSliceTuning gStageModeRecordTuning;
cVYRZurTimeSliceTuning gStageCapacityScanTuning;

cIVYRZoneDeveloper* _StageLots()
{
    return VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
}

// A lot covering several cells turns up once for each of them in a scan. Testing for the anchor
// lets a visitor do its per-lot work once. The -1 start values match no cell of the scan, which
// begins at 0.
bool _StageIsAnchor(cIVYRLot* lot, Sint32 x, Sint32 z)
{
    Sint32 ax = -1;
    Sint32 az = -1;
    if (lot)
        lot->GetAnchor(ax, az);
    return lot && ax == x && az == z;
}

// Rounds to the nearest whole number, ties to even, into 0..255.
Uint8 _StageByte(Float32 value)
{
    // Written as a negated comparison so that NaN also gives 0. The cap is applied before the
    // cast, so 300 becomes 255 instead of leaving the range of a byte; 2.5 becomes 2.
    if (!(value > 0.0f))
        return 0;
    return static_cast<Uint8>(std::min(std::nearbyint(value), 255.0f));
}

} // namespace

void cVYRTrafficSimulator::ResetScanCursor()
{
    // State 0 marks a walk not yet begun. The end cell is inclusive and is read from the city size
    // here, so the size must be set before the reset.
    if (mpScanCursor)
        *mpScanCursor = {0, 0, 0, 1, 0, 0, mMaxCellX, mMaxCellZ};
}

// Steps x first, then z. With mMaxCellX 2 and mMaxCellZ 1 it yields (0,0), (1,0), (2,0), (0,1),
// (1,1), (2,1) and then false. State 2 is final: later calls keep returning false until a reset.
// On false, x and z are left untouched.
bool cVYRTrafficSimulator::_NextScanCell(Sint32& x, Sint32& z)
{
    if (!mpScanCursor || mMaxCellX < 0 || mMaxCellZ < 0)
        return false;
    sVYRTrafficRectWalker& walker = *mpScanCursor;
    switch (walker.state)
    {
        case 0:
            // The first call hands out the start cell itself; stepping before it would skip that
            // cell.
            walker.state = 1;
            walker.x = walker.startX;
            walker.z = walker.startZ;
            break;
        case 1:
            walker.x += walker.step;
            if (walker.x > walker.endX)
            {
                walker.x = walker.startX;
                ++walker.z;
            }
            if (walker.z > walker.endZ)
            {
                walker.state = 2;
                return false;
            }
            break;
        default:
            return false;
    }
    x = walker.x;
    z = walker.z;
    return true;
}

bool cVYRTrafficSimulator::_ScanCells(Sint32 milliseconds, cVYRZurTimeSliceTuning& tuning,
                                      const std::function<void(Sint32, Sint32)>& visit)
{
    // The callback returns false once no cell is left, which is how the runner learns that the
    // work is finished and not merely out of time.
    return VYRRunZurTimeSlice(milliseconds, tuning,
                              [&]
                              {
                                  Sint32 x = 0;
                                  Sint32 z = 0;
                                  if (!_NextScanCell(x, z))
                                      return false;
                                  visit(x, z);
                                  return true;
                              });
}

bool cVYRTrafficSimulator::_PublishTrafficGrids(Sint32 milliseconds)
{
    const bool done = _ScanCells(
        milliseconds, gStagePublishTuning,
        [this](Sint32 x, Sint32 z)
        {
            const Float32 v = mpTrafficVolumeGrid->GetValue(x, z);
            // The volume byte grid may be coarser than the city cells, so its index is shifted:
            // with a shift of 1, cell (5,7) maps to (2,3). The congestion grid is indexed by city
            // cell.
            const Sint32 shift = mpTrafficVolumeByteGrid->GetCellSizeShift();
            if (!(v > 0.0f))
            {
                mpTrafficVolumeByteGrid->SetCellValue(x >> shift, z >> shift, 0);
                mpCongestionByteGrid->SetCellValue(x, z, 0);
                return;
            }
            // A tenth of the volume is stored: 37 becomes 4, and 2550 or more stays at 255.
            mpTrafficVolumeByteGrid->SetCellValue(x >> shift, z >> shift, _StageByte(v * 0.1f));
            const Float32 m = EvaluateCongestionSpeed(mpCongestionRatioGrid->GetValue(x, z));
            // Congestion byte 0 is kept for cells without traffic. A cell with any volume gets at
            // least 1, even when its speed value is 1 or less or the scaled result rounds to 0.
            Uint8 b = 1;
            if (m > 1.0f)
            {
                b = _StageByte((m - 1.0f) * mCongestionByteScale);
                if (b == 0)
                    b = 1;
            }
            mpCongestionByteGrid->SetCellValue(x, z, b);
        });
    // Posted on the finishing slice alone, when both grids hold values for the whole city.
    if (done)
        _Post(kMsgTrafficMapChanged);
    return done;
}

bool cVYRTrafficSimulator::_ResetLotCapacityUse(Sint32 milliseconds)
{
    cIVYRZoneDeveloper* lots = _StageLots();
    return _ScanCells(milliseconds, gStageResetUseTuning,
                      [this, lots](Sint32 x, Sint32 z)
                      {
                          cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
                          cIKWPropertyHolder* holder =
                              _StageIsAnchor(lot, x, z) ? lot->GetPropertyHolder() : nullptr;
                          if (!holder)
                              return;
                          for (Uint32 k = 0; k < 4; ++k)
                          {
                              // Slot 4 + k holds the current use, the one OccupyLotCapacity
                              // raises. It is copied to slot 8 + k before being zeroed; the other
                              // order would lose it.
                              SetLotCapacityValue(holder, 8 + k, GetLotCapacityUsed(holder, k));
                              SetLotCapacityValue(holder, 4 + k, 0);
                          }
                          for (Uint32 k = 0; k < 3; ++k)
                              mLotCapacityTotals[k] += GetLotCapacity(holder, k);
                      });
}

bool cVYRTrafficSimulator::_ClearCellModeRecords(Sint32 milliseconds)
{
    auto clear = [this](Sint32 x, Sint32 z)
    {
        for (Uint32 direction = 0; direction < 2; ++direction)
            for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
            {
                // The key packs direction, travel type and cell: direction 1 and type 3 give
                // 0x01030000 plus the cell key. Using find keeps the pass from creating records
                // for cells that have none.
                const auto it =
                    mCellModeRecords.find(direction << 24 | t << 16 | VYRTrafficCellKey(x, z));
                if (it != mCellModeRecords.end())
                    std::fill(std::begin(it->second.turns), std::end(it->second.turns), 0);
            }
    };
    const bool done =
        _ScanCells(milliseconds, gStageModeRecordTuning,
                   [&](Sint32 x, Sint32 z)
                   {
                       // Cells with neither a network entry nor a lot key are skipped to spare the
                       // lookups.
                       if (mCellClassEntries[x][z] || mpLotKeyGrid->GetRows()[x][z] != 0)
                           clear(x, z);
                   });
    // Terminal lots are cleared by their own cells once the scan is over, whether or not the test
    // above picked them.
    if (done)
        for (const sVYRFerryTerminal& terminal : mFerryTerminals)
            clear(terminal.lotX, terminal.lotZ);
    return done;
}

bool cVYRTrafficSimulator::_FinishTripStatistics(Sint32)
{
    if (auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
        mTripStatisticsDay = driver->GetDayNumber();
    mStepWeightCopy = static_cast<Float32>(mTotalStepWeight);
    mStepCountCopy = static_cast<Float32>(mTotalStepCount);
    // With no trips counted the average is 0, which avoids a division by zero.
    mAverageTripTime =
        mTripCount ? static_cast<Float32>(mTripTimeSum / static_cast<Float64>(mTripCount)) : 0.0f;
    mKind3TimeIndex = 0;
    // The average time as a share of the longest commute, in 0..255. A sum of 600 over 10 trips
    // with a limit of 120 gives 60 / 120 * 255 = 127.5, stored as 128.
    if (mKind3TripCount && mMaxCommuteTime > 0.0f)
        mKind3TimeIndex = _StageByte(static_cast<Float32>(
            mKind3TimeSum / static_cast<Float64>(mKind3TripCount) / mMaxCommuteTime * 255.0));
    // The published block carries it to the other subsystems, and to the saved city.
    mTripStats[0].kind3TimeIndex = mKind3TimeIndex;
    return true;
}

bool cVYRTrafficSimulator::_ScanLotCapacities(Sint32 milliseconds)
{
    cIVYRZoneDeveloper* lots = _StageLots();
    return _ScanCells(milliseconds, gStageCapacityScanTuning,
                      [this, lots](Sint32 x, Sint32 z)
                      {
                          Uint8& flags =
                              mCellFlags[static_cast<size_t>(x + 1)][static_cast<size_t>(z + 1)];
                          // The low four bits hold one flag per capacity kind and are rebuilt
                          // here; the high four belong to other uses and stay. Without a lot
                          // manager the low bits simply end up clear. The + 1 in the index leaves
                          // room for a ring of cells around the city.
                          flags &= 0xF0;
                          if (!lots)
                              return;
                          cIVYRLot* lot = lots->GetLot(x, z, false);
                          const bool anchor = _StageIsAnchor(lot, x, z);
                          const cIKWPropertyHolder* holder =
                              lot ? lot->GetPropertyHolder() : nullptr;
                          if (!holder)
                              return;
                          for (Uint32 k = 0; k < 4; ++k)
                              if (GetLotCapacity(holder, k) != 0)
                              {
                                  // Each cell of a lot gets the flags, while the lot is counted at
                                  // its anchor alone. Capacity of kinds 0 and 2 sets 0x05. The
                                  // counts are only added to, so they must be zeroed before a scan
                                  // starts.
                                  flags |= static_cast<Uint8>(1u << k);
                                  if (anchor)
                                      ++mCapacityLotCounts[k];
                              }
                      });
}
