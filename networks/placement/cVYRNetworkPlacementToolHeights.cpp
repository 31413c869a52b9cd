#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementFilter.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkTypeRules.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>

namespace
{

constexpr Uint32 kHeightsJoinableOffset = 100000;
constexpr Float32 kHeightsGapTolerance = 0.01f;
constexpr Float32 kHeightsCommitTolerance = 0.001f;
// How far above the terrain's highest allowed altitude a solved vertex may stand.
constexpr Float32 kHeightsCeilingMargin = 20.0f;
// Cells this size or smaller keep every world coordinate of the city finite.
constexpr Float32 kHeightsLargestCellSize = 1e30f;
constexpr Sint32 kHeightsCornerDx[4] = {0, 0, 1, 1};
constexpr Sint32 kHeightsCornerDz[4] = {0, 1, 1, 0};
constexpr Sint32 kHeightsSideDx[4] = {-1, 0, 1, 0};
constexpr Sint32 kHeightsSideDz[4] = {0, -1, 0, 1};
constexpr Sint32 kHeightsNear[8][2] = {{1, 1}, {0, 1}, {0, 1}, {0, 0},
                                       {0, 0}, {1, 0}, {1, 0}, {1, 1}};
constexpr Sint32 kHeightsFar[8][2] = {{1, 0}, {1, 0}, {1, 1}, {1, 1},
                                      {0, 1}, {0, 1}, {0, 0}, {0, 0}};

// The sides whose neighbours a cell's vertex pairs read, by the four sides' 2-bit edge codes
// (side s in bits 2s and 2s + 1): across a side with a code and across its exit.
constexpr auto kHeightsReadSides = []
{
    std::array<Uint8, 256> sides{};
    for (Uint32 codes = 0; codes < 256; ++codes)
        for (Uint32 s = 0; s < 4; ++s)
            if (const Uint32 code = (codes >> (2 * s)) & 3; code != 0)
                sides[codes] |= static_cast<Uint8>((1u << s) | (1u << ((s + code) & 3)));
    return sides;
}();

struct HeightsRow
{
    Sint32 low = 10000;
    Sint32 high = -1;
};

// The constraint ids of a pair or a triple are all real and pairwise different.
bool HeightsUsable(std::initializer_list<Sint64> ids)
{
    for (auto a = ids.begin(); a != ids.end(); ++a)
    {
        if (*a < 0)
            return false;
        for (auto b = a + 1; b != ids.end(); ++b)
            if (*a == *b)
                return false;
    }
    return true;
}

// Marks the vertex among the marks by vertex; false when it was marked already.
inline bool HeightsMarkNew(Uint64* marks, Uint32 vertex)
{
    Uint64& word = marks[vertex / 64];
    const Uint64 bit = Uint64(1) << (vertex % 64);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

inline bool HeightsIntersect(VYRHeightRange& r, const VYRHeightRange& o)
{
    r.min = std::max(r.min, o.min);
    r.max = std::min(r.max, o.max);
    if (r.max >= r.min)
        return true;
    if (r.min - r.max > kHeightsGapTolerance)
        return false;
    r.max = r.min;
    return true;
}

// The lot's own copy of every corner of a joinable piece is held where it is; a corner where
// the piece leads off its lot holds the network's vertex there too.
void _HeightsAddJoinableVertices(cVYRNetworkHeightSolver& solver,
                                 const VYRNetworkCellRecord& record)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const Sint32 x = static_cast<Sint32>(record.x), z = static_cast<Sint32>(record.z);
    const cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
    if (!lot)
        return;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    Uint32 edges = 0;
    for (const Uint32 word : record.edges)
        edges |= word;
    // The sides that lead off the lot, and the two sides that meet at each corner.
    Uint32 open = 0;
    for (Uint32 side = 0; side < 4; ++side)
    {
        const Sint32 nx = x + kHeightsSideDx[side], nz = z + kHeightsSideDz[side];
        const bool onLot = nx >= rect[0] && nx <= rect[2] && nz >= rect[1] && nz <= rect[3];
        if (!onLot && (edges >> (8 * side) & 7) != 0)
            open |= 1u << side;
    }
    static constexpr Uint32 kCornerSides[4] = {0x3, 0x9, 0xc, 0x6};
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Uint32 v = record.vertexIndex[c];
        const Float32 h = record.cornerHeight[c];
        solver.AddFixedPoint(v + kHeightsJoinableOffset, h);
        if (open & kCornerSides[c])
            solver.AddFixedPoint(v, h);
    }
}

} // namespace

bool cVYRNetworkPlacementTool::IntersectHeightRange(VYRHeightRange& r, const VYRHeightRange& o)
{
    return HeightsIntersect(r, o);
}

bool cVYRNetworkPlacementTool::SolveVertexHeights(Uint32 margin)
{
    const size_t placed = mPlacedCells.size();
    AddRuleLayoutCells();
    AfterRealizeCells();
    CollectTouchedCells(static_cast<Sint32>(margin));
    struct sHold
    {
        bool& held;
        ~sHold() { held = false; }
    } hold{mbRectRecordsHeld};
    mbRectRecordsHeld = mbTouchedByRect;
    mPlacedCells.resize(placed);
    mFixedSpans.clear();
    PinBridgeCornerHeights(mFixedSpans);
    CollectTunnelSpans(mFixedSpans);
    FitRunsToSpanPlanes();
    const auto begin = [this]
    {
        mVertexHeights.Reset();
        mVertexHeights.Begin(0.0f, _SolverHeightCeiling());
    };
    begin();
    if (SolveLevelVertexRun())
        return true;
    for (const bool mayLeaveShapes : {true, false})
    {
        begin();
        if (AddCellConstraints(mCellsTouched.Keys(), mayLeaveShapes))
            break;
    }
    AddRuleShapeConstraints(mVertexHeights);
    return mVertexHeights.Solve();
}

inline bool cVYRNetworkPlacementTool::_NextTouchedRecord(sTouchedWalk& walk,
                                                         const VYRNetworkCellRecord*& record)
{
    if (walk.held)
    {
        if (walk.heldAt == mRectRecords.cend())
            return false;
        record = (walk.heldAt++)->second;
        return true;
    }
    if (walk.keyAt == mCellsTouched.Keys().end())
        return false;
    record = GetCellRecord(*walk.keyAt++);
    return true;
}

