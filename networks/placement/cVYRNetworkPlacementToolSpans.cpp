/*
 * Works out how far a dragged network path can be laid and where it goes under hills or over water
 * and dips. A path is a list of cells cut into runs, and each run has a kind that starts plain for
 * this code and is rewritten as tunnels and bridges are placed. The checks take a number of runs
 * and return how many from the start remain usable. The searches write kinds into the shared run
 * list and append tunnel or bridge records. Since the water check passes over runs that are not
 * plain, crossings have to be placed before it is asked.
 */
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "resdb/VYRStreamHelpers.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace
{
// The edge words a bridgeable cell may carry, by axis and by the cell's place in its run:
// single, first, middle, last.
constexpr Uint32 kSpansRunPatterns[2][4] = {
    {0x00020002, 0x04020002, 0x04020402, 0x00020402},
    {0x02000200, 0x02040200, 0x02040204, 0x02000204},
};
constexpr Uint32 kSpansEveryOccupant = 0xffffffff;
} // namespace

// The per-cell and per-run checks of the walks below, inline: a call costs more than the check.
inline bool cVYRNetworkPlacementTool::_IsWaterCell(Sint32 x, Sint32 z) const
{
    // The city test has to come before the casts, as a negative coordinate would turn into a huge
    // unsigned one. Without terrain no cell counts as water.
    return mpTerrain && IsInCity(x, z) &&
           mpTerrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z));
}

bool cVYRNetworkPlacementTool::_RunHasWater(Sint32 run) const
{
    // An index outside the run list counts as dry, so callers may probe past either end.
    if (run < 0 || static_cast<size_t>(run) >= mSegments.size())
        return false;
    const VYRSegmentRecord& segment = mSegments[static_cast<size_t>(run)];
    for (Uint32 i = segment.firstCell; i <= segment.lastCell && i < mPathCells.size(); ++i)
        if (_IsWaterCell(mPathCells[i].x, mPathCells[i].z))
            return true;
    return false;
}

// True for a water cell that has nothing to join: either it has no record at all or its record is
// not joinable. Dry cells return before a record is looked up.
inline bool cVYRNetworkPlacementTool::_IsWaterWithoutJoinable(Sint32 x, Sint32 z)
{
    if (!_IsWaterCell(x, z))
        return false;
    const VYRNetworkCellRecord* record =
        GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
    return !record || !record->joinable;
}

// Gives the highest point of the cell's four corners, taking ground or water surface at each
// corner, whichever is higher. Cells outside the city, and a missing terrain, give 0.
Float32 cVYRNetworkPlacementTool::_CellSurfaceHeight(Sint32 x, Sint32 z) const
{
    if (!mpTerrain || !IsInCity(x, z))
        return 0.0f;
    // Vertices are numbered row by row, mVerticesX to a row. Were mVerticesX 65, cell (3, 2) would
    // have base 133 and corners 133, 198, 199 and 134.
    const Uint32 base = static_cast<Uint32>(z) * mVerticesX + static_cast<Uint32>(x);
    const Uint32 corners[4] = {base, base + mVerticesX, base + mVerticesX + 1, base + 1};
    // Dry ground holds a negative water depth: its surface is the ground, not the water below.
    Float32 high = -FLT_MAX;
    for (Uint32 vertex : corners)
        high = std::max({high, mpTerrain->GetVertexAltitudeByIndex(vertex),
                         mpTerrain->GetWaterSurfaceAltitudeByIndex(vertex)});
    return high;
}

// Looks at bare ground only and leaves water out, unlike _CellSurfaceHeight. The cell is not
// checked against the city here, so the caller must pass one whose corners exist.
Float32 cVYRNetworkPlacementTool::MinCornerHeight(Sint32 x, Sint32 z) const
{
    if (!mpTerrain)
        return 0.0f;
    Float32 low = FLT_MAX;
    // The two conditions walk c through the corners (0,0), (0,1), (1,1) and (1,0).
    for (Uint32 c = 0; c < 4; ++c)
        low = std::min(low,
                       mpTerrain->GetVertexAltitude(static_cast<Uint32>(x) + (c >= 2),
                                                    static_cast<Uint32>(z) + (c == 1 || c == 2)));
    return low;
}

// Averages the ground along one side of a run: two vertices of its first cell and two of its last,
// on the side that the direction code picks. FindTunnels compares the sides of neighbouring runs
// with it.
inline Float32 cVYRNetworkPlacementTool::_RunSideHeight(Sint32 run, Uint32 code) const
{
    if (!mpTerrain || run < 0 || static_cast<size_t>(run) >= mSegments.size())
        return 0.0f;
    const VYRSegmentRecord& segment = mSegments[static_cast<size_t>(run)];
    Float32 sum = 0.0f;
    // A run of one cell is simply counted twice, so the sum holds four heights in either case and
    // the quarter below is a true mean.
    for (Uint32 i : {segment.firstCell, segment.lastCell})
    {
        const VYRNetworkCell cell = mPathCells[i];
        // The sum is signed and 64 bits wide because a step offset may be negative; it becomes
        // unsigned only once the offset is added.
        const Sint64 base = Sint64(cell.z) * mVerticesX + cell.x;
        for (Uint32 k = 0; k < 2; ++k)
            sum += mpTerrain->GetVertexAltitudeByIndex(
                static_cast<Uint32>(base + mVertexStepOffsets[2 * (code & 7) + k]));
    }
    return sum * 0.25f;
}

