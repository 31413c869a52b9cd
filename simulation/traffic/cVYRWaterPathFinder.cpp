/*
 * Finds boat routes between two cells by a best-first search over a grid of water depths, one byte
 * a cell. MarkDirty only notes a rectangle, and FindWaterPath has RebuildDirty read the surface
 * water for it before searching. Search nodes live in mNodes and point to each other by index,
 * mNodeIndex finds them by cell key, and mOpenHead starts a linked list of the open ones, cheapest
 * first. A search empties all three before it starts, so one finder runs one search at a time.
 */
#include "simulation/traffic/cVYRWaterPathFinder.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRZurGrid.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "terrain/cITRNSurfaceWater.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr Sint32 kWaterStepDX[4] = {-1, 0, 1, 0};
constexpr Sint32 kWaterStepDZ[4] = {0, -1, 0, 1};

Float32 _WaterDistance(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    const Sint32 dx = x1 - x2;
    const Sint32 dz = z1 - z2;
    return std::sqrt(static_cast<Float32>(dx * dx + dz * dz));
}

} // namespace

// Refuses a second call until Shutdown. The sizes stop at 256 because a node key holds x and z in
// 8 bits each. Depths start at 0, so no cell is navigable until a rebuild or SetDepth fills them.
bool cVYRWaterPathFinder::Init(Sint32 cellCountX, Sint32 cellCountZ)
{
    if (mbInitialized)
        return false;
    mCellCountX = std::clamp(cellCountX, 0, 256);
    mCellCountZ = std::clamp(cellCountZ, 0, 256);
    mDepths.assign(static_cast<size_t>(mCellCountX * mCellCountZ), 0);
    mbDirty = false;
    mbInitialized = true;
    return true;
}

bool cVYRWaterPathFinder::Shutdown()
{
    if (!mbInitialized)
        return false;
    mNodes.clear();
    mNodeIndex.clear();
    mOpenHead = -1;
    mDepths.clear();
    mbInitialized = false;
    return true;
}

// Off the grid the answer is 0, the same as for a cell that is not navigable.
Uint8 cVYRWaterPathFinder::GetDepth(Sint32 x, Sint32 z) const
{
    if (x < 0 || z < 0 || x >= mCellCountX || z >= mCellCountZ)
        return 0;
    return mDepths[static_cast<size_t>(x * mCellCountZ + z)];
}

void cVYRWaterPathFinder::SetDepth(Sint32 x, Sint32 z, Uint8 value)
{
    if (x >= 0 && z >= 0 && x < mCellCountX && z < mCellCountZ)
        mDepths[static_cast<size_t>(x * mCellCountZ + z)] = value;
}

void cVYRWaterPathFinder::MarkDirty(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (mCellCountX <= 0 || mCellCountZ <= 0)
        return;
    // Both corners are inclusive. Joining grows the pending rectangle over the gap as well: (2,
    // 2)-(4, 4) with (10, 1)-(12, 3) becomes (2, 1)-(12, 4).
    Sint32 rect[4] = {std::clamp(x1, 0, mCellCountX - 1), std::clamp(z1, 0, mCellCountZ - 1),
                      std::clamp(x2, 0, mCellCountX - 1), std::clamp(z2, 0, mCellCountZ - 1)};
    if (mbDirty)
    {
        rect[0] = std::min(rect[0], mDirtyRect[0]);
        rect[1] = std::min(rect[1], mDirtyRect[1]);
        rect[2] = std::max(rect[2], mDirtyRect[2]);
        rect[3] = std::max(rect[3], mDirtyRect[3]);
    }
    std::copy(rect, rect + 4, mDirtyRect);
    mbDirty = true;
}

cITRNSurfaceWater* cVYRWaterPathFinder::_Water() const
{
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem = city ? city->GetSurfaceWater() : nullptr;
    cKWRefPtr<cITRNSurfaceWater> water;
    if (!subsystem || !subsystem->QueryInterface(kTRNSurfaceWaterIID, water.AsPPVoid()))
        return nullptr;
    // The city holds the surface water for as long as the finder searches.
    return water.get();
}

