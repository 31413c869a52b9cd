/*
 * Brings a city's edges in line with the connection points stored in mState. A point's position
 * picks an edge and a strip of three cells running inward, and its connection type picks the
 * network through a table. BuildEdgeConnections drops repeated points, sorts the rest along the
 * edges, pairs the carriageways of divided networks and then walks the list: a point with
 * fromNeighbor set registers a connection and may lay a stub, any other takes a held connection
 * away. The side bytes in the pieces' edge words carry the mark of a connection.
 */
#include "region/cVYRRegionalCity.h"

#include "automata/managers/VYRAutomataTuning.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRViewLevelOccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Zero cannot mean "no network" here, because connection type 2 maps to network type 0.
constexpr Uint32 kEdgeNotANetwork = ~0u;

// The network a connection type lays and the view level its clearing demolishes on.
struct sEdgeConnectionKind
{
    Uint32 networkType;
    Uint8 level;
};

// Indexed by connection type, so the order of the entries matters: connection type 4 lays network
// type 5 and clears at level 1, connection type 5 lays network type 4 and clears at level 3.
constexpr sEdgeConnectionKind kEdgeConnectionKinds[] = {
    {kEdgeNotANetwork, 0}, {1, 1}, {0, 1}, {2, 1}, {5, 1}, {4, 3}, {7, 2},
    {8, 1},                {6, 1}, {kEdgeNotANetwork, 0}, {11, 1}, {9, 1}, {12, 1}};

// Power lines look for poles and lines rather than the traffic map's pieces.
constexpr Uint32 kEdgePowerConnection = 4;
// Bit value 4 in each of the four side bytes; the byte it is found in tells the direction in which
// a piece runs on.
constexpr Uint32 kEdgeContinuesMask = 0x04040404;

// A type beyond the table counts as having no network, so an odd value among the points cannot
// read past the array.
sEdgeConnectionKind _EdgeKind(Uint32 connectionType)
{
    return connectionType < std::size(kEdgeConnectionKinds) ? kEdgeConnectionKinds[connectionType]
                                                            : sEdgeConnectionKind{kEdgeNotANetwork, 0};
}

// West 0, north 1, east 2, south 3: the order of the side bytes too.
Uint32 _EdgeOfPoint(const sVYRConnectionPoint& point, Sint32 maxX)
{
    // The order of the tests decides corners: a point beyond both the west and the north edge
    // counts as west. South is what remains, so a point inside the city would also be taken as
    // south.
    if (point.x < 0)
        return 0;
    if (point.z < 0)
        return 1;
    if (point.x > maxX)
        return 2;
    return 3;
}

// The cells from the edge inward that a point's stub covers.
struct sEdgeStrip
{
    Sint32 edgeX, edgeZ, innerX, innerZ;
};

// The strip has three cells and its first end is the edge cell. With maxX 63, an east point at z
// 10 gives (63, 10) to (61, 10), so on the east and south edges the inner end has the smaller
// coordinate.
sEdgeStrip _EdgeStrip(const sVYRConnectionPoint& point, Uint32 edge, Sint32 maxX, Sint32 maxZ)
{
    switch (edge)
    {
    case 0:
        return {0, point.z, 2, point.z};
    case 1:
        return {point.x, 0, point.x, 2};
    case 2:
        return {maxX, point.z, maxX - 2, point.z};
    default:
        return {point.x, maxZ, point.x, maxZ - 2};
    }
}

// The cast is unchecked, so T has to be the interface that belongs to the subsystem id. A null
// subsystem stays null, and the callers test for it.
template <typename T>
T* _EdgeSubsystem(cIVYRCity* city, eVYRCitySubsystem which)
{
    return static_cast<T*>(city->GetSubsystem(which));
}

// The network pieces of the cell that carry the type, each with a reference.
std::vector<cKWRefPtr<cIVYRNetworkOccupant>> _EdgePieces(cIVYROccupantManager* occupants,
                                                         Sint32 x, Sint32 z, Uint32 networkType)
{
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> pieces;
    if (!occupants)
        return pieces;
    const Sint32 cell[2] = {x, z};
    cVYROccupantRefList found;
    // The same cell serves as both corners, which narrows the search to one cell.
    occupants->GetOccupantsInCellRectOfType(found, cell, cell, kVYROccupantTypeNetwork, ~0u);
    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant && occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) &&
            piece->CarriesNetworkType(networkType))
            pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Writes the side byte of every piece of the type in the cell; the continuation bits the
