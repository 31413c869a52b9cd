/*
 * Prepares and builds the tunnels of a dragged network. One pass turns tunnel records into fixed
 * spans and levels the portal cells; another either recolours the tunnel's feedback cells or, in
 * commit mode, places portal occupants at both ends and links them pairwise. Tunnel records index
 * mSegments, a segment's firstCell and lastCell index mPathCells, and the packed cell coordinates
 * lead to the cell record with the corner heights. Portal creation inserts the occupant first and
 * then writes those corner heights to the terrain.
 */
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRNetworkPathOwner.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr Uint32 kTunnelsOutlineColour = 0x8000FF00;
constexpr Uint32 kTunnelsTerrainSource = 6;
} // namespace

// Appends to out without clearing it, and changes the cell records of both portal segments as a
// side effect. Segments between the two portals keep their records as they are.
void cVYRNetworkPlacementTool::CollectTunnelSpans(std::vector<VYRFixedSpan>& out)
{
    for (const VYRTunnelRecord& tunnel : mTunnels)
    {
        // The first tunnel whose exit lies beyond the solved part ends the loop, so later records
        // are not looked at. This relies on mTunnels being in path order.
        if (tunnel.exitSegment >= mSolvedCount || tunnel.exitSegment >= mSegments.size())
            break;
        out.push_back({Sint32(tunnel.entrySegment), Sint32(tunnel.exitSegment), tunnel.entryHeight,
                       tunnel.exitHeight});
        const std::pair<Uint32, Float32> portals[2] = {{tunnel.entrySegment, tunnel.entryHeight},
                                                       {tunnel.exitSegment, tunnel.exitHeight}};
        for (const auto& [segment, height] : portals)
            for (Uint32 i = mSegments[segment].firstCell; i <= mSegments[segment].lastCell; ++i)
            {
                VYRNetworkCellRecord* record = mCellRecords.Find(
                    VYRPackCellKey(Uint32(mPathCells[i].x), Uint32(mPathCells[i].z)));
                // A path cell without a record is passed over; Find is not asked to create one
                // here.
                if (!record)
                    continue;
                for (Uint32 c = 0; c < 4; ++c)
                {
                    record->cornerHeight[c] = height;
                    // Low and high limit become the same value, which leaves the corner no room to
                    // move away from the portal height.
                    record->heightRange[c] = {height, height};
                }
            }
    }
}