// The first cell decides for the whole path: if it is water with nothing to join, no run is usable
// and the answer is 0.
Uint32 cVYRNetworkPlacementTool::CheckStartCell(Uint32 count)
{
    if (!ChecksWater() || mPathCells.empty())
        return count;
    return _IsWaterWithoutJoinable(mPathCells.front().x, mPathCells.front().z) ? 0 : count;
}

// Returns the index of the first plain run that touches unjoinable water, which is also the number
// of good runs before it. With count 6 and such water in run 3 the answer is 3.
Uint32 cVYRNetworkPlacementTool::CheckWaterCells(Uint32 count)
{
    if (!ChecksWater())
        return count;
    // Only a water cell's record is asked for, which changes neither the runs nor the path.
    const VYRSegmentRecord* const segments = mSegments.data();
    const VYRNetworkCell* const cells = mPathCells.data();
    const size_t runs = std::min<size_t>(count, mSegments.size()), cellCount = mPathCells.size();
    for (Uint32 r = 0; r < runs; ++r)
    {
        // Tunnel and bridge runs may pass water, so only plain ones are tested.
        if (segments[r].kind != kSegmentPlain)
            continue;
        for (Uint32 i = segments[r].firstCell; i <= segments[r].lastCell && i < cellCount; ++i)
            if (_IsWaterWithoutJoinable(cells[i].x, cells[i].z))
                return r;
    }
    // Extra cells belong to no single run, so one bad cell among them rejects the path as a whole.
    for (const VYRExtraCell& extra : mExtraCells)
        if (_IsWaterWithoutJoinable(static_cast<Sint32>(extra.x), static_cast<Sint32>(extra.z)))
            return 0;
    return count;
}

// A landfill blocks any network. A network occupant blocks only if it is a pre-built model that
// the given type can't join, and other occupants don't block at all.
bool cVYRNetworkPlacementTool::IsCellBlocked(Uint32 x, Uint32 z, Uint32 type)
{
    if (!mpOccupantManager)
        return false;
    const Sint32 cell[2] = {static_cast<Sint32>(x), static_cast<Sint32>(z)};
    cVYROccupantRefList found;
    mpOccupantManager->GetOccupantsInCellRect(found, cell, cell, nullptr, kSpansEveryOccupant);
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        const Uint32 kind = occupant->GetOccupantType();
        if (kind == kVYROccupantTypeLandfill)
            return true;
        if (kind != kVYROccupantTypeNetwork)
            continue;
        cIVYRNetworkOccupant* network = nullptr;
        if (!occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
            continue;
        const Uint32 flags = network->GetFlags();
        // The reference gained from QueryInterface is given back as soon as the flags are copied,
        // so none of the later exits has to release it.
        network->Release();
        // Joining needs both the keep-triangles flag and the type's own bit. The range test on
        // type comes before the shift, which would be undefined for a type of 32 or more.
        const bool joins = (flags & kVYRNetworkFlagKeepTriangles) && type < kVYRNetworkTypeCount &&
                           (flags & (1u << type));
        if ((flags & kVYRNetworkFlagPreBuiltModel) && !joins)
            return true;
    }
    return false;
}

