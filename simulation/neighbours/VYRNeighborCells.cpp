/*
 * Translates cells just outside a city into region tiles and into the matching cell of the city
 * next door. A cell is first assigned to a side, the side and the city's frame give the tile, the
 * region gives the city on that tile, and the cell is then expressed in that city's own
 * coordinates. City positions and sizes are counted in tiles, cells in 1/64 of a tile. The
 * arithmetic runs in 64 bits and is narrowed only when a result is handed out. The connection
 * helpers at the end build on the same convention that a connection stands one cell beyond the
 * edge.
 */
#include "simulation/neighbours/VYRNeighborCells.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"

#include <algorithm>

namespace
{

constexpr Sint64 kTileCells = 64;

// The side of the city the cell lies beyond, in the order the sides are tested; none inside.
enum class eNeighborSide
{
    kNorth,
    kEast,
    kSouth,
    kWest,
    kInside,
};

// West is tested first, then north, east and south, so a corner cell gets the first side that
// matches: (-1, -1) counts as west.
eNeighborSide NeighborSideOf(Sint64 x, Sint64 z, Sint64 width, Sint64 height)
{
    if (x < 0)
        return eNeighborSide::kWest;
    if (z < 0)
        return eNeighborSide::kNorth;
    if (x >= width)
        return eNeighborSide::kEast;
    if (z >= height)
        return eNeighborSide::kSouth;
    return eNeighborSide::kInside;
}

// Region figures may come from any save: the sums are taken wide and cut to 32 bits.
Sint32 NeighborWrap(Sint64 value)
{
    // Keeps the low 32 bits, so 4294967297 becomes 1 instead of being held at a limit.
    return static_cast<Sint32>(static_cast<Uint32>(static_cast<Uint64>(value)));
}

struct sNeighborFrame
{
    Sint64 tileX = 0;
    Sint64 tileZ = 0;
    Sint64 width = 0;
    Sint64 height = 0;
};

// Reads the city's location and size, both in tiles, into the wide fields; x and z are reused for
// the second call. A null city gives false and leaves the frame as it was.
bool NeighborFrameOf(cIVYRRegionalCity* city, sNeighborFrame& frame)
{
    if (!city)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    city->GetLocation(x, z);
    frame.tileX = x;
    frame.tileZ = z;
    city->GetSize(x, z);
    frame.width = x;
    frame.height = z;
    return true;
}

// The tile beyond the given side. For a 2 by 2 city at tile (4, 2), cell (70, -1) lies north: 70 /
// 64 = 1 gives tile (5, 1). Cell (128, 70) lies east and gives tile (6, 3). An inside cell gives
// the city's own location, even if the city covers several tiles.
bool NeighborTile(Sint64 x, Sint64 z, Sint64 cellsX, Sint64 cellsZ, const sNeighborFrame& frame,
                  Sint32& tileX, Sint32& tileZ)
{
    Sint64 tx = frame.tileX;
    Sint64 tz = frame.tileZ;
    switch (NeighborSideOf(x, z, cellsX, cellsZ))
    {
        case eNeighborSide::kNorth:
            tx += x / kTileCells;
            tz -= 1;
            break;
        case eNeighborSide::kEast:
            tx += frame.width;
            tz += z / kTileCells;
            break;
        case eNeighborSide::kSouth:
            tx += x / kTileCells;
            tz += frame.height;
            break;
        case eNeighborSide::kWest:
            tx -= 1;
            tz += z / kTileCells;
            break;
        case eNeighborSide::kInside:
            break;
    }
    tileX = NeighborWrap(tx);
    tileZ = NeighborWrap(tz);
    return true;
}

// Finds the neighbour behind an outside cell and the cell on its side of the shared edge. On
// failure, out is not touched.
bool NeighborMap(cIVYRRegionalCity* source, Sint64 cellsX, Sint64 cellsZ, Sint64 x, Sint64 z,
                 sVYRNeighborCell& out)
{
    sNeighborFrame own;
    if (!NeighborFrameOf(source, own))
        return false;
    const eNeighborSide side = NeighborSideOf(x, z, cellsX, cellsZ);
    Sint32 tileX = 0;
    Sint32 tileZ = 0;
    if (side == eNeighborSide::kInside || !NeighborTile(x, z, cellsX, cellsZ, own, tileX, tileZ))
        return false;
    cIVYRRegionalCity* neighbor = VYRRegionalCityAtTile(tileX, tileZ);
    sNeighborFrame other;
    if (!NeighborFrameOf(neighbor, other))
        return false;
    // The tile's offset within the neighbour plus the cell's place in the tile. If the neighbour
    // of tile (5, 1) sits at (4, 0), cell x 70 gives (5 - 4) * 64 + 6 = 70. Only the coordinate
    // along the edge survives the switch below, which replaces the other.
    const Sint64 alongX = (tileX - other.tileX) * kTileCells + x % kTileCells;
    const Sint64 alongZ = (tileZ - other.tileZ) * kTileCells + z % kTileCells;
    Sint64 mappedX = alongX;
    Sint64 mappedZ = alongZ;
    // The result lies just beyond the opposite side of the neighbour: going north lands past its
    // south edge, at z 128 for a city two tiles high, and going east lands at x -1.
    switch (side)
    {
        case eNeighborSide::kNorth:
            mappedZ = other.height * kTileCells;
            break;
        case eNeighborSide::kEast:
            mappedX = -1;
            break;
        case eNeighborSide::kSouth:
            mappedZ = -1;
            break;
        case eNeighborSide::kWest:
        // Inside cells were turned away above, so this label only completes the switch.
        case eNeighborSide::kInside:
            mappedX = other.width * kTileCells;
            break;
    }
    out.city = neighbor;
    out.x = NeighborWrap(mappedX);
    out.z = NeighborWrap(mappedZ);
    return true;
}

} // namespace