// pieces had there.
Uint32 _EdgeMarkCell(cIVYROccupantManager* occupants, Sint32 x, Sint32 z, Uint32 networkType,
                     Uint32 edge, Uint32 value)
{
    Uint32 continues = 0;
    // For edge 2 the mask is 0x00ff0000. The value must already be shifted into that byte, since
    // it is combined with the word as it stands.
    const Uint32 sideMask = 0xffu << (8 * edge);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece :
         _EdgePieces(occupants, x, z, networkType))
    {
        const Uint8 type = static_cast<Uint8>(networkType);
        const Uint32 word = piece->GetEdgeWord(type);
        // Taken from the word before it is rewritten, as the write below may wipe a continuation
        // bit in this side's byte.
        continues |= word & kEdgeContinuesMask;
        piece->SetEdgeWord(type, (word & ~sideMask) | value);
    }
    return continues;
}

// A piece that runs on into the next cell carries the marking there too, one cell further.
void _EdgeMarkSide(cIVYROccupantManager* occupants, Sint32 x, Sint32 z, Uint32 networkType,
                   Uint32 edge, Uint32 value)
{
    const Uint32 continues = _EdgeMarkCell(occupants, x, z, networkType, edge, value);
    if (!continues)
        return;
    // One direction is followed, the first found in the order west, north, east, south. A bit
    // 0x00000400, for instance, leads to the cell at z - 1.
    if (continues & 0x000000ffu)
        --x;
    else if (continues & 0x0000ff00u)
        --z;
    else if (continues & 0x00ff0000u)
        ++x;
    else
        ++z;
    // The bits returned here are ignored, which is what stops the marking after one further cell.
    _EdgeMarkCell(occupants, x, z, networkType, edge, value);
}

bool _EdgeHasOccupantOfType(cIVYROccupantManager* occupants, Sint32 x, Sint32 z, Uint32 type)
{
    cIVYROccupant* found = nullptr;
    if (!occupants || !occupants->GetOccupantInCellOfType(&found, x, z, type) || !found)
        return false;
    // The search hands over a reference; just the presence matters here, so it is given back at
    // once.
    found->Release();
    return true;
}

// Takes out of the strip the cells that already hold what the connection needs, demolishes what
// stands on the rest, and frees a power line's cells of their zones.
void _EdgeClearStrip(cIVYRCity* city, const sEdgeStrip& strip, Uint32 connectionType,
                     Uint8 level)
{
    // The strip may run from high to low, so its ends are put in order first. The rectangle
    // includes its right and bottom cells: the east strip above becomes left 61, right 63.
    const KWRect rect{std::min(strip.edgeX, strip.innerX), std::min(strip.edgeZ, strip.innerZ),
                      std::max(strip.edgeX, strip.innerX), std::max(strip.edgeZ, strip.innerZ)};
    // Starts with the whole strip set; the loop then clears the cells that need no work.
    cPXRectBitGrid cells(rect, true);
    auto* occupants = _EdgeSubsystem<cIVYROccupantManager>(city, kVYRSubsystemOccupantManager);
    auto* trafficMap =
        _EdgeSubsystem<cIVYRTrafficNetworkMap>(city, kVYRSubsystemTrafficNetworkMap);
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            // For anything but power, a piece of the traffic map counts whatever its network type.
            // Without a traffic map no cell is served, and the whole strip goes to demolition.
            const bool served =
                connectionType == kEdgePowerConnection
                    ? _EdgeHasOccupantOfType(occupants, x, z, kVYROccupantTypePowerPole) ||
                          _EdgeHasOccupantOfType(occupants, x, z, kVYROccupantTypePowerLine)
                    : trafficMap && trafficMap->GetCellPiecesChecked(x, z) != nullptr;
            if (served)
                cells.Set(x, z, false);
        }
    if (auto* demolition = _EdgeSubsystem<cIVYRDemolition>(city, kVYRSubsystemDemolition))
    {
        cKWRefPtr<cVYRViewLevelOccupantFilter> filter(new cVYRViewLevelOccupantFilter(level));
        demolition->DemolishCells(true, &cells, 1, 0, true, filter.get(), nullptr, nullptr,
                                  nullptr, 0, 0);
    }
    if (connectionType == kEdgePowerConnection)
        if (auto* zones = _EdgeSubsystem<cIVYRZoneManager>(city, kVYRSubsystemZoneManager))
            zones->PlaceZone(cells, 0, true, true, false, true, false, nullptr, nullptr, nullptr);
}

