/*
 * Turns the traffic volumes into congestion ratios, statistics and incident candidates, and ages
 * the volumes for the next cycle. RunCongestionStage scans the city in time-limited calls,
 * gathering sums in mTripStats[1] and publishing them to mTripStats[0] at the end.
 * ClearFillingStatistics has to run before a new scan, since the sums, counts and maxima carry
 * over between calls. DecayLotLoads and PublishTurnCounts are separate later steps that age the
 * lot loads and freeze the turn counts read by the peak functions.
 */
#include "city/cIVYRZurGrid.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{

cVYRZurTimeSliceTuning gCongestionTuning;

constexpr Uint8 kCongestionBridgeFlag = 0x01;

// The average field holds a plain sum until RunCongestionStage divides it by the cell count. On
// equal ratios the cell met first stays the worst.
void _CongestionCount(sVYRNetworkCongestion& entry, Uint32& cells, Float32& maximum,
                      Float32 ratio, Sint32 x, Sint32 z)
{
    entry.average += ratio;
    ++cells;
    if (ratio > 1.0f)
        ++entry.congestedCells;
    if (ratio > maximum)
    {
        maximum = ratio;
        entry.worstRatio = ratio;
        entry.worstX = x;
        entry.worstZ = z;
    }
}

} // namespace

void cVYRTrafficSimulator::ClearFillingStatistics()
{
    sVYRTripStatistics& filling = mTripStats[1];
    for (sVYRNetworkCongestion& entry : filling.networkType)
        entry = {};
    filling.bridge = {};
    std::fill(std::begin(filling.tileCount), std::end(filling.tileCount), Uint16{0});
    filling.bridgeTileCount = 0;
    // Below any ratio of zero or more, so the first cell counted becomes the worst even if it is
    // empty.
    std::fill(std::begin(mStatMaxima), std::end(mStatMaxima), -1.0f);
    std::fill(std::begin(mStatCellCounts), std::end(mStatCellCounts), 0u);
    mBridgeCellCount = 0;
    mBridgeMaximum = -1.0f;
    for (sVYRLotCategoryLoad& category : filling.lotCategory)
    {
        category = {};
        // For lots the worst is the lowest ratio. Load ratios are capped at 1, so starting at 1.01
        // lets even a full lot replace the initial value.
        category.worstRatio = 1.01f;
    }
}

// Returns null for a cell outside the city or with key 0, which stands for no lot.
sVYRTrafficLotRecord* cVYRTrafficSimulator::GetLotRecordAt(Sint32 x, Sint32 z)
{
    if (!mpLotKeyGrid || !IsInsideCity(x, z))
        return nullptr;
    const Uint32 key = mpLotKeyGrid->GetRows()[x][z];
    return key ? FindLotRecordForUpdate(key) : nullptr;
}

void cVYRTrafficSimulator::AddIncidentCandidate(Sint32 x, Sint32 z, Float32 weight)
{
    mIncidentCandidatesWork.push_back({x, z, weight});
}

// Adds up the published trips of the travel types that share a class, then returns the largest of
// the sums for classes 1, 4 and 5. Two types of class 1 with 300 and 200 trips against 400 in
// class 4 give 500. Sums stop at 65535.
Uint16 cVYRTrafficSimulator::CellPeakTripCount(Sint32 x, Sint32 z, Uint32 direction) const
{
    Uint32 counts[kVYRNetworkClassCount] = {};
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
    {
        const Uint32 c = kVYRTravelTypeClass[t];
        if (c != 1 && c != 4 && c != 5)
            continue;
        const Uint32 key = direction << 24 | t << 16 | VYRTrafficCellKey(x, z);
        const auto it = mCellModeRecords.find(key);
        if (it != mCellModeRecords.end())
            counts[c] = std::min<Uint32>(0xFFFF, counts[c] + it->second.publishedTotal);
    }
    return static_cast<Uint16>(*std::max_element(std::begin(counts), std::end(counts)));
}

