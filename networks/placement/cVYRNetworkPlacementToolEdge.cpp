/*
 * Connects networks to neighbour cities at the border, places short runs between two given cells,
 * and queues existing pieces whose corner heights a solve has touched. A border connection is
 * checked against the last run of the path and collected first; a separate commit hands it to the
 * neighbours simulator. Placement sets the drag points, then builds and solves a path, with the
 * segments and cell records as shared state. Queued pieces join the placed cells, and the index
 * kept in their record stops them from being queued twice.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkFlagsFilter.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/VYREdgeWords.h"
#include "simulation/cIVYRNeighborsSimulator.h"

#include <algorithm>

namespace
{
// The neighbour connection kind of each network type; 0 cannot connect.
constexpr Uint32 kNeighborConnectionKinds[kVYRNetworkTypeCount] = {2, 1, 3,  0, 5,  4, 8,
                                                                   6, 7, 11, 0, 10, 12};
constexpr Sint32 kEdgeSideDX[4] = {-1, 0, 1, 0};
constexpr Sint32 kEdgeSideDZ[4] = {0, -1, 0, 1};

cIVYRNeighborsSimulator* EdgeNeighbors()
{
    return VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
}
} // namespace

// Looks at the last two drag points only. The checks all come before the first entry is stored, so
// a false result leaves both connection lists as they were, though the path and segments may have
// been rebuilt.
bool cVYRNetworkPlacementTool::AddEdgeConnections(bool allowDiagonal, Uint32 type)
{
    if (!mpTypeRules || mDragPoints.size() < 2 || type >= kVYRNetworkTypeCount)
        return false;
    const Uint32 a = mpTypeRules->extentA, b = mpTypeRules->extentB;
    VYRNetworkCell p1 = mDragPoints[mDragPoints.size() - 2];
    VYRNetworkCell p2 = mDragPoints.back();
    if (p1.x == p2.x && p1.z == p2.z)
        return false;
    if (!BuildPath(p1, p2, allowDiagonal, type) || mSegments.empty())
        return false;
    Uint32 s = mDirectionCode / 2;
    const VYRSegmentRecord& lastRun = mSegments.back();
    VYRNetworkCell o;
    Uint32 bits = 0;
    if (mStraightCount >= mSegmentCount)
    {
        o = {p2.x + kEdgeSideDX[s], p2.z + kEdgeSideDZ[s]};
        if (IsInCity(o.x, o.z))
            return false;
        // Code 2 is the straight crossing, set in the byte of the side the path leaves by: side 2
        // gives 0x00020000.
        bits = 2u << (8 * s);
    }
    else
    {
        if (b != 1)
            return false;
        // A last run of one cell leaves by the side the diagonal leans to. Direction 2 has s = 1:
        // with diagonal 1 the sum is 1 - 2 + 1 = 0, with diagonal 3 it is 2. Adding 4 keeps a
        // negative remainder within 0 to 3.
        if (lastRun.lastCell == lastRun.firstCell)
            s = Uint32(((Sint32(mDiagonalCode) - Sint32(mDirectionCode) + Sint32(s)) % 4 + 4) % 4);
        o = {p2.x + kEdgeSideDX[s], p2.z + kEdgeSideDZ[s]};
        if (IsInCity(o.x, o.z))
            return false;
        // Codes 3 and 1 are the two slants across a side. For side 2, diagonal 5 gives turn 1 and
        // 0x00030000, diagonal 3 gives turn -1 and 0x00010000.
        const Sint32 turn = Sint32(mDiagonalCode) - 2 * Sint32(s);
        bits = (turn >= 0 && turn <= 4 ? 3u : 1u) << (8 * s);
    }
    cIVYRNeighborsSimulator* neighbours = EdgeNeighbors();
    // Tells which axis the border is crossed on, so that outside moves a cell along that axis
    // alone: with o = (64, 10), cell (63, 12) becomes (64, 12).
    const bool acrossX = o.x == -1 || o.x == Sint32(mCellsX);
    auto outside = [&](const VYRNetworkCell& cell) {
        return acrossX ? VYRNetworkCell{o.x, cell.z} : VYRNetworkCell{cell.x, o.z};
    };
    if (a > 1)
    {
        if (!neighbours)
            return false;
        const VYRNetworkCell f = outside(mPathCells[lastRun.firstCell]);
        const VYRNetworkCell l = outside(mPathCells[lastRun.lastCell]);
        // The run must meet one neighbour city; its first and last cells are compared.
        if (neighbours->GetNeighborCityAt(f.x, f.z) != neighbours->GetNeighborCityAt(l.x, l.z))
            return false;
    }
    // The slanted codes 1 and 3 have the low bit set and the straight code 2 does not, so one mask
    // finds a slant on whichever side.
    const bool half = (bits & 0x01010101) != 0;
    if (half && b != 1)
        return false;
    const Uint32 kind = kNeighborConnectionKinds[type];
    if (!neighbours || kind == 0)
        return false;
    bool flag = false;
    if (kind == 3 || kind == 12 || kind == 8)
    {
        // The flag follows the border and the driving side: past the high x border it is true
        // where traffic keeps right and false where it keeps left. Without a locale, keeping right
        // is assumed.
        flag = o.x == Sint32(mCellsX) || o.z == -1;
        cIKWLanguageManager* languages = KWGetCachedLanguageManager();
        const cIKWLanguage* locale = languages ? languages->GetLanguageSettings(0) : nullptr;
        if (locale && !locale->TrafficKeepsRight())
            flag = !flag;
    }
    const Uint32 own = SideByte(bits, s);
    for (Uint32 i = lastRun.firstCell; i <= lastRun.lastCell; ++i)
    {
        const VYRNetworkCell cell = mPathCells[i];
        const VYRNetworkCellRecord* record =
            GetCellRecord(VYRPackCellKey(Uint32(cell.x), Uint32(cell.z)));
        if (!record || !(record->typeMask & (1u << type)))
            return false;
        // A free side skips the loop over the types. On a taken side the codes must match, and
        // another type of higher priority blocks the connection unless the rules allow overriding
        // it.
        if (SideByte(record->combinedEdges, s) != 0)
            for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
            {
                if (SideByte(record->edges[t], s) == 0)
                    continue;
                if (SideByte(record->edges[t], s) != own)
                    return false;
                if (t != type && kNetworkOverridePriority[type] < kNetworkOverridePriority[t] &&
                    !(mpTypeRules->allowedOverrides & (1u << t)))
                    return false;
            }
        const VYRNetworkCell position = outside(cell);
        if (neighbours->FindConnection(kind, position.x, position.z))
            return false;
    }
    if (!half)
    {
        for (Uint32 i = lastRun.firstCell; i <= lastRun.lastCell; ++i)
        {
            const VYRNetworkCell cell = mPathCells[i];
            const VYRNetworkCell position = outside(cell);
            // The first cell takes the flag and the later ones its opposite, so a run of two cells
            // gets one of each.
            const Uint8 f = i == lastRun.firstCell ? flag : !flag;
            const VYREdgeConnection entry = {VYRPackCellKey(Uint32(cell.x), Uint32(cell.z)),
                                             bits,
                                             position.x,
                                             position.z,
                                             kind,
                                             f};
            mPendingEdges.push_back(entry);
            mEdgeConnections.push_back(entry);
        }
        return true;
    }
    // A slant makes a single entry. Clamping o gives the border cell beside it, such as (63, 10)
    // for (64, 10) in a city 64 cells wide, while the entry keeps o itself as the position.
    const Uint32 cx = Uint32(std::clamp(o.x, 0, Sint32(mCellsX) - 1));
    const Uint32 cz = Uint32(std::clamp(o.z, 0, Sint32(mCellsZ) - 1));
    const VYREdgeConnection entry = {VYRPackCellKey(cx, cz), bits, o.x, o.z, kind, 0};
    mPendingEdges.push_back(entry);
    mEdgeConnections.push_back(entry);
    return true;
}

// Connections of the tool's other network types at the same spot are removed before the new one is
// added. The list itself is left as it is.
void cVYRNetworkPlacementTool::CommitEdgeConnections()
{
    cIVYRNeighborsSimulator* neighbours = EdgeNeighbors();
    if (!neighbours)
        return;
    for (const VYREdgeConnection& entry : mEdgeConnections)
    {
        for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
            if (t != mNetworkType && (mNetworkMask & (1u << t)) && kNeighborConnectionKinds[t] != 0)
                neighbours->RemoveConnection(kNeighborConnectionKinds[t], entry.x, entry.z);
        neighbours->AddConnection(entry.kind, entry.x, entry.z, entry.flag != 0);
    }
}

// out is emptied first, so it holds nothing when the result is false, even if an occupant without
// the network interface was found. On true it owns the reference from QueryInterface.
bool cVYRNetworkPlacementTool::FindNetworkOccupantAt(Sint32 x, Sint32 z,
                                                     cIVYROccupantFilter* filter,
                                                     cKWRefPtr<cIVYRNetworkOccupant>& out)
{
    out = nullptr;
    if (!IsInCity(x, z) || !mpOccupantManager)
        return false;
    cIVYROccupant* found = nullptr;
    if (!mpOccupantManager->GetOccupantInCell(&found, x, z, filter) || !found)
        return false;
    cIVYRNetworkOccupant* network = nullptr;
    if (found->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        out.Attach(network);
    found->Release();
    return bool(out);
}

bool cVYRNetworkPlacementTool::_SolveBetween(VYRNetworkCell start, VYRNetworkCell end, bool fresh,
                                             Uint32 type)
{
    mDragPoints = {start, end};
    if (!BuildPath(start, end, false, type))
        return false;
    return SolvePath(fresh, nullptr, false, false, type);
}

bool cVYRNetworkPlacementTool::_PlaceLeg(
    VYRNetworkCell start, VYRNetworkCell end, VYRNetworkCell step, Uint32 mask,
    cIVYROccupantFilter* filter, bool fresh, Uint32 type,
    std::vector<std::pair<VYRNetworkCell, VYRNetworkCell>>& crossings)
{
    // An end grows onto the network beyond it; another network there is crossed separately.
    auto reach = [&](VYRNetworkCell& end, VYRNetworkCell beyond, bool before)
    {
        cKWRefPtr<cIVYRNetworkOccupant> found;
        if (FindNetworkOccupantAt(beyond.x, beyond.z, filter, found))
        {
            // A leg from (5, 5) with step (1, 0) that meets another network at (4, 5) keeps its
            // start and notes the pair (5, 5), (4, 5). At an end (9, 5) the pair is (10, 5), (9,
            // 5), so both pairs run against the step.
            if (found->CarriesNetworkType(type))
                end = beyond;
            else if (before)
                crossings.push_back({end, beyond});
            else
                crossings.push_back({beyond, end});
            return;
        }
        // A fresh call began by clearing the records, so there are no earlier planned cells to
        // join. The border check also keeps negative coordinates out of the key below.
        if (fresh || !IsInCity(beyond.x, beyond.z))
            return;
        const VYRNetworkCellRecord* record =
            mCellRecords.Find(VYRPackCellKey(Uint32(beyond.x), Uint32(beyond.z)));
        if (record && (record->typeMask & mask))
            end = beyond;
    };
    const VYRNetworkCell from = start, to = end;
    reach(start, {from.x - step.x, from.z - step.z}, true);
    reach(end, {to.x + step.x, to.z + step.z}, false);
    return _SolveBetween(start, end, fresh, type);
}

// Coordinates outside the city are clamped, and a negative typeArgument means the tool's own type.
// mMode is 3 during the work and 1 on return, whatever it was before.
bool cVYRNetworkPlacementTool::PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                            Uint32 flagsMask, cIVYRNetworkPlacementTool* secondTool,
                                            bool fresh, Sint32 typeArgument)
{
    const Uint32 type = typeArgument >= 0 ? Uint32(typeArgument) : mNetworkType;
    mMode = 3;
    mFailureReason = 0;
    bool result = true;
    const Sint32 lastX = std::max(Sint32(mCellsX) - 1, 0), lastZ = std::max(Sint32(mCellsZ) - 1, 0);
    const VYRNetworkCell s = {std::clamp(x1, 0, lastX), std::clamp(z1, 0, lastZ)};
    const VYRNetworkCell e = {std::clamp(x2, 0, lastX), std::clamp(z2, 0, lastZ)};
    mSegments.clear();
    mSegmentCount = 0;
    mStraightCount = 0;
    if (fresh)
        mCellRecords.Clear();
    std::vector<std::pair<VYRNetworkCell, VYRNetworkCell>> crossings;
    if (flagsMask == 0)
        result = _SolveBetween(s, e, fresh, type);
    else
    {
        cKWRefPtr<cIVYROccupantFilter> filter(new cVYRNetworkFlagsFilter(flagsMask));
        // Taken from the coordinates as given, so a leg keeps its direction even where clamping
        // brings both ends onto one cell.
        Sint32 dx = x2 - x1, dz = z2 - z1;
        bool legs = dx == 0 || dz == 0;
        if (dx == 0 && dz == 0)
        {
            // For a single cell the neighbours choose the axes: a match on side 0 or 2 gives a leg
            // along x, on side 1 or 3 along z, and with both the legs cross here. Without a match
            // the cell is solved alone.
            for (Uint32 side = 0; side < 4; ++side)
            {
                cKWRefPtr<cIVYRNetworkOccupant> found;
                if (!FindNetworkOccupantAt(s.x + kEdgeSideDX[side], s.z + kEdgeSideDZ[side], filter,
                                           found))
                    continue;
                if (side % 2 == 0)
                    dx = 1;
                else
                    dz = 1;
            }
            if (dx == 0 && dz == 0)
            {
                result = _SolveBetween(s, e, fresh, type);
                legs = false;
            }
        }
        if (legs)
        {
            if (dx != 0)
                result = _PlaceLeg(s, e, {dx > 0 ? 1 : -1, 0}, flagsMask, filter, fresh, type,
                                   crossings);
            if (dz != 0)
                result = _PlaceLeg(s, e, {0, dz > 0 ? 1 : -1}, flagsMask, filter, fresh, type,
                                   crossings);
        }
    }
    // A reason recorded during either leg fails the call, even if the last leg returned true.
    if (mFailureReason != 0)
        result = false;
    // The second tool gets a mask of 0 and no further tool, so a crossing is asked for as a plain
    // run in that tool's own type.
    if (fresh && secondTool)
        for (const auto& [a, b] : crossings)
            secondTool->PlaceBetween(a.x, a.z, b.x, b.z, 0, nullptr, fresh, -1);
    mDragPoints.clear();
    mMode = 1;
    return result;
}

// The index is read before the push and so names the new entry: with 3 cells placed it is 3. If no
// piece is found, the record stays unplaced.
void cVYRNetworkPlacementTool::_QueueExistingCell(VYRNetworkCellRecord& record, Uint32 key)
{
    cKWRefPtr<cIVYRNetworkOccupant> found;
    if (!FindNetworkOccupantAt(Sint32(record.x), Sint32(record.z), mpOccupantFilter, found))
        return;
    record.placedIndex = Sint32(mPlacedCells.size());
    mPlacedCells.push_back({found->GetTextureId(), found->GetOrientation(), key});
}

inline void cVYRNetworkPlacementTool::_ReadSolvedCornerHeights(const VYRNetworkCellRecord& record,
                                                               Float32 (&heights)[4])
{
    // A solved vertex's height is the solve's, whichever tool asks; only a vertex the solve
    // does not hold needs the tool's own answer.
    if (!mVertexHeights.GetHeights(record.vertexIndex, record.joinable ? 100000u : 0u, heights))
        _ReadCornerHeightsOneByOne(record, heights);
}

void cVYRNetworkPlacementTool::_ReadCornerHeightsOneByOne(const VYRNetworkCellRecord& record,
                                                          Float32 (&heights)[4])
{
    // Joinable cells use vertex numbers of their own: vertex 197 is looked up as 100197.
    const Uint32 offset = record.joinable ? 100000u : 0u;
    for (Uint32 c = 0; c < 4; ++c)
        if (const Uint32 v = record.vertexIndex[c] + offset;
            !mVertexHeights.GetHeight(v, heights[c]))
            heights[c] = GetVertexHeight(v);
}

void cVYRNetworkPlacementTool::QueueChangedExistingCells(const tVYRCellKeySet& keys)
{
    // The touched cells' held records, in their own order, while none may be queued: a cell's
    // heights do not depend on another's, and only the queue keeps the order of the keys.
    if (&keys == &mCellsTouched.Keys() && _AreRectRecordsCurrent())
    {
        bool queueable = false;
        for (const auto& [key, record] : mRectRecords)
        {
            // Stops before this record's heights are overwritten, because the loop over the keys
            // must still compare the old ones with the solved ones. The records updated before it
            // could not be queued, so no change is lost.
            if (record->placedIndex < 0 && record->fromOccupant)
            {
                queueable = true;
                break;
            }
            _ReadSolvedCornerHeights(*record, record->cornerHeight);
        }
        if (!queueable)
            return;
    }
    for (Uint32 key : keys)
    {
        VYRNetworkCellRecord* record = mCellRecords.Find(key);
        if (!record)
            continue;
        Float32 heights[4];
        _ReadSolvedCornerHeights(*record, heights);
        // Only an existing piece not placed yet is queued, once one of its heights changed.
        const bool queue =
            record->placedIndex < 0 && record->fromOccupant &&
            !std::equal(std::begin(heights), std::end(heights), record->cornerHeight);
        std::copy(std::begin(heights), std::end(heights), record->cornerHeight);
        if (queue)
            _QueueExistingCell(*record, key);
    }
}

// Queues existing pieces by position alone, without asking whether a height changed as
// QueueChangedExistingCells does.
void cVYRNetworkPlacementTool::QueueCellsAroundVertices(const std::vector<Uint32>& vertices)
{
    if (mVerticesX == 0 || mCellsX == 0 || mCellsZ == 0)
        return;
    for (Uint32 v : vertices)
    {
        const Uint32 x = v % mVerticesX, z = v / mVerticesX;
        // A vertex touches the cells at x - 1 and x, and at z - 1 and z. At the borders the ranges
        // shrink: vertex column 0 gives cell column 0, and column mCellsX gives mCellsX - 1.
        for (Uint32 cz = z ? z - 1 : 0; cz <= std::min(z, mCellsZ - 1); ++cz)
            for (Uint32 cx = x ? x - 1 : 0; cx <= std::min(x, mCellsX - 1); ++cx)
            {
                const Uint32 key = VYRPackCellKey(cx, cz);
                VYRNetworkCellRecord* record = mCellRecords.Find(key);
                // A cell that touches several of the vertices is queued at the first; its index
                // then skips it at the others.
                if (!record || record->placedIndex >= 0 || !record->fromOccupant)
                    continue;
                for (Uint32 c = 0; c < 4; ++c)
                    mVertexHeights.GetHeight(record->vertexIndex[c], record->cornerHeight[c]);
                _QueueExistingCell(*record, key);
            }
    }
}

// The values are stored unchecked, and a cell given twice is stored twice.
void cVYRNetworkPlacementTool::AddExtraCell(Uint32 x, Uint32 z, Uint32 edgeWord, Uint32 type,
                                            Uint8 oneWayBits, Uint8 oneWayMask)
{
    mExtraCells.push_back({x, z, edgeWord, type, oneWayBits, oneWayMask});
}
