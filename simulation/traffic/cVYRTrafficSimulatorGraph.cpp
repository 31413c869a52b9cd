/*
 * Builds the per-cell graph of permitted turns for each travel type, then adjusts car costs near
 * junctions. RebuildCellConnections clears a rectangle, reads the network pieces in it through
 * ReadPieceTraversal and AddPieceConnections, narrows the car turns, and then lays lot, tunnel and
 * ferry links on top. That order matters, because the later steps derive their links from turns
 * already present in neighbouring cells. The cell records and the class nodes are the shared
 * state, and ApplyJunctionSlowdown reads both, so it belongs after a rebuild.
 */
#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

namespace
{

// The edge numbering used throughout: 0 is towards -x, 1 towards -z, 2 towards +x and 3 towards
// +z. Opposite edges differ by 2, so (d + 2) & 3 gives the neighbour's edge facing back.
constexpr Sint32 kGraphStepX[4] = {-1, 0, 1, 0};
constexpr Sint32 kGraphStepZ[4] = {0, -1, 0, 1};
constexpr Uint32 kGraphSkipPiece = 0x00200000;
constexpr Uint32 kGraphPieceRunKind = 0x00040000;
constexpr Uint8 kGraphHighway = 2;
constexpr Uint8 kGraphStreet = 3;

// The edges at which some turn of the mask ends, as a 4-bit set.
Uint8 _GraphEnds(Uint16 turns)
{
    // A turn mask has four bits for each starting edge, and bit 4 * from + to marks one turn. For
    // 0x000C, the turns from edge 0 to edges 2 and 3, the ends are 0xC.
    Uint8 ends = 0;
    for (Uint32 from = 0; from < 4; ++from)
        ends |= static_cast<Uint8>((turns >> (4 * from)) & 0xF);
    return ends;
}

// The edges at which some turn of the mask starts.
Uint8 _GraphStarts(Uint16 turns)
{
    // For the same mask 0x000C the result is 0x1, because only the group of edge 0 has a bit set.
    Uint8 starts = 0;
    for (Uint32 from = 0; from < 4; ++from)
        if ((turns >> (4 * from)) & 0xF)
            starts |= static_cast<Uint8>(1u << from);
    return starts;
}

// Calls visit(d, nx, nz, nd) for each neighbour inside the city: the edge d towards it, its cell
// and its edge nd facing back.
template <typename tVisit>
void _GraphNeighbours(const cVYRTrafficSimulator& traffic, Sint32 x, Sint32 z, tVisit&& visit)
{
    for (Uint32 d = 0; d < 4; ++d)
    {
        const Sint32 nx = x + kGraphStepX[d];
        const Sint32 nz = z + kGraphStepZ[d];
        if (traffic.IsInsideCity(nx, nz))
            visit(d, nx, nz, (d + 2) & 3);
    }
}

// Replaces one 4-bit field and leaves the other three alone: 0xFFFF with field 1 set to 2 becomes
// 0xFF2F. A value above 15 is cut to its low four bits.
void _GraphSetField(Uint16& word, Uint32 field, Uint32 value)
{
    word = static_cast<Uint16>((word & ~(0xFu << (4 * field))) | (value & 0xF) << (4 * field));
}

} // namespace

// Adds one turn for one travel type. Bits are only set here, so repeated calls are harmless and
// removing a turn takes a reset or an explicit mask. An edge or type out of range is ignored, but
// the cell itself is not checked and must lie inside the city.
void cVYRTrafficSimulator::SetCellConnectionBit(Sint32 x, Sint32 z, Uint32 from, Uint32 to,
                                                Uint32 travelType)
{
    if (travelType >= kVYRTravelTypeCount || from > 3 || to > 3)
        return;
    sVYRTrafficCellRecord& record = GetCellConnection(x, z);
    record.turnMask[travelType] |= static_cast<Uint16>(1u << (to + 4 * from));
    const Sint32 nx = x + kGraphStepX[to];
    const Sint32 nz = z + kGraphStepZ[to];
    // For car types the next cell also records which edge this turn came from. carEntry is indexed
    // by the edge of arrival, with one 4-bit group for each exit and one bit in it for each
    // previous edge. 0x1111 << from allows all four exits: a turn from 0 to 2 sets 0x1111 in
    // carEntry[0] of the cell at x + 1. SetCarEntryFromPaths may narrow this later.
    if (kVYRTravelTypeClass[travelType] == 1 && IsInsideCity(nx, nz))
        GetCellConnection(nx, nz).carEntry[(to + 2) & 3] |= static_cast<Uint16>(0x1111u << from);
}