bool cVYRNetworkPlacementTool::SolveLevelVertexRun()
{
    // Every corner fixed at one height and every shape limit keeping it there: the solve would
    // take the run as it stands (see AddCellConstraints), so its points are never made.
    if (!MaySolveFixedRunsDirectly() || !mDraftRuns.empty())
        return false;
    _BeginFixedRun(0);
    Uint64* const marks = mFixedRunBits.data();
    const size_t markable = 64 * mFixedRunBits.size();
    Uint32 lowest = 0xffffffffu, highest = 0;
    // The marks set so far lie in the words of the lowest to the highest vertex.
    const auto end = [&](bool ok)
    {
        mFixedRunLowest = lowest;
        mFixedRunHighest = highest;
        return ok;
    };
    // One height to the bit: zeros of both signs are not one level.
    Uint32 level = 0;
    bool first = true;
    Uint32 checkedTypes = 0;
    // The held records are those GetCellRecord gives for the touched keys, in another order:
    // the checks and marks of one cell do not depend on those of another, and every corner is
    // at the first cell's level only when every corner is at any cell's.
    const bool held = _AreRectRecordsHeld();
    bool deferPins = held;
    sTouchedWalk walk = _BeginTouchedWalk(held);
    for (const VYRNetworkCellRecord* record = nullptr; _NextTouchedRecord(walk, record);)
    {
        if (!record || record->joinable || !_CellShapesKeepLevel(*record, checkedTypes))
            return end(false);
        const auto h = std::bit_cast<std::array<Uint32, 4>>(record->cornerHeight);
        if (first)
            level = h[0];
        first = false;
        // A cell's corners are all checked before any is marked: one that fails fails the run,
        // whatever the marks hold, and the marks set stay within the lowest to the highest.
        const Uint32* const v = record->vertexIndex;
        const Uint32 low = std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
        const Uint32 high = std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
        if (((h[0] ^ level) | (h[1] ^ level) | (h[2] ^ level) | (h[3] ^ level)) != 0 ||
            high >= markable)
            return end(false);
        // Held records' checks have no effects, so the corners of the cells not pre-built
        // are asked all at once among the marks, until a pre-built cell marks its own.
        if (deferPins && record->prebuilt)
        {
            deferPins = false;
            if (lowest <= highest &&
                !mPinnedVertices.ContainsAllOf(marks, lowest / 64, highest / 64))
                return end(false);
        }
        if (!deferPins && !record->prebuilt &&
            !(mPinnedVertices.Contains(v[0]) && mPinnedVertices.Contains(v[1]) &&
              mPinnedVertices.Contains(v[2]) && mPinnedVertices.Contains(v[3])))
            return end(false);
        for (Uint32 c = 0; c < 4; ++c)
            marks[v[c] / 64] |= Uint64(1) << (v[c] % 64);
        lowest = std::min(lowest, low);
        highest = std::max(highest, high);
    }
    if (deferPins && lowest <= highest &&
        !mPinnedVertices.ContainsAllOf(marks, lowest / 64, highest / 64))
        return end(false);
    // The marked vertices, each once.
    return end(lowest <= highest) &&
           mVertexHeights.SolveFixedMarks(marks, lowest / 64, highest / 64,
                                          std::bit_cast<Float32>(level));
}

void cVYRNetworkPlacementTool::_BeginFixedRun(size_t most)
{
    // Every vertex of the city has a mark.
    if (mFixedRunLowest <= mFixedRunHighest)
        std::fill(mFixedRunBits.begin() + mFixedRunLowest / 64,
                  mFixedRunBits.begin() + mFixedRunHighest / 64 + 1, Uint64(0));
    mFixedRunLowest = 0xffffffffu;
    mFixedRunHighest = 0;
    const size_t words = (static_cast<size_t>(mVerticesX) * mVerticesZ + 63) / 64;
    if (mFixedRunBits.size() < words)
        mFixedRunBits.resize(words, 0);
    if (mFixedRun.size() < most)
        mFixedRun.resize(most);
}

void cVYRNetworkPlacementTool::AddRuleLayoutCells()
{
    for (const VYRRuleLayout& layout : mDraftRuns)
    {
        const auto found = gIntersectionRules.find(layout.ruleId);
        if (found == gIntersectionRules.end())
            continue;
        const IntersectionRule& rule = found->second;
        Uint8 orientation = 0;
        if (!rule.pieces.empty())
            orientation =
                static_cast<Uint8>(rule.pieces[0].rotation + (rule.pieces[0].flip ? 0x80 : 0));
        for (const IntersectionPoint& cell : rule.footprint)
        {
            const Sint32 x = static_cast<Sint32>(layout.x) + cell.x;
            const Sint32 z = static_cast<Sint32>(layout.z) + cell.z;
            if (!IsInCity(x, z))
                continue;
            VYRNetworkCellRecord& record =
                GetOrMakeCellRecord(static_cast<Uint32>(x), static_cast<Uint32>(z), mNetworkType);
            record.inLayout = 1;
            // A footprint cell that the cell map does not hold counts as not plain.
            const RuleCellInfo* info = rule.FindLayoutCell(cell.x, cell.z);
            if (info && info->plain)
                record.typeMask = rule.networkMask;
            mPlacedCells.push_back(
                {0, orientation, VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z))});
        }
    }
}

bool cVYRNetworkPlacementTool::_TouchKnownEmptyRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    // Where every cell inside the city is known to hold no occupant, a cell has a record only
    // when one is stored: those are taken in the row by row order a look at each cell gives.
    x1 = std::min(x1, static_cast<Sint32>(mCellsX) - 1);
    z1 = std::min(z1, static_cast<Sint32>(mCellsZ) - 1);
    if (!mbNoteEmptyCells || x0 < 0 || z0 < 0 || x1 < x0 || z1 < z0)
        return false;
    for (Sint32 z = z0; z <= z1; ++z)
    {
        const size_t row = static_cast<size_t>(z) * mCellsX;
        if (!mEmptyCells.HasRun(row + static_cast<size_t>(x0), row + static_cast<size_t>(x1)))
            return false;
    }
    const Uint32 left = static_cast<Uint32>(x0), top = static_cast<Uint32>(z0);
    mKnownEmptyRect = {left, top, static_cast<Uint32>(x1), static_cast<Uint32>(z1)};
    const size_t words = static_cast<size_t>(x1 - x0) / 64 + 1;
    const size_t rows = static_cast<size_t>(z1 - z0) + 1;
    mAreaRecordBits.assign(words * rows, 0);
    mRectRecords.clear();
    mRectRecordsRenewals = mCellRecords.Renewals();
    mbRectHasTunnel = false;
    // The map comes read-only so that no node is added or dropped past the store's index; its
    // records are the tool's to change, as Find hands them out.
    for (const auto& [key, record] : mCellRecords.GetRecords())
    {
        const Uint32 x = key & 0xffff, z = key >> 16;
        if (x < left || x > static_cast<Uint32>(x1) || z < top || z > static_cast<Uint32>(z1))
            continue;
        if (record.inTunnel)
        {
            mbRectHasTunnel = true;
            continue;
        }
        mAreaRecordBits[(z - top) * words + (x - left) / 64] |= Uint64(1) << ((x - left) % 64);
        mRectRecords.emplace_back(key, const_cast<VYRNetworkCellRecord*>(&record));
    }
    mbTouchedByRect = true;
    // Each cell comes once, into the touched cells cleared just before.
    std::vector<Uint32>& keys = mJoinedKeys;
    keys.clear();
    for (size_t row = 0; row < rows; ++row)
        for (size_t word = 0; word < words; ++word)
            for (Uint64 bits = mAreaRecordBits[row * words + word]; bits; bits &= bits - 1)
                keys.push_back(
                    VYRPackCellKey(left + static_cast<Uint32>(word * 64 + std::countr_zero(bits)),
                                   top + static_cast<Uint32>(row)));
    mCellsTouched.InsertAbsent(keys);
    return true;
}