// Looks at the 4 by 4 block and a two-cell margin on its four sides, without the corners. Block
// (1, 1) covers x 2 to 9 for z 4 to 7, but only x 4 to 7 for z 2, 3, 8 and 9. The peaks of the two
// directions may come from different cells and are added, up to 65535.
Uint16 cVYRTrafficSimulator::BlockPeakTripCount(Sint32 blockX, Sint32 blockZ) const
{
    const Sint32 x0 = 4 * blockX;
    const Sint32 z0 = 4 * blockZ;
    Uint32 peaks[2] = {};
    for (Sint32 z = std::max(z0 - 2, 0); z < std::min(z0 + 6, mCellCountZ); ++z)
    {
        const bool middle = z >= z0 && z <= z0 + 3;
        const Sint32 xEnd = std::min(middle ? x0 + 6 : x0 + 4, mCellCountX);
        for (Sint32 x = middle ? std::max(x0 - 2, 0) : x0; x < xEnd; ++x)
            for (Uint32 direction = 0; direction < 2; ++direction)
                peaks[direction] =
                    std::max<Uint32>(peaks[direction], CellPeakTripCount(x, z, direction));
    }
    return static_cast<Uint16>(std::min<Uint32>(0xFFFF, peaks[0] + peaks[1]));
}