// Grows the dirty rectangle to the bounding box of the old one and the new one, bounds included.
// The arguments must be ordered, x0 <= x1 and z0 <= z1, because each is compared with its own side
// only.
void cVYRTrafficSimulator::ExtendDirtyRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    if (mbDirtyRectValid)
    {
        mDirtyRect[0] = std::min(mDirtyRect[0], x0);
        mDirtyRect[1] = std::min(mDirtyRect[1], z0);
        mDirtyRect[2] = std::max(mDirtyRect[2], x1);
        mDirtyRect[3] = std::max(mDirtyRect[3], z1);
        return;
    }
    mDirtyRect[0] = x0;
    mDirtyRect[1] = z0;
    mDirtyRect[2] = x1;
    mDirtyRect[3] = z1;
    mbDirtyRectValid = 1;
}

// Enters one piece into the graph: turns for each travel type of a class, a class node with its
// cost data, and mode records. Turns from several pieces in a cell add up, while the node's fields
// are rewritten by each piece that has links in that class.
void cVYRTrafficSimulator::AddPieceConnections(Sint32 x, Sint32 z, const sVYRPieceTraversal& piece)
{
    if (!IsInsideCity(x, z) || !(piece.flags & kVYRTransportTypeMask) ||
        (piece.flags & kGraphSkipPiece))
        return;
    for (Uint32 c = 0; c < kVYRNetworkClassCount; ++c)
    {
        Uint32 count = 0;
        for (Uint32 from = 0; from < 4; ++from)
        {
            const Uint32 tos = (piece.turns[c] >> (4 * from)) & 0xF;
            for (Uint32 to = 0; to < 4; ++to)
            {
                if (!(tos & (1u << to)))
                    continue;
                // A link is counted once for each pair of edges, however many travel types share
                // the class. A straight two-way road thus has 2 links, and a three-way crossing
                // with all through turns has 6.
                ++count;
                for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
                    if (kVYRTravelTypeClass[t] == c)
                        SetCellConnectionBit(x, z, from, to, t);
            }
            // The turn back onto the same edge is added only when nothing else leaves from it, so
            // a through road gets no U-turns from this step.
            if (tos == 0 && (piece.turnArounds[c] & (1u << from)))
            {
                ++count;
                for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
                    if (kVYRTravelTypeClass[t] == c)
                        SetCellConnectionBit(x, z, from, from, t);
            }
        }
        // A class without links gets no node, and later steps read the absence of a node as the
        // class not being present in the cell.
        if (count == 0)
            continue;
        sVYRTrafficCellNode* node = GetOrAddCellClassEntry(c, x, z);
        if (!node)
            continue;
        // ApplyJunctionSlowdown and _JunctionDepth take a car node with more than 2 links as a
        // junction, so this count decides where cars slow down.
        node->linkCount = static_cast<Uint8>(std::min<Uint32>(count, 0xFF));
        node->damagePenalty =
            c == 1 && IsCellPairFlagged(static_cast<Uint8>(x), static_cast<Uint8>(z))
                ? mDamagedSegmentPenalty
                : 0.0f;
        node->flags = (piece.flags & kGraphPieceRunKind) ? 1 : 0;
        bool taken = false;
        node->networkType = 0;
        node->costFactor = 1.0f;
        // A later type replaces an earlier one, except that a street does not replace anything.
        // Types 0 and 3 together give 0, and 3 and 5 give 5, provided the class accepts them. If
        // no type fits, type 0 with factor 1.0 remains.
        for (Uint8 t = 0; t < kVYRTrafficNetworkTypeCount; ++t)
        {
            if (!(kVYRNetworkTypeClasses[t] & (1u << c)) || !(piece.flags & (1u << t)))
                continue;
            // A street gives way to any other type the piece carries.
            if (t == kGraphStreet && taken)
                continue;
            taken = true;
            node->networkType = t;
            node->costFactor = mNetworkTypeCostFactor[t];
        }
        for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
            if (kVYRTravelTypeClass[t] == c)
                for (Uint32 direction = 0; direction < 2; ++direction)
                    mCellModeRecords.try_emplace(direction << 24 | t << 16 |
                                                 static_cast<Uint32>(VYRTrafficCellKey(x, z)));
    }
}