void cVYRNetworkPlacementTool::CollectTouchedCells(Sint32 margin)
{
    mbTouchedByRect = false;
    mCellsTouched.Clear(mCellsX);
    mPinnedVertices.Clear();
    const Sint32 vx = static_cast<Sint32>(mVerticesX), vz = static_cast<Sint32>(mVerticesZ);
    auto pin = [&](Sint32 x, Sint32 z) { mPinnedVertices.Insert(static_cast<Uint32>(z * vx + x)); };
    auto touch = [&](Sint32 x, Sint32 z)
    {
        if (!IsInCity(x, z))
            return;
        const Uint32 key = VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
        if (const VYRNetworkCellRecord* record = GetCellRecord(key); record && !record->inTunnel)
            mCellsTouched.Insert(key);
    };
    if (mSegmentCount == mStraightCount && mPlacedCells.size() == mSegmentCount)
    {
        Sint32 x0 = 10000, z0 = 10000, x1 = -1, z1 = -1;
        _ForEachRunCell(mSolvedCount,
                        [&](Uint32, const VYRSegmentRecord&, Uint32 i)
                        {
                            x0 = std::min(x0, mPathCells[i].x);
                            z0 = std::min(z0, mPathCells[i].z);
                            x1 = std::max(x1, mPathCells[i].x);
                            z1 = std::max(z1, mPathCells[i].z);
                        });
        if (x1 < 0)
            return;
        x0 = std::max(x0 - margin, 0);
        z0 = std::max(z0 - margin, 0);
        x1 += margin + 1;
        z1 += margin + 1;
        if (x1 > static_cast<Sint32>(mCellsX))
            x1 = vx - 1;
        if (z1 > static_cast<Sint32>(mCellsZ))
            z1 = vz - 1;
        if (!_TouchKnownEmptyRect(x0, z0, x1, z1))
            for (Sint32 z = z0; z <= z1; ++z)
                for (Sint32 x = x0; x <= x1; ++x)
                    touch(x, z);
        // The rectangle's border is pinned, row by row, but for the vertices on the city's
        // edges: a row's run of pins leaves out its first and last vertex.
        const Sint32 edgeLow = std::min(0, vx - 1), edgeHigh = std::max(0, vx - 1);
        auto pinRun = [&](Sint32 z, Sint32 lo, Sint32 hi)
        {
            if (lo <= hi)
                mPinnedVertices.InsertRun(static_cast<Uint32>(z * vx + lo),
                                          static_cast<Uint32>(z * vx + hi));
        };
        for (Sint32 z = z0; z <= z1 && x0 <= x1; ++z)
        {
            if (z == 0 || z == vz - 1)
                continue;
            if (z == z0 || z == z1)
            {
                pinRun(z, x0, std::min(x1, edgeLow - 1));
                pinRun(z, std::max(x0, edgeLow + 1), std::min(x1, edgeHigh - 1));
                pinRun(z, std::max(x0, edgeHigh + 1), x1);
                continue;
            }
            for (const Sint32 x : {x0, x1})
                if (x != 0 && x != vx - 1)
                    pin(x, z);
        }
        return;
    }
    if (mPlacedCells.empty() || vz <= 0)
        return;
    // One row per vertex row of this city.
    std::vector<HeightsRow> rows(static_cast<size_t>(vz));
    Sint32 zLow = 10000, zHigh = -1;
    for (const VYRPlacedCell& entry : mPlacedCells)
    {
        const Sint32 x = static_cast<Sint32>(entry.cellKey & 0xffff);
        const Sint32 z = static_cast<Sint32>(entry.cellKey >> 16);
        if (!GetCellRecord(entry.cellKey))
            continue;
        const Sint32 first = std::max(z - margin, 0), last = std::min(z + margin + 1, vz - 1);
        for (Sint32 row = first; row <= last; ++row)
        {
            rows[row].low = std::min(rows[row].low, std::max(x - margin, 0));
            rows[row].high = std::max(rows[row].high, std::min(x + margin + 1, vx - 1));
            zLow = std::min(zLow, row);
            zHigh = std::max(zHigh, row);
        }
    }
    if (zHigh < 0)
        return;
    for (Sint32 z = zLow; z < zHigh; ++z)
        for (Sint32 x = rows[z].low; x < rows[z].high; ++x)
            touch(x, z);
    auto pinRow = [&](Sint32 z)
    {
        for (Sint32 x = rows[z].low; x <= rows[z].high; ++x)
            if (x != 0 && x != vx - 1)
                pin(x, z);
    };
    if (zLow != 0)
        pinRow(zLow);
    if (zHigh != vz - 1)
        pinRow(zHigh);
    for (Sint32 z = zLow + 1; z < zHigh; ++z)
    {
        const Sint32 lo = rows[z].low, hi = rows[z].high;
        if (hi < 0)
            continue;
        const HeightsRow& above = rows[z - 1];
        const HeightsRow& below = rows[z + 1];
        if (above.high < 0 || below.high < 0)
        {
            for (Sint32 x = std::max(lo, 1); x <= hi && x < vx - 1; ++x)
                pin(x, z);
            continue;
        }
        if (lo != 0)
            pin(lo, z);
        if (hi != vx - 1)
            pin(hi, z);
        for (const Sint32 bound : {above.low, below.low})
            if (lo < bound && bound < hi)
                for (Sint32 x = lo + 1; x <= bound; ++x)
                    pin(x, z);
        for (const Sint32 bound : {above.high, below.high})
            if (lo < bound && bound < hi)
                for (Sint32 x = bound; x <= hi - 1; ++x)
                    pin(x, z);
    }
}