// Handles a cell's statistics before its decay, so ratios reflect the full volume. Without the
// needed grids it reports completion, which lets the cycle move on.
bool cVYRTrafficSimulator::RunCongestionStage(Sint32 milliseconds)
{
    if (!mpTrafficVolumeGrid || !mpCongestionRatioGrid || !mpCoarseTrafficGrid || !mpLotKeyGrid)
        return true;
    sVYRTripStatistics& filling = mTripStats[1];
    auto& volumes = mpTrafficVolumeGrid->GetRows();
    auto& ratios = mpCongestionRatioGrid->GetRows();
    const bool done = _ScanCells(
        milliseconds, gCongestionTuning,
        [&](Sint32 x, Sint32 z)
        {
            Float32 volume = 0.0f;
            Float32 ratioMax = 0.0f;
            // Runs once per block, at its lowest cell, because the coarse grid has one value for 4
            // by 4 cells.
            if ((x & 3) == 0 && (z & 3) == 0)
            {
                const Float32 peak = std::nearbyint(
                    static_cast<Float32>(BlockPeakTripCount(x / 4, z / 4)) * mPeakCountScale);
                mpCoarseTrafficGrid->SetCellValue(
                    x / 4, z / 4, static_cast<Uint8>(std::clamp(peak, 0.0f, 255.0f)));
            }
            bool carries = false;
            for (Uint32 k = 0; k < kVYRNetworkClassCount; ++k)
            {
                sVYRTrafficCellNode* node = FindCellClassEntry(k, x, z);
                if (!node)
                    continue;
                carries = true;
                auto& modeRows = mpModeVolumeGrids[k]->GetRows();
                Float32 v = modeRows[x][z];
                // Classes 2 and 3 are left out of the volume grid but still count towards the
                // cell's highest ratio.
                if (k != 2 && k != 3)
                    volume = std::max(volume, v);
                // The cost factor acts as one over the capacity: a volume of 150 with factor 0.01
                // gives 1.5, which counts as congested.
                const Float32 ratio = v * node->costFactor;
                ratioMax = std::max(ratioMax, ratio);
                if ((k == 1 || k == 2) && node->linkCount > 4)
                {
                    Float32 p = mIncidentCongestionCurve.Evaluate(ratio);
                    // The second curve takes the capacity itself, recovered by inverting the
                    // factor. FLT_MAX stands in when the factor is not positive, avoiding a
                    // division by zero.
                    if (p > 0.0f)
                        p *= mIncidentCapacityCurve.Evaluate(
                            node->costFactor > 0.0f ? 1.0f / node->costFactor : FLT_MAX);
                    if (p > 0.0f)
                        AddIncidentCandidate(x, z, p);
                }
                // A flagged cell counts for the bridge totals instead of its network type, so it
                // does not enter both.
                if (node->flags & kCongestionBridgeFlag)
                {
                    _CongestionCount(filling.bridge, mBridgeCellCount, mBridgeMaximum, ratio, x,
                                     z);
                    ++filling.bridgeTileCount;
                }
                else if (node->networkType < kVYRTrafficNetworkTypeCount)
                {
                    const Uint32 type = node->networkType;
                    _CongestionCount(filling.networkType[type], mStatCellCounts[type],
                                     mStatMaxima[type], ratio, x, z);
                    ++filling.tileCount[type];
                }
                // Prepares the stored volume for the next pass. With a decay of 0.5, a class 1
                // volume of 200 and activity of 10 leave 110.
                v *= mVolumeDecay;
                if (k == 1)
                    v += GetCellActivity(x, z);
                modeRows[x][z] = v;
            }
            if (sVYRTrafficLotRecord* lot = GetLotRecordAt(x, z))
            {
                carries = true;
                // Keeps the load before DecayLotLoads shrinks it, which happens in a later stage.
                lot->lastLoad = lot->load;
                // A lot without capacity is full once anything loads it.
                const Float32 r = lot->capacity > 0.0f ? lot->load / lot->capacity
                                                        : (lot->load > 0.0f ? FLT_MAX : 0.0f);
                ratioMax = std::max(ratioMax, r);
                lot->loadRatio = std::min(r, 1.0f);
                // This runs for each cell that bears the lot's key, so a lot of six cells weighs
                // six times in its categories.
                for (Uint32 i = 0; i < 12; ++i)
                {
                    if (!(lot->transferMask & (1u << i)))
                        continue;
                    sVYRLotCategoryLoad& category = filling.lotCategory[i];
                    category.average += lot->loadRatio;
                    if (category.cells < 0xFFFF)
                        ++category.cells;
                    if (lot->loadRatio < category.worstRatio)
                    {
                        category.worstRatio = lot->loadRatio;
                        category.worstX = x;
                        category.worstZ = z;
                    }
                }
            }
            // A floor of 1 sets cells with a network or a lot apart from empty ones, which stay at
            // 0.
            if (carries)
                volume = std::max(volume, 1.0f);
            volumes[x][z] = volume;
            ratios[x][z] = ratioMax;
        });
    if (!done)
        return false;
    // Reached once per pass. The division turns the sums into averages in place, so doing it again
    // without clearing would spoil them; groups without cells are not divided.
    sVYRTripStatistics& published = mTripStats[0];
    for (Uint32 type = 0; type < kVYRTrafficNetworkTypeCount; ++type)
    {
        if (mStatCellCounts[type])
            filling.networkType[type].average /= static_cast<Float32>(mStatCellCounts[type]);
        published.networkType[type] = filling.networkType[type];
        published.tileCount[type] = filling.tileCount[type];
        mNetworkTileCounts[type] = filling.tileCount[type];
    }
    if (mBridgeCellCount)
        filling.bridge.average /= static_cast<Float32>(mBridgeCellCount);
    published.bridge = filling.bridge;
    for (Uint32 i = 0; i < 12; ++i)
    {
        if (filling.lotCategory[i].cells)
            filling.lotCategory[i].average /= static_cast<Float32>(filling.lotCategory[i].cells);
        published.lotCategory[i] = filling.lotCategory[i];
    }
    UpdateRoadBudget();
    UpdateTransitBudget();
    mIncidentCandidates = mIncidentCandidatesWork;
    mIncidentCandidatesWork.clear();
    return true;
}

// Uses the same factor as the network volumes, so both fade at one pace.
bool cVYRTrafficSimulator::DecayLotLoads()
{
    for (auto& [key, record] : mLotRecords)
        record.load *= mVolumeDecay;
    return true;
}

// Copies the running turn counts so that readers see a stable set while trips change the
// originals. The total is summed in 32 bits and then capped at 65535.
bool cVYRTrafficSimulator::PublishTurnCounts()
{
    for (auto& [key, record] : mCellModeRecords)
    {
        Uint32 total = 0;
        for (Uint32 i = 0; i < 16; ++i)
        {
            record.publishedTurns[i] = record.turns[i];
            total += record.turns[i];
        }
        record.publishedTotal = static_cast<Uint16>(std::min<Uint32>(total, 0xFFFF));
    }
    return true;
}
