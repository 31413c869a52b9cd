/*
 * Takes network pieces out of the city and repairs what was joined to them, in rounds that run
 * until nothing is left to remove or solve again. A round walks out from the queued pieces, cuts
 * the facing sides of their neighbours, removes the doomed pieces and then solves around the cut
 * cells with the corner heights there held. Cells that stay unsettled feed the next round, as
 * pieces to remove or stripped of their weaker type. The rounds empty and refill the tool's cell
 * records, height solver and cells to solve.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <map>

namespace
{

// Side 0 is x - 1, side 1 is z - 1, side 2 is x + 1 and side 3 is z + 1, so the opposite of side d
// is (d + 2) & 3.
constexpr Sint32 kDemolitionSideDx[4] = {-1, 0, 1, 0};
constexpr Sint32 kDemolitionSideDz[4] = {0, -1, 0, 1};
// The corners next to each pair of sides: corner i touches these sides.
constexpr Uint8 kDemolitionCornerSides[4] = {0x3, 0x9, 0xc, 0x6};

// The key holds x in the low 16 bits and z in the high 16, which the loops below unpack by hand:
// cell (5, 3) gives 0x00030005.
Uint32 DemolitionKeyOf(cIVYRNetworkOccupant* piece)
{
    Sint32 x = 0, z = 0;
    piece->GetCell(x, z);
    return VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
}

// An edge word has one byte per side, side 0 lowest: in 0x00020002, sides 0 and 2 read 2 and the
// others 0.
Uint32 DemolitionSideCode(cIVYRNetworkOccupant* piece, Uint32 type, Uint32 side)
{
    return (piece->GetEdgeWord(static_cast<Uint8>(type)) >> (8 * side)) & 0xff;
}

Uint32 DemolitionTypeCount(cIVYRNetworkOccupant* piece)
{
    return static_cast<Uint32>(std::popcount(piece->GetFlags() & kVYRNetworkFlagTypes));
}

// Clears the facing side of type t on the neighbour; a type left without sides goes unless it is
// the neighbour's only one.
void DemolitionClearFacing(cIVYRNetworkOccupant* neighbour, Uint32 type, Uint32 facing)
{
    neighbour->SetSideCode(static_cast<Uint8>(type), facing, 0);
    if (neighbour->GetEdgeWord(static_cast<Uint8>(type)) == 0 && DemolitionTypeCount(neighbour) > 1)
        neighbour->ClearFlags(1u << type);
}

using tDemolitionSet = std::map<cIVYRNetworkOccupant*, cKWRefPtr<cIVYRNetworkOccupant>>;

// Members go straight into the doomed set and not through the queue, so this call does not walk on
// to their neighbours. Without a manager nothing is added.
void DemolitionAddGroup(cIVYRNetworkManager* manager, cIVYRNetworkOccupant* piece,
                        tDemolitionSet& doomed)
{
    if (!manager)
        return;
    std::vector<cIVYROccupant*> group;
    manager->CollectPieceGroup(piece, group, nullptr, nullptr);
    for (cIVYROccupant* member : group)
    {
        cIVYRNetworkOccupant* network = nullptr;
        if (member->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        {
            cKWRefPtr<cIVYRNetworkOccupant> held;
            // Attach takes over the reference from QueryInterface. If the map already has the
            // piece, emplace changes nothing and held gives that reference back.
            held.Attach(network);
            doomed.emplace(network, held);
        }
        member->Release();
    }
}

} // namespace

// Null entries are skipped, and an empty list returns before any state changes. The result is true
// either way, so it does not tell whether a piece went. The commit mode is put back at the end,
// while mbDirty stays set.
bool cVYRNetworkPlacementTool::DemolishPieces(const std::vector<cIVYRNetworkOccupant*>& pieces)
{
    if (pieces.empty())
        return true;
    const bool wasCommitMode = mbCommitMode;
    mbDirty = mbCommitMode = true;
    cIVYRNetworkManager* manager =
        VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    std::deque<cKWRefPtr<cIVYRNetworkOccupant>> queue;
    // Both sets hold cells, not pieces. requested lasts through the rounds and picks the way of
    // removal; recheck names the cells to solve around in this round.
    std::unordered_set<Uint32> requested, recheck;
    for (cIVYRNetworkOccupant* piece : pieces)
        if (piece)
        {
            queue.emplace_back(piece);
            requested.insert(DemolitionKeyOf(piece));
        }
    auto pieceAt = [&](Sint32 x, Sint32 z)
    { return IsInCity(x, z) ? _FindNetworkAt(x, z) : cKWRefPtr<cIVYRNetworkOccupant>(); };
    while (!queue.empty() || !recheck.empty())
    {
        tDemolitionSet visited, doomed;
        while (!queue.empty())
        {
            cKWRefPtr<cIVYRNetworkOccupant> o = queue.front();
            queue.pop_front();
            // A piece can be queued from several sides or by its tunnel partner. Taking it once a
            // round also ends the walk around closed loops.
            if (!visited.emplace(o.get(), o).second)
                continue;
            doomed.emplace(o.get(), o);
            const Uint32 key = DemolitionKeyOf(o);
            const Sint32 x = static_cast<Sint32>(key & 0xffff), z = static_cast<Sint32>(key >> 16);
            const Uint32 types = o->GetFlags() & kVYRNetworkFlagTypes;
            for (Uint32 d = 0; d < 4; ++d)
            {
                cKWRefPtr<cIVYRNetworkOccupant> n =
                    pieceAt(x + kDemolitionSideDx[d], z + kDemolitionSideDz[d]);
                if (!n)
                    continue;
                const Uint32 facing = (d + 2) & 3;
                const Uint32 nKey = DemolitionKeyOf(n);
                bool changed = false;
                for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
                {
                    if (!(types & (1u << t)))
                        continue;
                    const Uint32 code = DemolitionSideCode(o, t, d);
                    if (code & 4)
                    {
                        // One piece over several cells goes as a whole.
                        queue.push_back(n);
                        // With its facing byte at 0, the neighbour does not queue or cut this
                        // piece through type t when its own turn comes.
                        n->SetSideCode(static_cast<Uint8>(t), facing, 0);
                        // The mark passes from cell to cell, so the whole of a requested piece is
                        // removed in the same way.
                        if (requested.count(key))
                            requested.insert(nKey);
                    }
                    else if (code != 0)
                    {
                        // The one-way code has two bits per side: for facing side 2 the mask 3 <<
                        // 4 clears bits 4 and 5 and keeps the rest.
                        if (t == kVYRNetworkOneWayRoad)
                            n->SetOneWayCode(
                                static_cast<Uint8>(n->GetOneWayCode() & ~(3u << (2 * facing))));
                        DemolitionClearFacing(n, t, facing);
                        changed = true;
                    }
                }
                if (!changed)
                    continue;
                // A neighbour that lost a side is solved again, but a pre-built one is not put up
                // for solving below, so it is doomed instead, with its group if it is part of a
                // layout. The keep-triangles flag is tested first and wins over the pre-built one.
                if (n->HasAllFlags(kVYRNetworkFlagKeepTriangles))
                    recheck.insert(nKey);
                else if (n->HasAllFlags(kVYRNetworkFlagPreBuiltModel))
                {
                    if (n->HasAllFlags(kVYRNetworkFlagIntersectionLayout))
                        DemolitionAddGroup(manager, n, doomed);
                    else
                        queue.push_back(n);
                }
                else
                    recheck.insert(nKey);
            }
            if (o->HasAllFlags(kVYRNetworkFlagTunnel))
            {
                cIVYRNetworkTunnelOccupant* tunnel = nullptr;
                if (o->QueryInterface(kVYRNetworkTunnelOccupantIID,
                                      reinterpret_cast<void**>(&tunnel)))
                {
                    // The other end need not be next to this cell, so the neighbour walk could
                    // miss it.
                    if (cIVYRNetworkOccupant* other = tunnel->GetOtherEnd())
                        queue.emplace_back(other);
                    tunnel->Release();
                }
            }
            if (o->HasAllFlags(kVYRNetworkFlagIntersectionLayout))
                DemolitionAddGroup(manager, o, doomed);
        }

        // The records describe the cells before the removals and would feed stale pieces to the
        // solve below.
        mCellRecords.Clear();
        cIKWMessageServer* server = KWGetCachedMessageServer();
        for (auto& [raw, piece] : doomed)
        {
            cIVYROccupant* occupant = piece->AsOccupant();
            if (cKWRefPtr<cKWMessage> message =
                    server ? KWCreateMessage(kVYRMessagePreDemolishNetworkOccupant) : nullptr)
            {
                message->SetDataPointer(1, occupant);
                message->SetObject2(occupant);
                server->Send(message);
            }
            const Uint32 key = DemolitionKeyOf(piece);
            if (requested.count(key))
            {
                if (mpOccupantManager)
                    mpOccupantManager->RemoveOccupant(occupant, false, 0);
                recheck.erase(key);
            }
            else
            {
                bool rebuilt = false;
                if (manager)
                    manager->DemolishOccupant(this, occupant, &rebuilt);
                if (rebuilt)
                    recheck.insert(key);
                else
                    recheck.erase(key);
            }
            // The doomed set still holds a reference, so the occupant outlives its removal until
            // the set is cleared.
            occupant->Shutdown();
        }
        doomed.clear();
        visited.clear();

        mCellsToSolve.clear();
        mVertexHeights.Reset();
        mPlacedCells.clear();
        mVertexHeights.Begin(0.0f, _SolverHeightCeiling());
        for (const Uint32 key : recheck)
        {
            const Sint32 cx = static_cast<Sint32>(key & 0xffff),
                         cz = static_cast<Sint32>(key >> 16);
            // Covers 5 by 5 cells; the low bounds stop at 0 and pieceAt turns away cells past the
            // high ones. Around (1, 5), x runs from 0 to 3 and z from 3 to 7.
            for (Sint32 z = std::max(cz - 2, 0); z <= cz + 2; ++z)
                for (Sint32 x = std::max(cx - 2, 0); x <= cx + 2; ++x)
                {
                    cKWRefPtr<cIVYRNetworkOccupant> n = pieceAt(x, z);
                    if (!n)
                        continue;
                    Uint8 sides = 0xf;
                    // Such a piece fixes just the corners beside its connected sides: a mask of
                    // 0x1 holds corners 0 and 1 but not 2 and 3.
                    if (n->HasAllFlags(kVYRNetworkFlagKeepTriangles))
                        sides = n->GetEdgeMaskAll();
                    Float32 heights[4] = {};
                    n->GetCornerHeights(heights);
                    const Uint32 w = mVerticesX;
                    const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
                    // Vertices are numbered row by row, w to a row: with w = 65, cell (2, 3) has
                    // the corners 197, 262, 263 and 198.
                    const Uint32 corners[4] = {uz * w + ux, (uz + 1) * w + ux,
                                               (uz + 1) * w + ux + 1, uz * w + ux + 1};
                    for (Uint32 c = 0; c < 4; ++c)
                        if (sides & kDemolitionCornerSides[c])
                            mVertexHeights.AddFixedPoint(corners[c], heights[c]);
                    if (!n->HasAllFlags(kVYRNetworkFlagPreBuiltModel))
                        mCellsToSolve.insert(VYRPackCellKey(ux, uz));
                }
        }

        // Emptied before the unsettled cells are handled, so that what they add belongs to the
        // next round.
        recheck.clear();
        mSolvedCount = 0;
        SolvePieces(0xffffffff, 1);
        std::vector<cIVYROccupant*> created;
        RealizeCells(mPlacedCells, &created, false);

        const std::vector<Uint32> unsettled(mCellsToSolve.begin(), mCellsToSolve.end());
        for (const Uint32 key : unsettled)
        {
            const Sint32 x = static_cast<Sint32>(key & 0xffff), z = static_cast<Sint32>(key >> 16);
            cKWRefPtr<cIVYRNetworkOccupant> n = pieceAt(x, z);
            if (!n)
                continue;
            if (n->HasAllFlags(kVYRNetworkFlagKeepTriangles))
            {
                n->SetUsable(false);
                continue;
            }
            // A piece of two types can give one up and remain; with another number of types it is
            // removed next round.
            if (DemolitionTypeCount(n) != 2)
            {
                queue.push_back(n);
                continue;
            }
            const Uint32 types = n->GetFlags() & kVYRNetworkFlagTypes;
            const Uint32 a = static_cast<Uint32>(std::countr_zero(types));
            // The lowest and highest set bits are the two types: for 0x9, a = 0 and b = 31 - 28 =
            // 3.
            const Uint32 b = 31u - static_cast<Uint32>(std::countl_zero(types));
            Uint32 counts[2] = {};
            for (Uint32 s = 0; s < 4; ++s)
            {
                counts[0] += (DemolitionSideCode(n, a, s) & 7) != 0;
                counts[1] += (DemolitionSideCode(n, b, s) & 7) != 0;
            }
            if (counts[0] == counts[1])
            {
                queue.push_back(n);
                continue;
            }
            // The type on fewer sides gives way. With a on two sides and b on one, b is cut here
            // and on the neighbour it reached, and both cells are solved again.
            const Uint32 weak = counts[0] < counts[1] ? a : b;
            for (Uint32 d = 0; d < 4; ++d)
            {
                if (DemolitionSideCode(n, weak, d) == 0)
                    continue;
                cKWRefPtr<cIVYRNetworkOccupant> m =
                    pieceAt(x + kDemolitionSideDx[d], z + kDemolitionSideDz[d]);
                if (!m)
                    continue;
                DemolitionClearFacing(m, weak, (d + 2) & 3);
                recheck.insert(DemolitionKeyOf(m));
            }
            n->SetEdgeWord(static_cast<Uint8>(weak), 0);
            n->ClearFlags(1u << weak);
            recheck.insert(key);
        }
        _FinishCreatedOccupants(created);
    }
    mbCommitMode = wasCommitMode;
    return true;
}

// Gives up the reference that each entry carries, after the piece is finished, and empties the
// list so that no released pointer stays in it.
void cVYRNetworkPlacementTool::_FinishCreatedOccupants(std::vector<cIVYROccupant*>& created)
{
    for (cIVYROccupant* occupant : created)
    {
        if (!occupant)
            continue;
        cIVYRNetworkOccupant* network = nullptr;
        if (occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
        {
            VYRFinishPiece(network);
            network->Release();
        }
        occupant->Release();
    }
    created.clear();
}