bool cVYRNetworkPlacementTool::FitRunsToSpanPlanes()
{
    Float32 plane[4] = {};
    bool hasPlane = false;
    Sint32 planeLast = -1;
    // The plane and what the fit reads, held apart from the records written.
    Float32 a = 0.0f, b = 1.0f, c = 0.0f, d = 0.0f, size = 0.0f, tolerance = 0.0f, flat = 0.0f;
    bool level = false;
    const auto fitBand = [&tolerance](Float32 h, Float32 y)
    {
        VYRHeightRange band{y - tolerance, y + tolerance};
        if (band.min > h)
            band.min = h;
        else if (band.max < h)
            band.max = h;
        return band;
    };
    const auto fit = [&fitBand](VYRNetworkCellRecord& record, Uint32 k, Float32 y)
    {
        const Float32 h = record.cornerHeight[k];
        HeightsIntersect(record.heightRange[k], fitBand(h, y));
        record.heightLimit[k] = {std::min(y, h), std::max(y, h)};
    };
    // The band and limits, under the plane, of the last corner height (to the bit) that a cell
    // had at every corner.
    bool known = false;
    Uint32 knownCorner = 0;
    VYRHeightRange band, limit;
    const auto fitLevel = [&](VYRNetworkCellRecord& record)
    {
        // Corners of one height to the bit take one band and one pair of limits.
        const auto h = std::bit_cast<std::array<Uint32, 4>>(record.cornerHeight);
        if (h[0] != h[1] || h[0] != h[2] || h[0] != h[3])
        {
            for (Uint32 k = 0; k < 4; ++k)
                fit(record, k, flat);
            return;
        }
        if (!known || h[0] != knownCorner)
        {
            const Float32 corner = record.cornerHeight[0];
            band = fitBand(corner, flat);
            limit = {std::min(flat, corner), std::max(flat, corner)};
            known = true;
            knownCorner = h[0];
        }
        for (Uint32 k = 0; k < 4; ++k)
        {
            HeightsIntersect(record.heightRange[k], band);
            record.heightLimit[k] = limit;
        }
    };
    // Nothing the fit calls changes the runs or the path.
    const VYRSegmentRecord* const segments = mSegments.data();
    const Uint32 runs = static_cast<Uint32>(std::min<size_t>(mSolvedCount, mSegments.size()));
    const VYRNetworkCell* const cells = mPathCells.data();
    const size_t cellCount = mPathCells.size();
    for (Uint32 r = 0; r < runs; ++r)
    {
        if (segments[r].kind != kSegmentPlain)
            continue;
        const Sint32 run = static_cast<Sint32>(r);
        if (!hasPlane || run > planeLast)
        {
            const VYRFixedSpan* previous = nullptr;
            const VYRFixedSpan* following = nullptr;
            for (const VYRFixedSpan& span : mFixedSpans)
            {
                if (span.lastRun < run && (!previous || span.lastRun > previous->lastRun))
                    previous = &span;
                if (span.firstRun > run && (!following || span.firstRun < following->firstRun))
                    following = &span;
            }
            const Uint32 p = previous ? static_cast<Uint32>(previous->lastRun) : r;
            const Uint32 q =
                following ? static_cast<Uint32>(following->firstRun) : mSolvedCount - 1;
            ComputeRunPlane(plane, p, q, previous ? previous->endHeight : 0.0f,
                            following ? following->startHeight : 0.0f);
            hasPlane = true;
            planeLast = static_cast<Sint32>(q);
            if (plane[1] == 0.0f)
                return true;
            a = plane[0];
            b = plane[1];
            c = plane[2];
            d = plane[3];
            size = mCellSize;
            tolerance = mRules.tuningFloat4;
            // A level plane gives every corner one height, to the bit: with a and c zero, each
            // product with a finite coordinate of one sign is a zero of one sign, and so is
            // their sum, whatever the corner.
            level = a == 0.0f && c == 0.0f && size > 0.0f && size <= kHeightsLargestCellSize;
            flat = -(a * size + c * size + d) / b;
            known = false;
            // One level plane over every run, whose cells' records are the held ones of a
            // rectangle: each is fitted once as the walk along the path would, in any order.
            if (Uint32 rect[4];
                level && r == 0 && mFixedSpans.empty() && _RunsFillHeldRect(runs, rect))
            {
                for (const auto& [key, record] : mRectRecords)
                {
                    const Uint32 x = key & 0xffff, z = key >> 16;
                    if (x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3])
                        fitLevel(*record);
                }
                return true;
            }
        }
        const Uint32 lastCell = segments[r].lastCell;
        for (Uint32 i = segments[r].firstCell; i <= lastCell && i < cellCount; ++i)
        {
            const Sint32 x = cells[i].x, z = cells[i].z;
            if (!IsInCity(x, z))
                continue;
            VYRNetworkCellRecord* record =
                GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
            if (!record)
                continue;
            if (level)
            {
                fitLevel(*record);
                continue;
            }
            const Float32 wx[2] = {static_cast<Float32>(x) * size,
                                   static_cast<Float32>(x + 1) * size};
            const Float32 wz[2] = {static_cast<Float32>(z) * size,
                                   static_cast<Float32>(z + 1) * size};
            for (Uint32 k = 0; k < 4; ++k)
                fit(*record, k,
                    -(a * wx[kHeightsCornerDx[k]] + c * wz[kHeightsCornerDz[k]] + d) / b);
        }
    }
    return true;
}

bool cVYRNetworkPlacementTool::_RunsFillHeldRect(Uint32 runs, Uint32 (&rect)[4])
{
    if (!_AreRectRecordsHeld() || mbRectHasTunnel || runs == 0)
        return false;
    // The runs, all plain, follow each other along the path from its first cell.
    const VYRSegmentRecord* const segments = mSegments.data();
    Uint32 next = 0, off = 0;
    for (Uint32 r = 0; r < runs; ++r)
    {
        const VYRSegmentRecord& run = segments[r];
        off |= static_cast<Uint32>(run.kind != kSegmentPlain) | (run.firstCell ^ next) |
               static_cast<Uint32>(run.lastCell < next);
        next = run.lastCell + 1;
    }
    if (off != 0 || next > mPathCells.size())
        return false;
    // Each cell one step on from the one before along one side: no cell comes twice, and
    // together they fill the rectangle from the first to the last.
    const VYRNetworkCell* const cells = mPathCells.data();
    // Steps are taken modulo 2^32: with both ends inside the held rectangle (asked below),
    // every cell between is then exactly its number of steps on from the first.
    const auto step = [](Sint32 to, Sint32 from)
    { return static_cast<Uint32>(to) - static_cast<Uint32>(from); };
    const Uint32 dx = next > 1 ? step(cells[1].x, cells[0].x) : 1;
    const Uint32 dz = next > 1 ? step(cells[1].z, cells[0].z) : 0;
    const auto unit = [](Uint32 d) { return d == 1 || d == 0xffffffffu; };
    if (!(unit(dx) && dz == 0) && !(unit(dz) && dx == 0))
        return false;
    Uint32 astray = 0;
    for (Uint32 i = 1; i < next; ++i)
        astray |= (step(cells[i].x, cells[i - 1].x) - dx) | (step(cells[i].z, cells[i - 1].z) - dz);
    if (astray != 0)
        return false;
    const Sint32 x0 = std::min(cells[0].x, cells[next - 1].x);
    const Sint32 z0 = std::min(cells[0].z, cells[next - 1].z);
    const Sint32 x1 = std::max(cells[0].x, cells[next - 1].x);
    const Sint32 z1 = std::max(cells[0].z, cells[next - 1].z);
    // Inside the held rectangle, whose cells are all known empty and inside the city, so that
    // their records are the held ones or in a tunnel.
    const sKnownEmptyRect& known = mKnownEmptyRect;
    if (x0 < static_cast<Sint32>(known.x0) || z0 < static_cast<Sint32>(known.z0) ||
        x1 > static_cast<Sint32>(known.x1) || z1 > static_cast<Sint32>(known.z1))
        return false;
    rect[0] = static_cast<Uint32>(x0);
    rect[1] = static_cast<Uint32>(z0);
    rect[2] = static_cast<Uint32>(x1);
    rect[3] = static_cast<Uint32>(z1);
    return true;
}