// Answers for the whole path at once by asking about its bounding rectangle, which spares
// CheckBlockedCells a look at each cell. It also records how many runs were noted empty in
// mPathRunsNotedEmpty, which is reset first so that a failed look leaves 0.
bool cVYRNetworkPlacementTool::_IsPathAreaEmpty(Uint32 count)
{
    mPathRunsNotedEmpty = 0;
    // The bounds stay in locals while the cells are walked.
    Uint32 x0 = UINT_MAX, z0 = UINT_MAX, x1 = 0, z1 = 0;
    size_t cells = 0;
    bool tunnels = false;
    const VYRNetworkCell* const path = mPathCells.data();
    const auto add = [&](const VYRNetworkCell cell)
    {
        x0 = std::min(x0, static_cast<Uint32>(cell.x));
        z0 = std::min(z0, static_cast<Uint32>(cell.z));
        x1 = std::max(x1, static_cast<Uint32>(cell.x));
        z1 = std::max(z1, static_cast<Uint32>(cell.z));
    };
    // Runs that each go on at the cell after the one before, none a tunnel, as a straight drag's
    // are, hold one stretch of cells, told by a walk of the runs alone.
    const size_t runs = std::min<size_t>(count, mSegments.size()), size = mPathCells.size();
    const VYRSegmentRecord* const segments = mSegments.data();
    // Holds the cell at which the coming run must start. Runs 0-0, 1-3 and 4-4 keep in step and
    // leave it at 5, one past the last cell; a gap, a reversed run or a tunnel sets astray.
    size_t next = runs ? segments[0].firstCell : 0;
    bool astray = false;
    for (size_t r = 0; r < runs; ++r)
    {
        astray |= segments[r].firstCell != next || segments[r].lastCell < segments[r].firstCell ||
                  segments[r].kind == kSegmentTunnel;
        next = size_t(segments[r].lastCell) + 1;
    }
    // Takes a half-open stretch of path cells, end not included, and adds its cells inside the
    // city to the bounds and to the count.
    const auto visit = [&](size_t first, size_t end)
    {
        // A stretch inside the city, as most are, takes its corners without a check a cell.
        Sint32 low[2] = {INT_MAX, INT_MAX}, high[2] = {INT_MIN, INT_MIN};
        for (size_t i = first; i < end; ++i)
        {
            low[0] = std::min(low[0], path[i].x);
            low[1] = std::min(low[1], path[i].z);
            high[0] = std::max(high[0], path[i].x);
            high[1] = std::max(high[1], path[i].z);
        }
        // If the lowest and highest corner both lie in the city, so does each cell between them,
        // and two calls of add cover the stretch.
        if (low[0] >= 0 && low[1] >= 0 && IsInCity(high[0], high[1]))
        {
            add({low[0], low[1]});
            add({high[0], high[1]});
            cells += end - first;
            return;
        }
        for (size_t i = first; i < end; ++i)
            if (IsInCity(path[i].x, path[i].z))
            {
                add(path[i]);
                ++cells;
            }
    };
    // The short way also needs the stretch to end within the path. It leaves tunnels false, which
    // is right because a tunnel would have set astray.
    if (!astray && runs && next <= size)
        visit(segments[0].firstCell, next);
    else
        _ForEachRunStretch(
            count,
            [&](const VYRSegmentRecord& run)
            {
                tunnels = tunnels || run.kind == kSegmentTunnel;
                return run.kind == kSegmentTunnel;
            },
            visit);
    const Uint32 rect[4] = {x0, z0, x1, z1};
    // Where the cells' pieces will ask of the cells around them, the look takes those in too,
    // so that they are noted empty with the path's own; where something stands there, the
    // look at the path's own cells answers as alone.
    if (mbNoteEmptyCells && mpPlacementFilter && cells != 0 &&
        static_cast<size_t>(x1 - x0 + 1) * (z1 - z0 + 1) <= cells)
    {
        // The first call supplies the low corner of the widened rectangle, and the high corner is
        // then taken from the second. This wider look is made only when the path fills its box:
        // five cells in a row give 5 <= 5, while three on a diagonal give 9 > 3.
        Uint32 around[4], corner[4];
        ClampedCellRect(x0, z0, kPieceRuleRadius, around);
        ClampedCellRect(x1, z1, kPieceRuleRadius, corner);
        around[2] = corner[2];
        around[3] = corner[3];
        if (_IsAreaEmpty(around,
                         static_cast<size_t>(around[2] - around[0] + 1) *
                             (around[3] - around[1] + 1),
                         nullptr))
        {
            _NoteEmptyCells(around);
            // Once a tunnel run has been met, the runs are not reported as noted empty, and the
            // count stays 0.
            mPathRunsNotedEmpty = tunnels ? 0 : std::min<size_t>(count, mSegments.size());
            return true;
        }
    }
    if (!_IsAreaEmpty(rect, cells, nullptr))
        return false;
    // Nothing stands there, so no network piece either.
    _NoteEmptyCells(rect);
    mPathRunsNotedEmpty =
        tunnels || !mbNoteEmptyCells ? 0 : std::min<size_t>(count, mSegments.size());
    return true;
}

// Returns the index of the first run with a blocked cell, or count if there is none. skipPath
// leaves out the path's own cells, but the extra cells are still tested.
Uint32 cVYRNetworkPlacementTool::CheckBlockedCells(Uint32 count, Uint32 type, bool skipPath)
{
    // Only an occupant on a cell blocks it: where the path's area holds none, no cell is.
    if (!skipPath && !_IsPathAreaEmpty(count))
        for (Uint32 r = 0; r < count && r < mSegments.size(); ++r)
        {
            // Only the inside of a tunnel is passed over. Its portal runs have a kind of their own
            // and are tested like surface runs.
            if (mSegments[r].kind == kSegmentTunnel)
                continue;
            for (Uint32 i = mSegments[r].firstCell;
                 i <= mSegments[r].lastCell && i < mPathCells.size(); ++i)
                if (IsInCity(mPathCells[i].x, mPathCells[i].z) &&
                    IsCellBlocked(static_cast<Uint32>(mPathCells[i].x),
                                  static_cast<Uint32>(mPathCells[i].z), type))
                    return r;
        }
    // An empty path area says nothing about these cells, and each is tested with its own network
    // type instead of the path's.
    for (const VYRExtraCell& extra : mExtraCells)
        if (IsCellBlocked(extra.x, extra.z, extra.networkType))
            return 0;
    return count;
}