void cVYRWaterPathFinder::RebuildDirty()
{
    if (!mbDirty)
        return;
    mbDirty = false;
    cITRNSurfaceWater* water = _Water();
    const Sint32 x2 = std::max(mDirtyRect[2], mDirtyRect[0]);
    const Sint32 z2 = std::max(mDirtyRect[3], mDirtyRect[1]);
    for (Sint32 x = mDirtyRect[0]; x <= x2; ++x)
        for (Sint32 z = mDirtyRect[1]; z <= z2; ++z)
        {
            Uint8 value = 0;
            if (water && water->IsCellNavigable(x, z, 0, nullptr))
            {
                const Float32 d = water->GetCellDepth(static_cast<Uint32>(x), static_cast<Uint32>(z));
                // Rounding up keeps shallow water apart from 0: a depth of 0.1 gives 1, 3.1 gives
                // 16, and 40 or more gives 200.
                if (d > 0.0f)
                    value = static_cast<Uint8>(std::ceil(5.0f * std::min(d, 40.0f)));
            }
            SetDepth(x, z, value);
        }
}

Sint32 cVYRWaterPathFinder::_NodeOf(Sint32 x, Sint32 z)
{
    const Uint16 key = static_cast<Uint16>((x & 0xFF) << 8 | (z & 0xFF));
    const auto [it, added] = mNodeIndex.emplace(key, static_cast<Sint32>(mNodes.size()));
    // push_back may move the whole vector, so a reference into mNodes does not outlive a call to
    // _NodeOf.
    if (added)
        mNodes.push_back({key, -1, 0.0f, 0.0f, 0, 0, -1});
    return it->second;
}

// Keeps the list ascending by f, so the next node to expand is at mOpenHead. The node must not be
// in the list already, or its link would be overwritten.
void cVYRWaterPathFinder::_InsertOpen(Sint32 node)
{
    sNode& n = mNodes[static_cast<size_t>(node)];
    if (mOpenHead < 0 || n.f < mNodes[static_cast<size_t>(mOpenHead)].f)
    {
        n.nextInOpen = mOpenHead;
        mOpenHead = node;
        return;
    }
    // After every node of equal f, so equal costs keep their order of arrival.
    Sint32 at = mOpenHead;
    while (mNodes[static_cast<size_t>(at)].nextInOpen >= 0 &&
           !(mNodes[static_cast<size_t>(mNodes[static_cast<size_t>(at)].nextInOpen)].f > n.f))
        at = mNodes[static_cast<size_t>(at)].nextInOpen;
    n.nextInOpen = mNodes[static_cast<size_t>(at)].nextInOpen;
    mNodes[static_cast<size_t>(at)].nextInOpen = node;
}

// link points at the index that leads to the node, so the head and a later node are unlinked the
// same way. It compares indices, not f, and still finds a node whose f has just changed.
void cVYRWaterPathFinder::_RemoveOpen(Sint32 node)
{
    for (Sint32* link = &mOpenHead; *link >= 0; link = &mNodes[static_cast<size_t>(*link)].nextInOpen)
        if (*link == node)
        {
            *link = mNodes[static_cast<size_t>(node)].nextInOpen;
            mNodes[static_cast<size_t>(node)].nextInOpen = -1;
            return;
        }
}