// Without commit mode this only redraws feedback and creates no occupants. In commit mode each
// tunnel gets a row of portals per end, one for each cell of the end segment.
void cVYRNetworkPlacementTool::BuildTunnels(Uint32 type)
{
    // The range test must come before the shift, because shifting a 32-bit one by 32 or more
    // places is undefined.
    const Float32 lift =
        type < kVYRNetworkTypeCount && (kVYRElevatedNetworkTypes & (1u << type)) ? 15.5f : 0.0f;
    for (const VYRTunnelRecord& tunnel : mTunnels)
    {
        if (tunnel.exitSegment >= mSolvedCount || tunnel.exitSegment >= mSegments.size())
            return;
        const VYRSegmentRecord entry = mSegments[tunnel.entrySegment];
        const VYRSegmentRecord exit = mSegments[tunnel.exitSegment];
        if (!mbCommitMode)
        {
            if (!mpFeedbackDrawable)
                continue;
            for (Uint32 s = tunnel.entrySegment; s <= tunnel.exitSegment; ++s)
                for (Uint32 i = mSegments[s].firstCell; i <= mSegments[s].lastCell; ++i)
                {
                    // The cell's earlier drawing is taken out first, so that the plain quad
                    // replaces it instead of lying over it. This covers every cell from entry to
                    // exit, the portals included.
                    mpFeedbackDrawable->RemoveCell(mPathCells[i].x, mPathCells[i].z);
                    mpFeedbackDrawable->AddPlainQuad(mPathCells[i].x, mPathCells[i].z,
                                                     kTunnelsOutlineColour, nullptr, lift, false);
                }
            continue;
        }
        const VYRNetworkCell a = mPathCells[entry.firstCell], b = mPathCells[exit.firstCell];
        Uint32 r = 0;
        bool reversed = false;
        // The direction comes from the first cells of the two end segments: 1 towards larger x, 3
        // towards smaller x, 2 towards larger z and 0 towards smaller z. From (4,7) to (9,7) r is
        // 1. Ends that share neither row nor column stop the whole build, not just this tunnel.
        if (a.z == b.z)
        {
            r = b.x > a.x ? 1 : 3;
            reversed = b.x < a.x;
        }
        else if (a.x == b.x)
        {
            r = b.z > a.z ? 2 : 0;
            reversed = b.z > a.z;
        }
        else
            return;
        auto record = [this](Uint32 i)
        {
            VYRNetworkCellRecord* found =
                GetCellRecord(VYRPackCellKey(Uint32(mPathCells[i].x), Uint32(mPathCells[i].z)));
            if (found)
                found->fromOccupant = 1;
            return found;
        };
        // Pairs the portals across the tunnel. The exit faces the other way, so its first position
        // lies opposite the entry's last: with two cells, exit 0 takes entry 1 and exit 1 takes
        // entry 0. A failed entry portal is pushed as null to keep the later pairs in step.
        std::vector<cIVYROccupant*> stack;
        const Uint32 entryCells = entry.lastCell - entry.firstCell + 1;
        for (Uint32 k = 0; k < entryCells; ++k)
        {
            VYRNetworkCellRecord* cell =
                record(reversed ? entry.lastCell - k : entry.firstCell + k);
            stack.push_back(cell ? CreateTunnelPortal(r, k, *cell) : nullptr);
        }
        const Uint32 exitCells = exit.lastCell - exit.firstCell + 1;
        for (Uint32 k = 0; k < exitCells; ++k)
        {
            VYRNetworkCellRecord* cell = record(reversed ? exit.firstCell + k : exit.lastCell - k);
            cIVYROccupant* portal = cell ? CreateTunnelPortal((r + 2) % 4, k, *cell) : nullptr;
            cIVYROccupant* other = nullptr;
            // An exit segment with more cells than the entry runs out of partners; its surplus
            // portals are still created but stay unlinked.
            if (!stack.empty())
            {
                other = stack.back();
                stack.pop_back();
            }
            if (!portal || !other)
                continue;
            cKWRefPtr<cIVYRNetworkTunnelOccupant> ends[2];
            cKWRefPtr<cIVYRNetworkOccupant> networks[2];
            cIVYROccupant* pair[2] = {portal, other};
            bool linked = true;
            for (Uint32 e = 0; e < 2; ++e)
            {
                void* found = nullptr;
                if (pair[e]->QueryInterface(kVYRNetworkTunnelOccupantIID, &found))
                    ends[e].Attach(static_cast<cIVYRNetworkTunnelOccupant*>(found));
                found = nullptr;
                if (pair[e]->QueryInterface(kVYRNetworkOccupantIID, &found))
                    networks[e].Attach(static_cast<cIVYRNetworkOccupant*>(found));
                // Both ends must offer both interfaces before either is touched, so a pair is
                // never linked from one side only.
                linked = linked && ends[e] && networks[e];
            }
            if (!linked)
                continue;
            // SetOtherEnd is called on the concrete class, hence the cast. An end of another class
            // is skipped here, yet its lanes are still connected below.
            for (Uint32 e = 0; e < 2; ++e)
                if (auto* end = dynamic_cast<cVYRNetworkTunnelOccupant*>(ends[e].get()))
                    end->SetOtherEnd(networks[1 - e]);
            // Each end's lanes reach on to the other end's, so traffic runs through the tunnel.
            for (Uint32 e = 0; e < 2; ++e)
                if (cIVYRPathInfo* paths = networks[e]->GetPathInfo())
                {
                    cVYRNetworkPathOwner own(*networks[e]), other(*networks[1 - e]);
                    paths->ConnectToNeighbour(own, other);
                }
        }
    }
}