// Walks the straight part for a rise between neighbouring runs that is steeper than
// mMaxRisePerCell, then looks ahead for a place where the ground comes back near the entry's
// height. Tunnels found go into mTunnels and into the run kinds; count is returned unchanged in
// each case.
Uint32 cVYRNetworkPlacementTool::FindTunnels(Uint32 count)
{
    if (!UsesTunnels() || count < 4)
        return count;
    const Uint32 d = mDirectionCode & 7;
    // The side opposite to d, out of eight direction codes. Entries are measured on side d and
    // exits on this one.
    const Uint32 trailing = (d + 4) % 8;
    const Float32 depthOffset =
        mRules.tunnelPieceFloats.empty() ? 0.0f : mRules.tunnelPieceFloats[0];
    Sint64 i0 = 0;
    // Heights are compared with an earlier run, so the walk starts from the first plain one. If
    // there is none, there is nothing to compare.
    while (i0 < Sint64(count) && !_IsPlainRun(i0))
        ++i0;
    if (i0 >= Sint64(count))
        return count;
    Float32 prev = _RunSideHeight(Sint32(i0), d);
    const Sint64 solved = mSolvedCount;
    // Whether the runs two before and one before i are plain, as i steps on.
    bool plainBefore = i0 >= 1 && _IsPlainRun(i0 - 1), plainLast = true;
    // Past the runs or their straight part each run is passed over. The kinds are written in
    // place as tunnels are laid.
    const Sint64 last = std::min({Sint64(count), Sint64(mSegments.size()), Sint64(mStraightCount)});
    const VYRSegmentRecord* const runs = mSegments.data();
    for (Sint64 i = i0 + 1; i < last; ++i)
    {
        const bool plain = runs[i].kind == kSegmentPlain;
        const bool skip = !plain || !plainLast || (i >= 2 && !plainBefore);
        plainBefore = plainLast;
        plainLast = plain;
        if (skip)
            continue;
        const Float32 h = _RunSideHeight(Sint32(i), d);
        // Needing i >= 2 leaves at least one run before the entry, which is run i - 1.
        if (i >= 2 && h - prev > mMaxRisePerCell)
        {
            VYRTunnelRecord tunnel;
            tunnel.entryHeight = prev;
            tunnel.entrySegment = static_cast<Uint32>(i - 1);
            Sint64 exit = -1;
            Float32 best = FLT_MAX, previous = prev;
            // Suppose entry run 4 is at height 10, the offset is 0 and runs 5 to 9 measure 30, 32,
            // 28, 14 and 9. Runs 5 and 6 climb and are no exits, 7 and 8 each improve on the last,
            // and 9 is only 1 away, so it wins and ends the search. Stopping before solved - 1
            // keeps a run beyond the exit.
            for (Sint64 e = i; e < solved - 1; ++e)
            {
                if (!_IsPlainRun(e) || e >= Sint64(mStraightCount) || _RunHasWater(Sint32(e)))
                    break;
                const Float32 t = _RunSideHeight(Sint32(e), trailing);
                if (t < previous && std::fabs(t - prev) < best)
                {
                    exit = e;
                    tunnel.exitHeight = t;
                    best = std::fabs(t - prev);
                }
                if (t <= prev + depthOffset)
                    break;
                previous = t;
            }
            // Counted from entry to exit without the entry itself: entry 4 and exit 9 give 5. The
            // height left between the two ends must fit the slope allowed over that length, and a
            // length under 4 is refused. If no exit was found, exit is -1 and steepEnough is
            // false.
            const Sint64 length = exit - Sint64(tunnel.entrySegment);
            const bool steepEnough =
                exit >= 0 && std::tan(mRules.tuningAngle2) * mCellSize * Float32(length) >= best;
            if (steepEnough && length > 2 && length >= 4)
            {
                tunnel.exitSegment = static_cast<Uint32>(exit);
                mTunnels.push_back(tunnel);
                for (Sint64 r = tunnel.entrySegment; r <= exit; ++r)
                    mSegments[size_t(r)].kind = kSegmentTunnel;
                // The loop above marks both ends as tunnel too, so the portals have to be written
                // after it.
                mSegments[tunnel.entrySegment].kind = kSegmentTunnelPortal;
                mSegments[size_t(exit)].kind = kSegmentTunnelPortal;
                // The tunnel's runs are plain no more.
                plainBefore = _IsPlainRun(i - 1);
                plainLast = _IsPlainRun(i);
            }
        }
        prev = h;
    }
    return count;
}

// A run can carry a bridge if no recorded cell in it holds another network type or has edges
// beyond those of a straight piece along the path's axis. Cells outside the city or without a
// record do not stand in the way.
bool cVYRNetworkPlacementTool::IsRunBridgeable(Sint32 run, Uint32 type)
{
    if (run < 0 || static_cast<size_t>(run) >= mSegments.size() || type >= kVYRNetworkTypeCount)
        return false;
    const VYRSegmentRecord segment = mSegments[static_cast<size_t>(run)];
    const Uint32(&patterns)[4] = kSpansRunPatterns[(mDirectionCode & 2) ? 1 : 0];
    for (Uint32 i = segment.firstCell; i <= segment.lastCell && i < mPathCells.size(); ++i)
    {
        const VYRNetworkCell cell = mPathCells[i];
        if (!IsInCity(cell.x, cell.z))
            continue;
        const VYRNetworkCellRecord* record =
            GetCellRecord(VYRPackCellKey(static_cast<Uint32>(cell.x), static_cast<Uint32>(cell.z)));
        if (!record)
            continue;
        if (record->typeMask & kVYRNetworkFlagTypes & ~(1u << type))
            return false;
        const Uint32 place = segment.firstCell == segment.lastCell ? 0
                             : i == segment.firstCell              ? 1
                             : i == segment.lastCell               ? 3
                                                                   : 2;
        // Edges may be fewer than the pattern but not others. For the first of several cells on
        // axis 0 the pattern is 0x04020002: an edge word 0x00020002 passes, while 0x02000200
        // leaves bits over and fails.
        if (record->edges[type] & ~patterns[place])
            return false;
    }
    return true;
}

