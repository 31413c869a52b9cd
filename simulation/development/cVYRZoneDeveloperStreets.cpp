/*
 * Reads water and network pieces cell by cell and lays the streets that lots need. Built pieces
 * come from the occupant manager; while mbCommit is false, pieces pending in the street and dirt
 * road tools are consulted as well. ExtendDeadEndStreets and EdgeStreets look for dead ends in or
 * beside an area and draw through DrawStreetLine, which keeps to the current area.
 * ConnectDeadEndStreets and BridgeRailCrossings start from one existing piece instead and always
 * place for real.
 */
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>

namespace
{

// Type bits 0, 3, 6, 10 and 11, handed to the placement tool with every line drawn by
// DrawStreetLine.
constexpr Uint32 kStreetLotNetworks = 0xc49;
constexpr Uint32 kStreetBit = 1u << 3;
constexpr Uint32 kDirtRoadBit = 1u << 11;
constexpr Uint32 kStreetOrDirtRoad = kStreetBit | kDirtRoadBit;
constexpr Uint32 kStreetPrebuiltFlag = 0x400000;

Sint32 StreetSign(Sint32 value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// Without terrain, or outside the city, a cell counts as dry; callers that care about the border
// have to test it themselves.
bool cVYRZoneDeveloper::CellHasWater(Sint32 x, Sint32 z)
{
    return mpTerrain && _InCity(x, z) &&
           mpTerrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z));
}

bool cVYRZoneDeveloper::TerrainCellTest(Sint32 x, Sint32 z)
{
    return mpTerrain && mpTerrain->AnyCornerAboveZero(x, z);
}

// Returns the first piece on the cell that has any of the mask's bits, so with a broad mask a
// second piece on the same cell goes unnoticed. Only built pieces are found, never planned ones.
cIVYRNetworkOccupant* cVYRZoneDeveloper::GetNetworkOccupantAt(Sint32 x, Sint32 z, Uint32 mask) const
{
    if (!mpOccupantManager || !_InCity(x, z))
        return nullptr;
    cVYROccupantRefList occupants;
    const Sint32 cell[2] = {x, z};
    mpOccupantManager->GetOccupantsInCellRectOfType(occupants, cell, cell, kVYROccupantTypeNetwork,
                                                    0xffffffff);
    for (const cKWRefPtr<cIVYROccupant>& occupant : occupants)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
            piece->HasAnyFlag(mask))
            // The occupant manager keeps the piece; the pointer carries no reference.
            return piece.get();
    }
    return nullptr;
}

bool cVYRZoneDeveloper::HasNetwork(Sint32 x, Sint32 z, Uint32 networkMask)
{
    if (GetNetworkOccupantAt(x, z, networkMask))
        return true;
    // Tool contents matter only while planning; when committing, a cell has a network only if a
    // built piece was found above.
    if (mbCommit || !_InCity(x, z))
        return false;
    if ((networkMask & kStreetBit) && mpStreetTool)
        return mpStreetTool->GetPieceEdgeAt(static_cast<Uint32>(x), static_cast<Uint32>(z), 3) != 0;
    if ((networkMask & kDirtRoadBit) && mpDirtRoadTool)
        return mpDirtRoadTool->GetPieceEdgeAt(static_cast<Uint32>(x), static_cast<Uint32>(z), 11) !=
               0;
    return false;
}

// A tool's edge word holds one byte per side in network order: 0 for -x, 1 for -z, 2 for +x, 3 for
// +z. For side 2 the word 0x00020000 is shifted by 16 and leaves 2, so the piece connects. The
// dirt road tool is asked only if the street tool has nothing on the cell.
bool cVYRZoneDeveloper::_PlannedPieceConnects(Sint32 x, Sint32 z, Uint32 networkSide)
{
    if (mbCommit || !_InCity(x, z))
        return false;
    const auto ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
    Uint32 code = mpStreetTool ? mpStreetTool->GetPieceEdgeAt(ux, uz, 3) : 0;
    if (!code && mpDirtRoadTool)
        code = mpDirtRoadTool->GetPieceEdgeAt(ux, uz, 11);
    return ((code >> (8 * networkSide)) & 0xff) != 0;
}

// The side here counts from -z: 0 is -z, 1 is +x, 2 is +z and 3 is -x. Adding 1 modulo 4 converts
// it to network order, so side 3 becomes 0. Mixing the two orders would test a side a quarter turn
// away.
bool cVYRZoneDeveloper::PieceConnectsSide(Sint32 x, Sint32 z, Uint32 mask, Sint32 side,
                                          Uint32 networkType)
{
    const Uint32 networkSide = static_cast<Uint32>(side + 1) & 3;
    if (cIVYRNetworkOccupant* piece = GetNetworkOccupantAt(x, z, mask))
        if (piece->HasConnectionOnSide(networkSide, static_cast<Uint8>(networkType)))
            return true;
    return (mask & kStreetOrDirtRoad) && _PlannedPieceConnects(x, z, networkSide);
}

