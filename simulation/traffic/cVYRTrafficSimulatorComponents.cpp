/*
 * Groups the city's road cells into connected components and totals the lot capacity that touches
 * each one. LabelRoadComponents follows the permitted turns and writes an id per entry edge into
 * the cell nodes, with FloodRoadComponent doing one walk per id. _BeginComponentSums then sizes
 * the work records by the ids handed out, SumComponentCapacities fills them over repeated
 * time-limited calls, and ComputeComponentCapacities publishes them once the pass is done. Id 0
 * means unlabelled throughout, so slot 0 of the records stays unused. The remaining queries read
 * the labels or the published totals.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

namespace
{

cVYRZurTimeSliceTuning gComponentSumTuning;

constexpr Uint32 kComponentLotProperty = 0x2a4f9c74;
// The travel type whose turns a network class's walk follows.
constexpr Uint32 kComponentClassTravelType[kVYRNetworkClassCount] = {0, 1, 3, 6, 7, 8};
// Edges 0 to 3 face -x, -z, +x and +z, so the edge opposite k is (k + 2) % 4. Leaving by edge 2
// moves to x + 1 and enters that cell by its edge 0.
constexpr Sint32 kComponentEdgeDX[4] = {-1, 0, 1, 0};
constexpr Sint32 kComponentEdgeDZ[4] = {0, -1, 0, 1};

// A suspended step of the walk: a cell, the edge it was entered by and how far its exits have been
// tried. States wait on an explicit stack, so a long road does not deepen the call stack.
struct sComponentWalkState
{
    Sint32 x;
    Sint32 z;
    Uint32 edge;
    // Next exit edge to test. It is kept while the state is stacked, so a resumed cell goes on
    // where it stopped.
    Uint32 exit;
    bool triedTunnel;
};

// Id 0 is dropped because it marks an entry edge without a component. The others keep the order in
// which they were first seen.
void _ComponentAddUnique(std::vector<Uint32>& ids, Uint32 id)
{
    if (id && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

} // namespace

// Labels belong to a cell and an entry edge, so the two directions of one road can end up in
// different components. The first sweep starts walks that enter by the -x or -z edge, the second,
// from the far corner, those that enter by +x or +z. Old labels must be cleared first, since a
// non-zero id stops a walk.
void cVYRTrafficSimulator::LabelRoadComponents()
{
    ClearCellNodeComponents();
    mNextComponentId = 1;
    for (Sint32 x = 0; x <= mMaxCellX; ++x)
        for (Sint32 z = 0; z <= mMaxCellZ; ++z)
            for (Uint32 edge : {0u, 1u})
                if (const sVYRTrafficCellNode* node = FindCellClassEntry(1, x, z);
                    node && node->componentId[edge] == 0)
                    FloodRoadComponent(x, z, 1, edge);
    for (Sint32 x = mMaxCellX; x >= 0; --x)
        for (Sint32 z = mMaxCellZ; z >= 0; --z)
            for (Uint32 edge : {2u, 3u})
                if (const sVYRTrafficCellNode* node = FindCellClassEntry(1, x, z);
                    node && node->componentId[edge] == 0)
                    FloodRoadComponent(x, z, 1, edge);
}

// Depth-first walk over pairs of cell and entry edge, giving one id to whatever the turn masks and
// tunnels let it reach. It may start only on an unlabelled cell with at most two links and no
// tunnel; junctions and tunnel mouths get their ids when a walk passes through them.
void cVYRTrafficSimulator::FloodRoadComponent(Sint32 x, Sint32 z, Uint32 networkClass,
                                              Uint32 edge)
{
    if (networkClass >= kVYRNetworkClassCount || edge > 3 || !IsInsideCity(x, z) ||
        !mCellConnections)
        return;
    const sVYRTrafficCellNode* start = FindCellClassEntry(networkClass, x, z);
    if (!start || start->componentId[edge] != 0 || start->linkCount > 2 ||
        (GetCellConnection(x, z).flags & kVYRTrafficCellTunnel))
        return;
    const Uint16 id = mNextComponentId;
    const Uint32 t = kComponentClassTravelType[networkClass];
    bool labelled = false;
    std::vector<sComponentWalkState> stack;
    sComponentWalkState state{x, z, edge, 0, false};
    for (;;)
    {
        sVYRTrafficCellNode* node = FindCellClassEntry(networkClass, state.x, state.z);
        const sVYRTrafficCellRecord& cell = GetCellConnection(state.x, state.z);
        const Uint32 e = state.edge;
        bool moved = false;
        // Bit 4 * e + k of the turn mask allows entering by edge e and leaving by edge k. Entering
        // by 0 and leaving by 2 is bit 2; the way back, 2 to 0, is bit 8.
        for (; node && state.exit < 4 && !moved; ++state.exit)
        {
            const Uint32 k = state.exit;
            if (!(cell.turnMask[t] & (1u << (4 * e + k))))
                continue;
            // The label is set only once a permitted turn is found, so an entry edge that leads
            // nowhere keeps id 0.
            node->componentId[e] = id;
            labelled = true;
            const Sint32 nx = state.x + kComponentEdgeDX[k];
            const Sint32 nz = state.z + kComponentEdgeDZ[k];
            sComponentWalkState next{};
            if (!IsInsideCity(nx, nz))
            {
                // A car turns back at the city edge into the same cell.
                if ((cell.turnMask[t] & (1u << (4 * k + e))) && node->componentId[k] == 0)
                {
                    next = {state.x, state.z, k, 0, false};
                    moved = true;
                }
            }
            else
            {
                const Uint32 o = (k + 2) % 4;
                Sint32 cx = nx;
                Sint32 cz = nz;
                const sVYRTrafficCellNode* target = FindCellClassEntry(networkClass, cx, cz);
                if (!target && mpLotKeyGrid)
                    if (const Uint32 key = mpLotKeyGrid->GetRows()[cx][cz])
                    {
                        // Walks on over the lot to the first cell beyond it.
                        while (IsInsideCity(cx, cz) && mpLotKeyGrid->GetRows()[cx][cz] == key)
                        {
                            cx += kComponentEdgeDX[k];
                            cz += kComponentEdgeDZ[k];
                        }
                        // The crossing may run off the map, and such a lot leads to no further
                        // cell.
                        target = IsInsideCity(cx, cz)
                                     ? FindCellClassEntry(networkClass, cx, cz)
                                     : nullptr;
                    }
                if (target && target->componentId[o] == 0)
                {
                    next = {cx, cz, o, 0, false};
                    moved = true;
                }
            }
            if (moved)
            {
                // The break skips the loop's own increment, so the exit is advanced here before
                // the state is saved. Otherwise a neighbour without permitted turns, which keeps
                // id 0, would be entered again without end.
                ++state.exit;
                stack.push_back(state);
                state = next;
                break;
            }
        }
        if (moved)
            continue;
        // Tried after the surface exits are used up. The flag keeps a resumed state from entering
        // the same tunnel twice.
        if (node && !state.triedTunnel && (cell.flags & kVYRTrafficCellTunnel))
        {
            state.triedTunnel = true;
            const sVYRTunnelLink* link = FindTunnelLink(VYRTrafficCellKey(state.x, state.z));
            if (link && (link->travelTypeMask & (1u << t)))
            {
                node->componentId[e] = id;
                labelled = true;
                const sVYRTrafficCellNode* other =
                    IsInsideCity(link->otherX, link->otherZ)
                        ? FindCellClassEntry(networkClass, link->otherX, link->otherZ)
                        : nullptr;
                // The far mouth is entered with the same edge number as this one, not the opposite
                // one.
                if (other && other->componentId[e] == 0)
                {
                    stack.push_back(state);
                    state = {link->otherX, link->otherZ, e, 0, false};
                    continue;
                }
            }
        }
        if (stack.empty())
            break;
        state = stack.back();
        stack.pop_back();
    }
    // An id is used up only if something was labelled, so ids stay consecutive and the records
    // sized from them have no gaps after slot 0.
    if (labelled)
        ++mNextComponentId;
}

// Must run after labelling, because mNextComponentId is one above the highest id and so gives the
// size that makes each id a valid index.
void cVYRTrafficSimulator::_BeginComponentSums()
{
    mComponentRecordsWork.assign(mNextComponentId, sVYRRoadComponentRecord{});
    ResetScanCursor();
}

// Returns false while the cell scan is unfinished; the work records then hold partial sums. The
// neighbour connections are added after the scan has ended, so a pass counts them once.
bool cVYRTrafficSimulator::SumComponentCapacities(Sint32 milliseconds)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const bool done = _ScanCells(
        milliseconds, gComponentSumTuning,
        [&](Sint32 x, Sint32 z)
        {
            cIVYRLot* lot = lots ? lots->GetLot(x, z, true) : nullptr;
            cIKWPropertyHolder* set = lot ? lot->GetPropertyHolder() : nullptr;
            if (!set)
                return;
            Sint32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
            lot->GetCellRect(x0, z0, x1, z1);
            std::vector<Uint32> ids;
            for (Sint32 cx = std::max(x0 - 1, 0); cx <= std::min(x1 + 1, mMaxCellX); ++cx)
                for (Sint32 cz = std::max(z0 - 1, 0); cz <= std::min(z1 + 1, mMaxCellZ); ++cz)
                {
                    // The lot's rectangle is widened by one cell but its diagonal corners are
                    // skipped. A lot on x 3 to 4, z 5 looks at x 2 to 5, z 4 to 6, without (2,4),
                    // (2,6), (5,4) and (5,6).
                    const bool inColumn = cx >= x0 && cx <= x1;
                    const bool inRow = cz >= z0 && cz <= z1;
                    if (!inColumn && !inRow)
                        continue;
                    if (const sVYRTrafficCellNode* node = FindCellClassEntry(1, cx, cz))
                        for (Uint16 id : node->componentId)
                            _ComponentAddUnique(ids, id);
                }
            if (ids.empty())
            {
                // Clears the list left by an earlier pass when the lot no longer touches a
                // labelled road.
                set->RemoveProperty(kComponentLotProperty, false);
                return;
            }
            SetPropertyUint32Array(set, kComponentLotProperty, ids);
            Uint32 capacity[4] = {};
            for (Uint32 k = 0; k < 4; ++k)
                capacity[k] = GetLotCapacity(set, k);
            // The ids are unique, so a lot bordering a component with several cells adds its
            // capacity to it once. A lot touching two components counts in full for both.
            for (Uint32 id : ids)
            {
                if (id >= mComponentRecordsWork.size())
                    continue;
                sVYRRoadComponentRecord& record = mComponentRecordsWork[id];
                for (const cVYRUsageGroup& group : lot->GetUsageGroups())
                    for (const auto& [key, count] : group)
                        record.groups[key] += count;
                for (Uint32 k = 0; k < 4; ++k)
                    record.capacity[k] += capacity[k];
            }
        });
    if (!done)
        return false;
    cVYRNeighborConnectionList connections;
    _ListNeighborConnections(connections);
    for (const auto& connection : connections)
    {
        if (!connection)
            continue;
        Sint32 bx = 0;
        Sint32 bz = 0;
        connection->GetCell(bx, bz);
        // A connection's cell may lie outside the map, so the road node is looked up at the
        // nearest cell inside, while the border holder is found by the original position. The
        // inner max keeps the upper bound of clamp from falling below 0.
        const Sint32 x = std::clamp(bx, 0, std::max(mMaxCellX, 0));
        const Sint32 z = std::clamp(bz, 0, std::max(mMaxCellZ, 0));
        const sVYRTrafficCellNode* node =
            IsInsideCity(x, z) ? FindCellClassEntry(1, x, z) : nullptr;
        cIKWPropertyHolder* holder = node ? GetBorderHolder(1, bx, bz) : nullptr;
        if (!holder)
            continue;
        for (Uint16 id : node->componentId)
            if (id && id < mComponentRecordsWork.size())
                for (Uint32 k = 0; k < 4; ++k)
                    mComponentRecordsWork[id].capacity[k] += GetLotCapacity(holder, k);
    }
    return true;
}

// Copies the work records only when the pass is complete, so readers keep the previous totals
// while a new sum is running.
bool cVYRTrafficSimulator::ComputeComponentCapacities(Sint32 milliseconds)
{
    if (!SumComponentCapacities(milliseconds))
        return false;
    mComponentRecords = mComponentRecordsWork;
    return true;
}

// Replaces the contents of out with the distinct non-zero ids found in the rectangle, whose bounds
// are inclusive and clipped to the city. The order is unspecified, as it comes from a hash set.
void cVYRTrafficSimulator::_CollectRoadComponents(const sVYRTrafficCellRect& rect,
                                                  const cPXRectBitGrid* mask,
                                                  std::vector<Uint32>& out) const
{
    std::unordered_set<Uint32> found(100);
    for (Sint32 x = std::max(rect.x0, 0); x <= std::min(rect.x1, mMaxCellX); ++x)
        for (Sint32 z = std::max(rect.z0, 0); z <= std::min(rect.z1, mMaxCellZ); ++z)
        {
            if (mask && !mask->IsSet(x, z))
                continue;
            if (const sVYRTrafficCellNode* node = FindCellClassEntry(1, x, z))
                for (Uint16 id : node->componentId)
                    if (id)
                        found.insert(id);
        }
    out.assign(found.begin(), found.end());
}

void cVYRTrafficSimulator::GetRoadComponentsInRect(const sVYRTrafficCellRect& rect,
                                                   std::vector<Uint32>& out) const
{
    _CollectRoadComponents(rect, nullptr, out);
}

void cVYRTrafficSimulator::GetRoadComponentsInShape(const cPXRectBitGrid& mask,
                                                    std::vector<Uint32>& out) const
{
    const KWRect& cells = mask.GetRect();
    _CollectRoadComponents({cells.left, cells.top, cells.right, cells.bottom}, &mask, out);
}

// The result is indexed by component id, with 0 where a component lacks the group.
void cVYRTrafficSimulator::GetComponentGroupTotals(Uint32 groupKey, std::vector<Uint32>& out) const
{
    out.assign(mComponentRecords.size(), 0);
    for (size_t i = 1; i < mComponentRecords.size(); ++i)
    {
        const auto it = mComponentRecords[i].groups.find(groupKey);
        if (it != mComponentRecords[i].groups.end())
            out[i] = it->second;
    }
}