namespace
{

// The traversal kind each class passes to a piece's connection table: the path type it walks.
constexpr Uint32 kClassTraversalKind[kVYRNetworkClassCount] = {2, 1, 3, 4, 6, 7};
constexpr Uint32 kCarTraversalKind = 1;
// Network types whose pieces carry car paths a turn can follow: all but pipe, power and subway.
constexpr Uint32 kCarPathNetworkTypes = 0x1f4f;
// How near a previous cell's car path must end to a turn's first point to feed it.
constexpr Float32 kCarPathJoinRadius = 4.0f;

struct sCarPiece
{
    Sint32 x;
    Sint32 z;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
};

} // namespace

// Asks the piece for each pair of edges in each class and packs the answers into the same bit
// layout as a cell's turn mask. Without path info the turns are still read, but no turning back is
// recorded.
sVYRPieceTraversal cVYRTrafficSimulator::ReadPieceTraversal(cIVYRNetworkOccupant& piece)
{
    sVYRPieceTraversal traversal;
    traversal.flags = piece.GetFlags();
    cIVYRPathInfo* info = piece.GetPathInfo();
    tVYRPathKeyList starting;
    for (Uint32 c = 0; c < kVYRNetworkClassCount; ++c)
    {
        const Uint32 kind = kClassTraversalKind[c];
        for (Uint32 from = 0; from < 4; ++from)
        {
            for (Uint32 to = 0; to < 4; ++to)
                if (piece.CountConnections(kind, static_cast<Uint8>(from), static_cast<Uint8>(to)))
                    traversal.turns[c] |= static_cast<Uint16>(1u << (4 * from + to));
            // A dead end whose paths start at the edge lets travellers turn back there.
            if (info && info->GetPathsByEntry(kind, static_cast<Uint8>(from), starting) != 0)
                traversal.turnArounds[c] |= static_cast<Uint8>(1u << from);
        }
    }
    return traversal;
}