// Types 0 and 10 disqualify a piece even if it also carries a street, so a crossing with either of
// them is not street-like.
bool cVYRZoneDeveloper::IsStreetLikePiece(cIVYRNetworkOccupant* piece)
{
    return piece && (piece->CarriesNetworkType(3) || piece->CarriesNetworkType(11)) &&
           !piece->CarriesNetworkType(10) && !piece->CarriesNetworkType(0);
}

void cVYRZoneDeveloper::AddStreetSegment(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 mask)
{
    if (mpStreetTool)
        mpStreetTool->PlaceBetween(x1, z1, x2, z2, mask, mpStreetTool, mbCommit, -1);
}

bool cVYRZoneDeveloper::_TryStreetRun(Sint32 sx, Sint32 sz, Sint32 ex, Sint32 ez, Sint32 dx,
                                      Sint32 dz, bool cellByCell)
{
    cIVYRNetworkPlacementTool* tool = mpStreetTool;
    const auto lay = [&](Sint32 ax, Sint32 az, Sint32 bx, Sint32 bz)
    { return tool->PlaceBetween(ax, az, bx, bz, kStreetLotNetworks, tool, mbCommit, -1); };
    const bool single = sx == ex && sz == ez;
    // If the full run is refused, it is tried without its first cell, then without its last, then
    // without both: 2 to 6 becomes 3 to 6, 2 to 5 and 3 to 5. A single cell in cell-by-cell mode
    // skips this because the loop below lays it.
    if (!(cellByCell && single))
        if (!lay(sx, sz, ex, ez) && !lay(sx + dx, sz + dz, ex, ez) &&
            !lay(sx, sz, ex - dx, ez - dz))
            lay(sx + dx, sz + dz, ex - dx, ez - dz);
    if (cellByCell)
    {
        // The loop ends only on reaching the end cell exactly, so the end must lie on the line
        // that the steps dx and dz trace from the start.
        for (Sint32 x = sx, z = sz;; x += dx, z += dz)
        {
            lay(x, z, x, z);
            if (x == ex && z == ez)
                break;
        }
        lay(ex, ez, ex, ez);
    }
    return true;
}

// Splits the line where it leaves the current area and lays each inside stretch separately: x from
// 0 to 6 with cell 3 outside gives 0 to 2 and 4 to 6. The line must run along an axis or at an
// exact diagonal, otherwise the walk never meets its end.
void cVYRZoneDeveloper::DrawStreetLine(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, bool cellByCell)
{
    if (!mpStreetTool)
        return;
    if (x1 == x2 && z1 == z2)
    {
        if (_InCurrentArea(x1, z1))
            mpStreetTool->PlaceBetween(x1, z1, x1, z1, kStreetLotNetworks, mpStreetTool, mbCommit,
                                       -1);
        return;
    }
    const Sint32 dx = StreetSign(x2 - x1), dz = StreetSign(z2 - z1);
    bool inRun = false;
    Sint32 sx = 0, sz = 0, px = 0, pz = 0;
    for (Sint32 x = x1, z = z1;; x += dx, z += dz)
    {
        const bool inside = _InCurrentArea(x, z);
        if (inside && !inRun)
        {
            inRun = true;
            sx = x, sz = z;
        }
        if (!inside && inRun)
        {
            _TryStreetRun(sx, sz, px, pz, dx, dz, cellByCell);
            inRun = false;
        }
        // Remembers the previous cell, which is the last one inside when the next step leaves the
        // area.
        px = x, pz = z;
        if (x == x2 && z == z2)
            break;
    }
    if (inRun)
        _TryStreetRun(sx, sz, x2, z2, dx, dz, cellByCell);
}

// Counting stops at two because callers only ask whether there is exactly one. The side output
// identifies the connection only when 1 is returned; with 0 it is left as it was.
Sint32 cVYRZoneDeveloper::_CountConnectedSides(Sint32 x, Sint32 z, Uint32 mask, Uint32 networkType,
                                               Sint32& side)
{
    Sint32 count = 0;
    for (Sint32 s = 0; s < 4 && count < 2; ++s)
        if (PieceConnectsSide(x, z, mask, s, networkType))
        {
            side = s;
            ++count;
        }
    return count;
}