void cVYRNetworkPlacementTool::ComputeRunPlane(Float32 (&plane)[4], Uint32 first, Uint32 last,
                                               Float32 startHeight, Float32 endHeight)
{
    const Uint32 d = (mStraightCount >= 1 ? mDirectionCode : mDiagonalCode) & 7;
    const Uint32 e = (d + 4) & 7;
    auto firstCell = [&](Uint32 run)
    {
        const Uint32 at = run < mSegments.size() ? mSegments[run].firstCell : 0;
        return at < mPathCells.size() ? mPathCells[at] : VYRNetworkCell{};
    };
    const VYRNetworkCell p = firstCell(first), q = firstCell(last);
    const Sint32 v[4][2] = {{p.x + kHeightsNear[d][0], p.z + kHeightsNear[d][1]},
                            {p.x + kHeightsFar[d][0], p.z + kHeightsFar[d][1]},
                            {q.x + kHeightsNear[e][0], q.z + kHeightsNear[e][1]},
                            {q.x + kHeightsFar[e][0], q.z + kHeightsFar[e][1]}};
    auto endHeightAt = [&](Float32 given, const Sint32(&a)[2], const Sint32(&b)[2])
    {
        if (given > 0.0f)
            return given;
        Float32 ha = 0.0f, hb = 0.0f;
        bool anchored = false;
        GetAnchorHeight(static_cast<Uint32>(a[1] * static_cast<Sint32>(mVerticesX) + a[0]), ha,
                        anchored);
        if (anchored)
            return ha;
        GetAnchorHeight(static_cast<Uint32>(b[1] * static_cast<Sint32>(mVerticesX) + b[0]), hb,
                        anchored);
        return anchored ? hb : (ha + hb) / 2.0f;
    };
    const Float32 h1 = endHeightAt(startHeight, v[0], v[1]);
    const Float32 h2 = endHeightAt(endHeight, v[2], v[3]);
    if (first == last && first >= mStraightCount)
    {
        plane[0] = 0.0f;
        plane[1] = 1.0f;
        plane[2] = 0.0f;
        plane[3] = -h1;
        return;
    }
    const Float32 p1[3] = {v[0][0] * mCellSize, h1, v[0][1] * mCellSize};
    const Float32 p2[3] = {v[1][0] * mCellSize, h1, v[1][1] * mCellSize};
    const Float32 p3[3] = {v[2][0] * mCellSize, h2, v[2][1] * mCellSize};
    const Float32 u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const Float32 w[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    plane[0] = u[1] * w[2] - u[2] * w[1];
    plane[1] = u[2] * w[0] - u[0] * w[2];
    plane[2] = u[0] * w[1] - u[1] * w[0];
    plane[3] = -(plane[0] * p1[0] + plane[1] * p1[1] + plane[2] * p1[2]);
}

void cVYRNetworkPlacementTool::GetAnchorHeight(Uint32 vertex, Float32& height, bool& anchored)
{
    const Sint32 x = static_cast<Sint32>(vertex % std::max(mVerticesX, 1u));
    const Sint32 z = static_cast<Sint32>(vertex / std::max(mVerticesX, 1u));
    anchored = false;
    height = mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(vertex) : 0.0f;
    // Nothing names the lot layer's answer for a vertex, so no vertex is anchored at a lot.
    if (!mpOccupantManager)
        return;
    // The tool's placement filter wraps the same occupant filter, and a cell it found without
    // a piece while this solve runs (nothing is filed or removed then) holds none it passes.
    const bool own = mpPlacementFilter.get() != nullptr;
    cKWRefPtr<cIVYROccupantFilter> made;
    if (!own)
        made = new cVYRNetworkPlacementFilter(mpOccupantFilter);
    cIVYROccupantFilter* const filter = own ? mpPlacementFilter.get() : made.get();
    const Sint32 around[4][2] = {{x, z}, {x, z - 1}, {x - 1, z - 1}, {x - 1, z}};
    for (const auto& cell : around)
    {
        if (!IsInCity(cell[0], cell[1]))
            continue;
        const Uint32 cx = static_cast<Uint32>(cell[0]), cz = static_cast<Uint32>(cell[1]);
        if (mCellsTouched.Contains(VYRPackCellKey(cx, cz)) ||
            (own && mbNoteEmptyCells && _IsCellKnownEmpty(cx, cz)))
            continue;
        cIVYROccupant* found = nullptr;
        if (!mpOccupantManager->GetOccupantInCell(&found, cell[0], cell[1], filter) || !found)
            continue;
        cIVYRNetworkOccupant* network = nullptr;
        if (found->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        {
            anchored = network->HasAnyFlag(mNetworkMask);
            network->Release();
        }
        found->Release();
        if (anchored)
            return;
    }
}

bool cVYRNetworkPlacementTool::AddCellConstraints(const tVYRCellKeySet& keys, bool mayLeaveShapes)
{
    for (const Uint32 key : keys)
        if (const VYRNetworkCellRecord* record = GetCellRecord(key))
            AddCellVertices(*record);
    // A level run of fixed points, as flat ground gives, is solved as it stands when no limit
    // moves a point: the shape limits would all keep it and cost most of the run's making.
    const bool leaveShapes = mayLeaveShapes && CellShapesKeepLevelRun(keys);
    if (!leaveShapes)
        for (const Uint32 key : keys)
            AddCellShapeConstraints(key);
    for (const Uint32 key : keys)
        AddLayerCellConstraints(key);
    // The layers only join corners; one that made a point would have needed the shapes.
    return !leaveShapes || mVertexHeights.IsLevelFixedRun();
}

bool cVYRNetworkPlacementTool::CellShapesKeepLevelRun(const tVYRCellKeySet& keys) const
{
    // The rule layouts' shapes come after and may add points.
    if (!mDraftRuns.empty() || !mVertexHeights.IsLevelFixedRun())
        return false;
    Uint32 checkedTypes = 0;
    for (const Uint32 key : keys)
    {
        const VYRNetworkCellRecord* record = mCellRecords.Find(key);
        if (!record || !_CellShapesKeepLevel(*record, checkedTypes))
            return false;
    }
    return true;
}

inline bool cVYRNetworkPlacementTool::_CellShapesKeepLevel(const VYRNetworkCellRecord& record,
                                                           Uint32& checkedTypes) const
{
    const Uint32 types = record.typeMask & kVYRNetworkFlagTypes;
    if (record.inLayout || record.prebuilt || types == 0)
        return true;
    const Uint32 t = static_cast<Uint32>(std::countr_zero(types));
    // Slope and bend limits of either kind; at one height a limit of 0 or more keeps.
    if (!(checkedTypes & (1u << t)))
        for (Uint32 i = 0; i < 4; ++i)
        {
            const Float32 d = gNetworkTypeRules[t].riseLimits[i];
            if (!(d >= 0.0f) || !std::isfinite(d))
                return false;
        }
    checkedTypes |= 1u << t;
    // The neighbours a side's vertex pairs read: across the side and across its exit.
    const Uint32 e = record.edges[t];
    const Uint32 codes = (e & 0x3) | ((e >> 6) & 0xc) | ((e >> 12) & 0x30) | ((e >> 18) & 0xc0);
    Uint32 read = kHeightsReadSides[codes];
    // A side whose neighbour lies in the rectangle known empty is read without a look.
    if (const Uint32 x = record.x, z = record.z; _IsInKnownEmptyRect(x, z))
    {
        const sKnownEmptyRect& known = mKnownEmptyRect;
        read &= ~((x > known.x0 ? 1u : 0u) | (z > known.z0 ? 2u : 0u) | (x < known.x1 ? 4u : 0u) |
                  (z < known.z1 ? 8u : 0u));
    }
    for (; read != 0; read &= read - 1)
    {
        const Uint32 side = static_cast<Uint32>(std::countr_zero(read));
        const Sint32 nx = static_cast<Sint32>(record.x) + kHeightsSideDx[side];
        const Sint32 nz = static_cast<Sint32>(record.z) + kHeightsSideDz[side];
        if (!IsInCity(nx, nz))
            continue;
        // Known empty, by the rectangle all noted so or by its own bit, before a look-up.
        const Uint32 x = static_cast<Uint32>(nx), z = static_cast<Uint32>(nz);
        if (_IsInKnownEmptyRect(x, z))
            continue;
        if (!(mbNoteEmptyCells && _IsCellKnownEmpty(x, z)) &&
            !mCellRecords.Find(VYRPackCellKey(x, z)))
            return false;
    }
    return true;
}

void cVYRNetworkPlacementTool::AddCellVertices(const VYRNetworkCellRecord& record)
{
    cVYRNetworkHeightSolver& solver = mVertexHeights;
    if (record.joinable)
    {
        _HeightsAddJoinableVertices(solver, record);
        return;
    }
    for (Uint32 c = 0; c < 4; ++c)
    {
        const Uint32 v = record.vertexIndex[c];
        const Float32 h = record.cornerHeight[c];
        if (record.prebuilt || mPinnedVertices.Contains(v))
        {
            solver.AddFixedPoint(v, h);
            continue;
        }
        solver.EnsurePoint(v, h);
        solver.SetRange(v, record.heightRange[c].min, record.heightRange[c].max);
        // The hard limits are the band; a planned existing piece hints its own height.
        solver.SetBand(v, record.heightLimit[c].min, record.heightLimit[c].max);
        if (record.fromOccupant)
            solver.SetHint(v, h);
    }
}

void cVYRNetworkPlacementTool::AddCellShapeConstraints(Uint32 key)
{
    const VYRNetworkCellRecord* record = GetCellRecord(key);
    if (!record || record->inLayout || record->prebuilt)
        return;
    const Uint32 types = record->typeMask & kVYRNetworkFlagTypes;
    if (types == 0)
        return;
    const Sint64 off = record->joinable ? kHeightsJoinableOffset : 0;
    const Uint32 t = static_cast<Uint32>(std::countr_zero(types));
    const NetworkTypeRules& rules = gNetworkTypeRules[t];
    const Uint32 e = record->combinedEdges;
    Uint32 k = 0;
    for (Uint32 s = 0; s < 4; ++s)
        k += ((e >> (8 * s)) & 3) != 0;
    cVYRNetworkHeightSolver& solver = mVertexHeights;
    bool shaped =
        (k >= 1 && k <= 2) || (std::popcount(types) <= 1 && (e == 0x03010301 || e == 0x01030103));
    if (!rules.tuning.tuningList2.empty() && (e & ~0x07070707u) && k == 2)
        shaped = false;
    if (!shaped)
    {
        const Sint64 c[4] = {record->vertexIndex[0] + off, record->vertexIndex[1] + off,
                             record->vertexIndex[2] + off, record->vertexIndex[3] + off};
        for (Uint32 i = 0; i < 3; ++i)
            if (HeightsUsable({c[i], c[i + 1]}))
                solver.Join(static_cast<Uint32>(c[i]), static_cast<Uint32>(c[i + 1]));
        return;
    }
    // A side's pairs, kept for the opposite side: when that side names the same pairs with its
    // two ends swapped, its joins and limits are all there already and would change nothing.
    struct sSidePairs
    {
        bool connected = false, diagonal = false;
        Sint64 a[2], b[2], c[2];
    } sides[4];
    for (Uint32 s = 0; s < 4; ++s)
    {
        sSidePairs& side = sides[s];
        Sint64(&a)[2] = side.a;
        Sint64(&b)[2] = side.b;
        Sint64(&c)[2] = side.c;
        bool& diagonal = side.diagonal;
        side.connected = GetSideVertexPairs(*record, t, s, a, b, c, diagonal);
        if (!side.connected)
            continue;
        if (s >= 2)
        {
            const sSidePairs& opposite = sides[s - 2];
            const auto same = [](const Sint64(&p)[2], const Sint64(&q)[2])
            { return p[0] == q[0] && p[1] == q[1]; };
            if (opposite.connected && opposite.diagonal == diagonal && same(opposite.a, a) &&
                same(opposite.b, c) && same(opposite.c, b))
                continue;
        }
        const Float32 slope = rules.riseLimits[diagonal ? 1 : 0];
        const Float32 value = rules.riseLimits[diagonal ? 3 : 2];
        for (const Sint64* pair : {a, b, c})
            if (HeightsUsable({pair[0], pair[1]}))
                solver.Join(static_cast<Uint32>(pair[0]), static_cast<Uint32>(pair[1]));
        if (HeightsUsable({b[0], a[0]}))
            solver.AddSlopeLimit(static_cast<Uint32>(b[0]), static_cast<Uint32>(a[0]), slope);
        if (HeightsUsable({a[0], c[0]}))
            solver.AddSlopeLimit(static_cast<Uint32>(a[0]), static_cast<Uint32>(c[0]), slope);
        if (HeightsUsable({b[0], a[0], c[0]}))
            solver.AddBendLimit(static_cast<Uint32>(b[0]), static_cast<Uint32>(a[0]),
                                static_cast<Uint32>(c[0]), value);
    }
}

bool cVYRNetworkPlacementTool::GetSideVertexPairs(const VYRNetworkCellRecord& record, Uint32 type,
                                                  Uint32 side, Sint64 (&a)[2], Sint64 (&b)[2],
                                                  Sint64 (&c)[2], bool& diagonal)
{
    const Uint32 code = (record.edges[type] >> (8 * side)) & 3;
    if (code == 0)
        return false;
    diagonal = code == 1 || code == 3;
    const Sint64 vx = mVerticesX;
    const Sint64 base = record.z * vx + record.x;
    const Sint64 off = record.joinable ? kHeightsJoinableOffset : 0;
    const Uint32 k = (code + 2 * side + 2) & 3;
    const Sint64 p = mVertexStepOffsets[k], q = mVertexStepOffsets[8 + k];
    a[0] = base + p + off;
    a[1] = base + q + off;
    auto isOwn = [&](Sint64 id)
    {
        return id >= 0 && std::find(std::begin(record.vertexIndex), std::end(record.vertexIndex),
                                    static_cast<Uint32>(id)) != std::end(record.vertexIndex);
    };
    // A pair outside the touched cells keeps only the cell's own corners.
    auto own = [&](Sint64(&pair)[2])
    {
        const bool first = isOwn(pair[0]), second = isOwn(pair[1]);
        if (first && !second)
            pair[1] = pair[0];
        else if (second && !first)
            pair[0] = pair[1];
        else if (!first && !second)
            pair[0] = pair[1] = -1;
    };
    auto neighbour = [&](Uint32 s, Sint64(&pair)[2]) -> const VYRNetworkCellRecord*
    {
        const Sint32 nx = static_cast<Sint32>(record.x) + kHeightsSideDx[s];
        const Sint32 nz = static_cast<Sint32>(record.z) + kHeightsSideDz[s];
        const Sint64 nbase = static_cast<Sint64>(nz) * vx + nx;
        pair[0] = nbase + p;
        pair[1] = nbase + q;
        if (!IsInCity(nx, nz))
            return nullptr;
        return GetCellRecord(VYRPackCellKey(static_cast<Uint32>(nx), static_cast<Uint32>(nz)));
    };
    auto touched = [&](const VYRNetworkCellRecord* n)
    { return n && mCellsTouched.Contains(VYRPackCellKey(n->x, n->z)); };
    const VYRNetworkCellRecord* n1 = neighbour(side, b);
    if (n1 && n1->joinable)
    {
        b[0] += kHeightsJoinableOffset;
        b[1] += kHeightsJoinableOffset;
    }
    if (!touched(n1))
        own(b);
    const Uint32 exit = (side + code) & 3;
    const VYRNetworkCellRecord* n2 = neighbour(exit, c);
    if (((record.edges[type] >> (8 * exit)) & 0xff) != 0 && touched(n2))
    {
        if (n2->joinable)
        {
            c[0] += kHeightsJoinableOffset;
            c[1] += kHeightsJoinableOffset;
        }
        return true;
    }
    c[0] += off;
    c[1] += off;
    own(c);
    return true;
}

bool cVYRNetworkPlacementTool::SolveCornerHeights(Uint32 type)
{
    const NetworkTypeRules& rules = gNetworkTypeRules[type % kVYRNetworkTypeCount];
    cVYRNetworkHeightSolver& solver = mVertexHeights2;
    solver.Reset();
    solver.Begin(-cVYRNetworkHeightSolver::kUnbounded, cVYRNetworkHeightSolver::kUnbounded);
    if (SolveFixedCornerRun())
        return true;
    // A pinned vertex is fixed at the ground at the first corner met; another cell's corner on it
    // would only name the same point and height again.
    mPinsAtGround.Clear();
    for (const Uint32 key : mCellsTouched.Keys())
    {
        const VYRNetworkCellRecord* record = GetCellRecord(key);
        if (!record || record->joinable)
            continue;
        Uint32 piece = 0;
        bool hasPiece = false;
        if (record->placedIndex >= 0 &&
            static_cast<size_t>(record->placedIndex) < mPlacedCells.size())
        {
            piece = mPlacedCells[record->placedIndex].pieceId;
            hasPiece = true;
        }
        else if (record->occupant)
        {
            piece = record->occupant->GetTextureId();
            hasPiece = true;
        }
        const bool entry = hasPiece && rules.pieceEntries.count(piece) != 0;
        for (Uint32 c = 0; c < 4; ++c)
        {
            const Uint32 v = record->vertexIndex[c];
            const bool pinned = mPinnedVertices.Contains(v);
            if (pinned && mPinsAtGround.Has(v))
                continue;
            const Float32 ground = mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(v) : 0.0f;
            if (pinned)
                mPinsAtGround.Add(v);
            // Fixing makes the point as ensuring it at the ground would.
            if (pinned || (record->prebuilt && record->fromOccupant))
            {
                solver.AddFixedPoint(v, ground);
                continue;
            }
            Float32 wanted = record->cornerHeight[c];
            mVertexHeights.GetHeight(v, wanted);
            solver.EnsurePoint(v, ground);
            Float32 low = ground - rules.tuning.tuningFloat2;
            Float32 high = std::min(ground + rules.tuning.tuningFloat1, wanted);
            if (entry)
            {
                low = std::max(low, wanted - rules.tuning.tuningFloat7);
                if (low > high)
                    return false;
            }
            else if (!record->prebuilt)
            {
                if (wanted > high)
                    return false;
                low = high = wanted;
            }
            if (low == high)
                solver.AddFixedPoint(v, high);
            else
            {
                solver.SetRange(v, low, high);
                solver.SetHint(v, record->prebuilt ? ground : wanted);
            }
        }
    }
    AddRuleShapeConstraints(solver);
    for (const Uint32 v : mPinnedVertices.Keys())
        if (!solver.HasPoint(v))
        {
            const Float32 h = mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(v) : 0.0f;
            solver.AddFixedPoint(v, h);
        }
    return solver.Solve();
}

bool cVYRNetworkPlacementTool::SolveFixedCornerRun()
{
    // Every corner pinned or an existing piece's, and no rule layout to shape one: each is
    // fixed at the ground with nothing to move it, as are the pinned vertices no cell names.
    // Each height is the ground's, so the order the vertices come in changes nothing.
    if (!MaySolveFixedRunsDirectly() || !mDraftRuns.empty())
        return false;
    const tVYRCellKeySet& keys = mCellsTouched.Keys();
    const std::vector<Uint32>& pins = mPinnedVertices.Keys();
    _BeginFixedRun(4 * keys.size() + pins.size());
    Uint64* const marks = mFixedRunBits.data();
    const size_t markable = 64 * mFixedRunBits.size();
    std::pair<Uint32, Float32>* const out = mFixedRun.data();
    const cITRNTerrain* const terrain = mpTerrain;
    // The pins' bits, read in place: the records' look-ups leave them as they are.
    const Uint64* const pinWords = mPinnedVertices.Bits().Words();
    const size_t pinWordCount = mPinnedVertices.Bits().WordCount();
    const auto pinned = [pinWords, pinWordCount](Uint32 v)
    { return v / 64 < pinWordCount && (pinWords[v / 64] >> (v % 64) & 1) != 0; };
    const auto ground = [terrain](Uint32 v)
    { return terrain ? terrain->GetVertexAltitudeByIndex(v) : 0.0f; };
    size_t count = 0;
    // Every height the first one's, to the bit, while off stays 0.
    Uint32 level = 0, off = 0;
    // The corners of existing pieces that are not pinned, marked so that none comes twice. The
    // held records are those GetCellRecord gives for the touched keys, in another order: a
    // cell's checks and marks do not depend on another's.
    sTouchedWalk walk = _BeginTouchedWalk(_AreRectRecordsCurrent());
    for (const VYRNetworkCellRecord* record = nullptr; _NextTouchedRecord(walk, record);)
    {
        if (!record || record->joinable)
            continue;
        // Most cells have every corner pinned, and add none.
        const Uint32(&corners)[4] = record->vertexIndex;
        if (pinned(corners[0]) && pinned(corners[1]) && pinned(corners[2]) && pinned(corners[3]))
            continue;
        const bool existing = record->prebuilt && record->fromOccupant;
        for (const Uint32 v : corners)
        {
            if (pinned(v))
                continue;
            if (!existing || v >= markable)
                return false;
            if (HeightsMarkNew(marks, v))
            {
                const Float32 h = ground(v);
                level = count == 0 ? std::bit_cast<Uint32>(h) : level;
                off |= std::bit_cast<Uint32>(h) ^ level;
                out[count++] = {v, h};
                mFixedRunLowest = std::min(mFixedRunLowest, v);
                mFixedRunHighest = std::max(mFixedRunHighest, v);
            }
        }
    }
    // The pinned vertices, each once in the list, then.
    Uint32 lowestPin = 0xffffffffu, highestPin = 0;
    for (const Uint32 v : pins)
    {
        const Float32 h = ground(v);
        level = count == 0 ? std::bit_cast<Uint32>(h) : level;
        off |= std::bit_cast<Uint32>(h) ^ level;
        out[count++] = {v, h};
        lowestPin = std::min(lowestPin, v);
        highestPin = std::max(highestPin, v);
    }
    // At one height the run is the marks of its vertices: the corners' and the pins' bits.
    if (off != 0 || count == 0 || (!pins.empty() && highestPin >= markable))
        return mVertexHeights2.SolveFixedRun({out, count});
    if (!pins.empty())
    {
        for (size_t word = lowestPin / 64; word <= highestPin / 64; ++word)
            marks[word] |= pinWords[word];
        mFixedRunLowest = std::min(mFixedRunLowest, lowestPin);
        mFixedRunHighest = std::max(mFixedRunHighest, highestPin);
    }
    return mVertexHeights2.SolveFixedMarks(marks, mFixedRunLowest / 64, mFixedRunHighest / 64,
                                           std::bit_cast<Float32>(level));
}

void cVYRNetworkPlacementTool::AddRuleShapeConstraints(cVYRNetworkHeightSolver& solver)
{
    const Float32 r0 = mpTypeRules ? mpTypeRules->riseLimits[0] : 0.0f;
    const Float32 r1 = mpTypeRules ? mpTypeRules->riseLimits[1] : 0.0f;
    for (const VYRRuleLayout& layout : mDraftRuns)
    {
        const auto found = gIntersectionRules.find(layout.ruleId);
        if (found == gIntersectionRules.end())
            continue;
        const IntersectionRule& rule = found->second;
        GetCellRecord(VYRPackCellKey(layout.x, layout.z));
        for (const IntersectionPoint& cell : rule.footprint)
        {
            const Sint64 at = static_cast<Sint64>(rule.consOriginZ + cell.z) * rule.consWidth +
                              rule.consOriginX + cell.x;
            const Uint8 code =
                at >= 0 && static_cast<size_t>(at) < rule.consGrid.size() ? rule.consGrid[at] : 0;
            const Sint32 x = static_cast<Sint32>(layout.x) + cell.x;
            const Sint32 z = static_cast<Sint32>(layout.z) + cell.z;
            const VYRNetworkCellRecord* record =
                IsInCity(x, z)
                    ? GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)))
                    : nullptr;
            if (!record)
                continue;
            const Uint32* c = record->vertexIndex;
            for (Uint32 i = 0; i < 4; ++i)
                solver.EnsurePoint(c[i], record->cornerHeight[i]);
            switch (code)
            {
                case 1:
                    solver.Join(c[0], c[1]);
                    solver.Join(c[2], c[3]);
                    solver.AddSlopeLimit(c[0], c[3], r0);
                    solver.AddSlopeLimit(c[1], c[2], r0);
                    break;
                case 2:
                    solver.Join(c[0], c[3]);
                    solver.Join(c[1], c[2]);
                    solver.AddSlopeLimit(c[0], c[1], r0);
                    solver.AddSlopeLimit(c[3], c[2], r0);
                    break;
                case 3:
                case 5:
                    solver.Join(c[0], c[2]);
                    solver.AddSlopeLimit(c[1], c[3], r1);
                    if (code == 5)
                        solver.AddBendLimit(c[1], c[0], c[3], 0.0f);
                    break;
                case 4:
                case 6:
                    solver.Join(c[1], c[3]);
                    solver.AddSlopeLimit(c[0], c[2], r1);
                    if (code == 6)
                        solver.AddBendLimit(c[0], c[1], c[2], 0.0f);
                    break;
                case 7:
                    solver.Join(c[0], c[1]);
                    solver.Join(c[0], c[2]);
                    solver.Join(c[0], c[3]);
                    break;
                case 8:
                    solver.AddSlopeLimit(c[0], c[1], r0);
                    solver.AddSlopeLimit(c[0], c[3], r0);
                    solver.AddSlopeLimit(c[1], c[2], r0);
                    solver.AddSlopeLimit(c[3], c[2], r0);
                    break;
                default:
                    break;
            }
        }
    }
}