cIVYRRegion* VYRNeighborRegion()
{
    cIVYRNation* nation = VYRNationSlot();
    return nation ? nation->GetCurrentRegion() : nullptr;
}

cKWRefPtr<cIVYRRegionalCity> VYRCurrentRegionalCity()
{
    cKWRefPtr<cIVYRRegionalCity> city;
    cIVYRApp* app = VYRGetCachedApp();
    cIKWUnknown* record = app ? app->GetCurrentRegionalCity() : nullptr;
    if (record)
        record->QueryInterface(kVYRRegionalCityIID, city.AsPPVoid());
    return city;
}

cIVYRRegionalCity* VYRRegionalCityAtTile(Sint32 x, Sint32 z)
{
    cIVYRRegion* region = VYRNeighborRegion();
    sVYRRegionCityHolder* holder = region ? region->GetCityAt(x, z) : nullptr;
    return holder ? holder->city.get() : nullptr;
}

bool VYRNeighborTileForCell(Sint32 x, Sint32 z, Sint32& tileX, Sint32& tileZ,
                            cIVYRRegionalCity* city)
{
    // The pointer holds a reference for the whole call, whether the city was passed in or fetched
    // as the current one.
    cKWRefPtr<cIVYRRegionalCity> current = city ? cKWRefPtr<cIVYRRegionalCity>(city)
                                                 : VYRCurrentRegionalCity();
    sNeighborFrame frame;
    if (!NeighborFrameOf(current, frame))
        return false;
    return NeighborTile(x, z, frame.width * kTileCells, frame.height * kTileCells, frame, tileX,
                        tileZ);
}

bool VYRMapCellToNeighbor(Sint32 x, Sint32 z, sVYRNeighborCell& out)
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    // Measures the edges by the loaded city's cell counts, while VYRMapCellToNeighborFrom derives
    // them from the regional record as 64 cells a tile.
    return NeighborMap(VYRCurrentRegionalCity(), city->GetCellCountX(), city->GetCellCountZ(), x,
                       z, out);
}

bool VYRMapCellToNeighborFrom(cIVYRRegionalCity* source, Sint32 x, Sint32 z,
                              sVYRNeighborCell& out)
{
    sNeighborFrame frame;
    if (!NeighborFrameOf(source, frame))
        return false;
    return NeighborMap(source, frame.width * kTileCells, frame.height * kTileCells, x, z, out);
}

bool VYRIsConnectionCell(Sint32 x, Sint32 z, cIVYRRegionalCity* city)
{
    cKWRefPtr<cIVYRRegionalCity> current = city ? cKWRefPtr<cIVYRRegionalCity>(city)
                                                 : VYRCurrentRegionalCity();
    sNeighborFrame frame;
    if (!NeighborFrameOf(current, frame))
        return false;
    const bool onX = x == -1 || x == frame.width * kTileCells;
    const bool onZ = z == -1 || z == frame.height * kTileCells;
    // A corner such as (-1, -1) sets both flags and an inside cell sets neither, so in both cases
    // they are equal and the answer is false.
    return onX != onZ;
}

cIVYRNeighborConnection* VYRFindMirrorConnection(Uint32 kind, Sint32 x, Sint32 z)
{
    sVYRNeighborCell mapped;
    if (!VYRMapCellToNeighbor(x, z, mapped))
        return nullptr;
    // The city cannot be null here, because a mapping only succeeds after the neighbour's frame
    // has been read.
    return mapped.city->FindConnection(kind, mapped.x, mapped.z);
}

bool VYRIsSoundStoredConnection(cIVYRNeighborConnection* connection, Sint32 cellsX,
                                Sint32 cellsZ)
{
    if (!connection || connection->GetKind() < kVYRConnectionRail ||
        connection->GetKind() > kVYRConnectionKindLast)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    connection->GetCell(x, z);
    const bool edgeX = x == -1 || x == cellsX;
    const bool edgeZ = z == -1 || z == cellsZ;
    const bool alongX = x >= 0 && x < cellsX;
    const bool alongZ = z >= 0 && z < cellsZ;
    // One coordinate must be on an edge and the other within the city's span. In a city of 128 by
    // 128 cells (-1, 40) passes, while (-1, -1) and (-1, 128) fail.
    return (edgeX && alongZ) || (edgeZ && alongX);
}

void VYRNeighborDealsOfType(cIVYRNeighborsSimulator* neighbors, Uint32 type,
                            cVYRNeighborDealList& out)
{
    // Cleared before the test, so a list that is used again does not keep old deals when there is
    // no simulator.
    out.clear();
    if (neighbors)
        neighbors->GetDealsOfType(type, out);
}

void VYRNeighborConnectionsOfType(cIVYRNeighborsSimulator* neighbors, Uint32 kind,
                                  cVYRNeighborConnectionList& out)
{
    out.clear();
    if (neighbors)
        neighbors->GetConnectionsOfType(kind, out);
}

void VYRConnectionCellInCity(cIVYRNeighborConnection* connection, Sint32 cellsX, Sint32 cellsZ,
                             Sint32& x, Sint32& z)
{
    connection->GetPosition(x, z);
    // Moves the outside coordinate to the nearest edge cell: -1 becomes 0, and 128 of 128 becomes
    // 127. The inner max keeps the upper bound from dropping below 0 for a count of zero, as
    // std::clamp needs ordered bounds. The connection must not be null.
    x = std::clamp(x, 0, std::max(cellsX - 1, 0));
    z = std::clamp(z, 0, std::max(cellsZ - 1, 0));
}