// A cell with exactly one connected side is a dead end, and the street is carried on away from
// that side to the area's border. In an area with z from 10 to 14, an end at z = 11 connected on
// side 0 is drawn on to z = 14. An end already on that border is left alone.
void cVYRZoneDeveloper::ExtendDeadEndStreets(const cPXRectBitGrid& area, Uint32 networkType)
{
    const KWRect& r = area.GetRect();
    const Uint32 mask = 1u << networkType;
    for (Sint32 x = r.left; x <= r.right; ++x)
        for (Sint32 z = r.top; z <= r.bottom; ++z)
        {
            if (!HasNetwork(x, z, mask))
                continue;
            Sint32 count = 0, side = -1;
            // Each side counts once, whichever of the listed types connects there, so the break
            // prevents one side from making a dead end look like a through street.
            for (Sint32 s = 0; s < 4 && count < 2; ++s)
                for (Uint32 t : {0u, 10u, 3u, 11u, 6u})
                {
                    // An avenue piece counts only on cells of odd x + z.
                    if (t == 6 && ((x + z) & 1) == 0)
                        continue;
                    if (PieceConnectsSide(x, z, mask, s, t))
                    {
                        ++count;
                        side = s;
                        break;
                    }
                }
            if (count != 1)
                continue;
            Sint32 tx = x, tz = z;
            if (side == 0)
                tz = r.bottom;
            else if (side == 1)
                tx = r.left;
            else if (side == 2)
                tz = r.top;
            else
                tx = r.right;
            if (tx != x || tz != z)
                DrawStreetLine(x, z, tx, tz, false);
        }
}

// The two sides are in network order and lie opposite each other along the edge; a connection on
// either one is enough. Each type is tested on a piece carrying it, and planned pieces count too.
bool cVYRZoneDeveloper::_RunsAlongEdge(Sint32 x, Sint32 z, Uint32 sideA, Uint32 sideB)
{
    for (Uint32 t : {6u, 0u, 10u, 3u, 11u})
        if (cIVYRNetworkOccupant* piece = GetNetworkOccupantAt(x, z, 1u << t))
            if (piece->HasConnectionOnSide(sideA, static_cast<Uint8>(t)) ||
                piece->HasConnectionOnSide(sideB, static_cast<Uint8>(t)))
                return true;
    return _PlannedPieceConnects(x, z, sideA) || _PlannedPieceConnects(x, z, sideB);
}

// Lays a street just inside an edge when a street outside ends there, pointing at the area, and no
// network already runs along the outside. Edges on the city border have no outside cells and are
// skipped.
void cVYRZoneDeveloper::EdgeStreets(const cPXRectBitGrid& area, Uint32 networkType)
{
    const KWRect& r = area.GetRect();
    const Uint32 mask = 1u << networkType;
    struct sEdge
    {
        bool inCity;
        Sint32 fixed;
        bool alongX;
        Sint32 deadEndSide;
        Uint32 sideA, sideB;
        Sint32 lx1, lz1, lx2, lz2;
    };
    // The dead-end side uses the order of PieceConnectsSide, whereas sideA and sideB use network
    // order. At the top edge, side 0 means the outside street arrives from -z, and sides 0 and 2
    // are the -x and +x directions along the edge.
    const sEdge edges[4] = {
        {r.top > 0, r.top - 1, true, 0, 0, 2, r.left, r.top, r.right, r.top},
        {r.bottom < mCellsZ - 1, r.bottom + 1, true, 2, 0, 2, r.left, r.bottom, r.right, r.bottom},
        {r.left > 0, r.left - 1, false, 3, 1, 3, r.left, r.top, r.left, r.bottom},
        {r.right < mCellsX - 1, r.right + 1, false, 1, 1, 3, r.right, r.top, r.right, r.bottom},
    };
    for (const sEdge& edge : edges)
    {
        if (!edge.inCity)
            continue;
        bool deadEnd = false, along = false;
        const Sint32 from = edge.alongX ? r.left : r.top, to = edge.alongX ? r.right : r.bottom;
        for (Sint32 i = from; i <= to && !along; ++i)
        {
            const Sint32 x = edge.alongX ? i : edge.fixed, z = edge.alongX ? edge.fixed : i;
            Sint32 side = -1;
            if (HasNetwork(x, z, mask) &&
                _CountConnectedSides(x, z, mask, networkType, side) == 1 &&
                side == edge.deadEndSide)
                deadEnd = true;
            // Any network running along the edge outside already serves it.
            along = _RunsAlongEdge(x, z, edge.sideA, edge.sideB);
        }
        if (deadEnd && !along)
            DrawStreetLine(edge.lx1, edge.lz1, edge.lx2, edge.lz2, true);
    }
}