void cVYRNetworkPlacementTool::CommitVertexHeights(std::vector<Uint32>& changed)
{
    changed.clear();
    if (!mpTerrain || mVerticesX == 0)
        return;
    Sint32 x0 = 0x7fffffff, z0 = 0x7fffffff, x1 = -1, z1 = -1;
    Uint32 v = 0;
    Float32 h = 0.0f;
    mVertexHeights2.FirstHeight();
    while (mVertexHeights2.NextHeight(v, h))
    {
        if (std::fabs(h - mpTerrain->GetVertexAltitudeByIndex(v)) <= kHeightsCommitTolerance)
            continue;
        const Sint32 x = static_cast<Sint32>(v % mVerticesX);
        const Sint32 z = static_cast<Sint32>(v / mVerticesX);
        mpTerrain->SetVertexAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z), h);
        changed.push_back(v);
        x0 = std::min(x0, x);
        z0 = std::min(z0, z);
        x1 = std::max(x1, x);
        z1 = std::max(z1, z);
    }
    if (x1 < 0)
        return;
    KWRect rect;
    rect.left = std::max(x0 - 1, 0);
    rect.top = std::max(z0 - 1, 0);
    rect.right = std::min(x1 + 1, static_cast<Sint32>(mCellsX));
    rect.bottom = std::min(z1 + 1, static_cast<Sint32>(mCellsZ));
    mpTerrain->PostLongOperationBegin();
    mpTerrain->NotifyChanged(true, true, &rect, 4);
    mpTerrain->PostLongOperationEnd();
}

Float32 cVYRNetworkPlacementTool::_SolverHeightCeiling() const
{
    return mpTerrain ? mpTerrain->GetAltitudeCeiling() + kHeightsCeilingMargin
                     : cVYRNetworkHeightSolver::kUnbounded;
}

Float32 cVYRNetworkPlacementTool::GetVertexHeight(Uint32 vertex) const
{
    Float32 height = 0.0f;
    if (mVertexHeights.GetHeight(vertex, height))
        return height;
    return mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(vertex) : 0.0f;
}