// The two corners may come in any order. The rectangle is widened by one cell on each side, so (5,
// 3) to (5, 7) is searched from (4, 2) to (6, 8) and a neighbour alongside counts as well.
bool cVYRNetworkPlacementTool::IsAreaFreeOfNetworks(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mpOccupantManager)
        return true;
    const Sint32 minimum[2] = {std::min(x1, x2) - 1, std::min(z1, z2) - 1};
    const Sint32 maximum[2] = {std::max(x1, x2) + 1, std::max(z1, z2) + 1};
    cVYROccupantRefList found;
    return !mpOccupantManager->GetOccupantsInCellRect(found, minimum, maximum, mpOccupantFilter,
                                                      kSpansEveryOccupant) ||
           found.empty();
}

// The run index is used unchecked here, so callers test _IsPlainRun first and rely on the short
// circuit.
bool cVYRNetworkPlacementTool::_IsRunAreaFree(Sint32 run)
{
    const VYRSegmentRecord& segment = mSegments[static_cast<size_t>(run)];
    const VYRNetworkCell a = mPathCells[segment.firstCell], b = mPathCells[segment.lastCell];
    return IsAreaFreeOfNetworks(a.x, a.z, b.x, b.z);
}

// Grows the span by one run at a time, lower end and upper end in turn, until it has minLength
// runs. From 5..7 with minLength 6 it takes 4, 8 and 3 and ends as 3..8. The arguments are changed
// even when it fails, so a trial must be made on copies.
bool cVYRNetworkPlacementTool::ExtendRunToLength(Uint32 minLength, Sint32& firstRun,
                                                 Sint32& lastRun, Uint32 type)
{
    const Sint64 length = Sint64(lastRun) - firstRun + 1;
    if (length >= Sint64(minLength))
        return true;
    Sint64 need = Sint64(minLength) - length;
    bool lower = firstRun > 1, raise = true;
    while (need > 0)
    {
        if (lower)
        {
            // The step is taken first and undone if the new run does not qualify; that end is then
            // closed for good. The lower end does not go below run 2.
            --firstRun;
            if (firstRun > 1 && _IsPlainRun(firstRun) && _IsPlainRun(firstRun - 1) &&
                IsRunBridgeable(firstRun, type))
                --need;
            else
            {
                ++firstRun;
                lower = false;
            }
        }
        if (!lower && !raise && need > 0)
            return false;
        if (need > 0 && raise)
        {
            ++lastRun;
            if (lastRun < Sint32(mSolvedCount) && _IsPlainRun(lastRun) &&
                IsRunBridgeable(lastRun, type))
                --need;
            else
            {
                --lastRun;
                raise = false;
            }
        }
    }
    // The upper end may have grown through solved runs beyond the straight part, and such a span
    // is turned down here.
    return lastRun < Sint32(mStraightCount) && Sint64(lastRun) - firstRun + 1 >= Sint64(minLength);
}

// Picks a bridge entry whose height and length limits suit the span. On success it may widen the
// caller's span and stores the ids of the fitting entries, not just the winner, in mResultIds; on
// failure it returns -1 and touches neither.
Sint32 cVYRNetworkPlacementTool::ChooseBridgeEntry(Sint32& firstRun, Sint32& lastRun, bool water,
                                                   Float32 height, Uint32 type)
{
    if (!mpTypeRules)
        return -1;
    const std::vector<Uint32>& list = water ? mWaterBridges : mLandBridges;
    const Sint64 length = Sint64(lastRun) - firstRun + 1;
    std::vector<Uint32> candidates;
    for (Uint32 b : list)
    {
        if (b >= mpTypeRules->bridgeEntries.size())
            continue;
        const BridgeEntry& entry = mpTypeRules->bridgeEntries[b];
        if (mPieceOverride >= 0 && b != Uint32(mPieceOverride))
            continue;
        if (height < entry.minHeight || height > entry.maxHeight ||
            Sint64(entry.maxLength) < length)
            continue;
        // The trial works on copies, so an entry that is not chosen can't shift the caller's span.
        Sint32 first = firstRun, last = lastRun;
        if (Sint64(entry.minLength) <= length ||
            ExtendRunToLength(entry.minLength, first, last, type))
            candidates.push_back(b);
    }
    if (candidates.empty())
        return -1;
    Sint64 bestDistance = 0;
    Sint32 winner = -1;
    for (Uint32 b : candidates)
    {
        // The nearest minimum length wins, and the large penalty puts entries that need a longer
        // span behind those that already fit. For a length of 6, a minimum of 4 scores 2 and a
        // minimum of 7 scores 100001. On a tie the earlier entry stays.
        Sint64 d = length - Sint64(mpTypeRules->bridgeEntries[b].minLength);
        if (d < 0)
            d -= 100000;
        if (winner < 0 || std::llabs(d) < bestDistance)
        {
            winner = Sint32(b);
            bestDistance = std::llabs(d);
        }
    }
    const Uint32 minLength = mpTypeRules->bridgeEntries[Uint32(winner)].minLength;
    if (length < Sint64(minLength))
        ExtendRunToLength(minLength, firstRun, lastRun, type);
    mResultIds = candidates;
    return winner;
}