// Returns a borrowed pointer, or null when no piece exists for the position, creation fails or the
// city refuses the occupant. The position counts cells across the portal and selects the piece,
// its turn and its depth.
cIVYROccupant* cVYRNetworkPlacementTool::CreateTunnelPortal(Uint32 rotation, Uint32 position,
                                                            VYRNetworkCellRecord& record)
{
    // A piece list shorter than the portal run leaves that cell without a portal.
    if (position >= mRules.tunnelPieces.size())
        return nullptr;
    cKWRefPtr<cIVYROccupant> occupant;
    occupant.Attach(CreatePieceOccupant(kVYRNetworkTunnelOccupantCID, record));
    if (!occupant)
        return nullptr;
    cIVYRNetworkOccupant* network = nullptr;
    if (occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&network)))
    {
        network->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle |
                            kVYRNetworkFlagTranslucent);
        network->SetFlags(kVYRNetworkFlagUsable);
        // Only the low byte of the piece value is a turn, in quarter steps added to the portal's
        // rotation: turn 3 with rotation 2 gives 5 % 4 = 1. A missing value means no extra turn.
        const Uint32 turn = position < mRules.tunnelPieceValues.size()
                                ? mRules.tunnelPieceValues[position] & 0xff
                                : 0;
        static constexpr Float32 kNoOffset[3] = {};
        ApplyPieceExemplar(network, mRules.tunnelPieces[position], kNoOffset,
                           Uint8((turn + rotation) % 4), 0);
        network->Release();
    }
    // The cell is cleared before the insertion, while the new portal is not yet in the city.
    ClearConflictingOccupants(record.x, record.z, mpOccupantFilter);
    record.inserted =
        mpOccupantManager && mpOccupantManager->InsertOccupant(occupant, mMode) ? 1 : 0;
    if (mpTerrain)
    {
        const Float32 depth =
            position < mRules.tunnelPieceFloats.size() ? mRules.tunnelPieceFloats[position] : 0.0f;
        // Picks the two neighbouring corners on one side of the cell: rotation 0 gives 3 and 0,
        // rotation 1 gives 2 and 3. Only these two are shifted by depth.
        const Uint32 c1 = (3 - rotation % 4) % 4, c2 = (c1 + 1) % 4;
        record.cornerHeight[c1] += depth;
        record.cornerHeight[c2] += depth;
        // Vertex indices run row by row, so dividing by the row length gives z and the remainder
        // gives x: with 65 across, index 140 is x 10, z 2. The fallback of 1 avoids a division by
        // zero.
        const Uint32 across = mVerticesX ? mVerticesX : 1;
        KWRect area = {Sint32(record.x), Sint32(record.z), Sint32(record.x) + 1,
                       Sint32(record.z) + 1};
        for (Uint32 c = 0; c < 4; ++c)
            mpTerrain->SetVertexAltitude(record.vertexIndex[c] % across,
                                         record.vertexIndex[c] / across, record.cornerHeight[c]);
        const Uint32 fronts[2][2] = {{c1, (c1 + 3) % 4}, {c2, (c2 + 1) % 4}};
        for (const auto& [corner, inner] : fronts)
        {
            // Continues the line from the inner corner through the front corner by one more
            // vertex: corner x 10 with inner x 9 gives 11. Signed 64-bit arithmetic lets a result
            // of -1 at the edge show up as negative instead of wrapping round.
            const Sint64 x = 2 * Sint64(record.vertexIndex[corner] % across) -
                             Sint64(record.vertexIndex[inner] % across);
            const Sint64 z = 2 * Sint64(record.vertexIndex[corner] / across) -
                             Sint64(record.vertexIndex[inner] / across);
            // Vertices beyond the city's edge are left alone.
            if (x < 0 || z < 0 || x >= Sint64(mVerticesX) || z >= Sint64(mVerticesZ))
                continue;
            // The vertex in front is only ever raised to the corner's height; ground that is
            // already higher stays.
            if (mpTerrain->GetVertexAltitude(Uint32(x), Uint32(z)) < record.cornerHeight[corner])
                mpTerrain->SetVertexAltitude(Uint32(x), Uint32(z), record.cornerHeight[corner]);
            // The changed area grows to take in the outer vertices, so the notification covers
            // more than the portal's own cell.
            area.left = std::min(area.left, Sint32(x));
            area.top = std::min(area.top, Sint32(z));
            area.right = std::max(area.right, Sint32(x));
            area.bottom = std::max(area.bottom, Sint32(z));
        }
        mpTerrain->NotifyChanged(true, true, &area, kTunnelsTerrainSource);
    }
    // The occupant manager holds the portal; one it refused is not handed out.
    return record.inserted ? occupant.get() : nullptr;
}