// Narrows the coarse entries for one turn of a car piece. It takes the first points of the paths
// from `from` to `to`, looks in the cell beyond edge `from` for car paths that end near them, and
// keeps just the edges at which those paths began. A driver's previous turn thereby limits the
// next one.
void cVYRTrafficSimulator::SetCarEntryFromPaths(Sint32 x, Sint32 z, const cIVYRPathInfo& info,
                                                Uint32 from, Uint32 to)
{
    if (!IsInsideCity(x, z) || from > 3 || to > 3)
        return;
    tVYRPathKeyList starting;
    info.GetPathsByEntry(kCarTraversalKind, static_cast<Uint8>(from), starting);
    std::vector<cVYRPathPoint> firstPoints;
    for (const Uint32 key : starting)
        if (VYRPathKeyExit(key) == to)
            if (const cVYRPathRecord* path = info.FindPath(key, nullptr);
                path && !path->points.empty())
                firstPoints.push_back(path->points.front());
    // With no usable path there is nothing to compare, so the coarse entry stays. The same holds
    // when the previous cell has no suitable piece.
    if (firstPoints.empty())
        return;
    static constexpr Sint32 kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const Sint32 px = x + kStep[from][0];
    const Sint32 pz = z + kStep[from][1];
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!occupants)
        return;
    cVYROccupantRefList previous;
    const Sint32 cell[2] = {px, pz};
    occupants->GetOccupantsInCellRectOfType(previous, cell, cell, kVYROccupantTypeNetwork,
                                            0xffffffff);
    // Seen from the previous cell, its paths must leave through the edge that faces this one.
    const Uint8 facing = static_cast<Uint8>((from + 2) & 3);
    for (const cKWRefPtr<cIVYROccupant>& occupant : previous)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
            !piece || !(piece->GetFlags() & kCarPathNetworkTypes))
            continue;
        const cIVYRPathInfo* before = piece->GetPathInfo();
        if (!before)
            continue;
        // Several paths may end at the same point, so their entry edges are combined. Keys whose
        // entry is not one of the four edges are left out, as they have no bit in the group.
        Uint16 mask = 0;
        for (const cVYRPathPoint& point : firstPoints)
            for (const Uint32 key : before->GetPathsEndingNear(
                     kCarTraversalKind, point, kVYRPathAnySide, facing, kCarPathJoinRadius))
                if (VYRPathKeyEntry(key) < 4)
                    mask |= static_cast<Uint16>(1u << VYRPathKeyEntry(key));
        Uint16& word = GetCellConnection(x, z).carEntry[from];
        // Only the group for exit `to` is replaced. Previous entries at edges 0 and 1 give the
        // mask 0x3, so for `to` = 2 a word of 0xFFFF becomes 0xF3FF. If no path ends near, the
        // mask is 0 and the group is cleared.
        word = static_cast<Uint16>((word & ~(0xFu << (4 * to))) | (mask << (4 * to)));
    }
}