// Sets the deck height from the banks on either side, moves both ends outward until the ground
// reaches the deck, and measures the deck's height above the water. Its limits for moving the ends
// come from the same walks that read the banks.
bool cVYRNetworkPlacementTool::MeasureWaterCrossing(Sint32& firstRun, Sint32& lastRun,
                                                    Float32& depth, Float32& deckHeight,
                                                    Uint32 type)
{
    const Float32 deep = 14.0f * mRules.angleA, shallow = 4.0f * mRules.angleA;
    auto cells = [this](Sint32 r) -> const VYRSegmentRecord& { return mSegments[size_t(r)]; };
    auto ground = [&](Sint32 r)
    {
        Float32 h = 0.0f;
        for (Uint32 i = cells(r).firstCell; i <= cells(r).lastCell; ++i)
            h = std::max(h, MinCornerHeight(mPathCells[i].x, mPathCells[i].z));
        return h;
    };
    auto surface = [&](Sint32 r)
    {
        Float32 h = 0.0f;
        for (Uint32 i = cells(r).firstCell; i <= cells(r).lastCell; ++i)
            h = std::max(h, _CellSurfaceHeight(mPathCells[i].x, mPathCells[i].z));
        return h;
    };
    // A bank walk ends at a run that has no two further plain runs beyond it, has networks close
    // by or can't be bridged.
    auto stops = [&](Sint32 r, Sint32 step)
    {
        return !_IsPlainRun(r) || !_IsPlainRun(r + step) || !_IsPlainRun(r + 2 * step) ||
               !_IsRunAreaFree(r) || !IsRunBridgeable(r, type);
    };
    Float32 deepBack = 0, shallowBack = 0, deepForward = 0, shallowForward = 0;
    Sint32 low = 1;
    for (Sint32 r = firstRun; r >= 2; --r)
    {
        if (stops(r, -1))
        {
            low = r;
            break;
        }
        // How far the next run outward stands above the lower corners of this one. Each later rise
        // overwrites the earlier, so the outermost one found is kept.
        const Float32 d = surface(r - 1) - ground(r);
        if (d > deep)
            deepBack = surface(r - 1);
        if (d > shallow)
            shallowBack = surface(r - 1);
    }
    const Sint32 solved = Sint32(mSolvedCount);
    Sint32 high = solved - 2;
    bool updating = true;
    for (Sint32 r = lastRun; r <= solved - 3; ++r)
    {
        if (stops(r, 1))
        {
            high = r;
            break;
        }
        // After the first step that is not steep enough the forward heights stay fixed, but the
        // walk goes on because it must still find high.
        if (!updating)
            continue;
        const Float32 d = surface(r + 1) - ground(r);
        if (d > deep)
            deepForward = surface(r + 1);
        if (d > shallow)
            shallowForward = surface(r + 1);
        else
            updating = false;
    }
    // The lower of the two banks limits the deck. With shallow values 20 and 24 and deep values 0
    // and 24 the deck is min(20, 24) = 20. A bank without a shallow rise leaves 0, which leads to
    // the fallback below unless an override of 0 or more replaces it.
    deckHeight = std::min(std::min(shallowBack, shallowForward), std::max(deepBack, deepForward));
    if (mHeightOverride >= 0.0f)
        deckHeight = mHeightOverride;
    while (firstRun > low && surface(firstRun) < deckHeight)
        --firstRun;
    while (lastRun < high && surface(lastRun) < deckHeight)
        ++lastRun;
    if (deckHeight < 0.01f)
    {
        const VYRNetworkCell cell = mPathCells[cells(firstRun).firstCell];
        deckHeight = _CellSurfaceHeight(cell.x, cell.z);
    }
    depth = 0.0f;
    for (Sint32 r = firstRun; r < lastRun; ++r)
        for (Uint32 i = cells(r).firstCell; i <= cells(r).lastCell; ++i)
            if (_IsWaterCell(mPathCells[i].x, mPathCells[i].z))
            {
                // Only the first water cell of a run is measured. A deck at 20 over water at 12
                // gives 8, and the largest such gap is kept.
                depth = std::max(depth,
                                 deckHeight - _CellSurfaceHeight(mPathCells[i].x, mPathCells[i].z));
                break;
            }
    return true;
}