bool cVYRWaterPathFinder::FindWaterPath(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                                        Uint32& nodeCount, std::vector<Uint8>* route,
                                        std::vector<Uint8>* reverseRoute)
{
    const auto inside = [this](Sint32 x, Sint32 z)
    { return x >= 0 && z >= 0 && x < mCellCountX && z < mCellCountZ; };
    // A cell off the city has no node key of its own.
    if (!mbInitialized || !inside(x1, z1) || !inside(x2, z2))
        return false;
    RebuildDirty();
    if (cITRNSurfaceWater* water = _Water())
        if (cIVYRZurGridUint16* bodies = water->GetWaterBodyGrid())
        {
            // Cells of different water bodies, or of body 0, are refused without a search.
            const Uint16 from = bodies->GetValue(x1, z1);
            if (from == 0 || from != bodies->GetValue(x2, z2))
                return false;
        }
    mNodes.clear();
    mNodeIndex.clear();
    mOpenHead = -1;
    const Sint32 start = _NodeOf(x1, z1);
    mNodes[static_cast<size_t>(start)].f = _WaterDistance(x1, z1, x2, z2);
    _InsertOpen(start);
    Sint32 goal = -1;
    while (mOpenHead >= 0)
    {
        const Sint32 n = mOpenHead;
        mOpenHead = mNodes[static_cast<size_t>(n)].nextInOpen;
        mNodes[static_cast<size_t>(n)].nextInOpen = -1;
        const Sint32 nx = mNodes[static_cast<size_t>(n)].key >> 8;
        const Sint32 nz = mNodes[static_cast<size_t>(n)].key & 0xFF;
        if (nx == x2 && nz == z2)
        {
            goal = n;
            break;
        }
        for (Uint32 d = 0; d < 4; ++d)
        {
            const Sint32 x = nx + kWaterStepDX[d];
            const Sint32 z = nz + kWaterStepDZ[d];
            if (!inside(x, z))
                continue;
            const Uint8 v = GetDepth(x, z);
            // The goal may be entered at depth 0, so a route can end on a cell that is not
            // navigable.
            const bool isGoal = x == x2 && z == z2;
            if (v == 0 && !isGoal)
                continue;
            const Sint32 parent = mNodes[static_cast<size_t>(n)].parent;
            const Uint16 key = static_cast<Uint16>(x << 8 | z);
            if (parent >= 0 && mNodes[static_cast<size_t>(parent)].key == key)
                continue;
            // A step costs 1 at value 200 and 4.98 at value 1, so routes favour deep water. With
            // the values RebuildDirty writes no step costs less than 1, and the straight-line
            // distance added to f does not overestimate the rest.
            const Float32 g = mNodes[static_cast<size_t>(n)].g +
                              (40.0f - 0.2f * static_cast<Float32>(v)) * 0.1f + 1.0f;
            const Sint32 m = _NodeOf(x, z);
            sNode& node = mNodes[static_cast<size_t>(m)];
            // A new node has neither flag set, so its g of 0 is not compared. A closed node
            // reached more cheaply is opened again.
            if ((node.inOpen || node.inClosed) && g >= node.g)
                continue;
            node.inClosed = 0;
            node.g = g;
            node.f = g + _WaterDistance(x, z, x2, z2);
            node.parent = n;
            // A lower f changes the node's place in the order, so it leaves the list and is
            // inserted afresh.
            if (node.inOpen)
                _RemoveOpen(m);
            node.inOpen = 1;
            _InsertOpen(m);
        }
        mNodes[static_cast<size_t>(n)].inOpen = 0;
        mNodes[static_cast<size_t>(n)].inClosed = 1;
    }
    if (goal < 0)
        return false;
    std::vector<Uint16> chain;
    // Parents lead from the goal back to the start, so the chain is the reverse route and the
    // forward one reads it from the end. Both ends count: three steps give 4 nodes, and a start
    // equal to the goal gives 1.
    for (Sint32 at = goal; at >= 0; at = mNodes[static_cast<size_t>(at)].parent)
        chain.push_back(mNodes[static_cast<size_t>(at)].key);
    nodeCount = static_cast<Uint32>(chain.size());
    const auto write = [](std::vector<Uint8>& out, auto first, auto last)
    {
        out.clear();
        cVYRPathRecordWriter writer(out);
        for (; first != last; ++first)
            writer.Add(*first >> 8, *first & 0xFF, 0);
        writer.Close();
    };
    if (route)
        write(*route, chain.rbegin(), chain.rend());
    if (reverseRoute)
        write(*reverseRoute, chain.begin(), chain.end());
    return true;
}