// Rebuilds the graph around a changed rectangle, whose corners may come in either order.
// Everything in the widened area is discarded first and then derived again from the occupants,
// lots and terminals, since the steps that follow mostly add bits.
void cVYRTrafficSimulator::RebuildCellConnections(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mCellConnections || mCellClassEntries.empty() || mMaxCellX < 0 || mMaxCellZ < 0)
        return;
    // The change is widened by 2 cells and cut to the city: a change from 10 to 12 rebuilds 8 to
    // 14.
    const Sint32 rx0 = std::max(std::min(x1, x2) - 2, 0);
    const Sint32 rz0 = std::max(std::min(z1, z2) - 2, 0);
    const Sint32 rx1 = std::min(std::max(x1, x2) + 2, mMaxCellX);
    const Sint32 rz1 = std::min(std::max(z1, z2) + 2, mMaxCellZ);
    if (rx0 > rx1 || rz0 > rz1)
        return;
    ExtendDirtyRect(rx0, rz0, rx1, rz1);
    for (Sint32 x = rx0; x <= rx1; ++x)
        for (Sint32 z = rz0; z <= rz1; ++z)
        {
            // Both the nodes and the turns have to go; a node left behind would make lots and
            // terminals link to a network that is no longer there.
            for (Uint32 c = 0; c < kVYRNetworkClassCount; ++c)
                RemoveCellClassEntry(c, x, z);
            VYRResetTrafficCellRecord(GetCellConnection(x, z));
        }
    if (auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
    {
        cVYROccupantRefList pieces;
        // The car turns are narrowed once every piece has set its coarse entries.
        std::vector<sCarPiece> carPieces;
        const Sint32 minimum[2] = {rx0, rz0};
        const Sint32 maximum[2] = {rx1, rz1};
        occupants->GetOccupantsInCellRectOfType(pieces, minimum, maximum, kVYROccupantTypeNetwork,
                                                0xffffffff);
        for (const cKWRefPtr<cIVYROccupant>& occupant : pieces)
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece;
            if (!occupant || !occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
                !piece)
                continue;
            Float32 position[3] = {};
            occupant->GetPosition(position);
            Sint32 x = 0;
            Sint32 z = 0;
            if (mpCity)
                mpCity->WorldToCell(position[0], position[2], x, z);
            // A piece whose cell lies outside the rectangle keeps the data it was built with.
            if (x < rx0 || x > rx1 || z < rz0 || z > rz1)
                continue;
            sVYRPieceTraversal traversal = ReadPieceTraversal(*piece);
            AddPieceConnections(x, z, traversal);
            // The same conditions as in AddPieceConnections, so just the pieces that could set
            // coarse entries are narrowed later. The list holds references, which keep the pieces
            // alive until then.
            if (IsInsideCity(x, z) && (traversal.flags & kVYRTransportTypeMask) &&
                !(traversal.flags & kGraphSkipPiece))
                carPieces.push_back({x, z, piece});
        }
        // A separate pass is needed because setting a turn ORs all four exits into the next cell's
        // entry word. Narrowing a cell before its neighbour was added would be undone by that
        // neighbour.
        for (const sCarPiece& car : carPieces)
            if (cIVYRPathInfo* info = car.piece->GetPathInfo())
                for (Uint32 from = 0; from < 4; ++from)
                    for (Uint32 to = 0; to < 4; ++to)
                        if (car.piece->CountConnections(kCarTraversalKind, static_cast<Uint8>(from),
                                                        static_cast<Uint8>(to)))
                            SetCarEntryFromPaths(car.x, car.z, *info, from, to);
    }
    // One more ring is covered because lots and terminals write turns into the cells next to them.
    // Those just outside the cleared area have lost their links into it and must add them again: 8
    // to 14 becomes 7 to 15.
    const Sint32 lx0 = std::max(rx0 - 1, 0);
    const Sint32 lz0 = std::max(rz0 - 1, 0);
    const Sint32 lx1 = std::min(rx1 + 1, mMaxCellX);
    const Sint32 lz1 = std::min(rz1 + 1, mMaxCellZ);
    RebuildLotConnections(lx0, lz0, lx1, lz1);
    // Resetting the records dropped the tunnel flag, so it is restored from the tunnel links,
    // which are kept elsewhere.
    for (Sint32 x = lx0; x <= lx1; ++x)
        for (Sint32 z = lz0; z <= lz1; ++z)
            if (FindTunnelLink(VYRTrafficCellKey(x, z)))
                GetCellConnection(x, z).flags |= kVYRTrafficCellTunnel;
    // Ferries come after lots, because a terminal extends or removes turns that the lots may just
    // have added to its neighbours.
    _RebuildFerryConnections(lx0, lz0, lx1, lz1);
    mbGraphBuilt = true;
    mbPathFinderReset = true;
}