// Takes a water run, uses the run before it as the near bank and searches forward for the first
// dry run as the far bank. The output arguments are already written when it returns false, so they
// are valid only on true.
bool cVYRNetworkPlacementTool::FindWaterBridge(Sint32 run, Sint32& firstRun, Sint32& lastRun,
                                               Sint32& entryIndex, Float32& deckHeight, Uint32 type)
{
    const Sint32 solved = Sint32(mSolvedCount);
    firstRun = run - 1;
    if (firstRun < 0 || !_IsPlainRun(firstRun) || !IsRunBridgeable(firstRun, type))
        return false;
    lastRun = run + 1;
    if (lastRun >= solved - 1)
        return false;
    for (;;)
    {
        if (!_IsPlainRun(lastRun) || !_IsRunAreaFree(lastRun) || !IsRunBridgeable(lastRun, type))
            return false;
        if (!_RunHasWater(lastRun))
            break;
        if (++lastRun >= solved - 1)
            return false;
    }
    // Both banks must lie on the straight part of the path, and the far one is the later of the
    // two.
    if (lastRun >= Sint32(mStraightCount))
        return false;
    Float32 depth = 0.0f;
    MeasureWaterCrossing(firstRun, lastRun, depth, deckHeight, type);
    // The entry's height limits are held against the clearance over the water, not against the
    // deck's altitude. The call may also widen the span.
    entryIndex = ChooseBridgeEntry(firstRun, lastRun, true, depth, type);
    return entryIndex >= 0;
}

// Raises the deck until it clears each cell surface by the entry's water or land clearance. With
// clearances of 5 and 3, water at 10 asks for 15 and land at 11 for 14, so 15 is used. An override
// acts as the starting floor, and the last run is not looked at.
void cVYRNetworkPlacementTool::ComputeDeckHeight(VYRBridgeCandidate& candidate)
{
    const BridgeEntry* entry = _BridgeEntry(candidate);
    candidate.deckHeight = mHeightOverride;
    if (!entry)
        return;
    for (Sint32 r = candidate.firstRun; r < candidate.lastRun; ++r)
    {
        if (r < 0 || size_t(r) >= mSegments.size())
            continue;
        for (Uint32 i = mSegments[size_t(r)].firstCell; i <= mSegments[size_t(r)].lastCell; ++i)
        {
            const VYRNetworkCell cell = mPathCells[i];
            const Float32 h =
                _CellSurfaceHeight(cell.x, cell.z) +
                (_IsWaterCell(cell.x, cell.z) ? entry->waterClearance : entry->landClearance);
            candidate.deckHeight = std::max(candidate.deckHeight, h);
        }
    }
}

const BridgeEntry* cVYRNetworkPlacementTool::_BridgeEntry(const VYRBridgeCandidate& candidate) const
{
    if (!mpTypeRules || candidate.entryIndex >= mpTypeRules->bridgeEntries.size())
        return nullptr;
    return &mpTypeRules->bridgeEntries[candidate.entryIndex];
}

// Marks the runs as bridge so that later searches no longer see them as plain, then settles the
// deck height before the pieces are laid out and the candidate is stored.
void cVYRNetworkPlacementTool::_AddBridgeCandidate(VYRBridgeCandidate candidate, bool computeDeck)
{
    for (Sint32 r = std::max(candidate.firstRun, 0);
         r <= candidate.lastRun && size_t(r) < mSegments.size(); ++r)
        mSegments[size_t(r)].kind = kSegmentBridge;
    if (computeDeck)
        ComputeDeckHeight(candidate);
    _LayOutCandidate(candidate);
    mBridgeCandidates.push_back(std::move(candidate));
}

void cVYRNetworkPlacementTool::_LayOutCandidate(VYRBridgeCandidate& candidate)
{
    const BridgeEntry* entry = _BridgeEntry(candidate);
    if (!entry)
        return;
    // Layouts are looked up by the exact number of runs. Levels belong to run boundaries, so one
    // more is needed than there are runs: five runs of two cells take 10 pieces and 6 levels.
    // Without a fitting layout LayOutBridge does the work.
    const Uint32 runs = Uint32(candidate.lastRun - candidate.firstRun + 1);
    const auto found = entry->layouts.find(runs);
    if (found != entry->layouts.end())
    {
        // A layout read from a text is used only when it holds every cell and run boundary.
        Uint32 cells = 0;
        for (Sint32 r = candidate.firstRun; r <= candidate.lastRun; ++r)
            cells += mSegments[size_t(r)].lastCell - mSegments[size_t(r)].firstCell + 1;
        if (found->second.pieces.size() >= cells && found->second.levels.size() >= runs + 1)
        {
            LayBridgeFromLayout(candidate, found->second);
            return;
        }
    }
    LayOutBridge(candidate);
}