// Just the edge cell is tested, because that is where the stub has to meet the neighbor. For power
// a pole must stand there; a line passing over the cell is not enough.
bool _EdgeReached(cIVYROccupantManager* occupants, const sEdgeStrip& strip,
                  Uint32 connectionType, Uint32 networkType)
{
    if (connectionType == kEdgePowerConnection)
        return _EdgeHasOccupantOfType(occupants, strip.edgeX, strip.edgeZ,
                                      kVYROccupantTypePowerPole);
    return !_EdgePieces(occupants, strip.edgeX, strip.edgeZ, networkType).empty();
}

// Has to come before _EdgePlace; the Shutdown at the end of the loop in BuildEdgeConnections
// closes the use of the tool.
void _EdgeBegin(cIVYRNetworkPlacementTool* tool)
{
    tool->Init();
    tool->Reset();
}

void _EdgePlace(cIVYRNetworkPlacementTool* tool, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    tool->PlaceBetween(x1, z1, x2, z2, 0, nullptr, true, -1);
}

} // namespace

// Applies the stored points once and empties the list. Without a city or its neighbors simulator
// nothing is built, yet the points are still dropped and the message still goes out.
void cVYRRegionalCity::BuildEdgeConnections(cIVYRCity* city)
{
    std::vector<sVYRConnectionPoint>& points = mState.connectionPoints;
    cIVYRNeighborsSimulator* neighbors =
        city ? _EdgeSubsystem<cIVYRNeighborsSimulator>(city, kVYRSubsystemNeighborsSimulator)
             : nullptr;
    if (city && neighbors)
    {
        const Sint32 maxX = city->GetCellCountX() - 1;
        const Sint32 maxZ = city->GetCellCountZ() - 1;

        // Of equal points (the flag aside) the last one stays. The points come from the city's
        // file, so they are taken from the back against those seen rather than each against
        // all later ones, which took seconds for a few thousand.
        std::vector<sVYRConnectionPoint> kept;
        // The key leaves out fromNeighbor, so a later removal replaces an earlier addition at the
        // same place, and the other way round.
        std::set<std::tuple<Uint32, Sint32, Sint32>> seen;
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            if (seen.emplace(it->connectionType, it->x, it->z).second)
                kept.push_back(*it);
        // Collecting from the back reversed the points. Turning them round again lets the stable
        // sort keep points of different types at one place in their stored order.
        std::reverse(kept.begin(), kept.end());
        // Sorting by edge, then x, then z puts neighboring carriageways next to each other, which
        // the pairing below depends on.
        std::stable_sort(kept.begin(), kept.end(), [maxX](const auto& a, const auto& b)
                         { return std::make_tuple(_EdgeOfPoint(a, maxX), a.x, a.z) <
                                  std::make_tuple(_EdgeOfPoint(b, maxX), b.x, b.z); });

        // Of two consecutive points of one divided network only the second builds; the two
        // carriageways run in opposite directions.
        const bool directionFlag = VYRGetAutomataTuning().edgeDirectionFlag;
        std::vector<bool> builds(kept.size(), true);
        std::vector<bool> directions(kept.size(), false);
        // Runs on across all edges and over the three divided types together; removals and other
        // types do not advance it.
        Uint32 counter = 0;
        for (size_t i = 0; i < kept.size(); ++i)
        {
            const sVYRConnectionPoint& p = kept[i];
            const bool divided =
                p.connectionType == 3 || p.connectionType == 12 || p.connectionType == 8;
            if (!p.fromNeighbor || !divided)
                continue;
            ++counter;
            // The second, fourth and later even points build. With the tuning flag set, a pair on
            // the west or south edge gets directions false, true, and a pair on the north or east
            // edge true, false; a cleared flag swaps both.
            builds[i] = counter % 2 == 0;
            bool direction = builds[i];
            if (p.x >= 0 && p.z <= maxZ)
                direction = !direction;
            if (!directionFlag)
                direction = !direction;
            directions[i] = direction;
        }

        auto* networks = _EdgeSubsystem<cIVYRNetworkManager>(city, kVYRSubsystemNetworkManager);
        auto* occupants =
            _EdgeSubsystem<cIVYROccupantManager>(city, kVYRSubsystemOccupantManager);
        for (size_t i = 0; i < kept.size(); ++i)
        {
            const sVYRConnectionPoint& p = kept[i];
            const sEdgeConnectionKind kind = _EdgeKind(p.connectionType);
            if (kind.networkType == kEdgeNotANetwork)
            {
                // There is nothing to lay for these types, so the connection is just registered.
                neighbors->AddConnection(p.connectionType, p.x, p.z, directions[i]);
                continue;
            }
            cKWRefPtr<cIVYRNetworkPlacementTool> tool(
                networks ? networks->GetPlacementTool(kind.networkType, false) : nullptr);
            // Without a tool the point is skipped whole, so no connection is registered for a
            // network that cannot be laid.
            if (!tool)
                continue;
            const Uint32 edge = _EdgeOfPoint(p, maxX);
            const sEdgeStrip strip = _EdgeStrip(p, edge, maxX, maxZ);
            // A point beside the city along its edge has no cell to build on.
            const bool inside = strip.edgeX >= 0 && strip.edgeX <= maxX && strip.edgeZ >= 0 &&
                                strip.edgeZ <= maxZ;
            // Makes repeated points harmless: an addition already held and a removal of something
            // not held both change nothing.
            const bool held = neighbors->FindConnection(p.connectionType, p.x, p.z) != nullptr;
            if (!p.fromNeighbor)
            {
                if (held)
                {
                    // The connection goes first and the mark next, so that the placement on the
                    // edge cell runs with both already gone.
                    neighbors->RemoveConnection(p.connectionType, p.x, p.z);
                    if (inside)
                    {
                        _EdgeMarkSide(occupants, strip.edgeX, strip.edgeZ, kind.networkType,
                                      edge, 0);
                        _EdgeBegin(tool.get());
                        _EdgePlace(tool.get(), strip.edgeX, strip.edgeZ, strip.edgeX,
                                   strip.edgeZ);
                    }
                }
            }
            else if (!held)
            {
                // Clearing comes before the connection is registered and laying after it, hence
                // the same test twice. The first carriageway of a pair, or a point with no cell
                // inside, is registered without building.
                if (builds[i] && inside)
                {
                    _EdgeClearStrip(city, strip, p.connectionType, kind.level);
                    _EdgeBegin(tool.get());
                }
                neighbors->AddConnection(p.connectionType, p.x, p.z, directions[i]);
                if (builds[i] && inside)
                {
                    _EdgePlace(tool.get(), strip.edgeX, strip.edgeZ, strip.innerX, strip.innerZ);
                    // If the stub did not get to the edge cell, the connection just added is
                    // withdrawn again.
                    if (!_EdgeReached(occupants, strip, p.connectionType, kind.networkType))
                        neighbors->RemoveConnection(p.connectionType, p.x, p.z);
                    // Marking needs pieces to write to, so it follows the first placement; the
                    // second placement then runs over the strip with the mark set. On the east
                    // edge the value is 2 << 16, or 0x00020000.
                    _EdgeMarkSide(occupants, strip.edgeX, strip.edgeZ, kind.networkType, edge,
                                  2u << (8 * edge));
                    _EdgePlace(tool.get(), strip.edgeX, strip.edgeZ, strip.innerX, strip.innerZ);
                }
            }
            // Reached by every point that got a tool, including those for which nothing had to
            // change.
            tool->Shutdown();
        }
    }
    points.clear();
    // Posted whether or not anything was built, so a receiver cannot take it as proof of a new
    // connection.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageConnectionsReady))
            server->Post(message.get(), false);
}