// Connects each lot cell in the rectangle with its four neighbours according to the lot's transfer
// points. A point takes a traveller from one travel type to another; equal types become plain
// turns, and different types are written to typeSwitch for the edge concerned. The lot key grid
// must exist, and the pieces' turns must already be in place.
void cVYRTrafficSimulator::RebuildLotConnections(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    const auto& keys = mpLotKeyGrid->GetRows();
    for (Sint32 x = x0; x <= x1; ++x)
        for (Sint32 z = z0; z <= z1; ++z)
        {
            const Uint32 key = keys[x][z];
            const sVYRTrafficLotRecord* lot = key ? FindLotRecord(key) : nullptr;
            if (!lot)
                continue;
            sVYRTrafficCellRecord& cell = GetCellConnection(x, z);
            // The walkers' turns stay: the lot passes them through unchanged.
            for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
                if (t != 6)
                {
                    // The lot's own turns are rebuilt from its transfer points, so turns of a
                    // network piece in the same cell must not remain for these types.
                    cell.turnMask[t] = 0;
                    cell.typeSwitch[t] = 0xFFFF;
                }
            _GraphNeighbours(*this, x, z,
                             [&](Uint32 d, Sint32 nx, Sint32 nz, Uint32 nd)
                             {
                                 sVYRTrafficCellRecord& next = GetCellConnection(nx, nz);
                                 const bool sameLot = keys[nx][nz] == key;
                                 for (const sVYRLotTransferPoint& point : lot->transferPoints)
                                 {
                                     const Uint32 in = point.travelTypeIn;
                                     const Uint32 out = point.travelTypeOut;
                                     // A point that names no travel type links nothing.
                                     if (!point.allowedEdges[d] || in >= kVYRTravelTypeCount ||
                                         out >= kVYRTravelTypeCount)
                                         continue;
                                     // Between two cells of one lot there is no transfer: the
                                     // outgoing type just passes from any permitted edge on to the
                                     // next cell. Exit points add nothing here.
                                     if (sameLot)
                                     {
                                         if (!point.isExit)
                                             for (Uint32 f = 0; f < 4; ++f)
                                                 if (point.allowedEdges[f])
                                                     SetCellConnectionBit(x, z, f, d, out);
                                         continue;
                                     }
                                     if (point.isExit)
                                     {
                                         // A way out needs a network of the outgoing class in the
                                         // neighbour; otherwise the traveller would be sent into a
                                         // cell that cannot carry it.
                                         if (!FindCellClassEntry(kVYRTravelTypeClass[out], nx, nz))
                                             continue;
                                         if (in == out)
                                             for (Uint32 f = 0; f < 4; ++f)
                                                 SetCellConnectionBit(x, z, f, d, in);
                                         else
                                             _GraphSetField(cell.typeSwitch[in], d, out);
                                         // Arrivals from the lot may leave the neighbour by any
                                         // edge where its turns already end, except back into the
                                         // lot. If the lot lies at edge 1 and turns end at 0 and
                                         // 2, the turns from 1 to 0 and from 1 to 2 are added.
                                         const Uint8 ends = _GraphEnds(next.turnMask[out]);
                                         for (Uint32 s = 0; s < 4; ++s)
                                             if (s != nd && (ends & (1u << s)))
                                                 SetCellConnectionBit(nx, nz, nd, s, out);
                                         continue;
                                     }
                                     // For a way in, the switch is stored in the neighbour, at its
                                     // edge facing the lot, because that is where the traveller
                                     // changes type.
                                     if (FindCellClassEntry(kVYRTravelTypeClass[in], nx, nz))
                                     {
                                         if (in != out)
                                             _GraphSetField(next.typeSwitch[in], nd, out);
                                         else
                                         {
                                             // Without a change of type, each edge from which the
                                             // neighbour already has a turn gains a turn into the
                                             // lot.
                                             const Uint8 starts = _GraphStarts(next.turnMask[in]);
                                             for (Uint32 k = 0; k < 4; ++k)
                                                 if (starts & (1u << k))
                                                     SetCellConnectionBit(nx, nz, k, nd, in);
                                         }
                                     }
                                     // A way in for type 1 also opens the way back onto the road,
                                     // so a cell beside the lot can be entered from the lot's edge
                                     // as well.
                                     if (in == 1)
                                     {
                                         const Uint8 ends = _GraphEnds(next.turnMask[1]);
                                         for (Uint32 s = 0; s < 4; ++s)
                                             if (s != nd && (ends & (1u << s)))
                                                 SetCellConnectionBit(nx, nz, nd, s, 1);
                                     }
                                 }
                             });
        }
}

