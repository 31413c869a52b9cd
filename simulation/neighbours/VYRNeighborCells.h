#pragma once

#include "simulation/cIVYRNeighborsSimulator.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIVYRNeighborConnection;
class cIVYRRegion;
class cIVYRRegionalCity;

// Where the cells just outside a city lead in the region, and the region look-ups behind it.
// A region tile holds 64 by 64 city cells. Every look-up answers null or false quietly when the
// nation, the region, the current regional city or the tile record is missing.

cIVYRRegion* VYRNeighborRegion();
// The application's regional city of the loaded city.
cKWRefPtr<cIVYRRegionalCity> VYRCurrentRegionalCity();
// The city on the region tile, without a reference.
cIVYRRegionalCity* VYRRegionalCityAtTile(Sint32 x, Sint32 z);

// The region tile the cell lies on, seen from the regional city (null: the current one): the
// own tile for a cell inside it.
bool VYRNeighborTileForCell(Sint32 x, Sint32 z, Sint32& tileX, Sint32& tileZ,
                            cIVYRRegionalCity* city = nullptr);

// An outside cell of one city as the outside cell of the matching connection on the neighbour's
// side: the neighbour (without a reference) and the cell in its frame.
struct sVYRNeighborCell
{
    cIVYRRegionalCity* city = nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
};
// From the loaded city.
bool VYRMapCellToNeighbor(Sint32 x, Sint32 z, sVYRNeighborCell& out);
// From the source regional city's frame.
bool VYRMapCellToNeighborFrom(cIVYRRegionalCity* source, Sint32 x, Sint32 z,
                              sVYRNeighborCell& out);

// A cell just outside one side of the regional city (null: the current one), not a corner.
bool VYRIsConnectionCell(Sint32 x, Sint32 z, cIVYRRegionalCity* city = nullptr);

// The neighbour's stored connection of the kind at the far side of the loaded city's outside
// cell, without a reference.
cIVYRNeighborConnection* VYRFindMirrorConnection(Uint32 kind, Sint32 x, Sint32 z);

// Whether a connection read from a record can stand in a city of the cell counts: a known kind
// at a cell just outside one side.
bool VYRIsSoundStoredConnection(cIVYRNeighborConnection* connection, Sint32 cellsX,
                                Sint32 cellsZ);

// The neighbour deals of the type and the connections of the kind, as a city's utility trades
// them; empty without a neighbours simulator.
void VYRNeighborDealsOfType(cIVYRNeighborsSimulator* neighbors, Uint32 type,
                            cVYRNeighborDealList& out);
void VYRNeighborConnectionsOfType(cIVYRNeighborsSimulator* neighbors, Uint32 kind,
                                  cVYRNeighborConnectionList& out);
// The connection's cell held inside a city of the cell counts, where its trade enters.
void VYRConnectionCellInCity(cIVYRNeighborConnection* connection, Sint32 cellsX, Sint32 cellsZ,
                             Sint32& x, Sint32& z);