// Links the piece to adjacent streets that end against it, using the tool for the piece's own
// type; types 0 and 10 take precedence and use the road tool. Pieces with the prebuilt flag are
// left alone.
void cVYRZoneDeveloper::ConnectDeadEndStreets(cIVYRNetworkOccupant* piece)
{
    if (!piece || piece->HasAnyFlag(kStreetPrebuiltFlag))
        return;
    cIVYRNetworkPlacementTool* tool = nullptr;
    if (piece->CarriesNetworkType(0) || piece->CarriesNetworkType(10))
        tool = mpRoadTool;
    else if (piece->CarriesNetworkType(3))
        tool = mpStreetTool;
    else if (piece->CarriesNetworkType(11))
        tool = mpDirtRoadTool;
    cIVYROccupant* occupant = piece->AsOccupant();
    if (!tool || !occupant)
        return;
    Sint32 rect[4];
    occupant->GetCellRect(rect);
    const Sint32 x = rect[0], z = rect[1];
    // West, north, east, south; the neighbour's one connection must point away from the piece.
    const Sint32 steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (Uint32 away = 0; away < 4; ++away)
    {
        const Sint32 nx = x + steps[away][0], nz = z + steps[away][1];
        cIVYRNetworkOccupant* neighbour = GetNetworkOccupantAt(nx, nz, 0xc09);
        if (!IsStreetLikePiece(neighbour))
            continue;
        Uint32 sides = 0;
        for (Uint8 t : {Uint8(3), Uint8(11)})
            for (Uint32 s = 0; s < 4; ++s)
                if (neighbour->HasConnectionOnSide(s, t))
                    sides |= 1u << s;
        // The neighbour must have one connected side only, the one facing away. For the west
        // neighbour that is side 0, so sides must equal 1; a street that bends or already joins
        // the piece fails the test.
        if (sides == (1u << away))
            tool->PlaceBetween(x, z, nx, nz, 0, nullptr, true, -1);
    }
}

// Continues a street or dirt road across a single rail cell to one on the far side. With the piece
// at 5,5 and a rail at 6,5 running along z, a street at 7,5 causes a placement from 5,5 to 7,5.
void cVYRZoneDeveloper::BridgeRailCrossings(cIVYRNetworkOccupant* piece)
{
    if (!piece || !mpStreetTool || !mpDirtRoadTool || piece->HasAnyFlag(kStreetPrebuiltFlag))
        return;
    cIVYROccupant* occupant = piece->AsOccupant();
    if (!occupant)
        return;
    Sint32 rect[4];
    occupant->GetCellRect(rect);
    const Sint32 x = rect[0], z = rect[1];
    const Sint32 steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (Uint32 dir = 0; dir < 4; ++dir)
    {
        const Sint32 rx = x + steps[dir][0], rz = z + steps[dir][1];
        cIVYRNetworkOccupant* rail = GetNetworkOccupantAt(rx, rz, 0x1f4f);
        // Among the masked types the cell may carry rail alone, so a rail cell that already has a
        // road or street over it is passed over.
        if (!rail || (rail->GetFlags() & 0x1f4f) != 2)
            continue;
        // West and east cross a rail running along z; north and south one running along x.
        const bool acrossX = dir == 0 || dir == 2;
        const Uint32 on1 = acrossX ? 1 : 0, on2 = acrossX ? 3 : 2;
        const Uint32 off1 = acrossX ? 0 : 1, off2 = acrossX ? 2 : 3;
        // The rail must connect on both sides across the new street and on neither side along it,
        // which rules out curves, ends and junctions.
        if (!rail->HasConnectionOnSide(on1, 1) || !rail->HasConnectionOnSide(on2, 1) ||
            rail->HasConnectionOnSide(off1, 1) || rail->HasConnectionOnSide(off2, 1))
            continue;
        const Sint32 bx = x + 2 * steps[dir][0], bz = z + 2 * steps[dir][1];
        cIVYRNetworkPlacementTool* tool = nullptr;
        // The type found beyond the rail chooses the tool, with a street preferred over a dirt
        // road; if neither is there, nothing is placed.
        if (GetNetworkOccupantAt(bx, bz, kStreetBit))
            tool = mpStreetTool;
        else if (GetNetworkOccupantAt(bx, bz, kDirtRoadBit))
            tool = mpDirtRoadTool;
        if (tool)
            tool->PlaceBetween(x, z, bx, bz, 0, nullptr, true, -1);
    }
}