// Links the terminals' entry and exit cells with the cells around them. The entry takes travellers
// in, the exit lets them out, and the two are handled separately because either may lie outside
// the rectangle. The travel type mask of the terminal decides which types are linked and which are
// cut off.
void cVYRTrafficSimulator::_RebuildFerryConnections(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1)
{
    auto inside = [&](Sint32 x, Sint32 z)
    { return x >= x0 && x <= x1 && z >= z0 && z <= z1 && IsInsideCity(x, z); };
    // Each neighbour of the terminal's cell loses the turns into it of the types the terminal
    // refuses; `allowed` links the others, given the neighbour, its edge facing the cell, the
    // edge of the cell towards it and the type.
    auto around = [&](const sVYRFerryTerminal& terminal, Sint32 x, Sint32 z, auto&& allowed)
    {
        _GraphNeighbours(*this, x, z,
                         [&](Uint32 d, Sint32 nx, Sint32 nz, Uint32 nd)
                         {
                             // Clearing 0x1111 << nd removes the turns ending at that edge from
                             // all four starts; for edge 2 the mask is 0x4444. The callback gets
                             // the turns by value, so bits it adds do not alter what it is looping
                             // over.
                             Uint16* turns = GetCellConnection(nx, nz).turnMask;
                             for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
                                 if (terminal.travelTypeMask & (1u << t))
                                     allowed(nx, nz, nd, d, t, turns[t]);
                                 else
                                     turns[t] &= static_cast<Uint16>(~(0x1111u << nd));
                         });
    };
    for (const sVYRFerryTerminal& terminal : mFerryTerminals)
    {
        const Sint32 ex = terminal.entryX;
        const Sint32 ez = terminal.entryZ;
        if (inside(ex, ez))
        {
            GetCellConnection(ex, ez).flags |= kVYRTrafficCellFerryEntry;
            // The entry cell may hold no network at all, so classes 0 and 1 get a plain node with
            // the factor of type 0. Existing nodes are kept. A link count of 1 keeps the terminal
            // from passing as a junction.
            for (Uint32 c = 0; c < 2; ++c)
                if (!FindCellClassEntry(c, ex, ez))
                    if (sVYRTrafficCellNode* node = GetOrAddCellClassEntry(c, ex, ez))
                    {
                        node->linkCount = 1;
                        node->networkType = 0;
                        node->costFactor = mNetworkTypeCostFactor[0];
                        node->damagePenalty = 0.0f;
                    }
            around(terminal, ex, ez,
                   [&](Sint32 nx, Sint32 nz, Uint32 nd, Uint32, Uint32 t, Uint16 turns)
                   {
                       // The neighbour's existing starts are extended into the terminal, which
                       // makes it reachable from wherever that neighbour could already be entered.
                       const Uint8 starts = _GraphStarts(turns);
                       for (Uint32 s = 0; s < 4; ++s)
                           if (s != nd && (starts & (1u << s)))
                               SetCellConnectionBit(nx, nz, s, nd, t);
                   });
        }
        const Sint32 xx = terminal.exitX;
        const Sint32 xz = terminal.exitZ;
        if (!inside(xx, xz))
            continue;
        around(terminal, xx, xz,
               [&](Sint32 nx, Sint32 nz, Uint32 nd, Uint32 d, Uint32 t, Uint16 turns)
               {
                   // Leaving mirrors the neighbour's own turns: if it can be crossed from s to k,
                   // arrivals from the terminal may go on to k too. Turns that start at the
                   // terminal's own edge are left out as a source.
                   bool added = false;
                   for (Uint32 s = 0; s < 4; ++s)
                       for (Uint32 k = 0; k < 4; ++k)
                           if (s != nd && (turns & (1u << (4 * s + k))))
                           {
                               SetCellConnectionBit(nx, nz, nd, k, t);
                               added = true;
                           }
                   // The exit cell opens towards this neighbour from all four edges, but only when
                   // the neighbour offers a way onward for the type.
                   if (added)
                       for (Uint32 k = 0; k < 4; ++k)
                           SetCellConnectionBit(xx, xz, k, d, t);
               });
    }
}