// Scans for plain water runs with two plain runs before them and tries to span each. It returns
// count unchanged, since its result is in the run kinds and the candidate list.
Uint32 cVYRNetworkPlacementTool::FindWaterBridges(Uint32 count, Uint32 type)
{
    if (!UsesBridges() || count < 4 || count > mStraightCount || !mpTypeRules ||
        mpTypeRules->bridgeEntries.empty())
        return count;
    for (Sint32 i = 2; i < Sint32(count); ++i)
    {
        if (!_IsPlainRun(i) || !_IsPlainRun(i - 1) || !_IsPlainRun(i - 2) || !_IsRunAreaFree(i))
            continue;
        if (!_RunHasWater(i) || !IsRunBridgeable(i, type))
            continue;
        Sint32 first = 0, last = 0, entryIndex = -1;
        Float32 height = 0.0f;
        // A crossing that can't be bridged ends the scan, whereas one that is merely too short,
        // under five runs or under the entry's minimum, is passed over.
        if (!FindWaterBridge(i, first, last, entryIndex, height, type) || entryIndex < 0)
            break;
        if (last - first < 4 ||
            Uint32(last - first + 1) < mpTypeRules->bridgeEntries[Uint32(entryIndex)].minLength)
            continue;
        _AddBridgeCandidate({type, first, last, Uint32(entryIndex), 0.0f, height, 0, {}}, true);
    }
    return count;
}

// Follows the ground along one side of the path, opens a dip where it drops and closes it where it
// climbs back, and tries a level bridge between the two banks. At most one dip is open at a time.
void cVYRNetworkPlacementTool::FindValleyBridges(Uint32 count, Uint32 type)
{
    if (!mbHasBridges || !UsesBridges())
        return;
    const Sint32 n = Sint32(std::min(count, mStraightCount)) - 1;
    if (n < 4)
        return;
    const Uint32 side = mDirectionCode & 3;
    Float32 referenceLow = 0, referenceHigh = 0, bank = 0, dip = 0, lowest = FLT_MAX;
    Sint32 start = 0;
    bool open = false;
    for (Sint32 r = 1; r < n; ++r)
    {
        const VYRNetworkCell cell = mPathCells[mSegments[size_t(r)].firstCell];
        const Sint64 base = Sint64(cell.z) * mVerticesX + cell.x;
        const Float32 a =
            mpTerrain
                ? mpTerrain->GetVertexAltitudeByIndex(Uint32(base + mVertexStepOffsets[2 * side]))
                : 0.0f;
        const Float32 b = mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(
                                          Uint32(base + mVertexStepOffsets[2 * side + 1]))
                                    : 0.0f;
        const Float32 low = std::min(a, b), high = std::max(a, b);
        if (!_IsPlainRun(r) || !IsRunBridgeable(r, type))
        {
            open = false;
            continue;
        }
        if (!open)
        {
            // The drop counts only if both vertices are below both of the last reference run. The
            // run before becomes the near bank, and its higher vertex gives the bank level.
            if (high < referenceLow)
            {
                open = true;
                start = r - 1;
                bank = referenceHigh;
                dip = high;
                lowest = FLT_MAX;
            }
            else
            {
                referenceLow = low;
                referenceHigh = high;
            }
            continue;
        }
        if (high < bank && high < dip)
        {
            lowest = std::min(lowest, low);
            continue;
        }
        // The far side came back above the first low run but not to the bank, so the bridge starts
        // one run later and lower. With heights 50, 40, 20, 22 and 45 from run 3 on, start moves
        // from 3 to 4 and bank from 50 to 40, giving runs 4 to 7.
        if (high < bank)
        {
            ++start;
            bank = dip;
        }
        if (r - start + 1 >= 4 && bank - lowest > mRules.tuningFloat7 &&
            std::fabs(bank - high) <= mRules.tuningFloat8)
            AddValleyBridge(start, r, bank, type);
        open = false;
    }
}

// The span is passed by value, so widening it for the chosen entry stays in here. The occupant
// search has to follow that choice, because it covers the final span plus one cell around it.
bool cVYRNetworkPlacementTool::AddValleyBridge(Sint32 firstRun, Sint32 lastRun, Float32 deckHeight,
                                               Uint32 type)
{
    const Sint32 entryIndex = ChooseBridgeEntry(firstRun, lastRun, false, deckHeight, type);
    if (entryIndex < 0)
        return false;
    if (mpOccupantManager)
    {
        const VYRNetworkCell a = mPathCells[mSegments[size_t(firstRun)].firstCell];
        const VYRNetworkCell b = mPathCells[mSegments[size_t(lastRun)].lastCell];
        const Sint32 minimum[2] = {std::min(a.x, b.x) - 1, std::min(a.z, b.z) - 1};
        const Sint32 maximum[2] = {std::max(a.x, b.x) + 1, std::max(a.z, b.z) + 1};
        cVYROccupantRefList found;
        if (mpOccupantManager->GetOccupantsInCellRect(found, minimum, maximum, nullptr, 1) &&
            !found.empty())
        {
            // ChooseBridgeEntry has already stored its ids, and they must not outlive a bridge
            // that is turned down.
            mResultIds.clear();
            return false;
        }
    }
    // The bank level is itself the deck height, so no deck is computed from clearances.
    _AddBridgeCandidate(
        {mNetworkType, firstRun, lastRun, Uint32(entryIndex), deckHeight, deckHeight, 1, {}},
        false);
    return true;
}