Uint32 cVYRTrafficSimulator::_JunctionDepth(Sint32 x, Sint32 z) const
{
    // The nearest junction by steps along the cars' turns, at most n + 1 steps away. A walk may
    // come back over its own cells, so the nearest one by breadth is the one a depth-first walk
    // without a visited set would settle on, found without its exponential walk.
    const Uint32 limit = mJunctionFactorCount;
    // This value means that no junction was found within reach. With a limit of 3, cells up to 3
    // steps away are examined and the result is then 4.
    const Uint32 none = limit + 1;
    std::unordered_set<Uint16> seen;
    std::deque<std::pair<Uint16, Uint32>> queue;
    seen.insert(VYRTrafficCellKey(x, z));
    queue.emplace_back(VYRTrafficCellKey(x, z), 0);
    while (!queue.empty())
    {
        const auto [key, depth] = queue.front();
        queue.pop_front();
        const Sint32 cx = key >> 8;
        const Sint32 cz = key & 0xFF;
        // The starting cell is not judged, since the caller has already dealt with a junction at
        // depth 0.
        if (depth > 0)
        {
            const sVYRTrafficCellNode* car = FindCellClassEntry(1, cx, cz);
            if (car && car->linkCount > 2)
                return depth;
            // Without a car node the cell is either a lot that counts as a junction or the end of
            // this branch.
            if (!car)
            {
                const Uint32 lotKey = mpLotKeyGrid->GetRows()[cx][cz];
                const sVYRTrafficLotRecord* lot = lotKey ? FindLotRecord(lotKey) : nullptr;
                if (lot && lot->countsAsJunction)
                    return depth;
                continue;
            }
        }
        // Tunnel cells are examined but not walked through, so a junction beyond one is found only
        // by another way.
        if (depth + 1 >= none || (mCellConnections[key].flags & kVYRTrafficCellTunnel))
            continue;
        // The walk uses the ends of all car turns in the cell, whatever edge it came in by, so it
        // follows connected roads rather than an exact driving path.
        const Uint8 ends = _GraphEnds(mCellConnections[key].turnMask[1]);
        for (Uint32 e = 0; e < 4; ++e)
        {
            const Sint32 nx = cx + kGraphStepX[e];
            const Sint32 nz = cz + kGraphStepZ[e];
            if (!(ends & (1u << e)) || !IsInsideCity(nx, nz))
                continue;
            const Uint16 next = VYRTrafficCellKey(nx, nz);
            // Each cell is queued once. As the queue is in order of depth, the first visit is also
            // the shortest, and loops come to an end.
            if (!seen.insert(next).second)
                continue;
            queue.emplace_back(next, depth + 1);
        }
    }
    return none;
}

// Sets the cost factor of car nodes by their distance to the nearest junction.
// RebuildCellConnections writes the plain factor of the network type, so this has to run again
// over a rebuilt area for the slowdown to take effect.
void cVYRTrafficSimulator::ApplyJunctionSlowdown(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    if (!mCellConnections || mCellClassEntries.empty())
        return;
    const Sint32 n = mJunctionFactorCount;
    // A junction influences cells up to n steps away, so cells that far outside the change have to
    // be recalculated too.
    const Sint32 rx0 = std::max(std::min(x1, x2) - n, 0);
    const Sint32 rz0 = std::max(std::min(z1, z2) - n, 0);
    const Sint32 rx1 = std::min(std::max(x1, x2) + n, mMaxCellX);
    const Sint32 rz1 = std::min(std::max(z1, z2) + n, mMaxCellZ);
    for (Sint32 x = rx0; x <= rx1; ++x)
        for (Sint32 z = rz0; z <= rz1; ++z)
            for (sVYRTrafficCellNode* node = mCellClassEntries[x][z]; node; node = node->next)
            {
                // Highways keep the factor they were built with, and nodes of other classes are
                // not slowed by junctions.
                if (node->networkClass != 1 || node->networkType == kGraphHighway)
                    continue;
                const Uint32 d = node->linkCount > 2 ? 0 : _JunctionDepth(x, z);
                // Starting again from the type's own factor keeps repeated runs from multiplying
                // the slowdown into itself.
                node->costFactor = mNetworkTypeCostFactor[node->networkType];
                // Depth is the index into the factors. With n = 3, depths 0, 1 and 2 are adjusted,
                // while 3 and the not-found value 4 keep the plain factor. The size check guards
                // against a table shorter than the count.
                if (d < static_cast<Uint32>(n) && d < mJunctionFactors.size())
                    node->costFactor *= mJunctionFactors[d];
            }
}
